/*
 * Starts the program: WinMain may show a settings dialog, then creates the window, runs the main
 * loop and records how the run ended. The dialog edits flags private to this code, loaded from the
 * ini file and written back only on OK, so the ini file is what carries the choices further. The
 * recorded end is kept apart from WinMain's return value, and the process exit status is derived
 * from it.
 */
#include "shell/WinMain.h"

#include <cstdio>
#include <cstring>

#include "app/QorWnd.h"
#include "app/TextJoin.h"
#include "shell/GameApp.h"
#include "shell/GameMgr.h"
#include "shell/GameUtil.h"

HINSTANCE g_hInstance = nullptr;
HWND g_hMainWnd = nullptr;

// The dialog's own copies of the low-level settings, apart from the game's.
static BYTE s_bDisableAllAudio = 0;
static BYTE s_bFullScreen = 1;
static BYTE s_bDisableSysMemToVid = 0;
static BYTE s_bDisableShadows = 0;
// Serves as its own default in LoadStartupOptions, so a missing key leaves it as it is.
static BYTE s_bFullScreen32Bit = 1;
static BYTE s_bEnableLogging = 0;
static BYTE s_bPreLoadAllImages = 0;

// Window creation flags: windowed with the menu, centred, own device context, no sizing border.
static const DWORD kWindowFlags = 0x115;
static const int kClientWidth = 800;
static const int kClientHeight = 600;

// Folds any nonzero number to 1, so a 5 in the ini file is saved back as 1.
static BYTE ReadFlag(const char* pszSection, const char* pszKey, int nDefault) {
  return GetPrivateProfileIntA(pszSection, pszKey, nDefault, g_sIniPath) != 0 ? 1 : 0;
}

bool IsStartupDialogWanted(const char* pszCmdLine) {
  // The high bit means the key is down at this moment.
  if (GetAsyncKeyState(VK_SHIFT) & 0x8000) return true;
  if (pszCmdLine == nullptr) return false;
  // Matches anywhere in the line, but only in all capitals or all small letters; "-Adv" does not
  // count.
  return strstr(pszCmdLine, "-ADV") != nullptr || strstr(pszCmdLine, "-adv") != nullptr;
}

void LoadStartupOptions() {
  s_bDisableAllAudio = ReadFlag("Audio", "DisableAllAudio", 0);
  s_bFullScreen = ReadFlag("Display", "FullScreen", 1);
  s_bDisableSysMemToVid = ReadFlag("Display", "DisableSysMemToVid", 0);
  s_bDisableShadows = ReadFlag("Display", "DisableShadows", 0);
  s_bFullScreen32Bit = ReadFlag("Display", "FullScreen32Bit", s_bFullScreen32Bit);
  s_bEnableLogging = ReadFlag("Internal", "EnableLogging", 0);
  s_bPreLoadAllImages = ReadFlag("Internal", "PreLoadAllImages", 0);
}

void SaveStartupOptions() {
  WriteIniInt("Audio", "DisableAllAudio", s_bDisableAllAudio, g_sIniPath);
  WriteIniInt("Display", "FullScreen", s_bFullScreen, g_sIniPath);
  WriteIniInt("Display", "DisableSysMemToVid", s_bDisableSysMemToVid, g_sIniPath);
  // The dialog has no box for this one; it is written back as it was loaded.
  WriteIniInt("Display", "DisableShadows", s_bDisableShadows, g_sIniPath);
  WriteIniInt("Display", "FullScreen32Bit", s_bFullScreen32Bit, g_sIniPath);
  WriteIniInt("Internal", "EnableLogging", s_bEnableLogging, g_sIniPath);
  WriteIniInt("Internal", "PreLoadAllImages", s_bPreLoadAllImages, g_sIniPath);
}

static BYTE IsChecked(HWND hDlg, int nId) { return IsDlgButtonChecked(hDlg, nId) == BST_CHECKED ? 1 : 0; }

