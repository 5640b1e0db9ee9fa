/*
 * Drives the application object, its main window and its game object on a window system that is
 * reset around each test. CTestApp supplies recording versions of the window and the game, both
 * writing into one Seen record that the application owns, so the counts can still be read after
 * those objects are gone. Tests that act inside the message loop put a function in m_Script and
 * call Run; it is called on each idle pass with the pass number, and it posts messages or asks to
 * quit. Others call Init, Create or FillCreateStruct and look at the stored structures.
 */
#include "app/QorApp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/QorGame.h"
#include "app/QorWnd.h"
#include "win32/win32_ext.h"

namespace {

// What the test objects saw; outlives the game object, which the application deletes on WM_DESTROY.
struct Seen {
  int nTicks = 0;
  int nCloses = 0;
  int nDestroys = 0;
  int nQuits = 0;
  std::vector<std::string> input;
};

class CRecordingGame : public CQorGame {
public:
  explicit CRecordingGame(Seen* pSeen) : m_pSeen(pSeen) {}
  int Tick() override {
    ++m_pSeen->nTicks;
    return CQorGame::Tick();
  }
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override {
    m_pSeen->input.push_back("command " + std::to_string(nNotify) + " " + std::to_string(nId));
    return true;
  }
  bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData) override {
    m_pSeen->input.push_back("keydown " + std::to_string(nVirtKey));
    return false;
  }
  // Recorded so that a character slipping through beside an accelerator would show up in the list.
  bool OnChar(UINT nChar, LPARAM lKeyData) override {
    m_pSeen->input.push_back("char " + std::to_string(nChar));
    return false;
  }
  Seen* m_pSeen;
};

class CRecordingWnd : public CQorWnd {
public:
  explicit CRecordingWnd(Seen* pSeen) : m_pSeen(pSeen) {}
  bool OnClose() override {
    ++m_pSeen->nCloses;
    return CQorWnd::OnClose();
  }
  bool OnDestroy() override {
    ++m_pSeen->nDestroys;
    return CQorWnd::OnDestroy();
  }
  Seen* m_pSeen;
};

// An application whose idle passes run a script, so a test can act between frames.
class CTestApp : public CQorApp {
public:
  // Shutdown runs here, while m_Seen and the overrides of this class still exist. In the base
  // destructor m_Seen would already be destroyed, and virtual calls would no longer reach this
  // class.
  ~CTestApp() override { Shutdown(); }
  CQorWnd* NewWindowObject() override {
    CQorWnd* pWnd = new CRecordingWnd(&m_Seen);
    pWnd->Reset();
    return pWnd;
  }
  CQorGame* NewGameObject() override {
    CQorGame* pGame = new CRecordingGame(&m_Seen);
    pGame->Reset();
    return pGame;
  }
  void OnIdle() override {
    // The base pass goes first, so in pass n the script sees any tick already counted for pass n.
    CQorApp::OnIdle();
    ++m_nPasses;
    if (m_Script) m_Script(m_nPasses);
    // A test that goes wrong must still end.
    if (m_nPasses == 200000) PostMessageA(m_pWnd != nullptr ? m_pWnd->m_hWnd : nullptr, WM_CLOSE, 0, 0);
  }
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override { return nId == m_nConsumedId; }
  void OnQuit() override { ++m_Seen.nQuits; }

  Seen m_Seen;
  int m_nPasses = 0;
  // The default of -1 matches no menu or accelerator command, whose ids are 16-bit unsigned
  // values.
  int m_nConsumedId = -1;
  std::function<void(int)> m_Script;
};

class CQorAppTest : public ::testing::Test {
protected:
  void SetUp() override {
    TrResetWindowSystem();
    m_hInstance = GetModuleHandleA(nullptr);
  }
  void TearDown() override { TrResetWindowSystem(); }

