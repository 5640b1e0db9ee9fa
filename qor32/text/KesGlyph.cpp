// Putting rendered glyphs into the drawing targets: anti-aliased coverage, the face's gamma,
// opacity and clipping, blended channel by channel.
#include <algorithm>
#include <cstring>

#include "imagekit/imagekit.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/PixelFormat.h"
#include "text/KesFontFace.h"

namespace {

// Both products are truncated before the sum, so the result stays within 0 to 254: white at alpha
// 255 gives 255 * 255 >> 8 = 254. At alpha 0 an old value of 200 would come out as 199, which is
// why the callers leave pixels with alpha 0 alone.
inline int Blend(int nOld, int nNew, int nAlpha) { return ((nOld * (255 - nAlpha)) >> 8) + ((nNew * nAlpha) >> 8); }

// The glyph's pixels that lie inside [0, nWidth) x [0, nHeight) and the clip rectangle, as
// bitmap columns [c0, c1) and rows [r0, r1). False when none do.
bool VisibleSpan(const KesGlyphBitmap& g, int64_t nWidth, int64_t nHeight, const KesClipRect& clip, int* pc0, int* pc1,
                 int* pr0, int* pr1) {
  // The sums are made in 64 bits because the default clip bound of 2147483647 plus one would
  // overflow an int. A glyph at nLeft -3, 10 wide, on a target 100 wide gives x0 = 0 and x1 = 7,
  // so columns 3 to 9 are drawn.
  int64_t x0 = std::max<int64_t>({int64_t(g.nLeft), 0, clip.left});
  int64_t x1 = std::min<int64_t>({int64_t(g.nLeft) + g.nWidth, nWidth, int64_t(clip.right) + 1});
  int64_t y0 = std::max<int64_t>({int64_t(g.nTop), 0, clip.top});
  int64_t y1 = std::min<int64_t>({int64_t(g.nTop) + g.nRows, nHeight, int64_t(clip.bottom) + 1});
  if (x0 >= x1 || y0 >= y1) return false;
  *pc0 = int(x0 - g.nLeft);
  *pc1 = int(x1 - g.nLeft);
  *pr0 = int(y0 - g.nTop);
  *pr1 = int(y1 - g.nTop);
  return true;
}

}  // namespace

// Folds opacity and gamma into one lookup per coverage value, rebuilt only when the opacity
// changes. nOpacity must already be within 0 to 255, or the index would leave m_Gamma. The pointer
// refers to the face's own table, which a call with another opacity overwrites.
const uint8_t* CKesFontFace::OpacityTable(int nOpacity) const {
  if (m_nTableOpacity != nOpacity) {
    for (int i = 0; i < 256; i++) m_OpacityTable[i] = m_Gamma[(i * nOpacity) >> 8];
    m_nTableOpacity = nOpacity;
  }
  return m_OpacityTable;
}

// Reads, blends and writes back pixel by pixel, first for the image and then for the device
// context. Only an unloaded face returns false; a glyph without pixels, or one clipped away
// entirely, counts as drawn. dwColor holds red in its lowest byte, then green, then blue.
bool CKesFontFace::DrawGlyph(CxImage* pImage, HDC hDC, const KesGlyphBitmap& g, DWORD dwColor, int nOpacity,
                             const KesClipRect& clip) const {
  if (!m_bLoaded) return false;
  if (!g.pBuffer || (!pImage && !hDC)) return true;
  const int nRed = int(dwColor & 0xFF), nGreen = int((dwColor >> 8) & 0xFF), nBlue = int((dwColor >> 16) & 0xFF);
  nOpacity = std::clamp(nOpacity, 0, 255);

  if (pImage && pImage->IsValid()) {
    const int64_t nW = pImage->GetWidth(), nH = pImage->GetHeight();
    int c0, c1, r0, r1;
    if (VisibleSpan(g, nW, nH, clip, &c0, &c1, &r0, &r1)) {
      for (int r = r0; r < r1; r++) {
        const uint8_t* pRow = g.pBuffer + size_t(r) * size_t(g.nPitch);
        // With 100 rows, row 0 of a glyph at nTop 10 goes to stored row 89.
        const long y = long(nH - 1 - (int64_t(g.nTop) + r));  // the image's rows are stored bottom-up
        for (int c = c0; c < c1; c++) {
          const int nAlpha = m_Gamma[(pRow[c] * nOpacity) >> 8];
          if (nAlpha == 0) continue;
          const long x = long(g.nLeft) + c;
          RGBQUAD q = pImage->GetPixelColor(x, y);
          q.rgbRed = BYTE(Blend(q.rgbRed, nRed, nAlpha));
          q.rgbGreen = BYTE(Blend(q.rgbGreen, nGreen, nAlpha));
          q.rgbBlue = BYTE(Blend(q.rgbBlue, nBlue, nAlpha));
          pImage->SetPixelColor(x, y, q);
        }
      }
    }
  }

  if (hDC) {
    // A device context has no size to ask for: GetPixel answers CLR_INVALID outside it.
    int c0, c1, r0, r1;
    // The huge extents leave only negative coordinates and the clip rectangle to cut the glyph
    // here.
    if (VisibleSpan(g, 2147483647, 2147483647, clip, &c0, &c1, &r0, &r1)) {
      for (int r = r0; r < r1; r++) {
        const uint8_t* pRow = g.pBuffer + size_t(r) * size_t(g.nPitch);
        const int y = g.nTop + r;
        for (int c = c0; c < c1; c++) {
          const int nAlpha = m_Gamma[(pRow[c] * nOpacity) >> 8];
          if (nAlpha == 0) continue;
          const int x = g.nLeft + c;
          COLORREF old = GetPixel(hDC, x, y);
          if (old == CLR_INVALID) continue;
          SetPixel(hDC, x, y,
                   RGB(Blend(GetRValue(old), nRed, nAlpha), Blend(GetGValue(old), nGreen, nAlpha),
                       Blend(GetBValue(old), nBlue, nAlpha)));
        }
      }
    }
  }
  return true;
}

