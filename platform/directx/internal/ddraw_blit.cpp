/*
 * Moves, keys, stretches, fills and converts rows of pixels on the CPU. The bpp parameters count
 * bytes per pixel, whereas TrFormat::bpp counts bits. A keyed blit has two routes: TrKeyedCopy
 * tests the pixels on every call, while TrKeySpans::Build records the opaque runs once and Blit
 * then copies just those. Vector code does the bulk of a row and leaves the rest to narrower code,
 * with AVX2 chosen at run time. Callers clip beforehand, since nothing here checks a rectangle
 * against its surface.
 */
#include "directx/internal/ddraw_blit.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TR_HAVE_AVX2_PATH 1
#endif

namespace {

// Goes through memcpy because p may not be aligned for the pixel's size. Three-byte pixels are put
// together lowest byte first, the order in which WritePixel stores them.
inline uint32_t ReadPixel(const uint8_t* p, uint32_t bpp) {
  switch (bpp) {
    case 1: return p[0];
    case 2: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case 3: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    default: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

inline void WritePixel(uint8_t* p, uint32_t bpp, uint32_t v) {
  switch (bpp) {
    case 1: p[0] = uint8_t(v); break;
    case 2: {
      uint16_t w = uint16_t(v);
      std::memcpy(p, &w, 2);
      break;
    }
    case 3:
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
      p[2] = uint8_t(v >> 16);
      break;
    default: std::memcpy(p, &v, 4); break;
  }
}

// Runs of a sprite are short and of every length: copy them without a library call, in
// 16-byte moves with one overlapping move for the tail.
inline void CopyBytes(uint8_t* d, const uint8_t* s, size_t n) {
#if defined(__SSE2__)
  if (n >= 256) {
    std::memcpy(d, s, n);
    return;
  }
  if (n >= 16) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
    // For n = 20 the loop moves bytes 0 to 15 and this move bytes 4 to 19. It reads the source
    // after the loop has stored, so source and destination must not overlap.
    if (i < n)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16)));
    return;
  }
#else
  if (n >= 16) {
    std::memcpy(d, s, n);
    return;
  }
#endif
  // Two moves that meet or overlap cover every length from 8 to 15: for n = 11 they are bytes 0 to
  // 7 and 3 to 10.
  if (n >= 8) {
    uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + n - 8, 8);
    std::memcpy(d, &a, 8);
    std::memcpy(d + n - 8, &b, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else {
    for (size_t i = 0; i < n; ++i) d[i] = s[i];
  }
}

// Copies the pixels whose masked value differs from key, eight at a time and then singly for the
// last w % 8. The key must arrive already masked, or stray bits would keep it from ever matching.
void KeyedRow16(uint16_t* d, const uint16_t* s, int w, uint16_t key, uint16_t mask) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i vkey = _mm_set1_epi16(short(key));
  const __m128i vmask = _mm_set1_epi16(short(mask));
  for (; x + 8 <= w; x += 8) {
    __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    // A lane of m is all ones where the pixel is transparent. The byte mask has two bits per
    // pixel, so 0 means eight opaque pixels; just a mixed block needs the destination read and
    // merged.
    __m128i m = _mm_cmpeq_epi16(_mm_and_si128(vs, vmask), vkey);
    int bits = _mm_movemask_epi8(m);
    if (bits == 0xFFFF) continue;  // all transparent
    if (bits == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), vs);
      continue;
    }
    __m128i vd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_or_si128(_mm_and_si128(m, vd), _mm_andnot_si128(m, vs)));
  }
#endif
  for (; x < w; ++x)
    if ((s[x] & mask) != key) d[x] = s[x];
}

void KeyedRow32(uint32_t* d, const uint32_t* s, int w, uint32_t key, uint32_t mask) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i vkey = _mm_set1_epi32(int(key));
  const __m128i vmask = _mm_set1_epi32(int(mask));
  for (; x + 4 <= w; x += 4) {
    __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    __m128i m = _mm_cmpeq_epi32(_mm_and_si128(vs, vmask), vkey);
    int bits = _mm_movemask_epi8(m);
    if (bits == 0xFFFF) continue;
    if (bits == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), vs);
      continue;
    }
    __m128i vd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_or_si128(_mm_and_si128(m, vd), _mm_andnot_si128(m, vs)));
  }
