/*
 * Checks the surface class: translucent blits, darkening, flipping, run-length decoding, pixel
 * copies, colour keys, and recovery after surfaces are lost. Display tests first start the manager
 * at a depth with InitFull, then make surfaces, fill them, run one operation and read the pixels
 * back through Locked. A Locked object sits in an inner block wherever another operation follows,
 * so that its lock has ended by then. The DirSurfStatic tests need no display, since they call
 * static functions on plain memory.
 */
#include <gtest/gtest.h>

#include <random>

#include "ddrawmgr_fixture.h"

using namespace ddrawmgr_test;

namespace {

// The arguments are already in channel units, 0 to 31 for red and blue and 0 to 63 for green;
// larger values would spill into the next channel.
uint16_t Rgb565(int r5, int g6, int b5) { return uint16_t((r5 << 11) | (g6 << 5) | b5); }

// The blend of one 5-6-5 pair at level a, written out channel by channel.
uint16_t Reference565(uint16_t d, uint16_t s, int a) {
  // a is the share of the destination in 32nds, and the source gets the rest. White over black at
  // a = 16 gives 31 * 16 / 32 = 15 in each channel, or 0x7BCF. Green is mixed in its upper five
  // bits, so its lowest bit is lost.
  auto mix = [a](int x, int y) { return (x * a + y * (32 - a)) / 32; };
  int r = mix(d >> 11, s >> 11), g = mix((d >> 6) & 31, (s >> 6) & 31), b = mix(d & 31, s & 31);
  return uint16_t((r << 11) | (g << 6) | b);
}

struct StepCase {
  DWORD dwLevel;
  uint16_t d, s;
  uint16_t want;
};

TEST_F(DDrawMgrTest, Translucent16_LevelSteps) {
  InitFull(16);
  const uint16_t white = 0xFFFF, black = 0x0000;
  // The level says how much of the destination remains, and a = (level + 1) / 8. The cases sit on
  // both sides of the two limits: below 8 the source is simply copied, from 248 on the destination
  // stays as it is.
  const StepCase cases[] = {
      {7, white, black, black},                            // below 8: a plain blit
      {8, black, white, Reference565(black, white, 1)},    // a = 1
      {128, white, black, 0x7BCF},                         // a = 16
      {247, white, black, Reference565(white, black, 31)}, // a = 31
      {248, white, black, white},                          // nothing drawn
      {255, white, black, white},
  };
  CDirImageSurf* dst = Surface(4, 1);
  CDirImageSurf* src = Surface(4, 1);
  for (const StepCase& c : cases) {
    // Both surfaces are filled again for each case, because the blit before has changed the
    // destination.
    FillAll(dst, c.d);
    FillAll(src, c.s);
    RECT r = {0, 0, 4, 1};
    dst->BltFastTranslucent(&r, src, &r, c.dwLevel);
    Locked px(dst);
    EXPECT_EQ(px.Get(3, 0), c.want) << "level " << c.dwLevel;
  }
  // Checks the reference itself: 31 * 31 / 32 = 30 in five bits, and 30 in the upper five bits of
  // green is 60 in six.
  EXPECT_EQ(Reference565(black, white, 1), Rgb565(30, 60, 30));
}

// Random pixels across widths that leave a tail after every group of eight.
class Blend16Test : public DDrawMgrTest, public ::testing::WithParamInterface<BOOL> {};

// Compares the blit with the blend tables over random pixels. A width of 37 is four groups of
// eight and a tail of five, so both the group path and the tail are covered in each row.
TEST_P(Blend16Test, EveryLevel_MatchesTheBlendTablesAndSkipsKey) {
  InitFull(16, GetParam());
  const int w = 37;
  // Full red and blue without green, as a pixel of each layout.
  const uint16_t key = GetParam() ? 0x7C1F : 0xF81F;
  CDirImageSurf* dst = Surface(w, 2);
  CDirImageSurf* src = Surface(w, 2, key);
  std::mt19937 rng(3);
  std::vector<uint16_t> d0(size_t(w) * 2), s0(size_t(w) * 2);
  // In 5-6-5 the green shift is raised by one to reach the upper five of the six bits, since the
  // tables have 32 entries for each channel.
  const int rs = g_nRedShift, gs = g_nGreenShift + (IsDisplay555() ? 0 : 1), bs = g_nBlueShift;
  // Gives 19 levels from 8 to 242, or a from 1 to 30. The levels outside 8 to 247 do not blend and
  // are covered by the test above.
  for (DWORD level = 8; level < 248; level += 13) {
    {
      Locked dp(dst), sp(src);
      for (int i = 0; i < w * 2; ++i) {
        d0[size_t(i)] = uint16_t(rng());
        // About one source pixel in five gets the key, so keyed and plain pixels mix within a
        // group of eight. The fixed seed makes each run use the same pixels.
        s0[size_t(i)] = (rng() % 5 == 0) ? key : uint16_t(rng());
        dp.Set(i % w, i / w, d0[size_t(i)]);
        sp.Set(i % w, i / w, s0[size_t(i)]);
      }
    }
    RECT r = {0, 0, w, 2};
    dst->BltFastTranslucent(&r, src, &r, level);
    const int a = int(level + 1) / 8;
    Locked dp(dst);
    for (int i = 0; i < w * 2; ++i) {
      uint16_t d = d0[size_t(i)], s = s0[size_t(i)];
      // The tables are indexed by a, destination and source, in that order. Their entries already
      // sit at the channel's bit position, so they are joined without a shift.
      uint16_t want = s == key ? d
                               : uint16_t(g_RedBlend[a][(d >> rs) & 31][(s >> rs) & 31] |
                                          g_GreenBlend[a][(d >> gs) & 31][(s >> gs) & 31] |
                                          g_BlueBlend[a][(d >> bs) & 31][(s >> bs) & 31]);
      ASSERT_EQ(dp.Get(i % w, i / w), want) << "level " << level << " pixel " << i;
    }
  }
}

// FALSE runs the test in 5-6-5, TRUE in 5-5-5.
INSTANTIATE_TEST_SUITE_P(Layouts, Blend16Test, ::testing::Values(FALSE, TRUE));

// At 32 bits the level is used in full: the source weighs 255 - level and the destination level +
// 1, together 256. The fourth byte comes from the destination and is also ignored when a pixel is
// compared with the key.
TEST_F(DDrawMgrTest, Translucent32_BytesWeightedByLevelAndFourthByteKept) {
  InitFull(32);
  const int w = 7;
  CDirImageSurf* dst = Surface(w, 1);
  CDirImageSurf* src = Surface(w, 1, 0x00FF00FF);
  struct Case {
    DWORD dwLevel;
    uint32_t d, s;
  } cases[] = {{128, 0x11FFFFFF, 0x00000000}, {254, 0x22804020, 0x00FFFFFF}, {1, 0x33000000, 0x00C0A080},
               {200, 0x44102030, 0x00FF00FF}};
  for (const Case& c : cases) {
    FillAll(dst, c.d);
    FillAll(src, c.s);
    RECT r = {0, 0, w, 1};
    dst->BltFastTranslucent(&r, src, &r, c.dwLevel);
    uint32_t want = c.d;
    if ((c.s & 0xFFFFFF) != 0xFF00FF) {
      want = c.d & 0xFF000000;
      for (int k = 0; k < 24; k += 8) {
        uint32_t sb = (c.s >> k) & 255, db = (c.d >> k) & 255;
        want |= ((sb * (255 - c.dwLevel) + db * (c.dwLevel + 1)) / 256) << k;
      }
    }
    Locked px(dst);
    for (int x = 0; x < w; ++x) EXPECT_EQ(px.Get(x, 0), want) << "level " << c.dwLevel << " x " << x;
  }
  EXPECT_EQ(((0u * 127) + 255u * 129) / 256, 128u) << "level 128 of black over white";
}

// Such a blit neither stretches nor clips: rectangles of different sizes, or one that reaches past
// either surface, make it draw nothing at all.
TEST_F(DDrawMgrTest, Translucent_MismatchedOrOutsideRects_DrawNothing) {
  InitFull(16);
  CDirImageSurf* dst = Surface(8, 8);
  CDirImageSurf* src = Surface(8, 8);
  FillAll(dst, 0x1111);
  FillAll(src, 0xFFFF);
  RECT a = {0, 0, 4, 4}, b = {0, 0, 4, 5}, outside = {6, 6, 10, 10}, in = {0, 0, 4, 4};
  dst->BltFastTranslucent(&a, src, &b, 128);
  dst->BltFastTranslucent(&outside, src, &in, 128);
  dst->BltFastTranslucent(&in, src, &outside, 128);
  Locked px(dst);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(px.Get(x, y), 0x1111u);
}

TEST_F(DDrawMgrTest, TranslucentAndDarken_RowsWiderThanOldScratchRows) {
  InitFull(16);
  // 7000 pixels of 16 bits are 14,000 bytes: more than a 12,800-byte row buffer could hold.
  const int w = 7000;
  CDirImageSurf* dst = Surface(w, 2);
  CDirImageSurf* src = Surface(w, 2);
  FillAll(dst, 0xFFFF);
  FillAll(src, 0x0000);
  RECT r = {0, 0, w, 2};
  dst->BltFastTranslucent(&r, src, &r, 128);
  {
    Locked px(dst);
    EXPECT_EQ(px.Get(0, 0), 0x7BCFu);
    EXPECT_EQ(px.Get(w - 1, 1), 0x7BCFu);
  }
  // No rectangle means the whole surface, and 0 percent turns it black.
  ASSERT_TRUE(dst->Darken(0, nullptr));
  Locked px(dst);
  EXPECT_EQ(px.Get(w - 1, 1), 0u);
}

// The percentage is the brightness that remains: 25 percent of 200 is 50, or 0x32. Above 100 the
// call is refused and the pixels stay. The top byte is kept throughout.
TEST_F(DDrawMgrTest, Darken_PercentSteps) {
  InitFull(32);
  CDirImageSurf* p = Surface(3, 1);
  struct Case {
    DWORD dwPercent;
    bool bOk;
    uint32_t want;
  } cases[] = {{25, true, 0x77323232}, {100, true, 0x77C8C8C8}, {0, true, 0x77000000}, {101, false, 0x77C8C8C8}};
  for (const Case& c : cases) {
    FillAll(p, 0x77C8C8C8);  // 200 in each colour byte
    EXPECT_EQ(p->Darken(c.dwPercent, nullptr), c.bOk) << c.dwPercent;
    Locked px(p);
    EXPECT_EQ(px.Get(2, 0), c.want) << c.dwPercent << "%";
  }
  // The surface is 3 wide, so a right edge of 4 is outside; the rectangle is refused, not clipped.
  RECT outside = {0, 0, 4, 1};
  EXPECT_FALSE(p->Darken(50, &outside));
}

TEST_F(DDrawMgrTest, Darken16_QuarterAndRect) {
  InitFull(16);
  CDirImageSurf* p = Surface(4, 2);
  FillAll(p, Rgb565(31, 62, 31));
  // The right and bottom edges are exclusive, so this covers x = 1 and 2 of row 0.
  RECT r = {1, 0, 3, 1};
  ASSERT_TRUE(p->Darken(25, &r));
  Locked px(p);
  EXPECT_EQ(px.Get(1, 0), Rgb565(7, 14, 7)) << "a = 8: each 5-bit channel x 8 / 32";
  EXPECT_EQ(px.Get(0, 0), Rgb565(31, 62, 31)) << "outside the rectangle";
  EXPECT_EQ(px.Get(1, 1), Rgb565(31, 62, 31));
}

// With three rows the middle one has no partner and must stay. Each pixel holds row * 100 +
// column, which would also show a row that was shifted or mirrored.
TEST_F(DDrawMgrTest, FlipVertical_SwapsOuterRowsOfThree) {
  InitFull(16);
  CDirImageSurf* p = Surface(5, 3);
  {
    Locked px(p);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) px.Set(x, y, uint32_t(y * 100 + x));
  }
  p->FlipVertical();
  Locked px(p);
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(px.Get(x, 0), uint32_t(200 + x));
    EXPECT_EQ(px.Get(x, 1), uint32_t(100 + x));
    EXPECT_EQ(px.Get(x, 2), uint32_t(x));
  }
}

