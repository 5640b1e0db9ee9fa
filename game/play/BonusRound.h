#pragma once

#include "win32/windows.h"

class CLogic;
class CSceneObject;

// Bonus rounds: the conductor object that runs them, its sign, instructions and timers.
#define BONUS_OBJECT_ID 2501
#define BONUS_LAYER 150
#define BONUS_SHADOW_LAYER 149
#define BONUS_SHADOW_LEVEL 175
// The conductor's work record: ten words (below).
#define BONUS_WORK_WORDS 10

// Conductor states.
#define BONUS_STATE_SIGN 8100u         // the sign is made and flies in
#define BONUS_STATE_SIGN_FLYING 8101u  // waiting for it to land
#define BONUS_STATE_INSTRUCTIONS 8102u
#define BONUS_STATE_WAIT_TRAIN 8103u   // waiting for the train to load
#define BONUS_STATE_TIMERS 8105u
#define BONUS_STATE_COUNT_UP 8106u
#define BONUS_STATE_START 8107u        // the car's countdown starts
#define BONUS_STATE_RUNNING 8108u
#define BONUS_STATE_RESTORE 90016u     // after a saved game is loaded
// Sign states: flying, just landed, landed (floating while the clock runs).
#define BONUS_SIGN_FLYING 8101u
#define BONUS_SIGN_ARRIVED 5u
#define BONUS_SIGN_LANDED 15u
#define BONUS_SIGN_FLIGHT_MS 1500u

// Words of the conductor's work record: instance numbers of its displays and objects, then the
// count-up's figures.
enum {
  BONUS_WK_MINUTES, BONUS_WK_SECONDS, BONUS_WK_MINUTES_SHADOW, BONUS_WK_SECONDS_SHADOW,
  BONUS_WK_SIGN, BONUS_WK_INSTRUCTIONS, BONUS_WK_COLON,
  BONUS_WK_ALLOWED,  // seconds
  BONUS_WK_COUNT_START, BONUS_WK_COUNT_END
};

// The conductor (display object 2501) of a bonus level.
void CreateBonusConductor();
// Every conductor goes at once.
void RemoveBonusObjects();
// Not a bonus round, or its conductor running with the first train loading (or no train):
// the only times a game may be saved.
bool IsBonusRoundSteady();
// The saved-game record of the round: one word. Null on failure.
BYTE* SaveBonusState(BYTE* pPos);
// Refuses (null, nothing made) a record running past pEnd, a word other than 0 or 1, and a 1 in
// a level that is not a bonus round.
const BYTE* LoadBonusState(const BYTE* pPos, const BYTE* pEnd);

// The conductor's four number displays and two colons, placed for the layout.
void CreateBonusTimers(CSceneObject* pObject, CLogic* pLogic, int* pWork);
// The living conductor, or null.
CSceneObject* FindBonusConductor();
// Its work record, or null before it has one.
int* BonusWork(CLogic* pLogic);

// The count-up's seconds at dwNow: 0 before the start, the time allowed from the end on.
int BonusCountUpSeconds(int nAllowed, DWORD dwStart, DWORD dwEnd, DWORD dwNow);
// The ticking's volume in the last half minute: louder as the seconds run out.
int BonusTickVolume(int nSeconds);
