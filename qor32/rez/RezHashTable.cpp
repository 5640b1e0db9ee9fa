/*
 * Keeps elements in bucket lists through links embedded in them, so inserting and removing never
 * search or allocate. A link remembers its table and bucket, which lets Remove and GetNext work
 * from the link alone and ignore one that belongs to another table.
 */
#include "rez/RezHashTable.h"

// At least one bucket is made, since hashes are taken modulo the count.
CRezHashTable::CRezHashTable(DWORD dwBuckets) : m_ppBuckets(nullptr), m_dwBuckets(dwBuckets ? dwBuckets : 1) {
  m_ppBuckets = new CRezHashLink*[m_dwBuckets]();
}

CRezHashTable::~CRezHashTable() {
  // Owners unlink their elements before the table goes; what is left is simply forgotten.
  for (DWORD i = 0; i < m_dwBuckets; i++) {
    for (CRezHashLink* p = m_ppBuckets[i]; p; p = p->m_pNext) p->m_pTable = nullptr;
  }
  delete[] m_ppBuckets;
}

// The link must not be in a table already, because its old neighbours are not mended. With 5
// buckets, hashes 4 and 9 share bucket 4 and the later one comes first.
void CRezHashTable::Insert(CRezHashLink* pLink, DWORD dwHash, void* pOwner) {
  DWORD dwBucket = dwHash % m_dwBuckets;
  pLink->m_pTable = this;
  pLink->m_dwBucket = dwBucket;
  pLink->m_pOwner = pOwner;
  pLink->m_pPrev = nullptr;
  pLink->m_pNext = m_ppBuckets[dwBucket];
  if (pLink->m_pNext) pLink->m_pNext->m_pPrev = pLink;
  m_ppBuckets[dwBucket] = pLink;
}

void CRezHashTable::Remove(CRezHashLink* pLink) {
  if (!pLink || pLink->m_pTable != this) return;
  if (pLink->m_pPrev)
    pLink->m_pPrev->m_pNext = pLink->m_pNext;
  else
    m_ppBuckets[pLink->m_dwBucket] = pLink->m_pNext;
  if (pLink->m_pNext) pLink->m_pNext->m_pPrev = pLink->m_pPrev;
  pLink->m_pTable = nullptr;
  pLink->m_pNext = nullptr;
  pLink->m_pPrev = nullptr;
}

CRezHashLink* CRezHashTable::GetBucketHead(DWORD dwHash) const { return m_ppBuckets[dwHash % m_dwBuckets]; }

CRezHashLink* CRezHashTable::FirstFrom(DWORD dwBucket) const {
  for (DWORD i = dwBucket; i < m_dwBuckets; i++) {
    if (m_ppBuckets[i]) return m_ppBuckets[i];
  }
  return nullptr;
}

CRezHashLink* CRezHashTable::GetFirst() const { return FirstFrom(0); }

CRezHashLink* CRezHashTable::GetNext(const CRezHashLink* pLink) const {
  if (!pLink || pLink->m_pTable != this) return nullptr;
  if (pLink->m_pNext) return pLink->m_pNext;
  return FirstFrom(pLink->m_dwBucket + 1);
}

BOOL CRezHashTable::IsEmpty() const { return FirstFrom(0) == nullptr; }
