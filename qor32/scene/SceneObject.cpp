/*
 * Gives every scene object a CLogic of its own and passes ticks, hits and saved-game messages on
 * to the code that handles them. The constructor allocates the main logic, and Init hands it the
 * prototype's tick function and flags; the prototype pointer itself is not kept. Init also empties
 * the extra slots and the collision masks and boxes, so these have to be set after it.
 */
#include "scene/SceneObject.h"

#include <new>

#include "app/QorEngine.h"
#include "scene/ListOps.h"
#include "scene/LogicMap.h"
#include "scene/ObjectSave.h"

// Each constructor call takes the next number, whether or not Init later succeeds.
DWORD CSceneObject::s_dwNextInstance = 1;

// The logic is allocated without exceptions, so m_pLogic may be null. IsValid, Init, Hit and Tick
// test for that.
CSceneObject::CSceneObject(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CSimpleObject(pOwner, dwId, dwFlags),
      m_pLogic(new (std::nothrow) CLogic(pOwner, dwId, 0)),
      m_Slots{},
      m_pLinked(nullptr),
      m_Grid{},
      m_PrevDrawn{},
      m_dwClearedWord1(0),
      m_dwKeptWord1(0),
      m_dwTypeBits(0),
      m_dwHurtByMask(0),
      m_dwTouchMask(0),
      m_dwClearedWord2(0),
      m_nTen1(0),
      m_nTen2(0),
      m_dwKeptWord2(0),
      m_nStartX(0),
      m_nStartY(0),
      m_nStartZ(0),
      m_dwKeptWord3(0),
      m_nDamageWords{},
      m_nDamage(0),
      m_nDamageWord(0),
      m_nHitPoints(0),
      m_nDamageTail{},
      m_rcBox{},
      m_nExtraWords{},
      m_dwLinkedInstance(0),
      m_dwInstance(s_dwNextInstance++) {
  ClearDrawn(&m_PrevDrawn);
  for (RECT& rc : m_rcBox) rc = RECT{QOR_UNSET, 0, 0, 0};
}

CSceneObject::~CSceneObject() {
  // An object deleted while an object grid still holds it must not leave its record in the cell.
  if (m_Grid.pCell) {
    // The first two fields of the grid record, pNext and pPrev, serve as the list node, so they
    // must stay at its front.
    ListRemove(static_cast<QORLISTHEAD*>(m_Grid.pCell), reinterpret_cast<QORLISTNODE*>(&m_Grid));
    m_Grid.pCell = nullptr;
  }
  for (SLOT& slot : m_Slots) {
    delete slot.pLogic;
    slot.pLogic = nullptr;
  }
  delete m_pLogic;
  m_pLogic = nullptr;
}

bool CSceneObject::IsValid() { return CSimpleObject::IsValid() && m_pLogic && m_pLogic->IsValid(); }

int CSceneObject::Init(int nX, int nY, int nZ, CLogic* pPrototype) {
  if (!pPrototype || !m_pLogic) return 0;
  CSimpleObject::Init(nX, nY);
  m_nZ = nZ;
  m_nStartX = nX;
  m_nStartY = nY;
  m_nStartZ = nZ;
  m_nTen1 = m_nTen2 = 10;
  m_dwClearedWord1 = 0;
  m_dwClearedWord2 = 0;
  for (int& n : m_nDamageWords) n = 0;
  m_nDamage = m_nDamageWord = m_nHitPoints = 0;
  for (int& n : m_nDamageTail) n = 0;
  m_nExtraWords[0] = m_nExtraWords[1] = m_nExtraWords[7] = 0;
  // A failure here returns 0 with the position already changed and the old slots still in place.
  if (!m_pLogic->Init(pPrototype->m_pfnTick, pPrototype->m_dwFlags)) return 0;
  for (SLOT& slot : m_Slots) {
    delete slot.pLogic;
    slot = SLOT{nullptr, nullptr};
  }
  m_dwHurtByMask = 0;
  m_dwTouchMask = 0;
  for (RECT& rc : m_rcBox) rc = RECT{QOR_UNSET, 0, 0, 0};
  m_Grid.nX = nX;
  m_Grid.nY = nY;
  m_Grid.pObject = this;
  // A prototype with both grid flags counts as GRID2.
  if (pPrototype->m_dwFlags & LOGIC_PROTO_GRID2)
    m_dwFlags |= QOR_OBJ_GRID2;
  else if (pPrototype->m_dwFlags & LOGIC_PROTO_GRID3)
    m_dwFlags |= QOR_OBJ_GRID3;
  return 1;
}

int CSceneObject::OnMessage(CObjectStream* pStream, DWORD dwMessage, DWORD dwA, DWORD dwB) {
  return SceneObjectMessage(this, pStream, dwMessage, dwA, dwB);
}

CLogic* CSceneObject::GetSlotLogic(int nSlot) const {
  return nSlot >= 1 && nSlot <= 3 ? m_Slots[nSlot - 1].pLogic : nullptr;
}

int CSceneObject::SetSlotLogic(int nSlot, CLogic* pPrototype) {
  if (nSlot < 1 || nSlot > 3 || !pPrototype) return 0;
  SLOT& slot = m_Slots[nSlot - 1];
  // An existing slot logic is emptied and reused, so a pointer obtained from GetSlotLogic stays
  // valid when the slot is set again.
  if (slot.pLogic)
    slot.pLogic->Free();
  else
    slot.pLogic = new (std::nothrow) CLogic(m_pOwner, m_dwId, 0);
  if (!slot.pLogic) return 0;
  return slot.pLogic->Init(pPrototype->m_pfnTick, 0) ? 1 : 0;
}

int CSceneObject::SetSlotLogicByName(int nSlot, LPCSTR pszName) {
  CLogic* pPrototype = m_pOwner && m_pOwner->m_pLogicMap ? m_pOwner->m_pLogicMap->Lookup(pszName) : nullptr;
  return pPrototype ? SetSlotLogic(nSlot, pPrototype) : 0;
}

void CSceneObject::Hit(CSceneObject* pOther) {
  if (!pOther) return;
  if (m_dwFlags & QOR_OBJ_HITPOINTS) {
    // With 10 hit points and a damage of 4, three hits give 6, 2 and -2, and the third sets the
    // killed state; exactly 0 kills too. Nothing is deleted here, and the hit logic in slot 1 is
    // not called in this mode.
    m_nHitPoints -= pOther->m_nDamage;
    if (m_nHitPoints <= 0 && m_pLogic) m_pLogic->m_dwState = LOGIC_STATE_KILLED;
    return;
  }
  SLOT& slot = m_Slots[SCENE_SLOT_HIT - 1];
  if (slot.pLogic && slot.pLogic->m_pfnTick) {
    slot.pOther = pOther;
    slot.pLogic->m_pfnTick(this);
  }
}

int CSceneObject::Tick() { return m_pLogic && m_pLogic->m_pfnTick ? m_pLogic->m_pfnTick(this) : 0; }

bool CSceneObject::BoxesOverlap(const CSceneObject* pP, const CSceneObject* pQ) {
  const RECT& p = pP->m_rcBox[1];
  const RECT& q = pQ->m_rcBox[2];
  if (p.left == QOR_UNSET || q.left == QOR_UNSET) return false;
  // 64 bits: positions and box edges are free values of the logics.
  const long long px = pP->m_nX, py = pP->m_nY, qx = pQ->m_nX, qy = pQ->m_nY;
  // Edges are inclusive, so boxes that share one coordinate overlap. With edges -8 and 8, P at x
  // 100 reaches 108 and Q at x 116 starts at 108, which counts; at 117 it does not.
  return p.left + px <= q.right + qx && p.right + px >= q.left + qx && p.top + py <= q.bottom + qy &&
         p.bottom + py >= q.top + qy;
}
