// The few GDI calls: stock objects, the display's information context and its capabilities,
// window paint contexts, and device contexts over pixel memory (surface GetDC).
#include "win32/internal/WindowSystem.h"
#include "win32/internal/sdl_window.h"
#include "win32/win32_ext.h"

#include <SDL.h>

#include <cstring>

namespace {

enum class DcKind { Display, Window, Surface };

// One record serves all three kinds. hwnd is set only for Window and pixels only for Surface; the
// pixel memory is borrowed and not freed with the context.
struct DeviceContext {
  DcKind kind = DcKind::Display;
  HWND hwnd = nullptr;
  TrDCPixels pixels{};
  int bkMode = OPAQUE;
  COLORREF textColor = 0;
};

trwin::HandleTable<DeviceContext>& Dcs() {
  static trwin::HandleTable<DeviceContext> table(0x60);
  return table;
}

// Stock handles are this base plus the stock index, with no table entry behind them, so
// DeleteObject can recognise them by range alone.
constexpr ULONG_PTR kStockBase = 0x61000000;

// Gives the position of the lowest set bit: 0x07E0 gives 5. An empty mask gives 0 instead of
// looping for ever.
int MaskShift(DWORD mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// Counts the unbroken run of ones from the lowest set bit, so 0x07E0 gives 6. A channel mask is
// expected to have no gaps.
int MaskBits(DWORD mask) {
  mask >>= MaskShift(mask);
  int n = 0;
  while (mask & 1) {
    mask >>= 1;
    ++n;
  }
  return n;
}

// Narrow channels drop the low bits. With mask 0xF800, 255 becomes 31 and is stored as 0xF800,
// which Unpack turns back into 248.
DWORD Pack(BYTE v, DWORD mask) {
  int bits = MaskBits(mask);
  if (bits == 0) return 0;
  DWORD c = bits >= 8 ? (DWORD)v << (bits - 8) : (DWORD)v >> (8 - bits);
  return (c << MaskShift(mask)) & mask;
}

BYTE Unpack(DWORD px, DWORD mask) {
  int bits = MaskBits(mask);
  if (bits == 0) return 0;
  DWORD c = (px & mask) >> MaskShift(mask);
  // Channels narrower than 8 bits come back with zero low bits, as GDI reports them.
  return (BYTE)(bits >= 8 ? c >> (bits - 8) : c << (8 - bits));
}

// Null means outside the surface or no memory, and callers turn it into CLR_INVALID. At 16 bits
// with pitch 1280, pixel (3, 2) lies 2 * 1280 + 3 * 2 = 2566 bytes in.
uint8_t* PixelAt(const TrDCPixels& p, int x, int y) {
  if (!p.bits || x < 0 || y < 0 || x >= p.width || y >= p.height) return nullptr;
  return (uint8_t*)p.bits + (ptrdiff_t)y * p.pitch + (ptrdiff_t)x * (p.bitsPerPixel / 8);
}

bool g_bPaletteDisplay = false;

// Our own static colours: black, the deep festive reds, greens and blues, greys and white.
const PALETTEENTRY kStaticColours[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {176, 208, 176, 0}, {160, 200, 240, 0},
    {255, 248, 236, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};

const PALETTEENTRY* SystemPalette() {
  static PALETTEENTRY s_Palette[256];
  static bool s_bMade = false;
  if (!s_bMade) {
    // The middle is a grey ramp, as a palette device shows before any program sets colours.
    for (int i = 0; i < 256; ++i) s_Palette[i] = PALETTEENTRY{BYTE(i), BYTE(i), BYTE(i), 0};
    // The twenty static colours take both ends, 0 to 9 and 246 to 255, the same count
    // GetDeviceCaps gives for NUMRESERVED. Entry 246 is thus kStaticColours[10].
    for (int i = 0; i < 10; ++i) {
      s_Palette[i] = kStaticColours[i];
      s_Palette[246 + i] = kStaticColours[10 + i];
    }
    s_bMade = true;
  }
  return s_Palette;
}

// The palette setting comes first and needs no display. Without usable video, or if SDL cannot
// tell the mode, 32 is assumed.
int DesktopBits() {
  if (g_bPaletteDisplay) return 8;
  if (TrIsHeadless() || !TrEnsureSdlVideo()) return 32;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 32;
  int bytes = SDL_BYTESPERPIXEL(mode.format);
  // 24-bit modes are reported as 32; a two-byte format gives 16.
  return bytes >= 3 ? 32 : bytes * 8;
}

}  // namespace

namespace trwin {
HDC MakeWindowDC(HWND hwnd) {
  auto dc = std::make_shared<DeviceContext>();
  dc->kind = DcKind::Window;
  dc->hwnd = hwnd;
  return (HDC)Dcs().Add(dc);
}

// Only window contexts are released here; display and surface handles stay valid until DeleteDC.
void ReleaseWindowDC(HDC hdc) {
  auto dc = Dcs().Get((uintptr_t)hdc);
  if (dc && dc->kind == DcKind::Window) Dcs().Remove((uintptr_t)hdc);
}
}  // namespace trwin

HGDIOBJ WINAPI GetStockObject(int i) {
  if (i < WHITE_BRUSH || i > NULL_BRUSH) return nullptr;
  return (HGDIOBJ)(kStockBase + (ULONG_PTR)i);
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  // Stock objects may be "deleted" harmlessly; we make no other objects.
  ULONG_PTR v = (ULONG_PTR)ho;
  return v >= kStockBase && v <= kStockBase + NULL_BRUSH ? TRUE : FALSE;
}

HDC WINAPI CreateDCA(LPCSTR pwszDriver, LPCSTR, LPCSTR, const void*) {
  if (!pwszDriver || _stricmp(pwszDriver, "DISPLAY") != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A new record is already of the Display kind, so nothing needs to be filled in.
  return (HDC)Dcs().Add(std::make_shared<DeviceContext>());
}

HDC WINAPI CreateICA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const void* pdm) {
  return CreateDCA(pszDriver, pszDevice, pszPort, pdm);
}

BOOL WINAPI DeleteDC(HDC hdc) { return Dcs().Remove((uintptr_t)hdc) ? TRUE : FALSE; }

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  auto dc = Dcs().Get((uintptr_t)hdc);
  if (!dc) return 0;
  // Depth is worked out on each call, so contexts made earlier also follow a change by
  // TrSetPaletteDisplay. A surface keeps its own depth.
  int bits = dc->kind == DcKind::Surface ? dc->pixels.bitsPerPixel : DesktopBits();
  switch (index) {
    case BITSPIXEL: return bits;
    case PLANES: return 1;
    case RASTERCAPS: return bits <= 8 ? RC_PALETTE : 0;
    // At 8 bits this is 1 << 8 = 256; deeper formats answer -1, meaning too many colours to count.
    case NUMCOLORS: return bits <= 8 ? 1 << bits : -1;
    case SIZEPALETTE: return bits <= 8 ? 1 << bits : 0;
    case NUMRESERVED: return 20;
    case HORZRES:
    case VERTRES: {
      if (dc->kind == DcKind::Surface) return index == HORZRES ? dc->pixels.width : dc->pixels.height;
      int w, h;
      trwin::ScreenSize(&w, &h);
      return index == HORZRES ? w : h;
    }
    default: return 0;
  }
}

UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  // Only a palette device has a system palette.
  auto dc = Dcs().Get((uintptr_t)hdc);
  if (!dc || dc->kind == DcKind::Surface || !g_bPaletteDisplay) return 0;
  // Without a buffer the call only tells the palette's size.
  if (!pPalEntries) return 256;
  if (iStart >= 256) return 0;
  // The start is known to be below 256, so the subtraction cannot wrap. Start 250 with 10 entries
  // wanted copies 6.
  const UINT n = cEntries > 256 - iStart ? 256 - iStart : cEntries;
  std::memcpy(pPalEntries, SystemPalette() + iStart, n * sizeof(PALETTEENTRY));
  return n;
}

