#pragma once

#include "win32/windows.h"

#define LEVELEND_OBJECT_ID 2201
#define LEVELEND_SPRITE_ID 2101
#define LEVELEND_PASSFAIL_ID 2202
#define LEVELEND_SKILLBONUS_ID 2601
#define LEVELEND_CLICK_ID 901
#define LEVELEND_SHADOW_ID 906
#define LEVELEND_WORK_WORDS 26

// A level's result: ID_SETPHASE with one of these.
#define LEVELEND_NEXT_LEVEL 9
#define LEVELEND_GAME_OVER 10

// The Scenic bonus: cars x best placement x singles waiting, at least the best placement.
int CasualLevelBonus(int nCars, int nBestPlacement, int nSingles);
// The bonus of a bonus round by the bonus car's fill.
int BonusRoundBonus(int nPercent);

// The Courier figures of a level: the average time per car against the target.
struct COURIERRESULT {
  DWORD dwAverageMs;
  int nAverageMinutes, nAverageSeconds;
  int nTargetMinutes, nTargetSeconds;
  bool bPassed;
  int nBonus;
};
// A total of 0 counts as 200000 ms; the average is compared in whole seconds.
void CourierLevelResult(DWORD dwTotalCarMs, int nCars, int nTargetSeconds, int nSingles, int nBestPlacement,
                        COURIERRESULT* pResult);
// A count-up's value at that time: from at or before the start, to at or after the end.
int CountUpValue(int nFrom, int nTo, DWORD dwStart, DWORD dwEnd, DWORD dwNow);
