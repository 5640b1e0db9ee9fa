#include "directx/internal/ddraw_present.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "directx/internal/ddraw_objects.h"
#include "win32/internal/sdl_window.h"

namespace {

struct Presenter {
  SDL_Window* pWindow = nullptr;
  Uint32 nWindowId = 0;
  SDL_Renderer* pRenderer = nullptr;
  bool bOwnRenderer = false;
  bool bRendererFailed = false;  // for this window: present only into the image
  SDL_Texture* pTexture = nullptr;
  int nTexWidth = 0, nTexHeight = 0;
  HWND hLogical = nullptr;
  SDL_Window* pForced = nullptr;
  Uint64 nLastShown = 0;  // SDL ticks of the last picture put on the window
  bool bPending = false;  // the texture holds writes the window does not show yet
};

Presenter& P() {
  static Presenter s_Presenter;
  return s_Presenter;
}

// Partial writes closer than this to the last picture shown wait for the next one.
const Uint64 kPartialGapMs = 4;

void ShowTexture() {
  Presenter& p = P();
  // Only a letterboxed picture leaves bars to clear.
  int nOutW = 0, nOutH = 0;
  if (SDL_GetRendererOutputSize(p.pRenderer, &nOutW, &nOutH) != 0 || nOutW != p.nTexWidth || nOutH != p.nTexHeight) {
    SDL_SetRenderDrawColor(p.pRenderer, 0, 0, 0, 255);
    SDL_RenderClear(p.pRenderer);
  }
  SDL_RenderCopy(p.pRenderer, p.pTexture, nullptr, nullptr);
  SDL_RenderPresent(p.pRenderer);
  p.nLastShown = SDL_GetTicks64();
  p.bPending = false;
}

void DropTexture() {
  Presenter& p = P();
  if (p.pTexture) SDL_DestroyTexture(p.pTexture);
  p.pTexture = nullptr;
  p.nTexWidth = p.nTexHeight = 0;
}

void ForgetWindow(bool bWindowAlive) {
  Presenter& p = P();
  if (bWindowAlive) {
    DropTexture();
    if (p.pRenderer && p.bOwnRenderer) SDL_DestroyRenderer(p.pRenderer);
  }
  // NOTE: a window destroyed behind our back takes its renderer's memory with it only in later
  // SDL versions; we can no longer touch either, so both are forgotten.
  p.pTexture = nullptr;
  p.nTexWidth = p.nTexHeight = 0;
  p.pRenderer = nullptr;
  p.bOwnRenderer = false;
  p.bRendererFailed = false;
  p.pWindow = nullptr;
  p.nWindowId = 0;
  p.hLogical = nullptr;
  p.bPending = false;
}

SDL_Window* WindowFor(HWND hWnd) {
  Presenter& p = P();
  if (p.pForced) return p.pForced;
  return hWnd ? TrSdlWindowFromHwnd(hWnd) : nullptr;
}

bool UseWindow(SDL_Window* pWindow) {
  Presenter& p = P();
  static bool s_bHooked = false;
  if (!s_bHooked) {
    // The window system tells us before it destroys a window, so the renderer goes first.
    TrSetSdlWindowDestroyHook(TrPresentWindowDestroying);
    TrSetQueueCheckHook(TrPresentFlush);
    s_bHooked = true;
  }
  if (p.pWindow && SDL_GetWindowFromID(p.nWindowId) != p.pWindow) ForgetWindow(false);
  if (pWindow != p.pWindow) {
    if (p.pWindow) ForgetWindow(true);
    p.pWindow = pWindow;
    p.nWindowId = SDL_GetWindowID(pWindow);
  }
  if (p.pRenderer || p.bRendererFailed) return p.pRenderer != nullptr;
  p.pRenderer = SDL_GetRenderer(pWindow);
  if (!p.pRenderer) {
    p.pRenderer = SDL_CreateRenderer(pWindow, -1, 0);
    p.bOwnRenderer = p.pRenderer != nullptr;
  }
  if (!p.pRenderer) {
    std::fprintf(stderr, "DirectDraw: no renderer for the window (%s); presenting into the image only\n", SDL_GetError());
    p.bRendererFailed = true;
    return false;
  }
  return true;
}

}  // namespace

void TrPresent(TrSurface* pPrimary, const RECT* pRect) {
  ++TrState().nPresentCount;
  HWND hWnd = pPrimary->PresentWindow();
  SDL_Window* pWindow = WindowFor(hWnd);
  if (!pWindow || !UseWindow(pWindow)) return;
  Presenter& p = P();
  const int w = int(pPrimary->m_dwWidth), h = int(pPrimary->m_dwHeight);
  if (!p.pTexture || p.nTexWidth != w || p.nTexHeight != h) {
    DropTexture();
    p.pTexture = SDL_CreateTexture(p.pRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!p.pTexture) {
      std::fprintf(stderr, "DirectDraw: SDL_CreateTexture failed: %s\n", SDL_GetError());
      return;
    }
    p.nTexWidth = w;
    p.nTexHeight = h;
    SDL_RenderSetLogicalSize(p.pRenderer, w, h);
    pRect = nullptr;  // a new texture needs the whole picture
  }
  if (hWnd && hWnd != p.hLogical) {
    TrSetClientLogicalSize(hWnd, w, h);
    p.hLogical = hWnd;
  }
  RECT r = pRect ? *pRect : RECT{0, 0, w, h};
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, w);
  r.bottom = std::min<LONG>(r.bottom, h);
  if (r.right > r.left && r.bottom > r.top) {
    SDL_Rect area = {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
    void* pPixels = nullptr;
    int nPitch = 0;
    if (SDL_LockTexture(p.pTexture, &area, &pPixels, &nPitch) == 0) {
      uint32_t palette[256];
      const uint32_t* pPalette = nullptr;
      if (pPrimary->m_Format.bpp == 8 && pPrimary->m_pPalette) {
        for (int i = 0; i < 256; ++i) {
          const PALETTEENTRY& e = pPrimary->m_pPalette->m_Entries[i];
          palette[i] = (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
        }
        pPalette = palette;
      }
      for (int y = 0; y < area.h; ++y)
        TrRowToXrgb(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pPixels) + y * nPitch),
                    pPrimary->PixelAt(area.x, area.y + y), area.w, pPrimary->m_Format, pPalette);
      SDL_UnlockTexture(p.pTexture);
    }
  }
  if (pRect && SDL_GetTicks64() - p.nLastShown < kPartialGapMs) {
    p.bPending = true;
    return;
  }
  ShowTexture();
}

void TrPresentFlush() {
  Presenter& p = P();
  if (p.bPending && p.pRenderer && p.pTexture) ShowTexture();
}

void TrPresentSetFullScreen(HWND hWnd, bool bOn) {
  Presenter& p = P();
  if (p.pForced) {
    SDL_SetWindowFullscreen(p.pForced, bOn ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    return;
  }
  if (hWnd) TrSetWindowFullscreen(hWnd, bOn ? TRUE : FALSE);
}

void TrPresentDrop() { DropTexture(); }

void TrPresentWindowDestroying(SDL_Window* pWindow) {
  Presenter& p = P();
  if (pWindow && pWindow == p.pWindow) ForgetWindow(true);
  if (pWindow && pWindow == p.pForced) p.pForced = nullptr;
}

void TrPresentUseWindow(SDL_Window* pWindow) {
  Presenter& p = P();
  if (p.pWindow && p.pWindow != pWindow) ForgetWindow(SDL_GetWindowFromID(p.nWindowId) == p.pWindow);
  p.pForced = pWindow;
}
