// Queries over the table and the choice of a picture for a car.
#include "pictures/PictureDatabase.h"

namespace {

// Counts and steps through the player's own pictures, and picks the picture a car shows.
// ChoosePicture tries an unused custom picture, then one for the city, one for the terrain, a
// plain stock picture, and at last whatever has the right size. These steps share the use counts
// and m_dwLastChosen, both updated in Take, so showings stay even and a picture is not repeated at
// once unless nothing else fits. Random picks make up to kDraws draws, then walk the slots from a
// random start.
constexpr int kDraws = 999;

bool IsCustomNumber(DWORD dwNumber) { return dwNumber >= PICTURE_CUSTOM_FIRST && dwNumber <= PICTURE_CUSTOM_LAST; }

}  // namespace

int CPictureDatabase::CountCustomPictures() const {
  int nCount = 0;
  for (DWORD n = PICTURE_CUSTOM_FIRST; n <= PICTURE_CUSTOM_LAST; ++n)
    if (m_Entries[n].HoldsPicture()) ++nCount;
  return nCount;
}

int CPictureDatabase::CountCustomPicturesOfSize(DWORD dwWidth, DWORD dwHeight) const {
  int nCount = 0;
  for (DWORD n = PICTURE_CUSTOM_FIRST; n <= PICTURE_CUSTOM_LAST; ++n)
    if (m_Entries[n].HoldsPicture() && m_Entries[n].Fits(dwWidth, dwHeight)) ++nCount;
  return nCount;
}

int CPictureDatabase::CountUnusedCustomPictures(DWORD dwWidth, DWORD dwHeight) const {
  int nCount = 0;
  for (DWORD n = PICTURE_CUSTOM_FIRST; n <= PICTURE_CUSTOM_LAST; ++n) {
    const CPictureEntry& e = m_Entries[n];
    if (e.HoldsPicture() && e.Fits(dwWidth, dwHeight) && e.m_nUseCount == 0) ++nCount;
  }
  return nCount;
}

// Gives the lowest empty slot, or 0 when all 2000 are taken. Test for 0 before passing the result
// to AppendPicture, which reads 0 as "one above the highest number".
DWORD CPictureDatabase::GetFreeCustomNumber() const {
  for (DWORD n = PICTURE_CUSTOM_FIRST; n <= PICTURE_CUSTOM_LAST; ++n)
    if (!m_Entries[n].HoldsPicture()) return n;
  return 0;
}

DWORD CPictureDatabase::GetFirstCustom() const {
  for (DWORD n = PICTURE_CUSTOM_FIRST; n <= PICTURE_CUSTOM_LAST; ++n)
    if (m_Entries[n].HoldsPicture()) return n;
  return 0;
}

DWORD CPictureDatabase::GetLastCustom() const {
  // The countdown on an unsigned number ends only because PICTURE_CUSTOM_FIRST is 1: n reaches 0
  // and the test fails. With a first number of 0 it would wrap round.
  for (DWORD n = PICTURE_CUSTOM_LAST; n >= PICTURE_CUSTOM_FIRST; --n)
    if (m_Entries[n].HoldsPicture()) return n;
  return 0;
}

// Steps upward from dwNumber, which need not hold a picture itself; 0 starts the search at 1. With
// pictures at 5 and 9, the next after 9 is 5 with bWrap and 0 without. The 2000 steps end on the
// starting number, so with wrapping a lone picture finds itself.
DWORD CPictureDatabase::GetNextCustom(DWORD dwNumber, bool bWrap) const {
  long n = dwNumber > PICTURE_CUSTOM_LAST ? (long)PICTURE_CUSTOM_LAST : (long)dwNumber;
  for (long i = 0; i < (long)PICTURE_CUSTOM_LAST; ++i) {
    ++n;
    if (n > (long)PICTURE_CUSTOM_LAST) {
      if (!bWrap) return 0;
      n = PICTURE_CUSTOM_FIRST;
    }
    if (m_Entries[n].HoldsPicture()) return (DWORD)n;
  }
  return 0;
}

DWORD CPictureDatabase::GetPrevCustom(DWORD dwNumber, bool bWrap) const {
  if (dwNumber < 2 && !bWrap) return 0;
  // Clamped to 2001, not 2000, because the loop steps down before it looks: a larger number must
  // still have slot 2000 checked first.
  long n = dwNumber > PICTURE_CUSTOM_LAST + 1 ? (long)PICTURE_CUSTOM_LAST + 1 : (long)dwNumber;
  for (long i = 0; i < (long)PICTURE_CUSTOM_LAST; ++i) {
    --n;
    if (n < (long)PICTURE_CUSTOM_FIRST) {
      if (!bWrap) return 0;
      n = PICTURE_CUSTOM_LAST;
    }
    if (m_Entries[n].HoldsPicture()) return (DWORD)n;
  }
  return 0;
}

