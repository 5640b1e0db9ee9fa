/*
 * Keeps the numbered frames of one image set in an array indexed by frame number, and fills or
 * renews them from archive directories. The set owns its frames; unused numbers are null slots, so
 * every walk over the array must test for null. All the ways of adding a frame meet in AddFrame,
 * which makes the frame and stores it through PutFrame. Items find their slot through the number
 * in their name, both at loading and when RenewFromDir refills frames after their surfaces were
 * lost. m_nLowest and m_nHighest enclose the used numbers and bound what GetFrame returns.
 */
#include "image/ImageSet.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "app/QorEngine.h"
#include "image/ImageDecoder.h"
#include "image/ImageFrame.h"
#include "rez/RezDir.h"
#include "rez/RezItem.h"
#include "rez/RezMgr.h"

namespace {

// The marks may stand anywhere in the name and the comparison is case-sensitive: "-IL" and "-il"
// are both listed, but "-Il" would not match.
bool HasAny(LPCSTR pszName, std::initializer_list<const char*> marks) {
  if (!pszName) return false;
  for (const char* pszMark : marks)
    if (std::strstr(pszName, pszMark)) return true;
  return false;
}

}  // namespace

CImageSet::CImageSet(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CQorObject(pOwner, dwId, dwFlags),
      m_szName{0},
      m_nLowest(IMAGESET_EMPTY_LOWEST),
      m_nHighest(IMAGESET_EMPTY_HIGHEST),
      m_bSkipped(false) {}

CImageSet::~CImageSet() { CImageSet::Free(); }

DWORD CImageSet::GetTypeId() { return QOR_TYPE_IMAGESET; }

// Deleting a null slot does nothing, so gaps need no test. The name and m_bSkipped are kept, and
// the set can be filled again.
void CImageSet::Free() {
  for (int i = 0; i < m_Frames.GetSize(); ++i) delete static_cast<CImageFrame*>(m_Frames.GetAt(i));
  m_Frames.RemoveAll();
  m_nLowest = IMAGESET_EMPTY_LOWEST;
  m_nHighest = IMAGESET_EMPTY_HIGHEST;
}

DWORD CImageSet::StartFlags() const { return m_pOwner ? m_pOwner->m_dwFlags : 0; }

bool CImageSet::SetName(LPCSTR pszName) {
  // NOTE: a longer name is refused rather than cut: the manager keys its map by the name the set
  // holds, and a cut name would no longer find (or delete) its own entry.
  if (!pszName || std::strlen(pszName) > IMAGESET_MAX_NAME) return false;
  std::strcpy(m_szName, pszName);
  m_bSkipped = false;
  return true;
}

// Takes the first run of digits only: "WALK012B3" gives 12. A name without digits gives 0 and so
// competes for frame 0. A number above the limit gives -1, which AddFrame refuses and GetFrame
// does not find.
int CImageSet::FrameNumberOf(LPCSTR pszName) {
  if (!pszName) return 0;
  const char* p = pszName;
  while (*p && (*p < '0' || *p > '9')) ++p;
  int nNumber = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    nNumber = nNumber * 10 + (*p - '0');
    if (nNumber > IMAGESET_MAX_FRAME) return -1;
  }
  return nNumber;
}

bool CImageSet::IsLoadLater(LPCSTR pszName) { return HasAny(pszName, {"_IL", "_il", "-IL", "-il"}); }

bool CImageSet::IsUnkeyed(LPCSTR pszName) { return HasAny(pszName, {"-nt", "_nt"}); }

bool CImageSet::IsImageType(DWORD dwTypeKey) {
  for (const char* pszType : {"PCX", "BMP", "RID", "PID", "PNG", "JPG", "JP2", "TGA"})
    if (dwTypeKey == RezTypeKey(pszType)) return true;
  // The test for 0 keeps items without a type key from matching a decoder that was registered
  // without one.
  return g_ImageDecoder.pDecoder && dwTypeKey != 0 && dwTypeKey == g_ImageDecoder.dwTypeKey;
}

CImageFrame* CImageSet::GetFrame(int nNumber) const {
  if (nNumber < m_nLowest || nNumber > m_nHighest || nNumber >= m_Frames.GetSize()) return nullptr;
  return static_cast<CImageFrame*>(m_Frames.GetAt(nNumber));
}

