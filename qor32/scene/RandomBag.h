#pragma once

#include "win32/windows.h"

// Most values a bag holds.
#define RANDOMBAG_MAX 4096

// No-repeat random picker: draws the integers of a range in random order, each once, until the
// range is used up. Uses the runtime's generator, so a seeded game draws the same sequence.
class CRandomBag {
public:
  CRandomBag();

  // False, and the bag unchanged, for a range of more than 4096 values or a reversed one.
  bool Init(int nLowest, int nHighest);
  // Any value of the range, used or not.
  int Random();
  // A value not drawn before; when all are used, the fallback, or with refill a fresh cycle.
  int Draw(int nFallback, bool bRefill);

  int GetLowest() const { return m_nLowest; }
  int GetHighest() const { return m_nHighest; }
  int GetCount() const { return m_nCount; }

  DWORD m_adwValues[RANDOMBAG_MAX];
  BYTE m_abUsed[RANDOMBAG_MAX];
  int m_nLowest;
  int m_nHighest;
  int m_nCount;  // highest - lowest + 1

private:
  // The first unused slot from nStart onwards, wrapping; -1 when all are used.
  int TakeFrom(int nStart);
};