#endif
  for (; x < w; ++x)
    if ((s[x] & mask) != key) d[x] = s[x];
}

// Brings one channel of v to eight bits. Five bits of value 22 become 176 after the shift, and 176
// >> 5 = 5 or-ed in gives 181. Narrower channels take more rounds. The mask's bits must be
// adjacent, as the shift comes from its lowest bit and the width from its bit count.
inline uint32_t Expand(uint32_t v, uint32_t mask) {
  // The format lacks this channel; it is caught here because __builtin_ctz is undefined for 0.
  if (mask == 0) return 0;
  int shift = __builtin_ctz(mask);
  int bits = __builtin_popcount(mask);
  v = (v & mask) >> shift;
  if (bits >= 8) return (v >> (bits - 8)) & 0xFF;
  // Replicate the top bits into the low ones so that full intensity stays 255.
  uint32_t out = v << (8 - bits);
  for (int have = bits; have < 8; have += bits) out |= out >> bits;
  return out & 0xFF;
}

#if defined(TR_HAVE_AVX2_PATH)
// Sixteen pixels at a time where the processor has AVX2 (checked at run time).
__attribute__((target("avx2"))) int Row565ToXrgbAvx2(uint32_t* dst, const uint16_t* s, int width) {
  const __m256i mr = _mm256_set1_epi16(short(0xF800)), mg = _mm256_set1_epi16(0x07E0), mb = _mm256_set1_epi16(0x001F);
  // The factors widen a channel where it lies: full red 0xF800 times 264 is 16760832, whose high
  // 16 bits are 255. Blue starts at bit 0, so it takes a low multiply and a shift.
  const __m256i kr = _mm256_set1_epi16(264), kg = _mm256_set1_epi16(8320), kb = _mm256_set1_epi16(33);
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
    __m256i r = _mm256_mulhi_epu16(_mm256_and_si256(p, mr), kr);
    __m256i g = _mm256_mulhi_epu16(_mm256_and_si256(p, mg), kg);
    __m256i b = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(p, mb), kb), 2);
    __m256i gb = _mm256_or_si256(_mm256_slli_epi16(g, 8), b);
    // Unpacking works within each 128-bit half, so lo holds pixels 0-3 and 8-11 and hi holds 4-7
    // and 12-15. The permutes below put them back in order. With gb under r, each result reads
    // 0x00RRGGBB.
    __m256i lo = _mm256_unpacklo_epi16(gb, r), hi = _mm256_unpackhi_epi16(gb, r);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  return x;
}

bool HasAvx2() {
  static const bool s_bAvx2 = __builtin_cpu_supports("avx2");
  return s_bAvx2;
}
#endif

}  // namespace

// Skips transparent pixels, then measures the opaque stretch and appends its pixels to m_Pixels
// without gaps. With two-byte pixels a row K A B K C, K being the key, gives the runs x=1 len=2
// pix=0 and x=4 len=1 pix=4. The result is a snapshot: after the image changes, Invalidate must be
// called, or Blit goes on drawing the old pixels.
void TrKeySpans::Build(const uint8_t* bits, long pitch, int width, int height, uint32_t bpp, uint32_t key,
                       uint32_t keyMask) {
  m_RowStart.assign(size_t(height) + 1, 0);
  m_Runs.clear();
  m_Pixels.clear();
  // The masked key is also what m_dwKey keeps, so IsValidFor has to be asked with a masked key.
  key &= keyMask;
  for (int y = 0; y < height; ++y) {
    m_RowStart[size_t(y)] = uint32_t(m_Runs.size());
    const uint8_t* row = bits + y * pitch;
    int x = 0;
    while (x < width) {
      while (x < width && (ReadPixel(row + size_t(x) * bpp, bpp) & keyMask) == key) ++x;
      int start = x;
      while (x < width && (ReadPixel(row + size_t(x) * bpp, bpp) & keyMask) != key) ++x;
      if (x > start) {
        m_Runs.push_back(Run{uint16_t(start), uint16_t(x - start), uint32_t(m_Pixels.size())});
        m_Pixels.insert(m_Pixels.end(), row + size_t(start) * bpp, row + size_t(x) * bpp);
      }
    }
  }
  // Closing entry, so that the last row's runs also end at m_RowStart[y + 1]; a row without opaque
  // pixels has both entries equal.
  m_RowStart[size_t(height)] = uint32_t(m_Runs.size());
  m_dwKey = key;
  m_nWidth = width;
  m_bValid = true;
}

