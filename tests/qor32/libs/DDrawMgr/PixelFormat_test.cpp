/*
 * Checks how the display's colour masks become shifts, losses, blend tables and colour keys.
 * SetDisplayPixelFormat rewrites global state, so the table tests set the format they need before
 * reading results. The last suite goes through a manager and a surface instead, converting one
 * magenta pixel and reading it back under a lock.
 */
#include <gtest/gtest.h>

#include "ddrawmgr_fixture.h"

using namespace ddrawmgr_test;

namespace {

struct MaskCase {
  const char* pszName;
  uint32_t r, g, b;
  // Shift is the mask's lowest set bit, loss is 8 minus its width: 0x07E0 starts at bit 5 and has
  // six bits, so 5 and 2. An empty mask gives -1 and 8.
  int rs, gs, bs, rl, gl, bl;
};

TEST(PixelFormatTest, MaskShiftLoss_Table) {
  const MaskCase cases[] = {
      {"565", 0xF800, 0x07E0, 0x001F, 11, 5, 0, 3, 2, 3},
      {"555", 0x7C00, 0x03E0, 0x001F, 10, 5, 0, 3, 3, 3},
      {"8888", 0xFF0000, 0xFF00, 0xFF, 16, 8, 0, 0, 0, 0},
      {"empty", 0, 0, 0, -1, -1, -1, 8, 8, 8},
  };
  for (const MaskCase& c : cases) {
    SetDisplayPixelFormat(c.r, c.g, c.b);
    EXPECT_EQ(g_nRedShift, c.rs) << c.pszName;
    EXPECT_EQ(g_nGreenShift, c.gs) << c.pszName;
    EXPECT_EQ(g_nBlueShift, c.bs) << c.pszName;
    EXPECT_EQ(g_nRedLoss, c.rl) << c.pszName;
    EXPECT_EQ(g_nGreenLoss, c.gl) << c.pszName;
    EXPECT_EQ(g_nBlueLoss, c.bl) << c.pszName;
  }
  // The table ended on the empty format, so a format is set again before each query.
  SetDisplayPixelFormat(0x7C00, 0x03E0, 0x001F);
  EXPECT_TRUE(IsDisplay555());
  SetDisplayPixelFormat(0xF800, 0x07E0, 0x001F);
  EXPECT_TRUE(IsDisplay565());
}

TEST(PixelFormatTest, BlendTables_WeightDestinationByLevel) {
  SetDisplayPixelFormat(0xF800, 0x07E0, 0x001F);
  // Half and half of white over black: 15 in each channel; green fills the top five bits on 5-6-5.
  EXPECT_EQ(g_RedBlend[16][31][0] | g_GreenBlend[16][31][0] | g_BlueBlend[16][31][0], 0x7BCF);
  // Indices are level, destination, source, the last two in five bits. Level 16 of 32 turns 31
  // over 0 into 31 * 16 / 32 = 15.
  EXPECT_EQ(g_RedBlend[32][20][3], 20 << 11) << "level 32 is all destination";
  EXPECT_EQ(g_BlueBlend[0][20][3], 3) << "level 0 is all source";
  // Green's result sits one bit lower here than on 5-6-5: 15 << 5 rather than 15 << 6.
  SetDisplayPixelFormat(0x7C00, 0x03E0, 0x001F);
  EXPECT_EQ(g_GreenBlend[16][31][0], 15 << 5) << "no extra green bit on 5-5-5";
}

// The game's transparent colour RGB(255, 0, 255) as each display format stores it.
struct KeyCase {
  DWORD dwBpp;
  BOOL b555;
  DWORD dwKey;
};

class ColorKeyFormatTest : public DDrawMgrTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ColorKeyFormatTest, Magenta_ConvertsToTheFormatsKey) {
  InitFull(GetParam().dwBpp, GetParam().b555);
  CDirImageSurf* p = Surface(1, 1);
  const BYTE magenta[3] = {255, 0, 255};
  ASSERT_TRUE(p->CopyPixels(magenta, 24, nullptr, DIRSURF_ROWS_TOPDOWN, sizeof(magenta)));
  Locked px(p);
  // Magenta fills red and blue and leaves green empty: 31 << 10 | 31 = 0x7C1F on 5-5-5.
  EXPECT_EQ(px.Get(0, 0), GetParam().dwKey);
}

INSTANTIATE_TEST_SUITE_P(Formats, ColorKeyFormatTest,
                         ::testing::Values(KeyCase{16, FALSE, 0xF81F}, KeyCase{16, TRUE, 0x7C1F},
                                           KeyCase{32, FALSE, 0x00FF00FF}));

}  // namespace
