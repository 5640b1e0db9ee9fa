// Glyph blending into surfaces of each format, images and device contexts.
#include <gtest/gtest.h>

#include "libs/DDrawMgr/PixelFormat.h"
#include "text/KesFontFace.h"
#include "text/KesText.h"
#include "text_fixture.h"
#include "win32/win32_ext.h"

namespace {

// One row of coverage 0, 64, 128 and 255.
const uint8_t kRamp[4] = {0, 64, 128, 255};
// With the default gamma 3000, white at opacity 255 over black gives these 8-bit values.
const int kRampGamma[4] = {0, 159, 201, 253};
// Without gamma: coverage times opacity, then times the colour, with a shift by 8 after each
// product. Coverage 64 gives 64 * 255 >> 8 = 63, then 63 * 255 >> 8 = 62. Full coverage ends at
// 253, not 255, because both shifts round down.
const int kRampLinear[4] = {0, 62, 126, 253};

class GlyphTest : public text_test::SurfaceTest {
protected:
  void SetUp() override {
    SurfaceTest::SetUp();
    ASSERT_TRUE(m_Face.LoadFromFile(text_test::DejaVuPath(), 0, 3000));
  }
  // Describes one byte of coverage per pixel with no padding between rows. The struct just points
  // at p, so the array has to outlive the blend.
  static KesGlyphBitmap Glyph(const uint8_t* p, int w, int h, int x, int y) {
    KesGlyphBitmap g;
    g.nRows = h;
    g.nWidth = w;
    g.nPitch = w;
    g.nLeft = x;
    g.nTop = y;
    g.pBuffer = p;
    return g;
  }
  // The surface stays locked for the whole blend, and the pitch is read under that lock. With the
  // default clip rectangle just the surface bounds limit the glyph.
  void Blend(CDirSurf* p, const KesGlyphBitmap& g, DWORD dwColor, int nOpacity, KesClipRect clip = KesClipRect()) {
    uint8_t* pBits = static_cast<uint8_t*>(p->Lock(nullptr));
    ASSERT_NE(pBits, nullptr);
    m_Face.BlendGlyphIntoSurface(p, pBits, p->m_Desc.lPitch, g, dwColor, nOpacity, clip);
    p->Unlock();
  }
  CKesFontFace m_Face;
};

TEST_F(GlyphTest, GammaTable_DefaultLightensPartialCoverage) {
  // 254 is the highest index that full coverage at opacity 255 reaches, as 255 * 255 >> 8 = 254.
  EXPECT_EQ(m_Face.m_Gamma[254], 254);
  EXPECT_EQ(m_Face.m_Gamma[0], 0);
  // Coverage 128 at full opacity looks up index 127; the 202 found there becomes 202 * 255 >> 8 =
  // 201, the third value of kRampGamma.
  EXPECT_EQ(m_Face.m_Gamma[127], 202);
  m_Face.SetGamma(1000);
  for (int i : {0, 1, 100, 254, 255}) EXPECT_EQ(m_Face.m_Gamma[i], i) << "gamma 1000 is linear";
}

TEST_F(GlyphTest, Blend32_GammaAndChannelOrder) {
  InitDisplay(32);
  CDirImageSurf* p = Surface(4, 2);
  // The display's own X-R-G-B layout, then R-G-B-X, which takes the channel-by-channel path.
  const uint32_t layouts[2][3] = {{0xFF0000u, 0xFF00u, 0xFFu}, {0xFF000000u, 0xFF0000u, 0xFF00u}};
  for (const auto& masks : layouts) {
    SetDisplayPixelFormat(masks[0], masks[1], masks[2]);
    // Builds the expected pixel from the current channel shifts, so the same expectations serve
    // both layouts.
    auto grey = [](int v) { return uint32_t(v) << g_nRedShift | uint32_t(v) << g_nGreenShift | uint32_t(v) << g_nBlueShift; };
    FillAll(p, 0);
    Blend(p, Glyph(kRamp, 4, 1, 0, 0), 0xFFFFFF, 255);
    for (int i = 0; i < 4; i++) EXPECT_EQ(Get(p, i, 0), grey(kRampGamma[i])) << "coverage " << int(kRamp[i]);
    // kRamp + 3 is a single pixel of full coverage.
    Blend(p, Glyph(kRamp + 3, 1, 1, 0, 1), 0x0000FF, 255);
    EXPECT_EQ(Get(p, 0, 1), 253u << g_nRedShift) << "0x00BBGGRR: red in the low byte";
    // 255 * 128 >> 8 = 127, the same table index that coverage 128 gives at full opacity, hence
    // 201 again.
    Blend(p, Glyph(kRamp + 3, 1, 1, 1, 1), 0xFFFFFF, 128);
    EXPECT_EQ(Get(p, 1, 1), grey(201)) << "opacity scales the coverage before the gamma";
    FillAll(p, grey(200));
    Blend(p, Glyph(kRamp, 4, 1, 0, 0), 0x0000FF, 255);
    // Coverage 128 weighs 202 after the gamma, leaving 255 - 202 = 53 for the background: 200 * 53
    // >> 8 = 41. Green and blue keep 41, and red gets 41 + 201 = 242.
    EXPECT_EQ(Get(p, 2, 0), uint32_t((200 * 53) >> 8) << g_nGreenShift | uint32_t((200 * 53 >> 8) + 201) << g_nRedShift |
                                uint32_t((200 * 53) >> 8) << g_nBlueShift)
        << "a partial blend over a lit background";
  }
  // The layout is global state, so the display's own is put back before the test ends.
  SetDisplayPixelFormat(0xFF0000u, 0xFF00u, 0xFFu);
}

TEST_F(GlyphTest, Blend565_PlainCoverage_555_Gamma) {
  InitDisplay(16);
  ASSERT_TRUE(IsDisplay565());
  CDirImageSurf* p = Surface(4, 1);
  FillAll(p, 0);
  Blend(p, Glyph(kRamp, 4, 1, 0, 0), 0xFFFFFF, 255);
  for (int i = 0; i < 4; i++) {
    const int v = kRampLinear[i];
    // The 8-bit result is cut to 5, 6 and 5 bits: 126 becomes 15, 31 and 15.
    EXPECT_EQ(Get(p, i, 0), uint32_t(((v >> 3) << 11) | ((v >> 2) << 5) | (v >> 3))) << "coverage " << int(kRamp[i]);
  }
}

TEST_F(GlyphTest, Blend555_KeepsUncoveredAndBlendsPartial) {
  InitDisplay(16, TRUE);
  ASSERT_TRUE(IsDisplay555());
  CDirImageSurf* p = Surface(4, 2);
  FillAll(p, 0x7C00);  // red
  Blend(p, Glyph(kRamp, 4, 1, 0, 0), 0x000000, 255);
  EXPECT_EQ(Get(p, 0, 0), 0x7C00u) << "no coverage: the background stays";
  // The 5-bit red 31 is widened to 31 * 8 = 248, dimmed to 51, and stored as 51 >> 3 = 6 from bit
  // 10 up.
  EXPECT_EQ(Get(p, 2, 0), uint32_t(51 >> 3) << 10) << "248 x (255 - 202) >> 8 = 51";
  Blend(p, Glyph(kRamp, 4, 1, 0, 1), 0xFFFFFF, 255);
  EXPECT_EQ(Get(p, 2, 1) & 0x1F, uint32_t(kRampGamma[2] >> 3)) << "5-5-5 takes the gamma table";
}

TEST_F(GlyphTest, Blend_ClipsToTheSurfaceAndTheClipRectangle) {
  InitDisplay(32);
  CDirImageSurf* p = Surface(4, 4);
  const uint8_t full[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  FillAll(p, 0);
  // The surface is as large as the glyph, so a shift by -2 leaves just the glyph's lower right
  // quarter visible, at columns and rows 0 and 1.
  Blend(p, Glyph(full, 4, 4, -2, -2), 0xFFFFFF, 255);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(Get(p, x, y) != 0, x < 2 && y < 2) << x << "," << y;
  FillAll(p, 0);
  Blend(p, Glyph(full, 4, 4, 2, 2), 0xFFFFFF, 255);  // runs past the right and bottom edges
  EXPECT_NE(Get(p, 3, 3), 0u);
  FillAll(p, 0);
  Blend(p, Glyph(full, 4, 4, 0, 0), 0xFFFFFF, 255, KesClipRect{1, 1, 2, 2});
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++)
      EXPECT_EQ(Get(p, x, y) != 0, x >= 1 && x <= 2 && y >= 1 && y <= 2) << "inclusive clip " << x << "," << y;
}

TEST_F(GlyphTest, DrawGlyph_ImageRowsAreBottomUpAndDeviceContextsBlend) {
  CxImage img;
  ASSERT_TRUE(img.Create(4, 3, 24));
  // Two pixels, of coverage 128 and 255, at x 1 and 2. The image counts rows from the bottom, so
  // text row 0 of a 3-row image is y = 2.
  m_Face.DrawGlyph(&img, nullptr, Glyph(kRamp + 2, 2, 1, 1, 0), 0xFFFFFF, 255, KesClipRect());
  EXPECT_EQ(img.GetPixelColor(1, 2).rgbGreen, kRampGamma[2]) << "text row 0 is the image's top row";
  EXPECT_EQ(img.GetPixelColor(2, 2).rgbBlue, kRampGamma[3]);
  EXPECT_EQ(img.GetPixelColor(1, 0).rgbGreen, 0);

  uint32_t pixels[4] = {0, 0, 0, 0};
  // Describes the array as 2 x 2 pixels, 8 bytes per row and 32 bits each, with red in bits 16 to
  // 23.
  TrDCPixels px{pixels, 2, 2, 8, 32, 0xFF0000, 0x00FF00, 0x0000FF};
  HDC hDC = TrCreateSurfaceDC(&px);
  ASSERT_NE(hDC, nullptr);
  // The pixel at (1, 1) is index 1 * 2 + 1 = 3. The glyph's second pixel would fall at x 2,
  // outside the bitmap, and must be clipped.
  m_Face.DrawGlyph(nullptr, hDC, Glyph(kRamp + 2, 2, 1, 1, 1), 0x0000FF, 255, KesClipRect());
  EXPECT_EQ(pixels[3], uint32_t(kRampGamma[2]) << 16);
  EXPECT_EQ(pixels[2], 0u);
  DeleteDC(hDC);
}

TEST_F(GlyphTest, DrawText_FullBlockWithShadowIntoBothBuffersOfACopiedSurface) {
  // This and the next setting come before the display and surface are created, so that the surface
  // gets a system-memory copy.
  TrDdrawSetVideoMemory(TRUE);
  m_pMgr->SetSysMemCopies(true);
  InitDisplay(32);
  CDirImageSurf* p = Surface(64, 48);
  ASSERT_TRUE(p->HasCopy());
  FillAll(p, 0);
  CKesText text;
  ASSERT_TRUE(text.Init(nullptr, nullptr, nullptr, false));
  ASSERT_NE(text.LoadFont(text_test::DejaVuPath(), "Sans", false, 0, false, 3000), nullptr);
  // Passed by address and rewritten by KESTEXT_MEASURE: afterwards the rectangle encloses what was
  // drawn, including the shadow.
  int l = 8, t = 8, r = 40, b = 40;
  // U+2588, a full block: its inside is fully covered.
  ASSERT_TRUE(text.DrawText(nullptr, nullptr, p, "\xE2\x96\x88", &l, &t, &r, &b, "Sans", 0, 24 * 64, 0x00FF00, 255, 6,
                            0, 0x0000FF, 255, 0, KESTEXT_LEFT | KESTEXT_TOP | KESTEXT_MEASURE, 0));
  EXPECT_EQ(l, 8);
  EXPECT_EQ(t, 8);
  // The shadow reaches 6 pixels further right, so taking 6 off r before halving gives the middle
  // of the block itself.
  const int cx = (l + r - 6) / 2, cy = (t + b) / 2;
  EXPECT_EQ(Get(p, cx, cy), 253u << g_nGreenShift) << "the text over its shadow";
  // Two pixels inside the right edge lies within the 6 columns that the shadow alone covers.
  EXPECT_EQ(Get(p, r - 2, cy), 253u << g_nRedShift) << "the shadow shows right of the text";
  uint8_t* pCopy = static_cast<uint8_t*>(p->LockCopy(nullptr));
  ASSERT_NE(pCopy, nullptr);
  uint32_t v;
  // The copy is addressed with its own pitch, which need not equal that of the main surface.
  memcpy(&v, pCopy + cy * p->m_CopyDesc.lPitch + cx * 4, 4);
  p->UnlockCopy();
  EXPECT_EQ(v, 253u << g_nGreenShift) << "the system-memory copy gets the same pixels";
}

TEST_F(GlyphTest, DrawText_EveryLayoutFlagDrawsAndClipKeepsInside) {
  InitDisplay(32);
  CDirImageSurf* p = Surface(120, 40);
  CKesText text;
  ASSERT_TRUE(text.Init(nullptr, nullptr, nullptr, false));
  ASSERT_NE(text.LoadFont(text_test::DejaVuPath(), "Sans", false, 0, false, 3000), nullptr);
  const DWORD flags[] = {0,
                         KESTEXT_HINTING,
                         KESTEXT_SNAPBOTTOM,
                         KESTEXT_SNAPTOP,
                         KESTEXT_FACEHEIGHT | KESTEXT_BOTTOM,
                         KESTEXT_FACEWIDTH | KESTEXT_RIGHT,
                         KESTEXT_CLIP | KESTEXT_LEFT | KESTEXT_TOP};
  for (DWORD dwFlags : flags) {
    FillAll(p, 0);
    // Set again for each flag, because DrawText takes the rectangle by address and may change it.
    int l = 30, t = 10, r = 70, b = 24;
    ASSERT_TRUE(text.DrawText(nullptr, nullptr, p, "Tinsel go", &l, &t, &r, &b, "Sans", 0, 16 * 64, 0xFFFFFF, 255, 1, 1,
                              0x808080, 128, 0, dwFlags, 0))
        << std::hex << dwFlags;
    int nLit = 0, nOutside = 0;
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 120; x++)
        if (Get(p, x, y) != 0) {
          nLit++;
          // Counts lit pixels beyond the rectangle, whose edges 30, 70, 10 and 24 still belong to
          // the inside.
          nOutside += x < 30 || x > 70 || y < 10 || y > 24;
        }
    EXPECT_GT(nLit, 40) << std::hex << dwFlags;
    if (dwFlags & KESTEXT_CLIP) {
      EXPECT_EQ(nOutside, 0) << "the clip rectangle holds every pixel";
    }
  }
  // The round letters overshoot the baseline by a fraction of a pixel (about 12/64 at 16 px):
  // snapping their bottom to the nearest pixel boundary lifts them off the row below.
  auto lastLitRow = [&](DWORD dwFlags) {
    FillAll(p, 0);
    int l = 0, t = 0, r = 119, b = 39;
    text.DrawText(nullptr, nullptr, p, "ooo", &l, &t, &r, &b, "Sans", 0, 16 * 64, 0xFFFFFF, 255, 0, 0, 0, 0, 0,
                  KESTEXT_LEFT | KESTEXT_TOP | dwFlags, 0);
    // Rows are scanned downwards, so the last assignment is the lowest lit row; -1 means nothing
    // was drawn.
    int nLast = -1;
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 120; x++)
        if (Get(p, x, y) != 0) nLast = y;
    return nLast;
  };
  EXPECT_EQ(lastLitRow(KESTEXT_SNAPBOTTOM), lastLitRow(0) - 1);

  const uint32_t ab[] = {'a', 'b', 0};
  EXPECT_FALSE(m_Face.DrawLine(nullptr, nullptr, nullptr, ab, -1, 0, 0, 0, 896, 0, 255, 0, 0, KesClipRect()))
      << "no target";
}

}  // namespace
