/*
 * Saves scene objects with their logics to a byte stream and restores them into objects the caller
 * already has. SaveObjects sends all objects prepare and then write; LoadObjects sends read and
 * then fix up. Within an object a message passes from the animated part to the scene object, then
 * to its logic and the logic's attachment. Pointers go out as instance numbers or names and are
 * looked up again on load. The readers take fields in exactly the order the writers put them, so
 * both sides must change together.
 */
#include "scene/ObjectSave.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "scene/AniObject.h"
#include "scene/Logic.h"
#include "scene/LogicMap.h"
#include "scene/SceneMgr.h"
#include "scene/SceneObject.h"

namespace {

// Stream and block sizes stop here, so adding two of them cannot overflow a DWORD.
constexpr DWORD kMaxStreamSize = 0x7FFFFFFFu;

bool WriteDrawn(CObjectStream* s, const QORDRAWN& d) {
  return s->WriteI32(d.nX) && s->WriteI32(d.nY) && s->WriteRect(d.rc) && s->WriteI32(d.nWidth) &&
         s->WriteI32(d.nHeight) && s->WriteI32(d.nState);
}

bool ReadDrawn(CObjectStream* s, QORDRAWN* pd) {
  QORDRAWN d;
  if (!s->ReadI32(&d.nX) || !s->ReadI32(&d.nY) || !s->ReadRect(&d.rc) || !s->ReadI32(&d.nWidth) ||
      !s->ReadI32(&d.nHeight) || !s->ReadI32(&d.nState))
    return false;
  *pd = d;
  return true;
}

// The object or logic a saved instance number stands for now. During a load the numbers are
// those of the saved objects, so only the load's own map can answer; outside one the scene's
// registered objects do.
CSceneObject* ResolveInstance(CObjectStream* pStream, CQorEngine* pEngine, DWORD dwInstance) {
  if (dwInstance == 0) return nullptr;
  if (pStream->m_pLoaded) {
    void* pValue = nullptr;
    if (pStream->m_pLoaded->Lookup((void*)(uintptr_t)dwInstance, pValue)) return static_cast<CSceneObject*>(pValue);
    // There is no fallback to the scene: a live object could have this number by chance and be
    // linked in error.
    return nullptr;
  }
  return pEngine && pEngine->m_pSceneMgr ? pEngine->m_pSceneMgr->FindRegistered(dwInstance) : nullptr;
}

// Slot logics are saved by name, as a function pointer means nothing in another run. A logic whose
// function is not registered gives an empty name, which loads as an empty slot.
CString SlotLogicName(CQorEngine* pEngine, const CLogic* pLogic) {
  if (!pLogic || !pEngine || !pEngine->m_pLogicMap) return CString();
  return pEngine->m_pLogicMap->GetLogicName(pLogic);
}

// The record has no tags or version, so a field added here needs the same place in
// ReadObjectRecord. The instance number is not part of it; SaveObjects writes that in front.
bool WriteObjectRecord(CSceneObject* p, CObjectStream* s) {
  bool bOk = WriteDrawn(s, p->m_PrevDrawn) && s->WriteName(p->m_sName);
  const DWORD adwWords[20] = {p->m_dwKeptWord1,
                              p->m_dwTypeBits,
                              p->m_dwHurtByMask,
                              p->m_dwTouchMask,
                              p->m_dwClearedWord2,
                              (DWORD)p->m_nTen1,
                              (DWORD)p->m_nTen2,
                              p->m_dwKeptWord2,
                              (DWORD)p->m_nStartX,
                              (DWORD)p->m_nStartY,
                              (DWORD)p->m_nStartZ,
                              p->m_dwKeptWord3,
                              (DWORD)p->m_nDamageWords[0],
                              (DWORD)p->m_nDamageWords[1],
                              (DWORD)p->m_nDamageWords[2],
                              (DWORD)p->m_nDamage,
                              (DWORD)p->m_nDamageWord,
                              (DWORD)p->m_nHitPoints,
                              (DWORD)p->m_nDamageTail[0],
                              (DWORD)p->m_nDamageTail[1]};
  for (DWORD dw : adwWords) bOk = bOk && s->WriteU32(dw);
  for (const RECT& rc : p->m_rcBox) bOk = bOk && s->WriteRect(rc);
  for (int n : p->m_nExtraWords) bOk = bOk && s->WriteI32(n);
  bOk = bOk && s->WriteI32(p->m_nDrawOffsetX) && s->WriteI32(p->m_nDrawOffsetY) && WriteDrawn(s, p->m_Drawn) &&
        s->WriteU32(p->m_dwDrawFlags) && s->WriteU32(p->m_dwBlinkCountdown) && s->WriteU32(p->m_dwBlinkInterval) &&
        s->WriteI32(p->m_nPidMode) && s->WriteI32(p->m_nPidArg2) && s->WriteU32(p->m_dwPidEffectFlag) &&
        s->WriteRect(p->m_rcClip) && s->WriteU32(p->m_dwId) && s->WriteU32(p->m_dwFlags) &&
        s->WriteU32(p->m_dwLinkedInstance);
  for (const CSceneObject::SLOT& slot : p->m_Slots) bOk = bOk && s->WriteName(SlotLogicName(p->m_pOwner, slot.pLogic));
  return bOk;
}

// Everything is read into locals first, so a stream that ends early leaves the object as it was.
bool ReadObjectRecord(CSceneObject* p, CObjectStream* s) {
  QORDRAWN prev, last;
  CString sName;
  DWORD adwWords[20];
  RECT arcBox[3];
  int anExtra[8];
  int nOffX = 0, nOffY = 0, nPidMode = 0, nPidArg2 = 0;
  DWORD dwDrawFlags = 0, dwBlinkCountdown = 0, dwBlinkInterval = 0, dwPidEffect = 0, dwId = 0, dwFlags = 0;
  DWORD dwLinked = 0;
  RECT rcClip;
  CString asSlots[3];
  bool bOk = ReadDrawn(s, &prev) && s->ReadName(&sName);
  for (DWORD& dw : adwWords) bOk = bOk && s->ReadU32(&dw);
  for (RECT& rc : arcBox) bOk = bOk && s->ReadRect(&rc);
  for (int& n : anExtra) bOk = bOk && s->ReadI32(&n);
  bOk = bOk && s->ReadI32(&nOffX) && s->ReadI32(&nOffY) && ReadDrawn(s, &last) && s->ReadU32(&dwDrawFlags) &&
        s->ReadU32(&dwBlinkCountdown) && s->ReadU32(&dwBlinkInterval) && s->ReadI32(&nPidMode) &&
        s->ReadI32(&nPidArg2) && s->ReadU32(&dwPidEffect) && s->ReadRect(&rcClip) && s->ReadU32(&dwId) &&
        s->ReadU32(&dwFlags) && s->ReadU32(&dwLinked);
  for (CString& sSlot : asSlots) bOk = bOk && s->ReadName(&sSlot);
  if (!bOk) return false;

  p->m_PrevDrawn = prev;
  p->m_sName = sName;
  // Each index here is the field's place in the adwWords table of WriteObjectRecord.
  p->m_dwKeptWord1 = adwWords[0];
  p->m_dwTypeBits = adwWords[1];
  p->m_dwHurtByMask = adwWords[2];
  p->m_dwTouchMask = adwWords[3];
  p->m_dwClearedWord2 = adwWords[4];
  p->m_nTen1 = (int)adwWords[5];
  p->m_nTen2 = (int)adwWords[6];
  p->m_dwKeptWord2 = adwWords[7];
  p->m_nStartX = (int)adwWords[8];
  p->m_nStartY = (int)adwWords[9];
  p->m_nStartZ = (int)adwWords[10];
  p->m_dwKeptWord3 = adwWords[11];
  for (int i = 0; i < 3; i++) p->m_nDamageWords[i] = (int)adwWords[12 + i];
  p->m_nDamage = (int)adwWords[15];
  p->m_nDamageWord = (int)adwWords[16];
  p->m_nHitPoints = (int)adwWords[17];
  p->m_nDamageTail[0] = (int)adwWords[18];
  p->m_nDamageTail[1] = (int)adwWords[19];
  for (int i = 0; i < 3; i++) p->m_rcBox[i] = arcBox[i];
  for (int i = 0; i < 8; i++) p->m_nExtraWords[i] = anExtra[i];
  p->m_nDrawOffsetX = nOffX;
  p->m_nDrawOffsetY = nOffY;
  p->m_Drawn = last;
  p->m_dwDrawFlags = dwDrawFlags;
  p->m_dwBlinkCountdown = dwBlinkCountdown;
  p->m_dwBlinkInterval = dwBlinkInterval;
  p->m_nPidMode = nPidMode;
  p->m_nPidArg2 = nPidArg2;
  p->m_dwPidEffectFlag = dwPidEffect;
  p->m_rcClip = rcClip;
  p->m_dwId = dwId;
  p->m_dwFlags = dwFlags;
  // Only the number is restored here; the pointer follows at OBJMSG_FIXUP, when all loaded objects
  // are known.
  p->m_dwLinkedInstance = dwLinked;
  for (int i = 0; i < 3; i++) {
    if (asSlots[i].IsEmpty()) {
      // An empty field is an empty slot, whatever the object held before the load.
      delete p->m_Slots[i].pLogic;
      p->m_Slots[i] = CSceneObject::SLOT{nullptr, nullptr};
    } else if (!p->SetSlotLogicByName(i + 1, asSlots[i])) {
      // By now the other fields hold the loaded values, and they are not put back.
      return false;
    }
  }
  return true;
}

// The tick function, the flags and the scratch words are not in the record, so the object must
// already have its logic when it is loaded.
bool WriteLogicRecord(CLogic* p, CObjectStream* s) {
  bool bOk = s->WriteU32(p->m_dwState) && s->WriteU32(p->m_dwDelay) && s->WriteU32(p->m_dwFrameSkip);
  for (int n : p->m_nWords) bOk = bOk && s->WriteI32(n);
  for (const RECT& rc : p->m_rcRects) bOk = bOk && s->WriteRect(rc);
  for (int n : p->m_nMoreWords) bOk = bOk && s->WriteI32(n);
  const DWORD dwSize = p->m_pData ? p->m_dwDataSize : 0;
  bOk = bOk && s->WriteU32(p->m_dwRefInstance) && s->WriteU32(dwSize);
  if (bOk && dwSize) bOk = s->Write(p->m_pData, dwSize) == dwSize;
  return bOk;
}

// The block comes in pieces, so a damaged size costs only what the stream really holds.
BYTE* ReadBlock(CObjectStream* s, DWORD dwSize) {
  constexpr DWORD kPiece = 65536;
  // A block of 150000 bytes arrives as 65536, 65536 and 18928. The final block is allocated only
  // when all the pieces have come.
  std::vector<BYTE> bytes;
  while (bytes.size() < dwSize) {
    const DWORD dwWant = std::min<DWORD>(kPiece, dwSize - (DWORD)bytes.size());
    const size_t nAt = bytes.size();
    bytes.resize(nAt + dwWant);
    if (s->Read(bytes.data() + nAt, dwWant) != dwWant) return nullptr;
  }
  // This uses malloc because CLogic::Free releases the block with free.
  BYTE* pBlock = static_cast<BYTE*>(std::malloc(dwSize));
  if (pBlock) std::memcpy(pBlock, bytes.data(), dwSize);
  return pBlock;
}

bool ReadLogicRecord(CLogic* p, CObjectStream* s) {
  DWORD dwState = 0, dwDelay = 0, dwSkip = 0, dwRef = 0, dwSize = 0;
  int anWords[LOGIC_WORDS], anMore[LOGIC_MORE_WORDS];
  RECT arc[LOGIC_RECTS];
  bool bOk = s->ReadU32(&dwState) && s->ReadU32(&dwDelay) && s->ReadU32(&dwSkip);
  for (int& n : anWords) bOk = bOk && s->ReadI32(&n);
  for (RECT& rc : arc) bOk = bOk && s->ReadRect(&rc);
  for (int& n : anMore) bOk = bOk && s->ReadI32(&n);
  bOk = bOk && s->ReadU32(&dwRef) && s->ReadU32(&dwSize) && dwSize <= kMaxStreamSize;
  if (!bOk) return false;
  BYTE* pBlock = nullptr;
  if (dwSize) {
    // The block is read before any field is set, so a failure up to here leaves the logic
    // unchanged.
    pBlock = ReadBlock(s, dwSize);
    if (!pBlock) return false;
  }
  p->m_dwState = dwState;
  p->m_dwDelay = dwDelay;
  p->m_dwFrameSkip = dwSkip;
  for (int i = 0; i < LOGIC_WORDS; i++) p->m_nWords[i] = anWords[i];
  for (int i = 0; i < LOGIC_RECTS; i++) p->m_rcRects[i] = arc[i];
  for (int i = 0; i < LOGIC_MORE_WORDS; i++) p->m_nMoreWords[i] = anMore[i];
  p->m_dwRefInstance = dwRef;
  std::free(p->m_pData);
  p->m_pData = pBlock;
  p->m_dwDataSize = dwSize;
  return true;
}

}  // namespace

