#include "shell/GamePlayTipsState.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
  EXPECT_EQ(TipButtonRowStart(400, 3), 269);
  EXPECT_EQ(TipButtonRowStart(400, 2), 335);
  EXPECT_EQ(TipButtonRowStart(400, 1), 400);
}

}  // namespace
