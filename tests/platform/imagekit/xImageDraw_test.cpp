/*
 * Draws small pictures into a device context backed by a plain vector, then reads the vector to
 * see which pixels changed. Canvas starts out filled with a marker, so a pixel touched outside the
 * expected area shows up. Comparisons mask off the top byte, as colour sits in the lower 24 bits.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ImageFixtures.h"
#include "imagekit/imagekit.h"
#include "win32/win32_ext.h"

using namespace fixtures;

namespace {

// A 32-bit XRGB device context over our own pixels, filled with a marker colour.
struct Canvas {
  static constexpr uint32_t kMarker = 0x00123456;
  int w, h;
  std::vector<uint32_t> pixels;
  HDC dc = nullptr;

  Canvas(int width, int height) : w(width), h(height), pixels(size_t(width) * height, kMarker) {
    // The context gets a pointer into the vector, which therefore must not be resized while dc
    // lives. A row is w * 4 bytes, with red in bits 16 to 23.
    TrDCPixels p{pixels.data(), w, h, w * 4, 32, 0xFF0000, 0x00FF00, 0x0000FF};
    dc = TrCreateSurfaceDC(&p);
  }
  ~Canvas() { DeleteDC(dc); }
  uint32_t At(int x, int y) const { return pixels[size_t(y) * w + x]; }
};

uint32_t Xrgb(Rgb c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

}  // namespace

TEST(CxImageDrawTest, Draw_PutsThePictureAtItsOwnSizeUprightAndClipped) {
  const Picture pic = Pattern(3, 2);
  CxImage image = FromPicture(pic);
  Canvas canvas(6, 4);
  ASSERT_NE(canvas.dc, nullptr);
  EXPECT_EQ(image.Draw(canvas.dc, 4, 1, -1, -1, nullptr), 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 4 && y >= 1 && y < 3;  // the third column falls off the context
      const uint32_t expected = inside ? Xrgb(pic.At(x - 4, y - 1)) : Canvas::kMarker;
      EXPECT_EQ(canvas.At(x, y) & 0xFFFFFF, expected) << x << "," << y;
    }

  Canvas clipped(6, 4);
  // Right is exclusive, so only column 1 is open; the clip's 4 rows meet the picture's 2, and two
  // pixels change.
  RECT clip{1, 0, 2, 4};
  EXPECT_EQ(image.Draw(clipped.dc, 0, 0, -1, -1, &clip), 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x == 1 && y < 2;
      EXPECT_EQ(clipped.At(x, y) & 0xFFFFFF, inside ? Xrgb(pic.At(1, y)) : Canvas::kMarker) << x << "," << y;
    }
}

TEST(CxImageDrawTest, Draw_RefusesNoContextNoPictureAndStretching) {
  CxImage image = FromPicture(Pattern(3, 2));
  Canvas canvas(4, 4);
  EXPECT_EQ(image.Draw(nullptr, 0, 0), 0);
  EXPECT_EQ(CxImage().Draw(canvas.dc, 0, 0), 0);
  EXPECT_EQ(image.Draw(canvas.dc, 0, 0, 6, 4), 0);
  for (uint32_t p : canvas.pixels) EXPECT_EQ(p, Canvas::kMarker);
  EXPECT_EQ(image.Draw(canvas.dc, 0, 0, 3, 2), 1) << "the image's own size is fine";
}
