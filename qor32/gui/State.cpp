/*
 * Supplies the neutral base of a screen: Init stores its id and parameters, Term clears them, and
 * the hooks do nothing, so a derived state overrides only what it needs.
 */
#include "gui/State.h"

CState::CState() : m_nId(STATE_NONE), m_dwParam1(0), m_dwParam2(0), m_dwFlags(0) {}

// Derived parts are already destroyed here, so only the base Term can run. Cleanup in a derived
// Term depends on the virtual call CStateMgr::DeleteState makes before delete.
CState::~CState() { CState::Term(); }

bool CState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  m_nId = nId;
  m_dwParam1 = dwParam1;
  m_dwParam2 = dwParam2;
  m_dwFlags = dwFlags;
  return true;
}

void CState::Term() { Reset(); }

void CState::Reset() {
  m_nId = STATE_NONE;
  m_dwParam1 = 0;
  m_dwParam2 = 0;
  m_dwFlags = 0;
}

bool CState::OnEnter(int) { return true; }
bool CState::OnLeave(int) { return true; }
bool CState::Update() { return true; }
bool CState::Unused1() { return false; }
bool CState::Unused2() { return false; }
bool CState::OnCovered(int) { return true; }
bool CState::OnUncovered(int) { return true; }
// Input hooks default to false, meaning not consumed, whereas the enter, leave and cover hooks
// report success.
bool CState::OnCommand(int, int, LPARAM) { return false; }
bool CState::OnPaint() { return false; }
bool CState::OnChar(UINT, LPARAM) { return false; }
bool CState::Unused3() { return false; }
bool CState::OnKeyDown(UINT, LPARAM) { return false; }
bool CState::Unused4() { return false; }
bool CState::OnKeyUp(UINT, LPARAM) { return false; }
bool CState::Unused5() { return false; }
bool CState::OnMouseMove(UINT, int, int) { return false; }
bool CState::OnLButtonDown(UINT, int, int) { return false; }
bool CState::OnRButtonDown(UINT, int, int) { return false; }
bool CState::OnLButtonUp(UINT, int, int) { return false; }
bool CState::OnRButtonUp(UINT, int, int) { return false; }
bool CState::OnMouseOther(UINT, int, int) { return false; }
