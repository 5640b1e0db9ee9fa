/*
 * Runs a line-based script that builds a picture. RunKimScript checks the header, then pulls one
 * line at a time with KimReadLine, splits off the command word with KimNextToken and passes the
 * rest of the line to a handler as a KimArgs cursor. A start command has to come first, because it
 * creates the target image that later commands change in place. The handlers share one KimContext,
 * which carries the archive reader, the target image, the text engine and a reusable file buffer.
 * Script rows count from the top and CxImage rows from the bottom, so handlers that take
 * coordinates go through GetTopDown and SetTopDown.
 */
#include "text/KimScript.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imagekit/imagekit.h"
#include "text/KesInfo.h"
#include "text/KesText.h"
#include "text/RezFileReader.h"

namespace {

// A file of exactly this size still uses the shared buffer; one byte more gets its own allocation.
constexpr long kSharedBufferSize = 65536;

// Lives for one RunKimScript call and owns only the buffer. pRez and pText may be null: the
// commands that need them then fail one by one.
struct KimContext {
  CRezFileReader* pRez;
  CxImage* pImage;
  CKesText* pText;
  std::vector<uint8_t> shared;  // a picture file of up to 64 KB needs no allocation of its own
};

// Reads the tokens of one command line in order.
class KimArgs {
public:
  KimArgs(const char* pszLine, int nPos) : m_pszLine(pszLine), m_nPos(nPos) {}

  // False when the line has no further token.
  bool Word(char* pszToken) { return KimNextToken(m_pszLine, &m_nPos, pszToken); }

