/*
 * Reads tile attribute records and answers what value holds at a cell and where, along a row or
 * column, it next changes or takes a given value. PeekKind reads the kind from a record, Make
 * creates the matching object, and Load must succeed on it before it is queried. The rectangle
 * kind works its answers out from its edges, while the mask kind steps through stored cells.
 */
#include "scene/TileAttr.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Largest area side an attribute takes; beyond it a record is damaged.
static const DWORD kMaxSide = 1u << 24;

// Copies the word because a record may start at an unaligned address. The caller must have checked
// that the record reaches that far.
static DWORD Word(const BYTE* p, int nIndex) {
  DWORD v;
  memcpy(&v, p + 4 * nIndex, 4);
  return v;
}

// A missing or short record gives 0, for which Make returns null.
DWORD CTileAttr::PeekKind(const BYTE* pRecord, DWORD dwAvail) {
  return pRecord && dwAvail >= 4 ? Word(pRecord, 0) : 0;
}

// The caller owns the result. Null means an unknown kind or no memory.
CTileAttr* CTileAttr::Make(DWORD dwKind) {
  switch (dwKind) {
    case 1: return new (std::nothrow) CTileAttrSingle();
    case 2: return new (std::nothrow) CTileAttrRect();
    case 3: return new (std::nothrow) CTileAttrMask();
    default: return nullptr;
  }
}

bool CTileAttrSingle::Load(const BYTE* pRecord, DWORD dwAvail) {
  // Twenty bytes are the five words up to the value. The sides are checked while unsigned, so the
  // casts below cannot turn negative.
  if (!pRecord || dwAvail < 20 || Word(pRecord, 2) > kMaxSide || Word(pRecord, 3) > kMaxSide) return false;
  m_nWidth = (int)Word(pRecord, 2);
  m_nHeight = (int)Word(pRecord, 3);
  m_dwValue = Word(pRecord, 4);
  return true;
}

bool CTileAttrRect::Load(const BYTE* pRecord, DWORD dwAvail) {
  // Ten words: after the sides come the outside value, the inside value and the rectangle as left,
  // top, right, bottom.
  if (!pRecord || dwAvail < 40 || Word(pRecord, 2) > kMaxSide || Word(pRecord, 3) > kMaxSide) return false;
  m_nWidth = (int)Word(pRecord, 2);
  m_nHeight = (int)Word(pRecord, 3);
  m_dwOutside = Word(pRecord, 4);
  m_dwInside = Word(pRecord, 5);
  m_rc = RECT{(LONG)Word(pRecord, 6), (LONG)Word(pRecord, 7), (LONG)Word(pRecord, 8), (LONG)Word(pRecord, 9)};
  return true;
}

DWORD CTileAttrRect::GetValue(int x, int y) const {
  const bool bIn = x >= m_rc.left && x <= m_rc.right && y >= m_rc.top && y <= m_rc.bottom;
  return bIn ? m_dwInside : m_dwOutside;
}

// Searches towards lower positions on a line that crosses the rectangle. With edges 3 and 6,
// position 5 leaves it at 2 with the outside value, position 9 meets it at 6 with the inside
// value, and position 2 finds nothing.
bool CTileAttrRect::ChangeBack(bool bCrosses, int nPos, int nLo, int nHi, int* pPos, DWORD* pValue) const {
  if (!bCrosses || nPos < nLo) return false;
  int nAt;
  DWORD dwValue;
  if (nPos <= nHi) {
    // A rectangle that starts at the area's edge has no cell before it, hence no change.
    if (nLo <= 0) return false;
    nAt = nLo - 1;
    dwValue = m_dwOutside;
  } else {
    nAt = nHi;
    dwValue = m_dwInside;
  }
  if (pPos) *pPos = nAt;
  if (pValue) *pValue = dwValue;
  return true;
}

// The mirror of ChangeBack. With edges 3 and 6 and a last cell of 9, position 1 gives 3 inside,
// position 5 gives 7 outside, and position 8 finds nothing.
bool CTileAttrRect::ChangeAhead(bool bCrosses, int nPos, int nLo, int nHi, int nLast, int* pPos,
                                DWORD* pValue) const {
  if (!bCrosses || nPos > nHi) return false;
  int nAt;
  DWORD dwValue;
  if (nPos >= nLo) {
    if (nHi >= nLast) return false;
    nAt = nHi + 1;
    dwValue = m_dwOutside;
  } else {
    nAt = nLo;
    dwValue = m_dwInside;
  }
  if (pPos) *pPos = nAt;
  if (pValue) *pValue = dwValue;
  return true;
}

bool CTileAttrRect::FindChangeLeft(int x, int y, int* pPos, DWORD* pValue) const {
  // A row crosses the rectangle when y lies between top and bottom; the vertical searches test x
  // in the same way.
  return ChangeBack(y >= m_rc.top && y <= m_rc.bottom, x, m_rc.left, m_rc.right, pPos, pValue);
}
bool CTileAttrRect::FindChangeRight(int x, int y, int* pPos, DWORD* pValue) const {
  return ChangeAhead(y >= m_rc.top && y <= m_rc.bottom, x, m_rc.left, m_rc.right, m_nWidth - 1, pPos, pValue);
}
bool CTileAttrRect::FindChangeUp(int x, int y, int* pPos, DWORD* pValue) const {
  return ChangeBack(x >= m_rc.left && x <= m_rc.right, y, m_rc.top, m_rc.bottom, pPos, pValue);
}
bool CTileAttrRect::FindChangeDown(int x, int y, int* pPos, DWORD* pValue) const {
  return ChangeAhead(x >= m_rc.left && x <= m_rc.right, y, m_rc.top, m_rc.bottom, m_nHeight - 1, pPos, pValue);
}