INT_PTR CALLBACK StartupOptionsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_INITDIALOG) {
    CheckDlgButton(hDlg, s_bFullScreen ? IDC_FULLSCREEN : IDC_WINDOWED, BST_CHECKED);
    CheckDlgButton(hDlg, IDC_DISABLESYSMEM, s_bDisableSysMemToVid ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, IDC_DISABLEALLAUDIO, s_bDisableAllAudio ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, IDC_PRELOADIMAGES, s_bPreLoadAllImages ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, IDC_ENABLELOGGING, s_bEnableLogging ? BST_CHECKED : BST_UNCHECKED);
    // The box says the opposite of the flag: 32-bit on leaves it unchecked. The OK branch turns it
    // round again.
    CheckDlgButton(hDlg, IDC_DISABLE32BIT, s_bFullScreen32Bit ? BST_UNCHECKED : BST_CHECKED);
    return TRUE;
  }
  if (uMsg != WM_COMMAND) return FALSE;

  switch (LOWORD(wParam)) {
    case IDOK:
      // With neither button checked, the earlier choice stands.
      if (IsChecked(hDlg, IDC_FULLSCREEN))
        s_bFullScreen = 1;
      else if (IsChecked(hDlg, IDC_WINDOWED))
        s_bFullScreen = 0;
      s_bDisableAllAudio = IsChecked(hDlg, IDC_DISABLEALLAUDIO);
      s_bDisableSysMemToVid = IsChecked(hDlg, IDC_DISABLESYSMEM);
      s_bFullScreen32Bit = IsChecked(hDlg, IDC_DISABLE32BIT) ? 0 : 1;
      s_bPreLoadAllImages = IsChecked(hDlg, IDC_PRELOADIMAGES);
      s_bEnableLogging = IsChecked(hDlg, IDC_ENABLELOGGING);
      SaveStartupOptions();
      EndDialog(hDlg, STARTUP_PLAY);
      return TRUE;
    case IDCANCEL:
      // Nothing is read from the controls or saved here.
      EndDialog(hDlg, STARTUP_CANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR RunStartupOptionsDialog() {
  // The initialiser zeroes the whole array, so a failed call leaves an empty path and the ini name
  // then stands without a folder.
  char szModule[256] = "";
  GetModuleFileNameA(nullptr, szModule, 255);
  szModule[255] = '\0';
  char szDrive[_MAX_DRIVE], szDir[_MAX_DIR], szName[_MAX_FNAME], szExt[_MAX_EXT];
  _splitpath(szModule, szDrive, szDir, szName, szExt);
  char szFolder[256];
  JoinTexts(szFolder, sizeof(szFolder), szDrive, szDir);
  // This path is shared and must be set before LoadStartupOptions reads from it.
  JoinTexts(g_sIniPath, sizeof(g_sIniPath), szFolder, "Tinselrail.ini");
  LoadStartupOptions();
  return DialogBoxParamA(g_hInstance, "STARTUP_OPTIONS", nullptr, StartupOptionsDlgProc, 0);
}

static EWinMainEnd s_eWinMainEnd = WINMAIN_NOT_RUN;

EWinMainEnd GetWinMainEnd() { return s_eWinMainEnd; }

// Only a failed start gives 1; cancelling the dialog counts as success, just like a normal quit.
int GetProcessExitStatus() { return s_eWinMainEnd == WINMAIN_START_FAILED ? 1 : 0; }

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd) {
  g_hInstance = hInstance;
  s_eWinMainEnd = WINMAIN_NOT_RUN;
  Sleep(100);

  // The dialog runs only when it is wanted, and cancelling it ends the program before any window
  // exists.
  if (IsStartupDialogWanted(lpCmdLine) && RunStartupOptionsDialog() == STARTUP_CANCEL) {
    s_eWinMainEnd = WINMAIN_CANCELLED;
    return 0;
  }

  // The size passed on is that of the whole window, so the borders, caption and menu are added to
  // keep 800x600 for the client area. With borders of 3 pixels the width is 806.
  int nWidth = kClientWidth + 2 * GetSystemMetrics(SM_CXFIXEDFRAME);
  int nHeight = kClientHeight + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) +
                2 * GetSystemMetrics(SM_CYFIXEDFRAME);
  if (!g_App.Create(g_hInstance, "Tinselrail", "TINSELRAIL", lpCmdLine != nullptr ? lpCmdLine : "", kWindowFlags,
                    nWidth, nHeight)) {
    s_eWinMainEnd = WINMAIN_START_FAILED;
    return 0;
  }

  // Must be set before Run, as the title screen addresses its commands to this window.
  g_hMainWnd = g_App.m_pWnd->m_hWnd;
  int nResult = g_App.Run();
  // A result of 1 is a normal quit; any other is recorded as a failed start and makes the exit
  // status 1.
  s_eWinMainEnd = nResult == 1 ? WINMAIN_QUIT : WINMAIN_START_FAILED;
  g_App.Shutdown();
  return nResult;
}
