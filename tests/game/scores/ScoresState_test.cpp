// The scores screen: tabs, the first tab, the lines of a board and their highlight, and the screen
// itself over the real start-up.
#include "scores/ScoresState.h"

#include <gtest/gtest.h>

#include <string>

#include "../shell/ScreenRunFixture.h"
#include "play/GameRecord.h"
#include "scene/AniObject.h"
#include "scores/HighScoreMgr.h"
#include "shell/CommandIds.h"

namespace {

// A point outside the tabs gives 0. Tab 1 takes x 18 to 137 and y 72 to 107, both ends included,
// so its four edges are tried with the last pixel inside and the first one outside.
TEST(CScoresTabsTest, TabAt_WidenedRectangles_FirstHitWins) {
  struct {
    int x, y, nTab;
  } const cases[] = {
      {18, 90, 1},  {137, 90, 1},  {138, 90, 0},  {147, 90, 2},  {17, 90, 0},    // x edges of tabs 1 and 2
      {60, 72, 1},  {60, 107, 1},  {60, 71, 0},   {60, 108, 0},                   // y edges
      {400, 90, 0}, {405, 90, 4},  {782, 90, 6},  {783, 90, 0},  {300, 300, 0},  // gaps, the last tab, the table
  };
  for (const auto& c : cases) EXPECT_EQ(ScoresTabAt(c.x, c.y), c.nTab) << c.x << "," << c.y;
}

// Minutes never roll over into hours: 3600 seconds print as 60:00. A negative time prints as zero,
// and 125 gives 125 / 60 = 2 minutes with 5 left, padded to 05.
TEST(CScoresTabsTest, AverageTime_MinutesAndTwoDigitSeconds) {
  struct {
    int nSeconds;
    const char* pszText;
  } const cases[] = {{0, "0:00"}, {59, "0:59"}, {60, "1:00"}, {125, "2:05"}, {3600, "60:00"}, {-4, "0:00"}};
  for (const auto& c : cases) {
    char sz[SCORES_CELL_TEXT];
    FormatAverageTime(sz, c.nSeconds);
    EXPECT_STREQ(sz, c.pszText) << c.nSeconds;
  }
}

// Runs each test on empty global boards with no new-score entry, and puts the game mode back
// afterwards, because these globals outlive a test.
class CScoresLinesTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_nMode = g_nGameMode;
    for (CHighScoreMgr& board : g_HighScoreBoards) board.Clear();
    // The entry can point at a record inside a board, so it is nulled whenever the boards are
    // cleared.
    g_NewScoreEntry = NEWSCOREENTRY{nullptr, 0, 0, 0};
  }
  void TearDown() override {
    for (CHighScoreMgr& board : g_HighScoreBoards) board.Clear();
    g_NewScoreEntry = NEWSCOREENTRY{nullptr, 0, 0, 0};
    g_nGameMode = m_nMode;
  }
  // A failed assertion here leaves only this helper; the calling test carries on.
  static void Add(CHighScoreMgr& board, const char* pszName, int nScore, int nLevel, int nThird, const char* pszGuid) {
    ASSERT_TRUE(board.AddEntry(pszName, nScore, nLevel, nThird, pszGuid, "{I}", 1, 2, 3, false, 0, 0));
  }
  int m_nMode = 1;
};

// Mode 2 opens on tabs 1 to 3 and mode 1 on tabs 4 to 6, in the order local, daily, all-time. An
// all-time rank wins over a daily one (5 and 7 give tab 3), but 20 still counts and 21 does not.
// Zero or a negative rank means not ranked, which leaves the local tab.
TEST_F(CScoresLinesTest, FirstTab_FollowsTheRanksOfTheLastGamesMode) {
  struct {
    int nMode, nDaily, nAllTime, nTab;
  } const cases[] = {{2, 5, 0, 2}, {2, 5, 7, 3}, {2, 0, 21, 1}, {2, 0, 0, 1}, {1, 3, 0, 5}, {1, 0, 20, 6}, {1, -2, 0, 4}};
  for (const auto& c : cases) {
    g_nGameMode = c.nMode;
    g_NewScoreEntry.nDailyRank = c.nDaily;
    g_NewScoreEntry.nAllTimeRank = c.nAllTime;
    EXPECT_EQ(ScoresFirstTab(), c.nTab) << c.nMode << " " << c.nDaily << " " << c.nAllTime;
  }
}

// A Courier game ranked 5 on the daily board: line 0 shows place 5, the first matching line at or
// below place 5 is highlighted, times print as m:ss and numbers with commas.
TEST_F(CScoresLinesTest, DailyTab_LineZeroAndTheMatchingLineHighlighted) {
  g_nGameMode = 2;
  Add(g_pLocalBoards[0], "Ann", 12500, 4, 125, "{NEW}");
  g_NewScoreEntry.pEntry = g_pLocalBoards[0].GetEntry(0);
  g_NewScoreEntry.nDailyRank = 5;
  CHighScoreMgr& daily = g_pDailyBoards[0];
  // Scores run from 20,000 down to 15,000 on places 1 to 6, with another Ann on place 2, so the
  // 12,500 game added next lands on place 7. The rank says 5, so the search has to go on below it.
  for (int i = 0; i < 6; ++i) Add(daily, i == 1 ? "Ann" : "Bo", 20000 - i * 1000, 4, 59, "{OTHER}");
  Add(daily, "Ann", 12500, 4, 125, "{NEW}");

  // Element 0 is the player's own line and the board starts at element 1, hence the one extra.
  SCORESLINE lines[SCORES_TABLE_LINES + 1];
  BuildScoresLines(2, lines);
  ASSERT_TRUE(lines[0].bShown);
  EXPECT_TRUE(lines[0].bHighlighted);
  EXPECT_STREQ(lines[0].szPlace, "5");
  EXPECT_STREQ(lines[0].szName, "Ann");
  EXPECT_STREQ(lines[0].szThird, "2:05");
  EXPECT_STREQ(lines[0].szScore, "12,500");
  EXPECT_FALSE(lines[2].bHighlighted) << "same name above the rank, other score";
  ASSERT_TRUE(lines[7].bShown);
  EXPECT_TRUE(lines[7].bHighlighted);
  EXPECT_STREQ(lines[7].szPlace, "7");
  EXPECT_STREQ(lines[1].szThird, "0:59");
  EXPECT_STREQ(lines[1].szScore, "20,000");
  EXPECT_FALSE(lines[8].bShown);
  int nHighlighted = 0;
  for (int n = 1; n <= SCORES_TABLE_LINES; ++n) nHighlighted += lines[n].bHighlighted ? 1 : 0;
  EXPECT_EQ(nHighlighted, 1);

  BuildScoresLines(5, lines);
  EXPECT_FALSE(lines[0].bShown) << "a Courier game has no line 0 on the Scenic tabs";
}

