/*
 * Checks the engine object against a window system and a DirectDraw layer that are both reset
 * around each test. The fixture makes a plain window with a menu; Init then builds the managers
 * and starts the world before the display, and an error code once stored in m_dwFirstError stays
 * there. GoFullScreen and GoWindowed move the same window between two modes, and the tests compare
 * style, menu, depth and placement. The last two tests use the window-mode helper and the single
 * managers without starting the engine.
 */
#include "app/QorEngine.h"

#include <gtest/gtest.h>

#include "app/AniMap.h"
#include "app/QorObject.h"
#include "app/SoundSetMgr.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "libs/DDrawMgr/PaletteMgr.h"
#include "scene/LogicMap.h"
#include "scene/SceneMgr.h"
#include "scene/TimedSpriteList.h"
#include "scene/World.h"
#include "directx/ddraw_ext.h"
#include "win32/win32_ext.h"

namespace {

static const DWORD kPlainStyle = WS_OVERLAPPEDWINDOW & ~WS_THICKFRAME;

// The style bits the engine sets, without those the window system keeps itself (visibility, and the
// sibling clipping every top-level window gets).
DWORD StyleOf(HWND hWnd) {
  return (DWORD)GetWindowLongA(hWnd, GWL_STYLE) & ~(DWORD)(WS_VISIBLE | WS_CLIPSIBLINGS);
}

class CQorEngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    TrResetWindowSystem();
    TrDdrawReset();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QorEngineTest";
    ASSERT_NE(RegisterClassA(&wc), 0);
    static const TrMenuItemTemplate menu[] = {{MF_END, 40001, "E&xit"}};
    TrRegisterMenu("QORENGINETEST", menu, 1);
    m_hMenu = LoadMenuA(wc.hInstance, "QORENGINETEST");
    // Placed at 40, 30, away from the full-screen origin, so a placement that is not restored
    // shows in the rectangle comparisons.
    m_hWnd = CreateWindowExA(WS_EX_APPWINDOW, "QorEngineTest", "Engine", kPlainStyle, 40, 30, 806, 646, nullptr,
                             m_hMenu, wc.hInstance, nullptr);
    ASSERT_NE(m_hWnd, nullptr);
  }
  void TearDown() override {
    // Term comes first, while the DirectDraw objects and the window it works with still exist.
    m_Engine.Term();
    TrDdrawReset();
    TrResetWindowSystem();
  }

  CQorEngine m_Engine;
  HWND m_hWnd = nullptr;
  HMENU m_hMenu = nullptr;
};

TEST_F(CQorEngineTest, Init_NullWindow_FailsWithoutCode) {
  EXPECT_EQ(m_Engine.Init(nullptr, 800, 600, 16, QOR_WINDOWED), 0);
  EXPECT_EQ(m_Engine.m_dwFirstError, 0u);
  EXPECT_EQ(m_Engine.m_pSceneMgr, nullptr) << "nothing is made";
  EXPECT_FALSE(m_Engine.IsValid());
}

TEST_F(CQorEngineTest, SetFirstError_KeepsTheFirstCode) {
  m_Engine.SetFirstError(QOR_ERR_WORLD);
  m_Engine.SetFirstError(QOR_ERR_DISPLAY);
  EXPECT_EQ(m_Engine.m_dwFirstError, QOR_ERR_WORLD);
}

