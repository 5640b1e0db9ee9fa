#pragma once

#include "scene/AniObject.h"

#define QOR_TYPE_PARENTOBJECT 27u

// A display object with children of its own: they are not in the scene list, the parent's
// logic ticks them and the parent draws them.
class CParentObject : public CAniObject {
public:
  CParentObject(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags);
  ~CParentObject() override;

  bool IsValid() override;
  DWORD GetTypeId() override;
  using CAniObject::Init;
  // Deletes the children first.
  int Init(int nX, int nY, int nZ, CLogic* pPrototype) override;
  int Draw(CDisplayBuffer* pTarget) override;
  void SaveDirty(CDisplayBuffer* pFirst, CDisplayBuffer* pSecond) override;
  void CopyDirty(CDisplayBuffer* pFirst, CDisplayBuffer* pSecond, DWORD dwFlags) override;
  void AddDirty(CDisplayBuffer* pBuffer, CDisplayMgr* pList) override;

  // Null when the logic is not registered or the child cannot start; with flag 0x200000 the
  // child's tick runs once at once.
  CAniObject* CreateChild(DWORD dwId, int nX, int nY, int nZ, LPCSTR pszLogic, DWORD dwFlags);
  void DeleteChildren();
  // Every child's tick once, in list order, without delay or frame-skip tests; returns the count.
  int TickChildren();

  CPtrList m_Children;  // CAniObject*, owned
  void* m_pExtra;
};
