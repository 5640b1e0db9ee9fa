// The manager's saved games: one fixed-size file per mode beside the executable, holding the
// play screen's block scrambled into letters, a tag byte and the mode byte.
#include "shell/SavedGames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/QorEngine.h"
#include "net/KesEnc.h"
#include "play/GameRecord.h"
#include "play/PlayState.h"
#include "shell/GameMgr.h"
#include "shell/GameStateMgr.h"
#include "shell/GameUtil.h"
#include "shell/StateNames.h"

namespace {

BYTE g_abBlock[SAVEDGAME_BLOCK_BUFFER];
int g_nBlockLength = 0;
// The file the running game came from: its end deletes that file and no other.
char g_szResumedPath[256] = "";
long long g_nWriteBudget = -1;

bool IsMode(int nMode) { return nMode == GAME_MODE_SCENIC || nMode == GAME_MODE_COURIER; }

bool WriteAll(HANDLE hFile, const BYTE* pData, DWORD dwSize) {
  return WriteAllBytes(hFile, pData, dwSize, &g_nWriteBudget);
}

// Reads up to dwSize bytes, as many reads as it takes; the count read, or -1 on a read error.
long long ReadUpTo(HANDLE hFile, BYTE* pData, DWORD dwSize) {
  DWORD dwDone = 0;
  while (dwDone < dwSize) {
    DWORD dwRead = 0;
    if (!ReadFile(hFile, pData + dwDone, dwSize - dwDone, &dwRead, nullptr)) return -1;
    if (dwRead == 0) break;
    dwDone += dwRead;
  }
  return dwDone;
}

bool CanOpenForReading(const char* pszPath) {
  if (pszPath == nullptr || pszPath[0] == '\0') return false;
  const DWORD dwAttr = GetFileAttributesA(pszPath);
  if (dwAttr == INVALID_FILE_ATTRIBUTES || (dwAttr & FILE_ATTRIBUTE_DIRECTORY)) return false;
  HANDLE hFile = CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  CloseHandle(hFile);
  return true;
}

// The whole file goes beside the old one first and replaces it in one step only when every
// byte is on the disk: a failed save keeps the saved game there was.
bool WriteFileReplacing(const char* pszPath, const BYTE* pData, DWORD dwSize) {
  char szTemp[300];
  if (snprintf(szTemp, sizeof(szTemp), "%s.tmp", pszPath) >= (int)sizeof(szTemp)) return false;
  HANDLE hFile = CreateFileA(szTemp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  const bool bWritten = WriteAll(hFile, pData, dwSize);
  const bool bFlushed = bWritten && FlushFileBuffers(hFile);
  const bool bClosed = CloseHandle(hFile) != FALSE;
  if (!bWritten || !bFlushed || !bClosed || !MoveFileExA(szTemp, pszPath, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(szTemp);
    return false;
  }
  return true;
}

}  // namespace

const BYTE* SavedGameBlock() { return g_abBlock; }
int SavedGameBlockLength() { return g_nBlockLength; }

const char* SavedGamePath(int nMode) {
  if (nMode == GAME_MODE_SCENIC) return g_sScenicSavePath;
  if (nMode == GAME_MODE_COURIER) return g_sCourierSavePath;
  return nullptr;
}

bool DeleteResumedSavedGame() {
  if (g_szResumedPath[0] == '\0') return false;
  const bool bOk = DeleteFileA(g_szResumedPath) != FALSE;
  g_szResumedPath[0] = '\0';
  return bOk;
}

void SetSavedGameWriteBudgetForTesting(long long nBytes) { g_nWriteBudget = nBytes; }

bool CGameMgr::SaveGame() {
  if (g_pPlayState == nullptr || !g_QorEngine.IsValid() || !IsMode(g_nGameMode)) return false;
  const char* pszPath = SavedGamePath(g_nGameMode);
  if (pszPath[0] == '\0') return false;
  // The writers have no end to stop at: they get room for the largest block they can write.
  BYTE* pBlock = (BYTE*)calloc(CPlayState::SaveBound(), 1);
  BYTE* pFile = (BYTE*)calloc(SAVEDGAME_FILE_SIZE, 1);
  bool bOk = pBlock != nullptr && pFile != nullptr;
  if (bOk) {
    const BYTE* pEnd = g_pPlayState->WriteSavedGame(pBlock);
    const long long nLength = pEnd != nullptr ? pEnd - pBlock : 0;
    // A longer block would run into the tag: such a file could never be read back.
    bOk = nLength >= 1 && nLength <= SAVEDGAME_MAX_BLOCK &&
          KesEncScrambleBuffer(pBlock, (int)nLength, (char*)pFile, SAVEDGAME_FILE_SIZE, 0);
  }
  if (bOk) {
    pFile[SAVEDGAME_TAG_OFFSET] = SAVEDGAME_TAG;
    pFile[SAVEDGAME_MODE_OFFSET] = (BYTE)(signed char)g_nGameMode;
    bOk = WriteFileReplacing(pszPath, pFile, SAVEDGAME_FILE_SIZE);
  }
  free(pBlock);
  free(pFile);
  return bOk;
}

bool CGameMgr::LoadGame() {
  if (!g_QorEngine.IsValid() || !IsMode(g_nGameMode)) return false;
  const int nMode = g_nGameMode;
  const char* pszPath = SavedGamePath(nMode);
  if (pszPath[0] == '\0') return false;
  HANDLE hFile = CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  BYTE* pFile = (BYTE*)malloc(SAVEDGAME_FILE_SIZE);
  const long long nRead = pFile != nullptr ? ReadUpTo(hFile, pFile, SAVEDGAME_FILE_SIZE) : -1;
  CloseHandle(hFile);
  // The mode byte must name the file it is in: a game of the other mode would delete that
  // mode's save when it ends.
  bool bOk = nRead == SAVEDGAME_FILE_SIZE && pFile[SAVEDGAME_TAG_OFFSET] == SAVEDGAME_TAG &&
             (int)(signed char)pFile[SAVEDGAME_MODE_OFFSET] == nMode &&
             memchr(pFile, 0, SAVEDGAME_TAG_OFFSET) != nullptr;
  int nCount = 0;
  if (bOk)
    bOk = KesEncUnscrambleBuffer((const char*)pFile, g_abBlock, (int)sizeof(g_abBlock), &nCount, 0) && nCount >= 1;
  free(pFile);
  if (!bOk) {
    g_nBlockLength = 0;
    return false;
  }
  g_nBlockLength = nCount;
  snprintf(g_szResumedPath, sizeof(g_szResumedPath), "%s", pszPath);
  g_bResumedGame = 1;
  if (!g_StateMgr.ChangeState(STATE_PLAY, 0, 0, 0)) {
    g_bResumedGame = 0;
    g_szResumedPath[0] = '\0';
    return false;
  }
  return true;
}

bool CGameMgr::SavedGameExists(int nMode) { return IsMode(nMode) && CanOpenForReading(SavedGamePath(nMode)); }

bool CGameMgr::AnySavedGameExists() { return CountSavedGames() > 0; }

int CGameMgr::CountSavedGames() {
  return (SavedGameExists(GAME_MODE_SCENIC) ? 1 : 0) + (SavedGameExists(GAME_MODE_COURIER) ? 1 : 0);
}

bool CGameMgr::DeleteSavedGame(int nMode) { return IsMode(nMode) && DeleteFileA(SavedGamePath(nMode)) != FALSE; }
