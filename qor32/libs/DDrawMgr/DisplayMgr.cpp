/*
 * Sets up and runs the engine's screen: a primary surface on show, a back buffer to draw in and a
 * third buffer for saved pictures. Full screen, the back buffer's surface is part of the primary's
 * flip chain and presenting is a flip; in a window it is a separate surface that is blitted to the
 * client area. Creation therefore runs primary, back, third, and release runs the other way round.
 * Surfaces come from the engine's CDirectDrawMgr and go back to it, so that manager has to outlive
 * the buffers.
 */
#include "libs/DDrawMgr/DisplayMgr.h"

#include <new>

#include "app/QorEngine.h"
#include "image/ImageDecoder.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DirectDrawMgr.h"
#include "rez/RezItem.h"

namespace {

CDirectDrawMgr* DDMgr(CQorEngine* pOwner) { return pOwner ? pOwner->m_pDirectDrawMgr : nullptr; }

DWORD EngineFlags(CQorEngine* pOwner) { return pOwner ? pOwner->m_dwFlags : 0; }

bool IsWindowed(CQorEngine* pOwner) { return (EngineFlags(pOwner) & QOR_WINDOWED) != 0; }

void StoreError(CQorEngine* pOwner, DWORD dwCode) {
  if (pOwner) pOwner->SetFirstError(dwCode);
}

// The window's client area in screen coordinates, asked for at every windowed present.
RECT ClientRectOnScreen(CQorEngine* pOwner) {
  // Without a window the result stays an empty rectangle at 0, 0. Otherwise the client origin is
  // added to both corners: a 640x480 client area at screen position 100, 50 gives 100, 50, 740,
  // 530.
  RECT rc = {0, 0, 0, 0};
  HWND hWnd = pOwner ? pOwner->m_hWnd : nullptr;
  if (!hWnd) return rc;
  GetClientRect(hWnd, &rc);
  POINT pt = {0, 0};
  ClientToScreen(hWnd, &pt);
  rc.left += pt.x;
  rc.right += pt.x;
  rc.top += pt.y;
  rc.bottom += pt.y;
  return rc;
}

// The built-in keys are tested first, so the plugged-in decoder is asked only about a key that
// matches none of them. The answer 0 means no known picture type, and LoadFromItem refuses such an
// item.
int ImageTypeOfKey(DWORD dwKey) {
  switch (dwKey) {
    case RezTypeKey("BMP"): return IMAGE_TYPE_BMP;
    case RezTypeKey("PCX"): return IMAGE_TYPE_PCX;
    case RezTypeKey("RID"): return IMAGE_TYPE_RID;
    case RezTypeKey("PID"): return IMAGE_TYPE_PID;
    case RezTypeKey("JPG"): return IMAGE_TYPE_JPG;
    case RezTypeKey("PNG"): return IMAGE_TYPE_PNG;
    case RezTypeKey("JP2"): return IMAGE_TYPE_JP2;
    case RezTypeKey("TGA"): return IMAGE_TYPE_TGA;
    default: return (g_ImageDecoder.pDecoder && dwKey == g_ImageDecoder.dwTypeKey) ? IMAGE_TYPE_DECODER : 0;
  }
}

}  // namespace

// ---- CDisplayBuffer ----