  QORCREATEBLOCK MakeBlock(const char* pszName, DWORD dwFlags) {
    QORCREATEBLOCK block;
    memset(&block, 0, sizeof(block));
    block.dwSize = QOR_CREATEBLOCK_SIZE;
    block.dwFlags = dwFlags;
    block.hInstance = m_hInstance;
    strcpy(block.szName, pszName);
    block.nWidth = 640;
    block.nHeight = 480;
    return block;
  }
  HWND MainWindow(CQorApp& app) { return app.m_pWnd != nullptr ? app.m_pWnd->m_hWnd : nullptr; }

  HINSTANCE m_hInstance = nullptr;
};

TEST_F(CQorAppTest, Init_BadBlockOrRecords_FailsWithoutWindow) {
  WNDCLASSA emptyName = {};
  emptyName.lpszClassName = "";
  WNDCLASSA nullName = {};
  // Each row spoils one thing. The last three keep the size 788, so their failure must come from
  // the class record or the missing instance, not from the size check.
  struct {
    const char* pszCase;
    DWORD dwSize;
    bool bNullInstance;
    const WNDCLASSA* pWndClass;
  } const cases[] = {
      {"size 787", 787, false, nullptr},          {"size 789", 789, false, nullptr},
      {"size 0", 0, false, nullptr},              {"empty class name", 788, false, &emptyName},
      {"null class name", 788, false, &nullName}, {"no instance anywhere", 788, true, nullptr},
  };
  for (const auto& c : cases) {
    CTestApp app;
    QORCREATEBLOCK block = MakeBlock("QORTEST", QOR_APP_WINDOWED);
    block.dwSize = c.dwSize;
    if (c.bNullInstance) block.hInstance = nullptr;
    EXPECT_FALSE(app.Init(&block, c.pWndClass, nullptr)) << c.pszCase;
    EXPECT_EQ(app.m_pWnd, nullptr) << c.pszCase;
    EXPECT_EQ(g_pQorWnd, nullptr) << c.pszCase;
  }
  CTestApp app;
  EXPECT_FALSE(app.Init(nullptr));
  EXPECT_FALSE(app.Create(nullptr, "Title", "QORTEST", "", QOR_APP_WINDOWED, 640, 480));
}

TEST_F(CQorAppTest, Init_InstanceFromClassRecord_MakesWindowWithIt) {
  CTestApp app;
  QORCREATEBLOCK block = MakeBlock("QORTEST", QOR_APP_WINDOWED);
  // With no instance in the block, the class record is the only source left, and its value must
  // reach both the application and the creation structure.
  block.hInstance = nullptr;
  strcpy(block.szClassName, "QorRecordClass");
  WNDCLASSA wc = {};
  wc.lpfnWndProc = WndProc;
  wc.hInstance = m_hInstance;
  wc.lpszClassName = "QorRecordClass";
  ASSERT_TRUE(app.Init(&block, &wc, nullptr));
  EXPECT_EQ(app.m_hInstance, m_hInstance);
  EXPECT_EQ(app.m_CreateStruct.hInstance, m_hInstance);
  EXPECT_TRUE(IsWindow(MainWindow(app)));
  EXPECT_EQ(g_pQorWnd, app.m_pWnd);
}

TEST_F(CQorAppTest, Create_EmptyTitleAndClass_UseTheName) {
  CTestApp app;
  // Only the name is given: the caption falls back to QORTEST, and the class name is the name with
  // Class added.
  ASSERT_TRUE(app.Create(m_hInstance, "", "QORTEST", "-x", QOR_APP_WINDOWED, 640, 480));
  char szCaption[64] = "";
  GetWindowTextA(MainWindow(app), szCaption, sizeof(szCaption));
  EXPECT_STREQ(szCaption, "QORTEST");
  EXPECT_STREQ(app.m_Block.szClassName, "QORTESTClass");
  EXPECT_STREQ(app.m_WndClass.lpszClassName, "QORTESTClass");
  EXPECT_STREQ(app.m_Block.szCmdLine, "-x");
}