TEST_F(CScoresLinesTest, LocalTab_FindsThePlace_EmptyBoardShowsOnlyLineZero_NoScoreNoPlace) {
  g_nGameMode = 1;
  Add(g_pLocalBoards[1], "Cy", 900, 2, 4, "{A}");
  Add(g_pLocalBoards[1], "Dee", 300, 1, 1234, "{NEW}");
  g_NewScoreEntry.pEntry = g_pLocalBoards[1].GetEntry(1);
  SCORESLINE lines[SCORES_TABLE_LINES + 1];
  BuildScoresLines(4, lines);
  // Building the local tab also stores the place it found: 300 points come second after 900.
  EXPECT_EQ(g_NewScoreEntry.nLocalPlace, 2);
  EXPECT_STREQ(lines[0].szPlace, "2");
  // In mode 2 the same 1234 would be a time and read 20:34.
  EXPECT_STREQ(lines[0].szThird, "1,234") << "Scenic singles with commas";
  EXPECT_TRUE(lines[2].bHighlighted);

  BuildScoresLines(6, lines);
  EXPECT_TRUE(lines[0].bShown);
  EXPECT_STREQ(lines[0].szPlace, "") << "no all-time rank";
  for (int n = 1; n <= SCORES_TABLE_LINES; ++n) EXPECT_FALSE(lines[n].bShown) << n;

  // The rank of 3 would be printed if the score were not zero, so only the score can empty the
  // place.
  g_pLocalBoards[1].GetEntry(1)->m_nScore = 0;
  g_NewScoreEntry.nAllTimeRank = 3;
  BuildScoresLines(6, lines);
  EXPECT_STREQ(lines[0].szPlace, "") << "a game without score shows no place";
}

// The screen over the real start-up: its first tab, a click on another tab, Esc to the title.
class CScoresScreenTest : public CScreenRunTest {};

TEST_F(CScoresScreenTest, Screen_OpensOnTheRankedTab_TabsSwitch_EscGoesToTheTitle) {
  ASSERT_TRUE(StartAtTitle());
  g_nGameMode = 2;
  g_pLocalBoards[0].Clear();
  ASSERT_TRUE(g_pLocalBoards[0].AddEntry("Ann", 700, 2, 61, "{NEW}", "{I}", 1, 2, 3, false, 0, 0));
  // The 4 is the daily rank, which in mode 2 selects tab 2.
  g_NewScoreEntry = NEWSCOREENTRY{g_pLocalBoards[0].GetEntry(0), 0, 4, 0};
  SendMessageA(g_hMainWnd, WM_COMMAND, ID_SHOWSCORES, 0);
  auto* p = dynamic_cast<CScoresState*>(g_StateMgr.m_pCurrent);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_nTab, 2);
  EXPECT_EQ(p->m_Buttons.GetCount(), 1) << "the main-menu button is in the archive";
  for (CAniObject* pHighlight : p->m_apHighlights) ASSERT_NE(pHighlight, nullptr);
  p->OnLButtonDown(0, 60, 90);
  p->OnLButtonUp(0, 60, 90);
  EXPECT_EQ(p->m_nTab, 1);
  // Still 0 before the click, so a 1 shows that switching tabs built the lines again.
  EXPECT_EQ(g_NewScoreEntry.nLocalPlace, 1);
  // x 141 falls in the gap from 138 to 146.
  p->OnLButtonDown(0, 141, 90);
  EXPECT_EQ(p->m_nTab, 1) << "between two tabs";
  // Highlights are indexed by tab number minus one: x 480 is on tab 4, so element 3 lights, while
  // element 0 belongs to the open tab 1.
  p->OnMouseMove(0, 480, 90);
  EXPECT_EQ(p->m_apHighlights[3]->m_dwDrawFlags & QOR_DRAW_HIDDEN, 0u) << "the tab under the cursor lights";
  EXPECT_NE(p->m_apHighlights[0]->m_dwDrawFlags & QOR_DRAW_HIDDEN, 0u) << "the current tab does not";
  p->Update();
  // Set by hand, so the 0 below proves that leaving the screen clears it.
  g_bCodesUsed = 1;
  p->OnKeyDown(VK_ESCAPE, 0);
  EXPECT_EQ(CurrentId(), STATE_TITLE);
  EXPECT_EQ(g_bCodesUsed, 0);
  g_pLocalBoards[0].Clear();
  g_NewScoreEntry = NEWSCOREENTRY{nullptr, 0, 0, 0};
}

}  // namespace
