/*
 * Implements CObArray, CPtrArray and CStringArray as thin wrappers over one template, ArrayOps,
 * which works directly on the four members of the calling array. Calls that change the size or
 * insert go through it; plain reads and writes check the index themselves. An index out of range
 * is not an error: reads give null or an empty string, writes are dropped, and reference access
 * lands in a scratch slot. The pointer arrays own their slots but not the objects pointed to.
 */
#include "afx.h"

#include <climits>

namespace {

// The shared body of the three arrays: MFC's growth rules over new[]-made storage, so that
// CString slots are constructed and destroyed properly and pointer slots start null.
template <class T>
struct ArrayOps {
  // References to the array's own members, so each change made here is at once a change of the
  // array. An ArrayOps is built for a single call and holds no state.
  T*& pData;
  int& nSize;
  int& nMaxSize;
  int& nGrowBy;

  // Gives out-of-range access something to refer to. It is reset on each call, so a stray write is
  // not seen by the next one. There is one slot per thread and element type, so two such
  // references taken together name the same slot.
  static T& Scratch() {
    static thread_local T s_scratch;
    s_scratch = T();
    return s_scratch;
  }

  bool Valid(int nIndex) const { return nIndex >= 0 && nIndex < nSize; }

  // Leaves nGrowBy alone, so an array filled again after RemoveAll keeps its growth step.
  void Free() {
    delete[] pData;
    pData = nullptr;
    nSize = 0;
    nMaxSize = 0;
  }

  // The trailing () value-initialises the new slots, so pointers start null. nNewMax must be at
  // least nSize, or the copy would run past the new block. Pointers and references into the old
  // storage die here.
  void Reserve(int nNewMax) {
    T* pNew = new T[static_cast<size_t>(nNewMax)]();
    for (int i = 0; i < nSize; ++i) pNew[i] = pData[i];
    delete[] pData;
    pData = pNew;
    nMaxSize = nNewMax;
  }

  // A negative nNewGrowBy keeps the present step, which is what the growing calls below pass as
  // -1. Size 0 releases the storage; any other shrink keeps the capacity.
  void SetSize(int nNewSize, int nNewGrowBy) {
    if (nNewGrowBy >= 0) nGrowBy = nNewGrowBy;
    if (nNewSize < 0) return;
    if (nNewSize == 0) {
      Free();
      return;
    }
    if (nNewSize <= nMaxSize) {
      // Slots given up or taken back must read as new ones.
      for (int i = nNewSize; i < nSize; ++i) pData[i] = T();
      nSize = nNewSize;
      return;
    }
    int nStep = nGrowBy;
    if (nStep == 0) {
      // With no step set, an eighth of the size is used, held between 4 and 1024: 100 elements
      // give 12, 10 give 4.
      nStep = nSize / 8;
      nStep = nStep < 4 ? 4 : (nStep > 1024 ? 1024 : nStep);
    }
    int nNewMax = nNewSize;
    // The first allocation is exact; later ones add at least a step. Adding one by one gives
    // capacities 1, 5, 9: at size 1 the step is 4, and 2 < 1 + 4. The INT_MAX test comes first so
    // that nMaxSize + nStep cannot overflow.
    if (nMaxSize > 0 && nNewSize < INT_MAX - nStep && nNewSize < nMaxSize + nStep)
      nNewMax = nMaxSize + nStep;
    Reserve(nNewMax);
    nSize = nNewSize;
  }

  void SetAtGrow(int nIndex, const T& newElement) {
    // INT_MAX is refused because nIndex + 1 would overflow.
    if (nIndex < 0 || nIndex == INT_MAX) return;
    if (nIndex >= nSize) {
      T hold(newElement);  // the element may live in this array
      // Slots between the old end and nIndex become empty elements: setting index 5 in an array of
      // 2 leaves 2 to 4 null or empty.
      SetSize(nIndex + 1, -1);
      pData[nIndex] = hold;
      return;
    }
    pData[nIndex] = newElement;
  }

  int Add(const T& newElement) {
    int nIndex = nSize;
    SetAtGrow(nIndex, newElement);
    return nIndex;
  }

