/*
 * Measures and draws lines of UTF-32 text with a FreeType face, in a pen position counted in 1/64
 * pixel. A loader opens the face, SetCharSize selects the size, and CurrentCache then picks the
 * store of metrics, kerning and bitmaps for that size and hinting. MeasureRun lays the glyphs out
 * and keeps running extremes, from which PrefixBox answers for shortened text. DrawLine measures
 * first to place the line vertically, then walks the text again and blends each cached bitmap. The
 * library is shared by all faces and counted, so it can close only when no face is open.
 */
#include "text/KesFontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "app/LogFile.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "text/KesText.h"
#include "text/Utf8.h"

bool g_bFreeTypeReady = false;

namespace {

FT_Library g_FreeTypeLibrary = nullptr;
// Raised in AfterOpen and lowered in Unload, once per face that was really opened.
int g_nOpenFaces = 0;  // faces that FT_Done_FreeType would destroy under their owners

constexpr size_t kMaxBitmapBytes = 4u << 20;  // per size; the cache starts over beyond it
// Counts size and hinting pairs: one size used both ways takes two places.
constexpr size_t kMaxSizeCaches = 12;

// Rounds down for negative values too: -1 gives -1 and -65 gives -2, where plain division would
// give 0 and -1. The rest v - 64 * result therefore lies in 0..63.
int64_t FloorDiv64(int64_t v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }

// The value that occurs most often; ties go to the one that occurs first.
int MostCommon(const std::vector<std::pair<int64_t, int>>& values) {
  if (values.empty()) return 0;
  // Sorting brings equal values together with their lowest position first. For 5, 7, 7, 5 the
  // groups are 5 (twice, first at 0) and 7 (twice, first at 1), so the tie goes to 5.
  std::vector<std::pair<int64_t, int>> sorted(values);
  std::sort(sorted.begin(), sorted.end());
  int64_t best = values[0].first;
  int nBestCount = 0, nBestFirst = values[0].second;
  for (size_t i = 0; i < sorted.size();) {
    size_t j = i;
    while (j < sorted.size() && sorted[j].first == sorted[i].first) j++;
    int nCount = int(j - i), nFirst = sorted[i].second;  // sorted by value, then by position
    if (nCount > nBestCount || (nCount == nBestCount && nFirst < nBestFirst)) {
      best = sorted[i].first;
      nBestCount = nCount;
      nBestFirst = nFirst;
    }
    i = j;
  }
  return int(std::clamp<int64_t>(best, INT32_MIN, INT32_MAX));
}

// Pen sums run in 64 bits; a far-off coordinate sticks at the int limit instead of wrapping.
int ClampInt(int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// May be called repeatedly: both loaders call it, and only the first success does any work.
bool InitFreeTypeLibrary() {
  if (g_bFreeTypeReady) return true;
  if (FT_Init_FreeType(&g_FreeTypeLibrary) != 0) {
    g_FreeTypeLibrary = nullptr;
    return false;
  }
  g_bFreeTypeReady = true;
  return true;
}

bool DoneFreeTypeLibrary() {
  if (!g_bFreeTypeReady) return false;
  // NOTE: FreeType frees every face with its library; while faces are open the library stays,
  // so that their owners never close a face that is gone.
  if (g_nOpenFaces > 0) return false;
  FT_Done_FreeType(g_FreeTypeLibrary);
  g_FreeTypeLibrary = nullptr;
  g_bFreeTypeReady = false;
  return true;
}

// In 1/64 pixel at the size of the owning cache, with the bearings relative to the pen on the
// baseline.
struct CKesFontFace::GlyphMetrics {
  long nBearingX, nBearingY, nWidth, nHeight, nAdvanceX, nAdvanceY;
};

// Rows are packed without padding, so nWidth is also the pitch. Left and top cover only the
// fractional part of the pen; Bitmap adds the whole pixels.
struct CachedBitmap {
  int nRows = 0, nWidth = 0, nLeft = 0, nTop = 0;
  bool bDraw = false;  // false: not an outline, nothing to draw
  std::vector<uint8_t> pixels;
};

// Everything remembered for one character size with or without hinting. Its values depend on both,
// so they must never be shared between sizes.
struct CKesFontFace::SizeCache {
  int nSizeX, nSizeY;
  bool bHinting;
  std::unordered_map<uint32_t, GlyphMetrics> metrics;
  std::unordered_map<uint64_t, CachedBitmap> bitmaps;  // glyph, then the pen's 1/64 fractions
  std::unordered_map<uint64_t, std::pair<long, long>> kerning;
  size_t nBitmapBytes = 0;
};

bool KesRun::PrefixBox(int nCount, KesBox* pBox) const {
  // Glyphs are in text order: count those before nCount by bisection, so that the wrap's many
  // shortened measures stay cheap on long lines.
  const int k = int(std::lower_bound(glyphs.begin(), glyphs.end(), nCount,
                                     [](const KesRunGlyph& g, int n) { return g.nIndex < n; }) -
                    glyphs.begin());
  // No visible glyph in the prefix; the box is left untouched.
  if (k == 0) return false;
  // The arrays run parallel to glyphs, and entry k - 1 already covers glyphs 0 to k - 1.
  const KesRunGlyph& last = glyphs[size_t(k - 1)];
  pBox->left = minLeft[size_t(k - 1)];
  pBox->top = minTop[size_t(k - 1)];
  pBox->bottom = maxBottom[size_t(k - 1)];
  if (dwMode & KESMEASURE_TIGHT) {
    pBox->right = maxRight[size_t(k - 1)];
  } else {
    // The last glyph's right edge comes from the face box.
    int nRight = last.nFaceRight;
    // An earlier glyph may reach further right than the last one's face box, so the ink of the
    // glyphs before it counts too.
    if (k >= 2) nRight = std::max(nRight, maxRight[size_t(k - 2)]);
    pBox->right = nRight;
    if (k == 1) pBox->left = last.nFaceLeft;
  }
  return true;
}

CKesFontFace::CKesFontFace(CLogFile* pLog)
    : m_bLoaded(false), m_pFace(nullptr), m_dGamma(0.0), m_pLog(pLog), m_nSizeX(0), m_nSizeY(0),
      m_bHasKerning(false), m_nTableOpacity(-1) {
  memset(m_Gamma, 0, sizeof(m_Gamma));
  memset(m_OpacityTable, 0, sizeof(m_OpacityTable));
  // -1 marks a code not looked up yet; 0 is a real answer, the missing glyph.
  for (int32_t& n : m_CharIndex) n = -1;
}

CKesFontFace::~CKesFontFace() { Unload(); }

bool CKesFontFace::LoadFromFile(const char* pszPath, int nFaceIndex, int nGamma) {
  // NOTE: a negative gamma is refused like 0; it would turn the table upside down.
  if (nGamma <= 0 || !pszPath || !*pszPath) return false;
  if (!InitFreeTypeLibrary()) return false;
  Unload();
  // NOTE: paths from the info files may use "\"; FreeType opens them with the C library.
  std::string sPath(pszPath);
  std::replace(sPath.begin(), sPath.end(), '\\', '/');
  FT_Face pFace = nullptr;
  if (FT_New_Face(g_FreeTypeLibrary, sPath.c_str(), nFaceIndex, &pFace) != 0) return false;
  m_pFace = pFace;
  return AfterOpen(nGamma);
}

// FreeType reads the font from pData for as long as the face is open and makes no copy, so the
// caller must keep the bytes until Unload.
bool CKesFontFace::LoadFromMemory(const uint8_t* pData, long nSize, int nFaceIndex, int nGamma) {
  if (nGamma <= 0 || !pData || nSize <= 0) return false;
  if (!InitFreeTypeLibrary()) return false;
  Unload();
  FT_Face pFace = nullptr;
  if (FT_New_Memory_Face(g_FreeTypeLibrary, pData, FT_Long(nSize), nFaceIndex, &pFace) != 0) return false;
  m_pFace = pFace;
  return AfterOpen(nGamma);
}

bool CKesFontFace::AfterOpen(int nGamma) {
  g_nOpenFaces++;
  m_bLoaded = true;
  m_bHasKerning = FT_HAS_KERNING(m_pFace);
  // Zero is no valid size, so the first SetCharSize for the new face cannot take its shortcut.
  m_nSizeX = m_nSizeY = 0;
  SetGamma(nGamma);
  if (m_pLog)
    Printf(m_pLog, "Load font family = %s xMin=%i yMin=%i xMax=%i yMax=%i maxAdvance=%i\n",
           m_pFace->family_name ? m_pFace->family_name : "", int(m_pFace->bbox.xMin), int(m_pFace->bbox.yMin),
           int(m_pFace->bbox.xMax), int(m_pFace->bbox.yMax), int(m_pFace->max_advance_width));
  return true;
}

// Harmless on an empty object, which the loaders and the destructor rely on. The caches and the
// character table hold glyph data of the old face and must go with it.
void CKesFontFace::Unload() {
  ClearCaches();
  if (m_pFace) {
    FT_Done_Face(m_pFace);
    m_pFace = nullptr;
    g_nOpenFaces--;
  }
  m_bLoaded = false;
  m_nSizeX = m_nSizeY = 0;
  for (int32_t& n : m_CharIndex) n = -1;
}

void CKesFontFace::ClearCaches() { m_Caches.clear(); }

void CKesFontFace::SetGamma(int nGamma) {
  if (nGamma <= 0) return;
  m_nTableOpacity = -1;
  m_dGamma = nGamma / 1000.0;
  // Gamma is given in thousandths: 1000 makes the exponent 1, a straight line, and 2000 makes it
  // 0.5, which lifts level 64 to 127.
  const double dExponent = 1.0 / (nGamma * 0.001);
  for (int i = 0; i < 256; i++) {
    double v = 255.0 * std::pow(i * 0.00392156862745098, dExponent);
    m_Gamma[i] = uint8_t(std::clamp(v, 0.0, 255.0));
  }
}

const char* CKesFontFace::GetFamilyName() const {
  return m_pFace && m_pFace->family_name ? m_pFace->family_name : nullptr;
}

const char* CKesFontFace::GetStyleName() const {
  return m_pFace && m_pFace->style_name ? m_pFace->style_name : nullptr;
}

// Turns font design units into 1/64 pixel at the current size: 1000 units at 16 pixels per em of
// 2000 units give 512, which is 8 pixels. The result is 0 without a face.
int CKesFontFace::ScaleFontUnits(int nValue) const {
  if (!m_pFace || !m_pFace->size || m_pFace->units_per_EM == 0) return 0;
  double v = double(nValue) * m_pFace->size->metrics.x_ppem / m_pFace->units_per_EM * 64.0;
  return int(v);
}

bool CKesFontFace::SetCharSize(int nSizeX, int nSizeY) {
  if (!m_bLoaded) return false;
  // NOTE: sizes beyond this would make glyph bitmaps of hundreds of megabytes.
  if (nSizeX < 0 || nSizeY < 0 || nSizeX > KES_MAX_CHAR_SIZE || nSizeY > KES_MAX_CHAR_SIZE) return false;
  // One zero is allowed; FreeType then uses the other size for both directions.
  if (nSizeX == 0 && nSizeY == 0) return false;
  if (nSizeX == m_nSizeX && nSizeY == m_nSizeY) return true;
  // At 72 dpi a point is a pixel, so a size of 1024 means 16 pixels.
  if (FT_Set_Char_Size(m_pFace, nSizeX, nSizeY, 72, 72) != 0) {
    // The face's size is uncertain after a failure, so the remembered one is cleared and the next
    // call tries again.
    m_nSizeX = m_nSizeY = 0;
    return false;
  }
  m_nSizeX = nSizeX;
  m_nSizeY = nSizeY;
  return true;
}

// These three are in 1/64 pixel and follow the last SetCharSize. The descender is normally
// negative, hence the ascender minus descender used for a line's height.
long CKesFontFace::GetAscender() const { return m_pFace && m_pFace->size ? long(m_pFace->size->metrics.ascender) : 0; }
long CKesFontFace::GetDescender() const { return m_pFace && m_pFace->size ? long(m_pFace->size->metrics.descender) : 0; }
long CKesFontFace::GetHeight() const { return m_pFace && m_pFace->size ? long(m_pFace->size->metrics.height) : 0; }

uint32_t CKesFontFace::GlyphIndex(uint32_t nCode) {
  if (nCode < 256) {
    // The first 256 codes are looked up once per face; higher codes ask FreeType each time.
    if (m_CharIndex[nCode] < 0) m_CharIndex[nCode] = int32_t(FT_Get_Char_Index(m_pFace, nCode));
    return uint32_t(m_CharIndex[nCode]);
  }
  return FT_Get_Char_Index(m_pFace, nCode);
}

// Relies on SetCharSize having succeeded, as the current size is the key. The returned pointer
// survives growth of the list, since the caches are held by unique_ptr, but not the removal below.
CKesFontFace::SizeCache* CKesFontFace::CurrentCache(bool bHinting) {
  for (auto& p : m_Caches)
    if (p->nSizeX == m_nSizeX && p->nSizeY == m_nSizeY && p->bHinting == bHinting) return p.get();
  // The cache created first goes, even if it was used recently.
  if (m_Caches.size() >= kMaxSizeCaches) m_Caches.erase(m_Caches.begin());
  auto p = std::make_unique<SizeCache>();
  p->nSizeX = m_nSizeX;
  p->nSizeY = m_nSizeY;
  p->bHinting = bHinting;
  m_Caches.push_back(std::move(p));
  return m_Caches.back().get();
}

const CKesFontFace::GlyphMetrics* CKesFontFace::Metrics(SizeCache* pCache, uint32_t nGlyph) {
  auto it = pCache->metrics.find(nGlyph);
  // Entries of an unordered_map do not move when others are added, so callers may hold this
  // pointer while the cache grows.
  if (it != pCache->metrics.end()) return &it->second;
  // A transform left on the face would shift or distort what is loaded, so it is taken off first.
  FT_Set_Transform(m_pFace, nullptr, nullptr);
  if (FT_Load_Glyph(m_pFace, nGlyph, pCache->bHinting ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING) != 0) return nullptr;
  const FT_Glyph_Metrics& m = m_pFace->glyph->metrics;
  GlyphMetrics gm{long(m.horiBearingX), long(m.horiBearingY), long(m.width), long(m.height),
                  long(m_pFace->glyph->advance.x), long(m_pFace->glyph->advance.y)};
  return &pCache->metrics.emplace(nGlyph, gm).first->second;
}

bool CKesFontFace::Kerning(SizeCache* pCache, uint32_t nPrev, uint32_t nGlyph, long* pnX, long* pnY) {
  *pnX = *pnY = 0;
  // A face without kerning gives a zero offset and never touches the cache.
  if (!m_bHasKerning) return true;
  uint64_t nKey = (uint64_t(nPrev) << 32) | nGlyph;
  auto it = pCache->kerning.find(nKey);
  if (it == pCache->kerning.end()) {
    FT_Vector v{0, 0};
    // A failed lookup is stored as zero, so the pair costs one attempt and the text still gets
    // drawn.
    if (FT_Get_Kerning(m_pFace, nPrev, nGlyph, FT_KERNING_DEFAULT, &v) != 0) v.x = v.y = 0;
    it = pCache->kerning.emplace(nKey, std::make_pair(long(v.x), long(v.y))).first;
  }
  *pnX = it->second.first;
  *pnY = it->second.second;
  return true;
}

// The glyph rendered with the pen at (nDeltaX, nDeltaY) in FreeType's coordinates (1/64 pixel,
// y upward). Only the fractions of a pixel change the rendering, so the cache keeps one bitmap
// per fraction and moves it by the whole pixels.
const KesGlyphBitmap* CKesFontFace::Bitmap(SizeCache* pCache, uint32_t nGlyph, int64_t nDeltaX, int64_t nDeltaY,
                                           KesGlyphBitmap* pOut) {
  // A pen at -10 splits into whole -1 and fraction 54; one at 130 into whole 2 and fraction 2.
  const int64_t nWholeX = FloorDiv64(nDeltaX), nWholeY = FloorDiv64(nDeltaY);
  const int nFracX = int(nDeltaX - nWholeX * 64), nFracY = int(nDeltaY - nWholeY * 64);
  // Each fraction is 0..63 and fits its six bits, so glyph and fractions cannot overlap in the
  // key.
  const uint64_t nKey = (uint64_t(nGlyph) << 12) | (uint64_t(nFracX) << 6) | uint64_t(nFracY);
  auto it = pCache->bitmaps.find(nKey);
  if (it == pCache->bitmaps.end()) {
    FT_Vector delta{nFracX, nFracY};
    // Has to be set before the load, because FreeType applies the transform while loading the
    // glyph. It is taken off again before the error check, so no path leaves it on the face.
    FT_Set_Transform(m_pFace, nullptr, &delta);
    FT_Error err = FT_Load_Glyph(m_pFace, nGlyph, pCache->bHinting ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING);
    FT_Set_Transform(m_pFace, nullptr, nullptr);
    if (err != 0) return nullptr;
    CachedBitmap cb;
    if (m_pFace->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Glyph pGlyph = nullptr;
      if (FT_Get_Glyph(m_pFace->glyph, &pGlyph) != 0) return nullptr;
      // The last argument lets FreeType destroy the outline once the bitmap exists. On failure the
      // outline remains and must be released here.
      if (FT_Glyph_To_Bitmap(&pGlyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(pGlyph);
        return nullptr;
      }
      FT_BitmapGlyph pBitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(pGlyph);
      const FT_Bitmap& bm = pBitmapGlyph->bitmap;
      // Other pixel modes stay with bDraw false and are remembered as drawing nothing.
      if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        cb.bDraw = true;
        cb.nRows = int(bm.rows);
        cb.nWidth = int(bm.width);
        cb.nLeft = pBitmapGlyph->left;
        cb.nTop = pBitmapGlyph->top;
        cb.pixels.resize(size_t(cb.nRows) * size_t(cb.nWidth));
        // FreeType's rows may be padded, so they are copied one by one into the packed buffer.
        const int nPitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
        for (int r = 0; r < cb.nRows; r++)
          memcpy(cb.pixels.data() + size_t(r) * size_t(cb.nWidth), bm.buffer + size_t(r) * size_t(nPitch),
                 size_t(cb.nWidth));
      }
      FT_Done_Glyph(pGlyph);
    }
    if (pCache->nBitmapBytes + cb.pixels.size() > kMaxBitmapBytes) {
      // Frees every pixel buffer of this size, including those handed out earlier. A
      // KesGlyphBitmap must be used up before the next call.
      pCache->bitmaps.clear();
      pCache->nBitmapBytes = 0;
    }
    // The extra 64 gives blank glyphs a cost as well, so that many of them also reach the limit.
    pCache->nBitmapBytes += cb.pixels.size() + 64;
    it = pCache->bitmaps.emplace(nKey, std::move(cb)).first;
  }
  const CachedBitmap& cb = it->second;
  // A blank glyph returns pOut with a null buffer, which the caller can tell from the null pointer
  // of a failure.
  if (!cb.bDraw) {
    pOut->nRows = pOut->nWidth = 0;
    pOut->pBuffer = nullptr;
    return pOut;
  }
  pOut->nRows = cb.nRows;
  pOut->nWidth = cb.nWidth;
  pOut->nPitch = cb.nWidth;
  pOut->nLeft = ClampInt(cb.nLeft + nWholeX);
  // Turns the upward top into a downward row: a top of 10 above a baseline at -30 gives row 20.
  pOut->nTop = ClampInt(-(cb.nTop + nWholeY));
  pOut->pBuffer = cb.pixels.data();
  return pOut;
}

bool CKesFontFace::MeasureRun(const uint32_t* pText, int nCount, int nSizeX, int nSizeY, DWORD dwMode,
                              int nExtraAdvance, KesRun* pRun, int nStartX, int nStartY) {
  // Cleared before any check, so a refused call does not leave the previous text's glyphs in the
  // run.
  pRun->glyphs.clear();
  pRun->maxRight.clear();
  pRun->minLeft.clear();
  pRun->minTop.clear();
  pRun->maxBottom.clear();
  pRun->dwMode = dwMode;
  if (!pText || !m_bLoaded) return false;
  // A negative count means that the text is measured up to its terminator.
  if (nCount < 0) nCount = Utf32Length(pText);
  if (nCount == 0) return false;
  if (!SetCharSize(nSizeX, nSizeY)) return false;
  SizeCache* pCache = CurrentCache((dwMode & KESMEASURE_HINTING) != 0);
  const int64_t nAsc = GetAscender(), nDesc = GetDescender();
  const int64_t nFaceLeft = ScaleFontUnits(int(m_pFace->bbox.xMin));
  const int64_t nFaceRight = ScaleFontUnits(int(m_pFace->bbox.xMax));
  int64_t nPenX = int64_t(nStartX) * 64, nPenY = int64_t(nStartY) * 64;
  uint32_t nPrev = 0;
  bool bHavePrev = false;
  for (int i = 0; i < nCount; i++) {
    // Control codes take no space, but nIndex below keeps counting them, so PrefixBox can be asked
    // with positions in the original text. Kerning joins the glyphs on either side.
    if (pText[i] < 32) continue;
    uint32_t nGlyph = GlyphIndex(pText[i]);
    if (bHavePrev) {
      long kx, ky;
      Kerning(pCache, nPrev, nGlyph, &kx, &ky);
      nPenX += kx;
      nPenY += ky;
    }
    const GlyphMetrics* pM = Metrics(pCache, nGlyph);
    if (!pM) return false;
    KesRunGlyph g;
    g.nIndex = i;
    g.nLeft = ClampInt((pM->nBearingX + nPenX) / 64);
    g.nRight = ClampInt((pM->nBearingX + pM->nWidth + nPenX) / 64);
    g.nFaceLeft = ClampInt((nFaceLeft + nPenX) / 64);
    g.nFaceRight = ClampInt((nFaceRight + nPenX) / 64);
    // Measured down from the top of the line: an ascender of 768 and a bearing of 640 with the pen
    // at 0 give 128, or row 2.
    g.nTopRaw = nAsc - pM->nBearingY + nPenY;
    g.nBottomRaw = g.nTopRaw + pM->nHeight;
    // With the ink flag the glyph's own edges count; otherwise each glyph gets the full line
    // height, such as (768 + 256) / 64 = 16 rows for a descender of -256.
    if (dwMode & KESMEASURE_INK) {
      g.nTop = ClampInt(g.nTopRaw / 64);
      g.nBottom = ClampInt(g.nBottomRaw / 64);
    } else {
      g.nTop = ClampInt(nPenY / 64);
      g.nBottom = ClampInt((nAsc - nDesc + nPenY) / 64);
    }
    const bool bFirst = pRun->glyphs.empty();
    // Only the first glyph starts at the face box, and only outside tight mode; later ones add
    // their ink edge.
    const int nLeft = (bFirst && !(dwMode & KESMEASURE_TIGHT)) ? g.nFaceLeft : g.nLeft;
    // Each entry is the extreme of all glyphs so far, which lets PrefixBox answer without a new
    // layout.
    pRun->minLeft.push_back(bFirst ? nLeft : std::min(pRun->minLeft.back(), nLeft));
    pRun->maxRight.push_back(bFirst ? g.nRight : std::max(pRun->maxRight.back(), g.nRight));
    pRun->minTop.push_back(bFirst ? g.nTop : std::min(pRun->minTop.back(), g.nTop));
    pRun->maxBottom.push_back(bFirst ? g.nBottom : std::max(pRun->maxBottom.back(), g.nBottom));
    pRun->glyphs.push_back(g);
    // nExtraAdvance is in 1/64 pixel like the pen and is added after the last glyph too.
    nPenX += pM->nAdvanceX + nExtraAdvance;
    nPenY += pM->nAdvanceY;
    nPrev = nGlyph;
    bHavePrev = true;
  }
  // Text made only of control codes succeeds with an empty run.
  return true;
}

bool CKesFontFace::MeasureText(const uint32_t* pText, int nCount, int nSizeX, int nSizeY, int nStartX, int nStartY,
                               DWORD dwMode, int nExtraAdvance, KesBox* pBox, int* pnCommonTop, int* pnCommonBottom,
                               bool* pbHasGlyphs) {
  if (pbHasGlyphs) *pbHasGlyphs = false;
  // m_Run is overwritten by each call, so a result taken from it does not last beyond the next
  // measurement.
  if (!MeasureRun(pText, nCount, nSizeX, nSizeY, dwMode, nExtraAdvance, &m_Run, nStartX, nStartY)) return false;
  KesBox box;
  // False when nothing visible was measured; the caller learns that through pbHasGlyphs and should
  // not use the box then.
  const bool bHas = m_Run.PrefixBox(nCount < 0 ? Utf32Length(pText) : nCount, &box);
  if (pBox) *pBox = box;
  if (pbHasGlyphs) *pbHasGlyphs = bHas;
  if (pnCommonTop || pnCommonBottom) {
    std::vector<std::pair<int64_t, int>> tops, bottoms;
    for (const KesRunGlyph& g : m_Run.glyphs) {
      // The raw 1/64 values are collected because DrawLine needs their fraction for snapping; the
      // position settles ties.
      tops.emplace_back(g.nTopRaw, int(tops.size()));
      bottoms.emplace_back(g.nBottomRaw, int(bottoms.size()));
    }
    if (pnCommonTop) *pnCommonTop = MostCommon(tops);
    if (pnCommonBottom) *pnCommonBottom = MostCommon(bottoms);
  }
  return true;
}

bool CKesFontFace::DrawLine(CxImage* pImage, HDC hDC, CDirSurf* pSurf, const uint32_t* pText, int nCount, int x, int y,
                            int nSizeX, int nSizeY, DWORD dwColor, int nOpacity, DWORD dwGlyphFlags,
                            int nExtraAdvance, const KesClipRect& clip) {
  if (!pImage && !hDC && !pSurf) return false;
  if (!pText || !m_bLoaded) return false;
  if (nCount < 0) nCount = Utf32Length(pText);
  if (nCount == 0) return false;
  KesBox ink;
  int nCommonTop = 0, nCommonBottom = 0;
  bool bHasGlyphs = false;
  // Only the vertical results are used below, so the start is 0, 0 and the extra advance is left
  // out. The call also sets the character size that CurrentCache depends on.
  if (!MeasureText(pText, nCount, nSizeX, nSizeY, 0, 0, KESMEASURE_TIGHT | KESMEASURE_INK, 0, &ink, &nCommonTop,
                   &nCommonBottom, &bHasGlyphs))
    return false;
  // Nothing visible to draw counts as success, and no surface has been locked yet.
  if (!bHasGlyphs) return true;
  int64_t nY = y;
  // Shifts by whole pixels so that the topmost ink row of the line lands on y.
  if (dwGlyphFlags & KESGLYPH_MOVEUP) nY -= ink.top;
  int64_t nPenX = int64_t(x) * 64, nPenY = nY * 64;

  // NOTE: the snap rounds the chosen glyph edge to the nearest pixel boundary, whatever its sign.
  if (dwGlyphFlags & (KESGLYPH_SNAPBOTTOM | KESGLYPH_SNAPTOP)) {
    int64_t v = (dwGlyphFlags & KESGLYPH_SNAPBOTTOM) ? nCommonBottom : nCommonTop;
    // The line was measured at 0 and y is a whole pixel, so this fraction holds at the final place
    // too. An edge at 1000 has fraction 40 and moves down 24 to 1024; one at 980 has fraction 20
    // and moves up 20 to 960.
    int64_t f = v - FloorDiv64(v) * 64;
    if (f >= 32)
      nPenY += 64 - f;
    else
      nPenY -= f;
  }

  const bool bHinting = (dwGlyphFlags & KESGLYPH_HINTING) != 0;
  // Fetched after the measurement, which uses the unhinted cache and could have pushed out an
  // older one.
  SizeCache* pCache = CurrentCache(bHinting);
  const int64_t nAsc = GetAscender();

  // Locked once for the whole line: both buffers of a surface with a system-memory copy.
  uint8_t* pBits = nullptr;
  uint8_t* pCopyBits = nullptr;
  long lPitch = 0, lCopyPitch = 0;
  if (pSurf) {
    // A lock that yields null only skips that buffer; the line is still drawn to the other
    // targets.
    pBits = static_cast<uint8_t*>(pSurf->Lock(nullptr));
    lPitch = pSurf->m_Desc.lPitch > 0 ? long(pSurf->m_Desc.lPitch) : long(pSurf->m_dwRowBytes);
    if (pSurf->HasCopy()) {
      pCopyBits = static_cast<uint8_t*>(pSurf->LockCopy(nullptr));
      lCopyPitch = pSurf->m_CopyDesc.lPitch > 0 ? long(pSurf->m_CopyDesc.lPitch) : long(pSurf->m_dwRowBytes);
    }
  }

  bool bResult = true;
  bool bFirst = true;
  uint32_t nPrev = 0;
  for (int i = 0; i < nCount; i++) {
    if (pText[i] < 32) continue;
    uint32_t nGlyph = GlyphIndex(pText[i]);
    const GlyphMetrics* pM = Metrics(pCache, nGlyph);
    if (!pM) {
      // Leaves the loop instead of returning, so that the surfaces are unlocked below. Glyphs
      // already drawn stay.
      bResult = false;
      break;
    }
    if (bFirst) {
      // Puts the left edge of the first glyph's ink on x in tight mode, otherwise the left edge of
      // the face box. This matches the left side that MeasureRun reports.
      nPenX -= (dwGlyphFlags & KESGLYPH_TIGHT) ? pM->nBearingX : ScaleFontUnits(int(m_pFace->bbox.xMin));
    } else {
      long kx, ky;
      Kerning(pCache, nPrev, nGlyph, &kx, &ky);
      nPenX += kx;
      nPenY += ky;
    }
    bFirst = false;
    // For a pen at 320 and an ascender of 768 the y passed on is -1088, a baseline 17 pixels down.
    KesGlyphBitmap glyph;
    // FreeType's y runs upward: the baseline lies the ascender below the pen.
    if (!Bitmap(pCache, nGlyph, nPenX, -(nPenY + nAsc), &glyph)) {
      bResult = false;
      break;
    }
    // A space has nothing to blend but still advances the pen below.
    if (glyph.pBuffer) {
      DrawGlyph(pImage, hDC, glyph, dwColor, nOpacity, clip);
      if (pBits) BlendGlyphIntoSurface(pSurf, pBits, lPitch, glyph, dwColor, nOpacity, clip);
      if (pCopyBits) BlendGlyphIntoSurface(pSurf, pCopyBits, lCopyPitch, glyph, dwColor, nOpacity, clip);
    }
    // Must stay the same step as in MeasureRun, or drawn text would no longer fit its measured
    // box.
    nPenX += pM->nAdvanceX + nExtraAdvance;
    nPenY += pM->nAdvanceY;
    nPrev = nGlyph;
  }

  // Each buffer is unlocked only if its own lock gave bits.
  if (pBits) pSurf->Unlock();
  if (pCopyBits) pSurf->UnlockCopy();
  return bResult;
}
