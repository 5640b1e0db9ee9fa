/*
 * Checks how a level number and a game mode turn into level settings, and how these are saved and
 * loaded. Fixed levels are compared word by word, while settings with a random part are run over
 * many seeds and compared as sets of outcomes. Directions are tested apart from the other words
 * because some levels draw them.
 */
#include "play/LevelParams.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "play/GameRecord.h"
#include "scene/SaveBytes.h"

namespace {

// Every word but the two directions, which may be drawn.
std::vector<int> Words(const LevelParams& p) {
  return {p.m_nLevel,  p.m_nMode,  p.m_nRowLevel, p.m_nLayout,        p.m_nDirectionCode, p.m_nCars,
          p.m_nHighestPieceType, p.m_nBonusRound, p.m_nTargetSeconds, p.m_nTrains, p.m_nCarsPerTrain};
}

}  // namespace

// In each row the cars equal trains times cars per train, and the layout settles the number of
// trains: layouts 1 and 4 have one, 2 and 5 two, 3 has three. Direction code 2 gives directions 2
// and 2, code 3 gives 3 and 3, code 5 gives 2 and 3, code 6 gives 3 and 2, and code 0 draws them.
TEST(LevelParamsTest, Set_TableLevelsAndClamps) {
  struct Case {
    int nLevel, nMode;
    std::vector<int> words;
    int nFirst, nSecond;  // 0: drawn, 2 or 3
  } cases[] = {
      {1, 1, {1, 1, 1, 1, 0, 1, 8, 0, 300, 1, 1}, 0, 0},
      {2, 1, {2, 1, 2, 4, 2, 2, 10, 0, 240, 1, 2}, 2, 2},
      {6, 1, {6, 1, 6, 5, 5, 4, 18, 0, 170, 2, 2}, 2, 3},
      {8, 1, {8, 1, 8, 4, 6, 4, 21, 0, 160, 1, 4}, 3, 2},
      {10, 1, {10, 1, 10, 5, 0, 6, 22, 0, 150, 2, 3}, 0, 0},
      {11, 1, {11, 1, 11, 3, 0, 9, 22, 0, 140, 3, 3}, 0, 0},
      {1, 2, {1, 2, 1, 2, 0, 2, 14, 0, 300, 2, 1}, 0, 0},
      {3, 2, {3, 2, 3, 1, 0, 1, 18, 1, 180, 1, 1}, 0, 0},
      {4, 2, {4, 2, 4, 5, 3, 4, 20, 0, 180, 2, 2}, 3, 3},
      {6, 2, {6, 2, 6, 4, 5, 1, 22, 1, 170, 1, 1}, 2, 3},
      {9, 2, {9, 2, 9, 1, 0, 1, 22, 1, 150, 1, 1}, 0, 0},
      {0, 1, {1, 1, 1, 1, 0, 1, 8, 0, 300, 1, 1}, 0, 0},   // below 1 is level 1
      {5, 7, {5, 1, 5, 2, 0, 4, 16, 0, 170, 2, 2}, 0, 0},  // an unknown mode is Scenic
  };
  for (const Case& c : cases) {
    LevelParams p;
    p.Set(c.nLevel, c.nMode);
    EXPECT_EQ(Words(p), c.words) << "level " << c.nLevel << " mode " << c.nMode;
    for (int nDir : {p.m_nFirstDirection, p.m_nSecondDirection}) EXPECT_TRUE(nDir == 2 || nDir == 3);
    if (c.nFirst) {
      EXPECT_EQ(p.m_nFirstDirection, c.nFirst) << "level " << c.nLevel;
    }
    if (c.nSecond) {
      EXPECT_EQ(p.m_nSecondDirection, c.nSecond) << "level " << c.nLevel;
    }
  }
  LevelParams p;
  // Levels are capped at 999, where the target time is 90 seconds.
  p.Set(1000, 2);
  EXPECT_EQ(p.m_nLevel, 999);
  EXPECT_EQ(p.m_nTargetSeconds, 90);
}

