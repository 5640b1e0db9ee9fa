/*
 * Wraps a DirectDraw surface and, when the manager asks for it, a system-memory copy of the same
 * size and format. Creation fills m_Desc, makes the surface, reads back what DirectDraw really
 * provided and derives the size fields from that. Pixel access goes through lock and unlock pairs,
 * and changes made in the copy reach the surface through SyncCopy. Results of drawing calls pass
 * through CheckLost, which runs the restore handler for a lost surface and reports other errors.
 * The primary surface class also publishes the display's colour masks.
 */
#include "libs/DDrawMgr/DirSurf.h"

#include <cstring>
#include <vector>

#include "libs/DDrawMgr/DXErrors.h"
#include "libs/DDrawMgr/DirPalette.h"
#include "libs/DDrawMgr/DirectDrawMgr.h"
#include "libs/DDrawMgr/PixelFormat.h"

// Set by each CreateSurface call, even a failing one, and not owned here. Attach, MakeCopy and
// Recreate take no manager argument and rely on it, so an adopted surface can only get a copy
// after some surface has been created.
CDirectDrawMgr* g_pSurfaceMgr = nullptr;

namespace {
const char kSource[] = "qor32\\libs\\DDrawMgr\\Dirsurf.cpp";
#define REPORT(hr) ReportDDError(kSource, __LINE__, hr)

// DirectDraw checks dwSize and rejects a descriptor without it, so each descriptor must be reset
// this way before it is passed in.
void ResetDesc(DDSURFACEDESC* pDesc) {
  std::memset(pDesc, 0, sizeof(*pDesc));
  pDesc->dwSize = sizeof(*pDesc);
}
}  // namespace

CDirSurf::CDirSurf()
    : m_posList(nullptr),
      m_pSurface(nullptr),
      m_pCreated(nullptr),
      m_pCopy(nullptr),
      m_pCopyCreated(nullptr),
      m_dwCopyDisabled(0),
      m_dwSavedCopyDisabled(0),
      m_dwFlags(0),
      m_Rect{0, 0, 0, 0},
      m_dwSize(0),
      m_dwDepth(0),
      m_dwRowBytes(0),
      m_dwBytesPerPixel(1),
      m_dwPitch(0),
      m_dwColorKeySet(0),
      m_dwColorKey(DIRSURF_NO_KEY),
      m_dwSrcStride(0) {
  ResetDesc(&m_Desc);
  ResetDesc(&m_CopyDesc);
}

// The derived part is already destroyed at this point, so the base version is named outright.
CDirSurf::~CDirSurf() { CDirSurf::Release(); }

int CDirSurf::GetKind() { return DIRSURF_KIND_PLAIN; }

// The pointer test matters because ReleaseSurfaces leaves m_Rect at its last size.
bool CDirSurf::IsValid() { return m_pSurface != nullptr && m_Rect.right > 0 && m_Rect.bottom > 0; }

// Derives the size fields from m_Desc. For 640x480 at 16 bits with a pitch of 1280 bytes, it gives
// 2 bytes per pixel, 1280 row bytes, a pitch of 640 and a size of 614400. m_dwPitch counts pixels,
// while the pitch returned by the lock methods counts bytes.
void CDirSurf::ReadFormat() {
  m_dwDepth = m_Desc.ddpfPixelFormat.dwRGBBitCount;
  switch (m_dwDepth) {
    case 16: m_dwBytesPerPixel = 2; break;
    case 24: m_dwBytesPerPixel = 3; break;
    case 32: m_dwBytesPerPixel = 4; break;
    // Covers 8-bit surfaces and keeps the divisor below from being zero.
    default: m_dwBytesPerPixel = 1; break;
  }
  m_dwRowBytes = m_Desc.dwWidth * m_dwBytesPerPixel;
  m_dwPitch = m_Desc.lPitch > 0 ? DWORD(m_Desc.lPitch) / m_dwBytesPerPixel : 0;
  m_Rect = RECT{0, 0, LONG(m_Desc.dwWidth), LONG(m_Desc.dwHeight)};
  m_dwSize = m_Desc.dwHeight * m_dwRowBytes;
}

