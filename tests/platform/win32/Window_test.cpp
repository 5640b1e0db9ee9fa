/*
 * Follows windows through their life: class registration, creation, showing, activation, closing
 * and destruction, then full screen, mouse mapping and cursors. The window procedures append each
 * message to the shared RecordedMessages list before they handle it, and the tests compare the
 * order and content of that list. Since the list is shared, a test clears it just before the step
 * it examines. Win32Test resets the window system around each test, but the globals below keep
 * their values, so a test that changes one must put it back if others depend on it.
 */
#include "Win32TestSupport.h"

#include <algorithm>
#include <cstring>

namespace {

// A copy, because the structure behind lParam is only valid while WM_CREATE is handled. The name
// is kept apart as a string for the same reason.
CREATESTRUCTA g_created;
std::string g_createdName;
HWND g_hwndSeenInCreate;
// What CreateProc answers to WM_CREATE: 0 lets the window live, -1 makes its creation fail.
LRESULT g_createResult = 0;

// Records like RecordingProc, but answers WM_CREATE itself with g_createResult instead of passing
// it to DefWindowProcA.
LRESULT CALLBACK CreateProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  RecordedMessages().push_back({m, w, l, GetCurrentThreadId()});
  if (m == WM_CREATE) {
    g_created = *(CREATESTRUCTA*)l;
    g_createdName = g_created.lpszName ? g_created.lpszName : "";
    g_hwndSeenInCreate = h;
    return g_createResult;
  }
  return DefWindowProcA(h, m, w, l);
}

bool Contains(const std::vector<UINT>& v, UINT m) { return std::find(v.begin(), v.end(), m) != v.end(); }

}  // namespace

class WindowTest : public Win32Test {};

TEST_F(WindowTest, RegisterClass_RefusesDuplicatesAndEmptyNames) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "TINSELRAILClass";
  EXPECT_NE(RegisterClassA(&wc), 0);
  wc.lpszClassName = "tinselrailclass";
  EXPECT_EQ(RegisterClassA(&wc), 0) << "class names ignore case";
  // Read directly after the failed call, before another call can change the thread's last error.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_ALREADY_EXISTS);
  wc.lpszClassName = "";
  EXPECT_EQ(RegisterClassA(&wc), 0);
}

