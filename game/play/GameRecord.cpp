/*
 * Defines the globals behind one running game and gives them their start values. The initialisers
 * run once per process, so a second game begins with whatever the first one left unless code sets
 * the values again.
 */
#include "play/GameRecord.h"

int g_nGameMode = GAME_MODE_SCENIC;
int g_nScore = 0;
int g_nLevel = 1;
int g_nSinglesAwarded = 0;
int g_nPlayPhase = 0;
int g_nGameOverCause = 0;
int g_nCarTimeTotal = 0;
int g_nCarsCompleted = 0;
int g_nBestPlacement = 25;
int g_nPiecesPlaced = 0;
int g_nSinglesPlaced = 0;
int g_nRotations = 0;
int g_nBonusCarPercent = 0;

BYTE g_bLeftButtonDown = 0;
BYTE g_bRightButtonDown = 0;
BYTE g_bKeyDown = 0;
BYTE g_bRotateRequest = 0;

int g_nStartLevel = 1;
CPlayState* g_pPlayState = nullptr;
int g_nDiscardPenalty = 5;
BYTE g_abHintShown[HINT_COUNT + 1] = {};
DWORD g_nHeldPieceTime = 0;
BYTE g_bCodesUsed = 0;
BYTE g_bMorePowerups = 0;
BYTE g_abGameFlags[2] = {0, 1};
BYTE g_bResumedGame = 0;
int g_nGamesStarted = 0;
DWORD g_dwSharedDeadline = 0;
int g_nTipPage = 1;
int g_nFurthestTipPage = 1;
