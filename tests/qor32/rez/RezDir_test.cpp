/*
 * Pins down how an opened archive's directory tree answers lookups and iteration. The first tests
 * share a fixture that opens the archive at REZ_TREE_ARCHIVE and query it by path; the later ones
 * build images in memory, so that record order, repeats and name lengths are under the test's
 * control. Either way a CRezMgr is opened first, and its lookups then hand back CRezDir and
 * CRezItem pointers, whose names, type keys and data are compared with the expected values.
 */
#include "rez/RezDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RezImageBuilder.h"
#include "rez/RezMgr.h"

namespace {

// An extension becomes a number with its first character highest, so KIM is 0x4B494D. Items are
// matched on this number together with their name.
const DWORD kPng = RezTypeKey("PNG");
const DWORD kKim = RezTypeKey("KIM");
const DWORD kKif = RezTypeKey("KIF");
const DWORD kOgg = RezTypeKey("OGG");
const DWORD kAni = RezTypeKey("ANI");

// The full path of a directory, "\"-joined from the root, for messages and comparisons.
std::string PathOf(const CRezDir* pDir) {
  std::string s;
  // Climbs the parent links and puts each name in front of what is gathered so far: from IMAGES, s
  // is first "IMAGES" and then "GAME\IMAGES". The root has no parent, so it adds nothing, and both
  // the root and a null pointer give an empty string.
  for (; pDir && pDir->GetParent(); pDir = pDir->GetParent())
    s = std::string(pDir->GetName()) + (s.empty() ? "" : "\\" + s);
  return s;
}

// gtest makes a new fixture object for each test, so a read position or cached data from one test
// cannot reach the next. A failed ASSERT in SetUp skips the test body.
class CRezTreeTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(m_Rez.OpenFile(REZ_TREE_ARCHIVE)) << REZ_TREE_ARCHIVE; }
  CRezMgr m_Rez;
};

// Backslash, slash, underscore and bytes above 127 all separate components, and case does not
// matter. A path that names no component, such as "" or a lone separator, finds nothing; it does
// not stand for the root.
TEST_F(CRezTreeTest, FindDir_SeparatorsCaseAndLeadingSeparator) {
  struct Case {
    const char* pszPath;
    const char* pszExpected;  // null: not found
  };
  const Case cases[] = {
      {"GAME_IMAGES", "GAME\\IMAGES"},
      {"\\GAME\\IMAGES", "GAME\\IMAGES"},
      {"GAME//IMAGES", "GAME\\IMAGES"},
      {"game_images", "GAME\\IMAGES"},
      {"/GAME/IMAGES/", "GAME\\IMAGES"},
      {"GAME_IMAGES_MESSAGEBOXES", "GAME\\IMAGES\\MESSAGEBOXES"},
      {"Game\\Images\\MessageBoxes", "GAME\\IMAGES\\MESSAGEBOXES"},
      {"GAME\xE9IMAGES", "GAME\\IMAGES"},  // bytes above 127 separate too
      {"EMPTY", "EMPTY"},
      {"\\\\GAME", nullptr},  // only one leading separator is dropped
      {"", nullptr},
      {"\\", nullptr},
      {"GAMES", nullptr},
      {"GAME_IMAGES_NONE", nullptr},
      {"GAME\\IMAGES.X", nullptr},
  };
  for (const Case& c : cases) {
    CRezDir* pDir = m_Rez.FindDir(c.pszPath);
    if (!c.pszExpected) {
      EXPECT_EQ(pDir, nullptr) << c.pszPath << " found " << PathOf(pDir);
    } else {
      ASSERT_NE(pDir, nullptr) << c.pszPath;
      // Comparing the full path, rebuilt from the parent links, also catches a hit on a directory
      // of the same name in another branch.
      EXPECT_EQ(PathOf(pDir), c.pszExpected) << c.pszPath;
    }
  }
  EXPECT_EQ(m_Rez.FindDir(nullptr), nullptr);
}

