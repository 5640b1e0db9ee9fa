// Pixel-level operations of CDirSurf: conversions, translucent blits, darkening, palettes and the
// PCX run-length decoders.
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/PixelFormat.h"

namespace {

// Right and bottom are exclusive, so an edge equal to the bound still fits. Reversed edges are not
// detected here, so callers test the order or the size of the rectangle themselves.
bool RectInside(const RECT& r, const RECT& bounds) {
  return r.left >= 0 && r.top >= 0 && r.right <= bounds.right && r.bottom <= bounds.bottom;
}

// Shifts of the three 5-bit channels of a 16-bit pixel: on 5-6-5 green's top five bits.
struct Channels16 {
  int r, g, b;
};

// When green starts at bit 5 of a 5-6-5 pixel the shift becomes 6. The lowest green bit is skipped
// and the same mask of 31 serves all three channels.
Channels16 DisplayChannels16() {
  return Channels16{g_nRedShift, g_nGreenShift + (IsDisplay555() ? 0 : 1), g_nBlueShift};
}

// The weight a runs from 0 to 32 and belongs to the destination; the source gets 32 - a. Table
// entries are already shifted into place, so they are only OR-ed. For channel values d=10, s=30
// and a=16 the blend is (10*16 + 30*16) / 32 = 20.
inline uint16_t Blend16(uint16_t d, uint16_t s, int a, const Channels16& c) {
  return uint16_t(g_RedBlend[a][(d >> c.r) & 31][(s >> c.r) & 31] | g_GreenBlend[a][(d >> c.g) & 31][(s >> c.g) & 31] |
                  g_BlueBlend[a][(d >> c.b) & 31][(s >> c.b) & 31]);
}

// One row of the 16-bit blend; the same integers as the tables, eight pixels at a time.
void BlendRow16(uint16_t* d, const uint16_t* s, int n, int a, bool bKeyed, DWORD dwKey, const Channels16& c) {
  int x = 0;
  // A key above 0xFFFF can match no 16-bit pixel. Without this test the narrowing to short below
  // would turn 0xFFFFFFFF into 0xFFFF and wrongly skip pixels of that value.
  const bool bKeyFits = dwKey <= 0xFFFF;
#if defined(__SSE2__)
  // Both weights add up to 32, so a channel sum is at most 31 * 32 = 992 and fits a 16-bit lane
  // before the shift by 5.
  const __m128i va = _mm_set1_epi16(short(a));
  const __m128i vb = _mm_set1_epi16(short(32 - a));
  const __m128i m5 = _mm_set1_epi16(31);
  const __m128i sr = _mm_cvtsi32_si128(c.r), sg = _mm_cvtsi32_si128(c.g), sb = _mm_cvtsi32_si128(c.b);
  const __m128i vkey = _mm_set1_epi16(short(dwKey));
  const bool bTestKey = bKeyed && bKeyFits;
  for (; x + 8 <= n; x += 8) {
    __m128i vd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
    __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    __m128i dr = _mm_and_si128(_mm_srl_epi16(vd, sr), m5), sr5 = _mm_and_si128(_mm_srl_epi16(vs, sr), m5);
    __m128i dg = _mm_and_si128(_mm_srl_epi16(vd, sg), m5), sg5 = _mm_and_si128(_mm_srl_epi16(vs, sg), m5);
    __m128i db = _mm_and_si128(_mm_srl_epi16(vd, sb), m5), sb5 = _mm_and_si128(_mm_srl_epi16(vs, sb), m5);
    __m128i r = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(dr, va), _mm_mullo_epi16(sr5, vb)), 5);
    __m128i g = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(dg, va), _mm_mullo_epi16(sg5, vb)), 5);
    __m128i b = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(db, va), _mm_mullo_epi16(sb5, vb)), 5);
    __m128i out = _mm_or_si128(_mm_or_si128(_mm_sll_epi16(r, sr), _mm_sll_epi16(g, sg)), _mm_sll_epi16(b, sb));
    if (bTestKey) {
      // The mask is all ones where the source equals the key. Those lanes take the old destination
      // and the others take the blend, since a vector store cannot skip single pixels.
      __m128i m = _mm_cmpeq_epi16(vs, vkey);
      out = _mm_or_si128(_mm_and_si128(m, vd), _mm_andnot_si128(m, out));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), out);
  }
