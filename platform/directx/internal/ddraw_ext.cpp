/*
 * Test and setup controls over the one shared display state behind TrState(), with read-back of
 * the primary's pixels. The settings take effect where other code reads them: pitch padding, for
 * instance, is read when a surface allocates its pixels, so existing surfaces keep their layout.
 * The hidden test window replaces the primary's own window as the presenter's target until it is
 * closed.
 */
#include "directx/ddraw_ext.h"
#include "win32/win32_ext.h"

#include "directx/internal/ddraw_objects.h"
#include "directx/internal/ddraw_present.h"
#include "win32/internal/sdl_window.h"

#include <SDL.h>

#include <cstdio>

namespace {
// Owned here; the presenter only borrows the pointer.
SDL_Window* g_pTestWindow = nullptr;
}  // namespace

BOOL TrDdrawOpenTestWindow(int width, int height) {
  TrDdrawCloseTestWindow();
  if (width <= 0 || height <= 0 || !TrEnsureSdlVideo()) return FALSE;
  g_pTestWindow = SDL_CreateWindow("ddraw", 0, 0, width, height, SDL_WINDOW_HIDDEN);
  if (!g_pTestWindow) {
    std::fprintf(stderr, "DirectDraw: no test window: %s\n", SDL_GetError());
    return FALSE;
  }
  TrPresentUseWindow(g_pTestWindow);
  return TRUE;
}

void TrDdrawCloseTestWindow() {
  if (!g_pTestWindow) return;
  // The presenter has to let go while the pointer is still valid, or its next present would use a
  // destroyed window.
  TrPresentWindowDestroying(g_pTestWindow);
  TrPresentUseWindow(nullptr);
  SDL_DestroyWindow(g_pTestWindow);
  g_pTestWindow = nullptr;
}

BOOL TrDdrawTestWindowIsFullScreen() {
  return g_pTestWindow && (SDL_GetWindowFlags(g_pTestWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) ? TRUE : FALSE;
}

void TrDdrawFailCall(TrDdrawCall call, HRESULT hr, int nSkip) {
  if (call < 0 || call >= TR_DDCALL_COUNT) return;
  TrDdrawState& st = TrState();
  st.hrFail[call] = hr;
  st.nFailSkip[call] = nSkip < 0 ? 0 : nSkip;
}

// Live surfaces, the primary, the cooperative level and the present count are left as they are.
void TrDdrawReset() {
  TrDdrawState& st = TrState();
  st.dwDesktopBpp = 32;
  TrSetPaletteDisplay(FALSE);
  st.b555 = false;
  st.bModeSet = false;
  st.dwModeWidth = st.dwModeHeight = st.dwModeBpp = 0;
  st.bVideoMemory = false;
  st.nPitchPadding = 0;
  for (int i = 0; i < TR_DDCALL_COUNT; ++i) {
    st.hrFail[i] = DD_OK;
    st.nFailSkip[i] = 0;
  }
}

void TrDdrawSetDesktopFormat(DWORD dwBpp, BOOL b555) {
  TrDdrawState& st = TrState();
  // Taken before the fields change, so that the old and new formats can be compared afterwards.
  TrFormat old = st.DisplayFormat();
  st.dwDesktopBpp = dwBpp == 8 || dwBpp == 16 ? dwBpp : 32;
  st.b555 = b555 != FALSE;
  TrDisplayFormatChanged(old);
}

void TrDdrawSetVideoMemory(BOOL bOn) { TrState().bVideoMemory = bOn != FALSE; }

void TrDdrawSetPitchPadding(int nBytes) { TrState().nPitchPadding = nBytes < 0 ? 0 : nBytes; }

// Only flags are set; the pixels stay allocated. A surface marked with the wrong mode can no
// longer be restored.
void TrDdrawLoseAllSurfaces(BOOL bWrongMode) {
  for (TrSurface* s : TrState().surfaces) {
    s->m_bLost = true;
    if (bWrongMode) s->m_bWrongMode = true;
  }
}

int TrDdrawLiveSurfaceCount() { return int(TrState().surfaces.size()); }

// The size is reported even when the copy is refused, so a caller can pass a null pDest first and
// then allocate width * height pixels.
BOOL TrGetPrimaryPixels(uint32_t* pDest, size_t nDestPixels, int* pnWidth, int* pnHeight) {
  TrSurface* p = TrState().pPrimary;
  if (pnWidth) *pnWidth = p ? int(p->m_dwWidth) : 0;
  if (pnHeight) *pnHeight = p ? int(p->m_dwHeight) : 0;
  if (!p || !pDest || nDestPixels < size_t(p->m_dwWidth) * p->m_dwHeight) return FALSE;
  uint32_t palette[256];
  const uint32_t* pPalette = nullptr;
  if (p->m_Format.bpp == 8 && p->m_pPalette) {
    for (int i = 0; i < 256; ++i) {
      const PALETTEENTRY& e = p->m_pPalette->m_Entries[i];
      palette[i] = (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
    }
    pPalette = palette;
  }
  for (DWORD y = 0; y < p->m_dwHeight; ++y)
    TrRowToXrgb(pDest + size_t(y) * p->m_dwWidth, p->PixelAt(0, int(y)), int(p->m_dwWidth), p->m_Format, pPalette);
  return TRUE;
}

unsigned TrDdrawPresentCount() { return TrState().nPresentCount; }

BOOL TrDdrawIsFullScreen() { return TrState().bModeSet ? TRUE : FALSE; }