bool CDirSurf::Create(CDirectDrawMgr* pMgr, int nWidth, int nHeight, DWORD dwBpp, DWORD dwCaps) {
  ResetDesc(&m_Desc);
  m_Desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  m_Desc.dwWidth = nWidth > 0 ? DWORD(nWidth) : 0;
  m_Desc.dwHeight = nHeight > 0 ? DWORD(nHeight) : 0;
  m_Desc.ddsCaps.dwCaps = dwCaps;
  // Without a pixel format DirectDraw gives the surface the display's own, so one is requested
  // only for a differing depth: 8 on a 16-bit display, but not 16 or 0.
  if (dwBpp != 0 && pMgr && dwBpp != pMgr->m_dwDisplayDepth) {
    m_Desc.dwFlags |= DDSD_PIXELFORMAT;
    m_Desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    m_Desc.ddpfPixelFormat.dwRGBBitCount = dwBpp;
  }
  return CreateSurface(pMgr);
}

// A null pDesc means that m_Desc has already been filled in; CreatePrimary relies on this.
bool CDirSurf::CreateFromDesc(CDirectDrawMgr* pMgr, const DDSURFACEDESC* pDesc) {
  if (pDesc) std::memcpy(&m_Desc, pDesc, sizeof(m_Desc));
  return CreateSurface(pMgr);
}

// On success two references are held: m_pCreated for the interface DirectDraw returned and
// m_pSurface for the newer one used for drawing. Both belong to this object.
bool CDirSurf::CreateSurface(CDirectDrawMgr* pMgr) {
  g_pSurfaceMgr = pMgr;
  if (!pMgr || !pMgr->m_pDD2) return false;
  m_Desc.dwSize = sizeof(m_Desc);
  HRESULT hr = pMgr->m_pDD2->CreateSurface(&m_Desc, &m_pCreated, nullptr);
  if (hr != DD_OK) {
    REPORT(hr);
    m_pCreated = nullptr;
    return false;
  }
  hr = m_pCreated->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<LPVOID*>(&m_pSurface));
  if (hr != DD_OK) {
    REPORT(hr);
    m_pSurface = nullptr;
    m_pCreated->Release();
    m_pCreated = nullptr;
    return false;
  }
  // The request leaves out details such as the pitch and often the format, so the actual values
  // are read back before ReadFormat uses them. If that fails, the requested description stays.
  DDSURFACEDESC desc;
  ResetDesc(&desc);
  hr = m_pSurface->GetSurfaceDesc(&desc);
  if (hr == DD_OK)
    std::memcpy(&m_Desc, &desc, sizeof(m_Desc));
  else
    REPORT(hr);
  ReadFormat();
  // A new surface has no key, so callers that want one must set it after creation.
  m_dwColorKeySet = 0;
  m_dwColorKey = DIRSURF_NO_KEY;
  // The copy is optional: if MakeCopy fails, creation still succeeds. Surfaces already in system
  // memory don't need one.
  if (pMgr->m_dwSysMemCopies && GetKind() != DIRSURF_KIND_PRIMARY && IsInVideoMemory()) MakeCopy();
  return true;
}

// Takes over a surface owned by someone else, such as a flip chain's back buffer. No reference is
// added, and DIRSURF_ADOPTED tells ReleaseSurfaces not to release it, so the owner must outlive
// this use.
bool CDirSurf::Attach(IDirectDrawSurface2* pSurface) {
  if (!pSurface) return false;
  m_pSurface = pSurface;
  m_pCreated = nullptr;
  DDSURFACEDESC desc;
  ResetDesc(&desc);
  HRESULT hr = m_pSurface->GetSurfaceDesc(&desc);
  if (hr == DD_OK)
    std::memcpy(&m_Desc, &desc, sizeof(m_Desc));
  else
    REPORT(hr);
  ReadFormat();
  m_dwFlags |= DIRSURF_ADOPTED;
  m_dwColorKeySet = 0;
  m_dwColorKey = DIRSURF_NO_KEY;
  if (g_pSurfaceMgr && g_pSurfaceMgr->m_dwSysMemCopies && IsInVideoMemory()) MakeCopy();
  return true;
}

