// PID sprites from fixture records: loading and the 16-bit stored form, drawing with clipping,
// mirroring and flipping, every drawing mode, frames in sprite form, and damaged records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/ImageFrame.h"
#include "image/PidSprite.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DirectDrawMgr.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "libs/DDrawMgr/PixelFormat.h"
#include "qor32/image/ImageTestSupport.h"
#include "scene/AniObject.h"

namespace {

using imagetest::ReadPixel;

// Returns the whole file as bytes. A file that cannot be opened gives an empty vector and no
// error, so callers have to test for empty. Without TR_BUILD the path starts at the current
// directory.
std::vector<BYTE> ReadFixture(const char* pszName) {
  const char* pszBuild = std::getenv("TR_BUILD");
  std::ifstream in(std::string(pszBuild ? pszBuild : ".") + "/fixtures/periph/" + pszName, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fixtures' palette: entry i is (i, 255 - i, 7i mod 256).
imagetest::Rgb Ramp(int i) { return imagetest::Rgb{uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 255)}; }

// The pixels of the fixture sprite, 0 where transparent.
const int kSprite[3][11] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                            {0, 0, 0, 20, 21, 0, 0, 0, 0, 22, 23},
                            {30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

// Each test gets its own engine on a 16-bit desktop in the 5-6-5 layout, the default of
// StartEngine. The 8-bit cases run on the same engine; they only pass another depth to Load or
// MakeTarget.
class PidSpriteTest : public imagetest::EngineTest {
protected:
  void SetUp() override { StartEngine(16); }
  // Makes a target in system memory without a colour key. A failure is reported here but the null
  // still goes back to the caller, since ASSERT_NE cannot be used in a function that returns a
  // value; callers check before drawing.
  CDirImageSurf* MakeTarget(int w, int h, DWORD dwBpp, DWORD dwFill) {
    CDirImageSurf* p = m_Engine.m_pDirectDrawMgr->CreateSurface(w, h, dwBpp, DDSCAPS_SYSTEMMEMORY, 0xFFFFFFFF);
    EXPECT_NE(p, nullptr);
    if (p) p->Fill(dwFill);
    return p;
  }
  // A missing fixture counts as a failed load, so a test that expects a refusal should first load
  // the same file successfully. The record's bytes are freed on return, so the sprite may keep no
  // pointer into them.
  bool Load(CPidSprite* pSprite, const char* pszName, DWORD dwDepth) {
    const std::vector<BYTE> data = ReadFixture(pszName);
    return !data.empty() && pSprite->Load(data.data(), DWORD(data.size()), dwDepth);
  }
  // Its green is 17 of 63, while the sprite's colours, Ramp(1) to Ramp(30), have a green of at
  // least 225 of 255. A background pixel therefore cannot pass for a drawn one.
  static constexpr DWORD kBack = 0x1234;
};

// The stored size shows the form of the data: control bytes stay one byte each, and only the
// pixels grow to two when a palette record is converted for a 16-bit display.
TEST_F(PidSpriteTest, Load16_ConvertsEveryRowOnce) {
  CPidSprite sprite;
  ASSERT_TRUE(Load(&sprite, "pid_sprite.pid", 16));
  EXPECT_EQ(sprite.m_nWidth, 11);
  EXPECT_EQ(sprite.m_nHeight, 3);
  EXPECT_EQ(sprite.m_byStoredBpp, 2);
  EXPECT_EQ(sprite.m_dwTransparent, 0u) << "flag 0x100 takes the byte at 24";
  EXPECT_EQ(sprite.m_pPalette, nullptr) << "the palette is held only while loading";
  // Control bytes: row 0 two, row 1 four, row 2 two; pixels 11 + 4 + 1, two bytes each.
  EXPECT_EQ(sprite.m_dwDataSize, 8u + 2u * 16u);

  // This record keeps its one-byte palette indices even on a 16-bit display, and it has no
  // transparent index, which reads as all ones.
  CPidSprite keep8;
  ASSERT_TRUE(Load(&keep8, "pid_sprite8.pid", 16));
  EXPECT_EQ(keep8.m_byStoredBpp, 1);
  EXPECT_EQ(keep8.m_dwTransparent, 0xFFFFFFFFu);
  CPidSprite eight;
  // The first record again, now for an 8-bit display: the same 8 control bytes and 16 pixels take
  // 24 bytes instead of 40.
  ASSERT_TRUE(Load(&eight, "pid_sprite.pid", 8));
  EXPECT_EQ(eight.m_byStoredBpp, 1);
  EXPECT_EQ(eight.m_dwDataSize, 8u + 16u);
  CPidSprite deep;
  EXPECT_FALSE(Load(&deep, "pid_sprite.pid", 32)) << "only 8- and 16-bit displays";
}

// Source rectangles of Blit include their right and bottom edges, so the whole 11 by 3 sprite is
// 0,0 to 10,2. Of the destination only the left and top are filled in here; the size comes from
// the source.
TEST_F(PidSpriteTest, Blit_ClippingMirrorAndFlip) {
  CPidSprite sprite;
  ASSERT_TRUE(Load(&sprite, "pid_sprite.pid", 16));
  CDirImageSurf* pTarget = MakeTarget(40, 20, 16, kBack);
  ASSERT_NE(pTarget, nullptr);
  const RECT rcDest = {5, 4, 0, 0};
  RECT rcAll = {0, 0, 11, 2};
  EXPECT_FALSE(sprite.Blit(&rcDest, pTarget, &rcAll, false, false)) << "right = width reaches outside";
  rcAll.right = 10;
  struct Case {
    const char* pszWhat;
    bool bMirror, bFlip;
  };
  for (const Case& c : {Case{"plain", false, false}, Case{"mirrored", true, false}, Case{"flipped", false, true},
                        Case{"both", true, true}}) {
    // Cleared for each case, because transparent pixels write nothing and the picture of the case
    // before would show through.
    pTarget->Fill(kBack);
    ASSERT_TRUE(sprite.Blit(&rcDest, pTarget, &rcAll, c.bMirror, c.bFlip)) << c.pszWhat;
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 11; ++x) {
        const int v = kSprite[y][x];
        // Mirroring and flipping turn the picture inside its own rectangle, so the top-left corner
        // stays at 5,4. Mirrored, column 10 lands on x = 5 and column 0 on x = 15; flipped, row 2
        // lands on y = 4.
        const int dx = 5 + (c.bMirror ? 10 - x : x), dy = 4 + (c.bFlip ? 2 - y : y);
        const DWORD want = v ? imagetest::DisplayPixel(16, Ramp(v)) : kBack;
        ASSERT_EQ(ReadPixel(pTarget, dx, dy), want) << c.pszWhat << " sprite " << x << "," << y;
      }
    }
  }
  // A cut rectangle: columns 2..9 of rows 1..2, drawn at the destination's top-left.
  pTarget->Fill(kBack);
  // Row 1 holds 20 in column 3 and 22 in column 9. With the cut starting at column 2 they land 1
  // and 7 pixels right of the destination's left edge, and row 1 becomes the first row drawn.
  const RECT rcCut = {2, 1, 9, 2};
  ASSERT_TRUE(sprite.Blit(&rcDest, pTarget, &rcCut, false, false));
  EXPECT_EQ(ReadPixel(pTarget, 5 + 1, 4), imagetest::DisplayPixel(16, Ramp(20)));
  EXPECT_EQ(ReadPixel(pTarget, 5 + 7, 4), imagetest::DisplayPixel(16, Ramp(22)));
  EXPECT_EQ(ReadPixel(pTarget, 5 + 8, 4), kBack) << "column 10 is cut";
  EXPECT_EQ(ReadPixel(pTarget, 5, 5), kBack) << "row 2's pixel is column 0, cut";
  // A destination partly off the target writes only what lands on it.
  const RECT rcOff = {-6, 18, 0, 0};
  EXPECT_TRUE(sprite.Blit(&rcOff, pTarget, &rcAll, false, false));
  EXPECT_EQ(ReadPixel(pTarget, 0, 18), imagetest::DisplayPixel(16, Ramp(7)));
  m_Engine.m_pDirectDrawMgr->DeleteSurface(pTarget);
}

// Runs each mode on the stored forms it accepts and on some it refuses. A refused mode answers
// false and leaves the target untouched; the mode that draws nothing answers true.
TEST_F(PidSpriteTest, Modes_Table) {
  CPidSprite s16, s8on16, s8;
  ASSERT_TRUE(Load(&s16, "pid_sprite.pid", 16));
  ASSERT_TRUE(Load(&s8on16, "pid_sprite8.pid", 16));
  ASSERT_TRUE(Load(&s8, "pid_sprite.pid", 8));
  CDirImageSurf* p16 = MakeTarget(16, 4, 16, kBack);
  CDirImageSurf* p8 = MakeTarget(16, 4, 8, 9);
  ASSERT_TRUE(p16 && p8);
  static BYTE table8[65536];
  // Entry (a << 8) | b holds a xor b, so the result tells which two bytes were looked up:
  // destination 9 with sprite index 1 gives 8.
  for (int i = 0; i < 65536; ++i) table8[i] = BYTE((i >> 8) ^ (i & 255));
  static uint16_t table16[256];
  for (int i = 0; i < 256; ++i) table16[i] = uint16_t(0x8000 | i);
  const PIDMODEPARAM param8 = {{0, 0}, table8}, param16 = {{0, 0}, table16};
  const RECT rcDest = {0, 0, 0, 0}, rcAll = {0, 0, 10, 2};
  const imagetest::Rgb back = imagetest::Rgb{0x10, 0x44, 0xA0};
  const DWORD dwBack16 = imagetest::DisplayPixel(16, back);
  // Green uses the upper five of its six bits, hence the shift of 6, and its lowest bit comes out
  // 0. For 0x1234 and 0x8001 the channels are 2 and 16, 8 and 0, 20 and 1, which mix to 9, 4 and
  // 10, or 0x490A.
  auto half = [&](DWORD d, DWORD s) {
    // Level 128: index 16, the destination weighs 16/32 in each 5-bit channel.
    DWORD out = 0;
    for (int shift : {11, 6, 0}) {
      const DWORD dv = (d >> shift) & 31, sv = (s >> shift) & 31;
      out |= ((dv * 16 + sv * 16) / 32) << shift;
    }
    return out;
  };
  struct Case {
    const char* pszWhat;
    CPidSprite* pSprite;
    CDirImageSurf* pTarget;
    DWORD dwMode;
    const PIDMODEPARAM* pParam;
    int nLevel;
    bool bResult;
    DWORD dwAt00;  // the pixel at 0,0 after drawing (sprite index 1 there)
  };
  // The 8-bit results follow from destination 9 and sprite index 1. Shade gives 9 xor 77 = 68 and
  // the source table gives 1 xor 77 = 76, while the silhouette writes the level itself. The mix is
  // 9 + (1 - 9) * 128 / 255 = 4.98, cut to 4, and entry 4 of the table is 0 xor 4.
  const Case cases[] = {
      {"copy 8-bit", &s8, p8, 1, nullptr, 128, true, 1},
      {"copy 16-bit data into 8 bits", &s16, p8, 1, nullptr, 128, false, 9},
      {"table d,s", &s8, p8, 2, &param8, 128, true, BYTE(9 ^ 1)},
      {"shade", &s8, p8, 3, &param8, 77, true, BYTE(9 ^ 77)},
      {"table s,level", &s8, p8, 4, &param8, 77, true, BYTE(1 ^ 77)},
      {"silhouette", &s8, p8, 5, nullptr, 66, true, 66},
      {"mix: T[a + (b - a) level / 255]", &s8, p8, 6, &param8, 128, true, 4},
      {"table mode without a table", &s8, p8, 2, nullptr, 128, false, 9},
      {"nothing", &s8, p8, 9, nullptr, 128, true, 9},
      {"nibble table: never filled", &s8on16, p16, 7, &param16, 128, false, dwBack16},
      {"palette 16 from 8-bit data", &s8on16, p16, 10, &param16, 128, true, 0x8001},
      {"palette 16 from 16-bit data", &s16, p16, 10, &param16, 128, false, dwBack16},
      {"blend at level 128", &s16, p16, 8, nullptr, 128, true,
       half(dwBack16, imagetest::DisplayPixel(16, Ramp(1)))},
      {"palette 16 blended", &s8on16, p16, 11, &param16, 128, true, half(dwBack16, 0x8001)},
  };
  for (const Case& c : cases) {
    c.pTarget->Fill(c.pTarget == p8 ? 9 : dwBack16);
    c.pSprite->SetBlitMode(c.dwMode, c.pParam);
    // The sprites are shared between the cases. The table of the mix case is taken away by hand
    // here, so that the following case really runs without one.
    if (!c.pParam) c.pSprite->m_pParam = nullptr;
    c.pSprite->m_nLevel = c.nLevel;
    EXPECT_EQ(c.pSprite->Blit(&rcDest, c.pTarget, &rcAll, false, false), c.bResult) << c.pszWhat;
    EXPECT_EQ(ReadPixel(c.pTarget, 0, 0), c.dwAt00) << c.pszWhat;
    // Row 1 starts with three transparent columns, so the pixel at 0,1 must keep its fill in every
    // mode, the blending ones included.
    EXPECT_EQ(ReadPixel(c.pTarget, 0, 1), c.pTarget == p8 ? 9u : dwBack16) << c.pszWhat << ": transparent stays";
  }
  m_Engine.m_pDirectDrawMgr->DeleteSurface(p16);
  m_Engine.m_pDirectDrawMgr->DeleteSurface(p8);
}

// Load has to check the whole record before it accepts it: each shorter length from 0 up to one
// byte less is refused, including cuts inside the palette at the end.
TEST_F(PidSpriteTest, DamagedRecords_Refused) {
  const std::vector<BYTE> good = ReadFixture("pid_sprite.pid");
  ASSERT_FALSE(good.empty());
  for (size_t n = 0; n < good.size(); ++n) {
    CPidSprite sprite;
    EXPECT_FALSE(sprite.Load(good.data(), DWORD(n), 16)) << "cut at " << n;
  }
  struct Case {
    const char* pszWhat;
    size_t nOffset;
    BYTE byValue;
  };
  // The runs start at offset 32. A control byte below 0x80 is followed by that many pixels; 0x80 +
  // n skips n. Row 0 takes 13 bytes, two controls and 11 pixels, so offset 45 is the first skip of
  // row 1. Both counts of 12 exceed the width of 11. Offset 8 is the low byte of the width.
  const Case cases[] = {
      {"a run past the width", 32, 12},
      {"a skip past the width", 32 + 11 + 2, 0x80 + 12},
      {"width 0", 8, 0},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bad = good;
    bad[c.nOffset] = c.byValue;
    CPidSprite sprite;
    EXPECT_FALSE(sprite.Load(bad.data(), DWORD(bad.size()), 16)) << c.pszWhat;
  }
  // No palette on a 16-bit display: nothing to convert through.
  std::vector<BYTE> noPalette(good.begin(), good.end() - 768);
  // The palette is the last 768 bytes, three for each of 256 entries, so the flag that announces
  // it must go together with the data.
  noPalette[4] = 0x20;  // flags 0x120: sprite form, transparent index, no palette
  CPidSprite sprite;
  EXPECT_FALSE(sprite.Load(noPalette.data(), DWORD(noPalette.size()), 16));
  EXPECT_TRUE(sprite.Load(noPalette.data(), DWORD(noPalette.size()), 8)) << "an 8-bit display needs none";
}

// In sprite form a frame holds a sprite and no surface. Draw works out the position from the
// object, the hot spot and the offset, stores it in the object's m_Drawn, and passes the object's
// mirror flag on to the sprite.
TEST_F(PidSpriteTest, Frame_SpriteFormDrawsThroughItsObject) {
  const std::vector<BYTE> data = ReadFixture("pid_sprite.pid");
  CImageFrame frame(&m_Engine, 1, 0);
  ASSERT_TRUE(frame.CreateFromImageData(data.data(), IMAGE_TYPE_PID, DWORD(data.size()), true, false));
  ASSERT_NE(frame.m_pSprite, nullptr);
  EXPECT_EQ(frame.GetSurface(), nullptr);
  EXPECT_EQ(frame.m_nHotX, 5);
  EXPECT_EQ(frame.m_nOffsetX, 2);
  EXPECT_EQ(frame.m_nOffsetY, -1);

  CAniObject object(&m_Engine, 1, 0);
  object.Init(100, 50);
  object.m_dwDrawFlags = QOR_DRAW_MIRROR_LR;
  BackSurface()->Fill(kBack);
  ASSERT_EQ(frame.Draw(&object, m_Engine.m_pDisplayMgr->GetBackBuffer()), 0);
  // x = 100 - 5 - 2 (the offset is subtracted when mirrored), y = 50 - 1 + (-1).
  EXPECT_EQ(object.m_Drawn.nX, 93);
  EXPECT_EQ(object.m_Drawn.nY, 48);
  // The left pixel of the mirrored row 0 is column 10, with index 11.
  EXPECT_EQ(ReadPixel(BackSurface(), 93, 48), imagetest::DisplayPixel(16, Ramp(11))) << "mirrored";
  // The 0x40 flag starts the sprite in mode 2.
  std::vector<BYTE> mode2 = data;
  mode2[4] |= 0x40;
  CImageFrame frame2(&m_Engine, 2, 0);
  ASSERT_TRUE(frame2.CreateFromImageData(mode2.data(), IMAGE_TYPE_PID, DWORD(mode2.size()), true, false));
  EXPECT_EQ(frame2.m_pSprite->m_dwBlitMode, 2u);
  // Mode 2 looks up pairs of bytes, so the pixels stay palette indices even on this 16-bit
  // display.
  EXPECT_EQ(frame2.m_pSprite->m_byStoredBpp, 1);
}

}  // namespace
