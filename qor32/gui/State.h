#pragma once

#include "win32/windows.h"

// Id of no state.
#define STATE_NONE (-1)

// One screen of the program: lives while its screen is shown. The manager tells it when it is
// entered, left, covered by a dialog and uncovered; the game manager updates it once per frame and
// forwards commands, keys and mouse input to it. Hooks return true when done or consumed.
class CState {
public:
  CState();
  virtual ~CState();

  virtual bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags);
  virtual void Term();
  virtual void Reset();
  // nPrevId is -1 when the state opens as a dialog.
  virtual bool OnEnter(int nPrevId);
  virtual bool OnLeave(int nNextId);
  virtual bool Update();
  virtual bool Unused1();
  virtual bool Unused2();
  virtual bool OnCovered(int nDialogId);
  virtual bool OnUncovered(int nDialogId);
  virtual bool OnCommand(int nNotify, int nId, LPARAM lParam);
  virtual bool OnPaint();
  virtual bool OnChar(UINT nChar, LPARAM lKeyData);
  virtual bool Unused3();
  virtual bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData);
  virtual bool Unused4();
  // The game manager never forwards key releases.
  virtual bool OnKeyUp(UINT nVirtKey, LPARAM lKeyData);
  virtual bool Unused5();
  virtual bool OnMouseMove(UINT nFlags, int x, int y);
  virtual bool OnLButtonDown(UINT nFlags, int x, int y);
  virtual bool OnRButtonDown(UINT nFlags, int x, int y);
  virtual bool OnLButtonUp(UINT nFlags, int x, int y);
  virtual bool OnRButtonUp(UINT nFlags, int x, int y);
  // Never forwarded.
  virtual bool OnMouseOther(UINT nFlags, int x, int y);

  int m_nId;          // -1: none
  DWORD m_dwParam1;   // given by whoever opened the state
  DWORD m_dwParam2;
  DWORD m_dwFlags;    // bits belong to the derived classes
};
