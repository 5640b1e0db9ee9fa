/*
 * Keeps the scene's objects in one list sorted by layer and runs them frame by frame. Creation
 * passes through MakeObject to InsertObject, which finds the place in the list and enters the
 * object in two maps keyed by instance number. Update advances the clock and ticks the objects,
 * and only after that walk does it delete the ones flagged for removal and re-insert the ones
 * whose layer changed. One cursor is shared by GetFirstObject and GetNextObject, so code that
 * takes out a single node during play first moves the cursor off it.
 */
#include "scene/SceneMgr.h"

#include <cstdint>
#include <new>

#include "app/QorEngine.h"
#include "scene/AniObject.h"
#include "scene/LogicMap.h"
#include "scene/ParentObject.h"
#include "scene/Plane.h"
#include "scene/World.h"

DWORD g_dwSceneTime = 0;
DWORD g_dwSceneFrameTime = 0;

namespace {

// The maps take pointer keys, so the instance number is widened and stored as one. The result is
// only a key and must not be dereferenced.
void* Key(DWORD dwInstance) { return reinterpret_cast<void*>(uintptr_t(dwInstance)); }

// The cursor walk accepts both types, while FindObjectById and FindObjectByInstance accept only
// QOR_TYPE_ANIOBJECT.
bool IsFindable(CSceneObject* pObject) {
  const DWORD dwType = pObject->GetTypeId();
  return dwType == QOR_TYPE_ANIOBJECT || dwType == QOR_TYPE_PARENTOBJECT;
}

}  // namespace