TEST_F(WindowTest, Create_SendsMessagesInOrderAndGivesAn800x600Client) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = CreateProc;
  wc.lpszClassName = "CreateClass";
  ASSERT_NE(RegisterClassA(&wc), 0);
  // The tree is a flat list in which MF_END closes a level. "&Game" is the only top-level entry,
  // so the entry after it is its child and ends the popup.
  const TrMenuItemTemplate menu[] = {{MF_POPUP | MF_END, 0, "&Game"}, {MF_END, 40002, "E&xit"}};
  TrRegisterMenu("M", menu, 2);
  HMENU m = LoadMenuA(nullptr, "M");
  // Works back from the wanted client size to the outer size: a frame on both sides, plus the
  // caption and one menu row in the height. Without WS_THICKFRAME the fixed frame metrics apply.
  int width = 800 + 2 * GetSystemMetrics(SM_CXFIXEDFRAME);
  int height = 600 + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) + 2 * GetSystemMetrics(SM_CYFIXEDFRAME);
  DWORD style = WS_OVERLAPPEDWINDOW & ~WS_THICKFRAME;
  RecordedMessages().clear();
  g_createResult = 0;
  // 0x1234 is never followed as a pointer; it only has to come out of lpCreateParams unchanged.
  HWND h = CreateWindowExA(WS_EX_APPWINDOW, "CreateClass", "Tinselrail", style, 10, 20, width, height, nullptr, m,
                           (HINSTANCE)0x400000, (LPVOID)0x1234);
  ASSERT_NE(h, nullptr);
  std::vector<UINT> ids = RecordedIds();
  // Must stop the test when there are fewer messages, because begin() + 4 would then lie past the
  // end.
  ASSERT_GE(ids.size(), 4u);
  EXPECT_EQ(std::vector<UINT>(ids.begin(), ids.begin() + 4),
            (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE}));
  EXPECT_EQ(g_hwndSeenInCreate, h);
  EXPECT_EQ(g_created.lpCreateParams, (LPVOID)0x1234);
  EXPECT_EQ(g_created.cx, width);
  EXPECT_EQ(g_created.cy, height);
  EXPECT_EQ(g_created.x, 10);
  EXPECT_EQ(g_created.hMenu, m);
  EXPECT_EQ(g_createdName, "Tinselrail");
  EXPECT_EQ(g_created.dwExStyle, (DWORD)WS_EX_APPWINDOW);
  RECT c;
  ASSERT_TRUE(GetClientRect(h, &c));
  EXPECT_EQ(c.right, 800);
  EXPECT_EQ(c.bottom, 600);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right - r.left, width);
  // The system may add WS_CLIPSIBLINGS to a top-level window, so that bit is left out of the
  // comparison.
  EXPECT_EQ(GetWindowLongA(h, GWL_STYLE) & ~WS_CLIPSIBLINGS, (LONG)style);
  EXPECT_EQ(GetMenu(h), m);
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_NE(TrNativeWindowToken(h), nullptr);

  POINT p{0, 0};
  ClientToScreen(h, &p);
  // The client area starts one frame width right of the window's left edge at 10; ScreenToClient
  // must undo exactly that.
  EXPECT_EQ(p.x, 10 + GetSystemMetrics(SM_CXFIXEDFRAME));
  ScreenToClient(h, &p);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);

  // Detaching the menu keeps the outer size and gives its height to the client area.
  ASSERT_TRUE(SetMenu(h, nullptr));
  GetClientRect(h, &c);
  EXPECT_EQ(c.bottom, 600 + GetSystemMetrics(SM_CYMENU));
}

TEST_F(WindowTest, Create_FailsWhenCreateReturnsMinusOne) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = CreateProc;
  wc.lpszClassName = "FailClass";
  RegisterClassA(&wc);
  RecordedMessages().clear();
  g_createResult = -1;
  HWND h = CreateWindowExA(0, "FailClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Put back before the checks, so that windows made later with CreateProc are not refused.
  g_createResult = 0;
  EXPECT_EQ(h, nullptr);
  // The window already existed when WM_CREATE was refused, so it is destroyed with the usual
  // message, and the handle the procedure saw is no longer valid.
  EXPECT_TRUE(Contains(RecordedIds(), WM_DESTROY));
  EXPECT_FALSE(IsWindow(g_hwndSeenInCreate));
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowTest, ShowNormal_ActivatesTheApplication_HideDoesNot) {
  HWND h = MakeRecordingWindow();
  ASSERT_NE(h, nullptr);
  RecordedMessages().clear();
  ShowWindow(h, SW_HIDE);
  EXPECT_FALSE(Contains(RecordedIds(), WM_ACTIVATEAPP));
  ShowWindow(h, SW_SHOWNORMAL);
  // A copy of the list, so the iterator found in it stays valid whatever is recorded later.
  auto recorded = RecordedMessages();
  auto it = std::find_if(recorded.begin(), recorded.end(), [](auto& r) { return r.message == WM_ACTIVATEAPP; });
  ASSERT_NE(it, recorded.end());
  EXPECT_EQ(it->wParam, (WPARAM)TRUE);
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetFocus(), h);
  RecordedMessages().clear();
  ShowWindow(h, SW_SHOWNORMAL);
  EXPECT_FALSE(Contains(RecordedIds(), WM_ACTIVATEAPP)) << "already active";
}

// Only compared with the token taken earlier, never dereferenced, as the object behind it may be
// gone.
const void* g_letGo = nullptr;

