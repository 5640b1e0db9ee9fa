// Glue between the window-system stand-in and the other SDL-based stand-ins (display, sound).
// Private to platform/: include as "win32/internal/sdl_window.h".
#pragma once

#include <cstdint>

#include "win32/windows.h"

struct SDL_Window;

// The SDL window behind a top-level window; null for a bad handle or while headless with no
// window made yet.
struct SDL_Window* TrSdlWindowFromHwnd(HWND hwnd);
// The window made for an SDL window (by its SDL window id); null when none.
HWND TrHwndFromSdlWindowId(unsigned int windowId);

// Called just before a window's SDL window is destroyed (DestroyWindow, TrResetWindowSystem), so
// whatever draws into it (a renderer) can let go of it first. One hook; null removes it.
void TrSetSdlWindowDestroyHook(void (*hook)(struct SDL_Window* window));

// The size the window really has on screen, in pixels, which are also the coordinates of its
// mouse events. On X11 it is asked of the X server: without a window manager a full-screen
// request leaves the window as it was, while SDL takes it for the desktop's size.
void TrWindowDrawableSize(struct SDL_Window* window, int* width, int* height);

// The window's pixels as the screen has them (XRGB8888, width x height from its top left), for
// checks of what the player sees; FALSE where the system cannot tell (no X11).
BOOL TrReadWindowFromScreen(struct SDL_Window* window, uint32_t* pixels, int width, int height);

// Makes sure SDL's video subsystem is initialised (once); FALSE with SDL's error logged otherwise.
BOOL TrEnsureSdlVideo(void);

// Desktop full screen (TRUE) or back to a normal window of the window's stored size (FALSE).
// SetWindowPos calls it too: a caption-less popup covering the screen goes full screen.
BOOL TrSetWindowFullscreen(HWND hwnd, BOOL fullscreen);