#endif
  // Finishes what the vector loop left: a row of 20 pixels has 16 done above and 4 here. Without
  // SSE2 the whole row is done here.
  for (; x < n; ++x) {
    if (bKeyed && bKeyFits && s[x] == dwKey) continue;
    d[x] = Blend16(d[x], s[x], a, c);
  }
}

// One row of the 32-bit blend: each colour byte (s*(255-L) + d*(L+1))/256, the fourth byte kept.
void BlendRow32(uint32_t* d, const uint32_t* s, int n, DWORD dwLevel, bool bKeyed, DWORD dwKey) {
  int x = 0;
  // Only the three colour bytes take part in the key test, so whatever the source holds in its
  // fourth byte cannot spoil a match.
  const uint32_t key24 = dwKey & 0xFFFFFFu;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // The weights add up to 256, so a sum is at most 255 * 256 = 65280. It fits an unsigned 16-bit
  // lane, which is why the later shift must be the logical one. At level 127 both weights are 128,
  // and s=200 over d=100 gives 150.
  const __m128i ws = _mm_set1_epi16(short(255 - dwLevel));
  const __m128i wd = _mm_set1_epi16(short(dwLevel + 1));
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  const __m128i vkey = _mm_set1_epi32(int(key24));
  for (; x + 4 <= n; x += 4) {
    __m128i vd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
    __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(vs, zero), ws),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(vd, zero), wd));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(vs, zero), ws),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(vd, zero), wd));
    __m128i out = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
    // The blend also ran over the fourth byte, so that byte is put back from the destination here.
    out = _mm_or_si128(_mm_and_si128(out, colour), _mm_andnot_si128(colour, vd));
    if (bKeyed) {
      __m128i m = _mm_cmpeq_epi32(_mm_and_si128(vs, colour), vkey);
      out = _mm_or_si128(_mm_and_si128(m, vd), _mm_andnot_si128(m, out));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), out);
  }
#endif
  for (; x < n; ++x) {
    uint32_t sp = s[x], dp = d[x];
    if (bKeyed && (sp & 0xFFFFFFu) == key24) continue;
    uint32_t out = dp & 0xFF000000u;
    for (int k = 0; k < 24; k += 8) {
      uint32_t sb = (sp >> k) & 0xFF, db = (dp >> k) & 0xFF;
      out |= ((sb * (255 - dwLevel) + db * (dwLevel + 1)) >> 8) << k;
    }
    d[x] = out;
  }
}

// Same weights as the 32-bit row, but byte by byte because a pixel is three bytes wide. The key's
// lowest byte is compared with the first byte in memory.
void BlendRow24(BYTE* d, const BYTE* s, int n, DWORD dwLevel, bool bKeyed, DWORD dwKey) {
  const BYTE k0 = BYTE(dwKey), k1 = BYTE(dwKey >> 8), k2 = BYTE(dwKey >> 16);
  for (int x = 0; x < n; ++x, d += 3, s += 3) {
    if (bKeyed && s[0] == k0 && s[1] == k1 && s[2] == k2) continue;
    for (int k = 0; k < 3; ++k) d[k] = BYTE((s[k] * (255 - dwLevel) + d[k] * (dwLevel + 1)) >> 8);
  }
}

