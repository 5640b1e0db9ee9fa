/*
 * Keeps one prototype logic per name and finds it by name or, in reverse, by tick function. The
 * map owns the current prototypes and a side list owns the replaced ones, so a pointer from
 * AddLogic or Lookup holds until FreeAll.
 */
#include "scene/LogicMap.h"

#include <new>

CLogicMap::CLogicMap(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags) : CQorObject(pOwner, dwId, dwFlags) {}

CLogicMap::~CLogicMap() { CLogicMap::Free(); }

void CLogicMap::Free() { FreeAll(); }

DWORD CLogicMap::GetTypeId() { return QOR_TYPE_LOGICMAP; }

void CLogicMap::FreeAll() {
  POSITION pos = m_Logics.GetStartPosition();
  while (pos) {
    CString sName;
    void* pValue = nullptr;
    m_Logics.GetNextAssoc(pos, sName, pValue);
    // The entry keeps a dead pointer until RemoveAll, so no name may be looked up in between.
    delete static_cast<CLogic*>(pValue);
  }
  m_Logics.RemoveAll();
  while (!m_Replaced.IsEmpty()) delete static_cast<CLogic*>(m_Replaced.RemoveHead());
}

CLogic* CLogicMap::AddLogic(PFNQORLOGIC pfnTick, LPCSTR pszName, DWORD dwFlags) {
  if (!pszName) return nullptr;
  CLogic* pLogic = new (std::nothrow) CLogic(m_pOwner, DWORD(m_Logics.GetCount()), 0);
  if (!pLogic) return nullptr;
  if (!pLogic->Init(pfnTick, dwFlags)) {
    delete pLogic;
    return nullptr;
  }
  // The old prototype is fetched before SetAt overwrites the map's pointer to it.
  if (CLogic* pOld = Lookup(pszName)) m_Replaced.AddTail(pOld);
  m_Logics.SetAt(pszName, pLogic);
  return pLogic;
}

CLogic* CLogicMap::Lookup(LPCSTR pszName) const {
  void* pValue = nullptr;
  if (!pszName || !m_Logics.Lookup(pszName, pValue)) return nullptr;
  return static_cast<CLogic*>(pValue);
}

CString CLogicMap::GetLogicName(const CLogic* pLogic) const {
  if (!pLogic) return CString();
  POSITION pos = m_Logics.GetStartPosition();
  while (pos) {
    CString sName;
    void* pValue = nullptr;
    m_Logics.GetNextAssoc(pos, sName, pValue);
    // Objects hold copies of a prototype, so the function is compared and not the logic's address.
    if (static_cast<CLogic*>(pValue)->m_pfnTick == pLogic->m_pfnTick) return sName;
  }
  return CString();
}
