/*
 * Builds the in-memory tree of an archive from its directory blocks and answers path lookups on
 * it. ReadTree takes a block through ReadBlock, which checks every record before ApplyBlock turns
 * them into sub-directories, type groups and items, and then descends into the sub-directories
 * listed. Mounting repeats this over the existing tree, so new records merge with it.
 * Sub-directories and items sit both in a hash table, which fixes the walk order, and in an index
 * of folded names, which serves lookups, so both must change together.
 */
#include "rez/RezDir.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/LittleEndian.h"
#include "rez/RezMgr.h"
#include "rez/RezStream.h"

namespace {

// A path can hold at most this many folders (one character and one separator each), so deeper
// blocks can only come from a corrupt archive.
const int kMaxDepth = (REZ_MAX_NAME + 1) / 2;

// A record of a different kind is parsed as an item.
const DWORD kKindSubDir = 1;


// One record as ParseRecord found it. pszName points into the block buffer, so it is valid only
// until ReadBlock deletes that buffer.
struct RezRecord {
  DWORD dwKind;
  DWORD dwPos;
  DWORD dwSize;
  DWORD dwTime;
  DWORD dwType;
  const char* pszName;
};

// Parses the record at *pdwOff and moves past it; FALSE when the record overruns the block.
BOOL ParseRecord(const BYTE* pBlock, DWORD dwBlockSize, DWORD* pdwOff, RezRecord* pRec) {
  DWORD dwOff = *pdwOff;
  // The offset must not exceed the block size, or this unsigned difference wraps. Both callers
  // loop only while the offset is below the size.
  DWORD dwLeft = dwBlockSize - dwOff;
  if (dwLeft < 16) return FALSE;
  pRec->dwKind = LeU32(pBlock + dwOff);
  pRec->dwPos = LeU32(pBlock + dwOff + 4);
  pRec->dwSize = LeU32(pBlock + dwOff + 8);
  pRec->dwTime = LeU32(pBlock + dwOff + 12);
  pRec->dwType = 0;
  DWORD dwKeys = 0;
  // A sub-directory record is 16 fixed bytes and a terminated name, so "INFO" takes 16 + 5 = 21
  // bytes. An item has 28 fixed bytes, then name, description and keys: "LANGUAGE" with an empty
  // description and two keys takes 28 + 9 + 1 + 8 = 46.
  if (pRec->dwKind == kKindSubDir) {
    dwOff += 16;
  } else {
    if (dwLeft < 28) return FALSE;
    pRec->dwType = LeU32(pBlock + dwOff + 20);
    dwKeys = LeU32(pBlock + dwOff + 24);
    dwOff += 28;
  }
  const void* pNul = memchr(pBlock + dwOff, 0, dwBlockSize - dwOff);
  if (!pNul) return FALSE;
  pRec->pszName = reinterpret_cast<const char*>(pBlock + dwOff);
  dwOff = (DWORD)(static_cast<const BYTE*>(pNul) - pBlock) + 1;
  if (pRec->dwKind != kKindSubDir) {
    // The description and the keys are read over.
    pNul = memchr(pBlock + dwOff, 0, dwBlockSize - dwOff);
    if (!pNul) return FALSE;
    dwOff = (DWORD)(static_cast<const BYTE*>(pNul) - pBlock) + 1;
    // The product is taken in 64 bits: 0x40000000 keys would come to 0 in 32 bits and pass the
    // test.
    if ((uint64_t)dwKeys * 4 > dwBlockSize - dwOff) return FALSE;
    dwOff += dwKeys * 4;
  }
  *pdwOff = dwOff;
  return TRUE;
}

// Index keys fold as the manager's case-blind compare does, ASCII letters only.
std::string FoldName(LPCSTR psz) {
  std::string s(psz);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  return s;
}

// The sum is taken in 64 bits, since position 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32
// bits and seem to fit.
BOOL RangeFits(DWORD dwPos, DWORD dwSize, DWORD dwImageSize) { return (uint64_t)dwPos + dwSize <= dwImageSize; }

void TraceBadBlock(LPCSTR pszDir, DWORD dwPos, DWORD dwSize, LPCSTR pszWhy) {
  char szLine[256];
  snprintf(szLine, sizeof szLine, "WARNING - Rez dir \"%.64s\": block at %u (%u bytes) %s\n", pszDir, (unsigned)dwPos,
           (unsigned)dwSize, pszWhy);
  OutputDebugStringA(szLine);
}

}  // namespace