// PCX run-length reader bounded by the data's end.
class CRleReader {
public:
  // Null data gives an empty range, so the first Next reports the end without reading anything.
  CRleReader(const BYTE* pData, DWORD dwSize) : m_p(pData), m_pEnd(pData ? pData + dwSize : pData) {}
  // A byte below 0xC0 stands for itself. From 0xC0 up its low six bits are a repeat count for the
  // byte that follows, so C3 07 yields 7 three times. The rest of a run is kept between calls and
  // may therefore cross the end of a row or a colour plane.
  bool Next(BYTE* pValue) {
    while (m_nRun == 0) {
      if (m_p >= m_pEnd) return false;
      BYTE b = *m_p++;
      if (b < 0xC0) {
        *pValue = b;
        return true;
      }
      // A run header with no value byte after it counts as the end of the data.
      if (m_p >= m_pEnd) return false;
      // The count may be 0 (header 0xC0). The loop then goes on to the next code instead of
      // returning a value, and m_nRun never drops below zero.
      m_nRun = b & 0x3F;
      m_bValue = *m_p++;
    }
    --m_nRun;
    *pValue = m_bValue;
    return true;
  }

private:
  const BYTE* m_p;
  const BYTE* m_pEnd;
  int m_nRun = 0;
  BYTE m_bValue = 0;
};

}  // namespace

// Fills the whole surface from a picture of the same width and height. Depths, palette and source
// size are all checked before the lock, so a refused call leaves the pixels untouched.
bool CDirSurf::CopyPixels(const BYTE* pSrc, DWORD dwSrcDepth, const PALETTEENTRY* pPalette, int nRowOrder,
                          DWORD dwSrcSize) {
  if (!pSrc || !m_pSurface) return false;
  const DWORD dwDst = m_dwDepth;
  const bool bEqual = dwSrcDepth == dwDst;
  const bool bKnown = bEqual || (dwSrcDepth == 8 && (dwDst == 16 || dwDst == 24 || dwDst == 32)) ||
                      (dwSrcDepth == 24 && (dwDst == 16 || dwDst == 32 || dwDst == 8));
  if (!bKnown) return false;
  // An 8-bit source needs a palette even when the surface is 8-bit too and its indices are merely
  // copied.
  if (dwSrcDepth == 8 && !pPalette) return false;
  if (dwSrcDepth == 24 && dwDst == 8 && !pPalette) return false;
  const int nWidth = m_Rect.right, nHeight = m_Rect.bottom;
  if (nWidth <= 0 || nHeight <= 0) return false;
  const DWORD dwSrcBpp = dwSrcDepth <= 8 ? 1 : dwSrcDepth / 8;
  // The arithmetic is 64-bit so that a large width, height or stride cannot wrap and slip past the
  // size test. A stride shorter than one row of pixels is refused.
  const unsigned long long stride = m_dwSrcStride ? m_dwSrcStride : (unsigned long long)nWidth * dwSrcBpp;
  if (stride < (unsigned long long)nWidth * dwSrcBpp) return false;
  // The last row needs only its pixels, not its padding.
  const unsigned long long need = stride * (nHeight - 1) + (unsigned long long)nWidth * dwSrcBpp;
  // For 3 pixels of 24 bits, 2 rows and a stride of 12, need is 12 + 9 = 21 bytes, not 24.
  if (need > dwSrcSize) return false;

  bool bCopy = false;
  LONG lPitch = 0;
  BYTE* pBits = LockTarget(&bCopy, &lPitch);
  if (!pBits) return false;

  uint16_t table[256];
  // Each palette entry is converted once, so the pixel loop only looks up. With a red loss of 3
  // and a red shift of 11, red 200 becomes 25 and then 0xC800.
  if (dwSrcDepth == 8 && dwDst == 16) {
    for (int i = 0; i < 256; ++i)
      table[i] = uint16_t(((pPalette[i].peRed >> g_nRedLoss) << g_nRedShift) |
                          ((pPalette[i].peGreen >> g_nGreenLoss) << g_nGreenShift) | (pPalette[i].peBlue >> g_nBlueLoss));
  }
  // DIB rows (bottom-up) keep blue first; packed rows keep red first.
  const bool bBgr = nRowOrder == DIRSURF_ROWS_BOTTOMUP;
  for (int y = 0; y < nHeight; ++y) {
    // Bottom-up sources are read from their last stored row: with 100 rows, y = 0 reads row 99.
    // The surface itself is always written from the top.
    const BYTE* s = pSrc + (nRowOrder == DIRSURF_ROWS_BOTTOMUP ? nHeight - 1 - y : y) * stride;
    BYTE* d = pBits + y * lPitch;
    if (bEqual) {
      // Equal depths are copied byte for byte, so the source must already have the surface's
      // channel layout; nRowOrder then changes only the order of the rows.
      std::memcpy(d, s, m_dwRowBytes);
      continue;
    }
    for (int x = 0; x < nWidth; ++x) {
      if (dwSrcDepth == 8) {
        const PALETTEENTRY& e = pPalette[s[x]];
        if (dwDst == 16) {
          reinterpret_cast<uint16_t*>(d)[x] = table[s[x]];
        } else {
          BYTE* p = d + x * m_dwBytesPerPixel;
          p[0] = e.peBlue;
          p[1] = e.peGreen;
          p[2] = e.peRed;
          if (dwDst == 32) p[3] = 0;
        }
      } else {
        const BYTE* p = s + x * 3;
        const int r = bBgr ? p[2] : p[0], g = p[1], b = bBgr ? p[0] : p[2];
        if (dwDst == 16) {
          // Blue is placed with its loss only: the displays met keep it in the lowest bits.
          reinterpret_cast<uint16_t*>(d)[x] =
              uint16_t(((r >> g_nRedLoss) << g_nRedShift) | ((g >> g_nGreenLoss) << g_nGreenShift) | (b >> g_nBlueLoss));
        } else if (dwDst == 32) {
          BYTE* q = d + x * 4;
          q[0] = BYTE(b);
          q[1] = BYTE(g);
          q[2] = BYTE(r);
          q[3] = 0;
        } else {
          // This searches up to 256 entries for each pixel, which makes 24-bit to 8-bit the
          // slowest conversion here.
          d[x] = BYTE(NearestPaletteIndex(pPalette, r, g, b));
        }
      }
    }
  }
  UnlockTarget(bCopy);
  // The surface still shows the old picture until the copy is pushed into it. The unlock comes
  // first because DirectDraw refuses to blit a locked surface.
  if (bCopy) SyncCopy(nullptr);
  return true;
}

