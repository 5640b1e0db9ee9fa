/*
 * Turns an integer into a row of image-set frames. Create registers the two logics, builds a
 * parent that stays hidden and gives it a fixed number of hidden children; Layout then formats the
 * value as text and shows one child for each character. The parent's logic runs Layout again on
 * every tick, so a changed value, position or flag reaches the screen without any further call.
 * The parent has to keep its image set, because Layout measures the characters and dresses the
 * children from it.
 */
#include "play/SpriteNum.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/QorEngine.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "play/GameLogics.h"
#include "scene/LogicMap.h"
#include "scene/SceneMgr.h"
#include "shell/GameUtil.h"

#define SPRITENUM_STATE_RUNNING 15u

// The digits take frames 0 to 9, so the suffix and the comma default to the two frames after them.
CSpriteNum::CSpriteNum(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CParentObject(pOwner, dwId, dwFlags),
      m_dwNumFlags(0),
      m_nValue(0),
      m_nWidth(0),
      m_nSpacing(0),
      m_nCommaFrame(11),
      m_nSuffixFrame(10) {}

CSpriteNum* CSpriteNum::Create(DWORD dwId, int nValue, LPCSTR pszSet, int x, int y, int nLayer, int nWidth,
                               int nSpacing, DWORD dwFlags) {
  return Create(&g_QorEngine, dwId, nValue, pszSet, x, y, nLayer, nWidth, nSpacing, dwFlags);
}

CSpriteNum* CSpriteNum::Create(CQorEngine* pEngine, DWORD dwId, int nValue, LPCSTR pszSet, int x, int y,
                               int nLayer, int nWidth, int nSpacing, DWORD dwFlags) {
  if (!pszSet || !pEngine || !pEngine->m_pLogicMap || !pEngine->m_pSceneMgr || !pEngine->m_pImageSetMgr) return nullptr;
  // Registered with the first number the engine makes.
  CLogicMap* pMap = pEngine->m_pLogicMap;
  if (!pMap->Lookup("SpriteNumParentLogic")) pMap->AddLogic(SpriteNumParentLogic, "SpriteNumParentLogic", 0);
  if (!pMap->Lookup("SpriteNumDigitLogic")) pMap->AddLogic(DoNothing, "SpriteNumDigitLogic", 0);
  CImageSet* pSet = pEngine->m_pImageSetMgr->FindSet(pszSet);
  CLogic* pParentLogic = pMap->Lookup("SpriteNumParentLogic");
  if (!pSet || !pParentLogic) return nullptr;

  CSpriteNum* pNum = new (std::nothrow) CSpriteNum(pEngine, dwId, 0);
  if (!pNum) return nullptr;
  pNum->m_nValue = nValue;
  pNum->m_nWidth = nWidth;
  pNum->m_nSpacing = nSpacing;
  pNum->m_dwNumFlags = dwFlags;
  if (!pNum->Init(x, y, nLayer, pParentLogic)) {
    delete pNum;
    return nullptr;
  }
  pNum->SetImageSetFrame(pSet, pSet->GetLowest());
  pNum->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
  // Every child is made up front, so Layout only has to move, show and hide them.
  for (int i = 0; i < SPRITENUM_CHARS; ++i) {
    CAniObject* pChild = pNum->CreateChild(SPRITENUM_CHILD_ID, x, y, nLayer, "SpriteNumDigitLogic", 0);
    if (!pChild) {
      delete pNum;
      return nullptr;
    }
    pChild->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
  }
  // Inserted only once all its children exist; the Layout call then places the digits without
  // waiting for the first tick.
  pEngine->m_pSceneMgr->InsertObject(pNum, true);
  pNum->Layout();
  return pNum;
}

// Empties the sprite but keeps the object: the value stays, while the two special frames go back
// to the constructor's defaults.
void CSpriteNum::Free() {
  DeleteChildren();
  m_pImageSet = nullptr;
  m_pFrame = nullptr;
  m_nFrame = -1;
  m_Player.Start(nullptr);
  for (SLOT& slot : m_Slots) {
    delete slot.pLogic;
    slot.pLogic = nullptr;
    slot.pOther = nullptr;
  }
  if (m_pLogic) m_pLogic->Free();
  m_nWidth = 0;
  m_nSpacing = 0;
  m_dwNumFlags = 0;
  m_nSuffixFrame = 10;
  m_nCommaFrame = 11;
}

// Applies to the children, since the parent is not drawn. The level is clamped to a byte, so 300
// becomes 255; switching off leaves the last level stored.
void CSpriteNum::SetTranslucency(bool bOn, int nLevel) {
  for (POSITION pos = m_Children.GetHeadPosition(); pos;) {
    CAniObject* pChild = static_cast<CAniObject*>(m_Children.GetNext(pos));
    if (bOn) {
      pChild->m_dwDrawFlags |= QOR_DRAW_TRANSLUCENT;
      pChild->m_byTranslucency = BYTE(nLevel < 0 ? 0 : nLevel > 255 ? 255 : nLevel);
    } else {
      pChild->m_dwDrawFlags &= ~QOR_DRAW_TRANSLUCENT;
    }
  }
}

int CSpriteNum::FrameOf(char c) const {
  if (c >= '0' && c <= '9') return c - '0';
  if (c == ',') return m_nCommaFrame;
  if (c == 'S') return m_nSuffixFrame;
  return 0;  // a blank and anything else
}

// The spacing is part of the width even when the character's own frame is missing. Without a set
// or its frame 0 all widths are 0.
int CSpriteNum::CharWidth(char c) const {
  if (!m_pImageSet || !m_pImageSet->GetFrame(0)) return 0;
  CImageFrame* pFrame = m_pImageSet->GetFrame(FrameOf(c));
  return m_nSpacing + (pFrame ? pFrame->GetWidth() : 0);
}

int CSpriteNum::TextWidth(LPCSTR pszText) const {
  int nTotal = 0;
  for (const char* p = pszText; p && *p; ++p) nTotal += CharWidth(*p);
  return nTotal;
}

void CSpriteNum::Layout() {
  CAniObject* apChildren[SPRITENUM_CHARS] = {};
  int nChildren = 0;
  // All children are hidden first, so going from 1000 to 999 leaves no old fourth digit on screen.
  for (POSITION pos = m_Children.GetHeadPosition(); pos && nChildren < SPRITENUM_CHARS;) {
    apChildren[nChildren] = static_cast<CAniObject*>(m_Children.GetNext(pos));
    apChildren[nChildren++]->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
  }

  char szText[64];
  if (m_dwNumFlags & SPRITENUM_COMMAS) {
    FormatNumberWithCommas(szText, m_nValue);
  } else if ((m_dwNumFlags & SPRITENUM_ZEROPAD) && m_nWidth > 0) {
    // Blanks of the padding are drawn as zeros; a width past the buffer is cut at its end.
    std::snprintf(szText, sizeof(szText) - 1, "%*i", m_nWidth > 48 ? 48 : m_nWidth, m_nValue);
  } else {
    // The size passed is one short of the buffer, which keeps a byte free for the suffix appended
    // below.
    std::snprintf(szText, sizeof(szText) - 1, "%i", m_nValue);
  }
  if (m_dwNumFlags & SPRITENUM_SUFFIX_S) std::strcat(szText, "S");
  const int nLength = int(std::strlen(szText));
  if (nLength == 0) return;

  const int nTotal = TextWidth(szText);
  int x = m_nX;
  // Positions are the middles of characters. With three characters 10 wide at x 100 the first goes
  // to 100 + 5 - 15 = 90, and the row to 90, 100, 110.
  if (m_dwNumFlags & SPRITENUM_CENTRED) x += CharWidth(szText[0]) / 2 - nTotal / 2;
  // Here the last character lands on m_nX: the same row starts at 100 - 30 + 10 = 80 and ends at
  // 100.
  if (m_dwNumFlags & SPRITENUM_RIGHT) {
    x -= nTotal;
    x += CharWidth(szText[nLength - 1]);
  }
  bool bLeadingZeros = true;
  for (int i = 0; i < nLength && i < nChildren; ++i) {
    const char c = szText[i];
    // From middle to middle is half of each neighbour: widths 10 and 6 give a step of 8.
    if (i > 0) x += CharWidth(szText[i - 1]) / 2 + CharWidth(c) / 2;
    CAniObject* pChild = apChildren[i];
    pChild->m_nX = x;
    pChild->m_nY = m_nY;
    pChild->m_rcClip = m_rcClip;
    if (m_pImageSet) pChild->SetImageSetFrame(m_pImageSet, FrameOf(c));
    if (c != '0') bLeadingZeros = false;
    // The test on the value keeps the single digit of a plain 0 visible.
    const bool bHideZero = bLeadingZeros && !(m_dwNumFlags & SPRITENUM_ZEROPAD) && m_nValue != 0;
    if (!bHideZero && !(m_dwNumFlags & SPRITENUM_HIDDEN)) pChild->m_dwDrawFlags &= ~QOR_DRAW_HIDDEN;
  }
}

int SpriteNumParentLogic(CSceneObject* pObject) {
  CSpriteNum* pNum = dynamic_cast<CSpriteNum*>(pObject);
  if (!pNum || !pNum->GetLogic()) return 1;
  if (pNum->GetLogic()->m_dwState == LOGIC_STATE_FIRST) {
    pNum->GetLogic()->m_dwState = SPRITENUM_STATE_RUNNING;
    pNum->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
  }
  pNum->Layout();
  pNum->TickChildren();
  return 1;
}

// Also the logic of every character of a number sprite.
int DoNothing(CSceneObject*) { return 1; }
