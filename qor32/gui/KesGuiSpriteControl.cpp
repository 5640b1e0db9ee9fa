/*
 * Gives push buttons, a toggle and a slider a look taken from an image set. InitWithSet sizes the
 * hit area from the set's lowest frame, passes it to the base Init and stores engine and set last;
 * Draw does nothing while either is null. Push button and toggle send their picked frame to the
 * timed sprite list, the sprite button swaps the frame of a scene object, and the slider does
 * either, by its direct-drawing flag. Scene objects are remembered by instance number and looked
 * up before use, so Term must run while the engine pointer is still set.
 */
#include <algorithm>

#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "gui/KesGuiControl.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "libs/DSndMgr/DSound.h"
#include "libs/DSndMgr/SoundEntry.h"
#include "scene/AniObject.h"
#include "scene/LogicMap.h"
#include "scene/SceneMgr.h"
#include "scene/SimpleObject.h"
#include "scene/TimedSpriteList.h"

namespace {

// Null covers a missing engine, manager or name as well as whatever the lookup itself fails to
// find, so the InitWithSetName callers need a single test.
CImageSet* FindSetByName(CQorEngine* pEngine, LPCSTR pszSet) {
  if (!pEngine || !pEngine->m_pImageSetMgr || !pszSet) return nullptr;
  return pEngine->m_pImageSetMgr->FindSet(pszSet);
}

// Asks the set for its lowest index instead of assuming one, so numbering may start anywhere. The
// result can be null, and each caller checks it before measuring.
CImageFrame* LowestFrame(CImageSet* pSet) { return pSet ? pSet->GetFrame(pSet->GetLowest()) : nullptr; }

// The rectangle of a sprite control: the frame's size centred on the point.
void CentredRect(const CImageFrame* pFrame, int x, int y, int* pLeft, int* pTop, int* pRight, int* pBottom) {
  // The frame must not be null. Right and bottom are inclusive, hence the - 1 below: width 5 at x
  // 10 gives 8 to 12, while width 4 gives 8 to 11, the spare pixel falling left of the centre.
  const int w = pFrame->GetWidth();
  const int h = pFrame->GetHeight();
  *pLeft = x - w / 2;
  *pTop = y - h / 2;
  *pRight = *pLeft + w - 1;
  *pBottom = *pTop + h - 1;
}

// Frame 2 when pressed or on (any blink stops), else hovered 4, else the blink phase; disabled 3.
int PickSpriteFrame(CKesGuiControl* pControl, bool bPressedOrOn) {
  int nFrame = KESGUI_FRAME_NORMAL;
  if (bPressedOrOn) {
    nFrame = KESGUI_FRAME_PRESSED;
    // Clearing the time left ends the blink for good, so releasing the control does not resume it.
    // The phase bit goes too, so a later blink does not start from a stale phase.
    pControl->m_dwBlinkLeft = 0;
    pControl->m_dwFlags &= ~KESGUI_BLINK_PHASE;
  } else if (pControl->m_dwFlags & KESGUI_HOVERED) {
    nFrame = KESGUI_FRAME_HOVERED;
  } else if (pControl->m_dwBlinkLeft && pControl->m_dwBlinkHalfPeriod) {
    // The two blink phases borrow the hovered and normal pictures; no separate blink frame is
    // needed in the set.
    nFrame = (pControl->m_dwFlags & KESGUI_BLINK_PHASE) ? KESGUI_FRAME_HOVERED : KESGUI_FRAME_NORMAL;
  }
  // Tested last so that it overrides every choice above. A control that is both pressed and
  // disabled shows the disabled frame, but its blink has still been cancelled.
  if (pControl->m_dwFlags & KESGUI_DISABLED) nFrame = KESGUI_FRAME_DISABLED;
  return nFrame;
}

// The engine must not be null here; both Draw methods and the slider check it first. Without a
// timed list the sprite is silently skipped.
void AddToTimedList(CQorEngine* pEngine, int x, int y, CImageSet* pSet, int nFrame) {
  if (pEngine->m_pTimedSpriteList) pEngine->m_pTimedSpriteList->AddSetFrame(x, y, pSet, nFrame, 0);
}

// Plays the sprite controls' click entry; silent when the sound-set manager has none.
bool PlaySpriteClick(CQorEngine* pEngine) {
  // False means only that the control has no engine. A muted manager, an unknown entry or an entry
  // without sound data all report true, as does a click that was really played.
  if (!pEngine) return false;
  CSoundSetMgr* pSounds = pEngine->m_pSoundSetMgr;
  if (!pSounds || pSounds->m_bNoSound) return true;
  CSoundEntry* pEntry = nullptr;
  if (!pSounds->Lookup(KESGUI_CLICK_SOUND, pEntry) || !pEntry || !pEntry->m_pSound) return true;
  if (g_bSoundEnabled) pEntry->m_pSound->PlayCopy(g_nMasterVolume, 0, 0, false);
  return true;
}

// Instance 0 stands for no object. Looking the number up each time, instead of keeping a pointer,
// lets a control notice that the scene has dropped its object in the meantime.
CAniObject* FindSceneObject(CQorEngine* pEngine, DWORD dwInstance) {
  if (!pEngine || !pEngine->m_pSceneMgr || dwInstance == 0) return nullptr;
  return pEngine->m_pSceneMgr->FindObjectByInstance(dwInstance);
}

// Only sets the removal flag; the object is not deleted here. An object that is already gone, or a
// control that never had one, is ignored.
void RemoveSceneObject(CQorEngine* pEngine, DWORD dwInstance) {
  if (CAniObject* pObject = FindSceneObject(pEngine, dwInstance)) pObject->m_dwFlags |= QOR_OBJ_REMOVE;
}

// Leaves the object untouched: the picture is chosen in CKesGuiSpriteButton::Draw. It exists
// because the object is created under a logic id, which has to be registered in the map.
int SpriteButtonLogic(CSceneObject*) { return 1; }

}  // namespace

