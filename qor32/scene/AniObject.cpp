/*
 * Keeps a display object's image frame, sound and animation, and works out which screen areas its
 * drawing has touched. Names are looked up in the owner's managers, and a missing owner or manager
 * counts as a name not found. SaveDirty must run before Draw: it sets the last drawn rectangle
 * aside, and CopyDirty and AddDirty then treat the old and new rectangles together. A rectangle
 * counts only while its nState is 0.
 */
#include "scene/AniObject.h"

#include <algorithm>

#include "app/AniMap.h"
#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "scene/ObjectSave.h"
#include "scene/SceneMgr.h"

namespace {

// The edges are inclusive, so a rectangle ending at 10 meets one starting at 10 but not one
// starting at 11.
bool Intersect(const RECT& a, const RECT& b) {
  return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

// Copies an inclusive rectangle of the second buffer onto the first, when both have surfaces.
void CopyRect(CDisplayBuffer* pFirst, CDisplayBuffer* pSecond, const RECT& rc) {
  CDirSurf* pDest = pFirst ? pFirst->GetSurface() : nullptr;
  CDirSurf* pSrc = pSecond ? pSecond->GetSurface() : nullptr;
  // A negative corner would turn into a huge DWORD in the BltFast call.
  if (!pDest || !pSrc || rc.left < 0 || rc.top < 0) return;
  // DirectDraw leaves out the right and bottom edges, so 10 to 19 becomes 10 to 20 for ten pixels.
  RECT rcSrc = {rc.left, rc.top, rc.right + 1, rc.bottom + 1};
  pDest->BltFast(DWORD(rc.left), DWORD(rc.top), pSrc, &rcSrc, DDBLTFAST_WAIT);
}

void AddRect(CDisplayMgr* pList, CDisplayBuffer* pBuffer, const RECT& rc) {
  if (!pList) return;
  pList->AddDirtyRect(pBuffer, POINT{rc.left, rc.top}, SIZE{rc.right - rc.left + 1, rc.bottom - rc.top + 1});
}

RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

}  // namespace

CAniObject::CAniObject(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CSceneObject(pOwner, dwId, dwFlags),
      m_nWordBeforeFrame(-1),
      m_nFrame(-1),
      m_pImageSet(nullptr),
      m_pFrame(nullptr),
      m_pSoundEntry(nullptr),
      m_Player(pOwner, 0, 0) {}

CAniObject::~CAniObject() = default;

DWORD CAniObject::GetTypeId() { return QOR_TYPE_ANIOBJECT; }

int CAniObject::Init(int nX, int nY, int nZ, CLogic* pPrototype) {
  // The constructor leaves the player without an object, and without one Step changes no image or
  // position and plays no sound.
  m_Player.Attach(this);
  m_pSoundEntry = nullptr;
  return CSceneObject::Init(nX, nY, nZ, pPrototype);
}

int CAniObject::Draw(CDisplayBuffer* pTarget) {
  if (!m_pFrame) {
    m_Drawn.nState = -1;
    return -1;
  }
  return m_pFrame->Draw(this, pTarget);
}

void CAniObject::SaveDirty(CDisplayBuffer* pFirst, CDisplayBuffer* pSecond) {
  // Copied before the state is reset below; otherwise CopyDirty and AddDirty would lose the area
  // the object is leaving.
  m_PrevDrawn = m_Drawn;
  if (m_Drawn.nState != 0) return;
  CopyRect(pFirst, pSecond, m_Drawn.rc);
  m_Drawn.nState = -1;
}

void CAniObject::CopyDirty(CDisplayBuffer* pFirst, CDisplayBuffer* pSecond, DWORD) {
  const bool bNow = m_Drawn.nState == 0, bBefore = m_PrevDrawn.nState == 0;
  if (bNow && bBefore) {
    // Overlapping areas go out as one bounding rectangle, so no pixel is copied twice; separate
    // ones stay apart, so the space between them is not copied.
    if (Intersect(m_Drawn.rc, m_PrevDrawn.rc)) {
      CopyRect(pFirst, pSecond, Union(m_Drawn.rc, m_PrevDrawn.rc));
    } else {
      CopyRect(pFirst, pSecond, m_Drawn.rc);
      CopyRect(pFirst, pSecond, m_PrevDrawn.rc);
    }
  } else if (bNow) {
    CopyRect(pFirst, pSecond, m_Drawn.rc);
  } else if (bBefore) {
    CopyRect(pFirst, pSecond, m_PrevDrawn.rc);
  }
}

void CAniObject::AddDirty(CDisplayBuffer* pBuffer, CDisplayMgr* pList) {
  const bool bNow = m_Drawn.nState == 0, bBefore = m_PrevDrawn.nState == 0;
  if (bNow && bBefore) {
    if (Intersect(m_Drawn.rc, m_PrevDrawn.rc)) {
      AddRect(pList, pBuffer, Union(m_Drawn.rc, m_PrevDrawn.rc));
    } else {
      AddRect(pList, pBuffer, m_Drawn.rc);
      AddRect(pList, pBuffer, m_PrevDrawn.rc);
    }
  } else if (bNow) {
    AddRect(pList, pBuffer, m_Drawn.rc);
  } else if (bBefore) {
    AddRect(pList, pBuffer, m_PrevDrawn.rc);
  }
}

int CAniObject::OnMessage(CObjectStream* pStream, DWORD dwMessage, DWORD dwA, DWORD dwB) {
  return AniObjectMessage(this, pStream, dwMessage, dwA, dwB);
}

void CAniObject::SetImage(LPCSTR pszSet) {
  CImageSet* pSet = m_pOwner && m_pOwner->m_pImageSetMgr ? m_pOwner->m_pImageSetMgr->FindSet(pszSet) : nullptr;
  if (!pSet) {
    // With a null set the player's image operations do nothing, so the old frame stays until a set
    // is assigned.
    m_pImageSet = nullptr;
    return;
  }
  SetImageSetFrame(pSet, pSet->GetLowest());
}

void CAniObject::SetImageFrame(LPCSTR pszSet, int nFrame) {
  CImageSet* pSet = m_pOwner && m_pOwner->m_pImageSetMgr ? m_pOwner->m_pImageSetMgr->FindSet(pszSet) : nullptr;
  if (!pSet) {
    m_pImageSet = nullptr;
    return;
  }
  SetImageSetFrame(pSet, nFrame);
}

void CAniObject::SetImageSetFrame(CImageSet* pSet, int nFrame) {
  if (!pSet) return;
  m_pImageSet = pSet;
  m_nFrame = nFrame;
  // The result may be null for a number outside the set; m_nFrame keeps the number all the same,
  // and Draw then returns -1.
  m_pFrame = pSet->GetFrame(nFrame);
}

int CAniObject::SetAnimation(LPCSTR pszName, int nStep) {
  CAnimation* pAnimation = nullptr;
  if (!pszName || !m_pOwner || !m_pOwner->m_pAniMap || !m_pOwner->m_pAniMap->Lookup(pszName, pAnimation) || !pAnimation)
    return 0;
  m_Player.Start(pAnimation);
  // Start has cleared the wait, so this step runs the first record at once, whatever time is
  // passed.
  if (nStep) m_Player.Step(g_dwSceneFrameTime);
  return 1;
}

int CAniObject::SetSound(LPCSTR pszName) {
  CSoundEntry* pEntry = nullptr;
  if (!pszName || !m_pOwner || !m_pOwner->m_pSoundSetMgr || !m_pOwner->m_pSoundSetMgr->Lookup(pszName, pEntry) || !pEntry)
    return 0;
  m_pSoundEntry = pEntry;
  return 1;
}

CImageFrame* CAniObject::GetFrame() const {
  if (!m_pImageSet || m_nFrame == -1) return nullptr;
  return m_pImageSet->GetFrame(m_nFrame);
}
