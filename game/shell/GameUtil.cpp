/*
 * Helpers for the screens: storing settings, entering high scores, finding and driving scene
 * objects, drawing, formatting and parsing text, writing files and logging. They keep no data of
 * their own and work on globals such as g_QorEngine, the score boards and the text tables. Scene
 * searches share one loop, ForObjectsWithId, and removal is done by flagging objects first and
 * purging the list afterwards. Drawing deals with two surfaces, the back buffer and the saved
 * frame: RefillBackBuffer copies the second over the first, so only what is also in the saved
 * frame lasts beyond one frame.
 */
#include "shell/GameUtil.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/LogFile.h"
#include "app/QorEngine.h"
#include "image/ImageFrame.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "scene/AniObject.h"
#include "scene/Logic.h"
#include "scene/SceneMgr.h"
#include "scores/HighScoreMgr.h"
#include "shell/GameMgr.h"
#include "shell/Settings.h"
#include "text/KesInfo.h"
#include "text/KesText.h"
#include "win32/windows.h"

void WriteIniInt(const char* pszSection, const char* pszKey, int nValue, const char* pszFile) {
  // The longest int, -2147483648, needs 11 characters and a terminator.
  char szValue[16];
  snprintf(szValue, sizeof(szValue), "%i", nValue);
  WritePrivateProfileStringA(pszSection, pszKey, szValue, pszFile);
}

// Creates the key under HKEY_LOCAL_MACHINE if it does not exist, and returns false when it cannot
// be opened for writing.
bool WriteRegistryString(const char* pszValueName, const char* pszKeyPath, const char* pszText) {
  if (pszValueName == nullptr || pszText == nullptr) return false;
  HKEY hKey = nullptr;
  DWORD dwDisposition = 0;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, pszKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &hKey,
                      &dwDisposition) != ERROR_SUCCESS)
    return false;
  // The stored length leaves out the terminator.
  bool bSet = RegSetValueExA(hKey, pszValueName, 0, REG_SZ, (const BYTE*)pszText, (DWORD)strlen(pszText)) ==
              ERROR_SUCCESS;
  // Pushes the change to disk before the key is closed; the outcome does not affect the return
  // value.
  RegFlushKey(hKey);
  RegCloseKey(hKey);
  return bSet;
}

// The number is stored as REG_SZ text, so a reader has to parse it.
bool WriteRegistryInt(const char* pszValueName, const char* pszKeyPath, int nValue) {
  char szValue[16];
  snprintf(szValue, sizeof(szValue), "%i", nValue);
  return WriteRegistryString(pszValueName, pszKeyPath, szValue);
}

// Mode 2 has board 0 and other modes share board 1; the level makes no difference.
int GetHighScoreBoardIndex(int nMode, int nLevel) { return nMode == 2 ? 0 : 1; }

CHighScoreMgr* GetHighScoreBoard(int nMode, int nLevel) { return &g_pLocalBoards[GetHighScoreBoardIndex(nMode, nLevel)]; }

// Builds an entry from the globals of the finished game, makes room if the board is full, adds a
// copy and then looks that copy up. True only says that a name was given; whether the entry is on
// the board shows in g_NewScoreEntry.pEntry.
bool AddHighScore(const char* pszName) {
  if (pszName == nullptr || pszName[0] == '\0') return false;
  CHighScoreMgr* pBoard = GetHighScoreBoard(g_nGameMode, g_nLevel);
  if (pBoard == nullptr) return false;
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  // Joins the two 32-bit halves into one 64-bit time in units of 100 ns.
  ULONGLONG gameEnd = ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
  int nThird = g_nSinglesAwarded;
  // In mode 2 the third value is the average time per car: a total of 90000 over 4 cars gives
  // 22500, then 22. Without a completed car it is 0, which also avoids dividing by zero.
  if (g_nGameMode == 2) nThird = g_nCarsCompleted > 0 ? g_nCarTimeTotal / g_nCarsCompleted / 1000 : 0;

  // The entry is checked before anything makes room for it: a refused name must not cost the
  // board an old entry.
  CHighScoreEntry entry;
  bool bValid = entry.Set(pszName, g_nScore, g_nLevel, nThird, g_sGameGuid, g_sInstallGuid, g_ProgramStartTime,
                          g_GameStartTime, gameEnd, false, 0, 0);
  // DropLowestEntryBelow is tried only when DropMostPostedEntry returned false.
  if (bValid && pBoard->IsFull() && !pBoard->DropMostPostedEntry()) pBoard->DropLowestEntryBelow(g_nScore, g_nLevel);
  if (bValid) pBoard->AddEntryCopy(entry);

  // Cleared first, so that a refused entry does not leave the previous game's result behind.
  g_NewScoreEntry.pEntry = nullptr;
  g_NewScoreEntry.nLocalPlace = 0;
  g_NewScoreEntry.nDailyRank = 0;
  g_NewScoreEntry.nAllTimeRank = 0;
  for (int i = 0; i < pBoard->GetCount(); ++i) {
    // The board holds a copy at a place of its own choosing, so the game's GUID is used to find
    // it. The pointer leads into the board's storage and should not be kept across later changes
    // to the board.
    if (strcmp(pBoard->m_Entries[i].m_szGameGuid, g_sGameGuid) == 0) {
      g_NewScoreEntry.pEntry = &pBoard->m_Entries[i];
      pBoard->m_nCursor = i;
      break;
    }
  }
  return true;
}

