/*
 * Keeps a map from names to image sets and owns the sets in it. The calls that add a frame by set
 * name look the set up, make it when missing, and hand over to the form that takes a set, which
 * leaves the pixel work to the set. Load, restore and re-create share one recursive folder walk
 * that turns folder paths into set names, so a later walk finds the loaded sets only with the same
 * prefix and separator. The colour key, the system memory switch and the mirror record are globals
 * shared with the frames.
 */
#include "image/ImageSetMgr.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "app/QorEngine.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "libs/DDrawMgr/DirPalette.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "libs/DDrawMgr/Palette.h"
#include "libs/DDrawMgr/PaletteMgr.h"
#include "libs/DDrawMgr/PixelFormat.h"
#include "rez/RezDir.h"
#include "rez/RezMgr.h"

DWORD g_dwTransparentColor = 0;
BOOL g_bSurfacesInSysMem = FALSE;
DDBLTFX g_MirrorBltFx = {};

namespace {

// Longest composed folder name.
const size_t kMaxComposedName = 255;

enum { kWalkLoad, kWalkRestore, kWalkRecreate };

}  // namespace

CImageSetMgr::CImageSetMgr(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags) : CQorObject(pOwner, dwId, dwFlags) {}

// The call to Free also resets the global colour key and system memory switch, so destroying a
// manager affects frames that belong to none of its sets.
CImageSetMgr::~CImageSetMgr() {
  CImageSetMgr::Free();
  m_Sets.RemoveAll();
}

// DirectDraw expects the size field of its structures to be filled in, so the record must go
// through here before a mirrored draw uses it.
bool CImageSetMgr::Init() {
  std::memset(&g_MirrorBltFx, 0, sizeof(g_MirrorBltFx));
  g_MirrorBltFx.dwSize = sizeof(DDBLTFX);
  return true;
}

void CImageSetMgr::Free() {
  RemoveAll();
  g_bSurfacesInSysMem = FALSE;
  g_dwTransparentColor = 0;
}

DWORD CImageSetMgr::GetTypeId() { return QOR_TYPE_IMAGESETMGR; }

CImageSet* CImageSetMgr::FindSet(LPCSTR pszName) const {
  void* pValue = nullptr;
  if (!pszName || !m_Sets.Lookup(pszName, pValue)) return nullptr;
  return static_cast<CImageSet*>(pValue);
}

// The id is only the set count at that moment; the name is the key. A name the set refuses, being
// longer than 63 characters, deletes the new set before it reaches the map.
CImageSet* CImageSetMgr::GetOrCreateSet(LPCSTR pszName) {
  if (!pszName) return nullptr;
  if (CImageSet* pSet = FindSet(pszName)) return pSet;
  CImageSet* pSet = new (std::nothrow) CImageSet(m_pOwner, DWORD(m_Sets.GetCount()), 0);
  if (!pSet) return nullptr;
  if (!pSet->SetName(pszName)) {
    delete pSet;
    return nullptr;
  }
  m_Sets.SetAt(pSet->GetName(), pSet);
  return pSet;
}

// The set is made before the frame, so when the frame fails the named set still stays in the map.
// The other calls that add by name work the same way.
CImageFrame* CImageSetMgr::AddBlankFrame(int nWidth, int nHeight, LPCSTR pszSet, int nNumber, bool bKeyed) {
  return AddBlankFrameTo(nWidth, nHeight, GetOrCreateSet(pszSet), nNumber, bKeyed);
}

CImageFrame* CImageSetMgr::AddBlankFrameTo(int nWidth, int nHeight, CImageSet* pSet, int nNumber, bool bKeyed) {
  return pSet ? pSet->AddBlankFrame(nWidth, nHeight, nNumber, bKeyed) : nullptr;
}

CImageFrame* CImageSetMgr::AddFrameFromImageDataTo(const BYTE* pData, int nType, CImageSet* pSet, int nNumber,
                                                   DWORD dwSize) {
  return pSet ? pSet->AddFrameFromImageData(pData, nType, nNumber, dwSize) : nullptr;
}

CImageFrame* CImageSetMgr::AddFrameFromImageData(const BYTE* pData, int nType, LPCSTR pszSet, int nNumber,
                                                 DWORD dwSize) {
  return AddFrameFromImageDataTo(pData, nType, GetOrCreateSet(pszSet), nNumber, dwSize);
}

CImageFrame* CImageSetMgr::AddFrameFromRezItemTo(CRezItem* pItem, CImageSet* pSet, int nNumber, bool bKeyed) {
  return pSet ? pSet->AddFrameFromRezItem(pItem, nNumber, bKeyed) : nullptr;
}

CImageFrame* CImageSetMgr::AddFrameFromRezItem(CRezItem* pItem, LPCSTR pszSet, int nNumber, bool bKeyed) {
  return AddFrameFromRezItemTo(pItem, GetOrCreateSet(pszSet), nNumber, bKeyed);
}

