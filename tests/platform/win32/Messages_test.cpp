/*
 * Checks the message queue from injected input and posted messages through to the window
 * procedure. Tests fill the queue, then either drain it to inspect order and contents, or run an
 * engine-like loop that translates and dispatches. Dispatched messages end up in a shared record,
 * which is filtered by message id and has to be empty before a case that counts entries. Retrieval
 * is part of what is tested, since GetKeyState and sends from other threads move on when this
 * thread asks for messages.
 */
#include "Win32TestSupport.h"

#include <chrono>
#include <thread>

namespace {

// Removes messages without dispatching them, so the window procedure does not see them. The cap
// ends the loop if something keeps coming back, as WM_PAINT does while a window is invalid.
std::vector<MSG> DrainAll(HWND filter = nullptr, UINT lo = 0, UINT hi = 0) {
  std::vector<MSG> out;
  MSG m;
  while (PeekMessageA(&m, filter, lo, hi, PM_REMOVE)) {
    out.push_back(m);
    if (out.size() > 1000) break;
  }
  return out;
}

// The engine's loop body: accelerators for the main window, then translation and dispatch.
void RunQueue(HWND main, HACCEL accel) {
  MSG m;
  int guard = 0;
  // The guard ends the loop when a message is never used up, such as a WM_PAINT that nobody
  // validates.
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) && ++guard < 1000) {
    if (m.message == WM_QUIT) return;
    // A translated key press skips the two calls below, so it yields neither a WM_CHAR nor a
    // key-down message at the window.
    if (accel && m.hwnd == main && TranslateAcceleratorA(main, accel, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

std::vector<Recorded> Only(UINT message) {
  std::vector<Recorded> out;
  for (auto& r : RecordedMessages())
    if (r.message == message) out.push_back(r);
  return out;
}

}  // namespace

class MessageTest : public Win32Test {
 protected:
  // Creating the window may queue and record messages of its own; both places are emptied so that
  // tests count only what they cause.
  void SetUp() override {
    Win32Test::SetUp();
    m_hwnd = MakeRecordingWindow();
    ASSERT_NE(m_hwnd, nullptr);
    DrainAll();
    RecordedMessages().clear();
  }
  HWND m_hwnd = nullptr;
};

// Retrieval order differs from call order: the click goes in first and comes out last, while the
// quit waits behind a post made after it. The result is command 1, command 2, the quit with code
// 3, then the click.
TEST_F(MessageTest, PostedBeforeInput_QuitAfterPosted_InputLast) {
  TrInjectMouse(m_hwnd, WM_LBUTTONDOWN, 5, 6);
  PostMessageA(m_hwnd, WM_COMMAND, 1, 0);
  PostQuitMessage(3);
  PostMessageA(m_hwnd, WM_COMMAND, 2, 0);
  std::vector<MSG> got = DrainAll();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].message, (UINT)WM_COMMAND);
  EXPECT_EQ(got[0].wParam, 1u);
  EXPECT_EQ(got[1].wParam, 2u) << "posted messages keep their order";
  EXPECT_EQ(got[2].message, (UINT)WM_QUIT) << "the quit comes once no posted message is left";
  EXPECT_EQ(got[2].wParam, 3u);
  EXPECT_EQ(got[3].message, (UINT)WM_LBUTTONDOWN);
  EXPECT_EQ(got[3].lParam, MAKELPARAM(5, 6));
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "the quit is returned once";
}

