/*
 * Files objects by position into the cells of a fixed grid and takes them out again through the
 * cell pointer that each filed record carries. CObjectGrid::Init must succeed before Add has an
 * effect. CObjectGridSet runs three such grids over one area and also registers the objects it
 * adds with the scene.
 */
#include "scene/ObjectGrid.h"

#include <cstdlib>

#include "scene/SceneMgr.h"
#include "scene/SceneObject.h"

// Gives the exponent of the largest power of two not above nSize: 100 gives 6, for cells of 64.
// The limit of 30 keeps the shifted value within an int.
static int ShiftOf(int nSize) {
  int nShift = 0;
  while (nShift < 30 && (2 << nShift) <= nSize) ++nShift;
  return nShift;
}

bool CObjectGrid::Init(int nLeft, int nTop, int nRight, int nBottom, int nCellWidth, int nCellHeight) {
  Free();
  if (nRight < nLeft || nBottom < nTop || nCellWidth < 1 || nCellHeight < 1) return false;
  const long long llSpanX = (long long)nRight - nLeft, llSpanY = (long long)nBottom - nTop;
  const int nColShift = ShiftOf(nCellWidth), nRowShift = ShiftOf(nCellHeight);
  // One is added because the right and bottom edges belong to the area: 0 to 639 with cells of 64
  // gives 9 + 1 columns.
  const long long llCols = (llSpanX >> nColShift) + 1, llRows = (llSpanY >> nRowShift) + 1;
  // A grid this coarse never needs millions of cells; a bigger one is a damaged world.
  if (llCols * llRows > (1 << 22)) return false;
  // Zeroed list heads are empty lists, so the cells need no further setup.
  m_pCells = (QORLISTHEAD*)calloc((size_t)(llCols * llRows), sizeof(QORLISTHEAD));
  if (!m_pCells) return false;
  m_rcArea = RECT{nLeft, nTop, nRight, nBottom};
  m_nSpanX = (int)llSpanX;
  m_nSpanY = (int)llSpanY;
  m_nColShift = nColShift;
  m_nRowShift = nRowShift;
  m_nCellWidth = 1 << nColShift;
  m_nCellHeight = 1 << nRowShift;
  m_nCols = (int)llCols;
  m_nRows = (int)llRows;
  m_nCells = m_nCols * m_nRows;
  m_nCount = 0;
  return true;
}

int CObjectGrid::CellOf(int x, int y) const {
  long long dx = (long long)x - m_rcArea.left, dy = (long long)y - m_rcArea.top;
  long long col = dx < 0 ? 0 : dx >> m_nColShift, row = dy < 0 ? 0 : dy >> m_nRowShift;
  if (col >= m_nCols) col = m_nCols - 1;
  if (row >= m_nRows) row = m_nRows - 1;
  // Cells are numbered row by row: with 10 columns and cells of 64, the offset (130, 70) is column
  // 2, row 1, so cell 12.
  return (int)(row * m_nCols + col);
}

QORGRIDRECORD* CObjectGrid::GetFirst(int nCell) const {
  if (!m_pCells || nCell < 0 || nCell >= m_nCells) return nullptr;
  return reinterpret_cast<QORGRIDRECORD*>(m_pCells[nCell].pFirst);
}

void CObjectGrid::Add(QORGRIDRECORD* pRecord) {
  // A set pCell marks a record as filed, so a second Add cannot link it twice.
  if (!m_pCells || !pRecord || pRecord->pCell) return;
  QORLISTHEAD* pCell = &m_pCells[CellOf(pRecord->nX, pRecord->nY)];
  ListAddHead(pCell, reinterpret_cast<QORLISTNODE*>(pRecord));
  pRecord->pCell = pCell;
  ++m_nCount;
}

void CObjectGrid::Remove(QORGRIDRECORD* pRecord) {
  if (!pRecord || !pRecord->pCell) return;
  // The stored cell is used and not the position, which may have changed since Add.
  ListRemove(static_cast<QORLISTHEAD*>(pRecord->pCell), reinterpret_cast<QORLISTNODE*>(pRecord));
  pRecord->pNext = pRecord->pPrev = nullptr;
  pRecord->pCell = nullptr;
  --m_nCount;
}

int CObjectGrid::Clear() {
  int nTaken = 0;
  for (int i = 0; m_pCells && i < m_nCells; ++i) {
    while (m_pCells[i].pFirst) {
      Remove(reinterpret_cast<QORGRIDRECORD*>(m_pCells[i].pFirst));
      ++nTaken;
    }
  }
  m_nCount = 0;
  return nTaken;
}

void CObjectGrid::Free() {
  // Clear comes first, as the records would otherwise keep pointers into the freed cells.
  Clear();
  free(m_pCells);
  m_pCells = nullptr;
  m_nCells = m_nCols = m_nRows = 0;
}

void CObjectGrid::Activate(QORGRIDRECORD* pRecord, CSceneMgr* pScene) {
  if (pRecord && pRecord->pObject && pScene) pScene->InsertObject(pRecord->pObject, true);
}

bool CObjectGridSet::Init(CSceneMgr* pScene, const RECT& rcArea, const SIZE* pCells, const SIZE* pWindows) {
  m_pScene = pScene;
  m_rcArea = rcArea;
  m_nLastX = m_nLastY = -22222;
  // Both pCells and pWindows must point at three entries.
  for (int i = 0; i < 3; ++i) {
    if (!m_Grids[i].Init(rcArea.left, rcArea.top, rcArea.right, rcArea.bottom, pCells[i].cx, pCells[i].cy))
      return false;
    m_rcWindows[i] = RECT{0, 0, pWindows[i].cx - 1, pWindows[i].cy - 1};
    m_HalfWindows[i] = SIZE{pWindows[i].cx / 2, pWindows[i].cy / 2};
  }
  return true;
}

void CObjectGridSet::AddObject(CSceneObject* pObject) {
  if (!pObject) return;
  // Grid 2 wins when an object has both flags.
  int nGrid = 0;
  if (pObject->m_dwFlags & QOR_OBJ_GRID2)
    nGrid = 1;
  else if (pObject->m_dwFlags & QOR_OBJ_GRID3)
    nGrid = 2;
  pObject->m_Grid.pObject = pObject;
  m_Grids[nGrid].Add(&pObject->m_Grid);
  if (m_pScene) m_pScene->Register(pObject);
}

int CObjectGridSet::Clear() {
  int nTaken = 0;
  for (CObjectGrid& grid : m_Grids) nTaken += grid.Clear();
  // The records lie inside the objects, so they must leave the cell lists before the scene deletes
  // any object.
  if (m_pScene) m_pScene->PurgeUnlisted();
  return nTaken;
}
