/*
 * Feeds made-up messages straight into the window procedure and checks which slots it calls, with
 * which arguments, and in what order commands are offered. WndProc is given a null handle and
 * reaches its object through g_pQorWnd, so SetUp registers the recording window and TearDown
 * removes it again. The recording window, application and game turn their calls into strings,
 * which lets a test compare whole call lists. A test that attaches a local application or game to
 * m_Wnd must detach it before returning, because m_Wnd outlives those locals.
 */
#include "app/QorWnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/QorApp.h"
#include "app/QorGame.h"

namespace {

// Records every slot the window procedure calls, with its arguments.
class CSlotWnd : public CQorWnd {
public:
  // Swallows a single message number, which a test picks through m_uSwallowed.
  bool PreTranslate(UINT uMsg, WPARAM wParam, LPARAM lParam) override { return uMsg == m_uSwallowed; }
  bool OnMove(int x, int y) override { return Note("move", x, y); }
  bool OnSize(UINT nType, int w, int h) override { return Note("size", (int)nType, w, h); }
  bool OnKeyDown(UINT vk, LPARAM l) override { return Note("keydown", (int)vk, (int)l); }
  bool OnKeyUp(UINT vk, LPARAM l) override { return Note("keyup", (int)vk, (int)l); }
  bool OnChar(UINT ch, LPARAM l) override { return Note("char", (int)ch, (int)l); }
  bool OnSysKeyDown(UINT vk, LPARAM l) override { return Note("syskeydown", (int)vk, (int)l); }
  bool OnSysCommand(UINT cmd) override { return Note("syscommand", (int)cmd); }
  bool OnMouseMove(UINT f, int x, int y) override { return Note("mousemove", (int)f, x, y); }
  bool OnLButtonDown(UINT f, int x, int y) override { return Note("ldown", (int)f, x, y); }
  bool OnLButtonUp(UINT f, int x, int y) override { return Note("lup", (int)f, x, y); }
  bool OnLButtonDblClk(UINT f, int x, int y) override { return Note("ldbl", (int)f, x, y); }
  bool OnRButtonDown(UINT f, int x, int y) override { return Note("rdown", (int)f, x, y); }
  bool OnRButtonUp(UINT f, int x, int y) override { return Note("rup", (int)f, x, y); }
  bool OnRButtonDblClk(UINT f, int x, int y) override { return Note("rdbl", (int)f, x, y); }
  // Note returns true, so the answer depends on the id alone: the call is recorded in every case,
  // but only id 2 is taken.
  bool HandleCommand(int nNotify, int nId, LPARAM l) override {
    return Note("handlecommand", nNotify, nId) && nId == 2;
  }

  // Arguments a slot does not have are written as 0, so each record carries three numbers, as in
  // "syscommand 61696 0 0".
  bool Note(const char* pszSlot, int a = 0, int b = 0, int c = 0) {
    m_Calls.push_back(std::string(pszSlot) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                      std::to_string(c));
    return true;
  }
  // None of the messages sent here has this number, so nothing is swallowed until a test sets
  // another.
  UINT m_uSwallowed = 0xFFFF;
  std::vector<std::string> m_Calls;
};

// Takes id 1 and refuses the rest, which sends other commands on to the window.
class CCommandApp : public CQorApp {
public:
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override {
    m_Calls.push_back("app " + std::to_string(nId));
    return nId == 1;
  }
  std::vector<std::string> m_Calls;
};

// Takes whatever reaches it, so its list shows exactly which commands the application and the
// window both refused.
class CCommandGame : public CQorGame {
public:
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override {
    m_Calls.push_back("game " + std::to_string(nNotify) + " " + std::to_string(nId));
    return true;
  }
  std::vector<std::string> m_Calls;
};

class CQorWndTest : public ::testing::Test {
protected:
  void SetUp() override { g_pQorWnd = &m_Wnd; }
  void TearDown() override { g_pQorWnd = nullptr; }
  CSlotWnd m_Wnd;
};

TEST_F(CQorWndTest, WndProc_RoutesMessagesToSlotsWithUnsignedPositions) {
  struct {
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
    // Positions are unpacked as unsigned words: 0xFFFF must arrive as 65535, not -1, and 0x8000 as
    // 32768. Key messages pass lParam on whole, so 0x00010001 becomes 65537. Flags are plain sums:
    // MK_LBUTTON | MK_SHIFT is 1 + 4 = 5.
    const char* pszCall;
  } const cases[] = {
      {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(0xFFFF, 10), "mousemove 1 65535 10"},
      {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(400, 300), "ldown 5 400 300"},
      {WM_LBUTTONUP, 0, MAKELPARAM(1, 2), "lup 0 1 2"},
      {WM_LBUTTONDBLCLK, 0, MAKELPARAM(3, 4), "ldbl 0 3 4"},
      {WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 6), "rdown 2 5 6"},
      {WM_RBUTTONUP, 0, MAKELPARAM(7, 0x8000), "rup 0 7 32768"},
      {WM_RBUTTONDBLCLK, 0, MAKELPARAM(9, 10), "rdbl 0 9 10"},
      {WM_KEYDOWN, VK_ESCAPE, 0x00010001, "keydown 27 65537 0"},
      {WM_KEYUP, 'A', 0x7, "keyup 65 7 0"},
      {WM_CHAR, 'a', 1, "char 97 1 0"},
      {WM_SYSKEYDOWN, VK_F10, 2, "syskeydown 121 2 0"},
      {WM_SYSCOMMAND, SC_KEYMENU, 0, "syscommand 61696 0 0"},
      {WM_MOVE, 0, MAKELPARAM(20, 30), "move 20 30 0"},
      {WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(800, 600), "size 1 800 600"},
  };
  for (const auto& c : cases) {
    // The window is shared by all cases, so old records must go before the size check below.
    m_Wnd.m_Calls.clear();
    EXPECT_EQ(WndProc(nullptr, c.uMsg, c.wParam, c.lParam), 0) << c.pszCall;
    // Exactly one slot per message; ASSERT, because the next line indexes the list.
    ASSERT_EQ(m_Wnd.m_Calls.size(), 1u) << c.pszCall;
    EXPECT_EQ(m_Wnd.m_Calls[0], c.pszCall);
  }
}