CSceneMgr::CSceneMgr(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CQorObject(pOwner, dwId, dwFlags), m_posCursor(nullptr) {}

// The qualified call settles which Free runs: a derived part is already destroyed by now.
CSceneMgr::~CSceneMgr() { CSceneMgr::Free(); }

bool CSceneMgr::Init() { return true; }

void CSceneMgr::Free() { FreeAll(); }

DWORD CSceneMgr::GetTypeId() { return QOR_TYPE_SCENEMGR; }

// Null without an owner or a logic map, which MakeObject then turns into a failed creation.
CLogic* CSceneMgr::FindLogic(LPCSTR pszLogic) const {
  return m_pOwner && m_pOwner->m_pLogicMap ? m_pOwner->m_pLogicMap->Lookup(pszLogic) : nullptr;
}

// Shared by the four Create functions. A null prototype, a failed allocation or a failed Init
// gives null, and the half-made object is deleted before it reaches the list or the maps. With
// QOR_OBJ_UNLISTED the object is returned but entered nowhere, so the caller's pointer is the only
// one this function leaves.
template <class T>
T* CSceneMgr::MakeObject(DWORD dwId, int nX, int nY, int nZ, CLogic* pPrototype, DWORD dwFlags) {
  if (!pPrototype) return nullptr;
  T* pObject = new (std::nothrow) T(m_pOwner, dwId, dwFlags);
  if (!pObject) return nullptr;
  if (!pObject->Init(nX, nY, nZ, pPrototype)) {
    delete pObject;
    return nullptr;
  }
  InsertObject(pObject, true);
  // The first tick comes after insertion, so the logic can already find its own object through the
  // scene.
  if (dwFlags & QOR_OBJ_TICKATONCE) pObject->Tick();
  return pObject;
}

CAniObject* CSceneMgr::CreateObject(DWORD dwId, int nX, int nY, int nZ, LPCSTR pszLogic, DWORD dwFlags) {
  return MakeObject<CAniObject>(dwId, nX, nY, nZ, FindLogic(pszLogic), dwFlags);
}

CAniObject* CSceneMgr::CreateObject(DWORD dwId, int nX, int nY, int nZ, CLogic* pPrototype, DWORD dwFlags) {
  return MakeObject<CAniObject>(dwId, nX, nY, nZ, pPrototype, dwFlags);
}

CParentObject* CSceneMgr::CreateParentObject(DWORD dwId, int nX, int nY, int nZ, LPCSTR pszLogic, DWORD dwFlags) {
  return MakeObject<CParentObject>(dwId, nX, nY, nZ, FindLogic(pszLogic), dwFlags);
}

CParentObject* CSceneMgr::CreateParentObject(DWORD dwId, int nX, int nY, int nZ, CLogic* pPrototype, DWORD dwFlags) {
  return MakeObject<CParentObject>(dwId, nX, nY, nZ, pPrototype, dwFlags);
}

// An object flagged QOR_OBJ_UNLISTED also gives 1, although InsertObject then leaves it out of the
// list and the maps.
int CSceneMgr::AddObject(CSceneObject* pObject) {
  // Listing an object twice would delete it twice.
  if (!pObject || pObject->m_posList) return 0;
  InsertObject(pObject, true);
  return 1;
}

// Re-sorting passes false for bRegister, because the object's map entries are still in place and
// only its node moves.
void CSceneMgr::InsertObject(CSceneObject* pObject, bool bRegister) {
  if (!pObject) return;
  if (pObject->m_dwFlags & QOR_OBJ_UNLISTED) {
    pObject->m_posList = nullptr;
    return;
  }
  if (bRegister) {
    m_Listed.SetAt(Key(pObject->m_dwInstance), pObject);
    m_Registered.SetAt(Key(pObject->m_dwInstance), pObject);
  }
  for (POSITION pos = m_Objects.GetHeadPosition(); pos;) {
    POSITION posAt = pos;
    CSceneObject* pOther = static_cast<CSceneObject*>(m_Objects.GetNext(pos));
    // The strict comparison puts a new object behind those of its own layer: 3 inserted into 1, 3,
    // 5 lands just before the 5. Objects awaiting a re-sort are passed over, since their layer no
    // longer matches their place in the list.
    if (pOther->m_nZ > pObject->m_nZ && !(pOther->m_dwFlags & QOR_OBJ_RESORT)) {
      pObject->m_posList = m_Objects.InsertBefore(posAt, pObject);
      return;
    }
  }
  pObject->m_posList = m_Objects.AddTail(pObject);
}

// Enters the object in m_Registered alone. FindRegistered then sees it, and PurgeUnlisted will
// delete it unless it is also in m_Listed.
void CSceneMgr::Register(CSceneObject* pObject) {
  if (pObject) m_Registered.SetAt(Key(pObject->m_dwInstance), pObject);
}

// Deletes the registered objects that have no entry in m_Listed and returns how many there were.
// They are collected first, so that the map does not change while it is being walked.
int CSceneMgr::PurgeUnlisted() {
  std::vector<CSceneObject*> unlisted;
  POSITION pos = m_Registered.GetStartPosition();
  while (pos) {
    void* pKey = nullptr;
    void* pValue = nullptr;
    m_Registered.GetNextAssoc(pos, pKey, pValue);
    void* pListed = nullptr;
    if (!m_Listed.Lookup(pKey, pListed)) unlisted.push_back(static_cast<CSceneObject*>(pValue));
  }
  for (CSceneObject* pObject : unlisted) {
    // The key is read from the object, so the entry has to go before the delete.
    m_Registered.RemoveKey(Key(pObject->m_dwInstance));
    delete pObject;
  }
  return int(unlisted.size());
}

bool CSceneMgr::IsListed(DWORD dwInstance) const {
  void* pValue = nullptr;
  return m_Listed.Lookup(Key(dwInstance), pValue) && pValue;
}

CSceneObject* CSceneMgr::FindRegistered(DWORD dwInstance) const {
  void* pValue = nullptr;
  return m_Registered.Lookup(Key(dwInstance), pValue) ? static_cast<CSceneObject*>(pValue) : nullptr;
}

// A linear walk in layer order: when several objects share an id, the one on the lowest layer is
// found.
CAniObject* CSceneMgr::FindObjectById(DWORD dwId) const {
  for (POSITION pos = m_Objects.GetHeadPosition(); pos;) {
    CSceneObject* pObject = static_cast<CSceneObject*>(m_Objects.GetNext(pos));
    if (pObject->GetTypeId() == QOR_TYPE_ANIOBJECT && pObject->m_dwId == dwId) return static_cast<CAniObject*>(pObject);
  }
  return nullptr;
}

CAniObject* CSceneMgr::FindObjectByInstance(DWORD dwInstance) const {
  for (POSITION pos = m_Objects.GetHeadPosition(); pos;) {
    CSceneObject* pObject = static_cast<CSceneObject*>(m_Objects.GetNext(pos));
    if (pObject->GetTypeId() == QOR_TYPE_ANIOBJECT && pObject->m_dwInstance == dwInstance)
      return static_cast<CAniObject*>(pObject);
  }
  return nullptr;
}

// There is a single cursor for the whole manager, so starting a second walk abandons the first.
CAniObject* CSceneMgr::GetFirstObject() {
  m_posCursor = m_Objects.GetHeadPosition();
  return GetNextObject();
}

CAniObject* CSceneMgr::GetNextObject() {
  while (m_posCursor) {
    // GetNext moves the cursor on before the object is returned, so the caller may remove that
    // object and still continue the walk.
    CSceneObject* pObject = static_cast<CSceneObject*>(m_Objects.GetNext(m_posCursor));
    if (IsFindable(pObject)) return static_cast<CAniObject*>(pObject);
  }
  return nullptr;
}

void CSceneMgr::Unlist(CSceneObject* pObject) {
  if (pObject->m_posList) {
    // The cursor must never be left on a node that goes away.
    if (m_posCursor == pObject->m_posList) m_Objects.GetNext(m_posCursor);
    m_Objects.RemoveAt(pObject->m_posList);
    pObject->m_posList = nullptr;
  }
  void* pValue = nullptr;
  // An entry is dropped only when it maps to this very object. One that holds another object under
  // the same number stays.
  if (m_Listed.Lookup(Key(pObject->m_dwInstance), pValue) && pValue == pObject) m_Listed.RemoveKey(Key(pObject->m_dwInstance));
  if (m_Registered.Lookup(Key(pObject->m_dwInstance), pValue) && pValue == pObject)
    m_Registered.RemoveKey(Key(pObject->m_dwInstance));
}

void CSceneMgr::RemoveObject(CSceneObject* pObject) {
  if ((pObject->m_dwFlags & QOR_OBJ_LASTCALL) && pObject->GetLogic() && pObject->GetLogic()->IsValid()) {
    // The last call is an ordinary tick with the state set to LOGIC_STATE_REMOVED, by which the
    // logic can tell it from the others. The object is still listed and in the maps at that
    // moment.
    pObject->GetLogic()->m_dwState = LOGIC_STATE_REMOVED;
    pObject->Tick();
  }
  // NOTE: an object that took the unlisted flag while listed still leaves the list before it is
  // deleted, so that no list node is left pointing at it.
  Unlist(pObject);
  delete pObject;
}

void CSceneMgr::Update(int nAdvanceClock) {
  m_RemoveList.clear();
  m_ResortList.clear();
  if (nAdvanceClock) {
    const DWORD dwNow = timeGetTime();
    // Unsigned subtraction gives the right difference even when the millisecond timer wraps past
    // zero between two frames.
    g_dwSceneFrameTime = dwNow - g_dwSceneTime;
    g_dwSceneTime = dwNow;
  }
  const bool bClamp = m_pOwner && (m_pOwner->m_dwFlags & QOR_CLAMP_DELAYS);
  // An object inserted during a tick is ticked in this same pass only if it lands behind the node
  // already held in pos. One placed earlier waits for the next update.
  for (POSITION pos = m_Objects.GetHeadPosition(); pos;) {
    // The next object is taken first: a tick may insert objects, never delete them.
    CSceneObject* pObject = static_cast<CSceneObject*>(m_Objects.GetNext(pos));
    CLogic* pLogic = pObject->GetLogic();
    bool bHeld = false;
    if (pLogic && pLogic->m_dwDelay) {
      DWORD dwFrame = g_dwSceneFrameTime;
      if (bClamp && dwFrame > 100) dwFrame = 100;
      // The delay ends in the frame that covers the rest of it, and the object ticks in that
      // frame. With 50 ms frames a delay of 120 goes to 70, then 20, and the third frame sets it
      // to 0 and ticks. Time left over is not carried on.
      if (dwFrame >= pLogic->m_dwDelay) {
        pLogic->m_dwDelay = 0;
      } else {
        pLogic->m_dwDelay -= dwFrame;
        bHeld = true;
      }
    }
    // Skipped frames are counted only once the delay has run out, so the two waits follow one
    // another.
    if (!bHeld && pLogic && pLogic->m_dwFrameSkip) {
      --pLogic->m_dwFrameSkip;
      bHeld = true;
    }
    if (!bHeld) pObject->Tick();
    // Flags are read even for an object that was held, so it can be removed or re-sorted while it
    // waits. Removal wins over re-sorting, which keeps a deleted object out of the second list.
    if (pObject->m_dwFlags & QOR_OBJ_REMOVE)
      m_RemoveList.push_back(pObject);
    else if (pObject->m_dwFlags & QOR_OBJ_RESORT)
      m_ResortList.push_back(pObject);
  }
  for (CSceneObject* pObject : m_RemoveList) RemoveObject(pObject);
  for (CSceneObject* pObject : m_ResortList) {
    // The flag is cleared before the insertion, so that objects re-sorted after this one compare
    // against its new place. Those still flagged are ignored by InsertObject until their turn.
    pObject->m_dwFlags &= ~QOR_OBJ_RESORT;
    if (!pObject->m_posList) continue;
    if (m_posCursor == pObject->m_posList) m_Objects.GetNext(m_posCursor);
    m_Objects.RemoveAt(pObject->m_posList);
    pObject->m_posList = nullptr;
    InsertObject(pObject, false);
  }
  m_RemoveList.clear();
  m_ResortList.clear();
}

// Does the removals without a clock step or ticks of the other objects. The flagged ones are
// gathered before any is deleted, because RemoveObject takes nodes out of the list being walked.
void CSceneMgr::RemoveDeadObjects() {
  std::vector<CSceneObject*> dead;
  for (POSITION pos = m_Objects.GetHeadPosition(); pos;) {
    CSceneObject* pObject = static_cast<CSceneObject*>(m_Objects.GetNext(pos));
    if (pObject->m_dwFlags & QOR_OBJ_REMOVE) dead.push_back(pObject);
  }
  for (CSceneObject* pObject : dead) RemoveObject(pObject);
}

void CSceneMgr::FreeAll() {
  // The main plane's grid objects go first: they are registered but never listed.
  CWorld* pWorld = m_pOwner ? m_pOwner->m_pWorld : nullptr;
  if (pWorld && pWorld->GetMainPlane()) pWorld->GetMainPlane()->ClearObjects();
  // Taken from the head one at a time: a last call may still insert objects, and they go too.
  while (!m_Objects.IsEmpty()) {
    CSceneObject* pObject = static_cast<CSceneObject*>(m_Objects.GetHead());
    if ((pObject->m_dwFlags & QOR_OBJ_LASTCALL) && pObject->GetLogic() && pObject->GetLogic()->IsValid()) {
      pObject->GetLogic()->m_dwState = LOGIC_STATE_REMOVED;
      pObject->Tick();
    }
    if (pObject->m_posList) m_Objects.RemoveAt(pObject->m_posList);
    pObject->m_posList = nullptr;
    delete pObject;
  }
  m_Objects.RemoveAll();
  // The loop above takes objects from the list only, so the maps are emptied here in one go,
  // together with the cursor and the work lists.
  m_Listed.RemoveAll();
  m_Registered.RemoveAll();
  m_posCursor = nullptr;
  m_RemoveList.clear();
  m_ResortList.clear();
}

void CSceneMgr::DrawAll(CDisplayBuffer* pTarget) {
  for (POSITION pos = m_Objects.GetHeadPosition(); pos;)
    static_cast<CSceneObject*>(m_Objects.GetNext(pos))->Draw(pTarget);
}

void CSceneMgr::SaveDirtyAll(CDisplayBuffer* pFirst, CDisplayBuffer* pSecond) {
  for (POSITION pos = m_Objects.GetHeadPosition(); pos;)
    static_cast<CSceneObject*>(m_Objects.GetNext(pos))->SaveDirty(pFirst, pSecond);
}

// Two full passes: no object's SaveDirty runs until CopyDirty has run for the whole list.
// AddDirtyAll keeps the same order.
void CSceneMgr::CopyDirtyAll(CDisplayBuffer* pFront, CDisplayBuffer* pBack, CDisplayBuffer* pBackground) {
  for (POSITION pos = m_Objects.GetHeadPosition(); pos;)
    static_cast<CSceneObject*>(m_Objects.GetNext(pos))->CopyDirty(pFront, pBack, 0);
  SaveDirtyAll(pBack, pBackground);
}

void CSceneMgr::AddDirtyAll(CDisplayMgr* pList, CDisplayBuffer* pBack, CDisplayBuffer* pBackground) {
  for (POSITION pos = m_Objects.GetHeadPosition(); pos;)
    static_cast<CSceneObject*>(m_Objects.GetNext(pos))->AddDirty(pBack, pList);
  SaveDirtyAll(pBack, pBackground);
}

void CSceneMgr::ForgetDirty() {
  // Only the state is reset to not drawn; the old position and rectangle stay in the record.
  for (POSITION pos = m_Objects.GetHeadPosition(); pos;)
    static_cast<CSceneObject*>(m_Objects.GetNext(pos))->m_PrevDrawn.nState = -1;
}

void CSceneMgr::Collide() {
  for (POSITION posA = m_Objects.GetHeadPosition(); posA;) {
    CSceneObject* pA = static_cast<CSceneObject*>(m_Objects.GetNext(posA));
    if (pA->m_dwFlags & QOR_OBJ_NOCOLLIDE) continue;
    // Starting behind A visits each pair once and never pairs an object with itself. The two turns
    // below then try both role orders.
    for (POSITION posB = posA; posB;) {
      CSceneObject* pB = static_cast<CSceneObject*>(m_Objects.GetNext(posB));
      if (pB->m_dwFlags & QOR_OBJ_NOCOLLIDE) continue;
      // Objects meet only when both carry QOR_OBJ_WORLD or neither does.
      if (((pA->m_dwFlags ^ pB->m_dwFlags) & QOR_OBJ_WORLD) != 0) continue;
      for (int nTurn = 0; nTurn < 2; ++nTurn) {
        CSceneObject* pP = nTurn == 0 ? pA : pB;
        CSceneObject* pQ = nTurn == 0 ? pB : pA;
        if ((pP->m_dwFlags & QOR_OBJ_NOT_FIRST) || (pQ->m_dwFlags & QOR_OBJ_NOT_SECOND)) continue;
        // P is hurt when its hurt-by mask names one of Q's type bits, and Q is touched when its
        // touch mask names one of P's. With type bits 1 on P and touch mask 3 on Q, 1 & 3 is
        // non-zero, so Q's touch logic runs if the boxes overlap.
        const DWORD dwHurt = pP->m_dwHurtByMask & pQ->m_dwTypeBits;
        const DWORD dwTouch = pP->m_dwTypeBits & pQ->m_dwTouchMask;
        if (!(dwHurt || dwTouch) || !CSceneObject::BoxesOverlap(pP, pQ)) continue;
        CSceneObject::SLOT& touch = pQ->m_Slots[SCENE_SLOT_TOUCH - 1];
        if (dwTouch && touch.pLogic && touch.pLogic->m_pfnTick) {
          // The partner is stored before the call, because the tick function receives only Q and
          // has to read the other object from the slot.
          touch.pOther = pP;
          touch.pLogic->m_pfnTick(pQ);
        }
        if (dwHurt) pP->Hit(pQ);
      }
    }
  }
}
