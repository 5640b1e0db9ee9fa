// Bonus rounds: a hidden conductor stages the round. The sign flies in, the instructions appear,
// the belt starts, the timer counts up to the time allowed, then the car's countdown runs and the
// timer shows it until the round ends.
#include "play/BonusRound.h"

#include <cstdlib>

#include "app/QorEngine.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "play/GameLogics.h"
#include "play/GridCar.h"
#include "play/LevelParams.h"
#include "play/LogicRecord.h"
#include "play/PieceBelt.h"
#include "play/SpriteNum.h"
#include "play/TrainMgr.h"
#include "play/TrainUnit.h"
#include "scene/AniObject.h"
#include "scene/SaveBytes.h"
#include "scene/SceneMgr.h"
#include "shell/GameMgr.h"
#include "shell/GameSounds.h"
#include "shell/GameUtil.h"

namespace {

#define GOLD_SET "GAME_NUMBERS_BONUSTIMERGOLD"
#define ALPHA_SET "GAME_NUMBERS_BONUSTIMERALPHA"
#define RED_SET "GAME_NUMBERS_BONUSTIMERRED"
#define COLON_FRAME 10
#define SECONDS_SPACING 6
// Both times count from the creation of the timers, so the count-up itself lasts 1500 ms.
#define COUNT_UP_FROM_MS 333u
#define COUNT_UP_TO_MS 1833u
#define SIGN_SHADOW_OFFSET 5
#define INSTRUCTIONS_SHADOW_OFFSET 2
#define RED_FROM_SECONDS 30

// Conductor record words beside the work record.
#define W_RED LOGIC_W_LOCAL                // the gold digits have turned red
#define W_APPEAR_PLAYED (LOGIC_W_LOCAL + 1)  // the timer-appear sound has played
// Sign and instructions: the linked shadow (and, in a shadow, its owner).
#define W_LINK LOGIC_W_LOCAL
// These share word numbers with W_RED and W_APPEAR_PLAYED. They do not clash because the
// conductor, the sign and the shadows each have a logic of their own.
#define W_SET_UP (LOGIC_W_LOCAL + 1)       // the sign's first frame has run

struct PLACES {
  int nMinutesX, nMinutesY, nMinutesShadowX, nMinutesShadowY;
  int nSecondsX, nSecondsY, nSecondsShadowX, nSecondsShadowY;
  int nColonX, nColonY, nColonShadowX, nColonShadowY;
  int nSignFromX, nSignFromY, nSignToX, nSignToY;
  int nInstructionsX, nInstructionsY;
};
// Both tables are filled by position, so their order must follow the fields of PLACES. Timer
// shadows lie 5 pixels right of and below their displays. The sign starts at a negative coordinate
// and moves along one axis: down from y = -150 here, across from x = -200 in the horizontal table.
const PLACES s_Vertical = {610, 230, 615, 235, 718, 230, 723, 235, 648, 230, 653, 235, 130, -150, 130, 230, 130, 300};
const PLACES s_Horizontal = {55, 405, 60, 410, 163, 405, 168, 410, 93, 405, 98, 410, -200, 35, 400, 35, 400, 80};

// The trains' orientation decides once it is set; while it is 0 the level's layout number stands
// in for it.
bool Horizontal() {
  if (g_TrainMgr.m_nOrientation != 0) return g_TrainMgr.m_nOrientation == 2;
  return g_LevelParams.m_nLayout >= 4;
}
const PLACES& Places() { return Horizontal() ? s_Horizontal : s_Vertical; }

bool BonusLevel() { return g_LevelParams.m_nBonusRound != 0; }

CSceneMgr* Scene() { return g_QorEngine.m_pSceneMgr; }

CTrain* FirstTrain() { return g_TrainMgr.m_nTrainCount > 0 ? &g_TrainMgr.m_aTrains[0] : nullptr; }

// Null without a train or without a current car, so callers have to test it on each use.
CGridCar* FirstCar() {
  CTrain* pTrain = FirstTrain();
  return pTrain != nullptr ? pTrain->CurrentCar() : nullptr;
}

bool FirstTrainLoading() {
  CTrain* pTrain = FirstTrain();
  return pTrain != nullptr && pTrain->m_nState == TRAIN_LOADING;
}

// Objects are remembered by instance number instead of by pointer. One that has gone, or is marked
// for removal, comes back as null rather than as a dangling pointer.
CAniObject* Live(DWORD dwInstance) {
  if (dwInstance == 0) return nullptr;
  CSceneObject* pObject = FindLiveObject(dwInstance);
  return pObject != nullptr && !(pObject->m_dwFlags & QOR_OBJ_REMOVE) ? dynamic_cast<CAniObject*>(pObject) : nullptr;
}

CSpriteNum* Display(const int* pWork, int nWord) {
  return pWork[nWord] != 0 ? dynamic_cast<CSpriteNum*>(Live(DWORD(pWork[nWord]))) : nullptr;
}

void Translucent(CSimpleObject* pObject) {
  pObject->m_dwDrawFlags |= QOR_DRAW_TRANSLUCENT;
  pObject->m_byTranslucency = BONUS_SHADOW_LEVEL;
}

CAniObject* MakeObject(int x, int y, int nLayer, LPCSTR pszLogic, DWORD dwFlags) {
  CSceneMgr* pScene = Scene();
  return pScene != nullptr ? pScene->CreateObject(BONUS_OBJECT_ID, x, y, nLayer, pszLogic, dwFlags) : nullptr;
}

// The four displays show the same minutes and seconds; true when a shown number changed.
bool ShowTime(const int* pWork, int nMinutes, int nSeconds) {
  bool bChanged = false;
  // The loop below relies on this order: even places take the minutes and odd ones the seconds.
  const int aWords[4] = {BONUS_WK_MINUTES, BONUS_WK_SECONDS, BONUS_WK_MINUTES_SHADOW, BONUS_WK_SECONDS_SHADOW};
  for (int i = 0; i < 4; ++i) {
    CSpriteNum* pDisplay = Display(pWork, aWords[i]);
    // A display that could not be made is passed over, and the others keep working.
    if (pDisplay == nullptr) continue;
    const int nValue = i % 2 == 0 ? nMinutes : nSeconds;
    // Compared before SetValue overwrites the old number; the callers tie their sounds to this
    // result.
    if (pDisplay->m_nValue != nValue) bChanged = true;
    pDisplay->SetValue(nValue);
    pDisplay->Layout();
  }
  return bChanged;
}

// Changes the minutes, the seconds and the colon but leaves the shadows alone. Without the red set
// the gold digits simply stay.
void SwitchToRed(const int* pWork) {
  CImageSetMgr* pSets = g_QorEngine.m_pImageSetMgr;
  CImageSet* pRed = pSets != nullptr ? pSets->FindSet(RED_SET) : nullptr;
  if (pRed == nullptr) return;
  for (int nWord : {BONUS_WK_MINUTES, BONUS_WK_SECONDS})
    if (CSpriteNum* pDisplay = Display(pWork, nWord)) {
      pDisplay->SetImageSetFrame(pRed, pRed->GetLowest());
      // The new set takes effect on the digits through a fresh layout.
      pDisplay->Layout();
    }
  if (CAniObject* pColon = Live(DWORD(pWork[BONUS_WK_COLON]))) pColon->SetImageSetFrame(pRed, COLON_FRAME);
}

void CountUpDisplay(CLogic* pLogic, int* pWork) {
  // The count-up runs over many ticks, and this word lets the appear sound play on the first of
  // them alone.
  if (!pLogic->m_nWords[W_APPEAR_PLAYED]) {
    pLogic->m_nWords[W_APPEAR_PLAYED] = 1;
    PlayBonusTimerAppear();
  }
  const int nAllowed = pWork[BONUS_WK_ALLOWED];
  const int nValue = BonusCountUpSeconds(nAllowed, DWORD(pWork[BONUS_WK_COUNT_START]),
                                         DWORD(pWork[BONUS_WK_COUNT_END]), g_dwGameTime);
  int nMinutes = 0, nSeconds = 0;
  // The allowance is in whole seconds while the converter takes milliseconds.
  MsToMinutesSeconds(DWORD(nValue) * 1000u, &nMinutes, &nSeconds);
  if (ShowTime(pWork, nMinutes, nSeconds)) PlayBonusTimerCountUp();
  // BonusCountUpSeconds returns exactly the allowance at the end, so this test is sure to be met
  // and the full time is on show before the state changes.
  if (nValue >= nAllowed) {
    PlayBonusTimerCountUpStop();
    pLogic->m_dwDelay = 950;
    pLogic->m_dwState = BONUS_STATE_START;
  }
}

void RunningDisplay(CLogic* pLogic, int* pWork) {
  CGridCar* pCar = FirstCar();
  // Between cars there is no timer to read, so the display keeps its last value.
  if (pCar == nullptr) return;
  int nMinutes = 0, nSeconds = 0;
  MsToMinutesSeconds(pCar->m_dwTimer, &nMinutes, &nSeconds);
  // The word is set before the switch, so the change to red is tried once and not on every tick.
  // An allowance of 30 seconds or less turns red straight away.
  if (!pLogic->m_nWords[W_RED] && nMinutes == 0 && nSeconds <= RED_FROM_SECONDS) {
    pLogic->m_nWords[W_RED] = 1;
    SwitchToRed(pWork);
  }
  // ShowTime must stay the first operand because it also updates the display; behind the time test
  // it would be skipped until the last 30 seconds. The tick sounds when the number changes, not on
  // each frame.
  if (ShowTime(pWork, nMinutes, nSeconds) && nMinutes == 0 && nSeconds <= RED_FROM_SECONDS)
    PlayTicToc(BonusTickVolume(nSeconds));
}

void MakeInstructions(int* pWork) {
  const PLACES& p = Places();
  CAniObject* pInstructions =
      MakeObject(p.nInstructionsX, p.nInstructionsY, BONUS_LAYER, "BonusInstructionsLogic", QOR_OBJ_TICKATONCE);
  // A stored 0 means no object, which Live turns into null.
  pWork[BONUS_WK_INSTRUCTIONS] = pInstructions != nullptr ? int(pInstructions->GetInstance()) : 0;
}

// The sign's first frame: its picture, its float and its shadow.
void SetUpSign(CAniObject* pSign, CLogic* pLogic) {
  // Both the normal first tick and a restore come here; the guard keeps a restored sign from
  // getting a second shadow.
  if (pLogic->m_nWords[W_SET_UP]) return;
  pLogic->m_nWords[W_SET_UP] = 1;
  pSign->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
  pSign->SetImageFrame(Horizontal() ? "GAME_SIGNS_BONUSROUND_HORZ" : "GAME_SIGNS_BONUSROUND_VERT", 1);
  pSign->SetAnimation("GAME_BONUSFLOAT", 0);
  CAniObject* pShadow =
      MakeObject(pSign->m_nX + SIGN_SHADOW_OFFSET, pSign->m_nY + SIGN_SHADOW_OFFSET, pSign->m_nZ - 1,
                 "BonusSignShadowLogic", 0);
  if (pShadow == nullptr) return;
  // The two objects know each other by instance number: the sign places its shadow, and the shadow
  // follows its sign. This link must be set before the shadow's logic runs below, since that run
  // already reads it.
  pShadow->GetLogic()->m_nWords[W_LINK] = int(pSign->GetInstance());
  pLogic->m_nWords[W_LINK] = int(pShadow->GetInstance());
  // Gives the shadow its picture and translucency at once instead of at its own first turn.
  RunLogicOnce(pShadow);
}

void PlaceSignShadow(CAniObject* pSign) {
  if (CAniObject* pShadow = Live(DWORD(pSign->GetLogic()->m_nWords[W_LINK]))) {
    pShadow->m_nX = pSign->m_nX + SIGN_SHADOW_OFFSET;
    pShadow->m_nY = pSign->m_nY + SIGN_SHADOW_OFFSET;
  }
}

// The shadow of the instructions: frame 2 of their set, offset and translucent.
void MakeInstructionsShadow(CAniObject* pInstructions) {
  CAniObject* pShadow = MakeObject(pInstructions->m_nX + INSTRUCTIONS_SHADOW_OFFSET,
                                   pInstructions->m_nY + INSTRUCTIONS_SHADOW_OFFSET, pInstructions->m_nZ - 1,
                                   "BonusInstructionsShadowLogic", QOR_OBJ_TICKATONCE);
  if (pShadow != nullptr) pInstructions->GetLogic()->m_nWords[W_LINK] = int(pShadow->GetInstance());
}

}  // namespace

