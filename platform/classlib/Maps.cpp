/*
 * Implements three chained hash maps, two keyed by string and one by pointer, on one shared
 * template body. Each method hashes its key, then builds a short-lived MapOps whose references
 * bind to the map's table, table size and count. The table is allocated on the first insertion or
 * by InitHashTable, and it never grows by itself, so long chains are avoided only by choosing a
 * size while the map is empty. Values are plain pointers that the map never deletes, while string
 * keys are held as the map's own CString.
 */
#include "afx.h"

#include <cstring>

namespace {

const UINT kDefaultHashSize = 17;

// Multiplies the running hash by 33, as a shift and an add, then adds the next byte, with unsigned
// wraparound. For "ab" this gives 97, then 97 * 33 + 98 = 3299, which falls in bucket 1 of 17.
// Bytes are read as unsigned so that the result does not depend on the sign of char.
UINT HashString(LPCTSTR key) {
  UINT nHash = 0;
  if (key == nullptr) return 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p != 0; ++p)
    nHash = (nHash << 5) + nHash + *p;
  return nHash;
}

// Drops the low four bits, so 0x1000 and 0x1008 both hash to 0x100 and share a bucket. KeyEquals
// still tells them apart.
UINT HashPointer(void* key) { return static_cast<UINT>(reinterpret_cast<uintptr_t>(key) >> 4); }

// The overload is picked by the map's key type: strings compare by content and pointers by
// address. Null is replaced because strcmp needs a valid string.
bool KeyEquals(const CString& a, LPCTSTR b) { return std::strcmp(a, b != nullptr ? b : "") == 0; }
bool KeyEquals(void* a, void* b) { return a == b; }

// The shared body of the three maps, over each map's own association type (pNext, nHashValue
// = the bucket index, key, value). New associations go to the head of their bucket.
template <class Assoc, class KeyArg, class Value>
struct MapOps {
  Assoc**& pTable;
  // Must never be zero, since it is the divisor that picks the bucket. InitHashTable turns zero
  // away.
  UINT& nTableSize;
  int& nCount;

  static Value& Scratch() {
    static thread_local Value s_scratch;
    s_scratch = Value();
    return s_scratch;
  }

  // nBucket is set even when there is no table yet, because Get uses it to place the new
  // association.
  Assoc* Find(KeyArg key, UINT nHash, UINT& nBucket) const {
    nBucket = nHash % nTableSize;
    if (pTable == nullptr) return nullptr;
    for (Assoc* p = pTable[nBucket]; p != nullptr; p = p->pNext)
      if (KeyEquals(p->key, key)) return p;
    return nullptr;
  }

  // Finds the value or inserts a null one, so merely reading a missing key through operator[] adds
  // it. Associations are never moved, so the returned reference holds until that key is removed or
  // the map is cleared.
  Value& Get(KeyArg key, UINT nHash) {
    UINT nBucket;
    Assoc* p = Find(key, nHash, nBucket);
    if (p != nullptr) return p->value;
    // The trailing parentheses zero the array, and every chain depends on starting as null.
    if (pTable == nullptr) pTable = new Assoc*[nTableSize]();
    p = new Assoc{pTable[nBucket], nBucket, key, Value()};
    pTable[nBucket] = p;
    ++nCount;
    return p->value;
  }

  bool Remove(KeyArg key, UINT nHash) {
    if (pTable == nullptr) return false;
    UINT nBucket = nHash % nTableSize;
    // pp points at the link that leads to the current association, either the bucket slot or the
    // previous pNext. Unlinking is then the same single write for the first entry and for later
    // ones.
    for (Assoc** pp = &pTable[nBucket]; *pp != nullptr; pp = &(*pp)->pNext) {
      if (KeyEquals((*pp)->key, key)) {
        Assoc* p = *pp;
        *pp = p->pNext;
        delete p;
        --nCount;
        return true;
      }
    }
    return false;
  }

