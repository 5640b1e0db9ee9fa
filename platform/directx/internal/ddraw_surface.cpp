/*
 * Surfaces whose pixels live in ordinary heap memory and are drawn by the CPU. Blt and BltFast
 * check their arguments and end in BlitFrom, which picks the copy routine; colour fills write
 * directly. Writers finish in Changed, which drops the cached key spans and presents the surface
 * if it is the current primary. Lock and GetDC raise the same lock count, which blocks blits and
 * flips until Unlock or ReleaseDC lowers it. A primary owns its back buffers, while other surfaces
 * die with their last reference.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "directx/internal/ddraw_objects.h"
#include "directx/internal/ddraw_present.h"
#include "win32/win32_ext.h"

namespace {

// Right and bottom are exclusive, so right == w still fits. Empty and inverted rectangles are
// refused.
bool RectInside(const RECT& r, DWORD w, DWORD h) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= LONG(w) && r.bottom <= LONG(h);
}

// Rectangles that merely touch do not overlap: columns 0 to 10 and 10 to 20 share no pixel.
bool Overlaps(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TrSurface* FromInterface(LPDIRECTDRAWSURFACE p) {
  // Every surface interface in this process is one of ours.
  return static_cast<TrSurface*>(static_cast<IDirectDrawSurface2*>(p));
}

// Cuts lo/hi of a destination edge pair to [0, limit) and moves the source edges with it; a
// mirrored axis takes the cut from the opposite source edge.
void ClipAxis(LONG& dLo, LONG& dHi, LONG& sLo, LONG& sHi, LONG limit, bool mirrored) {
  // 64-bit lengths give the products below room. The destination must not be empty, since dLen is
  // a divisor; Blt refuses such rectangles before it comes here.
  const long long dLen = dHi - dLo, sLen = sHi - sLo;
  LONG cutLo = dLo < 0 ? -dLo : 0;
  LONG cutHi = dHi > limit ? dHi - limit : 0;
  if (cutLo == 0 && cutHi == 0) return;
  // The cut is scaled to the source and rounded down. Destination -10..30 with source 0..20 loses
  // 10 of 40 pixels, so 5 of 20 in the source: 0..30 from 5..20, or from 0..15 when mirrored.
  LONG sCutLo = LONG(cutLo * sLen / dLen), sCutHi = LONG(cutHi * sLen / dLen);
  // An edge pair wholly outside ends up inverted, for example -50..-10 becomes 0..-10, and the
  // caller detects that as nothing to draw.
  dLo += cutLo;
  dHi -= cutHi;
  if (mirrored) std::swap(sCutLo, sCutHi);
  sLo += sCutLo;
  sHi -= sCutHi;
}

}  // namespace

// Registration is what lets a forced loss reach every surface; the destructor takes the entry out
// again.
TrSurface::TrSurface() { TrState().surfaces.push_back(this); }

TrSurface::~TrSurface() {
  TrDdrawState& st = TrState();
  auto it = std::find(st.surfaces.begin(), st.surfaces.end(), this);
  if (it != st.surfaces.end()) st.surfaces.erase(it);
  if (st.pPrimary == this) {
    st.pPrimary = nullptr;
    TrPresentDrop();
  }
  // Back buffers go whatever their own reference counts say, so no interface to one may be used
  // after its primary is gone.
  for (TrSurface* pBack : m_BackBuffers) delete pBack;
  // The DC was created over m_pBits, so it is deleted before that memory is freed.
  if (m_hDC) DeleteDC(m_hDC);
  if (m_pClipper) m_pClipper->Release();
  if (m_pPalette) m_pPalette->Release();
  std::free(m_pBits);
}

bool TrSurface::Allocate(DWORD dwWidth, DWORD dwHeight, const TrFormat& fmt, DWORD dwCaps) {
  m_dwWidth = dwWidth;
  m_dwHeight = dwHeight;
  m_Format = fmt;
  m_dwCaps = dwCaps;
  size_t rowBytes = size_t(dwWidth) * fmt.BytesPerPixel();
  // Rows are rounded up to 16 bytes, then padded: 33 pixels of 8 bits take 48 bytes, or 56 with a
  // padding of 8. Code that walks rows must therefore step by the pitch, not by the width.
  size_t pitch = ((rowBytes + 15) & ~size_t(15)) + size_t(std::max(0, TrState().nPitchPadding));
  // aligned_alloc wants a size that is a multiple of the alignment, so 3 rows of 48 bytes, 144 in
  // all, become 192.
  size_t size = (pitch * dwHeight + 63) & ~size_t(63);
  m_pBits = static_cast<uint8_t*>(std::aligned_alloc(64, size));
  if (!m_pBits) return false;
  std::memset(m_pBits, 0, size);
  m_lPitch = LONG(pitch);
  return true;
}

// No reference is taken. Setting m_pFront hands the lifetime to this surface, because Release then
// no longer deletes the back buffer.
void TrSurface::AttachBackBuffer(TrSurface* pBack) {
  pBack->m_pFront = this;
  m_BackBuffers.push_back(pBack);
}

HRESULT TrSurface::QueryInterface(REFIID riid, LPVOID* ppv) {
  if (!ppv) return DDERR_INVALIDPARAMS;
  *ppv = nullptr;
  if (!TrIsEqualIID(riid, IID_IDirectDrawSurface) && !TrIsEqualIID(riid, IID_IDirectDrawSurface2)) return E_NOINTERFACE;
  *ppv = static_cast<IDirectDrawSurface2*>(this);
  AddRef();
  return DD_OK;
}

ULONG TrSurface::Release() {
  // A back buffer can outlive a count of zero, so a surplus Release must not wrap the unsigned
  // count. GetAttachedSurface may raise it from zero again.
  if (m_cRef == 0) return 0;
  ULONG n = --m_cRef;
  // A back buffer lives as long as the primary that heads its chain.
  if (n == 0 && !m_pFront) delete this;
  return n;
}

HRESULT TrSurface::CheckUsable() const {
  if (m_bLost) return DDERR_SURFACELOST;
  if (!m_pBits) return DDERR_INVALIDOBJECT;
  return DD_OK;
}

// The clipper's window wins over the cooperative one; the result is null when neither is set.
HWND TrSurface::PresentWindow() const {
  if (m_pClipper && m_pClipper->m_hWnd) return m_pClipper->m_hWnd;
  return TrState().hCoopWnd;
}

// Without a window, or when the conversion fails, the origin is 0,0 and screen coordinates are
// used as surface coordinates.
POINT TrSurface::ScreenOrigin() const {
  POINT pt = {0, 0};
  HWND hWnd = PresentWindow();
  if (hWnd && !ClientToScreen(hWnd, &pt)) pt = POINT{0, 0};
  return pt;
}

// pRect is in surface coordinates and null means everything. It only narrows what is presented;
// the spans are dropped as a whole.
void TrSurface::Changed(const RECT* pRect) {
  m_Spans.Invalidate();
  m_nKeyedUses = 0;
  if (IsPrimary() && TrState().pPrimary == this) TrPresent(this, pRect);
}

// Both rectangles must be non-empty and inside their surfaces, which the callers ensure. Only the
// depths are compared, so pixels are copied as raw values with no conversion between layouts.
HRESULT TrSurface::BlitFrom(TrSurface* pSrc, RECT d, RECT s, bool bKeyed, bool bMirrorLR, bool bMirrorUD) {
  const uint32_t bpp = m_Format.BytesPerPixel();
  if (pSrc->m_Format.bpp != m_Format.bpp) return DDERR_INVALIDPIXELFORMAT;
  // NOTE: a key of 0xFFFFFFFF is the engine's "no key"; Windows would compare it masked to the
  // pixel size and make white transparent. Here it never matches.
  uint32_t key = pSrc->m_Key.dwColorSpaceLowValue;
  bKeyed = bKeyed && pSrc->m_bKeySet && key != 0xFFFFFFFFu;
  const uint32_t keyMask = m_Format.ColorMask();
  const int dw = d.right - d.left, dh = d.bottom - d.top;
  const int sw = s.right - s.left, sh = s.bottom - s.top;
  TrPixels dst{PixelAt(d.left, d.top), m_lPitch, dw, dh};
  const uint8_t* srcBits = pSrc->PixelAt(s.left, s.top);
  long srcPitch = pSrc->m_lPitch;

  // Overlapping parts of one surface: read from a snapshot unless a plain copy can order its rows.
  std::vector<uint8_t> snapshot;
  bool bPlain = dw == sw && dh == sh && !bMirrorLR && !bMirrorUD;
  // A keyed, scaled or mirrored blit onto itself could overwrite source pixels before they are
  // read.
  if (pSrc == this && Overlaps(d, s) && (bKeyed || !bPlain)) {
    // The snapshot holds just the source rectangle, tightly packed, so its pitch is the row
    // length: 10 pixels of 2 bytes give 20.
    snapshot.resize(size_t(sw) * bpp * size_t(sh));
    for (int y = 0; y < sh; ++y) std::memcpy(&snapshot[size_t(y) * sw * bpp], srcBits + y * srcPitch, size_t(sw) * bpp);
    srcBits = snapshot.data();
    srcPitch = long(sw) * bpp;
  }

  if (bPlain && !bKeyed) {
    TrCopyPixels(dst, srcBits, srcPitch, bpp);
  } else if (bPlain) {
    const uint32_t maskedKey = key & keyMask;
    // The first keyed blit after a change compares pixel by pixel; the second builds spans, so the
    // work is spent only on sources that are reused unchanged. A snapshot can't use them, because
    // spans are built from the surface's own bits.
    if (snapshot.empty() && !pSrc->IsPrimary() && !pSrc->m_pFront &&
        (pSrc->m_Spans.IsValidFor(maskedKey) || ++pSrc->m_nKeyedUses >= 2)) {
      // Built over the whole surface rather than this rectangle, so blits of other parts with the
      // same key can share them.
      if (!pSrc->m_Spans.IsValidFor(maskedKey))
        pSrc->m_Spans.Build(pSrc->m_pBits, pSrc->m_lPitch, int(pSrc->m_dwWidth), int(pSrc->m_dwHeight), bpp, key, keyMask);
      pSrc->m_Spans.Blit(bpp, s.left, s.top, sw, sh, dst.bits, dst.pitch);
    } else {
      TrKeyedCopy(dst, srcBits, srcPitch, bpp, key, keyMask);
    }
  } else {
    TrGeneralBlit(dst, srcBits, srcPitch, sw, sh, bpp, bMirrorLR, bMirrorUD, bKeyed, key, keyMask);
  }
  Changed(&d);
  return DD_OK;
}

HRESULT TrSurface::Blt(LPRECT pDestRect, LPDIRECTDRAWSURFACE pSrcI, LPRECT pSrcRect, DWORD dwFlags, LPDDBLTFX pFx) {
  HRESULT hr = CheckUsable();
  if (hr != DD_OK) return hr;
  // Both flags lead to reads of pFx further down.
  if ((dwFlags & (DDBLT_COLORFILL | DDBLT_DDFX)) && !pFx) return DDERR_INVALIDPARAMS;
  if (pFx && pFx->dwSize != sizeof(DDBLTFX)) return DDERR_INVALIDPARAMS;
  // A DC that is still out counts as a lock too.
  if (m_nLocks > 0) return DDERR_SURFACEBUSY;

  RECT d = {0, 0, LONG(m_dwWidth), LONG(m_dwHeight)};
  if (pDestRect) {
    d = *pDestRect;
    // With the client area at 100,50 on the screen, a left edge of 110 becomes 10. A null
    // rectangle already means the whole surface and is not shifted.
    if (UsesScreenCoordinates()) {
      POINT o = ScreenOrigin();
      d.left -= o.x;
      d.right -= o.x;
      d.top -= o.y;
      d.bottom -= o.y;
    }
  }
  if (d.right <= d.left || d.bottom <= d.top) return DDERR_INVALIDRECT;

  if (dwFlags & DDBLT_COLORFILL) {
    // A clipper turns overhang into a cut; without one, the same rectangle is an error.
    if (m_pClipper) {
      d.left = std::max<LONG>(d.left, 0);
      d.top = std::max<LONG>(d.top, 0);
      d.right = std::min<LONG>(d.right, LONG(m_dwWidth));
      d.bottom = std::min<LONG>(d.bottom, LONG(m_dwHeight));
      if (d.right <= d.left || d.bottom <= d.top) return DD_OK;  // wholly clipped away
    } else if (!RectInside(d, m_dwWidth, m_dwHeight)) {
      return DDERR_INVALIDRECT;
    }
    uint32_t color = pFx->dwFillColor;
    // Stray high bits are dropped, so 16 bits keep 0xFFFF. 32 bits are left out because shifting a
    // 32-bit value by 32 is undefined.
    if (m_Format.bpp < 32) color &= (1u << m_Format.bpp) - 1;
    TrFillPixels(TrPixels{PixelAt(d.left, d.top), m_lPitch, d.right - d.left, d.bottom - d.top},
                 m_Format.BytesPerPixel(), color);
    Changed(&d);
    return DD_OK;
  }

  if (!pSrcI) return DDERR_INVALIDPARAMS;
  TrSurface* pSrc = FromInterface(pSrcI);
  hr = pSrc->CheckUsable();
  if (hr != DD_OK) return hr;
  // Blitting within one surface needs no second test, as its locks were checked above.
  if (pSrc != this && pSrc->m_nLocks > 0) return DDERR_SURFACEBUSY;
  RECT s = {0, 0, LONG(pSrc->m_dwWidth), LONG(pSrc->m_dwHeight)};
  if (pSrcRect) {
    s = *pSrcRect;
    if (pSrc->UsesScreenCoordinates()) {
      POINT o = pSrc->ScreenOrigin();
      s.left -= o.x;
      s.right -= o.x;
      s.top -= o.y;
      s.bottom -= o.y;
    }
  }
  // The source is never clipped to its surface: it must fit even when the destination has a
  // clipper.
  if (!RectInside(s, pSrc->m_dwWidth, pSrc->m_dwHeight)) return DDERR_INVALIDRECT;

  bool bMirrorLR = false, bMirrorUD = false;
  if (dwFlags & DDBLT_DDFX) {
    bMirrorLR = (pFx->dwDDFX & DDBLTFX_MIRRORLEFTRIGHT) != 0;
    bMirrorUD = (pFx->dwDDFX & DDBLTFX_MIRRORUPDOWN) != 0;
  }
  if (m_pClipper) {
    ClipAxis(d.left, d.right, s.left, s.right, LONG(m_dwWidth), bMirrorLR);
    ClipAxis(d.top, d.bottom, s.top, s.bottom, LONG(m_dwHeight), bMirrorUD);
    if (d.right <= d.left || d.bottom <= d.top || s.right <= s.left || s.bottom <= s.top) return DD_OK;
  } else if (!RectInside(d, m_dwWidth, m_dwHeight)) {
    return DDERR_INVALIDRECT;
  }
  return BlitFrom(pSrc, d, s, (dwFlags & DDBLT_KEYSRC) != 0, bMirrorLR, bMirrorUD);
}

HRESULT TrSurface::BltFast(DWORD dwX, DWORD dwY, LPDIRECTDRAWSURFACE pSrcI, LPRECT pSrcRect, DWORD dwTrans) {
  HRESULT hr = CheckUsable();
  if (hr != DD_OK) return hr;
  if (!pSrcI) return DDERR_INVALIDPARAMS;
  if (m_pClipper) return DDERR_BLTFASTCANTCLIP;
  if (dwTrans & DDBLTFAST_DESTCOLORKEY) return DDERR_UNSUPPORTED;
  if (m_nLocks > 0) return DDERR_SURFACEBUSY;
  TrSurface* pSrc = FromInterface(pSrcI);
  hr = pSrc->CheckUsable();
  if (hr != DD_OK) return hr;
  if (pSrc != this && pSrc->m_nLocks > 0) return DDERR_SURFACEBUSY;
  RECT s = pSrcRect ? *pSrcRect : RECT{0, 0, LONG(pSrc->m_dwWidth), LONG(pSrc->m_dwHeight)};
  if (!RectInside(s, pSrc->m_dwWidth, pSrc->m_dwHeight)) return DDERR_INVALIDRECT;
  // Compared while still unsigned: 0xFFFFFFFF would turn into -1 as a LONG, and large values could
  // overflow the sums below. A position equal to the width passes here but fails RectInside.
  if (dwX > m_dwWidth || dwY > m_dwHeight) return DDERR_INVALIDRECT;
  RECT d = {LONG(dwX), LONG(dwY), LONG(dwX) + (s.right - s.left), LONG(dwY) + (s.bottom - s.top)};
  if (!RectInside(d, m_dwWidth, m_dwHeight)) return DDERR_INVALIDRECT;
  return BlitFrom(pSrc, d, s, (dwTrans & DDBLTFAST_SRCCOLORKEY) != 0, false, false);
}

HRESULT TrSurface::Flip(LPDIRECTDRAWSURFACE pTarget, DWORD dwFlags) {
  HRESULT hr = CheckUsable();
  if (hr != DD_OK) return hr;
  if (!IsPrimary() || m_BackBuffers.empty()) return DDERR_NOTFLIPPABLE;
  if (pTarget && std::find(m_BackBuffers.begin(), m_BackBuffers.end(), FromInterface(pTarget)) == m_BackBuffers.end())
    return DDERR_INVALIDPARAMS;
  if (m_nLocks > 0) return DDERR_SURFACEBUSY;
  // Every back buffer is checked before any pointer moves, so a refused flip leaves the chain as
  // it was.
  for (TrSurface* pBack : m_BackBuffers) {
    if (pBack->m_bLost) return DDERR_SURFACELOST;
    if (pBack->m_nLocks > 0) return DDERR_SURFACEBUSY;
  }
  // The chain rotates: the front shows the first back buffer's memory, and each back buffer
  // takes the memory of the one behind it; the last takes the old front.
  uint8_t* pOldFront = m_pBits;
  // Only the memory moves, while the objects keep their roles. With memory A in front and B, C
  // behind, the order becomes B, C, A. This is also why locks are refused: a pointer from Lock
  // would end up belonging to another surface.
  m_pBits = m_BackBuffers[0]->m_pBits;
  for (size_t i = 0; i + 1 < m_BackBuffers.size(); ++i) m_BackBuffers[i]->m_pBits = m_BackBuffers[i + 1]->m_pBits;
  m_BackBuffers.back()->m_pBits = pOldFront;
  // The back buffers only lose their cached spans; the front comes last and is presented once,
  // with the rotation complete.
  for (TrSurface* pBack : m_BackBuffers) pBack->Changed(nullptr);
  Changed(nullptr);
  return DD_OK;
}

HRESULT TrSurface::GetAttachedSurface(LPDDSCAPS pCaps, LPDIRECTDRAWSURFACE* ppAttached) {
  if (!pCaps || !ppAttached) return DDERR_INVALIDPARAMS;
  *ppAttached = nullptr;
  HRESULT hr = TrInjectedFailure(TR_DDCALL_GETATTACHEDSURFACE);
  if (hr != DD_OK) return hr;
  if (!(pCaps->dwCaps & (DDSCAPS_BACKBUFFER | DDSCAPS_FLIP))) return DDERR_NOTFOUND;
  TrSurface* pFound = nullptr;
  if (!m_BackBuffers.empty()) {
    // The head of a chain gives its first back buffer.
    pFound = m_BackBuffers[0];
  } else if (m_pFront && !(pCaps->dwCaps & DDSCAPS_BACKBUFFER)) {
    // Behind a back buffer comes the next one, and behind the last the front again.
    auto& chain = m_pFront->m_BackBuffers;
    // With two back buffers, the first leads to the second and the second to the primary, so a
    // caller can walk the chain in a circle.
    auto it = std::find(chain.begin(), chain.end(), this);
    pFound = (it != chain.end() && it + 1 != chain.end()) ? *(it + 1) : m_pFront;
  }
  if (!pFound) return DDERR_NOTFOUND;
  // The caller gets its own reference and has to release it.
  pFound->AddRef();
  *ppAttached = pFound;
  return DD_OK;
}

HRESULT TrSurface::GetCaps(LPDDSCAPS pCaps) {
  if (!pCaps) return DDERR_INVALIDPARAMS;
  pCaps->dwCaps = m_dwCaps;
  return DD_OK;
}

HRESULT TrSurface::GetDC(HDC* phDC) {
  if (!phDC) return DDERR_INVALIDPARAMS;
  *phDC = nullptr;
  HRESULT hr = CheckUsable();
  if (hr != DD_OK) return hr;
  if (m_hDC) return DDERR_DCALREADYCREATED;
  if (m_Format.bpp != 16 && m_Format.bpp != 32) return DDERR_CANTCREATEDC;
  TrDCPixels px;
  // The DC is given the surface's own memory and masks, not a copy.
  px.bits = m_pBits;
  px.width = int(m_dwWidth);
  px.height = int(m_dwHeight);
  px.pitch = int(m_lPitch);
  px.bitsPerPixel = int(m_Format.bpp);
  px.redMask = m_Format.rMask;
  px.greenMask = m_Format.gMask;
  px.blueMask = m_Format.bMask;
  m_hDC = TrCreateSurfaceDC(&px);
  if (!m_hDC) return DDERR_CANTCREATEDC;
  // Held as a lock until ReleaseDC, so the memory under the DC can't be flipped away.
  ++m_nLocks;
  m_Spans.Invalidate();
  *phDC = m_hDC;
  return DD_OK;
}

HRESULT TrSurface::ReleaseDC(HDC hDC) {
  if (!hDC || hDC != m_hDC) return DDERR_INVALIDPARAMS;
  DeleteDC(m_hDC);
  m_hDC = nullptr;
  if (m_nLocks > 0) --m_nLocks;
  // What was drawn through the DC is not tracked, so the whole surface counts as changed.
  Changed(nullptr);
  return DD_OK;
}

// A lost surface still reports its loss here.
HRESULT TrSurface::GetFlipStatus(DWORD dwFlags) {
  if (dwFlags != DDGFS_CANFLIP && dwFlags != DDGFS_ISFLIPDONE) return DDERR_INVALIDPARAMS;
  // Flips finish at once.
  return CheckUsable();
}

HRESULT TrSurface::GetSurfaceDesc(LPDDSURFACEDESC pDesc) {
  if (!pDesc || pDesc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  TrFillDesc(pDesc, m_dwWidth, m_dwHeight, m_Format);
  pDesc->dwFlags |= DDSD_CAPS;
  // The real pitch, with alignment and padding, which callers need to step from row to row.
  pDesc->lPitch = m_lPitch;
  pDesc->ddsCaps.dwCaps = m_dwCaps;
  if (!m_BackBuffers.empty()) {
    pDesc->dwFlags |= DDSD_BACKBUFFERCOUNT;
    pDesc->dwBackBufferCount = DWORD(m_BackBuffers.size());
  }
  if (m_bKeySet) {
    pDesc->dwFlags |= DDSD_CKSRCBLT;
    pDesc->ddckCKSrcBlt = m_Key;
  }
  return DD_OK;
}

HRESULT TrSurface::IsLost() { return m_bLost ? DDERR_SURFACELOST : DD_OK; }

HRESULT TrSurface::Lock(LPRECT pRect, LPDDSURFACEDESC pDesc, DWORD dwFlags, HANDLE hEvent) {
  if (!pDesc || pDesc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  HRESULT hr = CheckUsable();
  if (hr != DD_OK) return hr;
  // The rectangle is in surface coordinates, even for a windowed primary.
  if (pRect && !RectInside(*pRect, m_dwWidth, m_dwHeight)) return DDERR_INVALIDRECT;
  GetSurfaceDesc(pDesc);
  pDesc->dwFlags |= DDSD_LPSURFACE;
  // Points at the rectangle's top left pixel, while lPitch remains that of the full surface.
  pDesc->lpSurface = pRect ? PixelAt(pRect->left, pRect->top) : m_pBits;
  // Locks nest: each one needs its own Unlock before blits are accepted again.
  ++m_nLocks;
  if (!(dwFlags & DDLOCK_READONLY)) m_Spans.Invalidate();
  return DD_OK;
}

HRESULT TrSurface::Unlock(LPVOID pRect) {
  if (m_nLocks <= 0) return DDERR_NOTLOCKED;
  --m_nLocks;
  // The locked area is not remembered, so a primary is presented in full at each Unlock.
  Changed(nullptr);
  return DD_OK;
}

HRESULT TrSurface::Restore() {
  if (!m_bLost) return DD_OK;
  // A back buffer comes back with the primary of its chain.
  if (m_pFront) return DDERR_IMPLICITLYCREATED;
  if (m_bWrongMode) return DDERR_WRONGMODE;
  // Nothing is allocated or erased; the old pixels are simply usable again.
  m_bLost = false;
  for (TrSurface* pBack : m_BackBuffers) {
    if (pBack->m_bWrongMode) {
      // One back buffer of the wrong mode keeps the primary lost, although buffers before it in
      // the list have already been restored.
      m_bLost = true;
      return DDERR_WRONGMODE;
    }
    pBack->m_bLost = false;
  }
  return DD_OK;
}

HRESULT TrSurface::SetClipper(LPDIRECTDRAWCLIPPER pClipper) {
  TrClipper* p = static_cast<TrClipper*>(pClipper);
  // The new reference is taken before the old one is released, so setting the same clipper again
  // can't destroy it. Null detaches the clipper.
  if (p) p->AddRef();
  if (m_pClipper) m_pClipper->Release();
  m_pClipper = p;
  return DD_OK;
}

HRESULT TrSurface::SetColorKey(DWORD dwFlags, LPDDCOLORKEY pKey) {
  if (!(dwFlags & DDCKEY_SRCBLT)) return (dwFlags & DDCKEY_DESTBLT) ? DDERR_UNSUPPORTED : DDERR_INVALIDPARAMS;
  // A null key removes the colour key. Of a given key, BlitFrom uses only the low value, so ranges
  // are not matched.
  if (pKey) {
    m_Key = *pKey;
    m_bKeySet = true;
  } else {
    m_bKeySet = false;
  }
  m_Spans.Invalidate();
  m_nKeyedUses = 0;
  return DD_OK;
}

HRESULT TrSurface::SetPalette(LPDIRECTDRAWPALETTE pPalette) {
  if (m_Format.bpp != 8) return DDERR_NOT8BITCOLOR;
  TrPalette* p = static_cast<TrPalette*>(pPalette);
  // As with the clipper, AddRef goes first in case it is the same palette.
  if (p) p->AddRef();
  if (m_pPalette) m_pPalette->Release();
  m_pPalette = p;
  // The indices stay the same but their colours differ, so a primary must be shown again.
  Changed(nullptr);
  return DD_OK;
}
