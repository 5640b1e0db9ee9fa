#include "scene/RandomBag.h"

#include <cstring>

CRandomBag::CRandomBag() : m_adwValues{}, m_abUsed{}, m_nLowest(0), m_nHighest(-1), m_nCount(0) {}

bool CRandomBag::Init(int nLowest, int nHighest) {
  // Counted in 64 bits: extreme bounds must not wrap into an accepted size.
  long long llCount = (long long)nHighest - (long long)nLowest + 1;
  if (llCount < 0 || llCount > RANDOMBAG_MAX) return false;
  m_nLowest = nLowest;
  m_nHighest = nHighest;
  m_nCount = int(llCount);
  for (int i = 0; i < m_nCount; ++i) m_adwValues[i] = DWORD(nLowest + i);
  std::memset(m_abUsed, 0, sizeof(m_abUsed));
  TrRand();
  return true;
}

int CRandomBag::Random() {
  int nRand = TrRand();
  if (m_nCount == 0) return (nRand & 1) ? m_nLowest : m_nHighest;
  return nRand % m_nCount + m_nLowest;
}

int CRandomBag::TakeFrom(int nStart) {
  for (int k = 0; k < m_nCount; ++k) {
    int i = (nStart + k) % m_nCount;
    if (!m_abUsed[i]) {
      m_abUsed[i] = 1;
      return i;
    }
  }
  return -1;
}

int CRandomBag::Draw(int nFallback, bool bRefill) {
  // An empty range has no slot to mark: its random value would index outside the slots.
  if (m_nCount == 0) return nFallback;
  int i = TakeFrom(Random() - m_nLowest);
  if (i < 0) {
    if (!bRefill) return nFallback;
    std::memset(m_abUsed, 0, sizeof(m_abUsed));
    i = TakeFrom(Random() - m_nLowest);
  }
  return int(m_adwValues[i]);
}