bool IsValidEmailAddress(const char* pszText) {
  if (pszText == nullptr) return false;
  return strchr(pszText, '@') != nullptr && strlen(pszText) >= 6 && strchr(pszText, '.') != nullptr &&
         strchr(pszText, ',') == nullptr && strchr(pszText, ' ') == nullptr;
}

namespace {

CSceneMgr* Scene() { return g_QorEngine.IsValid() ? g_QorEngine.m_pSceneMgr : nullptr; }

// An object without logic counts as state 0, so a search for state 0 finds it too.
DWORD StateOf(CSceneObject* pObject) {
  CLogic* pLogic = pObject->GetLogic();
  return pLogic != nullptr ? pLogic->m_dwState : 0;
}

// Calls fn for each listed object of the id, in the scene's order.
template <class Fn>
int ForObjectsWithId(DWORD dwId, Fn fn) {
  CSceneMgr* pScene = Scene();
  if (pScene == nullptr) return 0;
  int nCount = 0;
  for (POSITION pos = pScene->m_Objects.GetHeadPosition(); pos != nullptr;) {
    // GetNext moves pos on before fn sees the object.
    CSceneObject* pObject = (CSceneObject*)pScene->m_Objects.GetNext(pos);
    // The count covers only objects for which fn returned true, which lets callers filter by
    // state.
    if (pObject != nullptr && pObject->m_dwId == dwId && fn(pObject)) ++nCount;
  }
  return nCount;
}

}  // namespace

// Without bPurgeNow the objects stay listed with the flag set, and the searches here still find
// them.
int KillObjectsById(DWORD dwId, bool bPurgeNow) {
  int nCount = ForObjectsWithId(dwId, [](CSceneObject* pObject) {
    pObject->m_dwFlags |= QOR_OBJ_REMOVE;
    return true;
  });
  // Purging waits until the walk is over, since removing nodes during it could invalidate the
  // position.
  if (bPurgeNow && Scene() != nullptr) Scene()->RemoveDeadObjects();
  return nCount;
}

// With dwState 0, objects without logic are spared as well, because StateOf reports 0 for them.
int KillObjectsByIdExceptState(DWORD dwId, DWORD dwState, bool bPurgeNow) {
  int nCount = ForObjectsWithId(dwId, [dwState](CSceneObject* pObject) {
    if (StateOf(pObject) == dwState) return false;
    pObject->m_dwFlags |= QOR_OBJ_REMOVE;
    return true;
  });
  if (bPurgeNow && Scene() != nullptr) Scene()->RemoveDeadObjects();
  return nCount;
}

int CountObjectsByIdAndState(DWORD dwId, DWORD dwState) {
  return ForObjectsWithId(dwId, [dwState](CSceneObject* pObject) { return StateOf(pObject) == dwState; });
}

bool ObjectWithIdExists(DWORD dwId) {
  return ForObjectsWithId(dwId, [](CSceneObject*) { return true; }) > 0;
}

