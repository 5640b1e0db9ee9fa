/*
 * Checks the display manager: starting windowed or full screen, the error codes it stores, the
 * list of display modes, the restore handler, and the creating and deleting of surfaces. The
 * TrDdraw functions make chosen DirectDraw calls fail and show the state behind them, such as full
 * screen or the number of live surfaces.
 */
#include <gtest/gtest.h>

#include "ddrawmgr_fixture.h"

using namespace ddrawmgr_test;

namespace {

TEST_F(DDrawMgrTest, Init_FailingCalls_StoreTheirCodeAndKeepTheFirst) {
  struct Case {
    TrDdrawCall call;
    DWORD dwCode;
  } cases[] = {{TR_DDCALL_DIRECTDRAWCREATE, 1001}, {TR_DDCALL_QUERYINTERFACE, 1007},
               {TR_DDCALL_SETCOOPERATIVELEVEL, 1002}, {TR_DDCALL_SETDISPLAYMODE, 1004},
               {TR_DDCALL_GETDISPLAYMODE, 1005}};
  // Each case needs a new manager, since ReleaseAll does not clear the first error. The second
  // Init fails at DirectDrawCreate, which alone would store 1001.
  for (const Case& c : cases) {
    CDirectDrawMgr mgr;
    TrDdrawFailCall(c.call, DDERR_GENERIC, 0);
    EXPECT_FALSE(mgr.Init(nullptr, nullptr, 800, 600, 16, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN));
    EXPECT_EQ(mgr.GetFirstError(), c.dwCode);
    TrDdrawFailCall(TR_DDCALL_DIRECTDRAWCREATE, DDERR_GENERIC, 0);
    mgr.ReleaseAll(true);
    EXPECT_FALSE(mgr.Init(nullptr, nullptr, 800, 600, 16, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN));
    EXPECT_EQ(mgr.GetFirstError(), c.dwCode) << "a later failure keeps the first code";
    // Removes the forced failures, or the next case would stop at them.
    TrDdrawReset();
  }
}

// The mode is read back after it is set, so a failed read fails the whole call with the same code
// as in Init.
TEST_F(DDrawMgrTest, SetDisplayMode_ReadFailure_AnswersEFail) {
  InitFull(16);
  TrDdrawFailCall(TR_DDCALL_GETDISPLAYMODE, DDERR_GENERIC, 0);
  EXPECT_EQ(m_pMgr->SetDisplayMode(800, 600, 32, 0, 0), E_FAIL);
  EXPECT_EQ(m_pMgr->GetFirstError(), 1005u);
}

// A window does not change the display mode; depth and channel layout are read from the desktop.
TEST_F(DDrawMgrTest, WindowedInit_TakesTheDesktopsDepthAndFormat) {
  InitWindowed(16, TRUE);
  EXPECT_EQ(m_pMgr->GetDisplayDepth(), 16u);
  EXPECT_TRUE(IsDisplay555());
  EXPECT_FALSE(TrDdrawIsFullScreen());
  CDirPrimarySurf* p = m_pMgr->CreateWindowedPrimary();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetWidth(), 800);
  EXPECT_NE(m_pMgr->m_pClipper, nullptr) << "a window wants a clipper";
}

TEST_F(DDrawMgrTest, FullScreenInit_SetsModeAndFormat) {
  InitFull(16);
  EXPECT_EQ(m_pMgr->GetDisplayDepth(), 16u);
  EXPECT_TRUE(IsDisplay565());
  EXPECT_TRUE(TrDdrawIsFullScreen());
  EXPECT_EQ(g_pDirectDrawMgr, m_pMgr);
  m_pMgr->ReleaseAll(true);
  EXPECT_FALSE(TrDdrawIsFullScreen()) << "ReleaseAll gives the display back";
  EXPECT_EQ(g_pDirectDrawMgr, nullptr);
  m_pMgr->ReleaseAll(true);  // safe twice
}

// Comparing neighbours is enough to prove the order of the whole list. An index equal to the count
// answers null.
TEST_F(DDrawMgrTest, ListDisplayModes_AscendingByWidthHeightDepth) {
  InitWindowed();
  const int n = m_pMgr->GetDisplayModeCount();
  ASSERT_GE(n, 3);
  for (int i = 1; i < n; ++i) {
    const DDSURFACEDESC* a = m_pMgr->GetDisplayModeDesc(i - 1);
    const DDSURFACEDESC* b = m_pMgr->GetDisplayModeDesc(i);
    const bool bOrdered = a->dwWidth < b->dwWidth || (a->dwWidth == b->dwWidth && a->dwHeight < b->dwHeight) ||
                          (a->dwWidth == b->dwWidth && a->dwHeight == b->dwHeight &&
                           a->ddpfPixelFormat.dwRGBBitCount <= b->ddpfPixelFormat.dwRGBBitCount);
    EXPECT_TRUE(bOrdered) << "entry " << i;
  }
  EXPECT_EQ(m_pMgr->GetDisplayModeDesc(0)->dwWidth, 640u);
  EXPECT_EQ(m_pMgr->GetDisplayModeDesc(0)->ddpfPixelFormat.dwRGBBitCount, 8u) << "palettised modes come first";
  EXPECT_EQ(m_pMgr->GetDisplayModeDesc(n), nullptr);
}

int RestoreHandlerAnswer() { return 7; }

TEST_F(DDrawMgrTest, CallRestoreHandler_AnswersTheHandlersResult) {
  EXPECT_EQ(CDirectDrawMgr::CallRestoreHandler(), 0);
  CDirectDrawMgr::SetRestoreHandler(RestoreHandlerAnswer);
  EXPECT_EQ(CDirectDrawMgr::CallRestoreHandler(), 7);
}

// A refused creation must leave nothing in the manager's list. Deleting has to remove the surface
// from the list and release it in DirectDraw as well, so the two counts are checked separately.
TEST_F(DDrawMgrTest, Factories_FailCleanlyAndDeleteUnlinks) {
  InitWindowed();
  EXPECT_EQ(m_pMgr->CreateSurface(0, 10, 0, 0, DIRSURF_NO_KEY), nullptr);
  EXPECT_EQ(m_pMgr->CreateSurfaceFromImage(nullptr, 6, 0, 0, DIRSURF_NO_KEY), nullptr);
  EXPECT_EQ(m_pMgr->m_Surfaces.GetCount(), 0);
  CDirImageSurf* a = Surface(3, 3);
  CDirImageSurf* b = Surface(3, 3, 0xFF00FF);
  EXPECT_TRUE(b->HasColorKey());
  EXPECT_EQ(m_pMgr->m_Surfaces.GetCount(), 2);
  m_pMgr->DeleteSurface(a);
  EXPECT_EQ(m_pMgr->m_Surfaces.GetCount(), 1);
  EXPECT_EQ(TrDdrawLiveSurfaceCount(), 1);
}

}  // namespace