// On success the set takes ownership; on false the frame still belongs to the caller. A used
// number is refused, not replaced. SetAtGrow fills the gap with nulls: frame 5 in a new set makes
// six slots, of which 0 to 4 are empty.
bool CImageSet::PutFrame(CImageFrame* pFrame, int nNumber) {
  if (!pFrame || nNumber < 0 || nNumber > IMAGESET_MAX_FRAME) return false;
  if (nNumber < m_Frames.GetSize() && m_Frames.GetAt(nNumber)) return false;
  m_Frames.SetAtGrow(nNumber, pFrame);
  if (nNumber < m_nLowest) m_nLowest = nNumber;
  if (nNumber > m_nHighest) m_nHighest = nNumber;
  return true;
}

bool CImageSet::RemoveFrame(int nNumber) {
  if (nNumber < 0 || nNumber >= m_Frames.GetSize() || !m_Frames.GetAt(nNumber)) return false;
  delete static_cast<CImageFrame*>(m_Frames.GetAt(nNumber));
  // The slot is emptied and not cut out, since closing the gap would renumber the frames behind
  // it. With frames 0, 1 and 5, removing 0 leaves the range 1 to 5, then removing 1 leaves 2 to 5,
  // so the range may include empty numbers.
  m_Frames.SetAt(nNumber, nullptr);
  if (m_nLowest == m_nHighest) {
    m_nLowest = IMAGESET_EMPTY_LOWEST;
    m_nHighest = IMAGESET_EMPTY_HIGHEST;
    return true;
  }
  // The range shrinks by one at an end only, whatever lies behind.
  if (nNumber == m_nLowest)
    ++m_nLowest;
  else if (nNumber == m_nHighest && m_nHighest >= 2)
    --m_nHighest;
  return true;
}

int CImageSet::CountFrames() const {
  int nCount = 0;
  for (int i = 0; i < m_Frames.GetSize(); ++i)
    if (m_Frames.GetAt(i)) ++nCount;
  return nCount;
}

// make receives the new frame, fills it and returns whether that worked. The slot is tested before
// make runs, so no picture is decoded for a number already in use; if make or PutFrame fails, the
// frame is deleted here.
template <class Make>
CImageFrame* CImageSet::AddFrame(int nNumber, Make make) {
  if (nNumber < 0 || nNumber > IMAGESET_MAX_FRAME) return nullptr;
  if (nNumber < m_Frames.GetSize() && m_Frames.GetAt(nNumber)) return nullptr;
  CImageFrame* pFrame = new (std::nothrow) CImageFrame(m_pOwner, DWORD(nNumber), 0);
  if (!pFrame) return nullptr;
  if (!make(pFrame) || !PutFrame(pFrame, nNumber)) {
    delete pFrame;
    return nullptr;
  }
  return pFrame;
}

CImageFrame* CImageSet::AddBlankFrame(int nWidth, int nHeight, int nNumber, bool bKeyed) {
  return AddFrame(nNumber, [&](CImageFrame* p) { return p->CreateBlank(nWidth, nHeight, bKeyed, false); });
}

// The last two arguments change places in the Ex form, which takes the size before the frame
// number. Both are integers, so a mix-up would compile.
CImageFrame* CImageSet::AddFrameFromImageData(const BYTE* pData, int nType, int nNumber, DWORD dwSize) {
  return AddFrameFromImageDataEx(pData, nType, dwSize, nNumber, true, false);
}

CImageFrame* CImageSet::AddFrameFromImageDataEx(const BYTE* pData, int nType, DWORD dwSize, int nNumber, bool bKeyed,
                                                bool bSysMem) {
  return AddFrame(nNumber,
                  [&](CImageFrame* p) { return p->CreateFromImageData(pData, nType, dwSize, bKeyed, bSysMem); });
}

CImageFrame* CImageSet::AddFrameFromFile(LPCSTR pszPath, int nNumber, bool bKeyed) {
  return AddFrame(nNumber, [&](CImageFrame* p) { return p->CreateFromFile(pszPath, bKeyed); });
}

CImageFrame* CImageSet::AddFrameFromRezItem(CRezItem* pItem, int nNumber, bool bKeyed) {
  return AddFrame(nNumber, [&](CImageFrame* p) { return p->CreateFromRezItem(pItem, bKeyed); });
}

