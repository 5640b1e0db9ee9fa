/*
 * Pins down the hash maps keyed by strings and by pointers, including the order in which they
 * iterate. That order follows from the hash, the table size and the insertion order, so the
 * expected lists are worked out by hand from bucket numbers. A change to the hash function, the
 * default table size of 17 or the place where a new key joins its bucket would break them. The
 * remaining checks cover overwriting, lookup and removal, also in the middle of a walk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/afx.h"

namespace {

class CValue : public CObject {};

// GetNextAssoc fills in the key and value at pos and then advances it, so the loop ends when pos
// becomes NULL after the last entry.
std::vector<std::string> KeysInOrder(const CMapStringToPtr& map) {
  std::vector<std::string> keys;
  POSITION pos = map.GetStartPosition();
  while (pos != NULL) {
    CString key;
    void* value = nullptr;
    map.GetNextAssoc(pos, key, value);
    keys.emplace_back(key);
  }
  return keys;
}

// The hash starts at 0 and each byte gives hash * 33 + byte, so "AB" is 65 * 33 + 66 = 2211.
TEST(CMapStringTest, HashKey_IsTimes33PlusUnsignedByte) {
  CMapStringToPtr map;
  EXPECT_EQ(map.GetHashTableSize(), 17u);
  EXPECT_EQ(map.HashKey(""), 0u);
  EXPECT_EQ(map.HashKey("A"), 65u);
  EXPECT_EQ(map.HashKey("AB"), 65u * 33 + 66);
  // The literal is split because "\x80A" would be read as one longer hex escape.
  EXPECT_EQ(map.HashKey("\x80" "A"), 128u * 33 + 65) << "bytes are unsigned";
  EXPECT_EQ(map.HashKey("GAME"), ((71u * 33 + 65) * 33 + 77) * 33 + 69);
}

// Buckets by hand (hash % 17): "C" 67->16, "A" 65->14, "BA" 2243->16, "D" 68->0, "" 0->0,
// "AB" 2211->1, "\x80A" 4289->5 (a signed byte would give 7), "a" 97->12.
// Iteration: buckets 0, 1, 5, 12, 14, 16; within a bucket the newest key first.
TEST(CMapStringTest, Iteration_BucketOrderNewestFirst) {
  CMapStringToPtr map;
  const char* inserted[] = {"C", "A", "BA", "D", "", "AB", "\x80" "A", "a"};
  int n = 0;
  for (const char* key : inserted) map.SetAt(key, reinterpret_cast<void*>(static_cast<intptr_t>(++n)));
  EXPECT_EQ(map.GetCount(), 8);
  std::vector<std::string> expect = {"", "D", "AB", "\x80" "A", "a", "A", "BA", "C"};
  EXPECT_EQ(KeysInOrder(map), expect);

  CMapStringToOb obs;
  CValue v1, v2;
  // "C" and "BA" both fall in bucket 16, so the later "BA" comes out first.
  obs.SetAt("C", &v1);
  obs.SetAt("BA", &v2);
  POSITION pos = obs.GetStartPosition();
  CString key;
  CObject* value = nullptr;
  obs.GetNextAssoc(pos, key, value);
  EXPECT_STREQ(key, "BA");
  EXPECT_EQ(value, &v2);
  obs.GetNextAssoc(pos, key, value);
  EXPECT_STREQ(key, "C");
  EXPECT_EQ(pos, static_cast<POSITION>(NULL));
}

TEST(CMapStringTest, InitHashTable_ChangesBucketsOnlyWhileEmpty) {
  CMapStringToPtr map;
  // Has to come before the first key, since a table with entries is not resized.
  map.InitHashTable(7);
  EXPECT_EQ(map.GetHashTableSize(), 7u);
  // % 7: "A" 65->2, "B" 66->3, "H" 72->2.
  map["A"] = nullptr;
  map["B"] = nullptr;
  map["H"] = nullptr;
  // "H" and "A" share bucket 2 and the newer "H" leads; "B" follows from bucket 3.
  EXPECT_EQ(KeysInOrder(map), (std::vector<std::string>{"H", "A", "B"}));
  map.InitHashTable(31);
  EXPECT_EQ(map.GetHashTableSize(), 7u) << "a filled map keeps its table";
  map.InitHashTable(0);
  EXPECT_EQ(map.GetHashTableSize(), 7u);
}

TEST(CMapStringTest, SetAtOverwrites_KeysAreCaseSensitive) {
  CMapStringToOb map;
  CValue first, second, other;
  map.SetAt("GAME_BUTTONS_OK", &first);
  map.SetAt("GAME_BUTTONS_OK", &second);
  map["game_buttons_ok"] = &other;
  EXPECT_EQ(map.GetCount(), 2);
  CObject* found = nullptr;
  ASSERT_TRUE(map.Lookup("GAME_BUTTONS_OK", found));
  EXPECT_EQ(found, &second) << "the old value is replaced, not deleted";
  ASSERT_TRUE(map.Lookup("game_buttons_ok", found));
  EXPECT_EQ(found, &other);
  EXPECT_FALSE(map.Lookup("Game_Buttons_Ok", found));

  // Asking for a missing key through operator[] is itself an insertion, which raises the count
  // from 2 to 3 even though nothing is assigned.
  CObject*& slot = map["NEW"];
  EXPECT_EQ(slot, nullptr) << "operator[] adds a null value";
  EXPECT_EQ(map.GetCount(), 3);
}

TEST(CMapStringTest, RemoveKey_AndRemoveDuringIteration) {
  CMapStringToPtr map;
  for (const char* key : {"C", "A", "BA", "D", ""}) map.SetAt(key, nullptr);
  // "BA" stands ahead of "C" in bucket 16, so taking it out must leave "C" reachable.
  EXPECT_TRUE(map.RemoveKey("BA"));
  EXPECT_FALSE(map.RemoveKey("BA"));
  EXPECT_FALSE(map.RemoveKey("missing"));
  EXPECT_EQ(map.GetCount(), 4);
  EXPECT_EQ(KeysInOrder(map), (std::vector<std::string>{"", "D", "A", "C"}));

  // Removing the entry just returned is safe: the position has moved on.
  POSITION pos = map.GetStartPosition();
  while (pos != NULL) {
    CString key;
    void* value;
    map.GetNextAssoc(pos, key, value);
    if (key != "A") map.RemoveKey(key);
  }
  EXPECT_EQ(KeysInOrder(map), (std::vector<std::string>{"A"}));

  map.RemoveAll();
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_EQ(map.GetStartPosition(), static_cast<POSITION>(NULL));
  void* value = nullptr;
  EXPECT_FALSE(map.Lookup("A", value));
  // With a null position the call leaves key as it was.
  pos = NULL;
  CString key("untouched");
  map.GetNextAssoc(pos, key, value);
  EXPECT_STREQ(key, "untouched");
  // A map emptied by RemoveAll must accept new keys.
  map.SetAt("after", nullptr);
  EXPECT_EQ(map.GetCount(), 1);
}

// Buckets by hand ((key >> 4) % 17): 0x100 -> 16, 0x110 -> 0, 0x120 -> 1, 0x210 -> 16, 0x10F -> 16.
TEST(CMapPtrToPtrTest, HashAndIterationOrder) {
  CMapPtrToPtr map;
  auto P = [](uintptr_t n) { return reinterpret_cast<void*>(n); };
  EXPECT_EQ(map.HashKey(P(0x10F)), 0x10u);
  for (uintptr_t key : {0x100u, 0x110u, 0x120u, 0x210u}) map.SetAt(P(key), P(key + 1));
  // Replaces the value in place. A removal and fresh insertion would put 0x100 ahead of 0x210 in
  // bucket 16 and change the order checked below.
  map.SetAt(P(0x100), P(0x999));
  EXPECT_EQ(map.GetCount(), 4);

  std::vector<uintptr_t> order;
  POSITION pos = map.GetStartPosition();
  while (pos != NULL) {
    void* key;
    void* value;
    map.GetNextAssoc(pos, key, value);
    order.push_back(reinterpret_cast<uintptr_t>(key));
  }
  EXPECT_EQ(order, (std::vector<uintptr_t>{0x110, 0x120, 0x210, 0x100}));

  void* value = nullptr;
  ASSERT_TRUE(map.Lookup(P(0x100), value));
  EXPECT_EQ(value, P(0x999));
  EXPECT_FALSE(map.Lookup(P(0x10F), value)) << "same bucket, different key";
  // 0x210 is the newer key and heads the bucket; 0x100 behind it must survive the removal.
  EXPECT_TRUE(map.RemoveKey(P(0x210)));
  EXPECT_FALSE(map.Lookup(P(0x210), value));
  ASSERT_TRUE(map.Lookup(P(0x100), value));
}

}  // namespace
