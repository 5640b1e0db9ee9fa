/*
 * Runs message boxes, dialogs and the open-file box without anyone there to answer. The result is
 * the default one unless a test sets an answer or file name beforehand, and TrHeadlessLog tells
 * what happened. The dialog procedures are plain callbacks, so they leave what they saw in the
 * global g_seen. A test has to reset it before each run, or records of the last dialog would mix
 * with the new ones.
 */
#include "Win32TestSupport.h"

#include <string>

class DialogTest : public Win32Test {};

TEST_F(DialogTest, HeadlessMessageBoxTakesTheDefaultAnswerAndLogs) {
  // The default-button flag in type decides the answer. Without one the first button counts, so
  // MB_YESNO gives IDYES; MB_DEFBUTTON2 on OK and Cancel gives IDCANCEL.
  struct Case { UINT type; int expected; const char* name; } cases[] = {
      {MB_OK | MB_ICONEXCLAMATION, IDOK, "IDOK"},
      {MB_YESNO | MB_ICONQUESTION, IDYES, "IDYES"},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL, "IDCANCEL"},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL, "IDCANCEL"},
      {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY, "IDRETRY"},  // no third button: the first
  };
  for (auto& c : cases) {
    // The log is compared as a whole below, so lines of earlier calls have to go first.
    TrClearHeadlessLog();
    EXPECT_EQ(MessageBoxA(nullptr, "Unable to go on", "Tinselrail", c.type), c.expected);
    EXPECT_EQ(std::string(TrHeadlessLog()), std::string("MessageBox Tinselrail: Unable to go on -> ") + c.name + "\n");
  }
  TrSetHeadlessAnswer(IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "q", "Tinselrail", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "q", "Tinselrail", MB_YESNO), IDYES) << "the chosen answer is used once";
  TrSetHeadlessAnswer(IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "q", "Tinselrail", MB_OK), IDOK) << "an answer the box does not offer is ignored";
}