// The counts in this table are at most 11 before halving, so the random loss tested further down
// does not touch them. Halving drops the remainder: 11 becomes 5.
TEST(LevelParamsTest, Generators_LayoutsCarsAndBonusRounds) {
  struct Case {
    int nLevel, nMode, nLayout, nCars, nBonus, nTarget;
  } cases[] = {
      {12, 1, 4, 4, 0, 140},  // 8 cars, halved on one horizontal track
      {13, 1, 3, 8, 0, 130}, {14, 1, 5, 9, 0, 130}, {15, 1, 2, 10, 0, 120},
      {16, 1, 1, 5, 0, 120},  // 11 before halving
      {13, 2, 5, 10, 0, 130}, {14, 2, 3, 11, 0, 130},
  };
  for (const Case& c : cases) {
    LevelParams p;
    p.Set(c.nLevel, c.nMode);
    EXPECT_EQ(p.m_nRowLevel, c.nLevel);
    EXPECT_EQ(p.m_nLayout, c.nLayout) << "level " << c.nLevel << " mode " << c.nMode;
    EXPECT_EQ(p.m_nCars, c.nCars) << "level " << c.nLevel << " mode " << c.nMode;
    EXPECT_EQ(p.m_nBonusRound, c.nBonus);
    EXPECT_EQ(p.m_nTargetSeconds, c.nTarget) << "level " << c.nLevel;
    EXPECT_EQ(p.m_nHighestPieceType, 22);
    EXPECT_EQ(p.m_nDirectionCode, 0);
  }
  // Courier bonus rounds at multiples of 3: one car on one track, either way round.
  std::set<int> layouts;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    // Seeding makes each run repeatable, and 40 seeds with three levels give both layouts ample
    // chance to turn up.
    TrSrand(seed);
    for (int nLevel : {12, 15, 99}) {
      LevelParams p;
      p.Set(nLevel, 2);
      EXPECT_EQ(p.m_nBonusRound, 1) << "level " << nLevel;
      EXPECT_EQ(p.m_nCars, 1);
      EXPECT_TRUE(p.m_nLayout == 1 || p.m_nLayout == 4);
      layouts.insert(p.m_nLayout);
    }
  }
  EXPECT_EQ(layouts.size(), 2u);
  // Above 11 cars a third of the levels lose some.
  std::set<int> scenic, courier;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    TrSrand(seed);
    LevelParams p;
    p.Set(20, 1);
    scenic.insert(p.m_nCars);
    p.Set(20, 2);
    courier.insert(p.m_nCars);
  }
  // Comparing whole sets demands both that every listed count occurs and that no other one does.
  EXPECT_EQ(scenic, (std::set<int>{13, 14, 15}));
  EXPECT_EQ(courier, (std::set<int>{15, 16, 17, 18}));
}

// The directions are set by hand to 3 and 2 first, so a Derive that wrote either of them for these
// codes would show.
TEST(LevelParamsTest, Derive_DirectionCodesOneAndFourLeaveDirections) {
  LevelParams p;
  p.Set(2, 1);
  for (int nCode : {1, 4}) {
    p.m_nFirstDirection = 3;
    p.m_nSecondDirection = 2;
    p.m_nDirectionCode = nCode;
    p.Derive();
    EXPECT_EQ(p.m_nFirstDirection, 3);
    EXPECT_EQ(p.m_nSecondDirection, 2);
  }
}

// The allowance shrinks with the level down to 30 seconds at level 20; the row for 999 shows that
// it stays there.
TEST(LevelParamsTest, CarTimeAllowance_Table) {
  struct Case {
    int nLevel;
    DWORD dwMs;
  } cases[] = {{1, 120000}, {2, 120000}, {3, 120000}, {4, 110000}, {13, 70000}, {19, 40000}, {20, 30000}, {999, 30000}};
  for (const Case& c : cases) {
    LevelParams p;
    p.Set(c.nLevel, 1);
    EXPECT_EQ(p.CarTimeAllowance(), c.dwMs) << "level " << c.nLevel;
    EXPECT_EQ(p.CarTimeAllowanceSeconds(), int(c.dwMs / 1000));
  }
}

TEST(LevelParamsTest, SaveLoad_RoundTripAndRefusals) {
  LevelParams p;
  p.Set(8, 2);
  BYTE buf[LEVELPARAMS_SAVE_SIZE];
  // Save returns the position just past the record, so further data can be written from there.
  // Load does the same, and returns null when it refuses.
  ASSERT_EQ(p.Save(buf), buf + LEVELPARAMS_SAVE_SIZE);
  EXPECT_EQ(buf[0], 8);
  EXPECT_EQ(buf[4], 2);
  LevelParams q;
  ASSERT_EQ(q.Load(buf, buf + sizeof(buf)), buf + LEVELPARAMS_SAVE_SIZE);
  EXPECT_EQ(Words(q), Words(p));
  // Words leaves the directions out, so they are compared here on their own.
  EXPECT_EQ(q.m_nFirstDirection, 3);
  EXPECT_EQ(q.m_nSecondDirection, 2);
  EXPECT_EQ(q.Save(nullptr), nullptr);
  EXPECT_EQ(q.Load(nullptr, buf + sizeof(buf)), nullptr);
  // The end pointer is one byte short of a full record, which is enough to refuse it.
  EXPECT_EQ(q.Load(buf, buf + sizeof(buf) - 1), nullptr) << "cut short";

  struct Bad {
    int nWord, nValue;
  } bads[] = {{0, 0}, {0, 1000}, {1, 3}, {3, 0}, {3, 6}, {6, 0}, {6, 23}, {9, 0}, {9, 3}, {10, 12}, {11, 1}, {12, 4}};
  for (const Bad& b : bads) {
    BYTE bad[LEVELPARAMS_SAVE_SIZE];
    // Only one word of a good record is altered, so a refusal can be traced to that word.
    std::copy(buf, buf + sizeof(buf), bad);
    PutI32(bad + b.nWord * 4, b.nValue);
    LevelParams r;
    // The target starts from another level than the saved one, 3 against 8. If Load stored words
    // while still checking, a bad word late in the record would leave the earlier ones changed.
    r.Set(3, 1);
    std::vector<int> before = Words(r);
    EXPECT_EQ(r.Load(bad, bad + sizeof(bad)), nullptr) << "word " << b.nWord << " = " << b.nValue;
    EXPECT_EQ(Words(r), before) << "a refused record changes nothing";
  }
}