TEST(DirSurfStatic, NearestPaletteIndex_TieKeepsLowerIndex) {
  PALETTEENTRY pal[256];
  for (int i = 0; i < 256; ++i) pal[i] = PALETTEENTRY{BYTE(i), 0, 0, 0};
  EXPECT_EQ(CDirSurf::NearestPaletteIndex(pal, 255, 0, 0), 255);
  pal[10] = PALETTEENTRY{100, 100, 100, 0};
  pal[20] = PALETTEENTRY{100, 100, 100, 0};
  // Entries 10 and 20 both differ by 1 in blue. The search has to replace its best entry only for
  // a smaller distance, not an equal one.
  EXPECT_EQ(CDirSurf::NearestPaletteIndex(pal, 100, 100, 101), 10);
}

// A byte with both top bits set is a run, its lower six bits the count, and the next byte the
// value: 0xC3 0x05 is three fives. Lower bytes stand for themselves. Rows of odd width carry a pad
// byte, which is consumed but not stored.
TEST(DirSurfStatic, DecodeRle_RunsCrossRowsPadDroppedShortDataBounded) {
  BYTE buf[16];
  const BYTE odd[] = {0xC3, 0x05, 0x07};  // width 3: three 5s, pad value 7
  std::memset(buf, 0xEE, sizeof(buf));
  EXPECT_TRUE(CDirSurf::DecodeRle8(buf, odd, sizeof(odd), 3, 1));
  EXPECT_EQ(buf[0], 5);
  EXPECT_EQ(buf[2], 5);
  const BYTE run[] = {0xC4, 0x09};  // one run fills two rows of two
  EXPECT_TRUE(CDirSurf::DecodeRle8(buf, run, sizeof(run), 2, 2));
  EXPECT_EQ(buf[3], 9);
  const BYTE shortRun[] = {0x01, 0xC5};  // the count has no value byte
  // The filler 0xEE tells bytes the decoder cleared from bytes it never touched: the picture is 8
  // bytes, so offset 8 must keep it.
  std::memset(buf, 0xEE, sizeof(buf));
  EXPECT_FALSE(CDirSurf::DecodeRle8(buf, shortRun, sizeof(shortRun), 4, 2));
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[7], 0) << "what the data did not cover is cleared";
  EXPECT_EQ(buf[8], 0xEE) << "nothing written past the picture";
  // 24 bits: per row the red, green and blue layers into every third byte.
  const BYTE rgb[] = {0x10, 0x11, 0x20, 0x21, 0x30, 0x31};
  EXPECT_TRUE(CDirSurf::DecodeRle24(buf, rgb, sizeof(rgb), 2, 1));
  const BYTE want[6] = {0x10, 0x20, 0x30, 0x11, 0x21, 0x31};
  EXPECT_EQ(std::memcmp(buf, want, 6), 0);
}