// The position counts from 1 among the held pictures: with pictures at 3, 7 and 10, number 7 gives
// 2. The slot itself is not checked, so the empty number 8 gives 3.
int CPictureDatabase::GetCustomPosition(DWORD dwNumber) const {
  if (!IsCustomNumber(dwNumber)) return 0;
  int nPos = 1;
  for (DWORD n = PICTURE_CUSTOM_FIRST; n < dwNumber; ++n)
    if (m_Entries[n].HoldsPicture()) ++nPos;
  return nPos;
}

void CPictureDatabase::SetCurrentCustom(DWORD dwNumber) {
  if (IsCustomNumber(dwNumber) && m_Entries[dwNumber].HoldsPicture()) m_dwCurrentCustom = dwNumber;
}

// Empties the slot in memory only; the file keeps its record until Save. The selection is cleared
// first, so it never names the emptied slot.
bool CPictureDatabase::RemoveCurrentCustom() {
  const DWORD dwNumber = m_dwCurrentCustom;
  m_dwCurrentCustom = 0;
  if (!IsCustomNumber(dwNumber)) return false;
  m_Entries[dwNumber].Empty();
  return true;
}

int CPictureDatabase::RemoveCustomPictures() {
  int nCount = 0;
  for (DWORD n = PICTURE_CUSTOM_FIRST; n <= PICTURE_CUSTOM_LAST; ++n) {
    if (!m_Entries[n].HoldsPicture()) continue;
    m_Entries[n].Empty();
    ++nCount;
  }
  m_dwCurrentCustom = 0;
  return nCount;
}

// Makes the held custom pictures eligible for ChooseUnusedCustom again, which takes only those
// with a count of 0.
void CPictureDatabase::ResetCustomUseCounts() {
  for (DWORD n = PICTURE_CUSTOM_FIRST; n <= PICTURE_CUSTOM_LAST; ++n)
    if (m_Entries[n].HoldsPicture()) m_Entries[n].m_nUseCount = 0;
}

void CPictureDatabase::MarkStockPicturesUsed() {
  if (m_dwHighest < PICTURE_STOCK_FIRST) return;
  for (DWORD n = PICTURE_STOCK_FIRST; n <= m_dwHighest && n < PICTURE_DB_SLOTS; ++n)
    if (m_Entries[n].HoldsPicture() && m_Entries[n].m_nUseCount == 0) m_Entries[n].m_nUseCount = 1;
}

// Every choice passes through here, so the count and the last chosen number move together. The
// entry returned still belongs to the table.
CPictureEntry* CPictureDatabase::Take(CPictureEntry* pEntry) {
  ++pEntry->m_nUseCount;
  m_dwLastChosen = pEntry->m_dwNumber;
  return pEntry;
}

// The lowest use count among fitting stock pictures with neither city nor terrain. City and
// terrain pictures are measured against it; with no such picture it is PICTURE_NO_COUNT, which
// holds none of them back.
int CPictureDatabase::GetPlainFloor(DWORD dwWidth, DWORD dwHeight) const {
  int nFloor = PICTURE_NO_COUNT;
  for (DWORD n = PICTURE_STOCK_FIRST; n <= m_dwHighest && n < PICTURE_DB_SLOTS; ++n) {
    const CPictureEntry& e = m_Entries[n];
    if (e.HoldsPicture() && e.Fits(dwWidth, dwHeight) && e.m_dwCity == 0 && e.m_dwTerrain == 0 &&
        e.m_nUseCount < nFloor)
      nFloor = e.m_nUseCount;
  }
  return nFloor;
}

