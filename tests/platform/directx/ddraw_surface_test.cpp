/*
 * Checks how DirectDraw surfaces behave by drawing with Blt, BltFast, Flip and GDI and then
 * reading pixels back. The fixture gives a test a device on a 32-bit desktop; a test that wants
 * another desktop format releases that device and calls StartDesktop again. Surfaces come from
 * Offscreen or are handed to Keep, and TearDown releases them. Pixels holds a surface lock for its
 * whole scope, so setup writes sit in an inner block or helper that ends before the next blit.
 * Lost surfaces and injected failures are switched on through the TrDdraw calls, which act on the
 * shared DirectDraw state.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "ddraw_test_util.h"

using namespace ddraw_test;

namespace {

// The first two fields set up the desktop; the others are the bit count and channel masks that a
// surface created without a pixel format must report on it.
struct FormatCase {
  DWORD dwDesktopBpp;
  BOOL b555;
  DWORD dwBpp, dwR, dwG, dwB;
};

class SurfaceFormatTest : public DirectDrawTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(SurfaceFormatTest, OffscreenSurface_TakesDesktopFormat) {
  const FormatCase& c = GetParam();
  // SetUp has already made a device, and StartDesktop overwrites m_pDD without releasing it, so
  // the old one has to go first. Clearing the pointer keeps TearDown from releasing it again if
  // the restart fails.
  m_pDD->Release();
  m_pDD = nullptr;
  StartDesktop(c.dwDesktopBpp, c.b555);
  LPDIRECTDRAWSURFACE p = Offscreen(13, 5);
  ASSERT_NE(p, nullptr);
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  ASSERT_EQ(p->GetSurfaceDesc(&desc), DD_OK);
  EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, c.dwBpp);
  EXPECT_EQ(desc.ddpfPixelFormat.dwRBitMask, c.dwR);
  EXPECT_EQ(desc.ddpfPixelFormat.dwGBitMask, c.dwG);
  EXPECT_EQ(desc.ddpfPixelFormat.dwBBitMask, c.dwB);
  // 13 pixels take 26 bytes at 16 bits and 52 at 32. Rows may be padded, so this is a lower bound
  // and not an exact pitch.
  EXPECT_GE(desc.lPitch, LONG(13 * c.dwBpp / 8));
  DDSCAPS caps;
  ASSERT_EQ(p->GetCaps(&caps), DD_OK);
  EXPECT_TRUE(caps.dwCaps & DDSCAPS_SYSTEMMEMORY);
}

// A 16-bit desktop comes in two layouts: with b555 set each channel has five bits, otherwise green
// has six, which moves the red mask from 0x7C00 to 0xF800.
INSTANTIATE_TEST_SUITE_P(Formats, SurfaceFormatTest,
                         ::testing::Values(FormatCase{32, FALSE, 32, 0xFF0000, 0xFF00, 0xFF},
                                           FormatCase{16, FALSE, 16, 0xF800, 0x07E0, 0x001F},
                                           FormatCase{16, TRUE, 16, 0x7C00, 0x03E0, 0x001F}));

TEST_F(DirectDrawTest, CreateSurface_BadDescriptions_Refused) {
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  LPDIRECTDRAWSURFACE p = nullptr;
  // One field is wrong at a time, so that the returned code can be tied to it. Here it is the zero
  // width.
  desc.dwWidth = 0;
  desc.dwHeight = 4;
  EXPECT_EQ(m_pDD->CreateSurface(&desc, &p, nullptr), DDERR_INVALIDPARAMS);
  desc.dwWidth = 100000;
  EXPECT_EQ(m_pDD->CreateSurface(&desc, &p, nullptr), DDERR_TOOBIGWIDTH);
  desc.dwWidth = 4;
  // The width is valid again, which leaves the structure size as the reason for the refusal. After
  // three refusals p must still be null.
  desc.dwSize = 12;
  EXPECT_EQ(m_pDD->CreateSurface(&desc, &p, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(p, nullptr);
}

TEST_F(DirectDrawTest, BltFast_RectanglesOutsideEitherSurface_InvalidRect) {
  LPDIRECTDRAWSURFACE dst = Offscreen(10, 8);
  LPDIRECTDRAWSURFACE src = Offscreen(4, 4);
  // Right and bottom edges are exclusive, so x 6 plus width 4 gives 10 and just fits. An
  // overhanging rectangle is refused, not trimmed. The last row guards the addition: 0xFFFFFFFF +
  // 1 wraps to 0 in 32 bits and would then seem to be in range.
  struct Case {
    DWORD x, y;
    RECT r;
    HRESULT hr;
  } cases[] = {
      {0, 0, {0, 0, 4, 4}, DD_OK},         {6, 4, {0, 0, 4, 4}, DD_OK},
      {7, 0, {0, 0, 4, 4}, DDERR_INVALIDRECT},  // right edge 11 > 10
      {0, 5, {0, 0, 4, 4}, DDERR_INVALIDRECT},  // bottom 9 > 8
      {0, 0, {0, 0, 5, 4}, DDERR_INVALIDRECT},  // source wider than its surface
      {0, 0, {-1, 0, 2, 2}, DDERR_INVALIDRECT}, {0, 0, {2, 2, 2, 3}, DDERR_INVALIDRECT},  // empty
      {0xFFFFFFFF, 0, {0, 0, 1, 1}, DDERR_INVALIDRECT},
  };
  for (const Case& c : cases) {
    RECT r = c.r;
    EXPECT_EQ(dst->BltFast(c.x, c.y, src, &r, DDBLTFAST_WAIT), c.hr)
        << "at " << c.x << "," << c.y << " rect " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  EXPECT_EQ(dst->BltFast(0, 0, nullptr, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDPARAMS);
}

// A sprite where about 40% of the pixels carry the key, in runs of varying length.
void PaintSprite(LPDIRECTDRAWSURFACE p, int w, int h, uint32_t key, uint32_t seed) {
  // The lock lasts until the function returns, so the sprite can be blitted as soon as the caller
  // has control again.
  Pixels px(p);
  ASSERT_EQ(px.m_hr, DD_OK);
  // The standard fixes the output of mt19937, so a given seed paints the same sprite on every run
  // and a failing pixel can be reproduced.
  std::mt19937 rng(seed);
  // Values stay within the colour bits. At 32 bits the top byte is therefore written as 0, which
  // lets a pixel be compared directly with the 24-bit key.
  const uint32_t mask = px.Bpp() == 2 ? 0xFFFF : 0xFFFFFF;
  for (int y = 0; y < h; ++y) {
    bool bOpaque = (rng() & 1) != 0;
    int run = 0;
    for (int x = 0; x < w; ++x) {
      // The test uses the value before the decrement, so a run of N covers N + 1 pixels: 0 to 8
      // gives lengths 1 to 9. Starting at 0 forces a toggle on the first pixel of a row.
      if (run-- <= 0) {
        bOpaque = !bOpaque;
        run = int(rng() % 9);
      }
      uint32_t v = rng() & mask;
      // An opaque pixel must not equal the key by chance, or it would turn transparent. Flipping
      // the low bit turns 0xFF00FF into 0xFF00FE.
      if (v == key) v ^= 1;
      px.Set(x, y, bOpaque ? v : key);
    }
  }
}

class KeyedBlitTest : public DirectDrawTest, public ::testing::WithParamInterface<DWORD> {};

TEST_P(KeyedBlitTest, RepeatedAndClippedBlits_MatchPixelRule) {
  const DWORD bpp = GetParam();
  const int w = 37, h = 23;
  // Magenta in both layouts: full red and blue with no green, as 5-6-5 or as 8-8-8.
  const uint32_t key = bpp == 16 ? 0xF81F : 0xFF00FF;
  LPDIRECTDRAWSURFACE src = Offscreen(w, h, bpp);
  PaintSprite(src, w, h, key, 7);
  SetKey(src, key);
  // The cases repeat the full sprite at several offsets and also take an inner part and a single
  // column. They all fit the 48x32 target, for example 3 + 37 = 40 and 2 + 23 = 25, because
  // BltFast would refuse an overhang.
  struct Case {
    DWORD x, y;
    RECT r;
  } cases[] = {{0, 0, {0, 0, w, h}}, {3, 2, {0, 0, w, h}}, {0, 0, {5, 3, 30, 20}},
               {1, 1, {0, 0, w, h}}, {2, 0, {1, 0, 2, h}}, {0, 0, {0, 0, w, h}}};
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      // A fresh target per blit keeps earlier results out of the comparison. The fixture holds
      // these surfaces until TearDown.
      LPDIRECTDRAWSURFACE dst = Offscreen(48, 32, bpp);
      DDBLTFX fx;
      std::memset(&fx, 0, sizeof(fx));
      fx.dwSize = sizeof(fx);
      // The background fits in 16 bits, so it reads back as the same number at each depth tested.
      fx.dwFillColor = 0x1234;
      ASSERT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
      RECT r = c.r;
      ASSERT_EQ(dst->BltFast(c.x, c.y, src, &r, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
      // Both locks open after the blit and close at the end of this iteration, before the next
      // blit or repaint touches the source.
      Pixels s(src), d(dst);
      for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 48; ++x) {
          // Maps a target pixel back to the source. With the rectangle {5, 3, 30, 20} placed at
          // 0,0, target 24,16 comes from 29,19, while target x 25 gives 30 and is outside. The
          // range tests come before s.Get in the condition, so no pixel outside the source is
          // read.
          int sx = x - int(c.x) + c.r.left, sy = y - int(c.y) + c.r.top;
          uint32_t want = 0x1234;
          if (sx >= c.r.left && sx < c.r.right && sy >= c.r.top && sy < c.r.bottom && s.Get(sx, sy) != key)
            want = s.Get(sx, sy);
          ASSERT_EQ(d.Get(x, y), want) << "pass " << pass << " pixel " << x << "," << y;
        }
      }
    }
    // The source changes between the passes: nothing cached may survive a Lock.
    PaintSprite(src, w, h, key, 99);
  }
}

// 24 bits covers three-byte pixels, which do not line up with a machine word.
INSTANTIATE_TEST_SUITE_P(Depths, KeyedBlitTest, ::testing::Values(16u, 24u, 32u));

TEST_F(DirectDrawTest, KeyOfAllOnes_NeverMatches) {
  LPDIRECTDRAWSURFACE src = Offscreen(2, 1);
  LPDIRECTDRAWSURFACE dst = Offscreen(2, 1);
  {
    Pixels s(src);
    s.Set(0, 0, 0xFFFFFF);
    s.Set(1, 0, 0x00FFFFFF);
  }
  // Cut down to 24 bits this key would equal white and make both pixels transparent. The
  // comparison must not drop the top byte of the key in that way.
  SetKey(src, 0xFFFFFFFF);
  ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
  Pixels d(dst);
  // The unused top byte is masked off, since the colour is what matters here.
  EXPECT_EQ(d.Get(0, 0) & 0xFFFFFF, 0xFFFFFFu) << "white is not transparent under the 'no key' value";
}

TEST_F(DirectDrawTest, Blt_MirrorFlags_ReverseAxesAndKeepKey) {
  LPDIRECTDRAWSURFACE src = Offscreen(3, 2);
  {
    Pixels s(src);
    // 1 2 3
    // 4 K 6   (K = key)
    const uint32_t v[2][3] = {{1, 2, 3}, {4, 0xFF00FF, 6}};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) s.Set(x, y, v[y][x]);
  }
  SetKey(src, 0xFF00FF);
  // A 9 marks the place where the key let the background through. The key pixel sits in the middle
  // column of the lower row, so a left-right mirror leaves it in place and an up-down mirror moves
  // it to the upper row.
  struct Case {
    DWORD fx;
    uint32_t want[2][3];
  } cases[] = {
      {0, {{1, 2, 3}, {4, 9, 6}}},
      {DDBLTFX_MIRRORLEFTRIGHT, {{3, 2, 1}, {6, 9, 4}}},
      {DDBLTFX_MIRRORUPDOWN, {{4, 9, 6}, {1, 2, 3}}},
      {DDBLTFX_MIRRORLEFTRIGHT | DDBLTFX_MIRRORUPDOWN, {{6, 9, 4}, {3, 2, 1}}},
  };
  for (const Case& c : cases) {
    LPDIRECTDRAWSURFACE dst = Offscreen(3, 2);
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof(fx));
    fx.dwSize = sizeof(fx);
    // 9 does not occur in the source, so a skipped pixel cannot be mistaken for a copied one.
    fx.dwFillColor = 9;
    ASSERT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    // The structure is used again after the fill; the mirror bits take effect through DDBLT_DDFX
    // in the next call.
    fx.dwDDFX = c.fx;
    RECT r = {0, 0, 3, 2};
    ASSERT_EQ(dst->Blt(&r, src, &r, DDBLT_DDFX | DDBLT_KEYSRC, &fx), DD_OK);
    Pixels d(dst);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(d.Get(x, y), c.want[y][x]) << "fx " << c.fx << " at " << x << "," << y;
  }
}

TEST_F(DirectDrawTest, Blt_DifferentSizes_StretchNearest) {
  LPDIRECTDRAWSURFACE src = Offscreen(2, 1);
  LPDIRECTDRAWSURFACE dst = Offscreen(4, 2);
  {
    Pixels s(src);
    s.Set(0, 0, 10);
    s.Set(1, 0, 20);
  }
  // Null rectangles stand for the whole surfaces. Target columns 0 to 3 map to source column x * 2
  // / 4, which is 0, 0, 1, 1, and both target rows read the single source row. Blending would show
  // up as values between 10 and 20.
  ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  Pixels d(dst);
  const uint32_t want[4] = {10, 10, 20, 20};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(d.Get(x, y), want[x]);
}

TEST_F(DirectDrawTest, ColorFill_FillsRectOnlyAndRefusesOutside) {
  // The default 32-bit device is replaced, as the fill colour has to be cut to 16 bits here.
  m_pDD->Release();
  m_pDD = nullptr;
  StartDesktop(16, FALSE);
  LPDIRECTDRAWSURFACE p = Offscreen(5, 4);
  DDBLTFX fx;
  std::memset(&fx, 0, sizeof(fx));
  fx.dwSize = sizeof(fx);
  fx.dwFillColor = 0xABCDF81F;  // only the pixel's 16 bits count
  // Covers columns 1 to 3 and rows 1 to 2, six pixels in total.
  RECT r = {1, 1, 4, 3};
  ASSERT_EQ(p->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  // Partly inside, but the right edge 6 exceeds the width 5. The pixel check below also shows that
  // nothing was drawn before the refusal.
  RECT outside = {3, 2, 6, 4};
  EXPECT_EQ(p->Blt(&outside, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
  EXPECT_EQ(p->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
  Pixels px(p);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
      // Pixels outside the rectangle are expected to be 0, so the test relies on a new surface
      // starting out cleared.
      EXPECT_EQ(px.Get(x, y), inside ? 0xF81Fu : 0u) << x << "," << y;
    }
}

TEST_F(DirectDrawTest, Blt_OverlappingSameSurface_CopiesOriginalPixels) {
  LPDIRECTDRAWSURFACE p = Offscreen(4, 4);
  {
    Pixels px(p);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) px.Set(x, y, uint32_t(y * 4 + x + 1));
  }
  // Source and target overlap. A plain forward copy would write 1 into pixel 1,1 and later read it
  // again for 2,2, where the original 6 belongs.
  RECT s = {0, 0, 3, 3};
  ASSERT_EQ(p->BltFast(1, 1, p, &s, DDBLTFAST_WAIT), DD_OK);
  SetKey(p, 0x7777);  // matches nothing: the keyed path with a snapshot
  RECT s2 = {1, 1, 4, 4};
  ASSERT_EQ(p->BltFast(0, 0, p, &s2, DDBLTFAST_SRCCOLORKEY), DD_OK);
  Pixels px(p);
  // After the first move row y>=1 holds the old rows y-1; the second moves it back up.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(px.Get(x, y), uint32_t(y * 4 + x + 1)) << x << "," << y;
}

// Sets up an exclusive 800x600 screen with a flipping chain, for the tests of flips, lost surfaces
// and mode changes.
class FullScreenTest : public DirectDrawTest {
protected:
  void GoFull(DWORD dwBpp, DWORD dwBack) {
    // Exclusive level has to come first: at the normal level both the mode change and a flipping
    // primary are refused.
    ASSERT_EQ(m_pDD->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(m_pDD->SetDisplayMode(800, 600, dwBpp, 0, 0), DD_OK);
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    // No width or height is given, because a primary takes its size from the display mode. The one
    // call creates the back buffers as well.
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = dwBack;
    ASSERT_EQ(m_pDD->CreateSurface(&desc, &m_pPrimary, nullptr), DD_OK);
    Keep(m_pPrimary);
    DDSCAPS caps = {DDSCAPS_BACKBUFFER};
    ASSERT_EQ(m_pPrimary->GetAttachedSurface(&caps, &m_pBack), DD_OK);
    m_pBack->Release();  // lives with the chain
  }
  static void Fill(LPDIRECTDRAWSURFACE p, DWORD c) {
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof(fx));
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = c;
    ASSERT_EQ(p->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  }
  // The reference to the primary is held through Keep, while m_pBack is borrowed and valid as long
  // as the primary lives.
  LPDIRECTDRAWSURFACE m_pPrimary = nullptr;
  LPDIRECTDRAWSURFACE m_pBack = nullptr;
};

TEST_F(FullScreenTest, Flip_RotatesTheChain) {
  GoFull(32, 2);
  // Asked of the first back buffer, this yields the next surface in the chain, which is the second
  // one.
  DDSCAPS flip = {DDSCAPS_FLIP};
  LPDIRECTDRAWSURFACE pBack2 = nullptr;
  ASSERT_EQ(m_pBack->GetAttachedSurface(&flip, &pBack2), DD_OK);
  pBack2->Release();
  Fill(m_pPrimary, 1);
  Fill(m_pBack, 2);
  Fill(pBack2, 3);
  // The pictures move while the interface pointers stay: 1, 2, 3 becomes 2, 3, 1, with the old
  // front picture going to the last back buffer.
  ASSERT_EQ(m_pPrimary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  // The temporary Pixels unlocks at the end of the statement, so no lock is left when the shown
  // image is fetched below.
  EXPECT_EQ(Pixels(m_pPrimary).Get(5, 5), 2u);
  EXPECT_EQ(Pixels(m_pBack).Get(5, 5), 3u);
  EXPECT_EQ(Pixels(pBack2).Get(5, 5), 1u);
  std::vector<uint32_t> image(800 * 600);
  int w = 0, h = 0;
  ASSERT_TRUE(TrGetPrimaryPixels(image.data(), image.size(), &w, &h));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(image[5 * 800 + 5], 2u) << "the shown image is the new front";
  // A flip has to be asked of the front surface; a back buffer refuses.
  EXPECT_EQ(m_pBack->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
}

TEST_F(FullScreenTest, LostSurfaces_FailUntilRestoredAndChainComesBackWithPrimary) {
  GoFull(16, 1);
  LPDIRECTDRAWSURFACE off = Offscreen(8, 8);
  // FALSE is the recoverable loss: the surfaces below can be restored. After the TRUE variant
  // further down, Restore reports a wrong mode.
  TrDdrawLoseAllSurfaces(FALSE);
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  EXPECT_EQ(off->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(off->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(m_pBack->BltFast(0, 0, off, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
  EXPECT_EQ(m_pPrimary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
  // This buffer was created along with its primary, so it cannot be restored by itself.
  EXPECT_EQ(m_pBack->Restore(), DDERR_IMPLICITLYCREATED);
  EXPECT_EQ(m_pPrimary->Restore(), DD_OK);
  EXPECT_EQ(m_pBack->IsLost(), DD_OK) << "the back buffer comes back with its primary";
  // The offscreen surface is not part of the chain and needs its own Restore. The blit works once
  // both sides are back.
  EXPECT_EQ(off->Restore(), DD_OK);
  EXPECT_EQ(m_pBack->BltFast(0, 0, off, nullptr, DDBLTFAST_WAIT), DD_OK);

  TrDdrawLoseAllSurfaces(TRUE);
  EXPECT_EQ(off->Restore(), DDERR_WRONGMODE);
  // A refused Restore leaves the surface lost.
  EXPECT_EQ(off->IsLost(), DDERR_SURFACELOST);
}

TEST_F(FullScreenTest, ModeChangeToOtherDepth_LosesSurfacesForGood) {
  GoFull(16, 1);
  LPDIRECTDRAWSURFACE off = Offscreen(8, 8);
  // The surfaces were made for 16 bits, so after the switch to 32 there is no matching mode to
  // restore them in.
  ASSERT_EQ(m_pDD->SetDisplayMode(800, 600, 32, 0, 0), DD_OK);
  EXPECT_EQ(off->Restore(), DDERR_WRONGMODE);
  EXPECT_EQ(m_pPrimary->Restore(), DDERR_WRONGMODE);
  EXPECT_TRUE(TrDdrawIsFullScreen());
  // This ends full screen by itself, with no change of cooperative level.
  ASSERT_EQ(m_pDD->RestoreDisplayMode(), DD_OK);
  EXPECT_FALSE(TrDdrawIsFullScreen());
}

TEST_F(DirectDrawTest, FlippingPrimary_NeedsExclusiveMode) {
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  desc.dwBackBufferCount = 1;
  LPDIRECTDRAWSURFACE p = nullptr;
  // The fixture leaves the device at the normal level, which is what causes both refusals.
  EXPECT_EQ(m_pDD->CreateSurface(&desc, &p, nullptr), DDERR_NOEXCLUSIVEMODE);
  EXPECT_EQ(m_pDD->SetDisplayMode(800, 600, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
}

TEST_F(DirectDrawTest, WindowedPrimaryWithClipper_ClipsBltAndRefusesBltFast) {
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  LPDIRECTDRAWSURFACE prim = nullptr;
  ASSERT_EQ(m_pDD->CreateSurface(&desc, &prim, nullptr), DD_OK);
  Keep(prim);
  LPDIRECTDRAWSURFACE second = nullptr;
  // A second primary is refused while the first is alive.
  EXPECT_EQ(m_pDD->CreateSurface(&desc, &second, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
  LPDIRECTDRAWCLIPPER clip = nullptr;
  ASSERT_EQ(m_pDD->CreateClipper(0, &clip, nullptr), DD_OK);
  ASSERT_EQ(prim->SetClipper(clip), DD_OK);
  // The surface must hold its own reference, since the clipper is still needed by the Blt below.
  clip->Release();
  LPDIRECTDRAWSURFACE src = Offscreen(10, 10);
  {
    Pixels s(src);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) s.Set(x, y, uint32_t(100 + y * 10 + x));
  }
  // The target hangs over the bottom-right corner. It is as large as the source, so pixels map one
  // to one: 799,599 is four columns and four rows in, giving 100 + 40 + 4 = 144. Squeezing the
  // picture into the visible part would give another value.
  RECT d = {795, 595, 805, 605};
  ASSERT_EQ(prim->Blt(&d, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  Pixels p(prim);
  EXPECT_EQ(p.Get(795, 595), 100u);
  EXPECT_EQ(p.Get(799, 599), 144u);
  EXPECT_EQ(prim->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_BLTFASTCANTCLIP);
}

TEST_F(DirectDrawTest, InjectedFailure_HitsTheChosenCallOnce) {
  // The last argument is the number of calls let through before the failure: the first creation
  // works, the second fails and the third works again.
  TrDdrawFailCall(TR_DDCALL_CREATESURFACE, DDERR_OUTOFVIDEOMEMORY, 1);
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = desc.dwHeight = 4;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  LPDIRECTDRAWSURFACE p = nullptr;
  ASSERT_EQ(m_pDD->CreateSurface(&desc, &p, nullptr), DD_OK);
  // p is reused for the next surface, so the first one is handed over now or its reference would
  // be lost.
  Keep(p);
  EXPECT_EQ(m_pDD->CreateSurface(&desc, &p, nullptr), DDERR_OUTOFVIDEOMEMORY);
  ASSERT_EQ(m_pDD->CreateSurface(&desc, &p, nullptr), DD_OK);
  Keep(p);
}

TEST_F(DirectDrawTest, SurfaceDC_GdiPixelsReachTheSurface) {
  LPDIRECTDRAWSURFACE p = Offscreen(4, 3);
  HDC hdc = nullptr;
  ASSERT_EQ(p->GetDC(&hdc), DD_OK);
  ASSERT_NE(hdc, nullptr);
  HDC hdc2 = nullptr;
  // A surface gives out one DC at a time.
  EXPECT_EQ(p->GetDC(&hdc2), DDERR_DCALREADYCREATED);
  SetPixel(hdc, 2, 1, RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(hdc, 2, 1), RGB(255, 0, 0));
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  EXPECT_EQ(p->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
  // The DC goes back before Pixels locks the surface to read what GDI drew.
  ASSERT_EQ(p->ReleaseDC(hdc), DD_OK);
  // A COLORREF keeps red in its low byte, so RGB(255, 0, 0) is 0x0000FF, while this surface has
  // red at 0xFF0000. The value must be converted, not copied.
  EXPECT_EQ(Pixels(p).Get(2, 1) & 0xFFFFFF, 0xFF0000u) << "COLORREF red lands in the red bits";
  TrDdrawLoseAllSurfaces(FALSE);
  EXPECT_EQ(p->GetDC(&hdc), DDERR_SURFACELOST);
}

TEST_F(DirectDrawTest, FlipToGDISurface_NeedsAPrimary) {
  EXPECT_EQ(m_pDD->FlipToGDISurface(), DDERR_NOTFOUND);
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  LPDIRECTDRAWSURFACE prim = nullptr;
  ASSERT_EQ(m_pDD->CreateSurface(&desc, &prim, nullptr), DD_OK);
  Keep(prim);
  // Read after the primary exists, so that anything shown during its creation is not counted.
  const unsigned before = TrDdrawPresentCount();
  EXPECT_EQ(m_pDD->FlipToGDISurface(), DD_OK);
  EXPECT_EQ(TrDdrawPresentCount(), before + 1) << "the current picture is shown under the dialog";
}

TEST_F(DirectDrawTest, EnumDisplayModes_ReportsEveryModeUntilCancelled) {
  int n = 0;
  // A lambda without captures converts to the plain callback pointer, so the counter travels
  // through the context argument.
  auto count = [](LPDDSURFACEDESC d, LPVOID ctx) -> HRESULT {
    ++*static_cast<int*>(ctx);
    // The cancelling call is counted too: three modes before it and the 1024-wide one make 4.
    // Cancelling is not an error, so the enumeration still returns DD_OK.
    return d->dwWidth == 1024 ? DDENUMRET_CANCEL : DDENUMRET_OK;
  };
  ASSERT_EQ(m_pDD->EnumDisplayModes(0, nullptr, &n, count), DD_OK);
  EXPECT_EQ(n, 4) << "stops at the first 1024-wide mode";
}

}  // namespace
