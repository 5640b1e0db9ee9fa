/*
 * Draws an integer as a row of image frames, either as free text or in a fixed number of cells.
 * Create binds an image set and the layout; SetValue stores a number and calls Draw, which hands
 * over to DrawPadded when NUMDISP_CELLS is set. Both end in DrawFrameAt, which writes to two
 * surfaces. Save and Load carry the layout and the set's name through a fixed-size record, and the
 * set is looked up again by that name.
 */
#include "shell/NumberDisplay.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/QorEngine.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "shell/GameUtil.h"
#include "scene/SaveBytes.h"

namespace {

// Room for "%*i" at the widest field, a sign, separators and the suffix.
const int kTextSize = NUMDISP_MAX_WIDTH + 24;

}  // namespace

CNumberDisplay::CNumberDisplay() { Reset(); }

CNumberDisplay::~CNumberDisplay() { Reset(); }

// Drops the pointers without deleting anything: the image set and background frame are borrowed
// from the image set manager.
void CNumberDisplay::Reset() {
  m_dwFlags = NUMDISP_HIDDEN;
  m_nValue = 0;
  m_pImageSet = nullptr;
  m_nDigitWidth = 0;
  m_nX = 0;
  m_nY = 0;
  m_nWidth = 0;
  m_nSpacing = 0;
  m_nBackgroundX = 0;
  m_nBackgroundY = 0;
  m_pBackground = nullptr;
  m_nSeparatorFrame = NUMDISP_SEPARATOR_FRAME;
  m_nSuffixFrame = NUMDISP_SUFFIX_FRAME;
}

CImageSet* CNumberDisplay::FindImageSet(const char* pszName) const {
  if (pszName == nullptr || g_QorEngine.m_pImageSetMgr == nullptr) return nullptr;
  return g_QorEngine.m_pImageSetMgr->FindSet(pszName);
}

void CNumberDisplay::DrawFrameAt(CImageFrame* pFrame, int x, int y) {
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  if (pDisplay == nullptr) return;
  // The saved frame too: the back buffer is refilled from it every frame.
  for (CDisplayBuffer* pBuffer : {(CDisplayBuffer*)pDisplay->m_pBack, (CDisplayBuffer*)pDisplay->m_pThird})
    if (pBuffer != nullptr && pBuffer->m_pSurface != nullptr) DrawImageOnSurface(pBuffer->m_pSurface, pFrame, x, y);
}

// On failure the position and flags are already stored but m_pImageSet stays null, which makes
// both draw methods return false.
bool CNumberDisplay::Create(const char* pszSetName, int x, int y, int nWidth, DWORD dwFlags) {
  Reset();
  m_nX = x;
  m_nY = y;
  m_nWidth = nWidth < 0 ? 0 : (nWidth > NUMDISP_MAX_WIDTH ? NUMDISP_MAX_WIDTH : nWidth);
  m_dwFlags = dwFlags;
  // A starting value for SetValue to compare with: the first number that differs from it is drawn
  // even without bForce.
  m_nValue = 898989;
  m_nSpacing = 0;
  CImageSet* pSet = FindImageSet(pszSetName);
  if (pSet == nullptr || pSet->GetLowest() > 0 || pSet->GetHighest() < 0 || pSet->GetFrame(0) == nullptr) return false;
  m_pImageSet = pSet;
  m_nDigitWidth = pSet->GetFrame(0)->GetWidth();
  return true;
}

// The old background is dropped first, so a failed call leaves the display with none.
bool CNumberDisplay::SetBackground(int x, int y, const char* pszSetName, int nFrame) {
  m_pBackground = nullptr;
  CImageSet* pSet = FindImageSet(pszSetName);
  CImageFrame* pFrame = pSet != nullptr ? pSet->GetFrame(nFrame) : nullptr;
  if (pFrame == nullptr) return false;
  m_nBackgroundX = x;
  m_nBackgroundY = y;
  m_pBackground = pFrame;
  return true;
}

void CNumberDisplay::SetValue(int nValue, bool bForce) {
  bool bChanged = nValue != m_nValue;
  m_nValue = nValue;
  if (bChanged || bForce) Draw();
}

// Maps a text character to its frame; a blank shares the frame of digit 0. Null means there is
// nothing to draw, and GetCharWidth then counts only the spacing.
CImageFrame* CNumberDisplay::FrameOfChar(char c) const {
  if (m_pImageSet == nullptr) return nullptr;
  if (c == ' ') return m_pImageSet->GetFrame(0);
  if (c >= '0' && c <= '9') return m_pImageSet->GetFrame(c - '0');
  if (c == ',') return m_pImageSet->GetFrame(m_nSeparatorFrame);
  if (c == 'S') return m_pImageSet->GetFrame(m_nSuffixFrame);
  return nullptr;
}

