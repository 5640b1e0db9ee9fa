#include "shell/GameStateMgr.h"

#include "shell/GameUtil.h"
#include "shell/StateFactory.h"
#include "shell/StateNames.h"

CGameStateMgr g_StateMgr;

bool CGameStateMgr::ChangeState(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  return CStateMgr::ChangeState(nId, dwParam1, dwParam2, dwFlags);
}

CState* CGameStateMgr::CreateState(int nId) {
  CState* pState = NewGameState(nId);
  // A screen that is not there leaves the current one as it is; say so, as the player sees nothing.
  if (pState == nullptr) GameLog("No screen for state %i (%s)\n", nId, GetStateName(nId));
  return pState;
}
