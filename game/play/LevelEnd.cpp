// The level-end displays: a sign drops in, the level's figures count up, the bonus goes to the
// score, and after a click the sign drops out and tells the play screen how the level went.
#include "play/LevelEnd.h"

#include <cstdlib>
#include <cstring>

#include "app/QorEngine.h"
#include "image/ImageSetMgr.h"
#include "play/GameLogics.h"
#include "play/GameRecord.h"
#include "play/LevelParams.h"
#include "play/LogicRecord.h"
#include "play/PieceBelt.h"
#include "play/ScoreLogics.h"
#include "play/SpriteNum.h"
#include "play/TrainMgr.h"
#include "play/TrainUnit.h"
#include "scene/AniObject.h"
#include "scene/SceneMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameSounds.h"
#include "shell/GameUtil.h"
#include "shell/WinMain.h"

CLogic* FindOrAddLogic(PFNQORLOGIC pfnTick, LPCSTR pszName);

// Multiplies the three figures in 64 bits so that a large product can be capped at the int
// maximum. The best placement is also the floor: 5 cars, a best placement of 200 and 3 singles
// give 3000, while 0 singles give a product of 0 and so 200.
int CasualLevelBonus(int nCars, int nBestPlacement, int nSingles) {
  const long long llBonus = (long long)nCars * nBestPlacement * nSingles;
  if (llBonus < nBestPlacement) return nBestPlacement;
  return llBonus > 0x7FFFFFFF ? 0x7FFFFFFF : int(llBonus);
}

// A full car jumps to a fixed 50000 instead of following the 250 per percent: 99 percent gives
// 24750, 100 gives 50000.
int BonusRoundBonus(int nPercent) { return nPercent >= 100 ? 50000 : nPercent * 250; }

void CourierLevelResult(DWORD dwTotalCarMs, int nCars, int nTargetSeconds, int nSingles, int nBestPlacement,
                        COURIERRESULT* pResult) {
  // A total of 0 counts as 200000 ms, so a level without recorded car time does not get an average
  // of 0, which would be the best possible one. With 4 cars it gives 50000 ms each.
  const DWORD dwTotal = dwTotalCarMs == 0 ? 200000 : dwTotalCarMs;
  pResult->dwAverageMs = dwTotal / DWORD(nCars > 1 ? nCars : 1);
  MsToMinutesSeconds(pResult->dwAverageMs, &pResult->nAverageMinutes, &pResult->nAverageSeconds);
  const long long llTargetMs = (long long)nTargetSeconds * 1000;
  MsToMinutesSeconds(DWORD(llTargetMs < 0 ? 0 : llTargetMs), &pResult->nTargetMinutes, &pResult->nTargetSeconds);
  // Passing is decided on the minutes and seconds the player sees, not on the milliseconds, so the
  // verdict agrees with the displayed times.
  pResult->bPassed = pResult->nAverageMinutes * 60 + pResult->nAverageSeconds <=
                     pResult->nTargetMinutes * 60 + pResult->nTargetSeconds;
  pResult->nBonus = 0;
  if (!pResult->bPassed) return;
  const long long llAverage = pResult->dwAverageMs;
  // Counts whole 5-second steps below the target. An average that passed on displayed seconds but
  // lies some milliseconds above the target gives 0 steps instead of a negative number, and the
  // bonus then ends at the 2500 floor.
  const long long s = llAverage > llTargetMs ? 0 : (llTargetMs - llAverage) / 5000;
  // The division comes before the multiplication by 25, which keeps the unclamped bonus a multiple
  // of 25. With a target of 60 s, an average of 40 s, 2 singles and a best placement of 3500: 4 *
  // 3 * 3500 = 42000, / 175 = 240, * 25 = 6000.
  long long llBonus = s * (nSingles + 1) * nBestPlacement / 175 * 25;
  if (llBonus < 2500) llBonus = 2500;
  if (llBonus > 50000) llBonus = 50000;
  pResult->nBonus = int(llBonus);
}

// Compares times by the sign of their difference, which still works when the millisecond counter
// wraps. The two early returns give the exact end values and keep LinearMove from being called
// with an empty time span.
int CountUpValue(int nFrom, int nTo, DWORD dwStart, DWORD dwEnd, DWORD dwNow) {
  if (int(dwNow - dwStart) <= 0) return nFrom;
  if (int(dwNow - dwEnd) >= 0) return nTo;
  return LinearMove(nFrom, nTo, dwStart, dwEnd, dwNow);
}

