#pragma once

#include "win32/windows.h"

extern HINSTANCE g_hInstance;
extern HWND g_hMainWnd;

// End codes of the start-up options dialog.
#define STARTUP_PLAY 1
#define STARTUP_CANCEL 2

// Control ids of the dialog "STARTUP_OPTIONS".
#define IDC_FULLSCREEN 1002
#define IDC_WINDOWED 1004
#define IDC_DISABLESYSMEM 1006
#define IDC_PRELOADIMAGES 1007
#define IDC_ENABLELOGGING 1008
#define IDC_DISABLE32BIT 43114
#define IDC_DISABLEALLAUDIO 43115

// True when the player asked for the start-up options: Shift held, or "-ADV" / "-adv" anywhere in the line.
bool IsStartupDialogWanted(const char* pszCmdLine);

INT_PTR RunStartupOptionsDialog();

// How the last WinMain ended. WinMain answers 0 both for a cancelled dialog and for a failed
// start-up; the process's exit status tells them apart.
enum EWinMainEnd { WINMAIN_NOT_RUN, WINMAIN_CANCELLED, WINMAIN_START_FAILED, WINMAIN_QUIT };
EWinMainEnd GetWinMainEnd();
// The exit status for the process: 0 after a normal quit or a cancelled start-up dialog, 1 when
// the start-up failed (its message box has been shown by then).
int GetProcessExitStatus();
void LoadStartupOptions();
void SaveStartupOptions();
INT_PTR CALLBACK StartupOptionsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
