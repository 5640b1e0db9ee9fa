#pragma once

#include "scene/AniPlayer.h"
#include "scene/SceneObject.h"

class CImageFrame;
class CImageSet;
class CSoundEntry;

#define QOR_TYPE_ANIOBJECT 5u

// The display object the game makes by logic name: an image set and frame, a sound and an
// animation player on top of the scene object.
class CAniObject : public CSceneObject {
public:
  CAniObject(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags);
  ~CAniObject() override;

  DWORD GetTypeId() override;
  using CSceneObject::Init;
  int Init(int nX, int nY, int nZ, CLogic* pPrototype) override;
  int Draw(CDisplayBuffer* pTarget) override;
  void SaveDirty(CDisplayBuffer* pFirst, CDisplayBuffer* pSecond) override;
  void CopyDirty(CDisplayBuffer* pFirst, CDisplayBuffer* pSecond, DWORD dwFlags) override;
  void AddDirty(CDisplayBuffer* pBuffer, CDisplayMgr* pList) override;
  int OnMessage(CObjectStream* pStream, DWORD dwMessage, DWORD dwA, DWORD dwB) override;

  // A set not found makes the set null but leaves the frame on screen (GetFrame then gives null).
  void SetImage(LPCSTR pszSet);
  void SetImageFrame(LPCSTR pszSet, int nFrame);
  // A null set changes nothing.
  void SetImageSetFrame(CImageSet* pSet, int nFrame);
  // 1, or 0 when no animation or sound of that name exists.
  int SetAnimation(LPCSTR pszName, int nStep);
  int SetSound(LPCSTR pszName);
  CImageFrame* GetFrame() const;

  int m_nWordBeforeFrame;
  int m_nFrame;  // -1 = none
  CImageSet* m_pImageSet;
  CImageFrame* m_pFrame;  // what is drawn; null outside the set's first..last
  CSoundEntry* m_pSoundEntry;
  CAniPlayer m_Player;
};