// Gives the seconds to show while counting up. With 90 allowed, a start at 1000 and an end at
// 2500, the time 1500 gives 90 * 500 / 1500 = 30.
int BonusCountUpSeconds(int nAllowed, DWORD dwStart, DWORD dwEnd, DWORD dwNow) {
  // The signed difference keeps the comparison right when the DWORD clock wraps past zero.
  if (int(dwNow - dwStart) < 0) return 0;
  // Equal start and end times are caught here, before they could become a division by zero below.
  if (int(dwNow - dwEnd) >= 0 || dwEnd == dwStart) return nAllowed;
  return int((long long)nAllowed * int(dwNow - dwStart) / int(dwEnd - dwStart));
}

// The fewer seconds are left, the higher the result: 30 gives 8, 15 gives 32 and 0 gives 55.
// Values outside 0 to 30 are clamped first.
int BonusTickVolume(int nSeconds) {
  const int s = nSeconds < 0 ? 0 : nSeconds > RED_FROM_SECONDS ? RED_FROM_SECONDS : nSeconds;
  return 110 - (55 + 47 * s / 30);
}

// The size test guards the cast: a logic whose data is missing or too small yields null instead of
// words past its end.
int* BonusWork(CLogic* pLogic) {
  if (pLogic == nullptr || pLogic->m_pData == nullptr || pLogic->m_dwDataSize < BONUS_WORK_WORDS * 4) return nullptr;
  return reinterpret_cast<int*>(pLogic->m_pData);
}

