// Pixel kernels of the DirectDraw stand-in: copies, colour-keyed copies (plain and by precomputed
// opaque spans), mirrored and stretched blits, colour fills and the conversion to XRGB8888.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "directx/internal/ddraw_format.h"

// A rectangle of pixels in memory.
struct TrPixels {
  uint8_t* bits;  // top-left pixel of the rectangle
  long pitch;     // bytes per row
  int width, height;
};

// Runs of pixels that differ from the colour key, row by row: the source of a keyed blit that is
// used again and again is walked once, and later blits copy only the opaque runs.
class TrKeySpans {
public:
  struct Run {
    uint16_t x, len;
    uint32_t pix;  // byte offset of the run's pixels in the packed copy
  };
  bool IsValidFor(uint32_t key) const { return m_bValid && m_dwKey == key; }
  void Invalidate() { m_bValid = false; }
  void Build(const uint8_t* bits, long pitch, int width, int height, uint32_t bytesPerPixel, uint32_t key,
             uint32_t keyMask);
  // Copies the opaque runs of the source rectangle (sx, sy, w, h) to dst, from the packed copy of
  // the opaque pixels taken by Build (so reads skip the transparent ones entirely).
  void Blit(uint32_t bytesPerPixel, int sx, int sy, int w, int h, uint8_t* dst, long dstPitch) const;

private:
  bool m_bValid = false;
  uint32_t m_dwKey = 0;
  int m_nWidth = 0;
  std::vector<uint32_t> m_RowStart;  // height + 1 entries into m_Runs
  std::vector<Run> m_Runs;
  std::vector<uint8_t> m_Pixels;
};

// Plain copy of w x h pixels; rows may overlap (the same surface): moved in a safe order.
void TrCopyPixels(const TrPixels& dst, const uint8_t* src, long srcPitch, uint32_t bytesPerPixel);
// Copy that leaves the destination where the source equals the key (compared under keyMask).
void TrKeyedCopy(const TrPixels& dst, const uint8_t* src, long srcPitch, uint32_t bytesPerPixel, uint32_t key,
                 uint32_t keyMask);
// General blit: the source rectangle (sw x sh) onto the destination rectangle with nearest-pixel
// stretching, optional mirroring and optional key. Source and destination must not overlap.
void TrGeneralBlit(const TrPixels& dst, const uint8_t* src, long srcPitch, int sw, int sh, uint32_t bytesPerPixel,
                   bool mirrorLR, bool mirrorUD, bool keyed, uint32_t key, uint32_t keyMask);
void TrFillPixels(const TrPixels& dst, uint32_t bytesPerPixel, uint32_t color);
// One row of the display image as XRGB8888.
void TrRowToXrgb(uint32_t* dst, const uint8_t* src, int width, const TrFormat& fmt, const uint32_t* palette);
