/*
 * Checks the blocker layout tables and the random draw from them. The tables store only the left
 * half of each car, so the first test rebuilds whole cars through Mirrored before it counts cells
 * and looks at symmetry and holes. The second compares a few stored rows with literal values,
 * straight from the half tables. The third draws layouts of each size and looks for repeats,
 * telling layouts apart by their pointers, not by their contents.
 */
#include "play/BlockerLayouts.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// The whole car of a layout, both halves: cells[row][column].
std::vector<std::vector<int>> Mirrored(int nSize, int nIndex) {
  const BLOCKERLAYOUTTABLE* pTable = GetBlockerLayoutTable(nSize, nullptr);
  const BYTE* p = GetBlockerLayout(nSize, nIndex);
  const int nColumns = pTable->nHalfColumns * 2;
  std::vector<std::vector<int>> cells(pTable->nRows, std::vector<int>(nColumns, 0));
  // Row r starts at byte r * nHalfColumns. Each filled half cell sets two whole cells: with 3 half
  // columns, column 0 also fills column 5, and column 2 also fills column 3.
  for (int r = 0; r < pTable->nRows; ++r)
    for (int c = 0; c < pTable->nHalfColumns; ++c)
      if (p[r * pTable->nHalfColumns + c]) cells[r][c] = cells[r][nColumns - 1 - c] = 1;
  return cells;
}

}  // namespace

TEST(BlockerLayoutsTest, Tables_CountsSizesAndTotals) {
  struct Case {
    int nSize, nCount, nColumns, nRows, nTotal, nMin, nMax;
  } cases[] = {
      {1, 34, 6, 12, 276, 4, 16}, {2, 15, 10, 12, 268, 12, 32}, {3, 17, 12, 6, 224, 4, 24}, {4, 12, 12, 10, 224, 8, 28}};
  for (const Case& c : cases) {
    int nCount = -1;
    const BLOCKERLAYOUTTABLE* pTable = GetBlockerLayoutTable(c.nSize, &nCount);
    ASSERT_NE(pTable, nullptr);
    EXPECT_EQ(nCount, c.nCount);
    EXPECT_EQ(pTable->nHalfColumns * 2, c.nColumns);
    EXPECT_EQ(pTable->nRows, c.nRows);
    int nTotal = 0, nMin = 1000, nMax = 0;
    for (int i = 0; i < nCount; ++i) {
      int n = 0;
      auto cells = Mirrored(c.nSize, i);
      for (const auto& row : cells)
        for (int v : row) n += v;
      nTotal += n;
      nMin = std::min(nMin, n);
      nMax = std::max(nMax, n);
      for (int r = 0; r < c.nRows; ++r) {
        EXPECT_EQ(cells[r], cells[c.nRows - 1 - r]) << "size " << c.nSize << " layout " << i << " is top-bottom symmetric";
        for (int col = 0; col < c.nColumns; ++col) {
          if (cells[r][col]) continue;
          // A neighbour beyond the car's edge counts as filled, so an empty corner with both inner
          // neighbours filled is reported as a hole. The range tests come first because
          // cells[rr][cc] may be read only when both indexes lie inside.
          auto filled = [&](int rr, int cc) {
            return rr < 0 || cc < 0 || rr >= c.nRows || cc >= c.nColumns || cells[rr][cc] != 0;
          };
          EXPECT_FALSE(filled(r - 1, col) && filled(r + 1, col) && filled(r, col - 1) && filled(r, col + 1))
              << "size " << c.nSize << " layout " << i << " leaves a one-cell hole at " << col << "," << r;
        }
      }
    }
    EXPECT_EQ(nTotal, c.nTotal) << "size " << c.nSize;
    EXPECT_EQ(nMin, c.nMin) << "size " << c.nSize;
    EXPECT_EQ(nMax, c.nMax) << "size " << c.nSize;
    EXPECT_EQ(GetBlockerLayout(c.nSize, nCount), nullptr);
    EXPECT_EQ(GetBlockerLayout(c.nSize, -1), nullptr);
  }
  // Starting from -1 shows that a refused size still writes the count, as 0.
  int nCount = -1;
  EXPECT_EQ(GetBlockerLayoutTable(0, &nCount), nullptr);
  EXPECT_EQ(nCount, 0);
  EXPECT_EQ(GetBlockerLayoutTable(5, &nCount), nullptr);
  EXPECT_EQ(RandomBlockerLayout(0), nullptr);
  EXPECT_EQ(RandomBlockerLayout(5), nullptr);
}

TEST(BlockerLayoutsTest, Tables_SpotChecksOfTheTranscription) {
  // Size 1 layout 1: X-- --X --- --- X-- X-- X-- X-- --- --- --X X--.
  const BYTE* p = GetBlockerLayout(1, 1);
  const int expect1[36] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0,
                           1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0};
  for (int i = 0; i < 36; ++i) EXPECT_EQ(p[i], expect1[i]) << i;
  // Size 4 layout 11, its fourth row: --X--X.
  p = GetBlockerLayout(4, 11);
  // Size 4 has 6 half columns, so its fourth row begins at byte 18.
  const int expect4[6] = {0, 0, 1, 0, 0, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p[3 * 6 + i], expect4[i]) << i;
  // Size 2 layout 5, rows 5 and 6: --XXX.
  p = GetBlockerLayout(2, 5);
  for (int r : {5, 6})
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p[r * 5 + i], i >= 2 ? 1 : 0);
}

TEST(BlockerLayoutsTest, RandomBlockerLayout_EachOncePerCycle) {
  TrSrand(99);
  for (int nSize = 1; nSize <= CAR_SIZES; ++nSize) {
    int nCount = 0;
    GetBlockerLayoutTable(nSize, &nCount);
    // The bag may be part-way through a cycle from earlier draws: finish it first.
    std::set<const BYTE*> seen;
    std::vector<const BYTE*> draws;
    for (int i = 0; i < nCount * 4; ++i) draws.push_back(RandomBlockerLayout(nSize));
    // Some window of nCount consecutive draws is one cycle; every later window of the same phase is too.
    int nPhase = -1;
    // The phase is how many draws finish the old cycle. For 17 layouts there are 68 draws; a phase
    // of 5 checks draws 5-21, 22-38 and 39-55, and the incomplete window after them is ignored.
    // Each start below nCount leaves at least three full windows, so one lucky window is not
    // enough.
    for (int start = 0; start < nCount && nPhase < 0; ++start) {
      bool bCycles = true;
      for (int k = start; k + nCount <= int(draws.size()) && bCycles; k += nCount)
        bCycles = std::set<const BYTE*>(draws.begin() + k, draws.begin() + k + nCount).size() == size_t(nCount);
      if (bCycles) nPhase = start;
    }
    EXPECT_GE(nPhase, 0) << "size " << nSize << ": every layout once before any again";
    for (const BYTE* q : draws) seen.insert(q);
    EXPECT_EQ(seen.size(), size_t(nCount));
  }
}