CSceneObject* FindBonusConductor() {
  CSceneMgr* pScene = Scene();
  if (pScene == nullptr) return nullptr;
  for (POSITION pos = pScene->m_Objects.GetHeadPosition(); pos;) {
    CSceneObject* pObject = static_cast<CSceneObject*>(pScene->m_Objects.GetNext(pos));
    // The sign, the timers and the shadows share this id, so the id narrows the search and the
    // tick function below settles it.
    if (pObject->m_dwId != BONUS_OBJECT_ID || (pObject->m_dwFlags & QOR_OBJ_REMOVE)) continue;
    CLogic* pLogic = pObject->GetLogic();
    if (pLogic != nullptr && pLogic->m_pfnTick == BonusConductorLogic) return pObject;
  }
  return nullptr;
}

void CreateBonusConductor() { MakeObject(0, 0, BONUS_LAYER, "BonusConductorLogic", 0); }

// Everything this code creates carries the same id, so one call clears the whole round.
void RemoveBonusObjects() { KillObjectsById(BONUS_OBJECT_ID, true); }

bool IsBonusRoundSteady() {
  if (!BonusLevel()) return true;
  CSceneObject* pConductor = FindBonusConductor();
  // Before the running state the sign or the count-up is still under way, and a save does not
  // record such halfway stages.
  if (pConductor == nullptr || pConductor->GetLogic()->m_dwState != BONUS_STATE_RUNNING) return false;
  // Even a running round counts as steady only while its first train is loading or when there is
  // no train.
  return g_TrainMgr.m_nTrainCount == 0 || FirstTrainLoading();
}

