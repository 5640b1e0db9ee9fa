/*
 * Turns UTF-8 into zero-terminated arrays of 32-bit code points. Utf8ToUtf32 sizes the output and
 * calls ConvertUtf8ToUtf32 repeatedly, stepping over one byte whenever it stops at a bad sequence.
 * Both pointers advance through the calls, so each resumes where the last one stopped.
 */
#include "text/Utf8.h"

#include <cstring>
#include <new>

namespace {

int TrailingBytes(uint8_t b) {
  if (b < 0xC0) return 0;
  if (b < 0xE0) return 1;
  if (b < 0xF0) return 2;
  if (b < 0xF8) return 3;
  if (b < 0xFC) return 4;
  return 5;
}

// The decoder adds up whole bytes, marker bits included, and subtracts their sum here: C3 A9 gives
// 0x3169 - 0x3080 = 0xE9.
const uint32_t kOffsetsFromUtf8[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                      0x03C82080u, 0xFA082080u, 0x82082080u};

}  // namespace

bool IsLegalUtf8(const uint8_t* pSource, int nLength) {
  if (!pSource || nLength < 1 || nLength > 4) return false;
  for (int i = nLength - 1; i >= 2; i--)
    if (pSource[i] < 0x80 || pSource[i] > 0xBF) return false;
  if (nLength >= 2) {
    // The second byte's range depends on the first: the lower limits for E0 and F0 exclude
    // overlong forms, and the upper limit for F4 stops at U+10FFFF.
    uint8_t a = pSource[1];
    if (a > 0xBF) return false;
    switch (pSource[0]) {
      case 0xE0:
        if (a < 0xA0) return false;
        break;
      case 0xF0:
        if (a < 0x90) return false;
        break;
      case 0xF4:
        if (a > 0x8F) return false;
        break;
      default:
        if (a < 0x80) return false;
        break;
    }
  }
  if (pSource[0] >= 0x80 && pSource[0] < 0xC2) return false;
  return pSource[0] <= 0xF4;
}

int ConvertUtf8ToUtf32(const uint8_t** ppSource, const uint8_t* pSourceEnd, uint32_t** ppTarget,
                       uint32_t* pTargetEnd) {
  const uint8_t* s = *ppSource;
  uint32_t* t = *ppTarget;
  int nResult = UTF8_CONVERSION_OK;
  while (s < pSourceEnd) {
    int nExtra = TrailingBytes(*s);
    if (nExtra >= pSourceEnd - s) {
      nResult = UTF8_SOURCE_EXHAUSTED;
      break;
    }
    if (!IsLegalUtf8(s, nExtra + 1)) {
      nResult = UTF8_SOURCE_ILLEGAL;
      break;
    }
    // Tested before s moves, so the unconverted character is not lost.
    if (t >= pTargetEnd) {
      nResult = UTF8_TARGET_EXHAUSTED;
      break;
    }
    uint32_t ch = 0;
    for (int i = 0; i <= nExtra; i++) {
      ch += *s++;
      if (i < nExtra) ch <<= 6;
    }
    ch -= kOffsetsFromUtf8[nExtra];
    *t++ = ch <= 0x7FFFFFFFu ? ch : 0xFFFDu;
  }
  *ppSource = s;
  *ppTarget = t;
  return nResult;
}

uint32_t* Utf8ToUtf32(const char* pszText, int* pnCount) {
  if (pnCount) *pnCount = 0;
  if (!pszText) return nullptr;
  const size_t nLen = strlen(pszText);
  // A code point takes at least one byte, so nLen slots suffice, plus one for the terminator.
  uint32_t* pOut = new (std::nothrow) uint32_t[nLen + 1]();
  if (!pOut) return nullptr;
  const uint8_t* s = reinterpret_cast<const uint8_t*>(pszText);
  const uint8_t* pEnd = s + nLen;
  uint32_t* t = pOut;
  while (s < pEnd) {
    int nResult = ConvertUtf8ToUtf32(&s, pEnd, &t, pOut + nLen);
    if (nResult == UTF8_CONVERSION_OK || nResult == UTF8_TARGET_EXHAUSTED) break;
    s++;  // skip the byte that starts the bad sequence and resynchronise
  }
  *t = 0;
  if (pnCount) *pnCount = int(t - pOut) + 1;
  return pOut;
}

int Utf32Copy(uint32_t* pDest, const uint32_t* pSource) {
  if (!pDest || !pSource) return 0;
  int n = 0;
  while ((pDest[n] = pSource[n]) != 0) n++;
  return n;
}

int Utf32Length(const uint32_t* pString) {
  if (!pString) return 0;
  int n = 0;
  while (pString[n]) n++;
  return n;
}
