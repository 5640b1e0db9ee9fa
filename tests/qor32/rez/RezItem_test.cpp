/*
 * Checks how extensions become type keys and how an item's bytes are read, both in pieces through
 * Read and whole through GetData. The fixture builds a one-item archive in memory for each test,
 * so the read position and the cache start fresh.
 */
#include "rez/RezItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RezImageBuilder.h"
#include "rez/RezMgr.h"

namespace {

static_assert(RezTypeKey("ANI") == 0x414E49, "usable in constant expressions");

// Letters are folded to upper case. Null, empty and more than four characters all give 0, the key
// that finds no item.
TEST(RezTypeKeyTest, PacksUpToFourCharactersFirstHighest) {
  struct Case {
    const char* pszExt;
    DWORD dwKey;
  };
  const Case cases[] = {
      {"ANI", 0x414E49}, {"PNG", 0x504E47},    {"OGG", 0x4F4747}, {"png", 0x504E47}, {"Jp2", 0x4A5032},
      {"A", 0x41},       {"ABCD", 0x41424344}, {"", 0},           {nullptr, 0},      {"ABCDE", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RezTypeKey(c.pszExt), c.dwKey) << (c.pszExt ? c.pszExt : "(null)");
}

class CRezItemTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The letters repeat every 26 bytes, so a read that starts a few bytes off gives different
    // text.
    for (int i = 0; i < 120; i++) m_sData += (char)('A' + i % 26);
    m_image = CRezImageBuilder().Build({TestItem("DATA", RezTypeKey("BIN"), m_sData)});
    ASSERT_TRUE(m_Rez.OpenMemory(m_image.data(), (DWORD)m_image.size()));
    m_pItem = m_Rez.FindItem("DATA.BIN");
    ASSERT_NE(m_pItem, nullptr);
    ASSERT_EQ(m_pItem->GetSize(), 120u);
  }
  std::string m_sData;
  std::vector<uint8_t> m_image;
  CRezMgr m_Rez;
  CRezItem* m_pItem = nullptr;
};

TEST_F(CRezItemTest, Read_ClampsToTheEndThenReturnsZero) {
  // The same reads from the archive and, after GetData, from the cached copy.
  for (bool bCached : {false, true}) {
    if (bCached) {
      ASSERT_NE(m_pItem->GetData(), nullptr);
    }
    char buf[128] = {};
    // 120 - 50 leaves 70 bytes. The position then stands at the end, so the next read without an
    // offset returns 0.
    EXPECT_EQ(m_pItem->Read(buf, 100, 50), 70u) << bCached;
    EXPECT_EQ(std::string(buf, 70), m_sData.substr(50)) << bCached;
    EXPECT_EQ(m_pItem->Read(buf, 100), 0u) << "nothing left; cached " << bCached;
    EXPECT_EQ(m_pItem->Read(buf, 10, 500), 0u) << "past the end";
    EXPECT_EQ(m_pItem->Read(buf, 10, 0), 10u);
    EXPECT_EQ(m_pItem->Read(buf, 5), 5u) << "continues at the read position";
    EXPECT_EQ(std::string(buf, 5), m_sData.substr(10, 5));
    m_pItem->Seek(118);
    EXPECT_EQ(m_pItem->Read(buf, 10), 2u);
  }
}

TEST_F(CRezItemTest, GetData_IsCachedUntilFreed) {
  BYTE* pData = m_pItem->GetData();
  ASSERT_NE(pData, nullptr);
  EXPECT_EQ(std::string((const char*)pData, 120), m_sData);
  EXPECT_EQ(m_pItem->GetData(), pData) << "later calls return the same buffer";
  EXPECT_TRUE(m_pItem->FreeData());
  EXPECT_TRUE(m_pItem->FreeData()) << "freeing twice is harmless";
  // pData must not be used after FreeData. The new buffer may have another address, so only its
  // contents are compared.
  BYTE* pAgain = m_pItem->GetData();
  ASSERT_NE(pAgain, nullptr);
  EXPECT_EQ(std::string((const char*)pAgain, 120), m_sData);
}

}  // namespace