CPictureEntry* CPictureDatabase::ChooseUnusedCustom(DWORD dwWidth, DWORD dwHeight) {
  int nLeast = PICTURE_NO_COUNT;
  for (DWORD n = PICTURE_CUSTOM_FIRST; n <= PICTURE_CUSTOM_LAST; ++n) {
    const CPictureEntry& e = m_Entries[n];
    if (e.HoldsPicture() && e.Fits(dwWidth, dwHeight) && e.m_nUseCount < nLeast) nLeast = e.m_nUseCount;
  }
  // Leaves before any draw when all fitting pictures have been used, or none fits and nLeast is
  // still PICTURE_NO_COUNT.
  if (nLeast > 0) return nullptr;
  auto eligible = [&](DWORD n) {
    const CPictureEntry& e = m_Entries[n];
    return n != m_dwLastChosen && e.HoldsPicture() && e.Fits(dwWidth, dwHeight) && e.m_nUseCount <= 0;
  };
  for (int i = 0; i < kDraws; ++i) {
    const DWORD n = (DWORD)(TrRand() % (int)PICTURE_CUSTOM_LAST) + 1;
    if (eligible(n)) return Take(&m_Entries[n]);
  }
  // Draws can miss when few slots qualify: one eligible slot in 2000 escapes 999 even draws about
  // 61% of the time. The walk visits every slot, so it finds what the draws missed.
  DWORD n = (DWORD)(TrRand() % (int)PICTURE_CUSTOM_LAST) + 1;
  for (DWORD i = 0; i <= PICTURE_CUSTOM_LAST; ++i) {
    if (eligible(n)) return Take(&m_Entries[n]);
    n = n >= PICTURE_CUSTOM_LAST ? PICTURE_CUSTOM_FIRST : n + 1;
  }
  return nullptr;
}

CPictureEntry* CPictureDatabase::ChooseStock(DWORD dwWidth, DWORD dwHeight, StockTest eTest, DWORD dwCode,
                                             int nMaxCount, int nWalk) {
  // Below 2000 there is no stock range to draw from.
  if (m_dwHighest < PICTURE_CUSTOM_LAST || m_dwHighest >= PICTURE_DB_SLOTS) return nullptr;
  auto eligible = [&](DWORD n) {
    if (n < PICTURE_STOCK_FIRST || n > m_dwHighest || n == m_dwLastChosen) return false;
    const CPictureEntry& e = m_Entries[n];
    if (!e.HoldsPicture() || !e.Fits(dwWidth, dwHeight) || e.m_nUseCount > nMaxCount) return false;
    switch (eTest) {
      case StockTest::City: return e.m_dwCity == dwCode;
      case StockTest::Terrain: return e.m_dwTerrain == dwCode;
      case StockTest::Plain: return e.m_dwCity == 0 && e.m_dwTerrain == 0;
    }
    return false;
  };
  auto draw = [&]() -> DWORD {
    // With m_dwHighest at 2500 the range is 500 and draws give 2001 to 2500. At exactly 2000 it is
    // 0, which must not reach the remainder; eligible then rejects either number returned.
    const int nRange = (int)(m_dwHighest - PICTURE_CUSTOM_LAST);
    if (nRange > 0) return (DWORD)(TrRand() % nRange) + PICTURE_STOCK_FIRST;
    return (TrRand() & 1) ? PICTURE_STOCK_FIRST : PICTURE_CUSTOM_LAST;
  };
  for (int i = 0; i < kDraws; ++i) {
    const DWORD n = draw();
    if (eligible(n)) return Take(&m_Entries[n]);
  }
  DWORD n = draw();
  for (int i = 0; i < nWalk; ++i) {
    if (eligible(n)) return Take(&m_Entries[n]);
    n = n >= m_dwHighest ? PICTURE_STOCK_FIRST : n + 1;
  }
  return nullptr;
}

CPictureEntry* CPictureDatabase::ChooseForCity(DWORD dwWidth, DWORD dwHeight, DWORD dwCity) {
  int nBest = PICTURE_NO_COUNT;
  for (DWORD n = PICTURE_STOCK_FIRST; n <= m_dwHighest && n < PICTURE_DB_SLOTS; ++n) {
    const CPictureEntry& e = m_Entries[n];
    if (e.HoldsPicture() && e.Fits(dwWidth, dwHeight) && e.m_dwCity == dwCity && e.m_nUseCount < nBest)
      nBest = e.m_nUseCount;
  }
  // A city picture is shown only while it has not been shown more often than the least shown
  // plain picture.
  if (nBest > GetPlainFloor(dwWidth, dwHeight)) return nullptr;
  // nBest as the limit admits only the city's least shown pictures. dwCity must not be 0, which
  // would match all pictures without a city; ChoosePicture checks that.
  return ChooseStock(dwWidth, dwHeight, StockTest::City, dwCity, nBest, (int)m_dwHighest - 1999);
}

CPictureEntry* CPictureDatabase::ChooseForTerrain(DWORD dwWidth, DWORD dwHeight, DWORD dwTerrain) {
  int nBest = PICTURE_NO_COUNT;
  for (DWORD n = PICTURE_STOCK_FIRST; n <= m_dwHighest && n < PICTURE_DB_SLOTS; ++n) {
    const CPictureEntry& e = m_Entries[n];
    if (e.HoldsPicture() && e.Fits(dwWidth, dwHeight) && e.m_dwTerrain == dwTerrain && e.m_nUseCount < nBest)
      nBest = e.m_nUseCount;
  }
  // The same gate as for cities: with a plain floor of 2, a least terrain count of 2 passes and 3
  // gives way to the plain pictures.
  if (nBest > GetPlainFloor(dwWidth, dwHeight)) return nullptr;
  return ChooseStock(dwWidth, dwHeight, StockTest::Terrain, dwTerrain, nBest, (int)m_dwHighest - 1999);
}

