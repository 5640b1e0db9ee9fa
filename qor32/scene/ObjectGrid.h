#pragma once

#include "classlib/afx.h"
#include "scene/ListOps.h"
#include "win32/windows.h"

class CSceneMgr;
class CSceneObject;
struct QORGRIDRECORD;

// Sorts objects into coarse cells by position. Cell sizes are the asked sizes rounded down to
// powers of two; each cell is an intrusive list of the objects' grid records, newest first.
class CObjectGrid {
public:
  CObjectGrid() = default;
  ~CObjectGrid() { Free(); }
  CObjectGrid(const CObjectGrid&) = delete;
  CObjectGrid& operator=(const CObjectGrid&) = delete;

  bool Init(int nLeft, int nTop, int nRight, int nBottom, int nCellWidth, int nCellHeight);
  // Enters the record in the cell under its position (a position outside the area goes to the
  // nearest edge cell).
  void Add(QORGRIDRECORD* pRecord);
  // Takes one record out of its cell.
  void Remove(QORGRIDRECORD* pRecord);
  // Takes every record out; returns how many there were.
  int Clear();
  void Free();
  // Puts the record's object into the scene list, registered.
  void Activate(QORGRIDRECORD* pRecord, CSceneMgr* pScene);

  int CellOf(int x, int y) const;
  QORGRIDRECORD* GetFirst(int nCell) const;

  RECT m_rcArea = {0, 0, 0, 0};
  int m_nSpanX = 0, m_nSpanY = 0;
  int m_nColShift = 0, m_nRowShift = 0;
  int m_nCellWidth = 0, m_nCellHeight = 0;
  int m_nCols = 0, m_nRows = 0;
  int m_nCells = 0;
  int m_nCount = 0;
  QORLISTHEAD* m_pCells = nullptr;  // owned
};

// A plane's three object grids. Objects go to grid 2 or 3 by their grid flags, else grid 1.
class CObjectGridSet {
public:
  CObjectGridSet() = default;
  ~CObjectGridSet() = default;
  CObjectGridSet(const CObjectGridSet&) = delete;
  CObjectGridSet& operator=(const CObjectGridSet&) = delete;

  bool Init(CSceneMgr* pScene, const RECT& rcArea, const SIZE* pCells, const SIZE* pWindows);
  void AddObject(CSceneObject* pObject);
  // Empties the grids, then the scene deletes every registered object it does not list.
  int Clear();

  CSceneMgr* m_pScene = nullptr;
  CObjectGrid m_Grids[3];
  RECT m_rcWindows[3] = {};
  SIZE m_HalfWindows[3] = {};
  RECT m_rcArea = {0, 0, 0, 0};
  int m_nLastX = -22222;
  int m_nLastY = -22222;
};
