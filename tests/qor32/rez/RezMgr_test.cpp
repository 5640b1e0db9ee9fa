/*
 * Exercises a whole archive's life: opening from a file or from memory, reading, mounting a second
 * archive, and closing. Damaged images come from changing single fields of a small golden archive,
 * while looping, deep and shared directory blocks come from CRezImageBuilder or are appended by
 * hand. WalkAll then visits whatever tree results, so that a read outside the image or endless
 * recursion shows up even where no particular item is expected.
 */
#include "rez/RezMgr.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RezImageBuilder.h"

namespace {

const DWORD kKif = RezTypeKey("KIF");
const DWORD kPng = RezTypeKey("PNG");

// A file that cannot be opened gives an empty vector, which the callers' check for 262 bytes then
// reports.
std::vector<uint8_t> ReadBytes(const char* pszPath) {
  std::ifstream in(pszPath, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keeps an absent item, "(missing)", apart from one without data, which gives an empty string.
std::string DataOf(CRezItem* pItem) {
  if (!pItem) return "(missing)";
  BYTE* p = pItem->GetData();
  return p ? std::string((const char*)p, pItem->GetSize()) : "";
}

// Visits every directory and item and reads every item both ways, so the sanitizers see any read
// the tree would make; returns the number of directories.
int WalkAll(CRezDir* pDir) {
  if (!pDir) return 0;
  int nDirs = 1;
  for (CRezTypeGroup* g = pDir->GetFirstTypeGroup(); g; g = pDir->GetNextTypeGroup(g)) {
    for (CRezItem* p = g->GetFirstItem(); p; p = g->GetNextItem(p)) {
      // Read comes before GetData so that it goes to the archive and not to the cached copy;
      // FreeData then drops that copy before the next item.
      char buf[64];
      p->Read(buf, sizeof buf, 0);
      p->GetData();
      p->FreeData();
    }
  }
  for (CRezDir* s = pDir->GetFirstSubDir(); s; s = pDir->GetNextSubDir(s)) nDirs += WalkAll(s);
  return nDirs;
}

// Both ways of opening must give the same tree and header fields, so one set of checks runs on
// each. Close empties the tree, and the same object can then be opened again.
TEST(CRezMgrTest, GoldenArchive_ReadsBackFromFileAndMemory) {
  std::vector<uint8_t> image = ReadBytes(REZ_GOLDEN_ARCHIVE);
  ASSERT_EQ(image.size(), 262u) << REZ_GOLDEN_ARCHIVE;
  CRezMgr fromFile, fromMemory;
  ASSERT_TRUE(fromFile.OpenFile(REZ_GOLDEN_ARCHIVE));
  ASSERT_TRUE(fromMemory.OpenMemory(image.data(), (DWORD)image.size()));
  for (CRezMgr* pRez : {&fromFile, &fromMemory}) {
    EXPECT_EQ(DataOf(pRez->FindItem("info/hello.txt")), "hi");
    CRezItem* pConfig = pRez->FindItem("INFO_CONFIG.KIF");
    ASSERT_NE(pConfig, nullptr);
    EXPECT_EQ(pConfig->GetSize(), 0u);
    EXPECT_EQ(pConfig->GetData(), nullptr);
    EXPECT_EQ(pRez->FindItem("INFO\\HELLO"), nullptr);
    EXPECT_STREQ(pRez->GetTitle(), "");
    EXPECT_EQ(pRez->m_dwRootTime, 64u);
    EXPECT_EQ(pRez->m_dwMaxDirName, 5u);
    EXPECT_EQ(pRez->m_dwMaxItemName, 7u);
    EXPECT_EQ(pRez->m_byFlag, 1);
  }
  EXPECT_TRUE(fromFile.Close());
  EXPECT_TRUE(fromFile.Close()) << "closing a closed archive is harmless";
  EXPECT_EQ(fromFile.FindItem("INFO\\HELLO.TXT"), nullptr);
  EXPECT_TRUE(fromFile.OpenFile(REZ_GOLDEN_ARCHIVE)) << "opens again after Close";
  EXPECT_FALSE(CRezMgr().OpenFile("/nonexistent/archive.rez"));
}

// The header pads the title to 60 characters with blanks, so blanks at its end cannot be told from
// padding. Those between words are kept.
TEST(CRezMgrTest, Title_LosesTrailingBlanks) {
  std::vector<uint8_t> image = CRezImageBuilder("Snow  Globe   ").Build({});
  CRezMgr rez;
  ASSERT_TRUE(rez.OpenMemory(image.data(), (DWORD)image.size()));
  EXPECT_STREQ(rez.GetTitle(), "Snow  Globe");
}

// What a change may cost: the whole archive, nothing, the root's contents, or INFO's contents with
// INFO itself still listed. kAnyOutcome asks only that walking the tree makes no bad read.
enum Outcome { kOpenFails, kIntact, kRootEmpty, kInfoEmpty, kAnyOutcome };

// One change to the golden archive: a new length, or a new value at an offset. bByte chooses
// between one byte and a 32-bit little-endian number.
struct Mutation {
  const char* pszWhat;
  size_t nTruncate;  // SIZE_MAX: keep the length
  size_t nOffset;    // SIZE_MAX: change nothing
  uint32_t dwValue;
  bool bByte;
  Outcome outcome;
};

// Offsets in the golden archive: the root block at 241 holds the INFO record; INFO's block at 170
// holds CONFIG (36 bytes) and then HELLO at 206.
const size_t kNone = SIZE_MAX;
// The limits are tested closely: the root block at 241 has 21 bytes and ends exactly at 262, so
// size 22 is one too many and size 20 loses the name's NUL. Other values aim at 32-bit overflow:
// position 0xFFFFFFF0 plus 21 wraps to 5, and 0x40000000 keys of four bytes wrap to 0. Damage
// inside INFO's block empties INFO as a whole, including the CONFIG record that precedes HELLO.
const Mutation kMutations[] = {
    {"empty image", 0, kNone, 0, false, kOpenFails},
    {"header cut short", 167, kNone, 0, false, kOpenFails},
    {"header only", 168, kNone, 0, false, kOpenFails},
    {"item data cut", 169, kNone, 0, false, kOpenFails},
    {"root block cut by a byte", 261, kNone, 0, false, kOpenFails},
    {"byte 0 not 13", kNone, 0, 12, true, kOpenFails},
    {"byte 63 not 10", kNone, 63, 13, true, kOpenFails},
    {"byte 126 not 26", kNone, 126, 0, true, kOpenFails},
    {"version 2", kNone, 127, 2, false, kOpenFails},
    {"banner bytes are not checked", kNone, 1, 'x', true, kIntact},
    {"root position wraps around", kNone, 131, 0xFFFFFFF0, false, kOpenFails},
    {"root size past the end", kNone, 135, 22, false, kOpenFails},
    {"root size ends inside a name", kNone, 135, 20, false, kOpenFails},
    {"root size ends inside fixed fields", kNone, 135, 10, false, kOpenFails},
    {"root size 0", kNone, 135, 0, false, kRootEmpty},
    {"INFO block past the end", kNone, 245, 250, false, kInfoEmpty},
    {"INFO block at the root block, running past the end", kNone, 245, 241, false, kInfoEmpty},
    {"INFO block size past the end", kNone, 249, 0xFFFFFFFF, false, kInfoEmpty},
    {"INFO block ends inside a record", kNone, 249, 70, false, kInfoEmpty},
    {"item data past the end", kNone, 214, 1000, false, kInfoEmpty},
    {"item position wraps around", kNone, 210, 0xFFFFFFFF, false, kInfoEmpty},
    {"item keys overrun the block", kNone, 230, 1, false, kInfoEmpty},
    {"item key count overflows", kNone, 230, 0x40000000, false, kInfoEmpty},
    {"item description without its NUL", kNone, 240, 'x', true, kInfoEmpty},
    {"item record read as a folder", kNone, 206, 1, false, kAnyOutcome},
    {"empty item with a wild position", kNone, 174, 0xFFFFFFFF, false, kIntact},
};

TEST(CRezMgrTest, CorruptArchives_FailOpenOrEmptyTheDirectory) {
  const std::vector<uint8_t> golden = ReadBytes(REZ_GOLDEN_ARCHIVE);
  ASSERT_EQ(golden.size(), 262u);
  // The table's offsets are fixed numbers, so the test stops here if the golden archive's layout
  // has changed.
  ASSERT_EQ(GetU32(golden, 131), 241u);
  ASSERT_EQ(GetU32(golden, 245), 170u);
  ASSERT_EQ(GetU32(golden, 210), 168u) << "HELLO's record is expected at 206";

  for (const Mutation& m : kMutations) {
    std::vector<uint8_t> image = golden;
    if (m.nTruncate != kNone) image.resize(m.nTruncate);
    if (m.nOffset != kNone) {
      if (m.bByte)
        image[m.nOffset] = (uint8_t)m.dwValue;
      else
        SetU32(image, m.nOffset, m.dwValue);
    }
    // An exact-size heap copy, so the sanitizers catch a read one byte past the image.
    std::vector<uint8_t> exact(image.begin(), image.end());
    exact.shrink_to_fit();
    CRezMgr rez;
    // An empty vector's data() may be null, so a valid pointer is passed with length 0 and the
    // length alone decides.
    BOOL bOpen = rez.OpenMemory(exact.empty() ? golden.data() : exact.data(), (DWORD)exact.size());
    // Runs after a failed open as well; WalkAll accepts a null root.
    WalkAll(rez.GetRoot());
    CRezDir* pInfo = rez.FindDir("INFO");
    switch (m.outcome) {
      case kOpenFails:
        EXPECT_FALSE(bOpen) << m.pszWhat;
        break;
      case kIntact:
        EXPECT_TRUE(bOpen) << m.pszWhat;
        EXPECT_EQ(DataOf(rez.FindItem("INFO\\HELLO.TXT")), "hi") << m.pszWhat;
        break;
      case kRootEmpty:
        EXPECT_TRUE(bOpen) << m.pszWhat;
        EXPECT_EQ(pInfo, nullptr) << m.pszWhat;
        break;
      case kInfoEmpty:
        EXPECT_TRUE(bOpen) << m.pszWhat;
        ASSERT_NE(pInfo, nullptr) << m.pszWhat;
        EXPECT_EQ(pInfo->GetFirstTypeGroup(), nullptr) << m.pszWhat;
        EXPECT_EQ(pInfo->GetFirstSubDir(), nullptr) << m.pszWhat;
        break;
      case kAnyOutcome:
        break;
    }
    rez.Close();
  }
}

TEST(CRezMgrTest, LoopingBlocks_AreCutWhereTheyLoop) {
  // LOOP lists itself; AA lists B, which lists C, which points back at AA.
  CRezImageBuilder builder;
  std::vector<uint8_t> image = builder.Build(
      {TestDir("LOOP", {TestDir("SELF")}), TestDir("AA", {TestItem("X", kPng, "x"), TestDir("B", {TestDir("C")})})});
  uint32_t dwLoop = builder.BlockOf("LOOP"), dwA = builder.BlockOf("AA"), dwB = builder.BlockOf("AA\\B");
  // The block's only record starts at its first byte, with the position at +4 and the size at +8.
  // SELF now names LOOP's own block, whose one record takes 16 + 4 + 1 = 21 bytes.
  SetU32(image, dwLoop + 4, dwLoop);
  SetU32(image, dwLoop + 8, 21);
  SetU32(image, dwB + 4, dwA);
  // LOOP's record fills the root block's first 21 bytes, so AA's record starts at 21 and its size
  // is 8 bytes further on.
  SetU32(image, dwB + 8, GetU32(image, builder.BlockOf("") + 8 + 21));  // AA's size, from the root's record
  CRezMgr rez;
  ASSERT_TRUE(rez.OpenMemory(image.data(), (DWORD)image.size()));
  EXPECT_NE(rez.FindDir("LOOP_SELF"), nullptr);
  EXPECT_EQ(rez.FindDir("LOOP_SELF_SELF"), nullptr);
  EXPECT_NE(rez.FindItem("AA\\X.PNG"), nullptr);
  EXPECT_NE(rez.FindDir("AA_B_C"), nullptr);
  EXPECT_EQ(rez.FindDir("AA_B_C_B"), nullptr);
  // Root, LOOP, SELF, AA, B and C. SELF and C stay in the tree but are empty, because each names a
  // block that is already being read above it.
  EXPECT_EQ(WalkAll(rez.GetRoot()), 6);
}

TEST(CRezMgrTest, DeepNesting_StopsBelowTheDeepestPathALookupCanName) {
  TestRec deepest = TestDir("AB");
  // Gives 600 nested folders, more than the reader follows.
  for (int i = 0; i < 599; i++) deepest = TestDir("AB", {deepest});
  std::vector<uint8_t> image = CRezImageBuilder().Build({deepest});
  CRezMgr rez;
  ASSERT_TRUE(rez.OpenMemory(image.data(), (DWORD)image.size()));
  int nDepth = 0;
  for (CRezDir* p = rez.GetRoot()->GetFirstSubDir(); p; p = p->GetFirstSubDir()) nDepth++;
  // A path of at most 1022 characters names at most 511 folders; blocks below 512 are not read.
  EXPECT_EQ(nDepth, 513);
}

TEST(CRezMgrTest, SharedBlocks_CannotMultiplyTheTree) {
  // Forty levels, each listing the next level's block twice: 2^40 directories if read naively.
  // The leaf comes from the builder and keeps its offsets behind a fresh header.
  std::vector<uint8_t> image = CRezImageBuilder().Build({TestItem("LEAF", kPng, "leaf")});
  uint32_t dwBlock = GetU32(image, 131), dwSize = GetU32(image, 135);
  for (int i = 0; i < 40; i++) {
    std::vector<uint8_t> block;
    for (const char* pszName : {"AA", "BB"}) {
      // The four fixed fields of a directory record: the directory mark, the position, the size
      // and a zero. Adding three bytes of the name takes its NUL along, so each block has 2 * 19 =
      // 38 bytes.
      for (uint32_t dw : {1u, dwBlock, dwSize, 0u})
        for (int b = 0; b < 4; b++) block.push_back((uint8_t)(dw >> (8 * b)));
      block.insert(block.end(), pszName, pszName + 3);
    }
    dwBlock = (uint32_t)image.size();
    dwSize = (uint32_t)block.size();
    image.insert(image.end(), block.begin(), block.end());
  }
  // The last block appended is the top level, so the header's root position and size are moved to
  // it.
  SetU32(image, 131, dwBlock);
  SetU32(image, 135, dwSize);
  CRezMgr rez;
  ASSERT_TRUE(rez.OpenMemory(image.data(), (DWORD)image.size()));
  // Forty blocks read once, with two records each, plus the root make 81 directories, well under
  // the limit.
  EXPECT_LT(WalkAll(rez.GetRoot()), 200) << "each block's bytes are read at most about once";
  // BB is the newer record of its bucket, so its chain is read first and complete.
  std::string sPath;
  for (int i = 0; i < 40; i++) sPath += "BB\\";
  EXPECT_NE(rez.FindItem((sPath + "LEAF.PNG").c_str()), nullptr);
}

// Runs once per override mode. The flag decides only whose LANGUAGE.KIF wins; in both modes new
// items and directories are added and CONFIG.KIF stays.
TEST(CRezMgrTest, Mount_OverrideReplacesSameItemsAndDirectoriesMerge) {
  std::vector<uint8_t> main = CRezImageBuilder().Build(
      {TestDir("INFO", {TestItem("LANGUAGE", kKif, "old"), TestItem("CONFIG", kKif)}), TestDir("GAME")});
  std::vector<uint8_t> extra =
      CRezImageBuilder().Build({TestDir("info", {TestItem("language", kKif, "new"), TestItem("EXTRA", kKif, "x")}),
                                TestDir("MORE", {TestItem("X", kPng, "more")})});
  // Offsets 155 and 159 hold the longest directory and item name lengths, which the builder leaves
  // at 0. Each archive is given one larger value, so the 6 and 9 checked below show that mounting
  // keeps the maximum of each field.
  SetU32(main, 155, 5);
  SetU32(main, 159, 9);
  SetU32(extra, 155, 6);
  SetU32(extra, 159, 3);

  for (BOOL bOverride : {TRUE, FALSE}) {
    CRezMgr rez;
    EXPECT_FALSE(rez.MountMemory(extra.data(), (DWORD)extra.size(), bOverride)) << "mounting needs an open archive";
    ASSERT_TRUE(rez.OpenMemory(main.data(), (DWORD)main.size()));
    CRezDir* pInfo = rez.FindDir("INFO");
    ASSERT_TRUE(rez.MountMemory(extra.data(), (DWORD)extra.size(), bOverride));
    // The same pointer comes back although the second archive spells the name "info", so a
    // directory found before a mount is still the one in the tree.
    EXPECT_EQ(rez.FindDir("INFO"), pInfo) << "directories of the same name merge";
    EXPECT_EQ(DataOf(rez.FindItem("INFO\\LANGUAGE.KIF")), bOverride ? "new" : "old") << bOverride;
    EXPECT_EQ(DataOf(rez.FindItem("INFO\\EXTRA.KIF")), "x");
    EXPECT_NE(rez.FindItem("INFO\\CONFIG.KIF"), nullptr);
    EXPECT_NE(rez.FindDir("GAME"), nullptr);
    EXPECT_EQ(DataOf(rez.FindItem("MORE\\X.PNG")), "more");
    EXPECT_EQ(rez.m_dwMaxDirName, 6u);
    EXPECT_EQ(rez.m_dwMaxItemName, 9u);

    std::vector<uint8_t> broken = extra;
    // A root size of 0xFFFF runs past the end of the image, so the mount is refused.
    SetU32(broken, 135, 0xFFFF);
    EXPECT_FALSE(rez.MountMemory(broken.data(), (DWORD)broken.size(), TRUE));
    EXPECT_EQ(DataOf(rez.FindItem("INFO\\EXTRA.KIF")), "x") << "a failed mount changes nothing";
  }
}

}  // namespace
