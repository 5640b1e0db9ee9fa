/*
 * Draws short texts on a small grey surface and judges the result from the pixels that changed.
 * The fixture sets up a 32-bit display, loads one font and fills the surface. Each test then
 * configures a style, draws with it and calls Scan, which gives the bounds of the ink and two
 * colour hints. The surface must be filled again between two drawings that are scanned separately,
 * since ink from the first would widen the bounds of the second.
 */
#include "shell/TextStyle.h"

#include <gtest/gtest.h>

#include "libs/DDrawMgr/PixelFormat.h"
#include "text/KesText.h"
#include "text_fixture.h"

namespace {

class CTextStyleTest : public text_test::SurfaceTest {
protected:
  void SetUp() override {
    SurfaceTest::SetUp();
    InitDisplay(32);
    ASSERT_TRUE(m_Text.Init(nullptr, nullptr, nullptr, false));
    // Registered under the face name "Arial", which is also a new style's default face. That is
    // why the tests can draw without calling SetFontName.
    ASSERT_NE(m_Text.LoadFont(text_test::DejaVuPath(), "Arial", false, 0, false, 3000), nullptr);
    m_pSurf = Surface(80, 30);
    // Middle grey leaves room on both sides: white text raises the channels and a black shadow
    // lowers them. The value is packed with the display's own shifts so that Scan can compare raw
    // pixels.
    m_Grey = (0x80u << g_nRedShift) | (0x80u << g_nGreenShift) | (0x80u << g_nBlueShift);
    FillAll(m_pSurf, m_Grey);
  }
  // Columns and rows that hold pixels unlike the background, and whether any is darker or redder.
  struct Ink {
    // The starting values mean no ink at all. They fail the position checks in both directions, so
    // a text that was drawn nowhere cannot pass as aligned.
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    bool bDarker = false, bRedder = false;
  };
  Ink Scan() {
    Ink ink;
    for (int y = 0; y < m_pSurf->GetHeight(); y++)
      for (int x = 0; x < m_pSurf->GetWidth(); x++) {
        uint32_t v = Get(m_pSurf, x, y);
        if (v == m_Grey) continue;
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
        const int r = int((v >> g_nRedShift) & 0xFF), g = int((v >> g_nGreenShift) & 0xFF);
        // Blending white into grey never takes green below 0x80, so a lower value shows that a
        // black pass was drawn.
        if (g < 0x80) ink.bDarker = true;
        // Grey, white and black have equal channels and so do their blends. More red than green
        // can come just from a coloured pass.
        if (r > g) ink.bRedder = true;
      }
    return ink;
  }

  CKesText m_Text;
  CDirImageSurf* m_pSurf = nullptr;
  uint32_t m_Grey = 0;
};

TEST_F(CTextStyleTest, InitDefaultsAndRefusals) {
  CTextStyle style;
  EXPECT_FALSE(style.Draw("x")) << "never initialised";
  EXPECT_FALSE(style.Init(nullptr, &m_Text));
  EXPECT_FALSE(style.Init(m_pSurf, nullptr));
  ASSERT_TRUE(style.Init(m_pSurf, &m_Text));
  EXPECT_STREQ(style.m_szFontFace, "Arial");
  // The default box is the whole surface with inclusive edges: 80 x 30 gives 79 and 29.
  EXPECT_EQ(style.m_nRight, 79);
  EXPECT_EQ(style.m_nBottom, 29);
  EXPECT_EQ(style.m_dwAlignment, 17u);
  EXPECT_EQ(style.m_byShadowOpacity, 63);
  // 300 characters are cut to 255, and the text stays terminated so that strlen can measure it.
  std::string sLong(300, 'f');
  style.SetFontName(sLong.c_str());
  EXPECT_EQ(strlen(style.m_szFontFace), 255u);
  style.Term();
  EXPECT_FALSE(style.Draw("x"));
}

TEST_F(CTextStyleTest, Draw_AlignsInTheClampedBox) {
  CTextStyle style;
  ASSERT_TRUE(style.Init(m_pSurf, &m_Text));
  style.SetFontSize(12);
  style.SetRect(-40, 2, 200, 29);  // reaches past both sides: cut to the surface
  style.SetAlignment(TEXTSTYLE_RIGHT);
  ASSERT_TRUE(style.Draw("Noel"));
  Ink right = Scan();
  // Aligned to the requested edge of 200, the text would lie off the surface and Scan would return
  // -1. The range 76 to 79 leaves a few columns for the empty margin of the last letter.
  EXPECT_GE(right.right, 76) << "right-aligned at the surface's last column";
  EXPECT_LE(right.right, 79);
  FillAll(m_pSurf, m_Grey);
  style.SetAlignment(TEXTSTYLE_LEFT);
  ASSERT_TRUE(style.Draw("Noel"));
  Ink left = Scan();
  EXPECT_LE(left.left, 1) << "left-aligned at column 0, not at -40";
  EXPECT_FALSE(left.bDarker) << "no shadow offset: one white pass";
}

TEST_F(CTextStyleTest, Draw_ShadowPassIsBlackWhateverItsColour) {
  CTextStyle style;
  ASSERT_TRUE(style.Init(m_pSurf, &m_Text));
  style.SetFontSize(14);
  style.SetAlignment(TEXTSTYLE_LEFT);
  // The offset brings in the second pass. The previous test leaves it unset and finds no dark
  // pixel.
  style.SetShadowOffset(3, 3);
  // Pure red would show up as r > g wherever the shadow is visible, which makes the check on
  // bRedder below meaningful.
  style.SetShadowColor(255, 0, 0);
  ASSERT_TRUE(style.Draw("Hi"));
  Ink ink = Scan();
  EXPECT_TRUE(ink.bDarker) << "a black pass at the offset";
  EXPECT_FALSE(ink.bRedder) << "the shadow colour setting has no effect";
}

}  // namespace
