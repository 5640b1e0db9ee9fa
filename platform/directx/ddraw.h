// Stand-in for DirectDraw (the IDirectDraw2 / IDirectDrawSurface2 generation) as the engine calls it.
// Covers: DirectDrawCreate, cooperative levels, display modes (listed, set, read, restored), offscreen
// and primary surfaces with one or two attached back buffers, Lock/Unlock, Blt (copy, stretch,
// colour fill, source colour key, left-right and up-down mirroring), BltFast (source colour key),
// Flip (rotates the chain), colour keys, lost surfaces and Restore, clippers bound to a window,
// palettes (kept, not shown), surface device contexts for the GDI pixel calls, FlipToGDISurface.
// Underneath: every surface is a block of memory in the display's pixel format (RGB565 or RGB555
// at 16 bits, XRGB8888 at 32, BGR at 24); the primary is a persistent image that is shown through
// an SDL2 streaming texture after every write into it. Full screen is SDL's desktop full screen
// with the image scaled and letterboxed: SetDisplayMode/RestoreDisplayMode switch the
// presentation, never the monitor's mode. Headless (no window or no renderer) only the image is
// kept. Test hooks (lost surfaces, failures, read-back of the shown image) are in ddraw_ext.h.
// Partial: no overlays, no Z or alpha blits, no ROPs; a clipper only clips to its window's client
// area; 8-bit surfaces keep their palette but are never shown in colour.
// NOTE: Windows keeps IDirectDrawSurface2 as an interface of its own; here it extends
// IDirectDrawSurface, so one object answers both and blits take either.
#pragma once

#include "win32/windows.h"

// ---- Results ----
#define MAKE_DDHRESULT(code) ((HRESULT)(0x88760000u | (code)))
#define DD_OK S_OK
#define DDERR_GENERIC E_FAIL
#define DDERR_UNSUPPORTED E_NOTIMPL
#define DDERR_OUTOFMEMORY E_OUTOFMEMORY
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_INVALIDCAPS MAKE_DDHRESULT(100)
#define DDERR_INVALIDMODE MAKE_DDHRESULT(120)
#define DDERR_INVALIDOBJECT MAKE_DDHRESULT(130)
#define DDERR_INVALIDPIXELFORMAT MAKE_DDHRESULT(145)
#define DDERR_INVALIDRECT MAKE_DDHRESULT(150)
#define DDERR_LOCKEDSURFACES MAKE_DDHRESULT(160)
#define DDERR_NO3D MAKE_DDHRESULT(170)
#define DDERR_NOALPHAHW MAKE_DDHRESULT(180)
#define DDERR_NOCOLORCONVHW MAKE_DDHRESULT(210)
#define DDERR_NOCOOPERATIVELEVELSET MAKE_DDHRESULT(212)
#define DDERR_NOCOLORKEY MAKE_DDHRESULT(215)
#define DDERR_NOEXCLUSIVEMODE MAKE_DDHRESULT(225)
#define DDERR_NOGDI MAKE_DDHRESULT(240)
#define DDERR_NOMIRRORHW MAKE_DDHRESULT(250)
#define DDERR_NOTFOUND MAKE_DDHRESULT(255)
#define DDERR_NOOVERLAYHW MAKE_DDHRESULT(260)
#define DDERR_NORASTEROPHW MAKE_DDHRESULT(280)
#define DDERR_NOROTATIONHW MAKE_DDHRESULT(290)
#define DDERR_NOSTRETCHHW MAKE_DDHRESULT(310)
#define DDERR_NOT8BITCOLOR MAKE_DDHRESULT(320)
#define DDERR_NOTEXTUREHW MAKE_DDHRESULT(330)
#define DDERR_NOVSYNCHW MAKE_DDHRESULT(335)
#define DDERR_NOZBUFFERHW MAKE_DDHRESULT(340)
#define DDERR_OUTOFCAPS MAKE_DDHRESULT(360)
#define DDERR_OUTOFVIDEOMEMORY MAKE_DDHRESULT(380)
#define DDERR_PALETTEBUSY MAKE_DDHRESULT(387)
#define DDERR_SURFACEBUSY MAKE_DDHRESULT(430)
#define DDERR_SURFACEISOBSCURED MAKE_DDHRESULT(440)
#define DDERR_SURFACELOST MAKE_DDHRESULT(450)
#define DDERR_SURFACENOTATTACHED MAKE_DDHRESULT(460)
#define DDERR_TOOBIGHEIGHT MAKE_DDHRESULT(470)
#define DDERR_TOOBIGSIZE MAKE_DDHRESULT(480)
#define DDERR_TOOBIGWIDTH MAKE_DDHRESULT(490)
#define DDERR_VERTICALBLANKINPROGRESS MAKE_DDHRESULT(537)
#define DDERR_WASSTILLDRAWING MAKE_DDHRESULT(540)
#define DDERR_XALIGN MAKE_DDHRESULT(560)
#define DDERR_DIRECTDRAWALREADYCREATED MAKE_DDHRESULT(562)
#define DDERR_NODIRECTDRAWHW MAKE_DDHRESULT(563)
#define DDERR_PRIMARYSURFACEALREADYEXISTS MAKE_DDHRESULT(564)
#define DDERR_HWNDSUBCLASSED MAKE_DDHRESULT(570)
#define DDERR_HWNDALREADYSET MAKE_DDHRESULT(571)
#define DDERR_NOPALETTEHW MAKE_DDHRESULT(573)
#define DDERR_BLTFASTCANTCLIP MAKE_DDHRESULT(574)
#define DDERR_EXCLUSIVEMODEALREADYSET MAKE_DDHRESULT(581)
#define DDERR_NOTFLIPPABLE MAKE_DDHRESULT(582)
#define DDERR_NOTLOCKED MAKE_DDHRESULT(584)
#define DDERR_CANTCREATEDC MAKE_DDHRESULT(585)
#define DDERR_NODC MAKE_DDHRESULT(586)
#define DDERR_WRONGMODE MAKE_DDHRESULT(587)
#define DDERR_IMPLICITLYCREATED MAKE_DDHRESULT(588)
#define DDERR_DCALREADYCREATED MAKE_DDHRESULT(620)

