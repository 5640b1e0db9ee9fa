/*
 * Hands out the objects of a software DirectDraw and manages the display mode behind them. The
 * device objects work on one shared record from TrState, which holds the mode, the cooperative
 * level, the primary and the list of surfaces. A client sets a cooperative level, then may set a
 * mode, then creates surfaces; CreateSurface refuses to work without a level, and SetDisplayMode
 * needs the exclusive one. Mode changes pass through TrDisplayFormatChanged, which marks surfaces
 * lost when the pixel format differs.
 */
#include <cstdio>
#include <cstring>
#include <new>

#include <SDL.h>

#include "directx/internal/ddraw_objects.h"
#include "directx/internal/ddraw_present.h"
#include "win32/win32_ext.h"

const IID IID_IDirectDraw = {0x7452a001, 0x5d3e, 0x4a1b, {0x9c, 0x11, 0x54, 0x52, 0x44, 0x44, 0x52, 0x01}};
const IID IID_IDirectDraw2 = {0x7452a002, 0x5d3e, 0x4a1b, {0x9c, 0x11, 0x54, 0x52, 0x44, 0x44, 0x52, 0x02}};
const IID IID_IDirectDrawSurface = {0x7452a003, 0x5d3e, 0x4a1b, {0x9c, 0x11, 0x54, 0x52, 0x44, 0x44, 0x52, 0x03}};
const IID IID_IDirectDrawSurface2 = {0x7452a004, 0x5d3e, 0x4a1b, {0x9c, 0x11, 0x54, 0x52, 0x44, 0x44, 0x52, 0x04}};

// Built on first use, so it is ready even for code that runs during static initialisation. There
// is one record per process, whatever number of DirectDraw objects exist.
TrDdrawState& TrState() {
  static TrDdrawState s_State;
  return s_State;
}

// DD_OK in hrFail means that nothing is armed. With a skip count of 2, two calls pass and count
// down, the third gets the error and disarms it, and the fourth passes again. Where a caller asks
// matters: SetCooperativeLevel asks before it checks its flags, so rejected calls count there,
// while DirectDrawCreate checks its arguments first.
HRESULT TrInjectedFailure(TrDdrawCall call) {
  TrDdrawState& st = TrState();
  if (st.hrFail[call] == DD_OK) return DD_OK;
  if (st.nFailSkip[call] > 0) {
    --st.nFailSkip[call];
    return DD_OK;
  }
  HRESULT hr = st.hrFail[call];
  st.hrFail[call] = DD_OK;
  return hr;
}

// Comparing raw bytes works because an IID has no padding between its fields.
bool TrIsEqualIID(REFIID a, REFIID b) { return std::memcmp(&a, &b, sizeof(IID)) == 0; }

// Call it after the state has changed, with the format from before, since it compares that with
// the current one. Going from 16 to 32 bits marks every surface lost, off-screen ones included; a
// change of size alone marks none.
void TrDisplayFormatChanged(const TrFormat& oldFormat) {
  TrDdrawState& st = TrState();
  // The window system's device contexts answer palette questions for an 8-bit display.
  TrSetPaletteDisplay(st.DisplayFormat().bpp == 8);
  if (st.DisplayFormat() == oldFormat) return;
  for (TrSurface* s : st.surfaces) {
    s->m_bLost = true;
    s->m_bWrongMode = true;
  }
}

// Clears the whole record first, so callers add further flags, such as the refresh rate,
// afterwards. lPitch is width times pixel size, 1280 for 640 pixels of 16 bits, and knows nothing
// of padded rows.
void TrFillDesc(DDSURFACEDESC* pDesc, DWORD dwWidth, DWORD dwHeight, const TrFormat& fmt) {
  std::memset(pDesc, 0, sizeof(*pDesc));
  pDesc->dwSize = sizeof(DDSURFACEDESC);
  pDesc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  pDesc->dwWidth = dwWidth;
  pDesc->dwHeight = dwHeight;
  pDesc->lPitch = LONG(dwWidth * fmt.BytesPerPixel());
  pDesc->ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  pDesc->ddpfPixelFormat.dwFlags = fmt.bpp == 8 ? (DDPF_RGB | DDPF_PALETTEINDEXED8) : DDPF_RGB;
  pDesc->ddpfPixelFormat.dwRGBBitCount = fmt.bpp;
  pDesc->ddpfPixelFormat.dwRBitMask = fmt.rMask;
  pDesc->ddpfPixelFormat.dwGBitMask = fmt.gMask;
  pDesc->ddpfPixelFormat.dwBBitMask = fmt.bMask;
}