// The extension is part of the match, not a hint: TITLE exists as KIM, so TITLE.PNG finds nothing.
// KIFF packs to 0x4B494646, a different key from KIF's 0x4B4946, so a longer extension does not
// match by its beginning.
TEST_F(CRezTreeTest, FindItem_PathsExtensionsAndTypes) {
  struct Case {
    const char* pszPath;
    const char* pszName;  // null: not found
    DWORD dwType;
  };
  const Case cases[] = {
      {"INFO\\LANGUAGE.KIF", "LANGUAGE", kKif},
      {"INFO\\language.kif", "LANGUAGE", kKif},
      {"info/Language.KiF", "LANGUAGE", kKif},
      {"\\INFO\\LANGUAGE.KIF", "LANGUAGE", kKif},
      {"INFO_CONFIG.KIF", "CONFIG", kKif},
      {"GAME_IMAGES_MESSAGEBOXES\\FRAME02.PNG", "FRAME02", kPng},
      {"MUSIC\\\\PLAY1.OGG", "PLAY1", kOgg},
      {"INFO\\LANGUAGE", nullptr, 0},  // key 0 matches no item
      {"INFO\\LANGUAGE.PNG", nullptr, 0},
      {"INFO\\LANGUAGE.KIFF", nullptr, 0},
      {"INFO\\", nullptr, 0},
      {"LANGUAGE.KIF", nullptr, 0},  // not in the root
      {"NOPE\\LANGUAGE.KIF", nullptr, 0},
      {"SCREENS\\TITLE.PNG", nullptr, 0},
      {"SCREENS\\TITLE.KIM", "TITLE", kKim},
  };
  for (const Case& c : cases) {
    CRezItem* pItem = m_Rez.FindItem(c.pszPath);
    if (!c.pszName) {
      EXPECT_EQ(pItem, nullptr) << c.pszPath;
      // An expected miss ends here, before the pointer is used below.
      continue;
    }
    ASSERT_NE(pItem, nullptr) << c.pszPath;
    EXPECT_STREQ(pItem->GetName(), c.pszName) << c.pszPath;
    EXPECT_EQ(pItem->GetTypeKey(), c.dwType) << c.pszPath;
  }
  EXPECT_EQ(m_Rez.FindItem(nullptr), nullptr);
}

// The type comes from the argument, so the path is not split at a dot: "PLAY1.OGG" is looked up as
// a complete name, which no item in MUSIC has. Separators and case work as in FindItem, as
// "screens_logo" shows, and key 0 finds nothing even where the name exists.
TEST_F(CRezTreeTest, FindItemOfType_TakesTheLastComponentAsTheWholeName) {
  EXPECT_EQ(m_Rez.FindItemOfType("SCREENS\\TITLE", kPng), nullptr) << "only a KIM item is named TITLE";
  CRezItem* pKim = m_Rez.FindItemOfType("SCREENS\\TITLE", kKim);
  ASSERT_NE(pKim, nullptr);
  EXPECT_STREQ(pKim->GetName(), "TITLE");
  EXPECT_NE(m_Rez.FindItemOfType("screens_logo", kPng), nullptr);
  EXPECT_NE(m_Rez.FindItemOfType("MUSIC\\PLAY1", kOgg), nullptr);
  EXPECT_EQ(m_Rez.FindItemOfType("MUSIC\\PLAY1.OGG", kOgg), nullptr) << "the extension is part of the name here";
  EXPECT_EQ(m_Rez.FindItemOfType("MUSIC\\PLAY1", 0), nullptr);
}

TEST_F(CRezTreeTest, FindItem_PathOf1023CharsOrMore_ReturnsNull) {
  // Repeated separators are skipped, so padding keeps the path valid while it grows.
  for (size_t nLen : {1021u, 1022u, 1023u, 1024u, 5000u}) {
    // INFO (4), the padding and LANGUAGE.KIF (12) add up to nLen; for 1021 the padding is 1005
    // backslashes.
    std::string sPath = "INFO" + std::string(nLen - 4 - 12, '\\') + "LANGUAGE.KIF";
    ASSERT_EQ(sPath.size(), nLen);
    CRezItem* pItem = m_Rez.FindItem(sPath.c_str());
    // Without ".KIF" this path is four characters shorter, so the successful cases have 1017 and
    // 1018 characters. For the larger lengths the call is still made, but its result is not
    // checked.
    CRezItem* pTyped = m_Rez.FindItemOfType(sPath.substr(0, nLen - 4).c_str(), kKif);
    if (nLen < 1023) {
      EXPECT_NE(pItem, nullptr) << nLen;
      EXPECT_NE(pTyped, nullptr) << nLen - 4;
    } else {
      EXPECT_EQ(pItem, nullptr) << nLen;
    }
  }
}

// A zero-length item still exists, so callers must tell it from an absent one by the item pointer:
// GetData returns null for it.
TEST_F(CRezTreeTest, EmptyItem_IsFoundAndHasNoData) {
  CRezItem* pConfig = m_Rez.FindItem("INFO\\CONFIG.KIF");
  ASSERT_NE(pConfig, nullptr);
  EXPECT_EQ(pConfig->GetSize(), 0u);
  EXPECT_EQ(pConfig->GetData(), nullptr);
  char c;
  EXPECT_EQ(pConfig->Read(&c, 1, 0), 0u);
}