CImageFrame* CImageSetMgr::AddFrameFromFileTo(LPCSTR pszPath, CImageSet* pSet, int nNumber, bool bKeyed) {
  return pSet ? pSet->AddFrameFromFile(pszPath, nNumber, bKeyed) : nullptr;
}

CImageFrame* CImageSetMgr::AddFrameFromFile(LPCSTR pszPath, LPCSTR pszSet, int nNumber, bool bKeyed) {
  return AddFrameFromFileTo(pszPath, GetOrCreateSet(pszSet), nNumber, bKeyed);
}

// The empty prefix means pictures lying directly in this directory are not loaded; only its
// sub-folders become sets. A sub-folder A holding B gives the sets "A" and "A_B".
int CImageSetMgr::LoadRootDirectory(CRezMgr* pRezMgr, LPCSTR pszDir) {
  if (!pRezMgr || !pRezMgr->GetRoot() || !pszDir) return 0;
  CRezDir* pDir = pRezMgr->GetRoot()->FindSubDir(pszDir);
  return pDir ? LoadDirectory(pDir, "", "_") : 0;
}

int CImageSetMgr::LoadDirectory(CRezDir* pDir, LPCSTR pszPrefix, LPCSTR pszSeparator) {
  return WalkDirectory(pDir, pszPrefix, pszSeparator, kWalkLoad);
}

// A null folder gives -1 here, while LoadDirectory gives 0 for it.
int CImageSetMgr::RestoreDirectory(CRezDir* pDir, LPCSTR pszPrefix, LPCSTR pszSeparator) {
  if (!IsValid() || !pDir) return -1;
  return WalkDirectory(pDir, pszPrefix, pszSeparator, kWalkRestore);
}

int CImageSetMgr::RecreateDirectory(CRezDir* pDir, LPCSTR pszPrefix, LPCSTR pszSeparator) {
  if (!IsValid() || !pDir) return -1;
  return WalkDirectory(pDir, pszPrefix, pszSeparator, kWalkRecreate);
}

// Goes depth first: the sub-folders are finished before the folder's own set is touched. Only the
// load mode makes or deletes sets; the other two work on sets that already exist. Null strings
// count as empty ones.
int CImageSetMgr::WalkDirectory(CRezDir* pDir, LPCSTR pszPrefix, LPCSTR pszSeparator, int nMode) {
  if (!pDir) return 0;
  if (!pszPrefix) pszPrefix = "";
  if (!pszSeparator) pszSeparator = "";
  int nCount = 0;
  for (CRezDir* pSub = pDir->GetFirstSubDir(); pSub; pSub = pDir->GetNextSubDir(pSub)) {
    char szName[kMaxComposedName + 1];
    const int nLen = *pszPrefix ? std::snprintf(szName, sizeof(szName), "%s%s%s", pszPrefix, pszSeparator, pSub->GetName())
                                : std::snprintf(szName, sizeof(szName), "%s", pSub->GetName());
    // A name past the longest composed one could only make sets that no name finds.
    if (nLen < 0 || size_t(nLen) > kMaxComposedName) continue;
    const int nSub = WalkDirectory(pSub, szName, pszSeparator, nMode);
    // A failure below ends the whole walk, so sets handled before it stay renewed while the rest
    // are left as they were.
    if (nSub < 0) return -1;
    nCount += nSub;
  }
  // Without a prefix the folder has no set name, so only what its sub-folders made is counted.
  if (!*pszPrefix) return nCount;

  if (nMode == kWalkLoad) {
    // The set may exist from an earlier load; the pictures then go into it. The result of the load
    // is not looked at: frames present or frames left for later decide whether the set stays.
    CImageSet* pSet = GetOrCreateSet(pszPrefix);
    if (pSet) {
      pSet->LoadFromRezDir(pDir);
      // A folder without pictures leaves no set.
      if (pSet->CountFrames() > 0 || pSet->m_bSkipped)
        ++nCount;
      else
        DeleteSet(pSet);
    }
    // Called once for a folder with a prefix, after its sub-folders, and also when the folder left
    // no set.
    if (m_pOwner && m_pOwner->m_pfnLoadProgress) m_pOwner->m_pfnLoadProgress(m_pOwner);
    return nCount;
  }

  // A folder without a set is passed over without an error, as loading leaves none for a folder
  // without pictures.
  CImageSet* pSet = FindSet(pszPrefix);
  if (!pSet) return nCount;
  const int nDone = nMode == kWalkRestore ? pSet->RestoreFromDir(pDir) : pSet->RecreateFromDir(pDir);
  if (nDone < 0) return -1;
  if (pSet->CountFrames() > 0) ++nCount;
  return nCount;
}

// Does not make a missing set. This is why the load walk keeps a set without frames when some were
// skipped: the set must be found here when a frame is wanted.
CImageFrame* CImageSetMgr::LoadFrame(LPCSTR pszSet, int nNumber, CRezMgr* pRezMgr, LPCSTR pszPath) {
  if (!pszSet || !pRezMgr || !pszPath) return nullptr;
  CImageSet* pSet = FindSet(pszSet);
  return pSet ? pSet->LoadFrame(nNumber, pRezMgr, pszPath) : nullptr;
}

