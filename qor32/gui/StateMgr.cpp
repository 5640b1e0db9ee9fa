#include "gui/StateMgr.h"

CStateMgr::CStateMgr() : m_pfnCreate(nullptr), m_pCurrent(nullptr), m_pCovered(nullptr), m_nPrevStateId(STATE_NONE) {}

CStateMgr::~CStateMgr() { CStateMgr::Term(); }

bool CStateMgr::Init(PFNCREATESTATE pfnCreate) {
  // A second Init must not drop live states on the floor.
  if (m_pCurrent != nullptr || m_pCovered != nullptr) Term();
  Reset();
  m_pfnCreate = pfnCreate;
  return true;
}

void CStateMgr::Term() {
  DeleteState(m_pCurrent);
  DeleteState(m_pCovered);
  Reset();
}

void CStateMgr::Reset() {
  m_pfnCreate = nullptr;
  m_pCurrent = nullptr;
  m_pCovered = nullptr;
  m_nPrevStateId = STATE_NONE;
}

bool CStateMgr::ChangeState(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  if (nId == STATE_NONE) return false;
  CState* pNew = CreateState(nId);
  if (pNew == nullptr) return false;

  // A dialog being replaced leaves the covered state where it is.
  int nOldId = STATE_NONE;
  if (m_pCurrent != nullptr) {
    nOldId = m_pCurrent->m_nId;
    m_pCurrent->OnLeave(nId);
    DeleteState(m_pCurrent);
  }
  m_nPrevStateId = nOldId;

  if (!pNew->Init(nId, dwParam1, dwParam2, dwFlags)) {
    // Never entered: release it and run on with no current state until the next change.
    DeleteState(pNew);
    return false;
  }
  m_pCurrent = pNew;
  pNew->OnEnter(nOldId);
  return true;
}

bool CStateMgr::PushState(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  if (nId == STATE_NONE || m_pCovered != nullptr) return false;
  CState* pNew = CreateState(nId);
  if (pNew == nullptr) return false;

  if (m_pCurrent != nullptr) {
    m_pCovered = m_pCurrent;
    m_pCurrent = nullptr;
    m_pCovered->OnCovered(nId);
  }

  if (!pNew->Init(nId, dwParam1, dwParam2, dwFlags)) {
    DeleteState(pNew);
    // The state beneath was already told it is covered; tell it the cover is gone again.
    if (m_pCovered != nullptr) {
      m_pCurrent = m_pCovered;
      m_pCovered = nullptr;
      m_pCurrent->OnUncovered(nId);
    }
    return false;
  }
  m_pCurrent = pNew;
  pNew->OnEnter(STATE_NONE);
  return true;
}

bool CStateMgr::PopState() {
  if (m_pCovered == nullptr) return false;

  int nDialogId = STATE_NONE;
  if (m_pCurrent != nullptr) {
    nDialogId = m_pCurrent->m_nId;
    m_pCurrent->OnLeave(m_pCovered->m_nId);
    DeleteState(m_pCurrent);
  }
  m_pCurrent = m_pCovered;
  m_pCovered = nullptr;
  m_pCurrent->OnUncovered(nDialogId);
  m_pCurrent->OnEnter(nDialogId);
  return true;
}

CState* CStateMgr::CreateState(int nId) {
  if (m_pfnCreate == nullptr) return nullptr;
  return m_pfnCreate(nId, 0, 0, 0);
}

bool CStateMgr::DeleteState(CState* pState) {
  if (pState == nullptr) return false;
  if (pState == m_pCurrent) m_pCurrent = nullptr;
  if (pState == m_pCovered) m_pCovered = nullptr;
  pState->Term();
  delete pState;
  return true;
}
