// Window classes and windows on SDL2: creation with Windows' message sequence, geometry, showing,
// activation, DefWindowProcA, painting state, the cursor and the system metrics.
#include "win32/internal/WindowSystem.h"
#include "win32/internal/ResourceStore.h"
#include "win32/internal/sdl_window.h"
#include "win32/win32_ext.h"

#include "win32/internal/Letterbox.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace trwin {

namespace {

// A registered class. The name lives in its own string because RegisterClassA clears the name
// pointer inside wc, which belongs to the caller.
struct WindowClass {
  std::string name;
  WNDCLASSA wc{};
};

// Held while g_classes is searched or changed, and released before any window procedure runs,
// since a procedure may register classes itself.
std::mutex g_classMutex;
std::vector<WindowClass> g_classes;

// The handle table is built on the first call, so it does not depend on the order in which static
// objects are set up.
HandleTable<Window>& Windows() {
  static HandleTable<Window> table(0x10);
  return table;
}

// Guards activation, focus, capture, mouse and cursor state below. It is not recursive, so it must
// be released before a message is sent: window procedures call back into SetFocus, GetFocus and
// the like, which lock it again.
std::mutex g_stateMutex;
HWND g_active = nullptr;
HWND g_focus = nullptr;
HWND g_capture = nullptr;
// Kept apart from g_active so that WM_ACTIVATEAPP goes out when the application gains or loses
// activation, not when activation moves between its own windows.
bool g_appActive = false;
HWND g_mouseWindow = nullptr;
POINT g_mouseClient{0, 0};
// Display counter of ShowCursor. The cursor is visible while it is 0 or more.
int g_cursorCount = 0;
HCURSOR g_cursor = nullptr;

// The hook and the observer both run just before SDL_DestroyWindow, while the pointer they receive
// is still a live window. Either may be null.
void (*g_destroyHook)(SDL_Window*) = nullptr;
void (*g_destroyObserver)(const void*) = nullptr;

void DestroySdlWindow(Window& w) {
  if (!w.sdl) return;
  SDL_Window* sdl = w.sdl;
  // Cleared before the callbacks, so code they reach finds no SDL window here and a second call
  // returns at once.
  w.sdl = nullptr;
  if (g_destroyHook) g_destroyHook(sdl);
  if (g_destroyObserver) g_destroyObserver(sdl);
  SDL_DestroyWindow(sdl);
}

// Startup is tried once. A failure is remembered too, and later calls to TrEnsureSdlVideo report
// it again without retrying.
bool g_videoTried = false;
bool g_videoOk = false;
std::atomic<DWORD> g_videoThread{0};

HCURSOR const kArrow = (HCURSOR)(ULONG_PTR)0x70000000;  // system cursors: base + id

bool IsTopLevel(const Window& w) { return !(w.style & WS_CHILD); }

LRESULT Send(HWND h, UINT m, WPARAM wp, LPARAM lp) { return SendMessageA(h, m, wp, lp); }

// Reports the client size and the client origin, not the outer rectangle. The flag it sets stops
// ShowWindow from sending the pair again on first show.
void SendSizeMove(Window& w) {
  RECT c;
  ClientRectOf(w, &c);
  POINT o = ClientOrigin(w);
  Send(w.handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
  Send(w.handle, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
  w.sentSizeMove = true;
}

// Decides whether a window should be shown as SDL desktop fullscreen: a popup with neither a full
// caption nor a sizing frame that covers the whole screen. On an 800 by 600 screen {0,0,800,600}
// qualifies and {0,0,799,600} does not. WS_CAPTION is made of two bits, so the whole mask is
// compared; a plain WS_BORDER popup is not taken for a captioned one.
bool CoversScreen(const Window& w) {
  int sw, sh;
  ScreenSize(&sw, &sh);
  return (w.style & WS_POPUP) && (w.style & WS_CAPTION) != WS_CAPTION && !(w.style & WS_THICKFRAME) &&
         w.rect.left <= 0 && w.rect.top <= 0 && w.rect.right >= sw && w.rect.bottom >= sh;
}

// Brings the SDL window in line with the stored style and rectangle.
void ApplyToSdl(Window& w) {
  if (!w.sdl) return;
  bool full = CoversScreen(w);
  // SDL is asked to switch only on a change of state, so an ordinary move or resize does not
  // trigger a mode switch.
  if (full != w.fullscreen) {
    if (SDL_SetWindowFullscreen(w.sdl, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
      Log("SDL_SetWindowFullscreen: %s", SDL_GetError());
    w.fullscreen = full;
  }
  // Border, size and position are left alone in fullscreen, where the window fills the desktop.
  // SDL measures the area inside the frame, so it is given the client size and origin. An empty
  // client area is skipped and SDL keeps its last size.
  if (!full) {
    SDL_SetWindowBordered(w.sdl, (w.style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
    RECT c;
    ClientRectOf(w, &c);
    if (c.right > 0 && c.bottom > 0) SDL_SetWindowSize(w.sdl, c.right, c.bottom);
    POINT o = ClientOrigin(w);
    SDL_SetWindowPosition(w.sdl, o.x, o.y);
  }
  SDL_SetWindowAlwaysOnTop(w.sdl, (w.exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
}

std::mutex g_iconMutex;
// The position in this list is the handle minus kIconBase. Names are appended and not removed, so
// handles already given out keep their meaning.
std::vector<std::string> g_iconKeys;  // registered icons by handle order
constexpr ULONG_PTR kIconBase = 0x72000000;

// Turns the icon handle back into a registered name, looks up its pixels and gives them to SDL. A
// window without an icon, or with an unknown handle, keeps the default.
void SetSdlIcon(Window& w) {
  if (!w.sdl || !w.icon) return;
  std::string key;
  {
    std::lock_guard<std::mutex> lock(g_iconMutex);
    // The subtraction wraps for handles below the base, which is why the next line tests the base
    // as well. Handles of system icons from LoadIconA start at 0x71000000 and are turned away
    // here.
    ULONG_PTR i = (ULONG_PTR)w.icon - kIconBase;
    if ((ULONG_PTR)w.icon < kIconBase || i >= g_iconKeys.size()) return;
    // Copied out so that the lookup below runs without the lock.
    key = g_iconKeys[i];
  }
  IconData icon;
  std::string found;
  if (!FindIcon(key.c_str(), &found, &icon) || icon.argb.empty()) return;
  // The surface borrows the pixels of icon.argb, so icon must outlive it. SDL_SetWindowIcon makes
  // its own copy, which allows the surface to be freed straight afterwards.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon.argb.data(), icon.width, icon.height, 32, icon.width * 4,
                                                      SDL_PIXELFORMAT_ARGB8888);
  if (!s) return;
  SDL_SetWindowIcon(w.sdl, s);
  SDL_FreeSurface(s);
}

}  // namespace

// Gives null for a null, unknown or destroyed handle. A window still being destroyed is found,
// because WM_DESTROY and WM_NCDESTROY have to reach it. The shared pointer keeps the structure
// alive for a caller even if a message handler destroys the window meanwhile, so callers that send
// messages look the handle up again afterwards.
std::shared_ptr<Window> FindWnd(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto w = Windows().Get((uintptr_t)hwnd);
  return w && !w->destroyed ? w : nullptr;
}

// Takes a snapshot, so callers may change or destroy windows while walking it. Sorting by handle
// gives a fixed order.
std::vector<std::shared_ptr<Window>> AllWindows() {
  std::vector<std::shared_ptr<Window>> out;
  Windows().ForEach([&](uintptr_t, const std::shared_ptr<Window>& w) {
    if (!w->destroyed) out.push_back(w);
  });
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return (uintptr_t)a->handle < (uintptr_t)b->handle; });
  return out;
}

// Computes how far the client area lies inside the outer rectangle. One border width is chosen and
// the first match wins: WS_THICKFRAME beats a caption, and a caption beats WS_BORDER. A captioned,
// fixed-size top-level window with a menu has kFixedFrame at the sides and kFixedFrame +
// kCaptionHeight + kMenuHeight at the top. Child windows get no menu height, since their menu
// argument is an id.
void FrameInsets(DWORD style, DWORD exStyle, bool hasMenu, RECT* in) {
  int b = 0;
  if (style & WS_THICKFRAME)
    b = kSizeFrame;
  else if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    b = kFixedFrame;
  else if (style & WS_BORDER)
    b = kBorder;
  in->left = in->right = in->bottom = b;
  in->top = b + ((style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0) +
            (hasMenu && !(style & WS_CHILD) ? kMenuHeight : 0);
}

// The result starts at 0,0, so right and bottom are the width and height. A window smaller than
// its frame gives 0, not a negative size.
void ClientRectOf(const Window& w, RECT* c) {
  RECT in;
  FrameInsets(w.style, w.exStyle, w.menu != nullptr, &in);
  c->left = c->top = 0;
  c->right = std::max<LONG>(0, (w.rect.right - w.rect.left) - in.left - in.right);
  c->bottom = std::max<LONG>(0, (w.rect.bottom - w.rect.top) - in.top - in.bottom);
}

// Screen position of the client area's top left corner. The rectangle of a window with a live
// parent counts from that parent's client area, so the origins add up through the ancestors: a
// frameless child at (10,20) in a parent whose client origin is (100,50) gives (110,70).
POINT ClientOrigin(const Window& w) {
  RECT in;
  FrameInsets(w.style, w.exStyle, w.menu != nullptr, &in);
  POINT p{w.rect.left + in.left, w.rect.top + in.top};
  if (w.parent) {
    if (auto parent = FindWnd(w.parent)) {
      POINT po = ClientOrigin(*parent);
      p.x += po.x;
      p.y += po.y;
    }
  }
  return p;
}

int g_headlessScreenW = 800, g_headlessScreenH = 600;  // the desktop when there is none

void ScreenSize(int* width, int* height) {
  *width = g_headlessScreenW;
  *height = g_headlessScreenH;
  // The fallback size is already stored, so headless runs, failed video and a failed mode query
  // all return a usable size. This call may start SDL video.
  if (TrIsHeadless() || !TrEnsureSdlVideo()) return;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
    *width = mode.w;
    *height = mode.h;
  }
}

// True on the thread that started SDL video, and false until video has started.
bool OnVideoThread() { return g_videoOk && g_videoThread == GetCurrentThreadId(); }

HWND ActiveWindow() {
  std::lock_guard<std::mutex> lock(g_stateMutex);
  return g_active;
}

// Makes a top-level window active and sends the messages in Windows' order: the old window is
// deactivated first, then the application is activated if it was not, then the new window. Child
// windows and dead handles are ignored, and so is a window that is already active.
void ActivateWindow(HWND hwnd) {
  auto w = FindWnd(hwnd);
  if (!w || !IsTopLevel(*w)) return;
  HWND previous;
  bool wasActive;
  {
    std::lock_guard<std::mutex> lock(g_stateMutex);
    previous = g_active;
    wasActive = g_appActive;
    if (previous == hwnd && wasActive) return;
    // Stored before any message goes out, so a handler that asks for the active window sees the
    // new one, and a nested call for the same window returns early.
    g_active = hwnd;
    g_appActive = true;
  }
  // The previous window is looked up again because it may have been destroyed since it became
  // active.
  if (previous && previous != hwnd && FindWnd(previous)) {
    Send(previous, WM_NCACTIVATE, FALSE, 0);
    Send(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), (LPARAM)hwnd);
  }
  if (!wasActive) Send(hwnd, WM_ACTIVATEAPP, TRUE, 0);
  Send(hwnd, WM_NCACTIVATE, TRUE, 0);
  Send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), (LPARAM)previous);
}

// Takes activation and focus away from the application. The state is cleared before the messages,
// so a second call during them does nothing. The old handles are kept in locals, as they are
// needed for addressing the messages.
void DeactivateApp() {
  HWND previous, focus;
  {
    std::lock_guard<std::mutex> lock(g_stateMutex);
    if (!g_appActive) return;
    previous = g_active;
    focus = g_focus;
    g_appActive = false;
    g_active = nullptr;
    g_focus = nullptr;
  }
  ClearKeyState();
  if (previous && FindWnd(previous)) {
    Send(previous, WM_NCACTIVATE, FALSE, 0);
    Send(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
    Send(previous, WM_ACTIVATEAPP, FALSE, 0);
  }
  if (focus && FindWnd(focus)) Send(focus, WM_KILLFOCUS, 0, 0);
}

// The same letterbox the display presents into, from the window's real size.
void WindowToClient(const Window& w, int x, int y, int* cx, int* cy) {
  *cx = x;
  *cy = y;
  // Without a logical size the client area and the SDL window share one coordinate system, and the
  // values already stored pass through unchanged.
  if (w.logicalW <= 0 || w.logicalH <= 0 || !w.sdl) return;
  int ww = 0, wh = 0;
  TrWindowDrawableSize(w.sdl, &ww, &wh);
  if (ww <= 0 || wh <= 0) return;
  TrLetterboxToPicture(TrFitLetterbox(ww, wh, w.logicalW, w.logicalH), w.logicalW, w.logicalH, x, y, cx, cy);
}

// The inverse of WindowToClient, with the same conditions for passing values through. The two must
// stay in step, or SetCursorPos would place the pointer somewhere other than where GetCursorPos
// reports it.
void ClientToWindow(const Window& w, int cx, int cy, int* x, int* y) {
  *x = cx;
  *y = cy;
  if (w.logicalW <= 0 || w.logicalH <= 0 || !w.sdl) return;
  int ww = 0, wh = 0;
  TrWindowDrawableSize(w.sdl, &ww, &wh);
  if (ww <= 0 || wh <= 0) return;
  TrLetterboxFromPicture(TrFitLetterbox(ww, wh, w.logicalW, w.logicalH), w.logicalW, w.logicalH, cx, cy, x, y);
}

// Remembers the last mouse position in client coordinates. GetCursorPos falls back on it when
// SDL's mouse focus is elsewhere.
void NoteMouse(HWND hwnd, int x, int y) {
  std::lock_guard<std::mutex> lock(g_stateMutex);
  g_mouseWindow = hwnd;
  g_mouseClient = {x, y};
}

// Makes a window without a registered class, an SDL window or any creation messages, and the
// caller passes the procedure directly. The handle is added to the parent's child list if the
// parent is alive, so it is destroyed along with the parent.
HWND CreateInternalWindow(const char* className, WNDPROC proc, DWORD style, HWND parent, int id, const char* text,
                          const RECT& rect) {
  auto w = std::make_shared<Window>();
  w->className = className;
  w->proc = proc;
  w->style = style;
  w->parent = parent;
  w->id = id;
  w->text = text ? text : "";
  w->rect = rect;
  w->ownerThread = GetCurrentThreadId();
  w->visible = (style & WS_VISIBLE) != 0;
  w->handle = (HWND)Windows().Add(w);
  if (auto p = FindWnd(parent)) p->children.push_back(w->handle);
  return w->handle;
}

// Destroys a window and its children in Windows' order: WM_DESTROY goes to the parent before the
// children, and WM_NCDESTROY to the parent after they are gone.
void DestroyWindowTree(HWND hwnd) {
  auto w = FindWnd(hwnd);
  if (!w || w->destroying) return;
  // Set before the first message, so a DestroyWindow call from inside a handler returns here and
  // does not start the teardown again.
  w->destroying = true;
  if (ActiveWindow() == hwnd) DeactivateApp();
  {
    // The window lets go of focus, capture and the mouse before WM_DESTROY, so its handler no
    // longer sees itself as their holder.
    std::lock_guard<std::mutex> lock(g_stateMutex);
    if (g_focus == hwnd) g_focus = nullptr;
    if (g_capture == hwnd) g_capture = nullptr;
    if (g_mouseWindow == hwnd) g_mouseWindow = nullptr;
  }
  Send(hwnd, WM_DESTROY, 0, 0);
  // A copy is needed, because each destroyed child removes itself from the parent's list further
  // down.
  std::vector<HWND> children = w->children;
  for (HWND c : children) DestroyWindowTree(c);
  Send(hwnd, WM_NCDESTROY, 0, 0);
  // From here on FindWnd hides the window, so this must come after WM_NCDESTROY or that message
  // would have no target.
  w->destroyed = true;
  DestroySdlWindow(*w);
  if (auto p = Windows().Get((uintptr_t)w->parent)) {
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
  }
  Windows().Remove((uintptr_t)hwnd);
}

// Drops windows, classes and input state without sending messages, so window procedures get no
// chance to clean up. SDL windows still go through the destroy hook and observer. SDL video stays
// started, and icon handles stay registered.
void ResetWindowTables() {
  for (auto& w : AllWindows()) {
    w->destroyed = true;
    DestroySdlWindow(*w);
  }
  Windows().Clear();
  {
    std::lock_guard<std::mutex> lock(g_classMutex);
    g_classes.clear();
  }
  std::lock_guard<std::mutex> lock(g_stateMutex);
  g_active = g_focus = g_capture = g_mouseWindow = nullptr;
  g_appActive = false;
  g_mouseClient = {0, 0};
  g_cursorCount = 0;
  g_cursor = nullptr;
}

}  // namespace trwin

using namespace trwin;

// ---- SDL glue ----

BOOL TrEnsureSdlVideo(void) {
  // Callers that arrive during the first attempt wait for its result.
  static std::mutex s_mutex;
  std::lock_guard<std::mutex> lock(s_mutex);
  if (g_videoTried) return g_videoOk ? TRUE : FALSE;
  g_videoTried = true;
  // Without a display SDL would fail to start; the dummy driver keeps everything working.
  const char* driver = getenv("SDL_VIDEODRIVER");
  // A driver named in SDL_VIDEODRIVER takes precedence. The dummy driver is chosen when none is
  // named and neither X11 nor Wayland announces a display.
  bool noDisplay = !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY");
  if ((!driver || !*driver) && noDisplay) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  // Without this SDL would queue a quit event when its last window closes. Here closing goes
  // through WM_CLOSE.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The display writes the window's pixels itself. A GPU renderer behind them would place the
  // picture by SDL's idea of the window's size, which without a window manager is wrong.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log("SDL video could not start: %s", SDL_GetError());
    return FALSE;
  }
  g_videoOk = true;
  // The thread that gets here first becomes the video thread that OnVideoThread tests for.
  g_videoThread = GetCurrentThreadId();
  return TRUE;
}

void TrSetSdlWindowDestroyHook(void (*hook)(struct SDL_Window* window)) { g_destroyHook = hook; }

struct SDL_Window* TrSdlWindowFromHwnd(HWND hwnd) {
  auto w = FindWnd(hwnd);
  return w ? w->sdl : nullptr;
}

void TrPreferNullDevices(void) {
  // The last argument 0 keeps a value already set in the environment. The call has to come before
  // SDL starts, since the driver is chosen at that point.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// The token is the SDL window pointer, the same value the destroy observer receives, so the two
// can be compared.
const void* TrNativeWindowToken(HWND hwnd) { return TrSdlWindowFromHwnd(hwnd); }

void TrSetNativeWindowDestroyObserver(void (*observer)(const void* token)) { g_destroyObserver = observer; }

// Queues a key event as if it came from the desktop. Key position and key meaning are named
// separately, so a test can imitate another keyboard layout: physical Q with layout A is what an
// AZERTY keyboard sends. An unknown name gives FALSE and queues nothing.
BOOL TrInjectNativeKey(HWND hwnd, const char* physicalKey, const char* layoutKey, BOOL down) {
  SDL_Window* sdl = TrSdlWindowFromHwnd(hwnd);
  if (!sdl || !physicalKey || !layoutKey) return FALSE;
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SDL_GetWindowID(sdl);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = SDL_GetScancodeFromName(physicalKey);
  e.key.keysym.sym = SDL_GetKeyFromName(layoutKey);
  if (e.key.keysym.scancode == SDL_SCANCODE_UNKNOWN || e.key.keysym.sym == SDLK_UNKNOWN) return FALSE;
  return SDL_PushEvent(&e) == 1 ? TRUE : FALSE;
}

BOOL TrInjectNativeText(HWND hwnd, const char* utf8) {
  SDL_Window* sdl = TrSdlWindowFromHwnd(hwnd);
  // The text and its terminator must fit the fixed array in the event, which is 32 bytes in SDL2,
  // so 31 bytes is the longest accepted.
  if (!sdl || !utf8 || std::strlen(utf8) >= sizeof(SDL_TextInputEvent::text)) return FALSE;
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = SDL_GetWindowID(sdl);
  std::memcpy(e.text.text, utf8, std::strlen(utf8) + 1);
  return SDL_PushEvent(&e) == 1 ? TRUE : FALSE;
}

// Buttons count 1 left, 2 middle, 3 right. The coordinates go into the event unchanged, so they
// are those of the SDL window, not of a letterboxed client area.
BOOL TrInjectNativeMouseButton(HWND hwnd, int button, BOOL down, int x, int y) {
  SDL_Window* sdl = TrSdlWindowFromHwnd(hwnd);
  if (!sdl || button < 1 || button > 3) return FALSE;
  static const Uint8 kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT};
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(sdl);
  e.button.button = kButtons[button - 1];
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return SDL_PushEvent(&e) == 1 ? TRUE : FALSE;
}

HWND TrHwndFromSdlWindowId(unsigned int windowId) {
  for (auto& w : AllWindows())
    if (w->sdl && SDL_GetWindowID(w->sdl) == windowId) return w->handle;
  return nullptr;
}

void TrSetClientLogicalSize(HWND hwnd, int width, int height) {
  if (auto w = FindWnd(hwnd)) {
    // If either size is not positive both become 0, which switches the letterbox mapping off. A
    // half-set size cannot occur.
    w->logicalW = width > 0 && height > 0 ? width : 0;
    w->logicalH = width > 0 && height > 0 ? height : 0;
  }
}

BOOL TrSetWindowFullscreen(HWND hwnd, BOOL fullscreen) {
  auto w = FindWnd(hwnd);
  if (!w) return FALSE;
  if (w->sdl && SDL_SetWindowFullscreen(w->sdl, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log("SDL_SetWindowFullscreen: %s", SDL_GetError());
    return FALSE;
  }
  // Recorded even for a window without an SDL window. On leaving fullscreen, ApplyToSdl brings
  // border, size and position back from the stored style and rectangle.
  w->fullscreen = fullscreen != FALSE;
  if (!fullscreen) ApplyToSdl(*w);
  return TRUE;
}

BOOL TrIsWindowFullscreen(HWND hwnd) {
  auto w = FindWnd(hwnd);
  return w && w->fullscreen ? TRUE : FALSE;
}

// ---- Classes ----

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
  // Names given as integer atoms are refused, as are empty names and a missing procedure, so
  // creation can rely on a text name and a procedure to call.
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> lock(g_classMutex);
  for (auto& c : g_classes)
    if (EqualsNoCase(c.name, wc->lpszClassName)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  WindowClass c;
  c.name = wc->lpszClassName;
  c.wc = *wc;
  // The caller's strings may go away after this call, so the pointers are not kept. The name was
  // copied above.
  c.wc.lpszClassName = nullptr;
  c.wc.lpszMenuName = nullptr;
  g_classes.push_back(c);
  // The result is never 0, the failure value: the first class registered gives 0xC001.
  return (ATOM)(0xC000 + g_classes.size());
}

// Windows already created from the class carry on, because CreateWindowExA copied what they need
// from it.
BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE) {
  if (!lpClassName || IS_INTRESOURCE(lpClassName)) return FALSE;
  std::lock_guard<std::mutex> lock(g_classMutex);
  for (size_t i = 0; i < g_classes.size(); ++i)
    if (EqualsNoCase(g_classes[i].name, lpClassName)) {
      g_classes.erase(g_classes.begin() + (long)i);
      return TRUE;
    }
  SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
  return FALSE;
}

// ---- Windows ----

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
  if (!lpClassName || IS_INTRESOURCE(lpClassName)) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  WNDCLASSA wc{};
  std::string className;
  {
    std::lock_guard<std::mutex> lock(g_classMutex);
    auto it = std::find_if(g_classes.begin(), g_classes.end(),
                           [&](const WindowClass& c) { return EqualsNoCase(c.name, lpClassName); });
    if (it == g_classes.end()) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // Copied under the lock. The rest of the creation sends messages and must not hold it.
    wc = it->wc;
    className = it->name;
  }
  if (hWndParent && !FindWnd(hWndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // For a child window hMenu carries the control id, so it is checked as a menu handle for
  // top-level windows alone.
  if (hMenu && !(dwStyle & WS_CHILD) && !IsMenuHandle(hMenu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  // Overlapped windows always have a caption.
  if (!(dwStyle & (WS_POPUP | WS_CHILD))) dwStyle |= WS_CAPTION | WS_CLIPSIBLINGS;
  bool topLevel = !(dwStyle & WS_CHILD);

  auto w = std::make_shared<Window>();
  w->className = className;
  w->classStyle = wc.style;
  w->proc = wc.lpfnWndProc;
  w->instance = hInstance ? hInstance : wc.hInstance;
  w->classCursor = wc.hCursor;
  w->icon = wc.hIcon;
  w->text = lpWindowName ? lpWindowName : "";
  // Visibility is tracked in w->visible, not in the style. The window starts hidden, and
  // ShowWindow reveals it at the end if the caller asked for WS_VISIBLE.
  w->style = dwStyle & ~WS_VISIBLE;
  w->exStyle = dwExStyle;
  w->parent = hWndParent;
  w->ownerThread = GetCurrentThreadId();
  if (topLevel)
    w->menu = hMenu;
  else
    w->id = (int)(ULONG_PTR)hMenu;

  RECT in;
  FrameInsets(w->style, w->exStyle, w->menu != nullptr, &in);
  // CW_USEDEFAULT as the width decides both dimensions, and nHeight is then ignored. The default
  // is an 800 by 600 client area with the frame added around it.
  int width = nWidth == CW_USEDEFAULT ? 800 + in.left + in.right : nWidth;
  int height = nWidth == CW_USEDEFAULT ? 600 + in.top + in.bottom : nHeight;
  int x = X, y = Y;
  if (X == CW_USEDEFAULT) {
    int sw, sh;
    ScreenSize(&sw, &sh);
    // Centres the window: a width of 800 on a screen 1920 wide gives x = 560. A window larger than
    // the screen starts at 0, so its caption stays reachable.
    x = std::max(0, (sw - width) / 2);
    y = std::max(0, (sh - height) / 2);
  }
  w->rect = {x, y, x + width, y + height};

  // Top-level windows are backed by an SDL window. Children exist as bookkeeping inside this
  // layer.
  if (topLevel) {
    if (!TrEnsureSdlVideo()) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    RECT c;
    ClientRectOf(*w, &c);
    POINT o = ClientOrigin(*w);
    Uint32 flags = SDL_WINDOW_HIDDEN | ((w->style & WS_THICKFRAME) ? SDL_WINDOW_RESIZABLE : 0);
    if ((w->style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    // SDL gets the client area, at least 1 by 1, and stays hidden until ShowWindow.
    w->sdl = SDL_CreateWindow(w->text.c_str(), o.x, o.y, std::max<LONG>(1, c.right), std::max<LONG>(1, c.bottom), flags);
    if (!w->sdl) {
      Log("SDL_CreateWindow: %s", SDL_GetError());
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    SetSdlIcon(*w);
  }
  // The window enters the table after SDL has succeeded, so the error returns above leave no
  // handle behind.
  w->handle = (HWND)Windows().Add(w);
  HWND h = w->handle;
  if (auto p = FindWnd(hWndParent)) p->children.push_back(h);

  CREATESTRUCTA cs{};
  // The structure points at the caller's strings and parameter, so a handler must copy whatever it
  // wants to keep after the message.
  cs.lpCreateParams = lpParam;
  cs.hInstance = w->instance;
  cs.hMenu = hMenu;
  cs.hwndParent = hWndParent;
  cs.cy = height;
  cs.cx = width;
  cs.y = y;
  cs.x = x;
  cs.style = (LONG)dwStyle;
  cs.lpszName = lpWindowName;
  cs.lpszClass = lpClassName;
  cs.dwExStyle = dwExStyle;

  if (topLevel) {
    MINMAXINFO mmi{};
    int sw, sh;
    ScreenSize(&sw, &sh);
    mmi.ptMaxSize = {sw, sh};
    mmi.ptMaxTrackSize = {sw + 2 * kSizeFrame, sh + 2 * kSizeFrame};
    mmi.ptMinTrackSize = {112, 27};
    // Arrives before WM_NCCREATE, as on Windows. A procedure that sets up its data in WM_NCCREATE
    // has to cope with this message coming first.
    Send(h, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
  }
  // Any handler may destroy the window, so the handle is looked up again after the messages before
  // more are sent.
  if (!FindWnd(h)) return nullptr;
  // A zero answer cancels the creation. DefWindowProcA answers TRUE, so a procedure that handles
  // this message itself must do the same.
  if (!Send(h, WM_NCCREATE, 0, (LPARAM)&cs)) {
    DestroyWindowTree(h);
    return nullptr;
  }
  NCCALCSIZE_PARAMS ncp{};
  ncp.rgrc[0] = w->rect;
  Send(h, WM_NCCALCSIZE, FALSE, (LPARAM)&ncp.rgrc[0]);
  if (!FindWnd(h)) return nullptr;
  // -1 from WM_CREATE cancels the creation. By then the window is complete enough to get the
  // normal WM_DESTROY and WM_NCDESTROY.
  if (Send(h, WM_CREATE, 0, (LPARAM)&cs) == -1) {
    DestroyWindowTree(h);
    SetLastError(ERROR_INVALID_FUNCTION);
    return nullptr;
  }
  if (!FindWnd(h)) return nullptr;
  SendSizeMove(*w);
  if (dwStyle & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  return FindWnd(h) ? h : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  auto w = FindWnd(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Hidden before the teardown messages, so the user does not see the window while its handlers
  // run.
  if (w->visible && w->sdl) SDL_HideWindow(w->sdl);
  w->visible = false;
  DestroyWindowTree(hWnd);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) { return FindWnd(hWnd) ? TRUE : FALSE; }

BOOL WINAPI IsWindowVisible(HWND hWnd) {
  auto w = FindWnd(hWnd);
  return w && w->visible ? TRUE : FALSE;
}

BOOL WINAPI IsIconic(HWND hWnd) {
  auto w = FindWnd(hWnd);
  return w && w->sdl && (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_MINIMIZED) ? TRUE : FALSE;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  auto w = FindWnd(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The return value tells whether the window was visible before, not whether the call succeeded.
  BOOL wasVisible = w->visible ? TRUE : FALSE;
  switch (nCmdShow) {
    case SW_HIDE:
      if (!w->visible) return wasVisible;
      // Sent while the window still counts as visible. Activation is given up after the hide, so
      // the deactivation messages find it hidden.
      Send(hWnd, WM_SHOWWINDOW, FALSE, 0);
      w->visible = false;
      if (w->sdl) SDL_HideWindow(w->sdl);
      if (ActiveWindow() == hWnd) DeactivateApp();
      return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      // A minimised window keeps its visible flag, as on Windows. IsIconic asks SDL for the
      // minimised state.
      if (w->sdl) SDL_MinimizeWindow(w->sdl);
      return wasVisible;
    default: break;
  }
  if (!w->visible) {
    Send(hWnd, WM_SHOWWINDOW, TRUE, 0);
    w->visible = true;
    if (w->sdl) SDL_ShowWindow(w->sdl);
    // Windows from CreateWindowExA normally had these messages during creation. This covers those
    // that did not.
    if (!w->sentSizeMove) SendSizeMove(*w);
    InvalidateRect(hWnd, nullptr, TRUE);
  }
  if (nCmdShow == SW_RESTORE && w->sdl) SDL_RestoreWindow(w->sdl);
  // Child windows and the no-activate commands are shown without touching activation or focus.
  bool activate = nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE && !(w->style & WS_CHILD);
  if (activate) {
    if (w->sdl) SDL_RaiseWindow(w->sdl);
    ActivateWindow(hWnd);
    // Usually the default WM_ACTIVATE handling has set the focus already and this returns at once.
    // It matters when a procedure handles WM_ACTIVATE itself, or when the window was active but
    // had lost the focus.
    SetFocus(hWnd);
  }
  return wasVisible;
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hWnd, Msg, wParam, lParam) : 0;
}

// Default handling for messages a window procedure passes on. Commands travel from one message to
// the next, so a procedure can step in at any stage: Alt+F4 becomes SC_CLOSE, then WM_CLOSE, then
// DestroyWindow.
LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto w = FindWnd(hWnd);
  if (!w) return 0;
  switch (Msg) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint clears the invalid state. Without this pair an unhandled WM_PAINT would leave
      // the window in need of painting for ever.
      BeginPaint(hWnd, &ps);
      EndPaint(hWnd, &ps);
      return 0;
    }
    // Nonzero means the background is dealt with, so BeginPaint reports fErase as FALSE.
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT:
      w->text = lParam ? (const char*)lParam : "";
      if (w->sdl) SDL_SetWindowTitle(w->sdl, w->text.c_str());
      return TRUE;
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      // One byte is kept for the terminator: "Hello" with room for 4 copies "Hel" and returns 3.
      size_t n = std::min(w->text.size(), (size_t)wParam - 1);
      memcpy((char*)lParam, w->text.data(), n);
      ((char*)lParam)[n] = 0;
      return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH: return (LRESULT)w->text.size();
    case WM_SETCURSOR:
      if (LOWORD(lParam) == 1 && w->classCursor) SetCursor(w->classCursor);  // HTCLIENT
      return w->classCursor ? TRUE : FALSE;
    case WM_ACTIVATE:
      // SetFocus sends nothing if the window already has the focus, so ShowWindow may call it
      // again afterwards.
      if (LOWORD(wParam) != WA_INACTIVE) SetFocus(hWnd);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the window.
      if (wParam == VK_F4 && (lParam & (1 << 29))) Send(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSKEYUP:
      if (wParam == VK_MENU || wParam == VK_F10) Send(hWnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    case WM_SYSCHAR:
      if (wParam != VK_RETURN && wParam != VK_ESCAPE) Send(hWnd, WM_SYSCOMMAND, SC_KEYMENU, (LPARAM)wParam);
      return 0;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command internally, so they are masked off before
      // comparing.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: Send(hWnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hWnd, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(hWnd, SW_RESTORE); break;
        // NOTE: there is no menu bar to open and no maximised state for a fixed-size window.
        default: break;
      }
      return 0;
    default: return 0;
  }
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
  if (!FindWnd(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Goes through the window procedure, so a procedure can see or replace the text. DefWindowProcA
  // stores it and updates the SDL title.
  return (BOOL)Send(hWnd, WM_SETTEXT, 0, (LPARAM)(lpString ? lpString : ""));
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  if (!lpString || nMaxCount <= 0) return 0;
  // Terminated first, so the caller has a valid empty string even when the handle is bad.
  lpString[0] = 0;
  if (!FindWnd(hWnd)) return 0;
  return (int)Send(hWnd, WM_GETTEXT, (WPARAM)nMaxCount, (LPARAM)lpString);
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) {
  auto w = FindWnd(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (nIndex) {
    // Puts back the visible bit that creation and SetWindowLongPtrA strip from the stored style.
    case GWL_STYLE: return (LONG_PTR)(w->style | (w->visible ? WS_VISIBLE : 0));
    case GWL_EXSTYLE: return (LONG_PTR)w->exStyle;
    case GWLP_WNDPROC: return (LONG_PTR)w->proc;
    case GWLP_HINSTANCE: return (LONG_PTR)w->instance;
    case GWL_ID: return w->id;
    case GWLP_USERDATA: return w->userData;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR v) {
  auto w = FindWnd(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = GetWindowLongPtrA(hWnd, nIndex);
  switch (nIndex) {
    // Style changes take effect with SetWindowPos(SWP_FRAMECHANGED), as on Windows.
    case GWL_STYLE: w->style = (DWORD)v & ~WS_VISIBLE; break;
    case GWL_EXSTYLE: w->exStyle = (DWORD)v; break;
    case GWLP_WNDPROC:
      // A null procedure is refused, since the next message would have nothing to call.
      if (!v) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      w->proc = (WNDPROC)v;
      break;
    case GWLP_HINSTANCE: w->instance = (HINSTANCE)v; break;
    case GWL_ID: w->id = (int)v; break;
    case GWLP_USERDATA: w->userData = v; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
  return old;
}

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
  // A procedure pointer does not fit a 32-bit LONG on this build: use GetWindowLongPtrA.
  if (nIndex == GWL_WNDPROC && sizeof(LONG_PTR) > sizeof(LONG)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return (LONG)GetWindowLongPtrA(hWnd, nIndex);
}

LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
  if (nIndex == GWL_WNDPROC && sizeof(LONG_PTR) > sizeof(LONG)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Styles go through DWORD so that a set top bit such as WS_POPUP is not spread over the upper
  // half of a 64-bit value.
  LONG_PTR v = nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE ? (LONG_PTR)(DWORD)dwNewLong : (LONG_PTR)dwNewLong;
  return (LONG)SetWindowLongPtrA(hWnd, nIndex, v);
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  auto w = FindWnd(hWnd);
  if (!w || !lpRect) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *lpRect = w->rect;
  // The stored rectangle counts from the parent's client area, so the parent's client origin is
  // added to get screen coordinates.
  if (w->parent) {
    if (auto p = FindWnd(w->parent)) {
      POINT o = ClientOrigin(*p);
      lpRect->left += o.x;
      lpRect->right += o.x;
      lpRect->top += o.y;
      lpRect->bottom += o.y;
    }
  }
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  auto w = FindWnd(hWnd);
  if (!w || !lpRect) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  ClientRectOf(*w, lpRect);
  return TRUE;
}

// Updates the stored rectangle, brings SDL in line with it, then sends messages for what changed.
// Moving comes before sizing, and the size is measured from the new corner: {10,10,110,60} moved
// to 50,20 becomes {50,20,150,70}, and sized to 200 by 100 it becomes {50,20,250,120}.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  auto w = FindWnd(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT before = w->rect, clientBefore;
  ClientRectOf(*w, &clientBefore);
  if (!(uFlags & SWP_NOMOVE)) {
    LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    w->rect = {X, Y, X + width, Y + height};
  }
  if (!(uFlags & SWP_NOSIZE)) {
    w->rect.right = w->rect.left + std::max(0, cx);
    w->rect.bottom = w->rect.top + std::max(0, cy);
  }
  if (!(uFlags & SWP_NOZORDER)) {
    // Of the insert-after values the two topmost markers are acted on. They change the style bit
    // that ApplyToSdl passes to SDL.
    if (hWndInsertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (hWndInsertAfter == HWND_NOTOPMOST) w->exStyle &= ~(DWORD)WS_EX_TOPMOST;
  }
  ApplyToSdl(*w);
  RECT clientAfter;
  ClientRectOf(*w, &clientAfter);
  // SWP_FRAMECHANGED forces both messages, because a new style can move or resize the client area
  // while the outer rectangle stays the same.
  if (before.left != w->rect.left || before.top != w->rect.top || (uFlags & SWP_FRAMECHANGED)) {
    POINT o = ClientOrigin(*w);
    Send(hWnd, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
  }
  // Compares client sizes, so handlers hear of a change in the area they draw in.
  if (clientBefore.right != clientAfter.right || clientBefore.bottom != clientAfter.bottom ||
      (uFlags & SWP_FRAMECHANGED)) {
    Send(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(clientAfter.right, clientAfter.bottom));
    InvalidateRect(hWnd, nullptr, TRUE);
  }
  if (uFlags & SWP_SHOWWINDOW) ShowWindow(hWnd, (uFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (uFlags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
  if (!lpRect) return FALSE;
  // The same rule as in CreateWindowExA. Both use FrameInsets, so a 640 by 480 client rectangle
  // enlarged here and used for creation gives a 640 by 480 client area again.
  if (!(dwStyle & (WS_POPUP | WS_CHILD))) dwStyle |= WS_CAPTION;
  RECT in;
  FrameInsets(dwStyle, dwExStyle, bMenu != FALSE, &in);
  lpRect->left -= in.left;
  lpRect->top -= in.top;
  lpRect->right += in.right;
  lpRect->bottom += in.bottom;
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  auto w = FindWnd(hWnd);
  if (!w || !lpPoint) return FALSE;
  POINT o = ClientOrigin(*w);
  lpPoint->x += o.x;
  lpPoint->y += o.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  auto w = FindWnd(hWnd);
  if (!w || !lpPoint) return FALSE;
  POINT o = ClientOrigin(*w);
  lpPoint->x -= o.x;
  lpPoint->y -= o.y;
  return TRUE;
}

// ---- Painting state ----

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  // A null handle marks the top-level windows, not their children.
  if (!hWnd) {
    for (auto& w : AllWindows())
      if (!(w->style & WS_CHILD)) InvalidateRect(w->handle, nullptr, bErase);
    return TRUE;
  }
  auto w = FindWnd(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT c;
  ClientRectOf(*w, &c);
  RECT r = lpRect ? *lpRect : c;
  // Clipped to the client area. A part that falls wholly outside changes nothing, yet the call
  // still succeeds.
  r.left = std::max(r.left, c.left);
  r.top = std::max(r.top, c.top);
  r.right = std::min(r.right, c.right);
  r.bottom = std::min(r.bottom, c.bottom);
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  if (!w->invalid) {
    w->update = r;
  } else {
    // The update area is one rectangle that grows to enclose both parts: {0,0,10,10} and
    // {50,50,60,60} give {0,0,60,60}, including the space between them.
    w->update.left = std::min(w->update.left, r.left);
    w->update.top = std::min(w->update.top, r.top);
    w->update.right = std::max(w->update.right, r.right);
    w->update.bottom = std::max(w->update.bottom, r.bottom);
  }
  w->invalid = true;
  // A request to erase stays until the next paint or validation. A later call without bErase does
  // not cancel it.
  if (bErase) w->erase = true;
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect) {
  auto w = FindWnd(hWnd);
  if (!w) return FALSE;
  // NOTE: the update region is one rectangle; validating part of it validates it all.
  (void)lpRect;
  w->invalid = false;
  w->erase = false;
  return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  auto w = FindWnd(hWnd);
  if (!w) return FALSE;
  // Calls the procedure directly, before this function returns. A hidden or fully painted window
  // gets no message.
  if (w->invalid && w->visible) Send(hWnd, WM_PAINT, 0, 0);
  return TRUE;
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  auto w = FindWnd(hWnd);
  if (!w || !lpPaint) return nullptr;
  memset(lpPaint, 0, sizeof *lpPaint);
  HDC dc = MakeWindowDC(hWnd);
  lpPaint->hdc = dc;
  // The update area is read before the flags are cleared. It is empty when nothing was invalid.
  lpPaint->rcPaint = w->invalid ? w->update : RECT{0, 0, 0, 0};
  bool erase = w->erase;
  // Cleared before WM_ERASEBKGND is sent, so an InvalidateRect made by that handler survives and
  // leads to another paint.
  w->invalid = false;
  w->erase = false;
  if (erase) lpPaint->fErase = Send(hWnd, WM_ERASEBKGND, (WPARAM)dc, 0) ? FALSE : TRUE;
  return dc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  // Releases the DC that BeginPaint made, so the two calls must come in pairs.
  if (lpPaint) ReleaseWindowDC(lpPaint->hdc);
  return TRUE;
}

// ---- Activation and focus ----

HWND WINAPI GetActiveWindow(void) { return ActiveWindow(); }

HWND WINAPI SetActiveWindow(HWND hWnd) {
  HWND previous = ActiveWindow();
  if (FindWnd(hWnd)) ActivateWindow(hWnd);
  return previous;
}

// This layer knows its own windows alone, so foreground and active window are the same thing here.
HWND WINAPI GetForegroundWindow(void) { return ActiveWindow(); }

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
  auto w = FindWnd(hWnd);
  if (!w) return FALSE;
  if (w->sdl) SDL_RaiseWindow(w->sdl);
  ActivateWindow(hWnd);
  return TRUE;
}

HWND WINAPI GetFocus(void) {
  std::lock_guard<std::mutex> lock(g_stateMutex);
  return g_focus;
}

// Null takes the focus away from the application's windows. The new focus is stored before the
// messages, so GetFocus inside a handler already returns it.
HWND WINAPI SetFocus(HWND hWnd) {
  HWND previous;
  {
    std::lock_guard<std::mutex> lock(g_stateMutex);
    previous = g_focus;
    // No messages for the window that already has the focus. This also ends the recursion when a
    // handler sets the focus back to its own window.
    if (previous == hWnd) return previous;
    if (hWnd && !FindWnd(hWnd)) return nullptr;
    g_focus = hWnd;
  }
  if (previous && FindWnd(previous)) Send(previous, WM_KILLFOCUS, (WPARAM)hWnd, 0);
  if (hWnd) Send(hWnd, WM_SETFOCUS, (WPARAM)previous, 0);
  return previous;
}

HWND WINAPI GetParent(HWND hWnd) {
  auto w = FindWnd(hWnd);
  return w ? w->parent : nullptr;
}

HWND WINAPI GetDesktopWindow(void) { return (HWND)(ULONG_PTR)0x0001FFF0; }

HWND WINAPI SetCapture(HWND hWnd) {
  std::lock_guard<std::mutex> lock(g_stateMutex);
  HWND previous = g_capture;
  g_capture = hWnd;
  return previous;
}

BOOL WINAPI ReleaseCapture(void) {
  std::lock_guard<std::mutex> lock(g_stateMutex);
  g_capture = nullptr;
  return TRUE;
}

// ---- Metrics ----

int WINAPI GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CYSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CYFULLSCREEN: {
      int w, h;
      ScreenSize(&w, &h);
      if (nIndex == SM_CXSCREEN || nIndex == SM_CXFULLSCREEN) return w;
      // The full-screen client height leaves out the caption, so a 600 high screen gives 600 less
      // kCaptionHeight.
      return nIndex == SM_CYSCREEN ? h : h - kCaptionHeight;
    }
    case SM_CYCAPTION: return kCaptionHeight;
    case SM_CYMENU: return kMenuHeight;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME: return kFixedFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return kSizeFrame;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    // SDL reports logical buttons, already swapped by the desktop.
    case SM_SWAPBUTTON: return 0;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CMOUSEBUTTONS: return 3;
    default: return 0;
  }
}

// ---- Cursor ----

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
  if (!lpPoint) return FALSE;
  HWND hwnd;
  POINT p;
  {
    std::lock_guard<std::mutex> lock(g_stateMutex);
    hwnd = g_mouseWindow;
    p = g_mouseClient;
  }
  auto w = FindWnd(hwnd);
  // The live SDL position is used while the mouse is over this window. Otherwise the last noted
  // position stands.
  if (w && w->sdl && SDL_GetMouseFocus() == w->sdl) {
    int x, y;
    SDL_GetMouseState(&x, &y);
    int cx, cy;
    WindowToClient(*w, x, y, &cx, &cy);
    p = {cx, cy};
  }
  // Both sources are in client coordinates, so one conversion to the screen serves both.
  if (w) ClientToScreen(hwnd, &p);
  *lpPoint = p;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int X, int Y) {
  HWND hwnd = ActiveWindow();
  // With no active window, the window last under the mouse is used. If there is none either, the
  // call does nothing and still returns TRUE.
  if (!hwnd) {
    std::lock_guard<std::mutex> lock(g_stateMutex);
    hwnd = g_mouseWindow;
  }
  auto w = FindWnd(hwnd);
  if (!w) return TRUE;
  POINT p{X, Y};
  ScreenToClient(hwnd, &p);
  // Noted before the warp, so a GetCursorPos right afterwards has the new place even if SDL does
  // not report mouse focus for the window.
  NoteMouse(hwnd, p.x, p.y);
  if (w->sdl) {
    int x, y;
    ClientToWindow(*w, p.x, p.y, &x, &y);
    SDL_WarpMouseInWindow(w->sdl, x, y);
  }
  return TRUE;
}

int WINAPI ShowCursor(BOOL bShow) {
  int count;
  {
    std::lock_guard<std::mutex> lock(g_stateMutex);
    // Calls add up: hiding twice gives -2, and the cursor returns after two calls to show it.
    count = g_cursorCount += bShow ? 1 : -1;
  }
  if (g_videoOk) SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return count;
}

// Confines the mouse to a screen rectangle in the active window and lifts the limit from the
// others. A null rectangle lifts it everywhere.
BOOL WINAPI ClipCursor(const RECT* lpRect) {
  HWND hwnd = ActiveWindow();
  for (auto& w : AllWindows()) {
    if (!w->sdl) continue;
    if (!lpRect || w->handle != hwnd) {
      SDL_SetWindowMouseRect(w->sdl, nullptr);
      continue;
    }
    POINT tl{lpRect->left, lpRect->top}, br{lpRect->right, lpRect->bottom};
    // Both corners go from screen to client and then to SDL window coordinates, so the limit
    // follows the letterboxed picture.
    ScreenToClient(w->handle, &tl);
    ScreenToClient(w->handle, &br);
    int x0, y0, x1, y1;
    ClientToWindow(*w, tl.x, tl.y, &x0, &y0);
    ClientToWindow(*w, br.x, br.y, &x1, &y1);
    // At least 1 by 1, so an empty or reversed rectangle still pins the mouse to a point.
    SDL_Rect r{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
    if (SDL_SetWindowMouseRect(w->sdl, &r) != 0) Log("SDL_SetWindowMouseRect: %s", SDL_GetError());
  }
  return TRUE;
}

namespace {
SDL_SystemCursor SdlCursorFor(ULONG_PTR id) {
  switch (id) {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648: return SDL_SYSTEM_CURSOR_NO;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    case 32650: return SDL_SYSTEM_CURSOR_WAITARROW;
    // Cursor ids without an SDL match in this table are shown as the arrow.
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}
}  // namespace

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
  if (!lpCursorName) return nullptr;
  if (!hInstance && IS_INTRESOURCE(lpCursorName)) {
    ULONG_PTR id = (ULONG_PTR)lpCursorName;
    // The handle is the base plus the id, so 32513 gives 0x70007F01, and SetCursor subtracts the
    // base to get the id back.
    if (id >= 32512 && id <= 32650) return (HCURSOR)((ULONG_PTR)kArrow + id);
  }
  // The executable registers no cursors of its own.
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
  HCURSOR previous;
  {
    std::lock_guard<std::mutex> lock(g_stateMutex);
    previous = g_cursor;
    if (previous == hCursor) return previous;
    g_cursor = hCursor;
  }
  ULONG_PTR v = (ULONG_PTR)hCursor;
  // Other handles, null included, are recorded as the current cursor but leave the SDL cursor as
  // it is.
  if (g_videoOk && v > (ULONG_PTR)kArrow && v <= (ULONG_PTR)kArrow + 32650) {
    static SDL_Cursor* s_cursors[SDL_NUM_SYSTEM_CURSORS] = {};
    SDL_SystemCursor which = SdlCursorFor(v - (ULONG_PTR)kArrow);
    // Created on first use and kept for later calls, so switching back and forth makes no new
    // cursors.
    if (!s_cursors[which]) s_cursors[which] = SDL_CreateSystemCursor(which);
    if (s_cursors[which]) SDL_SetCursor(s_cursors[which]);
  }
  return previous;
}

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
  if (!lpIconName) return nullptr;
  // System icons get handles in a range of their own below kIconBase, so they cannot be mistaken
  // for a registered icon.
  if (!hInstance && IS_INTRESOURCE(lpIconName)) return (HICON)(ULONG_PTR)(0x71000000 + (ULONG_PTR)lpIconName);
  std::string key;
  if (!FindIcon(lpIconName, &key, nullptr)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // One handle per registered icon name.
  std::lock_guard<std::mutex> lock(g_iconMutex);
  // Loading the same icon twice returns the same handle. The first name gets 0x72000000, the next
  // new one 0x72000001.
  auto it = std::find(g_iconKeys.begin(), g_iconKeys.end(), key);
  if (it == g_iconKeys.end()) it = g_iconKeys.insert(g_iconKeys.end(), key);
  return (HICON)(kIconBase + (ULONG_PTR)(it - g_iconKeys.begin()));
}

// Sets the desktop size ScreenSize reports when no real display answers. A dimension that is not
// positive goes back to its default, 800 or 600.
void TrSetHeadlessScreenSize(int width, int height) {
  trwin::g_headlessScreenW = width > 0 ? width : 800;
  trwin::g_headlessScreenH = height > 0 ? height : 600;
}
