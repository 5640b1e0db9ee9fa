/*
 * Keeps the loaded sounds in a map from name to owned entry and applies stop and volume calls to
 * groups of them. Init must run first, as it decides between a working DirectSound manager and
 * silent mode, in which loading is refused. Single items replace a sound of the same name, while
 * folder walks keep the one already held. Decoders must be registered before items of their types
 * are loaded. Deletion stops a sound's voices before its entry is freed, so pointers callers kept
 * to that entry become invalid.
 */
#include "app/SoundSetMgr.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/QorEngine.h"
#include "libs/DSndMgr/DSound.h"
#include "libs/DSndMgr/DirectSoundMgr.h"
#include "libs/DSndMgr/SoundEntry.h"
#include "rez/RezDir.h"
#include "rez/RezItem.h"

namespace {

constexpr DWORD kWaveKey = RezTypeKey("WAV");

// "%s%s%s" into the caller's 256-byte buffer, the bare name without a prefix. False when the name
// does not fit: a cut name could collide with another sound's.
bool ComposeName(char* pszOut, LPCSTR pszPrefix, LPCSTR pszSeparator, LPCSTR pszName) {
  int n;
  if (pszPrefix && *pszPrefix)
    n = std::snprintf(pszOut, SOUNDSET_NAME_BUFFER, "%s%s%s", pszPrefix, pszSeparator ? pszSeparator : "",
                      pszName);
  else
    n = std::snprintf(pszOut, SOUNDSET_NAME_BUFFER, "%s", pszName);
  // snprintf returns the full length it wanted to write, without the terminator: 255 characters
  // still fit, 256 do not.
  return n >= 0 && n < SOUNDSET_NAME_BUFFER;
}

void DeleteEntryObject(CSoundEntry* pEntry) {
  if (!pEntry) return;
  if (pEntry->m_pSound) pEntry->m_pSound->StopAll();
  delete pEntry;
}

}  // namespace