CPictureEntry* CPictureDatabase::ChooseLeastUsed(DWORD dwWidth, DWORD dwHeight) {
  return ChooseStock(dwWidth, dwHeight, StockTest::Plain, 0, GetPlainFloor(dwWidth, dwHeight),
                     (int)m_dwHighest - 2000);
}

CPictureEntry* CPictureDatabase::ChooseAnyOfSize(DWORD dwWidth, DWORD dwHeight) {
  // NOTE: every step keeps to first..highest, so with ShowCustom off no custom picture is handed
  // out, not even as the last resort.
  const DWORD dwFirst = g_bShowCustom ? PICTURE_CUSTOM_FIRST : PICTURE_STOCK_FIRST;
  const DWORD dwHighest = m_dwHighest < PICTURE_DB_SLOTS ? m_dwHighest : PICTURE_DB_SLOTS - 1;
  int nLeast = PICTURE_NO_COUNT;
  for (DWORD n = dwFirst; n <= dwHighest; ++n) {
    const CPictureEntry& e = m_Entries[n];
    if (e.HoldsPicture() && e.Fits(dwWidth, dwHeight) && e.m_nUseCount < nLeast) nLeast = e.m_nUseCount;
  }
  auto eligible = [&](DWORD n) {
    if (n < dwFirst || n > dwHighest || n == m_dwLastChosen) return false;
    const CPictureEntry& e = m_Entries[n];
    return e.HoldsPicture() && e.Fits(dwWidth, dwHeight) && e.m_nUseCount <= nLeast;
  };
  auto draw = [&]() -> DWORD {
    // Signed, so an empty range shows as zero or less: with custom pictures off and a highest
    // number of 1200, it is 1200 - 2001 + 1 = -800.
    const long nRange = (long)dwHighest - (long)dwFirst + 1;
    if (nRange > 0) return (DWORD)(TrRand() % nRange) + dwFirst;
    return (TrRand() & 1) ? dwFirst : dwHighest;
  };
  for (int i = 0; i < kDraws; ++i) {
    const DWORD n = draw();
    if (eligible(n)) return Take(&m_Entries[n]);
  }
  DWORD n = draw();
  for (DWORD i = 0; i <= dwHighest; ++i) {
    if (eligible(n)) return Take(&m_Entries[n]);
    n = n >= dwHighest ? dwFirst : n + 1;
  }
  // Last resort: use count and last chosen number no longer matter, so a lone fitting picture can
  // be shown twice running.
  for (DWORD k = dwFirst; k <= dwHighest; ++k)
    if (m_Entries[k].HoldsPicture() && m_Entries[k].Fits(dwWidth, dwHeight)) return Take(&m_Entries[k]);
  return nullptr;
}

CPictureEntry* CPictureDatabase::ChoosePicture(DWORD dwWidth, DWORD dwHeight, DWORD dwCity, DWORD dwTerrain) {
  if (g_bShowCustom) {
    CPictureEntry* pCustom = ChooseUnusedCustom(dwWidth, dwHeight);
    if (pCustom != nullptr) return pCustom;
  }
  // Taken before any stock choice changes a count. With a floor of 3, a city picture at 1 goes to
  // 2 in Take and is then raised to 4, so it waits until the plain pictures catch up instead of
  // coming up again and again.
  const int nFloor = GetPlainFloor(dwWidth, dwHeight) + 1;
  auto raise = [nFloor](CPictureEntry* pEntry) {
    if (pEntry != nullptr && pEntry->m_nUseCount < nFloor) pEntry->m_nUseCount = nFloor;
    return pEntry;
  };
  if (dwCity != 0) {
    CPictureEntry* pEntry = ChooseForCity(dwWidth, dwHeight, dwCity);
    if (pEntry != nullptr) return raise(pEntry);
  }
  if (dwTerrain != 0) {
    CPictureEntry* pEntry = ChooseForTerrain(dwWidth, dwHeight, dwTerrain);
    if (pEntry != nullptr) return raise(pEntry);
  }
  CPictureEntry* pEntry = ChooseLeastUsed(dwWidth, dwHeight);
  if (pEntry == nullptr) pEntry = ChooseAnyOfSize(dwWidth, dwHeight);
  return raise(pEntry);
}
