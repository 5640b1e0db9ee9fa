/*
 * Checks the level-end arithmetic on plain values, then plays the level-end displays, score
 * numbers, single awards and game-over sign frame by frame. The fixture supplies blank image sets
 * where none are loaded and sets the global score, belts and buttons to known values. Step drives
 * everything: it moves the clocks, updates the scene once and can hold the mouse button for that
 * one frame. Results come back as posted window commands, which Posted collects, and as changes to
 * the global score. Displays delete themselves, so tests keep an instance number taken at creation
 * and ask Exists with it.
 */
#include "play/LevelEnd.h"

#include <gtest/gtest.h>

#include <vector>

#include "YardTestSupport.h"
#include "image/ImageSetMgr.h"
#include "play/GameLogics.h"
#include "play/LogicRecord.h"
#include "play/PieceBelt.h"
#include "play/ScoreLogics.h"
#include "play/SpriteNum.h"
#include "scene/AniObject.h"
#include "scene/LogicMap.h"
#include "shell/CommandIds.h"

namespace {

using yardtest::CYardTest;

// The casual bonus is cars * best * singles, 6 * 200 * 3 = 3600, and falls back to the best
// placement when that product is 0. The bonus round pays 250 per percent, so 99 gives 24750, but a
// full 100 pays 50000 instead of 25000.
TEST(LevelEndRulesTest, Bonuses) {
  struct {
    int nCars, nBest, nSingles, nBonus;
  } const casual[] = {{6, 200, 3, 3600}, {6, 200, 0, 200}, {0, 300, 5, 300}, {2, 25, 1, 50}};
  for (const auto& c : casual) EXPECT_EQ(CasualLevelBonus(c.nCars, c.nBest, c.nSingles), c.nBonus);
  struct {
    int nPercent, nBonus;
  } const bonus[] = {{0, 0}, {49, 12250}, {99, 24750}, {100, 50000}};
  for (const auto& c : bonus) EXPECT_EQ(BonusRoundBonus(c.nPercent), c.nBonus) << c.nPercent;
}

// The average is total time over cars, and the level passes when its whole seconds do not exceed
// the target: 180500 ms counts as 180 and passes, 181000 ms fails. A total of 0 is replaced by
// 200000 ms, which over 3 cars is 66666, or 1:06. With no cars the divisor is taken as 1, giving
// 3:20. A pass pays between 2500 and 50000, a failure nothing.
TEST(LevelEndRulesTest, CourierResult) {
  struct {
    const char* pszCase;
    DWORD dwTotal;
    int nCars, nTarget, nSingles, nBest;
    DWORD dwAverage;
    int nMin, nSec;
    bool bPassed;
    int nBonus;
  } const cases[] = {
      {"equal to the target", 4 * 180000, 4, 180, 2, 400, 180000, 3, 0, true, 2500},
      {"half a second over: same whole seconds", 4 * 180500, 4, 180, 2, 400, 180500, 3, 0, true, 2500},
      {"a second over", 4 * 181000, 4, 180, 2, 400, 181000, 3, 1, false, 0},
      {"under by less than 5 s: the minimum", 4 * 176000, 4, 180, 9, 900, 176000, 2, 56, true, 2500},
      {"a minute under", 4 * 120000, 4, 180, 3, 500, 120000, 2, 0, true, 3425},
      {"far under: the maximum", 60000, 1, 300, 10, 5000, 60000, 1, 0, true, 50000},
      {"no car time counts as 200 s", 0, 3, 200, 0, 25, 66666, 1, 6, true, 2500},
      {"no cars", 0, 0, 199, 0, 25, 200000, 3, 20, false, 0},
  };
  for (const auto& c : cases) {
    COURIERRESULT r;
    CourierLevelResult(c.dwTotal, c.nCars, c.nTarget, c.nSingles, c.nBest, &r);
    EXPECT_EQ(r.dwAverageMs, c.dwAverage) << c.pszCase;
    EXPECT_EQ(r.nAverageMinutes, c.nMin) << c.pszCase;
    EXPECT_EQ(r.nAverageSeconds, c.nSec) << c.pszCase;
    EXPECT_EQ(r.bPassed, c.bPassed) << c.pszCase;
    EXPECT_EQ(r.nBonus, c.nBonus) << c.pszCase;
  }
}

// The value moves linearly between the start and end times and is cut to a whole number, so 1999
// still shows 99 and the final value appears only at 2000. Times outside the span give the nearer
// end value.
TEST(LevelEndRulesTest, CountUpValue) {
  struct {
    int nFrom, nTo;
    DWORD dwNow;
    int nValue;
  } const cases[] = {{0, 100, 900, 0}, {0, 100, 1000, 0}, {0, 100, 1250, 25}, {0, 100, 1999, 99}, {0, 100, 2000, 100},
                     {0, 100, 5000, 100}, {10, 20, 1500, 15}};
  for (const auto& c : cases) EXPECT_EQ(CountUpValue(c.nFrom, c.nTo, 1000, 2000, c.dwNow), c.nValue) << c.dwNow;
}

// The play screen at its level end, with digit fonts and signs where the archive has none.
class CLevelEndTest : public CYardTest {
protected:
  // The starting score of 1000 and best placement of 300 are what the totals in the tests build
  // on, for example 1300 after a scenic level without cars.
  void SetUp() override {
    CYardTest::SetUp();
    for (const char* psz : {"GAME_NUMBERS_ENDLEVEL", "GAME_NUMBERS_BONUS", "GAME_NUMBERS_COUNTUPBONUS", "TEST_DIGITS"})
      MakeSetIfMissing(psz, 0, 12, 14, 20);
    for (const char* psz : {"GAME_SCENIC_ENDLEVEL", "GAME_COURIER_ENDLEVEL", "GAME_COURIER_ENDLEVEL_PASSED",
                            "GAME_COURIER_ENDLEVEL_FAILED", "GAME_COURIER_ENDLEVEL_CLICKTOCONTINUE"})
      MakeSetIfMissing(psz, 1, 2, 300, 40);
    MakeSetIfMissing("GAME_SIGNS_GAMEOVER", 0, 4, 400, 200);
    MakeSetIfMissing("GAME_SIGNS_GAMEOVER_DROPSHADOW", 1, 1, 400, 200);
    g_nPlayPhase = 8;
    g_nScore = 1000;
    g_nBestPlacement = 300;
    g_nGameOverCause = 0;
    g_MainBelt.Init(false);
    g_SinglesBelt.Init(true);
    g_bLeftButtonDown = g_bRightButtonDown = g_bKeyDown = 0;
    // Commands left in the queue from earlier would otherwise be taken for results of this test.
    Drain();
  }
  // The scene's objects go first, while the engine they belong to is still up. Belt and game mode
  // are globals that tests here change, so they are put back for whatever runs next.
  void TearDown() override {
    g_QorEngine.m_pSceneMgr->FreeAll();
    g_SinglesBelt.Init(true);
    g_nGameMode = GAME_MODE_SCENIC;
    CYardTest::TearDown();
  }
  void MakeSetIfMissing(const char* pszSet, int nFirst, int nCount, int w, int h) {
    CImageSetMgr* pSets = g_QorEngine.m_pImageSetMgr;
    // A set that is already loaded is kept with its own frames; blank ones are added only where
    // the lookup finds nothing.
    if (pSets->FindSet(pszSet) != nullptr) return;
    for (int i = 0; i < nCount; ++i) ASSERT_NE(pSets->AddBlankFrame(w, h, pszSet, nFirst + i, true), nullptr);
  }
  // Posted commands of that id since the last look (with their parameters).
  std::vector<int> Posted(int nId) {
    std::vector<int> v;
    MSG msg;
    // The filter takes every WM_COMMAND off the queue, including those with other ids, which are
    // dropped. A test that needs two ids cannot read them with two calls.
    while (PeekMessageA(&msg, g_hMainWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
      if (LOWORD(msg.wParam) == nId) v.push_back(int(msg.lParam));
    return v;
  }
  void Drain() { Posted(0); }
  void Step(bool bClick = false) {
    g_bLeftButtonDown = bClick ? 1 : 0;
    g_dwFrameDelta = 16;
    g_dwGameTime += 16;
    // The logic delays run on the scene's clock.
    TrAdvanceFakeClock(15);
    g_QorEngine.m_pSceneMgr->Update(1);
    // The button is up again after one update, so a click lasts a single frame and cannot act
    // twice.
    g_bLeftButtonDown = 0;
  }
  CAniObject* MakeDisplay(PFNQORLOGIC pfn, const char* pszLogic) {
    CLogic* pProto = g_QorEngine.m_pLogicMap->Lookup(pszLogic);
    // A logic is registered on first use only; later displays of the same kind find it by name.
    if (pProto == nullptr) pProto = g_QorEngine.m_pLogicMap->AddLogic(pfn, pszLogic, 0);
    return g_QorEngine.m_pSceneMgr->CreateObject(LEVELEND_OBJECT_ID, 0, 0, 0, pProto, 0);
  }
  // The lookup goes by instance number because an object pointer would dangle once the scene has
  // freed the object.
  bool Exists(DWORD dwInstance) { return g_QorEngine.m_pSceneMgr->FindObjectByInstance(dwInstance) != nullptr; }
  // Frames until the display waits for a click: its click-to-continue label is up and its last
  // pause (200 ms) is over.
  bool RunToWait(int nFrames = 1000) {
    for (int i = 0; i < nFrames; ++i) {
      if (g_QorEngine.m_pSceneMgr->FindObjectById(LEVELEND_CLICK_ID) != nullptr) {
        // Twenty steps move the clock by 300, which is more than the 200 ms pause, so a click
        // after this is accepted.
        for (int j = 0; j < 20; ++j) Step();
        return true;
      }
      Step();
    }
    return false;
  }
  // Clicks, then frames until the display is gone; the results it posted.
  std::vector<int> ClickOut(DWORD dwSign) {
    Step(true);
    for (int i = 0; i < 200 && Exists(dwSign); ++i) Step();
    return Posted(ID_SETPHASE);
  }
  std::vector<CSpriteNum*> Sprites() {
    std::vector<CSpriteNum*> v;
    for (POSITION pos = g_QorEngine.m_pSceneMgr->m_Objects.GetHeadPosition(); pos;) {
      CSceneObject* p = static_cast<CSceneObject*>(g_QorEngine.m_pSceneMgr->m_Objects.GetNext(pos));
      // Objects marked for removal can still be in the list and must not count as live sprites.
      // The result keeps the list's order, which the tests rely on when they index it.
      if (p->m_dwId == LEVELEND_SPRITE_ID && !(p->m_dwFlags & QOR_OBJ_REMOVE)) v.push_back(dynamic_cast<CSpriteNum*>(p));
    }
    return v;
  }
};

TEST_F(CLevelEndTest, Scenic_DropsCountsAddsTheBonusAndWaitsForAClick) {
  g_SinglesBelt.m_nCount = 2;
  CAniObject* pSign = MakeDisplay(LevelEndCasualLogic, "LevelEndCasualLogic");
  ASSERT_NE(pSign, nullptr);
  const DWORD dwSign = pSign->GetInstance();
  Step();
  EXPECT_EQ(pSign->m_nY, -250);
  // The sign falls from -250 to 225 during these frames, and the four numbers exist once it has
  // landed.
  for (int i = 0; i < 48; ++i) Step();
  EXPECT_EQ(pSign->m_nY, 225);
  ASSERT_EQ(Sprites().size(), 4u);
  ASSERT_TRUE(RunToWait());
  // No car in the level: the bonus is the best placement.
  EXPECT_EQ(g_nScore, 1300);
  EXPECT_EQ(Sprites()[1]->m_nValue, 2);
  EXPECT_EQ(Sprites()[2]->m_nValue, 300);
  EXPECT_EQ(Sprites()[3]->m_nValue, 300);
  for (int i = 0; i < 300; ++i) Step();
  EXPECT_TRUE(Posted(ID_SETPHASE).empty());
  EXPECT_EQ(ClickOut(dwSign), std::vector<int>{LEVELEND_NEXT_LEVEL});
  // The bonus was added during the count-up, so leaving the display must not add it a second time.
  EXPECT_EQ(g_nScore, 1300);
  EXPECT_TRUE(Sprites().empty());
  // The shadow may outlast its sign by a frame, hence one more step before looking for it.
  Step();
  EXPECT_EQ(g_QorEngine.m_pSceneMgr->FindObjectById(LEVELEND_SHADOW_ID), nullptr);
}

TEST_F(CLevelEndTest, Scenic_AClickDuringTheDropSkipsToTheFinalValues) {
  CAniObject* pSign = MakeDisplay(LevelEndCasualLogic, "LevelEndCasualLogic");
  const DWORD dwSign = pSign->GetInstance();
  Step();
  Step();
  // The click lands in the third frame, with the sign still falling. That same frame must set the
  // final score, the resting position and the click label, yet the click must not also close the
  // display: that takes a second one.
  Step(true);
  EXPECT_EQ(g_nScore, 1300);
  EXPECT_EQ(pSign->m_nY, 225);
  EXPECT_NE(g_QorEngine.m_pSceneMgr->FindObjectById(LEVELEND_CLICK_ID), nullptr);
  for (int i = 0; i < 300; ++i) Step();
  EXPECT_TRUE(Posted(ID_SETPHASE).empty());
  EXPECT_EQ(ClickOut(dwSign), std::vector<int>{LEVELEND_NEXT_LEVEL});
  EXPECT_EQ(g_nScore, 1300);
}

// No car was completed, so the average is the substitute 200 seconds. A target of 200 therefore
// passes and adds 2500, while 199 fails, leaves the score at 1000 and sets the game-over cause to
// 3.
TEST_F(CLevelEndTest, Courier_PassAtTheTargetFailOneSecondOver) {
  g_nGameMode = GAME_MODE_COURIER;
  struct {
    int nTarget;
    bool bPassed;
    int nLabelY, nScore, nResult, nCause;
  } const cases[] = {{200, true, 265, 1000 + 2500, LEVELEND_NEXT_LEVEL, 0},
                     {199, false, 313, 1000, LEVELEND_GAME_OVER, 3}};
  for (const auto& c : cases) {
    g_nScore = 1000;
    g_nGameOverCause = 0;
    g_LevelParams.m_nTargetSeconds = c.nTarget;
    CAniObject* pSign = MakeDisplay(LevelEndHardcoreLogic, "LevelEndHardcoreLogic");
    const DWORD dwSign = pSign->GetInstance();
    // A click before the first count-up does not skip.
    Step();
    Step(true);
    EXPECT_NE(pSign->m_nY, 225);
    ASSERT_TRUE(RunToWait(2000));
    CAniObject* pLabel = g_QorEngine.m_pSceneMgr->FindObjectById(LEVELEND_PASSFAIL_ID);
    ASSERT_NE(pLabel, nullptr);
    EXPECT_EQ(pLabel->m_nY, c.nLabelY) << c.nTarget;
    EXPECT_EQ(g_QorEngine.m_pSceneMgr->FindObjectById(LEVELEND_SKILLBONUS_ID) != nullptr, c.bPassed);
    ASSERT_FALSE(Sprites().empty());
    EXPECT_EQ(Sprites().back()->m_nY, c.bPassed ? 345 : 1200);
    EXPECT_EQ(g_nScore, c.nScore) << c.nTarget;
    EXPECT_EQ(ClickOut(dwSign), std::vector<int>{c.nResult});
    EXPECT_EQ(g_nGameOverCause, c.nCause);
    // RunToWait searches by object id, so anything left over from this display could end the next
    // pass's wait at once.
    Step();
  }
}

TEST_F(CLevelEndTest, BonusRound_PercentGivesTheBonus) {
  for (int nPercent : {99, 100}) {
    g_nScore = 0;
    g_nBonusCarPercent = nPercent;
    CAniObject* pSign = MakeDisplay(LevelEndBonusLogic, "LevelEndBonusLogic");
    const DWORD dwSign = pSign->GetInstance();
    ASSERT_TRUE(RunToWait(2000));
    EXPECT_EQ(g_nScore, BonusRoundBonus(nPercent));
    EXPECT_EQ(ClickOut(dwSign), std::vector<int>{LEVELEND_NEXT_LEVEL});
    Step();
  }
  // The percentage is a global that TearDown does not reset.
  g_nBonusCarPercent = 0;
}

TEST_F(CLevelEndTest, ScoreNumber_DigitsOfTheFont) {
  const int nBefore = g_QorEngine.m_pSceneMgr->GetObjectCount();
  EXPECT_TRUE(SpawnScoreNumber(400, 300, 110, "TEST_DIGITS", 0, 100, g_dwGameTime, g_dwGameTime + 1500));
  // Zero is drawn as one digit, not as nothing. The 1205 below adds four objects, which makes five
  // in all.
  EXPECT_EQ(g_QorEngine.m_pSceneMgr->GetObjectCount(), nBefore + 1);
  EXPECT_TRUE(SpawnScoreNumber(400, 300, 110, "TEST_DIGITS", 1205, 100, g_dwGameTime, g_dwGameTime + 1500));
  EXPECT_EQ(g_QorEngine.m_pSceneMgr->GetObjectCount(), nBefore + 5);
  ASSERT_NE(g_QorEngine.m_pImageSetMgr->AddBlankFrame(10, 10, "TEST_NOONE", 0, true), nullptr);
  ASSERT_NE(g_QorEngine.m_pImageSetMgr->AddBlankFrame(10, 10, "TEST_NOONE", 2, true), nullptr);
  // The set has frames 0 and 2 only, so the digit 7 has no picture. The call must fail and leave
  // no object behind, as must the one with an unknown set.
  EXPECT_FALSE(SpawnScoreNumber(400, 300, 110, "TEST_NOONE", 7, 100, g_dwGameTime, g_dwGameTime + 1500));
  EXPECT_FALSE(SpawnScoreNumber(400, 300, 110, "NO_SUCH_SET", 7, 100, g_dwGameTime, g_dwGameTime + 1500));
  EXPECT_EQ(g_QorEngine.m_pSceneMgr->GetObjectCount(), nBefore + 5);
}

TEST_F(CLevelEndTest, FloatingNumber_HiddenUntilItsStartThenFadesAndGoes) {
  // The start lies 500 ahead, so the number exists but stays hidden. It is looked at again 900
  // into its 1500 of life, when it must be visible and between its start height 300 and its goal
  // 100. The loop compares a signed difference, which stays right if the unsigned clock wraps.
  const DWORD dwStart = g_dwGameTime + 500;
  ASSERT_TRUE(SpawnScoreAlphaOut(400, 300, 110, "TEST_DIGITS", 3, 100, dwStart, dwStart + 1500));
  CAniObject* pNumber = g_QorEngine.m_pSceneMgr->FindObjectById(SCORE_POPUP_OBJECT_ID);
  ASSERT_NE(pNumber, nullptr);
  const DWORD dwInstance = pNumber->GetInstance();
  Step();
  EXPECT_TRUE(pNumber->m_dwDrawFlags & QOR_DRAW_HIDDEN);
  while (int(g_dwGameTime - (dwStart + 900)) < 0) Step();
  EXPECT_FALSE(pNumber->m_dwDrawFlags & QOR_DRAW_HIDDEN);
  EXPECT_LT(pNumber->m_nY, 300);
  EXPECT_GT(pNumber->m_nY, 100);
  for (int i = 0; i < 80 && Exists(dwInstance); ++i) Step();
  EXPECT_FALSE(Exists(dwInstance));
}

// Three singles with a spacing of 500 must report at 0, 500 and 1000 after the start, each within
// one 16 ms frame.
TEST_F(CLevelEndTest, SingleAward_ArrivesWhenItsFlightBegins) {
  const DWORD dwStart = g_dwGameTime + 500;
  SpawnSingleAward(3, dwStart, 600, 500);
  std::vector<DWORD> arrivals;
  for (int i = 0; i < 200; ++i) {
    Step();
    for (int n : Posted(ID_SINGLEARRIVED)) {
      EXPECT_EQ(n, 1);
      arrivals.push_back(g_dwGameTime - dwStart);
    }
  }
  ASSERT_EQ(arrivals.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // The differences are unsigned, so an arrival before the start becomes a huge number and fails
    // the upper bound.
    EXPECT_GE(arrivals[i], DWORD(500 * i));
    EXPECT_LT(arrivals[i], DWORD(500 * i + 16));
  }
}

// The first pass leaves the sign alone for 600 frames to show that it does not end by itself; the
// second clicks in the third frame. Both must post the value 7 in the very frame of the click,
// before sign and shadow have gone.
TEST_F(CLevelEndTest, GameOverSign_WaitsForInputThenAsksForTheGameEnd) {
  g_nPlayPhase = 10;
  for (bool bDuringFadeIn : {false, true}) {
    g_nGameOverCause = 2;
    CLogic* pProto = g_QorEngine.m_pLogicMap->Lookup("GameOverSignLogic");
    ASSERT_NE(pProto, nullptr);
    CAniObject* pSign = g_QorEngine.m_pSceneMgr->CreateObject(SIGN_OBJECT_ID, 400, 250, 999, pProto, 0);
    const DWORD dwSign = pSign->GetInstance();
    Step();
    // The frame shown is the game-over cause set above.
    EXPECT_EQ(pSign->m_nFrame, 2);
    Step();
    CAniObject* pShadow = g_QorEngine.m_pSceneMgr->FindObjectById(SIGN_SHADOW_OBJECT_ID);
    ASSERT_NE(pShadow, nullptr);
    // The shadow sits 5 to the right of the sign and one layer behind it.
    EXPECT_EQ(pShadow->m_nX, 405);
    EXPECT_EQ(pShadow->m_nZ, 998);
    if (!bDuringFadeIn) {
      for (int i = 0; i < 600; ++i) Step();
      EXPECT_TRUE(Exists(dwSign));
      EXPECT_TRUE(Posted(ID_PHASEAFTERDELAY).empty());
    }
    Step(true);
    EXPECT_EQ(Posted(ID_PHASEAFTERDELAY), std::vector<int>{7});
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_FALSE(Exists(dwSign));
    EXPECT_EQ(g_QorEngine.m_pSceneMgr->FindObjectById(SIGN_SHADOW_OBJECT_ID), nullptr);
  }
}

}  // namespace
