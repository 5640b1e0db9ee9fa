/*
 * Checks the logo's timeline on a subclass that writes down each action with its time, and again
 * on the real logo after a real start-up, where the sprites are looked up in the scene. Both call
 * StepTimeline by hand with chosen frame lengths, so the timeline follows those and not the wall
 * clock. The recording subclass also shows which keys and clicks skip the logo.
 */
#include "shell/LogoState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenRunFixture.h"
#include "app/QorEngine.h"
#include "scene/AniObject.h"
#include "scene/SceneMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/StateNames.h"

namespace {

// The logo with its actions written down instead of done, stamped with the frame time so far.
class CWatchedLogo : public CLogoState {
public:
  std::vector<std::string> m_Events;
  DWORD m_dwNow = 0;
  int m_nChangedTo = 0;

  // The clock moves before the step, so an event carries the time at the end of the frame that
  // caused it.
  void Frame(DWORD dwMs) {
    m_dwNow += dwMs;
    StepTimeline(dwMs);
  }

protected:
  void Note(const std::string& s) { m_Events.push_back(std::to_string(m_dwNow) + " " + s); }
  void PlayLogoSound(const char* pszName) override { Note(std::string("sound ") + pszName); }
  void CreateLogoObject(DWORD dwId, const char* pszLogic) override {
    Note("create " + std::to_string(dwId) + " " + pszLogic);
  }
  void RemoveLogoObject(DWORD dwId) override { Note("remove " + std::to_string(dwId)); }
  void PostNextState() override { Note("next " + std::to_string(m_nNextState)); }
  // Kept apart from m_Events, so a skip by key or click can be told from the request that
  // PostNextState makes at the end of the timeline.
  void GoToNextState() override { m_nChangedTo = m_nNextState; }
};

class CLogoTimelineTest : public ::testing::Test {
protected:
  // Both flags are globals that the tests change, so they go back to their usual values here.
  void TearDown() override {
    g_bDoKestruneLogoUrl = 1;
    g_bDoLogo2 = 0;
  }
};

// Each wait counts from the step before it: 10 + 1500 gives 1510, then 1300, 50, 700, 1500 and
// 4000 more lead to 9060. Without the address the entry at 3560 is missing, but the later times
// stay the same.
TEST_F(CLogoTimelineTest, EvenFrames_EachStepAtItsTime) {
  struct {
    BYTE bUrl;
    std::vector<std::string> events;
  } const cases[] = {
      {1,
       {"1510 sound LOGO_DRUMS", "1510 create 101 LogoBallLogic", "2810 remove 101", "2860 create 102 LogoStarLogic",
        "2860 sound LOGO_SYMBAL", "3560 create 103 LogoUrlLogic", "5060 remove 102", "9060 next 3", "9070 next 3"}},
      // Without the address the step only waits.
      {0,
       {"1510 sound LOGO_DRUMS", "1510 create 101 LogoBallLogic", "2810 remove 101", "2860 create 102 LogoStarLogic",
        "2860 sound LOGO_SYMBAL", "5060 remove 102", "9060 next 3", "9070 next 3"}},
  };
  for (const auto& c : cases) {
    g_bDoKestruneLogoUrl = c.bUrl;
    CWatchedLogo logo;
    // The first frame (10 ms) starts the 1500 ms wait; the screen asks for the title on every
    // frame once the 9050 ms are over.
    while (logo.m_dwNow < 9070) logo.Frame(10);
    EXPECT_EQ(logo.m_Events, c.events) << "address " << (int)c.bUrl;
  }
}

// The ball was due at 1510 and starts at 2010 with the slow frame. Its removal comes the full 1300
// ms later, at 3310 and not at 2810.
TEST_F(CLogoTimelineTest, SlowFrame_StartsTheStepAtOnce_NextStepWaitsInFull) {
  CWatchedLogo logo;
  logo.Frame(10);
  logo.Frame(2000);  // longer than the 1500 ms wait
  ASSERT_EQ(logo.m_Events.size(), 2u);
  EXPECT_EQ(logo.m_Events[0], "2010 sound LOGO_DRUMS");
  while (logo.m_Events.size() < 3) logo.Frame(10);
  EXPECT_EQ(logo.m_Events[2], "3310 remove 101") << "what the slow frame overran is not taken off the next wait";
}

TEST_F(CLogoTimelineTest, ClickSpaceEscape_SkipToTheNextState_EveryKeyTaken) {
  struct {
    BYTE bLogo2;
    int nNext;
  } const builds[] = {{0, STATE_TITLE}, {1, STATE_LOGO2}};
  for (const auto& b : builds) {
    // Init picks the next state from this flag, so it has to be set before the logo is
    // initialised.
    g_bDoLogo2 = b.bLogo2;
    struct {
      UINT nKey;  // 0: a click
      bool bSkips;
    } const inputs[] = {{0, true}, {VK_SPACE, true}, {VK_ESCAPE, true}, {VK_RETURN, false}, {'A', false}};
    for (const auto& in : inputs) {
      // A new logo for each input, because m_nChangedTo would otherwise still hold the skip of the
      // input before.
      CWatchedLogo logo;
      ASSERT_TRUE(logo.Init(STATE_LOGO, 0, 0, 0));
      EXPECT_EQ(logo.m_nNextState, b.nNext);
      if (in.nKey == 0)
        EXPECT_TRUE(logo.OnLButtonDown(0, 10, 10));
      else
        EXPECT_TRUE(logo.OnKeyDown(in.nKey, 0)) << "every key is taken";
      EXPECT_EQ(logo.m_nChangedTo, in.bSkips ? b.nNext : 0) << "key " << in.nKey << " logo2 " << (int)b.bLogo2;
      EXPECT_FALSE(logo.OnCommand(0, 40002, 0));
      logo.Term();
    }
  }
}

// The real logo over the real start-up: its sprites come and go on the frame time.
class CLogoRunTest : public CScreenRunTest {};

TEST_F(CLogoRunTest, RealStart_SpritesOfTheTimeline) {
  ASSERT_TRUE(Start());
  ASSERT_EQ(CurrentId(), STATE_LOGO);
  CLogoState* pLogo = dynamic_cast<CLogoState*>(g_StateMgr.m_pCurrent);
  ASSERT_NE(pLogo, nullptr);
  CSceneMgr* pScene = g_QorEngine.m_pSceneMgr;
  ASSERT_NE(pScene, nullptr);
  // Drive the timeline with 20 ms frames, as the frame timer would; the scene ticks the logics.
  auto Run = [&](DWORD dwUntil, DWORD* pdwNow) {
    while (*pdwNow < dwUntil) {
      *pdwNow += 20;
      pLogo->StepTimeline(20);
      pScene->Update(1);
    }
  };
  // Run carries on from dwNow, so its first argument is a time on the timeline and not a length.
  // With 20 ms frames the ball is due at 1520 and goes at 2820, the star follows at 2880, the
  // address at 3580, and the star goes at 5080. The checks stand well clear of these times.
  DWORD dwNow = 0;
  Run(1400, &dwNow);
  EXPECT_EQ(pScene->FindObjectById(LOGO_BALL_OBJECT), nullptr);
  Run(2000, &dwNow);
  CAniObject* pBall = pScene->FindObjectById(LOGO_BALL_OBJECT);
  ASSERT_NE(pBall, nullptr) << "the ball appears with the drums";
  EXPECT_EQ(pBall->m_nX, 497);
  EXPECT_EQ(pBall->m_nY, 314);
  EXPECT_NE(pBall->m_pFrame, nullptr) << "its frames are in the archive";
  Run(3000, &dwNow);
  EXPECT_EQ(pScene->FindObjectById(LOGO_BALL_OBJECT), nullptr);
  CAniObject* pStar = pScene->FindObjectById(LOGO_STAR_OBJECT);
  ASSERT_NE(pStar, nullptr);
  EXPECT_EQ(pStar->m_nX, 280);
  Run(4000, &dwNow);
  CAniObject* pUrl = pScene->FindObjectById(LOGO_URL_OBJECT);
  ASSERT_NE(pUrl, nullptr);
  EXPECT_EQ(pUrl->m_nY, 432);
  EXPECT_NE(pUrl->m_pFrame, nullptr);
  Run(6000, &dwNow);
  EXPECT_EQ(pScene->FindObjectById(LOGO_STAR_OBJECT), nullptr);
  EXPECT_NE(pScene->FindObjectById(LOGO_URL_OBJECT), nullptr) << "the address stays to the end";
  // Empties the queue, so the ID_CHANGESTATE found below was posted after 6000 ms.
  TakeCommands();
  Run(9100, &dwNow);
  LPARAM lNext = 0;
  ASSERT_TRUE(Posted(TakeCommands(), ID_CHANGESTATE, &lNext));
  EXPECT_EQ(lNext, (LPARAM)STATE_TITLE);
}

}  // namespace