int CNumberDisplay::GetCharWidth(char c) const {
  CImageFrame* pFrame = FrameOfChar(c);
  return (pFrame != nullptr ? pFrame->GetWidth() : 0) + m_nSpacing;
}

int CNumberDisplay::GetTextWidth(const char* pszText) const {
  int nWidth = 0;
  for (const char* p = pszText; p != nullptr && *p != '\0'; ++p) nWidth += GetCharWidth(*p);
  return nWidth;
}

bool CNumberDisplay::Draw() {
  if (m_dwFlags & NUMDISP_CELLS) return DrawPadded();
  if (m_pImageSet == nullptr) return false;
  if (m_dwFlags & NUMDISP_HIDDEN) return true;
  if (m_pBackground != nullptr) DrawFrameAt(m_pBackground, m_nBackgroundX, m_nBackgroundY);

  char szText[kTextSize];
  // Commas take precedence over the fixed width, so m_nWidth has no effect when both flags are
  // set.
  if (m_dwFlags & NUMDISP_COMMAS)
    FormatNumberWithCommas(szText, m_nValue);
  else if ((m_dwFlags & NUMDISP_FIXED_WIDTH) && m_nWidth > 0)
    snprintf(szText, sizeof(szText), "%*i", m_nWidth, m_nValue);
  else
    snprintf(szText, sizeof(szText), "%i", m_nValue);
  if (m_dwFlags & NUMDISP_SUFFIX) strncat(szText, "S", sizeof(szText) - strlen(szText) - 1);
  int nLen = (int)strlen(szText);
  if (nLen == 0) return true;

  // Positions are hot spots, so alignment works from the first or last character. With three
  // digits 10 wide, no spacing and m_nX 100, centring starts at 100 + 5 - 15 = 90 and draws at 90,
  // 100 and 110; right alignment starts at 100 - 30 + 10 = 80 and puts the last digit at 100.
  int nTextWidth = GetTextWidth(szText);
  int x = m_nX;
  if (m_dwFlags & NUMDISP_CENTRED)
    x = m_nX + GetCharWidth(szText[0]) / 2 - nTextWidth / 2;
  else if (m_dwFlags & NUMDISP_RIGHT)
    x = m_nX - nTextWidth + GetCharWidth(szText[nLen - 1]);

  bool bOnlyZeros = true;
  for (int i = 0; i < nLen; ++i) {
    // Padding blanks become zeros here: 42 in a field of 5 is drawn as 00042.
    char c = szText[i] == ' ' ? '0' : szText[i];
    if (c != '0') bOnlyZeros = false;
    // Without the fixed width, leading zeros are skipped and take no room. The test on m_nValue
    // keeps a plain 0 visible.
    if (bOnlyZeros && !(m_dwFlags & NUMDISP_FIXED_WIDTH) && m_nValue != 0) continue;
    CImageFrame* pFrame = FrameOfChar(c);
    if (pFrame != nullptr) DrawFrameAt(pFrame, x, m_nY);
    // Moves from one character's middle to the next by half of each width: a digit 10 wide
    // followed by a separator 4 wide advances 5 + 2 = 7.
    if (i + 1 < nLen) x += GetCharWidth(c) / 2 + GetCharWidth(szText[i + 1]) / 2;
  }
  return true;
}