CMemObjectStream::CMemObjectStream() : m_pData(nullptr), m_dwSize(0), m_dwCapacity(0), m_dwPos(0) {}

CMemObjectStream::CMemObjectStream(const void* pData, DWORD dwSize)
    : m_pData(nullptr), m_dwSize(0), m_dwCapacity(0), m_dwPos(0) {
  Write(pData, dwSize);
}

CMemObjectStream::~CMemObjectStream() { std::free(m_pData); }

DWORD CMemObjectStream::Read(void* pBuffer, DWORD dwCount) {
  if (!pBuffer) return 0;
  const DWORD dwLeft = m_dwSize - m_dwPos;
  const DWORD dwTake = dwCount < dwLeft ? dwCount : dwLeft;
  if (dwTake) std::memcpy(pBuffer, m_pData + m_dwPos, dwTake);
  m_dwPos += dwTake;
  return dwTake;
}

DWORD CMemObjectStream::Write(const void* pBuffer, DWORD dwCount) {
  // The count is compared with the room left, because adding it to the size first could wrap for a
  // huge count.
  if (!pBuffer || dwCount == 0 || dwCount > kMaxStreamSize - m_dwSize) return 0;
  if (m_dwSize + dwCount > m_dwCapacity) {
    // The capacity doubles from 256, so 300 bytes into an empty stream give 512. Past half the
    // limit it goes straight to the limit, which keeps the doubling from wrapping.
    DWORD dwNew = m_dwCapacity ? m_dwCapacity : 256;
    while (dwNew < m_dwSize + dwCount) dwNew = dwNew > kMaxStreamSize / 2 ? kMaxStreamSize : dwNew * 2;
    BYTE* pNew = static_cast<BYTE*>(std::realloc(m_pData, dwNew));
    // A failed realloc leaves the old block valid, so the stream keeps its contents.
    if (!pNew) return 0;
    m_pData = pNew;
    m_dwCapacity = dwNew;
  }
  std::memcpy(m_pData + m_dwSize, pBuffer, dwCount);
  m_dwSize += dwCount;
  return dwCount;
}