CKesGuiSpritePushButton::CKesGuiSpritePushButton() {
  m_pEngine = nullptr;
  m_pImageSet = nullptr;
}

CKesGuiSpritePushButton::~CKesGuiSpritePushButton() { CKesGuiSpritePushButton::Term(); }

void CKesGuiSpritePushButton::Term() { CKesGuiPushButton::Term(); }

void CKesGuiSpritePushButton::Reset() {
  CKesGuiPushButton::Reset();
  m_pEngine = nullptr;
  m_pImageSet = nullptr;
}

// Resolves the name before touching the control, so an unknown set name leaves it as it was.
bool CKesGuiSpritePushButton::InitWithSetName(int nId, int x, int y, DWORD dwCommand, CQorEngine* pEngine,
                                              LPCSTR pszSet, DWORD dwClickSound, DWORD dwFlags) {
  CImageSet* pSet = FindSetByName(pEngine, pszSet);
  if (!pSet) return false;
  return InitWithSet(nId, x, y, dwCommand, pEngine, pSet, dwClickSound, dwFlags);
}

bool CKesGuiSpritePushButton::InitWithSet(int nId, int x, int y, DWORD dwCommand, CQorEngine* pEngine,
                                          CImageSet* pSet, DWORD dwClickSound, DWORD dwFlags) {
  // The set's lowest frame gives the size: without one there is no rectangle to hit.
  CImageFrame* pFrame = LowestFrame(pSet);
  if (!pFrame) return false;
  int l, t, r, b;
  CentredRect(pFrame, x, y, &l, &t, &r, &b);
  if (!Init(nId, l, t, r, b, dwCommand, dwClickSound, dwFlags)) return false;
  // Stored only after Init has accepted the control. On a fresh control a failed attempt therefore
  // leaves both null and Draw adds nothing.
  m_pEngine = pEngine;
  m_pImageSet = pSet;
  return true;
}

int CKesGuiSpritePushButton::PickFrame() { return PickSpriteFrame(this, m_dwPressed != 0); }

