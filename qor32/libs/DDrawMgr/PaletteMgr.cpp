/*
 * Keeps the engine's palettes in a map by name and owns them. The Add methods build a CPalette,
 * fill it from their source and leave the outcome to Store, which either files or deletes it. The
 * current palette is a plain pointer into this set, set by CPalette::Apply and cleared when that
 * palette is freed.
 */
#include "libs/DDrawMgr/PaletteMgr.h"

#include <new>

#include "libs/DDrawMgr/Palette.h"
#include "rez/RezItem.h"

namespace {
// 256 colours of 3 bytes each.
const DWORD kRgbBytes = 768;
}  // namespace

CPaletteMgr::CPaletteMgr(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CQorObject(pOwner, dwId, dwFlags), m_pCurrent(nullptr) {}

CPaletteMgr::~CPaletteMgr() { CPaletteMgr::Free(); }

void CPaletteMgr::Free() {
  POSITION pos = m_Palettes.GetStartPosition();
  while (pos) {
    CString sName;
    void* pValue = nullptr;
    m_Palettes.GetNextAssoc(pos, sName, pValue);
    // The position has already moved on, so deleting the value does not disturb the walk. The map
    // holds dead pointers until RemoveAll below.
    delete static_cast<CPalette*>(pValue);
  }
  m_Palettes.RemoveAll();
  m_pCurrent = nullptr;
}

DWORD CPaletteMgr::GetTypeId() { return 20; }

CPalette* CPaletteMgr::Find(LPCSTR pszName) const {
  void* pValue = nullptr;
  return pszName && m_Palettes.Lookup(pszName, pValue) ? static_cast<CPalette*>(pValue) : nullptr;
}

// Takes ownership in every case: a palette that failed to load or has no name is deleted here, so
// callers have nothing to clean up. Pointers to a replaced palette of the same name become
// invalid.
CPalette* CPaletteMgr::Store(CPalette* pPalette, bool bMade, LPCSTR pszName) {
  if (!bMade || !pszName) {
    delete pPalette;
    return nullptr;
  }
  // NOTE: the palette a new one replaces in the map is deleted, not left unowned.
  CPalette* pOld = Find(pszName);
  m_Palettes.SetAt(pszName, pPalette);
  if (pOld && pOld != pPalette) delete pOld;
  return pPalette;
}

CPalette* CPaletteMgr::AddFromItem(CRezItem* pItem, LPCSTR pszName, DWORD dwFlags) {
  if (!pItem) return nullptr;
  // The id is the count before this palette is stored, so the first one gets 0.
  CPalette* pPalette = new (std::nothrow) CPalette(m_pOwner, DWORD(GetCount()), 0);
  if (!pPalette) return nullptr;
  BYTE* pData = pItem->GetData();
  // An item of 767 bytes is refused, because FromRGB takes no length and needs the full table.
  const bool bMade = pData && pItem->GetSize() >= kRgbBytes && pPalette->FromRGB(pData, dwFlags);
  pItem->FreeData();
  // Without a given name the item's own name becomes the key.
  const CString sName = pszName ? CString(pszName) : CString(pItem->GetName());
  return Store(pPalette, bMade, sName);
}

// No size is passed, so the caller must supply all 768 bytes.
CPalette* CPaletteMgr::AddFromRGB(const BYTE* pRGB, LPCSTR pszName, DWORD dwFlags) {
  CPalette* pPalette = new (std::nothrow) CPalette(m_pOwner, DWORD(GetCount()), 0);
  if (!pPalette) return nullptr;
  return Store(pPalette, pRGB && pPalette->FromRGB(pRGB, dwFlags), pszName);
}

CPalette* CPaletteMgr::AddFromFile(LPCSTR pszPath, LPCSTR pszName, DWORD dwFlags) {
  CPalette* pPalette = new (std::nothrow) CPalette(m_pOwner, DWORD(GetCount()), 0);
  if (!pPalette) return nullptr;
  return Store(pPalette, pPalette->FromFile(pszPath, dwFlags), pszName);
}

CPalette* CPaletteMgr::AddFromPcxItem(CRezItem* pItem, LPCSTR pszName, DWORD dwFlags) {
  // The type is checked before anything is allocated or loaded.
  if (!pItem || pItem->GetTypeKey() != RezTypeKey("PCX")) return nullptr;
  CPalette* pPalette = new (std::nothrow) CPalette(m_pOwner, DWORD(GetCount()), 0);
  if (!pPalette) return nullptr;
  BYTE* pData = pItem->GetData();
  // The size goes along with the data, so no minimum is tested here.
  const bool bMade = pData && pPalette->FromPcx(pData, pItem->GetSize(), dwFlags);
  pItem->FreeData();
  const CString sName = pszName ? CString(pszName) : CString(pItem->GetName());
  return Store(pPalette, bMade, sName);
}