// dwLevel is the share of the destination that stays: 0 draws the source opaque and 255 draws
// nothing. Rectangles are clipped nowhere; on the blending path one that does not fit makes the
// call do nothing.
void CDirSurf::BltFastTranslucent(LPRECT pDestRect, CDirSurf* pSrc, LPRECT pSrcRect, DWORD dwLevel) {
  if (!pSrc || !m_pSurface || !pSrc->m_pSurface) return;
  const bool b16 = m_dwDepth == 16;
  // The 16-bit blend has only 32 steps, so its levels from 248 up count as invisible and those
  // below 8 as opaque. Levels 8 to 247 remain, giving weights 1 to 31.
  if (dwLevel >= 255 || (b16 && dwLevel >= 248)) return;
  RECT d = pDestRect ? *pDestRect : m_Rect;
  RECT s = pSrcRect ? *pSrcRect : pSrc->m_Rect;

  if (dwLevel == 0 || (b16 && dwLevel < 8)) {
    const DWORD dwTrans = DDBLTFAST_WAIT | (pSrc->m_dwColorKeySet ? DDBLTFAST_SRCCOLORKEY : 0);
    // The copy and the surface each get the same blit, so they stay equal without a SyncCopy.
    if (UsesCopy()) BltFastToCopy(DWORD(d.left), DWORD(d.top), pSrc, &s, dwTrans);
    BltFast(DWORD(d.left), DWORD(d.top), pSrc, &s, dwTrans);
    return;
  }

  const int nWidth = d.right - d.left, nHeight = d.bottom - d.top;
  // There is no stretching: both rectangles must have the same size, and an empty one ends the
  // call.
  if (nWidth <= 0 || nHeight <= 0 || nWidth != s.right - s.left || nHeight != s.bottom - s.top) return;
  // The row functions write straight into locked memory without bounds checks, so both rectangles
  // must lie inside their surfaces.
  if (!RectInside(d, m_Rect) || !RectInside(s, pSrc->m_Rect)) return;
  if (m_dwDepth != 16 && m_dwDepth != 24 && m_dwDepth != 32) return;
  if (pSrc->m_dwDepth != m_dwDepth) return;
  if (b16 && !IsDisplay555() && !IsDisplay565()) return;

  // NOTE: rows are blended in place in the locked pixels, not through fixed scratch rows, so
  // no width can run past a buffer.
  bool bCopy = false, bSrcCopy = false;
  LONG lPitch = 0, lSrcPitch = 0;
  BYTE* pDst = LockTarget(&bCopy, &lPitch);
  if (!pDst) return;
  // When a surface is drawn onto itself the one lock serves both sides, because a second lock of
  // the same pixels would fail. The pitch is shared for the same reason.
  BYTE* pSrcBits = pSrc == this ? pDst : pSrc->LockSource(&bSrcCopy, &lSrcPitch);
  if (pSrc == this) lSrcPitch = lPitch;
  if (!pSrcBits) {
    UnlockTarget(bCopy);
    return;
  }
  const bool bKeyed = pSrc->m_dwColorKeySet != 0;
  const DWORD dwKey = pSrc->m_dwColorKey;
  const DWORD bpp = m_dwBytesPerPixel;
  const Channels16 c = DisplayChannels16();
  // Turns the level into 32nds: level 127 gives 128 / 8 = 16, an even mix.
  const int a = int(dwLevel + 1) / 8;
  for (int y = 0; y < nHeight; ++y) {
    // The pitch is in bytes, so only the horizontal offset is multiplied by the pixel size.
    BYTE* dr = pDst + (d.top + y) * lPitch + d.left * bpp;
    const BYTE* sr = pSrcBits + (s.top + y) * lSrcPitch + s.left * bpp;
    if (b16)
      BlendRow16(reinterpret_cast<uint16_t*>(dr), reinterpret_cast<const uint16_t*>(sr), nWidth, a, bKeyed, dwKey, c);
    else if (bpp == 4)
      BlendRow32(reinterpret_cast<uint32_t*>(dr), reinterpret_cast<const uint32_t*>(sr), nWidth, dwLevel, bKeyed, dwKey);
    else
      BlendRow24(dr, sr, nWidth, dwLevel, bKeyed, dwKey);
  }
  // The source is unlocked only if it had its own lock, and bSrcCopy tells which of its two
  // surfaces that was.
  if (pSrc != this) {
    if (bSrcCopy)
      pSrc->UnlockCopy();
    else
      pSrc->Unlock();
  }
  UnlockTarget(bCopy);
  if (bCopy) SyncCopy(&d);
}