void TrSetPaletteDisplay(BOOL bPalette) { g_bPaletteDisplay = bPalette != FALSE; }

const PALETTEENTRY* TrSystemPalette() { return SystemPalette(); }

HDC TrCreateSurfaceDC(const TrDCPixels* pixels) {
  // A row must hold all its pixels: 640 pixels at 16 bits need a pitch of at least 1280, which
  // also rules out negative pitches. PixelAt relies on these checks.
  if (!pixels || !pixels->bits || pixels->width <= 0 || pixels->height <= 0 ||
      (pixels->bitsPerPixel != 16 && pixels->bitsPerPixel != 32) ||
      pixels->pitch < pixels->width * (pixels->bitsPerPixel / 8))
    return nullptr;
  auto dc = std::make_shared<DeviceContext>();
  dc->kind = DcKind::Surface;
  // Copies the description, not the pixels, so the memory must outlive the context.
  dc->pixels = *pixels;
  return (HDC)Dcs().Add(dc);
}

BOOL TrGetSurfaceDCPixels(HDC hdc, TrDCPixels* pixels) {
  auto dc = Dcs().Get((uintptr_t)hdc);
  if (!dc || dc->kind != DcKind::Surface || !pixels) return FALSE;
  *pixels = dc->pixels;
  return TRUE;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  auto dc = Dcs().Get((uintptr_t)hdc);
  if (!dc || dc->kind != DcKind::Surface) return CLR_INVALID;
  const TrDCPixels& p = dc->pixels;
  uint8_t* at = PixelAt(p, x, y);
  if (!at) return CLR_INVALID;
  DWORD px;
  if (p.bitsPerPixel == 16) {
    uint16_t v;
    // memcpy avoids relying on the row being aligned for a 16-bit read.
    memcpy(&v, at, 2);
    px = v;
  } else {
    memcpy(&px, at, 4);
  }
  return RGB(Unpack(px, p.redMask), Unpack(px, p.greenMask), Unpack(px, p.blueMask));
}

