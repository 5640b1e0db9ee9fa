/*
 * Runs the screen transition patterns against a sink that counts pixels instead of showing them. A
 * pattern calls ShowRect for each piece, Step when it wants to pause and BlockShown after a block;
 * the sink adds these up for the test to compare. A pattern is right when each pixel of the 800 x
 * 600 screen was shown exactly once. The counts only grow, so every run needs a new sink. The
 * cross-fade level is checked separately as plain arithmetic.
 */
#include "shell/Transitions.h"

#include <gtest/gtest.h>

#include <vector>

#include "shell/ScreenWipe.h"
#include "win32/win32_ext.h"

namespace {

// Counts how often each pixel is shown and how the pattern paces itself.
class CCountingSink : public CTransitionSink {
public:
  CCountingSink() : m_Counts(800 * 600, 0) {}
  void ShowRect(const RECT& rc) override {
    ++m_nRects;
    // Right and bottom are exclusive, so 800 and 600 are still inside. Empty or reversed
    // rectangles also count as outside, and returning here keeps the loops within m_Counts.
    if (rc.left < 0 || rc.top < 0 || rc.right > 800 || rc.bottom > 600 || rc.left >= rc.right || rc.top >= rc.bottom) {
      ++m_nOutside;
      return;
    }
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x) ++m_Counts[y * 800 + x];
  }
  void Step(DWORD dwPauseMs) override {
    ++m_nSteps;
    // Keeps the last pause. It stays 0 for a pattern that never calls Step, which is what the row
    // for pattern 6 expects.
    m_dwPause = dwPauseMs;
  }
  void BlockShown() override { ++m_nBlocks; }

  std::vector<int> m_Counts;
  int m_nRects = 0, m_nOutside = 0, m_nSteps = 0, m_nBlocks = 0;
  DWORD m_dwPause = 0;
};

class CTransitionTest : public ::testing::Test {
protected:
  // A fake clock takes the machine's real speed out of the tests. TearDown must switch it off
  // again because the setting is global.
  void SetUp() override { TrSetFakeClock(TRUE, 1000, 1); }
  void TearDown() override { TrSetFakeClock(FALSE, 0, 0); }
};

TEST_F(CTransitionTest, EveryPattern_ShowsEachPixelExactlyOnce) {
  // For pattern 4 the pause is the time divided by the steps, rounded down: 500 / 300 gives 1 ms
  // and 1200 / 300 gives 4 ms. Pattern 1 still pauses 1 ms although 500 ms are fewer than its 801
  // steps.
  struct {
    int nPattern;
    DWORD dwMs;
    int nSteps;
    DWORD dwPause;
  } const cases[] = {
      {0, 500, 401, 1}, {1, 500, 801, 1}, {2, 500, 400, 1}, {3, 500, 400, 1},
      {4, 500, 300, 1}, {5, 500, 300, 1}, {6, 500, 0, 0},   {4, 1200, 300, 4},
  };
  for (const auto& c : cases) {
    CCountingSink sink;
    RunTransitionPattern(c.nPattern, c.dwMs, &sink);
    EXPECT_EQ(sink.m_nOutside, 0) << "pattern " << c.nPattern << " shows nothing outside the screen";
    int nWrong = 0, nFirstWrong = -1;
    for (int i = 0; i < 800 * 600; ++i)
      if (sink.m_Counts[i] != 1) {
        // The first wrong index is enough to locate a fault: the remainder by 800 is the column
        // and the quotient is the row. It stays -1 when all is well, and the message guards its
        // array access against that.
        if (nFirstWrong < 0) nFirstWrong = i;
        ++nWrong;
      }
    EXPECT_EQ(nWrong, 0) << "pattern " << c.nPattern << ": pixel (" << nFirstWrong % 800 << ", " << nFirstWrong / 800
                         << ") shown " << (nFirstWrong >= 0 ? sink.m_Counts[nFirstWrong] : 1) << " times";
    EXPECT_EQ(sink.m_nSteps, c.nSteps) << "pattern " << c.nPattern;
    EXPECT_EQ(sink.m_dwPause, c.dwPause) << "pattern " << c.nPattern;
  }
}

TEST_F(CTransitionTest, RandomBlocks_FourHundredBlocksEachOnce) {
  CCountingSink sink;
  RunTransitionPattern(TRANSITION_BLOCKS, 500, &sink);
  // 800 / 40 columns times 600 / 30 rows is 20 x 20 = 400 blocks.
  EXPECT_EQ(sink.m_nRects, 400);
  EXPECT_EQ(sink.m_nBlocks, 400) << "the sound fades step after every block";
  // 40x30 blocks on their grid: every pixel once means each block came once.
  for (int y = 0; y < 600; y += 30)
    for (int x = 0; x < 800; x += 40) ASSERT_EQ(sink.m_Counts[y * 800 + x], 1) << x << "," << y;
}

TEST_F(CTransitionTest, ZeroTimeOrUnknownPattern_ShowsNothing) {
  for (int nPattern : {0, 1, 2, 3, 4, 5, 6}) {
    CCountingSink sink;
    RunTransitionPattern(nPattern, 0, &sink);
    // A time of zero skips the pattern altogether: the sink receives neither a rectangle nor a
    // pause.
    EXPECT_EQ(sink.m_nRects + sink.m_nSteps, 0) << nPattern;
  }
  for (int nPattern : {-1, 7, 100}) {
    CCountingSink sink;
    RunTransitionPattern(nPattern, 500, &sink);
    EXPECT_EQ(sink.m_nRects, 0) << nPattern;
  }
}

TEST(CrossFadeTest, LevelFallsFromInvisibleToOpaque) {
  // The level is 255 minus the elapsed share of 255, rounded down: at 500 of 1000 that is 255 -
  // 127 = 128. Past the end it stays at 0, and a duration of zero counts as finished instead of
  // dividing by zero.
  struct {
    DWORD dwElapsed, dwMs;
    int nLevel;
  } const cases[] = {{0, 1000, 255}, {500, 1000, 128}, {999, 1000, 1}, {1000, 1000, 0}, {5000, 1000, 0}, {0, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(CrossFadeLevel(c.dwElapsed, c.dwMs), c.nLevel) << c.dwElapsed << "/" << c.dwMs;
  EXPECT_FALSE(RevealScreenRows(10, 5));
  EXPECT_FALSE(RevealScreenRows(0, 600));
  EXPECT_FALSE(RevealScreenRows(-1, 3));
}

}  // namespace