BYTE* SaveBonusState(BYTE* pPos) {
  if (pPos == nullptr) return nullptr;
  // A level without a bonus round and a round that is not steady are both written as 0, so the
  // loader creates no conductor for them.
  if (!BonusLevel() || !IsBonusRoundSteady()) return PutU32(pPos, 0);
  CSceneObject* pConductor = FindBonusConductor();
  if (pConductor == nullptr || BonusWork(pConductor->GetLogic()) == nullptr) return nullptr;
  // A flag is enough, because the loader builds the sign, the instructions and the timers anew.
  return PutU32(pPos, 1);
}

const BYTE* LoadBonusState(const BYTE* pPos, const BYTE* pEnd) {
  // The value takes four bytes, so the rest of the data is measured before it is read.
  if (pPos == nullptr || pEnd == nullptr || pEnd - pPos < 4) return nullptr;
  DWORD dwValue = 0;
  const BYTE* pNext = GetU32(pPos, &dwValue);
  if (dwValue > 1) return nullptr;
  if (dwValue == 0) return pNext;
  // NOTE: a saved game is outside input; a running round in a level that has none is refused.
  if (!BonusLevel()) return nullptr;
  CAniObject* pConductor = MakeObject(0, 0, BONUS_LAYER, "BonusConductorLogic", 0);
  if (pConductor == nullptr) return nullptr;
  CLogic* pLogic = pConductor->GetLogic();
  // This first run cannot be left out: it allocates the work record and, in the same call, makes
  // the sign that the restore then moves into place.
  RunLogicOnce(pConductor);
  // Clears any waiting time before the state is forced, so that none is carried into the restored
  // round.
  pLogic->m_dwDelay = 0;
  pLogic->m_dwState = BONUS_STATE_RESTORE;
  // This run rebuilds the objects and changes to the running state; the next one puts the car's
  // time on the displays.
  RunLogicOnce(pConductor);
  RunLogicOnce(pConductor);
  if (BonusWork(pLogic) == nullptr) {
    // Without its work record the conductor could do nothing, so it is marked for removal and the
    // load fails.
    pConductor->m_dwFlags |= QOR_OBJ_REMOVE;
    return nullptr;
  }
  // The conductor's first run stopped the belt, and the state that normally starts it again is
  // skipped by a restore.
  g_MainBelt.m_bStopped = 0;
  return pNext;
}