  void InsertAt(int nIndex, const T& newElement, int nCount) {
    if (nIndex < 0 || nCount <= 0) return;
    // Copied first, because newElement may refer to a slot that the resize frees or the shift
    // overwrites.
    T hold(newElement);
    if (nIndex >= nSize) {
      // Inserting past the end leaves a gap of empty elements: size 2, index 5, count 2 gives size
      // 7 with 2 to 4 empty.
      if (nIndex > INT_MAX - nCount) return;
      SetSize(nIndex + nCount, -1);
    } else {
      if (nSize > INT_MAX - nCount) return;
      int nOldSize = nSize;
      SetSize(nSize + nCount, -1);
      // Runs from the top down, since the ranges may overlap and going upwards would overwrite
      // elements not yet moved.
      for (int i = nOldSize - 1; i >= nIndex; --i) pData[i + nCount] = pData[i];
    }
    for (int i = 0; i < nCount; ++i) pData[nIndex + i] = hold;
  }

  void RemoveAt(int nIndex, int nCount) {
    // Written as nCount > nSize - nIndex so that large counts cannot overflow. A range reaching
    // past the end removes nothing at all.
    if (nIndex < 0 || nCount < 0 || nIndex > nSize || nCount > nSize - nIndex) return;
    // Size 5, RemoveAt(1, 2): elements 3 and 4 move to 1 and 2, slots 3 and 4 are reset, and the
    // size becomes 3. The reset releases strings at once and makes the slots read as new when the
    // array grows again. Capacity stays.
    for (int i = nIndex + nCount; i < nSize; ++i) pData[i - nCount] = pData[i];
    for (int i = nSize - nCount; i < nSize; ++i) pData[i] = T();
    nSize -= nCount;
  }
};

}  // namespace

// Usable only inside a member of an array class. The order of the arguments must match the order
// of the fields in ArrayOps.
#define TR_ARRAY_OPS(T) \
  ArrayOps<T> { m_pData, m_nSize, m_nMaxSize, m_nGrowBy }

// ---- CObArray ----

CObArray::CObArray() : m_pData(nullptr), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}
// Frees the slots only; the CObjects must be deleted by whoever owns them.
CObArray::~CObArray() { TR_ARRAY_OPS(CObject*).Free(); }
int CObArray::GetSize() const { return m_nSize; }
int CObArray::GetCount() const { return m_nSize; }
// -1 for an empty array, so a loop up to and including it runs zero times.
int CObArray::GetUpperBound() const { return m_nSize - 1; }
void CObArray::SetSize(int nNewSize, int nGrowBy) { TR_ARRAY_OPS(CObject*).SetSize(nNewSize, nGrowBy); }
void CObArray::RemoveAll() { TR_ARRAY_OPS(CObject*).Free(); }
CObject* CObArray::GetAt(int nIndex) const {
  return (nIndex >= 0 && nIndex < m_nSize) ? m_pData[nIndex] : nullptr;
}
void CObArray::SetAt(int nIndex, CObject* newElement) {
  if (nIndex >= 0 && nIndex < m_nSize) m_pData[nIndex] = newElement;
}
// Returns the slot itself, valid until the array next reallocates or is emptied. The non-const
// operator[] comes here, so assigning through it never grows the array.
CObject*& CObArray::ElementAt(int nIndex) {
  if (nIndex >= 0 && nIndex < m_nSize) return m_pData[nIndex];
  return ArrayOps<CObject*>::Scratch();
}
CObject* CObArray::operator[](int nIndex) const { return GetAt(nIndex); }
CObject*& CObArray::operator[](int nIndex) { return ElementAt(nIndex); }
// Null while nothing is allocated; otherwise the live storage, replaced by any growth beyond the
// capacity.
const CObject** CObArray::GetData() const { return const_cast<const CObject**>(m_pData); }
CObject** CObArray::GetData() { return m_pData; }
void CObArray::SetAtGrow(int nIndex, CObject* newElement) {
  TR_ARRAY_OPS(CObject*).SetAtGrow(nIndex, newElement);
}
int CObArray::Add(CObject* newElement) { return TR_ARRAY_OPS(CObject*).Add(newElement); }
void CObArray::InsertAt(int nIndex, CObject* newElement, int nCount) {
  TR_ARRAY_OPS(CObject*).InsertAt(nIndex, newElement, nCount);
}
void CObArray::RemoveAt(int nIndex, int nCount) { TR_ARRAY_OPS(CObject*).RemoveAt(nIndex, nCount); }

// ---- CPtrArray ----

