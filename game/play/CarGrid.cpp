/*
 * Maps pixel positions in a train car onto a grid of cells and records which piece type fills each
 * one. Init takes a layout description and derives the step and origin, and the pixel lookups and
 * placement tests then divide by that step. ShapeOrigin turns a piece's centre point into its
 * top-left cell, which CanPlace uses to test the cells and Place uses to fill them. Place does not
 * test for occupied cells, so CanPlace has to be asked first. The counting methods and the hole
 * test go through Get, whose border value counts as filled.
 */
#include "play/CarGrid.h"

#include <cstring>
#include <initializer_list>

#include "play/Piece.h"
#include "scene/SaveBytes.h"

namespace {

// Loaded header values beyond this could overflow the pixel arithmetic.
const int kMaxHeaderValue = 1 << 20;

}  // namespace

// With zero counts and steps, Get reports every cell as outside and the pixel methods refuse every
// point until Init or Load succeeds.
CCarGrid::CCarGrid()
    : m_nCellWidth(0),
      m_nCellHeight(0),
      m_nRows(0),
      m_nColumns(0),
      m_nGapX(0),
      m_nGapY(0),
      m_nStepX(0),
      m_nStepY(0),
      m_nOriginX(0),
      m_nOriginY(0),
      m_nPixelWidth(0),
      m_nPixelHeight(0),
      m_nRectLeft(0),
      m_nRectTop(0),
      m_nRectRight(0),
      m_nRectBottom(0),
      m_adwCells{} {}

// All refusals come before the first assignment, so a failed Init leaves the previous grid intact.
bool CCarGrid::Init(const CARGRIDDESC* pDesc, DWORD dwFill) {
  if (!pDesc) return false;
  // NOTE: a description the 32 x 32 cells or the divisions by the step cannot take is refused.
  if (pDesc->nRows < 0 || pDesc->nRows > CARGRID_MAX || pDesc->nColumns < 0 || pDesc->nColumns > CARGRID_MAX ||
      pDesc->nCellWidth + pDesc->nGapX <= 0 || pDesc->nCellHeight + pDesc->nGapY <= 0)
    return false;
  m_nCellWidth = pDesc->nCellWidth;
  m_nCellHeight = pDesc->nCellHeight;
  m_nRows = pDesc->nRows;
  m_nColumns = pDesc->nColumns;
  m_nGapX = pDesc->nGapX;
  m_nGapY = pDesc->nGapY;
  m_nRectLeft = pDesc->nLeft;
  m_nRectTop = pDesc->nTop;
  m_nRectRight = pDesc->nRight;
  m_nRectBottom = pDesc->nBottom;
  m_nOriginX = pDesc->nLeft;
  m_nOriginY = pDesc->nTop;
  // Both edges belong to the rectangle, hence the 1: left 10 and right 169 give 160 pixels.
  m_nPixelWidth = pDesc->nRight - pDesc->nLeft + 1;
  m_nPixelHeight = pDesc->nBottom - pDesc->nTop + 1;
  // A step spans a cell and the gap after it, so a pixel in the gap counts towards the cell before
  // it. A cell of 20 with a gap of 2 gives a step of 22, and offset 21 is still column 0.
  m_nStepX = m_nCellWidth + m_nGapX;
  m_nStepY = m_nCellHeight + m_nGapY;
  Fill(dwFill);
  return true;
}

// The old cell values survive, but zero counts make Get answer CARGRID_OUTSIDE for all of them.
void CCarGrid::Clear() {
  m_nCellWidth = m_nCellHeight = m_nRows = m_nColumns = m_nGapX = m_nGapY = 0;
  m_nStepX = m_nStepY = m_nOriginX = m_nOriginY = m_nPixelWidth = m_nPixelHeight = 0;
  m_nRectLeft = m_nRectTop = m_nRectRight = m_nRectBottom = 0;
}

void CCarGrid::Fill(DWORD dwValue) {
  for (DWORD& v : m_adwCells) v = dwValue;
}

// Bounded by the car's own counts, not by the array, so neighbour tests may pass -1 or one past
// the end.
DWORD CCarGrid::Get(int nColumn, int nRow) const {
  if (nColumn < 0 || nColumn >= m_nColumns || nRow < 0 || nRow >= m_nRows) return CARGRID_OUTSIDE;
  return m_adwCells[nColumn * CARGRID_MAX + nRow];
}

