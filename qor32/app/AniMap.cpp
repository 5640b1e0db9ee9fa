/*
 * Turns binary ANI items from a resource tree into animations made of frames, and keeps them in a
 * map by name. A directory walk builds each name from the path and hands the item to the loader,
 * which parses it into a fresh animation before the map is touched. The map owns its animations,
 * and an animation owns its frames and image set string, so looked-up pointers are borrowed.
 * Loading a name again refills the existing object: animation pointers survive a reload, frame
 * pointers do not.
 */
#include "app/AniMap.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "app/LittleEndian.h"
#include "app/SoundSetMgr.h"
#include "rez/RezDir.h"
#include "rez/RezItem.h"

namespace {

constexpr DWORD kAniKey = RezTypeKey("ANI");

// The cast through short restores the sign: bytes FE FF read as 0xFFFE and come back as -2.
int I16At(const BYTE* p) { return (int)(short)LeU16(p); }

// Control characters, space, '!' and bytes from 128 up all end a name.
bool IsNameSeparator(BYTE c) { return c <= 33 || c >= 128; }

// "%s%s%s", the bare name without a prefix; false when it does not fit the buffer (a cut name
// could collide with another).
bool ComposeName(char* pszOut, LPCSTR pszPrefix, LPCSTR pszSeparator, LPCSTR pszName) {
  int n;
  if (pszPrefix && *pszPrefix)
    n = std::snprintf(pszOut, ANIMAP_NAME_BUFFER, "%s%s%s", pszPrefix, pszSeparator ? pszSeparator : "", pszName);
  else
    n = std::snprintf(pszOut, ANIMAP_NAME_BUFFER, "%s", pszName);
  // snprintf returns the length the full text needs without its terminator, so a result equal to
  // the buffer size already means a cut name.
  return n >= 0 && n < ANIMAP_NAME_BUFFER;
}

}  // namespace

CAniFrame::CAniFrame()
    : m_wFlags(0), m_nImageOp(0), m_nAdvance(0), m_nMotionOp(0), m_nArg(0), m_nDuration(0), m_nValue(0),
      m_nMotionX(0), m_nMotionY(0), m_wLast(0) {}

// Returns the bytes consumed, so the caller can step to the next record, or 0 on failure. dwSize
// is what remains of the whole item, not the size of this record.
DWORD CAniFrame::Read(const BYTE* pData, DWORD dwSize) {
  if (!pData || dwSize < ANI_RECORD_SIZE) return 0;
  m_wFlags = LeU16(pData);
  m_nImageOp = I16At(pData + 2);
  m_nAdvance = LeU16(pData + 4);
  m_nMotionOp = I16At(pData + 6);
  m_nArg = I16At(pData + 8);
  m_nDuration = I16At(pData + 10);
  m_nValue = I16At(pData + 12);
  m_nMotionX = I16At(pData + 14);
  m_nMotionY = I16At(pData + 16);
  m_wLast = LeU16(pData + 18);
  m_SoundNames.RemoveAll();
  DWORD dwUsed = ANI_RECORD_SIZE;
  if (m_wFlags & ANIREC_SOUNDS) {
    const BYTE* pList = pData + ANI_RECORD_SIZE;
    // The search stops at the end of the data, so an unterminated list fails the record. With the
    // list "A B" and its terminator, the record takes 20 + 3 + 1 = 24 bytes.
    const void* pEnd = std::memchr(pList, 0, dwSize - ANI_RECORD_SIZE);
    if (!pEnd) return 0;
    const DWORD dwLength = (DWORD)(static_cast<const BYTE*>(pEnd) - pList);
    ResolveNames(reinterpret_cast<LPCSTR>(pList), dwLength);
    dwUsed += dwLength + 1;
  }
  return dwUsed;
}

void CAniFrame::ResolveNames(LPCSTR pszList, DWORD dwLength) {
  m_SoundNames.RemoveAll();
  if (!pszList) return;
  const BYTE* p = reinterpret_cast<const BYTE*>(pszList);
  DWORD i = 0;
  while (i < dwLength) {
    while (i < dwLength && IsNameSeparator(p[i])) i++;
    const DWORD dwStart = i;
    while (i < dwLength && !IsNameSeparator(p[i])) i++;
    // Only trailing separators were left, so no empty entry is added for them.
    if (i == dwStart) break;
    const DWORD dwLen = i - dwStart;
    // Kept as an entry that plays nothing, so the pick of the others keeps its odds.
    m_SoundNames.Add(dwLen <= ANI_MAX_SOUND_NAME ? CString(pszList + dwStart, (int)dwLen) : CString());
  }
}

// A duration below 1 counts as 22. With ANIREC_STEPS the stored value is a number of steps of 22,
// so 3 gives 66; without the flag it stays 3.
DWORD CAniFrame::GetDuration() const {
  if (m_nDuration < 1) return 22;
  if (m_wFlags & ANIREC_STEPS) return (DWORD)m_nDuration * 22;
  return (DWORD)m_nDuration;
}

