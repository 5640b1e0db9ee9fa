/*
 * Drives the display manager through creation, failure, mode switching, surface loss and frame
 * saving, and judges the outcome by presented pixels, surface state or the engine's first-error
 * field. Each test calls MakeEngine with its flags, then Create, and looks at the primary, back
 * and third buffers that Display() exposes. The desktop format and injected call failures belong
 * to the headless DirectDraw state, so they are set before Create; the fixture resets them between
 * tests.
 */
#include <gtest/gtest.h>

#include "display_fixture.h"

using namespace display_test;

namespace {

TEST_F(DisplayTest, Windowed_32BitDesktop_BuffersTakeDesktopDepthAndFlipShowsBack) {
  TrDdrawSetDesktopFormat(32, FALSE);
  MakeEngine(QOR_WINDOWED, true);
  // Asks for 16 bits but must get 32: a window shares the desktop's format, so the requested depth
  // gives way.
  ASSERT_TRUE(Display()->Create(800, 600, 16, 0));
  EXPECT_EQ(Display()->m_pBack->m_dwBpp, 32u);
  EXPECT_EQ(Display()->m_pThird->m_dwBpp, 32u);
  EXPECT_EQ(Display()->m_pBack->m_pSurface->GetDepth(), 32u);
  EXPECT_TRUE(Display()->IsValid());
  // Right and bottom are exclusive, so x runs from 100 to 109 and y from 200 to 209: (105, 205) is
  // inside, (115, 205) outside.
  RECT r = {100, 200, 110, 210};
  ASSERT_TRUE(Display()->m_pBack->m_pSurface->FillRect(&r, 0x00ABCDEF));
  Display()->m_pPrimary->Flip();
  std::vector<uint32_t> image = Shown();
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(image[205 * 800 + 105] & 0xFFFFFF, 0xABCDEFu) << "the back buffer lands in the client area";
  EXPECT_EQ(image[205 * 800 + 115] & 0xFFFFFF, 0u);
  // The saved screen comes from what is shown.
  ASSERT_TRUE(Display()->SaveScreen());
  // Wiping the back buffer first proves that RestoreFrame brings the pixel back from the saved
  // copy.
  ASSERT_TRUE(Display()->m_pBack->m_pSurface->Fill(0));
  ASSERT_TRUE(Display()->RestoreFrame());
  void* p = Display()->m_pBack->m_pSurface->Lock(nullptr);
  ASSERT_NE(p, nullptr);
  const LONG lPitch = Display()->m_pBack->m_pSurface->m_Desc.lPitch;
  // Pitch counts bytes and a row may be padded, so the offset is 205 rows of lPitch plus 105
  // pixels of 4 bytes.
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(static_cast<BYTE*>(p) + 205 * lPitch + 105 * 4) & 0xFFFFFF, 0xABCDEFu);
  Display()->m_pBack->m_pSurface->Unlock();
  // ShowRect pushes only its rectangle.
  Display()->m_pBack->m_pSurface->Fill(0x00112233);
  // The back buffer now holds 0x112233, yet pixel (105, 205) on screen must keep the older colour
  // after the call.
  RECT part = {0, 0, 10, 10};
  Display()->m_pPrimary->ShowRect(Display()->m_pBack, &part);
  image = Shown();
  EXPECT_EQ(image[5 * 800 + 5] & 0xFFFFFF, 0x112233u);
  EXPECT_EQ(image[205 * 800 + 105] & 0xFFFFFF, 0xABCDEFu);
}

// Refusing to save without a third buffer is an ordinary answer, not a failure: the first-error
// field has to stay 0.
TEST_F(DisplayTest, NoThirdBufferFlag_SaveAndRestoreRefuse) {
  MakeEngine(0);
  ASSERT_TRUE(Display()->Create(800, 600, 16, QOR_NO_THIRD_BUFFER));
  EXPECT_FALSE(Display()->HasThirdBuffer());
  EXPECT_FALSE(Display()->SaveFrame());
  EXPECT_FALSE(Display()->RestoreFrame());
  EXPECT_FALSE(Display()->SaveScreen());
  EXPECT_EQ(FirstError(), 0u);
}