// A value search answers where the change search lands, when the value there is the one asked for.
#define TR_RECT_VALUE_SEARCH(Name, Change)                                      \
  bool CTileAttrRect::Name(int x, int y, DWORD dwValue, int* pPos) const {      \
    int nAt = 0;                                                                \
    DWORD dwFound = 0;                                                          \
    if (!Change(x, y, &nAt, &dwFound) || dwFound != dwValue) return false;      \
    if (pPos) *pPos = nAt;                                                      \
    return true;                                                                \
  }
// Only the nearest change is tested, and the position is written only on a match.
TR_RECT_VALUE_SEARCH(FindValueLeft, FindChangeLeft)
TR_RECT_VALUE_SEARCH(FindValueRight, FindChangeRight)
TR_RECT_VALUE_SEARCH(FindValueUp, FindChangeUp)
TR_RECT_VALUE_SEARCH(FindValueDown, FindChangeDown)
#undef TR_RECT_VALUE_SEARCH

bool CTileAttrMask::Load(const BYTE* pRecord, DWORD dwAvail) {
  // Freeing first means that a failed load leaves an empty mask, not the previous one.
  Free();
  if (!pRecord || dwAvail < 16) return false;
  const DWORD dwWidth = Word(pRecord, 2), dwHeight = Word(pRecord, 3);
  // The width must be a power of two so that the row shift below is exact. A height of 0 is
  // accepted and gives a mask without cells.
  if (dwWidth == 0 || (dwWidth & (dwWidth - 1)) != 0 || dwWidth > 0x8000 || dwHeight > 0x8000) return false;
  const unsigned long long ullCells = (unsigned long long)dwWidth * dwHeight;
  if (ullCells > dwAvail - 16) return false;
  // At least one byte is requested, because malloc(0) may return null and would look like a
  // failure.
  m_pCells = (BYTE*)malloc(ullCells ? ullCells : 1);
  if (!m_pCells) return false;
  memcpy(m_pCells, pRecord + 16, ullCells);
  m_nWidth = (int)dwWidth;
  m_nHeight = (int)dwHeight;
  m_dwCells = (DWORD)ullCells;
  // The shift is the base-2 logarithm of the width: for 8 it counts up to 3.
  m_nRowShift = 0;
  while ((1u << m_nRowShift) < dwWidth) ++m_nRowShift;
  return true;
}

void CTileAttrMask::Free() {
  free(m_pCells);
  m_pCells = nullptr;
  m_dwCells = 0;
  m_nWidth = m_nHeight = 0;
}

DWORD CTileAttrMask::GetValue(int x, int y) const { return Inside(x, y) ? Cell(x, y) : 0; }

// Steps from the cell next to the start until it leaves the mask, so the start cell itself is
// never the answer. In a row 1 1 2 2, a change search to the right from 0 stops at 2 with value 2,
// and a search for value 2 from there stops at 3.
bool CTileAttrMask::Walk(int x, int y, int dx, int dy, bool bChange, DWORD dwValue, int* pPos,
                         DWORD* pValue) const {
  if (!m_pCells || !Inside(x, y)) return false;
  const DWORD dwStart = Cell(x, y);
  for (int cx = x + dx, cy = y + dy; Inside(cx, cy); cx += dx, cy += dy) {
    const DWORD dwHere = Cell(cx, cy);
    if (bChange ? dwHere != dwStart : dwHere == dwValue) {
      // Only one coordinate moves, and that one is reported.
      if (pPos) *pPos = dx ? cx : cy;
      if (pValue) *pValue = dwHere;
      return true;
    }
  }
  return false;
}

// Change searches pass 0 as the value, which Walk ignores in that mode.
bool CTileAttrMask::FindChangeLeft(int x, int y, int* pPos, DWORD* pValue) const {
  return Walk(x, y, -1, 0, true, 0, pPos, pValue);
}
bool CTileAttrMask::FindValueLeft(int x, int y, DWORD dwValue, int* pPos) const {
  return Walk(x, y, -1, 0, false, dwValue, pPos, nullptr);
}
bool CTileAttrMask::FindChangeUp(int x, int y, int* pPos, DWORD* pValue) const {
  return Walk(x, y, 0, -1, true, 0, pPos, pValue);
}
bool CTileAttrMask::FindValueUp(int x, int y, DWORD dwValue, int* pPos) const {
  return Walk(x, y, 0, -1, false, dwValue, pPos, nullptr);
}
bool CTileAttrMask::FindChangeRight(int x, int y, int* pPos, DWORD* pValue) const {
  return Walk(x, y, 1, 0, true, 0, pPos, pValue);
}
bool CTileAttrMask::FindValueRight(int x, int y, DWORD dwValue, int* pPos) const {
  return Walk(x, y, 1, 0, false, dwValue, pPos, nullptr);
}
// With dy as the step, the position returned is a row.
bool CTileAttrMask::FindChangeDown(int x, int y, int* pPos, DWORD* pValue) const {
  return Walk(x, y, 0, 1, true, 0, pPos, pValue);
}
bool CTileAttrMask::FindValueDown(int x, int y, DWORD dwValue, int* pPos) const {
  return Walk(x, y, 0, 1, false, dwValue, pPos, nullptr);
}