CSoundSetMgr::CSoundSetMgr(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CQorObject(pOwner, dwId, dwFlags), m_pDirectSoundMgr(nullptr), m_bNoSound(false), m_dwDefaultMinInterval(0) {
  std::memset(m_aDecoders, 0, sizeof(m_aDecoders));
}

CSoundSetMgr::~CSoundSetMgr() { CSoundSetMgr::Free(); }

bool CSoundSetMgr::Init(int nAllowSilent) {
  CDirectSoundMgr* pMgr = m_pOwner != nullptr ? m_pOwner->m_pDirectSoundMgr : nullptr;
  // A manager that never started counts as none.
  if (pMgr && !pMgr->IsReady()) pMgr = nullptr;
  m_pDirectSoundMgr = pMgr;
  if (!pMgr) {
    // Without permission to run silent, the manager stays invalid unless the no-sound flag was
    // already set.
    if (nAllowSilent == 0) return false;
    m_bNoSound = true;
  } else {
    m_bNoSound = false;
  }
  g_nMasterVolume = 100;
  return true;
}

bool CSoundSetMgr::IsValid() { return m_pDirectSoundMgr != nullptr || m_bNoSound; }

void CSoundSetMgr::Free() {
  // The decoder slots stay filled, since the decoders belong to someone else.
  FreeAll();
  m_pDirectSoundMgr = nullptr;
}

int CSoundSetMgr::AddDecoder(CSoundDecoder* pDecoder, DWORD dwTypeKey) {
  if (!pDecoder) return 0;
  // Takes the first free slot and does not check for a type key that is already registered. Slot
  // order matters: AddSoundFromItem uses the first match, while LoadDirectory goes on to later
  // ones.
  for (SOUNDDECODERSLOT& slot : m_aDecoders) {
    if (slot.pDecoder == nullptr) {
      slot.pDecoder = pDecoder;
      slot.dwTypeKey = dwTypeKey;
      return 1;
    }
  }
  return 0;
}

void CSoundSetMgr::Store(LPCSTR pszName, CSoundEntry* pEntry) {
  CObject* pOld = nullptr;
  // The pointer comparison keeps an entry stored again under its own name from being deleted just
  // before it is put back.
  if (m_Entries.Lookup(pszName, pOld) && pOld != pEntry) {
    // Replaced by name: the old sound would otherwise keep playing where nothing can reach it.
    DeleteEntryObject(static_cast<CSoundEntry*>(pOld));
  }
  m_Entries.SetAt(pszName, pEntry);
}

CSoundEntry* CSoundSetMgr::AddSoundFromItem(LPCSTR pszName, CRezItem* pItem) {
  if (!pszName || !pItem || m_bNoSound) return nullptr;
  CSoundDecoder* pDecoder = nullptr;
  const DWORD dwKey = pItem->GetTypeKey();
  // WAVE items skip the slots here, even if a decoder is registered for their key.
  if (dwKey != kWaveKey) {
    for (const SOUNDDECODERSLOT& slot : m_aDecoders) {
      if (slot.pDecoder && slot.dwTypeKey == dwKey) {
        pDecoder = slot.pDecoder;
        break;
      }
    }
    if (!pDecoder) return nullptr;
  }
  // The id is just the number of entries held at this moment. After a deletion a number can come
  // up again, so entries are identified by name or pointer.
  CSoundEntry* pEntry = new (std::nothrow) CSoundEntry(m_pOwner, (DWORD)m_Entries.GetCount(), 0);
  if (!pEntry) return nullptr;
  bool bOk = pDecoder ? pEntry->LoadFromItemWithDecoder(pItem, pDecoder) : pEntry->LoadFromItem(pItem);
  if (!bOk) {
    delete pEntry;
    return nullptr;
  }
  pEntry->m_dwMinInterval = m_dwDefaultMinInterval;
  // Stored only after a successful load, so a failed one leaves the earlier sound of that name in
  // place.
  Store(pszName, pEntry);
  return pEntry;
}

bool CSoundSetMgr::LoadNew(LPCSTR pszName, CRezItem* pItem, CSoundDecoder* pDecoder) {
  CObject* pHeld = nullptr;
  // Checked before anything is loaded, so a held name costs no decoding. It also means SetAt below
  // can never overwrite an owned entry.
  if (m_Entries.Lookup(pszName, pHeld)) return false;
  CSoundEntry* pEntry = new (std::nothrow) CSoundEntry(m_pOwner, (DWORD)m_Entries.GetCount(), 0);
  if (!pEntry) return false;
  bool bOk = pDecoder ? pEntry->LoadFromItemWithDecoder(pItem, pDecoder) : pEntry->LoadFromItem(pItem);
  if (!bOk) {
    delete pEntry;
    return false;
  }
  pEntry->m_dwMinInterval = m_dwDefaultMinInterval;
  m_Entries.SetAt(pszName, pEntry);
  ReportProgress();
  return true;
}

void CSoundSetMgr::ReportProgress() {
  if (m_pOwner && m_pOwner->m_pfnLoadProgress) m_pOwner->m_pfnLoadProgress(m_pOwner);
}

// Walks the tree by recursion, turning each subfolder's composed name into the prefix of its
// contents: prefix SFX, separator _, folder DOOR and item OPEN give SFX_DOOR_OPEN. With a null or
// empty prefix the first level uses bare names.
int CSoundSetMgr::LoadDirectory(CRezDir* pDir, LPCSTR pszPrefix, LPCSTR pszSeparator) {
  if (!pDir || m_bNoSound) return 0;
  // Each level needs its own buffer, because the nested call reads this one as its prefix while
  // composing names.
  char* pszName = new (std::nothrow) char[SOUNDSET_NAME_BUFFER];
  if (!pszName) return 0;
  int nCount = 0;
  // Subfolders come first, so if a nested sound and an item here compose to the same name, the
  // nested one is kept. A folder whose name does not fit is skipped with everything below it.
  for (CRezDir* pSub = pDir->GetFirstSubDir(); pSub; pSub = pDir->GetNextSubDir(pSub)) {
    if (ComposeName(pszName, pszPrefix, pszSeparator, pSub->GetName()))
      nCount += LoadDirectory(pSub, pszName, pszSeparator);
  }
  for (CRezTypeGroup* pGroup = pDir->GetFirstTypeGroup(); pGroup; pGroup = pDir->GetNextTypeGroup(pGroup)) {
    for (CRezItem* pItem = pGroup->GetFirstItem(); pItem; pItem = pGroup->GetNextItem(pItem)) {
      const DWORD dwKey = pItem->GetTypeKey();
      if (dwKey == kWaveKey && ComposeName(pszName, pszPrefix, pszSeparator, pItem->GetName()) &&
          LoadNew(pszName, pItem, nullptr))
        nCount++;
      // Every matching slot is tried, which makes later decoders fallbacks. Once one has loaded
      // the item, LoadNew refuses the held name, so nothing is loaded or counted twice.
      for (const SOUNDDECODERSLOT& slot : m_aDecoders) {
        if (!slot.pDecoder || slot.dwTypeKey != dwKey) continue;
        if (ComposeName(pszName, pszPrefix, pszSeparator, pItem->GetName()) &&
            LoadNew(pszName, pItem, slot.pDecoder))
          nCount++;
      }
    }
  }
  delete[] pszName;
  return nCount;
}

int CSoundSetMgr::RemoveByPrefix(LPCSTR pszPrefix, LPCSTR pszSeparator) {
  CString sStart = CString(pszPrefix) + CString(pszSeparator);
  const int nLen = sStart.GetLength();
  // Names are collected first and deleted afterwards, because removing keys during the walk would
  // disturb the map position.
  CStringArray doomed;
  POSITION pos = m_Entries.GetStartPosition();
  while (pos) {
    CString sKey;
    CObject* pValue = nullptr;
    m_Entries.GetNextAssoc(pos, sKey, pValue);
    // The separator is part of the match: LEVEL1 with _ takes LEVEL1_DOOR but not LEVEL10_DOOR. If
    // both texts are empty the length is 0 and every entry matches.
    if (std::strncmp(sKey, sStart, (size_t)nLen) == 0) doomed.Add(sKey);
  }
  for (int i = 0; i < doomed.GetCount(); i++) DeleteEntry(doomed.GetAt(i));
  return doomed.GetCount();
}

bool CSoundSetMgr::HasAnySound() const {
  POSITION pos = m_Entries.GetStartPosition();
  while (pos) {
    CString sKey;
    CObject* pValue = nullptr;
    m_Entries.GetNextAssoc(pos, sKey, pValue);
    if (pValue && static_cast<CSoundEntry*>(pValue)->m_pSound) return true;
  }
  return false;
}

// With mask 2, groups 2 and 3 keep playing, while groups 1, 4 and 0 are stopped. The result 1
// means the entries were walked, not that a voice was playing.
int CSoundSetMgr::StopAllExcept(DWORD dwGroupMask) {
  if (dwGroupMask == 0 || !m_pDirectSoundMgr || m_Entries.IsEmpty() || !HasAnySound()) return 0;
  POSITION pos = m_Entries.GetStartPosition();
  while (pos) {
    CString sKey;
    CObject* pValue = nullptr;
    m_Entries.GetNextAssoc(pos, sKey, pValue);
    CSoundEntry* pEntry = static_cast<CSoundEntry*>(pValue);
    if (pEntry && pEntry->m_pSound && (pEntry->m_dwGroups & dwGroupMask) == 0) pEntry->m_pSound->StopAll();
  }
  return 1;
}

int CSoundSetMgr::SetVolumeOf(DWORD dwGroupMask, int nVolume) {
  if (dwGroupMask == 0 || !m_pDirectSoundMgr || m_Entries.IsEmpty() || !HasAnySound()) return 0;
  if (nVolume < 0) nVolume = 0;
  if (nVolume > 100) nVolume = 100;
  POSITION pos = m_Entries.GetStartPosition();
  while (pos) {
    CString sKey;
    CObject* pValue = nullptr;
    m_Entries.GetNextAssoc(pos, sKey, pValue);
    CSoundEntry* pEntry = static_cast<CSoundEntry*>(pValue);
    // An entry without group bits matches no mask, so its volume is never changed here.
    if (!pEntry || !pEntry->m_pSound || (pEntry->m_dwGroups & dwGroupMask) == 0) continue;
    const int nVoices = pEntry->m_pSound->GetVoiceCount();
    // Reaches just the voices the sound has now; the percentage is not stored in the entry.
    for (int i = 0; i < nVoices; i++) pEntry->m_pSound->GetVoice(i)->SetVolumePercent(nVolume);
  }
  return 1;
}

BOOL CSoundSetMgr::Lookup(LPCSTR pszName, CSoundEntry*& rpEntry) const {
  CObject* pValue = nullptr;
  // On failure rpEntry is left untouched, so callers must check the result or preset the pointer.
  if (!pszName || !m_Entries.Lookup(pszName, pValue)) return FALSE;
  rpEntry = static_cast<CSoundEntry*>(pValue);
  return TRUE;
}

bool CSoundSetMgr::DeleteEntry(LPCSTR pszName) {
  CObject* pValue = nullptr;
  if (!pszName || !m_Entries.Lookup(pszName, pValue)) return false;
  // The key goes first, so the map never holds a pointer to a deleted entry.
  m_Entries.RemoveKey(pszName);
  DeleteEntryObject(static_cast<CSoundEntry*>(pValue));
  return true;
}

CSoundEntry* CSoundSetMgr::GetFirstEntry() const {
  POSITION pos = m_Entries.GetStartPosition();
  if (!pos) return nullptr;
  CString sKey;
  CObject* pValue = nullptr;
  m_Entries.GetNextAssoc(pos, sKey, pValue);
  return static_cast<CSoundEntry*>(pValue);
}

// Finds the entry again from the start of the map on each call, so a full walk takes quadratic
// time. Fetch the next entry before deleting the current one, as an entry no longer held gives
// null. The order is the map's own.
CSoundEntry* CSoundSetMgr::GetNextEntry(const CSoundEntry* pEntry) const {
  POSITION pos = m_Entries.GetStartPosition();
  while (pos) {
    CString sKey;
    CObject* pValue = nullptr;
    m_Entries.GetNextAssoc(pos, sKey, pValue);
    if (pValue == pEntry) {
      // The position has already moved past the match; null means it was the last entry.
      if (!pos) return nullptr;
      m_Entries.GetNextAssoc(pos, sKey, pValue);
      return static_cast<CSoundEntry*>(pValue);
    }
  }
  return nullptr;
}

CString CSoundSetMgr::GetName(const CSoundEntry* pEntry) const {
  if (!pEntry) return CString();
  POSITION pos = m_Entries.GetStartPosition();
  while (pos) {
    CString sKey;
    CObject* pValue = nullptr;
    m_Entries.GetNextAssoc(pos, sKey, pValue);
    if (pValue == pEntry) return sKey;
  }
  return CString();
}

void CSoundSetMgr::FreeAll() {
  POSITION pos = m_Entries.GetStartPosition();
  while (pos) {
    CString sKey;
    CObject* pValue = nullptr;
    m_Entries.GetNextAssoc(pos, sKey, pValue);
    // Only the values are freed here and the map keeps its keys, so the walk stays valid until
    // RemoveAll.
    DeleteEntryObject(static_cast<CSoundEntry*>(pValue));
  }
  m_Entries.RemoveAll();
}
