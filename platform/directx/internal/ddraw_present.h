// Showing the primary surface in the SDL window. Private to platform/.
#pragma once

#include "win32/windows.h"

class TrSurface;
struct SDL_Window;

// Pushes a rectangle of the primary (its own coordinates; null for all) to the window.
void TrPresent(TrSurface* pPrimary, const RECT* pRect);
// Full-screen presentation on or off for the window; the monitor's mode never changes.
void TrPresentSetFullScreen(HWND hWnd, bool bOn);
// The primary went away: the texture is dropped (the renderer stays with its window).
void TrPresentDrop();
// The window system calls this before it destroys an SDL window: SDL 2 wants a window's renderer
// destroyed first.
void TrPresentWindowDestroying(SDL_Window* pWindow);
// Benchmarks and tests without a window system: present into this window instead of the
// primary's own (null to stop).
void TrPresentUseWindow(SDL_Window* pWindow);
