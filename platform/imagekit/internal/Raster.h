// The pixel store behind CxImage and the codecs' common output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagekit/imagekit.h"

namespace imagekit {

// True when a picture of w x h pixels may be allocated.
bool SizeAllowed(uint64_t width, uint64_t height);

// Row bytes of a DIB row: padded to a multiple of 4.
inline uint32_t DibStride(uint32_t width, uint32_t bpp) { return ((width * bpp + 31) / 32) * 4; }

struct Raster {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bpp = 0;     // 8 (palette indices) or 24 (blue, green, red)
  uint32_t stride = 0;  // bytes per stored row
  std::vector<uint8_t> bits;  // rows bottom-up
  std::array<RGBQUAD, 256> palette{};
  uint32_t numColors = 0;

  // Zero-filled pixels; false (and the raster left empty) when the size is refused or memory
  // is short.
  bool Allocate(uint32_t w, uint32_t h, uint32_t depth);
  void Clear();

  // Row y counted from the top of the picture.
  uint8_t* RowFromTop(uint32_t y) { return bits.data() + size_t(height - 1 - y) * stride; }
  const uint8_t* RowFromTop(uint32_t y) const { return bits.data() + size_t(height - 1 - y) * stride; }

  void SetGreyPalette();
  // Colour of pixel (x, y from the top); no bounds test.
  RGBQUAD ColorAt(uint32_t x, uint32_t y) const;
};

// Logs "not implemented" for a feature once per process.
void LogNotImplemented(const char* what);

}  // namespace imagekit
