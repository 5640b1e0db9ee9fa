#pragma once

#include "win32/windows.h"

// What the play screen asks of the two conveyor belts (main and singles): one place, so the
// screen does not depend on how the belts keep their pieces.
extern BYTE g_bPieceHeld;    // a piece is in the player's hand
extern int g_nBeltGap;       // pixels between two pieces on the main belt
extern BYTE g_bBeltWarning;  // a resting piece reached the Courier warning line this frame

void PlayBeltsInit();
void PlayBeltsClear();
void PlayBeltsUpdate();
// A level starts: no piece on either belt, the main belt's countdown 0 and running.
void PlayBeltsStartLevel();
bool PlayBeltsAddSingle();
int PlayBeltsSinglesWaiting();
void PlayBeltsStopMain();
bool PlayBeltsMainStopped();
void PlayBeltsExplodeMain(DWORD dwStart, DWORD dwInterval, int nCount);
