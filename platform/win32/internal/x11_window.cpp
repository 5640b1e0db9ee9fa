// What the X server itself says of a window, where SDL's own idea may be wrong. Kept apart:
// Xlib's names (Window, Status, None ...) would collide with the window system's.
#include "win32/internal/sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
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
  XImage* pImage = XGetImage(pDisplay, xWindow, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!pImage) return FALSE;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[size_t(y) * width + x] = uint32_t(XGetPixel(pImage, x, y)) & 0xFFFFFFu;
  XDestroyImage(pImage);
  return TRUE;
#else
  return FALSE;
#endif
}
