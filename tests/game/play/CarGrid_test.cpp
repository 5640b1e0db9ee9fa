/*
 * Checks the cell grid of a car: setting it up, mapping pixels to cells, placing pieces, counting
 * cells, finding closed holes, and saving and loading. The tests use one grid of 6 columns and 12
 * rows, made afresh by MakeGrid so that filled cells do not carry over. Pieces are placed by the
 * pixel of their centre, and the grid stores the piece type in each covered cell. Several checks
 * make sure that a refused call leaves the grid unchanged.
 */
#include "play/CarGrid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "play/Piece.h"
#include "scene/SaveBytes.h"

namespace {

// The grid of a size-1 car: 6 columns, 12 rows of 24-pixel cells.
const CARGRIDDESC kSize1 = {24, 24, 12, 6, 0, 0, 0, 0, 144, 288};

struct PieceDeleter {
  // CreatePiece must be paired with DestroyPiece, so the smart pointer needs this deleter instead
  // of a plain delete.
  void operator()(CPiece* p) const { DestroyPiece(p); }
};
using PiecePtr = std::unique_ptr<CPiece, PieceDeleter>;

CCarGrid MakeGrid() {
  CCarGrid grid;
  // EXPECT is used because a fatal assertion cannot stand in a function that returns a value.
  EXPECT_TRUE(grid.Init(&kSize1, 0));
  return grid;
}

}  // namespace

TEST(CCarGridTest, Init_HeaderAndRefusals) {
  CCarGrid grid = MakeGrid();
  EXPECT_EQ(grid.m_nStepX, 24);
  // Both edges belong to the rectangle: from 0 to 144 there are 145 pixels, although six cells of
  // 24 cover only 144.
  EXPECT_EQ(grid.m_nPixelWidth, 145) << "the rectangle is inclusive";
  EXPECT_EQ(grid.m_nPixelHeight, 289);
  EXPECT_FALSE(grid.Init(nullptr, 0));
  CARGRIDDESC bad = kSize1;
  // Storage is 32 by 32 cells, so 33 columns is the first count that does not fit.
  bad.nColumns = 33;
  EXPECT_FALSE(grid.Init(&bad, 0));
  bad = kSize1;
  bad.nCellWidth = 0;
  EXPECT_FALSE(grid.Init(&bad, 0));
  EXPECT_EQ(grid.m_nColumns, 6) << "a refused description leaves the grid";
  grid.Init(&kSize1, 7);
  EXPECT_EQ(grid.CountValue(7), 72);
  EXPECT_EQ(grid.m_adwCells[CARGRID_CELLS - 1], 7u) << "every one of the 1024 cells is filled";
  grid.Clear();
  EXPECT_EQ(grid.m_nStepX, 0);
  EXPECT_EQ(grid.CellAt(0, 0), CARGRID_OUTSIDE) << "a cleared grid divides by nothing";
}