TEST_F(MessageTest, FilteredPeekRemovesOnlyThatIdAndKeepsTheQuit) {
  TrInjectKey(m_hwnd, 'A', TRUE);
  TrInjectMouse(m_hwnd, WM_LBUTTONDOWN, 1, 1);
  TrInjectKey(m_hwnd, 'B', TRUE);
  TrInjectKey(m_hwnd, 'A', FALSE);
  TrInjectMouse(m_hwnd, WM_LBUTTONDOWN, 2, 2);
  PostQuitMessage(0);
  // As the loading screen discards queued clicks and key presses.
  int removed = 0;
  MSG m;
  // Two clicks and two key presses match the filters, giving 4. A quit returned by a filtered peek
  // would raise that count and be lost to the main loop, so it has to remain queued, ahead of the
  // key release.
  for (int i = 0; i < 64 && PeekMessageA(&m, m_hwnd, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE); ++i) ++removed;
  for (int i = 0; i < 64 && PeekMessageA(&m, m_hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE); ++i) ++removed;
  EXPECT_EQ(removed, 4);
  std::vector<MSG> rest = DrainAll();
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].message, (UINT)WM_QUIT);
  EXPECT_EQ(rest[1].message, (UINT)WM_KEYUP);
}

// The other window's post is older, so an unfiltered peek would return wParam 1 first. Getting 2
// shows that the filter skips that post, and the last peek shows that it was not removed.
TEST_F(MessageTest, WindowFilterAndNoRemove) {
  HWND other = MakeRecordingWindow();
  PostMessageA(other, WM_USER, 1, 0);
  PostMessageA(m_hwnd, WM_USER, 2, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, m_hwnd, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 2u);
  ASSERT_TRUE(PeekMessageA(&m, m_hwnd, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 2u);
  EXPECT_FALSE(PeekMessageA(&m, m_hwnd, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, other);
  EXPECT_FALSE(PostMessageA((HWND)(uintptr_t)0x12345, WM_USER, 0, 0));
}

// A move replaces the one still waiting before it, but not across a click: (1,1), (2,2) and (3,4)
// leave a single move at (3,4), and (9,9) stays separate behind the button press.
TEST_F(MessageTest, MouseMovesCoalesce) {
  TrInjectMouse(m_hwnd, WM_MOUSEMOVE, 1, 1);
  TrInjectMouse(m_hwnd, WM_MOUSEMOVE, 2, 2);
  TrInjectMouse(m_hwnd, WM_MOUSEMOVE, 3, 4);
  TrInjectMouse(m_hwnd, WM_LBUTTONDOWN, 3, 4);
  TrInjectMouse(m_hwnd, WM_MOUSEMOVE, 9, 9);
  std::vector<MSG> got = DrainAll();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].lParam, MAKELPARAM(3, 4));
  EXPECT_EQ(got[1].message, (UINT)WM_LBUTTONDOWN);
  EXPECT_EQ(got[2].lParam, MAKELPARAM(9, 9));
  EXPECT_EQ(got[2].wParam & MK_LBUTTON, (WPARAM)MK_LBUTTON) << "the button is still down";
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(m_hwnd, &p);
  EXPECT_EQ(p.x, 9);
}

// WM_PAINT follows from the window's invalid area instead of being posted, so it gives way to the
// post and repeats until something validates the window. Two ways of validating are tried:
// dispatch to the default procedure, and a BeginPaint and EndPaint pair.
TEST_F(MessageTest, PaintIsSynthesizedWhileInvalidAndComesLast) {
  ShowWindow(m_hwnd, SW_SHOWNA);
  PostMessageA(m_hwnd, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_USER);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_PAINT);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "not removed until painted";
  EXPECT_EQ(m.message, (UINT)WM_PAINT);
  DispatchMessageA(&m);  // DefWindowProc paints, which validates
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  InvalidateRect(m_hwnd, nullptr, FALSE);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
  PAINTSTRUCT ps;
  EXPECT_NE(BeginPaint(m_hwnd, &ps), nullptr);
  EXPECT_EQ(ps.rcPaint.right, 800);
  EndPaint(m_hwnd, &ps);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