bool CKesGuiSpritePushButton::Draw() {
  if (!m_pEngine || !m_pImageSet) return true;
  AddToTimedList(m_pEngine, m_nCenterX, m_nCenterY, m_pImageSet, PickFrame());
  return true;
}

bool CKesGuiSpritePushButton::PlayClickSound() { return PlaySpriteClick(m_pEngine); }

CKesGuiSpriteButton::CKesGuiSpriteButton() {
  m_pEngine = nullptr;
  m_pImageSet = nullptr;
  m_dwInstance = 0;
}

CKesGuiSpriteButton::~CKesGuiSpriteButton() { CKesGuiSpriteButton::Term(); }

void CKesGuiSpriteButton::Term() {
  // Needs the engine pointer and the instance number, so it comes before either is cleared.
  // Zeroing the number afterwards makes a second Term, such as the one from the destructor, find
  // nothing to remove.
  RemoveSceneObject(m_pEngine, m_dwInstance);
  m_dwInstance = 0;
  CKesGuiPushButton::Term();
}

// Forgets the scene object without flagging it. Call Term first if the object should leave the
// scene.
void CKesGuiSpriteButton::Reset() {
  CKesGuiPushButton::Reset();
  m_pEngine = nullptr;
  m_pImageSet = nullptr;
  m_dwInstance = 0;
}

bool CKesGuiSpriteButton::InitWithSetName(int nId, int x, int y, int nLayer, DWORD dwCommand, CQorEngine* pEngine,
                                          LPCSTR pszSet, DWORD dwFlags) {
  CImageSet* pSet = FindSetByName(pEngine, pszSet);
  if (!pSet) return false;
  return InitWithSet(nId, x, y, nLayer, dwCommand, pEngine, pSet, dwFlags);
}

// Creates the control and its scene object together: the hit rectangle is centred on the same
// point where the object is placed. The logic must be in the map before CreateObject refers to it
// by id.
bool CKesGuiSpriteButton::InitWithSet(int nId, int x, int y, int nLayer, DWORD dwCommand, CQorEngine* pEngine,
                                      CImageSet* pSet, DWORD dwFlags) {
  CImageFrame* pFrame = LowestFrame(pSet);
  if (!pFrame || !pEngine || !pEngine->m_pSceneMgr || !pEngine->m_pLogicMap) return false;
  // Registered whenever the map lacks it, not once per run: a restarted engine has a new map.
  if (!pEngine->m_pLogicMap->Lookup(KESGUI_SPRITE_BUTTON_LOGIC) &&
      !pEngine->m_pLogicMap->AddLogic(SpriteButtonLogic, KESGUI_SPRITE_BUTTON_LOGIC, 0))
    return false;
  int l, t, r, b;
  CentredRect(pFrame, x, y, &l, &t, &r, &b);
  if (!Init(nId, l, t, r, b, dwCommand, 0, dwFlags)) return false;
  CAniObject* pObject = pEngine->m_pSceneMgr->CreateObject((DWORD)nId, x, y, nLayer, KESGUI_SPRITE_BUTTON_LOGIC, 0);
  if (!pObject) return false;
  // Gives the object a picture at once, so it does not depend on the first Draw for one.
  pObject->SetImageSetFrame(pSet, pSet->GetLowest());
  m_pEngine = pEngine;
  m_pImageSet = pSet;
  m_dwInstance = pObject->GetInstance();
  return true;
}

int CKesGuiSpriteButton::PickFrame() { return PickSpriteFrame(this, m_dwPressed != 0); }

bool CKesGuiSpriteButton::Draw() {
  if (!m_pEngine || !m_pImageSet) return true;
  const int nFrame = PickFrame();
  // Changes only the frame; the object keeps its place and layer. If the scene no longer has it,
  // nothing is drawn and, unlike the slider's thumb, it is not created again.
  if (CAniObject* pObject = FindSceneObject(m_pEngine, m_dwInstance)) pObject->SetImageSetFrame(m_pImageSet, nFrame);
  return true;
}

