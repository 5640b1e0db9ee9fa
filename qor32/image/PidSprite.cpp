/*
 * Turns a run-coded picture record into an owned buffer and draws it onto a surface with clipping,
 * mirroring and colour effects. Load checks the runs, copies them and, on a 16-bit display, may
 * widen the palette indices to display colours. Blit then matches the mode set by SetBlitMode with
 * the pixel sizes and the table, locks the target and cuts runs into spans for WriteSpan. The
 * bounds of the run data are checked only during loading; the later walks trust that result, so
 * the buffer and the size fields must change together.
 */
#include "image/PidSprite.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/LittleEndian.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/PixelFormat.h"

namespace {

// Position of each 5-bit channel in a 16-bit pixel; green's top five bits on 5-6-5.
struct Channels {
  int r, g, b;
};
// On 5-6-5 green starts at bit 5 and has six bits; starting at 6 drops the lowest, so the index
// stays within 0..31.
Channels ChannelsOf(bool b555) { return b555 ? Channels{10, 5, 0} : Channels{11, 6, 0}; }

// The tables are indexed by level, destination and source, and their entries already sit at their
// channel's bits, so they are simply joined with OR. The level must be inside the tables; callers
// clamp it.
uint16_t Blend(uint16_t d, uint16_t s, int a, const Channels& c) {
  return uint16_t(g_RedBlend[a][(d >> c.r) & 31][(s >> c.r) & 31] | g_GreenBlend[a][(d >> c.g) & 31][(s >> c.g) & 31] |
                  g_BlueBlend[a][(d >> c.b) & 31][(s >> c.b) & 31]);
}

// Bounds the unsigned header sizes before they become int.
const int kMaxSide = 16384;

}  // namespace

// The default level of 128 is about half strength for the mix, which divides by 255, and gives
// blend index 128 / 8 = 16 before clamping.
CPidSprite::CPidSprite()
    : m_dwLineDouble(0),
      m_nWidth(0),
      m_nHeight(0),
      m_pData(nullptr),
      m_dwDataSize(0),
      m_dwBlitMode(PID_MODE_COPY),
      m_nLevel(128),
      m_pParam(nullptr),
      m_pPalette(nullptr),
      m_dwTransparent(0xFFFFFFFF),
      m_byStoredBpp(1),
      m_byTargetBpp(1),
      m_dw555(0),
      m_pBlendRows{nullptr, nullptr, nullptr} {}

CPidSprite::~CPidSprite() { Free(); }

// Mode, level and parameter survive, so a sprite loaded again draws with its earlier settings. The
// parameter belongs to the caller and is not freed.
void CPidSprite::Free() {
  free(m_pData);
  free(m_pPalette);
  m_pData = nullptr;
  m_pPalette = nullptr;
  m_dwDataSize = 0;
  m_nWidth = m_nHeight = 0;
}

// A control byte with the top bit set skips its low seven bits in pixels; otherwise it counts the
// pixels that follow. For width 10, the bytes 0x83, 0x05, five pixels and 0x82 cover 3 + 5 + 2
// pixels and take 8 bytes.
DWORD CPidSprite::MeasureRows(const BYTE* pData, DWORD dwSize, int nBytesPerPixel) const {
  DWORD dwPos = 0;
  for (int y = 0; y < m_nHeight; ++y) {
    int x = 0;
    while (x < m_nWidth) {
      // Also ends the loop for runs of length zero, which use up a byte without moving x.
      if (dwPos >= dwSize) return 0;
      const BYTE c = pData[dwPos++];
      if (c & 0x80) {
        x += c - 0x80;
      } else {
        const DWORD dwBytes = DWORD(c) * DWORD(nBytesPerPixel);
        // Compared with what is left rather than added to the position, so the sum cannot wrap.
        if (dwBytes > dwSize - dwPos) return 0;
        dwPos += dwBytes;
        x += c;
      }
      if (x > m_nWidth) return 0;
    }
  }
  return dwPos ? dwPos : (m_nHeight == 0 ? 0 : 0);
}

