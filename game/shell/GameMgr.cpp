#include "shell/GameMgr.h"

#include <cstdio>

#include "app/LogFile.h"
#include "app/QorEngine.h"
#include "app/QorWnd.h"
#include "shell/GameUtil.h"
#include "shell/WinMain.h"
#include "win32/windows.h"

char g_sProgramFolder[256] = "";
char g_sIniPath[256] = "";
char g_sScenicSavePath[256] = "";
char g_sCourierSavePath[256] = "";
char g_sPictureDbPath[256] = "";

BYTE g_bLogEnabled = 0;
BYTE g_bInitDone = 0;

DWORD g_dwGameTime = 0;
DWORD g_dwFrameDelta = 0;
BYTE g_bPaused = 0;

// The executable's full path and its folder split off it; the module path is read with 255 characters.
struct ModulePath {
  char szPath[256];
  char szDrive[_MAX_DRIVE];
  char szDir[_MAX_DIR];
  char szName[_MAX_FNAME];
  char szExt[_MAX_EXT];
};

// Two texts joined into a fixed buffer, cut to it.
static void JoinText(char* pszOut, size_t nSize, const char* pszFirst, const char* pszSecond) {
  snprintf(pszOut, nSize, "%s%s", pszFirst, pszSecond);
}

static void ReadModulePath(ModulePath* pPath) {
  pPath->szPath[0] = '\0';
  GetModuleFileNameA(nullptr, pPath->szPath, 255);
  pPath->szPath[255] = '\0';
  _splitpath(pPath->szPath, pPath->szDrive, pPath->szDir, pPath->szName, pPath->szExt);
}

CGameMgr::CGameMgr() : m_bTermPending(false) { CGameMgr::Reset(); }

CGameMgr::~CGameMgr() {
  CGameMgr::Term();
  CQorGame::Term();
}

void CGameMgr::Reset() {
  m_nFullScreen = 1;
  m_bMute = 0;
  m_bSpare = 0;
  m_nDesktopWidth = 0;
  m_nDesktopHeight = 0;
  CQorGame::Reset();
}

bool CGameMgr::Init(CQorWnd* pWnd, const char* pszCmdLine) {
  // Armed here rather than at construction: a run that never started (start-up dialog cancelled)
  // must not shut down, and save, what it never loaded, nor reach statics already gone at exit.
  m_bTermPending = true;
  ModulePath module;
  ReadModulePath(&module);
  JoinText(g_sProgramFolder, sizeof(g_sProgramFolder), module.szDrive, module.szDir);
  JoinText(g_sIniPath, sizeof(g_sIniPath), g_sProgramFolder, "Tinselrail.ini");
  JoinText(g_sScenicSavePath, sizeof(g_sScenicSavePath), g_sProgramFolder, "Tinselrail.svs");
  JoinText(g_sCourierSavePath, sizeof(g_sCourierSavePath), g_sProgramFolder, "Tinselrail.svc");
  JoinText(g_sPictureDbPath, sizeof(g_sPictureDbPath), g_sProgramFolder, "Tinselrail.dat");

  if (GetPrivateProfileIntA("Internal", "EnableLogging", 0, g_sIniPath) != 0) {
    g_bLogEnabled = 1;
    char szLogPath[_MAX_PATH];
    _makepath(szLogPath, module.szDrive, module.szDir, module.szName, ".log");
    g_Log.Open(szLogPath, true);
    Printf(&g_Log, "* * * * * * * * * *\nApplication %s started.\n", module.szPath);
  }
  GameLog("CGameMgr::Init() - Enter\n");

  if (!CQorGame::Init(pWnd, pszCmdLine)) return false;

  g_hMainWnd = pWnd->m_hWnd;
  m_nDesktopWidth = GetSystemMetrics(SM_CXSCREEN);
  m_nDesktopHeight = GetSystemMetrics(SM_CYSCREEN);

  SetFrameRate(GAME_FRAME_RATE);
  TrSrand(GetTickCount());

  g_bInitDone = 1;
  GameLog("CGameMgr::Init() - Exit\n");
  return true;
}

void CGameMgr::Term() {
  GameLog("CGameMgr::Term() - Enter\n");
  if (!m_bTermPending) {
    GameLog("CGameMgr::Init() - Exit (one-shot early return)\n");
    return;
  }
  m_bTermPending = false;

  GameLog("Terminating Qor...\n");
  g_QorEngine.Term();

  GameLog("Terminating the base class...\n");
  CQorGame::Term();

  GameLog("Terminating the log system - END\n");
  if (g_bLogEnabled) {
    g_Log.Close();
    // The log may be gone before the destructor's second Term; nothing may reach it after this.
    g_bLogEnabled = 0;
  }
}

int CGameMgr::Tick() {
  // Yield once: the frame cap spins rather than sleeps.
  Sleep(0);
  CQorGame::Tick();
  g_dwFrameDelta = 0;
  if (!g_bPaused) g_dwFrameDelta = m_dwFrameDelta > QOR_MAX_FRAME_DELTA ? QOR_MAX_FRAME_DELTA : m_dwFrameDelta;
  g_dwGameTime += g_dwFrameDelta;
  return 1;
}

void CGameMgr::OnInitMenu() {}
