/*
 * Links and unlinks nodes in place, without allocating; a null neighbour means the node stands at
 * that end, so the list head's own pointer is changed instead.
 */
#include "scene/ListOps.h"

void ListAddHead(QORLISTHEAD* pList, QORLISTNODE* pNode) {
  pNode->pPrev = nullptr;
  pNode->pNext = pList->pFirst;
  if (pList->pFirst != nullptr)
    pList->pFirst->pPrev = pNode;
  else
    pList->pLast = pNode;
  pList->pFirst = pNode;
}

void ListAddTail(QORLISTHEAD* pList, QORLISTNODE* pNode) {
  pNode->pNext = nullptr;
  pNode->pPrev = pList->pLast;
  if (pList->pLast != nullptr)
    pList->pLast->pNext = pNode;
  else
    pList->pFirst = pNode;
  pList->pLast = pNode;
}

// The node must be in this list, because removing an end node rewrites pList's pointers.
void ListRemove(QORLISTHEAD* pList, QORLISTNODE* pNode) {
  if (pNode->pPrev != nullptr)
    pNode->pPrev->pNext = pNode->pNext;
  else
    pList->pFirst = pNode->pNext;
  if (pNode->pNext != nullptr)
    pNode->pNext->pPrev = pNode->pPrev;
  else
    pList->pLast = pNode->pPrev;
}
