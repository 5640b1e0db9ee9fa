// What the DirectDraw stand-in offers beyond Windows: hooks for headless tests and for the
// end-to-end driver (lost surfaces, injected failures, the desktop's format, read-back of the image
// the player sees).
#pragma once

#include <cstdint>

#include "directx/ddraw.h"

// Calls whose next result can be forced.
enum TrDdrawCall {
  TR_DDCALL_DIRECTDRAWCREATE,
  TR_DDCALL_QUERYINTERFACE,  // IDirectDraw::QueryInterface
  TR_DDCALL_SETCOOPERATIVELEVEL,
  TR_DDCALL_SETDISPLAYMODE,
  TR_DDCALL_GETDISPLAYMODE,
  TR_DDCALL_CREATESURFACE,
  TR_DDCALL_GETATTACHEDSURFACE,
  TR_DDCALL_COUNT
};

// After nSkip successful calls, the next call of that kind answers hr (once).
void TrDdrawFailCall(TrDdrawCall call, HRESULT hr, int nSkip);
// Puts back the start state: 32-bit desktop, no display mode, no forced failures, every surface in
// system memory, no pitch padding. Live surfaces stay as they are.
void TrDdrawReset();

// The desktop's depth (8, 16 or 32; 8 is palettised) and, for 16 bits (desktop and display modes), 5-5-5 instead of 5-6-5.
void TrDdrawSetDesktopFormat(DWORD dwBpp, BOOL b555);
// When on, surfaces not asked for in system memory report DDSCAPS_VIDEOMEMORY, so that the
// engine keeps system-memory copies of them.
void TrDdrawSetVideoMemory(BOOL bOn);
// Extra bytes at the end of every row of surfaces made from now on (pitch above row bytes).
void TrDdrawSetPitchPadding(int nBytes);

// Every live surface becomes lost, as when another program takes the display; with bWrongMode
// their Restore answers DDERR_WRONGMODE, as after a mode change.
void TrDdrawLoseAllSurfaces(BOOL bWrongMode);
int TrDdrawLiveSurfaceCount();

// The image the player sees (the primary surface's current front), as XRGB8888 rows of
// width x height. FALSE when there is no primary or the buffer is too small; with pnWidth and
// pnHeight set to the size it needs.
BOOL TrGetPrimaryPixels(uint32_t* pDest, size_t nDestPixels, int* pnWidth, int* pnHeight);
// How many times the primary was pushed to the window (or would have been, headless).
unsigned TrDdrawPresentCount();
// TRUE while full-screen presentation is on (a display mode is set).
BOOL TrDdrawIsFullScreen();

// What the window the primary is shown in displays, as XRGB8888 rows of its real size: read from
// the screen where the system allows it (X11), else what was last presented into it. FALSE when
// there is no such window or the buffer is too small; pnWidth and pnHeight get the size it needs.
BOOL TrGetShownWindowPixels(uint32_t* pDest, size_t nDestPixels, int* pnWidth, int* pnHeight);

// Benchmarks and tests without a window system: a hidden system window of that size that the
// primary is shown in instead of its own window (FALSE when none can be made). Closing it puts
// presentation back on the primary's window.
BOOL TrDdrawOpenTestWindow(int width, int height);
void TrDdrawCloseTestWindow();
// Whether that window is in desktop full screen now.
BOOL TrDdrawTestWindowIsFullScreen();