TEST_F(CQorEngineTest, Init_WorldFails_Stores1007AndKeepsWhatWasMade) {
  // An empty view fails the world, which starts before the display.
  EXPECT_EQ(m_Engine.Init(m_hWnd, 0, 0, 16, QOR_WINDOWED), 0);
  EXPECT_EQ(m_Engine.m_dwFirstError, QOR_ERR_WORLD);
  EXPECT_EQ(m_Engine.m_dwBusy, 1u) << "a failed start leaves busy set";
  // What was made before the world is kept for Term to free, so IsValid, not a non-null manager
  // pointer, tells whether the start worked.
  EXPECT_NE(m_Engine.m_pDisplayMgr, nullptr);
  EXPECT_NE(m_Engine.m_pSoundSetMgr, nullptr);
  EXPECT_NE(m_Engine.m_pDirectDrawMgr, nullptr);
  EXPECT_FALSE(m_Engine.IsValid());

  // Init may be called again after a failure without Term in between.
  EXPECT_EQ(m_Engine.Init(m_hWnd, 0, 0, 16, QOR_WINDOWED), 0);
  EXPECT_EQ(m_Engine.m_dwFirstError, QOR_ERR_WORLD) << "a later failure never replaces the first";

  m_Engine.Term();
  EXPECT_EQ(m_Engine.m_pDisplayMgr, nullptr);
  EXPECT_EQ(m_Engine.m_pWorld, nullptr);
  EXPECT_EQ(m_Engine.m_pDirectDrawMgr, nullptr);
  EXPECT_EQ(m_Engine.m_dwFirstError, QOR_ERR_WORLD) << "the first error survives Term";
}

