/*
 * Checks two paths that turn a time into a position: an arc between two points with a given peak
 * height, and straight-line movement between timed keys. Both are set up by Init and then read by
 * GetPosition, which returns false when the path has no position to give. Times are in
 * milliseconds, and the expected positions are worked out by hand.
 */
#include "scene/MotionPath.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CArcPathTest, LevelArc_PeaksHalfWayAndLandsOnTheEnd) {
  CArcPath path;
  // Starts at (0, 100), ends at (200, 100) after 1000 ms and rises 50. Half a second up needs
  // gravity 2 * 50 / 0.25 = 400 and speed 200, so y at 0.5 s is 100 + 100 - 50 = 150.
  ASSERT_TRUE(path.Init(0, 0, 100, 200, 100, 1000, 50, 0, false, false));
  struct Case {
    int nMs, nX, nY;
  } cases[] = {{0, 0, 100}, {500, 100, 150}, {1000, 200, 100}};
  for (const Case& c : cases) {
    int x = -1, y = -1;
    ASSERT_TRUE(path.GetPosition(c.nMs, &x, &y));
    EXPECT_EQ(x, c.nX) << "at " << c.nMs << " ms";
    EXPECT_EQ(y, c.nY) << "at " << c.nMs << " ms";
  }
}

TEST(CArcPathTest, EndBelowStart_PeakComesEarly) {
  CArcPath path;
  path.Init(0, 0, 100, 1000, 50, 1000, 50, 0, false, false);
  // Rise 50, fall 100: the peak is reached at T / (sqrt(2) + 1).
  const double dPeakT = 1.0 / (std::sqrt(2.0) + 1);
  EXPECT_NEAR(path.m_dSpeedY0 - path.m_dGravity * dPeakT, 0.0, 1e-9) << "the vertical speed is 0 at the peak";
  int x, y;
  // The peak falls at about 414.2 ms; at 414 the height is just under 150, and dropping the
  // fraction gives 149.
  path.GetPosition(int(dPeakT * 1000 + 0.5), &x, &y);
  EXPECT_EQ(y, 149) << "within a pixel of the peak at 150";
  path.GetPosition(1000, &x, &y);
  EXPECT_EQ(x, 1000);
  EXPECT_EQ(y, 50);
}

TEST(CArcPathTest, HeadStartAndHolds) {
  CArcPath path;
  path.Init(2000, 0, 100, 200, 100, 1000, 50, 100, false, false);
  int x, y;
  // x 100 is half of the 200 to go, so the clock starts 500 ms into the arc.
  path.GetPosition(2000, &x, &y);
  EXPECT_EQ(x, 100) << "current x half-way starts the path in its middle";
  EXPECT_EQ(y, 150);

  path.Init(1000, 0, 100, 200, 100, 1000, 50, 0, false, false);
  path.GetPosition(500, &x, &y);
  // At -0.5 s the same formula gives x = -100 and y = 100 - 100 - 50 = -50.
  EXPECT_EQ(x, -100) << "without hold the arc extrapolates backwards";
  EXPECT_EQ(y, -50);
  path.Init(1000, 0, 100, 200, 100, 1000, 50, 0, true, true);
  path.GetPosition(500, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 100);
  path.GetPosition(5000, &x, &y);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 100);

  EXPECT_TRUE(path.Stop());
  EXPECT_FALSE(path.Stop());
  EXPECT_FALSE(path.GetPosition(1500, &x, &y)) << "a stopped path gives no position";
}

TEST(CArcPathTest, DegenerateArcsStayFinite) {
  CArcPath path;
  int x, y;
  path.Init(0, 0, 100, 0, 300, 0, 0, 0, false, true);  // no width, no time, no peak
  ASSERT_TRUE(path.GetPosition(0, &x, &y));
  EXPECT_EQ(x, 0);
  EXPECT_TRUE(path.GetPosition(10, &x, &y));
  EXPECT_EQ(y, 300);
}

TEST(CKeyframePathTest, InterpolatesHoldsAndLoops) {
  for (bool bLoop : {false, true}) {
    CKeyframePath path;
    ASSERT_TRUE(path.Init(0, 0, bLoop, 4));
    // The keys go in out of order; the path has to sort them by time before it can interpolate.
    ASSERT_TRUE(path.AddKey(300, 30, 3));
    ASSERT_TRUE(path.AddKey(0, 0, 0));
    ASSERT_TRUE(path.AddKey(100, 10, 1));
    double x, y;
    ASSERT_TRUE(path.GetPosition(200.0, &x, &y));
    EXPECT_DOUBLE_EQ(x, 20);
    EXPECT_DOUBLE_EQ(y, 2);
    path.GetPosition(50.0, &x, &y);
    EXPECT_DOUBLE_EQ(x, 5) << "stepping back to an earlier key";
    path.GetPosition(-10.0, &x, &y);
    EXPECT_DOUBLE_EQ(x, 0) << "before the first key, the first key";
    ASSERT_TRUE(path.GetPosition(400.0, &x, &y));
    // The loop is 300 long: 400 - 300 = 100 gives 10, and 3150 - 10 * 300 = 150 is a quarter of
    // the way from 10 to 30, which is 15.
    if (bLoop) {
      EXPECT_DOUBLE_EQ(x, 10) << "the loop shows the position at 100 again";
      EXPECT_FALSE(path.IsFinished());
      path.GetPosition(3150.0, &x, &y);
      EXPECT_DOUBLE_EQ(x, 15) << "many wraps at once";
    } else {
      EXPECT_DOUBLE_EQ(x, 30);
      EXPECT_TRUE(path.IsFinished());
    }
  }
}

TEST(CKeyframePathTest, RefusesDuplicatesOverflowAndBadInit) {
  CKeyframePath path;
  double x, y;
  EXPECT_FALSE(path.GetPosition(0.0, &x, &y)) << "not active before Init";
  EXPECT_FALSE(path.AddKey(0, 1, 1));
  EXPECT_FALSE(path.Init(0, 0, false, 0));
  ASSERT_TRUE(path.Init(1000, 1000, true, 2));
  EXPECT_FALSE(path.GetPosition(0.0, &x, &y)) << "no keys yet";
  EXPECT_TRUE(path.AddKey(1000, 0, 0));
  EXPECT_FALSE(path.AddKey(1000, 5, 5)) << "same time";
  EXPECT_TRUE(path.AddKey(1100, 10, 0));
  EXPECT_FALSE(path.AddKey(1200, 20, 0)) << "past the capacity";
  int nx, ny;
  // 1050 is 50 into playback, half-way between the keys at 0 and 100 from the base.
  path.GetPosition(1050, &nx, &ny);
  EXPECT_EQ(nx, 5) << "key times are relative to the key base, playback to the start";

  // A single looping key has a loop of no length: it holds.
  ASSERT_TRUE(path.Init(0, 0, true, 1));
  path.AddKey(0, 7, 7);
  ASSERT_TRUE(path.GetPosition(500.0, &x, &y));
  EXPECT_DOUBLE_EQ(x, 7);
}