// dwPercent is the brightness that remains, not the amount taken away: 100 changes nothing and 0
// gives black. An empty rectangle is accepted and returns true.
bool CDirSurf::Darken(DWORD dwPercent, LPRECT pRect) {
  if (dwPercent > 100 || !m_pSurface) return false;
  RECT r = pRect ? *pRect : m_Rect;
  if (pRect && (!RectInside(r, m_Rect) || r.right < r.left || r.bottom < r.top)) return false;
  if (m_dwDepth != 16 && m_dwDepth != 24 && m_dwDepth != 32) return false;
  // Multiplying by 33 lets 100 percent reach the full weight: 100 gives 33, cut to 32, and 50
  // gives 1650 / 100 = 16.
  const int a = std::min(32, int(dwPercent * 33 / 100));
  bool bCopy = false;
  LONG lPitch = 0;
  BYTE* pBits = LockTarget(&bCopy, &lPitch);
  if (!pBits) return false;
  if (m_dwDepth == 16 && !IsDisplay555() && !IsDisplay565()) {
    // This test runs with the pixels already locked, so the failure path has to unlock them.
    UnlockTarget(bCopy);
    return false;
  }
  const Channels16 c = DisplayChannels16();
  const DWORD bpp = m_dwBytesPerPixel;
  for (int y = r.top; y < r.bottom; ++y) {
    BYTE* row = pBits + y * lPitch + r.left * bpp;
    const int n = r.right - r.left;
    if (m_dwDepth == 16) {
      uint16_t* p = reinterpret_cast<uint16_t*>(row);
      for (int x = 0; x < n; ++x) {
        uint16_t v = p[x];
        // Source index 0 is black, so the blend tables serve here as scaling tables for the
        // destination.
        p[x] = uint16_t(g_RedBlend[a][(v >> c.r) & 31][0] | g_GreenBlend[a][(v >> c.g) & 31][0] |
                        g_BlueBlend[a][(v >> c.b) & 31][0]);
      }
    } else {
      for (int x = 0; x < n; ++x) {
        BYTE* p = row + x * bpp;
        // Only the three colour bytes are scaled; a fourth byte keeps its value.
        for (int k = 0; k < 3; ++k) p[k] = BYTE(p[k] * a / 32);
      }
    }
  }
  UnlockTarget(bCopy);
  if (bCopy) SyncCopy(pRect ? &r : nullptr);
  return true;
}

