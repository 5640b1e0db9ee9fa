/*
 * Checks the arithmetic of the loading bar: reports to a percentage, the percentage to a right
 * edge in pixels, and the bar's colour at each pixel depth.
 */
#include "shell/LoadingState.h"

#include <gtest/gtest.h>

#include "libs/DDrawMgr/PixelFormat.h"

namespace {

// Three reports make one percent, rounded down, with no upper limit here; LoadingBarRight does the
// limiting.
TEST(LoadingBarTest, PercentOfReports) {
  struct {
    int nCount;
    int nPercent;
  } const cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {150, 50}, {299, 99}, {300, 100}, {600, 200}};
  for (const auto& c : cases) EXPECT_EQ(LoadingPercent(c.nCount), c.nPercent) << c.nCount << " reports";
}

// The edge fits 240 plus 3.2 pixels per percent, rounded up and kept within 241 to 560: 99 percent
// is 556.8, so 557.
TEST(LoadingBarTest, RightEdgeOfPercent) {
  struct {
    int nPercent;
    int nRight;
  } const cases[] = {{0, 241}, {1, 244}, {25, 320}, {50, 400}, {99, 557}, {100, 560}, {-7, 241}, {250, 560}};
  for (const auto& c : cases) EXPECT_EQ(LoadingBarRight(c.nPercent), c.nRight) << c.nPercent << " percent";
  for (int p = 1; p <= 100; ++p) EXPECT_GE(LoadingBarRight(p), LoadingBarRight(p - 1)) << "never grows backwards";
}

TEST(LoadingBarTest, RedInThePrimarysFormat) {
  SetDisplayPixelFormat(0xF800, 0x07E0, 0x001F);
  EXPECT_EQ(LoadingBarColor(16), 0xF800u) << "5-6-5";
  SetDisplayPixelFormat(0x7C00, 0x03E0, 0x001F);
  EXPECT_EQ(LoadingBarColor(16), 0x7C00u) << "5-5-5";
  SetDisplayPixelFormat(0xF800, 0x07E0, 0x001F);
  EXPECT_EQ(LoadingBarColor(32), 0xFF0000u);
  EXPECT_EQ(LoadingBarColor(24), 0xFF0000u);
  EXPECT_EQ(LoadingBarColor(8), 100u) << "palette index";
}

}  // namespace
