/*
 * Implements two doubly linked pointer lists on one shared template body. A list method that
 * changes the list builds a short-lived ListOps whose references bind to that list's head, tail
 * and count, so the template edits the list's own fields. A POSITION is simply a node's address,
 * with null meaning no node, so it stays usable until that node is removed. The lists own their
 * nodes but not what the stored pointers refer to: removal frees the node alone.
 */
#include "afx.h"

namespace {

// The shared body of the two lists, over each list's own node type.
template <class Node, class T>
struct ListOps {
  Node*& pHead;
  Node*& pTail;
  int& nCount;

  // Gives the accessors something to refer to when the position is null. The slot is cleared on
  // each call, so a value written through an earlier reference is lost and a read yields null for
  // pointer elements. Each thread has its own slot, shared by all lists of the same class.
  static T& Scratch() {
    static thread_local T s_scratch;
    s_scratch = T();
    return s_scratch;
  }

  static Node* NodeOf(POSITION pos) { return reinterpret_cast<Node*>(pos); }
  static POSITION PosOf(Node* pNode) { return reinterpret_cast<POSITION>(pNode); }

  // Head and tail are either both null or both set. The first node therefore has to become the
  // tail as well, which is what the else branch does.
  POSITION AddHead(T value) {
    // The old head goes in as pNext before pHead is moved, so the chain is never lost.
    Node* pNode = new Node{pHead, nullptr, value};
    if (pHead != nullptr) pHead->pPrev = pNode;
    else pTail = pNode;
    pHead = pNode;
    ++nCount;
    return PosOf(pNode);
  }

  POSITION AddTail(T value) {
    Node* pNode = new Node{nullptr, pTail, value};
    if (pTail != nullptr) pTail->pNext = pNode;
    else pHead = pNode;
    pTail = pNode;
    ++nCount;
    return PosOf(pNode);
  }

  // The position must be null or a node still in this list. A missing neighbour means the node
  // sits at that end, so pHead or pTail moves instead of a neighbour's link. Removing the only
  // node takes both else branches and leaves both ends null.
  void RemoveAt(POSITION pos) {
    Node* pNode = NodeOf(pos);
    if (pNode == nullptr) return;
    if (pNode->pPrev != nullptr) pNode->pPrev->pNext = pNode->pNext;
    else pHead = pNode->pNext;
    if (pNode->pNext != nullptr) pNode->pNext->pPrev = pNode->pPrev;
    else pTail = pNode->pPrev;
    delete pNode;
    --nCount;
  }

  // The value is copied out first because RemoveAt frees the node holding it. An empty list gives
  // a null element and its count stays at zero.
  T RemoveHead() {
    if (pHead == nullptr) return T();
    T value = pHead->data;
    RemoveAt(PosOf(pHead));
    return value;
  }

  T RemoveTail() {
    if (pTail == nullptr) return T();
    T value = pTail->data;
    RemoveAt(PosOf(pTail));
    return value;
  }

  void RemoveAll() {
    Node* pNode = pHead;
    while (pNode != nullptr) {
      // The link is read before the delete, since the node's memory is gone afterwards.
      Node* pNext = pNode->pNext;
      delete pNode;
      pNode = pNext;
    }
    pHead = pTail = nullptr;
    nCount = 0;
  }

  // The position moves on before the element is returned, so a caller may remove the element just
  // returned and carry on walking. It becomes null after the last node, and a null position stays
  // null.
  static T& Next(POSITION& rPos) {
    Node* pNode = NodeOf(rPos);
    if (pNode == nullptr) return Scratch();
    rPos = PosOf(pNode->pNext);
    return pNode->data;
  }

  static T& Prev(POSITION& rPos) {
    Node* pNode = NodeOf(rPos);
    if (pNode == nullptr) return Scratch();
    rPos = PosOf(pNode->pPrev);
    return pNode->data;
  }

  static T& At(POSITION pos) {
    Node* pNode = NodeOf(pos);
    return pNode != nullptr ? pNode->data : Scratch();
  }

  // A null position falls back to the head of the list. To put X before B in A-B, X first takes B
  // and A as its neighbours, then A's pNext and B's pPrev are turned to X.
  POSITION InsertBefore(POSITION pos, T value) {
    Node* pOld = NodeOf(pos);
    if (pOld == nullptr) return AddHead(value);
    Node* pNode = new Node{pOld, pOld->pPrev, value};
    if (pOld->pPrev != nullptr) pOld->pPrev->pNext = pNode;
    else pHead = pNode;
    // This comes last because the lines above still need the old pPrev to find the left neighbour.
    pOld->pPrev = pNode;
    ++nCount;
    return PosOf(pNode);
  }