namespace {

#define SIGN_X 400
#define SIGN_Y 225
#define SIGN_LAYER 195
#define SIGN_START_Y (-250)
#define SIGN_END_Y 750
#define DROP_MS 750u
#define STEP_DELAY_MS 300u
#define SHADOW_OFFSET 5
#define SHADOW_LEVEL 180
#define SHADOW_STATE_REST 5u
#define SHADOW_STATE_FOLLOW 15u
#define PHASE_LEVEL_END 8
#define SPLASH_PIECE_TYPE 7

// Logic states (labels).
#define ST_DROPIN 1u
// The states from here to the drop-out stay below ST_STEPS, because LevelEndStep and SkipAllowed
// take any state from ST_STEPS up as a step of the program.
#define ST_FINAL 60u
#define ST_WAIT 61u
#define ST_DROPOUT 62u
#define ST_STEPS 100u  // 100 + 2 i sets step i up, 101 + 2 i runs it

// Record words of the sign.
#define W_SHADOW LOGIC_W_LOCAL
// The sign's Y at the moment the drop-out begins, the start of that movement.
#define W_DROP_FROM (LOGIC_W_LOCAL + 1)

// The display's work record.
enum {
  // The order matters. MoveAll walks from WK_SP_CARS to WK_SP_BONUS, a time's seconds word must
  // directly follow its minutes word, and CountUp reaches the second job through WK_JOB_SP1 + 1
  // and WK_JOB_FROM1 + 2. The WK_SP words hold sprite instance numbers, with 0 for no sprite.
  WK_SP_CARS, WK_SP_AVG_MIN, WK_SP_AVG_SEC, WK_SP_TGT_MIN, WK_SP_TGT_SEC, WK_SP_SINGLES, WK_SP_BEST, WK_SP_PERCENT,
  WK_SP_BONUS,
  WK_JOB_SP1, WK_JOB_SP2, WK_JOB_FROM1, WK_JOB_TO1, WK_JOB_FROM2, WK_JOB_TO2, WK_JOB_START, WK_JOB_END,
  WK_PASSED, WK_AVG_MS, WK_AVG_MIN, WK_AVG_SEC, WK_TGT_MIN, WK_TGT_SEC, WK_BONUS,
  WK_CARS, WK_FIGURE  // singles (Scenic, Courier) or percent (bonus round)
};
static_assert(WK_FIGURE + 1 == LEVELEND_WORK_WORDS, "the work record holds 26 words");

// The values index the sign and shadow name tables in Start, so the order must match there.
enum Kind { KIND_CASUAL, KIND_HARDCORE, KIND_BONUS };
enum StepKind { STEP_COUNT, STEP_TIME, STEP_DELAY, STEP_PASSFAIL, STEP_SKILLBONUS, STEP_CLICK, STEP_END };

// One entry of a display's program. dwFrom and dwTo are milliseconds counted from the step's
// set-up, and dwDelay is written to the logic's delay when the step is set up. RunStep finds an
// entry by its index, so inserting one shifts the states of those after it.
struct STEP {
  StepKind eKind;
  int nSprite;   // first sprite word (the minutes for a time)
  int nValue;    // work word of its final value, -1 for the best placement
  DWORD dwFrom, dwTo;
  DWORD dwDelay;
};

// The three factors count up before the bonus made from them. The bonus is entry 3, so it is set
// up in state 106 and runs in 107. STEP_END must close each table, since SetAllFinal loops until
// it meets it.
const STEP s_aCasual[] = {
    {STEP_COUNT, WK_SP_CARS, WK_CARS, 150, 400, STEP_DELAY_MS},
    {STEP_COUNT, WK_SP_SINGLES, WK_FIGURE, 200, 700, STEP_DELAY_MS},
    {STEP_COUNT, WK_SP_BEST, -1, 250, 1250, STEP_DELAY_MS},
    {STEP_COUNT, WK_SP_BONUS, WK_BONUS, 300, 1800, STEP_DELAY_MS},
    {STEP_DELAY, 0, 0, 0, 0, 200},
    {STEP_END, 0, 0, 0, 0, 0},
};
// The verdict comes after both times are shown, and the skill bonus after the verdict. STEP_CLICK
// shows the prompt before the last delay; Final asks for it again, which has no effect while the
// label exists.
const STEP s_aHardcore[] = {
    {STEP_COUNT, WK_SP_CARS, WK_CARS, 150, 400, STEP_DELAY_MS},
    {STEP_TIME, WK_SP_AVG_MIN, WK_AVG_MIN, 250, 1250, STEP_DELAY_MS},
    {STEP_TIME, WK_SP_TGT_MIN, WK_TGT_MIN, 250, 1250, STEP_DELAY_MS},
    {STEP_DELAY, 0, 0, 0, 0, 750},
    {STEP_PASSFAIL, 0, 0, 0, 0, 0},
    {STEP_DELAY, 0, 0, 0, 0, 500},  // 100 when failed
    {STEP_SKILLBONUS, WK_SP_BONUS, WK_BONUS, 500, 2000, 500},  // first call 100 ms on when failed
    {STEP_CLICK, 0, 0, 0, 0, 0},
    {STEP_DELAY, 0, 0, 0, 0, 200},
    {STEP_END, 0, 0, 0, 0, 0},
};
const STEP s_aBonus[] = {
    {STEP_COUNT, WK_SP_PERCENT, WK_FIGURE, 150, 1650, STEP_DELAY_MS},
    {STEP_COUNT, WK_SP_BONUS, WK_BONUS, 250, 2250, STEP_DELAY_MS},
    {STEP_DELAY, 0, 0, 0, 0, 200},
    {STEP_END, 0, 0, 0, 0, 0},
};

const STEP* Program(Kind eKind) {
  return eKind == KIND_CASUAL ? s_aCasual : eKind == KIND_HARDCORE ? s_aHardcore : s_aBonus;
}

// Checks the size as well as the pointer, so the WK_ indexes stay inside the block. It gives null
// after a failed allocation, and LevelEndStep then returns early.
int* WorkOf(CLogic* pLogic) {
  if (pLogic->m_pData == nullptr || pLogic->m_dwDataSize < LEVELEND_WORK_WORDS * 4) return nullptr;
  return reinterpret_cast<int*>(pLogic->m_pData);
}

// Looks the sprite up by instance number on each use instead of keeping a pointer, so a sprite
// that has been removed gives null. The callers accept null and leave that figure out.
CSpriteNum* Sprite(const int* pWork, int nWord) {
  if (pWork[nWord] == 0) return nullptr;
  return dynamic_cast<CSpriteNum*>(FindLiveObject(DWORD(pWork[nWord])));
}

// The best placement has no word in the work record and is read from the global at each use.
int FinalValue(const int* pWork, int nWord) { return nWord < 0 ? g_nBestPlacement : pWork[nWord]; }

// Clearing the hidden flag here is what makes a figure created hidden appear with its first
// counted value. Layout follows SetValue so that the digits are arranged for the new number.
void ShowSprite(CSpriteNum* pSprite, int nValue) {
  if (pSprite == nullptr) return;
  pSprite->m_dwNumFlags &= ~SPRITENUM_HIDDEN;
  pSprite->SetValue(nValue);
  pSprite->Layout();
}

void SetFinal(CSpriteNum* pSprite, int nValue) { ShowSprite(pSprite, nValue); }

// Returns the instance number for a WK_SP word, or 0 on failure, which Sprite reads as no sprite.
int MakeSprite(LPCSTR pszSet, int x, int y, int nLayer, int nWidth, DWORD dwFlags) {
  CSpriteNum* pSprite = CSpriteNum::Create(LEVELEND_SPRITE_ID, 0, pszSet, x, y, nLayer, nWidth, 0, dwFlags);
  if (pSprite == nullptr) return 0;
  // The same clip rectangle as the sign and its shadow, so the figures disappear at the same
  // bottom edge when the display drops out.
  pSprite->m_rcClip.left = 0;
  pSprite->m_rcClip.top = 0;
  pSprite->m_rcClip.right = 799;
  pSprite->m_rcClip.bottom = 453;
  pSprite->Layout();
  return int(pSprite->GetInstance());
}

// A negative nFrame sets the image by its name alone, otherwise that frame of the set is used.
// Returns null when the scene, the logic or the object cannot be had.
CAniObject* MakeLabel(DWORD dwId, int x, int y, int nLayer, PFNQORLOGIC pfn, LPCSTR pszLogic, LPCSTR pszSet,
                      int nFrame) {
  CSceneMgr* pScene = g_QorEngine.m_pSceneMgr;
  CLogic* pProto = FindOrAddLogic(pfn, pszLogic);
  if (pScene == nullptr || pProto == nullptr) return nullptr;
  CAniObject* pLabel = pScene->CreateObject(dwId, x, y, nLayer, pProto, 0);
  if (pLabel == nullptr) return nullptr;
  if (nFrame >= 0)
    pLabel->SetImageFrame(pszSet, nFrame);
  else
    pLabel->SetImage(pszSet);
  return pLabel;
}

// Both sprites of the job count from their from-values to their to-values; true at the end.
bool CountUp(int* pWork) {
  const DWORD dwNow = g_dwGameTime;
  const DWORD dwStart = DWORD(pWork[WK_JOB_START]), dwEnd = DWORD(pWork[WK_JOB_END]);
  // Before the start time the sprites are left untouched, so a hidden figure stays hidden until
  // its count begins.
  if (int(dwNow - dwStart) < 0) return false;
  bool bChanged = false;
  for (int i = 0; i < 2; ++i) {
    // A plain count has 0 as its second sprite, so the second pass is skipped.
    CSpriteNum* pSprite = Sprite(pWork, WK_JOB_SP1 + i);
    if (pSprite == nullptr) continue;
    const int nValue = CountUpValue(pWork[WK_JOB_FROM1 + 2 * i], pWork[WK_JOB_TO1 + 2 * i], dwStart, dwEnd, dwNow);
    // Compared before ShowSprite overwrites the old value. The tick sounds at most once per call,
    // and not at all while the rounded figure stands still.
    if (nValue != pSprite->m_nValue) bChanged = true;
    ShowSprite(pSprite, nValue);
  }
  if (bChanged) PlayNumberCounterTick();
  // The end depends on time alone, so the program goes on even when a sprite no longer exists.
  return int(dwNow - dwEnd) >= 0;
}

// The minutes and seconds sprites show a time running from 0 to the job's time.
bool CountUpTime(int* pWork) {
  const DWORD dwNow = g_dwGameTime;
  const DWORD dwStart = DWORD(pWork[WK_JOB_START]), dwEnd = DWORD(pWork[WK_JOB_END]);
  if (int(dwNow - dwStart) < 0) return false;
  // Counts in total seconds so that the seconds carry into the minutes: a time of 1:30 runs from 0
  // to 90, and a value of 75 shows as 1 and 15.
  const int nTotal = pWork[WK_JOB_TO1] * 60 + pWork[WK_JOB_TO2];
  const int nShown = CountUpValue(0, nTotal, dwStart, dwEnd, dwNow);
  CSpriteNum* pMinutes = Sprite(pWork, WK_JOB_SP1);
  CSpriteNum* pSeconds = Sprite(pWork, WK_JOB_SP2);
  const bool bChanged = (pMinutes != nullptr && pMinutes->m_nValue != nShown / 60) ||
                        (pSeconds != nullptr && pSeconds->m_nValue != nShown % 60);
  ShowSprite(pMinutes, nShown / 60);
  ShowSprite(pSeconds, nShown % 60);
  if (bChanged) PlayNumberCounterTick();
  return int(dwNow - dwEnd) >= 0;
}

void ShowPassFail(CAniObject* pSign, const int* pWork) {
  // Both the step and Final call this. The check keeps the second call from adding another label
  // and playing the sound again.
  if (ObjectWithIdExists(LEVELEND_PASSFAIL_ID)) return;
  const bool bPassed = pWork[WK_PASSED] != 0;
  // With the sign at rest at 225, the passed label stands at 265 and the failed one at 313.
  const int y = pSign->m_nY + 40 + (bPassed ? 0 : 48);
  MakeLabel(LEVELEND_PASSFAIL_ID, pSign->m_nX, y, pSign->m_nZ + 1, AniCycle, "AniCycle",
            bPassed ? "GAME_COURIER_ENDLEVEL_PASSED" : "GAME_COURIER_ENDLEVEL_FAILED", -1);
  if (bPassed)
    PlayLevelPass();
  else
    PlayLevelFail();
}

void ShowSkillBonusLabel(CAniObject* pSign, const int* pWork) {
  // A failed level has no skill bonus, so it gets no label, whether the call comes from the step
  // or from Final.
  if (ObjectWithIdExists(LEVELEND_SKILLBONUS_ID) || !pWork[WK_PASSED]) return;
  MakeLabel(LEVELEND_SKILLBONUS_ID, pSign->m_nX, pSign->m_nY + 111, pSign->m_nZ + 1, DoNothing, "DoNothing",
            "GAME_COURIER_ENDLEVEL_SKILLBONUS", -1);
}

void ShowClickToContinue(CAniObject* pSign, Kind eKind) {
  if (ObjectWithIdExists(LEVELEND_CLICK_ID)) return;
  const bool bCourier = eKind == KIND_HARDCORE;
  MakeLabel(LEVELEND_CLICK_ID, pSign->m_nX, pSign->m_nY + (bCourier ? 161 : 138), pSign->m_nZ + 1, DoNothing,
            "DoNothing", "GAME_COURIER_ENDLEVEL_CLICKTOCONTINUE", bCourier ? 1 : 2);
}

// Links the two objects by instance number: the same word holds the shadow in the sign's record
// and the sign in the shadow's. The off-screen position and layer 0 are temporary, as the shadow's
// first logic call sets both from the sign.
void CreateLevelEndShadow(CAniObject* pSign, LPCSTR pszSet) {
  CAniObject* pShadow =
      MakeLabel(LEVELEND_SHADOW_ID, -999, -999, 0, LevelEndShadowLogic, "LevelEndShadowLogic", pszSet, -1);
  if (pShadow == nullptr) return;
  pShadow->GetLogic()->m_nWords[W_SHADOW] = int(pSign->GetInstance());
  pSign->GetLogic()->m_nWords[W_SHADOW] = int(pShadow->GetInstance());
}

// Takes the figures once, when the sign starts, so the counting and the score use the same bonus
// even if the game's values change later. The sprites are placed for the sign's resting position
// and do not move with it while it drops in.
void FillFigures(Kind eKind, int* pWork) {
  pWork[WK_CARS] = g_TrainMgr.GridCarCount();
  if (eKind == KIND_CASUAL) {
    pWork[WK_FIGURE] = g_SinglesBelt.m_nCount;
    pWork[WK_BONUS] = CasualLevelBonus(pWork[WK_CARS], g_nBestPlacement, pWork[WK_FIGURE]);
    pWork[WK_SP_CARS] = MakeSprite("GAME_NUMBERS_ENDLEVEL", 525, 182, 196, 0, SPRITENUM_HIDDEN);
    pWork[WK_SP_SINGLES] = MakeSprite("GAME_NUMBERS_ENDLEVEL", 525, 215, 196, 0, SPRITENUM_HIDDEN);
    pWork[WK_SP_BEST] = MakeSprite("GAME_NUMBERS_ENDLEVEL", 525, 250, 196, 0, 36);
    pWork[WK_SP_BONUS] = MakeSprite("GAME_NUMBERS_BONUS", 400, 310, 196, 0, 44);
  } else if (eKind == KIND_HARDCORE) {
    // NOTE: the singles of the Courier bonus are the ones waiting, as in Scenic.
    pWork[WK_FIGURE] = g_SinglesBelt.m_nCount;
    COURIERRESULT result;
    CourierLevelResult(g_TrainMgr.TotalCarTime(), pWork[WK_CARS], g_LevelParams.m_nTargetSeconds, pWork[WK_FIGURE],
                       g_nBestPlacement, &result);
    pWork[WK_AVG_MS] = int(result.dwAverageMs);
    pWork[WK_AVG_MIN] = result.nAverageMinutes;
    pWork[WK_AVG_SEC] = result.nAverageSeconds;
    pWork[WK_TGT_MIN] = result.nTargetMinutes;
    pWork[WK_TGT_SEC] = result.nTargetSeconds;
    pWork[WK_PASSED] = result.bPassed ? 1 : 0;
    pWork[WK_BONUS] = result.nBonus;
    pWork[WK_SP_CARS] = MakeSprite("GAME_NUMBERS_ENDLEVEL", 523, 160, 196, 2, SPRITENUM_HIDDEN);
    pWork[WK_SP_AVG_MIN] = MakeSprite("GAME_NUMBERS_ENDLEVEL", 515, 191, 196, 2, 6);
    pWork[WK_SP_AVG_SEC] = MakeSprite("GAME_NUMBERS_ENDLEVEL", 533, 191, 196, 2, 20);
    pWork[WK_SP_TGT_MIN] = MakeSprite("GAME_NUMBERS_ENDLEVEL", 515, 224, 196, 2, 6);
    pWork[WK_SP_TGT_SEC] = MakeSprite("GAME_NUMBERS_ENDLEVEL", 533, 224, 196, 2, 20);
    // After a failure the bonus sprite stands at y 1200, far below the clip bottom of 453, so its
    // count to 0 runs out of sight while the program stays the same for both results.
    pWork[WK_SP_BONUS] = MakeSprite("GAME_NUMBERS_COUNTUPBONUS", 400, result.bPassed ? 345 : 1200, 197, 2, 44);
  } else {
    pWork[WK_FIGURE] = g_nBonusCarPercent;
    pWork[WK_BONUS] = BonusRoundBonus(g_nBonusCarPercent);
    pWork[WK_SP_PERCENT] = MakeSprite("GAME_NUMBERS_COUNTUPBONUS", 400, 220, 196, 0, 76);
    pWork[WK_SP_BONUS] = MakeSprite("GAME_NUMBERS_COUNTUPBONUS", 400, 306, 196, 0, 44);
  }
}

void Start(CAniObject* pSign, CLogic* pLogic, Kind eKind) {
  static const char* const s_apszSigns[] = {"GAME_SCENIC_ENDLEVEL", "GAME_COURIER_ENDLEVEL", "GAME_BONUS"};
  static const char* const s_apszShadows[] = {"GAME_SCENIC_ENDLEVEL_DROPSHADOW", "GAME_COURIER_ENDLEVEL_DROPSHADOW",
                                              "GAME_BONUS_DROPSHADOW"};
  // The bonus sign's frame is loaded before SetImageFrame below asks for it.
  if (eKind == KIND_BONUS && g_QorEngine.m_pImageSetMgr != nullptr)
    g_QorEngine.m_pImageSetMgr->LoadFrame("GAME_BONUS", 1, &g_RezMgr, "GAME_IMAGES_BONUS");
  pSign->SetImageFrame(s_apszSigns[eKind], 1);
  pSign->m_rcClip.left = 0;
  pSign->m_rcClip.top = 0;
  pSign->m_rcClip.right = 799;
  pSign->m_rcClip.bottom = 453;
  pSign->m_nX = SIGN_X;
  pSign->m_nY = SIGN_START_Y;
  // A re-sort is requested only when the layer really changes.
  if (pSign->m_nZ != SIGN_LAYER) {
    pSign->m_nZ = SIGN_LAYER;
    pSign->m_dwFlags |= QOR_OBJ_RESORT;
  }
  pSign->m_dwFlags |= QOR_OBJ_NOCOLLIDE | QOR_OBJ_LASTCALL;
  std::free(pLogic->m_pData);
  // Zeroed memory matters: each kind fills only its own sprite words, and the rest must read as 0,
  // meaning no sprite, when MoveAll walks them.
  pLogic->m_pData = static_cast<BYTE*>(std::calloc(LEVELEND_WORK_WORDS, 4));
  pLogic->m_dwDataSize = pLogic->m_pData != nullptr ? LEVELEND_WORK_WORDS * 4 : 0;
  if (int* pWork = WorkOf(pLogic)) FillFigures(eKind, pWork);
  CreateLevelEndShadow(pSign, s_apszShadows[eKind]);
  LogicTime(pLogic, LOGIC_W_START) = g_dwGameTime;
  LogicEndTime(pLogic) = g_dwGameTime + DROP_MS;
  PlaySignDropIn();
  pLogic->m_dwState = ST_DROPIN;
}

// Follows the same step table as the counting, so a skipped display ends with the same figures as
// one that ran through. After a full run it just sets the final values again.
void SetAllFinal(Kind eKind, int* pWork) {
  const STEP* pSteps = Program(eKind);
  for (int i = 0; pSteps[i].eKind != STEP_END; ++i) {
    const STEP& s = pSteps[i];
    if (s.eKind == STEP_COUNT || s.eKind == STEP_SKILLBONUS) {
      SetFinal(Sprite(pWork, s.nSprite), FinalValue(pWork, s.nValue));
    } else if (s.eKind == STEP_TIME) {
      SetFinal(Sprite(pWork, s.nSprite), pWork[s.nValue]);
      SetFinal(Sprite(pWork, s.nSprite + 1), pWork[s.nValue + 1]);
    }
  }
}

// The counted and the skipped path meet here. The labels are requested again because a skip may
// have jumped over the steps that show them, and their own checks prevent doubles.
void Final(CAniObject* pSign, Kind eKind, int* pWork) {
  SetAllFinal(eKind, pWork);
  if (eKind == KIND_HARDCORE) {
    ShowPassFail(pSign, pWork);
    ShowSkillBonusLabel(pSign, pWork);
  }
  ShowClickToContinue(pSign, eKind);
  const int nBonus = pWork[WK_BONUS];
  CSpriteNum* pBonus = Sprite(pWork, WK_SP_BONUS);
  if (eKind == KIND_CASUAL) {
    if (nBonus > 0) {
      SplashScoreDigits(pBonus, SPLASH_PIECE_TYPE);
      PlayNumberCounterSplash();
    }
  } else if (eKind == KIND_HARDCORE) {
    SplashScoreDigits(pBonus, SPLASH_PIECE_TYPE);
    if (pWork[WK_PASSED]) PlayNumberCounterSplash();
  } else {
    const int nPercent = pWork[WK_FIGURE];
    if (nPercent >= 100)
      PlayBonusDidPerfect();
    else if (nPercent >= 50)
      PlayBonusDidGood();
    else
      PlayBonusDidBad();
    SplashScoreDigits(pBonus, SPLASH_PIECE_TYPE);
  }
  // The score is raised here and nowhere else in the display. ST_FINAL changes to ST_WAIT right
  // after this call, so the bonus is added once.
  g_nScore += nBonus;
}

// Moves every sprite and label of the display by dy.
void MoveAll(int* pWork, int dy) {
  // Relies on the sprite words being contiguous. Words a kind does not use are 0 and are passed
  // over.
  for (int w = WK_SP_CARS; w <= WK_SP_BONUS; ++w)
    if (CSpriteNum* pSprite = Sprite(pWork, w)) {
      pSprite->m_nY += dy;
      pSprite->Layout();
    }
  // The labels' instances are not stored, so they are found by id in the scene. The click label is
  // missing here because it is removed before the drop-out, and the shadow because its own logic
  // follows the sign.
  CSceneMgr* pScene = g_QorEngine.m_pSceneMgr;
  if (pScene == nullptr) return;
  for (POSITION pos = pScene->m_Objects.GetHeadPosition(); pos;) {
    CSceneObject* pObject = static_cast<CSceneObject*>(pScene->m_Objects.GetNext(pos));
    if (pObject->m_dwId == LEVELEND_PASSFAIL_ID || pObject->m_dwId == LEVELEND_SKILLBONUS_ID) pObject->m_nY += dy;
  }
}

// States 60 to 63 refuse a skip, so a click during the wait or the drop-out cannot lead back to
// ST_FINAL and add the bonus again. The Courier sign must finish dropping in before it can be
// skipped.
bool SkipAllowed(Kind eKind, DWORD dwState) {
  if (dwState >= ST_STEPS) return true;
  return eKind != KIND_HARDCORE && dwState == ST_DROPIN;
}

void RunStep(CAniObject* pSign, CLogic* pLogic, Kind eKind, int* pWork) {
  // State 105 gives index 2 and an odd remainder, so it runs entry 2, and the state after it is
  // 106.
  const DWORD nIndex = (pLogic->m_dwState - ST_STEPS) / 2;
  const bool bSetUp = (pLogic->m_dwState - ST_STEPS) % 2 == 0;
  const STEP& s = Program(eKind)[nIndex];
  const DWORD dwNow = g_dwGameTime;
  const DWORD dwNext = ST_STEPS + 2 * (nIndex + 1);
  const bool bFailed = eKind == KIND_HARDCORE && !pWork[WK_PASSED];
  // These four kinds do their work in the even state and go straight to the next entry, so their
  // odd state is not used.
  switch (s.eKind) {
    case STEP_END:
      pLogic->m_dwState = ST_FINAL;
      return;
    case STEP_DELAY:
      // The value 500 itself selects the delay that is shortened after a failure. The 750 and 200
      // ms delays keep their length, and changing the 500 in the table would end the shortening.
      pLogic->m_dwDelay = (bFailed && s.dwDelay == 500) ? 100 : s.dwDelay;
      pLogic->m_dwState = dwNext;
      return;
    case STEP_PASSFAIL:
      ShowPassFail(pSign, pWork);
      pLogic->m_dwState = dwNext;
      return;
    case STEP_CLICK:
      ShowClickToContinue(pSign, eKind);
      pLogic->m_dwState = dwNext;
      return;
    default:
      break;
  }
  if (bSetUp) {
    if (s.eKind == STEP_SKILLBONUS) ShowSkillBonusLabel(pSign, pWork);
    // Copies the step into the job words, which CountUp and CountUpTime read on later calls. The
    // second sprite and value are set to 0 for a plain count, so nothing remains from an earlier
    // time step.
    pWork[WK_JOB_SP1] = pWork[s.nSprite];
    pWork[WK_JOB_SP2] = s.eKind == STEP_TIME ? pWork[s.nSprite + 1] : 0;
    pWork[WK_JOB_FROM1] = 0;
    pWork[WK_JOB_FROM2] = 0;
    pWork[WK_JOB_TO1] = FinalValue(pWork, s.nValue);
    pWork[WK_JOB_TO2] = s.eKind == STEP_TIME ? pWork[s.nValue + 1] : 0;
    pWork[WK_JOB_START] = int(dwNow + s.dwFrom);
    pWork[WK_JOB_END] = int(dwNow + s.dwTo);
    pLogic->m_dwDelay = (bFailed && s.eKind == STEP_SKILLBONUS) ? 100 : s.dwDelay;
    pLogic->m_dwState += 1;
    return;
  }
  if (s.eKind == STEP_TIME ? CountUpTime(pWork) : CountUp(pWork)) pLogic->m_dwState = dwNext;
}

// The state machine behind the three displays: drop in, run the steps, show the final figures,
// wait for input, drop out. The first call sets everything up, and the call with the removed state
// frees the work record, which the sign's logic owns.
void LevelEndStep(CSceneObject* pSceneObject, Kind eKind) {
  CAniObject* pSign = dynamic_cast<CAniObject*>(pSceneObject);
  CLogic* pLogic = pSign != nullptr ? pSign->GetLogic() : nullptr;
  if (pLogic == nullptr) return;
  if (pLogic->m_dwState == LOGIC_STATE_REMOVED) {
    std::free(pLogic->m_pData);
    pLogic->m_pData = nullptr;
    pLogic->m_dwDataSize = 0;
    return;
  }
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    Start(pSign, pLogic, eKind);
    return;
  }
  int* pWork = WorkOf(pLogic);
  if (pWork == nullptr) return;
  // Puts the shadow in the state in which its logic copies the sign's position.
  RunLogicInStateByInstance(DWORD(pLogic->m_nWords[W_SHADOW]), SHADOW_STATE_FOLLOW);
  const DWORD dwNow = g_dwGameTime;
  const bool bInput = g_bLeftButtonDown || g_bKeyDown;
  // The sign is put at its resting place first because Final positions the labels relative to it.
  // The switch below then handles ST_FINAL in this same call.
  if (bInput && SkipAllowed(eKind, pLogic->m_dwState)) {
    PlayClickOut();
    pSign->m_nY = SIGN_Y;
    pLogic->m_dwDelay = 0;
    pLogic->m_dwState = ST_FINAL;
  }
  switch (pLogic->m_dwState) {
    case ST_DROPIN:
      pSign->m_nY = LinearMove(SIGN_START_Y, SIGN_Y, LogicTime(pLogic, LOGIC_W_START), LogicEndTime(pLogic), dwNow);
      if (int(dwNow - LogicEndTime(pLogic)) >= 0) {
        // Sets the exact resting position, whatever LinearMove returned for a time past the end.
        pSign->m_nY = SIGN_Y;
        PlaySignDropStop();
        pLogic->m_dwState = ST_STEPS;
      }
      break;
    case ST_FINAL:
      Final(pSign, eKind, pWork);
      pLogic->m_dwState = ST_WAIT;
      break;
    case ST_WAIT:
      if (!bInput) break;
      KillObjectsById(LEVELEND_CLICK_ID, false);
      PlaySignDropOut();
      // The drop-out starts from where the sign really is, so it does not jump.
      pLogic->m_nWords[W_DROP_FROM] = pSign->m_nY;
      LogicTime(pLogic, LOGIC_W_START) = dwNow;
      LogicEndTime(pLogic) = dwNow + DROP_MS;
      pLogic->m_dwState = ST_DROPOUT;
      break;
    case ST_DROPOUT: {
      const int y = LinearMove(pLogic->m_nWords[W_DROP_FROM], SIGN_END_Y, LogicTime(pLogic, LOGIC_W_START),
                               LogicEndTime(pLogic), dwNow);
      // The parts move by the sign's change in Y, so this must come before m_nY is overwritten;
      // afterwards the difference would be 0.
      MoveAll(pWork, y - pSign->m_nY);
      pSign->m_nY = y;
      if (int(dwNow - LogicEndTime(pLogic)) < 0) break;
      int nResult = LEVELEND_NEXT_LEVEL;
      // A failed Courier level is the one result that ends the game; the other displays go on to
      // the next level.
      if (eKind == KIND_HARDCORE && !pWork[WK_PASSED]) {
        g_nGameOverCause = 3;
        nResult = LEVELEND_GAME_OVER;
      }
      // The result is posted, so the phase change is handled later from the message queue and not
      // inside this logic call. If the play phase has already changed, nothing is sent.
      if (g_nPlayPhase == PHASE_LEVEL_END)
        PostMessageA(g_hMainWnd, WM_COMMAND, MAKEWPARAM(ID_SETPHASE, 0), LPARAM(nResult));
      KillObjectsById(LEVELEND_SPRITE_ID, false);
      KillObjectsById(LEVELEND_PASSFAIL_ID, false);
      KillObjectsById(LEVELEND_SKILLBONUS_ID, false);
      pSign->m_dwFlags |= QOR_OBJ_REMOVE;
      // State 63 has no case and lies below ST_STEPS, so a further call before the removal does
      // nothing and the result is not posted twice.
      pLogic->m_dwState = ST_DROPOUT + 1;
      break;
    }
    default:
      if (pLogic->m_dwState >= ST_STEPS) RunStep(pSign, pLogic, eKind, pWork);
      break;
  }
}

}  // namespace