#ifndef CLASS_E_NOAGGREGATION
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)
#endif

// ---- DirectDrawCreate drivers ----
#define DDCREATE_HARDWAREONLY ((GUID*)1)
#define DDCREATE_EMULATIONONLY ((GUID*)2)

// ---- Cooperative levels ----
#define DDSCL_FULLSCREEN 0x00000001u
#define DDSCL_ALLOWREBOOT 0x00000002u
#define DDSCL_NOWINDOWCHANGES 0x00000004u
#define DDSCL_NORMAL 0x00000008u
#define DDSCL_EXCLUSIVE 0x00000010u
#define DDSCL_ALLOWMODEX 0x00000040u

// ---- Surface description fields ----
#define DDSD_CAPS 0x00000001u
#define DDSD_HEIGHT 0x00000002u
#define DDSD_WIDTH 0x00000004u
#define DDSD_PITCH 0x00000008u
#define DDSD_BACKBUFFERCOUNT 0x00000020u
#define DDSD_CKSRCBLT 0x00010000u
#define DDSD_PIXELFORMAT 0x00001000u
#define DDSD_REFRESHRATE 0x00040000u
#define DDSD_LPSURFACE 0x00000800u

// ---- Surface capabilities ----
#define DDSCAPS_BACKBUFFER 0x00000004u
#define DDSCAPS_COMPLEX 0x00000008u
#define DDSCAPS_FLIP 0x00000010u
#define DDSCAPS_FRONTBUFFER 0x00000020u
#define DDSCAPS_OFFSCREENPLAIN 0x00000040u
#define DDSCAPS_PALETTE 0x00000100u
#define DDSCAPS_PRIMARYSURFACE 0x00000200u
#define DDSCAPS_SYSTEMMEMORY 0x00000800u
#define DDSCAPS_VIDEOMEMORY 0x00004000u
#define DDSCAPS_LOCALVIDMEM 0x10000000u

// ---- Pixel format flags ----
#define DDPF_PALETTEINDEXED8 0x00000020u
#define DDPF_RGB 0x00000040u

// ---- Lock ----
#define DDLOCK_SURFACEMEMORYPTR 0x00000000u
#define DDLOCK_WAIT 0x00000001u
#define DDLOCK_READONLY 0x00000010u
#define DDLOCK_WRITEONLY 0x00000020u
#define DDLOCK_NOSYSLOCK 0x00000800u

// ---- Blt ----
#define DDBLT_COLORFILL 0x00000400u
#define DDBLT_DDFX 0x00000800u
#define DDBLT_KEYSRC 0x00008000u
#define DDBLT_WAIT 0x01000000u
#define DDBLTFX_MIRRORLEFTRIGHT 0x00000002u
#define DDBLTFX_MIRRORUPDOWN 0x00000004u

// ---- BltFast ----
#define DDBLTFAST_NOCOLORKEY 0x00000000u
#define DDBLTFAST_SRCCOLORKEY 0x00000001u
#define DDBLTFAST_DESTCOLORKEY 0x00000002u
#define DDBLTFAST_WAIT 0x00000010u

