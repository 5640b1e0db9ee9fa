/*
 * Checks a bag that gives out the whole numbers of a range, each once per cycle, in an order taken
 * from the shared TrRand sequence. Some tests seed that sequence and expect exact values; others
 * collect the draws in a set, so they hold for whatever order comes out. The first argument of
 * Draw comes back when nothing is left, unless the second asks for a refill.
 */
#include "scene/RandomBag.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace {

// The limit is on the count of values: 0..4095 holds 4096 and passes, 0..4096 holds one more and
// fails. A highest value one below the lowest, as in 5..4, is an accepted empty range.
TEST(CRandomBagTest, Init_RangeLimits) {
  struct {
    int nLowest, nHighest;
    bool bOk;
  } const cases[] = {
      {0, 4095, true}, {-2048, 2047, true}, {0, 4096, false}, {5, 4, true},
      {5, 3, false},   {INT_MIN, INT_MAX, false}, {INT_MAX, INT_MAX, true},
  };
  for (const auto& c : cases) {
    CRandomBag bag;
    EXPECT_EQ(bag.Init(c.nLowest, c.nHighest), c.bOk) << c.nLowest << ".." << c.nHighest;
  }
}

TEST(CRandomBagTest, Init_CallsTheGeneratorOnce) {
  TrSrand(77);
  TrRand();
  int nSecond = TrRand();
  TrSrand(77);
  CRandomBag bag;
  ASSERT_TRUE(bag.Init(1, 3));
  EXPECT_EQ(TrRand(), nSecond);
}

// Seed 1 gives 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281:
// Init drops 41, then each draw starts at rand % 10 and takes the next free value upward.
TEST(CRandomBagTest, Draw_Seeded_StartPointThenNextFreeUpward) {
  TrSrand(1);
  CRandomBag bag;
  ASSERT_TRUE(bag.Init(0, 9));
  // 15724 starts at 4, already drawn, so 5 comes out; 29358 starts at 8, finds 8, 9 and 0 taken
  // and wraps round to 1.
  const int expected[] = {7, 4, 0, 9, 5, 8, 1, 2, 6, 3};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(bag.Draw(-1, false), expected[i]) << "draw " << i;
  EXPECT_EQ(bag.Draw(-1, true), 1) << "28145 finds nothing free; the refill draws again with 23281";
}

TEST(CRandomBagTest, Draw_EveryValueOnceThenFallbackOrNewCycle) {
  for (unsigned int nSeed : {1u, 2u, 12345u}) {
    TrSrand(nSeed);
    CRandomBag bag;
    ASSERT_TRUE(bag.Init(1, 3));
    std::set<int> seen;
    for (int i = 0; i < 3; ++i) seen.insert(bag.Draw(99, false));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3})) << "seed " << nSeed;
    EXPECT_EQ(bag.Draw(99, false), 99);
    EXPECT_EQ(bag.Draw(99, false), 99);

    int nFirst = bag.Draw(99, true);
    EXPECT_TRUE(nFirst >= 1 && nFirst <= 3) << "refill starts a new cycle";
    std::set<int> cycle{nFirst, bag.Draw(99, false), bag.Draw(99, false)};
    EXPECT_EQ(cycle, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(bag.Draw(99, false), 99);
  }
}

TEST(CRandomBagTest, EmptyRange_RandomByParity_DrawGivesFallback) {
  CRandomBag bag;
  ASSERT_TRUE(bag.Init(5, 4));
  // Seeding comes after Init, which would otherwise use up the 41.
  TrSrand(1);
  EXPECT_EQ(bag.Random(), 5) << "41 is odd";
  EXPECT_EQ(bag.Random(), 5) << "18467 is odd";
  EXPECT_EQ(bag.Random(), 4) << "6334 is even";
  EXPECT_EQ(bag.Draw(-7, false), -7);
  EXPECT_EQ(bag.Draw(-7, true), -7);

  CRandomBag fresh;
  EXPECT_EQ(fresh.Draw(-7, true), -7) << "a bag never initialised is empty";
}

TEST(CRandomBagTest, FullBag_DrawsEachOf4096Once) {
  TrSrand(9);
  CRandomBag bag;
  ASSERT_TRUE(bag.Init(-100, 3995));
  std::set<int> seen;
  for (int i = 0; i < 4096; ++i) seen.insert(bag.Draw(INT_MIN, false));
  EXPECT_EQ(seen.size(), 4096u);
  EXPECT_EQ(*seen.begin(), -100);
  EXPECT_EQ(*seen.rbegin(), 3995);
  EXPECT_EQ(bag.Draw(INT_MIN, false), INT_MIN);
}

}  // namespace
