#pragma once

#include "gui/State.h"

// Makes the state of an id; the three trailing arguments are always 0. Null when the id makes none.
typedef CState* (*PFNCREATESTATE)(int nId, DWORD dwArg1, DWORD dwArg2, DWORD dwArg3);

// Holds the current state and at most one covered state beneath a dialog; switches between states
// and opens and closes the one dialog level. Both states are owned.
class CStateMgr {
public:
  CStateMgr();
  virtual ~CStateMgr();

  virtual bool Init(PFNCREATESTATE pfnCreate);
  virtual void Term();
  virtual void Reset();
  virtual bool ChangeState(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags);
  // Opens a dialog over the current state; refused while one is open.
  virtual bool PushState(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags);
  virtual bool PopState();
  // The game overrides this with its factory.
  virtual CState* CreateState(int nId);
  virtual bool DeleteState(CState* pState);

  PFNCREATESTATE m_pfnCreate;
  CState* m_pCurrent;      // read directly by the game manager for input and Update
  CState* m_pCovered;      // the state beneath the open dialog; null when none is open
  int m_nPrevStateId;      // id of the state the last ChangeState replaced; -1 when none
};
