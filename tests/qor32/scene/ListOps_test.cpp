/*
 * Checks adding to and removing from an intrusive doubly linked list. The nodes come from a fixed
 * array, and where the order matters the list is walked from both ends, since a wrong pPrev shows
 * only in the backward walk.
 */
#include "scene/ListOps.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A node as the users embed it: the links first, their own data behind.
struct TestNode {
  // Has to stay the first member: the walks cast a link pointer straight to TestNode.
  QORLISTNODE links;
  char cName;
};

std::string Forward(const QORLISTHEAD& list) {
  std::string s;
  for (QORLISTNODE* p = list.pFirst; p; p = p->pNext) s += reinterpret_cast<TestNode*>(p)->cName;
  return s;
}

std::string Backward(const QORLISTHEAD& list) {
  std::string s;
  for (QORLISTNODE* p = list.pLast; p; p = p->pPrev) s += reinterpret_cast<TestNode*>(p)->cName;
  return s;
}

class ListOpsTest : public ::testing::Test {
protected:
  // Maps 'a' to 'd' onto indexes 0 to 3; other letters would leave the array.
  QORLISTNODE* N(char c) { return &m_Nodes[c - 'a'].links; }
  QORLISTHEAD m_List{nullptr, nullptr};
  TestNode m_Nodes[4] = {{{nullptr, nullptr}, 'a'}, {{nullptr, nullptr}, 'b'}, {{nullptr, nullptr}, 'c'},
                         {{nullptr, nullptr}, 'd'}};
};

TEST_F(ListOpsTest, AddHeadAndTail_LinksBothWays) {
  ListAddTail(&m_List, N('b'));
  ListAddHead(&m_List, N('a'));
  ListAddTail(&m_List, N('c'));
  ListAddHead(&m_List, N('d'));
  // The order grows as b, ab, abc, dabc.
  EXPECT_EQ(Forward(m_List), "dabc");
  EXPECT_EQ(Backward(m_List), "cbad");
}

TEST_F(ListOpsTest, AddToEmpty_NodeIsFirstAndLast) {
  ListAddHead(&m_List, N('a'));
  EXPECT_EQ(m_List.pFirst, N('a'));
  EXPECT_EQ(m_List.pLast, N('a'));
  QORLISTHEAD other{nullptr, nullptr};
  ListAddTail(&other, N('b'));
  EXPECT_EQ(other.pFirst, N('b'));
  EXPECT_EQ(other.pLast, N('b'));
  EXPECT_EQ(N('b')->pNext, nullptr);
  EXPECT_EQ(N('b')->pPrev, nullptr);
}

TEST_F(ListOpsTest, Remove_FirstMiddleLastAndOnly) {
  struct {
    char cRemove;
    const char* pszLeft;
    const char* pszBackward;
  } const cases[] = {{'a', "bc", "cb"}, {'b', "ac", "ca"}, {'c', "ab", "ba"}};
  for (const auto& c : cases) {
    // Only the head is reset; the nodes keep links from the round before, which ListAddTail has to
    // overwrite. Removing 'a' left 'b' without a previous node, for example.
    m_List = {nullptr, nullptr};
    for (char n : std::string("abc")) ListAddTail(&m_List, N(n));
    // Copied before the removal, because the node's links are compared with their old values
    // afterwards.
    QORLISTNODE links = *N(c.cRemove);
    ListRemove(&m_List, N(c.cRemove));
    EXPECT_EQ(Forward(m_List), c.pszLeft) << "remove " << c.cRemove;
    EXPECT_EQ(Backward(m_List), c.pszBackward) << "remove " << c.cRemove;
    EXPECT_EQ(N(c.cRemove)->pNext, links.pNext) << "the node's own links stay";
    EXPECT_EQ(N(c.cRemove)->pPrev, links.pPrev);
  }

  m_List = {nullptr, nullptr};
  ListAddTail(&m_List, N('d'));
  ListRemove(&m_List, N('d'));
  EXPECT_EQ(m_List.pFirst, nullptr);
  EXPECT_EQ(m_List.pLast, nullptr);
}

}  // namespace
