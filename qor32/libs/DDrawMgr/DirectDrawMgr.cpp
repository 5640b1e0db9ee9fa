/*
 * Sets up DirectDraw for a window and keeps the surfaces and palettes made through it. Init must
 * succeed before anything is created: it makes the DirectDraw objects, sets the cooperative level,
 * lists the display modes and may switch the mode. The create methods build an object, let it load
 * or create itself, and put it in a list with its position stored inside it, so that it can be
 * removed directly later. What is not deleted singly is freed by ReleaseAll, which the destructor
 * also calls. DirectDraw failures are reported, and failed setup steps also leave a first error
 * code.
 */
#include "libs/DDrawMgr/DirectDrawMgr.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "libs/DDrawMgr/DXErrors.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DirPalette.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/PixelFormat.h"

// Set at the end of a successful Init and cleared by ReleaseAll, but only while it still points to
// the manager being released.
CDirectDrawMgr* g_pDirectDrawMgr = nullptr;
// Carries the modes from the enumeration callback to ListDisplayModes, which takes them over and
// empties the list again.
CPtrArray g_DisplayModeList;
// One handler shared by all managers; ReleaseAll does not reset it.
PFNDDRESTORE g_pfnRestoreHandler = nullptr;

namespace {

const char kSource[] = "qor32\\libs\\DDrawMgr\\Ddrawmgr.cpp";
// A macro rather than a function, so that __LINE__ is the line of the failed call.
#define REPORT(hr) ReportDDError(kSource, __LINE__, hr)

// The engine's debug trace is compiled empty in this engine.
void EngineDebugTrace(LPCSTR) {}

// The description is copied because DirectDraw's pointer is only good during the callback. A mode
// that cannot be allocated is left out and the enumeration continues.
HRESULT EnumModeCallback(LPDDSURFACEDESC pDesc, LPVOID) {
  DDSURFACEDESC* pCopy = new (std::nothrow) DDSURFACEDESC;
  if (pCopy) {
    std::memcpy(pCopy, pDesc, sizeof(DDSURFACEDESC));
    g_DisplayModeList.Add(pCopy);
  }
  return DDENUMRET_OK;
}

// Orders by width, then height, then depth: 640x480x16 comes before 640x480x32, and both come
// before 800x600x8.
bool ModeGreater(const DDSURFACEDESC* a, const DDSURFACEDESC* b) {
  if (a->dwWidth != b->dwWidth) return a->dwWidth > b->dwWidth;
  if (a->dwHeight != b->dwHeight) return a->dwHeight > b->dwHeight;
  return a->ddpfPixelFormat.dwRGBBitCount > b->ddpfPixelFormat.dwRGBBitCount;
}

}  // namespace

CDirectDrawMgr::CDirectDrawMgr()
    : m_pDD2(nullptr),
      m_pDD(nullptr),
      m_Surfaces(10),
      m_Palettes(10),
      m_dwDisplayDepth(0),
      m_dwDisplayPaletteValid(0),
      m_dwFirstError(0),
      m_dwClipperWanted(0),
      m_hWnd(nullptr),
      m_pClipper(nullptr),
      m_dwSysMemCopies(0) {
  std::memset(&m_DriverCaps, 0, sizeof(m_DriverCaps));
  std::memset(&m_HelCaps, 0, sizeof(m_HelCaps));
  std::memset(m_DisplayPalette, 0, sizeof(m_DisplayPalette));
}

// After an earlier ReleaseAll this finds empty lists and null pointers and does nothing more.
CDirectDrawMgr::~CDirectDrawMgr() { ReleaseAll(true); }

// Later errors are mostly consequences, so the first code is kept. Init does not clear it, so it
// also outlasts a new attempt.
void CDirectDrawMgr::SetFirstError(DWORD dwCode) {
  if (m_dwFirstError == 0) m_dwFirstError = dwCode;
}

