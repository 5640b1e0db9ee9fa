/*
 * Blits dialog pictures and text onto DirectDraw surfaces and flips the finished frame to the
 * screen. Init has to succeed first; until then the drawing calls and Present return false. The
 * target, rectangles and alpha stay in force from one Draw to the next, so a caller sets them
 * beforehand and puts them back afterwards. The three shared surfaces live in globals but belong
 * to the engine's DirectDraw manager, so their pointers are checked against its list before reuse
 * or deletion.
 */
#include "shell/MessageBoxDraw.h"

#include <initializer_list>

#include "app/QorEngine.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DirectDrawMgr.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "shell/TextStyle.h"

CDirSurf* g_pDialogLayer = nullptr;
CDirSurf* g_pDialogWorkLayer = nullptr;
CDirSurf* g_pDialogBackground = nullptr;
CMessageBoxDraw* g_pCurrentDialogDraw = nullptr;

namespace {

CDirSurf* ThirdSurface(CQorEngine* pEngine) {
  if (pEngine == nullptr || pEngine->m_pDisplayMgr == nullptr) return nullptr;
  CDrawBuffer* pThird = pEngine->m_pDisplayMgr->GetThirdBuffer();
  return pThird != nullptr ? pThird->GetSurface() : nullptr;
}

CDirSurf* BackSurface(CQorEngine* pEngine) {
  if (pEngine == nullptr || pEngine->m_pDisplayMgr == nullptr) return nullptr;
  CDrawBuffer* pBack = pEngine->m_pDisplayMgr->GetBackBuffer();
  return pBack != nullptr ? pBack->GetSurface() : nullptr;
}

// The manager deletes every surface when the engine stops; a surface it no longer lists is gone,
// and the next engine must not be handed a dangling layer.
void ForgetDeadStatics(CQorEngine* pEngine) {
  // Without an engine or a manager there is no list to search, so the test below drops each
  // pointer that is set.
  CDirectDrawMgr* pMgr = pEngine != nullptr ? pEngine->m_pDirectDrawMgr : nullptr;
  for (CDirSurf** ppSurf : {&g_pDialogLayer, &g_pDialogWorkLayer, &g_pDialogBackground})
    if (*ppSurf != nullptr && (pMgr == nullptr || pMgr->m_Surfaces.Find(*ppSurf) == nullptr)) *ppSurf = nullptr;
}

// Makes the three surfaces, all or none.
bool MakeStatics(CQorEngine* pEngine) {
  CDirSurf* pThird = ThirdSurface(pEngine);
  CDirectDrawMgr* pMgr = pEngine != nullptr ? pEngine->m_pDirectDrawMgr : nullptr;
  if (pThird == nullptr || pMgr == nullptr) return false;
  // The size of the third buffer is used so that screen coordinates hold inside the layers too: a
  // panel drawn at (120, 90) in a layer comes out at (120, 90) when the layer is blitted at the
  // origin.
  const int w = pThird->GetWidth(), h = pThird->GetHeight();
  CDirSurf* pLayer = pMgr->CreateSysMemSurface(w, h, 0, 0, g_dwTransparentColor);
  CDirSurf* pWork = pMgr->CreateSysMemSurface(w, h, 0, 0, g_dwTransparentColor);
  CDirSurf* pBack = pMgr->CreateSysMemSurface(w, h, 0, 0, DIRSURF_NO_KEY);
  // The globals are assigned only once all three exist. After a partial failure the finished ones
  // go back to the manager and the globals keep their old values.
  if (pLayer == nullptr || pWork == nullptr || pBack == nullptr) {
    if (pLayer != nullptr) pMgr->DeleteSurface(pLayer);
    if (pWork != nullptr) pMgr->DeleteSurface(pWork);
    if (pBack != nullptr) pMgr->DeleteSurface(pBack);
    return false;
  }
  g_pDialogLayer = pLayer;
  g_pDialogWorkLayer = pWork;
  g_pDialogBackground = pBack;
  return true;
}

}  // namespace

CMessageBoxDraw::CMessageBoxDraw()
    : m_bInitialized(false),
      m_bDrawn(false),
      m_bColorKeyed(false),
      m_bUseStatics(false),
      m_bCopyScreen(false),
      m_bAlpha(false),
      m_SourceRect{},
      m_DestRect{},
      m_pSourceRect(nullptr),
      m_pDestRect(nullptr),
      m_pTarget(nullptr),
      m_byAlpha(0),
      m_bPlainBlit(false),
      m_pEngine(nullptr) {}

CMessageBoxDraw::~CMessageBoxDraw() {
  Term();
  // A dialog opened later may have put its own drawer here, and that one must survive the end of
  // this one.
  if (g_pCurrentDialogDraw == this) g_pCurrentDialogDraw = nullptr;
}

