// What the window-system stand-in offers beyond Windows: registration of the executable's
// resources (Windows links them into the file; we register them at start-up), device contexts over
// plain pixel memory for the display stand-in, and hooks for headless tests (module path, a fake
// clock, injected input, the log of message boxes and dialogs that were answered without a person).
#pragma once

#include "win32/windows.h"

// ---- Resources ----

// Raw resource data (FindResourceA & co). Type and name are compared without regard to case; a name
// or type given with MAKEINTRESOURCE(n) matches "#n". The data is not copied: it must live as
// long as the program (embedded blobs do). Registering the same type and name again replaces it.
void TrRegisterResource(const char* type, const char* name, const void* data, DWORD size);

// Accelerator table for LoadAcceleratorsA; the entries are copied.
void TrRegisterAccelerators(const char* name, const ACCEL* entries, int count);

// Menu template in the order of a menu script: an item with MF_POPUP opens a popup whose items
// follow it; the item with MF_END is the last one of its level (popup or menu bar). Separators carry
// MF_SEPARATOR and no text. Everything is copied.
struct TrMenuItemTemplate {
  UINT flags;        // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, MF_END
  UINT id;           // command id (0 for popups and separators)
  const char* text;  // "&Options\tCtrl+O"
};
void TrRegisterMenu(const char* name, const TrMenuItemTemplate* items, int count);

// Dialog template (dialog units). Everything is copied.
struct TrDialogItemTemplate {
  const char* className;  // "BUTTON" (push, check, radio, group box), "STATIC"
  DWORD style;            // BS_* with WS_TABSTOP, WS_GROUP
  int id;                 // -1 for controls that have none
  const char* text;
  short x, y, cx, cy;
};
struct TrDialogTemplate {
  DWORD style;  // DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU ...
  const char* caption;
  const char* fontName;
  WORD pointSize;
  short x, y, cx, cy;
  const TrDialogItemTemplate* items;
  int itemCount;
};
void TrRegisterDialog(const char* name, const TrDialogTemplate* dialog);

// Icon for LoadIconA; pixels are 0xAARRGGBB rows top-down, may be null (no art yet). Copied.
void TrRegisterIcon(const char* name, const DWORD* argbPixels, int width, int height);
// The same from a PNG image in memory (RGBA); FALSE when it does not decode.
BOOL TrRegisterIconPng(const char* name, const void* png, DWORD size);

// ---- Device contexts over pixel memory (surface GetDC) ----
struct TrDCPixels {
  void* bits;     // top-left pixel
  int width;
  int height;
  int pitch;      // bytes per row
  int bitsPerPixel;  // 16 or 32 (8 is refused)
  DWORD redMask, greenMask, blueMask;
};
// A device context whose GetPixel/SetPixel read and write those pixels; free with DeleteDC.
HDC TrCreateSurfaceDC(const TrDCPixels* pixels);
// The pixels behind such a device context; FALSE for any other.
BOOL TrGetSurfaceDCPixels(HDC hdc, TrDCPixels* pixels);

// ---- System fonts ----
// The file of a system font asked for by file name in Windows' single font folder, found without
// regard to case among the fonts this system's font configuration knows; the folder part of the
// name is ignored. FALSE (and an empty path) when there is none, or the path does not fit.
BOOL TrFindSystemFontFile(const char* pszFileName, char* pszPath, DWORD nSize);

// ---- Headless runs and tests ----

// Runs without a person (tests, the driver): the video and audio devices made from now on are
// ones that show and play nothing, unless the environment already names others (SDL_VIDEODRIVER,
// SDL_AUDIODRIVER). Call before the first window or sound device.
void TrPreferNullDevices(void);
// True when no person can answer: SDL's dummy video driver, no DISPLAY/WAYLAND_DISPLAY, or
// TR_HEADLESS=1. Message boxes and dialogs then take their default answer at once.
BOOL TrIsHeadless(void);
// -1: decide as above (the start); 0: force a display; 1: force headless.
void TrSetHeadless(int mode);
// The desktop size reported while headless (800x600 unless set; 0 puts that back).
void TrSetHeadlessScreenSize(int width, int height);
// Every message box and dialog answered headless is appended here, one line each:
// "MessageBox <caption>: <text> -> <answer>", "Dialog <name> -> <end code>" or
// "OpenFile <title> -> <path or cancel>".
const char* TrHeadlessLog(void);
void TrClearHeadlessLog(void);
// Answer for the next headless message box (an ID* value) or dialog (the command id of the button
// to press); 0 restores the default answer. Used once.
void TrSetHeadlessAnswer(int answer);

