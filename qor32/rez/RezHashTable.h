#pragma once

#include "win32/windows.h"

class CRezHashTable;

// An intrusive link: the element that owns it embeds it, so tables never allocate per entry.
struct CRezHashLink {
  CRezHashTable* m_pTable = nullptr;
  CRezHashLink* m_pNext = nullptr;
  CRezHashLink* m_pPrev = nullptr;
  DWORD m_dwBucket = 0;
  void* m_pOwner = nullptr;
};

// A fixed array of buckets, each a doubly linked list. New links go to the head of their bucket;
// iteration walks the buckets in index order and each bucket from its head (newest first), which
// is the order the directory walks of the loaders see.
class CRezHashTable {
public:
  explicit CRezHashTable(DWORD dwBuckets);
  ~CRezHashTable();

  // The bucket is dwHash modulo the bucket count.
  void Insert(CRezHashLink* pLink, DWORD dwHash, void* pOwner);
  void Remove(CRezHashLink* pLink);

  CRezHashLink* GetBucketHead(DWORD dwHash) const;
  CRezHashLink* GetFirst() const;
  CRezHashLink* GetNext(const CRezHashLink* pLink) const;
  BOOL IsEmpty() const;

private:
  CRezHashTable(const CRezHashTable&) = delete;
  CRezHashTable& operator=(const CRezHashTable&) = delete;

  CRezHashLink* FirstFrom(DWORD dwBucket) const;

  CRezHashLink** m_ppBuckets;
  DWORD m_dwBuckets;
};