TEST_F(WindowTest, Destroy_SendsDeactivationThenDestroyOnce) {
  HWND h = MakeRecordingWindow();
  ShowWindow(h, SW_SHOWNORMAL);
  // Has to be fetched now: after DestroyWindow the token for h is null.
  const void* sdl = TrNativeWindowToken(h);
  TrSetNativeWindowDestroyObserver([](const void* w) { g_letGo = w; });
  RecordedMessages().clear();
  EXPECT_TRUE(DestroyWindow(h));
  std::vector<UINT> ids = RecordedIds();
  auto app = std::find(ids.begin(), ids.end(), (UINT)WM_ACTIVATEAPP);
  auto destroy = std::find(ids.begin(), ids.end(), (UINT)WM_DESTROY);
  ASSERT_NE(app, ids.end());
  ASSERT_NE(destroy, ids.end());
  // Both iterators point into the same vector, so their distances from the start give the order of
  // arrival.
  EXPECT_LT(app - ids.begin(), destroy - ids.begin());
  EXPECT_EQ(ids.back(), (UINT)WM_NCDESTROY);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(DestroyWindow(h));
  EXPECT_EQ(TrNativeWindowToken(h), nullptr);
  EXPECT_EQ(g_letGo, sdl) << "the system window goes with its window";
  // The observer is global, so it is removed before other tests destroy windows.
  TrSetNativeWindowDestroyObserver(nullptr);
}