bool CDirSurf::MakeCopy() {
  if (!g_pSurfaceMgr || !g_pSurfaceMgr->m_pDD2) return false;
  DDSURFACEDESC desc;
  ResetDesc(&desc);
  // The format has to be requested explicitly, or the copy would get the display's format instead.
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  desc.dwWidth = m_Desc.dwWidth;
  desc.dwHeight = m_Desc.dwHeight;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  // The copy takes the surface's own format, so that blits between the two never convert.
  desc.ddpfPixelFormat = m_Desc.ddpfPixelFormat;
  HRESULT hr = g_pSurfaceMgr->m_pDD2->CreateSurface(&desc, &m_pCopyCreated, nullptr);
  if (hr != DD_OK) {
    REPORT(hr);
    m_pCopyCreated = nullptr;
    return false;
  }
  hr = m_pCopyCreated->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<LPVOID*>(&m_pCopy));
  if (hr != DD_OK) {
    REPORT(hr);
    m_pCopy = nullptr;
    m_pCopyCreated->Release();
    m_pCopyCreated = nullptr;
    return false;
  }
  ResetDesc(&m_CopyDesc);
  hr = m_pCopy->GetSurfaceDesc(&m_CopyDesc);
  if (hr != DD_OK) REPORT(hr);
  return true;
}

// The copy was made here even for an adopted surface, so it is released in both cases; the main
// interfaces are released only when owned. Sizes, key and flags stay as they were.
void CDirSurf::ReleaseSurfaces() {
  if (m_pCopy) m_pCopy->Release();
  if (m_pCopyCreated) m_pCopyCreated->Release();
  m_pCopy = nullptr;
  m_pCopyCreated = nullptr;
  if (!(m_dwFlags & DIRSURF_ADOPTED)) {
    if (m_pSurface) m_pSurface->Release();
    if (m_pCreated) m_pCreated->Release();
  }
  m_pSurface = nullptr;
  m_pCreated = nullptr;
}

void CDirSurf::Release() { ReleaseSurfaces(); }

// Makes a fresh surface of the same size in the display's present format, after a mode change has
// made the old one impossible to restore. The pixels are not brought back; they have to be loaded
// or drawn again.
bool CDirSurf::Recreate() {
  if (!g_pSurfaceMgr) return false;
  // A flip chain cannot be re-made one surface at a time: the adopted back buffer would keep
  // pointing into the chain the primary just released.
  if (GetKind() == DIRSURF_KIND_PRIMARY || (m_dwFlags & DIRSURF_ADOPTED)) return false;
  // Saved first because ResetDesc wipes the size and CreateSurface resets the key.
  const DWORD dwWidth = m_Desc.dwWidth, dwHeight = m_Desc.dwHeight;
  const DWORD dwKey = m_dwColorKey;
  ReleaseSurfaces();
  ResetDesc(&m_Desc);
  m_Desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  m_Desc.dwWidth = dwWidth;
  m_Desc.dwHeight = dwHeight;
  m_Desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  if (!CreateSurface(g_pSurfaceMgr)) return false;
  // The frames' reload passes no key, so the re-made surface takes its old one back here.
  if (dwKey != DIRSURF_NO_KEY) SetSrcColorKey(dwKey);
  return true;
}

// Gets back the surface's memory, not its contents. The return value describes the main surface;
// trouble with the copy is only reported.
HRESULT CDirSurf::Restore() {
  if (!m_pSurface) return DDERR_NOTFOUND;
  HRESULT hr = m_pSurface->Restore();
  // Wrong mode means the surface was made under a different display mode. Recreate also deals with
  // the copy, so the step below is skipped.
  if (hr == DDERR_WRONGMODE) return Recreate() ? DD_OK : hr;
  // A copy in system memory that was lost with the display comes back too.
  if (m_pCopy && m_pCopy->IsLost() != DD_OK) {
    HRESULT hrCopy = m_pCopy->Restore();
    if (hrCopy != DD_OK) REPORT(hrCopy);
  }
  return hr;
}

// A missing surface counts as lost.
bool CDirSurf::IsLost() { return !m_pSurface || m_pSurface->IsLost() != DD_OK; }

bool CDirSurf::IsInSystemMemory() {
  if (!m_pSurface) return false;
  DDSCAPS caps;
  if (m_pSurface->GetCaps(&caps) != DD_OK) return false;
  return (caps.dwCaps & DDSCAPS_SYSTEMMEMORY) != 0;
}

// Like IsInSystemMemory, this returns false for a missing surface or a failed query, so a false
// answer from one doesn't imply true from the other.
bool CDirSurf::IsInVideoMemory() {
  if (!m_pSurface) return false;
  DDSCAPS caps;
  if (m_pSurface->GetCaps(&caps) != DD_OK) return false;
  return (caps.dwCaps & DDSCAPS_VIDEOMEMORY) != 0;
}

bool CDirSurf::OnSurfaceLost() {
  CDirectDrawMgr::CallRestoreHandler();
  return false;
}

