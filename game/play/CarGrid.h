#pragma once

#include "win32/windows.h"

class CPiece;
class CPieceShape;

#define CARGRID_MAX 32
#define CARGRID_CELLS (CARGRID_MAX * CARGRID_MAX)
// What a read outside the grid gives: the border acts as filled.
#define CARGRID_OUTSIDE 65535u
#define CARGRID_SAVE_SIZE (16 * 4 + CARGRID_CELLS * 4)

// How a car lays out its grid: cells, gaps and the inclusive rectangle in the car's pixels.
struct CARGRIDDESC {
  int nCellWidth;
  int nCellHeight;
  int nRows;
  int nColumns;
  int nGapX;
  int nGapY;
  int nLeft, nTop, nRight, nBottom;
};

// The floor of a grid car: square cells addressed by (column, row), each 0 when empty or the
// type of the piece that fills it.
class CCarGrid {
public:
  CCarGrid();

  // False for a null description, or one of more than 32 rows or columns or of no step, which
  // the cell array and the pixel arithmetic cannot take.
  bool Init(const CARGRIDDESC* pDesc, DWORD dwFill);
  // The sixteen header fields; the cells stay.
  void Clear();
  void Fill(DWORD dwValue);
  DWORD Get(int nColumn, int nRow) const;
  // Indices outside 0..31 are ignored.
  void Set(int nColumn, int nRow, DWORD dwValue);
  DWORD CellAt(int x, int y) const;

  // The point is where the centre of the piece's bounding box is meant to be, in grid pixels.
  bool CanPlace(const CPiece* pPiece, int x, int y) const;
  bool Place(CPiece* pPiece, int x, int y);
  int ShapeColumn(const CPieceShape* pShape, int x) const;
  int ShapeRow(const CPieceShape* pShape, int y) const;

  int CountValue(DWORD dwValue) const;
  int CountOther(DWORD dwValue) const;
  int CountRowsWithout(DWORD dwValue) const;
  bool IsClosedHole(int nColumn, int nRow) const;
  // The rows, columns, cells and rectangle are those of the description.
  bool HasLayout(const CARGRIDDESC* pDesc) const;

  // 4160 bytes: the header (its sixth value is the cell height again), then the cells by
  // column x 32 + row. Load refuses a header the grid cannot work with or a cell that holds no
  // piece type, and then leaves the grid as it was.
  BYTE* Save(BYTE* pOut) const;
  const BYTE* Load(const BYTE* pIn);

  int m_nCellWidth;
  int m_nCellHeight;
  int m_nRows;
  int m_nColumns;
  int m_nGapX;
  int m_nGapY;
  int m_nStepX;
  int m_nStepY;
  int m_nOriginX;
  int m_nOriginY;
  int m_nPixelWidth;
  int m_nPixelHeight;
  int m_nRectLeft;
  int m_nRectTop;
  int m_nRectRight;
  int m_nRectBottom;
  DWORD m_adwCells[CARGRID_CELLS];  // index column x 32 + row

private:
  // The top-left cell of the shape's box for a centre point; false when the box's corner lies
  // outside the rectangle.
  bool ShapeOrigin(const CPieceShape* pShape, int x, int y, int* pnColumn, int* pnRow) const;
};
