#pragma once

#include "classlib/afx.h"
#include "win32/windows.h"

// Typed records of a world file that give a value to every cell of an area. The searches walk a
// row (left, right) or a column (up, down) from a start cell, which never counts itself.
class CTileAttr : public CObject {
public:
  ~CTileAttr() override = default;

  // The record as it stands in the world image, with the bytes that are left of it.
  virtual bool Load(const BYTE* pRecord, DWORD dwAvail) = 0;
  virtual void Free() = 0;
  virtual int GetKind() const = 0;
  virtual DWORD GetValue(int x, int y) const = 0;
  virtual DWORD GetRecordSize() const = 0;
  virtual bool FindChangeLeft(int x, int y, int* pPos, DWORD* pValue) const = 0;
  virtual bool FindValueLeft(int x, int y, DWORD dwValue, int* pPos) const = 0;
  virtual bool FindChangeUp(int x, int y, int* pPos, DWORD* pValue) const = 0;
  virtual bool FindValueUp(int x, int y, DWORD dwValue, int* pPos) const = 0;
  virtual bool FindChangeRight(int x, int y, int* pPos, DWORD* pValue) const = 0;
  virtual bool FindValueRight(int x, int y, DWORD dwValue, int* pPos) const = 0;
  virtual bool FindChangeDown(int x, int y, int* pPos, DWORD* pValue) const = 0;
  virtual bool FindValueDown(int x, int y, DWORD dwValue, int* pPos) const = 0;

  // The record's kind word, or 0 when fewer than four bytes are left.
  static DWORD PeekKind(const BYTE* pRecord, DWORD dwAvail);
  // A new attribute of the record's kind, or null for an unknown kind.
  static CTileAttr* Make(DWORD dwKind);

  int m_nWidth = 0;
  int m_nHeight = 0;
};

// One value everywhere; no search finds anything.
class CTileAttrSingle : public CTileAttr {
public:
  bool Load(const BYTE* pRecord, DWORD dwAvail) override;
  void Free() override {}
  int GetKind() const override { return 1; }
  DWORD GetValue(int, int) const override { return m_dwValue; }
  DWORD GetRecordSize() const override { return 20; }
  bool FindChangeLeft(int, int, int*, DWORD*) const override { return false; }
  bool FindValueLeft(int, int, DWORD, int*) const override { return false; }
  bool FindChangeUp(int, int, int*, DWORD*) const override { return false; }
  bool FindValueUp(int, int, DWORD, int*) const override { return false; }
  bool FindChangeRight(int, int, int*, DWORD*) const override { return false; }
  bool FindValueRight(int, int, DWORD, int*) const override { return false; }
  bool FindChangeDown(int, int, int*, DWORD*) const override { return false; }
  bool FindValueDown(int, int, DWORD, int*) const override { return false; }

  DWORD m_dwValue = 0;
};

// One value inside a rectangle (edges included), another outside; searches answer from the edges.
class CTileAttrRect : public CTileAttr {
public:
  bool Load(const BYTE* pRecord, DWORD dwAvail) override;
  void Free() override {}
  int GetKind() const override { return 2; }
  DWORD GetValue(int x, int y) const override;
  DWORD GetRecordSize() const override { return 40; }
  bool FindChangeLeft(int x, int y, int* pPos, DWORD* pValue) const override;
  bool FindValueLeft(int x, int y, DWORD dwValue, int* pPos) const override;
  bool FindChangeUp(int x, int y, int* pPos, DWORD* pValue) const override;
  bool FindValueUp(int x, int y, DWORD dwValue, int* pPos) const override;
  bool FindChangeRight(int x, int y, int* pPos, DWORD* pValue) const override;
  bool FindValueRight(int x, int y, DWORD dwValue, int* pPos) const override;
  bool FindChangeDown(int x, int y, int* pPos, DWORD* pValue) const override;
  bool FindValueDown(int x, int y, DWORD dwValue, int* pPos) const override;

  DWORD m_dwOutside = 0;
  DWORD m_dwInside = 0;
  RECT m_rc = {0, 0, 0, 0};  // inclusive

private:
  // One axis of the searches: pos along the walk, lo..hi the rectangle's span on it, last the
  // area's last cell on it; bCrosses says the walked line meets the rectangle at all.
  bool ChangeBack(bool bCrosses, int nPos, int nLo, int nHi, int* pPos, DWORD* pValue) const;
  bool ChangeAhead(bool bCrosses, int nPos, int nLo, int nHi, int nLast, int* pPos, DWORD* pValue) const;
};

// One byte per cell, row by row; the width is a power of two.
class CTileAttrMask : public CTileAttr {
public:
  ~CTileAttrMask() override { Free(); }
  bool Load(const BYTE* pRecord, DWORD dwAvail) override;
  void Free() override;
  int GetKind() const override { return 3; }
  DWORD GetValue(int x, int y) const override;
  DWORD GetRecordSize() const override { return 16 + m_dwCells; }
  bool FindChangeLeft(int x, int y, int* pPos, DWORD* pValue) const override;
  bool FindValueLeft(int x, int y, DWORD dwValue, int* pPos) const override;
  bool FindChangeUp(int x, int y, int* pPos, DWORD* pValue) const override;
  bool FindValueUp(int x, int y, DWORD dwValue, int* pPos) const override;
  bool FindChangeRight(int x, int y, int* pPos, DWORD* pValue) const override;
  bool FindValueRight(int x, int y, DWORD dwValue, int* pPos) const override;
  bool FindChangeDown(int x, int y, int* pPos, DWORD* pValue) const override;
  bool FindValueDown(int x, int y, DWORD dwValue, int* pPos) const override;

  int m_nRowShift = 0;
  DWORD m_dwCells = 0;
  BYTE* m_pCells = nullptr;  // owned

private:
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_nWidth && y < m_nHeight; }
  BYTE Cell(int x, int y) const { return m_pCells[((DWORD)y << m_nRowShift) + (DWORD)x]; }
  // Walks from (x, y) by (dx, dy); bChange looks for a value other than the start's, else for dwValue.
  bool Walk(int x, int y, int dx, int dy, bool bChange, DWORD dwValue, int* pPos, DWORD* pValue) const;
};
