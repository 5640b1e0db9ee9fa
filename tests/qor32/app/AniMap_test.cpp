/*
 * Checks how animations are parsed from binary items and how the map loads, names, reloads and
 * removes them. The fixture opens an archive, and CAniMap loads folders or single items from it
 * under composed names. The parse tests instead read loose item files below SP_ANI_TREE, so they
 * can cut or alter the bytes before calling CAnimation::Parse. The last tests use a bare CAniFrame
 * to check durations and the lookup of sounds by name.
 */
#include "app/AniMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "libs/DSndMgr/SoundEntry.h"
#include "rez/RezMgr.h"

namespace {

// The 26 names carry neither folder nor extension; the tests add a prefix for the map or a path
// and ".ANI" for the file. LoadDirectory must return the same number.
const char* const kGameAnimations[] = {
    "NULL",           "CYCLE20",         "CYCLE25",         "CYCLE30",         "CYCLE40",
    "CYCLE50",        "CYCLE100",        "CYCLE150",        "CYCLE200",        "CYCLE500",
    "REVERSECYCLE50", "REVERSECYCLE100", "REVERSECYCLE200", "REVERSECYCLE500", "FORWARD50",
    "FORWARD75",      "FORWARD100",      "BACKWARD50",      "BACKWARD100",     "BACKFORTH100",
    "BACKFORTH200",   "LIGHTSOFF",       "LIGHTSREDON",     "LIGHTSGREENON",   "LIGHTSFLASH",
    "BONUSFLOAT"};

// A file that cannot be opened gives an empty vector rather than an error, so a size check should
// come before the bytes are indexed.
std::vector<uint8_t> ReadItem(const std::string& sRelative) {
  std::ifstream in(std::string(SP_ANI_TREE) + "/" + sRelative, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parses from a heap block of exactly the given size, so a read past it is caught.
bool ParseExact(CAnimation& anim, const std::vector<uint8_t>& bytes, size_t nSize) {
  // An empty input still gets a one-byte block, since malloc(0) may return null; Parse is told the
  // true size of 0.
  BYTE* p = static_cast<BYTE*>(std::malloc(nSize ? nSize : 1));
  if (nSize) std::memcpy(p, bytes.data(), nSize);
  bool bOk = anim.Parse(p, (DWORD)nSize, 0);
  // The block is gone before the caller looks at anim, so names and frames must be the animation's
  // own copies.
  std::free(p);
  return bOk;
}

// Writes the low byte first, so 27 becomes 1B 00 00 00. The caller must leave four bytes from nAt.
void SetU32(std::vector<uint8_t>& bytes, size_t nAt, uint32_t dw) {
  for (int i = 0; i < 4; i++) bytes[nAt + i] = (uint8_t)(dw >> (8 * i));
}

class AniMapTest : public ::testing::Test {
protected:
  // A fatal failure in SetUp keeps the test body from running without an archive.
  void SetUp() override { ASSERT_TRUE(m_Rez.OpenFile(SP_ANI_ARCHIVE)); }

  CAnimation* Find(LPCSTR pszName) {
    CAnimation* p = nullptr;
    return m_Map.Lookup(pszName, p) ? p : nullptr;
  }

  // Must stay above m_Map, whose initialiser takes its address; members are destroyed in reverse,
  // so the engine also outlives the map.
  CQorEngine m_Engine;
  CAniMap m_Map{&m_Engine};
  CRezMgr m_Rez;
};

TEST_F(AniMapTest, LoadDirectory_TheGamesAnimationsUnderTheirComposedNames) {
  EXPECT_EQ(m_Map.LoadDirectory(m_Rez.FindDir("GAME_ANIS"), "GAME", "_"), 26) << "the text item is skipped";
  for (const char* pszName : kGameAnimations) {
    const std::string sName = std::string("GAME_") + pszName;
    CAnimation* pAnim = Find(sName.c_str());
    ASSERT_NE(pAnim, nullptr) << sName;
    EXPECT_GE(pAnim->GetFrameCount(), 1) << sName;
    EXPECT_EQ(pAnim->m_fSpeed, 1.0f);
    // GetName goes the other way, from the animation's address back to its key.
    EXPECT_STREQ(m_Map.GetName(pAnim), sName.c_str());
  }
  EXPECT_EQ(m_Map.GetCount(), 26);

  CAniMap whole(&m_Engine);
  // An empty prefix adds no leading separator. The three extra items are SOUNDS, STEPS and FIELDS
  // from the TEST folder.
  EXPECT_EQ(whole.LoadDirectory(m_Rez.GetRoot(), "", "_"), 26 + 3);
  CAnimation* p = nullptr;
  EXPECT_TRUE(whole.Lookup("GAME_ANIS_CYCLE100", p)) << "folder names join the prefix at every level";
  EXPECT_TRUE(whole.Lookup("TEST_ANIS_STEPS", p));
}

TEST_F(AniMapTest, Parse_RecordsOfTheCompiledItems) {
  m_Map.LoadDirectory(m_Rez.GetRoot(), "", "_");
  CAnimation* pForward = nullptr;
  ASSERT_TRUE(m_Map.Lookup("GAME_ANIS_FORWARD50", pForward));
  ASSERT_EQ(pForward->GetFrameCount(), 2);
  const CAniFrame* r0 = pForward->GetFrame(0);
  EXPECT_EQ(r0->m_nImageOp, 1);
  EXPECT_EQ(r0->m_nAdvance, 3);
  EXPECT_EQ(r0->m_nDuration, 50);
  EXPECT_EQ(pForward->GetFrame(1)->m_nAdvance, 9);
  EXPECT_EQ(pForward->m_dwTotalDuration, 50u + 22u) << "a duration below 1 counts 22 ms";
  EXPECT_EQ(pForward->m_pszImageSet, nullptr);

  CAnimation* pReverse = nullptr;
  ASSERT_TRUE(m_Map.Lookup("GAME_ANIS_REVERSECYCLE50", pReverse));
  ASSERT_NE(pReverse->m_pszImageSet, nullptr);
  // The name follows the 32-byte header and has 26 characters, so the first record begins at 58,
  // which is not a multiple of four.
  EXPECT_STREQ(pReverse->m_pszImageSet, "LEVEL9_IMAGES_CONVEYMIDDLE") << "its record starts unaligned at 58";
  EXPECT_EQ(pReverse->GetFrame(0)->m_nImageOp, 2);
  EXPECT_EQ(pReverse->GetFrame(0)->m_nDuration, 50);

  CAnimation* pFields = nullptr;
  ASSERT_TRUE(m_Map.Lookup("TEST_ANIS_FIELDS", pFields));
  EXPECT_EQ(pFields->m_dwFlags, 5u);
  const CAniFrame* f = pFields->GetFrame(0);
  EXPECT_EQ(f->m_nImageOp, 6);
  EXPECT_EQ(f->m_nAdvance, 1);
  EXPECT_EQ(f->m_nMotionOp, 1);
  EXPECT_EQ(f->m_nArg, 2);
  // The field is signed and keeps its raw value; only the total below counts it as 22.
  EXPECT_EQ(f->m_nDuration, -7);
  EXPECT_EQ(f->m_nValue, 7);
  EXPECT_EQ(f->m_nMotionX, -3);
  EXPECT_EQ(f->m_nMotionY, 4);
  EXPECT_EQ(f->m_wLast, 65535);
  const CAniFrame* g = pFields->GetFrame(1);
  EXPECT_EQ(g->m_nArg, -1);
  EXPECT_EQ(g->m_nValue, -8);
  EXPECT_EQ(g->m_nMotionY, -200);
  EXPECT_EQ(pFields->m_dwTotalDuration, 22u + 32767u);
}

TEST_F(AniMapTest, Parse_SoundNamesSplitAtEverySeparatorByte) {
  std::vector<uint8_t> bytes = ReadItem("TEST/ANIS/SOUNDS.ANI");
  // 52 bytes are the 32-byte header and one 20-byte record; the first sound list starts right
  // behind them.
  ASSERT_GT(bytes.size(), 52u);
  CAnimation anim;
  ASSERT_TRUE(ParseExact(anim, bytes, bytes.size()));
  ASSERT_EQ(anim.GetFrameCount(), 3);
  const CAniFrame* r0 = anim.GetFrame(0);
  ASSERT_EQ(r0->GetSoundCount(), 3);
  EXPECT_STREQ(r0->m_SoundNames.GetAt(2), "TEST_C");
  EXPECT_TRUE(anim.GetFrame(1)->m_wFlags & ANIREC_IFDRAWN);
  EXPECT_TRUE(anim.GetFrame(2)->m_wFlags & ANIREC_POSITIONAL);

  // "TEST_A TEST_B TEST_C": the two blanks become '!' and 0x80, and a run of separators leads.
  const size_t nList = 32 + 20;
  // Confirms the layout before patching: the blanks sit at offsets 6 and 13 of the list.
  ASSERT_EQ(std::string(bytes.begin() + nList, bytes.begin() + nList + 20), "TEST_A TEST_B TEST_C");
  bytes[nList + 6] = '!';
  bytes[nList + 13] = 0x80;
  // Overwrites the first T, so the first name becomes "EST_A". The leading separator must not
  // produce an empty name, and the count stays 3.
  bytes[nList] = '\t';
  CAnimation patched;
  ASSERT_TRUE(ParseExact(patched, bytes, bytes.size()));
  const CAniFrame* p0 = patched.GetFrame(0);
  ASSERT_EQ(p0->GetSoundCount(), 3);
  EXPECT_STREQ(p0->m_SoundNames.GetAt(0), "EST_A");
  EXPECT_STREQ(p0->m_SoundNames.GetAt(1), "TEST_B");
}

TEST_F(AniMapTest, Parse_EveryTruncationOrDamageFailsCleanly) {
  std::vector<std::string> items;
  for (const char* pszName : kGameAnimations) items.push_back(std::string("GAME/ANIS/") + pszName + ".ANI");
  for (const char* pszName : {"SOUNDS", "STEPS", "FIELDS"})
    items.push_back(std::string("TEST/ANIS/") + pszName + ".ANI");
  for (const std::string& sItem : items) {
    std::vector<uint8_t> bytes = ReadItem(sItem);
    ASSERT_GE(bytes.size(), 52u) << sItem;
    CAnimation whole;
    EXPECT_TRUE(ParseExact(whole, bytes, bytes.size())) << sItem;
    // Tries each shorter length from 0 to one byte less than the whole. A failed parse must leave
    // neither frames nor an image set name behind.
    for (size_t n = 0; n < bytes.size(); n++) {
      CAnimation cut;
      EXPECT_FALSE(ParseExact(cut, bytes, n)) << sItem << " cut to " << n;
      EXPECT_EQ(cut.GetFrameCount(), 0);
      EXPECT_EQ(cut.m_pszImageSet, nullptr);
    }
  }

  const std::vector<uint8_t> good = ReadItem("GAME/ANIS/REVERSECYCLE50.ANI");
  // The word at 12 is the record count and the word at 16 the length of the image set name, 26 in
  // this item. A count of 2 asks for a record that is not there, and a length of 27 leaves the
  // record one byte short. 0xFFFFFFF0 plus the 32-byte header wraps to 0x10 in 32 bits, so a
  // bounds check that simply added the two would pass.
  struct Damage {
    size_t nAt;
    uint32_t dwValue;
  } const damages[] = {{12, 0xFFFFFFFFu}, {12, 2}, {16, 0xFFFFFFF0u}, {16, 27}};
  for (const Damage& d : damages) {
    std::vector<uint8_t> bytes = good;
    SetU32(bytes, d.nAt, d.dwValue);
    CAnimation anim;
    EXPECT_FALSE(ParseExact(anim, bytes, bytes.size())) << "word at " << d.nAt << " = " << d.dwValue;
  }

  // A sound list that runs to the end of the item without its terminator.
  std::vector<uint8_t> bytes = ReadItem("TEST/ANIS/SOUNDS.ANI");
  // Keeps the header, one record and the 20 characters of its list, but not the zero that ends it.
  bytes.resize(32 + 20 + 20);
  // With the count set to 1, the removed records cannot be the reason for the failure.
  SetU32(bytes, 12, 1);
  CAnimation unterminated;
  EXPECT_FALSE(ParseExact(unterminated, bytes, bytes.size()));
}

TEST_F(AniMapTest, LoadItem_OtherTypesAreRefusedAndAReloadKeepsTheAnimation) {
  CRezDir* pDir = m_Rez.FindDir("GAME_ANIS");
  ASSERT_NE(pDir, nullptr);
  EXPECT_EQ(m_Map.LoadItem("GAME_README", m_Rez.FindItemOfType("GAME_ANIS_README", RezTypeKey("TXT"))), nullptr);
  EXPECT_EQ(m_Map.LoadItem("GAME_NONE", nullptr), nullptr);
  // A refused item must not leave an empty entry under its name.
  EXPECT_EQ(m_Map.GetCount(), 0);

  CAnimation* pFirst = m_Map.LoadItem("GAME_X", pDir->GetItem("CYCLE100", RezTypeKey("ANI")));
  ASSERT_NE(pFirst, nullptr);
  ASSERT_EQ(pFirst->GetFrameCount(), 1);
  CAnimation* pAgain = m_Map.LoadItem("GAME_X", pDir->GetItem("BONUSFLOAT", RezTypeKey("ANI")));
  EXPECT_EQ(pAgain, pFirst) << "a player holding GAME_X must not be left with a deleted animation";
  // The frame count goes from 1 to 7 in the same object, so the new item was parsed into the
  // existing animation.
  EXPECT_EQ(pFirst->GetFrameCount(), 7);
  EXPECT_EQ(m_Map.GetCount(), 1);
}

TEST_F(AniMapTest, RemoveByPrefix_AndGetName) {
  CRezDir* pDir = m_Rez.FindDir("GAME_ANIS");
  CRezItem* pItem = pDir->GetItem("NULL", RezTypeKey("ANI"));
  for (const char* pszName : {"LOGO_DRUMS", "LOGOS_X", "LOGO_Y", "TITLE_Z"})
    ASSERT_NE(m_Map.LoadItem(pszName, pItem), nullptr);
  // The separator counts as part of the match: "LOGO_" fits LOGO_DRUMS and LOGO_Y but not LOGOS_X.
  EXPECT_EQ(m_Map.RemoveByPrefix("LOGO", "_"), 2);
  EXPECT_EQ(Find("LOGO_DRUMS"), nullptr);
  EXPECT_NE(Find("LOGOS_X"), nullptr);
  CAnimation stray;
  // An animation that is not in the map, or null, gives an empty string rather than a null
  // pointer.
  EXPECT_STREQ(m_Map.GetName(&stray), "");
  EXPECT_STREQ(m_Map.GetName(nullptr), "");
  m_Map.FreeAll();
  EXPECT_EQ(m_Map.GetCount(), 0);
}

TEST(CAniFrameTest, GetDuration_Table) {
  // Without a flag the field is in milliseconds, and values below 1 give 22. With ANIREC_STEPS it
  // counts steps of 22 ms, so 3 gives 66, and 0 still gives one step.
  struct Case {
    WORD wFlags;
    int nField;
    DWORD dwMs;
  } const cases[] = {{0, 0, 22}, {0, -5, 22}, {0, 1, 1}, {0, 100, 100}, {ANIREC_STEPS, 3, 66}, {ANIREC_STEPS, 0, 22}};
  for (const Case& c : cases) {
    CAniFrame f;
    f.m_wFlags = c.wFlags;
    f.m_nDuration = c.nField;
    EXPECT_EQ(f.GetDuration(), c.dwMs) << "flags " << c.wFlags << " field " << c.nField;
  }
}

TEST(CAniFrameTest, GetSound_LooksTheNameUpEachTime) {
  CQorEngine engine;
  CSoundSetMgr set(&engine);
  CSoundEntry* pEntry = new CSoundEntry(&engine);
  set.m_Entries.SetAt("TEST_A", pEntry);
  CAniFrame f;
  const char szList[] = "TEST_A TEST_MISSING";
  // The length leaves out the terminating zero, so names must be split by length alone.
  f.ResolveNames(szList, (DWORD)std::strlen(szList));
  ASSERT_EQ(f.GetSoundCount(), 2);
  EXPECT_EQ(f.GetSound(&set, 0), pEntry);
  EXPECT_EQ(f.GetSound(&set, 1), nullptr) << "a name not found plays nothing";
  // Index 2 is one past the last name and must give null, not a read beyond the list.
  EXPECT_EQ(f.GetSound(&set, 2), nullptr);
  // The frame keeps names, not pointers, so removing the entry is enough to make the next lookup
  // fail.
  ASSERT_TRUE(set.DeleteEntry("TEST_A"));
  EXPECT_EQ(f.GetSound(&set, 0), nullptr) << "an unloaded sound is never touched again";

  // One character over the limit. The name still counts as a sound but can never be found.
  const std::string sLong(ANI_MAX_SOUND_NAME + 1, 'L');
  f.ResolveNames(sLong.c_str(), (DWORD)sLong.size());
  ASSERT_EQ(f.GetSoundCount(), 1) << "an over-long name keeps its place in the pick";
  EXPECT_EQ(f.GetSound(&set, 0), nullptr);
}

}  // namespace
