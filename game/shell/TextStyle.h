#pragma once

#include <cstdint>

class CDirSurf;
class CKesText;

// Alignment flags of CTextStyle.
#define TEXTSTYLE_LEFT 0x0
#define TEXTSTYLE_HCENTER 0x1
#define TEXTSTYLE_RIGHT 0x2
#define TEXTSTYLE_TOP 0x0
#define TEXTSTYLE_VCENTER 0x4
#define TEXTSTYLE_BOTTOM 0x8
#define TEXTSTYLE_NOWRAP 0x20

// A one-shot text block: set up on a surface and the text engine, adjusted, drawn, terminated.
// Sizes are points; the box is inclusive and always cut to the surface.
class CTextStyle {
public:
  CTextStyle();

  // False when either is null.
  bool Init(CDirSurf* pSurface, CKesText* pText);
  void Term();

  void SetFontName(const char* pszFace);
  void SetFontSize(int nPoints) { m_nFontSize = nPoints; }
  void SetOpacity(uint8_t byOpacity) { m_byOpacity = byOpacity; }
  void SetShadowOpacity(uint8_t byOpacity) { m_byShadowOpacity = byOpacity; }
  void SetRect(int nLeft, int nTop, int nRight, int nBottom);
  void SetColor(int nRed, int nGreen, int nBlue);
  // Kept, but shadows are always drawn black.
  void SetShadowColor(int nRed, int nGreen, int nBlue);
  // Kept; drawing does not read it.
  void SetStyle(int nStyle) { m_nStyle = nStyle; }
  void SetAlignment(uint32_t dwFlags) { m_dwAlignment = dwFlags; }
  void SetShadowOffset(int nDx, int nDy) {
    m_nShadowDx = nDx;
    m_nShadowDy = nDy;
  }
  void SetNoVerticalAlign(bool bOn) { m_bNoVerticalAlign = bOn; }
  void SetAlignBaseline(bool bOn) { m_bAlignBaseline = bOn; }
  void SetClipToRect(bool bOn) { m_bClipToRect = bOn; }

  // A black pass at the shadow offset when there is one, then the text in the style's colour.
  // False when not initialised.
  bool Draw(const char* pszText);
  // One pass of the text engine with the box moved by (dx, dy); dwColor is 0x00BBGGRR.
  bool DrawAt(const char* pszText, int nDx, int nDy, uint32_t dwColor);

  bool m_bInitialized;
  CDirSurf* m_pSurface;
  int m_nWidth, m_nHeight;
  CKesText* m_pText;
  char m_szFontFace[256];
  int m_nFontSize;
  int m_nStyle;
  int m_nLeft, m_nTop, m_nRight, m_nBottom;
  int m_nRed, m_nGreen, m_nBlue;
  int m_nShadowRed, m_nShadowGreen, m_nShadowBlue;
  int m_nShadowDx, m_nShadowDy;
  uint8_t m_byOpacity, m_byShadowOpacity;
  uint32_t m_dwAlignment;
  bool m_bNoVerticalAlign;
  bool m_bAlignBaseline;
  bool m_bClipToRect;
};