CRezTypeGroup::CRezTypeGroup(CRezDir* pDir, DWORD dwType, DWORD dwItemBuckets)
    : m_dwType(dwType), m_Items(dwItemBuckets), m_pDir(pDir) {}

// Each item is unlinked before FreeItem puts it in the pool, because FreeItem leaves m_Link alone.
// ~CRezDir deletes its groups in its body, while the manager pointer read here through m_pDir is
// still there.
CRezTypeGroup::~CRezTypeGroup() {
  CRezMgr* pMgr = m_pDir ? m_pDir->m_pMgr : nullptr;
  m_ItemIndex.clear();
  while (CRezHashLink* pLink = m_Items.GetFirst()) {
    CRezItem* pItem = static_cast<CRezItem*>(pLink->m_pOwner);
    m_Items.Remove(pLink);
    if (pMgr) pMgr->FreeItem(pItem);
  }
}

// The item's name must be set by now and stay unchanged while it is in the group: its length picks
// the bucket, and RemoveItem folds it again to find the index entry.
void CRezTypeGroup::AddItem(CRezItem* pItem) {
  m_Items.Insert(&pItem->m_Link, (DWORD)strlen(pItem->m_sName), pItem);
  m_ItemIndex.emplace(FoldName(pItem->m_sName), pItem);
}

void CRezTypeGroup::RemoveItem(CRezItem* pItem) {
  auto range = m_ItemIndex.equal_range(FoldName(pItem->m_sName));
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == pItem) {
      m_ItemIndex.erase(it);
      break;
    }
  }
  m_Items.Remove(&pItem->m_Link);
}

CRezItem* CRezTypeGroup::GetFirstItem() const {
  CRezHashLink* pLink = m_Items.GetFirst();
  return pLink ? static_cast<CRezItem*>(pLink->m_pOwner) : nullptr;
}

CRezItem* CRezTypeGroup::GetNextItem(const CRezItem* pItem) const {
  if (!pItem) return nullptr;
  CRezHashLink* pLink = m_Items.GetNext(&pItem->m_Link);
  return pLink ? static_cast<CRezItem*>(pLink->m_pOwner) : nullptr;
}

// The folded key narrows the search and NamesEqual decides. In a case-sensitive manager "Logo" and
// "LOGO" both sit under "LOGO", and only the exact spelling is returned.
CRezItem* CRezTypeGroup::FindItem(LPCSTR pszName) const {
  if (!pszName) return nullptr;
  const CRezMgr* pMgr = m_pDir->m_pMgr;
  auto range = m_ItemIndex.equal_range(FoldName(pszName));
  for (auto it = range.first; it != range.second; ++it)
    if (pMgr->NamesEqual(it->second->m_sName, pszName)) return it->second;
  return nullptr;
}

CRezDir::CRezDir(CRezMgr* pMgr, CRezDir* pParent, LPCSTR pszName, DWORD dwBlockPos, DWORD dwBlockSize, DWORD dwTime)
    : m_sName(pszName),
      m_dwBlockPos(dwBlockPos),
      m_dwBlockSize(dwBlockSize),
      m_dwTime(dwTime),
      m_dwDataPos(0xFFFFFFFF),
      m_dwDataSize(0),
      m_pMgr(pMgr),
      m_pParent(pParent),
      m_SubDirs(pMgr->m_dwDirBuckets),
      m_TypeGroups(pMgr->m_dwGroupBuckets) {}

// Frees the whole subtree, one recursion per level. The link lives inside the element, so it is
// removed before the delete; Remove keeps m_pOwner, which is why the element can still be reached.
CRezDir::~CRezDir() {
  m_SubDirIndex.clear();
  while (CRezHashLink* pLink = m_SubDirs.GetFirst()) {
    m_SubDirs.Remove(pLink);
    delete static_cast<CRezDir*>(pLink->m_pOwner);
  }
  while (CRezHashLink* pLink = m_TypeGroups.GetFirst()) {
    m_TypeGroups.Remove(pLink);
    delete static_cast<CRezTypeGroup*>(pLink->m_pOwner);
  }
}