int LevelEndCasualLogic(CSceneObject* pObject) {
  LevelEndStep(pObject, KIND_CASUAL);
  return 1;
}

int LevelEndHardcoreLogic(CSceneObject* pObject) {
  LevelEndStep(pObject, KIND_HARDCORE);
  return 1;
}

int LevelEndBonusLogic(CSceneObject* pObject) {
  LevelEndStep(pObject, KIND_BONUS);
  return 1;
}

// Keeps the shadow 5 pixels right of and below the sign, one layer under it. It finds the sign by
// instance number on each call, so it can hide and remove itself once the sign is gone or marked
// for removal.
int LevelEndShadowLogic(CSceneObject* pSceneObject) {
  CAniObject* pObject = dynamic_cast<CAniObject*>(pSceneObject);
  CLogic* pLogic = pObject != nullptr ? pObject->GetLogic() : nullptr;
  if (pLogic == nullptr) return 1;
  CSceneObject* pSign = FindLiveObject(DWORD(pLogic->m_nWords[W_SHADOW]));
  if (pSign == nullptr || (pSign->m_dwFlags & QOR_OBJ_REMOVE)) {
    pObject->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
    pObject->m_dwFlags |= QOR_OBJ_REMOVE;
    return 1;
  }
  const bool bFirst = pLogic->m_dwState == LOGIC_STATE_FIRST;
  if (bFirst) {
    pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
    pObject->m_dwDrawFlags |= QOR_DRAW_TRANSLUCENT;
    pObject->m_dwDrawFlags &= ~QOR_DRAW_HIDDEN;
    pObject->m_byTranslucency = SHADOW_LEVEL;
    pObject->m_rcClip.left = 0;
    pObject->m_rcClip.top = 0;
    pObject->m_rcClip.right = 799;
    pObject->m_rcClip.bottom = 453;
    pLogic->m_dwState = SHADOW_STATE_REST;
  }
  // The sign's layer of 195 puts the shadow on 194, and a re-sort is requested only when that is a
  // change.
  if (pObject->m_nZ != pSign->m_nZ - 1) {
    pObject->m_nZ = pSign->m_nZ - 1;
    pObject->m_dwFlags |= QOR_OBJ_RESORT;
  }
  // The first call places the shadow too, since it was created off screen at -999. After that it
  // moves only in the follow state that the sign's logic sets.
  if (bFirst || pLogic->m_dwState == SHADOW_STATE_FOLLOW) {
    pObject->m_nX = pSign->m_nX + SHADOW_OFFSET;
    pObject->m_nY = pSign->m_nY + SHADOW_OFFSET;
  }
  return 1;
}