CSoundEntry* CAniFrame::GetSound(CSoundSetMgr* pSoundSet, int nIndex) const {
  if (!pSoundSet || nIndex < 0 || nIndex >= m_SoundNames.GetCount()) return nullptr;
  CString sName = m_SoundNames.GetAt(nIndex);
  // An empty entry stands for an overlong name and yields no sound, though its index is valid.
  if (sName.IsEmpty()) return nullptr;
  CSoundEntry* pEntry = nullptr;
  return pSoundSet->Lookup(sName, pEntry) ? pEntry : nullptr;
}

CAnimation::CAnimation() : m_dwFlags(0), m_pszImageSet(nullptr), m_fSpeed(1.0f), m_dwTotalDuration(0) {}

CAnimation::~CAnimation() { Free(); }

void CAnimation::Free() {
  for (int i = 0; i < m_Frames.GetCount(); i++) delete static_cast<CAniFrame*>(m_Frames.GetAt(i));
  m_Frames.RemoveAll();
  delete[] m_pszImageSet;
  m_pszImageSet = nullptr;
  m_dwTotalDuration = 0;
}

// Exchanges the contents while both objects keep their addresses. The frame pointers move through
// a temporary array, so each frame still has exactly one owner afterwards.
void CAnimation::Swap(CAnimation& other) {
  std::swap(m_dwFlags, other.m_dwFlags);
  std::swap(m_pszImageSet, other.m_pszImageSet);
  std::swap(m_fSpeed, other.m_fSpeed);
  std::swap(m_dwTotalDuration, other.m_dwTotalDuration);
  CPtrArray mine;
  for (int i = 0; i < m_Frames.GetCount(); i++) mine.Add(m_Frames.GetAt(i));
  m_Frames.RemoveAll();
  for (int i = 0; i < other.m_Frames.GetCount(); i++) m_Frames.Add(other.m_Frames.GetAt(i));
  other.m_Frames.RemoveAll();
  for (int i = 0; i < mine.GetCount(); i++) other.m_Frames.Add(mine.GetAt(i));
}

CAniFrame* CAnimation::GetFrame(int nIndex) const {
  if (nIndex < 0 || nIndex >= m_Frames.GetCount()) return nullptr;
  return static_cast<CAniFrame*>(m_Frames.GetAt(nIndex));
}

// Discards the old contents first, so a failed parse leaves no frames. The data holds a header,
// the image set name, then the records back to back.
bool CAnimation::Parse(const BYTE* pData, DWORD dwSize, DWORD dwExtraFlags) {
  Free();
  if (!pData || dwSize < ANI_HEADER_SIZE) return false;
  const DWORD dwCount = LeU32(pData + 12);
  const DWORD dwNameLength = LeU32(pData + 16);
  // Compared by subtraction, since adding a huge length to the header size could wrap around and
  // pass.
  if (dwNameLength > dwSize - ANI_HEADER_SIZE) return false;
  DWORD dwPos = ANI_HEADER_SIZE + dwNameLength;
  // Every record takes at least its 20 bytes: a count that cannot fit is damage, not a long loop.
  if (dwCount > (dwSize - dwPos) / ANI_RECORD_SIZE) return false;
  m_dwFlags = LeU32(pData + 8) | dwExtraFlags;
  m_fSpeed = 1.0f;
  if (dwNameLength > 0) {
    m_pszImageSet = new (std::nothrow) char[dwNameLength + 1];
    if (!m_pszImageSet) return false;
    std::memcpy(m_pszImageSet, pData + ANI_HEADER_SIZE, dwNameLength);
    // The stored length need not include a terminator, so one is added.
    m_pszImageSet[dwNameLength] = '\0';
  }
  for (DWORD i = 0; i < dwCount; i++) {
    CAniFrame* pFrame = new (std::nothrow) CAniFrame();
    const DWORD dwUsed = pFrame ? pFrame->Read(pData + dwPos, dwSize - dwPos) : 0;
    if (dwUsed == 0) {
      // Deleted here because the frame is not in the array yet and Free would miss it.
      delete pFrame;
      Free();
      return false;
    }
    m_Frames.Add(pFrame);
    m_dwTotalDuration += pFrame->GetDuration();
    dwPos += dwUsed;
  }
  return true;
}

bool LoadAniItem(CAnimation* pAnimation, CRezItem* pItem, DWORD dwExtraFlags) {
  if (!pAnimation || !pItem || pItem->GetTypeKey() != kAniKey) return false;
  const BYTE* pData = pItem->GetData();
  if (!pData) return false;
  bool bOk = pAnimation->Parse(pData, pItem->GetSize(), dwExtraFlags);
  // Released whether or not parsing worked; the animation holds its own copies of the strings and
  // values.
  pItem->FreeData();
  return bOk;
}

