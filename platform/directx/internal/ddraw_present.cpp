#include "directx/internal/ddraw_present.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "directx/ddraw_ext.h"
#include "directx/internal/ddraw_objects.h"
#include "win32/internal/Letterbox.h"
#include "win32/internal/sdl_window.h"
#include "win32/win32_ext.h"

// The primary is drawn straight into the window's own pixels (SDL's window surface): one pass
// from the primary to what the system shows, converting on the way, with no texture between.
namespace {

struct Presenter {
  SDL_Window* pWindow = nullptr;
  Uint32 nWindowId = 0;
  bool bFailed = false;               // for this window: present only into the image
  SDL_Surface* pLastOut = nullptr;    // the window surface of the last present
  void* pLastPixels = nullptr;        // and its pixels (a new surface may come at the same address)
  TrLetterbox LastBox;                // and where the picture sat in it
  int nLastDrawW = 0, nLastDrawH = 0;
  HWND hLogical = nullptr;
  SDL_Window* pForced = nullptr;
  std::vector<uint32_t> Scratch;      // the picture as XRGB8888, when it must be scaled
};

Presenter& P() {
  static Presenter s_Presenter;
  return s_Presenter;
}

void ForgetWindow() {
  Presenter& p = P();
  p.pWindow = nullptr;
  p.nWindowId = 0;
  p.bFailed = false;
  p.pLastOut = nullptr;
  p.pLastPixels = nullptr;
  p.LastBox = TrLetterbox{};
  p.nLastDrawW = p.nLastDrawH = 0;
  p.hLogical = nullptr;
}

SDL_Window* WindowFor(HWND hWnd) {
  Presenter& p = P();
  if (p.pForced) return p.pForced;
  return hWnd ? TrSdlWindowFromHwnd(hWnd) : nullptr;
}

void UseWindow(SDL_Window* pWindow) {
  Presenter& p = P();
  static bool s_bHooked = false;
  if (!s_bHooked) {
    // The window system tells us before it destroys a window, so nothing of it is kept.
    TrSetSdlWindowDestroyHook(TrPresentWindowDestroying);
    s_bHooked = true;
  }
  if (p.pWindow && SDL_GetWindowFromID(p.nWindowId) != p.pWindow) ForgetWindow();
  if (pWindow != p.pWindow) {
    ForgetWindow();
    p.pWindow = pWindow;
    p.nWindowId = SDL_GetWindowID(pWindow);
  }
}

void Palette32(const TrSurface* pPrimary, uint32_t* pPalette, const uint32_t** ppPalette) {
  *ppPalette = nullptr;
  if (pPrimary->m_Format.bpp != 8 || !pPrimary->m_pPalette) return;
  for (int i = 0; i < 256; ++i) {
    const PALETTEENTRY& e = pPrimary->m_pPalette->m_Entries[i];
    pPalette[i] = (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
  }
  *ppPalette = pPalette;
}

// Black over everything of the drawable outside the picture.
int FillBars(SDL_Surface* pOut, const TrLetterbox& box, int nDrawW, int nDrawH, SDL_Rect* pRects) {
  const Uint32 black = SDL_MapRGB(pOut->format, 0, 0, 0);
  SDL_Rect bars[4] = {{0, 0, nDrawW, box.y},
                      {0, box.y + box.h, nDrawW, nDrawH - box.y - box.h},
                      {0, box.y, box.x, box.h},
                      {box.x + box.w, box.y, nDrawW - box.x - box.w, box.h}};
  int n = 0;
  for (const SDL_Rect& r : bars)
    if (r.w > 0 && r.h > 0) {
      SDL_FillRect(pOut, &r, black);
      pRects[n++] = r;
    }
  return n;
}

}  // namespace

void TrPresent(TrSurface* pPrimary, const RECT* pRect) {
  ++TrState().nPresentCount;
  HWND hWnd = pPrimary->PresentWindow();
  SDL_Window* pWindow = WindowFor(hWnd);
  if (!pWindow) return;
  UseWindow(pWindow);
  Presenter& p = P();
  if (p.bFailed) return;
  const int w = int(pPrimary->m_dwWidth), h = int(pPrimary->m_dwHeight);
  if (w <= 0 || h <= 0) return;
  if (hWnd && hWnd != p.hLogical) {
    TrSetClientLogicalSize(hWnd, w, h);
    p.hLogical = hWnd;
  }
  SDL_Surface* pOut = SDL_GetWindowSurface(pWindow);
  if (!pOut) {
    std::fprintf(stderr, "DirectDraw: no pixels for the window (%s); presenting into the image only\n", SDL_GetError());
    p.bFailed = true;
    return;
  }
  // The window's real size, which SDL's surface may exceed (full screen without a window
  // manager): the picture is fitted into what is really on screen.
  int nDrawW = 0, nDrawH = 0;
  TrWindowDrawableSize(pWindow, &nDrawW, &nDrawH);
  nDrawW = std::min(nDrawW > 0 ? nDrawW : pOut->w, pOut->w);
  nDrawH = std::min(nDrawH > 0 ? nDrawH : pOut->h, pOut->h);
  const TrLetterbox box = TrFitLetterbox(nDrawW, nDrawH, w, h);
  if (box.w <= 0 || box.h <= 0) return;
  const bool bWhole = !pRect || pOut != p.pLastOut || pOut->pixels != p.pLastPixels || !(box == p.LastBox) ||
                      nDrawW != p.nLastDrawW || nDrawH != p.nLastDrawH;
  p.pLastOut = pOut;
  p.pLastPixels = pOut->pixels;
  p.LastBox = box;
  p.nLastDrawW = nDrawW;
  p.nLastDrawH = nDrawH;

  RECT r = bWhole ? RECT{0, 0, w, h} : *pRect;
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, w);
  r.bottom = std::min<LONG>(r.bottom, h);
  if (r.right <= r.left || r.bottom <= r.top) return;
  const int rx = int(r.left), ry = int(r.top), rw = int(r.right - r.left), rh = int(r.bottom - r.top);