  // A decimal integer: a sign, then digits; reading stops at the first other character and a
  // token without digits is 0. False only when the token is missing.
  bool Int(int* pn) {
    char sz[KIM_MAX_LINE + 1];
    if (!Word(sz)) return false;
    const char* p = sz;
    bool bNegative = false;
    if (*p == '+' || *p == '-') bNegative = *p++ == '-';
    int64_t n = 0;
    // NOTE: digits beyond the 32-bit range saturate, so no later sum can overflow.
    for (; *p >= '0' && *p <= '9'; p++) n = std::min<int64_t>(n * 10 + (*p - '0'), int64_t(INT32_MAX) + 1);
    // The loop caps n at 2147483648, one above INT32_MAX, so that "-2147483648" negates exactly to
    // INT32_MIN, while the same digits without a sign are cut to 2147483647 by the clamp.
    if (bNegative) n = -n;
    *pn = int(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
    return true;
  }

  // Required numbers: false when one is missing.
  bool Ints(int* pn, int nCount) {
    // On a missing number the earlier elements are already overwritten, so callers must give up on
    // the command rather than use the array.
    for (int i = 0; i < nCount; i++)
      if (!Int(&pn[i])) return false;
    return true;
  }

  // Optional arguments: once one is missing, every later one keeps its default.
  void OptionalInt(int* pn) {
    // A token that is present but not numeric is still consumed and stores 0; only a missing token
    // keeps the default.
    if (!m_bEnded && !Int(pn)) m_bEnded = true;
  }

  // Reads into a local buffer first, because KimNextToken writes an empty string when it finds
  // nothing, which would wipe out the caller's default.
  void OptionalWord(char* pszToken) {
    if (m_bEnded) return;
    char sz[KIM_MAX_LINE + 1];
    if (!Word(sz)) {
      m_bEnded = true;
      return;
    }
    strcpy(pszToken, sz);
  }

private:
  // Borrowed from the caller, so the line buffer must stay unchanged while arguments are being
  // read.
  const char* m_pszLine;
  int m_nPos;
  bool m_bEnded = false;
};

// Must run before values are narrowed to bytes or packed into a DWORD: 300 becomes 255 here,
// whereas a plain cast to BYTE would turn it into 44.
void ClampColor(int* pn, int nCount) {
  for (int i = 0; i < nCount; i++) pn[i] = std::clamp(pn[i], 0, 255);
}

// Top-down coordinates to the image's bottom-up rows.
inline long Row(const CxImage* pImage, long y) { return long(pImage->GetHeight()) - 1 - y; }

// In an image 10 rows high, script row 0 is stored row 9 and script row 9 is stored row 0.
inline RGBQUAD GetTopDown(const CxImage* pImage, long x, long y) { return pImage->GetPixelColor(x, Row(pImage, y)); }
inline void SetTopDown(CxImage* pImage, long x, long y, RGBQUAD q) { pImage->SetPixelColor(x, Row(pImage, y), q); }

RGBQUAD Rgb(int r, int g, int b) { return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 0}; }

// Orders the rectangle and clamps each corner to the image; false for an empty image.
bool ClampRect(const CxImage* pImage, int* pRect) {
  if (pRect[0] > pRect[2]) std::swap(pRect[0], pRect[2]);
  if (pRect[1] > pRect[3]) std::swap(pRect[1], pRect[3]);
  const int w = int(std::min<DWORD>(pImage->GetWidth(), INT32_MAX));
  const int h = int(std::min<DWORD>(pImage->GetHeight(), INT32_MAX));
  if (w < 1 || h < 1) return false;
  // Both corners are inclusive, hence the limit of w - 1. A rectangle wholly outside is not
  // rejected but collapses onto the nearest edge: at width 100, columns 150 to 200 become 99 to
  // 99.
  pRect[0] = std::clamp(pRect[0], 0, w - 1);
  pRect[2] = std::clamp(pRect[2], 0, w - 1);
  pRect[1] = std::clamp(pRect[1], 0, h - 1);
  pRect[3] = std::clamp(pRect[3], 0, h - 1);
  return true;
}

// Reads and decodes an archive picture; the format follows from the path's last three characters.
bool ReadPicture(KimContext& ctx, const char* pszPath, CxImage* pOut) {
  if (!ctx.pRez || !pszPath) return false;
  const size_t nLen = strlen(pszPath);
  // The extension test below looks back three characters, so a shorter path has to be refused
  // first. The dot itself is not checked.
  if (nLen < 3) return false;
  const char* pszExt = pszPath + nLen - 3;
  DWORD dwType;
  if (_stricmp(pszExt, "jpg") == 0)
    dwType = IMAGEKIT_FORMAT_JPG;
  else if (_stricmp(pszExt, "png") == 0)
    dwType = IMAGEKIT_FORMAT_PNG;
  else if (_stricmp(pszExt, "tga") == 0)
    dwType = IMAGEKIT_FORMAT_TGA;
  else if (_stricmp(pszExt, "jp2") == 0)
    dwType = IMAGEKIT_FORMAT_JP2;
  else if (_stricmp(pszExt, "pcx") == 0)
    dwType = IMAGEKIT_FORMAT_PCX;
  else
    return false;
  long nSize = 0;
  // With a null buffer argument the reader only reports the size, which decides where the data
  // will go.
  if (!ctx.pRez->ReadFile(pszPath, nullptr, &nSize) || nSize < 1) return false;
  void* pBuffer = nullptr;
  // For a large file pBuffer stays null, which makes ReadFile allocate it with malloc; that is why
  // only this case is freed below.
  bool bOwn = nSize > kSharedBufferSize;
  if (!bOwn) {
    // Sized on the first small picture and then kept for the rest of the script.
    if (ctx.shared.empty()) ctx.shared.resize(size_t(kSharedBufferSize));
    pBuffer = ctx.shared.data();
  }
  // Passed in as the cap on the read, so the shared buffer cannot be overrun, and returned as the
  // count that Decode gets.
  long nRead = nSize;
  bool bOk = ctx.pRez->ReadFile(pszPath, &pBuffer, &nRead) && pBuffer && nRead > 0 &&
             pOut->Decode(static_cast<const BYTE*>(pBuffer), DWORD(nRead), dwType) && pOut->IsValid();
  if (bOwn) free(pBuffer);
  return bOk;
}

// Copies the picture with its top-left at (x, y); what falls outside the image is dropped.
bool DrawPicture(CxImage* pImage, const CxImage& pic, int x, int y, const RGBQUAD* pKey) {
  // The arithmetic is 64-bit because negating an x of INT32_MIN, or computing w - x for a very
  // negative x, would overflow an int.
  const int64_t w = pImage->GetWidth(), h = pImage->GetHeight();
  // Starting beyond the right or bottom edge is a failure, but a picture wholly off the left or
  // top just gives empty loops and succeeds.
  if (x >= w || y >= h) return false;
  const int64_t pw = pic.GetWidth(), ph = pic.GetHeight();
  // Clips in picture coordinates. With x = -5, a picture 20 wide and an image 10 wide, i runs from
  // 5 to 14 and lands on image columns 0 to 9.
  const int64_t i0 = std::max<int64_t>(0, -int64_t(x)), j0 = std::max<int64_t>(0, -int64_t(y));
  const int64_t i1 = std::min<int64_t>(pw, w - x), j1 = std::min<int64_t>(ph, h - y);
  for (int64_t j = j0; j < j1; j++)
    for (int64_t i = i0; i < i1; i++) {
      RGBQUAD q = GetTopDown(&pic, long(i), long(j));
      // A pixel that equals the key exactly is left out, so the image shows through; a null pKey
      // draws everything.
      if (pKey && KimColorMatch(q, pKey->rgbRed, pKey->rgbGreen, pKey->rgbBlue)) continue;
      SetTopDown(pImage, long(x + i), long(y + j), q);
    }
  return true;
}

bool CmdDraw(KimContext& ctx, KimArgs& args, bool bTrans) {
  char szPath[KIM_MAX_LINE + 1];
  int xy[2], key[3] = {0, 0, 0};
  if (!args.Word(szPath) || !args.Ints(xy, 2)) return false;
  // The key colour is required for the transparent form, and all arguments are checked before the
  // archive is touched.
  if (bTrans && !args.Ints(key, 3)) return false;
  ClampColor(key, 3);
  CxImage pic;
  if (!ReadPicture(ctx, szPath, &pic)) return false;
  RGBQUAD q = Rgb(key[0], key[1], key[2]);
  return DrawPicture(ctx.pImage, pic, xy[0], xy[1], bTrans ? &q : nullptr);
}

// The line holds the colour first (v[0..2]), then the rectangle (v[3..6]). Corners are inclusive,
// so 0 0 0 0 fills one pixel.
bool CmdFill(KimContext& ctx, KimArgs& args) {
  int v[7];
  if (!args.Ints(v, 7)) return false;
  ClampColor(v, 3);
  int* rc = v + 3;
  if (!ClampRect(ctx.pImage, rc)) return false;
  const RGBQUAD q = Rgb(v[0], v[1], v[2]);
  for (int y = rc[1]; y <= rc[3]; y++)
    for (int x = rc[0]; x <= rc[2]; x++) SetTopDown(ctx.pImage, x, y, q);
  return true;
}

// v[0..2] is the colour tested and v[3..5] the one written. Comparing the match with bNot inverts
// the test: false selects matching pixels, true the others. Each pixel is judged alone, so stored
// row order serves as well as top-down.
bool CmdSetIfColor(KimContext& ctx, KimArgs& args, bool bNot) {
  int v[6];
  if (!args.Ints(v, 6)) return false;
  ClampColor(v, 6);
  const RGBQUAD q = Rgb(v[3], v[4], v[5]);
  const long w = long(ctx.pImage->GetWidth()), h = long(ctx.pImage->GetHeight());
  for (long y = 0; y < h; y++)
    for (long x = 0; x < w; x++)
      if (KimColorMatch(ctx.pImage->GetPixelColor(x, y), v[0], v[1], v[2]) != bNot) ctx.pImage->SetPixelColor(x, y, q);
  return true;
}

bool CmdSetOnEdge(KimContext& ctx, KimArgs& args) {
  int v[6];
  if (!args.Ints(v, 6)) return false;
  ClampColor(v, 6);
  const RGBQUAD q = Rgb(v[3], v[4], v[5]);
  CxImage* p = ctx.pImage;
  const long w = long(p->GetWidth()), h = long(p->GetHeight());
  auto test = [&](long x, long y) {
    if (KimColorMatch(p->GetPixelColor(x, y), v[0], v[1], v[2])) p->SetPixelColor(x, y, q);
  };
  // The side columns include the four corners, so the rows below run only from 1 to w - 2. The w >
  // 1 and h > 1 checks keep an image one pixel wide or high from testing a pixel twice.
  for (long y = 0; y < h; y++) {
    test(0, y);
    if (w > 1) test(w - 1, y);
  }
  for (long x = 1; x < w - 1; x++) {
    test(x, 0);
    if (h > 1) test(x, h - 1);
  }
  return true;
}

// v[0..2] is the colour to replace, v[3..5] the colour it must touch, diagonals included, and
// v[6..8] the new colour.
bool CmdSetNearColor(KimContext& ctx, KimArgs& args) {
  int v[9];
  if (!args.Ints(v, 9)) return false;
  ClampColor(v, 9);
  CxImage* p = ctx.pImage;
  const long w = long(p->GetWidth()), h = long(p->GetHeight());
  // Only interior pixels serve as centres, so all eight neighbours exist without a bounds check.
  // Border pixels can still be recoloured as neighbours.
  if (w < 3 || h < 3) return false;
  const RGBQUAD q = Rgb(v[6], v[7], v[8]);
  // Stored order: from the second row from the bottom upward; earlier changes are seen later.
  for (long y = 1; y < h - 1; y++)
    for (long x = 1; x < w - 1; x++) {
      // Changes are made in place, so when the new colour equals the touched colour, a pixel
      // recoloured ahead of the scan becomes a centre in its turn and the change spreads onward.
      if (!KimColorMatch(p->GetPixelColor(x, y), v[3], v[4], v[5])) continue;
      for (long dy = -1; dy <= 1; dy++)
        for (long dx = -1; dx <= 1; dx++) {
          if (dx == 0 && dy == 0) continue;
          if (KimColorMatch(p->GetPixelColor(x + dx, y + dy), v[0], v[1], v[2])) p->SetPixelColor(x + dx, y + dy, q);
        }
    }
  return true;
}

bool CmdRegion(KimContext& ctx, KimArgs& args, bool bMirror) {
  int rc[4];
  if (!args.Ints(rc, 4)) return false;
  if (!ClampRect(ctx.pImage, rc)) return false;
  CxImage* p = ctx.pImage;
  if (bMirror) {
    // The two columns walk inward and swap: for columns 2 to 6 the pairs are 2 and 6, then 3 and
    // 5, and column 4 stays. Both pixels are read before either is written.
    for (int a = rc[0], b = rc[2]; a < b; a++, b--)
      for (int y = rc[1]; y <= rc[3]; y++) {
        RGBQUAD qa = GetTopDown(p, a, y), qb = GetTopDown(p, b, y);
        SetTopDown(p, a, y, qb);
        SetTopDown(p, b, y, qa);
      }
  } else {
    for (int a = rc[1], b = rc[3]; a < b; a++, b--)
      for (int x = rc[0]; x <= rc[2]; x++) {
        RGBQUAD qa = GetTopDown(p, x, a), qb = GetTopDown(p, x, b);
        SetTopDown(p, x, a, qb);
        SetTopDown(p, x, b, qa);
      }
  }
  return true;
}

// Case does not matter, and an unknown or empty word adds no flag, which CmdText treats as centred
// when it places a picture. Only "FALSE" turns wrapping off.
DWORD AlignFlags(const char* pszHoriz, const char* pszVert, const char* pszWrap) {
  DWORD dw = 0;
  if (_stricmp(pszHoriz, "LEFT") == 0)
    dw |= KESTEXT_LEFT;
  else if (_stricmp(pszHoriz, "RIGHT") == 0)
    dw |= KESTEXT_RIGHT;
  if (_stricmp(pszVert, "TOP") == 0)
    dw |= KESTEXT_TOP;
  else if (_stricmp(pszVert, "BOTTOM") == 0)
    dw |= KESTEXT_BOTTOM;
  if (_stricmp(pszWrap, "FALSE") == 0) dw |= KESTEXT_NOWRAP;
  return dw;
}

void CopyWord(char* pszDest, const char* pszSource) {
  strncpy(pszDest, pszSource, KIM_MAX_LINE);
  // strncpy adds no terminator when the source fills the limit. The destination needs KIM_MAX_LINE
  // + 1 bytes.
  pszDest[KIM_MAX_LINE] = '\0';
}

// Values are settled in layers: built-in defaults, then the script's arguments, then the record
// found under the text's id. The result is either a replacement picture or a call to the text
// engine.
bool CmdText(KimContext& ctx, KimArgs& args, bool bAllImage) {
  CxImage* p = ctx.pImage;
  if (!ctx.pText || p->GetWidth() < 1 || p->GetHeight() < 1) return false;
  char szId[KIM_MAX_LINE + 1];
  if (!args.Word(szId)) return false;
  const int64_t w = p->GetWidth(), h = p->GetHeight();
  int rc[4];
  if (bAllImage) {
    int d[2];
    if (!args.Ints(d, 2)) return false;
    // The whole image shifted by the two offsets: 10 20 on a 640 by 480 image gives 10, 20, 649,
    // 499. Unlike the other form, this rectangle is not clamped to the image.
    const int64_t r[4] = {d[0], d[1], w - 1 + d[0], h - 1 + d[1]};
    for (int i = 0; i < 4; i++) rc[i] = int(std::clamp<int64_t>(r[i], INT32_MIN / 2, INT32_MAX / 2));
  } else {
    if (!args.Ints(rc, 4) || !ClampRect(p, rc)) return false;
  }
  char szFont[KIM_MAX_LINE + 1];
  int sizes[2];
  if (!args.Word(szFont) || !args.Ints(sizes, 2)) return false;
  int color[3] = {255, 255, 255}, nOpacity = 85, shadow[2] = {0, 0}, shadowColor[3] = {0, 0, 0}, nShadowOpacity = 127;
  int nSpacing = 0, nSpacingAdj = 0;
  char szHoriz[KIM_MAX_LINE + 1] = "", szVert[KIM_MAX_LINE + 1] = "", szWrap[KIM_MAX_LINE + 1] = "";
  // This list is the argument order of the script format, as is the sequence of calls after it, so
  // neither can be rearranged.
  for (int* pn : {&color[0], &color[1], &color[2], &nOpacity, &shadow[0], &shadow[1], &shadowColor[0], &shadowColor[1],
                  &shadowColor[2], &nShadowOpacity, &nSpacing})
    args.OptionalInt(pn);
  args.OptionalWord(szHoriz);
  args.OptionalWord(szVert);
  args.OptionalWord(szWrap);
  args.OptionalInt(&nSpacingAdj);

  // The language's [text] record may move, restyle or replace the text.
  CKesInfoRecord* pRecord = ctx.pText->GetInfo() ? ctx.pText->GetInfo()->FindRecord("text", "id", szId, true) : nullptr;
  int nAdjX = 0, nAdjY = 0;
  const char* pszImage = nullptr;
  if (pRecord) {
    static const char* const kAbs[4] = {"xmin_abs", "ymin_abs", "xmax_abs", "ymax_abs"};
    static const char* const kRel[4] = {"xmin_rel", "ymin_rel", "xmax_rel", "ymax_rel"};
    for (int i = 0; i < 4; i++) {
      // The absolute key replaces an edge and the relative key then shifts the result: with
      // xmin_abs 50 and xmin_rel -5, the edge becomes 45 whatever the script said. Limiting it to
      // half the 32-bit range keeps even the widest rectangle's width within an int.
      int64_t v = pRecord->GetInt(kAbs[i], rc[i]);
      v += pRecord->GetInt(kRel[i], 0);
      rc[i] = int(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
    }
    const char* pszFont = pRecord->GetValue("font_name", nullptr);
    if (pszFont) CopyWord(szFont, pszFont);
    sizes[0] = pRecord->GetInt("font_size_x", sizes[0]);
    sizes[1] = pRecord->GetInt("font_size_y", sizes[1]);
    color[0] = pRecord->GetInt("font_color_red", color[0]);
    color[1] = pRecord->GetInt("font_color_green", color[1]);
    color[2] = pRecord->GetInt("font_color_blue", color[2]);
    nOpacity = pRecord->GetInt("font_opacity", nOpacity);
    shadow[0] = pRecord->GetInt("font_shadow_x", shadow[0]);
    shadow[1] = pRecord->GetInt("font_shadow_y", shadow[1]);
    shadowColor[0] = pRecord->GetInt("font_shadow_color_red", shadowColor[0]);
    shadowColor[1] = pRecord->GetInt("font_shadow_color_green", shadowColor[1]);
    shadowColor[2] = pRecord->GetInt("font_shadow_color_blue", shadowColor[2]);
    nShadowOpacity = pRecord->GetInt("font_shadow_opacity", nShadowOpacity);
    nSpacing = pRecord->GetInt("line_spacing", nSpacing);
    if (const char* s = pRecord->GetValue("horiz_center", nullptr)) CopyWord(szHoriz, s);
    if (const char* s = pRecord->GetValue("vert_center", nullptr)) CopyWord(szVert, s);
    if (const char* s = pRecord->GetValue("word_wrap", nullptr)) CopyWord(szWrap, s);
    nSpacingAdj = pRecord->GetInt("spacing_adj", nSpacingAdj);
    nAdjX = pRecord->GetInt("image_adj_x", 0);
    nAdjY = pRecord->GetInt("image_adj_y", 0);
    pszImage = pRecord->GetValue("image", nullptr);
  }
  // Clamping waits until here so that it covers values from the script and from the record alike.
  ClampColor(color, 3);
  ClampColor(shadowColor, 3);
  ClampColor(&nOpacity, 1);
  ClampColor(&nShadowOpacity, 1);
  // Checked before the picture branch, so sizes out of range also stop a record that only replaces
  // the text by an image.
  if (sizes[0] < 0 || sizes[1] < 0 || sizes[0] > KES_MAX_CHAR_SIZE || sizes[1] > KES_MAX_CHAR_SIZE) return false;
  const DWORD dwFlags = AlignFlags(szHoriz, szVert, szWrap);

  // The replacement is drawn without a key colour, and if it cannot be read the command fails
  // instead of falling back to text.
  if (pszImage) {
    CxImage pic;
    if (!ReadPicture(ctx, pszImage, &pic)) return false;
    const int64_t pw = pic.GetWidth(), ph = pic.GetHeight();
    int64_t x, y;
    // Without a side flag the picture is centred: between 0 and 99, a picture 40 wide starts at 0
    // + 49 - 20 = 29. The vertical case works the same way.
    if (dwFlags & KESTEXT_LEFT)
      x = rc[0];
    else if (dwFlags & KESTEXT_RIGHT)
      x = rc[2] - pw;
    else
      x = rc[0] + (int64_t(rc[2]) - rc[0]) / 2 - pw / 2;
    if (dwFlags & KESTEXT_TOP)
      y = rc[1];
    else if (dwFlags & KESTEXT_BOTTOM)
      y = rc[3] - ph;
    else
      y = rc[1] + (int64_t(rc[3]) - rc[1]) / 2 - ph / 2;
    x += nAdjX;
    y += nAdjY;
    // The adjustments are added in 64 bits, so the result has to be brought back into range before
    // the casts to int.
    x = std::clamp<int64_t>(x, INT32_MIN, INT32_MAX);
    y = std::clamp<int64_t>(y, INT32_MIN, INT32_MAX);
    return DrawPicture(p, pic, int(x), int(y), nullptr);
  }

  // Red goes into the lowest byte, the reverse of RGBQUAD's memory order: 255, 128, 0 packs to
  // 0x000080FF.
  const DWORD dwColor = DWORD(color[0]) | DWORD(color[1]) << 8 | DWORD(color[2]) << 16;
  const DWORD dwShadow = DWORD(shadowColor[0]) | DWORD(shadowColor[1]) << 8 | DWORD(shadowColor[2]) << 16;
  return ctx.pText->DrawTextById(p, szId, &rc[0], &rc[1], &rc[2], &rc[3], szFont, sizes[0], sizes[1], dwColor,
                                 nOpacity, shadow[0], shadow[1], dwShadow, nShadowOpacity, nSpacing, dwFlags,
                                 nSpacingAdj);
}

// A plain function pointer, so the lambdas in the table cannot capture anything; they exist to fix
// a handler's flag or to ignore the arguments.
typedef bool (*KimHandler)(KimContext&, KimArgs&);

struct KimCommand {
  const char* pszName;
  KimHandler pfn;
};

// Names must be unique, because the lookup does not stop at a match and the last one would win.
// They are compared whole, so "setifcolor" does not catch the longer names. The start commands are
// handled in RunKimScript instead.
const KimCommand kCommands[] = {
    {"draw", [](KimContext& c, KimArgs& a) { return CmdDraw(c, a, false); }},
    {"drawtrans", [](KimContext& c, KimArgs& a) { return CmdDraw(c, a, true); }},
    {"fill", CmdFill},
    {"setifcolorandonedge", CmdSetOnEdge},
    {"setifcolorandnearcolor", CmdSetNearColor},
    {"setifcolor", [](KimContext& c, KimArgs& a) { return CmdSetIfColor(c, a, false); }},
    {"setifnotcolor", [](KimContext& c, KimArgs& a) { return CmdSetIfColor(c, a, true); }},
    {"rotateleft", [](KimContext& c, KimArgs&) { return c.pImage->RotateLeft(); }},
    {"rotateright", [](KimContext& c, KimArgs&) { return c.pImage->RotateRight(); }},
    {"rotate180", [](KimContext& c, KimArgs&) { return c.pImage->Rotate180(); }},
    {"flip", [](KimContext& c, KimArgs&) { return c.pImage->Flip(); }},
    {"flipy", [](KimContext& c, KimArgs&) { return c.pImage->Flip(); }},
    {"mirror", [](KimContext& c, KimArgs&) { return c.pImage->Mirror(); }},
    {"flipx", [](KimContext& c, KimArgs&) { return c.pImage->Mirror(); }},
    {"flipinregion", [](KimContext& c, KimArgs& a) { return CmdRegion(c, a, false); }},
    {"flipyinregion", [](KimContext& c, KimArgs& a) { return CmdRegion(c, a, false); }},
    {"mirrorinregion", [](KimContext& c, KimArgs& a) { return CmdRegion(c, a, true); }},
    {"flipxinregion", [](KimContext& c, KimArgs& a) { return CmdRegion(c, a, true); }},
    {"text", [](KimContext& c, KimArgs& a) { return CmdText(c, a, false); }},
    {"textallimg", [](KimContext& c, KimArgs& a) { return CmdText(c, a, true); }},
};

// Decodes into a temporary and copies pixel by pixel, so the target gets the requested depth and
// format whatever the source has. Both images use stored row order, so no flip is needed.
bool StartImage(KimContext& ctx, KimArgs& args, DWORD dwFormat, int nBpp) {
  char szPath[KIM_MAX_LINE + 1];
  if (!args.Word(szPath)) return false;
  CxImage pic;
  if (!ReadPicture(ctx, szPath, &pic)) return false;
  const DWORD w = pic.GetWidth(), h = pic.GetHeight();
  if (nBpp <= 0 || !ctx.pImage->Create(w, h, DWORD(nBpp), dwFormat)) return false;
  for (long y = 0; y < long(h); y++)
    for (long x = 0; x < long(w); x++) ctx.pImage->SetPixelColor(x, y, pic.GetPixelColor(x, y));
  return true;
}

bool StartSize(KimContext& ctx, KimArgs& args, DWORD dwFormat, int nBpp) {
  int wh[2];
  // Negative values are refused before the casts, since -1 as a DWORD would ask for 4294967295
  // pixels.
  if (!args.Ints(wh, 2) || wh[0] < 0 || wh[1] < 0 || nBpp <= 0) return false;
  return ctx.pImage->Create(DWORD(wh[0]), DWORD(wh[1]), DWORD(nBpp), dwFormat);
}

}  // namespace

// The fourth byte of the pixel is ignored, and a component outside 0 to 255 matches nothing.
bool KimColorMatch(RGBQUAD a, int r, int g, int b) { return a.rgbRed == r && a.rgbGreen == g && a.rgbBlue == b; }

bool KimReadLine(const uint8_t* pScript, long nLength, long* pnPos, char* pszLine) {
  long p = *pnPos;
  int n = 0;
  bool bEscaped = false;  // NOTE: after a backslash, every later "#" of the line is kept
  for (;;) {
    // Line ends count as blanks here, so empty lines vanish and a returned line starts with a
    // visible character.
    while (p < nLength && (pScript[p] == ' ' || pScript[p] == '\t' || pScript[p] == '\r' || pScript[p] == '\n' ||
                           pScript[p] == '\0'))
      p++;
    if (p >= nLength) break;
    bool bComment = false;
    while (p < nLength && pScript[p] != '\r' && pScript[p] != '\n' && pScript[p] != '\0' && n < KIM_MAX_LINE) {
      const char c = char(pScript[p]);
      // The backslash stays in the line for KimNextToken to resolve: a\#b is kept whole here and
      // becomes a#b there.
      if (c == '\\') bEscaped = true;
      if (c == '#' && !bEscaped) {
        bComment = true;
        break;
      }
      pszLine[n++] = c;
      p++;
    }
    if (bComment) {
      while (p < nLength && pScript[p] != '\r' && pScript[p] != '\n' && pScript[p] != '\0') p++;
      if (n == 0) continue;  // a comment-only line: read the next one
    }
    break;
  }
  pszLine[n] = '\0';
  *pnPos = p;
  return n > 0;
}

bool KimNextToken(const char* pszLine, int* pnPos, char* pszToken) {
  int p = *pnPos, n = 0;
  while (pszLine[p] == ' ' || pszLine[p] == '\t') p++;
  // The position is stored even on failure, so further calls on the same line keep returning
  // false.
  if (!pszLine[p]) {
    *pnPos = p;
    pszToken[0] = '\0';
    return false;
  }
  bool bQuoted = false;
  while (pszLine[p] && n < KIM_MAX_LINE) {
    char c = pszLine[p];
    // The escaped character is taken literally, be it a blank, a quote or another backslash, so a
    // path written with backslashes needs them doubled. A lone one at the end of the line is
    // dropped.
    if (c == '\\') {
      if (pszLine[p + 1]) {
        pszToken[n++] = pszLine[p + 1];
        p += 2;
      } else {
        p++;
      }
      continue;
    }
    if (c == '"') {
      p++;
      // The closing quote ends the token even if text follows directly: "a b"c yields a b, then c.
      // An empty pair of quotes yields an empty token and true.
      if (bQuoted) break;
      bQuoted = true;
      continue;
    }
    if (!bQuoted && (c == ' ' || c == '\t')) break;
    pszToken[n++] = c;
    p++;
  }
  pszToken[n] = '\0';
  *pnPos = p;
  return true;
}

int RunKimScript(CRezFileReader* pRez, const uint8_t* pScript, long nLength, CxImage* pImage, DWORD dwFormat,
                 int nBpp, CKesText* pText) {
  // The minimum of 8 bytes keeps both header comparisons and the start at offset 7 inside the
  // script.
  if (!pScript || nLength < 8 || !pImage) return KIM_ERR_NOSCRIPT;
  if (memcmp(pScript, "KIM ", 4) != 0) return KIM_ERR_NOSCRIPT;
  if (memcmp(pScript + 4, "1.0", 3) != 0) return KIM_ERR_VERSION;
  // Whatever follows the version on the header line is ignored; reading resumes at the next line
  // that is not empty.
  long nPos = 7;
  while (nPos < nLength && pScript[nPos] != '\r' && pScript[nPos] != '\n') nPos++;
  while (nPos < nLength && (pScript[nPos] == '\r' || pScript[nPos] == '\n')) nPos++;
  if (nPos >= nLength) return KIM_ERR_NOSCRIPT;

  KimContext ctx{pRez, pImage, pText, {}};
  char szLine[KIM_MAX_LINE + 1];
  char szWord[KIM_MAX_LINE + 1];
  int nCommands = 0;
  while (KimReadLine(pScript, nLength, &nPos, szLine)) {
    int nTokenPos = 0;
    if (!KimNextToken(szLine, &nTokenPos, szWord)) continue;
    KimArgs args(szLine, nTokenPos);
    const bool bStartSize = _stricmp(szWord, "startsize") == 0;
    const bool bStartImage = _stricmp(szWord, "startimage") == 0;
    if (bStartSize || bStartImage) {
      // A second start command ends up here too, since the first one was counted.
      if (nCommands > 0) return KIM_ERR_LATESTART;
      if (bStartSize && !StartSize(ctx, args, dwFormat, nBpp)) return KIM_ERR_STARTSIZE;
      if (bStartImage && !StartImage(ctx, args, dwFormat, nBpp)) return KIM_ERR_STARTIMAGE;
      nCommands++;
      continue;
    }
    // A failed start has already returned, so a count above 0 means the target image was created
    // and the handlers may use it.
    if (nCommands == 0) return KIM_ERR_NOSTART;
    const KimCommand* pCommand = nullptr;
    for (const KimCommand& c : kCommands)
      if (_stricmp(szWord, c.pszName) == 0) pCommand = &c;
    // An unknown word ends the run, unlike a failing command; what was drawn before it stays in
    // pImage.
    if (!pCommand) return KIM_ERR_UNKNOWN;
    // A command that fails (a missing argument, a picture that cannot be read) is skipped and
    // still counted; the picture keeps what the other commands drew.
    pCommand->pfn(ctx, args);
    nCommands++;
  }
  return nCommands;
}