TEST(CCarGridTest, CanPlaceAndPlace_AtPoints) {
  struct Case {
    int nType, nRotation, x, y;
    bool bFits;
    const char* pszWhy;
  } cases[] = {
      {PIECE_SINGLE, 0, 60, 132, true, "centre of cell (2, 5)"},
      {PIECE_SINGLE, 0, 145, 132, true, "box starts at 133, still inside the rectangle"},
      {PIECE_SINGLE, 0, 156, 132, false, "box starts at 144: column 6 reads as filled"},
      {PIECE_SINGLE, 0, 157, 132, false, "box starts outside the rectangle"},
      {PIECE_SINGLE, 0, 11, 132, false, "box starts left of the rectangle"},
      {PIECE_SINGLE, 0, 60, 11, false, "box starts above the rectangle"},
      {PIECE_SINGLE, 0, 60, 300, false, "box starts below the rectangle"},
      {PIECE_LONG, 0, 120, 132, false, "cells 3..6 run past the last column"},
      {PIECE_LONG, 0, 96, 132, true, "cells 2..5"},
      {PIECE_LONG, 1, 60, 264, false, "upright, cells run past the last row"},
      {PIECE_LONG, 1, 60, 48, true, "upright in rows 0..3"},
      {PIECE_SQUARE, 0, 144, 288, false, "bottom-right corner"},
      {PIECE_SQUARE, 0, 120, 264, true, "last two columns and rows"},
  };
  // The point is the centre of the piece's box. A single at (60, 132) starts at (48, 120), which
  // is cell (2, 5). A long piece is 96 pixels long, so x 96 starts at 48 and covers columns 2 to
  // 5, while x 120 starts at 72 and would need column 6.
  for (const Case& c : cases) {
    CCarGrid grid = MakeGrid();
    PiecePtr p(CreatePiece(c.nType));
    p->m_dwRotation = DWORD(c.nRotation);
    EXPECT_EQ(grid.CanPlace(p.get(), c.x, c.y), c.bFits) << c.pszWhy;
    if (c.bFits) {
      ASSERT_TRUE(grid.Place(p.get(), c.x, c.y));
      EXPECT_EQ(grid.CountValue(DWORD(c.nType)), p->GetShape()->CountFilled()) << c.pszWhy;
      EXPECT_EQ(p->m_dwX, DWORD(c.x));
      EXPECT_EQ(p->m_dwY, DWORD(c.y));
      EXPECT_FALSE(grid.CanPlace(p.get(), c.x, c.y)) << "the cells are taken now";
    }
  }
  CCarGrid grid = MakeGrid();
  PiecePtr single(CreatePiece(PIECE_SINGLE));
  grid.Place(single.get(), 60, 132);
  EXPECT_EQ(grid.Get(2, 5), 2u);
  // A single at x 108 starts at 96, which is column 4, so it meets exactly this cell.
  grid.Set(4, 5, PIECE_BLOCKER);
  EXPECT_FALSE(grid.CanPlace(single.get(), 108, 132)) << "a blocker refuses the piece";
  PiecePtr square(CreatePiece(PIECE_SQUARE));
  grid.Place(square.get(), 24, 24);
  grid.Place(square.get(), 72, 24);
  EXPECT_EQ(grid.CountValue(3), 8) << "the type is written, not a piece number";
  // Rotations run from 0 to 3. The target cells in rows 7 and 8 are empty, so only the rotation
  // can be the cause of the refusal.
  square->m_dwRotation = 4;
  EXPECT_FALSE(grid.CanPlace(square.get(), 24, 200));
  EXPECT_FALSE(grid.Place(square.get(), 24, 200));
}

TEST(CCarGridTest, CellAtShapeColumnAndRow) {
  CCarGrid grid = MakeGrid();
  grid.Set(5, 11, 9);
  // 144 / 24 is 6, one past the last column, although the pixel is still inside the rectangle; 143
  // / 24 is 5, the last one. Outside cells read as 65535.
  EXPECT_EQ(grid.CellAt(144, 288), 65535u) << "the inclusive edge maps to column 6";
  EXPECT_EQ(grid.CellAt(143, 287), 9u);
  EXPECT_EQ(grid.CellAt(145, 10), 65535u);
  EXPECT_EQ(grid.CellAt(10, -1), 65535u);
  EXPECT_EQ(grid.Get(-1, 0), 65535u);
  EXPECT_EQ(grid.Get(0, 12), 65535u);
  grid.Set(40, 0, 3);  // outside the cells: ignored
  PiecePtr l(CreatePiece(9));
  EXPECT_EQ(grid.ShapeColumn(l->GetShape(), 60), 1);
  EXPECT_EQ(grid.ShapeRow(l->GetShape(), 60), 1);
  EXPECT_EQ(grid.ShapeColumn(l->GetShape(), 10), 65535);
  EXPECT_EQ(grid.ShapeRow(l->GetShape(), 400), 65535);
}

TEST(CCarGridTest, CountsAndClosedHoles) {
  CCarGrid grid = MakeGrid();
  // Leaves one empty cell per row, on a diagonal that starts again at row 6: 12 empty and 60
  // filled of 72.
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 6; ++c)
      if (c != r % 6) grid.Set(c, r, 3);
  EXPECT_EQ(grid.CountRowsWithout(0), 0) << "every row has one empty cell";
  EXPECT_EQ(grid.CountValue(0), 12);
  EXPECT_EQ(grid.CountOther(0), 60);
  for (int r = 0; r < 12; ++r) grid.Set(r % 6, r, 2);
  EXPECT_EQ(grid.CountRowsWithout(0), 12);
  EXPECT_EQ(grid.CountRowsWithout(2), 0);

  CCarGrid holes = MakeGrid();
  holes.Set(1, 0, 1);
  holes.Set(0, 1, 1);
  EXPECT_TRUE(holes.IsClosedHole(0, 0)) << "the border counts as filled";
  EXPECT_FALSE(holes.IsClosedHole(2, 0));
  EXPECT_FALSE(holes.IsClosedHole(1, 0)) << "a filled cell is no hole";
  EXPECT_FALSE(holes.IsClosedHole(6, 0)) << "outside the grid";
  // Three filled neighbours are not enough for (3, 5); the hole closes only when the cell below it
  // is filled too.
  holes.Set(2, 5, 1);
  holes.Set(4, 5, 1);
  holes.Set(3, 4, 1);
  EXPECT_FALSE(holes.IsClosedHole(3, 5));
  holes.Set(3, 6, 1);
  EXPECT_TRUE(holes.IsClosedHole(3, 5));
}

