#pragma once

#include "win32/windows.h"

// Settings kept in "Tinselrail.ini" (read at start-up, written at exit by the game manager's
// LoadOptions and SaveOptions), beside those the game manager holds itself.
#define SETTINGS_EMAIL_SIZE 255          // at most 254 characters
#define SETTINGS_GUID_SIZE 63            // AppGuid: at most 62 characters
#define SETTINGS_DEFAULT_NAME_SIZE 33    // HighScoreDefaultName: at most 32 characters
#define SETTINGS_TIME_TEXT_SIZE 63       // LastDownloadTime: at most 62 characters
#define SETTINGS_MIN_LEVEL 1
#define SETTINGS_MAX_LEVEL 999

extern BYTE g_bAlwaysDownload;
extern BYTE g_bNeverDownload;
extern BYTE g_bShowCustom;
extern BYTE g_bAlwaysConnected;      // changed by the options dialog; nothing else reads it
extern BYTE g_bDisableWorldRecords;
extern BYTE g_bEmailPosted;
extern BYTE g_bDidEmailDlg;
extern BYTE g_bNeverDoGameHints;
extern char g_sEmail[SETTINGS_EMAIL_SIZE];
extern char g_sInstallGuid[64];      // the installation's GUID text (AppGuid)
extern LONGLONG g_LastDownloadTime;  // whole seconds since 1601 of the last picture list

// Holds n to lo..hi.
int ClampSetting(int n, int nLow, int nHigh);