// Whatever the reason for a failure, no pixel data is left, so Blit refuses to draw.
bool CPidSprite::Load(const BYTE* pRecord, DWORD dwSize, DWORD dwDepth) {
  Free();
  if (!pRecord || dwSize < PID_HEADER_SIZE) return false;
  const DWORD dwFlags = LeU32(pRecord + 4);
  if (dwDepth == 16) {
    // A kept 8-bit sprite holds palette indices on a 16-bit display and takes its colours from the
    // mode's table when drawn, as modes 10 and 11 need.
    const bool bKeep8 = (dwFlags & (PID_FLAG_KEEP8_MODE2 | PID_FLAG_KEEP8)) != 0;
    m_byStoredBpp = bKeep8 ? 1 : 2;
    m_byTargetBpp = 2;
  } else {
    m_byStoredBpp = m_byTargetBpp = 1;
  }
  // Without the flag the value is one that no 8-bit index can equal.
  m_dwTransparent = (dwFlags & PID_FLAG_TRANSPARENT) ? pRecord[24] : 0xFFFFFFFF;
  if (dwDepth != 8 && dwDepth != 16) return false;

  DWORD dwData = dwSize - PID_HEADER_SIZE;
  if (dwFlags & PID_FLAG_PALETTE) {
    // NOTE: a record flagged with a palette must hold it whole after the header; a shorter one
    // would give the pixel data a negative length.
    if (dwSize < PID_HEADER_SIZE + PID_PALETTE_SIZE) return false;
    // The palette is the tail of the record: 1000 bytes leave 1000 - 32 - 768 = 200 for the rows.
    dwData -= PID_PALETTE_SIZE;
    if (dwDepth == 16) {
      m_pPalette = (BYTE*)calloc(256, 4);
      if (!m_pPalette) return false;
      const BYTE* pRgb = pRecord + dwSize - PID_PALETTE_SIZE;
      // Spreads 3-byte colours to a 4-byte stride; the fourth byte stays zero.
      for (int i = 0; i < 256; ++i) memcpy(m_pPalette + 4 * i, pRgb + 3 * i, 3);
    }
  }
  const DWORD dwWidth = LeU32(pRecord + 8), dwHeight = LeU32(pRecord + 12);
  if (dwWidth < 1 || dwHeight < 1 || dwWidth > kMaxSide || dwHeight > kMaxSide) return false;
  m_nWidth = int(dwWidth);
  m_nHeight = int(dwHeight);
  // Only the rows themselves are kept; the data must hold exactly height rows of the width.
  const DWORD dwUsed = MeasureRows(pRecord + PID_HEADER_SIZE, dwData, 1);
  if (dwUsed == 0) {
    Free();
    return false;
  }
  // Bytes between the last row and the palette or the end of the record are not kept.
  m_pData = (BYTE*)malloc(dwUsed);
  if (!m_pData) {
    Free();
    return false;
  }
  memcpy(m_pData, pRecord + PID_HEADER_SIZE, dwUsed);
  m_dwDataSize = dwUsed;
  if (m_byStoredBpp == 2) {
    // Widening needs the record's own palette, so without one the load fails.
    if (!m_pPalette || !ConvertTo16()) {
      Free();
      return false;
    }
  }
  free(m_pPalette);
  m_pPalette = nullptr;
  return true;
}

