// The DirectDraw stand-in's objects: the display state, the DirectDraw object, memory surfaces,
// clippers and palettes. Private to platform/.
#pragma once

#include <cstdint>
#include <vector>

#include "directx/ddraw.h"
#include "directx/ddraw_ext.h"
#include "directx/internal/ddraw_blit.h"
#include "directx/internal/ddraw_format.h"

class TrSurface;

// Sizes outside this are refused, which also keeps every size product far from overflow.
constexpr DWORD kTrMaxSurfaceSide = 16384;
// The windowed primary is the window's client area.
constexpr DWORD kTrWindowWidth = 800;
constexpr DWORD kTrWindowHeight = 600;

struct TrDdrawState {
  DWORD dwDesktopBpp = 32;
  bool b555 = false;
  bool bModeSet = false;
  DWORD dwModeWidth = 0, dwModeHeight = 0, dwModeBpp = 0;
  HWND hCoopWnd = nullptr;
  DWORD dwCoopFlags = 0;
  TrSurface* pPrimary = nullptr;
  std::vector<TrSurface*> surfaces;
  bool bVideoMemory = false;
  int nPitchPadding = 0;
  int nFailSkip[TR_DDCALL_COUNT] = {};
  HRESULT hrFail[TR_DDCALL_COUNT] = {};
  unsigned nPresentCount = 0;

  TrFormat DisplayFormat() const { return TrDefaultFormat(bModeSet ? dwModeBpp : dwDesktopBpp, b555); }
  bool IsExclusive() const { return (dwCoopFlags & DDSCL_EXCLUSIVE) != 0; }
};

TrDdrawState& TrState();
// The forced result of this call, or DD_OK.
HRESULT TrInjectedFailure(TrDdrawCall call);
bool TrIsEqualIID(REFIID a, REFIID b);
// Surfaces whose format no longer matches the display become lost for good (Restore: WRONGMODE).
void TrDisplayFormatChanged(const TrFormat& oldFormat);

class TrClipper final : public IDirectDrawClipper {
public:
  ULONG AddRef() override { return ++m_cRef; }
  ULONG Release() override;
  HRESULT SetHWnd(DWORD dwFlags, HWND hWnd) override;
  HWND m_hWnd = nullptr;

private:
  ULONG m_cRef = 1;
};

class TrPalette final : public IDirectDrawPalette {
public:
  ULONG AddRef() override { return ++m_cRef; }
  ULONG Release() override;
  HRESULT SetEntries(DWORD dwFlags, DWORD dwStart, DWORD dwCount, LPPALETTEENTRY pEntries) override;
  PALETTEENTRY m_Entries[256] = {};

private:
  ULONG m_cRef = 1;
};

class TrSurface final : public IDirectDrawSurface2 {
public:
  TrSurface();
  ~TrSurface();
  // Allocates the pixels; false when memory runs out.
  bool Allocate(DWORD dwWidth, DWORD dwHeight, const TrFormat& fmt, DWORD dwCaps);

  HRESULT QueryInterface(REFIID riid, LPVOID* ppv) override;
  ULONG AddRef() override { return ++m_cRef; }
  ULONG Release() override;
  HRESULT Blt(LPRECT pDestRect, LPDIRECTDRAWSURFACE pSrc, LPRECT pSrcRect, DWORD dwFlags, LPDDBLTFX pFx) override;
  HRESULT BltFast(DWORD dwX, DWORD dwY, LPDIRECTDRAWSURFACE pSrc, LPRECT pSrcRect, DWORD dwTrans) override;
  HRESULT Flip(LPDIRECTDRAWSURFACE pTarget, DWORD dwFlags) override;
  HRESULT GetAttachedSurface(LPDDSCAPS pCaps, LPDIRECTDRAWSURFACE* ppAttached) override;
  HRESULT GetCaps(LPDDSCAPS pCaps) override;
  HRESULT GetDC(HDC* phDC) override;
  HRESULT GetFlipStatus(DWORD dwFlags) override;
  HRESULT GetSurfaceDesc(LPDDSURFACEDESC pDesc) override;
  HRESULT IsLost() override;
  HRESULT Lock(LPRECT pRect, LPDDSURFACEDESC pDesc, DWORD dwFlags, HANDLE hEvent) override;
  HRESULT ReleaseDC(HDC hDC) override;
  HRESULT Restore() override;
  HRESULT SetClipper(LPDIRECTDRAWCLIPPER pClipper) override;
  HRESULT SetColorKey(DWORD dwFlags, LPDDCOLORKEY pKey) override;
  HRESULT SetPalette(LPDIRECTDRAWPALETTE pPalette) override;
  HRESULT Unlock(LPVOID pRect) override;

