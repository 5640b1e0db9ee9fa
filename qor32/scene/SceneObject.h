#pragma once

#include "classlib/afx.h"
#include "scene/Logic.h"
#include "scene/SimpleObject.h"

class CDisplayBuffer;
class CDisplayMgr;
class CObjectStream;

// Prototype flags that place an object in an object grid.
#define LOGIC_PROTO_GRID2 0x1u
#define LOGIC_PROTO_GRID3 0x2u

// The extra logic slots.
#define SCENE_SLOT_HIT 1
#define SCENE_SLOT_TOUCH 2
#define SCENE_SLOT_SPARE 3  // kept, never called

// The object's place in an object grid.
struct QORGRIDRECORD {
  void* pNext;
  void* pPrev;
  DWORD dwWord;
  void* pCell;
  int nX, nY;  // at Init
  class CSceneObject* pObject;
};

// A display object the scene ticks and draws: its own logic, three extra logic slots, collision
// data and bookkeeping. Its instance number is unique for the life of the program.
class CSceneObject : public CSimpleObject {
public:
  CSceneObject(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags);
  ~CSceneObject() override;

  bool IsValid() override;
  using CSimpleObject::Init;
  // 1, or 0 for a null prototype or when the logic cannot be made from it.
  virtual int Init(int nX, int nY, int nZ, CLogic* pPrototype);
  virtual int Draw(CDisplayBuffer* pTarget) = 0;
  virtual void SaveDirty(CDisplayBuffer* pFirst, CDisplayBuffer* pSecond) = 0;
  virtual void CopyDirty(CDisplayBuffer* pFirst, CDisplayBuffer* pSecond, DWORD dwFlags) = 0;
  virtual void AddDirty(CDisplayBuffer* pBuffer, CDisplayMgr* pList) = 0;
  // Save and load messages (3 prepare, 4 write, 7 read, 8 fix up); non-zero on success.
  virtual int OnMessage(CObjectStream* pStream, DWORD dwMessage, DWORD dwA, DWORD dwB);

  // Slot 1 to 3: a logic made from the prototype's function with flags 0. 0 for a bad slot or
  // prototype; the ByName form looks the prototype up in the logic registry.
  int SetSlotLogic(int nSlot, CLogic* pPrototype);
  int SetSlotLogicByName(int nSlot, LPCSTR pszName);
  CLogic* GetSlotLogic(int nSlot) const;
  // A hit from the other object: hit points down by its damage (state 28 when they run out), or
  // the hit logic in slot 1.
  void Hit(CSceneObject* pOther);
  // Calls the logic's tick once, when it has one.
  int Tick();
  CLogic* GetLogic() const { return m_pLogic; }
  DWORD GetInstance() const { return m_dwInstance; }
  static bool BoxesOverlap(const CSceneObject* pP, const CSceneObject* pQ);

  struct SLOT {
    CLogic* pLogic;  // owned
    CSceneObject* pOther;
  };

  CLogic* m_pLogic;  // owned
  SLOT m_Slots[3];
  CSceneObject* m_pLinked;
  QORGRIDRECORD m_Grid;
  QORDRAWN m_PrevDrawn;
  CString m_sName;
  DWORD m_dwClearedWord1;  // cleared at Init
  DWORD m_dwKeptWord1;
  DWORD m_dwTypeBits;
  DWORD m_dwHurtByMask;
  DWORD m_dwTouchMask;
  DWORD m_dwClearedWord2;  // cleared at Init
  int m_nTen1;             // 10 after Init
  int m_nTen2;             // 10 after Init
  DWORD m_dwKeptWord2;
  int m_nStartX;
  int m_nStartY;
  int m_nStartZ;
  DWORD m_dwKeptWord3;
  int m_nDamageWords[3];  // cleared at Init
  int m_nDamage;          // dealt to what this object hits
  int m_nDamageWord;
  int m_nHitPoints;
  int m_nDamageTail[2];
  RECT m_rcBox[3];  // relative to the position; left QOR_UNSET = none. Box 2 hits, box 3 is hit.
  int m_nExtraWords[8];  // the first two and the last cleared at Init
  DWORD m_dwLinkedInstance;
  DWORD m_dwInstance;

  static DWORD s_dwNextInstance;
};
