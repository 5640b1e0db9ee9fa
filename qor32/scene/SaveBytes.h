#pragma once

#include <cstdint>
#include <cstring>

#include "app/LittleEndian.h"
#include "win32/windows.h"

// Saved-game records are runs of little-endian 32-bit words (and 64-bit IEEE doubles) at a
// moving position; every writer and reader returns the position behind what it handled.
// A record of nBytes lies whole inside [p, pEnd); both ends must be known.
inline bool SaveRecordFits(const BYTE* p, const BYTE* pEnd, size_t nBytes) {
  return p != nullptr && pEnd != nullptr && p <= pEnd && size_t(pEnd - p) >= nBytes;
}
inline BYTE* PutU32(BYTE* p, DWORD v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
  p[2] = BYTE(v >> 16);
  p[3] = BYTE(v >> 24);
  return p + 4;
}
inline BYTE* PutI32(BYTE* p, int v) { return PutU32(p, DWORD(v)); }
inline const BYTE* GetU32(const BYTE* p, DWORD* pv) {
  *pv = LeU32(p);
  return p + 4;
}
inline const BYTE* GetI32(const BYTE* p, int* pv) {
  DWORD v;
  p = GetU32(p, &v);
  *pv = int(v);
  return p;
}
inline BYTE* PutF64(BYTE* p, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  p = PutU32(p, DWORD(v));
  return PutU32(p, DWORD(v >> 32));
}
inline const BYTE* GetF64(const BYTE* p, double* pd) {
  DWORD lo, hi;
  p = GetU32(p, &lo);
  p = GetU32(p, &hi);
  uint64_t v = uint64_t(hi) << 32 | lo;
  std::memcpy(pd, &v, 8);
  return p;
}