void CreateBonusTimers(CSceneObject*, CLogic*, int* pWork) {
  if (pWork == nullptr) return;
  const PLACES& p = Places();
  // One row per display: minutes have one digit, seconds two with zero padding, so a minute and
  // five seconds reads 1:05. Each row also names the work word that receives the instance.
  struct {
    int nWord;
    LPCSTR pszSet;
    int x, y, nLayer, nWidth, nSpacing;
    DWORD dwFlags;
    bool bShadow;
  } const displays[] = {
      {BONUS_WK_MINUTES, GOLD_SET, p.nMinutesX, p.nMinutesY, BONUS_LAYER, 1, 0, 0, false},
      {BONUS_WK_SECONDS, GOLD_SET, p.nSecondsX, p.nSecondsY, BONUS_LAYER, 2, SECONDS_SPACING,
       SPRITENUM_ZEROPAD | SPRITENUM_CENTRED, false},
      {BONUS_WK_MINUTES_SHADOW, ALPHA_SET, p.nMinutesShadowX, p.nMinutesShadowY, BONUS_SHADOW_LAYER, 1, 0, 0, true},
      {BONUS_WK_SECONDS_SHADOW, ALPHA_SET, p.nSecondsShadowX, p.nSecondsShadowY, BONUS_SHADOW_LAYER, 2,
       SECONDS_SPACING, SPRITENUM_ZEROPAD | SPRITENUM_CENTRED, true},
  };
  for (const auto& d : displays) {
    CSpriteNum* pDisplay =
        CSpriteNum::Create(BONUS_OBJECT_ID, 0, d.pszSet, d.x, d.y, d.nLayer, d.nWidth, d.nSpacing, d.dwFlags);
    pWork[d.nWord] = pDisplay != nullptr ? int(pDisplay->GetInstance()) : 0;
    if (pDisplay == nullptr) continue;
    if (d.bShadow) pDisplay->SetTranslucency(true, BONUS_SHADOW_LEVEL);
    pDisplay->Layout();
  }
  CAniObject* pColon = MakeObject(p.nColonX, p.nColonY, BONUS_LAYER, "DoNothing", 0);
  // Remembered because the colon turns red with the digits; its shadow does not change later and
  // is not recorded.
  pWork[BONUS_WK_COLON] = pColon != nullptr ? int(pColon->GetInstance()) : 0;
  if (pColon != nullptr) {
    pColon->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
    pColon->SetImageFrame(GOLD_SET, COLON_FRAME);
  }
  if (CAniObject* pColonShadow = MakeObject(p.nColonShadowX, p.nColonShadowY, BONUS_SHADOW_LAYER, "DoNothing", 0)) {
    pColonShadow->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
    pColonShadow->SetImageFrame(ALPHA_SET, COLON_FRAME);
    Translucent(pColonShadow);
  }
}

