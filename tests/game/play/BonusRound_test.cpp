/*
 * Runs the bonus round on a fake clock and checks its staging, countdown display, save record and
 * object placement. The conductor is a scene object whose logic goes from the flying sign through
 * the instructions and the count-up to the running countdown. Its work words hold handles of the
 * sign, the instructions and the displays, and the fixture's helpers find the objects through
 * them. The fixture builds a courier level with an arriving train, and Step moves the clocks one
 * frame at a time. Several tests call RunToRunning first and then write timers or states directly
 * to reach a case.
 */
#include "play/BonusRound.h"

#include <gtest/gtest.h>

#include <vector>

#include "YardTestSupport.h"
#include "image/ImageSetMgr.h"
#include "play/GameLogics.h"
#include "play/GridCar.h"
#include "play/LogicRecord.h"
#include "play/PieceBelt.h"
#include "play/SpriteNum.h"
#include "play/TrainUnit.h"
#include "scene/AniObject.h"
#include "scene/SaveBytes.h"

namespace {

using yardtest::CYardTest;

TEST(BonusRoundRulesTest, CountUpAndTickVolume) {
  // Level 3 allows 120 seconds, counted up over 1500 ms.
  struct {
    DWORD dwNow;
    int nSeconds;
  } const countUp[] = {{900, 0}, {1000, 0}, {1001, 0}, {1375, 30}, {1750, 60}, {2499, 119}, {2500, 120}, {9000, 120}};
  // The seconds grow evenly with the elapsed time and are cut to whole numbers: at 1375, 375 of
  // 1500 ms have passed, and 120 * 375 / 1500 is 30. Times before the start give 0 and times after
  // the end stay at 120.
  for (const auto& c : countUp) EXPECT_EQ(BonusCountUpSeconds(120, 1000, 2500, c.dwNow), c.nSeconds) << c.dwNow;
  // Here the end and the current time have wrapped to small numbers while the start is still huge.
  // Only the unsigned difference, 750 ms, gives the right half-way value of 60; comparing the raw
  // times would not.
  EXPECT_EQ(BonusCountUpSeconds(120, 0xFFFFFF00u, 0xFFFFFF00u + 1500, 0xFFFFFF00u + 750), 60) << "across the wrap";
  struct {
    int nSeconds, nVolume;
  } const ticks[] = {{30, 8}, {29, 10}, {15, 32}, {1, 54}, {0, 55}};
  // The volume rises as the seconds run out. The rows agree with 55 - 47 * seconds / 30 in whole
  // numbers: for 15 seconds, 705 / 30 is 23, which leaves 32.
  for (const auto& c : ticks) EXPECT_EQ(BonusTickVolume(c.nSeconds), c.nVolume) << c.nSeconds;
}

// A Courier bonus round (level 3: one vertical train of one bonus car) on the game clock.
class CBonusRoundTest : public CYardTest {
protected:
  void SetUp() override {
    CYardTest::SetUp();
    // Each timer set gets frames 0 to 10; frame 10 is the colon, so eleven frames are needed, not
    // ten.
    for (const char* psz : {"GAME_NUMBERS_BONUSTIMERGOLD", "GAME_NUMBERS_BONUSTIMERALPHA", "GAME_NUMBERS_BONUSTIMERRED"})
      MakeSetIfMissing(psz, 0, 11, 52, 60);
    for (const char* psz : {"GAME_SIGNS_BONUSROUND_VERT", "GAME_SIGNS_BONUSROUND_VERT_ALPHA",
                            "GAME_SIGNS_BONUSROUND_HORZ", "GAME_SIGNS_BONUSROUND_HORZ_ALPHA"})
      MakeSetIfMissing(psz, 1, 1, 240, 96);
    MakeSetIfMissing("GAME_SIGNS_FILLCAR", 1, 2, 250, 44);
    StartLevel(3);
  }
  void TearDown() override {
    // The scene objects are freed before the base fixture takes its own state down, and the game
    // mode is a global that would otherwise stay on courier for the next test.
    g_QorEngine.m_pSceneMgr->FreeAll();
    g_MainBelt.Init(false);
    g_nGameMode = GAME_MODE_SCENIC;
    CYardTest::TearDown();
  }
  // Can be called again within a test to change level, because it first drops the old scene
  // objects and trains. The level parameters must be set before Build, which takes its layout
  // number from them.
  void StartLevel(int nLevel) {
    g_QorEngine.m_pSceneMgr->FreeAll();
    g_TrainMgr.Term();
    g_nGameMode = GAME_MODE_COURIER;
    g_nLevel = nLevel;
    g_LevelParams.Set(nLevel, GAME_MODE_COURIER);
    g_MainBelt.Init(false);
    ASSERT_TRUE(g_TrainMgr.Build(g_LevelParams.m_nLayout, TERRAIN_DIRT));
    g_TrainMgr.SetAllTrainsState(TRAIN_ARRIVING);
  }
  void MakeSetIfMissing(const char* pszSet, int nFirst, int nCount, int w, int h) {
    CImageSetMgr* pSets = g_QorEngine.m_pImageSetMgr;
    // A set that already exists is left alone, so no frame is added to it twice.
    if (pSets->FindSet(pszSet) != nullptr) return;
    for (int i = 0; i < nCount; ++i) ASSERT_NE(pSets->AddBlankFrame(w, h, pszSet, nFirst + i, true), nullptr);
  }
  // One frame: the logic delays run on the scene's clock beside the game clock.
  void Step() {
    TrAdvanceFakeClock(15);
    Frame(16);
  }
  template <class Pred>
  bool StepUntil(Pred pred, int nMaxFrames = 20000) {
    // The condition is tested before each step, so one that already holds costs no frame, and once
    // more after the last step. It runs once per frame, which lets a caller also record values in
    // it.
    for (int i = 0; i < nMaxFrames; ++i) {
      if (pred()) return true;
      Step();
    }
    return pred();
  }
  CLogic* Conductor() {
    // The conductor is looked up afresh on every call, so the helpers below stay right after the
    // round's objects are removed and loaded again.
    CSceneObject* p = FindBonusConductor();
    return p != nullptr ? p->GetLogic() : nullptr;
  }
  DWORD ConductorState() { return Conductor() != nullptr ? Conductor()->m_dwState : 0; }
  int* Work() { return BonusWork(Conductor()); }
  CAniObject* Object(int nWord) {
    // The work word is a handle, not a pointer. The cast gives null when no object is found or
    // when it is of another type, so tests assert the result before they use it.
    return Work() != nullptr ? dynamic_cast<CAniObject*>(FindLiveObject(DWORD(Work()[nWord]))) : nullptr;
  }
  CSpriteNum* Display(int nWord) { return dynamic_cast<CSpriteNum*>(Object(nWord)); }
  CGridCar* Car() { return g_TrainMgr.m_aTrains[0].CurrentCar(); }
  CImageSet* Set(const char* pszSet) { return g_QorEngine.m_pImageSetMgr->FindSet(pszSet); }
  // Puts minutes and seconds back together, so 1:58 reads as 118. Both displays must exist:
  // neither pointer is checked here.
  int Shown() { return Display(BONUS_WK_MINUTES)->m_nValue * 60 + Display(BONUS_WK_SECONDS)->m_nValue; }
  int Count(DWORD dwId) {
    int n = 0;
    for (POSITION pos = g_QorEngine.m_pSceneMgr->m_Objects.GetHeadPosition(); pos;) {
      CSceneObject* p = static_cast<CSceneObject*>(g_QorEngine.m_pSceneMgr->m_Objects.GetNext(pos));
      // Objects marked for removal can still be in the list, so they are skipped. That lets a test
      // count 0 straight after RemoveBonusObjects, without stepping a frame.
      if (p->m_dwId == dwId && !(p->m_dwFlags & QOR_OBJ_REMOVE)) ++n;
    }
    return n;
  }
  // From the conductor's creation to its running state.
  void RunToRunning() {
    CreateBonusConductor();
    ASSERT_TRUE(StepUntil([&] { return ConductorState() == BONUS_STATE_RUNNING; }));
  }
};

TEST_F(CBonusRoundTest, Conductor_StagesTheRoundFromTheSignToTheCountdown) {
  CreateBonusConductor();
  Step();
  Step();
  ASSERT_NE(Conductor(), nullptr);
  EXPECT_TRUE(g_MainBelt.m_bStopped) << "the belt stands still from the conductor's start";
  EXPECT_TRUE(FindBonusConductor()->m_dwDrawFlags & QOR_DRAW_HIDDEN);
  EXPECT_EQ(ConductorState(), BONUS_STATE_SIGN_FLYING);
  CAniObject* pSign = Object(BONUS_WK_SIGN);
  ASSERT_NE(pSign, nullptr);
  EXPECT_EQ(pSign->m_pImageSet, Set("GAME_SIGNS_BONUSROUND_VERT"));
  // Half-way through its flight the sign is half-way down, its shadow 5 pixels off.
  const DWORD dwFlightStart = g_dwGameTime;
  // The flight had already begun when its start was noted, and time moves in whole frames, so y is
  // compared with a tolerance. Being at 40 half-way and at 230 on landing puts the start near -150
  // if the speed is even.
  ASSERT_TRUE(StepUntil([&] { return int(g_dwGameTime - dwFlightStart) >= 750; }));
  EXPECT_EQ(pSign->m_nX, 130);
  EXPECT_NEAR(pSign->m_nY, 40, 8);
  // The sign's own logic keeps the handle of its shadow, in its first local word, so the shadow is
  // reached through the sign and not through the conductor.
  CAniObject* pShadow = dynamic_cast<CAniObject*>(FindLiveObject(DWORD(pSign->GetLogic()->m_nWords[LOGIC_W_LOCAL])));
  ASSERT_NE(pShadow, nullptr);
  EXPECT_EQ(pShadow->m_nY, pSign->m_nY + 5);
  EXPECT_EQ(pShadow->m_nZ, BONUS_SHADOW_LAYER);
  EXPECT_EQ(ConductorState(), BONUS_STATE_SIGN_FLYING);

  ASSERT_TRUE(StepUntil([&] { return ConductorState() == BONUS_STATE_INSTRUCTIONS; }));
  EXPECT_EQ(pSign->m_nY, 230);
  EXPECT_EQ(pSign->GetLogic()->m_dwState, BONUS_SIGN_LANDED);
  EXPECT_TRUE(g_MainBelt.m_bStopped) << "still, during the second after landing";
  ASSERT_TRUE(StepUntil([&] { return ConductorState() != BONUS_STATE_INSTRUCTIONS; }));
  EXPECT_FALSE(g_MainBelt.m_bStopped) << "the belt runs once the instructions are up";
  CAniObject* pInstructions = Object(BONUS_WK_INSTRUCTIONS);
  ASSERT_NE(pInstructions, nullptr);
  EXPECT_EQ(pInstructions->m_nX, 130);
  EXPECT_EQ(pInstructions->m_nY, 300);
  EXPECT_FALSE(IsBonusRoundSteady());

  // The train comes in; the timers count 0:00 up to 2:00, ticking at every change.
  ASSERT_TRUE(StepUntil([&] { return ConductorState() == BONUS_STATE_COUNT_UP; }));
  EXPECT_EQ(g_TrainMgr.m_aTrains[0].m_nState, TRAIN_LOADING);
  ASSERT_NE(Display(BONUS_WK_MINUTES), nullptr);
  ASSERT_NE(Display(BONUS_WK_SECONDS_SHADOW), nullptr);
  EXPECT_EQ(Display(BONUS_WK_MINUTES)->m_nX, 610);
  EXPECT_EQ(Display(BONUS_WK_SECONDS)->m_nX, 718);
  EXPECT_EQ(Display(BONUS_WK_SECONDS_SHADOW)->m_nY, 235);
  EXPECT_EQ(Work()[BONUS_WK_ALLOWED], 120);
  std::vector<int> shown;
  // The value is recorded before the state is tested, so the list also holds the frame on which
  // the count-up ended. Without that last entry the final 120 could be missed.
  ASSERT_TRUE(StepUntil([&] {
    shown.push_back(Shown());
    return ConductorState() != BONUS_STATE_COUNT_UP;
  }));
  // 1500 ms in frames of 16 ms is about 94 samples; 80 leaves some room and still shows that the
  // count ran gradually instead of jumping.
  ASSERT_GE(shown.size(), 80u);
  EXPECT_EQ(shown.front(), 0);
  EXPECT_EQ(shown.back(), 120);
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_LE(shown[i - 1], shown[i]);
  EXPECT_EQ(Display(BONUS_WK_MINUTES_SHADOW)->m_nValue, 2);
  EXPECT_EQ(Display(BONUS_WK_SECONDS_SHADOW)->m_nValue, 0);
  EXPECT_FALSE(Car()->m_bTimerRunning) << "the countdown waits for the count-up";
  EXPECT_FALSE(IsBonusRoundSteady());

  ASSERT_TRUE(StepUntil([&] { return ConductorState() == BONUS_STATE_RUNNING; }));
  EXPECT_TRUE(Car()->m_bTimerRunning);
  EXPECT_TRUE(IsBonusRoundSteady());
  // Seventy frames of 16 ms are 1120 ms, enough for the timer to lose more than a whole second.
  // The display cuts the milliseconds off, so 118900 ms would show as 1:58.
  for (int i = 0; i < 70; ++i) Step();
  EXPECT_LT(Car()->m_dwTimer, 120000u);
  EXPECT_EQ(Shown(), int(Car()->m_dwTimer / 1000));
}

TEST_F(CBonusRoundTest, Timer_TurnsRedOnceAtHalfAMinuteAndStaysRed) {
  RunToRunning();
  CImageSet* pGold = Set("GAME_NUMBERS_BONUSTIMERGOLD");
  CImageSet* pRed = Set("GAME_NUMBERS_BONUSTIMERRED");
  CImageSet* pAlpha = Set("GAME_NUMBERS_BONUSTIMERALPHA");
  struct {
    DWORD dwTimer;
    int nShown;
    bool bRed;
  } const cases[] = {{60000, 60, false}, {31000, 31, false}, {30999, 30, true}, {45000, 45, true}, {0, 0, true}};
  // The rows share one conductor and their order matters. 31000 ms still shows 31 in gold, while
  // 30999 ms shows 30 and turns red; 45000 ms comes after that to prove that a higher time does
  // not bring gold back.
  for (const auto& c : cases) {
    Car()->m_dwTimer = c.dwTimer;
    // Stopping the timer keeps the step from counting down, so the display shows exactly the value
    // just written.
    Car()->m_bTimerRunning = 0;
    Step();
    EXPECT_EQ(Shown(), c.nShown) << c.dwTimer;
    CImageSet* pWanted = c.bRed ? pRed : pGold;
    EXPECT_EQ(Display(BONUS_WK_MINUTES)->m_pImageSet, pWanted) << c.dwTimer;
    EXPECT_EQ(Display(BONUS_WK_SECONDS)->m_pImageSet, pWanted) << c.dwTimer;
    EXPECT_EQ(Object(BONUS_WK_COLON)->m_pImageSet, pWanted) << c.dwTimer;
    EXPECT_EQ(Object(BONUS_WK_COLON)->m_nFrame, 10);
    EXPECT_EQ(Display(BONUS_WK_SECONDS_SHADOW)->m_pImageSet, pAlpha) << "the shadows keep their set";
  }
}

TEST_F(CBonusRoundTest, Steady_OnlyWhenRunningWithTheTrainLoadingOrGone) {
  EXPECT_FALSE(IsBonusRoundSteady()) << "a bonus round without its conductor";
  RunToRunning();
  CTrain& train = g_TrainMgr.m_aTrains[0];
  struct {
    const char* pszCase;
    bool bBonusLevel;
    DWORD dwState;
    int nTrainState;
    int nTrains;
    bool bSteady;
  } const cases[] = {
      {"not a bonus round", false, BONUS_STATE_COUNT_UP, TRAIN_ARRIVING, 1, true},
      {"running, loading", true, BONUS_STATE_RUNNING, TRAIN_LOADING, 1, true},
      {"running, no train", true, BONUS_STATE_RUNNING, TRAIN_ARRIVING, 0, true},
      {"running, departing", true, BONUS_STATE_RUNNING, TRAIN_DEPARTING, 1, false},
      {"running, arriving", true, BONUS_STATE_RUNNING, TRAIN_ARRIVING, 1, false},
      {"sign flying", true, BONUS_STATE_SIGN_FLYING, TRAIN_LOADING, 1, false},
      {"counting up", true, BONUS_STATE_COUNT_UP, TRAIN_LOADING, 1, false},
      {"starting the countdown", true, BONUS_STATE_START, TRAIN_LOADING, 1, false},
  };
  // No frame is stepped inside this loop, so the logic never acts on the states written here. In
  // the first row the level alone decides, although the state and the train would both say no; in
  // the row without trains the arriving state is likewise ignored.
  for (const auto& c : cases) {
    g_LevelParams.m_nBonusRound = c.bBonusLevel ? 1 : 0;
    Conductor()->m_dwState = c.dwState;
    train.m_nState = c.nTrainState;
    g_TrainMgr.m_nTrainCount = c.nTrains;
    EXPECT_EQ(IsBonusRoundSteady(), c.bSteady) << c.pszCase;
    // The fifth byte is a guard: it must still be 0xEE after the call, since the record is exactly
    // four bytes. A round that is not steady is no failure; it is saved as 0.
    BYTE abRecord[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_EQ(SaveBonusState(abRecord), abRecord + 4) << c.pszCase;
    EXPECT_EQ(LeU32(abRecord), c.bBonusLevel && c.bSteady ? 1u : 0u) << c.pszCase;
    EXPECT_EQ(abRecord[4], 0xEE) << c.pszCase;
  }
  // Everything is put back to a steady running round, so the null result below can come only from
  // the lost record.
  g_TrainMgr.m_nTrainCount = 1;
  g_LevelParams.m_nBonusRound = 1;
  train.m_nState = TRAIN_LOADING;
  Conductor()->m_dwState = BONUS_STATE_RUNNING;
  // A conductor that lost its record cannot be saved.
  std::free(Conductor()->m_pData);
  // The pointer and the size are cleared together with the free, so nothing later finds a pointer
  // to released memory.
  Conductor()->m_pData = nullptr;
  Conductor()->m_dwDataSize = 0;
  BYTE abRecord[4];
  EXPECT_EQ(SaveBonusState(abRecord), nullptr);
  EXPECT_EQ(SaveBonusState(nullptr), nullptr);
}

TEST_F(CBonusRoundTest, SaveAndLoad_ResumesWithTheSignInstructionsAndRunningTimer) {
  RunToRunning();
  for (int i = 0; i < 50; ++i) Step();
  // The four-byte record has no room for the timer beside its flag. 25400 ms stays in the car, and
  // the loaded round must show 25 and pick the red set from it.
  Car()->m_dwTimer = 25400;
  BYTE abRecord[4];
  ASSERT_EQ(SaveBonusState(abRecord), abRecord + 4);
  ASSERT_EQ(LeU32(abRecord), 1u);

  RemoveBonusObjects();
  EXPECT_EQ(Count(BONUS_OBJECT_ID), 0);
  // The belt is stopped by hand so that the check after loading proves that the load itself starts
  // it.
  g_MainBelt.m_bStopped = 1;
  ASSERT_EQ(LoadBonusState(abRecord, abRecord + 4), abRecord + 4);
  EXPECT_FALSE(g_MainBelt.m_bStopped) << "the belt runs again";
  EXPECT_EQ(ConductorState(), BONUS_STATE_RUNNING);
  EXPECT_TRUE(IsBonusRoundSteady());
  CAniObject* pSign = Object(BONUS_WK_SIGN);
  ASSERT_NE(pSign, nullptr);
  EXPECT_EQ(pSign->m_nX, 130);
  EXPECT_EQ(pSign->m_nY, 230);
  EXPECT_EQ(pSign->GetLogic()->m_dwState, BONUS_SIGN_LANDED);
  EXPECT_EQ(pSign->m_pImageSet, Set("GAME_SIGNS_BONUSROUND_VERT"));
  CAniObject* pInstructions = Object(BONUS_WK_INSTRUCTIONS);
  ASSERT_NE(pInstructions, nullptr);
  EXPECT_EQ(pInstructions->m_nY, 300);
  EXPECT_EQ(pInstructions->m_pImageSet, Set("GAME_SIGNS_FILLCAR"));
  // Conductor, sign and shadow, instructions and shadow, four displays and two colons.
  EXPECT_EQ(Count(BONUS_OBJECT_ID), 11);
  EXPECT_EQ(Shown(), 25) << "the running display showed at once";
  EXPECT_EQ(Display(BONUS_WK_SECONDS)->m_pImageSet, Set("GAME_NUMBERS_BONUSTIMERRED"));
  // Further frames must neither restart the staging nor create a second set of objects.
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(ConductorState(), BONUS_STATE_RUNNING);
  EXPECT_EQ(Count(BONUS_OBJECT_ID), 11);
}

TEST_F(CBonusRoundTest, Load_RefusesDamagedRecordsAndMakesNothing) {
  struct {
    const char* pszCase;
    DWORD dwValue;
    int nLength;
    bool bBonusLevel;
    bool bAccepted;
    int nObjects;
  } const cases[] = {
      {"0 in a bonus round", 0, 4, true, true, 0},
      {"0 in another level", 0, 4, false, true, 0},
      {"1 in another level", 1, 4, false, false, 0},
      {"2", 2, 4, true, false, 0},
      {"all ones", 0xFFFFFFFFu, 4, true, false, 0},
      {"cut short", 1, 3, true, false, 0},
      {"empty", 0, 0, true, false, 0},
      {"1 in a bonus round", 1, 4, true, true, 11},
  };
  // A 0 is accepted in both kinds of level and makes nothing, matching what saving writes for an
  // unsteady round. A 1 is accepted only in a bonus round. In the short case all four bytes are
  // valid but the end pointer allows three, so the length alone causes the refusal.
  for (const auto& c : cases) {
    RemoveBonusObjects();
    g_LevelParams.m_nBonusRound = c.bBonusLevel ? 1 : 0;
    BYTE abRecord[4];
    PutU32(abRecord, c.dwValue);
    const BYTE* pEnd = abRecord + c.nLength;
    EXPECT_EQ(LoadBonusState(abRecord, pEnd), c.bAccepted ? abRecord + 4 : nullptr) << c.pszCase;
    // Counting after a refusal shows that no half-built round is left behind.
    EXPECT_EQ(Count(BONUS_OBJECT_ID), c.nObjects) << c.pszCase;
  }
  EXPECT_EQ(LoadBonusState(nullptr, nullptr), nullptr);
}

TEST_F(CBonusRoundTest, HorizontalLayout_PlacesTheSignAndTimersAboveAndBelowTheTrack) {
  // Level 6 is a bonus round on one horizontal track.
  StartLevel(6);
  ASSERT_EQ(g_TrainMgr.m_nOrientation, 2);
  RunToRunning();
  CAniObject* pSign = Object(BONUS_WK_SIGN);
  ASSERT_NE(pSign, nullptr);
  // Landed, it floats a pixel or two while the clock runs.
  EXPECT_NEAR(pSign->m_nX, 400, 3);
  EXPECT_NEAR(pSign->m_nY, 35, 3);
  EXPECT_EQ(pSign->m_pImageSet, Set("GAME_SIGNS_BONUSROUND_HORZ"));
  EXPECT_EQ(Object(BONUS_WK_INSTRUCTIONS)->m_nY, 80);
  EXPECT_EQ(Display(BONUS_WK_MINUTES)->m_nX, 55);
  EXPECT_EQ(Display(BONUS_WK_SECONDS)->m_nY, 405);
  EXPECT_EQ(Object(BONUS_WK_COLON)->m_nX, 93);
  RemoveBonusObjects();
  EXPECT_EQ(Count(BONUS_OBJECT_ID), 0);
}

}  // namespace
