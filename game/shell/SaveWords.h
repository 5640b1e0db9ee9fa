#pragma once

#include "win32/windows.h"

// Saved-game records are runs of 32-bit little-endian words.
inline BYTE* PutSaveWord(BYTE* p, DWORD dw) {
  p[0] = (BYTE)dw;
  p[1] = (BYTE)(dw >> 8);
  p[2] = (BYTE)(dw >> 16);
  p[3] = (BYTE)(dw >> 24);
  return p + 4;
}

inline const BYTE* GetSaveWord(const BYTE* p, DWORD* pdw) {
  *pdw = (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
  return p + 4;
}