// Moves the round through its states, at most one per call. The exception is the first call, which
// sets up the record and goes straight on to make the sign.
int BonusConductorLogic(CSceneObject* pSceneObject) {
  CAniObject* pObject = AsAniObject(pSceneObject);
  if (pObject == nullptr) return 1;
  CLogic* pLogic = pObject->GetLogic();
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    // Frees older data first, so a repeated first state does not leak it. The zeros from calloc
    // matter, as 0 marks an object that has not been made.
    std::free(pLogic->m_pData);
    pLogic->m_pData = static_cast<BYTE*>(std::calloc(BONUS_WORK_WORDS, 4));
    pLogic->m_dwDataSize = pLogic->m_pData != nullptr ? BONUS_WORK_WORDS * 4 : 0;
    pObject->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
    pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
    // The belt stands still until the instructions appear.
    g_MainBelt.m_bStopped = 1;
    pLogic->m_dwState = BONUS_STATE_SIGN;
  }
  int* pWork = BonusWork(pLogic);
  if (pWork == nullptr) return 1;
  const PLACES& p = Places();
  switch (pLogic->m_dwState) {
    case BONUS_STATE_SIGN: {
      CAniObject* pSign = MakeObject(p.nSignFromX, p.nSignFromY, BONUS_LAYER, "BonusSignLogic", 0);
      pWork[BONUS_WK_SIGN] = pSign != nullptr ? int(pSign->GetInstance()) : 0;
      PlayBonusSignFlyIn();
      pLogic->m_dwState = BONUS_STATE_SIGN_FLYING;
      break;
    }
    case BONUS_STATE_SIGN_FLYING: {
      // NOTE: a sign that could not be made counts as landed, so the belt is not held still for good.
      CAniObject* pSign = Live(DWORD(pWork[BONUS_WK_SIGN]));
      if (pSign != nullptr && pSign->GetLogic()->m_dwState != BONUS_SIGN_LANDED) break;
      pLogic->m_dwDelay = 1000;
      pLogic->m_dwState = BONUS_STATE_INSTRUCTIONS;
      break;
    }
    case BONUS_STATE_INSTRUCTIONS:
      MakeInstructions(pWork);
      PlayCityClickToContinue();
      g_MainBelt.m_bStopped = 0;
      pLogic->m_dwState = BONUS_STATE_WAIT_TRAIN;
      break;
    case BONUS_STATE_WAIT_TRAIN:
      // The count-up waits for a train that can be loaded, since the timer belongs to that train's
      // car.
      if (!FirstTrainLoading()) break;
      pLogic->m_dwDelay = 500;
      pLogic->m_dwState = BONUS_STATE_TIMERS;
      break;
    case BONUS_STATE_TIMERS:
      CreateBonusTimers(pObject, pLogic, pWork);
      // Taken from the level, so the count-up ends at the time a car is allowed.
      pWork[BONUS_WK_ALLOWED] = g_LevelParams.CarTimeAllowanceSeconds();
      pWork[BONUS_WK_COUNT_START] = int(g_dwGameTime + COUNT_UP_FROM_MS);
      pWork[BONUS_WK_COUNT_END] = int(g_dwGameTime + COUNT_UP_TO_MS);
      // The same length as the lead before the count starts, so the first count-up tick falls at
      // its beginning.
      pLogic->m_dwDelay = COUNT_UP_FROM_MS;
      pLogic->m_dwState = BONUS_STATE_COUNT_UP;
      break;
    case BONUS_STATE_COUNT_UP:
      CountUpDisplay(pLogic, pWork);
      break;
    case BONUS_STATE_START: {
      CGridCar* pCar = FirstCar();
      // Stays in this state and tries again until a car is there.
      if (pCar == nullptr) break;
      // The car's time starts here, after the count-up, so the show costs the player none of it.
      pCar->StartTimer();
      pLogic->m_nWords[W_RED] = 0;
      PlayBonusLevelStart();
      pLogic->m_dwState = BONUS_STATE_RUNNING;
      break;
    }
    case BONUS_STATE_RUNNING:
      RunningDisplay(pLogic, pWork);
      break;
    case BONUS_STATE_RESTORE: {
      if (CAniObject* pSign = Live(DWORD(pWork[BONUS_WK_SIGN]))) {
        // Forces the sign out of its flight, and the run below puts it in its final place at once.
        pSign->GetLogic()->m_dwState = BONUS_STATE_RESTORE;
        RunLogicOnce(pSign);
      }
      MakeInstructions(pWork);
      CreateBonusTimers(pObject, pLogic, pWork);
      pWork[BONUS_WK_ALLOWED] = g_LevelParams.CarTimeAllowanceSeconds();
      pLogic->m_nWords[W_RED] = 0;
      // Goes past the count-up and the start, so neither StartTimer nor the sounds of those states
      // are called for a restored round.
      pLogic->m_dwState = BONUS_STATE_RUNNING;
      break;
    }
    default:
      break;
  }
  return 1;
}

