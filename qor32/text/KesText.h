#pragma once

#include <cstdint>

#include "text/KesFontFace.h"
#include "win32/windows.h"

class CDirSurf;
class CKesInfo;
class CLogFile;
class CRezFileReader;
class CxImage;

// Flags of CKesText::DrawText.
#define KESTEXT_TOP 0x1           // block top at the rectangle's top
#define KESTEXT_BOTTOM 0x2        // block bottom at the rectangle's bottom; neither: centred
#define KESTEXT_LEFT 0x4          // lines at the rectangle's left
#define KESTEXT_RIGHT 0x8         // lines at the rectangle's right; neither: centred
#define KESTEXT_NOWRAP 0x10
#define KESTEXT_MEASURE 0x40      // report the laid-out box through the four coordinates
#define KESTEXT_HINTING 0x80
#define KESTEXT_SNAPBOTTOM 0x100  // the most common glyph bottom of each line on a pixel boundary
#define KESTEXT_SNAPTOP 0x200
#define KESTEXT_FACEHEIGHT 0x400  // vertical extents from the face's ascender and descender
#define KESTEXT_CLIP 0x800        // clip to the rectangle
#define KESTEXT_FACEWIDTH 0x1000  // horizontal extents from the face's bounding box

// One face of the text engine under the name the texts ask for.
struct CKesFont {
  CKesFont* m_pNext;
  CKesFont* m_pPrev;
  CKesFontFace* m_pFace;
  char* m_pszName;
  bool m_bOwnName;      // a name made from the face's family and style
  uint8_t* m_pFontData;  // the file's bytes when the face was opened from memory
  bool m_bWrapOnChars;
};

// One laid-out line: a range of the text's code points and its measured box (pen at 0,0).
struct CKesTextLine {
  const uint32_t* m_pText;
  int m_nCount;
  KesBox m_Box;
  bool m_bHasGlyphs;
};

// FreeType's one library handle; face loading starts it when needed. Done refuses while faces
// are open.
bool InitFreeTypeLibrary();
bool DoneFreeTypeLibrary();
extern bool g_bFreeTypeReady;

// The program's text engine: faces named by the info store's [font] records, and UTF-8 text laid
// out in a rectangle (wrapping, alignment, line spacing, a drop shadow) and drawn into images,
// device contexts and surfaces, or only measured. Sizes are 1/64 point at 72 dpi, colours
// 0x00BBGGRR, opacity 0..255.
class CKesText {
public:
  CKesText();
  ~CKesText();

  // pszSystemFolder: where fonts with the system flag live ("c:\windows\fonts\" from the game).
  // False when already initialised; otherwise true whatever the fonts gave.
  bool Init(CKesInfo* pInfo, CRezFileReader* pRez, const char* pszSystemFolder, bool bLoadFonts);
  void Term();

  bool LoadFontsFromInfoFile(bool bLoadDefaultFonts);
  CKesFont* LoadFont(const char* pszFile, const char* pszName, bool bSystem, int nFaceIndex, bool bWrapOnChars,
                     int nGamma);
  CKesFont* FindFont(const char* pszName) const;

  // Any of the three targets may be null; with none the text is only laid out. The four
  // coordinates are read, and written back with KESTEXT_MEASURE.
  bool DrawText(CxImage* pImage, HDC hDC, CDirSurf* pSurf, const char* pszText, int* pnLeft, int* pnTop, int* pnRight,
                int* pnBottom, const char* pszFont, int nSizeX, int nSizeY, DWORD dwColor, int nOpacity, int nShadowX,
                int nShadowY, DWORD dwShadowColor, int nShadowOpacity, int nLineSpacing, DWORD dwFlags,
                int nExtraAdvance);
  // The "val" of the [text] record with that "id", drawn into the image.
  bool DrawTextById(CxImage* pImage, const char* pszId, int* pnLeft, int* pnTop, int* pnRight, int* pnBottom,
                    const char* pszFont, int nSizeX, int nSizeY, DWORD dwColor, int nOpacity, int nShadowX,
                    int nShadowY, DWORD dwShadowColor, int nShadowOpacity, int nLineSpacing, DWORD dwFlags,
                    int nExtraAdvance);

  bool IsInitialized() const { return m_bInitialized; }
  CKesInfo* GetInfo() const { return m_pInfo; }
  CKesFont* GetDefaultFont() const { return m_pDefaultFont; }

  CKesFont* m_pFirstFont;
  CKesFont* m_pLastFont;
  CKesInfo* m_pInfo;
  CRezFileReader* m_pRez;
  CKesFont* m_pDefaultFont;
  char* m_pszSystemFolder;  // ends in a separator
  bool m_bInitialized;
  CLogFile* m_pLog;

private:
  CKesText(const CKesText&) = delete;
  CKesText& operator=(const CKesText&) = delete;

  void DeleteFont(CKesFont* pFont);

  KesRun m_Run;  // scratch of the wrap
};

extern CKesText g_KesText;
