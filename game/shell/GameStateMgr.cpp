#include "shell/GameStateMgr.h"

#include "shell/StateFactory.h"

CGameStateMgr g_StateMgr;

bool CGameStateMgr::ChangeState(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  return CStateMgr::ChangeState(nId, dwParam1, dwParam2, dwFlags);
}

CState* CGameStateMgr::CreateState(int nId) { return NewGameState(nId); }
