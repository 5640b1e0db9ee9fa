/*
 * Takes the program's start-up from the command line through the options dialog to the way WinMain
 * ends. The dialog runs without a screen: its template is registered by name, and a preset answer
 * stands for the button the player presses. Settings travel from the ini file into the controls
 * and back, so the tests write keys, run the dialog and read the keys again. WinMain returns 0 for
 * a cancel as well as for a failed start, so the end reason and the process exit status are
 * checked to tell them apart.
 */
#include "shell/WinMain.h"

#include <gtest/gtest.h>

#include <string>

#include "ShellFixture.h"
#include "shell/GameApp.h"
#include "shell/GameMgr.h"
#include "win32/win32_ext.h"

namespace {

// The dialog template of the executable, as its resource describes it.
void RegisterStartupDialog() {
  // Static, so the items outlive this call; the dialog is created later, by its name. The two
  // radio buttons form one group that starts at the WS_GROUP style. Ids 1 and 2 are the standard
  // IDOK and IDCANCEL.
  static const TrDialogItemTemplate items[] = {
      {"BUTTON", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 1002, "Full Screen", 32, 20, 120, 10},
      {"BUTTON", BS_AUTORADIOBUTTON, 1004, "Windowed mode", 32, 31, 120, 10},
      {"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 1006, "Disable Sys-Mem copy", 32, 45, 120, 10},
      {"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 43114, "Disable 32-bit color", 32, 58, 120, 10},
      {"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 43115, "Disable All Audio", 32, 91, 120, 10},
      {"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 1007, "Pre-load all images", 32, 126, 120, 10},
      {"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 1008, "Enable logging", 32, 139, 120, 10},
      {"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, 1, "&Play Game", 24, 164, 50, 14},
      {"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 2, "Cancel", 90, 164, 50, 14},
      {"BUTTON", BS_GROUPBOX, -1, "Display Options", 7, 7, 150, 65},
      {"BUTTON", BS_GROUPBOX, -1, "Internal Options", 7, 113, 150, 42},
      {"BUTTON", BS_GROUPBOX, -1, "Audio Options", 7, 78, 150, 28},
  };
  // The last number is the count of items above and has to change with them.
  static const TrDialogTemplate dialog = {
      DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
      "Tinselrail Advanced Options", "MS Sans Serif", 8, 0, 0, 164, 185, items, 12};
  TrRegisterDialog("STARTUP_OPTIONS", &dialog);
}

// The order matters: the defaults, the written values and the expected values in the tests below
// are matched to these rows by index.
const char* const kKeys[][2] = {
    {"Audio", "DisableAllAudio"},     {"Display", "FullScreen"},       {"Display", "DisableSysMemToVid"},
    {"Display", "DisableShadows"},    {"Display", "FullScreen32Bit"},  {"Internal", "EnableLogging"},
    {"Internal", "PreLoadAllImages"},
};

class CStartupOptionsTest : public CShellTest {
protected:
  void SetUp() override {
    CShellTest::SetUp();
    // Comes after the base SetUp, which resets the window system; the dialog is registered on the
    // clean one.
    RegisterStartupDialog();
  }
  void Write(const char* pszSection, const char* pszKey, const char* pszValue) {
    WritePrivateProfileStringA(pszSection, pszKey, pszValue, m_sIni.c_str());
  }
  int Read(const char* pszSection, const char* pszKey) {
    // A missing key reads as -1, which no test expects, so a default of 0 that was never written
    // is noticed.
    return (int)GetPrivateProfileIntA(pszSection, pszKey, -1, m_sIni.c_str());
  }
};

TEST(StartupDialogWantedTest, CommandLineSwitch_CaseSensitiveSubstring) {
  struct {
    const char* pszCmdLine;
    bool bWanted;
  } const cases[] = {
      {"-ADV", true},  {"-adv", true},      {"x-ADVx", true},      {"-window -adv", true},
      {"-Adv", false}, {"-aDV", false},     {"ADV", false},        {"", false},
      {nullptr, false},
  };
  // Clears the key state, since a held Shift would also ask for the dialog and spoil the false
  // rows.
  TrResetWindowSystem();
  for (const auto& c : cases)
    EXPECT_EQ(IsStartupDialogWanted(c.pszCmdLine), c.bWanted) << (c.pszCmdLine ? c.pszCmdLine : "(null)");
}

TEST(StartupDialogWantedTest, ShiftHeld_OpensDialog) {
  TrResetWindowSystem();
  TrInjectKey(nullptr, VK_SHIFT, TRUE);
  MSG msg;
  // On Windows the state that GetKeyState reads changes as key messages are taken from the queue,
  // so the injected press is pumped through before the check.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  EXPECT_TRUE(IsStartupDialogWanted(""));
  TrResetWindowSystem();
  EXPECT_FALSE(IsStartupDialogWanted(""));
}

TEST_F(CStartupOptionsTest, Ok_WithoutSettingsFile_WritesAllSevenDefaults) {
  EXPECT_EQ(RunStartupOptionsDialog(), STARTUP_PLAY);
  // The settings path is derived from the executable's folder, which the base fixture points at a
  // fresh directory.
  EXPECT_EQ(std::string(g_sIniPath), m_sIni);
  // In the order of kKeys: full screen and 32-bit colour start as on, the other five as off.
  const int defaults[] = {0, 1, 0, 0, 1, 0, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Read(kKeys[i][0], kKeys[i][1]), defaults[i]) << kKeys[i][1];
  EXPECT_NE(std::string(TrHeadlessLog()).find("Dialog STARTUP_OPTIONS -> 1"), std::string::npos);
}

// DisableShadows has no control in the template, so its value has to survive without one.
// FullScreen32Bit passes through a box with the opposite meaning, so it is inverted on the way in
// and again on the way out.
TEST_F(CStartupOptionsTest, Ok_KeepsEveryValueReadThroughTheControls) {
  struct {
    const char* pszValues[7];
    int expected[7];
  } const cases[] = {
      {{"1", "0", "1", "1", "0", "1", "1"}, {1, 0, 1, 1, 0, 1, 1}},
      {{"0", "1", "0", "0", "1", "0", "0"}, {0, 1, 0, 0, 1, 0, 0}},
      {{"7", "2", "0", "5", "9", "0", "3"}, {1, 1, 0, 1, 1, 0, 1}},  // any non-zero value is 1
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 7; ++i) Write(kKeys[i][0], kKeys[i][1], c.pszValues[i]);
    ASSERT_EQ(RunStartupOptionsDialog(), STARTUP_PLAY);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Read(kKeys[i][0], kKeys[i][1]), c.expected[i]) << kKeys[i][1];
  }
}

TEST_F(CStartupOptionsTest, Cancel_WritesNothing) {
  TrSetHeadlessAnswer(IDCANCEL);
  EXPECT_EQ(RunStartupOptionsDialog(), STARTUP_CANCEL);
  EXPECT_FALSE(FileExists(m_sIni));
}

// Looks at the controls as WM_INITDIALOG left them, then lets the dialog end as it would.
struct Controls {
  UINT nFullScreen, nWindowed, nDisable32Bit, nAudio, nSysMem, nPreload, nLogging;
};
// A global, because a dialog procedure is a plain function and the test has no object in it to
// fill.
Controls g_Seen;

INT_PTR CALLBACK InspectingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The real procedure runs first, since it sets the controls during WM_INITDIALOG. Read before
  // this call, they would still be in their initial state.
  INT_PTR nResult = StartupOptionsDlgProc(hDlg, uMsg, wParam, lParam);
  if (uMsg == WM_INITDIALOG) {
    g_Seen = {IsDlgButtonChecked(hDlg, IDC_FULLSCREEN),    IsDlgButtonChecked(hDlg, IDC_WINDOWED),
              IsDlgButtonChecked(hDlg, IDC_DISABLE32BIT),  IsDlgButtonChecked(hDlg, IDC_DISABLEALLAUDIO),
              IsDlgButtonChecked(hDlg, IDC_DISABLESYSMEM), IsDlgButtonChecked(hDlg, IDC_PRELOADIMAGES),
              IsDlgButtonChecked(hDlg, IDC_ENABLELOGGING)};
  }
  return nResult;
}

TEST_F(CStartupOptionsTest, InitDialog_Disable32BitCheckedExactlyWhen32BitIsOff) {
  struct {
    const char* pszFullScreen;
    const char* psz32Bit;
    UINT nFullScreen, nWindowed, nDisable32Bit;
  } const cases[] = {
      {"1", "1", BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED},
      {"1", "0", BST_CHECKED, BST_UNCHECKED, BST_CHECKED},
      {"0", "1", BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED},
  };
  for (const auto& c : cases) {
    Write("Display", "FullScreen", c.pszFullScreen);
    Write("Display", "FullScreen32Bit", c.psz32Bit);
    Write("Audio", "DisableAllAudio", "1");
    // RunStartupOptionsDialog is not used here, so the test sets the path that LoadStartupOptions
    // reads from.
    snprintf(g_sIniPath, sizeof(g_sIniPath), "%s", m_sIni.c_str());
    LoadStartupOptions();
    // Cleared so that the values of the previous row cannot pass if the procedure never sees
    // WM_INITDIALOG.
    g_Seen = {};
    // Cancelling ends the dialog without writing, so the ini file stays as the test wrote it.
    TrSetHeadlessAnswer(IDCANCEL);
    ASSERT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), "STARTUP_OPTIONS", nullptr, InspectingDlgProc, 0),
              STARTUP_CANCEL);
    EXPECT_EQ(g_Seen.nFullScreen, c.nFullScreen) << c.pszFullScreen << "/" << c.psz32Bit;
    EXPECT_EQ(g_Seen.nWindowed, c.nWindowed) << c.pszFullScreen << "/" << c.psz32Bit;
    EXPECT_EQ(g_Seen.nDisable32Bit, c.nDisable32Bit) << c.pszFullScreen << "/" << c.psz32Bit;
    EXPECT_EQ(g_Seen.nAudio, (UINT)BST_CHECKED);
    // This key is never written, so the unchecked box comes from the default.
    EXPECT_EQ(g_Seen.nSysMem, (UINT)BST_UNCHECKED);
  }
}

TEST_F(CStartupOptionsTest, WinMain_AdvAndCancel_EndsWithoutWindow) {
  TrSetHeadlessAnswer(IDCANCEL);
  // WinMain takes a writable string, hence an array and not a literal.
  char szCmdLine[] = "-ADV";
  EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, szCmdLine, SW_SHOWNORMAL), 0);
  EXPECT_EQ(g_App.m_pWnd, nullptr);
  EXPECT_EQ(g_hMainWnd, nullptr);
  EXPECT_FALSE(FileExists(m_sIni));
  EXPECT_EQ(GetWinMainEnd(), WINMAIN_CANCELLED);
  EXPECT_EQ(GetProcessExitStatus(), 0) << "a cancel is no failure";
}

// A start-up that fails shows its box, WinMain answers 0 as for a cancel, and the process fails.
TEST_F(CStartupOptionsTest, WinMain_FailedStartUp_ExitsNonZeroAfterItsBox) {
  // The folder is never created, and the path is far too long: 28 characters of test folder, then
  // 1 + 240 + 11, make 280, beyond the 260 of MAX_PATH.
  std::string sExe = m_sDir + "/" + std::string(240, 'd') + "/tinselrail";
  TrSetModuleFileName(sExe.c_str());
  char szCmdLine[] = "";
  EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, szCmdLine, SW_SHOWNORMAL), 0);
  EXPECT_NE(std::string(TrHeadlessLog()).find("MessageBox Tinselrail: ERROR"), std::string::npos) << TrHeadlessLog();
  EXPECT_EQ(GetWinMainEnd(), WINMAIN_START_FAILED);
  EXPECT_NE(GetProcessExitStatus(), 0);
}

}  // namespace
