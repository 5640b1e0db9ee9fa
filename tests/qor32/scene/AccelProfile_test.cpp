/*
 * Checks a motion profile that speeds up, cruises and slows down, comparing its phase times and
 * distances with hand-worked numbers. Init fixes the phases, then GetValue reads the position at a
 * time; Save and Load carry the profile through a fixed-size byte record.
 */
#include "scene/AccelProfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "scene/SaveBytes.h"

TEST(CAccelProfileTest, PhasesMeetAtTheirBoundaries) {
  CAccelProfile p;
  EXPECT_EQ(p.GetValue(5.0), 0.0) << "inactive";
  // From 0 at rest, 0.01 up to 0.25, decelerating by 0.0001 to rest at 1000.
  p.Init(0, 0, 0, 0.01, 0.25, 1000, 0, -0.0001);
  EXPECT_DOUBLE_EQ(p.m_dT1, 25);
  EXPECT_DOUBLE_EQ(p.m_dX1, 3.125);
  EXPECT_DOUBLE_EQ(p.m_dDecelTime, 2500);
  EXPECT_DOUBLE_EQ(p.m_dDecelDist, 312.5);
  // Cruise covers 1000 - 3.125 - 312.5 = 684.375 at 0.25, which takes 2737.5, so the profile ends
  // at 25 + 2737.5 + 2500 = 5262.5.
  EXPECT_NEAR(p.m_dT3, 25 + (1000 - 3.125 - 312.5) / 0.25 + 2500, 1e-9);
  EXPECT_NEAR(p.GetValue(p.m_dT2), p.m_dX2, 1e-9);
  EXPECT_NEAR(p.GetValue(p.m_dT3 - 1e-6), 1000, 1e-6);
  EXPECT_DOUBLE_EQ(p.GetValue(p.m_dT3 + 500), 1000) << "rests at the end";
  EXPECT_DOUBLE_EQ(p.GetValue(-100.0), 0) << "before the start at start speed 0";
  EXPECT_EQ(p.GetValue(int(p.m_dT3) + 1), 1000);
}

TEST(CAccelProfileTest, NoAccelerationOrNoCruise) {
  CAccelProfile p;
  p.Init(100, 10, 2, 0, 2, 30, 0, 0);
  EXPECT_DOUBLE_EQ(p.m_dT1, 100) << "a1 = 0: no acceleration phase";
  // Five time units after the start at 100, speed 2 gives 10 + 2 * 5 = 20.
  EXPECT_DOUBLE_EQ(p.GetValue(105.0), 20);
  p.Init(0, 0, 0, 1, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(p.m_dCruiseTime, 0) << "vc = 0: no cruise phase";
}

TEST(CAccelProfileTest, SaveLoadRoundTripAndRefusesNonFinite) {
  CAccelProfile p;
  p.Init(1234, -150, 0, -0.01, -0.25, -400, 0, 0.0001);
  std::vector<BYTE> buf(ACCELPROFILE_SAVE_SIZE);
  ASSERT_EQ(p.Save(buf.data()), buf.data() + ACCELPROFILE_SAVE_SIZE);
  EXPECT_EQ(buf[0], 1);
  CAccelProfile q;
  ASSERT_EQ(q.Load(buf.data()), buf.data() + ACCELPROFILE_SAVE_SIZE);
  EXPECT_TRUE(q.IsActive());
  for (double t : {0.0, 1300.0, 2000.0, 9000.0}) EXPECT_DOUBLE_EQ(q.GetValue(t), p.GetValue(t));

  // One bad double, the one at byte 148, must be enough to refuse a record that is otherwise as
  // saved.
  PutF64(buf.data() + 4 + 8 * 18, std::numeric_limits<double>::quiet_NaN());
  CAccelProfile r;
  EXPECT_EQ(r.Load(buf.data()), nullptr);
  EXPECT_FALSE(r.IsActive()) << "a refused record leaves the profile as it was";
  EXPECT_EQ(r.Save(nullptr), nullptr);
}