void CCarGrid::Set(int nColumn, int nRow, DWORD dwValue) {
  if (nColumn < 0 || nColumn >= CARGRID_MAX || nRow < 0 || nRow >= CARGRID_MAX) return;
  m_adwCells[nColumn * CARGRID_MAX + nRow] = dwValue;
}

// The rectangle is tested before dividing because integer division rounds towards zero: an offset
// of -5 with a step of 20 would otherwise pass for column 0.
DWORD CCarGrid::CellAt(int x, int y) const {
  if (m_nStepX <= 0 || m_nStepY <= 0) return CARGRID_OUTSIDE;
  if (y < m_nRectTop || y > m_nRectBottom || x < m_nRectLeft || x > m_nRectRight) return CARGRID_OUTSIDE;
  return Get((x - m_nOriginX) / m_nStepX, (y - m_nOriginY) / m_nStepY);
}

bool CCarGrid::ShapeOrigin(const CPieceShape* pShape, int x, int y, int* pnColumn, int* pnRow) const {
  if (!pShape || m_nStepX <= 0 || m_nStepY <= 0) return false;
  // Half the box is taken off the centre. With step 20, origin 10, width 3 and x = 100, the left
  // edge is 100 - 30 = 70 and the column (70 - 10) / 20 = 3, so the shape covers columns 3 to 5.
  const int nLeft = x - m_nStepX * pShape->m_nWidth / 2;
  const int nTop = y - m_nStepY * pShape->m_nHeight / 2;
  if (nLeft < m_nRectLeft || nLeft > m_nRectRight || nTop < m_nRectTop || nTop > m_nRectBottom) return false;
  *pnColumn = (nLeft - m_nOriginX) / m_nStepX;
  *pnRow = (nTop - m_nOriginY) / m_nStepY;
  return true;
}

// Only the box's corner is checked against the rectangle. A solid cell that sticks out on the
// right or below is caught by Get, whose outside value is not 0.
bool CCarGrid::CanPlace(const CPiece* pPiece, int x, int y) const {
  const CPieceShape* pShape = pPiece ? pPiece->GetShape() : nullptr;
  int nColumn0, nRow0;
  if (!ShapeOrigin(pShape, x, y, &nColumn0, &nRow0)) return false;
  for (int r = 0; r < pShape->m_nHeight; ++r)
    for (int c = 0; c < pShape->m_nWidth; ++c)
      if (pShape->GetCell(r, c) && Get(nColumn0 + c, nRow0 + r) != 0) return false;
  return true;
}

bool CCarGrid::Place(CPiece* pPiece, int x, int y) {
  const CPieceShape* pShape = pPiece ? pPiece->GetShape() : nullptr;
  int nColumn0, nRow0;
  if (!ShapeOrigin(pShape, x, y, &nColumn0, &nRow0)) return false;
  for (int r = 0; r < pShape->m_nHeight; ++r)
    for (int c = 0; c < pShape->m_nWidth; ++c)
      if (pShape->GetCell(r, c)) Set(nColumn0 + c, nRow0 + r, pPiece->m_dwType);
  // The centre point is kept as given, not snapped to the cell.
  pPiece->m_dwX = DWORD(x);
  pPiece->m_dwY = DWORD(y);
  return true;
}

// Same arithmetic as ShapeOrigin for one axis, with CARGRID_OUTSIDE as the failure value instead
// of false.
int CCarGrid::ShapeColumn(const CPieceShape* pShape, int x) const {
  if (!pShape || m_nStepX <= 0) return int(CARGRID_OUTSIDE);
  const int nLeft = x - m_nStepX * pShape->m_nWidth / 2;
  if (nLeft < m_nRectLeft || nLeft > m_nRectRight) return int(CARGRID_OUTSIDE);
  return (nLeft - m_nOriginX) / m_nStepX;
}

int CCarGrid::ShapeRow(const CPieceShape* pShape, int y) const {
  if (!pShape || m_nStepY <= 0) return int(CARGRID_OUTSIDE);
  const int nTop = y - m_nStepY * pShape->m_nHeight / 2;
  if (nTop < m_nRectTop || nTop > m_nRectBottom) return int(CARGRID_OUTSIDE);
  return (nTop - m_nOriginY) / m_nStepY;
}