TEST_F(CQorAppTest, Create_GameFlags_CentredNoSizingFrameArrowAndMenu) {
  // MF_END marks the last item of its level: here the only popup, then the only item inside it.
  static const TrMenuItemTemplate menu[] = {{MF_POPUP | MF_END, 0, "&Game"}, {MF_END, 40001, "E&xit"}};
  // Must precede Create, which looks the menu up by the application name.
  TrRegisterMenu("QORTEST", menu, 2);
  CTestApp app;
  ASSERT_TRUE(app.Create(m_hInstance, "Title", "QORTEST", "", 0x115, 640, 480));
  const CREATESTRUCTA& cs = app.m_CreateStruct;
  EXPECT_EQ((DWORD)cs.style, (DWORD)(WS_OVERLAPPEDWINDOW & ~WS_THICKFRAME));
  EXPECT_EQ(cs.dwExStyle, (DWORD)WS_EX_APPWINDOW);
  // Centred by half the window size: 640 / 2 = 320 and 480 / 2 = 240. A screen of 1024 by 768
  // would give 352 and 144.
  EXPECT_EQ(cs.x, GetSystemMetrics(SM_CXSCREEN) / 2 - 320);
  EXPECT_EQ(cs.y, GetSystemMetrics(SM_CYSCREEN) / 2 - 240);
  EXPECT_EQ(cs.cx, 640);
  EXPECT_EQ(cs.cy, 480);
  EXPECT_NE(cs.hMenu, nullptr) << "windowed with a menu resource of the name";
  EXPECT_EQ(GetMenu(MainWindow(app)), cs.hMenu);
  EXPECT_EQ(app.m_WndClass.style, (UINT)CS_OWNDC);
  EXPECT_EQ(app.m_WndClass.hCursor, LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(app.m_WndClass.lpfnWndProc, &WndProc);
}

TEST_F(CQorAppTest, FillCreateStruct_StyleByFlags) {
  // Bit 0x1 gives a normal overlapped window. Adding 0x2 takes away the sizing frame and the
  // maximize box (0x00CF0000 to 0x00CA0000), while 0x100 takes away only the sizing frame
  // (0x00CB0000). With 0x40 the result is a bordered popup without extended style, and 0x2 changes
  // nothing. With no flags it is a topmost popup with a system menu.
  struct {
    DWORD dwFlags;
    DWORD dwStyle;
    DWORD dwExStyle;
  } const cases[] = {
      {0x0, 0x80080000, WS_EX_APPWINDOW | WS_EX_TOPMOST},
      {0x1, 0x00CF0000, WS_EX_APPWINDOW},
      {0x3, 0x00CA0000, WS_EX_APPWINDOW},
      {0x41, 0x80800000, 0},
      {0x43, 0x80800000, 0},
      {0x101, 0x00CB0000, WS_EX_APPWINDOW},
      {0x103, 0x00CA0000, WS_EX_APPWINDOW},
  };
  for (const auto& c : cases) {
    CTestApp app;
    app.m_Block = MakeBlock("QORTEST", c.dwFlags);
    app.m_hInstance = m_hInstance;
    app.FillCreateStruct();
    EXPECT_EQ((DWORD)app.m_CreateStruct.style, c.dwStyle) << "flags " << std::hex << c.dwFlags;
    EXPECT_EQ(app.m_CreateStruct.dwExStyle, c.dwExStyle) << "flags " << std::hex << c.dwFlags;
  }
  CTestApp app;
  app.m_Block = MakeBlock("QORTEST", 0x1);
  app.FillCreateStruct();
  EXPECT_EQ(app.m_CreateStruct.x, CW_USEDEFAULT) << "windowed without centring";
  // The same object is filled again, so x must be overwritten: CW_USEDEFAULT from the windowed
  // call may not remain.
  app.m_Block = MakeBlock("QORTEST", 0x0);
  app.FillCreateStruct();
  EXPECT_EQ(app.m_CreateStruct.x, 0);
  EXPECT_EQ(app.m_CreateStruct.cx, GetSystemMetrics(SM_CXSCREEN)) << "full screen takes the screen size";
  EXPECT_EQ(app.m_CreateStruct.hMenu, nullptr) << "a full-screen popup has no menu";
}

TEST_F(CQorAppTest, Run_WithoutWindow_ReturnsZero) {
  CTestApp app;
  EXPECT_EQ(app.Run(), 0);
}

TEST_F(CQorAppTest, RequestQuit_Twice_PostsOneCloseAndEndsRun) {
  CTestApp app;
  ASSERT_TRUE(app.Create(m_hInstance, "Title", "QORTEST", "", QOR_APP_WINDOWED, 640, 480));
  // Both requests fall in one pass, before the close message is handled. The first pair, 7 and 8,
  // must stick, and m_bRunning is false at once although Run still has to work through the close.
  app.m_Script = [&](int nPass) {
    if (nPass == 1) {
      app.RequestQuit(7, 8);
      app.RequestQuit(9, 10);
      EXPECT_FALSE(app.m_bRunning);
    }
  };
  EXPECT_EQ(app.Run(), 1);
  EXPECT_EQ(app.m_Seen.nCloses, 1);
  EXPECT_EQ(app.m_Seen.nDestroys, 1);
  EXPECT_EQ(app.m_Seen.nQuits, 1) << "OnQuit follows a requested quit";
  EXPECT_EQ(app.m_dwExitCode, 7u);
  EXPECT_EQ(app.m_dwExitParam, 8u);
  EXPECT_EQ(app.m_pGame, nullptr) << "the game object goes with the window";
}

TEST_F(CQorAppTest, Close_ArrivingTwice_DestroysOnce) {
  CTestApp app;
  ASSERT_TRUE(app.Create(m_hInstance, "Title", "QORTEST", "", QOR_APP_WINDOWED, 640, 480));
  HWND hWnd = MainWindow(app);
  app.m_Script = [&](int nPass) {
    if (nPass == 1) {
      // Both are queued before the first is handled, so the second finds the window already
      // destroyed.
      PostMessageA(hWnd, WM_CLOSE, 0, 0);
      PostMessageA(hWnd, WM_CLOSE, 0, 0);
    }
  };
  EXPECT_EQ(app.Run(), 1);
  EXPECT_EQ(app.m_Seen.nDestroys, 1);
  EXPECT_EQ(app.m_Seen.nQuits, 0) << "nobody asked for a quit";
  EXPECT_FALSE(IsWindow(hWnd));
}

TEST_F(CQorAppTest, OnIdle_Inactive_NoTickWhilePolling) {
  CTestApp app;
  ASSERT_TRUE(app.Create(m_hInstance, "Title", "QORTEST", "", QOR_APP_WINDOWED, 640, 480));
  HWND hWnd = MainWindow(app);
  int nTicksWhenInactive = -1;
  app.m_Script = [&](int nPass) {
    if (nPass == 1) PostMessageA(hWnd, WM_ACTIVATEAPP, 0, 0);
    // The baseline is taken one pass after the message is posted, giving the loop time to deliver
    // it.
    if (nPass == 2) nTicksWhenInactive = app.m_Seen.nTicks;
    // Reaching pass 50 at all shows that idle passes go on while ticks stop.
    if (nPass == 50) {
      EXPECT_EQ(app.m_Seen.nTicks, nTicksWhenInactive) << "no frame while inactive";
      PostMessageA(hWnd, WM_ACTIVATEAPP, 1, 0);
    }
    if (nPass == 60) {
      // Passes 51 to 60 can tick ten times; asking for nine leaves one pass for the activation to
      // arrive.
      EXPECT_GE(app.m_Seen.nTicks, nTicksWhenInactive + 9) << "frames resume on activation";
      app.RequestQuit(0, 0);
    }
  };
  TrSetFakeClock(TRUE, 1000, 0);  // uncapped base game: no waiting
  EXPECT_EQ(app.Run(), 1);
  TrSetFakeClock(FALSE, 0, 0);
  EXPECT_GE(app.m_nPasses, 60);
}

TEST_F(CQorAppTest, Run_AcceleratorKey_GivesOnlyItsCommand) {
  static const ACCEL accel[] = {{FVIRTKEY | FCONTROL, 'O', 40014}};
  TrRegisterAccelerators("QORTEST", accel, 1);
  CTestApp app;
  ASSERT_TRUE(app.Create(m_hInstance, "Title", "QORTEST", "", QOR_APP_WINDOWED, 640, 480));
  ASSERT_NE(app.m_hAccel, nullptr);
  HWND hWnd = MainWindow(app);
  app.m_Script = [&](int nPass) {
    if (nPass == 1) {
      TrInjectKey(hWnd, VK_CONTROL, TRUE);
      TrInjectKey(hWnd, 'O', TRUE);
      TrInjectKey(hWnd, 'O', FALSE);
      TrInjectKey(hWnd, VK_CONTROL, FALSE);
    }
    if (nPass == 5) app.RequestQuit(0, 0);
  };
  EXPECT_EQ(app.Run(), 1);
  // Control alone is an ordinary key, keydown 17. The O press becomes the command, with notify
  // code 1 marking an accelerator, so there is no keydown 79 and no character entry.
  std::vector<std::string> expected = {"keydown " + std::to_string(VK_CONTROL), "command 1 40014"};
  EXPECT_EQ(app.m_Seen.input, expected);
}

TEST_F(CQorAppTest, Command_ConsumedByApplication_NeverReachesGame) {
  CTestApp app;
  app.m_nConsumedId = 40002;
  ASSERT_TRUE(app.Create(m_hInstance, "Title", "QORTEST", "", QOR_APP_WINDOWED, 640, 480));
  HWND hWnd = MainWindow(app);
  // SendMessageA calls the window procedure directly, so no Run is needed. The application is
  // asked first, and only what it declines goes on to the game.
  SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(40002, 0), 0);
  SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(40003, 0), 0);
  std::vector<std::string> expected = {"command 0 40003"};
  EXPECT_EQ(app.m_Seen.input, expected);
}