struct ErrorCase {
  const char* pszWhat;
  TrDdrawCall call;
  // Matching calls let through before the failure: with CREATESURFACE, 0 hits the primary surface
  // and 1 the third buffer.
  int nSkip;
  int nWidth;
  DWORD dwCode;
};

class DisplayErrorTest : public DisplayTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(DisplayErrorTest, CreateFailure_StoresInnermostCode) {
  const ErrorCase& c = GetParam();
  MakeEngine(0);
  // TR_DDCALL_COUNT injects nothing; that row fails through its zero width instead.
  if (c.call != TR_DDCALL_COUNT) TrDdrawFailCall(c.call, DDERR_GENERIC, c.nSkip);
  EXPECT_FALSE(Display()->Create(c.nWidth, 600, 16, 0));
  EXPECT_EQ(FirstError(), c.dwCode) << c.pszWhat;
  // A later code must not overwrite the first, so the cause deepest in the call chain survives
  // whatever its callers report.
  m_pEngine->SetFirstError(2001);
  EXPECT_EQ(FirstError(), c.dwCode) << "kept";
}

INSTANTIATE_TEST_SUITE_P(
    Codes, DisplayErrorTest,
    ::testing::Values(ErrorCase{"DirectDrawCreate", TR_DDCALL_DIRECTDRAWCREATE, 0, 800, 33001},
                      ErrorCase{"cooperative level", TR_DDCALL_SETCOOPERATIVELEVEL, 0, 800, 33002},
                      ErrorCase{"display mode", TR_DDCALL_SETDISPLAYMODE, 0, 800, 33004},
                      ErrorCase{"reading the format", TR_DDCALL_GETDISPLAYMODE, 0, 800, 33005},
                      ErrorCase{"IDirectDraw2", TR_DDCALL_QUERYINTERFACE, 0, 800, 3001},
                      ErrorCase{"primary surface", TR_DDCALL_CREATESURFACE, 0, 800, 3002},
                      ErrorCase{"back buffer surface", TR_DDCALL_GETATTACHEDSURFACE, 0, 800, 4003},
                      ErrorCase{"third buffer surface", TR_DDCALL_CREATESURFACE, 1, 800, 4004},
                      ErrorCase{"back buffer size", TR_DDCALL_COUNT, 0, 0, 4001}));

TEST_F(DisplayTest, ThirdBufferOfNoSize_Stores4002) {
  MakeEngine(0);
  // Skips the third buffer so that its own size check can be reached directly; a zero width given
  // to the display would stop at the back buffer with 4001.
  ASSERT_TRUE(Display()->Create(800, 600, 16, QOR_NO_THIRD_BUFFER));
  EXPECT_FALSE(Display()->m_pThird->Create(0, 600, 16, 0));
  EXPECT_EQ(FirstError(), 4002u);
}

struct ClearCase {
  DWORD dwFlags;
  // Presents expected from ClearAll, one per buffer: 2 for a primary with one back buffer, 3 with
  // two.
  unsigned nFlips;
};

class ClearAllTest : public DisplayTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearAllTest, ClearsEveryBufferOfTheChain) {
  MakeEngine(GetParam().dwFlags);
  ASSERT_TRUE(Display()->Create(800, 600, 16, 0));
  // The count is compared as a difference, so presents made before ClearAll do not matter.
  const unsigned before = TrDdrawPresentCount();
  Display()->ClearAll(0xF800);
  EXPECT_EQ(TrDdrawPresentCount() - before, GetParam().nFlips);
  // 0xF800 is full red in 5-6-5, which reads back as 0xFF0000.
  EXPECT_EQ(Shown()[0], 0xFF0000u);
}

INSTANTIATE_TEST_SUITE_P(Chains, ClearAllTest,
                         ::testing::Values(ClearCase{0, 2}, ClearCase{QOR_TWO_BACK_BUFFERS, 3}));

