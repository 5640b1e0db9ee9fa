#include "shell/GameApp.h"

#include "shell/GameMgr.h"
#include "shell/GameWnd.h"

// Defined together so the application, destroyed first, can still shut down the two objects it hands out.
CGameWnd g_MainWnd;
CGameMgr g_GameMgr;
CGameApp g_App;

CGameApp::CGameApp() {}

CGameApp::~CGameApp() { Shutdown(); }

CQorWnd* CGameApp::NewWindowObject() { return &g_MainWnd; }

CQorGame* CGameApp::NewGameObject() { return &g_GameMgr; }

void CGameApp::DeleteWindowObject() {
  g_MainWnd.Destroy();
  m_pWnd = nullptr;
}

void CGameApp::DeleteGameObject() {
  g_GameMgr.Term();
  m_pGame = nullptr;
}