int CCarGrid::CountValue(DWORD dwValue) const {
  int n = 0;
  for (int c = 0; c < m_nColumns; ++c)
    for (int r = 0; r < m_nRows; ++r)
      if (Get(c, r) == dwValue) ++n;
  return n;
}

// With 0 this gives the number of filled cells.
int CCarGrid::CountOther(DWORD dwValue) const { return m_nRows * m_nColumns - CountValue(dwValue); }

// With 0 this counts the completely filled rows, since one empty cell rules a row out.
int CCarGrid::CountRowsWithout(DWORD dwValue) const {
  int n = 0;
  for (int r = 0; r < m_nRows; ++r) {
    bool bFound = false;
    for (int c = 0; c < m_nColumns && !bFound; ++c) bFound = Get(c, r) == dwValue;
    if (!bFound) ++n;
  }
  return n;
}

bool CCarGrid::IsClosedHole(int nColumn, int nRow) const {
  if (Get(nColumn, nRow) != 0) return false;  // filled, or outside (65535)
  // Only the four direct neighbours count. In a corner two of them are outside and act as filled,
  // so two filled neighbours inside the grid are enough.
  return Get(nColumn, nRow + 1) != 0 && Get(nColumn + 1, nRow) != 0 && Get(nColumn, nRow - 1) != 0 &&
         Get(nColumn - 1, nRow) != 0;
}

bool CCarGrid::HasLayout(const CARGRIDDESC* pDesc) const {
  return pDesc && m_nCellWidth == pDesc->nCellWidth && m_nCellHeight == pDesc->nCellHeight &&
         m_nRows == pDesc->nRows && m_nColumns == pDesc->nColumns && m_nRectLeft == pDesc->nLeft &&
         m_nRectTop == pDesc->nTop && m_nRectRight == pDesc->nRight && m_nRectBottom == pDesc->nBottom;
}

// All 1024 cells are written whatever the row and column counts, which keeps the record at
// CARGRID_SAVE_SIZE bytes.
BYTE* CCarGrid::Save(BYTE* p) const {
  if (!p) return nullptr;
  for (int n : {m_nCellWidth, m_nCellHeight, m_nRows, m_nColumns, m_nGapX, m_nCellHeight, m_nStepX, m_nStepY,
                m_nOriginX, m_nOriginY, m_nPixelWidth, m_nPixelHeight, m_nRectLeft, m_nRectTop, m_nRectRight,
                m_nRectBottom})
    p = PutI32(p, n);
  for (DWORD v : m_adwCells) p = PutU32(p, v);
  return p;
}

const BYTE* CCarGrid::Load(const BYTE* p) {
  if (!p) return nullptr;
  int a[16];
  for (int& n : a) {
    p = GetI32(p, &n);
    // With values capped at 1048576, even 32 steps come to about 33.5 million, well within an int.
    if (n < -kMaxHeaderValue || n > kMaxHeaderValue) return nullptr;
  }
  // The saved game is the player's file: the counts index the cells and the steps divide.
  if (a[0] <= 0 || a[5] <= 0 || a[2] < 1 || a[2] > CARGRID_MAX || a[3] < 1 || a[3] > CARGRID_MAX || a[6] <= 0 ||
      a[7] <= 0 || a[12] > a[14] || a[13] > a[15])
    return nullptr;
  // The cells are read into a local copy, so a bad value can still be refused before any member
  // changes.
  DWORD adwCells[CARGRID_CELLS];
  for (DWORD& v : adwCells) p = GetU32(p, &v);
  // Only cells within the loaded counts are checked; Get does not reach the others.
  for (int c = 0; c < a[3]; ++c)
    for (int r = 0; r < a[2]; ++r)
      if (adwCells[c * CARGRID_MAX + r] > PIECE_TYPES) return nullptr;
  // The sixth value is the cell height a second time; gapY keeps what it had.
  m_nCellWidth = a[0];
  m_nRows = a[2];
  m_nColumns = a[3];
  m_nGapX = a[4];
  m_nCellHeight = a[5];
  m_nStepX = a[6];
  m_nStepY = a[7];
  m_nOriginX = a[8];
  m_nOriginY = a[9];
  m_nPixelWidth = a[10];
  m_nPixelHeight = a[11];
  m_nRectLeft = a[12];
  m_nRectTop = a[13];
  m_nRectRight = a[14];
  m_nRectBottom = a[15];
  std::memcpy(m_adwCells, adwCells, sizeof(m_adwCells));
  return p;
}