  void RemoveAll() {
    if (pTable != nullptr) {
      for (UINT i = 0; i < nTableSize; ++i) {
        Assoc* p = pTable[i];
        while (p != nullptr) {
          Assoc* pNext = p->pNext;
          delete p;
          p = pNext;
        }
      }
      delete[] pTable;
    }
    // The size is kept, so the next insertion allocates a table just as large.
    pTable = nullptr;
    nCount = 0;
  }

  // The size may change only while the map is empty, because both the chains and the stored bucket
  // indexes depend on it. A call on a filled map or with size zero does nothing.
  void InitHashTable(UINT hashSize, BOOL bAllocNow) {
    if (nCount != 0 || hashSize == 0) return;
    // With a count of zero all chains are empty, so freeing the array alone is enough.
    delete[] pTable;
    pTable = nullptr;
    nTableSize = hashSize;
    if (bAllocNow) pTable = new Assoc*[nTableSize]();
  }

  // Returns a marker rather than the first association; Next resolves it on its first call.
  POSITION Start() const {
    return nCount == 0 ? nullptr : BEFORE_START_POSITION;
  }

  // Asking for the bucket past the last one is allowed and returns null, which is how a walk ends.
  Assoc* FirstFrom(UINT nBucket) const {
    if (pTable == nullptr) return nullptr;
    for (UINT i = nBucket; i < nTableSize; ++i)
      if (pTable[i] != nullptr) return pTable[i];
    return nullptr;
  }

  // The current association, with rPos moved on to the next one (null after the last).
  Assoc* Next(POSITION& rPos) const {
    // A null position ends the walk and leaves the caller's outputs alone.
    if (rPos == nullptr) return nullptr;
    Assoc* p = rPos == BEFORE_START_POSITION ? FirstFrom(0) : reinterpret_cast<Assoc*>(rPos);
    if (p == nullptr) {
      rPos = nullptr;
      return nullptr;
    }
    // Follows the chain first, then scans from the bucket after this one: the last entry of bucket
    // 3 continues at bucket 4. The successor is found before returning, so the caller may remove
    // the association just returned, but not the one rPos now names.
    Assoc* pNext = p->pNext != nullptr ? p->pNext : FirstFrom(p->nHashValue + 1);
    rPos = reinterpret_cast<POSITION>(pNext);
    return p;
  }
};

}  // namespace

#define TR_MAP_OPS(Ops) \
  Ops { m_pHashTable, m_nHashTableSize, m_nCount }
// Casts away const because MapOps holds plain references. The operations used through it, Find,
// Start and Next, do not modify the map.
#define TR_MAP_CONST_OPS(Ops, Class)                                                     \
  Ops {                                                                                  \
    const_cast<Class*>(this)->m_pHashTable, const_cast<Class*>(this)->m_nHashTableSize, \
        const_cast<Class*>(this)->m_nCount                                              \
  }

// Get fills this with a braced initialiser, so the field order must stay as it is.
struct CMapStringToOb::CAssoc {
  CAssoc* pNext;
  UINT nHashValue;
  CString key;
  CObject* value;
};

struct CMapStringToPtr::CAssoc {
  CAssoc* pNext;
  UINT nHashValue;
  CString key;
  void* value;
};

struct CMapPtrToPtr::CAssoc {
  CAssoc* pNext;
  UINT nHashValue;
  void* key;
  void* value;
};

// Named inside the member functions, where the private association types are in reach.
#define StrObOps MapOps<CAssoc, LPCTSTR, CObject*>
#define StrPtrOps MapOps<CAssoc, LPCTSTR, void*>
#define PtrPtrOps MapOps<CAssoc, void*, void*>

// ---- CMapStringToOb ----

CMapStringToOb::CMapStringToOb(int)
    : m_pHashTable(nullptr), m_nHashTableSize(kDefaultHashSize), m_nCount(0) {}