// ---- Flip, flip status, vertical blank ----
#define DDFLIP_WAIT 0x00000001u
#define DDGFS_CANFLIP 0x00000001u
#define DDGFS_ISFLIPDONE 0x00000002u
#define DDWAITVB_BLOCKBEGIN 0x00000001u

// ---- Colour keys ----
#define DDCKEY_COLORSPACE 0x00000001u
#define DDCKEY_DESTBLT 0x00000002u
#define DDCKEY_SRCBLT 0x00000008u

// ---- Palettes ----
#define DDPCAPS_8BIT 0x00000004u
#define DDPCAPS_ALLOW256 0x00000040u

// ---- EnumDisplayModes callback results ----
#define DDENUMRET_CANCEL 0
#define DDENUMRET_OK 1

typedef struct _DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
} DDCOLORKEY, *LPDDCOLORKEY;

typedef struct _DDSCAPS {
  DWORD dwCaps;
} DDSCAPS, *LPDDSCAPS;

typedef struct _DDPIXELFORMAT {
  DWORD dwSize;  // 32
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
} DDPIXELFORMAT, *LPDDPIXELFORMAT;

// NOTE: Windows' record is 108 bytes; the surface pointer makes ours larger on 64-bit systems.
// dwSize must be sizeof(DDSURFACEDESC).
typedef struct _DDSURFACEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;  // bytes from one row to the next
  DWORD dwBackBufferCount;
  DWORD dwRefreshRate;
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  LPVOID lpSurface;  // set by Lock
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
} DDSURFACEDESC, *LPDDSURFACEDESC;

// The 364-byte capability record; only dwSize is checked, the rest describes a software device.
typedef struct _DDCAPS {
  DWORD dwSize;  // 364
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCKeyCaps;
  DWORD dwFXCaps;
  DWORD dwFXAlphaCaps;
  DWORD dwPalCaps;
  DWORD dwSVCaps;
  DWORD dwAlphaBltConstBitDepths;
  DWORD dwAlphaBltPixelBitDepths;
  DWORD dwAlphaBltSurfaceBitDepths;
  DWORD dwAlphaOverlayConstBitDepths;
  DWORD dwAlphaOverlayPixelBitDepths;
  DWORD dwAlphaOverlaySurfaceBitDepths;
  DWORD dwZBufferBitDepths;
  DWORD dwVidMemTotal;
  DWORD dwVidMemFree;
  DWORD dwReserved[74];
} DDCAPS, *LPDDCAPS;

// The 100-byte blit-effects record; the fields between the mirror flags and the fill colour are
// kept only for their size.
typedef struct _DDBLTFX {
  DWORD dwSize;  // 100
  DWORD dwDDFX;
  DWORD dwROP;
  DWORD dwDDROP;
  DWORD dwRotationAngle;
  DWORD dwReserved[15];
  DWORD dwFillColor;  // in the destination's pixel format
  DDCOLORKEY ddckDestColorkey;
  DDCOLORKEY ddckSrcColorkey;
} DDBLTFX, *LPDDBLTFX;

static_assert(sizeof(DDPIXELFORMAT) == 32, "DDPIXELFORMAT");
static_assert(sizeof(DDCAPS) == 364, "DDCAPS");
static_assert(sizeof(DDBLTFX) == 100, "DDBLTFX");

struct IDirectDraw;
struct IDirectDraw2;
struct IDirectDrawSurface;
struct IDirectDrawSurface2;
struct IDirectDrawClipper;
struct IDirectDrawPalette;
typedef IDirectDraw* LPDIRECTDRAW;
typedef IDirectDraw2* LPDIRECTDRAW2;
typedef IDirectDrawSurface* LPDIRECTDRAWSURFACE;
typedef IDirectDrawSurface2* LPDIRECTDRAWSURFACE2;
typedef IDirectDrawClipper* LPDIRECTDRAWCLIPPER;
typedef IDirectDrawPalette* LPDIRECTDRAWPALETTE;

typedef HRESULT (*LPDDENUMMODESCALLBACK)(LPDDSURFACEDESC pDesc, LPVOID pContext);

extern const IID IID_IDirectDraw;
extern const IID IID_IDirectDraw2;
extern const IID IID_IDirectDrawSurface;
extern const IID IID_IDirectDrawSurface2;

