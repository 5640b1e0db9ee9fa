#pragma once

#include "win32/windows.h"

// The running record of a game, shared by the play screen, its logics and the saved game.
#define GAME_MODE_SCENIC 1
#define GAME_MODE_COURIER 2

extern int g_nGameMode;   // 1 Scenic, 2 Courier
extern int g_nScore;
extern int g_nLevel;      // 1..999
extern int g_nSinglesAwarded;
extern int g_nPlayPhase;  // 1..11 while a game runs; 0 outside it
extern int g_nGameOverCause;
extern int g_nCarTimeTotal;   // ms, summed over the completed cars
extern int g_nCarsCompleted;
extern int g_nBestPlacement;   // highest points of one placement; 25 at every level start
extern int g_nPiecesPlaced;    // ordinary pieces placed in this level
extern int g_nSinglesPlaced;
extern int g_nRotations;       // turns of a held piece
extern int g_nBonusCarPercent; // fill of the bonus-round car

// Input of this frame, set by the play screen's handlers and cleared after its update.
extern BYTE g_bLeftButtonDown;
extern BYTE g_bRightButtonDown;
extern BYTE g_bKeyDown;
extern BYTE g_bRotateRequest;

// A button or a key went down in this frame.
inline bool AnyInputThisFrame() { return g_bLeftButtonDown || g_bRightButtonDown || g_bKeyDown; }

// The rest of the running record the play screen keeps for its logics and the saved game.
class CPlayState;
#define HINT_COUNT 5
extern int g_nStartLevel;        // level a new game starts at; below 1 counts as 1
extern CPlayState* g_pPlayState; // the living play screen; null outside it
extern int g_nDiscardPenalty;    // Courier discard penalty, seconds
extern BYTE g_abHintShown[HINT_COUNT + 1];  // index = hint number; 0 unused
extern DWORD g_nHeldPieceTime;   // ms the held piece has been held
extern BYTE g_bCodesUsed;
extern BYTE g_bMorePowerups;
extern BYTE g_abGameFlags[2];    // written at a new game and kept in the saved game
extern BYTE g_bResumedGame;      // the game was resumed from a saved game
extern int g_nGamesStarted;      // play screens entered in this run
extern DWORD g_dwSharedDeadline; // game-clock ms the level's closing effects wait for
// Tip paging of the play screen's tips pages: both 1 at a new game.
extern int g_nTipPage;
extern int g_nFurthestTipPage;