// pSurf is asked only for size and depth; the pixels are reached through pBits and lPitch, so both
// must belong to the same lock. A depth other than 16, 24 or 32 draws nothing.
void CKesFontFace::BlendGlyphIntoSurface(const CDirSurf* pSurf, uint8_t* pBits, long lPitch, const KesGlyphBitmap& g,
                                         DWORD dwColor, int nOpacity, const KesClipRect& clip) const {
  if (!pSurf || !pBits || !g.pBuffer) return;
  int c0, c1, r0, r1;
  if (!VisibleSpan(g, pSurf->GetWidth(), pSurf->GetHeight(), clip, &c0, &c1, &r0, &r1)) return;
  const int nRed = int(dwColor & 0xFF), nGreen = int((dwColor >> 8) & 0xFF), nBlue = int((dwColor >> 16) & 0xFF);
  nOpacity = std::clamp(nOpacity, 0, 255);
  const int nDepth = int(pSurf->GetDepth());

  if (nDepth == 32 || nDepth == 24) {
    // A negative shift gives no usable channel position, so nothing is drawn.
    if (g_nRedShift < 0 || g_nGreenShift < 0 || g_nBlueShift < 0) return;
    const int rs = g_nRedShift, gs = g_nGreenShift, bs = g_nBlueShift;
    const uint8_t* gamma = OpacityTable(nOpacity);
    if (nDepth == 32 && gs == 8 && ((rs == 16 && bs == 0) || (rs == 0 && bs == 16))) {
      // The common layouts: red and blue blend together in one word (each product stays below
      // 65536, so the two never meet), with the same truncation as channel by channel.
      const uint32_t dwRB = (uint32_t(nRed) << rs) | (uint32_t(nBlue) << bs), dwG = uint32_t(nGreen) << 8;
      for (int r = r0; r < r1; r++) {
        const uint8_t* pRow = g.pBuffer + size_t(r) * size_t(g.nPitch);
        uint8_t* pDest = pBits + (int64_t(g.nTop) + r) * lPitch + (int64_t(g.nLeft) + c0) * 4;
        for (int c = c0; c < c1; c++, pDest += 4) {
          const uint32_t a = gamma[pRow[c]];
          if (a == 0) continue;
          uint32_t v;
          memcpy(&v, pDest, 4);
          const uint32_t inv = 255 - a;
          // The low product fills bits 0 to 15 and the high one bits 16 to 31. After the shift by
          // 8, the mask removes the high product's fraction from bits 8 to 15. The two masked
          // halves add up to at most 254 per channel, so no carry reaches the neighbour.
          const uint32_t rb = ((((v & 0xFF00FFu) * inv) >> 8) & 0xFF00FFu) + (((dwRB * a) >> 8) & 0xFF00FFu);
          const uint32_t gg = ((((v & 0xFF00u) * inv) >> 8) & 0xFF00u) + (((dwG * a) >> 8) & 0xFF00u);
          // The top byte belongs to no channel and is carried over unchanged.
          v = (v & 0xFF000000u) | rb | gg;
          memcpy(pDest, &v, 4);
        }
      }
      return;
    }
    if (nDepth == 32) {
      // The bits outside the three channels, wherever the shifts put those, survive the blend.
      const uint32_t dwKeep = ~((0xFFu << rs) | (0xFFu << gs) | (0xFFu << bs));
      for (int r = r0; r < r1; r++) {
        const uint8_t* pRow = g.pBuffer + size_t(r) * size_t(g.nPitch);
        // Starts at the first visible column, so no pointer ever points outside the pixels.
        uint8_t* pDest = pBits + (int64_t(g.nTop) + r) * lPitch + (int64_t(g.nLeft) + c0) * 4;
        for (int c = c0; c < c1; c++, pDest += 4) {
          const int nAlpha = gamma[pRow[c]];
          uint32_t v;
          memcpy(&v, pDest, 4);
          const int nInv = 255 - nAlpha;
          const uint32_t nR = uint32_t((((int(v >> rs) & 0xFF) * nInv) >> 8) + ((nRed * nAlpha) >> 8));
          const uint32_t nG = uint32_t((((int(v >> gs) & 0xFF) * nInv) >> 8) + ((nGreen * nAlpha) >> 8));
          const uint32_t nB = uint32_t((((int(v >> bs) & 0xFF) * nInv) >> 8) + ((nBlue * nAlpha) >> 8));
          // Selected rather than branched on: uncovered pixels keep their value.
          v = nAlpha ? ((v & dwKeep) | nR << rs | nG << gs | nB << bs) : v;
          memcpy(pDest, &v, 4);
        }
      }
      return;
    }
    for (int r = r0; r < r1; r++) {
      const uint8_t* pRow = g.pBuffer + size_t(r) * size_t(g.nPitch);
      uint8_t* pDest = pBits + (int64_t(g.nTop) + r) * lPitch;
      for (int c = c0; c < c1; c++) {
        const int nAlpha = gamma[pRow[c]];
        if (nAlpha == 0) continue;
        uint8_t* p = pDest + size_t(g.nLeft + c) * 3;
        // A shift divided by 8 is the channel's byte offset within the pixel: 16 gives byte 2.
        p[rs / 8] = uint8_t(Blend(p[rs / 8], nRed, nAlpha));
        p[gs / 8] = uint8_t(Blend(p[gs / 8], nGreen, nAlpha));
        p[bs / 8] = uint8_t(Blend(p[bs / 8], nBlue, nAlpha));
      }
    }
    return;
  }

  if (nDepth != 16) return;
  const bool b565 = IsDisplay565();
  if (!b565 && !IsDisplay555()) return;
  // The loss is the number of low bits a channel gives up against 8 bits: 2 for six-bit green, 3
  // for five-bit green.
  const int nGreenLoss = b565 ? 2 : 3, nRedShift = b565 ? 11 : 10;
  const int nGreenMask = b565 ? 0x3F : 0x1F;
  for (int r = r0; r < r1; r++) {
    const uint8_t* pRow = g.pBuffer + size_t(r) * size_t(g.nPitch);
    uint8_t* pDest = pBits + (int64_t(g.nTop) + r) * lPitch;
    for (int c = c0; c < c1; c++) {
      // NOTE: 5-6-5 surfaces take the plain coverage, every other target the gamma table.
      const int nCover = (pRow[c] * nOpacity) >> 8;
      const int nAlpha = b565 ? nCover : m_Gamma[nCover];
      if (nAlpha == 0) continue;
      uint16_t v;
      uint8_t* p = pDest + size_t(g.nLeft + c) * 2;
      memcpy(&v, p, 2);
      // Channels are widened to 8 bits, blended there and narrowed again. Red 31 becomes 248;
      // blended with 0 at alpha 128 it gives 248 * 127 >> 8 = 123, stored as 15.
      const int nOldR = ((v >> nRedShift) & 0x1F) << 3;
      const int nOldG = ((v >> 5) & nGreenMask) << nGreenLoss;
      const int nOldB = (v & 0x1F) << 3;
      const int nR = Blend(nOldR, nRed, nAlpha) >> 3;
      const int nG = Blend(nOldG, nGreen, nAlpha) >> nGreenLoss;
      const int nB = Blend(nOldB, nBlue, nAlpha) >> 3;
      // In 5-5-5 the top bit is no part of the colour, so its old value is kept.
      v = uint16_t((nR << nRedShift) | (nG << 5) | nB | (b565 ? 0 : (v & 0x8000)));
      memcpy(p, &v, 2);
    }
  }
}