// Lends the state word to a message for one tick. If the tick leaves the code in place the old
// state returns; if it sets another state, that one stays. From state 5, a tick that changes
// nothing ends at 5 and one that sets 7 ends at 7. The logic is read again after the tick, so the
// tick must not delete it.
void SendLogicMessage(CSceneObject* pObject, DWORD dwCode) {
  CLogic* pLogic = pObject ? pObject->m_pLogic : nullptr;
  if (!pLogic || !pLogic->m_pfnTick) return;
  const DWORD dwOld = pLogic->m_dwState;
  pLogic->m_dwState = dwCode;
  pLogic->m_pfnTick(pObject);
  if (pLogic->m_dwState == dwCode) pLogic->m_dwState = dwOld;
}

int LogicMessage(CLogic* pLogic, CObjectStream* pStream, DWORD dwMessage, DWORD dwA, DWORD dwB) {
  if (!pLogic || !pStream) return 0;
  switch (dwMessage) {
    case OBJMSG_PREPARE:
      // SceneObjectMessage runs the prepare tick before this, so a reference the tick sets then is
      // the one saved.
      pLogic->m_dwRefInstance = pLogic->m_pRefObject ? pLogic->m_pRefObject->m_dwInstance : 0;
      break;
    case OBJMSG_WRITE:
      if (!WriteLogicRecord(pLogic, pStream)) return 0;
      break;
    case OBJMSG_READ:
      if (!ReadLogicRecord(pLogic, pStream)) return 0;
      break;
    case OBJMSG_FIXUP:
      if (pLogic->m_dwRefInstance)
        pLogic->m_pRefObject = ResolveInstance(pStream, pLogic->m_pOwner, pLogic->m_dwRefInstance);
      break;
    default:
      break;
  }
  // The attachment's data follows the logic's own record, in saving and loading alike. An
  // attachment that is no CSaveableAttachment is passed over and counts as success.
  if (pLogic->m_pAttached) {
    CSaveableAttachment* pSaveable = dynamic_cast<CSaveableAttachment*>(pLogic->m_pAttached);
    if (pSaveable) return pSaveable->OnMessage(pStream, dwMessage, dwA, dwB);
  }
  return 1;
}

