/*
 * Pins down the shell's small helpers with tables of inputs and results: number and version text,
 * mail addresses, times, rectangles, identifiers and score boards. The last test needs a fixture,
 * because it writes a resource to a file in the test folder and checks that a failed attempt
 * leaves an existing file alone.
 */
#include "shell/GameUtil.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "ShellFixture.h"
#include "win32/win32_ext.h"

namespace {

// Only numbers from 1000 up get commas; -5000 stays \"-5000\". The longest results take 13
// characters, as in 2,147,483,647, and the buffer must hold the terminator as well.
TEST(GameUtilTest, FormatNumberWithCommas_Table) {
  struct {
    int n;
    const char* pszText;
  } const cases[] = {
      {0, "0"},          {999, "999"},           {1000, "1,000"},           {1005, "1,005"},
      {12345, "12,345"}, {1234567, "1,234,567"}, {-5000, "-5000"},          {-2147483647 - 1, "-2147483648"},
      {100000, "100,000"}, {2147483647, "2,147,483,647"},
  };
  for (const auto& c : cases) {
    char szOut[NUMBER_TEXT_SIZE];
    FormatNumberWithCommas(szOut, c.n);
    EXPECT_STREQ(szOut, c.pszText) << c.n;
    // NumberTextLength counts digits and optional commas but no sign, so it matches the written
    // text only from 0 up. For the lowest int it gives 10 digits plus 3 commas, 13.
    if (c.n >= 0) {
      EXPECT_EQ(NumberTextLength(c.n, c.n >= 1000), (int)strlen(c.pszText)) << c.n;
    }
  }
  EXPECT_EQ(NumberTextLength(-5000, false), 4) << "the sign is not counted";
  EXPECT_EQ(NumberTextLength(-5000, true), 5);
  EXPECT_EQ(NumberTextLength(-2147483647 - 1, true), 13);
  EXPECT_EQ(NumberTextLength(7, true), 1);
}

// A leading v is optional and a dot is required. The minor number ends at the first character that
// is not a digit, so v1.2.qvn gives 1 and 2, and v1.x gives 1 and 0.
TEST(GameUtilTest, ParseVersionString_Table) {
  struct {
    const char* pszText;
    bool bOk;
    int nMajor, nMinor;
  } const cases[] = {
      {"v1.2", true, 1, 2},      {"v1.2.qvn", true, 1, 2}, {"10.4", true, 10, 4}, {"1.25", true, 1, 25},
      {"v10.45", true, 10, 45},  {"12.", true, 12, 0},     {"v12", false, 0, 0},  {"1.", false, 0, 0},
      {"", false, 0, 0},         {"v.x", false, 0, 0},     {"v1.x", true, 1, 0},
  };
  for (const auto& c : cases) {
    // Starting from -1 shows that an expected 0 was really written by the parser.
    int nMajor = -1, nMinor = -1;
    EXPECT_EQ(ParseVersionString(c.pszText, &nMajor, &nMinor), c.bOk) << c.pszText;
    if (c.bOk) {
      EXPECT_EQ(nMajor, c.nMajor) << c.pszText;
      EXPECT_EQ(nMinor, c.nMinor) << c.pszText;
    }
  }
  EXPECT_FALSE(ParseVersionString(nullptr, nullptr, nullptr));
}

TEST(GameUtilTest, IsValidEmailAddress_Table) {
  struct {
    const char* pszText;
    bool bValid;
  } const cases[] = {
      {"a@b.c", false}, {"ab@c.de", true}, {"a@bc.d", true}, {"ab@cde", false}, {"abc.de", false},
      {"a b@c.de", false}, {"a,b@c.de", false}, {"", false}, {nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidEmailAddress(c.pszText), c.bValid) << (c.pszText ? c.pszText : "null");
}

// Part seconds are dropped: 125999 ms is 125 whole seconds, so 2 minutes and 5 seconds. Either
// output may be null when the caller wants just the other.
TEST(GameUtilTest, MsToMinutesSeconds_SplitsAndAllowsMissingOutputs) {
  int nMinutes = -1, nSeconds = -1;
  MsToMinutesSeconds(125999, &nMinutes, &nSeconds);
  EXPECT_EQ(nMinutes, 2);
  EXPECT_EQ(nSeconds, 5);
  MsToMinutesSeconds(59999, nullptr, &nSeconds);
  EXPECT_EQ(nSeconds, 59);
  MsToMinutesSeconds(60000, &nMinutes, nullptr);
  EXPECT_EQ(nMinutes, 1);
}

// The right and bottom edges count as inside, unlike in the Win32 PtInRect.
TEST(GameUtilTest, PointInRect_EdgesIncluded) {
  RECT rc = {10, 20, 30, 40};
  EXPECT_TRUE(PointInRect(10, 20, &rc));
  EXPECT_TRUE(PointInRect(30, 40, &rc));
  EXPECT_FALSE(PointInRect(31, 40, &rc));
  EXPECT_FALSE(PointInRect(10, 19, &rc));
  EXPECT_FALSE(PointInRect(0, 0, nullptr));
}

// Each number is printed without leading zeros, so a group may be shorter than its full width. The
// last eight bytes each get their own dash, which is not the usual grouping of a GUID.
TEST(GameUtilTest, MakeGuidString_UpperHexWithoutPadding) {
  const std::regex shape("^\\{[0-9A-F]{1,8}(-[0-9A-F]{1,4}){2}(-[0-9A-F]{1,2}){8}\\}$");
  char szFirst[GUID_TEXT_SIZE], szSecond[GUID_TEXT_SIZE];
  ASSERT_TRUE(MakeGuidString(szFirst));
  ASSERT_TRUE(MakeGuidString(szSecond));
  EXPECT_TRUE(std::regex_match(szFirst, shape)) << szFirst;
  EXPECT_TRUE(std::regex_match(szSecond, shape)) << szSecond;
  EXPECT_STRNE(szFirst, szSecond);
}

TEST(GameUtilTest, Registry_RefusesNullNameOrText) {
  EXPECT_FALSE(WriteRegistryString(nullptr, "Software\\Kestrune\\Tinselrail", "x"));
  EXPECT_FALSE(WriteRegistryString("Version", "Software\\Kestrune\\Tinselrail", nullptr));
}

TEST(GameUtilTest, HighScoreBoardIndex_CourierIsZero) {
  EXPECT_EQ(GetHighScoreBoardIndex(2, 5), 0);
  EXPECT_EQ(GetHighScoreBoardIndex(1, 5), 1);
  EXPECT_EQ(GetHighScoreBoardIndex(0, 1), 1);
}

class CExtractResourceTest : public CShellTest {};

TEST_F(CExtractResourceTest, WritesWholeResourceAndKeepsFileOnFailure) {
  static const char kData[] = "picture database bytes";
  // sizeof includes the terminating zero, so the file must hold that byte too; the comparisons
  // build their string with an explicit length to keep it.
  TrRegisterResource("PICDB", "TESTPICTURES", kData, sizeof(kData));
  std::string sFile = m_sDir + "/Tinselrail.dat";
  ASSERT_TRUE(ExtractResourceToFile(GetModuleHandleA(nullptr), "TESTPICTURES", "PICDB", sFile.c_str()));
  EXPECT_EQ(ReadFile(sFile), std::string(kData, sizeof(kData)));
  EXPECT_FALSE(FileExists(sFile + ".tmp")) << "the temporary file is renamed into place";

  // A resource that is not there leaves the file as it was.
  EXPECT_FALSE(ExtractResourceToFile(GetModuleHandleA(nullptr), "NOSUCHRESOURCE", "PICDB", sFile.c_str()));
  EXPECT_EQ(ReadFile(sFile), std::string(kData, sizeof(kData)));
  // A folder that cannot be written: failure, not success.
  EXPECT_FALSE(
      ExtractResourceToFile(GetModuleHandleA(nullptr), "TESTPICTURES", "PICDB", (m_sDir + "/no/such/dir/x").c_str()));
}

}  // namespace
