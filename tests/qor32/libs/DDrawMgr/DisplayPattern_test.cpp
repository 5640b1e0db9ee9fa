// Draws one test pattern of keyed, mirrored and translucent sprites at 16 and at 32 bits, saves
// both frames as PNG under the build folder and checks that they agree within 5-6-5's loss.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "display_fixture.h"
#include "libs/DDrawMgr/DirImageSurf.h"

using namespace display_test;

namespace {

struct Rgb {
  std::vector<BYTE> bytes;  // packed R G B rows, top-down
  int w, h;
};

// Red grows to the right and green downwards, each reaching 255 at the last pixel, while blue
// alternates in 40-pixel tiles. The ramps expose rounding, the tiles misplaced copies.
Rgb Background() {
  Rgb img{std::vector<BYTE>(size_t(800) * 600 * 3), 800, 600};
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      BYTE* p = &img.bytes[(size_t(y) * 800 + x) * 3];
      p[0] = BYTE(x * 255 / 799);
      p[1] = BYTE(y * 255 / 599);
      // Pixel (0, 0) gives an even sum and so 60; (40, 0) gives 1 and so 200.
      p[2] = ((x / 40 + y / 40) & 1) ? 200 : 60;
    }
  return img;
}

// A round ornament: rings of colour on magenta, the transparent colour.
Rgb Ornament(int size, int hue) {
  Rgb img{std::vector<BYTE>(size_t(size) * size * 3), size, size};
  // For size 96 the centre is 47.5, between two pixels, so the disc is symmetric but for the
  // notch.
  const double c = (size - 1) / 2.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      BYTE* p = &img.bytes[(size_t(y) * size + x) * 3];
      double d = std::hypot(x - c, y - c);
      // For size 96 the notch covers x from 48 and y up to 15, the upper right, so left-right and
      // up-down mirroring each move it.
      if (d > c || (x > c && y < c / 3)) {  // a notch shows which way the sprite faces
        p[0] = 255, p[1] = 0, p[2] = 255;
        continue;
      }
      // Rings are 8 pixels wide and cycle through three colours: d = 20 gives 2, d = 30 wraps to
      // 0.
      int ring = int(d / 8) % 3;
      p[0] = BYTE(ring == 0 ? 230 : hue);
      // Green stays at 40 or more, so no ring pixel turns into the magenta key, even after
      // conversion to 5-6-5.
      p[1] = BYTE(ring == 1 ? 210 : 40 + hue / 3);
      p[2] = BYTE(ring == 2 ? 240 : 255 - hue);
    }
  return img;
}

// Makes a surface in the display's format and lets CopyPixels convert the 24-bit rows, so one
// picture serves both depths. dwKey must already be in the display's format. Null means that
// creation or conversion failed.
CDirImageSurf* ToSurface(CDirectDrawMgr* pMgr, const Rgb& img, DWORD dwKey) {
  CDirImageSurf* p = pMgr->CreateSurface(img.w, img.h, 0, 0, dwKey);
  if (p && !p->CopyPixels(img.bytes.data(), 24, nullptr, DIRSURF_ROWS_TOPDOWN, DWORD(img.bytes.size()))) return nullptr;
  return p;
}

bool SavePng(const std::string& path, const std::vector<uint32_t>& xrgb, int w, int h) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, so it is armed before the first write. A
  // failure in a later png call lands in this branch, which also handles a null png or info.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<BYTE> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The pixel is split by hand because PNG wants its bytes in the order R, G, B.
      uint32_t v = xrgb[size_t(y) * w + x];
      row[size_t(x) * 3] = BYTE(v >> 16);
      row[size_t(x) * 3 + 1] = BYTE(v >> 8);
      row[size_t(x) * 3 + 2] = BYTE(v);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the last buffered bytes, so a full disk may show up only here.
  return std::fclose(f) == 0;
}

std::string FramePath(const char* pszName) {
  const char* pszBuild = std::getenv("TR_BUILD");
  std::string dir = std::string(pszBuild ? pszBuild : ".") + "/display_frames";
  // The result is ignored because the folder may exist from an earlier run; if it cannot be made,
  // SavePng fails to open its file.
  mkdir(dir.c_str(), 0755);
  return dir + "/" + pszName;
}

