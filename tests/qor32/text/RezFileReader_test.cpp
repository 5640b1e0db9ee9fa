/*
 * Checks reads of archive items, and the loading of an info file through the same reader. The
 * fixture opens the archive before a test body runs, and the readers borrow its manager by
 * address. The size argument works both ways: it carries the byte limit in, with a negative value
 * asking for the whole item, and brings the delivered size out.
 */
#include "text/RezFileReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "rez/RezMgr.h"
#include "text/KesInfo.h"

namespace {

const char kSample[] = "# A small info file for the archive reader tests.\n[sample]\nname=archive\nval=0123456789\n";
// The array's closing zero is not part of the archived item, so it is taken off the count.
const long kSampleSize = long(sizeof(kSample) - 1);

class CRezFileReaderTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(m_Rez.OpenFile(TEXT_FIXTURE_ARCHIVE)); }
  CRezMgr m_Rez;
};

TEST_F(CRezFileReaderTest, ReadFile_SizeQueryCapAndAllocation) {
  CRezFileReader reader(&m_Rez);
  long nSize = 0;
  EXPECT_TRUE(reader.ReadFile("info\\sample.kif", nullptr, &nSize));
  EXPECT_EQ(nSize, kSampleSize) << "without a buffer only the size is stored";

  void* pBuffer = nullptr;
  nSize = -1;
  ASSERT_TRUE(reader.ReadFile("INFO/SAMPLE.KIF", &pBuffer, &nSize));
  ASSERT_NE(pBuffer, nullptr);
  EXPECT_EQ(nSize, kSampleSize);
  EXPECT_EQ(std::string(static_cast<char*>(pBuffer), size_t(nSize)), kSample);
  // The reader made this block, but the caller owns it and releases it with free.
  free(pBuffer);

  char szOwn[16] = {};
  void* pOwn = szOwn;
  // A limit of 9 fits the 16-byte array and cuts the item to "# A small".
  nSize = 9;
  ASSERT_TRUE(reader.ReadFile("info\\sample.kif", &pOwn, &nSize));
  EXPECT_EQ(pOwn, static_cast<void*>(szOwn)) << "a given buffer is used";
  EXPECT_EQ(nSize, 9);
  EXPECT_EQ(std::string(szOwn, 9), std::string(kSample, 9));
  EXPECT_FALSE(reader.ReadFile("info\\sample.kif", &pOwn, nullptr)) << "a buffer without its size";

  nSize = 0;
  pBuffer = nullptr;
  EXPECT_TRUE(reader.ReadFile("info\\sample.kif", &pBuffer, &nSize)) << "a count of 0 succeeds at once";
  EXPECT_EQ(pBuffer, nullptr);
}

TEST_F(CRezFileReaderTest, ReadFile_EmptyMissingAndUnset) {
  CRezFileReader reader(&m_Rez);
  void* pBuffer = nullptr;
  long nSize = -1;
  EXPECT_TRUE(reader.ReadFile("info\\empty.kif", &pBuffer, &nSize));
  EXPECT_EQ(nSize, 0);
  EXPECT_EQ(pBuffer, nullptr) << "an empty item yields no block";
  EXPECT_FALSE(reader.ReadFile("info\\none.kif", &pBuffer, &nSize));
  EXPECT_FALSE(reader.ReadFile(nullptr, &pBuffer, &nSize));
  CRezFileReader unset;
  EXPECT_FALSE(unset.ReadFile("info\\sample.kif", &pBuffer, &nSize));
}

TEST_F(CRezFileReaderTest, InfoLoad_ThroughTheArchive) {
  CRezFileReader reader(&m_Rez);
  CKesInfo info;
  EXPECT_TRUE(info.Load("info\\sample.kif", &reader));
  // The record stores its name in small letters, so the lookup in capitals must match without
  // regard to case.
  EXPECT_STREQ(info.GetString("sample", "name", "ARCHIVE", "val", "", true), "0123456789");
  EXPECT_FALSE(info.Load("info\\empty.kif", &reader)) << "the empty item reads as no file";
}

}  // namespace
