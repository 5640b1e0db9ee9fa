// Window-mode switches and surface restores over the real start-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Resources.h"
#include "ShellFixture.h"
#include "app/QorEngine.h"
#include "directx/ddraw_ext.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameApp.h"
#include "shell/GameMgr.h"
#include "shell/GameState.h"
#include "shell/GameStateMgr.h"
#include "shell/GameUtil.h"
#include "shell/MessageBoxState.h"
#include "shell/StateFactory.h"
#include "shell/StateNames.h"
#include "shell/WinMain.h"

namespace {

// What the stand-in screens saw, in order.
std::vector<std::string> g_Events;
// The lParam of each ID_CANTRUNWINDOWED command, in order of arrival: 0 when the desktop has too
// few lines, 1 when it is a palette desktop.
std::vector<LPARAM> g_CantRunWindowed;

// Stands in for a screen: shows its archive background, and paints it again when asked.
class CScreenStandIn : public CGameState {
public:
  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override {
    if (!CGameState::Init(nId, dwParam1, dwParam2, dwFlags)) return false;
    // The back buffer is refilled from the third surface only when the background loaded. A screen
    // without one still counts as initialised.
    if (LoadBackground(GetName(), DISPLAY_THIRD_ID, false)) RefillBackBuffer();
    return true;
  }
  bool RecreateImages() override {
    // Recorded before the base class does its work, so the list shows the order of the calls and
    // the busy mark as it stood on entry.
    g_Events.push_back(std::string("recreate ") + GetName() + (g_QorEngine.m_dwBusy ? " busy" : " idle"));
    return CGameState::RecreateImages();
  }
  bool Redraw(bool bFlip) override {
    g_Events.push_back(std::string("redraw ") + GetName() + (bFlip ? " flip" : "") +
                       (g_QorEngine.m_dwBusy ? " busy" : " idle"));
    if (LoadBackground(GetName(), DISPLAY_THIRD_ID, false)) RefillBackBuffer();
    return true;
  }
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override {
    if (nId != ID_CANTRUNWINDOWED) return false;
    g_CantRunWindowed.push_back(lParam);
    return true;
  }
};

CState* NewScreenStandIn() { return new CScreenStandIn(); }

class CScreenModeTest : public CShellTest {
protected:
  void SetUp() override {
    CShellTest::SetUp();
    TrDdrawReset();
    TrRegisterGameResources();
    // SetStateCreator hands back the creator it replaces. It is kept under its state ID so that
    // TearDown can put it back.
    for (int nId : kStandIns) m_apfnSaved[nId] = SetStateCreator(nId, NewScreenStandIn);
    g_hInstance = GetModuleHandleA(nullptr);
    TrSetFakeClock(TRUE, 1000, 1);
    g_Events.clear();
    g_CantRunWindowed.clear();
  }
  void TearDown() override {
    // The game shuts down first, while the window handle, the fake clock and the drawing layer it
    // started with are still in place.
    g_App.Shutdown();
    for (int nId : kStandIns) SetStateCreator(nId, m_apfnSaved[nId]);
    g_hMainWnd = nullptr;
    TrSetHeadlessScreenSize(0, 0);
    // Loading the options copies FullScreen32Bit from the settings file into this global, and one
    // test stores 0 there. Without the reset, later tests would start at 16 bits.
    g_bFullScreen32Bit = 1;
    TrSetFakeClock(FALSE, 0, 0);
    TrDdrawReset();
    CShellTest::TearDown();
  }
  bool Start(bool bWindowed) {
    // The key has the opposite sense of bWindowed and must be in the file before Create runs,
    // since start-up takes its mode from there.
    WritePrivateProfileStringA("Display", "FullScreen", bWindowed ? "0" : "1", m_sIni.c_str());
    TrSetHeadlessScreenSize(1280, 1024);
    // The window WinMain makes: an 800x600 client area inside its frame, caption and menu.
    int nWidth = 800 + 2 * GetSystemMetrics(SM_CXFIXEDFRAME);
    int nHeight = 600 + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) + 2 * GetSystemMetrics(SM_CYFIXEDFRAME);
    return g_App.Create(GetModuleHandleA(nullptr), "Tinselrail", "TINSELRAIL", "", 0x115, nWidth, nHeight);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) g_GameMgr.Tick();
  }
  static bool Windowed() { return (g_QorEngine.m_dwFlags & QOR_WINDOWED) != 0; }
  static std::vector<uint32_t> Screen() {
    // The buffer has its full 480,000 pixels even if the read below fails, so callers can index it
    // without checking its size.
    std::vector<uint32_t> pixels(800 * 600);
    int nWidth = 0, nHeight = 0;
    EXPECT_TRUE(TrGetPrimaryPixels(pixels.data(), pixels.size(), &nWidth, &nHeight));
    return pixels;
  }
  // Every frame of every global set lives on a surface of the display's depth.
  static int FramesNotInDisplayDepth() {
    // Read anew on each call, because a mode switch can change the depth of the back surface.
    DWORD dwDepth = g_QorEngine.m_pDisplayMgr->m_pBack->m_pSurface->m_dwDepth;
    int nWrong = 0;
    CImageSetMgr* pSets = g_QorEngine.m_pImageSetMgr;
    POSITION pos = pSets->m_Sets.GetStartPosition();
    while (pos != nullptr) {
      CString sName;
      void* pValue = nullptr;
      pSets->m_Sets.GetNextAssoc(pos, sName, pValue);
      CImageSet* pSet = (CImageSet*)pValue;
      // Numbers 0 to 64 are probed one by one because a set may have gaps. Missing frames and
      // frames without a surface are passed over, not counted as wrong.
      for (int n = 0; n <= 64; ++n) {
        CImageFrame* pFrame = pSet->GetFrame(n);
        if (pFrame != nullptr && pFrame->GetSurface() != nullptr && pFrame->GetSurface()->m_dwDepth != dwDepth) ++nWrong;
      }
    }
    return nWrong;
  }

  static constexpr int kStandIns[] = {STATE_LOADING, STATE_LOGO, STATE_TITLE};
  // Indexed directly by state ID, hence one element more than the highest ID.
  PFNNEWGAMESTATE m_apfnSaved[STATE_LAST_ID + 1] = {};
};