CMapStringToOb::~CMapStringToOb() { RemoveAll(); }
int CMapStringToOb::GetCount() const { return m_nCount; }
int CMapStringToOb::GetSize() const { return m_nCount; }
BOOL CMapStringToOb::IsEmpty() const { return m_nCount == 0; }
// nHash comes back as the bucket index, not as the full hash.
CMapStringToOb::CAssoc* CMapStringToOb::GetAssocAt(LPCTSTR key, UINT& nHash) const {
  return TR_MAP_CONST_OPS(StrObOps, CMapStringToOb).Find(key, HashKey(key), nHash);
}
// Never inserts, unlike operator[], and leaves rValue untouched when the key is missing.
BOOL CMapStringToOb::Lookup(LPCTSTR key, CObject*& rValue) const {
  UINT nBucket;
  CAssoc* p = GetAssocAt(key, nBucket);
  if (p == nullptr) return FALSE;
  rValue = p->value;
  return TRUE;
}
CObject*& CMapStringToOb::operator[](LPCTSTR key) {
  // A key that points into a stored key must be copied before the table changes.
  CString sKey(key);
  return TR_MAP_OPS(StrObOps).Get(sKey, HashKey(sKey));
}
void CMapStringToOb::SetAt(LPCTSTR key, CObject* newValue) { (*this)[key] = newValue; }
BOOL CMapStringToOb::RemoveKey(LPCTSTR key) {
  CString sKey(key);
  return TR_MAP_OPS(StrObOps).Remove(sKey, HashKey(sKey));
}
void CMapStringToOb::RemoveAll() { TR_MAP_OPS(StrObOps).RemoveAll(); }
POSITION CMapStringToOb::GetStartPosition() const {
  return TR_MAP_CONST_OPS(StrObOps, CMapStringToOb).Start();
}
// Once the position is null, rKey and rValue keep their former contents, so callers should test
// the position before each call.
void CMapStringToOb::GetNextAssoc(POSITION& rNextPosition, CString& rKey, CObject*& rValue) const {
  CAssoc* p = TR_MAP_CONST_OPS(StrObOps, CMapStringToOb).Next(rNextPosition);
  if (p == nullptr) return;
  rKey = p->key;
  rValue = p->value;
}
UINT CMapStringToOb::GetHashTableSize() const { return m_nHashTableSize; }
void CMapStringToOb::InitHashTable(UINT hashSize, BOOL bAllocNow) {
  TR_MAP_OPS(StrObOps).InitHashTable(hashSize, bAllocNow);
}
UINT CMapStringToOb::HashKey(LPCTSTR key) const { return HashString(key); }

// ---- CMapStringToPtr ----

CMapStringToPtr::CMapStringToPtr(int)
    : m_pHashTable(nullptr), m_nHashTableSize(kDefaultHashSize), m_nCount(0) {}
