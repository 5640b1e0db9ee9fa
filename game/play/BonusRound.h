#pragma once

#include "win32/windows.h"

// Bonus rounds: the conductor object that runs them, its sign, instructions and timers.
// The conductor (display object 2501) of a bonus level.
void CreateBonusConductor();
// Every conductor goes at once.
void RemoveBonusObjects();
// Not a bonus round, or its conductor running with the first train loading (or no train):
// the only times a game may be saved.
bool IsBonusRoundSteady();
// The saved-game record of the round: one word. Null on failure.
BYTE* SaveBonusState(BYTE* pPos);
const BYTE* LoadBonusState(const BYTE* pPos, const BYTE* pEnd);
