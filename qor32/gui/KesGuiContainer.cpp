/*
 * Routes mouse input in client coordinates to a list of controls and tracks which one is pressed
 * and which is hovered. Each event has the origin subtracted, is hit-tested in order of Add and
 * reaches the control relative to its top-left corner. A press sets the focus, and a release
 * counts only over that same control. Update drops a focus whose button is no longer held, and
 * Draw repaints the controls marked dirty. Init comes before Add, because controls copy the owner
 * window and click player from here.
 */
#include "gui/KesGuiContainer.h"

#include "gui/KesGuiControl.h"

int g_nPrimaryMouseVK = VK_LBUTTON;
int g_nSecondaryMouseVK = VK_RBUTTON;
int g_nKesGuiButtonUpCount = 0;

// Reset rather than RemoveAll: the count and the slots hold no valid values yet.
CKesGuiContainer::CKesGuiContainer() { Reset(); }

CKesGuiContainer::~CKesGuiContainer() { RemoveAll(); }

bool CKesGuiContainer::Init(HWND hOwner, CKesGuiClickSoundPlayer* pClickPlayer) {
  RemoveAll();
  m_hOwner = hOwner;
  m_pClickPlayer = pClickPlayer;
  // GetAsyncKeyState in Update reads the physical buttons, so a swapped mouse needs the keys
  // exchanged here.
  if (GetSystemMetrics(SM_SWAPBUTTON)) {
    g_nPrimaryMouseVK = VK_RBUTTON;
    g_nSecondaryMouseVK = VK_LBUTTON;
  } else {
    g_nPrimaryMouseVK = VK_LBUTTON;
    g_nSecondaryMouseVK = VK_RBUTTON;
  }
  return true;
}

void CKesGuiContainer::RemoveAll() {
  for (int i = 0; i < m_nCount; ++i) {
    CKesGuiControl* pControl = m_apControls[i];
    if (pControl && (pControl->m_dwFlags & KESGUI_OWNED)) delete pControl;
  }
  Reset();
}

void CKesGuiContainer::Reset() {
  m_hOwner = nullptr;
  m_nCount = 0;
  for (auto& pControl : m_apControls) pControl = nullptr;
  m_pFocus = nullptr;
  m_pHover = nullptr;
  m_nIter = 0;
  m_nOriginX = 0;
  m_nOriginY = 0;
  m_pClickPlayer = nullptr;
}

// The control must already be initialised: its Create overwrites the flags, losing KESGUI_OWNED,
// and clears the click player. An owner window it already has is kept.
bool CKesGuiContainer::Add(CKesGuiControl* pControl, bool bOwned) {
  if (!pControl || m_nCount >= KESGUI_MAX_CONTROLS) return false;
  if (bOwned) pControl->m_dwFlags |= KESGUI_OWNED;
  if (!pControl->m_hOwner) pControl->m_hOwner = m_hOwner;
  pControl->m_pClickPlayer = m_pClickPlayer;
  m_apControls[m_nCount++] = pControl;
  return true;
}

int CKesGuiContainer::Update() {
  int nUpdated = 0;
  for (int i = 0; i < m_nCount; ++i)
    if (m_apControls[i]->Update()) ++nUpdated;
  // A completed click leaves the focus set, and this countdown clears it: updates 1 to 3 with the
  // button up leave time for the release message, the fourth drops the focus. A right press also
  // takes the focus and ends this way.
  if (!m_pFocus) {
    g_nKesGuiButtonUpCount = 0;
  } else if (GetAsyncKeyState(g_nPrimaryMouseVK) & 0x8000) {
    g_nKesGuiButtonUpCount = 0;
  } else if (++g_nKesGuiButtonUpCount > 3) {
    // The release was seen (or lost) a few frames ago: drop the pressed look now.
    SetFocus(nullptr);
  }
  return nUpdated;
}

int CKesGuiContainer::Draw(bool bForce) {
  int nDrawn = 0;
  for (int i = 0; i < m_nCount; ++i) {
    CKesGuiControl* pControl = m_apControls[i];
    if (bForce) pControl->m_dwFlags |= KESGUI_DIRTY;
    if (!(pControl->m_dwFlags & KESGUI_DIRTY)) continue;
    if (pControl->Draw()) ++nDrawn;
    // Cleared even when Draw said false, so such a control waits until something marks it dirty
    // again.
    pControl->m_dwFlags &= ~KESGUI_DIRTY;
  }
  return nDrawn;
}