namespace {

// The runs of rows sy..sy+h-1 clipped to [sx, sx+w), copied with the given run copier.
template <void (*Copy)(uint8_t*, const uint8_t*, size_t)>
__attribute__((always_inline)) inline void BlitRuns(const TrKeySpans::Run* runs, const uint32_t* rowStart, bool bWholeRows, const uint8_t* pixels,
                     uint32_t bpp, int sx, int sy, int w, int h, uint8_t* dst, long dstPitch) {
  const int right = sx + w;
  for (int r = 0; r < h; ++r) {
    const int y = sy + r;
    // Moved left by sx so that a run's own column serves as the index: with sx = 10, a run at x =
    // 12 lands two pixels into the destination row.
    uint8_t* drow = dst + r * dstPitch - size_t(sx) * bpp;
    const TrKeySpans::Run* run = runs + rowStart[y];
    const TrKeySpans::Run* end = runs + rowStart[y + 1];
    if (bWholeRows) {
      for (; run < end; ++run) {
        Copy(drow + size_t(run->x) * bpp, pixels + run->pix, size_t(run->len) * bpp);
      }
      continue;
    }
    for (; run < end; ++run) {
      int x0 = run->x;
      // Build stores runs in rising x order, so nothing after this one can be visible.
      if (x0 >= right) break;
      int x1 = x0 + run->len;
      if (x1 <= sx) continue;
      if (x0 < sx) x0 = sx;
      if (x1 > right) x1 = right;
      // Cutting the left end also moves the read position. For a run at x = 5 of length 10 and
      // visible columns 8 to 11, the copy starts 3 pixels into the run and takes 4.
      Copy(drow + size_t(x0) * bpp, pixels + run->pix + size_t(x0 - run->x) * bpp, size_t(x1 - x0) * bpp);
    }
  }
}

void BlitRunsBase(const TrKeySpans::Run* runs, const uint32_t* rowStart, bool bWholeRows, const uint8_t* pixels,
                  uint32_t bpp, int sx, int sy, int w, int h, uint8_t* dst, long dstPitch) {
  BlitRuns<CopyBytes>(runs, rowStart, bWholeRows, pixels, bpp, sx, sy, w, h, dst, dstPitch);
}

#if defined(TR_HAVE_AVX2_PATH)
__attribute__((target("avx2"))) inline void CopyBytesAvx2(uint8_t* d, const uint8_t* s, size_t n) {
  if (n >= 64) {
    // One unaligned move for the head, then moves to 32-byte aligned destinations, then an
    // overlapping move for the tail.
    const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + n - 32));
    // Offset of the next 32-byte boundary: a d that is 5 past one gives 27, which the head move
    // already reaches, so no gap is left. An aligned d gives 32, since the head has written that
    // block. The aligned store in the loop faults on other addresses.
    size_t i = 32 - (reinterpret_cast<uintptr_t>(d) & 31);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), head);
    for (; i + 32 <= n; i += 32)
      _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 32), tail);
  } else if (n >= 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + n - 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 32), b);
  } else if (n >= 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16), b);
  } else {
    CopyBytes(d, s, n);
  }
}

// The run walk is inlined here so that the AVX2 copier is inlined into it as well.
__attribute__((target("avx2"))) void BlitRunsAvx2(const TrKeySpans::Run* runs, const uint32_t* rowStart,
                                                  bool bWholeRows, const uint8_t* pixels, uint32_t bpp, int sx,
                                                  int sy, int w, int h, uint8_t* dst, long dstPitch) {
  BlitRuns<CopyBytesAvx2>(runs, rowStart, bWholeRows, pixels, bpp, sx, sy, w, h, dst, dstPitch);
}
#endif

}  // namespace