// The first WM_CLOSE destroys the window through default handling, so the second, already queued,
// must not reach the procedure.
TEST_F(MessageTest, DispatchDropsMessagesOfDestroyedWindows) {
  PostMessageA(m_hwnd, WM_CLOSE, 0, 0);
  PostMessageA(m_hwnd, WM_CLOSE, 0, 0);
  RunQueue(m_hwnd, nullptr);
  EXPECT_EQ(Only(WM_CLOSE).size(), 1u);
  EXPECT_EQ(Only(WM_DESTROY).size(), 1u);
  EXPECT_FALSE(IsWindow(m_hwnd));
  MSG m{};
  m.hwnd = nullptr;
  m.message = WM_USER;
  EXPECT_EQ(DispatchMessageA(&m), 0);
}

TEST_F(MessageTest, TranslateMessageMakesCharacters) {
  // The expected value is a character code, or -1 for a key that makes none. With Ctrl held, a
  // letter gives its place in the alphabet, so A is 1 and Z is 26.
  struct Case { std::vector<UINT> held; UINT vk; int expected; } cases[] = {
      {{}, VK_BACK, 8}, {{}, VK_TAB, 9}, {{}, VK_RETURN, 13}, {{}, VK_ESCAPE, 27},
      {{VK_CONTROL}, 'A', 1}, {{VK_CONTROL}, 'Z', 26}, {{}, 'A', 'a'}, {{VK_SHIFT}, 'A', 'A'},
      {{VK_SHIFT}, '1', '!'}, {{}, VK_SPACE, ' '}, {{}, VK_OEM_PERIOD, '.'}, {{}, VK_F1, -1},
  };
  for (auto& c : cases) {
    // Each case begins from a reset window system, because a modifier or a recorded character left
    // over from the last one would change the result.
    TrResetWindowSystem();
    m_hwnd = MakeRecordingWindow();
    for (UINT k : c.held) TrInjectKey(m_hwnd, k, TRUE);
    // The modifiers go down before the key and up after it, so they count as held when the key
    // press is translated.
    TrInjectKey(m_hwnd, c.vk, TRUE);
    TrInjectKey(m_hwnd, c.vk, FALSE);
    for (UINT k : c.held) TrInjectKey(m_hwnd, k, FALSE);
    RunQueue(m_hwnd, nullptr);
    auto chars = Only(WM_CHAR);
    if (c.expected < 0) {
      EXPECT_TRUE(chars.empty()) << "vk " << c.vk;
    } else {
      ASSERT_EQ(chars.size(), 1u) << "vk " << c.vk;
      EXPECT_EQ(chars[0].wParam, (WPARAM)c.expected) << "vk " << c.vk;
    }
  }
}

TEST_F(MessageTest, SdlKeysAndTextBecomeOneCharacter) {
  ASSERT_NE(TrNativeWindowToken(m_hwnd), nullptr);
  ASSERT_TRUE(TrInjectNativeKey(m_hwnd, "Q", "A", TRUE));  // a French layout's A key
  // Key press and text arrive as two events but must yield one 'a', not one from each.
  ASSERT_TRUE(TrInjectNativeText(m_hwnd, "a"));
  ASSERT_TRUE(TrInjectNativeKey(m_hwnd, "Q", "A", FALSE));
  ASSERT_TRUE(TrInjectNativeKey(m_hwnd, "Keypad Enter", "Keypad Enter", TRUE));
  ASSERT_TRUE(TrInjectNativeKey(m_hwnd, "F1", "F1", TRUE));
  ASSERT_TRUE(TrInjectNativeText(m_hwnd, "\xC3\xA9"));  // é, after a key press that already went by: arrives on its own
  RunQueue(m_hwnd, nullptr);
  auto downs = Only(WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 3u);
  EXPECT_EQ(downs[0].wParam, (WPARAM)'A') << "letters follow the layout";
  EXPECT_EQ(downs[1].wParam, (WPARAM)VK_RETURN);
  EXPECT_TRUE(downs[1].lParam & (1 << 24)) << "keypad Enter is the extended Enter";
  EXPECT_EQ(downs[2].wParam, (WPARAM)VK_F1);
  EXPECT_EQ((downs[2].lParam >> 16) & 0xFF, 0x3B);
  auto chars = Only(WM_CHAR);
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(chars[0].wParam, (WPARAM)'a');
  EXPECT_EQ(chars[1].wParam, (WPARAM)13);
  // The two bytes are UTF-8 for U+00E9: (3 << 6) | 0x29 = 0xE9.
  EXPECT_EQ(chars[2].wParam, (WPARAM)0xE9) << "Latin-1 in the ANSI code page";
  auto ups = Only(WM_KEYUP);
  ASSERT_EQ(ups.size(), 1u);
  // A release sets the transition bit, 31, and the previous-state bit, 30.
  EXPECT_TRUE(ups[0].lParam & (1u << 31));
  EXPECT_TRUE(ups[0].lParam & (1 << 30));
}