TEST_F(DDrawMgrTest, CopyPixels_DibAndPackedRowsAndShortSource) {
  InitFull(32);
  CDirImageSurf* p = Surface(2, 2);
  // DIB rows: bottom-up, B G R, padded to 8 bytes.
  const BYTE dib[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  // Two pixels of three bytes are 6, padded to a multiple of four: 8. The stride has to be set
  // before the copy; 0, as used below, means rows without padding.
  p->m_dwSrcStride = 8;
  ASSERT_TRUE(p->CopyPixels(dib, 24, nullptr, DIRSURF_ROWS_BOTTOMUP, sizeof(dib)));
  {
    Locked px(p);
    EXPECT_EQ(px.Get(0, 0), 0x00090807u) << "the top row is the last DIB row";
    EXPECT_EQ(px.Get(1, 1), 0x00060504u);
  }
  p->m_dwSrcStride = 0;
  const BYTE packed[12] = {0x10, 0x20, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
  ASSERT_TRUE(p->CopyPixels(packed, 24, nullptr, DIRSURF_ROWS_TOPDOWN, sizeof(packed)));
  {
    Locked px(p);
    EXPECT_EQ(px.Get(0, 0), 0x00102030u) << "packed rows are R G B";
  }
  // Two rows of two 3-byte pixels need 12 bytes. The size is checked, so a short source is
  // refused.
  EXPECT_FALSE(p->CopyPixels(packed, 24, nullptr, DIRSURF_ROWS_TOPDOWN, 11)) << "one byte short";
  EXPECT_FALSE(p->CopyPixels(packed, 8, nullptr, DIRSURF_ROWS_TOPDOWN, sizeof(packed))) << "8 bits need a palette";
  EXPECT_FALSE(p->CopyPixels(packed, 16, nullptr, DIRSURF_ROWS_TOPDOWN, sizeof(packed))) << "no 16-bit sources";
}

int g_nRestoreCalls = 0;
CDirSurf* g_pToRestore = nullptr;
// The handler takes no arguments, so the surface to restore is passed through a global. It answers
// 1 even when it restores nothing.
int RestoringHandler() {
  ++g_nRestoreCalls;
  if (g_pToRestore) g_pToRestore->Restore();
  return 1;
}

// Lock calls the handler and then tries once more, so it succeeds only if the handler has brought
// the surface back. BltFast also calls the handler but returns the error without drawing again,
// which leaves the repeat to its caller.
TEST_F(DDrawMgrTest, LostSurface_LockRestoresAndRetriesOnceBltDoesNot) {
  InitFull(16);
  CDirImageSurf* p = Surface(4, 4);
  CDirImageSurf* q = Surface(4, 4);
  CDirectDrawMgr::SetRestoreHandler(RestoringHandler);
  g_nRestoreCalls = 0;
  g_pToRestore = p;
  TrDdrawLoseAllSurfaces(FALSE);
  void* pBits = p->Lock(nullptr);
  EXPECT_NE(pBits, nullptr) << "locked on the second try";
  EXPECT_EQ(g_nRestoreCalls, 1);
  if (pBits) p->Unlock();

  g_pToRestore = nullptr;  // this time the handler restores nothing
  g_nRestoreCalls = 0;
  TrDdrawLoseAllSurfaces(FALSE);
  EXPECT_EQ(p->Lock(nullptr), nullptr);
  EXPECT_EQ(g_nRestoreCalls, 1) << "one handler call, one retry";
  g_nRestoreCalls = 0;
  EXPECT_EQ(q->BltFast(0, 0, p, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
  EXPECT_EQ(g_nRestoreCalls, 1);
  EXPECT_TRUE(p->IsLost());
  CDirectDrawMgr::SetRestoreHandler(nullptr);
  EXPECT_EQ(CDirectDrawMgr::CallRestoreHandler(), 0) << "no handler: nothing happens";
}

// After this kind of loss Restore has to create the surface again. The new one has no pixels worth
// keeping, so the test writes them anew, but size and colour key must be carried over.
TEST_F(DDrawMgrTest, RestoreAfterModeChange_RecreatesPlainSurfaceWithItsKey) {
  InitFull(16);
  CDirImageSurf* src = Surface(2, 1, 0xF81F);
  CDirImageSurf* dst = Surface(2, 1);
  TrDdrawLoseAllSurfaces(TRUE);
  ASSERT_EQ(src->Restore(), DD_OK);
  ASSERT_EQ(dst->Restore(), DD_OK);
  EXPECT_FALSE(src->IsLost());
  EXPECT_EQ(src->GetWidth(), 2);
  EXPECT_TRUE(src->HasColorKey());
  {
    Locked s(src);
    s.Set(0, 0, 0xF81F);
    s.Set(1, 0, 0x1234);
  }
  FillAll(dst, 0x0707);
  ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY), DD_OK);
  Locked d(dst);
  EXPECT_EQ(d.Get(0, 0), 0x0707u) << "the key still makes magenta transparent";
  EXPECT_EQ(d.Get(1, 0), 0x1234u);
}

TEST_F(DDrawMgrTest, SysMemCopies_BackBufferGetsCopyAndFillReachesBoth) {
  TrDdrawSetVideoMemory(TRUE);
  // Set before any surface is made, because the copy is created together with its surface.
  m_pMgr->SetSysMemCopies(true);
  InitFull(16);
  CDirPrimarySurf* pPrimary = m_pMgr->CreateFlippingPrimary(1);
  ASSERT_NE(pPrimary, nullptr);
  EXPECT_FALSE(pPrimary->HasCopy()) << "never for the primary";
  CDirSurf* pBack = m_pMgr->GetBackBuffer(pPrimary, DDSCAPS_BACKBUFFER);
  ASSERT_NE(pBack, nullptr);
  EXPECT_TRUE(pBack->HasCopy());
  // Fill must write the surface and its copy; the two are read back separately, the copy at its
  // first pixel and the surface at its last.
  ASSERT_TRUE(pBack->Fill(0x4321));
  void* pCopy = pBack->LockCopy(nullptr);
  ASSERT_NE(pCopy, nullptr);
  EXPECT_EQ(*static_cast<uint16_t*>(pCopy), 0x4321);
  pBack->UnlockCopy();
  Locked px(pBack);
  EXPECT_EQ(px.Get(799, 599), 0x4321u);
  CDirImageSurf* pSys = m_pMgr->CreateSysMemSurface(4, 4, 0, 0, DIRSURF_NO_KEY);
  ASSERT_NE(pSys, nullptr);
  EXPECT_FALSE(pSys->HasCopy()) << "a surface in system memory needs no copy";
  EXPECT_TRUE(Surface(4, 4)->HasCopy());
}

// All ones is the value for no key: it is stored and can be read back, but it must not turn keyed
// blits on.
TEST_F(DDrawMgrTest, SrcColorKeyOfAllOnes_LeavesKeyFlagClear) {
  InitFull(32);
  CDirImageSurf* p = Surface(2, 2);
  p->SetSrcColorKey(0xFFFFFFFF);
  EXPECT_FALSE(p->HasColorKey());
  EXPECT_EQ(p->GetSrcColorKey(), 0xFFFFFFFFu);
  p->SetSrcColorKey(0xFF00FF);
  EXPECT_TRUE(p->HasColorKey());
}

}  // namespace