namespace {

// WS_GROUP opens a group at 1002, and 1004, which lacks it, joins that group, so marking one by a
// click clears the other. BS_DEFPUSHBUTTON on IDOK makes it the button that a headless run presses
// when no answer is set.
const TrDialogItemTemplate kItems[] = {
    {"BUTTON", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 1002, "Full Screen", 32, 20, 120, 10},
    {"BUTTON", BS_AUTORADIOBUTTON, 1004, "Windowed mode", 32, 31, 120, 10},
    {"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 1006, "Disable Sys-Mem copy", 32, 45, 120, 10},
    {"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, "&Play Game", 24, 164, 50, 14},
    {"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, "Cancel", 90, 164, 50, 14},
    {"BUTTON", BS_GROUPBOX, -1, "Display Options", 7, 7, 150, 65},
};
// The 6 at the end is the number of entries in kItems and has to change with that table.
const TrDialogTemplate kDialog = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, "Options", "MS Sans Serif", 8,
                                  0, 0, 164, 185, kItems, 6};

struct Seen {
  std::vector<UINT> messages;
  std::vector<int> commands;
  LPARAM initParam = 0;
  WPARAM initFocus = 0;
  // Button states are copied while the dialog is open, because its controls are gone once
  // DialogBoxParamA returns.
  bool fullScreenAtOk = false, windowedAtOk = false, sysMemAtOk = false;
};
Seen g_seen;

// The value given to EndDialog, 1 for OK and 2 for Cancel, is what DialogBoxParamA returns. During
// WM_INITDIALOG one button is marked through the helper and one through a message; the IDOK branch
// reads them back in both ways too.
INT_PTR CALLBACK OptionsProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_seen.messages.push_back(msg);
  switch (msg) {
    case WM_INITDIALOG:
      g_seen.initParam = lParam;
      g_seen.initFocus = wParam;
      CheckDlgButton(dlg, 1004, BST_CHECKED);
      SendDlgItemMessageA(dlg, 1006, BM_SETCHECK, BST_CHECKED, 0);
      // TRUE lets the dialog manager set the focus to the control passed in wParam.
      return TRUE;
    case WM_COMMAND:
      g_seen.commands.push_back(LOWORD(wParam));
      if (LOWORD(wParam) == IDOK) {
        g_seen.fullScreenAtOk = IsDlgButtonChecked(dlg, 1002) == BST_CHECKED;
        g_seen.windowedAtOk = IsDlgButtonChecked(dlg, 1004) == BST_CHECKED;
        g_seen.sysMemAtOk = SendDlgItemMessageA(dlg, 1006, BM_GETCHECK, 0, 0) == BST_CHECKED;
        EndDialog(dlg, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dlg, 2);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace

TEST_F(DialogTest, HeadlessDialogRunsInitThenItsDefaultButton) {
  TrRegisterDialog("TEST_OPTIONS", &kDialog);
  g_seen = Seen();
  // Registered in upper case and asked for in lower case: template names match without regard to
  // case. The 77 reaches WM_INITDIALOG as its lParam.
  EXPECT_EQ(DialogBoxParamA(nullptr, "test_options", nullptr, OptionsProc, 77), 1);
  ASSERT_FALSE(g_seen.messages.empty());
  EXPECT_EQ(g_seen.messages.front(), (UINT)WM_INITDIALOG);
  EXPECT_EQ(g_seen.initParam, 77);
  EXPECT_NE(g_seen.initFocus, 0u) << "the first tab stop";
  EXPECT_EQ(g_seen.commands, std::vector<int>{IDOK});
  EXPECT_FALSE(g_seen.fullScreenAtOk);
  EXPECT_TRUE(g_seen.windowedAtOk);
  EXPECT_TRUE(g_seen.sysMemAtOk);
  EXPECT_NE(std::string(TrHeadlessLog()).find("Dialog TEST_OPTIONS -> 1"), std::string::npos);

  g_seen = Seen();
  TrSetHeadlessAnswer(IDCANCEL);
  EXPECT_EQ(DialogBoxParamA(nullptr, "TEST_OPTIONS", nullptr, OptionsProc, 0), 2);
  EXPECT_EQ(g_seen.commands, std::vector<int>{IDCANCEL});
  // An unknown template gives -1, which differs from the results 1 and 2 that OptionsProc ends
  // with.
  EXPECT_EQ(DialogBoxParamA(nullptr, "NO_SUCH_DIALOG", nullptr, OptionsProc, 0), -1);
}

namespace {
// Outlives the dialog, so that the test can show the handle is no longer valid afterwards.
HWND g_dlg;
// Everything happens inside WM_INITDIALOG. SendMessageA returns only after the message is handled,
// so the commands for 1004 and then IDCANCEL enter this procedure again before the outer call
// ends. The dialog is therefore over before initialisation returns, and the default button must
// not be pressed after that.
INT_PTR CALLBACK KeepOpenProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    g_dlg = dlg;
    CheckDlgButton(dlg, 1002, BST_CHECKED);
    // Clicking the other radio button of the group moves the mark.
    SendMessageA(GetDlgItem(dlg, 1004), BM_CLICK, 0, 0);
    g_seen.fullScreenAtOk = IsDlgButtonChecked(dlg, 1002) == BST_CHECKED;
    g_seen.windowedAtOk = IsDlgButtonChecked(dlg, 1004) == BST_CHECKED;
    // Closing from the system menu is Cancel.
    SendMessageA(dlg, WM_CLOSE, 0, 0);
    return TRUE;
  }
  if (msg == WM_COMMAND) {
    g_seen.commands.push_back(LOWORD(wParam));
    if (LOWORD(wParam) == IDCANCEL) EndDialog(dlg, 5);
    return TRUE;
  }
  return FALSE;
}
}  // namespace

TEST_F(DialogTest, RadioGroupAndCloseAsCancel) {
  TrRegisterDialog("TEST_OPTIONS", &kDialog);
  g_seen = Seen();
  EXPECT_EQ(DialogBoxParamA(nullptr, "TEST_OPTIONS", nullptr, KeepOpenProc, 0), 5);
  EXPECT_FALSE(g_seen.fullScreenAtOk);
  EXPECT_TRUE(g_seen.windowedAtOk);
  EXPECT_EQ(g_seen.commands, (std::vector<int>{1004, IDCANCEL})) << "a click reports BN_CLICKED; no OK after the end";
  EXPECT_FALSE(IsWindow(g_dlg)) << "the dialog is gone afterwards";
  EXPECT_FALSE(EndDialog(g_dlg, 1));
}

#include "win32/commdlg.h"

namespace {
HWND g_hookWindow;
// The hook is given a child window of its own, so GetParent leads to the dialog's frame. At
// WM_INITDIALOG lParam is the caller's OPENFILENAMEA, which carries lCustData along.
UINT_PTR CALLBACK Hook(HWND hdlg, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    g_hookWindow = hdlg;
    // As the picture dialog centres its frame window.
    RECT r;
    EXPECT_TRUE(GetWindowRect(GetParent(hdlg), &r));
    EXPECT_EQ(((OPENFILENAMEA*)lParam)->lCustData, 9);
  }
  return 0;
}
}  // namespace

TEST_F(DialogTest, HeadlessOpenFileIsCancelledUnlessAFileIsGiven) {
  TempDir dir;
  std::string picture = dir.File("winter.png");
  // The file only has to exist, as OFN_FILEMUSTEXIST demands; its contents play no part.
  fclose(fopen(picture.c_str(), "wb"));
  char file[500] = "stale";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  // Pairs of label and patterns, each ended by a NUL. The list needs one more NUL at its end,
  // which the literal's own terminator supplies.
  ofn.lpstrFilter = "Picture Files\0*.jpg;*.jp2;*.png;*.pcx;*.gif;*.bmp;*.tga\0";
  ofn.lpstrTitle = "Select a Picture File to Add";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_ENABLEHOOK;
  ofn.lpfnHook = Hook;
  ofn.lCustData = 9;
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u) << "cancelled, not failed";
  EXPECT_NE(g_hookWindow, nullptr) << "the hook ran its initialisation";
  EXPECT_FALSE(IsWindow(g_hookWindow));

  TrSetHeadlessFileName(picture.c_str());
  ASSERT_TRUE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(std::string(file), picture);
  // Both offsets count from the start of file: one to the character after the last separator, the
  // other to the one after the dot.
  EXPECT_STREQ(file + ofn.nFileOffset, "winter.png");
  EXPECT_STREQ(file + ofn.nFileExtension, "png");
  EXPECT_NE(std::string(TrHeadlessLog()).find("OpenFile Select a Picture File to Add -> " + picture), std::string::npos);

  char tiny[4];
  ofn.lpstrFile = tiny;
  ofn.nMaxFile = sizeof tiny;
  TrSetHeadlessFileName(picture.c_str());
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), (DWORD)FNERR_BUFFERTOOSMALL);
  // The buffer is still the tiny one, yet the wrong structure size is the error reported.
  ofn.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), (DWORD)CDERR_STRUCTSIZE);
}