CDisplayBuffer::CDisplayBuffer(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CQorObject(pOwner, dwId, dwFlags), m_nWidth(0), m_nHeight(0), m_dwBpp(0), m_Rect{0, 0, 0, 0}, m_pSurface(nullptr) {}

// Releases no surface: CDrawBuffer frees its own in its destructor, and CDisplayMgr::Free hands
// back the primary's.
CDisplayBuffer::~CDisplayBuffer() {}

// The width doubles as the sign of life: a width of 0 marks a buffer that was freed or failed to
// be created.
bool CDisplayBuffer::IsValid() { return m_nWidth > 0 && m_pOwner != nullptr && m_dwId != QOR_NO_ID; }

void CDisplayBuffer::Free() { m_nWidth = 0; }

DWORD CDisplayBuffer::GetTypeId() { return QOR_TYPE_DISPLAYBUFFER; }

// A refused size leaves the old values untouched. Only the bookkeeping changes here; the surface
// has to be replaced by the caller, as the SetMode methods do.
bool CDisplayBuffer::SetSize(int nWidth, int nHeight, DWORD dwBpp) {
  if (nWidth <= 0 || nHeight <= 0) return false;
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  m_dwBpp = dwBpp;
  m_Rect = RECT{0, 0, nWidth, nHeight};
  return true;
}

// A depth of 0, which the manager accepts as the display's own format, is refused here because the
// buffer records a real depth.
bool CDisplayBuffer::SetFormat(int nWidth, int nHeight, DWORD dwBpp) {
  if (dwBpp != 8 && dwBpp != 16 && dwBpp != 24 && dwBpp != 32) return false;
  return SetSize(nWidth, nHeight, dwBpp);
}

// ---- CPrimaryBuffer ----

CPrimaryBuffer::CPrimaryBuffer(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags) : CDisplayBuffer(pOwner, dwId, dwFlags) {}

bool CPrimaryBuffer::IsValid() { return CDisplayBuffer::IsValid() && m_pSurface != nullptr; }

DWORD CPrimaryBuffer::GetTypeId() { return QOR_TYPE_PRIMARYBUFFER; }

// Brings up DirectDraw through the manager and then makes the visible surface. It must succeed
// before the back buffer is created, which in full screen takes its surface from this one.
bool CPrimaryBuffer::Create(int nWidth, int nHeight, DWORD dwBpp) {
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  m_dwBpp = dwBpp;
  m_Rect = RECT{0, 0, nWidth, nHeight};
  const DWORD dwEngineFlags = EngineFlags(m_pOwner);
  int nModeWidth = nWidth, nModeHeight = nHeight;
  DWORD dwModeBpp = dwBpp;
  // DirectDraw offers the low Mode X resolutions only when they are allowed explicitly, so a width
  // of 320 or less adds that flag; 640 goes without it.
  DWORD dwLevel = nWidth > 320 ? (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) : (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWMODEX);
  const bool bWindowed = (dwEngineFlags & QOR_WINDOWED) != 0;
  if (bWindowed) {
    // A window shares the desktop, so no size or depth is passed on as a mode and the cooperative
    // level is the normal, non-exclusive one.
    nModeWidth = nModeHeight = 0;
    dwModeBpp = 0;
    dwLevel = DDSCL_NORMAL;
  }
  CDirectDrawMgr* pMgr = DDMgr(m_pOwner);
  GUID* pDriver = (dwEngineFlags & QOR_EMULATION_ONLY) ? DDCREATE_EMULATIONONLY : nullptr;
  if (!pMgr || !pMgr->Init(m_pOwner->m_hWnd, pDriver, nModeWidth, nModeHeight, dwModeBpp, dwLevel)) {
    const DWORD dwCode = pMgr ? pMgr->GetFirstError() : 0;
    // Manager code 1004 is stored as 33004. Code 1007 lies outside the range and becomes 3001, as
    // does a missing manager, which counts as code 0.
    StoreError(m_pOwner, dwCode >= 1001 && dwCode <= 1005 ? DISPLAY_ERR_DDMGR_BASE + dwCode : DISPLAY_ERR_DDINIT);
    return false;
  }
  if (bWindowed)
    m_pSurface = pMgr->CreateWindowedPrimary();
  else
    m_pSurface = pMgr->CreateFlippingPrimary((dwEngineFlags & QOR_TWO_BACK_BUFFERS) ? 2 : 1);
  if (!m_pSurface || !m_pSurface->IsValid()) {
    StoreError(m_pOwner, DISPLAY_ERR_PRIMARYSURF);
    return false;
  }
  // The depth the surface really has replaces the one asked for. A window asking for 16 bits on a
  // 32-bit desktop records 32, and CDisplayMgr::Create passes that on to the draw buffers.
  m_dwBpp = m_pSurface->GetDepth();
  return true;
}

bool CPrimaryBuffer::SetMode(int nWidth, int nHeight, DWORD dwBpp) {
  if (nWidth == m_nWidth && nHeight == m_nHeight && dwBpp == m_dwBpp) return true;
  CDirectDrawMgr* pMgr = DDMgr(m_pOwner);
  if (!pMgr) return false;
  // The old flip chain is given up before the mode changes, since its surfaces were made for the
  // old mode. If the switch fails the buffer has no surface, and Flip, ShowBuffer and ShowRect
  // return without drawing.
  pMgr->DeleteSurface(m_pSurface);
  m_pSurface = nullptr;
  if (pMgr->SetDisplayMode(nWidth, nHeight, dwBpp, 0, 0) != DD_OK) return false;
  m_pSurface = pMgr->CreateFlippingPrimary((EngineFlags(m_pOwner) & QOR_TWO_BACK_BUFFERS) ? 2 : 1);
  return SetFormat(nWidth, nHeight, dwBpp) && m_pSurface != nullptr;
}

void CPrimaryBuffer::Flip() {
  if (!m_pSurface) return;
  if (!IsWindowed(m_pOwner)) {
    // A null target lets DirectDraw take the next surface of the chain.
    m_pSurface->Flip(nullptr);
    return;
  }
  CDisplayMgr* pDisplay = m_pOwner ? m_pOwner->m_pDisplayMgr : nullptr;
  CDrawBuffer* pBack = pDisplay ? pDisplay->m_pBack : nullptr;
  if (!pBack || !pBack->m_pSurface) return;
  RECT rc = ClientRectOnScreen(m_pOwner);
  // The whole back buffer goes to the whole client area, so the picture is stretched when the two
  // differ in size.
  m_pSurface->Blt(&rc, pBack->m_pSurface, nullptr, DDBLT_WAIT, nullptr);
}

void CPrimaryBuffer::ShowBuffer(CDisplayBuffer* pBuffer) {
  if (!m_pSurface) return;
  if (IsWindowed(m_pOwner)) {
    // In a window the argument is ignored and the back buffer is presented instead.
    Flip();
    return;
  }
  if (!pBuffer || !pBuffer->m_pSurface) return;
  // A flip may still be pending after the call that started it has returned, so the copy onto the
  // visible surface waits until it is done.
  m_pSurface->WaitFlipDone();
  m_pSurface->Blt(nullptr, pBuffer->m_pSurface, nullptr, DDBLT_WAIT, nullptr);
}

// Copies one rectangle to the same place on the display, without scaling. In a window only the
// target moves by the client origin: 10, 20, 110, 70 with an origin of 100, 50 lands at 110, 70,
// 210, 120.
void CPrimaryBuffer::ShowRect(CDisplayBuffer* pBuffer, LPRECT pRect) {
  if (!m_pSurface || !pBuffer || !pBuffer->m_pSurface || !pRect) return;
  if (!IsWindowed(m_pOwner)) {
    m_pSurface->Blt(pRect, pBuffer->m_pSurface, pRect, DDBLT_WAIT, nullptr);
    return;
  }
  RECT rcClient = ClientRectOnScreen(m_pOwner);
  RECT rc = *pRect;
  rc.left += rcClient.left;
  rc.right += rcClient.left;
  rc.top += rcClient.top;
  rc.bottom += rcClient.top;
  m_pSurface->Blt(&rc, pBuffer->m_pSurface, pRect, DDBLT_WAIT, nullptr);
}

// Having no surface counts as success, because there is nothing to restore. A lost surface gets
// two attempts. Restoring brings back the memory, not the picture, so the contents have to be
// drawn again.
bool CPrimaryBuffer::Restore() {
  if (!m_pSurface || !m_pSurface->IsLost()) return true;
  if (m_pSurface->Restore() == DD_OK) return true;
  return m_pSurface->Restore() == DD_OK;
}

// ---- CDrawBuffer ----

CDrawBuffer::CDrawBuffer(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CDisplayBuffer(pOwner, dwId, dwFlags), m_dwOwnsSurface(0) {}

CDrawBuffer::~CDrawBuffer() { CDrawBuffer::Free(); }

bool CDrawBuffer::IsValid() { return CDisplayBuffer::IsValid() && m_pSurface != nullptr; }

DWORD CDrawBuffer::GetTypeId() { return QOR_TYPE_DRAWBUFFER; }

// An attached surface is only forgotten, while an owned one goes back to the manager. The flags
// and pointers are cleared either way, so a second call does nothing more.
void CDrawBuffer::Free() {
  if (m_dwOwnsSurface && m_pSurface) {
    CDirectDrawMgr* pMgr = DDMgr(m_pOwner);
    if (pMgr) pMgr->DeleteSurface(m_pSurface);
  }
  m_dwOwnsSurface = 0;
  m_pSurface = nullptr;
  m_nWidth = 0;
}

// The id decides the kind of surface: the full-screen back buffer is fetched from the primary's
// chain, and the others are made as surfaces of their own. The manager gets depth 0, the display's
// format, so dwBpp is merely recorded.
bool CDrawBuffer::Create(int nWidth, int nHeight, DWORD dwBpp, DWORD dwFlags) {
  m_dwFlags = dwFlags;
  const bool bBack = m_dwId == DISPLAY_BACK_ID;
  if (nWidth < 1 || nHeight < 1) {
    StoreError(m_pOwner, bBack ? DISPLAY_ERR_BACKSIZE : DISPLAY_ERR_THIRDSIZE);
    return false;
  }
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  m_dwBpp = dwBpp;
  m_Rect = RECT{0, 0, nWidth, nHeight};
  CDirectDrawMgr* pMgr = DDMgr(m_pOwner);
  const bool bSysMem = (dwFlags & DRAWBUFFER_SYSMEM) != 0;
  CDirSurf* pSurf = nullptr;
  if (pMgr) {
    // This case comes first, so DRAWBUFFER_SYSMEM has no effect on a full-screen back buffer.
    if (bBack && !IsWindowed(m_pOwner)) {
      CDisplayMgr* pDisplay = m_pOwner->m_pDisplayMgr;
      CPrimaryBuffer* pPrimary = pDisplay ? pDisplay->m_pPrimary : nullptr;
      if (pPrimary && pPrimary->m_pSurface) pSurf = pMgr->GetBackBuffer(pPrimary->m_pSurface, DDSCAPS_BACKBUFFER);
    } else if (bSysMem) {
      pSurf = pMgr->CreateSysMemSurface(nWidth, nHeight, 0, 0, DIRSURF_NO_KEY);
    } else {
      pSurf = pMgr->CreateSurface(nWidth, nHeight, 0, 0, DIRSURF_NO_KEY);
    }
  }
  if (!pSurf) {
    StoreError(m_pOwner, bBack ? DISPLAY_ERR_BACKSURF : DISPLAY_ERR_THIRDSURF);
    // Makes IsValid fail, although the size was already stored above.
    m_nWidth = 0;
    return false;
  }
  m_pSurface = pSurf;
  m_dwOwnsSurface = 1;
  return true;
}

bool CDrawBuffer::SetMode(int nWidth, int nHeight, DWORD dwBpp) {
  if (nWidth == m_nWidth && nHeight == m_nHeight && dwBpp == m_dwBpp) return true;
  CDirectDrawMgr* pMgr = DDMgr(m_pOwner);
  if (!pMgr) return false;
  const bool bBack = m_dwId == DISPLAY_BACK_ID;
  // Read before the surface is deleted, so that the third buffer's replacement lands in the same
  // kind of memory.
  const bool bSysMem = !bBack && m_pSurface && m_pSurface->IsInSystemMemory();
  if (m_pSurface && m_dwOwnsSurface) pMgr->DeleteSurface(m_pSurface);
  m_pSurface = nullptr;
  if (bBack) {
    CDisplayMgr* pDisplay = m_pOwner->m_pDisplayMgr;
    CPrimaryBuffer* pPrimary = pDisplay ? pDisplay->m_pPrimary : nullptr;
    // The surface comes from the primary's present chain, so the primary has to change its mode
    // before the back buffer does.
    if (pPrimary && pPrimary->m_pSurface) m_pSurface = pMgr->GetBackBuffer(pPrimary->m_pSurface, DDSCAPS_BACKBUFFER);
  } else if (bSysMem) {
    m_pSurface = pMgr->CreateSysMemSurface(nWidth, nHeight, 0, 0, DIRSURF_NO_KEY);
  } else {
    m_pSurface = pMgr->CreateSurface(nWidth, nHeight, 0, 0, DIRSURF_NO_KEY);
  }
  m_dwOwnsSurface = m_pSurface ? 1 : 0;
  return SetFormat(nWidth, nHeight, dwBpp) && m_pSurface != nullptr;
}

// Borrows a surface made elsewhere: the size and depth are taken from it, and its owner must keep
// it alive while it is attached. The new id also stops SetMode from treating this buffer as the
// back buffer.
bool CDrawBuffer::AttachSurface(CDirSurf* pSurf) {
  if (!pSurf || pSurf->GetWidth() < 1 || pSurf->GetHeight() < 1) return false;
  m_pSurface = pSurf;
  m_nWidth = pSurf->GetWidth();
  m_nHeight = pSurf->GetHeight();
  m_dwBpp = pSurf->GetDepth();
  m_Rect = RECT{0, 0, m_nWidth, m_nHeight};
  m_dwOwnsSurface = 0;
  m_dwId = DISPLAY_ATTACHED_ID;
  return true;
}

bool CDrawBuffer::LoadFromItem(CRezItem* pItem) {
  if (!pItem || !m_pSurface) return false;
  // The type is checked before the data is fetched, so a refusal has nothing to free. Once GetData
  // succeeds, FreeData follows whether or not the picture loads.
  const int nType = ImageTypeOfKey(pItem->GetTypeKey());
  if (nType == 0) return false;
  BYTE* pData = pItem->GetData();
  if (!pData) return false;
  bool bOk = m_pSurface->ReloadFromImage(DDMgr(m_pOwner), pData, nType, pItem->GetSize(), 0);
  pItem->FreeData();
  return bOk;
}

bool CDrawBuffer::LoadFromFile(LPCSTR pszPath) {
  if (!m_pSurface) return false;
  return m_pSurface->ReloadFile(DDMgr(m_pOwner), pszPath, 0);
}

bool CDrawBuffer::Restore() {
  if (!m_pSurface || !m_pSurface->IsLost()) return true;
  HRESULT hr = m_pSurface->Restore();
  // DirectDraw gives this code for a surface created as part of a flip chain. Such a surface comes
  // back with its primary, so the code counts as success.
  return hr == DD_OK || hr == DDERR_IMPLICITLYCREATED;
}

void CDrawBuffer::CopyFrom(CDisplayBuffer* pSrc) {
  if (!m_pSurface || !pSrc || !pSrc->m_pSurface) return;
  // A surface that uses a copy receives the pixels there too, so that both hold the same picture.
  // Neither call scales; the source lands at 0, 0 in its own size.
  if (m_pSurface->UsesCopy()) m_pSurface->BltFastToCopy(0, 0, pSrc->m_pSurface, &pSrc->m_Rect, DDBLTFAST_WAIT);
  m_pSurface->BltFast(0, 0, pSrc->m_pSurface, &pSrc->m_Rect, DDBLTFAST_WAIT);
}

// ---- CDisplayMgr ----

CDisplayMgr::CDisplayMgr(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CQorObject(pOwner, dwId, dwFlags), m_pPrimary(nullptr), m_pBack(nullptr), m_pThird(nullptr) {}

CDisplayMgr::~CDisplayMgr() { CDisplayMgr::Free(); }

// Tests that the three objects exist, not that they have surfaces. A display started without a
// third buffer still passes, so HasThirdBuffer is the test to make before using that one.
bool CDisplayMgr::IsValid() { return m_pPrimary && m_pBack && m_pThird; }

bool CDisplayMgr::Init() { return true; }

DWORD CDisplayMgr::GetTypeId() { return QOR_TYPE_DISPLAYMGR; }

void CDisplayMgr::Free() {
  // The draw buffers first: the back buffer's surface belongs to the primary's flip chain.
  delete m_pThird;
  m_pThird = nullptr;
  delete m_pBack;
  m_pBack = nullptr;
  if (m_pPrimary) {
    CDirectDrawMgr* pMgr = DDMgr(m_pOwner);
    // CPrimaryBuffer does not free its surface itself, so it is handed back here before the object
    // is deleted.
    if (pMgr && m_pPrimary->m_pSurface) pMgr->DeleteSurface(m_pPrimary->m_pSurface);
    m_pPrimary->m_pSurface = nullptr;
    delete m_pPrimary;
    m_pPrimary = nullptr;
  }
}

// Starts from nothing by freeing earlier buffers, then creates the three in the order they depend
// on each other. After a failure the objects stay in place until the next Free.
bool CDisplayMgr::Create(int nWidth, int nHeight, DWORD dwBpp, DWORD dwFlags) {
  Free();
  m_pPrimary = new (std::nothrow) CPrimaryBuffer(m_pOwner, DISPLAY_PRIMARY_ID, 0);
  m_pBack = new (std::nothrow) CDrawBuffer(m_pOwner, DISPLAY_BACK_ID, 0);
  m_pThird = new (std::nothrow) CDrawBuffer(m_pOwner, DISPLAY_THIRD_ID, 0);
  if (!m_pPrimary || !m_pPrimary->Create(nWidth, nHeight, dwBpp)) {
    StoreError(m_pOwner, DISPLAY_ERR_PRIMARY);
    return false;
  }
  DWORD dwDepth = dwBpp;
  // In a window the desktop sets the depth, and the primary has just recorded it.
  if (IsWindowed(m_pOwner)) dwDepth = m_pPrimary->m_dwBpp;
  if (!m_pBack || !m_pBack->Create(nWidth, nHeight, dwDepth, 0)) {
    StoreError(m_pOwner, DISPLAY_ERR_BACK);
    return false;
  }
  // The third object exists by now but keeps no surface, so SaveScreen, SaveFrame and RestoreFrame
  // answer false.
  if (dwFlags & QOR_NO_THIRD_BUFFER) return true;
  if (!m_pThird || !m_pThird->Create(nWidth, nHeight, dwDepth, 0)) {
    StoreError(m_pOwner, DISPLAY_ERR_THIRD);
    return false;
  }
  return true;
}

bool CDisplayMgr::Recreate() {
  CDirectDrawMgr* pMgr = DDMgr(m_pOwner);
  if (!m_pPrimary || !pMgr) return false;
  // Size and depth are copied out first because Free deletes the object that holds them. The
  // buffers must also be gone before the manager releases everything.
  const int nWidth = m_pPrimary->m_nWidth, nHeight = m_pPrimary->m_nHeight;
  const DWORD dwBpp = m_pPrimary->m_dwBpp;
  Free();
  pMgr->ReleaseAll(true);
  return Create(nWidth, nHeight, dwBpp, 0);
}

void CDisplayMgr::Clear(DWORD dwColor) {
  if (!m_pBack || !m_pBack->m_pSurface || !m_pPrimary) return;
  m_pBack->m_pSurface->Fill(dwColor);
  m_pPrimary->Flip();
}

void CDisplayMgr::ClearAll(DWORD dwColor) {
  // One Clear fills only the current back surface and flips it into view. A primary with one back
  // buffer needs 2 rounds to reach every surface of the chain, and with two back buffers it needs
  // 3.
  const int nTimes = (EngineFlags(m_pOwner) & QOR_TWO_BACK_BUFFERS) ? 3 : 2;
  for (int i = 0; i < nTimes; ++i) Clear(dwColor);
}

bool CDisplayMgr::LoadBufferImage(CRezItem* pItem, int nWhich) {
  // Only 2 selects the third buffer; any other number means the back buffer.
  CDrawBuffer* pBuffer = nWhich == 2 ? m_pThird : m_pBack;
  if (!pBuffer) return false;
  return pBuffer->LoadFromItem(pItem);
}

// The primary goes first because the full-screen back buffer is restored along with it. The first
// failure ends the run and leaves the later buffers as they are.
bool CDisplayMgr::RestoreAll() {
  if (m_pPrimary && !m_pPrimary->Restore()) return false;
  if (m_pBack && !m_pBack->Restore()) return false;
  if (m_pThird && !m_pThird->Restore()) return false;
  return true;
}

// Reads what is on show, not what is being drawn. In a window the source is the client area in
// screen coordinates, stretched to fill the given buffer.
bool CDisplayMgr::CaptureScreen(CDisplayBuffer* pBuffer) {
  if (!pBuffer || !pBuffer->m_pSurface || !m_pPrimary || !m_pPrimary->m_pSurface) return false;
  if (IsWindowed(m_pOwner)) {
    RECT rc = ClientRectOnScreen(m_pOwner);
    return pBuffer->m_pSurface->Blt(nullptr, m_pPrimary->m_pSurface, &rc, DDBLT_WAIT, nullptr) == DD_OK;
  }
  return pBuffer->m_pSurface->Blt(nullptr, m_pPrimary->m_pSurface, nullptr, DDBLT_WAIT, nullptr) == DD_OK;
}

bool CDisplayMgr::HasThirdBuffer() { return m_pThird && m_pThird->IsValid(); }

bool CDisplayMgr::SaveScreen() { return HasThirdBuffer() && CaptureScreen(m_pThird); }

// Saves the back buffer, the frame still being drawn, whereas SaveScreen takes the visible
// picture. Both write to the third buffer, so the later save replaces the earlier one.
bool CDisplayMgr::SaveFrame() {
  if (!m_pBack || !HasThirdBuffer()) return false;
  m_pThird->CopyFrom(m_pBack);
  return true;
}

// The saved picture stays in the third buffer and can be restored again. It becomes visible only
// with the next present.
bool CDisplayMgr::RestoreFrame() {
  if (!m_pBack || !HasThirdBuffer()) return false;
  m_pBack->CopyFrom(m_pThird);
  return true;
}

void CDisplayMgr::AddDirtyRect(CDisplayBuffer* pBuffer, POINT ptOrigin, SIZE size) {}