CPtrArray::CPtrArray() : m_pData(nullptr), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}
// As with CObArray, what the pointers refer to is left alone.
CPtrArray::~CPtrArray() { TR_ARRAY_OPS(void*).Free(); }
int CPtrArray::GetSize() const { return m_nSize; }
int CPtrArray::GetCount() const { return m_nSize; }
int CPtrArray::GetUpperBound() const { return m_nSize - 1; }
void CPtrArray::SetSize(int nNewSize, int nGrowBy) { TR_ARRAY_OPS(void*).SetSize(nNewSize, nGrowBy); }
void CPtrArray::RemoveAll() { TR_ARRAY_OPS(void*).Free(); }
void* CPtrArray::GetAt(int nIndex) const {
  return (nIndex >= 0 && nIndex < m_nSize) ? m_pData[nIndex] : nullptr;
}
void CPtrArray::SetAt(int nIndex, void* newElement) {
  if (nIndex >= 0 && nIndex < m_nSize) m_pData[nIndex] = newElement;
}
void*& CPtrArray::ElementAt(int nIndex) {
  if (nIndex >= 0 && nIndex < m_nSize) return m_pData[nIndex];
  return ArrayOps<void*>::Scratch();
}
void* CPtrArray::operator[](int nIndex) const { return GetAt(nIndex); }
void*& CPtrArray::operator[](int nIndex) { return ElementAt(nIndex); }
const void** CPtrArray::GetData() const { return const_cast<const void**>(m_pData); }
void** CPtrArray::GetData() { return m_pData; }
void CPtrArray::SetAtGrow(int nIndex, void* newElement) {
  TR_ARRAY_OPS(void*).SetAtGrow(nIndex, newElement);
}
int CPtrArray::Add(void* newElement) { return TR_ARRAY_OPS(void*).Add(newElement); }
void CPtrArray::InsertAt(int nIndex, void* newElement, int nCount) {
  TR_ARRAY_OPS(void*).InsertAt(nIndex, newElement, nCount);
}
void CPtrArray::RemoveAt(int nIndex, int nCount) { TR_ARRAY_OPS(void*).RemoveAt(nIndex, nCount); }

// ---- CStringArray ----

CStringArray::CStringArray() : m_pData(nullptr), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}
CStringArray::~CStringArray() { TR_ARRAY_OPS(CString).Free(); }
int CStringArray::GetSize() const { return m_nSize; }
int CStringArray::GetCount() const { return m_nSize; }
int CStringArray::GetUpperBound() const { return m_nSize - 1; }
void CStringArray::SetSize(int nNewSize, int nGrowBy) { TR_ARRAY_OPS(CString).SetSize(nNewSize, nGrowBy); }
void CStringArray::RemoveAll() { TR_ARRAY_OPS(CString).Free(); }
// Returned by value, so changing the result does not change the array; use ElementAt for that.
CString CStringArray::GetAt(int nIndex) const {
  return (nIndex >= 0 && nIndex < m_nSize) ? m_pData[nIndex] : CString();
}
void CStringArray::SetAt(int nIndex, LPCTSTR newElement) { SetAt(nIndex, CString(newElement)); }
void CStringArray::SetAt(int nIndex, const CString& newElement) {
  if (nIndex >= 0 && nIndex < m_nSize) m_pData[nIndex] = newElement;
}
CString& CStringArray::ElementAt(int nIndex) {
  if (nIndex >= 0 && nIndex < m_nSize) return m_pData[nIndex];
  return ArrayOps<CString>::Scratch();
}
CString CStringArray::operator[](int nIndex) const { return GetAt(nIndex); }
CString& CStringArray::operator[](int nIndex) { return ElementAt(nIndex); }
const CString* CStringArray::GetData() const { return m_pData; }
CString* CStringArray::GetData() { return m_pData; }
// The text becomes a CString before the array is resized; the LPCTSTR forms of SetAt, Add and
// InsertAt convert first in the same way.
void CStringArray::SetAtGrow(int nIndex, LPCTSTR newElement) { SetAtGrow(nIndex, CString(newElement)); }
void CStringArray::SetAtGrow(int nIndex, const CString& newElement) {
  TR_ARRAY_OPS(CString).SetAtGrow(nIndex, newElement);
}
int CStringArray::Add(LPCTSTR newElement) { return Add(CString(newElement)); }
int CStringArray::Add(const CString& newElement) { return TR_ARRAY_OPS(CString).Add(newElement); }
void CStringArray::InsertAt(int nIndex, LPCTSTR newElement, int nCount) {
  InsertAt(nIndex, CString(newElement), nCount);
}
void CStringArray::InsertAt(int nIndex, const CString& newElement, int nCount) {
  TR_ARRAY_OPS(CString).InsertAt(nIndex, newElement, nCount);
}
void CStringArray::RemoveAt(int nIndex, int nCount) { TR_ARRAY_OPS(CString).RemoveAt(nIndex, nCount); }