// File the next headless GetOpenFileNameA "chooses" (null: it is cancelled, the default). Used once.
void TrSetHeadlessFileName(const char* path);

// Replaces the path GetModuleFileNameA reports (a full file path); null restores the real one.
void TrSetModuleFileName(const char* path);

// Fake clock for timeGetTime, GetTickCount and QueryPerformanceCounter: while on, the time is the
// fake one; Sleep advances it instead of sleeping, and every read adds autoStepMs (so busy-waits end).
void TrSetFakeClock(BOOL enable, DWORD startMs, DWORD autoStepMs);
void TrAdvanceFakeClock(DWORD ms);

// Input as it would come from the keyboard and mouse, into the input queue (after posted messages).
// The key and button state seen by GetAsyncKeyState/GetKeyState follows it.
// Keys: WM_KEYDOWN/WM_KEYUP, or WM_SYSKEYDOWN/WM_SYSKEYUP with Alt held or for VK_MENU and F10.
void TrInjectKey(HWND hwnd, UINT vk, BOOL down);
// Characters as from text input: WM_CHAR for each byte of the text.
void TrInjectText(HWND hwnd, const char* text);
// WM_MOUSEMOVE, WM_[LRM]BUTTON{DOWN,UP}; client coordinates; wParam gets the MK_* flags.
void TrInjectMouse(HWND hwnd, UINT message, int x, int y);
// Any message, as is, into the input queue.
void TrInjectInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Moves pending SDL events into the message queue now (PeekMessageA also does this).
void TrPumpSdlEvents(void);

// ---- The system window behind a window (tests) ----
// An opaque token for the system window behind a top-level window, only to be compared: null for
// a bad handle, a child, or while headless with no window made yet.
const void* TrNativeWindowToken(HWND hwnd);
// Called with that token just before a window's system window is destroyed, after the display
// has let go of it. One observer; null removes it.
void TrSetNativeWindowDestroyObserver(void (*observer)(const void* token));
// Events as the system's event layer reports them, for tests of their translation. Keys go by
// the names of the physical key and of the key the layout makes of it ("Q" and "A" on a French
// layout, "Keypad Enter", "F1"); text is UTF-8; mouse buttons are 1 left, 2 middle, 3 right, at
// window pixels. FALSE for a window without a system window or a name the system does not know.
BOOL TrInjectNativeKey(HWND hwnd, const char* physicalKey, const char* layoutKey, BOOL down);
BOOL TrInjectNativeText(HWND hwnd, const char* utf8);
BOOL TrInjectNativeMouseButton(HWND hwnd, int button, BOOL down, int x, int y);

// The display draws a fixed-size picture (800x600) scaled and letterboxed into the window. Mouse
// positions are reported in that picture's coordinates once this is set; 0,0 turns it off.
void TrSetClientLogicalSize(HWND hwnd, int width, int height);
// Whether the window is in desktop full screen.
BOOL TrIsWindowFullscreen(HWND hwnd);

// Destroys every window, forgets classes, menus, accelerator tables and queued messages, and
// clears key state, focus and the quit flag: a clean window system for the next test.
void TrResetWindowSystem(void);

// ---- Palette display ----

// Set by the display stand-in: while the display is 8 bits deep, device contexts of the display
// report a 256-entry palette with 20 reserved colours, and GetSystemPaletteEntries answers from
// the fixed system palette below.
void TrSetPaletteDisplay(BOOL bPalette);
// The fixed system palette: its first ten and last ten entries are the static colours.
const PALETTEENTRY* TrSystemPalette();
