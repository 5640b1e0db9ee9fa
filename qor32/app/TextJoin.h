// Two texts joined into a fixed buffer, cut to it and always terminated; a null text counts as
// empty.
#pragma once

#include <cstddef>
#include <cstdio>

inline void JoinTexts(char* pszOut, size_t nSize, const char* pszFirst, const char* pszSecond) {
  if (pszOut == nullptr || nSize == 0) return;
  std::snprintf(pszOut, nSize, "%s%s", pszFirst != nullptr ? pszFirst : "", pszSecond != nullptr ? pszSecond : "");
}