// Draws from the data Build left behind without looking at the image again. bpp must be the value
// given to Build, and the rectangle must lie inside that image, because row numbers index
// m_RowStart directly.
void TrKeySpans::Blit(uint32_t bpp, int sx, int sy, int w, int h, uint8_t* dst, long dstPitch) const {
  const bool bWholeRows = sx == 0 && w == m_nWidth;
#if defined(TR_HAVE_AVX2_PATH)
  if (HasAvx2()) {
    BlitRunsAvx2(m_Runs.data(), m_RowStart.data(), bWholeRows, m_Pixels.data(), bpp, sx, sy, w, h, dst, dstPitch);
    return;
  }
#endif
  BlitRunsBase(m_Runs.data(), m_RowStart.data(), bWholeRows, m_Pixels.data(), bpp, sx, sy, w, h, dst, dstPitch);
}

void TrCopyPixels(const TrPixels& dst, const uint8_t* src, long srcPitch, uint32_t bpp) {
  const size_t rowBytes = size_t(dst.width) * bpp;
  if (dst.height <= 0 || rowBytes == 0) return;
  // Same memory with the destination lower down: walk the rows bottom-up.
  if (dst.bits > src && dst.bits < src + dst.height * srcPitch) {
    // Top-down would overwrite rows not yet read: with a shift of one row, writing destination row
    // 0 destroys source row 1. memmove covers overlap within a row, as in a sideways shift.
    for (int y = dst.height - 1; y >= 0; --y) std::memmove(dst.bits + y * dst.pitch, src + y * srcPitch, rowBytes);
    return;
  }
  const size_t total = rowBytes * size_t(dst.height);
  // One memcpy will do just when rows have no bytes between them and the blocks are disjoint; with
  // a larger pitch it would also overwrite what lies beside the rectangle.
  if (long(rowBytes) == dst.pitch && dst.pitch == srcPitch && (dst.bits + total <= src || src + total <= dst.bits)) {
    std::memcpy(dst.bits, src, total);
    return;
  }
  for (int y = 0; y < dst.height; ++y) std::memmove(dst.bits + y * dst.pitch, src + y * srcPitch, rowBytes);
}

void TrKeyedCopy(const TrPixels& dst, const uint8_t* src, long srcPitch, uint32_t bpp, uint32_t key, uint32_t keyMask) {
  key &= keyMask;
  for (int y = 0; y < dst.height; ++y) {
    const uint8_t* s = src + y * srcPitch;
    uint8_t* d = dst.bits + y * dst.pitch;
    if (bpp == 2) {
      KeyedRow16(reinterpret_cast<uint16_t*>(d), reinterpret_cast<const uint16_t*>(s), dst.width, uint16_t(key),
                 uint16_t(keyMask));
    } else if (bpp == 4) {
      KeyedRow32(reinterpret_cast<uint32_t*>(d), reinterpret_cast<const uint32_t*>(s), dst.width, key, keyMask);
    } else {
      for (int x = 0; x < dst.width; ++x) {
        uint32_t v = ReadPixel(s + size_t(x) * bpp, bpp);
        if ((v & keyMask) != key) WritePixel(d + size_t(x) * bpp, bpp, v);
      }
    }
  }
}

void TrGeneralBlit(const TrPixels& dst, const uint8_t* src, long srcPitch, int sw, int sh, uint32_t bpp, bool mirrorLR,
                   bool mirrorUD, bool keyed, uint32_t key, uint32_t keyMask) {
  if (dst.width <= 0 || dst.height <= 0 || sw <= 0 || sh <= 0) return;
  key &= keyMask;
  std::vector<int> columns(size_t(dst.width));
  for (int x = 0; x < dst.width; ++x) {
    // Rounded down, so it stays below sw. Four source columns on eight destination ones give 0 0 1
    // 1 2 2 3 3, mirrored 3 3 2 2 1 1 0 0. The product is formed in 64 bits so that it cannot
    // overflow an int.
    int sx = int((long long)x * sw / dst.width);
    columns[size_t(x)] = mirrorLR ? sw - 1 - sx : sx;
  }
  for (int y = 0; y < dst.height; ++y) {
    int sy = int((long long)y * sh / dst.height);
    if (mirrorUD) sy = sh - 1 - sy;
    const uint8_t* s = src + sy * srcPitch;
    uint8_t* d = dst.bits + y * dst.pitch;
    for (int x = 0; x < dst.width; ++x) {
      uint32_t v = ReadPixel(s + size_t(columns[size_t(x)]) * bpp, bpp);
      if (keyed && (v & keyMask) == key) continue;
      WritePixel(d + size_t(x) * bpp, bpp, v);
    }
  }
}