TEST_F(CScreenModeTest, Toggle_Refusals) {
  EXPECT_FALSE(g_GameMgr.ToggleScreenMode()) << "no engine yet";
  ASSERT_TRUE(Start(false));
  ASSERT_EQ(g_StateMgr.m_pCurrent->m_nId, STATE_LOGO);
  EXPECT_FALSE(g_GameMgr.ToggleScreenMode()) << "the logo screens switch nothing";
  // The title does allow a switch, so the refusals from here on come from the desktop values set
  // in the loop.
  g_StateMgr.ChangeState(STATE_TITLE, 0, 0, 0);

  // The third case breaks both conditions at once, 600 lines and a palette desktop, and must still
  // report reason 0 alone.
  struct Case {
    int nDesktopHeight;
    int nPalette;
    LPARAM nReason;
  } aCases[] = {{600, 0, 0}, {1024, 1, 1}, {600, 1, 0}};
  for (const Case& c : aCases) {
    // Emptied for each case, so the comparison below also proves that exactly one command arrived.
    // It must arrive before ToggleScreenMode returns, as the loop takes no messages from the
    // queue.
    g_CantRunWindowed.clear();
    g_GameMgr.m_nDesktopHeight = c.nDesktopHeight;
    g_GameMgr.m_nPaletteDesktop = c.nPalette;
    EXPECT_FALSE(g_GameMgr.ToggleScreenMode()) << c.nDesktopHeight << " lines, palette " << c.nPalette;
    EXPECT_EQ(g_CantRunWindowed, std::vector<LPARAM>({c.nReason})) << "the line test comes first";
    EXPECT_FALSE(Windowed()) << "the game stays in full screen";
  }
  EXPECT_EQ(g_QorEngine.m_dwBusy, 0u);

  // From a window the small desktop does not matter.
  g_GameMgr.m_nDesktopHeight = 1024;
  g_GameMgr.m_nPaletteDesktop = 0;
  ASSERT_TRUE(g_GameMgr.ToggleScreenMode());
  ASSERT_TRUE(Windowed());
  // The same two values that refused the switch in the loop above must not block the way back to
  // full screen.
  g_GameMgr.m_nDesktopHeight = 600;
  g_GameMgr.m_nPaletteDesktop = 1;
  EXPECT_TRUE(g_GameMgr.ToggleScreenMode());
  EXPECT_FALSE(Windowed());

  // A switch to full screen that fails keeps the game in its window with its pictures rebuilt.
  g_GameMgr.m_nDesktopHeight = 1024;
  g_GameMgr.m_nPaletteDesktop = 0;
  ASSERT_TRUE(g_GameMgr.ToggleScreenMode());
  // The game is in a window at this point, so the next toggle needs a new display mode and meets
  // this failure.
  TrDdrawFailCall(TR_DDCALL_SETDISPLAYMODE, DDERR_GENERIC, 0);
  EXPECT_FALSE(g_GameMgr.ToggleScreenMode());
  EXPECT_EQ(g_QorEngine.m_dwBusy, 0u);
  EXPECT_TRUE(Windowed());
  EXPECT_EQ(FramesNotInDisplayDepth(), 0);
  // The game must still be able to run frames after the failed switch.
  Frames(3);
}

