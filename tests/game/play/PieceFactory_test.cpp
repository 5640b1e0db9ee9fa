/*
 * Checks the random choice of pieces by drawing thousands of them and looking at gaps, ranges and
 * shares instead of single results. The fixture seeds the generator and supplies the car fill
 * through a callback, so that a run can be repeated and the fill set at will. The game mode and
 * the level parameters are globals the choice depends on, and each test sets the level it needs
 * before drawing.
 */
#include "play/PieceFactory.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "play/GameRecord.h"
#include "play/LevelParams.h"
#include "play/Piece.h"

namespace {

// Handed over as a plain function pointer, so the fill has to live in a static that the tests can
// change.
int s_nFill = 0;
int TestFill() { return s_nFill; }

struct Draw {
  int nType;
  int nRotation;
};

std::vector<Draw> Generate(int nCount, bool bAllowRotation) {
  std::vector<Draw> draws;
  for (int i = 0; i < nCount; ++i) {
    CPiece* p = RandomPiece(bAllowRotation);
    EXPECT_NE(p, nullptr);
    if (!p) break;
    draws.push_back({int(p->m_dwType), int(p->m_dwRotation)});
    // Each piece is freed as soon as its two numbers are copied, so the list returned owns no
    // pieces.
    DestroyPiece(p);
  }
  return draws;
}

class PieceFactoryTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetLowestFillSource(TestFill);
    s_nFill = 0;
    TrSrand(12345);
  }
  void TearDown() override {
    // Takes the test's fill callback out again and restores the mode, as both are shared with
    // other tests.
    SetLowestFillSource(nullptr);
    g_nGameMode = GAME_MODE_SCENIC;
  }
};

}  // namespace

TEST_F(PieceFactoryTest, GapsBetweenLargeAndMediumPiecesByMode) {
  struct Case {
    int nMode, nLargeGap, nMediumGap;
  } cases[] = {{GAME_MODE_SCENIC, 4, 2}, {GAME_MODE_COURIER, 2, 1}};
  for (const Case& c : cases) {
    g_nGameMode = c.nMode;
    g_LevelParams.Set(12, c.nMode);
    Generate(10, true);  // let the last-chosen counters of the other mode run out
    // Starting far back at -1000 keeps the first sighting of a class from passing as a short gap.
    // A gap of 4 means that at least three other picks lie between two large ones.
    int anLast[4] = {-1000, -1000, -1000, -1000};
    int anSeen[4] = {};
    int nMinLarge = 1 << 30, nMinMedium = 1 << 30;
    for (int i = 0; i < 20000; ++i) {
      const int nClass = PickPieceSizeClass();
      ASSERT_GE(nClass, 1);
      ASSERT_LE(nClass, 3);
      if (nClass == 3) nMinLarge = std::min(nMinLarge, i - anLast[3]);
      if (nClass == 2) nMinMedium = std::min(nMinMedium, i - anLast[2]);
      anLast[nClass] = i;
      anSeen[nClass]++;
    }
    EXPECT_EQ(nMinLarge, c.nLargeGap) << "mode " << c.nMode;
    EXPECT_EQ(nMinMedium, c.nMediumGap) << "mode " << c.nMode;
    EXPECT_GT(anSeen[1], anSeen[3]) << "a failed check falls back to smaller classes";
  }
}

TEST_F(PieceFactoryTest, TypesRotationsAndHighestType) {
  g_LevelParams.Set(12, GAME_MODE_SCENIC);
  std::map<int, std::set<int>> rotations;
  for (const Draw& d : Generate(20000, true)) {
    ASSERT_GE(d.nType, 3) << "blockers and singles never come from the generator";
    ASSERT_LE(d.nType, 22);
    rotations[d.nType].insert(d.nRotation);
  }
  // Types 3 to 22 make twenty. With so many draws, a type missing from the map points to the
  // choice and not to chance.
  EXPECT_EQ(rotations.size(), 20u) << "every player type comes";
  EXPECT_EQ(rotations[PIECE_LONG], (std::set<int>{0}));
  EXPECT_EQ(rotations[PIECE_CROSS], (std::set<int>{1}));
  EXPECT_EQ(rotations[PIECE_SQUARE], (std::set<int>{0, 1, 2, 3}));
  for (const Draw& d : Generate(500, false)) EXPECT_EQ(d.nRotation, d.nType == PIECE_CROSS ? 1 : 0);

  g_LevelParams.m_nHighestPieceType = 7;
  std::set<int> types;
  for (const Draw& d : Generate(5000, true)) types.insert(d.nType);
  EXPECT_EQ(types, (std::set<int>{3, 4, 5, 6, 7})) << "a level with highest type 7 gets only small pieces";
  // Below 3 the fallback is held at SQUARE: never a single, never a division by zero.
  g_LevelParams.m_nHighestPieceType = 2;
  types.clear();
  for (const Draw& d : Generate(200, true)) types.insert(d.nType);
  EXPECT_EQ(types, (std::set<int>{3}));
}

// The limit rises with the level: 75, 79 and 85 percent at levels 1, 10 and 20, with the limit
// itself already counting as full. From there on no large piece comes.
TEST_F(PieceFactoryTest, FullCarsBringSmallPiecesByTheirFill) {
  struct Case {
    int nLevel, nFill;
    bool bOverThreshold;
  } cases[] = {{1, 75, true}, {1, 74, false}, {10, 79, true}, {10, 78, false}, {20, 85, true}, {20, 84, false}};
  for (const Case& c : cases) {
    g_LevelParams.Set(c.nLevel, GAME_MODE_SCENIC);
    s_nFill = c.nFill;
    int anClass[4] = {};
    for (int i = 0; i < 8000; ++i) anClass[PieceSizeClass(PickPieceType())]++;
    if (c.bOverThreshold) {
      EXPECT_EQ(anClass[3], 0) << "level " << c.nLevel << " fill " << c.nFill;
      // With 8000 draws the share strays by about 0.005, so 0.03 leaves ample room and still tells
      // 0.75 from 0.85.
      EXPECT_NEAR(anClass[1] / 8000.0, c.nFill / 100.0, 0.03) << "small with the fill's probability";
    } else {
      EXPECT_GT(anClass[3], 0) << "level " << c.nLevel << " fill " << c.nFill;
    }
  }
}