  // Mirror of InsertBefore: a null position appends, and inserting after the last node moves
  // pTail.
  POSITION InsertAfter(POSITION pos, T value) {
    Node* pOld = NodeOf(pos);
    if (pOld == nullptr) return AddTail(value);
    Node* pNode = new Node{pOld->pNext, pOld, value};
    if (pOld->pNext != nullptr) pOld->pNext->pPrev = pNode;
    else pTail = pNode;
    pOld->pNext = pNode;
    ++nCount;
    return PosOf(pNode);
  }

  // Walks forward comparing pointers, not what they point to. The search begins after startAfter,
  // so passing the last result back finds the next duplicate, while null starts at the head.
  POSITION Find(T value, POSITION startAfter) const {
    Node* pNode = startAfter != nullptr ? NodeOf(startAfter)->pNext : pHead;
    for (; pNode != nullptr; pNode = pNode->pNext)
      if (pNode->data == value) return PosOf(pNode);
    return nullptr;
  }

  POSITION FindIndex(int nIndex) const {
    // The range check is what keeps the walk from running off the end. With three elements, index
    // 2 takes two steps from the head, while 3 and -1 return null.
    if (nIndex < 0 || nIndex >= nCount) return nullptr;
    Node* pNode = pHead;
    while (nIndex-- > 0) pNode = pNode->pNext;
    return PosOf(pNode);
  }
};

}  // namespace

// ListOps fills nodes with braced initialisers in the order pNext, pPrev, data, so the fields must
// stay in this order.
struct CObList::CNode {
  CNode* pNext;
  CNode* pPrev;
  CObject* data;
};

struct CPtrList::CNode {
  CNode* pNext;
  CNode* pPrev;
  void* data;
};

// Named inside the member functions, where the private node types are in reach.
#define ObOps ListOps<CNode, CObject*>
#define PtrOps ListOps<CNode, void*>

// Builds a temporary that refers to the members of the calling list, so it must be used inside a
// member function.
#define TR_LIST_OPS(Ops) \
  Ops { m_pNodeHead, m_pNodeTail, m_nCount }
// The references in ListOps are not const, so const methods have to cast. Only Find and FindIndex
// go through here, and neither writes to the list.
#define TR_LIST_CONST_OPS(Ops, Class) \
  Ops { const_cast<Class*>(this)->m_pNodeHead, const_cast<Class*>(this)->m_pNodeTail, const_cast<Class*>(this)->m_nCount }

// ---- CObList ----

CObList::CObList(int) : m_pNodeHead(nullptr), m_pNodeTail(nullptr), m_nCount(0) {}
// Frees the nodes; the objects they point to are left to their owner.
CObList::~CObList() { RemoveAll(); }
int CObList::GetCount() const { return m_nCount; }
int CObList::GetSize() const { return m_nCount; }
BOOL CObList::IsEmpty() const { return m_nCount == 0; }
// On an empty list the head position is null, so the reference is to the scratch slot and
// assigning through it does not change the list.
CObject*& CObList::GetHead() { return ObOps::At(GetHeadPosition()); }
CObject* CObList::GetHead() const { return ObOps::At(GetHeadPosition()); }
CObject*& CObList::GetTail() { return ObOps::At(GetTailPosition()); }
CObject* CObList::GetTail() const { return ObOps::At(GetTailPosition()); }
CObject* CObList::RemoveHead() { return TR_LIST_OPS(ObOps).RemoveHead(); }
CObject* CObList::RemoveTail() { return TR_LIST_OPS(ObOps).RemoveTail(); }
POSITION CObList::AddHead(CObject* newElement) { return TR_LIST_OPS(ObOps).AddHead(newElement); }
POSITION CObList::AddTail(CObject* newElement) { return TR_LIST_OPS(ObOps).AddTail(newElement); }
void CObList::RemoveAll() { TR_LIST_OPS(ObOps).RemoveAll(); }
POSITION CObList::GetHeadPosition() const { return reinterpret_cast<POSITION>(m_pNodeHead); }
POSITION CObList::GetTailPosition() const { return reinterpret_cast<POSITION>(m_pNodeTail); }
CObject*& CObList::GetNext(POSITION& rPosition) { return ObOps::Next(rPosition); }
CObject* CObList::GetNext(POSITION& rPosition) const { return ObOps::Next(rPosition); }
CObject*& CObList::GetPrev(POSITION& rPosition) { return ObOps::Prev(rPosition); }
CObject* CObList::GetPrev(POSITION& rPosition) const { return ObOps::Prev(rPosition); }
CObject*& CObList::GetAt(POSITION position) { return ObOps::At(position); }
CObject* CObList::GetAt(POSITION position) const { return ObOps::At(position); }
// A null position is ignored, so nothing is stored.
void CObList::SetAt(POSITION pos, CObject* newElement) {
  if (pos != nullptr) ObOps::At(pos) = newElement;
}
void CObList::RemoveAt(POSITION position) { TR_LIST_OPS(ObOps).RemoveAt(position); }
POSITION CObList::InsertBefore(POSITION position, CObject* newElement) {
  return TR_LIST_OPS(ObOps).InsertBefore(position, newElement);
}
POSITION CObList::InsertAfter(POSITION position, CObject* newElement) {
  return TR_LIST_OPS(ObOps).InsertAfter(position, newElement);
}
POSITION CObList::Find(CObject* searchValue, POSITION startAfter) const {
  return TR_LIST_CONST_OPS(ObOps, CObList).Find(searchValue, startAfter);
}
POSITION CObList::FindIndex(int nIndex) const {
  return TR_LIST_CONST_OPS(ObOps, CObList).FindIndex(nIndex);
}