bool CKesGuiSpriteButton::PlayClickSound() { return PlaySpriteClick(m_pEngine); }

CKesGuiSpriteToggle::CKesGuiSpriteToggle() {
  m_pEngine = nullptr;
  m_pImageSet = nullptr;
}

CKesGuiSpriteToggle::~CKesGuiSpriteToggle() { CKesGuiSpriteToggle::Term(); }

void CKesGuiSpriteToggle::Term() { CKesGuiToggleButton::Term(); }

void CKesGuiSpriteToggle::Reset() {
  CKesGuiToggleButton::Reset();
  m_pEngine = nullptr;
  m_pImageSet = nullptr;
}

bool CKesGuiSpriteToggle::InitWithSetName(int nId, int x, int y, DWORD dwOffCommand, DWORD dwOnCommand,
                                          CQorEngine* pEngine, LPCSTR pszSet, DWORD dwClickSound, DWORD dwFlags) {
  CImageSet* pSet = FindSetByName(pEngine, pszSet);
  if (!pSet) return false;
  return InitWithSet(nId, x, y, dwOffCommand, dwOnCommand, pEngine, pSet, dwClickSound, dwFlags);
}

bool CKesGuiSpriteToggle::InitWithSet(int nId, int x, int y, DWORD dwOffCommand, DWORD dwOnCommand,
                                      CQorEngine* pEngine, CImageSet* pSet, DWORD dwClickSound, DWORD dwFlags) {
  CImageFrame* pFrame = LowestFrame(pSet);
  if (!pFrame) return false;
  int l, t, r, b;
  CentredRect(pFrame, x, y, &l, &t, &r, &b);
  if (!Init(nId, l, t, r, b, dwOffCommand, dwOnCommand, dwClickSound, dwFlags)) return false;
  m_pEngine = pEngine;
  m_pImageSet = pSet;
  return true;
}

// State 1 is on and shows the pressed frame for as long as it lasts, which also cancels a running
// blink. Hover and blink pictures can appear only in other states.
int CKesGuiSpriteToggle::PickFrame() { return PickSpriteFrame(this, m_dwState == 1); }

bool CKesGuiSpriteToggle::Draw() {
  if (!m_pEngine || !m_pImageSet) return true;
  AddToTimedList(m_pEngine, m_nCenterX, m_nCenterY, m_pImageSet, PickFrame());
  return true;
}

bool CKesGuiSpriteToggle::PlayClickSound() { return PlaySpriteClick(m_pEngine); }

CKesGuiSpriteSlider::CKesGuiSpriteSlider() {
  m_pEngine = nullptr;
  m_pImageSet = nullptr;
  m_dwThumbInstance = 0;
  m_nTrackX = m_nTrackY = 0;
  m_byDrawDirect = 0;
}

CKesGuiSpriteSlider::~CKesGuiSpriteSlider() { CKesGuiSpriteSlider::Term(); }

// Flags the thumb while engine and instance are still known. In direct mode the instance stays 0
// and the removal does nothing.
void CKesGuiSpriteSlider::Term() {
  RemoveSceneObject(m_pEngine, m_dwThumbInstance);
  m_dwThumbInstance = 0;
  CKesGuiSlider::Term();
}

void CKesGuiSpriteSlider::Reset() {
  CKesGuiSlider::Reset();
  m_pEngine = nullptr;
  m_pImageSet = nullptr;
  m_dwThumbInstance = 0;
  m_nTrackX = m_nTrackY = 0;
  m_byDrawDirect = 0;
}