int SceneObjectMessage(CSceneObject* pObject, CObjectStream* pStream, DWORD dwMessage, DWORD dwA, DWORD dwB) {
  if (!pObject || !pStream) return 0;
  switch (dwMessage) {
    case OBJMSG_PREPARE:
      pObject->m_dwLinkedInstance = pObject->m_pLinked ? pObject->m_pLinked->m_dwInstance : 0;
      SendLogicMessage(pObject, LOGIC_STATE_PREPARE);
      break;
    case OBJMSG_WRITE:
      if (!WriteObjectRecord(pObject, pStream)) return 0;
      // The object's record is already out, but the logic's is written below: what this tick
      // changes in the logic's saved words is kept, what it changes in the object's is not.
      SendLogicMessage(pObject, LOGIC_STATE_WRITE);
      break;
    case OBJMSG_READ:
      if (!ReadObjectRecord(pObject, pStream)) return 0;
      // The logic's record is read after this tick and replaces any saved words the tick sets
      // here.
      SendLogicMessage(pObject, LOGIC_STATE_READ);
      break;
    case OBJMSG_FIXUP:
      pObject->m_pLinked = ResolveInstance(pStream, pObject->m_pOwner, pObject->m_dwLinkedInstance);
      // The object's link is ready for this tick, but the logic's m_pRefObject is resolved only
      // afterwards.
      SendLogicMessage(pObject, LOGIC_STATE_FIXUP);
      break;
    default:
      break;
  }
  // An object without a logic reports 0, the value for failure, even when its own record went
  // through.
  return pObject->m_pLogic ? LogicMessage(pObject->m_pLogic, pStream, dwMessage, dwA, dwB) : 0;
}