// Images whose record order and names rezpack would not write.
std::vector<uint8_t> Build(const std::vector<TestRec>& root) { return CRezImageBuilder().Build(root); }

TEST(CRezDirTest, Iteration_BucketOrderThenNewestFirst) {
  // Sub-directories: bucket = name length mod 5. Items: length mod 19. Groups: key mod 9.
  std::vector<uint8_t> image =
      Build({TestDir("AB"), TestDir("ABCDEFG"), TestDir("ABC"), TestDir("XYZ12"), TestItem("N1", kPng),
             TestItem("NAME21CHARSLONGXXXXXX", kPng), TestItem("N2", kPng), TestItem("N123", kPng), TestItem("Z", kKim),
             TestItem("Z", kOgg), TestItem("Z", kKif), TestItem("Z", kAni)});
  // Declared after image, so it is destroyed first and the bytes outlive the archive opened on
  // them.
  CRezMgr rez;
  ASSERT_TRUE(rez.OpenMemory(image.data(), (DWORD)image.size()));
  CRezDir* pRoot = rez.GetRoot();

  std::vector<std::string> dirs;
  for (CRezDir* p = pRoot->GetFirstSubDir(); p; p = pRoot->GetNextSubDir(p)) dirs.push_back(p->GetName());
  // XYZ12 has length 5 and falls in bucket 0. AB (2) and ABCDEFG (7) share bucket 2, where the
  // later record comes first; ABC follows from bucket 3.
  EXPECT_EQ(dirs, (std::vector<std::string>{"XYZ12", "ABCDEFG", "AB", "ABC"}));

  std::vector<DWORD> groups;
  for (CRezTypeGroup* g = pRoot->GetFirstTypeGroup(); g; g = pRoot->GetNextTypeGroup(g))
    groups.push_back(g->GetTypeKey());
  // ANI and KIM share bucket 3; KIF is 5, PNG 7, OGG 8.
  std::vector<DWORD> expectedGroups = {kAni, kKim, kKif, kPng, kOgg};
  // ANI precedes KIM within their bucket because its first item comes later in the image.
  EXPECT_EQ(groups, expectedGroups);

  CRezTypeGroup* pPng = pRoot->GetTypeGroup(kPng);
  ASSERT_NE(pPng, nullptr);
  std::vector<std::string> items;
  for (CRezItem* p = pPng->GetFirstItem(); p; p = pPng->GetNextItem(p)) items.push_back(p->GetName());
  // 21 mod 19 is 2, so the long name shares a bucket with N1 and N2, and the three come out in
  // reverse record order. N123 follows from bucket 4.
  EXPECT_EQ(items, (std::vector<std::string>{"N2", "NAME21CHARSLONGXXXXXX", "N1", "N123"}));
}

// Items repeat when both the type and the case-folded name agree, so the KIM item named SAME is
// kept beside the PNG one. Directories that fold alike become one, holding the contents of the
// later record.
TEST(CRezDirTest, DuplicateRecords_FirstItemWinsAndLaterDirectoryBlockWins) {
  std::vector<uint8_t> image =
      Build({TestItem("SAME", kPng, "first"), TestItem("same", kPng, "second"), TestItem("SAME", kKim, "other type"),
             TestDir("DIR", {TestItem("OLD", kPng, "o")}), TestDir("dir", {TestItem("NEW", kPng, "n")})});
  CRezMgr rez;
  ASSERT_TRUE(rez.OpenMemory(image.data(), (DWORD)image.size()));
  CRezItem* pItem = rez.FindItem("SAME.PNG");
  ASSERT_NE(pItem, nullptr);
  EXPECT_EQ(std::string((const char*)pItem->GetData(), pItem->GetSize()), "first");
  ASSERT_NE(rez.FindItem("SAME.KIM"), nullptr);
  EXPECT_EQ(rez.FindItem("DIR\\OLD.PNG"), nullptr) << "the later record's block replaces the earlier one";
  EXPECT_NE(rez.FindItem("DIR\\NEW.PNG"), nullptr);
  int nDirs = 0;
  for (CRezDir* p = rez.GetRoot()->GetFirstSubDir(); p; p = rez.GetRoot()->GetNextSubDir(p)) nDirs++;
  EXPECT_EQ(nDirs, 1);
}

