/*
 * Checks what reaches the screen when a program draws to the DirectDraw primary surface. Pixels
 * are written by blit, colour fill or direct access, then read back either as the primary's own
 * image or as the contents of the test window. The window tests open their window before the base
 * fixture starts DirectDraw and close it after the fixture has finished. Besides colours, they
 * count presents, follow the switch to full screen and back, and check scaling in windows of
 * several shapes.
 */
#include <gtest/gtest.h>

#include "ddraw_test_util.h"

using namespace ddraw_test;

namespace {

// Asks for the primary by its caps alone, with no size or pixel format given. A failure is
// recorded with EXPECT_EQ because ASSERT_EQ cannot be used in a function that returns a value;
// callers may therefore receive null.
LPDIRECTDRAWSURFACE WindowedPrimary(IDirectDraw2* pDD) {
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  LPDIRECTDRAWSURFACE p = nullptr;
  EXPECT_EQ(pDD->CreateSurface(&desc, &p, nullptr), DD_OK);
  return p;
}

// One 16-bit pixel and the 32-bit colour it must become; b555 chooses five green bits instead of
// six. In 0x8410 red and blue are 16 of 31, giving (16 << 3) | (16 >> 2) = 0x84, while green is 32
// of 63, giving (32 << 2) | (32 >> 4) = 0x82.
struct ExpandCase {
  BOOL b555;
  uint32_t pixel;
  uint32_t xrgb;
};

class PrimaryReadBackTest : public DirectDrawTest, public ::testing::WithParamInterface<ExpandCase> {};

// Full intensity stays 255 and black stays 0: the top bits are repeated into the low ones.
TEST_P(PrimaryReadBackTest, SixteenBitPixels_ExpandToXrgb) {
  const ExpandCase& c = GetParam();
  // The fixture's object is released first, because the test needs a new desktop with 16-bit
  // pixels.
  m_pDD->Release();
  m_pDD = nullptr;
  StartDesktop(16, c.b555);
  LPDIRECTDRAWSURFACE prim = Keep(WindowedPrimary(m_pDD));
  ASSERT_NE(prim, nullptr);
  {
    // The inner block ends the direct access to the surface before the image is read back.
    Pixels px(prim);
    // Pixels across a whole SIMD group and its tail.
    for (int x = 0; x < 11; ++x) px.Set(x, 3, c.pixel);
  }
  std::vector<uint32_t> image(800 * 600);
  ASSERT_TRUE(TrGetPrimaryPixels(image.data(), image.size(), nullptr, nullptr));
  for (int x = 0; x < 11; ++x) EXPECT_EQ(image[3 * 800 + x], c.xrgb) << "x " << x;
  // The first pixel after the written run must still be black, so a conversion that spills over
  // its tail is noticed.
  EXPECT_EQ(image[3 * 800 + 11], 0u);
  EXPECT_FALSE(TrGetPrimaryPixels(image.data(), 100, nullptr, nullptr)) << "too small a buffer";
}

INSTANTIATE_TEST_SUITE_P(Formats, PrimaryReadBackTest,
                         ::testing::Values(ExpandCase{FALSE, 0xFFFF, 0xFFFFFF}, ExpandCase{FALSE, 0xF800, 0xFF0000},
                                           ExpandCase{FALSE, 0x07E0, 0x00FF00}, ExpandCase{FALSE, 0x8410, 0x848284},
                                           ExpandCase{TRUE, 0x7FFF, 0xFFFFFF}, ExpandCase{TRUE, 0x4210, 0x848484},
                                           ExpandCase{TRUE, 0x001F, 0x0000FF}));

// Base setup runs with the window already open, and teardown goes in the reverse order.
class PresentWindowTest : public DirectDrawTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(TrDdrawOpenTestWindow(800, 600));
    DirectDrawTest::SetUp();
  }
  void TearDown() override {
    DirectDrawTest::TearDown();
    TrDdrawCloseTestWindow();
  }
};