// Returns the address of the pixels, or null on failure. Each success must be matched by an unlock
// of the same surface before it is blitted.
void* CDirSurf::LockSurface(IDirectDrawSurface2* pSurface, LPRECT pRect, LONG* plPitch) {
  if (!pSurface) return nullptr;
  DDSURFACEDESC desc;
  ResetDesc(&desc);
  // DDLOCK_WAIT retries while a blit is still busy, and DDLOCK_NOSYSLOCK avoids holding the
  // system-wide lock while the pixels are accessed.
  HRESULT hr = pSurface->Lock(pRect, &desc, DDLOCK_WAIT | DDLOCK_NOSYSLOCK, nullptr);
  // A lost surface gets one more attempt after the restore handler has run; a second failure is
  // reported and returns null.
  if (hr == DDERR_SURFACELOST) {
    OnSurfaceLost();
    ResetDesc(&desc);
    hr = pSurface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_NOSYSLOCK, nullptr);
  }
  if (hr != DD_OK) {
    REPORT(hr);
    return nullptr;
  }
  if (plPitch) *plPitch = desc.lPitch;
  return desc.lpSurface;
}

void* CDirSurf::Lock(LPRECT pRect) { return LockSurface(m_pSurface, pRect, nullptr); }

void* CDirSurf::LockCopy(LPRECT pRect) { return m_pCopy ? LockSurface(m_pCopy, pRect, nullptr) : nullptr; }

void CDirSurf::Unlock() {
  if (m_pSurface) m_pSurface->Unlock(nullptr);
}

void CDirSurf::UnlockCopy() {
  if (m_pCopy) m_pCopy->Unlock(nullptr);
}

// Locks the copy or the surface for writing. Pass the flag it stores to UnlockTarget, so that the
// same one is unlocked; if the copy was used, SyncCopy must then bring the surface up to date.
BYTE* CDirSurf::LockTarget(bool* pbCopy, LONG* plPitch) {
  *pbCopy = UsesCopy();
  return static_cast<BYTE*>(LockSurface(*pbCopy ? m_pCopy : m_pSurface, nullptr, plPitch));
}

void CDirSurf::UnlockTarget(bool bCopy) {
  if (bCopy)
    UnlockCopy();
  else
    Unlock();
}

// Prefers the copy whenever there is one, since reading back from video memory is slow.
BYTE* CDirSurf::LockSource(bool* pbCopy, LONG* plPitch) {
  *pbCopy = m_pCopy != nullptr;
  return static_cast<BYTE*>(LockSurface(*pbCopy ? m_pCopy : m_pSurface, nullptr, plPitch));
}

// Copies from the system-memory copy to the surface, not the other way. The rectangle serves both
// sides: {10, 20, 50, 60} lands at x 10, y 20. Null means the whole surface, and without a copy
// there is nothing to do.
HRESULT CDirSurf::SyncCopy(LPRECT pRect) {
  if (!m_pSurface || !m_pCopy) return DD_OK;
  RECT r = pRect ? *pRect : m_Rect;
  HRESULT hr = m_pSurface->BltFast(DWORD(r.left), DWORD(r.top), m_pCopy, &r, DDBLTFAST_WAIT);
  return CheckLost(hr);
}

// Passes the result through unchanged, so callers can return it directly. A lost surface triggers
// the restore handler without an error report, and the failed operation is not repeated.
HRESULT CDirSurf::CheckLost(HRESULT hr) {
  if (hr == DD_OK) return hr;
  if (hr == DDERR_SURFACELOST)
    OnSurfaceLost();
  else
    REPORT(hr);
  return hr;
}

void CDirSurf::FlipVertical() {
  const int nHeight = m_Rect.bottom;
  if (nHeight < 2 || m_dwRowBytes == 0) return;
  bool bCopy = false;
  LONG lPitch = 0;
  BYTE* pBits = LockTarget(&bCopy, &lPitch);
  if (!pBits) return;
  std::vector<BYTE> row;
  row.resize(m_dwRowBytes);
  // Swaps rows from the outside in; with five rows, 0 and 4 then 1 and 3 trade places and row 2
  // stays. Rows are stepped by the locked pitch, but only the pixel bytes are moved, not the
  // padding.
  for (int i = 0; i < nHeight / 2; ++i) {
    BYTE* pTop = pBits + i * lPitch;
    BYTE* pBottom = pBits + (nHeight - 1 - i) * lPitch;
    std::memcpy(row.data(), pTop, m_dwRowBytes);
    std::memcpy(pTop, pBottom, m_dwRowBytes);
    std::memcpy(pBottom, row.data(), m_dwRowBytes);
  }
  UnlockTarget(bCopy);
  // Must follow the unlock, because DirectDraw refuses to blit from a locked surface.
  if (bCopy) SyncCopy(nullptr);
}