void CKesGuiContainer::SetFocus(CKesGuiControl* pControl) {
  if (pControl == m_pFocus) return;
  if (pControl && pControl->IsDisabled()) return;
  if (m_pFocus) {
    m_pFocus->SetFocus(false);
    m_pFocus->m_dwFlags &= ~KESGUI_FOCUSED;
  }
  m_pFocus = pControl;
  if (pControl) {
    pControl->SetFocus(true);
    pControl->m_dwFlags |= KESGUI_FOCUSED;
  }
}

CKesGuiControl* CKesGuiContainer::HitTest(int x, int y) const {
  for (int i = 0; i < m_nCount; ++i)
    if (m_apControls[i]->Contains(x, y)) return m_apControls[i];
  return nullptr;
}

bool CKesGuiContainer::OnMouseMove(UINT nFlags, int x, int y) {
  x -= m_nOriginX;
  y -= m_nOriginY;
  CKesGuiControl* pHit = HitTest(x, y);
  if (m_pHover && (m_pHover->m_dwFlags & KESGUI_HOVERABLE) && m_pHover != pHit) {
    m_pHover->m_dwFlags &= ~KESGUI_HOVERED;
    m_pHover->m_dwFlags |= KESGUI_DIRTY;
    m_pHover = nullptr;
  }
  if (!pHit) return false;
  if (pHit->IsDisabled()) return true;
  // A dragged slider also answers true without setting the hovered flag, so both are tested.
  if (pHit->OnMouseOver(nFlags, x - pHit->m_nLeft, y - pHit->m_nTop) && (pHit->m_dwFlags & KESGUI_HOVERED))
    m_pHover = pHit;
  return true;
}

bool CKesGuiContainer::OnButtonDown(UINT nFlags, int x, int y, bool bLeft) {
  x -= m_nOriginX;
  y -= m_nOriginY;
  // Dropping the focus first makes a second press on the same control a fresh one; otherwise
  // SetFocus would return early and the control would not be told.
  SetFocus(nullptr);
  CKesGuiControl* pHit = HitTest(x, y);
  if (!pHit) return false;
  if (pHit->IsDisabled()) return true;
  SetFocus(pHit);
  const int rx = x - pHit->m_nLeft;
  const int ry = y - pHit->m_nTop;
  return bLeft ? pHit->OnLButtonDown(nFlags, rx, ry) : pHit->OnRButtonDown(nFlags, rx, ry);
}

bool CKesGuiContainer::OnLButtonDown(UINT nFlags, int x, int y) { return OnButtonDown(nFlags, x, y, true); }

bool CKesGuiContainer::OnRButtonDown(UINT nFlags, int x, int y) { return OnButtonDown(nFlags, x, y, false); }

bool CKesGuiContainer::OnLButtonUp(UINT nFlags, int x, int y) {
  if (!m_pFocus) return false;
  x -= m_nOriginX;
  y -= m_nOriginY;
  CKesGuiControl* pHit = HitTest(x, y);
  // Letting go elsewhere cancels the press.
  if (pHit != m_pFocus) {
    SetFocus(nullptr);
    return false;
  }
  if (pHit->IsDisabled()) return true;
  CKesGuiControl* pFocus = m_pFocus;
  const bool bResult = pFocus->OnLButtonUp(nFlags, x - pFocus->m_nLeft, y - pFocus->m_nTop);
  // A click ends the hover look; it returns with the next mouse move over the control.
  if (pFocus == m_pHover) {
    if (pFocus->m_dwFlags & KESGUI_HOVERED) {
      pFocus->m_dwFlags &= ~KESGUI_HOVERED;
      pFocus->m_dwFlags |= KESGUI_DIRTY;
    }
    m_pHover = nullptr;
  }
  return bResult;
}

CKesGuiControl* CKesGuiContainer::FindById(int nId) const {
  for (int i = 0; i < m_nCount; ++i)
    if (m_apControls[i]->m_nId == nId) return m_apControls[i];
  return nullptr;
}

bool CKesGuiContainer::Enable(int nId) {
  CKesGuiControl* pControl = FindById(nId);
  if (!pControl) return false;
  pControl->m_dwFlags &= ~KESGUI_DISABLED;
  pControl->m_dwFlags |= KESGUI_DIRTY;
  return true;
}

// Focus and hover stay as they are; the mouse handlers test the flag themselves.
bool CKesGuiContainer::Disable(int nId) {
  CKesGuiControl* pControl = FindById(nId);
  if (!pControl) return false;
  pControl->m_dwFlags |= KESGUI_DISABLED | KESGUI_DIRTY;
  return true;
}

// The position is kept in the container, so two walks cannot be nested.
CKesGuiControl* CKesGuiContainer::GetFirst() {
  m_nIter = 0;
  return GetNext();
}

CKesGuiControl* CKesGuiContainer::GetNext() {
  if (m_nIter >= m_nCount) return nullptr;
  return m_apControls[m_nIter++];
}