BOOL CRezDir::IsNameChar(int c) {
  return (c >= 32 && c <= 46) || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Walks down one component at a time: "\INFO\SUB\" drops the first separator, finds INFO, then
// SUB, and returns it because only separators are left. Runs of separators between names count as
// one. An empty path, a lone separator or a second leading one gives an empty name, which
// FindSubDir refuses.
CRezDir* CRezDir::FindDir(LPCSTR pszPath) {
  if (!pszPath) return nullptr;
  const char* p = pszPath;
  if (p[0] && p[1] && !IsNameChar((BYTE)p[0])) p++;
  CRezDir* pDir = this;
  char szName[REZ_MAX_NAME + 1];
  for (;;) {
    int n = 0;
    while (*p && IsNameChar((BYTE)*p) && n < REZ_MAX_NAME) szName[n++] = *p++;
    szName[n] = '\0';
    CRezDir* pSub = pDir->FindSubDir(szName);
    if (!pSub) return nullptr;
    while (*p && !IsNameChar((BYTE)*p)) p++;
    if (!*p) return pSub;
    pDir = pSub;
  }
}

CRezDir* CRezDir::SplitItemPath(LPCSTR pszPath, LPCSTR* ppszFileName) {
  if (!pszPath) return nullptr;
  size_t nLen = strlen(pszPath);
  if (nLen >= REZ_MAX_NAME) return nullptr;
  const char* p = pszPath;
  if (nLen > 1 && !IsNameChar((BYTE)p[0])) {
    p++;
    nLen--;
  }
  // Backs up from the end to the character after the last separator. For "INFO\LANGUAGE.KIF" i
  // stops at 5, so the file name starts there and the 4 bytes before the separator name the
  // folder.
  size_t i = nLen;
  while (i > 0 && IsNameChar((BYTE)p[i - 1])) i--;
  *ppszFileName = p + i;
  // NOTE: the folder part counts only when the last separator stands at index 2 or later, so a
  // one-character top folder is not resolved here; rezpack refuses such folders.
  if (i < 3) return this;
  char szFolders[REZ_MAX_NAME + 1];
  memcpy(szFolders, p, i - 1);
  szFolders[i - 1] = '\0';
  return FindDir(szFolders);
}

CRezItem* CRezDir::FindItem(LPCSTR pszPath) {
  LPCSTR pszFileName = nullptr;
  CRezDir* pDir = SplitItemPath(pszPath, &pszFileName);
  return pDir ? pDir->GetItemByFileName(pszFileName) : nullptr;
}

CRezItem* CRezDir::FindItemOfType(LPCSTR pszPath, DWORD dwType) {
  LPCSTR pszFileName = nullptr;
  CRezDir* pDir = SplitItemPath(pszPath, &pszFileName);
  return pDir ? pDir->GetItem(pszFileName, dwType) : nullptr;
}

// Unlike FindSubDir this accepts an empty name, so ApplyBlock can match a record with an empty
// name to the directory already made for it.
CRezDir* CRezDir::LookupSubDir(LPCSTR pszName) const {
  auto range = m_SubDirIndex.equal_range(FoldName(pszName));
  for (auto it = range.first; it != range.second; ++it)
    if (m_pMgr->NamesEqual(it->second->m_sName, pszName)) return it->second;
  return nullptr;
}

CRezDir* CRezDir::FindSubDir(LPCSTR pszName) const {
  if (!pszName || !*pszName) return nullptr;
  return LookupSubDir(pszName);
}

CRezTypeGroup* CRezDir::GetTypeGroup(DWORD dwType) const {
  for (CRezHashLink* p = m_TypeGroups.GetBucketHead(dwType); p; p = p->m_pNext) {
    CRezTypeGroup* pGroup = static_cast<CRezTypeGroup*>(p->m_pOwner);
    if (pGroup->m_dwType == dwType) return pGroup;
  }
  return nullptr;
}

CRezItem* CRezDir::GetItem(LPCSTR pszName, DWORD dwType) const {
  if (!pszName || !*pszName) return nullptr;
  CRezTypeGroup* pGroup = GetTypeGroup(dwType);
  return pGroup ? pGroup->FindItem(pszName) : nullptr;
}

// Only the last dot splits: "A.B.KIF" is looked up as "A.B" under the key of "KIF". A name without
// a dot, or with one at its end, uses key 0, and ".KIF" finds nothing because its name part is
// empty.
CRezItem* CRezDir::GetItemByFileName(LPCSTR pszFileName) const {
  if (!pszFileName) return nullptr;
  size_t nLen = strlen(pszFileName);
  if (nLen > REZ_MAX_NAME) return nullptr;
  const char* pDot = strrchr(pszFileName, '.');
  if (!pDot) return GetItem(pszFileName, 0);
  // A longer extension would lose its first characters in the key and match a shorter one.
  if (strlen(pDot + 1) > 4) return nullptr;
  char szName[REZ_MAX_NAME + 1];
  size_t nName = (size_t)(pDot - pszFileName);
  memcpy(szName, pszFileName, nName);
  szName[nName] = '\0';
  return GetItem(szName, RezTypeKey(pDot + 1));
}

CRezDir* CRezDir::GetFirstSubDir() const {
  CRezHashLink* pLink = m_SubDirs.GetFirst();
  return pLink ? static_cast<CRezDir*>(pLink->m_pOwner) : nullptr;
}

CRezDir* CRezDir::GetNextSubDir(const CRezDir* pDir) const {
  if (!pDir) return nullptr;
  CRezHashLink* pLink = m_SubDirs.GetNext(&pDir->m_Link);
  return pLink ? static_cast<CRezDir*>(pLink->m_pOwner) : nullptr;
}

CRezTypeGroup* CRezDir::GetFirstTypeGroup() const {
  CRezHashLink* pLink = m_TypeGroups.GetFirst();
  return pLink ? static_cast<CRezTypeGroup*>(pLink->m_pOwner) : nullptr;
}

CRezTypeGroup* CRezDir::GetNextTypeGroup(const CRezTypeGroup* pGroup) const {
  if (!pGroup) return nullptr;
  CRezHashLink* pLink = m_TypeGroups.GetNext(&pGroup->m_Link);
  return pLink ? static_cast<CRezTypeGroup*>(pLink->m_pOwner) : nullptr;
}

BOOL CRezDir::IsOnPath(DWORD dwBlockPos) const {
  for (const CRezDir* pDir = this; pDir; pDir = pDir->m_pParent) {
    if (pDir->m_dwBlockPos == dwBlockPos) return TRUE;
  }
  return FALSE;
}

BOOL CRezDir::ReadTree(CRezReadContext& ctx, DWORD dwPos, DWORD dwSize, BOOL bOverride, int nDepth, BOOL* pbBlockRead) {
  if (pbBlockRead) *pbBlockRead = TRUE;
  if (dwSize == 0) return TRUE;
  m_dwBlockPos = dwPos;
  m_dwBlockSize = dwSize;
  // Sub-directories this archive does not list keep position 0 and are not read again.
  for (CRezDir* pSub = GetFirstSubDir(); pSub; pSub = GetNextSubDir(pSub)) pSub->m_dwBlockPos = 0;
  // The reset above must come before this call, which gives new positions to the sub-directories
  // the block lists; otherwise positions from an earlier archive would be followed in this one.
  if (!ReadBlock(ctx, dwPos, dwSize, bOverride)) {
    if (pbBlockRead) *pbBlockRead = FALSE;
    return FALSE;
  }

  BOOL bOk = TRUE;
  for (CRezDir* pSub = GetFirstSubDir(); pSub; pSub = GetNextSubDir(pSub)) {
    // An empty block reads nothing, and may share its position with the next block.
    if (pSub->m_dwBlockPos == 0 || pSub->m_dwBlockSize == 0) continue;
    // IsOnPath catches a block that leads back to this directory or an ancestor. Siblings that
    // share a block are stopped by the budget instead: in an image of 1000 bytes, reading a
    // 600-byte block leaves at most 400, so its second reading is refused.
    if (nDepth + 1 > kMaxDepth || IsOnPath(pSub->m_dwBlockPos)) {
      TraceBadBlock(pSub->m_sName, pSub->m_dwBlockPos, pSub->m_dwBlockSize, "loops back or nests too deep");
      pSub->m_dwBlockPos = 0;
      bOk = FALSE;
      continue;
    }
    if (!pSub->ReadTree(ctx, pSub->m_dwBlockPos, pSub->m_dwBlockSize, bOverride, nDepth + 1)) bOk = FALSE;
  }
  return bOk;
}

BOOL CRezDir::ReadBlock(CRezReadContext& ctx, DWORD dwPos, DWORD dwSize, BOOL bOverride) {
  m_dwDataPos = 0xFFFFFFFF;
  m_dwDataSize = 0;
  CRezStream* pStream = ctx.m_pStream;
  DWORD dwImage = pStream->GetSize();
  if (!RangeFits(dwPos, dwSize, dwImage)) {
    TraceBadBlock(m_sName, dwPos, dwSize, "lies outside the archive");
    return FALSE;
  }
  if (dwSize > ctx.m_qwBudget) {
    TraceBadBlock(m_sName, dwPos, dwSize, "overlaps blocks already read");
    return FALSE;
  }
  // Charged before the read, so a block that turns out short or corrupt uses up budget too.
  ctx.m_qwBudget -= dwSize;

  BYTE* pBlock = new (std::nothrow) BYTE[dwSize];
  if (!pBlock) return FALSE;
  if (pStream->Read(dwPos, 0, dwSize, pBlock) != dwSize) {
    delete[] pBlock;
    return FALSE;
  }

  // Check every record before taking any, so a corrupt block changes nothing.
  DWORD dwOff = 0;
  while (dwOff < dwSize) {
    RezRecord rec;
    // A sub-directory's own block is checked when it is read, so only that directory is lost.
    BOOL bGood = ParseRecord(pBlock, dwSize, &dwOff, &rec);
    if (bGood && rec.dwKind != kKindSubDir && rec.dwSize != 0) bGood = RangeFits(rec.dwPos, rec.dwSize, dwImage);
    if (!bGood) {
      TraceBadBlock(m_sName, dwPos, dwSize, "holds a corrupt record");
      delete[] pBlock;
      return FALSE;
    }
  }

  ApplyBlock(pStream, pBlock, dwSize, bOverride);
  delete[] pBlock;
  return TRUE;
}

void CRezDir::ApplyBlock(CRezStream* pStream, const BYTE* pBlock, DWORD dwSize, BOOL bOverride) {
  DWORD dwOff = 0;
  RezRecord rec;
  while (dwOff < dwSize && ParseRecord(pBlock, dwSize, &dwOff, &rec)) {
    DWORD dwNameLen = (DWORD)strlen(rec.pszName);
    if (rec.dwKind == kKindSubDir) {
      CRezDir* pSub = LookupSubDir(rec.pszName);
      if (pSub) {
        // A directory already in the tree keeps its contents and only takes the new block, for
        // ReadTree to descend into. If a block lists one name twice, the later record's position
        // therefore stands.
        pSub->m_dwBlockPos = rec.dwPos;
        pSub->m_dwBlockSize = rec.dwSize;
        pSub->m_dwTime = rec.dwTime;
      } else {
        pSub = new CRezDir(m_pMgr, this, rec.pszName, rec.dwPos, rec.dwSize, rec.dwTime);
        m_SubDirs.Insert(&pSub->m_Link, dwNameLen, pSub);
        m_SubDirIndex.emplace(FoldName(rec.pszName), pSub);
      }
      continue;
    }

    CRezTypeGroup* pGroup = GetTypeGroup(rec.dwType);
    if (!pGroup) {
      pGroup = new CRezTypeGroup(this, rec.dwType, m_pMgr->m_dwItemBuckets);
      m_TypeGroups.Insert(&pGroup->m_Link, rec.dwType, pGroup);
    }
    CRezItem* pOld = pGroup->FindItem(rec.pszName);
    if (pOld) {
      // Without override the first one stays, so within the main archive the first record wins.
      if (!bOverride) continue;
      // ReadBlock sets the total to 0 for each block, so an item from an earlier archive can be
      // larger than the total; the result then stops at 0 instead of wrapping.
      m_dwDataSize = m_dwDataSize > pOld->m_dwSize ? m_dwDataSize - pOld->m_dwSize : 0;
      // RemoveItem needs the name and FreeItem empties it, so the order matters.
      pGroup->RemoveItem(pOld);
      m_pMgr->FreeItem(pOld);
    }
    CRezItem* pItem = m_pMgr->AllocItem();
    if (!pItem) continue;
    pItem->m_sName = rec.pszName;
    pItem->m_pGroup = pGroup;
    pItem->m_dwTime = rec.dwTime;
    pItem->m_dwSize = rec.dwSize;
    pItem->m_pDir = this;
    pItem->m_dwDataPos = rec.dwPos;
    pItem->m_dwReadPos = 0;
    // The item reads through the stream of the archive that listed it, so one directory can hold
    // items from several archives.
    pItem->m_pStream = pStream;
    pItem->m_pData = nullptr;
    pGroup->AddItem(pItem);
    m_dwDataSize += rec.dwSize;
    if (rec.dwPos < m_dwDataPos) m_dwDataPos = rec.dwPos;
  }
}
