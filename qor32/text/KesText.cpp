/*
 * Loads font faces named by the info store's records, then lays out UTF-8 text in a rectangle and
 * draws or measures it. Init keeps the info store and archive pointers and loads the fonts into a
 * linked list, which later calls search by name with a default font to fall back on. A draw call
 * decodes the text, splits it at line breaks, wraps lines that are too wide, places the block, and
 * hands each line to the face. Term frees the fonts and the folder copy, after which Init may run
 * again.
 */
#include "text/KesText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "app/LogFile.h"
#include "text/KesInfo.h"
#include "text/RezFileReader.h"
#include "text/Utf8.h"
#include "win32/win32_ext.h"

CKesText g_KesText;

namespace {

// The copy comes from malloc and must go back through free. Null gives null, and so does a failed
// allocation, so callers have to check.
char* CopyText(const char* psz) {
  if (!psz) return nullptr;
  size_t n = strlen(psz);
  char* p = static_cast<char*>(malloc(n + 1));
  if (p) memcpy(p, psz, n + 1);
  return p;
}

// Only the word "true" counts, in any case; a missing value, "1" or "yes" reads as false.
bool IsTrue(const char* psz) { return psz && _stricmp(psz, "true") == 0; }

bool IsBreak(uint32_t c) { return c == '\r' || c == '\n'; }

// Layout runs in 64 bits, so a far-off position ends at the int limit here instead of wrapping
// round to the other side.
int ClampInt(int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Needs a drive letter and a "/fonts/" part with its closing slash. "C:\Windows\Fonts\" folds to
// "c:/windows/fonts/" and matches; without the separator that Init appends it would not.
bool IsWindowsFontFolder(const std::string& sFolder) {
  std::string s(sFolder);
  std::replace(s.begin(), s.end(), '\\', '/');
  for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s.size() >= 2 && s[1] == ':' && s.find("/fonts/") != std::string::npos;
}

// NOTE: Windows keeps every face in one folder. A system font asked for there that is not at that
// path is looked up by its file name among this system's fonts.
std::string ResolveSystemFont(const char* pszFolder, const char* pszFile) {
  // Plain joining, so the folder must already end in a separator.
  std::string sPath = std::string(pszFolder) + pszFile;
  std::replace(sPath.begin(), sPath.end(), '\\', '/');
  std::error_code ec;
  // The error_code overload reports a bad path as "not a file" instead of throwing.
  if (!IsWindowsFontFolder(pszFolder) || std::filesystem::is_regular_file(sPath, ec)) return sPath;
  char szFound[MAX_PATH * 4];
  // When the search finds nothing the original path is returned, and opening it then fails in the
  // usual way.
  return TrFindSystemFontFile(pszFile, szFound, sizeof(szFound)) ? std::string(szFound) : sPath;
}

}  // namespace

CKesText::CKesText()
    : m_pFirstFont(nullptr), m_pLastFont(nullptr), m_pInfo(nullptr), m_pRez(nullptr), m_pDefaultFont(nullptr),
      m_pszSystemFolder(nullptr), m_bInitialized(false), m_pLog(nullptr) {}

CKesText::~CKesText() { Term(); }

// The store and the archive are borrowed: Term frees neither, and both must outlive the font
// loading and lookups that use them.
bool CKesText::Init(CKesInfo* pInfo, CRezFileReader* pRez, const char* pszSystemFolder, bool bLoadFonts) {
  if (m_bInitialized) return false;
  m_pInfo = pInfo;
  m_pRez = pRez;
  m_pDefaultFont = nullptr;
  free(m_pszSystemFolder);
  m_pszSystemFolder = nullptr;
  if (pszSystemFolder) {
    size_t n = strlen(pszSystemFolder);
    bool bSeparator = n > 0 && (pszSystemFolder[n - 1] == '\\' || pszSystemFolder[n - 1] == '/');
    // Room for the text, a possible separator and the terminator.
    m_pszSystemFolder = static_cast<char*>(malloc(n + 2));
    if (m_pszSystemFolder) {
      memcpy(m_pszSystemFolder, pszSystemFolder, n);
      if (!bSeparator) m_pszSystemFolder[n++] = '\\';
      m_pszSystemFolder[n] = '\0';
    }
  }
  if (bLoadFonts) {
    // Default fonts go first, so they stand earlier in the list and an ordinary font becomes the
    // default only when none of them loaded. The results are ignored, as missing fonts do not fail
    // Init.
    LoadFontsFromInfoFile(true);
    LoadFontsFromInfoFile(false);
  }
  m_bInitialized = true;
  return true;
}

void CKesText::Term() {
  if (!m_bInitialized) return;
  while (m_pFirstFont) {
    // The link is read before the font holding it is deleted.
    CKesFont* pNext = m_pFirstFont->m_pNext;
    DeleteFont(m_pFirstFont);
    m_pFirstFont = pNext;
  }
  m_pLastFont = nullptr;
  m_pDefaultFont = nullptr;
  free(m_pszSystemFolder);
  m_pszSystemFolder = nullptr;
  m_bInitialized = false;
}

// Does not unlink the font from the list; Term, which discards the whole list, resets the ends
// itself.
void CKesText::DeleteFont(CKesFont* pFont) {
  delete pFont->m_pFace;  // closes the face before its bytes go
  free(pFont->m_pFontData);
  if (pFont->m_bOwnName) free(pFont->m_pszName);
  delete pFont;
}

// One pass over the font records, taking just those whose default flag equals the argument. True
// means the pass ran, or there is no store, not that a font loaded; false means the store has no
// font type.
bool CKesText::LoadFontsFromInfoFile(bool bLoadDefaultFonts) {
  if (m_pLog) Printf(m_pLog, "CKesText::LoadFontsFromInfoFile bLoadDefaultFonts = %i\n", bLoadDefaultFonts ? 1 : 0);
  if (!m_pInfo) return true;
  CKesInfoType* pType = m_pInfo->FindType("font");
  if (!pType) return false;
  for (CKesInfoRecord* pRecord = pType->m_pFirstRecord; pRecord; pRecord = pRecord->m_pNext) {
    const char* pszName = pRecord->GetValue("name", nullptr);
    if (m_pLog) Printf(m_pLog, "CKesText::LoadFontsFromInfoFile attempting to load font file %s\n", pszName ? pszName : "");
    const char* pszFile = pRecord->GetValue("file", nullptr);
    const int nIndex = pRecord->GetInt("index", 0);
    const int nGamma = pRecord->GetInt("gamma", 3000);
    const bool bSystem = IsTrue(pRecord->GetValue("system", nullptr));
    const bool bDefault = IsTrue(pRecord->GetValue("default", nullptr));
    const bool bWrap = IsTrue(pRecord->GetValue("wrap_on_chars", nullptr));
    if (!pszFile || bDefault != bLoadDefaultFonts) continue;

    CKesFont* pFont = LoadFont(pszFile, pszName, bSystem, nIndex, bWrap, nGamma);
    if (pFont) {
      // Among records flagged default the last one loaded wins; among the others the first does,
      // and only while no default exists.
      if (bDefault || !m_pDefaultFont) m_pDefaultFont = pFont;
      continue;
    }
    if (m_pLog) Printf(m_pLog, "failed to load font %s\n", pszFile);
    // Alternates are tried for ordinary fonts alone.
    if (bLoadDefaultFonts) continue;

    const char* pszAltFile = pRecord->GetValue("altfile", nullptr);
    if (!pszAltFile) continue;
    const char* pszAltName = pRecord->GetValue("altname", pszName);
    const bool bAltSystem = IsTrue(pRecord->GetValue("altsystem", nullptr));
    // The alternate keeps the record's face index and wrap rule but takes gamma 3000, whatever the
    // record's own gamma says.
    CKesFont* pAlt = LoadFont(pszAltFile, pszAltName, bAltSystem, nIndex, bWrap, 3000);
    if (pAlt) {
      if (!m_pDefaultFont)
        m_pDefaultFont = pAlt;
      else if (m_pLog)
        Printf(m_pLog, "failed to alternate font %s\n", pszFile);
    }
  }
  return true;
}

// Opens a face and appends it to the list; null on failure, with nothing added. The default font
// is left to the caller to set.
CKesFont* CKesText::LoadFont(const char* pszFile, const char* pszName, bool bSystem, int nFaceIndex, bool bWrapOnChars,
                             int nGamma) {
  if (!pszFile) return nullptr;
  // With no system folder the flag is dropped, and the file is sought in the archive or at the
  // path as given.
  if (!m_pszSystemFolder) bSystem = false;
  CKesFontFace* pFace = new (std::nothrow) CKesFontFace(m_pLog);
  if (!pFace) return nullptr;
  uint8_t* pData = nullptr;
  // With an archive set, ordinary fonts come through it and this method does not then try the
  // disk; system fonts bypass it.
  if (m_pRez && !bSystem) {
    void* pBuffer = nullptr;
    long nSize = -1;
    if (!m_pRez->ReadFile(pszFile, &pBuffer, &nSize) || !pBuffer || nSize <= 0 ||
        !pFace->LoadFromMemory(static_cast<const uint8_t*>(pBuffer), nSize, nFaceIndex, nGamma)) {
      delete pFace;
      free(pBuffer);
      return nullptr;
    }
    // A face opened from memory goes on reading these bytes, so the font keeps them until
    // DeleteFont has closed the face.
    pData = static_cast<uint8_t*>(pBuffer);
  } else {
    std::string sPath = bSystem ? ResolveSystemFont(m_pszSystemFolder, pszFile) : std::string(pszFile);
    if (!pFace->LoadFromFile(sPath.c_str(), nFaceIndex, nGamma)) {
      delete pFace;
      return nullptr;
    }
  }

  // NOTE: the name is always copied, so that clearing the info store leaves no font unnamed.
  char* pszOwnName = nullptr;
  if (pszName) {
    pszOwnName = CopyText(pszName);
  } else {
    // An unnamed font is called by family and style, for instance "Arial" and "Bold" give "Arial
    // Bold"; an empty style adds no blank.
    std::string s = pFace->GetFamilyName() ? pFace->GetFamilyName() : "";
    if (pFace->GetStyleName() && *pFace->GetStyleName()) s += std::string(" ") + pFace->GetStyleName();
    pszOwnName = CopyText(s.c_str());
  }
  // A font without a name is refused, which lets FindFont compare names with no null check.
  CKesFont* pFont = pszOwnName ? new (std::nothrow) CKesFont{} : nullptr;
  if (!pFont) {
    free(pszOwnName);
    delete pFace;
    free(pData);
    return nullptr;
  }
  pFont->m_pFace = pFace;
  pFont->m_pszName = pszOwnName;
  pFont->m_bOwnName = true;
  pFont->m_pFontData = pData;
  pFont->m_bWrapOnChars = bWrapOnChars;
  // Appending keeps load order, so of two fonts with the same name FindFont returns the earlier.
  pFont->m_pPrev = m_pLastFont;
  if (m_pLastFont)
    m_pLastFont->m_pNext = pFont;
  else
    m_pFirstFont = pFont;
  m_pLastFont = pFont;
  return pFont;
}

CKesFont* CKesText::FindFont(const char* pszName) const {
  if (!pszName) return nullptr;
  for (CKesFont* p = m_pFirstFont; p; p = p->m_pNext)
    if (_stricmp(p->m_pszName, pszName) == 0) return p;
  return nullptr;
}

// Lays the text out in four steps: split and wrap, vertical placement, horizontal placement, then
// measuring output and drawing. A single call may both measure and draw. True does not report on
// the drawing itself, as the results of DrawLine are not looked at.
bool CKesText::DrawText(CxImage* pImage, HDC hDC, CDirSurf* pSurf, const char* pszText, int* pnLeft, int* pnTop,
                        int* pnRight, int* pnBottom, const char* pszFont, int nSizeX, int nSizeY, DWORD dwColor,
                        int nOpacity, int nShadowX, int nShadowY, DWORD dwShadowColor, int nShadowOpacity,
                        int nLineSpacing, DWORD dwFlags, int nExtraAdvance) {
  if (!pszText || (nSizeX == 0 && nSizeY == 0)) return false;
  if (!pnLeft || !pnTop || !pnRight || !pnBottom) return false;
  const bool bMeasure = (dwFlags & KESTEXT_MEASURE) != 0;
  // Widened so that differences between extreme coordinates cannot overflow. These copies stay the
  // rectangle throughout, even after the caller's values are overwritten.
  int64_t l = *pnLeft, t = *pnTop, r = *pnRight, b = *pnBottom;
  // From here on a failure leaves the caller an inverted box, left above right; the argument
  // checks before it leave the coordinates untouched.
  if (bMeasure) {
    *pnLeft = *pnTop = INT32_MAX;
    *pnRight = *pnBottom = INT32_MIN;
  }
  // A null or unknown name falls back to the default font.
  CKesFont* pFont = FindFont(pszFont);
  if (!pFont) pFont = m_pDefaultFont;
  if (!pFont || !pFont->m_pFace) return false;
  CKesFontFace* pFace = pFont->m_pFace;

  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const int64_t nWidth = r - l;

  int nCount = 0;
  uint32_t* pText = Utf8ToUtf32(pszText, &nCount);
  if (!pText) return false;
  // The count includes the terminator, which is not laid out.
  const int n = nCount - 1;
  if (n <= 0) {
    delete[] pText;
    return false;
  }

  // Lines end before each CR or LF; every line but the first starts with its break, and of a
  // CR LF or LF CR pair only the second is kept.
  std::vector<CKesTextLine> lines;
  for (int i = 0; i < n;) {
    // Taking the first character unseen, even a break, ensures progress. "A\r\nB" gives "A", then
    // skips the CR and gives "\nB".
    const int nStart = i++;
    while (i < n && !IsBreak(pText[i])) i++;
    lines.push_back(CKesTextLine{pText + nStart, i - nStart, KesBox(), false});
    if (i + 1 < n && ((pText[i] == '\r' && pText[i + 1] == '\n') || (pText[i] == '\n' && pText[i + 1] == '\r'))) i++;
  }

  const DWORD dwWrapMode = (dwFlags & KESTEXT_FACEWIDTH) ? 0 : KESMEASURE_TIGHT;
  const bool bWrap = !(dwFlags & KESTEXT_NOWRAP);
  // A line without glyphs counts as 1 wide, so blank lines still get a position.
  auto widthOf = [](const KesBox& box, bool bHas) { return bHas ? int64_t(box.right) - box.left : int64_t(1); };
  for (size_t k = 0; k < lines.size(); k++) {
    // Worked on as a copy, because the insert below may move the vector's storage.
    CKesTextLine line = lines[k];
    // The whole line is measured once; each shorter piece then takes its box from the same run.
    // m_Run is shared by all calls on this object, so two threads must not lay out text with it at
    // once.
    if (!pFace->MeasureRun(line.m_pText, line.m_nCount, nSizeX, nSizeY, dwWrapMode, nExtraAdvance, &m_Run)) {
      delete[] pText;
      return false;
    }
    KesBox box;
    bool bHas = m_Run.PrefixBox(line.m_nCount, &box);
    int nLen = line.m_nCount;
    bool bBlankCut = false;
    if (bWrap && widthOf(box, bHas) > nWidth) {
      for (;;) {
        int nCut = -1;
        bool bBlank = false;
        if (pFont->m_bWrapOnChars) {
          if (nLen >= 2) nCut = nLen - 1;
        } else {
          // Searches back for the last blank, stopping at index 1 so that a piece is never empty.
          // If "ab cd ef" is too wide it is cut at 5 to "ab cd", and if still too wide at 2 to
          // "ab".
          for (int p = nLen - 1; p >= 1; p--)
            if (line.m_pText[p] == ' ') {
              nCut = p;
              bBlank = true;
              break;
            }
        }
        if (nCut < 0) break;
        // NOTE: a piece that still does not fit and cannot be cut again becomes a line of its
        // own, aligned by its own width; the rest of the line wraps on.
        nLen = nCut;
        bBlankCut = bBlank;
        bHas = m_Run.PrefixBox(nLen, &box);
        if (widthOf(box, bHas) <= nWidth) break;
      }
    }
    if (nLen < line.m_nCount) {
      int nRest = nLen;
      // Blanks at the cut do not start the next line, and a rest made only of blanks is dropped.
      // After the cut at 2 in "ab cd ef" the rest is "cd ef"; inserted right behind, it is the
      // next line this loop measures and wraps.
      if (bBlankCut)
        while (nRest < line.m_nCount && line.m_pText[nRest] == ' ') nRest++;
      if (nRest < line.m_nCount)
        lines.insert(lines.begin() + int64_t(k) + 1,
                     CKesTextLine{line.m_pText + nRest, line.m_nCount - nRest, KesBox(), false});
      line.m_nCount = nLen;
    }
    line.m_Box = box;
    line.m_bHasGlyphs = bHas;
    lines[k] = line;
  }

  int64_t nSpacing = nLineSpacing;
  // Zero asks for 110% of the face height, which is in 1/64 units: 1280 gives 1408, then 22.
  if (nSpacing == 0) nSpacing = int64_t(pFace->GetHeight()) * 11 / 10 / 64;

  const DWORD dwVertMode =
      ((dwFlags & KESTEXT_FACEHEIGHT) ? 0 : KESMEASURE_INK) | ((dwFlags & KESTEXT_FACEWIDTH) ? 0 : KESMEASURE_TIGHT);
  const int64_t nFaceBottom = (int64_t(pFace->GetAscender()) - pFace->GetDescender()) / 64;
  // Only the first line's top and the last line's bottom affect the block's height; the lines
  // between are spaced evenly.
  KesBox first, last;
  bool bFirstHas = false, bLastHas = false;
  if (!pFace->MeasureText(lines.front().m_pText, lines.front().m_nCount, nSizeX, nSizeY, 0, 0, dwVertMode,
                          nExtraAdvance, &first, nullptr, nullptr, &bFirstHas) ||
      !pFace->MeasureText(lines.back().m_pText, lines.back().m_nCount, nSizeX, nSizeY, 0, 0, dwVertMode,
                          nExtraAdvance, &last, nullptr, nullptr, &bLastHas)) {
    delete[] pText;
    return false;
  }
  const int64_t T = bFirstHas ? first.top : 0;
  const int64_t B = bLastHas ? last.bottom : nFaceBottom;

  // H runs from the first line's origin to the block's bottom, shadow included, so the visible
  // height is H - T. Three lines at spacing 20 with B 15 and shadow 2 give 57.
  const int64_t H = int64_t(lines.size() - 1) * nSpacing + B + nShadowY;
  int64_t y0;
  // With T 3, H 57 and a rectangle from 0 to 100, y0 is -3 for top, 43 for bottom and 20 for
  // centred, which leaves 23 above and below. Top wins if both flags are set.
  if (dwFlags & KESTEXT_TOP)
    y0 = t - T;
  else if (dwFlags & KESTEXT_BOTTOM)
    y0 = b - H;
  else
    y0 = t + (b - t - H - T) / 2;

  std::vector<int64_t> xs(lines.size());
  int64_t nMinX = INT64_MAX, nMaxX = INT64_MIN;
  for (size_t k = 0; k < lines.size(); k++) {
    const int64_t w = widthOf(lines[k].m_Box, lines[k].m_bHasGlyphs) + nShadowX;
    int64_t x;
    // Left wins over right. A centred line wider than the rectangle sticks out on both sides: 260
    // in 0 to 200 starts at -30.
    if (dwFlags & KESTEXT_LEFT)
      x = l;
    else if (dwFlags & KESTEXT_RIGHT)
      x = r - w;
    else
      x = l + (r - w - l) / 2;
    xs[k] = x;
    nMinX = std::min(nMinX, x);
    nMaxX = std::max(nMaxX, x + w);
  }
  // Reports where the block lies after alignment, not just its size.
  if (bMeasure) {
    *pnTop = ClampInt(y0 + T);
    *pnBottom = ClampInt(y0 + H);
    *pnLeft = ClampInt(nMinX);
    *pnRight = ClampInt(nMaxX);
  }

  if (pImage || hDC || pSurf) {
    DWORD dwGlyphFlags = 0;
    if (dwFlags & KESTEXT_HINTING) dwGlyphFlags |= KESGLYPH_HINTING;
    if (dwFlags & KESTEXT_SNAPBOTTOM) dwGlyphFlags |= KESGLYPH_SNAPBOTTOM;
    if (dwFlags & KESTEXT_SNAPTOP) dwGlyphFlags |= KESGLYPH_SNAPTOP;
    if (!(dwFlags & KESTEXT_FACEWIDTH)) dwGlyphFlags |= KESGLYPH_TIGHT;
    KesClipRect clip;
    // Clips to the caller's rectangle with its corners sorted, not to the measured box.
    if (dwFlags & KESTEXT_CLIP) clip = KesClipRect{ClampInt(l), ClampInt(t), ClampInt(r), ClampInt(b)};
    for (size_t k = 0; k < lines.size(); k++) {
      const CKesTextLine& line = lines[k];
      const int64_t y = y0 + int64_t(k) * nSpacing;
      // Drawn before its own line so the text covers it. With both offsets zero there is no
      // shadow, whatever its opacity.
      if (nShadowX != 0 || nShadowY != 0)
        pFace->DrawLine(pImage, hDC, pSurf, line.m_pText, line.m_nCount, ClampInt(xs[k] + nShadowX),
                        ClampInt(y + nShadowY), nSizeX, nSizeY, dwShadowColor, nShadowOpacity, dwGlyphFlags,
                        nExtraAdvance, clip);
      pFace->DrawLine(pImage, hDC, pSurf, line.m_pText, line.m_nCount, ClampInt(xs[k]), ClampInt(y), nSizeX, nSizeY,
                      dwColor, nOpacity, dwGlyphFlags, nExtraAdvance, clip);
    }
  }
  delete[] pText;
  return true;
}

// The id matches without regard to case. A null default tells a missing text from an empty one;
// when it is missing the call fails and leaves the coordinates as they were.
bool CKesText::DrawTextById(CxImage* pImage, const char* pszId, int* pnLeft, int* pnTop, int* pnRight, int* pnBottom,
                            const char* pszFont, int nSizeX, int nSizeY, DWORD dwColor, int nOpacity, int nShadowX,
                            int nShadowY, DWORD dwShadowColor, int nShadowOpacity, int nLineSpacing, DWORD dwFlags,
                            int nExtraAdvance) {
  if (!m_pInfo || !pszId) return false;
  const char* pszText = m_pInfo->GetString("text", "id", pszId, "val", nullptr, true);
  if (!pszText) return false;
  return DrawText(pImage, nullptr, nullptr, pszText, pnLeft, pnTop, pnRight, pnBottom, pszFont, nSizeX, nSizeY,
                  dwColor, nOpacity, nShadowX, nShadowY, dwShadowColor, nShadowOpacity, nLineSpacing, dwFlags,
                  nExtraAdvance);
}
