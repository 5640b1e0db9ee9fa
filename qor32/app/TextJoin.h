// Two texts joined into a fixed buffer, cut to it and always terminated; a null text counts as
// empty.
#pragma once

#include <cstddef>
#include <initializer_list>

inline void JoinTexts(char* pszOut, size_t nSize, const char* pszFirst, const char* pszSecond) {
  if (pszOut == nullptr || nSize == 0) return;
  size_t nAt = 0;
  for (const char* psz : {pszFirst, pszSecond})
    for (; psz != nullptr && *psz != '\0' && nAt + 1 < nSize; ++psz) pszOut[nAt++] = *psz;
  pszOut[nAt] = '\0';
}