HRESULT DirectDrawCreate(GUID* pGuid, LPDIRECTDRAW* ppDD, void* pUnkOuter) {
  if (!ppDD) return DDERR_INVALIDPARAMS;
  *ppDD = nullptr;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  // Both drivers are the same software device.
  if (pGuid && pGuid != DDCREATE_EMULATIONONLY && pGuid != DDCREATE_HARDWAREONLY) return DDERR_INVALIDPARAMS;
  HRESULT hr = TrInjectedFailure(TR_DDCALL_DIRECTDRAWCREATE);
  if (hr != DD_OK) return hr;
  TrDirectDraw* pDD = new (std::nothrow) TrDirectDraw();
  if (!pDD) return DDERR_OUTOFMEMORY;
  *ppDD = pDD;
  return DD_OK;
}

// Answers just the two device interfaces. The cast has to happen before the pointer becomes void,
// and a reference is added on success alone, for the caller to release.
HRESULT TrDirectDraw::QueryInterface(REFIID riid, LPVOID* ppv) {
  if (!ppv) return DDERR_INVALIDPARAMS;
  *ppv = nullptr;
  HRESULT hr = TrInjectedFailure(TR_DDCALL_QUERYINTERFACE);
  if (hr != DD_OK) return hr;
  if (TrIsEqualIID(riid, IID_IDirectDraw2)) {
    *ppv = static_cast<IDirectDraw2*>(this);
  } else if (TrIsEqualIID(riid, IID_IDirectDraw)) {
    *ppv = static_cast<IDirectDraw*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return DD_OK;
}

ULONG TrDirectDraw::Release() {
  ULONG n = --m_cRef;
  if (n == 0) {
    TrDdrawState& st = TrState();
    // The last DirectDraw object gives the display back, as Windows does at process end.
    if (st.bModeSet) RestoreDisplayMode();
    // Cleared after RestoreDisplayMode, which still needs hCoopWnd to take that window out of full
    // screen.
    st.dwCoopFlags = 0;
    st.hCoopWnd = nullptr;
    delete this;
  }
  return n;
}

HRESULT TrDirectDraw::CreateClipper(DWORD dwFlags, LPDIRECTDRAWCLIPPER* ppClipper, void* pUnkOuter) {
  if (!ppClipper) return DDERR_INVALIDPARAMS;
  *ppClipper = nullptr;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  TrClipper* p = new (std::nothrow) TrClipper();
  if (!p) return DDERR_OUTOFMEMORY;
  *ppClipper = p;
  return DD_OK;
}

HRESULT TrDirectDraw::CreatePalette(DWORD dwFlags, LPPALETTEENTRY pEntries, LPDIRECTDRAWPALETTE* ppPalette,
                                    void* pUnkOuter) {
  if (!ppPalette) return DDERR_INVALIDPARAMS;
  *ppPalette = nullptr;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  // pEntries must point to a full table, because the copy below takes as many bytes as m_Entries
  // holds, whatever the caller meant to set.
  if (!pEntries || !(dwFlags & DDPCAPS_8BIT)) return DDERR_INVALIDPARAMS;
  TrPalette* p = new (std::nothrow) TrPalette();
  if (!p) return DDERR_OUTOFMEMORY;
  std::memcpy(p->m_Entries, pEntries, sizeof(p->m_Entries));
  *ppPalette = p;
  return DD_OK;
}

HRESULT TrDirectDraw::CreateSurface(LPDDSURFACEDESC pDesc, LPDIRECTDRAWSURFACE* ppSurface, void* pUnkOuter) {
  if (!ppSurface) return DDERR_INVALIDPARAMS;
  *ppSurface = nullptr;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  if (!pDesc || pDesc->dwSize != sizeof(DDSURFACEDESC) || !(pDesc->dwFlags & DDSD_CAPS)) return DDERR_INVALIDPARAMS;
  HRESULT hr = TrInjectedFailure(TR_DDCALL_CREATESURFACE);
  if (hr != DD_OK) return hr;
  TrDdrawState& st = TrState();
  if (!(st.dwCoopFlags & (DDSCL_NORMAL | DDSCL_EXCLUSIVE))) return DDERR_NOCOOPERATIVELEVELSET;

  DWORD caps = pDesc->ddsCaps.dwCaps;
  // The caller's memory flags are replaced by what the surface will report: system memory, unless
  // video memory is switched on and system memory was not asked for.
  DWORD memory = DDSCAPS_SYSTEMMEMORY;
  if (st.bVideoMemory && !(caps & DDSCAPS_SYSTEMMEMORY)) memory = DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
  caps &= ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM);

  // There is one primary at a time, and its size and format come from the display, so a
  // description that gives them is refused. A flipping chain also needs the complex flag, a count
  // of 1 to 3 back buffers and the exclusive level.
  if (caps & DDSCAPS_PRIMARYSURFACE) {
    if (st.pPrimary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    if (pDesc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) return DDERR_INVALIDPARAMS;
    DWORD backBuffers = 0;
    if (caps & DDSCAPS_FLIP) {
      if (!(caps & DDSCAPS_COMPLEX) || !(pDesc->dwFlags & DDSD_BACKBUFFERCOUNT)) return DDERR_INVALIDCAPS;
      backBuffers = pDesc->dwBackBufferCount;
      if (backBuffers < 1 || backBuffers > 3) return DDERR_INVALIDPARAMS;
      if (!st.IsExclusive()) return DDERR_NOEXCLUSIVEMODE;
    }
    DWORD w = st.bModeSet ? st.dwModeWidth : kTrWindowWidth;
    DWORD h = st.bModeSet ? st.dwModeHeight : kTrWindowHeight;
    TrFormat fmt = st.DisplayFormat();
    TrSurface* pFront = new (std::nothrow) TrSurface();
    if (!pFront || !pFront->Allocate(w, h, fmt, caps | memory | (backBuffers ? DDSCAPS_FRONTBUFFER : 0))) {
      delete pFront;
      return DDERR_OUTOFMEMORY;
    }
    for (DWORD i = 0; i < backBuffers; ++i) {
      TrSurface* pBack = new (std::nothrow) TrSurface();
      // Just the first back buffer carries DDSCAPS_BACKBUFFER; with a count of 2 the second has
      // the flip and complex flags alone.
      DWORD backCaps = DDSCAPS_FLIP | DDSCAPS_COMPLEX | memory | (i == 0 ? DDSCAPS_BACKBUFFER : 0);
      if (!pBack || !pBack->Allocate(w, h, fmt, backCaps)) {
        delete pBack;
        delete pFront;  // takes the back buffers made so far
        return DDERR_OUTOFMEMORY;
      }
      pFront->AttachBackBuffer(pBack);
    }
    // Recorded once the whole chain exists, so an allocation that fails part way does not leave a
    // half-made primary here.
    st.pPrimary = pFront;
    *ppSurface = pFront;
    return DD_OK;
  }

  if (!(pDesc->dwFlags & DDSD_WIDTH) || !(pDesc->dwFlags & DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
  if (pDesc->dwWidth < 1 || pDesc->dwHeight < 1) return DDERR_INVALIDPARAMS;
  if (pDesc->dwWidth > kTrMaxSurfaceSide) return DDERR_TOOBIGWIDTH;
  if (pDesc->dwHeight > kTrMaxSurfaceSide) return DDERR_TOOBIGHEIGHT;
  TrFormat fmt = st.DisplayFormat();
  if (pDesc->dwFlags & DDSD_PIXELFORMAT) {
    const DDPIXELFORMAT& pf = pDesc->ddpfPixelFormat;
    if (pf.dwSize != sizeof(DDPIXELFORMAT)) return DDERR_INVALIDPIXELFORMAT;
    DWORD bpp = pf.dwRGBBitCount;
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return DDERR_INVALIDPIXELFORMAT;
    // The bit count picks the default masks, which stay if the caller's are all zero. One nonzero
    // mask is enough for all three to be taken over; 8-bit surfaces ignore them.
    fmt = TrDefaultFormat(bpp, st.b555);
    if (bpp != 8 && (pf.dwRBitMask | pf.dwGBitMask | pf.dwBBitMask) != 0) {
      fmt.rMask = pf.dwRBitMask;
      fmt.gMask = pf.dwGBitMask;
      fmt.bMask = pf.dwBBitMask;
    }
  }
  TrSurface* p = new (std::nothrow) TrSurface();
  if (!p || !p->Allocate(pDesc->dwWidth, pDesc->dwHeight, fmt, caps | memory)) {
    delete p;
    return DDERR_OUTOFMEMORY;
  }
  if (pDesc->dwFlags & DDSD_CKSRCBLT) p->SetColorKey(DDCKEY_SRCBLT, &pDesc->ddckCKSrcBlt);
  *ppSurface = p;
  return DD_OK;
}

HRESULT TrDirectDraw::EnumDisplayModes(DWORD dwFlags, LPDDSURFACEDESC pFilter, LPVOID pContext,
                                       LPDDENUMMODESCALLBACK pfnCallback) {
  if (!pfnCallback) return DDERR_INVALIDPARAMS;
  // Modes the presentation can scale to; listed unsorted, as drivers do.
  static const DWORD kModes[][3] = {{800, 600, 32}, {640, 480, 16}, {800, 600, 16}, {1024, 768, 32},
                                    {640, 480, 32}, {1024, 768, 16}, {800, 600, 8},  {640, 480, 8}};
  for (const auto& m : kModes) {
    DDSURFACEDESC desc;
    TrFillDesc(&desc, m[0], m[1], TrDefaultFormat(m[2], TrState().b555));
    desc.dwFlags |= DDSD_REFRESHRATE;
    desc.dwRefreshRate = 60;
    // The filter looks at width and height but not at depth: a width of 640 reports 640x480 in 16,
    // 32 and 8 bits.
    if (pFilter && (pFilter->dwFlags & DDSD_WIDTH) && pFilter->dwWidth != m[0]) continue;
    if (pFilter && (pFilter->dwFlags & DDSD_HEIGHT) && pFilter->dwHeight != m[1]) continue;
    if (pfnCallback(&desc, pContext) == DDENUMRET_CANCEL) break;
  }
  return DD_OK;
}

HRESULT TrDirectDraw::FlipToGDISurface() {
  TrDdrawState& st = TrState();
  TrSurface* pPrimary = st.pPrimary;
  if (!pPrimary) return DDERR_NOTFOUND;
  // Every surface of our chain is memory that GDI can draw on; what matters is that the window
  // shows the current picture while a system dialog is opened above it.
  TrPresent(pPrimary, nullptr);
  return DD_OK;
}

HRESULT TrDirectDraw::GetCaps(LPDDCAPS pDriverCaps, LPDDCAPS pHelCaps) {
  if (!pDriverCaps && !pHelCaps) return DDERR_INVALIDPARAMS;
  for (LPDDCAPS p : {pDriverCaps, pHelCaps}) {
    if (!p) continue;
    // Checked before the record is cleared, as clearing wipes dwSize. Apart from its size each
    // record comes back all zero, so no capability is claimed.
    if (p->dwSize != sizeof(DDCAPS)) return DDERR_INVALIDPARAMS;
    std::memset(p, 0, sizeof(DDCAPS));
    p->dwSize = sizeof(DDCAPS);
  }
  return DD_OK;
}

HRESULT TrDirectDraw::GetDisplayMode(LPDDSURFACEDESC pDesc) {
  if (!pDesc || pDesc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  HRESULT hr = TrInjectedFailure(TR_DDCALL_GETDISPLAYMODE);
  if (hr != DD_OK) return hr;
  TrDdrawState& st = TrState();
  DWORD w = st.dwModeWidth, h = st.dwModeHeight;
  // Without a mode the size is that of the first desktop display, or the window size if SDL video
  // is not running or gives no answer. A primary created in this state has the window size, not
  // this one.
  if (!st.bModeSet) {
    w = kTrWindowWidth;
    h = kTrWindowHeight;
    SDL_DisplayMode mode;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
      w = DWORD(mode.w);
      h = DWORD(mode.h);
    }
  }
  TrFillDesc(pDesc, w, h, st.DisplayFormat());
  pDesc->dwFlags |= DDSD_REFRESHRATE;
  pDesc->dwRefreshRate = 60;
  return DD_OK;
}

HRESULT TrDirectDraw::RestoreDisplayMode() {
  TrDdrawState& st = TrState();
  if (!st.bModeSet) return DD_OK;
  // Has to be read before bModeSet is cleared, as DisplayFormat depends on the mode; otherwise the
  // comparison would find no change and surfaces would stay valid.
  TrFormat old = st.DisplayFormat();
  st.bModeSet = false;
  TrDisplayFormatChanged(old);
  TrPresentSetFullScreen(st.hCoopWnd, false);
  return DD_OK;
}

HRESULT TrDirectDraw::SetCooperativeLevel(HWND hWnd, DWORD dwFlags) {
  HRESULT hr = TrInjectedFailure(TR_DDCALL_SETCOOPERATIVELEVEL);
  if (hr != DD_OK) return hr;
  bool bExclusive = (dwFlags & DDSCL_EXCLUSIVE) != 0;
  bool bFull = (dwFlags & DDSCL_FULLSCREEN) != 0;
  bool bNormal = (dwFlags & DDSCL_NORMAL) != 0;
  // Exclusive and full screen must come together, and exactly one of normal and exclusive must be
  // given. Full screen alone is refused, and so is normal combined with exclusive.
  if (bExclusive != bFull || bNormal == bExclusive) return DDERR_INVALIDPARAMS;
  TrDdrawState& st = TrState();
  // Done before hCoopWnd is replaced, so that the window which went full screen is the one brought
  // back.
  if (!bExclusive && st.bModeSet) RestoreDisplayMode();
  st.hCoopWnd = hWnd;
  st.dwCoopFlags = dwFlags;
  return DD_OK;
}

HRESULT TrDirectDraw::SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBpp, DWORD dwRefreshRate, DWORD dwFlags) {
  TrDdrawState& st = TrState();
  if (!st.IsExclusive()) return DDERR_NOEXCLUSIVEMODE;
  if (dwWidth < 1 || dwHeight < 1 || dwWidth > 4096 || dwHeight > 4096) return DDERR_INVALIDMODE;
  // 8-bit modes are palettised: the primary is presented through the palette set on it.
  if (dwBpp != 8 && dwBpp != 16 && dwBpp != 24 && dwBpp != 32) return DDERR_INVALIDMODE;
  HRESULT hr = TrInjectedFailure(TR_DDCALL_SETDISPLAYMODE);
  if (hr != DD_OK) return hr;
  TrFormat old = st.DisplayFormat();
  bool bSizeChanged = !st.bModeSet || st.dwModeWidth != dwWidth || st.dwModeHeight != dwHeight;
  st.bModeSet = true;
  st.dwModeWidth = dwWidth;
  st.dwModeHeight = dwHeight;
  st.dwModeBpp = dwBpp;
  TrDisplayFormatChanged(old);
  // Covers a new size in the same format, such as 640x480 to 800x600 at 16 bits, where
  // TrDisplayFormatChanged marks nothing. The primary no longer fits the screen, while off-screen
  // surfaces stay usable.
  if (bSizeChanged && st.pPrimary && !st.pPrimary->m_bLost) {
    st.pPrimary->m_bLost = true;
    st.pPrimary->m_bWrongMode = true;
  }
  TrPresentSetFullScreen(st.hCoopWnd, true);
  return DD_OK;
}

// Returns at once, so a caller cannot use it to pace its frames.
HRESULT TrDirectDraw::WaitForVerticalBlank(DWORD dwFlags, HANDLE hEvent) { return DD_OK; }

ULONG TrClipper::Release() {
  ULONG n = --m_cRef;
  if (n == 0) delete this;
  return n;
}

HRESULT TrClipper::SetHWnd(DWORD dwFlags, HWND hWnd) {
  m_hWnd = hWnd;
  return DD_OK;
}

ULONG TrPalette::Release() {
  ULONG n = --m_cRef;
  if (n == 0) delete this;
  return n;
}

HRESULT TrPalette::SetEntries(DWORD dwFlags, DWORD dwStart, DWORD dwCount, LPPALETTEENTRY pEntries) {
  // Testing dwStart first keeps the subtraction from wrapping, and subtracting avoids an overflow
  // in dwStart + dwCount. From 250 on, 6 entries pass and 7 are refused; a start of 256 passes
  // with a count of 0.
  if (!pEntries || dwStart > 256 || dwCount > 256 - dwStart) return DDERR_INVALIDPARAMS;
  std::memcpy(m_Entries + dwStart, pEntries, dwCount * sizeof(PALETTEENTRY));
  TrSurface* pPrimary = TrState().pPrimary;
  // New colours change the picture although no pixel was written, so the primary is presented
  // again, but just when it uses this palette.
  if (pPrimary && pPrimary->m_pPalette == this) TrPresent(pPrimary, nullptr);
  return DD_OK;
}