// Compares squared distances, so no root is needed. The palette must have 256 entries. On a tie
// the lowest index wins, because only a strictly smaller distance replaces the best one.
int CDirSurf::NearestPaletteIndex(const PALETTEENTRY* pPalette, int nRed, int nGreen, int nBlue) {
  if (!pPalette) return 0;
  auto distance = [&](int i) {
    const int dr = pPalette[i].peRed - nRed, dg = pPalette[i].peGreen - nGreen, db = pPalette[i].peBlue - nBlue;
    return dr * dr + dg * dg + db * db;
  };
  int nBest = 0, nBestDistance = distance(0);
  if (nBestDistance == 0) return 0;
  for (int i = 1; i < 256; ++i) {
    const int nDistance = distance(i);
    if (nDistance < nBestDistance) {
      nBest = i;
      nBestDistance = nDistance;
      if (nDistance == 0) return i;
    }
  }
  return nBest;
}

// pBuffer must hold the even width times the height, more than the finished picture when the width
// is odd. At 5 x 3 the decoder writes 18 bytes and then packs them into 15.
bool CDirSurf::DecodeRle8(BYTE* pBuffer, const BYTE* pData, DWORD dwDataSize, int nWidth, int nHeight) {
  if (!pBuffer || !pData || nWidth <= 0 || nHeight <= 0) return false;
  const size_t evenWidth = size_t(nWidth + 1) & ~size_t(1);
  CRleReader rle(pData, dwDataSize);
  bool bComplete = true;
  for (size_t i = 0, n = evenWidth * size_t(nHeight); i < n; ++i) {
    if (!rle.Next(&pBuffer[i])) {
      // Short data still gives a usable picture: the rest is cleared and only the result tells
      // that it is incomplete.
      std::memset(pBuffer + i, 0, n - i);
      bComplete = false;
      break;
    }
  }
  // Odd widths: drop each row's pad value; rows only move towards the start.
  if (evenWidth != size_t(nWidth))
    for (int y = 1; y < nHeight; ++y) std::memmove(pBuffer + size_t(y) * nWidth, pBuffer + y * evenWidth, size_t(nWidth));
  return bComplete;
}

