#pragma once

#include "gui/StateMgr.h"

// The game's state manager: its factory turns a state id into a new screen or dialog object.
class CGameStateMgr : public CStateMgr {
public:
  bool ChangeState(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  // Null for an id that makes no state; the manager then keeps its current state.
  CState* CreateState(int nId) override;
};

extern CGameStateMgr g_StateMgr;