int AniObjectMessage(CAniObject* pObject, CObjectStream* pStream, DWORD dwMessage, DWORD dwA, DWORD dwB) {
  if (!pObject || !pStream) return 0;
  // The player's part stands first in the stream, then the fields below, then the scene object's
  // record; both directions keep this order.
  if (!pObject->m_Player.OnMessage(pStream, dwMessage, dwA, dwB)) return 0;
  CQorEngine* pEngine = pObject->m_pOwner;
  if (dwMessage == OBJMSG_WRITE) {
    CString sSound;
    if (pObject->m_pSoundEntry && pEngine && pEngine->m_pSoundSetMgr)
      sSound = pEngine->m_pSoundSetMgr->GetName(pObject->m_pSoundEntry);
    if (!pStream->WriteI32(pObject->m_nWordBeforeFrame) || !pStream->WriteI32(pObject->m_nFrame) ||
        !pStream->WriteU32(pObject->m_pFrame ? 1 : 0) ||
        !pStream->WriteName(pObject->m_pImageSet ? pObject->m_pImageSet->GetName() : "") || !pStream->WriteName(sSound))
      return 0;
  } else if (dwMessage == OBJMSG_READ) {
    int nWord = 0, nFrame = 0;
    DWORD dwHasFrame = 0;
    CString sSet, sSound;
    if (!pStream->ReadI32(&nWord) || !pStream->ReadI32(&nFrame) || !pStream->ReadU32(&dwHasFrame) ||
        !pStream->ReadName(&sSet) || !pStream->ReadName(&sSound))
      return 0;
    // A set or sound that cannot be found does not fail the load: its pointer becomes null, and
    // without a set there is no frame either.
    CImageSet* pSet = nullptr;
    if (!sSet.IsEmpty() && pEngine && pEngine->m_pImageSetMgr) pSet = pEngine->m_pImageSetMgr->FindSet(sSet);
    CSoundEntry* pEntry = nullptr;
    if (sSound.IsEmpty() || !pEngine || !pEngine->m_pSoundSetMgr || !pEngine->m_pSoundSetMgr->Lookup(sSound, pEntry))
      pEntry = nullptr;
    pObject->m_nWordBeforeFrame = nWord;
    pObject->m_nFrame = nFrame;
    pObject->m_pImageSet = pSet;
    pObject->m_pFrame = (dwHasFrame == 1 && pSet) ? pSet->GetFrame(nFrame) : nullptr;
    pObject->m_pSoundEntry = pEntry;
  }
  return SceneObjectMessage(pObject, pStream, dwMessage, dwA, dwB);
}

