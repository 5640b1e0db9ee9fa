#include "net/LeaderboardClient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "net/KesEnc.h"

namespace {

class CLeaderboardClientTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(m_Client.Init(nullptr, "example.invalid", "/servlet", "tr", "v1.2 (x)")); }
  // Puts a reply text where the getters read.
  void SetReply(const char* pszReply) { snprintf(m_Client.m_pszReply, LEADERBOARD_REPLY_SIZE, "%s", pszReply); }
  CLeaderboardClient m_Client;
};

TEST_F(CLeaderboardClientTest, FieldValues_EscapedOnTheWayOutAndBack) {
  struct Case {
    const char* pszValue;
    const char* pszSent;
  } aCases[] = {
      {"a&b=c", "a\\046b\\075c"},
      {"[x]", "\\133x\\135"},
      {"back\\slash", "back\\\\slash"},
      {"\\046", "\\\\046"},
      {"caf\xC3\xA9 No\xC3\xABl", "caf\xC3\xA9 No\xC3\xABl"},
  };
  for (const Case& c : aCases) {
    m_Client.ClearFields();
    ASSERT_TRUE(m_Client.AddField(1, "name", c.pszValue));
    EXPECT_EQ(std::string(m_Client.m_pszFields), std::string("name[1]=") + c.pszSent + "&");
    SetReply(m_Client.m_pszFields);
    char szBack[64];
    ASSERT_TRUE(m_Client.GetFieldString(1, "name", szBack, (int)sizeof(szBack))) << c.pszValue;
    EXPECT_STREQ(szBack, c.pszValue);
  }
}

TEST_F(CLeaderboardClientTest, Unescape_KeepsBackslashesThatAreNotCodes) {
  struct Case {
    const char* pszStored;
    const char* pszRead;
  } aCases[] = {
      {"x\\0", "x\\0"},          // fewer than three characters behind it
      {"x\\04", "x\\04"},
      {"\\200", "\\200"},        // octal 128 lies outside 1..127
      {"\\000", "\\000"},
      {"\\101b", "Ab"},
      {"\\\\101", "\\101"},
  };
  for (const Case& c : aCases) {
    SetReply((std::string("name[2]=") + c.pszStored + "&").c_str());
    char szBack[64];
    ASSERT_TRUE(m_Client.GetFieldString(2, "name", szBack, (int)sizeof(szBack))) << c.pszStored;
    EXPECT_STREQ(szBack, c.pszRead) << c.pszStored;
  }
}

TEST_F(CLeaderboardClientTest, Getters_DefaultsRoomAndRefusals) {
  SetReply("score[1]=1200&level[1]=7x&demo[1]=TRUE&gameend[1]=132000000000000000&name[1]=abc\x01tail&big[1]=99999999999");
  EXPECT_EQ(m_Client.GetFieldInt(1, "score", -1), 1200);
  EXPECT_EQ(m_Client.GetFieldInt(1, "level", -1), 7) << "a leading decimal number";
  EXPECT_EQ(m_Client.GetFieldInt(2, "score", -1), -1) << "missing gives the default";
  EXPECT_EQ(m_Client.GetFieldInt(1, "big", 0), 0x7FFFFFFF) << "held at the end of the range";
  EXPECT_TRUE(m_Client.GetFieldBool(1, "demo", false));
  EXPECT_EQ(m_Client.GetFieldInt64(1, "gameend", 0), 132000000000000000LL);
  char szName[8];
  ASSERT_TRUE(m_Client.GetFieldString(1, "name", szName, (int)sizeof(szName)));
  EXPECT_STREQ(szName, "abc") << "a control character ends the value";
  char szTiny[3];
  EXPECT_FALSE(m_Client.GetFieldString(1, "score", szTiny, (int)sizeof(szTiny))) << "no room for 4 digits and NUL";

  EXPECT_FALSE(m_Client.AddField(0, "name", "x"));
  EXPECT_FALSE(m_Client.AddField(1, "", "x"));
  EXPECT_FALSE(m_Client.AddField(1, std::string(257, 'n').c_str(), "x"));
  EXPECT_FALSE(m_Client.AddField(1, "name", nullptr));
  EXPECT_FALSE(m_Client.AddField(1, "name", std::string(LEADERBOARD_MAX_VALUE + 1, 'v').c_str()));

  // The field text never grows past its room, and a field is never kept in part.
  m_Client.ClearFields();
  std::string sValue(LEADERBOARD_MAX_VALUE, 'v');
  EXPECT_TRUE(m_Client.AddField(1, "a", sValue.c_str()));
  size_t nBefore = strlen(m_Client.m_pszFields);
  EXPECT_FALSE(m_Client.AddField(2, "a", sValue.c_str()));
  EXPECT_EQ(strlen(m_Client.m_pszFields), nBefore);

  CLeaderboardClient idle;
  EXPECT_FALSE(idle.AddField(1, "name", "x")) << "not initialised";
  EXPECT_EQ(idle.GetFieldInt(1, "score", 5), 0);
}

TEST_F(CLeaderboardClientTest, SettingsFile_StoresScrambledFieldsAndReadsThemBack) {
  char szTemplate[] = "/tmp/tinselrail-lb.XXXXXX";
  ASSERT_NE(mkdtemp(szTemplate), nullptr);
  std::string sIni = std::string(szTemplate) + "/Tinselrail.ini";

  m_Client.AddField(1, "name", "Ann & Bo");
  m_Client.AddFieldInt(1, "score", 500);
  ASSERT_TRUE(m_Client.SaveFieldsToIni("cou", sIni.c_str(), "Scores"));
  char szStored[4096];
  GetPrivateProfileStringA("Scores", "cou", "", szStored, sizeof(szStored), sIni.c_str());
  std::string sStored = szStored;
  ASSERT_EQ(sStored.rfind("action=decrypt&type=kesenc1&key=0&data=", 0), 0u) << sStored;
  char szPlain[4096];
  ASSERT_TRUE(KesEncDecodeReply(szStored, szPlain, (int)sizeof(szPlain), 0));
  EXPECT_STREQ(szPlain, "name[1]=Ann \\046 Bo&score[1]=500&game=tr&board=cou&version=v1.2 (x)");

  CLeaderboardClient reader;
  ASSERT_TRUE(reader.Init(nullptr, "example.invalid", "/servlet", "tr", "v1.2 (x)"));
  ASSERT_TRUE(reader.LoadFieldsFromIni("cou", sIni.c_str(), "Scores"));
  char szName[32];
  ASSERT_TRUE(reader.GetFieldString(1, "name", szName, (int)sizeof(szName)));
  EXPECT_STREQ(szName, "Ann & Bo");
  EXPECT_EQ(reader.GetFieldInt(1, "score", 0), 500);

  // A damaged or missing value reads as nothing.
  WritePrivateProfileStringA("Scores", "scn", "action=decrypt&type=kesenc1&key=0&data=zzzz", sIni.c_str());
  EXPECT_FALSE(reader.LoadFieldsFromIni("scn", sIni.c_str(), "Scores"));
  EXPECT_STREQ(reader.m_pszReply, "");
  EXPECT_FALSE(reader.LoadFieldsFromIni("none", sIni.c_str(), "Scores"));

  std::error_code ec;
  std::filesystem::remove_all(szTemplate, ec);
}

}  // namespace