// Flies the sign in over a fixed time and then lets it float. The conductor watches this state and
// goes on when it reads BONUS_SIGN_LANDED.
int BonusSignLogic(CSceneObject* pSceneObject) {
  CAniObject* pSign = AsAniObject(pSceneObject);
  if (pSign == nullptr) return 1;
  CLogic* pLogic = pSign->GetLogic();
  const PLACES& p = Places();
  const DWORD dwNow = g_dwGameTime;
  switch (pLogic->m_dwState) {
    case LOGIC_STATE_FIRST:
      SetUpSign(pSign, pLogic);
      pSign->m_nX = p.nSignFromX;
      pSign->m_nY = p.nSignFromY;
      // The shadow was made from the sign's earlier position, so it is moved after the sign has
      // been set to its start.
      PlaceSignShadow(pSign);
      LogicTime(pLogic, LOGIC_W_START) = dwNow;
      LogicEndTime(pLogic) = dwNow + BONUS_SIGN_FLIGHT_MS;
      pLogic->m_dwState = BONUS_SIGN_FLYING;
      break;
    case BONUS_SIGN_FLYING: {
      const DWORD dwStart = LogicTime(pLogic, LOGIC_W_START), dwEnd = LogicEndTime(pLogic);
      // The position comes from the clock and not from steps per frame, so the flight takes as
      // long at any frame rate.
      pSign->m_nX = LinearMove(p.nSignFromX, p.nSignToX, dwStart, dwEnd, dwNow);
      pSign->m_nY = LinearMove(p.nSignFromY, p.nSignToY, dwStart, dwEnd, dwNow);
      if (IsPast(dwNow, dwEnd)) {
        // Sets the exact end point, because the frame that passes the end time seldom falls right
        // on it.
        pSign->m_nX = p.nSignToX;
        pSign->m_nY = p.nSignToY;
        PlayBonusSignFlyStop();
        pLogic->m_dwState = BONUS_SIGN_ARRIVED;
      }
      // The shadow may have had its turn already this frame.
      PlaceSignShadow(pSign);
      break;
    }
    case BONUS_SIGN_ARRIVED:
      // One tick lies between arriving and landing. The shadow stops following at
      // BONUS_SIGN_LANDED, so it can still take up the final position before that.
      pLogic->m_dwState = BONUS_SIGN_LANDED;
      break;
    case BONUS_SIGN_LANDED: {
      CGridCar* pCar = FirstCar();
      // The float animation is stepped by hand here, so the sign rests whenever the car's timer is
      // not running.
      if (pCar != nullptr && pCar->m_bTimerRunning) pSign->m_Player.Step(g_dwSceneFrameTime);
      break;
    }
    // A conductor state used as a sign state; its value must differ from the BONUS_SIGN_ ones
    // handled here.
    case BONUS_STATE_RESTORE:
      SetUpSign(pSign, pLogic);
      pSign->m_nX = p.nSignToX;
      pSign->m_nY = p.nSignToY;
      PlaceSignShadow(pSign);
      pLogic->m_dwState = BONUS_SIGN_LANDED;
      break;
    default:
      break;
  }
  return 1;
}

