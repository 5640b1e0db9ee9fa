#pragma once

// Intrusive two-way lists. A node is any structure that begins with a QORLISTNODE (next, then
// previous); a list head is any structure that begins with a QORLISTHEAD (first, then last).
struct QORLISTNODE {
  QORLISTNODE* pNext;
  QORLISTNODE* pPrev;
};

struct QORLISTHEAD {
  QORLISTNODE* pFirst;
  QORLISTNODE* pLast;
};

void ListAddHead(QORLISTHEAD* pList, QORLISTNODE* pNode);
void ListAddTail(QORLISTHEAD* pList, QORLISTNODE* pNode);
// Unlinks the node; its own links are left as they were.
void ListRemove(QORLISTHEAD* pList, QORLISTNODE* pNode);