bool CMessageBoxDraw::Init(CQorEngine* pEngine, bool bColorKeyed, bool bUseStatics, bool bCopyScreen) {
  if (pEngine == nullptr) return false;
  m_pEngine = pEngine;
  m_bColorKeyed = bColorKeyed;
  m_bUseStatics = bUseStatics;
  m_bCopyScreen = bCopyScreen;
  m_bAlpha = false;
  m_pTarget = nullptr;
  m_pSourceRect = nullptr;
  m_pDestRect = nullptr;
  m_bPlainBlit = true;
  if (!pEngine->IsValid() || pEngine->m_pDisplayMgr == nullptr) return false;
  if (bUseStatics) {
    // This comes first because the size check below reads g_pDialogLayer, which may point to a
    // surface the manager has already deleted.
    ForgetDeadStatics(pEngine);
    CDirSurf* pThird = ThirdSurface(pEngine);
    if (pThird == nullptr) return false;
    // After a mode change, say from 640x480 to 800x600, the old layers no longer match the third
    // buffer; they are freed here and the next test makes new ones.
    if (HaveStatics() && (g_pDialogLayer->GetWidth() != pThird->GetWidth() ||
                          g_pDialogLayer->GetHeight() != pThird->GetHeight()))
      FreeStatics(pEngine);
    if (!HaveStatics() && !MakeStatics(pEngine)) return false;
  }
  CDirSurf* pBack = BackSurface(pEngine);
  // Takes the back buffer as it is now, so the picture behind the dialog must be drawn there
  // before Init.
  if (bCopyScreen && g_pDialogBackground != nullptr && pBack != nullptr)
    g_pDialogBackground->BltFast(0, 0, pBack, nullptr, DDBLTFAST_WAIT);
  m_bDrawn = true;
  m_bInitialized = true;
  return true;
}

void CMessageBoxDraw::Term() {
  m_bInitialized = false;
  m_pTarget = nullptr;
}

CDirSurf* CMessageBoxDraw::Target() const { return m_pTarget != nullptr ? m_pTarget : ThirdSurface(m_pEngine); }

bool CMessageBoxDraw::Draw(int x, int y, CDirSurf* pSurface) {
  if (!m_bInitialized || pSurface == nullptr || m_pEngine == nullptr || !m_pEngine->IsValid()) return false;
  CDirSurf* pTarget = Target();
  if (pTarget == nullptr) return false;
  // A destination rectangle overrides x and y. Without one the source size is moved to the point:
  // source {10, 10, 60, 40} drawn at (100, 200) gives {100, 200, 150, 230}.
  RECT src = m_pSourceRect != nullptr ? *m_pSourceRect : RECT{0, 0, pSurface->GetWidth(), pSurface->GetHeight()};
  RECT dst = m_pDestRect != nullptr
                 ? *m_pDestRect
                 : RECT{x, y, x + (src.right - src.left), y + (src.bottom - src.top)};
  // A key flag on an unkeyed source would make the blit fail, so it goes only with a key.
  const bool bKey = m_bColorKeyed && pSurface->HasColorKey();
  if (m_bAlpha) {
    pTarget->BltFastTranslucent(&dst, pSurface, &src, m_byAlpha);
  } else if (m_bPlainBlit) {
    const DWORD dwTrans = DDBLTFAST_WAIT | (bKey ? DDBLTFAST_SRCCOLORKEY : 0);
    if (pTarget->UsesCopy()) pTarget->BltFastToCopy(DWORD(dst.left), DWORD(dst.top), pSurface, &src, dwTrans);
    pTarget->BltFast(DWORD(dst.left), DWORD(dst.top), pSurface, &src, dwTrans);
  } else {
    const DWORD dwFlags = DDBLT_WAIT | (bKey ? DDBLT_KEYSRC : 0);
    if (pTarget->UsesCopy()) pTarget->BltToCopy(&dst, pSurface, &src, dwFlags, nullptr);
    pTarget->Blt(&dst, pSurface, &src, dwFlags, nullptr);
  }
  m_bDrawn = true;
  return true;
}

bool CMessageBoxDraw::DrawFrameCentered(int x, int y, CImageSet* pSet, int nFrame) {
  if (!m_bInitialized || pSet == nullptr) return false;
  if (nFrame < pSet->GetLowest() || nFrame > pSet->GetHighest()) return false;
  CImageFrame* pFrame = pSet->GetFrame(nFrame);
  if (pFrame == nullptr || pFrame->GetSurface() == nullptr) return false;
  // Draw wants the top left corner. A 101x40 frame centred on (320, 100) starts at (270, 80),
  // since 101 / 2 is cut to 50.
  return Draw(x - pFrame->GetWidth() / 2, y - pFrame->GetHeight() / 2, pFrame->GetSurface());
}

