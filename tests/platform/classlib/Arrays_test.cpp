/*
 * Drives three growable arrays, of object pointers, void pointers and strings, through runs of
 * edits. Each test keeps one array throughout, so an expected size or slot depends on the edits
 * before it. Writing past the end with SetAtGrow or InsertAt extends the array, while reads there
 * give an empty value and leave the size alone.
 */
#include <gtest/gtest.h>

#include "classlib/afx.h"

namespace {

class CItem : public CObject {};

TEST(CObArrayTest, SetAtGrow_FillsWithNulls) {
  CObArray frames;
  CItem a, b;
  frames.SetAtGrow(3, &a);
  ASSERT_EQ(frames.GetSize(), 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(frames.GetAt(i), nullptr) << "slot " << i;
  EXPECT_EQ(frames[3], &a);
  frames.SetAtGrow(1, &b);
  EXPECT_EQ(frames.GetSize(), 4) << "no growth inside the array";
  EXPECT_EQ(frames.GetAt(1), &b);

  // Shrinking gives up slot 3, which held &a, so growing again to 6 must not bring the old pointer
  // back.
  frames.SetSize(2);
  frames.SetAtGrow(5, &a);
  EXPECT_EQ(frames.GetCount(), 6);
  for (int i = 2; i < 5; ++i) EXPECT_EQ(frames.GetAt(i), nullptr) << "slots given up come back null";
  frames.SetAtGrow(-1, &a);
  EXPECT_EQ(frames.GetCount(), 6);
}

TEST(CPtrArrayTest, AddInsertRemove) {
  CPtrArray arr;
  auto P = [](intptr_t n) { return reinterpret_cast<void*>(n); };
  for (intptr_t i = 1; i <= 40; ++i) EXPECT_EQ(arr.Add(P(i)), i - 1);
  EXPECT_EQ(arr.GetUpperBound(), 39);

  arr.InsertAt(0, P(100), 2);
  EXPECT_EQ(arr.GetSize(), 42);
  EXPECT_EQ(arr[0], P(100));
  EXPECT_EQ(arr[1], P(100));
  EXPECT_EQ(arr[2], P(1));
  // Index 45 lies past the 42 elements, so the array grows to 46 and slots 42 to 44 become null.
  arr.InsertAt(45, P(7));
  EXPECT_EQ(arr.GetSize(), 46);
  EXPECT_EQ(arr[44], nullptr);
  EXPECT_EQ(arr[45], P(7));

  arr.RemoveAt(0, 2);
  EXPECT_EQ(arr[0], P(1));
  EXPECT_EQ(arr.GetSize(), 44);
  // 40 + 10 passes the size of 44, so nothing is removed; 40 + 4 just fits.
  arr.RemoveAt(40, 10);
  EXPECT_EQ(arr.GetSize(), 44) << "a range past the end is refused";
  arr.RemoveAt(40, 4);
  EXPECT_EQ(arr.GetSize(), 40);

  EXPECT_EQ(arr.GetAt(40), nullptr);
  EXPECT_EQ(arr.GetAt(-1), nullptr);
  arr.SetAt(40, P(1));
  arr[99] = P(5);  // lands in a scratch slot, not past the array
  EXPECT_EQ(arr.GetSize(), 40);
  EXPECT_EQ(arr.GetData()[39], P(40));

  arr.RemoveAll();
  EXPECT_EQ(arr.GetSize(), 0);
  EXPECT_EQ(arr.GetData(), nullptr);
}

TEST(CStringArrayTest, SlotsAreStrings) {
  CStringArray arr;
  arr.Add("one");
  arr.Add(CString("two"));
  arr.SetAtGrow(4, "five");
  EXPECT_EQ(arr.GetSize(), 5);
  EXPECT_TRUE(arr[2].IsEmpty());
  EXPECT_STREQ(arr.GetAt(4), "five");
  EXPECT_TRUE(arr.GetAt(9).IsEmpty());

  arr[0] += "!";
  arr.InsertAt(1, "inserted");
  // Slots 2 to 5 hold "two", two empty strings and "five"; removing one empty string moves "five"
  // to slot 4.
  arr.RemoveAt(3);
  const CStringArray& view = arr;
  EXPECT_STREQ(view[0], "one!");
  EXPECT_STREQ(view[1], "inserted");
  EXPECT_STREQ(view[2], "two");
  EXPECT_TRUE(view[3].IsEmpty());
  EXPECT_STREQ(view[4], "five");

  arr.Add(arr[0]);  // an element of the array itself, across a reallocation
  for (int i = 0; i < 20; ++i) arr.Add(arr[i % 3]);
  EXPECT_STREQ(arr[5], "one!");
  arr.SetSize(1);
  arr.SetSize(3);
  EXPECT_TRUE(arr[1].IsEmpty());
}

}  // namespace