// ---- CPtrList ----

CPtrList::CPtrList(int) : m_pNodeHead(nullptr), m_pNodeTail(nullptr), m_nCount(0) {}
CPtrList::~CPtrList() { RemoveAll(); }
int CPtrList::GetCount() const { return m_nCount; }
int CPtrList::GetSize() const { return m_nCount; }
BOOL CPtrList::IsEmpty() const { return m_nCount == 0; }
// As in CObList, an empty list yields the scratch slot rather than an element.
void*& CPtrList::GetHead() { return PtrOps::At(GetHeadPosition()); }
void* CPtrList::GetHead() const { return PtrOps::At(GetHeadPosition()); }
void*& CPtrList::GetTail() { return PtrOps::At(GetTailPosition()); }
void* CPtrList::GetTail() const { return PtrOps::At(GetTailPosition()); }
void* CPtrList::RemoveHead() { return TR_LIST_OPS(PtrOps).RemoveHead(); }
void* CPtrList::RemoveTail() { return TR_LIST_OPS(PtrOps).RemoveTail(); }
POSITION CPtrList::AddHead(void* newElement) { return TR_LIST_OPS(PtrOps).AddHead(newElement); }
POSITION CPtrList::AddTail(void* newElement) { return TR_LIST_OPS(PtrOps).AddTail(newElement); }
void CPtrList::RemoveAll() { TR_LIST_OPS(PtrOps).RemoveAll(); }
POSITION CPtrList::GetHeadPosition() const { return reinterpret_cast<POSITION>(m_pNodeHead); }
POSITION CPtrList::GetTailPosition() const { return reinterpret_cast<POSITION>(m_pNodeTail); }
void*& CPtrList::GetNext(POSITION& rPosition) { return PtrOps::Next(rPosition); }
void* CPtrList::GetNext(POSITION& rPosition) const { return PtrOps::Next(rPosition); }
void*& CPtrList::GetPrev(POSITION& rPosition) { return PtrOps::Prev(rPosition); }
void* CPtrList::GetPrev(POSITION& rPosition) const { return PtrOps::Prev(rPosition); }
void*& CPtrList::GetAt(POSITION position) { return PtrOps::At(position); }
void* CPtrList::GetAt(POSITION position) const { return PtrOps::At(position); }
void CPtrList::SetAt(POSITION pos, void* newElement) {
  if (pos != nullptr) PtrOps::At(pos) = newElement;
}
// Any other saved POSITION stays usable, because nodes are never moved.
void CPtrList::RemoveAt(POSITION position) { TR_LIST_OPS(PtrOps).RemoveAt(position); }
POSITION CPtrList::InsertBefore(POSITION position, void* newElement) {
  return TR_LIST_OPS(PtrOps).InsertBefore(position, newElement);
}
POSITION CPtrList::InsertAfter(POSITION position, void* newElement) {
  return TR_LIST_OPS(PtrOps).InsertAfter(position, newElement);
}
POSITION CPtrList::Find(void* searchValue, POSITION startAfter) const {
  return TR_LIST_CONST_OPS(PtrOps, CPtrList).Find(searchValue, startAfter);
}
POSITION CPtrList::FindIndex(int nIndex) const { return TR_LIST_CONST_OPS(PtrOps, CPtrList).FindIndex(nIndex); }