// The colours are fixed to the display's channel layout at this moment; after a layout change the
// sprite must be loaded again from its record.
bool CPidSprite::ConvertTo16() {
  uint16_t table[256];
  for (int i = 0; i < 256; ++i) {
    const BYTE* e = m_pPalette + 4 * i;
    // The loss drops low bits and the shift places the rest: with loss 3 and shift 11, red 200
    // becomes 25 and then 0xC800. A negative shift leaves the channel out.
    const unsigned r = g_nRedShift >= 0 ? unsigned(e[0] >> g_nRedLoss) << g_nRedShift : 0;
    const unsigned g = g_nGreenShift >= 0 ? unsigned(e[1] >> g_nGreenLoss) << g_nGreenShift : 0;
    const unsigned b = g_nBlueShift >= 0 ? unsigned(e[2] >> g_nBlueLoss) << g_nBlueShift : 0;
    table[i] = uint16_t(r | g | b);
  }
  // First pass: one byte per control byte plus two per pixel.
  DWORD dwNew = 0, dwPos = 0;
  for (int y = 0; y < m_nHeight; ++y) {
    for (int x = 0; x < m_nWidth;) {
      const BYTE c = m_pData[dwPos++];
      ++dwNew;
      if (c & 0x80) {
        x += c - 0x80;
      } else {
        dwPos += c;
        // Only pixels grow; control bytes still count pixels, not bytes. The 8-byte row of three
        // control bytes and five pixels becomes 13 bytes.
        dwNew += 2u * c;
        x += c;
      }
    }
  }
  BYTE* pNew = (BYTE*)malloc(dwNew ? dwNew : 1);
  if (!pNew) return false;
  DWORD dwOut = 0;
  dwPos = 0;
  for (int y = 0; y < m_nHeight; ++y) {
    for (int x = 0; x < m_nWidth;) {
      const BYTE c = m_pData[dwPos++];
      pNew[dwOut++] = c;
      if (c & 0x80) {
        x += c - 0x80;
      } else {
        for (int i = 0; i < c; ++i) {
          const uint16_t v = table[m_pData[dwPos++]];
          // Low byte first, the order in which the draw code copies it back into a 16-bit value.
          pNew[dwOut++] = BYTE(v);
          pNew[dwOut++] = BYTE(v >> 8);
        }
        x += c;
      }
    }
  }
  // The old rows go only once the new ones are complete, as they are the source of the second
  // pass.
  free(m_pData);
  m_pData = pNew;
  m_dwDataSize = dwNew;
  m_byStoredBpp = 2;
  return true;
}

// The pointer is stored, not the contents, so the parameter and its table must live until the last
// draw that uses them.
void CPidSprite::SetBlitMode(DWORD dwMode, const PIDMODEPARAM* pParam) {
  m_dwBlitMode = dwMode;
  if (pParam) {
    m_pParam = pParam;
    return;
  }
  // The engine's default parameter of every table mode is none.
  switch (dwMode) {
    // Without a parameter a table mode drops the earlier one, and Blit then refuses it. Modes
    // outside this list leave the stored parameter as it is.
    case 2: case 3: case 4: case 6: case 7: case 10: case 11: m_pParam = nullptr; break;
    default: break;
  }
}