// The name lives inside the set, so the lookup and the removal must come before the delete.
void CImageSetMgr::DeleteSet(CImageSet* pSet) {
  if (!pSet) return;
  // Only the entry that holds this very set goes: the map never keeps a pointer to a deleted set.
  if (FindSet(pSet->GetName()) == pSet) m_Sets.RemoveKey(pSet->GetName());
  delete pSet;
}

void CImageSetMgr::DeleteSetByName(LPCSTR pszName) {
  CImageSet* pSet = FindSet(pszName);
  if (!pSet) return;
  // Goes before the delete because the caller may have passed the set's own name buffer.
  m_Sets.RemoveKey(pszName);
  delete pSet;
}

// The map is left alone until the loop ends, so the position stays good while the sets are
// deleted; clearing it afterwards drops the stale pointers.
void CImageSetMgr::RemoveAll() {
  POSITION pos = m_Sets.GetStartPosition();
  while (pos) {
    CString sName;
    void* pValue = nullptr;
    m_Sets.GetNextAssoc(pos, sName, pValue);
    delete static_cast<CImageSet*>(pValue);
  }
  m_Sets.RemoveAll();
}

// With "GAME" and "_" this deletes "GAME_BUTTONS" but neither "GAME" nor "GAMEOVER". If both
// strings are empty, the comparison length is 0 and the sets all match.
int CImageSetMgr::DeleteSetsByPrefix(LPCSTR pszPrefix, LPCSTR pszSeparator) {
  CString sKey(pszPrefix);
  sKey += pszSeparator;
  const size_t nKey = size_t(sKey.GetLength());
  // Names are gathered first, since removing entries during the iteration would disturb the
  // position.
  std::vector<CString> names;
  POSITION pos = m_Sets.GetStartPosition();
  while (pos) {
    CString sName;
    void* pValue = nullptr;
    m_Sets.GetNextAssoc(pos, sName, pValue);
    if (std::strncmp(sName, sKey, nKey) == 0) names.push_back(sName);
  }
  for (const CString& sName : names) DeleteSetByName(sName);
  return int(names.size());
}

// Changes only the global key, in the format of the primary buffer. Without that buffer, or at a
// depth other than 8, 16 or 24 and up, the key stays as it was.
void CImageSetMgr::SetTransparentColor(int nRed, int nGreen, int nBlue) {
  if (!IsValid() || !m_pOwner->m_pDisplayMgr || !m_pOwner->m_pDisplayMgr->GetPrimaryBuffer()) return;
  const DWORD dwDepth = m_pOwner->m_pDisplayMgr->GetPrimaryBuffer()->GetBpp();
  // Only the low byte counts: 256 becomes 0 and -1 becomes 255.
  const DWORD r = DWORD(nRed) & 0xFF, g = DWORD(nGreen) & 0xFF, b = DWORD(nBlue) & 0xFF;
  if (dwDepth >= 24) {
    g_dwTransparentColor = r << 16 | g << 8 | b;
  } else if (dwDepth == 16) {
    // Blue keeps its place in the lowest bits, as on every 16-bit display met.
    g_dwTransparentColor = ((g >> g_nGreenLoss) << g_nGreenShift) | ((r >> g_nRedLoss) << g_nRedShift) | (b >> g_nBlueLoss);
  } else if (dwDepth == 8) {
    // The key is the first entry of the palette on show with exactly this colour; without a
    // palette, or with no such entry, it stays as it was.
    CPaletteMgr* pPalettes = m_pOwner->m_pPaletteMgr;
    CPalette* pCurrent = pPalettes ? pPalettes->m_pCurrent : nullptr;
    const PALETTEENTRY* pEntries =
        pCurrent && pCurrent->GetDirPalette() ? pCurrent->GetDirPalette()->m_pEntries : nullptr;
    for (int i = 0; pEntries && i < 256; ++i) {
      if (pEntries[i].peRed == r && pEntries[i].peGreen == g && pEntries[i].peBlue == b) {
        g_dwTransparentColor = DWORD(i);
        break;
      }
    }
  }
}

// There is one decoder record, so a second registration replaces the first. It holds the bare
// pointer, so the decoder must outlive its use.
bool CImageSetMgr::RegisterImageDecoder(CImageDecoder* pDecoder) {
  if (!pDecoder) return false;
  g_ImageDecoder.pDecoder = pDecoder;
  g_ImageDecoder.dwTypeKey = pDecoder->GetTypeKey();
  // The extension keeps at most 5 characters.
  const size_t nExt = strnlen(pDecoder->GetExtension(), sizeof(g_ImageDecoder.szExtension) - 1);
  std::memcpy(g_ImageDecoder.szExtension, pDecoder->GetExtension(), nExt);
  g_ImageDecoder.szExtension[nExt] = 0;
  return true;
}
