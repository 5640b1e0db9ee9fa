/*
 * Finds an archive item by name and either reports its size or reads it into the caller's buffer
 * or a new one.
 */
#include "text/RezFileReader.h"

#include <cstdlib>

#include "rez/RezMgr.h"

CRezFileReader* g_pRezFileReader = nullptr;

bool CRezFileReader::ReadFile(const char* pszName, void** ppBuffer, long* pnSize) {
  if (!pszName || !m_pRezMgr) return false;
  CRezItem* pItem = m_pRezMgr->FindItem(pszName);
  if (!pItem) return false;
  const long nItemSize = long(pItem->GetSize());
  if (!ppBuffer) {
    if (pnSize) *pnSize = nItemSize;
    return true;
  }
  if (*ppBuffer && !pnSize) return false;
  long nCount = nItemSize;
  if (pnSize && *pnSize >= 0 && *pnSize < nCount) nCount = *pnSize;
  // Succeeds without touching *ppBuffer, which may therefore still be null.
  if (nCount <= 0) {
    if (pnSize) *pnSize = 0;
    return true;
  }
  bool bAllocated = false;
  if (!*ppBuffer) {
    *ppBuffer = malloc(size_t(nCount));
    if (!*ppBuffer) return false;
    bAllocated = true;
  }
  DWORD dwRead = pItem->Read(*ppBuffer, DWORD(nCount), 0);
  // A short read is a failure; only a buffer allocated here is freed.
  if (dwRead != DWORD(nCount)) {
    if (bAllocated) {
      free(*ppBuffer);
      *ppBuffer = nullptr;
    }
    return false;
  }
  if (pnSize) *pnSize = nCount;
  return true;
}