// When drawing into system memory from a video-memory source, the source's copy is used to avoid
// slow reads from video memory. A null source gives null, which Blt accepts for operations without
// a source.
IDirectDrawSurface2* CDirSurf::ChooseSource(CDirSurf* pSrc) {
  if (!pSrc) return nullptr;
  if (pSrc->m_pCopy && pSrc->IsInVideoMemory() && IsInSystemMemory()) return pSrc->m_pCopy;
  return pSrc->m_pSurface;
}

// Maps the whole source onto the whole target, so differing sizes are stretched.
HRESULT CDirSurf::BltSurface(CDirSurf* pSrc) {
  if (!pSrc) return DDERR_INVALIDPARAMS;
  return Blt(&m_Rect, pSrc, &pSrc->m_Rect, DDBLT_WAIT, nullptr);
}

HRESULT CDirSurf::Blt(LPRECT pDestRect, CDirSurf* pSrc, LPRECT pSrcRect, DWORD dwFlags, LPDDBLTFX pFx) {
  if (!m_pSurface) return DDERR_NOTFOUND;
  return CheckLost(m_pSurface->Blt(pDestRect, ChooseSource(pSrc), pSrcRect, dwFlags, pFx));
}

// Unlike Blt, this can't stretch and needs a source, so null is refused before DirectDraw is
// called. Only the surface is drawn; BltFastToCopy does the same for the copy.
HRESULT CDirSurf::BltFast(DWORD dwX, DWORD dwY, CDirSurf* pSrc, LPRECT pSrcRect, DWORD dwTrans) {
  if (!m_pSurface) return DDERR_NOTFOUND;
  IDirectDrawSurface2* pSource = ChooseSource(pSrc);
  if (!pSource) return DDERR_INVALIDPARAMS;
  return CheckLost(m_pSurface->BltFast(dwX, dwY, pSource, pSrcRect, dwTrans));
}

HRESULT CDirSurf::BltSurfaceToCopy(CDirSurf* pSrc) {
  if (!pSrc) return DDERR_INVALIDPARAMS;
  return BltToCopy(&m_Rect, pSrc, &pSrc->m_Rect, DDBLT_WAIT, nullptr);
}

HRESULT CDirSurf::BltToCopy(LPRECT pDestRect, CDirSurf* pSrc, LPRECT pSrcRect, DWORD dwFlags, LPDDBLTFX pFx) {
  if (!m_pCopy) return DD_OK;  // nothing to keep in step
  // The target is in system memory, so the source's own copy is preferred whenever it has one.
  IDirectDrawSurface2* pSource = pSrc ? (pSrc->m_pCopy ? pSrc->m_pCopy : pSrc->m_pSurface) : nullptr;
  return CheckLost(m_pCopy->Blt(pDestRect, pSource, pSrcRect, dwFlags, pFx));
}

HRESULT CDirSurf::BltFastToCopy(DWORD dwX, DWORD dwY, CDirSurf* pSrc, LPRECT pSrcRect, DWORD dwTrans) {
  if (!m_pCopy) return DD_OK;
  if (!pSrc) return DDERR_INVALIDPARAMS;
  IDirectDrawSurface2* pSource = pSrc->m_pCopy ? pSrc->m_pCopy : pSrc->m_pSurface;
  if (!pSource) return DDERR_INVALIDPARAMS;
  return CheckLost(m_pCopy->BltFast(dwX, dwY, pSource, pSrcRect, dwTrans));
}

bool CDirSurf::Fill(DWORD dwColor) {
  if (!m_pSurface) return false;
  DDBLTFX fx;
  std::memset(&fx, 0, sizeof(fx));
  fx.dwSize = sizeof(fx);
  fx.dwFillColor = dwColor;
  // The copy is filled as well, or a later SyncCopy would bring the old pixels back. Only the
  // surface's result decides the return value. The colour is a raw pixel value in the surface's
  // format.
  if (UsesCopy()) CheckLost(m_pCopy->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
  return CheckLost(m_pSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx)) == DD_OK;
}