int BonusSignShadowLogic(CSceneObject* pSceneObject) {
  CAniObject* pShadow = AsAniObject(pSceneObject);
  if (pShadow == nullptr) return 1;
  CLogic* pLogic = pShadow->GetLogic();
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pShadow->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
    pShadow->SetImageFrame(Horizontal() ? "GAME_SIGNS_BONUSROUND_HORZ_ALPHA" : "GAME_SIGNS_BONUSROUND_VERT_ALPHA", 1);
    Translucent(pShadow);
    // Here the value merely marks the setup as done; the shadow reads the progress of the flight
    // from its sign.
    pLogic->m_dwState = BONUS_SIGN_FLYING;
  }
  CAniObject* pSign = Live(DWORD(pLogic->m_nWords[W_LINK]));
  // Once the sign has landed or gone, the shadow stays where it is.
  if (pSign == nullptr || pSign->GetLogic()->m_dwState == BONUS_SIGN_LANDED) return 1;
  pShadow->m_nX = pSign->m_nX + SIGN_SHADOW_OFFSET;
  pShadow->m_nY = pSign->m_nY + SIGN_SHADOW_OFFSET;
  return 1;
}

int BonusInstructionsLogic(CSceneObject* pSceneObject) {
  CAniObject* pInstructions = AsAniObject(pSceneObject);
  if (pInstructions == nullptr) return 1;
  CLogic* pLogic = pInstructions->GetLogic();
  if (pLogic->m_dwState != LOGIC_STATE_FIRST) return 1;
  const PLACES& p = Places();
  pInstructions->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
  pInstructions->SetImageFrame("GAME_SIGNS_FILLCAR", 1);
  pInstructions->m_nX = p.nInstructionsX;
  pInstructions->m_nY = p.nInstructionsY;
  // Comes after the position is set, because the shadow takes its own place from it.
  MakeInstructionsShadow(pInstructions);
  // Leaves the first state so that later ticks return early and no second shadow is made.
  pLogic->m_dwState = BONUS_SIGN_LANDED;
  return 1;
}

int BonusInstructionsShadowLogic(CSceneObject* pSceneObject) {
  CAniObject* pShadow = AsAniObject(pSceneObject);
  if (pShadow == nullptr) return 1;
  CLogic* pLogic = pShadow->GetLogic();
  if (pLogic->m_dwState != LOGIC_STATE_FIRST) return 1;
  pShadow->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
  pShadow->SetImageFrame("GAME_SIGNS_FILLCAR", 2);
  // Frame 2 is drawn translucent to act as the shadow; its position was fixed at creation and is
  // not updated here.
  Translucent(pShadow);
  pLogic->m_dwState = BONUS_SIGN_LANDED;
  return 1;
}