// A width or height below 1 keeps the current display mode. When a step fails, the objects already
// made stay until the next Init or ReleaseAll.
bool CDirectDrawMgr::Init(HWND hWnd, GUID* pDriver, int nWidth, int nHeight, DWORD dwBpp, DWORD dwCoopFlags) {
  // A second Init without ReleaseAll must not leak the first DirectDraw object.
  if (m_pDD2) m_pDD2->Release();
  if (m_pDD) m_pDD->Release();
  m_pDD2 = nullptr;
  m_pDD = nullptr;
  m_hWnd = hWnd;
  m_dwDisplayPaletteValid = 0;
  // Only a window shares the screen with others, so only then does CreateWindowedPrimary make a
  // clipper.
  m_dwClipperWanted = (dwCoopFlags & DDSCL_FULLSCREEN) ? 0 : 1;

  HRESULT hr = DirectDrawCreate(pDriver, &m_pDD, nullptr);
  if (hr != DD_OK) {
    REPORT(hr);
    m_pDD = nullptr;
    SetFirstError(DDMGR_ERR_CREATE);
    return false;
  }
  // This adds a second reference to the same object; m_pDD and m_pDD2 must each be released.
  hr = m_pDD->QueryInterface(IID_IDirectDraw2, reinterpret_cast<LPVOID*>(&m_pDD2));
  if (hr != DD_OK) {
    REPORT(hr);
    m_pDD2 = nullptr;
    SetFirstError(DDMGR_ERR_INTERFACE);
    return false;
  }
  // DirectDraw wants the cooperative level before any mode change or surface creation, so this
  // step has to stay ahead of them.
  hr = m_pDD2->SetCooperativeLevel(hWnd, dwCoopFlags);
  if (hr != DD_OK) {
    REPORT(hr);
    SetFirstError(DDMGR_ERR_COOPLEVEL);
    return false;
  }
  // GetCaps checks dwSize, so both structures need it filled in first. A failure here is only
  // reported and Init goes on.
  m_DriverCaps.dwSize = sizeof(DDCAPS);
  m_HelCaps.dwSize = sizeof(DDCAPS);
  hr = m_pDD2->GetCaps(&m_DriverCaps, &m_HelCaps);
  if (hr != DD_OK) REPORT(hr);

  ListDisplayModes();

  if (nWidth >= 1 && nHeight >= 1) {
    // SetDisplayMode stores 1004 or 1005 itself.
    if (SetDisplayMode(nWidth, nHeight, dwBpp, 0, 0) != DD_OK) return false;
    m_dwDisplayDepth = dwBpp;
  }
  // With depth 0 the caller leaves the choice to the display, so the real depth is read back: on a
  // 32-bit desktop m_dwDisplayDepth becomes 32.
  if (dwBpp == 0) {
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    hr = m_pDD2->GetDisplayMode(&desc);
    if (hr == DD_OK)
      m_dwDisplayDepth = desc.ddpfPixelFormat.dwRGBBitCount;
    else
      REPORT(hr);
  }
  g_pDirectDrawMgr = this;
  return true;
}

// The list owns its descriptions, so they are deleted before the pointers are dropped. Pointers
// handed out by GetDisplayModeDesc end here.
void CDirectDrawMgr::FreeDisplayModes() {
  for (int i = 0; i < m_DisplayModes.GetSize(); ++i) delete static_cast<DDSURFACEDESC*>(m_DisplayModes.GetAt(i));
  m_DisplayModes.RemoveAll();
}

// The order matters: the mode is restored while m_pDD2 still exists, and surfaces, palettes and
// the clipper go before the DirectDraw objects that made them. Every surface and palette pointer
// obtained from this manager is invalid afterwards.
void CDirectDrawMgr::ReleaseAll(bool bRestoreMode) {
  if (bRestoreMode && m_pDD2) m_pDD2->RestoreDisplayMode();
  FreeDisplayModes();
  while (!m_Surfaces.IsEmpty()) {
    CDirSurf* pSurf = static_cast<CDirSurf*>(m_Surfaces.RemoveHead());
    // The list node is already gone, so the stored position must not outlive it.
    pSurf->m_posList = nullptr;
    delete pSurf;
  }
  while (!m_Palettes.IsEmpty()) {
    CDirPalette* pPalette = static_cast<CDirPalette*>(m_Palettes.RemoveHead());
    pPalette->m_posList = nullptr;
    pPalette->Release();
    delete pPalette;
  }
  if (m_pClipper) {
    m_pClipper->Release();
    m_pClipper = nullptr;
  }
  // A different manager may have taken over these globals since, and its pointer must stay.
  if (g_pDirectDrawMgr == this) g_pDirectDrawMgr = nullptr;
  if (g_pSurfaceMgr == this) g_pSurfaceMgr = nullptr;
  if (m_pDD2) {
    m_pDD2->Release();
    m_pDD2 = nullptr;
  }
  if (m_pDD) {
    m_pDD->Release();
    m_pDD = nullptr;
  }
}

