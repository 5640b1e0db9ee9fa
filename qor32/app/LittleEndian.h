// Little-endian fields of the stored formats (archives, pictures, sounds, animations), read from
// bytes of any alignment.
#pragma once

#include "win32/windows.h"

inline WORD LeU16(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }
inline DWORD LeU32(const BYTE* p) {
  return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}
inline short LeI16(const BYTE* p) { return short(LeU16(p)); }
inline LONG LeI32(const BYTE* p) { return LONG(LeU32(p)); }
