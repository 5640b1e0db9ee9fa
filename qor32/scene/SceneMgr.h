#pragma once

#include <vector>

#include "app/QorObject.h"
#include "classlib/afx.h"
#include "scene/Logic.h"

class CAniObject;
class CDisplayBuffer;
class CDisplayMgr;
class CParentObject;
class CSceneObject;

#define QOR_TYPE_SCENEMGR 16u

// Engine start flag: the logic delays count at most 100 ms of a frame.
#define QOR_CLAMP_DELAYS 0x1000u

// Scene clock: multimedia-timer time of the last clock-advancing update and the time since the one before.
extern DWORD g_dwSceneTime;
extern DWORD g_dwSceneFrameTime;

// The scene: display objects in ascending layer order (equal layers in order of insertion),
// ticked and drawn each frame. Objects never delete one another during a frame: they set the
// remove flag, and the scene deletes them at the end of its update.
class CSceneMgr : public CQorObject {
public:
  explicit CSceneMgr(CQorEngine* pOwner, DWORD dwId = 0, DWORD dwFlags = 0);
  ~CSceneMgr() override;

  bool Init() override;
  void Free() override;
  DWORD GetTypeId() override;

  // Once per frame: the clock (when bAdvanceClock), the ticks, then removals and re-sorts.
  virtual void Update(int nAdvanceClock);
  virtual void DrawAll(CDisplayBuffer* pTarget);
  virtual void SaveDirtyAll(CDisplayBuffer* pFirst, CDisplayBuffer* pSecond);
  virtual void CopyDirtyAll(CDisplayBuffer* pFront, CDisplayBuffer* pBack, CDisplayBuffer* pBackground);
  virtual void AddDirtyAll(CDisplayMgr* pList, CDisplayBuffer* pBack, CDisplayBuffer* pBackground);
  virtual void ForgetDirty();
  virtual void FreeAll();
  virtual void Collide();

  // Null when the logic is not registered or the object cannot start.
  CAniObject* CreateObject(DWORD dwId, int nX, int nY, int nZ, LPCSTR pszLogic, DWORD dwFlags);
  CAniObject* CreateObject(DWORD dwId, int nX, int nY, int nZ, CLogic* pPrototype, DWORD dwFlags);
  CParentObject* CreateParentObject(DWORD dwId, int nX, int nY, int nZ, LPCSTR pszLogic, DWORD dwFlags);
  CParentObject* CreateParentObject(DWORD dwId, int nX, int nY, int nZ, CLogic* pPrototype, DWORD dwFlags);
  // 1, or 0 for null or an object that is already listed.
  int AddObject(CSceneObject* pObject);
  void InsertObject(CSceneObject* pObject, bool bRegister);
  void Register(CSceneObject* pObject);
  int PurgeUnlisted();
  bool IsListed(DWORD dwInstance) const;
  CAniObject* FindObjectById(DWORD dwId) const;
  CAniObject* FindObjectByInstance(DWORD dwInstance) const;
  CSceneObject* FindRegistered(DWORD dwInstance) const;
  // Listed animated and parent objects, with the manager's cursor.
  CAniObject* GetFirstObject();
  CAniObject* GetNextObject();
  void RemoveDeadObjects();
  int GetObjectCount() const { return m_Objects.GetCount(); }

  CPtrList m_Objects;     // CSceneObject*, owned
  CMapPtrToPtr m_Listed;  // instance number -> object
  CMapPtrToPtr m_Registered;
  POSITION m_posCursor;
  std::vector<CSceneObject*> m_RemoveList;
  std::vector<CSceneObject*> m_ResortList;

private:
  template <class T>
  T* MakeObject(DWORD dwId, int nX, int nY, int nZ, CLogic* pPrototype, DWORD dwFlags);
  CLogic* FindLogic(LPCSTR pszLogic) const;
  // The end-of-frame removal of one object: its last call when flagged, then out of the scene.
  void RemoveObject(CSceneObject* pObject);
  void Unlist(CSceneObject* pObject);
};
