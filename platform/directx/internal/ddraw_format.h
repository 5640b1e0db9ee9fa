// Pixel formats of the DirectDraw stand-in's memory surfaces.
#pragma once

#include <cstdint>

struct TrFormat {
  uint32_t bpp;  // 8, 16, 24 or 32
  uint32_t rMask, gMask, bMask;

  uint32_t BytesPerPixel() const { return bpp <= 8 ? 1u : bpp / 8u; }
  // The bits that take part in colour-key compares (all bits for 8-bit indices).
  uint32_t ColorMask() const { return bpp <= 8 ? 0xFFu : (rMask | gMask | bMask); }
  bool Is565() const { return bpp == 16 && rMask == 0xF800u && gMask == 0x07E0u && bMask == 0x001Fu; }
  bool Is555() const { return bpp == 16 && rMask == 0x7C00u && gMask == 0x03E0u && bMask == 0x001Fu; }
  bool operator==(const TrFormat& o) const {
    return bpp == o.bpp && rMask == o.rMask && gMask == o.gMask && bMask == o.bMask;
  }
  bool operator!=(const TrFormat& o) const { return !(*this == o); }
};

// The default layout of a depth: 16 bits are 5-6-5 unless b555.
inline TrFormat TrDefaultFormat(uint32_t bpp, bool b555) {
  switch (bpp) {
    case 8: return TrFormat{8, 0, 0, 0};
    case 16: return b555 ? TrFormat{16, 0x7C00u, 0x03E0u, 0x001Fu} : TrFormat{16, 0xF800u, 0x07E0u, 0x001Fu};
    case 24: return TrFormat{24, 0xFF0000u, 0x00FF00u, 0x0000FFu};
    default: return TrFormat{32, 0xFF0000u, 0x00FF00u, 0x0000FFu};
  }
}