// The object DirectDrawCreate makes; it only hands out IDirectDraw2.
struct IDirectDraw {
  virtual HRESULT QueryInterface(REFIID riid, LPVOID* ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

protected:
  ~IDirectDraw() = default;
};

struct IDirectDraw2 {
  virtual HRESULT QueryInterface(REFIID riid, LPVOID* ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT CreateClipper(DWORD dwFlags, LPDIRECTDRAWCLIPPER* ppClipper, void* pUnkOuter) = 0;
  // Needs 256 entries with DDPCAPS_8BIT.
  virtual HRESULT CreatePalette(DWORD dwFlags, LPPALETTEENTRY pEntries, LPDIRECTDRAWPALETTE* ppPalette,
                                void* pUnkOuter) = 0;
  virtual HRESULT CreateSurface(LPDDSURFACEDESC pDesc, LPDIRECTDRAWSURFACE* ppSurface, void* pUnkOuter) = 0;
  virtual HRESULT EnumDisplayModes(DWORD dwFlags, LPDDSURFACEDESC pFilter, LPVOID pContext,
                                   LPDDENUMMODESCALLBACK pfnCallback) = 0;
  // Brings the first surface of the flip chain to the front so that system windows show over a
  // full-screen display.
  virtual HRESULT FlipToGDISurface() = 0;
  virtual HRESULT GetCaps(LPDDCAPS pDriverCaps, LPDDCAPS pHelCaps) = 0;
  virtual HRESULT GetDisplayMode(LPDDSURFACEDESC pDesc) = 0;
  virtual HRESULT RestoreDisplayMode() = 0;
  virtual HRESULT SetCooperativeLevel(HWND hWnd, DWORD dwFlags) = 0;
  virtual HRESULT SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBpp, DWORD dwRefreshRate,
                                 DWORD dwFlags) = 0;
  virtual HRESULT WaitForVerticalBlank(DWORD dwFlags, HANDLE hEvent) = 0;

protected:
  ~IDirectDraw2() = default;
};

struct IDirectDrawSurface {
  virtual HRESULT QueryInterface(REFIID riid, LPVOID* ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // Null rectangles mean the whole surface. Equal sizes copy, other sizes stretch.
  virtual HRESULT Blt(LPRECT pDestRect, LPDIRECTDRAWSURFACE pSrc, LPRECT pSrcRect, DWORD dwFlags,
                      LPDDBLTFX pFx) = 0;
  // No clipping: rectangles reaching outside either surface give DDERR_INVALIDRECT.
  virtual HRESULT BltFast(DWORD dwX, DWORD dwY, LPDIRECTDRAWSURFACE pSrc, LPRECT pSrcRect, DWORD dwTrans) = 0;
  virtual HRESULT Flip(LPDIRECTDRAWSURFACE pTarget, DWORD dwFlags) = 0;
  virtual HRESULT GetAttachedSurface(LPDDSCAPS pCaps, LPDIRECTDRAWSURFACE* ppAttached) = 0;
  virtual HRESULT GetCaps(LPDDSCAPS pCaps) = 0;
  virtual HRESULT GetDC(HDC* phDC) = 0;
  virtual HRESULT GetFlipStatus(DWORD dwFlags) = 0;
  virtual HRESULT GetSurfaceDesc(LPDDSURFACEDESC pDesc) = 0;
  virtual HRESULT IsLost() = 0;
  // lpSurface points at the rectangle's top-left pixel (the surface's for a null rectangle).
  virtual HRESULT Lock(LPRECT pRect, LPDDSURFACEDESC pDesc, DWORD dwFlags, HANDLE hEvent) = 0;
  virtual HRESULT ReleaseDC(HDC hDC) = 0;
  virtual HRESULT Restore() = 0;
  virtual HRESULT SetClipper(LPDIRECTDRAWCLIPPER pClipper) = 0;
  virtual HRESULT SetColorKey(DWORD dwFlags, LPDDCOLORKEY pKey) = 0;
  virtual HRESULT SetPalette(LPDIRECTDRAWPALETTE pPalette) = 0;
  virtual HRESULT Unlock(LPVOID pRect) = 0;

protected:
  ~IDirectDrawSurface() = default;
};

struct IDirectDrawSurface2 : IDirectDrawSurface {
protected:
  ~IDirectDrawSurface2() = default;
};

struct IDirectDrawClipper {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT SetHWnd(DWORD dwFlags, HWND hWnd) = 0;

protected:
  ~IDirectDrawClipper() = default;
};

struct IDirectDrawPalette {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT SetEntries(DWORD dwFlags, DWORD dwStart, DWORD dwCount, LPPALETTEENTRY pEntries) = 0;

protected:
  ~IDirectDrawPalette() = default;
};

// pGuid: null for the default driver or DDCREATE_EMULATIONONLY (both give the software device);
// pUnkOuter must be null.
HRESULT DirectDrawCreate(GUID* pGuid, LPDIRECTDRAW* ppDD, void* pUnkOuter);