bool CMessageBoxDraw::DrawText(CDirSurf* pSurface, const char* pszText, int nLeft, int nTop, int nRight, int nBottom,
                               int nSize, int nShadowDx, int nShadowDy, const char* pszFace, CKesText* pText,
                               BYTE byOpacity, BYTE byShadowOpacity) {
  if (!m_bInitialized) return false;
  Sleep(10);
  CTextStyle style;
  if (style.Init(pSurface, pText)) {
    style.SetFontName(pszFace != nullptr ? pszFace : "Comic Sans MS");
    style.SetFontSize(nSize);
    style.SetRect(nLeft, nTop, nRight, nBottom);
    style.SetOpacity(byOpacity);
    style.SetShadowOpacity(byShadowOpacity);
    style.SetShadowOffset(nShadowDx, nShadowDy);
    style.Draw(pszText != nullptr ? pszText : "");
    style.Term();
  }
  m_bDrawn = true;
  return true;
}

bool CMessageBoxDraw::Present(bool bForce) {
  if (!m_bInitialized || (!m_bDrawn && !bForce)) return false;
  if (m_pEngine == nullptr || m_pEngine->m_pDisplayMgr == nullptr) return false;
  CDisplayMgr* pDisplay = m_pEngine->m_pDisplayMgr;
  // The third buffer has to reach the back buffer before the flip, or the flip would show an older
  // picture.
  pDisplay->RestoreFrame();
  if (pDisplay->GetPrimaryBuffer() != nullptr) pDisplay->GetPrimaryBuffer()->Flip();
  m_bDrawn = false;
  return true;
}

bool CMessageBoxDraw::Dim(CDirSurf* pSurface, DWORD dwPercent) {
  if (!m_bInitialized || pSurface == nullptr) return false;
  return pSurface->Darken(dwPercent, nullptr);
}

void CMessageBoxDraw::SetAlpha(bool bOn, BYTE byValue) {
  m_bAlpha = bOn;
  m_byAlpha = byValue;
}

void CMessageBoxDraw::SetTarget(CDirSurf* pSurface) { m_pTarget = pSurface; }

void CMessageBoxDraw::SetSourceRect(const RECT* pRect) {
  // The rectangle is copied, so the caller's may be a temporary. The pointer then aims into this
  // object, so a plain copy of a CMessageBoxDraw would still refer to the original's rectangle.
  if (pRect != nullptr) m_SourceRect = *pRect;
  m_pSourceRect = pRect != nullptr ? &m_SourceRect : nullptr;
}

// The plain blit uses only the left and top of this rectangle; the translucent and stretching
// blits receive all of it.
void CMessageBoxDraw::SetDestRect(const RECT* pRect) {
  if (pRect != nullptr) m_DestRect = *pRect;
  m_pDestRect = pRect != nullptr ? &m_DestRect : nullptr;
}

bool CMessageBoxDraw::HaveStatics() {
  return g_pDialogLayer != nullptr && g_pDialogWorkLayer != nullptr && g_pDialogBackground != nullptr;
}

bool CMessageBoxDraw::InitStatics(CQorEngine* pEngine) {
  ForgetDeadStatics(pEngine);
  if (HaveStatics()) return true;
  return MakeStatics(pEngine);
}

void CMessageBoxDraw::FreeStatics(CQorEngine* pEngine) {
  ForgetDeadStatics(pEngine);
  CDirectDrawMgr* pMgr = pEngine != nullptr ? pEngine->m_pDirectDrawMgr : nullptr;
  for (CDirSurf** ppSurf : {&g_pDialogLayer, &g_pDialogWorkLayer, &g_pDialogBackground}) {
    if (*ppSurf != nullptr && pMgr != nullptr) pMgr->DeleteSurface(*ppSurf);
    *ppSurf = nullptr;
  }
}

bool CMessageBoxDraw::RestoreStatics() {
  bool bOk = true;
  for (CDirSurf* pSurf : {g_pDialogLayer, g_pDialogWorkLayer, g_pDialogBackground})
    if (pSurf != nullptr && pSurf->IsLost() && pSurf->Restore() != DD_OK) bOk = false;
  return bOk;
}

bool CMessageBoxDraw::RecreateStatics(CQorEngine* pEngine) {
  // Use this only when the old surfaces are gone. Live ones would stay in the manager with no
  // pointer left to free them; FreeStatics is the call for those.
  g_pDialogLayer = nullptr;
  g_pDialogWorkLayer = nullptr;
  g_pDialogBackground = nullptr;
  return MakeStatics(pEngine);
}