TEST_F(CQorAppTest, Init_GameObjectFails_RemovesWindow) {
  // The window exists before the game is started, so a failing game Init must undo the window
  // along with the game object.
  class CFailingApp : public CQorApp {
  public:
    ~CFailingApp() override { Shutdown(); }
    CQorGame* NewGameObject() override {
      struct CNoStart : CQorGame {
        bool Init(CQorWnd*, const char*) override { return false; }
      };
      return new CNoStart();
    }
  } app;
  EXPECT_FALSE(app.Create(m_hInstance, "Title", "QORTEST", "", QOR_APP_WINDOWED, 640, 480));
  EXPECT_EQ(app.m_pWnd, nullptr);
  EXPECT_EQ(app.m_pGame, nullptr);
  EXPECT_EQ(g_pQorWnd, nullptr) << "no window procedure target is left behind";
}

TEST_F(CQorAppTest, DiscardMessages_RemovesOnlyThatIdUpToCount) {
  CTestApp app;
  ASSERT_TRUE(app.Create(m_hInstance, "Title", "QORTEST", "", QOR_APP_WINDOWED, 640, 480));
  HWND hWnd = MainWindow(app);
  MSG msg;
  // Dispatched, so the first paint validates the window and the queue runs dry.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  for (int i = 0; i < 3; ++i) PostMessageA(hWnd, WM_LBUTTONDOWN, 0, 0);
  PostMessageA(hWnd, WM_KEYDOWN, 'A', 0);
  // Counts of 0 and -1 remove nothing; 2 removes two of the three, leaving one button message
  // ahead of the key.
  app.m_pWnd->DiscardMessages(WM_LBUTTONDOWN, 0);
  app.m_pWnd->DiscardMessages(WM_LBUTTONDOWN, -1);
  app.m_pWnd->DiscardMessages(WM_LBUTTONDOWN, 2);
  // The filter spans WM_KEYDOWN (0x0100) to WM_LBUTTONDOWN (0x0201), so messages outside it, such
  // as WM_PAINT, stay out of the list.
  std::vector<UINT> left;
  while (PeekMessageA(&msg, hWnd, WM_KEYDOWN, WM_LBUTTONDOWN, PM_REMOVE)) left.push_back(msg.message);
  std::vector<UINT> expected = {WM_LBUTTONDOWN, WM_KEYDOWN};
  EXPECT_EQ(left, expected);
  app.m_pWnd->DiscardMessages(WM_LBUTTONDOWN, 64);  // nothing left: stops early
}

}  // namespace