// Each row is stored as a red, a green and a blue plane, woven here into red-first pixels. The
// buffer must hold the even width times 3 times the height, also when the width is odd.
bool CDirSurf::DecodeRle24(BYTE* pBuffer, const BYTE* pData, DWORD dwDataSize, int nWidth, int nHeight) {
  if (!pBuffer || !pData || nWidth <= 0 || nHeight <= 0) return false;
  const size_t evenWidth = size_t(nWidth + 1) & ~size_t(1);
  const size_t rowBytes = evenWidth * 3;
  CRleReader rle(pData, dwDataSize);
  bool bComplete = true;
  // Cleared beforehand, because data ending inside a plane leaves gaps between bytes already
  // written, not one tail that could be cleared afterwards.
  std::memset(pBuffer, 0, rowBytes * size_t(nHeight));
  for (int y = 0; y < nHeight && bComplete; ++y) {
    BYTE* row = pBuffer + y * rowBytes;
    for (int plane = 0; plane < 3 && bComplete; ++plane) {
      for (size_t x = 0; x < evenWidth; ++x) {
        if (!rle.Next(&row[x * 3 + size_t(plane)])) {
          bComplete = false;
          break;
        }
      }
    }
  }
  if (evenWidth != size_t(nWidth)) {
    const size_t packed = size_t(nWidth) * 3;
    for (int y = 1; y < nHeight; ++y) std::memmove(pBuffer + y * packed, pBuffer + y * rowBytes, packed);
  }
  return bComplete;
}

// Decodes straight into the pixels of an 8-bit surface. If the data ends early, what was decoded
// is still shown, the remaining pixels keep their old values and the result is false.
bool CDirSurf::DecodeRle8ToSurface(const BYTE* pData, DWORD dwDataSize) {
  if (!pData || m_dwDepth != 8) return false;
  bool bCopy = false;
  LONG lPitch = 0;
  BYTE* pBits = LockTarget(&bCopy, &lPitch);
  if (!pBits) return false;
  const int nWidth = m_Rect.right, nHeight = m_Rect.bottom;
  const int evenWidth = (nWidth + 1) & ~1;
  CRleReader rle(pData, dwDataSize);
  bool bComplete = true;
  for (int y = 0; y < nHeight && bComplete; ++y) {
    BYTE* row = pBits + y * lPitch;
    for (int x = 0; x < evenWidth; ++x) {
      BYTE v;
      if (!rle.Next(&v)) {
        bComplete = false;
        break;
      }
      // The pad value of an odd row must be read to keep the stream in step, but it has no pixel
      // to go to.
      if (x < nWidth) row[x] = v;
    }
  }
  UnlockTarget(bCopy);
  if (bCopy) SyncCopy(nullptr);
  return bComplete;
}

// Works on surfaces of 3 or 4 bytes per pixel; a fourth byte is not written.
bool CDirSurf::DecodeRle24ToSurface(const BYTE* pData, DWORD dwDataSize) {
  if (!pData || m_dwBytesPerPixel < 3) return false;
  bool bCopy = false;
  LONG lPitch = 0;
  BYTE* pBits = LockTarget(&bCopy, &lPitch);
  if (!pBits) return false;
  const int nWidth = m_Rect.right, nHeight = m_Rect.bottom;
  const int evenWidth = (nWidth + 1) & ~1;
  const DWORD bpp = m_dwBytesPerPixel;
  CRleReader rle(pData, dwDataSize);
  bool bComplete = true;
  for (int y = 0; y < nHeight && bComplete; ++y) {
    BYTE* row = pBits + y * lPitch;
    // Red, green, blue layers into bytes 2, 1, 0 of each pixel.
    for (int plane = 0; plane < 3 && bComplete; ++plane) {
      for (int x = 0; x < evenWidth; ++x) {
        BYTE v;
        if (!rle.Next(&v)) {
          bComplete = false;
          break;
        }
        // With 4 bytes per pixel, the red value of pixel 4 goes to byte 4 * 4 + 2 = 18 of the row.
        if (x < nWidth) row[x * bpp + DWORD(2 - plane)] = v;
      }
    }
  }
  UnlockTarget(bCopy);
  if (bCopy) SyncCopy(nullptr);
  return bComplete;
}
