/*
 * Keeps a list of owned child objects under one parent and passes the display work on to them.
 * CreateChild starts a child from a logic found by name and appends it; drawing and the three
 * dirty-area calls then walk that list in order and never touch an image of the parent's own.
 * Ticking is separate: TickChildren has to be called for the children to move. Init and the
 * destructor both empty the list.
 */
#include "scene/ParentObject.h"

#include <new>

#include "app/QorEngine.h"
#include "scene/LogicMap.h"

CParentObject::CParentObject(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CAniObject(pOwner, dwId, dwFlags), m_pExtra(nullptr) {}

CParentObject::~CParentObject() { DeleteChildren(); }

bool CParentObject::IsValid() { return m_pLogic && m_pLogic->IsValid(); }

DWORD CParentObject::GetTypeId() { return QOR_TYPE_PARENTOBJECT; }

int CParentObject::Init(int nX, int nY, int nZ, CLogic* pPrototype) {
  DeleteChildren();
  // NOTE: the player is attached as for any animated object, so that an animation started on a
  // parent always has its object.
  return CAniObject::Init(nX, nY, nZ, pPrototype);
}

void CParentObject::DeleteChildren() {
  while (!m_Children.IsEmpty()) delete static_cast<CAniObject*>(m_Children.RemoveHead());
}

// The child joins the list after its Init has succeeded, so the list walks never meet one that
// failed to start. Until then it belongs to this method, which deletes it on failure.
CAniObject* CParentObject::CreateChild(DWORD dwId, int nX, int nY, int nZ, LPCSTR pszLogic, DWORD dwFlags) {
  CLogic* pPrototype = m_pOwner && m_pOwner->m_pLogicMap ? m_pOwner->m_pLogicMap->Lookup(pszLogic) : nullptr;
  if (!pPrototype) return nullptr;
  CAniObject* pChild = new (std::nothrow) CAniObject(m_pOwner, dwId, dwFlags);
  if (!pChild) return nullptr;
  if (!pChild->Init(nX, nY, nZ, pPrototype)) {
    delete pChild;
    return nullptr;
  }
  m_Children.AddTail(pChild);
  // The child is already in the list when this first tick runs.
  if (dwFlags & QOR_OBJ_TICKATONCE) pChild->Tick();
  return pChild;
}

int CParentObject::TickChildren() {
  int nCount = 0;
  // GetNext moves pos on before the child's tick runs.
  for (POSITION pos = m_Children.GetHeadPosition(); pos;) {
    static_cast<CAniObject*>(m_Children.GetNext(pos))->Tick();
    ++nCount;
  }
  return nCount;
}

int CParentObject::Draw(CDisplayBuffer* pTarget) {
  for (POSITION pos = m_Children.GetHeadPosition(); pos;) static_cast<CAniObject*>(m_Children.GetNext(pos))->Draw(pTarget);
  return 0;
}

void CParentObject::SaveDirty(CDisplayBuffer* pFirst, CDisplayBuffer* pSecond) {
  for (POSITION pos = m_Children.GetHeadPosition(); pos;)
    static_cast<CAniObject*>(m_Children.GetNext(pos))->SaveDirty(pFirst, pSecond);
}

void CParentObject::CopyDirty(CDisplayBuffer* pFirst, CDisplayBuffer* pSecond, DWORD dwFlags) {
  for (POSITION pos = m_Children.GetHeadPosition(); pos;)
    static_cast<CAniObject*>(m_Children.GetNext(pos))->CopyDirty(pFirst, pSecond, dwFlags);
}

void CParentObject::AddDirty(CDisplayBuffer* pBuffer, CDisplayMgr* pList) {
  for (POSITION pos = m_Children.GetHeadPosition(); pos;)
    static_cast<CAniObject*>(m_Children.GetNext(pos))->AddDirty(pBuffer, pList);
}
