/*
 * Opens an archive image, merges further ones into the same directory tree and passes lookups to
 * the root. A resource, a memory block or a file first becomes a stream; OpenStream then reads the
 * header and builds the tree, while MountStream reads into the tree that is there and so needs an
 * earlier open. The manager owns the root, the streams and the item pool, which Close releases in
 * that order.
 */
#include "rez/RezMgr.h"

#include "app/LittleEndian.h"

#include <cstring>
#include <new>

namespace {


// Must fold exactly as FoldName does for the directory indexes, or a name found by its key could
// fail this comparison.
BOOL FoldEqual(LPCSTR psz1, LPCSTR psz2) {
  for (;; psz1++, psz2++) {
    char c1 = *psz1, c2 = *psz2;
    if (c1 >= 'a' && c1 <= 'z') c1 = (char)(c1 - 'a' + 'A');
    if (c2 >= 'a' && c2 <= 'z') c2 = (char)(c2 - 'a' + 'A');
    if (c1 != c2) return FALSE;
    if (!c1) return TRUE;
  }
}

}  // namespace

CRezMgr::CRezMgr()
    : m_dwDirBuckets(5),
      m_dwGroupBuckets(9),
      m_dwItemBuckets(19),
      m_dwRootPos(0),
      m_dwRootSize(0),
      m_dwRootTime(0),
      m_dwDataEnd(0),
      m_dwArchiveTime(0),
      m_dwMaxReserved1(0),
      m_dwMaxDirName(0),
      m_dwMaxItemName(0),
      m_dwMaxReserved2(0),
      m_byFlag(0),
      m_pMainStream(nullptr),
      m_bOpened(FALSE),
      m_bCaseSensitive(FALSE),
      m_pRoot(nullptr),
      m_pFreeItems(nullptr) {
  memset(m_szTitle, 0, sizeof m_szTitle);
}

CRezMgr::~CRezMgr() { Close(); }

// *pdwSize is written only on success, and a resource of size 0 counts as missing.
const void* CRezMgr::FindImage(HMODULE hModule, LPCSTR pszName, LPCSTR pszType, DWORD* pdwSize) {
  if (!hModule || !pszName) return nullptr;
  HRSRC hRes = FindResourceA(hModule, pszName, pszType ? pszType : "REZFILE");
  if (!hRes) return nullptr;
  DWORD dwSize = SizeofResource(hModule, hRes);
  if (dwSize == 0) return nullptr;
  HGLOBAL hData = LoadResource(hModule, hRes);
  if (!hData) return nullptr;
  const void* pImage = LockResource(hData);
  if (!pImage) return nullptr;
  *pdwSize = dwSize;
  return pImage;
}

BOOL CRezMgr::Open(HMODULE hModule, LPCSTR pszName, LPCSTR pszType) {
  DWORD dwSize = 0;
  const void* pImage = FindImage(hModule, pszName, pszType, &dwSize);
  return pImage ? OpenMemory(pImage, dwSize) : FALSE;
}

BOOL CRezMgr::Mount(HMODULE hModule, LPCSTR pszName, BOOL bOverride, LPCSTR pszType) {
  DWORD dwSize = 0;
  const void* pImage = FindImage(hModule, pszName, pszType, &dwSize);
  return pImage ? MountMemory(pImage, dwSize, bOverride) : FALSE;
}

BOOL CRezMgr::OpenMemory(const void* pImage, DWORD dwSize) {
  if (m_bOpened) Close();
  m_sArchivePath.Empty();
  CRezMemStream* pStream = new CRezMemStream;
  if (!pStream->Open(pImage, dwSize)) {
    delete pStream;
    return FALSE;
  }
  return OpenStream(pStream);
}

BOOL CRezMgr::OpenFile(LPCSTR pszPath) {
  if (m_bOpened) Close();
  CRezMemStream* pStream = new CRezMemStream;
  if (!pStream->OpenFile(pszPath)) {
    delete pStream;
    return FALSE;
  }
  m_sArchivePath = pszPath;
  return OpenStream(pStream);
}

// Takes over the stream. It is listed before the header is checked, so a failed open still leaves
// it for Close to delete; the next open calls Close because m_bOpened is already set.
BOOL CRezMgr::OpenStream(CRezMemStream* pStream) {
  m_Streams.Add(pStream);
  m_pMainStream = pStream;
  m_bOpened = TRUE;

  BYTE header[REZ_HEADER_SIZE];
  if (pStream->Read(0, 0, REZ_HEADER_SIZE, header) != REZ_HEADER_SIZE) return FALSE;
  m_dwRootPos = LeU32(header + 131);
  m_dwRootSize = LeU32(header + 135);
  m_dwRootTime = LeU32(header + 139);
  m_dwDataEnd = LeU32(header + 143);
  m_dwArchiveTime = LeU32(header + 147);
  m_dwMaxReserved1 = LeU32(header + 151);
  m_dwMaxDirName = LeU32(header + 155);
  m_dwMaxItemName = LeU32(header + 159);
  m_dwMaxReserved2 = LeU32(header + 163);
  m_byFlag = header[167];
  memcpy(m_szTitle, header + 64, 60);
  m_szTitle[60] = '\0';
  // Spaces that pad the title are cut from the end: "DATA" followed by 56 spaces becomes "DATA".
  for (int i = 59; i >= 0 && m_szTitle[i] == ' '; i--) m_szTitle[i] = '\0';

  // The header fields are already stored at this point, but a refused image gets no root, so
  // lookups return null and mounts are refused.
  if (header[0] != 13 || header[63] != 10 || header[126] != 26 || LeU32(header + 127) != 1) return FALSE;

  m_pRoot = new CRezDir(this, nullptr, "", m_dwRootPos, m_dwRootSize, m_dwRootTime);
  CRezReadContext ctx = {pStream, pStream->GetSize()};
  // A bad sub-directory only empties that directory; without a readable root there is no archive.
  BOOL bRootRead = TRUE;
  m_pRoot->ReadTree(ctx, m_dwRootPos, m_dwRootSize, FALSE, 0, &bRootRead);
  return bRootRead;
}

