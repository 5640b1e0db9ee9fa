/*
 * Tests the linked lists of object and void pointers, chiefly how positions behave while the list
 * changes. A position stays usable until its own element is removed, whatever happens to its
 * neighbours. Two helpers walk the list in opposite directions, so a broken link either way shows
 * up as a wrong sequence. The lists hold bare pointers, and the tests keep the elements alive
 * themselves.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "classlib/afx.h"

namespace {

class CEntry : public CObject {
public:
  explicit CEntry(int n) : m_n(n) {}
  int m_n;
};

// GetNext returns the element at pos and moves pos on, to NULL after the last. The cast requires
// that the list holds nothing but CEntry objects.
std::vector<int> Forward(const CObList& list) {
  std::vector<int> out;
  POSITION pos = list.GetHeadPosition();
  while (pos != NULL) out.push_back(static_cast<CEntry*>(list.GetNext(pos))->m_n);
  return out;
}

// Follows the backward links, which a forward walk would not test.
std::vector<int> Backward(const CObList& list) {
  std::vector<int> out;
  POSITION pos = list.GetTailPosition();
  while (pos != NULL) out.push_back(static_cast<CEntry*>(list.GetPrev(pos))->m_n);
  return out;
}

TEST(CObListTest, PositionsSurviveOtherRemovals) {
  CEntry e1(1), e2(2), e3(3), e4(4), e5(5);
  CObList list;
  POSITION p2 = list.AddTail(&e2);
  POSITION p1 = list.AddHead(&e1);
  POSITION p4 = list.AddTail(&e4);
  // Elements go in as 2, 1, 4, 3, 5, so the sorted result depends on each insertion landing beside
  // the right position.
  POSITION p3 = list.InsertBefore(p4, &e3);
  POSITION p5 = list.InsertAfter(p4, &e5);
  EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3, 4, 5}));

  list.RemoveAt(p3);
  EXPECT_EQ(list.GetAt(p2), &e2);
  EXPECT_EQ(list.GetAt(p4), &e4);
  EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 4, 5}));
  EXPECT_EQ(Backward(list), (std::vector<int>{5, 4, 2, 1}));

  list.RemoveAt(p1);
  list.RemoveAt(p5);
  EXPECT_EQ(list.GetHead(), &e2);
  EXPECT_EQ(list.GetTail(), &e4);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetHeadPosition(), p2);
  EXPECT_EQ(list.GetTailPosition(), p4);
  // Inserting outside the first and last elements must also move the list's head and tail, or the
  // walk would miss 1 and 5.
  list.InsertBefore(list.GetHeadPosition(), &e1);
  list.InsertAfter(list.GetTailPosition(), &e5);
  EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 4, 5}));
}

TEST(CObListTest, RemoveWhileIterating_TheUsualWay) {
  // Owns the entries for the whole test, so one taken off the list can still be compared or added
  // again.
  std::vector<std::unique_ptr<CEntry>> owned;
  CObList list;
  for (int i = 0; i < 8; ++i) {
    owned.push_back(std::make_unique<CEntry>(i));
    list.AddTail(owned.back().get());
  }
  auto entries = [&owned](int i) { return owned[static_cast<size_t>(i)].get(); };
  POSITION pos = list.GetHeadPosition();
  while (pos != NULL) {
    // Saved before GetNext moves pos on. Removing cur is then harmless to the loop, because pos
    // already refers to the following element.
    POSITION cur = pos;
    CEntry* e = static_cast<CEntry*>(list.GetNext(pos));
    if (e->m_n % 2 == 0) list.RemoveAt(cur);
  }
  EXPECT_EQ(Forward(list), (std::vector<int>{1, 3, 5, 7}));
  EXPECT_EQ(list.RemoveHead(), entries(1));
  EXPECT_EQ(list.RemoveTail(), entries(7));
  EXPECT_EQ(Forward(list), (std::vector<int>{3, 5}));
  EXPECT_EQ(Backward(list), (std::vector<int>{5, 3}));
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.RemoveHead(), nullptr);
  EXPECT_EQ(list.RemoveTail(), nullptr);
  EXPECT_EQ(list.GetHeadPosition(), static_cast<POSITION>(NULL));
  EXPECT_EQ(list.GetHead(), nullptr);
  list.AddTail(entries(0));
  EXPECT_EQ(Backward(list), (std::vector<int>{0}));
}

TEST(CPtrListTest, FindAndFindIndex) {
  auto P = [](intptr_t n) { return reinterpret_cast<void*>(n); };
  CPtrList list;
  for (intptr_t n : {10, 20, 10, 30}) list.AddTail(P(n));
  POSITION first = list.Find(P(10));
  ASSERT_NE(first, static_cast<POSITION>(NULL));
  EXPECT_EQ(first, list.GetHeadPosition());
  // The search starts after the given position; starting at it would find index 0 again instead of
  // index 2.
  POSITION second = list.Find(P(10), first);
  EXPECT_EQ(second, list.FindIndex(2));
  EXPECT_EQ(list.Find(P(10), second), static_cast<POSITION>(NULL));
  EXPECT_EQ(list.Find(P(99)), static_cast<POSITION>(NULL));
  EXPECT_EQ(list.FindIndex(3), list.GetTailPosition());
  EXPECT_EQ(list.FindIndex(4), static_cast<POSITION>(NULL));
  EXPECT_EQ(list.FindIndex(-1), static_cast<POSITION>(NULL));

  list.SetAt(second, P(11));
  EXPECT_EQ(list.GetAt(list.FindIndex(2)), P(11));
  POSITION none = NULL;
  EXPECT_EQ(list.GetNext(none), nullptr) << "a null position gives a scratch slot";
  EXPECT_EQ(none, static_cast<POSITION>(NULL));
  // Removing a null position does nothing, so the count stays at 4.
  list.RemoveAt(NULL);
  EXPECT_EQ(list.GetCount(), 4);
}

}  // namespace