void CDirectDrawMgr::ListDisplayModes() {
  FreeDisplayModes();
  g_DisplayModeList.RemoveAll();
  if (!m_pDD2) return;
  HRESULT hr = m_pDD2->EnumDisplayModes(0, nullptr, nullptr, EnumModeCallback);
  if (hr != DD_OK) REPORT(hr);
  // The descriptions change owner here: only pointers are copied, and the RemoveAll below drops
  // the callback's list without deleting anything.
  for (int i = 0; i < g_DisplayModeList.GetSize(); ++i) m_DisplayModes.Add(g_DisplayModeList.GetAt(i));
  g_DisplayModeList.RemoveAll();
  const int n = m_DisplayModes.GetSize();
  // Exchange sort into ascending order. After each pass of i the smallest remaining mode stands at
  // i: widths 800, 640, 1024 become 640, 800, 1024 in the first pass. Both entries are read again
  // on every step because a swap may have changed entry i.
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      auto* a = static_cast<DDSURFACEDESC*>(m_DisplayModes.GetAt(i));
      auto* b = static_cast<DDSURFACEDESC*>(m_DisplayModes.GetAt(j));
      if (ModeGreater(a, b)) {
        m_DisplayModes.SetAt(i, b);
        m_DisplayModes.SetAt(j, a);
      }
    }
  }
}

// An index out of range gives null. The result belongs to the manager and is valid only until the
// modes are listed again or released.
const DDSURFACEDESC* CDirectDrawMgr::GetDisplayModeDesc(int nIndex) const {
  if (nIndex < 0 || nIndex >= m_DisplayModes.GetSize()) return nullptr;
  return static_cast<const DDSURFACEDESC*>(m_DisplayModes.GetAt(nIndex));
}

// Reads the pixel format again after the switch, since a new mode may place the colour bits
// differently. If that reading fails the result is E_FAIL although the mode has already changed.
// m_dwDisplayDepth is left to the caller.
HRESULT CDirectDrawMgr::SetDisplayMode(int nWidth, int nHeight, DWORD dwBpp, DWORD dwRefresh, DWORD dwFlags) {
  if (!m_pDD2) return DDERR_INVALIDOBJECT;
  HRESULT hr = m_pDD2->SetDisplayMode(DWORD(nWidth), DWORD(nHeight), dwBpp, dwRefresh, dwFlags);
  if (hr != DD_OK) {
    REPORT(hr);
    SetFirstError(DDMGR_ERR_SETMODE);
    return hr;
  }
  if (!ReadDisplayFormat()) {
    SetFirstError(DDMGR_ERR_READFORMAT);
    return E_FAIL;
  }
  return DD_OK;
}

bool CDirectDrawMgr::ReadDisplayFormat() {
  if (!m_pDD2) return false;
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  HRESULT hr = m_pDD2->GetDisplayMode(&desc);
  if (hr != DD_OK) {
    REPORT(hr);
    return false;
  }
  SetDisplayPixelFormat(desc.ddpfPixelFormat.dwRBitMask, desc.ddpfPixelFormat.dwGBitMask,
                        desc.ddpfPixelFormat.dwBBitMask);
  return true;
}

// Makes the surface that GDI draws on the visible one, so that ordinary windows and dialogs can be
// seen after page flipping.
HRESULT CDirectDrawMgr::FlipToGDISurface() {
  if (!m_pDD2) return DDERR_INVALIDOBJECT;
  HRESULT hr = m_pDD2->FlipToGDISurface();
  if (hr != DD_OK) REPORT(hr);
  return hr;
}

// Takes ownership of pSurf in both cases: a surface that failed to load is deleted, a good one
// joins the list. Callers pass the loader's result as bMade, so loading has finished before this
// runs.
CDirImageSurf* CDirectDrawMgr::AddImageSurface(CDirImageSurf* pSurf, bool bMade) {
  if (!bMade) {
    delete pSurf;
    return nullptr;
  }
  pSurf->m_posList = m_Surfaces.AddTail(pSurf);
  return pSurf;
}