TEST_F(CQorWndTest, WndProc_PreTranslateTrue_SwallowsMessage) {
  // The same message would otherwise be recorded as a keydown, so an empty list shows that
  // PreTranslate is asked before the slots.
  m_Wnd.m_uSwallowed = WM_KEYDOWN;
  EXPECT_EQ(WndProc(nullptr, WM_KEYDOWN, 'A', 0), 0);
  EXPECT_TRUE(m_Wnd.m_Calls.empty());
}

TEST_F(CQorWndTest, OnCommand_OfferedToAppThenWindowThenGame) {
  CCommandApp app;
  CCommandGame game;
  m_Wnd.m_pApp = &app;
  m_Wnd.m_pGame = &game;
  // MAKEWPARAM takes the id first and the notification second, while the handlers receive them the
  // other way round. MAKEWPARAM(3, 1) therefore shows up as "game 1 3".
  WndProc(nullptr, WM_COMMAND, MAKEWPARAM(1, 0), 0);  // the application takes it
  WndProc(nullptr, WM_COMMAND, MAKEWPARAM(2, 1), 0);  // the window takes it
  WndProc(nullptr, WM_COMMAND, MAKEWPARAM(3, 1), 0);  // only the game takes it
  std::vector<std::string> appCalls = {"app 1", "app 2", "app 3"};
  // Id 1 is missing here because the application took it, and id 2 is missing from the game's list
  // because the window took it. The last number is 0 because HandleCommand does not record lParam.
  std::vector<std::string> wndCalls = {"handlecommand 1 2 0", "handlecommand 1 3 0"};
  std::vector<std::string> gameCalls = {"game 1 3"};
  EXPECT_EQ(app.m_Calls, appCalls);
  EXPECT_EQ(m_Wnd.m_Calls, wndCalls);
  EXPECT_EQ(game.m_Calls, gameCalls);
  m_Wnd.m_pApp = nullptr;
  m_Wnd.m_pGame = nullptr;
}

TEST_F(CQorWndTest, OnActivateApp_SetsApplicationFlagAndPassesOn) {
  CCommandApp app;
  m_Wnd.m_pApp = &app;
  EXPECT_FALSE(app.m_bActive);
  // The flag is set, yet the result is false: the message does not count as handled.
  EXPECT_FALSE(m_Wnd.OnActivateApp(TRUE, 0));
  EXPECT_TRUE(app.m_bActive);
  m_Wnd.OnActivateApp(FALSE, 0);
  EXPECT_FALSE(app.m_bActive);
  m_Wnd.m_pApp = nullptr;
}

TEST_F(CQorWndTest, GameSlots_WithoutGameObject_ReturnFalse) {
  // A plain window with neither application nor game attached; each slot must cope with the
  // missing object and answer false instead of using it.
  CQorWnd wnd;
  EXPECT_FALSE(wnd.OnPaint());
  EXPECT_FALSE(wnd.OnChar('a', 0));
  EXPECT_FALSE(wnd.OnKeyDown('A', 0));
  EXPECT_FALSE(wnd.OnKeyUp('A', 0));
  EXPECT_FALSE(wnd.OnSysKeyDown(VK_F10, 0));
  EXPECT_FALSE(wnd.OnSysCommand(SC_CLOSE));
  EXPECT_FALSE(wnd.OnCommand(MAKEWPARAM(5, 0), 0));
}

TEST_F(CQorWndTest, Create_WhileAnotherIsRegistered_Fails) {
  CQorWnd second;
  CCommandApp app;
  // Zeroed creation data is enough, since Create has to refuse before any window is made.
  CREATESTRUCTA cs = {};
  // SetUp has already registered m_Wnd, and the procedure finds its object through one global
  // pointer, so a second window would take over the first one's messages.
  EXPECT_FALSE(second.Create(&cs, &app, SW_SHOWNORMAL));
  EXPECT_EQ(g_pQorWnd, &m_Wnd);
  second.Reset();
  EXPECT_EQ(g_pQorWnd, &m_Wnd) << "resetting another object leaves the registered one";
}

}  // namespace
