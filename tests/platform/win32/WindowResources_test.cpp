/*
 * Checks the menu, accelerator table, startup dialog and icon that a program finds by name once
 * TrRegisterWindowResources has run. The menu is read item by item. The accelerators are driven
 * with injected keys that travel through the message queue to a recording window. The dialog runs
 * modally with ListProc, which copies texts and button types into globals for the test to compare
 * afterwards.
 */
#include "Win32TestSupport.h"

#include "Resources.h"

#include <map>
#include <string>

class WindowResourcesTest : public Win32Test {
 protected:
  void SetUp() override {
    // The base set-up resets the window system, so it goes first and the registration follows that
    // reset.
    Win32Test::SetUp();
    TrRegisterWindowResources();
  }
};

TEST_F(WindowResourcesTest, MenuHasTheGameAndHelpPopups) {
  HMENU m = LoadMenuA(nullptr, "TINSELRAIL");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(GetMenuItemCount(m), 2);
  HMENU game = GetSubMenu(m, 0), help = GetSubMenu(m, 1);
  ASSERT_NE(game, nullptr);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(GetMenuItemCount(game), 3);
  EXPECT_EQ(GetMenuItemID(game, 0), 40014u);
  // The separator is addressed by position, and the mask drops any other state bits.
  EXPECT_EQ(GetMenuState(game, 1, MF_BYPOSITION) & MF_SEPARATOR, (UINT)MF_SEPARATOR);
  EXPECT_EQ(GetMenuItemID(game, 2), 40002u);
  EXPECT_EQ(GetMenuItemCount(help), 3);
  EXPECT_EQ(GetMenuItemID(help, 0), 42060u);
  EXPECT_EQ(GetMenuItemID(help, 2), 40007u);
  DestroyMenu(m);
}

TEST_F(WindowResourcesTest, AcceleratorsGiveTheirCommands) {
  HWND h = MakeRecordingWindow();
  HACCEL accel = LoadAcceleratorsA(nullptr, "TINSELRAIL");
  ASSERT_NE(accel, nullptr);
  // A modifier of 0 means the key alone. Several commands are the menu's own: Ctrl+O gives 40014
  // and Ctrl+X gives 40002, the first and last items of the first popup.
  struct Case { UINT modifier; UINT vk; WORD id; } cases[] = {
      {VK_CONTROL, 'A', 40007}, {VK_CONTROL, 'E', 40020}, {VK_CONTROL, 'N', 43041}, {VK_CONTROL, 'O', 40014},
      {VK_CONTROL, 'S', 43039}, {0, VK_F1, 42060},        {0, VK_F5, 42059},        {VK_MENU, VK_RETURN, 40009},
      {VK_CONTROL, 'X', 40002},
  };
  for (auto& c : cases) {
    RecordedMessages().clear();
    // The modifier goes down first, because a combination only matches while it is held.
    if (c.modifier) TrInjectKey(h, c.modifier, TRUE);
    TrInjectKey(h, c.vk, TRUE);
    MSG m;
    int translated = 0;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
      if (!TranslateAcceleratorA(h, accel, &m)) DispatchMessageA(&m); else ++translated;
    // Exactly one message may match; the modifier's own key-down has to pass through to
    // DispatchMessageA.
    EXPECT_EQ(translated, 1) << "vk " << c.vk;
    ASSERT_FALSE(RecordedMessages().empty());
    EXPECT_EQ(RecordedMessages().back().message, (UINT)WM_COMMAND);
    EXPECT_EQ(LOWORD(RecordedMessages().back().wParam), c.id);
    // Keys are released and the queue drained so that a held Ctrl or Alt cannot alter the next
    // case.
    TrInjectKey(h, c.vk, FALSE);
    if (c.modifier) TrInjectKey(h, c.modifier, FALSE);
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
}

namespace {
// Keyed by control ID, with 0 for the dialog's caption. They are filled while the dialog is open,
// since its controls cannot be asked once DialogBoxParamA has returned.
std::map<int, std::string> g_texts;
std::map<int, UINT> g_types;
INT_PTR CALLBACK ListProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    for (int id : {1002, 1004, 1006, 43114, 43115, 1007, 1008, IDOK, IDCANCEL}) {
      char text[64];
      GetDlgItemTextA(dlg, id, text, sizeof text);
      g_texts[id] = text;
      // The mask strips the general window style bits, leaving a value that can be compared with
      // one BS_ constant.
      g_types[id] = (UINT)GetWindowLongA(GetDlgItem(dlg, id), GWL_STYLE) & BS_TYPEMASK;
    }
    char caption[64];
    GetWindowTextA(dlg, caption, sizeof caption);
    g_texts[0] = caption;
    return TRUE;
  }
  if (msg == WM_COMMAND) {
    // The low word of wParam is the control's ID; passing it to EndDialog makes it the result of
    // DialogBoxParamA.
    EndDialog(dlg, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}
}  // namespace

TEST_F(WindowResourcesTest, StartupDialogHasItsControls) {
  EXPECT_EQ(DialogBoxParamA(nullptr, "STARTUP_OPTIONS", nullptr, ListProc, 0), IDOK) << "\"&Play Game\" is the default";
  EXPECT_EQ(g_texts[0], "Tinselrail Advanced Options");
  EXPECT_EQ(g_texts[1002], "Full Screen");
  EXPECT_EQ(g_texts[1004], "Windowed mode");
  EXPECT_EQ(g_texts[1006], "Disable Sys-Mem copy");
  EXPECT_EQ(g_texts[43114], "Disable 32-bit color");
  EXPECT_EQ(g_texts[43115], "Disable All Audio");
  EXPECT_EQ(g_texts[1007], "Pre-load all images");
  EXPECT_EQ(g_texts[1008], "Enable logging");
  EXPECT_EQ(g_texts[IDOK], "&Play Game");
  EXPECT_EQ(g_texts[IDCANCEL], "Cancel");
  EXPECT_EQ(g_types[1002], (UINT)BS_AUTORADIOBUTTON);
  EXPECT_EQ(g_types[43115], (UINT)BS_AUTOCHECKBOX);
  EXPECT_EQ(g_types[IDOK], (UINT)BS_DEFPUSHBUTTON);
  EXPECT_NE(LoadIconA((HINSTANCE)0x400000, "TINSELRAIL"), nullptr);
}