// Returns how many frames this call added, not how many the set holds. Items that fail or repeat a
// used number are passed over, so the first item of a number wins. Every frame is made keyed here,
// whatever its name says; only LoadFrame looks at the unkeyed marks.
int CImageSet::LoadFromRezDir(CRezDir* pDir) {
  if (!pDir) return 0;
  const DWORD dwStart = StartFlags();
  int nAdded = 0;
  for (CRezTypeGroup* pGroup = pDir->GetFirstTypeGroup(); pGroup; pGroup = pDir->GetNextTypeGroup(pGroup)) {
    for (CRezItem* pItem = pGroup->GetFirstItem(); pItem; pItem = pGroup->GetNextItem(pItem)) {
      if (!(dwStart & QOR_PRELOAD_IMAGES) && IsLoadLater(pItem->GetName())) {
        m_bSkipped = true;
        continue;
      }
      if (!AddFrameFromRezItem(pItem, FrameNumberOf(pItem->GetName()), true)) continue;
      ++nAdded;
      if (dwStart & QOR_FIRST_FRAME_ONLY) return nAdded;
    }
  }
  return nAdded;
}

// An existing frame is returned before the archive is needed, so pRezMgr and pszPath may be null
// then. Load-later marks are not looked at, which lets the frames skipped by LoadFromRezDir come
// in one by one. The first item with the number decides: if its frame cannot be made, no other is
// tried.
CImageFrame* CImageSet::LoadFrame(int nNumber, CRezMgr* pRezMgr, LPCSTR pszPath) {
  if (nNumber < 0) return nullptr;
  if (nNumber < m_Frames.GetSize() && m_Frames.GetAt(nNumber)) return static_cast<CImageFrame*>(m_Frames.GetAt(nNumber));
  if (!pRezMgr || !pszPath) return nullptr;
  CRezDir* pDir = pRezMgr->FindDir(pszPath);
  if (!pDir) return nullptr;
  for (CRezTypeGroup* pGroup = pDir->GetFirstTypeGroup(); pGroup; pGroup = pDir->GetNextTypeGroup(pGroup)) {
    if (!IsImageType(pGroup->GetTypeKey())) continue;
    for (CRezItem* pItem = pGroup->GetFirstItem(); pItem; pItem = pGroup->GetNextItem(pItem))
      if (FrameNumberOf(pItem->GetName()) == nNumber)
        return AddFrameFromRezItem(pItem, nNumber, !IsUnkeyed(pItem->GetName()));
  }
  return nullptr;
}

bool CImageSet::RestoreFrame(CRezItem* pItem, int nNumber, bool bKeyed) {
  CImageFrame* pFrame = GetFrame(nNumber);
  return pFrame && pFrame->Restore(pItem, bKeyed);
}

bool CImageSet::RecreateFrame(CRezItem* pItem, int nNumber, bool bKeyed) {
  CImageFrame* pFrame = GetFrame(nNumber);
  if (!pFrame) return false;
  // Reset drops the pointer without releasing the surface, so this may only run once the
  // DirectDraw manager has dropped the surface itself.
  pFrame->Reset();
  return pFrame->Reload(pItem, bKeyed);
}

int CImageSet::RestoreFromDir(CRezDir* pDir) { return RenewFromDir(pDir, false); }

int CImageSet::RecreateFromDir(CRezDir* pDir) { return RenewFromDir(pDir, true); }

int CImageSet::RenewFromDir(CRezDir* pDir, bool bRecreate) {
  if (!pDir) return -1;
  int nDone = 0;
  for (CRezTypeGroup* pGroup = pDir->GetFirstTypeGroup(); pGroup; pGroup = pDir->GetNextTypeGroup(pGroup)) {
    if (!IsImageType(pGroup->GetTypeKey())) continue;
    for (CRezItem* pItem = pGroup->GetFirstItem(); pItem; pItem = pGroup->GetNextItem(pItem)) {
      const int nNumber = FrameNumberOf(pItem->GetName());
      CImageFrame* pFrame = GetFrame(nNumber);
      if (!pFrame) continue;
      // NOTE: a frame made from an item renews only from that item, with the key it was made with:
      // a second item of the same number (refused at load) must not replace its picture.
      if (pFrame->HasSourceItem() && !pFrame->IsFromItem(pItem)) continue;
      const bool bKeyed = pFrame->HasSourceItem() ? pFrame->m_bSourceKeyed : true;
      const bool bOk = bRecreate ? RecreateFrame(pItem, nNumber, bKeyed) : RestoreFrame(pItem, nNumber, bKeyed);
      // One failure ends the whole pass; frames renewed before it stay renewed.
      if (!bOk) return -1;
      ++nDone;
    }
  }
  // The count must reach the number of frames held. With 12 frames, one of them blank and without
  // an item of its number, 11 are renewed and the result is -1. An empty set gives 0, which is not
  // a failure.
  return nDone >= CountFrames() ? nDone : -1;
}