TEST_F(PresentWindowTest, WritesIntoPrimary_AreShown) {
  LPDIRECTDRAWSURFACE prim = Keep(WindowedPrimary(m_pDD));
  LPDIRECTDRAWSURFACE src = Offscreen(800, 600);
  // Taken after both surfaces exist, so only the presents caused by the writes below are counted.
  const unsigned before = TrDdrawPresentCount();
  ASSERT_EQ(prim->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  DDBLTFX fx;
  std::memset(&fx, 0, sizeof(fx));
  fx.dwSize = sizeof(fx);
  RECT r = {10, 10, 20, 20};
  ASSERT_EQ(prim->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  { Pixels px(prim); }
  EXPECT_EQ(TrDdrawPresentCount() - before, 3u) << "blit, fill and unlock each show the primary";
  ASSERT_EQ(src->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  EXPECT_EQ(TrDdrawPresentCount() - before, 3u) << "offscreen writes are not shown";
}

TEST_F(PresentWindowTest, DisplayMode_SwitchesToDesktopFullScreenAndBack) {
  // Exclusive full-screen access is requested before the mode is set.
  ASSERT_EQ(m_pDD->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  ASSERT_EQ(m_pDD->SetDisplayMode(800, 600, 16, 0, 0), DD_OK);
  EXPECT_TRUE(TrDdrawTestWindowIsFullScreen());
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  ASSERT_EQ(m_pDD->GetDisplayMode(&desc), DD_OK);
  EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u);
  ASSERT_EQ(m_pDD->RestoreDisplayMode(), DD_OK);
  EXPECT_FALSE(TrDdrawTestWindowIsFullScreen());
  ASSERT_EQ(m_pDD->GetDisplayMode(&desc), DD_OK);
  EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u) << "the desktop's depth again";
}

// The picture fills the window at its own aspect ratio, centred, with black bars; drawn from the
// window's size at each present, whatever size it is.
struct BoxCase {
  int winW, winH;
  int x, y, w, h;  // where the 800x600 picture must be
};

class PresentLetterboxTest : public DirectDrawTest, public ::testing::WithParamInterface<BoxCase> {
protected:
  void SetUp() override {
    ASSERT_TRUE(TrDdrawOpenTestWindow(GetParam().winW, GetParam().winH));
    DirectDrawTest::SetUp();
  }
  void TearDown() override {
    DirectDrawTest::TearDown();
    TrDdrawCloseTestWindow();
  }
  // A null rectangle fills the whole surface. A failed assertion here leaves only this helper, and
  // the calling test carries on.
  void Fill(LPDIRECTDRAWSURFACE p, RECT* pr, DWORD color) {
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof(fx));
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = color;
    ASSERT_EQ(p->Blt(pr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  }
};

TEST_P(PresentLetterboxTest, PictureFillsTheWindowCentredBetweenBlackBars) {
  const BoxCase& c = GetParam();
  LPDIRECTDRAWSURFACE prim = Keep(WindowedPrimary(m_pDD));
  ASSERT_NE(prim, nullptr);
  Fill(prim, nullptr, 0x0000FF);
  // The right and bottom edges are exclusive, so each block is 8x8. Even at half size, in the
  // 400x300 window, it still covers 4x4 pixels at its corner.
  RECT topLeft = {0, 0, 8, 8}, bottomRight = {792, 592, 800, 600};
  Fill(prim, &topLeft, 0xFF0000);     // partial presents after the whole one
  Fill(prim, &bottomRight, 0x00FF00);
  int w = 0, h = 0;
  // With no buffer the call returns false but still reports the window's size, which is needed to
  // allocate the image.
  EXPECT_FALSE(TrGetShownWindowPixels(nullptr, 0, &w, &h));
  ASSERT_EQ(w, c.winW);
  ASSERT_EQ(h, c.winH);
  std::vector<uint32_t> shown(size_t(w) * h);
  ASSERT_TRUE(TrGetShownWindowPixels(shown.data(), shown.size(), nullptr, nullptr));
  auto at = [&](int x, int y) { return shown[size_t(y) * w + x]; };
  EXPECT_EQ(at(c.x, c.y), 0xFF0000u) << "the picture's top-left corner";
  EXPECT_EQ(at(c.x + c.w - 1, c.y + c.h - 1), 0x00FF00u) << "its bottom-right corner";
  EXPECT_EQ(at(c.x + c.w / 2, c.y + c.h / 2), 0x0000FFu) << "its middle";
  // Bars are tested only where the case has them. The samples lie one pixel outside the coloured
  // corners, so a picture that is shifted or too large by a single pixel fails.
  if (c.x > 0) {
    EXPECT_EQ(at(c.x - 1, c.y), 0u) << "left bar";
    EXPECT_EQ(at(c.x + c.w, c.y + c.h - 1), 0u) << "right bar";
  }
  if (c.y > 0) {
    EXPECT_EQ(at(c.x, c.y - 1), 0u) << "top bar";
    EXPECT_EQ(at(c.x + c.w - 1, c.y + c.h), 0u) << "bottom bar";
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, PresentLetterboxTest,
                         ::testing::Values(BoxCase{800, 600, 0, 0, 800, 600}, BoxCase{1000, 600, 100, 0, 800, 600},
                                           BoxCase{800, 800, 0, 100, 800, 600}, BoxCase{400, 300, 0, 0, 400, 300},
                                           BoxCase{1280, 1024, 0, 32, 1280, 960},
                                           BoxCase{1920, 1080, 240, 0, 1440, 1080}));

}  // namespace