BOOL CRezMgr::MountMemory(const void* pImage, DWORD dwSize, BOOL bOverride) {
  if (!m_bOpened || !m_pRoot) return FALSE;
  CRezMemStream* pStream = new CRezMemStream;
  if (!pStream->Open(pImage, dwSize)) {
    delete pStream;
    return FALSE;
  }
  return MountStream(pStream, bOverride);
}

BOOL CRezMgr::MountFile(LPCSTR pszPath, BOOL bOverride) {
  if (!m_bOpened || !m_pRoot) return FALSE;
  CRezMemStream* pStream = new CRezMemStream;
  if (!pStream->OpenFile(pszPath)) {
    delete pStream;
    return FALSE;
  }
  return MountStream(pStream, bOverride);
}

// The root block is read into the existing root, so directories of the same name merge; bOverride
// decides whether a new item replaces one with the same name and type.
BOOL CRezMgr::MountStream(CRezMemStream* pStream, BOOL bOverride) {
  // Items of a mounted archive read through its stream, so it lives until Close either way.
  m_Streams.Add(pStream);
  BYTE header[REZ_HEADER_SIZE];
  if (pStream->Read(0, 0, REZ_HEADER_SIZE, header) != REZ_HEADER_SIZE) return FALSE;
  RaiseMaxima(header);
  CRezReadContext ctx = {pStream, pStream->GetSize()};
  BOOL bRootRead = TRUE;
  m_pRoot->ReadTree(ctx, LeU32(header + 131), LeU32(header + 135), bOverride, 0, &bRootRead);
  return bRootRead;
}

void CRezMgr::RaiseMaxima(const BYTE* pHeader) {
  // The order follows the header fields from offset 151 in steps of 4, so i = 2 compares offset
  // 159 with m_dwMaxItemName.
  DWORD* const pdwMax[4] = {&m_dwMaxReserved1, &m_dwMaxDirName, &m_dwMaxItemName, &m_dwMaxReserved2};
  for (int i = 0; i < 4; i++) {
    DWORD dw = LeU32(pHeader + 151 + 4 * i);
    if (dw > *pdwMax[i]) *pdwMax[i] = dw;
  }
}

BOOL CRezMgr::Close() {
  BOOL bResult = TRUE;
  // The root goes first: its type groups hand their items back through FreeItem, which writes to
  // the item blocks, so those must still exist. The result is that of the main stream, or TRUE
  // when nothing was open.
  delete m_pRoot;
  m_pRoot = nullptr;
  for (int i = 0; i < m_Streams.GetSize(); i++) {
    CRezStream* pStream = static_cast<CRezStream*>(m_Streams.GetAt(i));
    BOOL bClosed = pStream->Close();
    if (pStream == m_pMainStream) bResult = bClosed;
    delete pStream;
  }
  m_Streams.RemoveAll();
  m_pMainStream = nullptr;
  for (int i = 0; i < m_ItemBlocks.GetSize(); i++) delete[] static_cast<CRezItem*>(m_ItemBlocks.GetAt(i));
  m_ItemBlocks.RemoveAll();
  m_pFreeItems = nullptr;
  m_bOpened = FALSE;
  m_sArchivePath.Empty();
  return bResult;
}

CRezDir* CRezMgr::FindDir(LPCSTR pszPath) { return m_pRoot ? m_pRoot->FindDir(pszPath) : nullptr; }

CRezItem* CRezMgr::FindItem(LPCSTR pszPath) { return m_pRoot ? m_pRoot->FindItem(pszPath) : nullptr; }

CRezItem* CRezMgr::FindItemOfType(LPCSTR pszPath, DWORD dwType) {
  return m_pRoot ? m_pRoot->FindItemOfType(pszPath, dwType) : nullptr;
}

// A null name equals nothing, not even another null.
BOOL CRezMgr::NamesEqual(LPCSTR psz1, LPCSTR psz2) const {
  if (!psz1 || !psz2) return FALSE;
  return m_bCaseSensitive ? strcmp(psz1, psz2) == 0 : FoldEqual(psz1, psz2);
}

CRezItem* CRezMgr::AllocItem() {
  if (!m_pFreeItems) {
    CRezItem* pBlock = new (std::nothrow) CRezItem[REZ_ITEMS_PER_BLOCK];
    if (!pBlock) return nullptr;
    m_ItemBlocks.Add(pBlock);
    // Linked from the last to the first, so the block's items are handed out from index 0 upwards.
    for (int i = REZ_ITEMS_PER_BLOCK - 1; i >= 0; i--) {
      pBlock[i].m_pNextFree = m_pFreeItems;
      m_pFreeItems = &pBlock[i];
    }
  }
  CRezItem* pItem = m_pFreeItems;
  m_pFreeItems = pItem->m_pNextFree;
  pItem->m_pNextFree = nullptr;
  return pItem;
}

// The item must already be out of its group, as m_Link is left alone here. It becomes the next one
// AllocItem returns.
void CRezMgr::FreeItem(CRezItem* pItem) {
  if (!pItem) return;
  pItem->FreeData();
  pItem->m_sName.Empty();
  pItem->m_pGroup = nullptr;
  pItem->m_pDir = nullptr;
  pItem->m_pStream = nullptr;
  pItem->m_dwSize = 0;
  pItem->m_dwReadPos = 0;
  pItem->m_pNextFree = m_pFreeItems;
  m_pFreeItems = pItem;
}