TEST_F(MessageTest, AcceleratorKeyGivesOnlyItsCommand) {
  // MF_END closes a level: on the popup it ends the menu bar, on the Exit entry it ends the popup.
  const TrMenuItemTemplate menu[] = {{MF_POPUP | MF_END, 0, "&Game"}, {0, 40014, "&Options"}, {MF_END | MF_GRAYED, 40002, "E&xit"}};
  TrRegisterMenu("AccelMenu", menu, 3);
  SetMenu(m_hwnd, LoadMenuA(nullptr, "AccelMenu"));
  const ACCEL keys[] = {{FVIRTKEY | FNOINVERT | FCONTROL, 'O', 40014},
                        {FVIRTKEY | FNOINVERT | FCONTROL, 'X', 40002},
                        {FVIRTKEY | FNOINVERT, VK_F1, 42060},
                        {FVIRTKEY | FNOINVERT | FALT, VK_RETURN, 40009}};
  HACCEL accel = CreateAcceleratorTableA(const_cast<ACCEL*>(keys), 4);
  ASSERT_NE(accel, nullptr);
  // A positive command must arrive, 0 means the key passes through as a plain key, and -1 means it
  // is swallowed without a command.
  struct Case { std::vector<UINT> held; UINT vk; int command; } cases[] = {
      {{VK_CONTROL}, 'O', 40014}, {{}, VK_F1, 42060}, {{VK_MENU}, VK_RETURN, 40009},
      {{}, 'O', 0},                          // without Ctrl it is a plain key
      {{VK_CONTROL, VK_SHIFT}, 'O', 0},      // modifiers must match exactly
      {{VK_CONTROL}, 'X', -1},               // a greyed menu command eats its key but sends nothing
  };
  for (auto& c : cases) {
    // The window and key state carry over between cases, so the record is cleared here and held
    // keys are released below.
    RecordedMessages().clear();
    for (UINT k : c.held) TrInjectKey(m_hwnd, k, TRUE);
    TrInjectKey(m_hwnd, c.vk, TRUE);
    TrInjectKey(m_hwnd, c.vk, FALSE);
    for (UINT k : c.held) TrInjectKey(m_hwnd, k, FALSE);
    RunQueue(m_hwnd, accel);
    auto commands = Only(WM_COMMAND);
    bool keySeen = false;
    // Enter with Alt held comes as WM_SYSKEYDOWN, so both forms are looked for.
    for (auto& r : RecordedMessages())
      if ((r.message == WM_KEYDOWN || r.message == WM_SYSKEYDOWN) && r.wParam == c.vk) keySeen = true;
    if (c.command > 0) {
      ASSERT_EQ(commands.size(), 1u) << "vk " << c.vk;
      EXPECT_EQ(LOWORD(commands[0].wParam), c.command);
      EXPECT_EQ(HIWORD(commands[0].wParam), 1) << "accelerator notify code";
      EXPECT_FALSE(keySeen) << "the translated key is not dispatched";
      EXPECT_TRUE(Only(WM_CHAR).empty() && Only(WM_SYSCHAR).empty());
      // 40014 is in the menu; 42060 and 40009 are not, so their commands come without WM_INITMENU.
      EXPECT_EQ(Only(WM_INITMENU).size(), c.command == 40014 ? 1u : 0u) << "menu commands initialise the menu";
    } else if (c.command == 0) {
      EXPECT_TRUE(commands.empty()) << "vk " << c.vk;
      EXPECT_TRUE(keySeen);
    } else {
      EXPECT_TRUE(commands.empty());
      EXPECT_FALSE(keySeen);
    }
  }
  DestroyAcceleratorTable(accel);
}

