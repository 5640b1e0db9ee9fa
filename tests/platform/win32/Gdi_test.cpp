/*
 * Checks device contexts of two kinds: one laid over pixel memory owned by the caller, where
 * colours pass through channel masks on the way in and out, and one for the display, whose
 * capabilities and defaults are read in headless mode. The surface test draws through the context
 * and then inspects the memory itself.
 */
#include "Win32TestSupport.h"

#include <cstring>

TEST(SurfaceDcTest, PixelsConvertPerFormat) {
  // Narrow channels lose their low bits: in the first row 255, 128, 8 become 31, 32, 1, packed as
  // 0xFC01, and shift back to 248, 128, 8.
  struct Format { int bpp; DWORD r, g, b; COLORREF in, out; DWORD raw; } formats[] = {
      {16, 0xF800, 0x07E0, 0x001F, RGB(255, 128, 8), RGB(248, 128, 8), 0xFC01},
      {16, 0x7C00, 0x03E0, 0x001F, RGB(255, 128, 8), RGB(248, 128, 8), 0x7E01},
      {32, 0xFF0000, 0x00FF00, 0x0000FF, RGB(1, 2, 3), RGB(1, 2, 3), 0xAA010203},
  };
  for (auto& f : formats) {
    // Three rows of 16 bytes fill 12 words; the thirteenth is a guard that a write past the end
    // would change.
    uint32_t pixels[4 * 3 + 1];
    memset(pixels, 0xAA, sizeof pixels);
    TrDCPixels p{pixels, 3, 3, 16, f.bpp, f.r, f.g, f.b};
    HDC dc = TrCreateSurfaceDC(&p);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(SetPixel(dc, 1, 2, f.in), f.out) << f.bpp;
    EXPECT_EQ(GetPixel(dc, 1, 2), f.out) << f.bpp;
    uint32_t raw = 0;
    memcpy(&raw, (uint8_t*)pixels + 2 * 16 + 1 * (f.bpp / 8), f.bpp / 8);
    // At 32 bits the 0xAA fill must survive in the byte that no mask covers.
    EXPECT_EQ(raw, f.raw) << "bpp " << f.bpp;
    // Off the surface: nothing read, nothing written.
    EXPECT_EQ(SetPixel(dc, 3, 0, f.in), CLR_INVALID);
    EXPECT_EQ(SetPixel(dc, -1, 0, f.in), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 0, 3), CLR_INVALID);
    EXPECT_EQ(pixels[12], 0xAAAAAAAAu);
    TrDCPixels back;
    EXPECT_TRUE(TrGetSurfaceDCPixels(dc, &back));
    EXPECT_EQ(back.bits, (void*)pixels);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
  }
  TrDCPixels bad{nullptr, 3, 3, 16, 16, 0xF800, 0x07E0, 0x1F};
  EXPECT_EQ(TrCreateSurfaceDC(&bad), nullptr);
}

TEST(DisplayDcTest, DesktopIsNoPaletteDevice) {
  TrSetHeadless(1);
  HDC ic = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_GE(GetDeviceCaps(ic, BITSPIXEL), 16);
  EXPECT_EQ(GetSystemPaletteEntries(ic, 0, 10, nullptr), 0u);
  // These setters return the previous value, so they reveal the defaults of a new context.
  EXPECT_EQ(SetBkMode(ic, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetTextColor(ic, RGB(255, 0, 0)), (COLORREF)0);
  EXPECT_TRUE(DeleteDC(ic));
  EXPECT_EQ(CreateICA("PRINTER", nullptr, nullptr, nullptr), nullptr);
  EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
  TrSetHeadless(-1);
}