// Works only on surface contexts and returns the stored colour, so on a 5-6-5 surface white comes
// back as (248, 252, 248).
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  auto dc = Dcs().Get((uintptr_t)hdc);
  if (!dc || dc->kind != DcKind::Surface) return CLR_INVALID;
  const TrDCPixels& p = dc->pixels;
  uint8_t* at = PixelAt(p, x, y);
  if (!at) return CLR_INVALID;
  DWORD px = Pack(GetRValue(color), p.redMask) | Pack(GetGValue(color), p.greenMask) | Pack(GetBValue(color), p.blueMask);
  if (p.bitsPerPixel == 16) {
    uint16_t v = (uint16_t)px;
    memcpy(at, &v, 2);
  } else {
    // Bits outside the three masks (alpha or padding) keep their value.
    DWORD old;
    memcpy(&old, at, 4);
    px |= old & ~(p.redMask | p.greenMask | p.blueMask);
    memcpy(at, &px, 4);
  }
  // The colour actually set, after the format's rounding.
  return RGB(Unpack(px, p.redMask), Unpack(px, p.greenMask), Unpack(px, p.blueMask));
}

int WINAPI SetBkMode(HDC hdc, int mode) {
  auto dc = Dcs().Get((uintptr_t)hdc);
  // 0 reports failure, and the stored mode is left as it was.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int previous = dc->bkMode;
  dc->bkMode = mode;
  return previous;
}

// The colour is only remembered and handed back by the next call; no drawing here uses it.
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  auto dc = Dcs().Get((uintptr_t)hdc);
  if (!dc) return CLR_INVALID;
  COLORREF previous = dc->textColor;
  dc->textColor = color;
  return previous;
}

int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  // NOTE: there is no GDI font rendering; the game draws its text with its own text engine. Only
  // the debug overlay calls this, and it draws nothing.
  TR_NOT_IMPLEMENTED_ONCE("DrawTextA");
  return 0;
}