TEST(CCarGridTest, SaveLoad_HeaderBytesRoundTripAndRefusals) {
  CCarGrid grid = MakeGrid();
  grid.Set(0, 0, 1);
  grid.Set(5, 11, 22);
  std::vector<BYTE> buf(CARGRID_SAVE_SIZE);
  // 16 header values and 1024 cells of four bytes each make 64 + 4096 = 4160 bytes, however few
  // cells are in use.
  ASSERT_EQ(grid.Save(buf.data()), buf.data() + 4160);
  const int header[16] = {24, 24, 12, 6, 0, 24, 24, 24, 0, 0, 145, 289, 0, 0, 144, 288};
  for (int i = 0; i < 16; ++i) {
    int n;
    GetI32(buf.data() + 4 * i, &n);
    EXPECT_EQ(n, header[i]) << "header value " << i;
  }
  DWORD v;
  // Column 5, row 11 is cell 171, at byte 64 + 684 = 748.
  GetU32(buf.data() + 64 + 4 * (5 * 32 + 11), &v);
  EXPECT_EQ(v, 22u) << "cells by column x 32 + row";

  CCarGrid fresh;
  // This gap is not part of the record, so it must be set to match by hand before the whole
  // objects are compared byte by byte.
  fresh.m_nGapY = 0;
  ASSERT_EQ(fresh.Load(buf.data()), buf.data() + 4160);
  EXPECT_EQ(std::memcmp(&fresh, &grid, sizeof(CCarGrid)), 0) << "every field and cell comes back";
  PutI32(buf.data() + 4 * 5, 30);  // the sixth value is the cell height
  fresh.m_nGapY = 2;
  fresh.Load(buf.data());
  EXPECT_EQ(fresh.m_nCellHeight, 30);
  EXPECT_EQ(fresh.m_nGapY, 2) << "gapY is not in the record";

  struct Bad {
    size_t nOffset;
    int nValue;
  } bads[] = {
      {4 * 2, 33}, {4 * 2, 0}, {4 * 3, 33}, {4 * 3, -1}, {4 * 6, 0}, {4 * 7, -24}, {4 * 5, 0}, {4 * 0, 0},
      {4 * 8, 1 << 30}, {4 * 14, -5},       // right edge left of the left edge
      {64 + 4 * (3 * 32 + 4), 23},          // a cell that holds no piece type
  };
  // Each round saves a good record again and damages one value, so every refusal has a single
  // cause. Cell value 23 is refused, while the 22 stored at (5, 11) loaded without trouble above.
  for (const Bad& b : bads) {
    grid.Save(buf.data());
    PutI32(buf.data() + b.nOffset, b.nValue);
    CCarGrid keep = MakeGrid();
    keep.Set(1, 1, 5);
    EXPECT_EQ(keep.Load(buf.data()), nullptr) << "offset " << b.nOffset << " = " << b.nValue;
    EXPECT_EQ(keep.m_nRows, 12);
    EXPECT_EQ(keep.Get(1, 1), 5u) << "a refused record leaves the grid as it was";
  }
  grid.Save(buf.data());
  // This is the last of the 1024 cells, which a grid of 6 by 12 never uses, so its value does not
  // make the record invalid.
  PutU32(buf.data() + 64 + 4 * (31 * 32 + 31), 0xFFFFFFFF);  // outside the rows and columns in use
  EXPECT_NE(fresh.Load(buf.data()), nullptr);
  EXPECT_EQ(fresh.Load(nullptr), nullptr);
}