// Keeps the first match in scene order, though the walk runs on to the end. Null also results when
// that first match is not a CAniObject.
CAniObject* FindObjectByIdAndState(DWORD dwId, DWORD dwState) {
  CSceneObject* pFound = nullptr;
  ForObjectsWithId(dwId, [&pFound, dwState](CSceneObject* pObject) {
    if (pFound == nullptr && StateOf(pObject) == dwState) pFound = pObject;
    return false;
  });
  return dynamic_cast<CAniObject*>(pFound);
}

// Runs one tick as if the logic were in dwState, then puts the old state back, overwriting any
// state the tick itself set. The object is read again afterwards, so the tick must not delete it.
bool RunLogicInState(CSceneObject* pObject, DWORD dwState) {
  CLogic* pLogic = pObject != nullptr ? pObject->GetLogic() : nullptr;
  if (pLogic == nullptr || pLogic->m_pfnTick == nullptr) return false;
  DWORD dwSaved = pLogic->m_dwState;
  pLogic->m_dwState = dwState;
  pLogic->m_pfnTick(pObject);
  // The logic may have been replaced while it ran; the state goes back on the one running now.
  if (pObject->GetLogic() != nullptr) pObject->GetLogic()->m_dwState = dwSaved;
  return true;
}

bool RunLogicInStateByInstance(DWORD dwInstance, DWORD dwState) {
  CSceneMgr* pScene = Scene();
  if (pScene == nullptr) return false;
  // An unknown instance needs no check here if the lookup gives null: RunLogicInState then returns
  // false.
  return RunLogicInState(pScene->FindObjectByInstance(dwInstance), dwState);
}

// Unlike RunLogicInState, a state change made by the tick stays.
bool RunLogicOnce(CSceneObject* pObject) {
  CLogic* pLogic = pObject != nullptr ? pObject->GetLogic() : nullptr;
  if (pLogic == nullptr || pLogic->m_pfnTick == nullptr) return false;
  pLogic->m_pfnTick(pObject);
  return true;
}

// 125000 ms is 125 s, giving 2 minutes and 5 seconds. Minutes do not roll over into hours: 3600000
// ms gives 60. Either pointer may be null.
void MsToMinutesSeconds(DWORD dwMs, int* pnMinutes, int* pnSeconds) {
  int nMinutes = (int)(dwMs / 1000 / 60);
  if (pnMinutes != nullptr) *pnMinutes = nMinutes;
  if (pnSeconds != nullptr) *pnSeconds = (int)(dwMs / 1000) - nMinutes * 60;
}

// Draws into both the back buffer and the saved frame, so the text is still there after
// RefillBackBuffer.
bool DrawTextOnDisplay(const char* pszText, int nLeft, int nTop, int nRight, int nBottom, const char* pszFont,
                       int nSizeX, int nSizeY, DWORD dwColor, int nOpacity, int nShadowX, int nShadowY,
                       DWORD dwShadowColor, int nShadowOpacity, int nLineSpacing, DWORD dwFlags) {
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  if (pDisplay == nullptr || pDisplay->m_pBack == nullptr || pDisplay->m_pThird == nullptr) return false;
  CDirSurf* apTargets[] = {pDisplay->m_pBack->m_pSurface, pDisplay->m_pThird->m_pSurface};
  if (apTargets[0] == nullptr || apTargets[1] == nullptr) return false;
  bool bDrawn = true;
  for (CDirSurf* pTarget : apTargets) {
    // DrawText takes the bounds by pointer, so each target starts from fresh copies.
    int l = nLeft, t = nTop, r = nRight, b = nBottom;
    // The call stands before "&& bDrawn", so the second surface is drawn even when the first one
    // failed.
    bDrawn = g_KesText.DrawText(nullptr, nullptr, pTarget, pszText, &l, &t, &r, &b, pszFont, nSizeX, nSizeY, dwColor,
                                nOpacity, nShadowX, nShadowY, dwShadowColor, nShadowOpacity, nLineSpacing, dwFlags,
                                0) &&
             bDrawn;
  }
  return bDrawn;
}

// Places the frame's hot spot at x, y: with x 100 and a hot spot at 20, the left edge lands on 80.
bool DrawImageOnSurface(CDirSurf* pSurface, CImageFrame* pFrame, int x, int y) {
  if (pSurface == nullptr || pFrame == nullptr || pFrame->m_pSurface == nullptr) return false;
  DWORD dwTrans = DDBLTFAST_WAIT | (pFrame->m_pSurface->HasColorKey() ? DDBLTFAST_SRCCOLORKEY : 0);
  return SUCCEEDED(
      pSurface->BltFast((DWORD)(x - pFrame->m_nHotX), (DWORD)(y - pFrame->m_nHotY), pFrame->m_pSurface, nullptr, dwTrans));
}