TEST(CRezDirTest, ManyNamesOfOneLength_FoundByNameInBucketOrder) {
  // Names of one length share a bucket; lookups and the duplicate check must not walk it.
  const int nItems = 20000, nDirs = 2000;
  auto Name = [](char c, int i) {
    std::string s = std::to_string(i);
    std::string name(1, c);
    // Pads to seven characters: Name('I', 997) is "I000997". The number may have six digits at
    // most, since 6 - s.size() is unsigned and would wrap.
    name.append(6 - s.size(), '0').append(s);
    return name;
  };
  std::vector<TestRec> root;
  for (int i = 0; i < nItems; i++) root.push_back(TestItem(Name('I', i), kPng, std::to_string(i)));
  // Adds 21 lower-case repeats, for numbers 0, 997 and so on up to 19940. They follow the
  // originals, so they must neither replace their data nor raise the item count.
  for (int i = 0; i < nItems; i += 997) root.push_back(TestItem(Name('i', i), kPng, "repeat"));
  for (int i = 0; i < nDirs; i++) root.push_back(TestDir(Name('D', i), {TestItem("X", kPng, std::to_string(i))}));
  std::vector<uint8_t> image = Build(root);
  CRezMgr rez;
  ASSERT_TRUE(rez.OpenMemory(image.data(), (DWORD)image.size()));
  auto DataOf = [](CRezItem* p) { return p ? std::string((const char*)p->GetData(), p->GetSize()) : "(none)"; };
  EXPECT_EQ(DataOf(rez.FindItem("I000000.PNG")), "0");
  EXPECT_EQ(DataOf(rez.FindItem("I019999.png")), "19999");
  EXPECT_EQ(DataOf(rez.FindItem("i000997.PNG")), "997") << "a later name that folds alike is a repeat";
  EXPECT_EQ(DataOf(rez.FindItem("D001234\\X.PNG")), "1234");
  EXPECT_EQ(rez.FindItem("I020000.PNG"), nullptr);

  CRezTypeGroup* pPng = rez.GetRoot()->GetTypeGroup(kPng);
  ASSERT_NE(pPng, nullptr);
  int nSeen = 0;
  bool bNewestFirst = true;
  // Newest first means the item seen after n others has number 19999 - n: I019999 leads and
  // I000000 ends the list. A repeat that slipped in would break both this order and the count.
  for (CRezItem* p = pPng->GetFirstItem(); p; p = pPng->GetNextItem(p), nSeen++)
    bNewestFirst = bNewestFirst && std::string(p->GetName()) == Name('I', nItems - 1 - nSeen);
  EXPECT_TRUE(bNewestFirst) << "one bucket, newest first";
  EXPECT_EQ(nSeen, nItems);
  int nSubDirs = 0;
  for (CRezDir* p = rez.GetRoot()->GetFirstSubDir(); p; p = rez.GetRoot()->GetNextSubDir(p)) nSubDirs++;
  EXPECT_EQ(nSubDirs, nDirs);
}

TEST(CRezDirTest, LookupRules_LongComponentsAndOneCharacterTopFolder) {
  // Looking up 1030 letters gives one component of 1023 and one of 7, which is why a directory
  // named AAAAAAA sits inside the long one.
  std::string sLong(1023, 'A');
  std::vector<uint8_t> image = Build({TestDir(sLong, {TestDir("AAAAAAA", {TestItem("X", kPng, "deep")})}),
                                      TestDir("A", {TestItem("X", kPng, "in A")}), TestItem("X", kPng, "root"),
                                      TestDir("AB", {TestItem("X", kPng, "in AB")})});
  CRezMgr rez;
  ASSERT_TRUE(rez.OpenMemory(image.data(), (DWORD)image.size()));

  // A component is cut at 1023 characters and its rest is the next one.
  CRezDir* pDeep = rez.FindDir(std::string(1030, 'A').c_str());
  ASSERT_NE(pDeep, nullptr);
  EXPECT_STREQ(pDeep->GetName(), "AAAAAAA");

  auto DataOf = [](CRezItem* p) { return p ? std::string((const char*)p->GetData(), p->GetSize()) : "(none)"; };
  // The folder part counts only when the last separator is at index 2 or later.
  EXPECT_EQ(DataOf(rez.FindItem("A\\X.PNG")), "root");
  // The separator in "A\X" is at index 1, so the folder is ignored and X comes from the root. In
  // "AB\X.PNG" it is at index 2 and the folder counts.
  EXPECT_EQ(DataOf(rez.FindItemOfType("A\\X", kPng)), "root");
  EXPECT_EQ(DataOf(rez.FindItem("AB\\X.PNG")), "in AB");
  // Asking the directory itself needs no folder part, so the item in A is reached.
  EXPECT_EQ(DataOf(rez.FindDir("A")->FindItem("X.PNG")), "in A");
}

}  // namespace
