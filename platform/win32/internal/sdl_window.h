// Glue between the window-system stand-in and the other SDL-based stand-ins (display, sound).
// Private to platform/: include as "win32/internal/sdl_window.h".
#pragma once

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

// Called whenever a thread looks at its message queue or goes to sleep, so whatever holds back a
// picture (the display coalescing partial presents) can show it; only on the thread that owns
// the video. One hook; null removes it.
void TrSetQueueCheckHook(void (*hook)(void));
void TrRunQueueCheckHook(void);

// Makes sure SDL's video subsystem is initialised (once); FALSE with SDL's error logged otherwise.
BOOL TrEnsureSdlVideo(void);

// The display draws a fixed-size picture (800x600) scaled and letterboxed into the window. Mouse
// positions are reported in that picture's coordinates once this is set; 0,0 turns it off.
void TrSetClientLogicalSize(HWND hwnd, int width, int height);

// Desktop full screen (TRUE) or back to a normal window of the window's stored size (FALSE).
// SetWindowPos calls it too: a caption-less popup covering the screen goes full screen.
BOOL TrSetWindowFullscreen(HWND hwnd, BOOL fullscreen);
BOOL TrIsWindowFullscreen(HWND hwnd);
