/*
 * Holds the settings of one text block and turns them into calls of the text engine. Init ties the
 * block to a surface and an engine and resets every setting, so setters belong between Init and
 * Draw. Draw makes an optional shadow pass and then the main pass, both through DrawAt, which cuts
 * the box to the surface and translates the alignment bits into engine flags.
 */
#include "shell/TextStyle.h"

#include <algorithm>
#include <cstring>

#include "libs/DDrawMgr/DirSurf.h"
#include "text/KesText.h"

CTextStyle::CTextStyle()
    : m_bInitialized(false), m_pSurface(nullptr), m_nWidth(0), m_nHeight(0), m_pText(nullptr), m_nFontSize(10),
      m_nStyle(1), m_nLeft(0), m_nTop(0), m_nRight(0), m_nBottom(0), m_nRed(255), m_nGreen(255), m_nBlue(255),
      m_nShadowRed(0), m_nShadowGreen(0), m_nShadowBlue(0), m_nShadowDx(0), m_nShadowDy(0), m_byOpacity(255),
      m_byShadowOpacity(63), m_dwAlignment(17), m_bNoVerticalAlign(true), m_bAlignBaseline(true),
      m_bClipToRect(false) {
  strcpy(m_szFontFace, "Arial");
}

bool CTextStyle::Init(CDirSurf* pSurface, CKesText* pText) {
  if (!pSurface || !pText) return false;
  m_pSurface = pSurface;
  m_pText = pText;
  m_nWidth = pSurface->GetWidth();
  m_nHeight = pSurface->GetHeight();
  strcpy(m_szFontFace, "Arial");
  m_nFontSize = 10;
  m_nLeft = 0;
  m_nTop = 0;
  // The box is inclusive: a surface 800 pixels wide gives a right edge of 799.
  m_nRight = m_nWidth - 1;
  m_nBottom = m_nHeight - 1;
  SetColor(255, 255, 255);
  SetShadowColor(0, 0, 0);
  m_nStyle = 1;
  // 17 is TEXTSTYLE_HCENTER plus bit 0x10, which DrawAt does not look at.
  m_dwAlignment = 17;
  m_nShadowDx = m_nShadowDy = 0;
  m_byOpacity = 255;
  m_byShadowOpacity = 63;
  m_bNoVerticalAlign = true;
  m_bAlignBaseline = true;
  m_bClipToRect = false;
  m_bInitialized = true;
  return true;
}

// Only closes the gate for drawing; the surface and the engine are borrowed and not freed here.
void CTextStyle::Term() { m_bInitialized = false; }

void CTextStyle::SetFontName(const char* pszFace) {
  if (!pszFace) pszFace = "";
  strncpy(m_szFontFace, pszFace, sizeof(m_szFontFace) - 1);
  // strncpy writes no terminator when the name fills its limit of 255 characters, so the last byte
  // is set by hand.
  m_szFontFace[sizeof(m_szFontFace) - 1] = '\0';
}

void CTextStyle::SetRect(int nLeft, int nTop, int nRight, int nBottom) {
  m_nLeft = nLeft;
  m_nTop = nTop;
  m_nRight = nRight;
  m_nBottom = nBottom;
}

void CTextStyle::SetColor(int nRed, int nGreen, int nBlue) {
  m_nRed = nRed;
  m_nGreen = nGreen;
  m_nBlue = nBlue;
}

void CTextStyle::SetShadowColor(int nRed, int nGreen, int nBlue) {
  m_nShadowRed = nRed;
  m_nShadowGreen = nGreen;
  m_nShadowBlue = nBlue;
}

bool CTextStyle::Draw(const char* pszText) {
  if (!m_bInitialized) return false;
  // The shadow goes first so that the text lies over it.
  if (m_nShadowDx != 0 || m_nShadowDy != 0) DrawAt(pszText, m_nShadowDx, m_nShadowDy, 0);
  // Each channel keeps its low byte, red lowest: (255, 128, 0) becomes 0x000080FF.
  const uint32_t dwColor = uint32_t(m_nRed & 0xFF) | uint32_t(m_nGreen & 0xFF) << 8 | uint32_t(m_nBlue & 0xFF) << 16;
  DrawAt(pszText, 0, 0, dwColor);
  return true;
}

bool CTextStyle::DrawAt(const char* pszText, int nDx, int nDy, uint32_t dwColor) {
  if (!m_bInitialized) return false;
  // Adds in 64 bits and saturates, as a far-off box plus an offset could overflow an int.
  auto moved = [](int v, int d) { return int(std::clamp<int64_t>(int64_t(v) + d, INT32_MIN, INT32_MAX)); };
  int nLeft = std::max(moved(m_nLeft, nDx), 0);
  int nTop = std::max(moved(m_nTop, nDy), 0);
  int nRight = std::min(moved(m_nRight, nDx), m_nWidth - 1);
  int nBottom = std::min(moved(m_nBottom, nDy), m_nHeight - 1);

  DWORD dwFlags = 0;
  const uint32_t dwHoriz = m_dwAlignment & 0x3, dwVert = m_dwAlignment & 0xC;
  if (dwHoriz == 0)
    dwFlags |= KESTEXT_LEFT;
  else if (dwHoriz == 2)
    dwFlags |= KESTEXT_RIGHT;
  // While m_bNoVerticalAlign is on, as Init leaves it, the top and bottom bits have no effect.
  if (!m_bNoVerticalAlign && dwVert != TEXTSTYLE_VCENTER) {
    if (dwVert == 0)
      dwFlags |= KESTEXT_TOP;
    else if (dwVert == TEXTSTYLE_BOTTOM)
      dwFlags |= KESTEXT_BOTTOM;
  }
  if (m_dwAlignment & TEXTSTYLE_NOWRAP) dwFlags |= KESTEXT_NOWRAP;
  if (!m_bAlignBaseline) dwFlags |= KESTEXT_FACEHEIGHT;
  if (m_bClipToRect) dwFlags |= KESTEXT_CLIP;

  // The engine gets the size times 64, so 10 points become 640.
  const int nSizeY = int(std::clamp<int64_t>(int64_t(m_nFontSize) * 64, INT32_MIN, INT32_MAX));
  return m_pText->DrawText(nullptr, nullptr, m_pSurface, pszText, &nLeft, &nTop, &nRight, &nBottom, m_szFontFace, 0,
                           nSizeY, dwColor, m_byOpacity, m_nShadowDx, m_nShadowDy, 0, m_byShadowOpacity, 0, dwFlags, 0);
}