// Relies on Blit having matched the mode with both pixel sizes and the table; nothing is checked
// again here.
void CPidSprite::WriteSpan(BYTE* pRow, int nDestX, const BYTE* pPixels, int nCount, bool bReverse, int nTargetWidth) {
  // Pixels that land off the target are dropped: a caller's rectangle never reaches memory
  // outside the surface.
  const int sbpp = m_byStoredBpp, tbpp = m_byTargetBpp;
  const BYTE* pTable8 = m_pParam ? static_cast<const BYTE*>(m_pParam->pTable) : nullptr;
  const uint16_t* pTable16 = m_pParam ? static_cast<const uint16_t*>(m_pParam->pTable) : nullptr;
  const Channels ch = ChannelsOf(m_dw555 != 0);
  const int nLevel = m_nLevel;
  // Keeps the table index in range: the largest is 255 * 256 + 255 = 65535.
  const int nLevelByte = std::clamp(nLevel, 0, 255);
  const int nBlend = std::clamp(nLevel / 8, 0, BLEND_LEVELS - 1);
  for (int i = 0; i < nCount; ++i) {
    const int dx = nDestX + i;
    if (dx < 0 || dx >= nTargetWidth) continue;
    // Reversal picks the source by the unclipped index, so dropping pixels at an edge does not
    // shift the others. With four pixels, i = 0 reads pixel 3.
    const BYTE* s = pPixels + (bReverse ? (nCount - 1 - i) : i) * sbpp;
    BYTE* d = pRow + dx * tbpp;
    switch (m_dwBlitMode) {
      case PID_MODE_COPY:
        memcpy(d, s, size_t(tbpp));
        break;
      case PID_MODE_TABLE_DS: *d = pTable8[*d * 256 + *s]; break;
      case PID_MODE_SHADE: *d = pTable8[*d * 256 + nLevelByte]; break;
      case PID_MODE_TABLE_SL: *d = pTable8[*s * 256 + nLevelByte]; break;
      case PID_MODE_SILHOUETTE: *d = BYTE(nLevel); break;
      // Entries 256 to 511 turn a colour into a position, and the mixed position is looked up in
      // the table again. Positions 40 and 200 at level 128 give 40 + 160 * 128 / 255 = 120.
      case PID_MODE_MIX: {
        const int a = pTable8[256 + *d], b = pTable8[256 + *s];
        *d = pTable8[std::clamp(a + (b - a) * nLevel / 255, 0, 65535)];
        break;
      }
      case PID_MODE_BLEND: {
        uint16_t dv, sv;
        // Copied bytewise because single control bytes can put 16-bit pixels at odd addresses.
        memcpy(&dv, d, 2);
        memcpy(&sv, s, 2);
        const uint16_t v = Blend(dv, sv, nBlend, ch);
        memcpy(d, &v, 2);
        break;
      }
      case PID_MODE_PALETTE16: memcpy(d, &pTable16[*s], 2); break;
      case PID_MODE_PALETTE16_BLEND: {
        uint16_t dv;
        memcpy(&dv, d, 2);
        const uint16_t v = Blend(dv, pTable16[*s], nBlend, ch);
        memcpy(d, &v, 2);
        break;
      }
      default: break;
    }
  }
}