bool CopyImageToSurface(CDirSurf* pSurface, CImageFrame* pFrame) {
  if (pSurface == nullptr || pFrame == nullptr || pFrame->m_pSurface == nullptr) return false;
  return SUCCEEDED(pSurface->BltSurface(pFrame->m_pSurface));
}

// Opacity is clamped, so 300 acts as 255 and -5 as 0. True means the blit was issued, not that its
// result was checked.
bool DrawImageOnSurfaceAlpha(CDirSurf* pSurface, CImageFrame* pFrame, int x, int y, int nAlpha) {
  if (pSurface == nullptr || pFrame == nullptr || pFrame->m_pSurface == nullptr) return false;
  int nLeft = x - pFrame->m_nHotX, nTop = y - pFrame->m_nHotY;
  RECT rcDest = {nLeft, nTop, nLeft + pFrame->m_nWidth, nTop + pFrame->m_nHeight};
  RECT rcSrc = {0, 0, pFrame->m_nWidth, pFrame->m_nHeight};
  pSurface->BltFastTranslucent(&rcDest, pFrame->m_pSurface, &rcSrc, (DWORD)(nAlpha < 0 ? 0 : nAlpha > 255 ? 255 : nAlpha));
  return true;
}

// Both rectangles are passed on as given; the hot spot plays no part.
bool DrawImageRectOnSurface(CDirSurf* pSurface, LPRECT pDestRect, CImageFrame* pFrame, LPRECT pSrcRect) {
  if (pSurface == nullptr || pFrame == nullptr || pFrame->m_pSurface == nullptr) return false;
  return SUCCEEDED(pSurface->Blt(pDestRect, pFrame->m_pSurface, pSrcRect, DDBLT_WAIT, nullptr));
}

bool TileImageOverScreen(CImageFrame* pFrame) {
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  // A width or height of 0 would keep the loops below from ever advancing.
  if (pFrame == nullptr || pFrame->m_nWidth <= 0 || pFrame->m_nHeight <= 0 || pDisplay == nullptr ||
      pDisplay->m_pBack == nullptr || pDisplay->m_pBack->m_pSurface == nullptr || pFrame->m_pSurface == nullptr)
    return false;
  // Only the back buffer is tiled, so the next RefillBackBuffer covers the pattern again.
  CDirSurf* pTarget = pDisplay->m_pBack->m_pSurface;
  for (int y = 0; y < 600; y += pFrame->m_nHeight)
    for (int x = 0; x < 800; x += pFrame->m_nWidth)
      pTarget->BltFast((DWORD)x, (DWORD)y, pFrame->m_pSurface, nullptr, DDBLTFAST_WAIT);
  return true;
}

void RefillBackBuffer() {
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  if (pDisplay == nullptr || pDisplay->m_pBack == nullptr || pDisplay->m_pThird == nullptr) return;
  CDirSurf* pBack = pDisplay->m_pBack->m_pSurface;
  CDirSurf* pSaved = pDisplay->m_pThird->m_pSurface;
  if (pBack == nullptr || pSaved == nullptr) return;
  // No colour key is used, so the whole saved frame replaces what was drawn before.
  pBack->BltFast(0, 0, pSaved, nullptr, DDBLTFAST_WAIT);
  // A copy the blit bypassed must match the surface for the next frame's draws.
  if (pBack->HasCopy() && !pBack->UsesCopy()) pBack->BltFastToCopy(0, 0, pSaved, nullptr, DDBLTFAST_WAIT);
}

// The box is inclusive, hence the -1. With x 100, hot spot 20, width 50 and margin 5 it runs from
// 75 to 134, which is 60 columns.
bool PointInObject(CAniObject* pObject, int x, int y, int nMarginX, int nMarginY) {
  if (pObject == nullptr || pObject->m_pFrame == nullptr) return false;
  CImageFrame* pFrame = pObject->m_pFrame;
  RECT rc;
  rc.left = pObject->m_nX - pFrame->m_nHotX - nMarginX;
  rc.top = pObject->m_nY - pFrame->m_nHotY - nMarginY;
  rc.right = pObject->m_nX - pFrame->m_nHotX + pFrame->m_nWidth - 1 + nMarginX;
  rc.bottom = pObject->m_nY - pFrame->m_nHotY + pFrame->m_nHeight - 1 + nMarginY;
  return PointInRect(x, y, &rc);
}