  // The surface's content changed: cached spans are stale; a primary is shown again.
  void Changed(const RECT* pRect);
  // The chain a primary heads; its destruction takes the back buffers with it.
  void AttachBackBuffer(TrSurface* pBack);
  bool IsPrimary() const { return (m_dwCaps & DDSCAPS_PRIMARYSURFACE) != 0; }
  // A windowed primary speaks screen coordinates: the window's client origin is subtracted.
  bool UsesScreenCoordinates() const { return IsPrimary() && !(m_dwCaps & DDSCAPS_FLIP); }
  HWND PresentWindow() const;
  POINT ScreenOrigin() const;
  uint8_t* PixelAt(int x, int y) const { return m_pBits + y * m_lPitch + size_t(x) * m_Format.BytesPerPixel(); }

  DWORD m_dwWidth = 0, m_dwHeight = 0;
  TrFormat m_Format{};
  LONG m_lPitch = 0;
  uint8_t* m_pBits = nullptr;
  DWORD m_dwCaps = 0;
  bool m_bKeySet = false;
  DDCOLORKEY m_Key{};
  bool m_bLost = false;
  bool m_bWrongMode = false;
  int m_nLocks = 0;
  HDC m_hDC = nullptr;
  TrSurface* m_pFront = nullptr;  // implicit back buffer: the primary heading its chain
  std::vector<TrSurface*> m_BackBuffers;
  TrClipper* m_pClipper = nullptr;
  TrPalette* m_pPalette = nullptr;
  TrKeySpans m_Spans;
  unsigned m_nKeyedUses = 0;

private:
  HRESULT CheckUsable() const;
  HRESULT BlitFrom(TrSurface* pSrc, RECT dst, RECT src, bool bKeyed, bool bMirrorLR, bool bMirrorUD);
  ULONG m_cRef = 1;
};

class TrDirectDraw final : public IDirectDraw, public IDirectDraw2 {
public:
  HRESULT QueryInterface(REFIID riid, LPVOID* ppv) override;
  ULONG AddRef() override { return ++m_cRef; }
  ULONG Release() override;
  HRESULT CreateClipper(DWORD dwFlags, LPDIRECTDRAWCLIPPER* ppClipper, void* pUnkOuter) override;
  HRESULT CreatePalette(DWORD dwFlags, LPPALETTEENTRY pEntries, LPDIRECTDRAWPALETTE* ppPalette,
                        void* pUnkOuter) override;
  HRESULT CreateSurface(LPDDSURFACEDESC pDesc, LPDIRECTDRAWSURFACE* ppSurface, void* pUnkOuter) override;
  HRESULT EnumDisplayModes(DWORD dwFlags, LPDDSURFACEDESC pFilter, LPVOID pContext,
                           LPDDENUMMODESCALLBACK pfnCallback) override;
  HRESULT FlipToGDISurface() override;
  HRESULT GetCaps(LPDDCAPS pDriverCaps, LPDDCAPS pHelCaps) override;
  HRESULT GetDisplayMode(LPDDSURFACEDESC pDesc) override;
  HRESULT RestoreDisplayMode() override;
  HRESULT SetCooperativeLevel(HWND hWnd, DWORD dwFlags) override;
  HRESULT SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBpp, DWORD dwRefreshRate, DWORD dwFlags) override;
  HRESULT WaitForVerticalBlank(DWORD dwFlags, HANDLE hEvent) override;

private:
  ULONG m_cRef = 1;
};

// Fills a description of a surface or display mode of this size and format.
void TrFillDesc(DDSURFACEDESC* pDesc, DWORD dwWidth, DWORD dwHeight, const TrFormat& fmt);