class DisplayPatternTest : public DisplayTest {
protected:
  // Builds an engine at the given depth, draws the scene into the back buffer, presents it and
  // returns the shown pixels. Order matters: sprites go over the background, and Darken affects
  // what is already drawn.
  std::vector<uint32_t> Render(DWORD dwBpp) {
    MakeEngine(0);
    EXPECT_TRUE(Display()->Create(800, 600, dwBpp, 0));
    CDirectDrawMgr* pMgr = m_pEngine->m_pDirectDrawMgr;
    // Magenta in the display's own format: 31 << 11 | 31 = 0xF81F at 16 bits.
    const DWORD dwKey = dwBpp == 16 ? 0xF81F : 0x00FF00FF;
    CDirImageSurf* pBg = ToSurface(pMgr, Background(), DIRSURF_NO_KEY);
    CDirImageSurf* pSprite = ToSurface(pMgr, Ornament(96, 60), dwKey);
    CDirImageSurf* pGlass = ToSurface(pMgr, Ornament(120, 200), dwKey);
    // The empty result is caught by the caller's size check.
    if (!pBg || !pSprite || !pGlass) return {};
    CDirSurf* pBack = Display()->m_pBack->m_pSurface;
    EXPECT_EQ(pBack->BltFast(0, 0, pBg, nullptr, DDBLTFAST_WAIT), DD_OK);
    // Keyed sprites, twice over so the second pass reads the cached runs.
    for (int pass = 0; pass < 2; ++pass)
      for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pBack->BltFast(DWORD(20 + i * 128), DWORD(20 + pass * 110), pSprite, nullptr,
                                 DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY),
                  DD_OK);
    // Mirrored, as the frames draw them.
    DDBLTFX fx = {};
    // DirectDraw requires the structure's size to be filled in.
    fx.dwSize = sizeof(fx);
    const DWORD mirrors[3] = {DDBLTFX_MIRRORLEFTRIGHT, DDBLTFX_MIRRORUPDOWN,
                              DDBLTFX_MIRRORLEFTRIGHT | DDBLTFX_MIRRORUPDOWN};
    for (int i = 0; i < 3; ++i) {
      fx.dwDDFX = mirrors[i];
      // 96 by 96, the sprite's own size, so mirroring involves no stretching.
      RECT d = {LONG(20 + i * 128), 250, LONG(116 + i * 128), 346};
      EXPECT_EQ(pBack->Blt(&d, pSprite, nullptr, DDBLT_DDFX | DDBLT_KEYSRC, &fx), DD_OK);
    }
    // Translucent glass at rising levels: opaque, three blends, and one too faint to draw at 16 bits.
    const DWORD levels[5] = {0, 64, 128, 192, 250};
    for (int i = 0; i < 5; ++i) {
      RECT d = {LONG(20 + i * 150), 400, LONG(140 + i * 150), 520};
      RECT s = {0, 0, 120, 120};
      pBack->BltFastTranslucent(&d, pGlass, &s, levels[i]);
    }
    pBack->Darken(50, nullptr) ? void() : ADD_FAILURE();
    // Copied after Darken from the same rows of the background, this strip stays at full
    // brightness below the darkened scene.
    RECT bright = {0, 560, 800, 600};
    pBack->BltFast(0, 560, pBg, &bright, DDBLTFAST_WAIT);
    Display()->m_pPrimary->Flip();
    // The pixels are copied out while the display still exists.
    std::vector<uint32_t> image = Shown();
    delete m_pEngine;
    // Null keeps TearDown from deleting the engine twice and leaves room for the next Render's
    // engine.
    m_pEngine = nullptr;
    return image;
  }
};

TEST_F(DisplayPatternTest, SixteenAndThirtyTwoBits_AgreeWithinFormatLoss) {
  std::vector<uint32_t> img16 = Render(16);
  std::vector<uint32_t> img32 = Render(32);
  // Both sizes are checked first, since the loop indexes the two images together.
  ASSERT_EQ(img16.size(), size_t(800 * 600));
  ASSERT_EQ(img32.size(), size_t(800 * 600));
  EXPECT_TRUE(SavePng(FramePath("pattern16.png"), img16, 800, 600));
  EXPECT_TRUE(SavePng(FramePath("pattern32.png"), img32, 800, 600));
  int nMax = 0;
  double dSum = 0;
  for (size_t i = 0; i < img16.size(); ++i)
    for (int k = 0; k < 24; k += 8) {
      // Shifts 0, 8 and 16 pick blue, green and red.
      int d = std::abs(int((img16[i] >> k) & 255) - int((img32[i] >> k) & 255));
      nMax = std::max(nMax, d);
      dSum += d;
    }
  const double dMean = dSum / (img16.size() * 3.0);
  // 5 bits per channel lose up to 7 per conversion; a blend of 5-bit values adds one more step.
  EXPECT_LE(nMax, 16);
  // The mean catches a broad shift that the maximum lets through: a difference of 10 everywhere
  // passes 16 but fails here.
  EXPECT_LT(dMean, 4.0);
  std::printf("frames %s and %s: largest channel difference %d, mean %.2f\n", FramePath("pattern16.png").c_str(),
              FramePath("pattern32.png").c_str(), nMax, dMean);
}

}  // namespace