CDirImageSurf* CDirectDrawMgr::CreateSurface(int nWidth, int nHeight, DWORD dwBpp, DWORD dwCaps, DWORD dwColorKey) {
  CDirImageSurf* pSurf = new (std::nothrow) CDirImageSurf();
  if (!pSurf) return nullptr;
  return AddImageSurface(pSurf, pSurf->CreateBlank(this, nWidth, nHeight, dwBpp, dwCaps, dwColorKey));
}

CDirImageSurf* CDirectDrawMgr::CreateSysMemSurface(int nWidth, int nHeight, DWORD dwBpp, DWORD dwCaps,
                                                   DWORD dwColorKey) {
  return CreateSurface(nWidth, nHeight, dwBpp, dwCaps | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, dwColorKey);
}

CDirImageSurf* CDirectDrawMgr::CreateSurfaceFromImage(const BYTE* pData, int nImageType, DWORD dwSize, DWORD dwCaps,
                                                      DWORD dwColorKey) {
  CDirImageSurf* pSurf = new (std::nothrow) CDirImageSurf();
  if (!pSurf) return nullptr;
  return AddImageSurface(pSurf, pSurf->LoadFromImage(this, pData, nImageType, dwSize, dwCaps, dwColorKey));
}

CDirImageSurf* CDirectDrawMgr::CreateSurfaceFromFile(LPCSTR pszPath, DWORD dwCaps, DWORD dwColorKey) {
  CDirImageSurf* pSurf = new (std::nothrow) CDirImageSurf();
  if (!pSurf) return nullptr;
  return AddImageSurface(pSurf, pSurf->LoadImageByExtension(this, pszPath, dwCaps, dwColorKey));
}

// Clipper failures are only reported, so the primary is returned even when no clipper could be
// attached.
CDirPrimarySurf* CDirectDrawMgr::CreateWindowedPrimary() {
  CDirPrimarySurf* pSurf = new (std::nothrow) CDirPrimarySurf();
  if (!pSurf) return nullptr;
  if (!pSurf->CreatePrimary(this, 0, 0, 0)) {
    delete pSurf;
    return nullptr;
  }
  pSurf->m_posList = m_Surfaces.AddTail(pSurf);
  m_dwDisplayDepth = pSurf->m_dwDepth;
  // A clipper from an earlier windowed primary is released first, or its reference would be lost
  // when the pointer is overwritten.
  if (m_pClipper) {
    m_pClipper->Release();
    m_pClipper = nullptr;
  }
  if (m_dwClipperWanted && m_pDD2) {
    HRESULT hr = m_pDD2->CreateClipper(0, &m_pClipper, nullptr);
    if (hr != DD_OK) {
      REPORT(hr);
      m_pClipper = nullptr;
    } else {
      // Tied to the window, the clipper follows its visible area, so blits to the primary do not
      // paint over other windows.
      hr = m_pClipper->SetHWnd(0, m_hWnd);
      if (hr != DD_OK) REPORT(hr);
      hr = pSurf->m_pSurface->SetClipper(m_pClipper);
      if (hr != DD_OK) REPORT(hr);
    }
  }
  return pSurf;
}

// nBackBuffers does not count the visible surface: 1 gives a front and one back buffer. No clipper
// is made here.
CDirPrimarySurf* CDirectDrawMgr::CreateFlippingPrimary(int nBackBuffers) {
  CDirPrimarySurf* pSurf = new (std::nothrow) CDirPrimarySurf();
  if (!pSurf) return nullptr;
  if (!pSurf->CreatePrimary(this, DDSCAPS_FLIP | DDSCAPS_COMPLEX, DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
                            DWORD(nBackBuffers))) {
    delete pSurf;
    return nullptr;
  }
  pSurf->m_posList = m_Surfaces.AddTail(pSurf);
  m_dwDisplayDepth = pSurf->m_dwDepth;
  return pSurf;
}

// Each call wraps the attached surface in a new CDirSurf and adds it to the list, so callers
// should keep the result rather than ask again every frame.
CDirSurf* CDirectDrawMgr::GetBackBuffer(CDirSurf* pPrimary, DWORD dwCaps) {
  if (!pPrimary || !pPrimary->m_pSurface) return nullptr;
  DDSCAPS caps;
  caps.dwCaps = dwCaps;
  IDirectDrawSurface* pAttached = nullptr;
  HRESULT hr = pPrimary->m_pSurface->GetAttachedSurface(&caps, &pAttached);
  if (hr != DD_OK) {
    REPORT(hr);
    return nullptr;
  }
  IDirectDrawSurface2* pBack2 = nullptr;
  hr = pAttached->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<LPVOID*>(&pBack2));
  // GetAttachedSurface added a reference to the old interface. It is given back whether or not the
  // query worked, because only the newer interface is used from here on.
  pAttached->Release();
  if (hr != DD_OK) {
    REPORT(hr);
    return nullptr;
  }
  CDirSurf* pSurf = new (std::nothrow) CDirSurf();
  if (!pSurf) return nullptr;
  if (!pSurf->Attach(pBack2)) {
    delete pSurf;
    return nullptr;
  }
  pSurf->m_posList = m_Surfaces.AddTail(pSurf);
  return pSurf;
}