// Each worker posts under its own message id, so WM_USER + 2 with wParam 7 must be the eighth post
// of worker 2. Order is checked per worker, since the threads may interleave freely.
TEST_F(MessageTest, PostsFromWorkerThreadsArriveInOrder) {
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([this, t] {
      for (int i = 0; i < kEach; ++i) PostMessageA(m_hwnd, WM_USER + t, (WPARAM)i, 0);
    });
  // Joining before draining means an empty queue is the real end, so the total must be 4 * 500 =
  // 2000.
  for (auto& w : workers) w.join();
  int next[kThreads] = {};
  MSG m;
  int total = 0;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    int t = (int)(m.message - WM_USER);
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(m.wParam, (WPARAM)next[t]++);
    ++total;
  }
  EXPECT_EQ(total, kThreads * kEach);
}

TEST_F(MessageTest, SendFromAnotherThreadRunsOnTheWindowsThread) {
  const DWORD uiThread = GetCurrentThreadId();
  LRESULT result = 0;
  DWORD workerThread = 0;
  // SendMessageA blocks the worker until the procedure has returned, and the procedure runs inside
  // this thread's message retrieval. The loop below therefore has to keep peeking; PM_NOREMOVE is
  // enough to let the send in.
  std::thread worker([&] {
    workerThread = GetCurrentThreadId();
    result = SendMessageA(m_hwnd, WM_GETTEXTLENGTH, 0, 0);
  });
  // The send waits for this thread to take it; the bound only stops a hung test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  MSG m;
  while (Only(WM_GETTEXTLENGTH).empty() && std::chrono::steady_clock::now() < deadline)
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  ASSERT_FALSE(Only(WM_GETTEXTLENGTH).empty()) << "the sent message never reached the window's thread";
  // Both variables written by the worker may be read only after this join.
  worker.join();
  EXPECT_EQ(result, 4) << "\"Test\"";
  auto sent = Only(WM_GETTEXTLENGTH);
  EXPECT_EQ(sent[0].thread, uiThread) << "the procedure ran on the window's own thread";
  EXPECT_NE(sent[0].thread, workerThread);
}

TEST_F(MessageTest, GetMessageEndsOnQuit) {
  PostMessageA(m_hwnd, WM_USER, 0, 0);
  PostQuitMessage(0);
  MSG m;
  EXPECT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, (UINT)WM_USER);
  // The quit makes GetMessageA return zero, yet the structure is still filled in.
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, (UINT)WM_QUIT);
}

// The asynchronous state changes on injection, the other when the key message is taken from the
// queue. The high bit means down, which makes the signed 16-bit result negative.
TEST_F(MessageTest, KeyStateFollowsInputAndRetrieval) {
  TrInjectKey(m_hwnd, VK_SHIFT, TRUE);
  EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000) << "asynchronous state is at once";
  EXPECT_FALSE(GetKeyState(VK_SHIFT) < 0) << "the message has not been taken yet";
  DrainAll();
  EXPECT_TRUE(GetKeyState(VK_SHIFT) < 0);
  TrInjectKey(m_hwnd, VK_SHIFT, FALSE);
  DrainAll();
  EXPECT_FALSE(GetKeyState(VK_SHIFT) < 0);
  EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
  EXPECT_EQ(GetAsyncKeyState(-1), 0);
  EXPECT_EQ(GetAsyncKeyState(300), 0);
}
