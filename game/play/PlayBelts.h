#pragma once

#include "play/PieceBelt.h"
#include "win32/windows.h"

// What the play screen asks of the two conveyor belts (main and singles) in one place.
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
