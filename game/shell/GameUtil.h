#pragma once

#include <cstddef>

#include "win32/windows.h"

class CAniObject;
class CDirSurf;
class CHighScoreMgr;
class CImageFrame;
class CSceneObject;

// Room for any number text of FormatNumberWithCommas ("-2147483648", "2,147,483,647").
#define NUMBER_TEXT_SIZE 16
// Room for a GUID text of MakeGuidString (44 characters at most).
#define GUID_TEXT_SIZE 64

// Settings and registry.
// Writes the value as "%i" under section and key of a settings file.
void WriteIniInt(const char* pszSection, const char* pszKey, int nValue, const char* pszFile);
// A string value under HKEY_LOCAL_MACHINE\pszKeyPath; false for a null name or text, or when the
// key cannot be made or the value set.
bool WriteRegistryString(const char* pszValueName, const char* pszKeyPath, const char* pszText);
bool WriteRegistryInt(const char* pszValueName, const char* pszKeyPath, int nValue);

// High scores: 0 for Courier (mode 2), 1 otherwise; the level is not used.
// A file write that counts only when every byte went out. A budget (tests) of 0 or more lets that
// many bytes through in all and then cuts the write short; null or a negative budget: no limit.
bool WriteAllBytes(HANDLE hFile, const void* pData, DWORD dwSize, long long* pnBudget);

int GetHighScoreBoardIndex(int nMode, int nLevel);
// The local board of that index.
CHighScoreMgr* GetHighScoreBoard(int nMode, int nLevel);
// Enters the finished game of the current mode on its local board and points g_NewScoreEntry at
// it; false for a null or empty name or a missing board, true otherwise (also when refused).
bool AddHighScore(const char* pszName);

// At least 6 characters, an "@" and a ".", and neither "," nor a blank.
bool IsValidEmailAddress(const char* pszText);

// Display objects of the scene, in the scene's order. The kills set the remove flag; with
// bPurgeNow the scene drops flagged objects at once. Each answers the count (0 without an engine).
int KillObjectsById(DWORD dwId, bool bPurgeNow);
int KillObjectsByIdExceptState(DWORD dwId, DWORD dwState, bool bPurgeNow);
int CountObjectsByIdAndState(DWORD dwId, DWORD dwState);
bool ObjectWithIdExists(DWORD dwId);
CAniObject* FindObjectByIdAndState(DWORD dwId, DWORD dwState);
// Runs the object's logic once with its state word set to dwState for that call.
bool RunLogicInState(CSceneObject* pObject, DWORD dwState);
bool RunLogicInStateByInstance(DWORD dwInstance, DWORD dwState);
bool RunLogicOnce(CSceneObject* pObject);

// Either output may be null.
void MsToMinutesSeconds(DWORD dwMs, int* pnMinutes, int* pnSeconds);

// Drawing on display surfaces; a surface with a system-memory copy gets the copy drawn too.
// The text goes into the back buffer and the saved frame; false when either is missing.
bool DrawTextOnDisplay(const char* pszText, int nLeft, int nTop, int nRight, int nBottom, const char* pszFont,
                       int nSizeX, int nSizeY, DWORD dwColor, int nOpacity, int nShadowX, int nShadowY,
                       DWORD dwShadowColor, int nShadowOpacity, int nLineSpacing, DWORD dwFlags);
// The frame colour-keyed with its hot spot at (x, y).
bool DrawImageOnSurface(CDirSurf* pSurface, CImageFrame* pFrame, int x, int y);
bool CopyImageToSurface(CDirSurf* pSurface, CImageFrame* pFrame);
// Translucency 0 opaque .. 255 invisible.
bool DrawImageOnSurfaceAlpha(CDirSurf* pSurface, CImageFrame* pFrame, int x, int y, int nAlpha);
bool DrawImageRectOnSurface(CDirSurf* pSurface, LPRECT pDestRect, CImageFrame* pFrame, LPRECT pSrcRect);
// The frame repeated over the 800x600 back buffer from the top left.
bool TileImageOverScreen(CImageFrame* pFrame);
// Refills the back buffer (and its system-memory copy when drawing bypasses it) from the display's
// saved frame: the background without objects, ready for the next frame's objects.
void RefillBackBuffer();

// Hit tests; edges included.
bool PointInObject(CAniObject* pObject, int x, int y, int nMarginX, int nMarginY);
bool PointInRect(int x, int y, const RECT* pRect);

// A new GUID as "{%X-%X-...}" without leading zeros; pszOut holds GUID_TEXT_SIZE bytes.
bool MakeGuidString(char* pszOut);
// Writes the whole resource to the file, replacing it only once the new file is complete.
bool ExtractResourceToFile(HMODULE hModule, const char* pszName, const char* pszType, const char* pszFile);
// "%i" below 1000 (negative numbers included), else the digits grouped by ","; pszOut holds
// NUMBER_TEXT_SIZE bytes.
void FormatNumberWithCommas(char* pszOut, int n);
// The length of |n| printed plainly or with commas.
int NumberTextLength(int n, bool bCommas);
// "v1.2" gives 1 and 2, "10.4" gives 10 and 4; false for texts too short to hold a version.
bool ParseVersionString(const char* pszText, int* pnMajor, int* pnMinor);

// The "val" of the [string] record whose ID is pszId (ignoring case), cut to nSize - 1; the buffer
// holds the default (or "") when there is none. The length copied, 0 for a null or unknown id.
int GetInfoString(const char* pszId, char* pszOut, int nSize, const char* pszDefault);
// That field of the first record of the type, or the default, cut to nSize - 1.
const char* GetInfoValue(char* pszOut, int nSize, const char* pszType, const char* pszField, const char* pszDefault);

// The game's log call: only while logging is enabled; the line is cut to 512 bytes and written as text.
void GameLog(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
// The debugger trace: always sent, never written to the log file; cut to 512 bytes.
void LogDebug(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