bool CKesGuiSpriteSlider::InitWithSetName(int nId, DWORD dwPressCommand, DWORD dwChangeCommand,
                                          DWORD dwReleaseCommand, CQorEngine* pEngine, LPCSTR pszSet, int nStartX,
                                          int nStartY, int nEndX, int nEndY, int nLowest, int nHighest, int nValue,
                                          int nTrackX, int nTrackY, bool bDrawDirect, HWND hConfine,
                                          DWORD dwClickSound, DWORD dwFlags) {
  CImageSet* pSet = FindSetByName(pEngine, pszSet);
  if (!pSet) return false;
  return InitWithSet(nId, dwPressCommand, dwChangeCommand, dwReleaseCommand, pEngine, pSet, nStartX, nStartY, nEndX,
                     nEndY, nLowest, nHighest, nValue, nTrackX, nTrackY, bDrawDirect, hConfine, dwClickSound,
                     dwFlags);
}

bool CKesGuiSpriteSlider::InitWithSet(int nId, DWORD dwPressCommand, DWORD dwChangeCommand, DWORD dwReleaseCommand,
                                      CQorEngine* pEngine, CImageSet* pSet, int nStartX, int nStartY, int nEndX,
                                      int nEndY, int nLowest, int nHighest, int nValue, int nTrackX, int nTrackY,
                                      bool bDrawDirect, HWND hConfine, DWORD dwClickSound, DWORD dwFlags) {
  CImageFrame* pFrame = LowestFrame(pSet);
  if (!pFrame) return false;
  const int w = pFrame->GetWidth();
  const int h = pFrame->GetHeight();
  // The hit area spans the whole path plus half a thumb at each end, and min and max allow the
  // start to lie right of or below the end. A path from x 110 to x 10 with a thumb 20 wide gives 0
  // to 120.
  const int l = std::min(nStartX, nEndX) - w / 2;
  const int r = std::max(nStartX, nEndX) + w / 2;
  const int t = std::min(nStartY, nEndY) - h / 2;
  const int b = std::max(nStartY, nEndY) + h / 2;
  if (!Init(nId, l, t, r, b, dwPressCommand, dwChangeCommand, dwReleaseCommand, nStartX, nStartY, nEndX, nEndY,
            nLowest, nHighest, nValue, w, h, hConfine, dwClickSound, dwFlags))
    return false;
  m_pEngine = pEngine;
  m_pImageSet = pSet;
  // The thumb object is not made here; Draw creates it when first needed, and only if direct
  // drawing is off.
  m_dwThumbInstance = 0;
  m_nTrackX = nTrackX;
  m_nTrackY = nTrackY;
  m_byDrawDirect = bDrawDirect ? 1 : 0;
  return true;
}

bool CKesGuiSpriteSlider::Draw() {
  if (!m_pEngine || !m_pImageSet) return true;
  if (m_byDrawDirect) {
    // Both pictures come from the same set: the pressed frame serves as the track and the normal
    // frame as the thumb. The track position is used in this mode only.
    AddToTimedList(m_pEngine, m_nTrackX, m_nTrackY, m_pImageSet, KESGUI_FRAME_PRESSED);
    AddToTimedList(m_pEngine, m_nThumbX, m_nThumbY, m_pImageSet, KESGUI_FRAME_NORMAL);
    return true;
  }
  // The base slider's thumb position is copied to the object on each Draw. Its frame was fixed at
  // creation, so pressing or hovering does not change the thumb's look.
  if (CAniObject* pThumb = FindSceneObject(m_pEngine, m_dwThumbInstance)) {
    pThumb->m_nX = m_nThumbX;
    pThumb->m_nY = m_nThumbY;
    return true;
  }
  // First draw, or the scene dropped the thumb since: make it (again).
  if (!m_pEngine->m_pSceneMgr) return true;
  CAniObject* pThumb = m_pEngine->m_pSceneMgr->CreateObject(0, m_nThumbX, m_nThumbY, 0, KESGUI_THUMB_LOGIC, 0);
  if (!pThumb) return true;
  pThumb->SetImageSetFrame(m_pImageSet, KESGUI_FRAME_NORMAL);
  // Remembering the instance is what stops the next Draw from creating a second thumb.
  m_dwThumbInstance = pThumb->GetInstance();
  return true;
}

bool CKesGuiSpriteSlider::PlayClickSound() { return false; }