// Lays the number out in m_nWidth cells. In 4 cells, 37 gives two blanks and two digits, while
// 12345 doesn't fit and gives four blanks and no digits. Separators and the suffix letter are not
// used in this mode.
bool CNumberDisplay::DrawPadded() {
  if (m_pImageSet == nullptr) return false;
  if (m_dwFlags & NUMDISP_HIDDEN) return true;
  char szText[kTextSize];
  snprintf(szText, sizeof(szText), "%i", m_nValue);
  int nDigits = (int)strlen(szText);
  int nBlanks = 0;
  if (nDigits < m_nWidth) {
    nBlanks = m_nWidth - nDigits;
  } else if (nDigits > m_nWidth) {
    nBlanks = m_nWidth;
    nDigits = 0;
  }
  if (m_pBackground != nullptr) DrawFrameAt(m_pBackground, m_nBackgroundX, m_nBackgroundY);

  // With a background, the cells need no blank frames of their own, since it is drawn first and
  // covers the old digits.
  bool bBlankFrames = !(m_dwFlags & NUMDISP_NO_BLANK_CELLS) && m_pBackground == nullptr;
  int x = m_nX;
  auto drawBlanks = [&]() {
    for (int i = 0; i < nBlanks; ++i) {
      CImageFrame* pFrame = nullptr;
      if (m_dwFlags & NUMDISP_FIXED_WIDTH)
        pFrame = m_pImageSet->GetFrame(0);
      else if (bBlankFrames)
        pFrame = m_pImageSet->GetFrame(NUMDISP_SUFFIX_FRAME);
      if (pFrame != nullptr) DrawFrameAt(pFrame, x, m_nY);
      // The position advances even when no frame is drawn, so right-aligned digits still land in
      // the last cells.
      x += m_nDigitWidth + m_nSpacing;
    }
  };
  if (m_dwFlags & NUMDISP_RIGHT) {
    drawBlanks();
  } else if (m_dwFlags & NUMDISP_CENTRED) {
    CImageFrame* pBlank = m_pImageSet->GetFrame(NUMDISP_SUFFIX_FRAME);
    if (bBlankFrames && pBlank != nullptr) DrawFrameAt(pBlank, x - m_nDigitWidth * m_nWidth / 2, m_nY);
    // Shifts left by half the digits' run: three digits 12 wide without spacing start 18 to the
    // left of m_nX.
    x -= (m_nSpacing + m_nDigitWidth) * nDigits / 2;
  }
  for (int i = 0; i < nDigits; ++i) {
    CImageFrame* pFrame = FrameOfChar(szText[i]);
    if (pFrame == nullptr) continue;
    DrawFrameAt(pFrame, x, m_nY);
    x += pFrame->GetWidth() + m_nSpacing;
  }
  if (!(m_dwFlags & (NUMDISP_RIGHT | NUMDISP_CENTRED))) drawBlanks();
  return true;
}

// Writes 11 words and a name field, 44 + 128 = 172 bytes, which is NUMDISP_SAVE_SIZE; the caller
// must provide that room. The word order must match the indexes in Load.
BYTE* CNumberDisplay::Save(BYTE* pBuffer) const {
  if (pBuffer == nullptr) return nullptr;
  BYTE* p = pBuffer;
  for (int n : {(int)m_dwFlags, m_nValue, m_nDigitWidth, m_nX, m_nY, m_nWidth, m_nSpacing, m_nBackgroundX,
                m_nBackgroundY, m_nSeparatorFrame, m_nSuffixFrame})
    p = PutU32(p, (DWORD)n);
  // Zeroing the whole field gives the bytes after the name a fixed value and leaves it empty when
  // there is no set.
  memset(p, 0, NUMDISP_NAME_FIELD);
  if (m_pImageSet != nullptr) snprintf((char*)p, NUMDISP_NAME_FIELD, "%s", m_pImageSet->GetName());
  return p + NUMDISP_NAME_FIELD;
}

const BYTE* CNumberDisplay::Load(const BYTE* pBuffer, const BYTE* pEnd) {
  if (!SaveRecordFits(pBuffer, pEnd, NUMDISP_SAVE_SIZE)) return nullptr;
  const BYTE* p = pBuffer;
  DWORD adw[11];
  for (DWORD& dw : adw) p = GetU32(p, &dw);
  // A saved game is outside input: a field wider than any display draws, or a set name without
  // its end, is damage; the display then stays as it was.
  const int nWidth = (int)adw[5];
  // Must stay ahead of the first member assignment, because a rejected record may not change the
  // display.
  if (nWidth < 0 || nWidth > NUMDISP_MAX_WIDTH || memchr(p, 0, NUMDISP_NAME_FIELD) == nullptr) return nullptr;
  m_dwFlags = adw[0];
  m_nValue = (int)adw[1];
  m_nDigitWidth = (int)adw[2];
  m_nX = (int)adw[3];
  m_nY = (int)adw[4];
  m_nWidth = nWidth;
  m_nSpacing = (int)adw[6];
  m_nBackgroundX = (int)adw[7];
  m_nBackgroundY = (int)adw[8];
  m_nSeparatorFrame = (int)adw[9];
  m_nSuffixFrame = (int)adw[10];
  // The background frame is not in the record: the one the owner set up stays, so a restored
  // display still erases its old digits.
  char szName[NUMDISP_NAME_FIELD];
  memcpy(szName, p, NUMDISP_NAME_FIELD);
  szName[NUMDISP_NAME_FIELD - 1] = '\0';
  // A set that can't be found doesn't fail the load: the record is still consumed, and the display
  // draws nothing until it has a set.
  m_pImageSet = nullptr;
  if (szName[0] != '\0' && g_QorEngine.IsValid()) m_pImageSet = FindImageSet(szName);
  return p + NUMDISP_NAME_FIELD;
}
