#pragma once

#include <cstddef>
#include <cstdint>

// Results of ConvertUtf8ToUtf32.
#define UTF8_CONVERSION_OK 0
#define UTF8_SOURCE_EXHAUSTED 1  // a sequence runs past the end of the source
#define UTF8_TARGET_EXHAUSTED 2
#define UTF8_SOURCE_ILLEGAL 3

// The code points of a UTF-8 text in a new zero-terminated array (free it with delete[]); the
// count includes the terminator. Null only for a null text or a failed allocation.
// NOTE: illegal or truncated sequences are skipped a byte at a time, so the valid characters of
// a damaged text still come through.
uint32_t* Utf8ToUtf32(const char* pszText, int* pnCount);

// The reference conversion (without the surrogate test): stops at the first sequence it cannot
// convert and leaves both pointers there.
int ConvertUtf8ToUtf32(const uint8_t** ppSource, const uint8_t* pSourceEnd, uint32_t** ppTarget,
                       uint32_t* pTargetEnd);
// nLength is the sequence's length, 1..4.
bool IsLegalUtf8(const uint8_t* pSource, int nLength);

// Copies up to and including the terminator; returns the count copied without it.
int Utf32Copy(uint32_t* pDest, const uint32_t* pSource);
int Utf32Length(const uint32_t* pString);