// Writes exactly width pixels in each row, so bytes beyond them up to the next row keep their
// contents. A size other than 1, 2 or 4 is treated as three bytes.
void TrFillPixels(const TrPixels& dst, uint32_t bpp, uint32_t color) {
  if (dst.width <= 0 || dst.height <= 0) return;
  for (int y = 0; y < dst.height; ++y) {
    uint8_t* d = dst.bits + y * dst.pitch;
    switch (bpp) {
      case 1: std::memset(d, int(color & 0xFF), size_t(dst.width)); break;
      case 2: std::fill_n(reinterpret_cast<uint16_t*>(d), dst.width, uint16_t(color)); break;
      case 4: std::fill_n(reinterpret_cast<uint32_t*>(d), dst.width, color); break;
      default:
        for (int x = 0; x < dst.width; ++x) WritePixel(d + size_t(x) * 3, 3, color);
        break;
    }
  }
}

// For 5-6-5 the stages share x, each going on where the one before stopped: with AVX2 a row of 29
// pixels is done as 16, 8 and 5. Other layouts go pixel by pixel through the palette or Expand.
void TrRowToXrgb(uint32_t* dst, const uint8_t* src, int width, const TrFormat& fmt, const uint32_t* palette) {
  // The channels already lie in the right place. The top byte is carried over as it is, whereas
  // the 5-6-5 and mask paths leave it zero.
  if (fmt.bpp == 32 && fmt.rMask == 0xFF0000u && fmt.gMask == 0xFF00u && fmt.bMask == 0xFFu) {
    std::memcpy(dst, src, size_t(width) * 4);
    return;
  }
  int x = 0;
  if (fmt.Is565()) {
    const uint16_t* s = reinterpret_cast<const uint16_t*>(src);
#if defined(TR_HAVE_AVX2_PATH)
    if (HasAvx2()) x = Row565ToXrgbAvx2(dst, s, width);
#endif
#if defined(__SSE2__)
    // Replicating the top bits is a multiply: (v5 * 33) >> 2 and (v6 * 65) >> 4, taken from the
    // channel in place with a high-half multiply.
    const __m128i mr = _mm_set1_epi16(short(0xF800)), mg = _mm_set1_epi16(0x07E0), mb = _mm_set1_epi16(0x001F);
    const __m128i kr = _mm_set1_epi16(264), kg = _mm_set1_epi16(8320), kb = _mm_set1_epi16(33);
    for (; x + 8 <= width; x += 8) {
      __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
      __m128i r = _mm_mulhi_epu16(_mm_and_si128(p, mr), kr);
      __m128i g = _mm_mulhi_epu16(_mm_and_si128(p, mg), kg);
      __m128i b = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(p, mb), kb), 2);
      __m128i gb = _mm_or_si128(_mm_slli_epi16(g, 8), b);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_unpacklo_epi16(gb, r));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 4), _mm_unpackhi_epi16(gb, r));
    }
#endif
    for (; x < width; ++x) {
      uint32_t p = s[x];
      uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
      // Agrees with the multiplies above, so no seam shows where the vector part ends: 16 gives
      // 128 | 4 = 132, as does (16 * 33) >> 2.
      dst[x] = (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
    }
    return;
  }
  const uint32_t bpp = fmt.BytesPerPixel();
  for (; x < width; ++x) {
    uint32_t v = ReadPixel(src + size_t(x) * bpp, bpp);
    if (fmt.bpp == 8) {
      // Without a palette the index is shown as grey, 0x80 becoming 0x808080.
      dst[x] = palette ? palette[v & 0xFF] : (v << 16) | (v << 8) | v;
    } else {
      dst[x] = (Expand(v, fmt.rMask) << 16) | (Expand(v, fmt.gMask) << 8) | Expand(v, fmt.bMask);
    }
  }
}
