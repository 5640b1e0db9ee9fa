#pragma once

#include "app/QorGame.h"
#include "win32/windows.h"

// Files beside the executable; the folder ends with its separator.
extern char g_sProgramFolder[256];
extern char g_sIniPath[256];
extern char g_sScenicSavePath[256];
extern char g_sCourierSavePath[256];
extern char g_sPictureDbPath[256];

extern BYTE g_bLogEnabled;
extern BYTE g_bInitDone;

// The game clock and the last frame's share of it (ms, at most 100).
extern DWORD g_dwGameTime;
extern DWORD g_dwFrameDelta;
// When set, frames add nothing to the game clock.
extern BYTE g_bPaused;

// Frames per second the game runs at.
#define GAME_FRAME_RATE 60

// The game object: started once the main window exists, ticked every frame.
// Start-up and shut-down hold the steps built so far; the others land with their subsystems.
class CGameMgr : public CQorGame {
public:
  CGameMgr();
  ~CGameMgr() override;

  bool Init(CQorWnd* pWnd, const char* pszCmdLine) override;
  void Term() override;
  void Reset() override;
  int Tick() override;

  void OnInitMenu();

  BYTE m_bMute;
  BYTE m_bSpare;
  int m_nFullScreen;  // 0/1
  int m_nDesktopWidth;
  int m_nDesktopHeight;

private:
  bool m_bTermPending;  // set by Init: Term runs once in full, and only after a start
};

extern CGameMgr g_GameMgr;