// Only left and top of the destination are read, so nothing is scaled.
bool CPidSprite::Blit(const RECT* pDest, CDirSurf* pTarget, const RECT* pSrc, bool bMirror, bool bFlip) {
  if (!pDest || !pTarget || !pSrc || !m_pData) return false;
  // The edges are inclusive: the whole sprite is 0, 0, width - 1, height - 1, and a right edge
  // equal to the width is refused.
  if (pSrc->left < 0 || pSrc->top < 0 || pSrc->right > m_nWidth - 1 || pSrc->bottom > m_nHeight - 1 ||
      pSrc->right < pSrc->left || pSrc->bottom < pSrc->top)
    return false;
  // The target's own pixel size replaces the one assumed by Load, so the checks below follow the
  // actual surface.
  m_byTargetBpp = BYTE(pTarget->m_dwBytesPerPixel);
  if (m_byTargetBpp == 2) m_dw555 = IsDisplay555() ? 1 : 0;

  const DWORD dwMode = m_dwBlitMode;
  if (dwMode == PID_MODE_NONE) return true;
  const bool bNeeds8On16 = dwMode == PID_MODE_NIBBLE || dwMode == PID_MODE_PALETTE16 || dwMode == PID_MODE_PALETTE16_BLEND;
  if (bNeeds8On16 && (m_byStoredBpp != 1 || m_byTargetBpp != 2)) return false;
  // NOTE: mode 7's second table is an engine global that nothing fills, so it draws nothing.
  if (dwMode == PID_MODE_NIBBLE) return false;
  if (dwMode == PID_MODE_BLEND || dwMode == PID_MODE_PALETTE16_BLEND) {
    const int a = std::clamp(m_nLevel / 8, 0, BLEND_LEVELS - 1);
    m_pBlendRows[0] = &g_RedBlend[a][0][0];
    m_pBlendRows[1] = &g_GreenBlend[a][0][0];
    m_pBlendRows[2] = &g_BlueBlend[a][0][0];
  }
  // Each mode reads pixels of one size and writes pixels of one size; a table mode needs its table.
  bool bUsable = false;
  switch (dwMode) {
    case PID_MODE_COPY: bUsable = m_byStoredBpp == m_byTargetBpp; break;
    case PID_MODE_TABLE_DS: case PID_MODE_SHADE: case PID_MODE_TABLE_SL: case PID_MODE_MIX:
      bUsable = m_byStoredBpp == 1 && m_byTargetBpp == 1 && m_pParam && m_pParam->pTable;
      break;
    case PID_MODE_SILHOUETTE: bUsable = m_byStoredBpp == 1 && m_byTargetBpp == 1; break;
    case PID_MODE_BLEND: bUsable = m_byStoredBpp == 2 && m_byTargetBpp == 2; break;
    case PID_MODE_PALETTE16: case PID_MODE_PALETTE16_BLEND: bUsable = m_pParam && m_pParam->pTable; break;
    default: bUsable = false; break;
  }
  if (!bUsable) return false;

  // Locked only after the checks, and nothing returns between here and the unlock, so the surface
  // does not stay locked.
  BYTE* pBits = static_cast<BYTE*>(pTarget->Lock(nullptr));
  if (!pBits) return false;
  const int nTargetW = pTarget->GetWidth(), nTargetH = pTarget->GetHeight();
  // The pitch is used as a count of pixels, not bytes.
  const size_t nRowBytes = size_t(pTarget->m_dwPitch) * m_byTargetBpp;
  const int sbpp = m_byStoredBpp;
  const bool bDouble = m_dwLineDouble != 0 && dwMode != PID_MODE_COPY;

  DWORD dwPos = 0;
  // Starts at row 0 even when the rectangle starts lower, since row starts are not stored and can
  // only be reached by walking the runs.
  for (int y = 0; y <= pSrc->bottom; ++y) {
    const bool bDraw = y >= pSrc->top;
    // Flipped, source rows 0 to 9 put row 0 at top + 9. The wide type keeps far-off destinations
    // from overflowing.
    const long long llDestY = bFlip ? (long long)pDest->top + (pSrc->bottom - y) : (long long)pDest->top + (y - pSrc->top);
    bool bRowOn = bDraw && llDestY >= 0 && llDestY < nTargetH;
    if (bRowOn && bDouble && ((llDestY & 1) == 0)) bRowOn = false;
    // Runs to the full width, past the right edge of the rectangle, to reach the next row's first
    // control byte.
    for (int x = 0; x < m_nWidth;) {
      const BYTE c = m_pData[dwPos++];
      if (c & 0x80) {
        x += c - 0x80;
        continue;
      }
      const BYTE* pPixels = m_pData + dwPos;
      dwPos += DWORD(c) * DWORD(sbpp);
      // Cuts the run to the rectangle: pixels 3 to 7 against a left edge of 5 leave 5 to 7, and
      // the data pointer moves on by two pixels.
      const int nFirst = std::max<int>(x, pSrc->left), nLast = std::min<int>(x + c - 1, pSrc->right);
      if (bRowOn && nFirst <= nLast) {
        const int nCount = nLast - nFirst + 1;
        const BYTE* pCut = pPixels + (nFirst - x) * sbpp;
        // Mirrored, the last pixel comes first: in a rectangle from 0 to 9, pixels 5 to 7 land at
        // left + 2 to left + 4.
        const long long llDestX = bMirror ? (long long)pDest->left + (pSrc->right - nLast) : (long long)pDest->left + (nFirst - pSrc->left);
        // Passes only spans that touch the target, which also makes the narrowing to int below
        // harmless.
        if (llDestX < nTargetW && llDestX + nCount > 0) {
          for (int k = 0; k < (bDouble ? 2 : 1); ++k) {
            const long long llRow = llDestY + k;
            // The second line of a doubled row can fall below the target.
            if (llRow >= nTargetH) break;
            WriteSpan(pBits + size_t(llRow) * nRowBytes, int(llDestX), pCut, nCount, bMirror, nTargetW);
          }
        }
      }
      x += c;
    }
  }
  pTarget->Unlock();
  return true;
}