TEST_F(CScreenModeTest, Toggle_RecreatesCoveredThenCurrentAndKeepsTheDialogPicture) {
  // Full screen at 16 bits against a 32-bit desktop: every picture changes its pixel format.
  WritePrivateProfileStringA("Display", "FullScreen32Bit", "0", m_sIni.c_str());
  ASSERT_TRUE(Start(true));
  g_StateMgr.ChangeState(STATE_TITLE, 0, 0, 0);
  Frames(3);
  // Taken before the dialog opens, as the reference for telling which pixels belong to the dialog.
  std::vector<uint32_t> titleOnly = Screen();
  ASSERT_TRUE(OpenOkMessageBoxById("MSG_QUITCONFIRMATION", true, ID_REPLY_NONE));
  Frames(3);
  ASSERT_NE(g_StateMgr.m_pCovered, nullptr);
  std::vector<uint32_t> before = Screen();
  int nDialogPixels = 0;
  // Only the low 24 bits, the colour, are compared. The top byte carries no colour and may differ.
  for (size_t i = 0; i < before.size(); ++i)
    if ((before[i] & 0xFFFFFF) != (titleOnly[i] & 0xFFFFFF)) ++nDialogPixels;
  ASSERT_GT(nDialogPixels, 100 * 100) << "the dialog shows over the title";
  DWORD dwWindowDepth = g_QorEngine.m_pDisplayMgr->m_pBack->m_pSurface->m_dwDepth;

  // Alt+Enter reaches the manager through the accelerator table.
  g_Events.clear();
  // Alt goes down before Return and comes up after it, so that Alt is held when the accelerator is
  // looked up.
  TrInjectKey(g_hMainWnd, VK_MENU, TRUE);
  TrInjectKey(g_hMainWnd, VK_RETURN, TRUE);
  TrInjectKey(g_hMainWnd, VK_RETURN, FALSE);
  TrInjectKey(g_hMainWnd, VK_MENU, FALSE);
  MSG msg;
  // The limit of 50 messages ends the loop even if handling one message keeps posting another.
  for (int i = 0; i < 50 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    // A message the accelerator table has used is finished. Dispatching it as well would deliver
    // the same key press twice.
    if (g_App.m_hAccel != nullptr && TranslateAcceleratorA(msg.hwnd, g_App.m_hAccel, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  ASSERT_FALSE(Windowed());
  EXPECT_EQ(g_QorEngine.m_pDisplayMgr->m_pBack->m_pSurface->m_dwDepth, 16u);
  EXPECT_EQ(g_Events, std::vector<std::string>({"recreate TITLE busy", "redraw TITLE flip idle"}))
      << "the covered screen's sets come back while the switch is marked busy; then the dialog redraws "
         "itself over the screen beneath";
  EXPECT_EQ(FramesNotInDisplayDepth(), 0);
  Frames(5);

  ASSERT_TRUE(g_GameMgr.ToggleScreenMode());
  ASSERT_TRUE(Windowed());
  EXPECT_EQ(g_QorEngine.m_pDisplayMgr->m_pBack->m_pSurface->m_dwDepth, dwWindowDepth);
  EXPECT_EQ(FramesNotInDisplayDepth(), 0);
  Frames(5);
  std::vector<uint32_t> after = Screen();
  int nDiffer = 0;
  for (size_t i = 0; i < before.size(); ++i)
    if ((before[i] & 0xFFFFFF) != (after[i] & 0xFFFFFF)) ++nDiffer;
  EXPECT_EQ(nDiffer, 0) << "the title and its dialog show the same picture after window -> full screen -> window";

  // Without a dialog, the screen itself redraws last, once the switch is over.
  g_StateMgr.PopState();
  g_Events.clear();
  ASSERT_TRUE(g_GameMgr.ToggleScreenMode());
  EXPECT_EQ(g_Events, std::vector<std::string>({"recreate TITLE busy", "redraw TITLE idle"}));
}

TEST_F(CScreenModeTest, RestoreSurfaces_BringsThePictureBackAndFailsCleanly) {
  ASSERT_TRUE(Start(true));
  EXPECT_EQ(CGameMgr::RestoreSurfaces(), 1) << "nothing lost: restoring is harmless";
  g_StateMgr.ChangeState(STATE_TITLE, 0, 0, 0);
  Frames(2);
  std::vector<uint32_t> before = Screen();

  // FALSE loses the surfaces in a way that can be restored. TRUE, further down, makes the restore
  // itself fail.
  TrDdrawLoseAllSurfaces(FALSE);
  EXPECT_EQ(CGameMgr::RestoreSurfaces(), 1);
  MSG msg;
  bool bRedrawPosted = false;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The command is noted before it is dispatched. The dispatch is still needed, since the
    // repaint compared below depends on it.
    if (msg.message == WM_COMMAND && LOWORD(msg.wParam) == ID_REDRAW) bRedrawPosted = true;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  EXPECT_TRUE(bRedrawPosted);
  Frames(2);
  EXPECT_EQ(Screen(), before);

  // Surfaces that cannot come back in this mode: the restore fails, and fails again in full the
  // next time instead of being locked out.
  TrDdrawLoseAllSurfaces(TRUE);
  EXPECT_EQ(CGameMgr::RestoreSurfaces(), 0);
  EXPECT_EQ(CGameMgr::RestoreSurfaces(), 0);
}

}  // namespace