// The surface must come from this manager, because its stored position is used on this manager's
// list. A null position means it is in no list and is just deleted.
void CDirectDrawMgr::DeleteSurface(CDirSurf* pSurf) {
  if (!pSurf) return;
  if (pSurf->m_posList) {
    m_Surfaces.RemoveAt(pSurf->m_posList);
    pSurf->m_posList = nullptr;
  }
  delete pSurf;
}

// Palettes matter only on 8-bit displays, which this engine's screens never use; the loaders are
// not part of this build.
CDirPalette* CDirectDrawMgr::CreatePaletteFromFile(LPCSTR pszPath, DWORD dwCaps) {
  CDirPalette* pPalette = new (std::nothrow) CDirPalette();
  if (!pPalette) return nullptr;
  if (!pPalette->CreateFromFile(m_pDD2, pszPath, dwCaps)) {
    // A palette that failed halfway may already hold something, so it is released before it is
    // deleted, as in DeletePalette.
    pPalette->Release();
    delete pPalette;
    return nullptr;
  }
  pPalette->m_posList = m_Palettes.AddTail(pPalette);
  return pPalette;
}

CDirPalette* CDirectDrawMgr::CreatePaletteFromRGB(const BYTE* pRGB, DWORD dwCaps) {
  CDirPalette* pPalette = new (std::nothrow) CDirPalette();
  if (!pPalette) return nullptr;
  if (!pPalette->CreateFromRGB(m_pDD2, pRGB, dwCaps)) {
    pPalette->Release();
    delete pPalette;
    return nullptr;
  }
  pPalette->m_posList = m_Palettes.AddTail(pPalette);
  return pPalette;
}

CDirPalette* CDirectDrawMgr::CreatePaletteFromEntries(const PALETTEENTRY* pEntries, DWORD dwCaps) {
  CDirPalette* pPalette = new (std::nothrow) CDirPalette();
  if (!pPalette) return nullptr;
  if (!pPalette->CreateFromEntries(m_pDD2, pEntries, dwCaps)) {
    pPalette->Release();
    delete pPalette;
    return nullptr;
  }
  pPalette->m_posList = m_Palettes.AddTail(pPalette);
  return pPalette;
}

CDirPalette* CDirectDrawMgr::CreatePaletteFromPcx(const BYTE* pData, DWORD dwSize, DWORD dwCaps) {
  CDirPalette* pPalette = new (std::nothrow) CDirPalette();
  if (!pPalette) return nullptr;
  if (!pPalette->CreateFromPcx(m_pDD2, pData, dwSize, dwCaps)) {
    pPalette->Release();
    delete pPalette;
    return nullptr;
  }
  pPalette->m_posList = m_Palettes.AddTail(pPalette);
  return pPalette;
}

// Leaves the list first, so that ReleaseAll cannot meet the deleted palette again.
void CDirectDrawMgr::DeletePalette(CDirPalette* pPalette) {
  if (!pPalette) return;
  if (pPalette->m_posList) {
    m_Palettes.RemoveAt(pPalette->m_posList);
    pPalette->m_posList = nullptr;
  }
  pPalette->Release();
  delete pPalette;
}

// Replaces the earlier handler; null removes it.
void CDirectDrawMgr::SetRestoreHandler(PFNDDRESTORE pfnHandler) { g_pfnRestoreHandler = pfnHandler; }

// Passes on the handler's own result, or 0 when none is set, so a caller cannot tell a handler
// that returned 0 from a missing one.
int CDirectDrawMgr::CallRestoreHandler() {
  if (g_pfnRestoreHandler) return g_pfnRestoreHandler();
  EngineDebugTrace("WARNING - Surface(s) lost but no restore handler is available\n");
  return 0;
}
