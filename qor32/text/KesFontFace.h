#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "win32/windows.h"

class CDirSurf;
class CLogFile;
class CxImage;
struct FT_FaceRec_;

// A box in whole pixels; left/top start at the largest value and right/bottom at the smallest,
// so that an empty box stays recognisable.
struct KesBox {
  int left = 2147483647;
  int top = 2147483647;
  int right = -2147483647 - 1;
  int bottom = -2147483647 - 1;
};

// A clip rectangle in the text's coordinates, every bound inclusive.
struct KesClipRect {
  int left = -2147483647 - 1;
  int top = -2147483647 - 1;
  int right = 2147483647;
  int bottom = 2147483647;
};

// Mode bits of MeasureText.
#define KESMEASURE_INK 0x1      // vertical extents from the glyphs' ink, else from the face
#define KESMEASURE_TIGHT 0x2    // horizontal extents from the ink, else the face box at both ends
#define KESMEASURE_HINTING 0x4  // load with hinting

// Glyph flags of DrawLine.
#define KESGLYPH_MOVEUP 0x1      // move the line up by its measured ink top
#define KESGLYPH_TIGHT 0x2       // the first glyph's ink starts at x
#define KESGLYPH_HINTING 0x4
#define KESGLYPH_SNAPBOTTOM 0x8  // put the most common glyph bottom on a pixel boundary
#define KESGLYPH_SNAPTOP 0x10    // the same with the most common glyph top

// Largest character size a face takes, in 1/64 point at 72 dpi (1000 pixels).
#define KES_MAX_CHAR_SIZE (1000 * 64)

// One rendered glyph: 8-bit coverage rows and the pixel of its top-left corner.
struct KesGlyphBitmap {
  int nRows = 0;
  int nWidth = 0;
  int nPitch = 0;
  int nLeft = 0;  // x of column 0
  int nTop = 0;   // y of row 0 (y downward)
  const uint8_t* pBuffer = nullptr;
};

// Per-glyph measures of one run of code points, from which the box of any prefix follows.
struct KesRunGlyph {
  int nIndex;  // position in the run
  int nLeft, nRight;          // ink, whole pixels
  int nFaceLeft, nFaceRight;  // from the face box
  int nTop, nBottom;          // by the run's vertical mode
  int64_t nTopRaw, nBottomRaw;  // ink, 1/64 pixel
};

struct KesRun {
  std::vector<KesRunGlyph> glyphs;
  std::vector<int> maxRight;  // maxRight[i]: largest ink right of glyphs 0..i
  std::vector<int> minLeft;   // minLeft[i]: smallest left of glyphs 0..i (the first by the mode)
  std::vector<int> minTop, maxBottom;
  DWORD dwMode = 0;

  // The box of the first nCount code points; false when they hold no glyph.
  bool PrefixBox(int nCount, KesBox* pBox) const;
};

// One TrueType or OpenType face opened through FreeType, with the gamma table its glyphs are
// blended with. Rendered glyphs and their metrics are cached per size, so text drawn again costs
// no new rasterising.
class CKesFontFace {
public:
  explicit CKesFontFace(CLogFile* pLog = nullptr);
  ~CKesFontFace();

  // nGamma is in thousandths (3000 = 3.0); 0 fails.
  bool LoadFromFile(const char* pszPath, int nFaceIndex, int nGamma);
  // The bytes must live as long as the face.
  bool LoadFromMemory(const uint8_t* pData, long nSize, int nFaceIndex, int nGamma);
  void Unload();
  void SetGamma(int nGamma);
  // Font units to 1/64 pixel at the size last set.
  int ScaleFontUnits(int nValue) const;

  // The box of one line of code points (nCount -1: up to the terminator) with the pen starting
  // at (nStartX, nStartY) pixels; optionally the most common glyph top and bottom (1/64 pixel)
  // and whether any glyph was measured. False for an empty text, an unloaded face, a refused
  // size or a glyph that does not load.
  bool MeasureText(const uint32_t* pText, int nCount, int nSizeX, int nSizeY, int nStartX, int nStartY, DWORD dwMode,
                   int nExtraAdvance, KesBox* pBox, int* pnCommonTop, int* pnCommonBottom,
                   bool* pbHasGlyphs = nullptr);
  // The per-glyph measures of a run with the pen starting at (nStartX, nStartY) pixels.
  bool MeasureRun(const uint32_t* pText, int nCount, int nSizeX, int nSizeY, DWORD dwMode, int nExtraAdvance,
                  KesRun* pRun, int nStartX = 0, int nStartY = 0);

  // One line with its ascender line at y. Any of the targets may be null, not all of them.
  bool DrawLine(CxImage* pImage, HDC hDC, CDirSurf* pSurf, const uint32_t* pText, int nCount, int x, int y,
                int nSizeX, int nSizeY, DWORD dwColor, int nOpacity, DWORD dwGlyphFlags, int nExtraAdvance,
                const KesClipRect& clip);

  // Blends one glyph into the image and the device context (the surface goes through
  // BlendGlyphIntoSurface, locked by the caller).
  bool DrawGlyph(CxImage* pImage, HDC hDC, const KesGlyphBitmap& glyph, DWORD dwColor, int nOpacity,
                 const KesClipRect& clip) const;
  // Blends a glyph into locked pixels of the surface's size and depth.
  void BlendGlyphIntoSurface(const CDirSurf* pSurf, uint8_t* pBits, long lPitch, const KesGlyphBitmap& glyph,
                             DWORD dwColor, int nOpacity, const KesClipRect& clip) const;

  // Sets the character size when it differs from the last; false when FreeType refuses it or
  // it is out of range. Then the size's metrics in 1/64 pixel.
  bool SetCharSize(int nSizeX, int nSizeY);
  long GetAscender() const;
  long GetDescender() const;
  long GetHeight() const;

  bool IsLoaded() const { return m_bLoaded; }
  const char* GetFamilyName() const;
  const char* GetStyleName() const;
  const uint8_t* GetGammaTable() const { return m_Gamma; }

  bool m_bLoaded;
  FT_FaceRec_* m_pFace;
  double m_dGamma;
  uint8_t m_Gamma[256];
  CLogFile* m_pLog;

private:
  CKesFontFace(const CKesFontFace&) = delete;
  CKesFontFace& operator=(const CKesFontFace&) = delete;

  struct SizeCache;
  struct GlyphMetrics;
  bool AfterOpen(int nGamma);
  uint32_t GlyphIndex(uint32_t nCode);
  SizeCache* CurrentCache(bool bHinting);
  const GlyphMetrics* Metrics(SizeCache* pCache, uint32_t nGlyph);
  const KesGlyphBitmap* Bitmap(SizeCache* pCache, uint32_t nGlyph, int64_t nDeltaX, int64_t nDeltaY,
                               KesGlyphBitmap* pOut);
  bool Kerning(SizeCache* pCache, uint32_t nPrev, uint32_t nGlyph, long* pnX, long* pnY);
  void ClearCaches();
  // The gamma table indexed by coverage at one opacity.
  const uint8_t* OpacityTable(int nOpacity) const;

  int m_nSizeX, m_nSizeY;  // as last set; 0, 0 before the first
  bool m_bHasKerning;
  int32_t m_CharIndex[256];  // code points below 256: glyph index, -1 not looked up yet
  std::vector<std::unique_ptr<SizeCache>> m_Caches;
  KesRun m_Run;  // scratch of DrawLine and MeasureText
  mutable int m_nTableOpacity;  // -1: the table must be made again
  mutable uint8_t m_OpacityTable[256];
};