CMapStringToPtr::~CMapStringToPtr() { RemoveAll(); }
int CMapStringToPtr::GetCount() const { return m_nCount; }
int CMapStringToPtr::GetSize() const { return m_nCount; }
BOOL CMapStringToPtr::IsEmpty() const { return m_nCount == 0; }
CMapStringToPtr::CAssoc* CMapStringToPtr::GetAssocAt(LPCTSTR key, UINT& nHash) const {
  return TR_MAP_CONST_OPS(StrPtrOps, CMapStringToPtr).Find(key, HashKey(key), nHash);
}
BOOL CMapStringToPtr::Lookup(LPCTSTR key, void*& rValue) const {
  UINT nBucket;
  CAssoc* p = GetAssocAt(key, nBucket);
  if (p == nullptr) return FALSE;
  rValue = p->value;
  return TRUE;
}
void*& CMapStringToPtr::operator[](LPCTSTR key) {
  // Copied for the same reason as in CMapStringToOb: the key may be text held by this map.
  CString sKey(key);
  return TR_MAP_OPS(StrPtrOps).Get(sKey, HashKey(sKey));
}
void CMapStringToPtr::SetAt(LPCTSTR key, void* newValue) { (*this)[key] = newValue; }
BOOL CMapStringToPtr::RemoveKey(LPCTSTR key) {
  CString sKey(key);
  return TR_MAP_OPS(StrPtrOps).Remove(sKey, HashKey(sKey));
}
void CMapStringToPtr::RemoveAll() { TR_MAP_OPS(StrPtrOps).RemoveAll(); }
POSITION CMapStringToPtr::GetStartPosition() const {
  return TR_MAP_CONST_OPS(StrPtrOps, CMapStringToPtr).Start();
}
// Order follows the buckets, not insertion, and within a bucket the newest association comes
// first.
void CMapStringToPtr::GetNextAssoc(POSITION& rNextPosition, CString& rKey, void*& rValue) const {
  CAssoc* p = TR_MAP_CONST_OPS(StrPtrOps, CMapStringToPtr).Next(rNextPosition);
  if (p == nullptr) return;
  rKey = p->key;
  rValue = p->value;
}
UINT CMapStringToPtr::GetHashTableSize() const { return m_nHashTableSize; }
void CMapStringToPtr::InitHashTable(UINT hashSize, BOOL bAllocNow) {
  TR_MAP_OPS(StrPtrOps).InitHashTable(hashSize, bAllocNow);
}
UINT CMapStringToPtr::HashKey(LPCTSTR key) const { return HashString(key); }

// ---- CMapPtrToPtr ----

CMapPtrToPtr::CMapPtrToPtr(int)
    : m_pHashTable(nullptr), m_nHashTableSize(kDefaultHashSize), m_nCount(0) {}
CMapPtrToPtr::~CMapPtrToPtr() { RemoveAll(); }
int CMapPtrToPtr::GetCount() const { return m_nCount; }
int CMapPtrToPtr::GetSize() const { return m_nCount; }
BOOL CMapPtrToPtr::IsEmpty() const { return m_nCount == 0; }
CMapPtrToPtr::CAssoc* CMapPtrToPtr::GetAssocAt(void* key, UINT& nHash) const {
  return TR_MAP_CONST_OPS(PtrPtrOps, CMapPtrToPtr).Find(key, HashKey(key), nHash);
}
BOOL CMapPtrToPtr::Lookup(void* key, void*& rValue) const {
  UINT nBucket;
  CAssoc* p = GetAssocAt(key, nBucket);
  if (p == nullptr) return FALSE;
  rValue = p->value;
  return TRUE;
}
// The key is passed by value, so no copy is needed before the table changes.
void*& CMapPtrToPtr::operator[](void* key) { return TR_MAP_OPS(PtrPtrOps).Get(key, HashKey(key)); }
void CMapPtrToPtr::SetAt(void* key, void* newValue) { (*this)[key] = newValue; }
BOOL CMapPtrToPtr::RemoveKey(void* key) { return TR_MAP_OPS(PtrPtrOps).Remove(key, HashKey(key)); }
void CMapPtrToPtr::RemoveAll() { TR_MAP_OPS(PtrPtrOps).RemoveAll(); }
POSITION CMapPtrToPtr::GetStartPosition() const {
  return TR_MAP_CONST_OPS(PtrPtrOps, CMapPtrToPtr).Start();
}
// A null key is a valid key here, so the end of the walk shows only in the position.
void CMapPtrToPtr::GetNextAssoc(POSITION& rNextPosition, void*& rKey, void*& rValue) const {
  CAssoc* p = TR_MAP_CONST_OPS(PtrPtrOps, CMapPtrToPtr).Next(rNextPosition);
  if (p == nullptr) return;
  rKey = p->key;
  rValue = p->value;
}
UINT CMapPtrToPtr::GetHashTableSize() const { return m_nHashTableSize; }
void CMapPtrToPtr::InitHashTable(UINT hashSize, BOOL bAllocNow) {
  TR_MAP_OPS(PtrPtrOps).InitHashTable(hashSize, bAllocNow);
}
UINT CMapPtrToPtr::HashKey(void* key) const { return HashPointer(key); }