TEST_F(DisplayTest, SetMode_SameSizeAndDepth_DoesNothing) {
  MakeEngine(0);
  ASSERT_TRUE(Display()->Create(800, 600, 16, 0));
  // Unchanged pointers show that the surfaces were kept rather than released and made again.
  CDirSurf* pPrimary = Display()->m_pPrimary->m_pSurface;
  CDirSurf* pThird = Display()->m_pThird->m_pSurface;
  EXPECT_TRUE(Display()->m_pPrimary->SetMode(800, 600, 16));
  EXPECT_TRUE(Display()->m_pThird->SetMode(800, 600, 16));
  EXPECT_EQ(Display()->m_pPrimary->m_pSurface, pPrimary);
  EXPECT_EQ(Display()->m_pThird->m_pSurface, pThird);
}

TEST_F(DisplayTest, Recreate_SwitchesBetweenFullScreenAndWindow) {
  TrDdrawSetDesktopFormat(32, FALSE);
  MakeEngine(0, true);
  ASSERT_TRUE(Display()->Create(800, 600, 16, 0));
  EXPECT_TRUE(TrDdrawIsFullScreen());
  EXPECT_EQ(Display()->m_pBack->m_dwBpp, 16u);
  // Recreate takes the mode from the engine's flags, so the flag changes first. Depth then goes
  // from the requested 16 to the desktop's 32.
  m_pEngine->m_dwFlags |= QOR_WINDOWED;
  ASSERT_TRUE(Display()->Recreate());
  EXPECT_FALSE(TrDdrawIsFullScreen());
  EXPECT_EQ(Display()->m_pBack->m_dwBpp, 32u);
  EXPECT_TRUE(Display()->HasThirdBuffer());
  Display()->Clear(0x00FF00);
  EXPECT_EQ(Shown()[800 * 300 + 400] & 0xFFFFFF, 0x00FF00u);
  m_pEngine->m_dwFlags &= ~QOR_WINDOWED;
  // The way back is spelled out step by step: free the buffers, release the DirectDraw objects,
  // then create again under the changed flags.
  Display()->Free();
  m_pEngine->m_pDirectDrawMgr->ReleaseAll(true);
  ASSERT_TRUE(Display()->Create(800, 600, 16, 0));
  EXPECT_TRUE(TrDdrawIsFullScreen());
  EXPECT_EQ(FirstError(), 0u);
}

TEST_F(DisplayTest, RestoreAll_BringsBackLostBuffers) {
  MakeEngine(0);
  ASSERT_TRUE(Display()->Create(800, 600, 16, 0));
  // FALSE loses the surfaces but leaves them restorable; TRUE further down makes the loss
  // permanent for the flip chain, and RestoreAll has to report that.
  TrDdrawLoseAllSurfaces(FALSE);
  EXPECT_TRUE(Display()->m_pBack->m_pSurface->IsLost());
  EXPECT_TRUE(Display()->RestoreAll());
  EXPECT_FALSE(Display()->m_pPrimary->m_pSurface->IsLost());
  EXPECT_FALSE(Display()->m_pBack->m_pSurface->IsLost());
  EXPECT_FALSE(Display()->m_pThird->m_pSurface->IsLost());
  TrDdrawLoseAllSurfaces(TRUE);
  EXPECT_FALSE(Display()->RestoreAll()) << "a flip chain of another mode cannot come back";
}

TEST_F(DisplayTest, SaveFrameAndRestoreFrame_CopyBetweenBackAndThird) {
  MakeEngine(0);
  // At 32 bits 0x445566 survives exactly; 5-6-5 would drop low bits and spoil the comparison.
  ASSERT_TRUE(Display()->Create(800, 600, 32, 0));
  ASSERT_TRUE(Display()->m_pBack->m_pSurface->Fill(0x00445566));
  ASSERT_TRUE(Display()->SaveFrame());
  ASSERT_TRUE(Display()->m_pBack->m_pSurface->Fill(0));
  ASSERT_TRUE(Display()->RestoreFrame());
  Display()->m_pPrimary->Flip();
  // Index 12345 is row 15, column 345, since 15 * 800 = 12000.
  EXPECT_EQ(Shown()[12345] & 0xFFFFFF, 0x445566u);
}

}  // namespace
