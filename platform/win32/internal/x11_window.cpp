// What the X server itself says of a window, where SDL's own idea may be wrong. Kept apart:
// Xlib's names (Window, Status, None ...) would collide with the window system's.
#include "win32/internal/sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
bool X11Of(SDL_Window* window, Display** ppDisplay, ::Window* pWindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return false;
  *ppDisplay = info.info.x11.display;
  *pWindow = info.info.x11.window;
  return true;
}

// Xlib's default handler ends the process on any error; a failed read is only a FALSE here.
bool g_bXFailed = false;
int NoteXError(Display*, XErrorEvent*) {
  g_bXFailed = true;
  return 0;
}
#endif

}  // namespace

void TrWindowDrawableSize(SDL_Window* window, int* width, int* height) {
  *width = *height = 0;
  if (!window) return;
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* pDisplay = nullptr;
  ::Window xWindow = 0;
  if (X11Of(window, &pDisplay, &xWindow)) {
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (XGetGeometry(pDisplay, xWindow, &root, &x, &y, &w, &h, &border, &depth)) {
      *width = int(w);
      *height = int(h);
      return;
    }
  }
#endif
  SDL_GetWindowSizeInPixels(window, width, height);
}

BOOL TrReadWindowFromScreen(SDL_Window* window, uint32_t* pixels, int width, int height) {
  if (!window || !pixels || width <= 0 || height <= 0) return FALSE;
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* pDisplay = nullptr;
  ::Window xWindow = 0;
  if (!X11Of(window, &pDisplay, &xWindow)) return FALSE;
  // From the root window where the window sits: what is really on screen there. Parts of the
  // window off the screen read as black.
  XSync(pDisplay, False);
  g_bXFailed = false;
  int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(NoteXError);
  XWindowAttributes attrs, rootAttrs;
  int rootX = 0, rootY = 0;
  ::Window child = 0;
  XImage* pImage = nullptr;
  if (XGetWindowAttributes(pDisplay, xWindow, &attrs) && XGetWindowAttributes(pDisplay, attrs.root, &rootAttrs) &&
      XTranslateCoordinates(pDisplay, xWindow, attrs.root, 0, 0, &rootX, &rootY, &child)) {
    const int x0 = std::max(rootX, 0), y0 = std::max(rootY, 0);
    const int x1 = std::min(rootX + width, rootAttrs.width), y1 = std::min(rootY + height, rootAttrs.height);
    std::fill(pixels, pixels + size_t(width) * height, 0u);
    if (x1 > x0 && y1 > y0)
      pImage = XGetImage(pDisplay, attrs.root, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
    if (pImage)
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          pixels[size_t(y - rootY) * width + (x - rootX)] = uint32_t(XGetPixel(pImage, x - x0, y - y0)) & 0xFFFFFFu;
  }
  XSync(pDisplay, False);
  XSetErrorHandler(previous);
  if (!pImage) return FALSE;
  XDestroyImage(pImage);
  return g_bXFailed ? FALSE : TRUE;
#else
  return FALSE;
#endif
}