  uint32_t palette[256];
  const uint32_t* pPalette = nullptr;
  Palette32(pPrimary, palette, &pPalette);

  SDL_Rect rects[5];
  int nRects = 0;
  const bool bDirect = box.w == w && box.h == h && pOut->format->format == SDL_PIXELFORMAT_RGB888;
  if (SDL_MUSTLOCK(pOut) && SDL_LockSurface(pOut) != 0) return;
  if (bDirect) {
    // One to one: each row of the primary converted into its place in the window.
    uint8_t* pBase = static_cast<uint8_t*>(pOut->pixels);
    for (int y = 0; y < rh; ++y)
      TrRowToXrgb(reinterpret_cast<uint32_t*>(pBase + size_t(box.y + ry + y) * pOut->pitch) + box.x + rx,
                  pPrimary->PixelAt(rx, ry + y), rw, pPrimary->m_Format, pPalette);
    rects[nRects++] = SDL_Rect{box.x + rx, box.y + ry, rw, rh};
  }
  if (SDL_MUSTLOCK(pOut)) SDL_UnlockSurface(pOut);
  if (!bDirect) {
    // Scaled (or a window of another format): the picture as XRGB8888, then SDL's scaler.
    p.Scratch.resize(size_t(w) * h);
    for (int y = 0; y < rh; ++y)
      TrRowToXrgb(p.Scratch.data() + size_t(ry + y) * w + rx, pPrimary->PixelAt(rx, ry + y), rw, pPrimary->m_Format,
                  pPalette);
    SDL_Surface* pSrc =
        SDL_CreateRGBSurfaceWithFormatFrom(p.Scratch.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGB888);
    if (!pSrc) return;
    SDL_Rect dst{box.x, box.y, box.w, box.h};
    if (box.w == w && box.h == h)
      SDL_BlitSurface(pSrc, nullptr, pOut, &dst);
    else
      SDL_BlitScaled(pSrc, nullptr, pOut, &dst);
    SDL_FreeSurface(pSrc);
    rects[nRects++] = SDL_Rect{box.x, box.y, box.w, box.h};
  }
  if (bWhole) nRects += FillBars(pOut, box, nDrawW, nDrawH, rects + nRects);
  SDL_UpdateWindowSurfaceRects(pWindow, rects, nRects);
}

void TrPresentSetFullScreen(HWND hWnd, bool bOn) {
  Presenter& p = P();
  if (p.pForced) {
    SDL_SetWindowFullscreen(p.pForced, bOn ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    return;
  }
  if (hWnd) TrSetWindowFullscreen(hWnd, bOn ? TRUE : FALSE);
}

void TrPresentDrop() {
  // Nothing is kept for the primary: the next one starts with a whole present.
  P().pLastOut = nullptr;
}

void TrPresentWindowDestroying(SDL_Window* pWindow) {
  Presenter& p = P();
  if (pWindow && pWindow == p.pWindow) ForgetWindow();
  if (pWindow && pWindow == p.pForced) p.pForced = nullptr;
}

void TrPresentUseWindow(SDL_Window* pWindow) {
  Presenter& p = P();
  if (p.pWindow && p.pWindow != pWindow) ForgetWindow();
  p.pForced = pWindow;
}

BOOL TrGetShownWindowPixels(uint32_t* pDest, size_t nDestPixels, int* pnWidth, int* pnHeight) {
  Presenter& p = P();
  SDL_Window* pWindow = p.pForced ? p.pForced : p.pWindow;
  if (pnWidth) *pnWidth = 0;
  if (pnHeight) *pnHeight = 0;
  if (!pWindow || SDL_GetWindowFromID(SDL_GetWindowID(pWindow)) != pWindow) return FALSE;
  int nW = 0, nH = 0;
  TrWindowDrawableSize(pWindow, &nW, &nH);
  if (nW <= 0 || nH <= 0) return FALSE;
  if (pnWidth) *pnWidth = nW;
  if (pnHeight) *pnHeight = nH;
  if (!pDest || nDestPixels < size_t(nW) * nH) return FALSE;
  // From the screen where the system can say, else from the window's own pixels.
  if (TrReadWindowFromScreen(pWindow, pDest, nW, nH)) return TRUE;
  SDL_Surface* pOut = SDL_GetWindowSurface(pWindow);
  if (!pOut) return FALSE;
  nW = std::min(nW, pOut->w);
  nH = std::min(nH, pOut->h);
  if (SDL_MUSTLOCK(pOut) && SDL_LockSurface(pOut) != 0) return FALSE;
  for (int y = 0; y < nH; ++y)
    for (int x = 0; x < nW; ++x) {
      Uint8 r = 0, g = 0, b = 0;
      const uint8_t* px = static_cast<const uint8_t*>(pOut->pixels) + size_t(y) * pOut->pitch +
                          size_t(x) * pOut->format->BytesPerPixel;
      Uint32 v = 0;
      std::memcpy(&v, px, pOut->format->BytesPerPixel);
      SDL_GetRGB(v, pOut->format, &r, &g, &b);
      pDest[size_t(y) * nW + x] = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    }
  if (SDL_MUSTLOCK(pOut)) SDL_UnlockSurface(pOut);
  return TRUE;
}
