/*
 * Checks the paging rules of the gameplay tips as plain function calls, then turns pages in the
 * real dialog opened over the title screen. The page, the furthest page, the hints flag and the
 * game mode are globals that outlive a dialog, so the run test sets them before opening and the
 * fixture puts them back afterwards.
 */
#include "shell/GamePlayTipsState.h"

#include <gtest/gtest.h>

#include <string>

#include "ScreenRunFixture.h"
#include "shell/CommandIds.h"
#include "shell/Settings.h"

namespace {

// Each row holds page, furthest page and mode going in, then both pages and the Next flag coming
// out. Mode 1 passes over page 2, so {2, 2, 1} becomes 3 and 3, while mode 2 keeps it. A furthest
// page that is already ahead, as in {3, 6, 1}, is not pulled back.
TEST(TipPagesTest, PageRules) {
  struct {
    int nPage, nFurthest, nMode;
    int nPageAfter, nFurthestAfter;
    bool bNext;
  } const cases[] = {
      {1, 1, 1, 1, 1, true},  {2, 2, 1, 3, 3, true},  {2, 2, 2, 2, 2, true}, {5, 3, 1, 5, 5, true},
      {6, 6, 2, 6, 6, false}, {3, 6, 1, 3, 6, true},
  };
  for (const auto& c : cases) {
    int nPage = c.nPage, nFurthest = c.nFurthest;
    EXPECT_EQ(ApplyTipPageRules(&nPage, &nFurthest, c.nMode), c.bNext) << c.nPage << " mode " << c.nMode;
    EXPECT_EQ(nPage, c.nPageAfter) << c.nPage << " mode " << c.nMode;
    EXPECT_EQ(nFurthest, c.nFurthestAfter) << c.nPage << " mode " << c.nMode;
  }
}

TEST(TipPagesTest, PanelOfAPage_TheModePageRecommendsTheOtherMode) {
  struct {
    int nPage, nMode;
    const char* pszSet;
    int nFrame;
    const char* pszFolder;
  } const cases[] = {
      {1, 1, "GAME_TIPS", 1, "GAME_IMAGES_TIPS"},
      {4, 2, "GAME_TIPS", 4, "GAME_IMAGES_TIPS"},
      {5, 2, "GAME_TIPS_SCENIC", 1, "GAME_IMAGES_TIPS_SCENIC"},
      {5, 1, "GAME_TIPS_COURIER", 1, "GAME_IMAGES_TIPS_COURIER"},
  };
  for (const auto& c : cases) {
    int nFrame = 0;
    EXPECT_STREQ(TipPageSet(c.nPage, c.nMode, &nFrame), c.pszSet);
    EXPECT_EQ(nFrame, c.nFrame);
    EXPECT_STREQ(TipPageFolder(c.nPage, c.nMode), c.pszFolder);
  }
  // The results fit a pitch of 131 per button around x 400: three buttons start at 400 - 131 =
  // 269, two at 400 - 65 = 335 with the half pixel dropped.
  EXPECT_EQ(TipButtonRowStart(400, 3), 269);
  EXPECT_EQ(TipButtonRowStart(400, 2), 335);
  EXPECT_EQ(TipButtonRowStart(400, 1), 400);
}

}  // namespace

namespace {

class CTipsRunTest : public CScreenRunTest {
protected:
  void TearDown() override {
    g_nTipPage = g_nFurthestTipPage = TIPS_FIRST_PAGE;
    g_bNeverDoGameHints = 0;
    g_nGameMode = 1;
    CScreenRunTest::TearDown();
  }
  // The cast gives null when another state is on top, so callers assert the result before using
  // it.
  CGamePlayTipsState* Open() {
    OpenGamePlayTipsDialog(true);
    return dynamic_cast<CGamePlayTipsState*>(g_StateMgr.m_pCurrent);
  }
};

TEST_F(CTipsRunTest, Pages_TurnInPlace_LastHasNoNext_CloseAdvances) {
  ASSERT_TRUE(StartAtTitle());
  g_nGameMode = 2;
  g_nTipPage = g_nFurthestTipPage = 1;
  CGamePlayTipsState* p = Open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_Buttons.GetCount(), 3) << "Resume, Next and hints off";
  EXPECT_STREQ(p->m_szPanelSet, "GAME_TIPS");
  EXPECT_EQ(p->m_nPanelTop, 300 - p->m_nPanelHeight / 2 - 50) << "the panel sits 50 px above the centre";
  for (int nPage = 2; nPage <= 6; ++nPage) {
    ASSERT_TRUE(p->OnCommand(0, ID_TIPSNEXT, 0));
    EXPECT_EQ(g_nTipPage, nPage) << "Courier shows every page";
    EXPECT_EQ(CurrentId(), STATE_GAMEPLAY) << "the dialog stays open";
  }
  EXPECT_STREQ(p->m_szPanelSet, "GAME_TIPS");
  EXPECT_EQ(p->m_Buttons.GetCount(), 2) << "no Next on the last page";
  EXPECT_EQ(g_nFurthestTipPage, 6);
  // Empties the queue, so the ID_OK found next can only come from the Escape key.
  TakeCommands();
  EXPECT_TRUE(p->OnKeyDown(VK_ESCAPE, 0));
  EXPECT_TRUE(Posted(TakeCommands(), ID_OK)) << "Escape answers like Resume";
  ASSERT_TRUE(p->OnCommand(0, ID_TIPSDISABLE, 0));
  EXPECT_EQ(CurrentId(), STATE_TITLE);
  EXPECT_EQ(g_bNeverDoGameHints, 1);
  EXPECT_EQ(g_nTipPage, 7) << "closing goes on to the next page";
  LPARAM lClosed = 0;
  EXPECT_TRUE(Posted(TakeCommands(), ID_TIPSCLOSED, &lClosed));
  EXPECT_EQ(lClosed, (LPARAM)ID_TIPSDISABLE);

  // The hints flag is still 1 from the close above, which is why this dialog has one button fewer.
  g_nTipPage = 5;
  g_nGameMode = 1;
  p = Open();
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->m_szPanelSet, "GAME_TIPS_COURIER") << "Scenic's page 5 recommends Courier";
  EXPECT_EQ(p->m_Buttons.GetCount(), 2) << "hints off: Resume and Next only";
}

}  // namespace