int SaveObjects(CObjectStream* pStream, CSceneObject* const* apObjects, int nCount) {
  if (!pStream || (nCount > 0 && !apObjects)) return 0;
  // Every object is prepared before the first record goes out, so no record is written ahead of a
  // change made by another object's prepare tick.
  for (int i = 0; i < nCount; i++)
    if (!apObjects[i] || !apObjects[i]->OnMessage(pStream, OBJMSG_PREPARE, 0, 0)) return 0;
  for (int i = 0; i < nCount; i++) {
    if (!pStream->WriteU32(apObjects[i]->m_dwInstance)) return 0;
    if (!apObjects[i]->OnMessage(pStream, OBJMSG_WRITE, 0, 0)) return 0;
  }
  return 1;
}

// The objects must match the saved ones in order and kind, as the stream holds their instance
// numbers but not their types. A count of 0 succeeds and reads nothing.
int LoadObjects(CObjectStream* pStream, CSceneObject* const* apObjects, int nCount) {
  if (!pStream || (nCount > 0 && !apObjects)) return 0;
  CMapPtrToPtr loaded;
  // The stream points at a local map during the load, so the old pointer must be put back on the
  // way out; failures therefore set nResult and do not return at once.
  CMapPtrToPtr* pOuter = pStream->m_pLoaded;
  pStream->m_pLoaded = &loaded;
  int nResult = 1;
  for (int i = 0; i < nCount && nResult; i++) {
    DWORD dwSaved = 0;
    if (!apObjects[i] || !pStream->ReadU32(&dwSaved)) {
      nResult = 0;
      break;
    }
    if (dwSaved) loaded.SetAt((void*)(uintptr_t)dwSaved, apObjects[i]);
    if (!apObjects[i]->OnMessage(pStream, OBJMSG_READ, 0, 0)) nResult = 0;
  }
  // Links wait for a second pass because an object may refer to a later one: if the first links to
  // number 12 and the second was saved as 12, the map has no 12 while the first is read. After a
  // failed read no links are resolved.
  for (int i = 0; i < nCount && nResult; i++)
    if (!apObjects[i]->OnMessage(pStream, OBJMSG_FIXUP, 0, 0)) nResult = 0;
  pStream->m_pLoaded = pOuter;
  return nResult;
}