// Right and bottom edges count as inside, unlike with the Win32 PtInRect. A null rectangle
// contains nothing.
bool PointInRect(int x, int y, const RECT* pRect) {
  return pRect != nullptr && pRect->left <= x && x <= pRect->right && pRect->top <= y && y <= pRect->bottom;
}

// The buffer must hold GUID_TEXT_SIZE characters; it is left empty when no GUID can be created.
bool MakeGuidString(char* pszOut) {
  if (pszOut == nullptr) return false;
  GUID guid;
  memset(&guid, 0, sizeof(guid));
  pszOut[0] = '\0';
  if (FAILED(CoCreateGuid(&guid))) return false;
  // The parts are not zero-padded, so a byte of 0x0A prints as "A" and the length of the text
  // varies.
  snprintf(pszOut, GUID_TEXT_SIZE, "{%X-%X-%X-%X-%X-%X-%X-%X-%X-%X-%X}", (unsigned)guid.Data1, (unsigned)guid.Data2,
           (unsigned)guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
           guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return true;
}

bool ExtractResourceToFile(HMODULE hModule, const char* pszName, const char* pszType, const char* pszFile) {
  if (pszFile == nullptr) return false;
  HRSRC hRes = FindResourceA(hModule, pszName, pszType);
  if (hRes == nullptr) return false;
  HGLOBAL hData = LoadResource(hModule, hRes);
  DWORD dwSize = SizeofResource(hModule, hRes);
  const void* pData = hData != nullptr ? LockResource(hData) : nullptr;
  if (pData == nullptr || dwSize == 0) return false;
  // A short write (disk full) must neither count as success nor leave a cut file in the place of
  // the old one: write beside it, check, then replace.
  char szTemp[1100];
  // The suffix and terminator take 5 of the 1100 bytes, so paths of up to 1095 characters are
  // accepted.
  if (snprintf(szTemp, sizeof(szTemp), "%s.tmp", pszFile) >= (int)sizeof(szTemp)) return false;
  // CREATE_ALWAYS overwrites a temporary file left by an earlier run.
  HANDLE hFile = CreateFileA(szTemp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  DWORD dwWritten = 0;
  BOOL bWritten = WriteFile(hFile, pData, dwSize, &dwWritten, nullptr);
  BOOL bFlushed = FlushFileBuffers(hFile);
  // Closed before the checks because the file was opened without sharing, so an open handle would
  // block both the delete and the move.
  BOOL bClosed = CloseHandle(hFile);
  if (!bWritten || !bFlushed || !bClosed || dwWritten != dwSize) {
    DeleteFileA(szTemp);
    return false;
  }
  // One step: there is never a moment without a file at the path.
  if (!MoveFileExA(szTemp, pszFile, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(szTemp);
    return false;
  }
  return true;
}

// The buffer must hold NUMBER_TEXT_SIZE characters. Values below 1000, including all negative
// ones, are written without commas.
void FormatNumberWithCommas(char* pszOut, int n) {
  if (pszOut == nullptr) return;
  if (n < 1000) {
    snprintf(pszOut, NUMBER_TEXT_SIZE, "%i", n);
    return;
  }
  char szDigits[NUMBER_TEXT_SIZE];
  int nDigits = snprintf(szDigits, sizeof(szDigits), "%i", n);
  int nOut = 0;
  for (int i = 0; i < nDigits; ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: 1234567 gets one
    // with 6 left and one with 3 left, giving 1,234,567.
    if (i > 0 && (nDigits - i) % 3 == 0) pszOut[nOut++] = ',';
    pszOut[nOut++] = szDigits[i];
  }
  pszOut[nOut] = '\0';
}

// Counts digits and, if asked, commas, but not a minus sign: 1234567 with commas gives 7 + 6 / 3 =
// 9.
int NumberTextLength(int n, bool bCommas) {
  // Widened first, because the lowest int has no positive counterpart in 32 bits.
  long long v = n < 0 ? -(long long)n : (long long)n;
  int nDigits = 1;
  while (v >= 10) {
    v /= 10;
    ++nDigits;
  }
  return bCommas ? nDigits + (nDigits - 1) / 3 : nDigits;
}

// Accepts one leading non-digit, as in "v1.25", which gives major 1 and minor 25. At least three
// characters must remain after it.
bool ParseVersionString(const char* pszText, int* pnMajor, int* pnMinor) {
  if (pszText == nullptr) return false;
  size_t nLen = strlen(pszText);
  if (nLen < 3) return false;
  if (pszText[0] < '0' || pszText[0] > '9') {
    if (nLen < 4) return false;
    ++pszText;
    --nLen;
  }
  int nMajor = atoi(pszText);
  size_t nMajorDigits = 0;
  while (nMajorDigits < nLen && pszText[nMajorDigits] >= '0' && pszText[nMajorDigits] <= '9') ++nMajorDigits;
  // The minor number starts one separator behind the major's digits.
  size_t nMinorAt = (nMajorDigits < 2 ? 1 : nMajorDigits) + 1;
  // Text that ends with the major number, such as "123", gets minor 0.
  int nMinor = nMinorAt < nLen ? atoi(pszText + nMinorAt) : 0;
  if (pnMajor != nullptr) *pnMajor = nMajor;
  if (pnMinor != nullptr) *pnMinor = nMinor;
  return true;
}

// The default is copied in first, so the buffer is filled even when the lookup fails. A return of
// 0 means the default was kept or the value found was empty; otherwise it is the length after
// cutting to nSize.
int GetInfoString(const char* pszId, char* pszOut, int nSize, const char* pszDefault) {
  if (pszOut == nullptr || nSize <= 0) return 0;
  snprintf(pszOut, (size_t)nSize, "%s", pszDefault != nullptr ? pszDefault : "");
  if (pszId == nullptr) return 0;
  const char* pszValue = g_KesInfo.GetString("string", "ID", pszId, "val", nullptr, true);
  if (pszValue == nullptr) return 0;
  snprintf(pszOut, (size_t)nSize, "%s", pszValue);
  return (int)strlen(pszOut);
}

// Returns the caller's buffer so that the call can be used directly as an argument; a null buffer
// comes back as null.
const char* GetInfoValue(char* pszOut, int nSize, const char* pszType, const char* pszField, const char* pszDefault) {
  if (pszOut == nullptr || nSize <= 0) return pszOut;
  const char* pszValue = g_KesInfo.GetString(pszType, nullptr, nullptr, pszField, pszDefault, true);
  snprintf(pszOut, (size_t)nSize, "%s", pszValue != nullptr ? pszValue : "");
  return pszOut;
}

// Does nothing while logging is off. Longer lines are cut to 511 characters.
void GameLog(const char* pszFormat, ...) {
  if (!g_bLogEnabled) return;
  char szLine[512];
  va_list args;
  va_start(args, pszFormat);
  vsnprintf(szLine, sizeof(szLine), pszFormat, args);
  va_end(args);
  // Already formatted: a '%' in the text must reach the file unchanged.
  Printf(&g_Log, "%s", szLine);
}

// Goes to the debugger whatever g_bLogEnabled says. No line break is added, so the format has to
// bring its own.
void LogDebug(const char* pszFormat, ...) {
  char szLine[512];
  va_list args;
  va_start(args, pszFormat);
  vsnprintf(szLine, sizeof(szLine), pszFormat, args);
  va_end(args);
  OutputDebugStringA(szLine);
}

// Writes at most what the budget allows; a null or negative budget means no limit. With 100 bytes
// and 30 left, it writes 30, leaves the budget at 0 and returns false. The budget is charged
// before writing, so a failed write still uses it up.
bool WriteAllBytes(HANDLE hFile, const void* pData, DWORD dwSize, long long* pnBudget) {
  DWORD dwAllowed = dwSize;
  if (pnBudget != nullptr && *pnBudget >= 0) {
    if ((long long)dwSize > *pnBudget) dwAllowed = (DWORD)*pnBudget;
    *pnBudget -= dwAllowed;
  }
  DWORD dwWritten = 0;
  if (dwAllowed > 0 && !WriteFile(hFile, pData, dwAllowed, &dwWritten, nullptr)) return false;
  // True only if the full size was written; a size of 0 succeeds without touching the file.
  return dwWritten == dwSize;
}