TEST_F(CQorEngineTest, Init_FullScreen_AppliesPopupStyleAndDropsMenu) {
  // The empty view makes this start fail at the world, so the result is ignored: the window mode
  // is applied before that point.
  m_Engine.Init(m_hWnd, 0, 0, 16, 0);
  // WS_SYSMENU alone: caption, frame and even the popup bit are absent from the expected style.
  EXPECT_EQ(StyleOf(m_hWnd), (DWORD)WS_SYSMENU);
  EXPECT_EQ((DWORD)GetWindowLongA(m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST, (DWORD)WS_EX_TOPMOST);
  EXPECT_EQ(GetMenu(m_hWnd), nullptr);
  EXPECT_EQ(m_Engine.m_WindowMode.m_dwStyle & ~(DWORD)WS_CLIPSIBLINGS, kPlainStyle) << "the style before is kept";
  EXPECT_EQ(m_Engine.m_WindowMode.m_hMenu, m_hMenu);
}

TEST_F(CQorEngineTest, Init_Windowed_KeepsWindowStyle) {
  m_Engine.Init(m_hWnd, 0, 0, 16, QOR_WINDOWED);
  EXPECT_EQ(StyleOf(m_hWnd), kPlainStyle);
  EXPECT_EQ(GetMenu(m_hWnd), m_hMenu);
}

TEST_F(CQorEngineTest, Init_WindowedWithoutSound_StartsAndKeepsAskedDepth) {
  ASSERT_EQ(m_Engine.Init(m_hWnd, 800, 600, 16, QOR_WINDOWED | QOR_NO_SOUND | QOR_WORLD_OPTION), 1)
      << "first error " << m_Engine.m_dwFirstError;
  EXPECT_TRUE(m_Engine.IsValid());
  EXPECT_EQ(m_Engine.m_dwBusy, 0u);
  EXPECT_EQ(m_Engine.m_dwDepth, 16u) << "kept for a later switch to full screen";
  EXPECT_EQ(m_Engine.m_pDirectSoundMgr, nullptr) << "no-sound start deletes the sound manager";
  EXPECT_TRUE(m_Engine.m_pSoundSetMgr->IsValid()) << "the sound sets run silent";
  EXPECT_EQ(m_Engine.m_pWorld->m_dwFlags & 0x4u, 0x4u);
  EXPECT_EQ(m_Engine.GoWindowed(), 1) << "already windowed";
  EXPECT_EQ(m_Engine.m_dwFlags & QOR_WINDOWED, QOR_WINDOWED);
}

TEST_F(CQorEngineTest, Init_DisplayFails_KeepsTheDisplaysOwnCode) {
  // Makes DirectDraw creation fail inside the display's start. The display records 33001 first,
  // and SetFirstError then ignores the engine's later code.
  TrDdrawFailCall(TR_DDCALL_DIRECTDRAWCREATE, E_FAIL, 0);
  EXPECT_EQ(m_Engine.Init(m_hWnd, 800, 600, 16, QOR_WINDOWED | QOR_NO_SOUND), 0);
  EXPECT_EQ(m_Engine.m_dwFirstError, 33001u) << "the display's inner code comes first; 1008 does not replace it";
}

TEST_F(CQorEngineTest, FullScreenAndBack_RestoresDepthStyleMenuAndPlacement) {
  // The desktop's 32 and the requested 16 differ, so each mode shows which depth it took: the
  // primary must go from 32 to 16.
  TrDdrawSetDesktopFormat(32, FALSE);
  ASSERT_EQ(m_Engine.Init(m_hWnd, 800, 600, 16, QOR_WINDOWED | QOR_NO_SOUND), 1);
  EXPECT_EQ(m_Engine.m_pDisplayMgr->m_pPrimary->m_dwBpp, 32u) << "a window takes the desktop's depth";
  RECT rcBefore;
  GetWindowRect(m_hWnd, &rcBefore);

  ASSERT_EQ(m_Engine.GoFullScreen(), 1);
  EXPECT_EQ(m_Engine.m_dwFlags & QOR_WINDOWED, 0u);
  EXPECT_EQ(m_Engine.m_pDisplayMgr->m_pPrimary->m_dwBpp, 16u) << "full screen uses the depth asked for";
  EXPECT_EQ(StyleOf(m_hWnd), (DWORD)WS_SYSMENU);
  EXPECT_EQ(GetMenu(m_hWnd), nullptr);
  EXPECT_EQ(m_Engine.m_dwBusy, 0u);

  ASSERT_EQ(m_Engine.GoWindowed(), 1);
  EXPECT_EQ(m_Engine.m_dwFlags & QOR_WINDOWED, QOR_WINDOWED);
  EXPECT_EQ(StyleOf(m_hWnd), kPlainStyle);
  EXPECT_EQ(GetMenu(m_hWnd), m_hMenu);
  RECT rcAfter;
  GetWindowRect(m_hWnd, &rcAfter);
  EXPECT_EQ(rcAfter.left, rcBefore.left);
  EXPECT_EQ(rcAfter.top, rcBefore.top);
  EXPECT_EQ(rcAfter.right, rcBefore.right);
  EXPECT_EQ(rcAfter.bottom, rcBefore.bottom);
  EXPECT_TRUE(m_Engine.IsValid());
}

TEST_F(CQorEngineTest, GoWindowedOrFullScreen_AlreadyInThatMode_ReturnsOneAndChangesNothing) {
  // The engine is not started; only the flag is set. The mode check must therefore come before any
  // manager is needed, or this would fail instead of returning 1.
  m_Engine.m_dwFlags = QOR_WINDOWED;
  EXPECT_EQ(m_Engine.GoWindowed(), 1);
  m_Engine.m_dwFlags = 0;
  EXPECT_EQ(m_Engine.GoFullScreen(), 1);
  EXPECT_EQ(m_Engine.m_dwFlags, 0u);
  EXPECT_EQ(m_Engine.m_dwBusy, 0u);
}

TEST_F(CQorEngineTest, GoFullScreen_NeverStarted_FailsSafely) {
  // The flag now names the opposite mode, so the early return is not taken and the missing
  // managers must lead to 0.
  m_Engine.m_dwFlags = QOR_WINDOWED;
  EXPECT_EQ(m_Engine.GoFullScreen(), 0);
  m_Engine.m_dwFlags = 0;
  EXPECT_EQ(m_Engine.GoWindowed(), 0);
}

TEST_F(CQorEngineTest, Term_ClearsLoadProgressCallback) {
  m_Engine.m_pfnLoadProgress = [](CQorEngine*) {};
  m_Engine.Term();
  EXPECT_EQ(m_Engine.m_pfnLoadProgress, nullptr);
}

TEST_F(CQorEngineTest, WindowMode_FullScreenAndBack_RestoresStyleMenuAndPlacement) {
  RECT rcBefore;
  GetWindowRect(m_hWnd, &rcBefore);
  CWindowMode mode;
  // A null window leaves the object invalid, and EnterFullScreen then refuses to act.
  EXPECT_FALSE(mode.Init(nullptr, 800, 600));
  EXPECT_FALSE(mode.EnterFullScreen()) << "not valid";
  ASSERT_TRUE(mode.Init(m_hWnd, 800, 600));
  // Saved before the switch, because LeaveFullScreen needs the windowed placement and by then the
  // window has the full-screen one.
  mode.SaveWindowRect();
  ASSERT_TRUE(mode.EnterFullScreen());
  EXPECT_TRUE(mode.m_bFullScreen);
  EXPECT_EQ(StyleOf(m_hWnd), (DWORD)WS_SYSMENU);
  EXPECT_EQ(GetMenu(m_hWnd), nullptr);
  RECT rcFull;
  GetWindowRect(m_hWnd, &rcFull);
  EXPECT_EQ(rcFull.left, 0);
  EXPECT_EQ(rcFull.right - rcFull.left, 800);

  ASSERT_TRUE(mode.LeaveFullScreen());
  EXPECT_FALSE(mode.m_bFullScreen);
  EXPECT_EQ(StyleOf(m_hWnd), kPlainStyle);
  EXPECT_EQ(GetMenu(m_hWnd), m_hMenu);
  RECT rcAfter;
  GetWindowRect(m_hWnd, &rcAfter);
  EXPECT_EQ(rcAfter.left, rcBefore.left);
  EXPECT_EQ(rcAfter.top, rcBefore.top);
  EXPECT_EQ(rcAfter.right, rcBefore.right);
  EXPECT_EQ(rcAfter.bottom, rcBefore.bottom);
}

TEST_F(CQorEngineTest, SkeletonManagers_TypeIdsAndValidity) {
  CSceneMgr scene(&m_Engine);
  CTimedSpriteList sprites(&m_Engine);
  CImageSetMgr images(&m_Engine);
  CLogicMap logics(&m_Engine);
  CPaletteMgr palettes(&m_Engine);
  CAniMap anis(&m_Engine);
  CWorld world(&m_Engine);
  CSoundSetMgr sounds(&m_Engine);
  // bValid is the state straight after construction. Two start invalid: the world, which has no
  // view yet, and the sound sets, which have not been started. Type id 0 is shared by two classes,
  // so it does not identify one.
  struct {
    CQorObject* pObject;
    DWORD dwTypeId;
    bool bValid;
  } const cases[] = {
      {&scene, 16, true},  {&sprites, 17, true}, {&images, 18, true}, {&logics, 19, true},
      {&palettes, 20, true}, {&anis, 0, true},   {&world, 25, false}, {&sounds, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.pObject->GetTypeId(), c.dwTypeId);
    EXPECT_EQ(c.pObject->IsValid(), c.bValid) << "type " << c.dwTypeId;
    // Init without arguments returns true even for the two that are not valid, so its result says
    // nothing about validity.
    EXPECT_TRUE(c.pObject->Init()) << "type " << c.dwTypeId;
    EXPECT_EQ(c.pObject->m_dwId, 0u);
  }
  // A null owner or the id QOR_NO_ID is each enough to make an object invalid.
  CSceneMgr noOwner(nullptr);
  EXPECT_FALSE(noOwner.IsValid());
  CLogicMap noId(&m_Engine, QOR_NO_ID);
  EXPECT_FALSE(noId.IsValid());

  ASSERT_TRUE(world.SetViewSize(800, 600));
  EXPECT_TRUE(world.IsValid()) << "a world needs its view";
  // The view edges are inclusive: 800 by 600 gives right 800 - 1 = 799 and bottom 599.
  EXPECT_EQ(world.m_rcView.right, 799);
  EXPECT_EQ(world.m_rcView.bottom, 599);
  world.Free();
  EXPECT_FALSE(world.IsValid());

  // The argument is the permission to run silent. The engine was never started, so there is no
  // DirectSound manager to use: 0 fails and 1 succeeds.
  EXPECT_FALSE(sounds.Init(0)) << "no DirectSound manager and silence not allowed";
  EXPECT_TRUE(sounds.Init(1));
  EXPECT_TRUE(sounds.IsValid()) << "runs silent";
}

}  // namespace