CAniMap::CAniMap(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags) : CQorObject(pOwner, dwId, dwFlags) {}

CAniMap::~CAniMap() { CAniMap::Free(); }

void CAniMap::Free() { FreeAll(); }

CAnimation* CAniMap::LoadItem(LPCSTR pszName, CRezItem* pItem) {
  if (!pszName) return nullptr;
  CAnimation* pNew = new (std::nothrow) CAnimation();
  if (!pNew) return nullptr;
  if (!LoadAniItem(pNew, pItem, 0)) {
    delete pNew;
    return nullptr;
  }
  CAnimation* pOld = nullptr;
  if (Lookup(pszName, pOld) && pOld) {
    // The new contents move into the object callers may already hold, and the old frames go away
    // with pNew.
    pOld->Swap(*pNew);
    delete pNew;
    return pOld;
  }
  m_Animations.SetAt(pszName, pNew);
  return pNew;
}

// Returns the number of successful loads, so a name loaded twice counts twice. With prefix "A" and
// separator "_", item "C" in subdirectory "B" becomes "A_B_C".
int CAniMap::LoadDirectory(CRezDir* pDir, LPCSTR pszPrefix, LPCSTR pszSeparator) {
  if (!pDir) return 0;
  // Each recursion level needs its own buffer, because the parent's composed name serves as the
  // child's prefix while the child writes its names.
  char* pszName = new (std::nothrow) char[ANIMAP_NAME_BUFFER];
  if (!pszName) return 0;
  int nCount = 0;
  for (CRezDir* pSub = pDir->GetFirstSubDir(); pSub; pSub = pDir->GetNextSubDir(pSub)) {
    if (ComposeName(pszName, pszPrefix, pszSeparator, pSub->GetName()))
      nCount += LoadDirectory(pSub, pszName, pszSeparator);
  }
  for (CRezTypeGroup* pGroup = pDir->GetFirstTypeGroup(); pGroup; pGroup = pDir->GetNextTypeGroup(pGroup)) {
    if (pGroup->GetTypeKey() != kAniKey) continue;
    for (CRezItem* pItem = pGroup->GetFirstItem(); pItem; pItem = pGroup->GetNextItem(pItem)) {
      if (ComposeName(pszName, pszPrefix, pszSeparator, pItem->GetName()) && LoadItem(pszName, pItem)) nCount++;
    }
  }
  delete[] pszName;
  return nCount;
}

// The separator is part of the match: "A" with "_" removes "A_B" but leaves "AB". The comparison
// is case-sensitive, and an empty prefix and separator match every entry.
int CAniMap::RemoveByPrefix(LPCSTR pszPrefix, LPCSTR pszSeparator) {
  CString sStart = CString(pszPrefix) + CString(pszSeparator);
  const size_t nLen = (size_t)sStart.GetLength();
  // Keys are collected first so the map does not change while it is being walked.
  CStringArray doomed;
  POSITION pos = m_Animations.GetStartPosition();
  while (pos) {
    CString sKey;
    void* pValue = nullptr;
    m_Animations.GetNextAssoc(pos, sKey, pValue);
    if (std::strncmp(sKey, sStart, nLen) == 0) doomed.Add(sKey);
  }
  for (int i = 0; i < doomed.GetCount(); i++) {
    CString sKey = doomed.GetAt(i);
    void* pValue = nullptr;
    if (m_Animations.Lookup(sKey, pValue)) {
      m_Animations.RemoveKey(sKey);
      delete static_cast<CAnimation*>(pValue);
    }
  }
  return doomed.GetCount();
}

// On a miss rpAnimation is left untouched.
BOOL CAniMap::Lookup(LPCSTR pszName, CAnimation*& rpAnimation) const {
  void* pValue = nullptr;
  if (!pszName || !m_Animations.Lookup(pszName, pValue)) return FALSE;
  rpAnimation = static_cast<CAnimation*>(pValue);
  return TRUE;
}

// Reverse lookup by a walk over the map. Only the pointer value is compared, and an unknown
// animation gives an empty string.
CString CAniMap::GetName(const CAnimation* pAnimation) const {
  if (!pAnimation) return CString();
  POSITION pos = m_Animations.GetStartPosition();
  while (pos) {
    CString sKey;
    void* pValue = nullptr;
    m_Animations.GetNextAssoc(pos, sKey, pValue);
    if (pValue == pAnimation) return sKey;
  }
  return CString();
}

void CAniMap::FreeAll() {
  POSITION pos = m_Animations.GetStartPosition();
  while (pos) {
    CString sKey;
    void* pValue = nullptr;
    m_Animations.GetNextAssoc(pos, sKey, pValue);
    delete static_cast<CAnimation*>(pValue);
  }
  // Drops the entries, whose pointers are dangling after the loop, so a second call finds nothing
  // to delete.
  m_Animations.RemoveAll();
}