TEST_F(WindowTest, DefWindowProc_AltF4ClosesThroughSysCommand) {
  HWND h = MakeRecordingWindow();
  RecordedMessages().clear();
  // Bit 29 of lParam says that Alt is held and the 1 is the repeat count. SendMessageA returns
  // only after the whole chain has run: the key message is entry 0, DefWindowProcA turns it into
  // WM_SYSCOMMAND with SC_CLOSE, that leads to WM_CLOSE, and the default answer to WM_CLOSE
  // destroys the window.
  SendMessageA(h, WM_SYSKEYDOWN, VK_F4, (LPARAM)(1 | (1 << 29)));
  std::vector<UINT> ids = RecordedIds();
  ASSERT_GE(ids.size(), 3u);
  EXPECT_EQ(ids[1], (UINT)WM_SYSCOMMAND);
  EXPECT_EQ(RecordedMessages()[1].wParam, (WPARAM)SC_CLOSE);
  EXPECT_EQ(ids[2], (UINT)WM_CLOSE);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTest, PopupCoveringTheScreenGoesFullScreenAndBack) {
  HWND h = MakeRecordingWindow();
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_EQ(sw, 800) << "headless desktop";
  EXPECT_EQ(sh, 600);
  RECT saved;
  GetWindowRect(h, &saved);
  LONG style = GetWindowLongA(h, GWL_STYLE);
  // Style and menu change first; SetWindowPos with SWP_FRAMECHANGED then applies the new frame
  // together with the new size. The way back follows the same order.
  SetWindowLongA(h, GWL_STYLE, (LONG)(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
  SetMenu(h, nullptr);
  SetWindowPos(h, HWND_TOPMOST, 0, 0, sw, sh, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  EXPECT_TRUE(TrIsWindowFullscreen(h));
  EXPECT_TRUE(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT c;
  GetClientRect(h, &c);
  EXPECT_EQ(c.right, sw);
  SetWindowLongA(h, GWL_STYLE, style);
  // SetWindowPos takes a width and height, not the right and bottom edges that the saved rectangle
  // holds.
  SetWindowPos(h, HWND_NOTOPMOST, saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top,
               SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  EXPECT_FALSE(TrIsWindowFullscreen(h));
  GetWindowRect(h, &c);
  EXPECT_EQ(c.right - c.left, saved.right - saved.left);
}

TEST_F(WindowTest, LogicalSizeMapsMousePositions) {
  HWND h = MakeRecordingWindow(WS_POPUP, 1600, 1200);
  ASSERT_NE(h, nullptr);
  TrSetClientLogicalSize(h, 800, 600);
  ASSERT_NE(TrNativeWindowToken(h), nullptr);
  TrPumpSdlEvents();
  // Clicks half-way across a double-size window land half-way across the picture.
  ASSERT_TRUE(TrInjectNativeMouseButton(h, 1, TRUE, 800, 600));
  MSG msg;
  bool seen = false;
  // The filter takes only button-down messages and leaves the others in the queue. The window is
  // twice the logical size, so 800,600 becomes 400,300.
  while (PeekMessageA(&msg, h, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE)) {
    seen = true;
    EXPECT_EQ(LOWORD(msg.lParam), 400);
    EXPECT_EQ(HIWORD(msg.lParam), 300);
    EXPECT_EQ(msg.wParam & MK_LBUTTON, (WPARAM)MK_LBUTTON);
  }
  EXPECT_TRUE(seen);
  // The high bit means the button is down now; this test sends no release.
  EXPECT_TRUE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
}

// Mouse positions map through the letterbox the picture is shown in: bars clamp to the edge.
TEST_F(WindowTest, LetterboxedWindowMapsThroughThePicturesPlace) {
  // Each row is window size, click and expected position. The scale is the smaller of width/800
  // and height/600, and the rest is split into two equal bars. 1280x1024 scales by 1.6 to 1280x960
  // with 32-pixel bars, so 640,512 gives 640/1.6 = 400 and (512-32)/1.6 = 300. 1000x600 has
  // 100-pixel side bars, so x = 50 clamps to 0.
  struct Case { int winW, winH; int x, y; int cx, cy; } cases[] = {
      {1000, 600, 100, 0, 0, 0},     {1000, 600, 899, 599, 799, 599}, {1000, 600, 50, 300, 0, 300},
      {1000, 600, 500, 300, 400, 300}, {800, 800, 400, 99, 400, 0},   {800, 800, 400, 100, 400, 0},
      {800, 800, 0, 699, 0, 599},    {400, 300, 200, 150, 400, 300},  {400, 300, 399, 299, 798, 598},
      {1280, 1024, 640, 512, 400, 300}, {1280, 1024, 0, 32, 0, 0},
  };
  for (const Case& c : cases) {
    // Each case begins from a reset window system, so the previous window, with its other size,
    // plays no part.
    TrResetWindowSystem();
    HWND h = MakeRecordingWindow(WS_POPUP, c.winW, c.winH);
    ASSERT_NE(h, nullptr);
    TrSetClientLogicalSize(h, 800, 600);
    TrPumpSdlEvents();
    ASSERT_TRUE(TrInjectNativeMouseButton(h, 1, TRUE, c.x, c.y));
    // The release lets the next case start with the button up.
    ASSERT_TRUE(TrInjectNativeMouseButton(h, 1, FALSE, c.x, c.y));
    MSG msg;
    bool seen = false;
    while (PeekMessageA(&msg, h, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE)) {
      seen = true;
      EXPECT_EQ(LOWORD(msg.lParam), c.cx) << c.winW << "x" << c.winH << " at " << c.x << "," << c.y;
      EXPECT_EQ(HIWORD(msg.lParam), c.cy) << c.winW << "x" << c.winH << " at " << c.x << "," << c.y;
    }
    EXPECT_TRUE(seen);
  }
}

TEST_F(WindowTest, ShowCursorKeepsACounter) {
  // The return value is the new counter, and the cursor shows while it is 0 or more. Two hides
  // need two shows, which also leaves the counter where it began.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  EXPECT_NE(wait, nullptr);
  EXPECT_NE(wait, arrow);
  SetCursor(wait);
  // SetCursor returns the cursor that was set before.
  EXPECT_EQ(SetCursor(arrow), wait);
  EXPECT_EQ(LoadCursorA((HINSTANCE)0x400000, "TINSELRAIL"), nullptr) << "no cursor resources";
  EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 0);
}