bool CDirSurf::FillRect(LPRECT pRect, DWORD dwColor) {
  if (!pRect || !m_pSurface) return false;
  DDBLTFX fx;
  std::memset(&fx, 0, sizeof(fx));
  fx.dwSize = sizeof(fx);
  fx.dwFillColor = dwColor;
  if (UsesCopy()) CheckLost(m_pCopy->Blt(pRect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
  return CheckLost(m_pSurface->Blt(pRect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx)) == DD_OK;
}

// Sets the key on both surfaces, so a blit behaves the same whichever one ChooseSource picks. The
// result is the main surface's.
HRESULT CDirSurf::SetColorKey(DWORD dwFlags, LPDDCOLORKEY pKey) {
  if (!m_pSurface) return DDERR_NOTFOUND;
  HRESULT hr = m_pSurface->SetColorKey(dwFlags, pKey);
  if (hr != DD_OK) REPORT(hr);
  if (m_pCopy) {
    HRESULT hrCopy = m_pCopy->SetColorKey(dwFlags, pKey);
    if (hrCopy != DD_OK) REPORT(hrCopy);
  }
  return hr;
}

// Remembers the key so that Recreate can set it again. Equal low and high values make a single
// colour transparent rather than a range.
void CDirSurf::SetSrcColorKey(DWORD dwKey) {
  m_dwColorKey = dwKey;
  m_dwColorKeySet = dwKey != DIRSURF_NO_KEY ? 1 : 0;
  DDCOLORKEY key;
  key.dwColorSpaceLowValue = dwKey;
  key.dwColorSpaceHighValue = dwKey;
  SetColorKey(DDCKEY_SRCBLT, &key);
}

bool CDirSurf::SetPalette(CDirPalette* pPalette) {
  if (!m_pSurface) return false;
  // A null palette detaches the current one.
  HRESULT hr = m_pSurface->SetPalette(pPalette ? pPalette->GetInterface() : nullptr);
  if (hr != DD_OK) {
    REPORT(hr);
    return false;
  }
  return true;
}

HRESULT CDirSurf::Flip(CDirSurf* pTarget) {
  if (!m_pSurface) return DDERR_NOTFOUND;
  // Without a target, DirectDraw flips to the next buffer in the chain.
  return CheckLost(m_pSurface->Flip(pTarget ? pTarget->m_pSurface : nullptr, DDFLIP_WAIT));
}

// Spins without sleeping until the flip is over. Any result other than "still drawing", including
// an error, ends the loop, so a lost surface can't hang it.
void CDirSurf::WaitFlipDone() {
  if (!m_pSurface) return;
  while (m_pSurface->GetFlipStatus(DDGFS_ISFLIPDONE) == DDERR_WASSTILLDRAWING) {
  }
}

int CDirPrimarySurf::GetKind() { return DIRSURF_KIND_PRIMARY; }

bool CDirPrimarySurf::CreateFromDesc(CDirectDrawMgr* pMgr, const DDSURFACEDESC* pDesc) {
  if (!CDirSurf::CreateFromDesc(pMgr, pDesc)) return false;
  return ComputePixelFormatShifts();
}

// Fills m_Desc and then goes through CreateFromDesc with null, so the prepared description is
// used. DirectDraw heeds the back buffer count only if dwDescFlags contains DDSD_BACKBUFFERCOUNT.
bool CDirPrimarySurf::CreatePrimary(CDirectDrawMgr* pMgr, DWORD dwCaps, DWORD dwDescFlags, DWORD dwBackBuffers) {
  ResetDesc(&m_Desc);
  // The windowed primary is asked for with flags 0; DirectDraw reads its caps all the same.
  m_Desc.dwFlags = dwDescFlags | DDSD_CAPS;
  m_Desc.ddsCaps.dwCaps = dwCaps | DDSCAPS_PRIMARYSURFACE;
  m_Desc.dwBackBufferCount = dwBackBuffers;
  if (!CreateFromDesc(pMgr, nullptr)) return false;
  return ComputePixelFormatShifts();
}

// Must run after creation, when m_Desc holds the masks read back from the real display surface.
bool CDirPrimarySurf::ComputePixelFormatShifts() {
  SetDisplayPixelFormat(m_Desc.ddpfPixelFormat.dwRBitMask, m_Desc.ddpfPixelFormat.dwGBitMask,
                        m_Desc.ddpfPixelFormat.dwBBitMask);
  return true;
}
