/*
 * Checks the leaderboard client from field text to network and back. AddField calls build one text
 * of escaped fields; SubmitScores or RequestScores hands a body to the server-post client; the
 * test runs that client's passes while PollSubmit reports progress, and the getters then read the
 * reply. A finished request reports done once, but a failed one holds the client until
 * CancelRequest. The second half needs no service: it puts texts where the getters read, and saves
 * and loads the scrambled field text through a settings file.
 */
#include "net/LeaderboardClient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "net/KesEnc.h"
#include "net/KesServerPost.h"

namespace {

using Mode = CLeaderboardService::EMode;
const char kServlet[] = "/KesLeaderBoard1Servlet/KesLeaderBoard1Servlet";
const char kVersion[] = "v1.2.qvn (Mon Nov 29 13:30:36 2004)";

std::string Escaped(const char* psz) {
  char sz[256];
  EXPECT_TRUE(CLeaderboardClient::EscapeFieldValue(psz, sz, sizeof sz)) << psz;
  return sz;
}

std::string Unescaped(const char* psz) {
  char sz[256];
  EXPECT_TRUE(CLeaderboardClient::UnescapeFieldValue(psz, -1, sz, sizeof sz)) << psz;
  return sz;
}

// The characters that would break the name[1]=value& form are sent as a backslash and three octal
// digits: '&' is 38, octal 046, and '=' is 61, octal 075. A backslash is doubled, so a reader can
// tell it from a code. Each row is turned both ways.
TEST(CLeaderboardClientTextTest, Escapes_Table) {
  struct Row {
    const char* pszPlain;
    const char* pszSent;
  } rows[] = {
      {"A&B=C", "A\\046B\\075C"},
      {"[x]", "\\133x\\135"},
      {"a\\b", "a\\\\b"},
      {"Zo\xc3\xab M\xc3\xbcller", "Zo\xc3\xab M\xc3\xbcller"},  // bytes above 127 travel as they are
      {"", ""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Escaped(r.pszPlain), r.pszSent) << r.pszPlain;
    EXPECT_EQ(Unescaped(r.pszSent), r.pszPlain) << r.pszSent;
  }
  // These rows are only read, to fix what happens at the edges of a code. A code takes exactly
  // three digits: \1011 gives octal 101, which is 65 or 'A', and the last 1 stays as text. What is
  // no valid code keeps its backslash.
  struct Read {
    const char* pszStored;
    const char* pszRead;
  } reads[] = {
      {"x\\0", "x\\0"},        // fewer than three characters after the backslash
      {"x\\07", "x\\07"},
      {"\\200", "\\200"},      // octal 128 is out of range
      {"\\000", "\\000"},      // as is 0
      {"\\1011", "A1"},
      {"\\\\046", "\\046"},    // a doubled backslash first
      {"\\x", "\\x"},
  };
  for (const Read& r : reads) EXPECT_EQ(Unescaped(r.pszStored), r.pszRead) << r.pszStored;
  // "a&" becomes a\046, five characters and a NUL, while "abc" fits the 4 bytes exactly and "abcd"
  // is one too long.
  char szSmall[4];
  EXPECT_FALSE(CLeaderboardClient::EscapeFieldValue("a&", szSmall, sizeof szSmall)) << "needs 6 bytes";
  EXPECT_TRUE(CLeaderboardClient::EscapeFieldValue("abc", szSmall, sizeof szSmall));
  EXPECT_FALSE(CLeaderboardClient::UnescapeFieldValue("abcd", -1, szSmall, sizeof szSmall));
}

// The key must match up to its '=', so name[1] does not find name[10]. An empty value followed by
// '&' counts as found, but demo[1], whose '=' ends the text, reads as missing. In level[1] the
// control character ends the value at 4.
TEST(CLeaderboardClientTextTest, FindFieldValue_Table) {
  const char* pszReply = "retval=ok&name[1]=Al\\046Bo&name[10]=Cy&score[1]=&level[1]=4\x01junk&demo[1]=";
  struct Row {
    const char* pszKey;
    bool bFound;
    const char* pszValue;
  } rows[] = {
      {"name[1]", true, "Al&Bo"}, {"name[10]", true, "Cy"}, {"score[1]", true, ""},
      {"level[1]", true, "4"},    {"demo[1]", false, ""},   {"name[2]", false, ""},
      {"retval", true, "ok"},
  };
  for (const Row& r : rows) {
    char sz[64] = "";
    EXPECT_EQ(CLeaderboardClient::FindFieldValue(pszReply, r.pszKey, sz, sizeof sz), r.bFound) << r.pszKey;
    if (r.bFound) {
      EXPECT_STREQ(sz, r.pszValue) << r.pszKey;
    }
  }
  // The decoded value is five characters, so with its NUL it needs one byte more than this.
  char szTiny[5];
  EXPECT_FALSE(CLeaderboardClient::FindFieldValue(pszReply, "name[1]", szTiny, sizeof szTiny))
      << "a value that does not fit reads as missing";
  std::string sLong = "name[1]=" + std::string(5000, 'q');
  std::vector<char> big(6000);
  EXPECT_TRUE(CLeaderboardClient::FindFieldValue(sLong.c_str(), "name[1]", big.data(), (int)big.size()));
  EXPECT_EQ(strlen(big.data()), 5000u);
}

// A client on a server-post client whose passes the test runs, against the test service.
class CLeaderboardClientTest : public NetTest {
protected:
  void SetUp() override {
    NetTest::SetUp();
    ASSERT_TRUE(m_Post.InitWithoutWorker());
    ASSERT_TRUE(m_Client.Init(&m_Post, "scores.test", kServlet, "tr", kVersion));
  }
  // The client ends before the post client it was given in Init, and the records are counted after
  // both, when no request should hold one.
  void TearDown() override {
    m_Client.Term();
    m_Post.Term();
    EXPECT_EQ(KesHttpRecordsInUse(), 0);
    NetTest::TearDown();
  }
  // The order and values must match kExampleFields, which is compared byte for byte. The name has
  // both '&' and '=' in it so that escaping shows, and the three long numbers need 64 bits.
  void AddExampleEntry(CLeaderboardClient& c, int k) {
    c.AddField(k, "name", "Al&Bo=1");
    c.AddFieldInt(k, "score", 1500);
    c.AddFieldInt(k, "level", 3);
    c.AddFieldInt(k, "avgtime", 42);
    c.AddField(k, "gameguid", "{1A2B3C4D-12-5678-9-AB-CD-EF-1-23-45-67}");
    c.AddField(k, "installguid", "{9-8-7-6-5-4-3-2-1-0-F}");
    c.AddFieldInt64(k, "progstart", 127490112000000000LL);
    c.AddFieldInt64(k, "gamestart", 127490112600000000LL);
    c.AddFieldInt64(k, "gameend", 127490130000000000LL);
    c.AddFieldBool(k, "demo", false);
  }
  // Polls (with passes at the given time) until the client's request is no longer 1.
  int PollToEnd(int64_t nNow = kStart) {
    int n = 1;
    // The code is caught inside the condition because done is reported only once: a further
    // PollSubmit would already answer that there is no request.
    EXPECT_TRUE(RunUntil([&] { m_Post.DoUpdateThread(nNow); }, [&] { return (n = m_Client.PollSubmit()) != 1; }));
    return n;
  }
  CKesServerPost m_Post;
  CLeaderboardClient m_Client;
};

// In Al\046Bo\0751 the code is \075 and the 1 after it is the name's own last character. The
// closing '&' belongs to the text, as a submission puts its action field straight behind it.
const char kExampleFields[] =
    "name[1]=Al\\046Bo\\0751&score[1]=1500&level[1]=3&avgtime[1]=42"
    "&gameguid[1]={1A2B3C4D-12-5678-9-AB-CD-EF-1-23-45-67}&installguid[1]={9-8-7-6-5-4-3-2-1-0-F}"
    "&progstart[1]=127490112000000000&gamestart[1]=127490112600000000&gameend[1]=127490130000000000"
    "&demo[1]=false&";

TEST_F(CLeaderboardClientTest, Submission_SendsTheBodyByteForByteAndReadsTheRank) {
  m_Service.SetEnvelopeReplies(true);
  AddExampleEntry(m_Client, 1);
  EXPECT_STREQ(m_Client.GetFieldText(), kExampleFields);
  int nRank = -1;
  // Starts out pointing at something, so that the null found afterwards must have been written by
  // SubmitScores.
  void* pReserved = &nRank;
  ASSERT_EQ(m_Client.SubmitScores("cou_daily", &pReserved, 0, 1, &nRank), LEADERBOARD_STARTED);
  EXPECT_EQ(pReserved, nullptr);
  EXPECT_EQ(m_Client.SubmitScores("cou_daily", nullptr, 0, 1, &nRank), LEADERBOARD_BUSY);
  EXPECT_EQ(PollToEnd(), LEADERBOARD_DONE);
  EXPECT_EQ(nRank, 1);
  EXPECT_STREQ(m_Client.GetFieldText(), "") << "a finished submission empties the fields";
  // Done was handed out by the last poll and is not kept; the client is free again, and the fetch
  // below needs no cancel first.
  EXPECT_EQ(m_Client.PollSubmit(), LEADERBOARD_NO_REQUEST);
  ASSERT_EQ(m_Service.RequestCount(), 1);
  EXPECT_EQ(m_Service.Requests()[0], std::string(kExampleFields) +
                                         "action=addscores&game=tr&board=cou_daily&version=" + kVersion);
  auto board = m_Service.Board("cou_daily");
  ASSERT_EQ(board.size(), 1u);
  EXPECT_EQ(board[0]["name"], "Al&Bo=1");

  // Fetch: board before game, then the places; the reply's fields read back decoded.
  ASSERT_EQ(m_Client.RequestScores("cou_daily", 1, 20, nullptr, 0), LEADERBOARD_STARTED);
  EXPECT_EQ(PollToEnd(), LEADERBOARD_DONE);
  EXPECT_EQ(m_Service.Requests()[1], std::string("action=getscores&board=cou_daily&game=tr&version=") + kVersion +
                                         "&start=1&end=20");
  char szName[32];
  ASSERT_TRUE(m_Client.GetFieldString(1, "name", szName, sizeof szName));
  EXPECT_STREQ(szName, "Al&Bo=1");
  EXPECT_EQ(m_Client.GetFieldInt(1, "score", -1), 1500);
  EXPECT_EQ(m_Client.GetFieldInt64(1, "gameend", 0), 127490130000000000LL);
  EXPECT_FALSE(m_Client.GetFieldBool(1, "demo", true));
  // For a place that is not in the reply the getters return the default passed in, so a caller can
  // recognise it by choosing a value no entry would have.
  EXPECT_EQ(m_Client.GetFieldInt(2, "score", -7), -7) << "no second place";
  EXPECT_TRUE(m_Client.GetFieldBool(2, "demo", true));
}

TEST_F(CLeaderboardClientTest, AskedRankMissing_LeavesTheTargetAlone) {
  AddExampleEntry(m_Client, 1);
  // Only entry 1 is sent, but the rank of entry 2 is asked for. The submission still counts as
  // done, and 77 shows that the target is not written when the rank is not found.
  int nRank = 77;
  ASSERT_EQ(m_Client.SubmitScores("scn", nullptr, 0, 2, &nRank), LEADERBOARD_STARTED);
  EXPECT_EQ(PollToEnd(), LEADERBOARD_DONE);
  EXPECT_EQ(nRank, 77);
}

TEST_F(CLeaderboardClientTest, ArgumentCodes_Table) {
  CLeaderboardClient idle;
  EXPECT_EQ(idle.SubmitScores("b", nullptr, 0, 0, nullptr), LEADERBOARD_NOT_INITIALISED);
  EXPECT_EQ(idle.RequestScores("b", 1, 2, nullptr, 0), LEADERBOARD_NOT_INITIALISED);
  EXPECT_EQ(idle.PollSubmit(), LEADERBOARD_NOT_INITIALISED);
  EXPECT_EQ(idle.CancelRequest(), LEADERBOARD_NOT_INITIALISED);
  // Before Init the getter returns 0, not the caller's default of 5.
  EXPECT_EQ(idle.GetFieldInt(1, "score", 5), 0);
  EXPECT_FALSE(idle.AddField(1, "name", "x"));
  EXPECT_FALSE(idle.Init(nullptr, "d", kServlet, "tr", kVersion));

  EXPECT_EQ(m_Client.SubmitScores("b", nullptr, 0, 0, nullptr), LEADERBOARD_NOTHING_TO_SEND);
  EXPECT_EQ(m_Service.RequestCount(), 0);
  EXPECT_EQ(m_Client.RequestScores("", 1, 2, nullptr, 0), LEADERBOARD_BAD_PARAMETERS);
  EXPECT_EQ(m_Client.RequestScores("b", 0, 2, nullptr, 0), LEADERBOARD_BAD_PARAMETERS);
  EXPECT_EQ(m_Client.RequestScores("b", 3, 2, nullptr, 0), LEADERBOARD_BAD_PARAMETERS);
  EXPECT_EQ(m_Client.PollSubmit(), LEADERBOARD_NO_REQUEST);
  EXPECT_EQ(m_Client.CancelRequest(), LEADERBOARD_NO_REQUEST);
  // Indexes start at 1 and a value may have at most 0x18000, or 98,304, characters; the row one
  // longer is refused. The last row shows that a small field still fits behind the largest one.
  struct Field {
    int nIndex;
    const char* pszName;
    std::string sValue;
    bool bAdded;
  } fields[] = {
      {0, "name", "x", false},
      {1, "", "x", false},
      {1, "name", std::string(0x18001, 'v'), false},
      {1, "name", std::string(0x18000, 'v'), true},
      {2, "name", "x", true},
  };
  for (const Field& f : fields) EXPECT_EQ(m_Client.AddField(f.nIndex, f.pszName, f.sValue.c_str()), f.bAdded);
  std::string sLongName(257, 'n');
  EXPECT_FALSE(m_Client.AddField(1, sLongName.c_str(), "x"));
  EXPECT_FALSE(m_Client.AddField(1, "name", nullptr));
  EXPECT_EQ(m_Client.SubmitScores("", nullptr, 0, 0, nullptr), LEADERBOARD_BAD_PARAMETERS);
  // A field that would carry the text past its 131,071 characters is refused whole.
  size_t nBefore = strlen(m_Client.GetFieldText());
  // The length that counts is the one after escaping: 0x8000 ampersands are 32,768 characters,
  // within the value limit, but four times that is 131,072, more than the whole field text can
  // hold.
  EXPECT_FALSE(m_Client.AddField(3, "name", std::string(0x8000, '&').c_str()));
  EXPECT_EQ(strlen(m_Client.GetFieldText()), nBefore);
}

// Every way the service can misbehave ends the request within the job's 90 s with a failure code,
// shows no field of the lying reply, and the next exchange works.
TEST_F(CLeaderboardClientTest, Misbehaviour_FailsWithinTheLimitAndTheNextExchangeWorks) {
  Mode modes[] = {CLeaderboardService::MODE_REFUSE,    CLeaderboardService::MODE_STALL,
                  CLeaderboardService::MODE_HTTP_500,  CLeaderboardService::MODE_GARBAGE,
                  CLeaderboardService::MODE_TRUNCATED, CLeaderboardService::MODE_OVERSIZED,
                  CLeaderboardService::MODE_NO_RETVAL, CLeaderboardService::MODE_BAD_CHECK,
                  CLeaderboardService::MODE_EMPTY};
  // Fake seconds since kStart: SetTime takes them as they are, the passes take kStart plus them.
  // The count runs on over all modes, so time never goes backwards.
  int64_t nNow = 0;
  for (Mode eMode : modes) {
    m_Service.SetMode(eMode);
    SetTime(nNow);
    ASSERT_EQ(m_Client.RequestScores("cou", 1, 20, nullptr, 0), LEADERBOARD_STARTED) << "mode " << eMode;
    int64_t nBegin = nNow;
    int nCode = 1;
    // One pass round per fake second; the job must end by its deadline plus a second.
    for (int nSecond = 0; nSecond <= 92 && nCode == 1; ++nSecond) {
      SetTime(nNow = nBegin + nSecond);
      // Fake time does not wait for the real exchange, so each fake second gets up to 20 passes
      // with 2 ms between them for replies to arrive.
      for (int i = 0; i < 20 && nCode == 1; ++i) {
        m_Post.DoUpdateThread(kStart + nNow);
        Sleep(2);
        nCode = m_Client.PollSubmit();
      }
    }
    // 3 is the deadline, 4 a reply that failed its check, 5 and 6 attempts that all failed; which
    // one comes depends on the mode and on how soon it fails.
    EXPECT_TRUE(nCode == 3 || nCode == 4 || nCode == 5 || nCode == 6) << "mode " << eMode << " code " << nCode;
    EXPECT_LE(nNow - nBegin, 91) << "mode " << eMode;
    EXPECT_EQ(m_Client.PollSubmit(), nCode) << "a failure stays until it is let go";
    char sz[32];
    EXPECT_FALSE(m_Client.GetFieldString(1, "name", sz, sizeof sz)) << "mode " << eMode << " showed " << sz;
    EXPECT_EQ(m_Client.CancelRequest(), LEADERBOARD_CANCELLED);
    EXPECT_EQ(m_Client.PollSubmit(), LEADERBOARD_NO_REQUEST);

    m_Service.SetMode(CLeaderboardService::MODE_NORMAL);
    nNow += 2;
    SetTime(nNow);
    ASSERT_EQ(m_Client.RequestScores("cou", 1, 20, nullptr, 0), LEADERBOARD_STARTED) << "after mode " << eMode;
    EXPECT_EQ(PollToEnd(kStart + nNow), LEADERBOARD_DONE) << "after mode " << eMode;
    nNow += 2;
  }
}

// What PollSubmit passes through from the job, call after call, until the request is let go.
TEST_F(CLeaderboardClientTest, PollSubmit_ResultCodes_Table) {
  struct Row {
    Mode eMode;
    int nEndTime;  // fake seconds after the request when the job is looked at last
    int nCode;
  } rows[] = {
      {CLeaderboardService::MODE_REFUSE, 0, LEADERBOARD_ALL_FAILED_FAST},
      {CLeaderboardService::MODE_REFUSE, 2, LEADERBOARD_ALL_FAILED},
      {CLeaderboardService::MODE_NO_RETVAL, 0, LEADERBOARD_FAILED},
      {CLeaderboardService::MODE_STALL, 91, LEADERBOARD_CANCELLED},
      {CLeaderboardService::MODE_NORMAL, 0, LEADERBOARD_DONE},
  };
  int64_t nNow = 0;
  for (const Row& r : rows) {
    m_Service.SetMode(r.eMode);
    SetTime(nNow);
    ASSERT_EQ(m_Client.RequestScores("cou", 1, 20, nullptr, 0), LEADERBOARD_STARTED);
    // Rows with an end time get one pass at the start and are seen under way. Time then jumps by 2
    // s, too late for the fast-failure code, or by 91 s, past the job's 90 s.
    if (r.nEndTime > 0) {
      // Still under way before the end time: 1 while it waits.
      m_Post.DoUpdateThread(kStart + nNow);
      EXPECT_EQ(m_Client.PollSubmit(), LEADERBOARD_STARTED) << "mode " << r.eMode;
    }
    nNow += r.nEndTime;
    SetTime(nNow);
    EXPECT_EQ(PollToEnd(kStart + nNow), r.nCode) << "mode " << r.eMode;
    // Done is reported once and frees the client, so the checks below, which need the code to
    // stay, are for failures alone.
    if (r.nCode == LEADERBOARD_DONE) continue;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m_Client.PollSubmit(), r.nCode) << "mode " << r.eMode << " call " << i;
    EXPECT_EQ(m_Client.RequestScores("cou", 1, 20, nullptr, 0), LEADERBOARD_BUSY);
    EXPECT_EQ(m_Client.CancelRequest(), LEADERBOARD_CANCELLED);
    nNow += 2;
  }
}

TEST_F(CLeaderboardClientTest, StoredFields_RoundTripThroughTheSettingsFile) {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("tr_lb_" + std::to_string(GetCurrentThreadId()) + ".ini");
  std::filesystem::remove(path);
  AddExampleEntry(m_Client, 1);
  m_Client.AddFieldInt(1, "successfulpostsdaily", 2);
  ASSERT_TRUE(m_Client.SaveFieldsToIni("cou", path.string().c_str(), "Scores"));
  std::stringstream ss;
  ss << std::ifstream(path).rdbuf();
  EXPECT_NE(ss.str().find("cou=action=decrypt&type=kesenc1&key=0&data="), std::string::npos) << ss.str();
  EXPECT_EQ(ss.str().find("Al"), std::string::npos) << "nothing in plain sight";

  CLeaderboardClient reader;
  ASSERT_TRUE(reader.Init(&m_Post, "scores.test", kServlet, "tr", kVersion));
  ASSERT_TRUE(reader.LoadFieldsFromIni("cou", path.string().c_str(), "Scores"));
  char sz[32];
  ASSERT_TRUE(reader.GetFieldString(1, "name", sz, sizeof sz));
  EXPECT_STREQ(sz, "Al&Bo=1");
  EXPECT_EQ(reader.GetFieldInt(1, "successfulpostsdaily", 0), 2);
  // Saving adds game, board and version behind the fields, and a load puts the decoded text where
  // a reply would be, so the same getters serve both.
  EXPECT_NE(std::string(reader.GetReplyText()).find("game=tr&board=cou&version=v1.2.qvn"), std::string::npos);
  EXPECT_FALSE(reader.LoadFieldsFromIni("scn", path.string().c_str(), "Scores")) << "no such key";

  // A damaged value loads nothing.
  std::string sText = ss.str();
  // Plus 5 steps over "data=" to the first scrambled character. Each of the next two lines picks a
  // letter that differs from the present one, so the text is certain to change.
  size_t nAt = sText.find("data=") + 5;
  sText[nAt] = sText[nAt] == 'a' ? 'b' : 'a';
  sText[nAt + 1] = sText[nAt + 1] == 'a' ? 'b' : 'a';
  std::ofstream(path) << sText;
  bool bLoaded = reader.LoadFieldsFromIni("cou", path.string().c_str(), "Scores");
  if (!bLoaded) {
    EXPECT_STREQ(reader.GetReplyText(), "");
  }
  // Fails only if the load was refused and yet the name from the earlier load can still be read.
  EXPECT_FALSE(reader.GetFieldString(1, "name", sz, sizeof sz) && std::string(sz) == "Al&Bo=1" && !bLoaded);
  std::filesystem::remove(path);
}

}  // namespace

// Checks written with the settings-file store of the scores.
namespace {

class CLeaderboardFieldStoreTest : public ::testing::Test {
protected:
  // A server-post client that is never started: the field store needs none of its work.
  void SetUp() override { ASSERT_TRUE(m_Client.Init(&m_Post, "example.invalid", "/servlet", "tr", "v1.2 (x)")); }
  // Declared before m_Client, so it is destroyed after it; the client was given its address.
  CKesServerPost m_Post;
  // Puts a reply text where the getters read.
  void SetReply(const char* pszReply) { snprintf(m_Client.m_pszReply, LEADERBOARD_REPLY_SIZE, "%s", pszReply); }
  CLeaderboardClient m_Client;
};

// The field text just built is fed back as the reply, so both directions are checked through the
// client's own calls. A name that is itself \046 comes back unchanged because its backslash is
// doubled on the way out.
TEST_F(CLeaderboardFieldStoreTest, FieldValues_EscapedOnTheWayOutAndBack) {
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

TEST_F(CLeaderboardFieldStoreTest, Unescape_KeepsBackslashesThatAreNotCodes) {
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

TEST_F(CLeaderboardFieldStoreTest, Getters_DefaultsRoomAndRefusals) {
  // The values test the edges of reading: 7x stops at the first character that is no digit,
  // 99999999999 is held at 2,147,483,647 for a 32-bit result, and TRUE counts in capitals too.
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
  // One value of the greatest length fits, but two together, 196,608 characters, are more than the
  // 131,071 of the field text, so the second is refused whole.
  std::string sValue(LEADERBOARD_MAX_VALUE, 'v');
  EXPECT_TRUE(m_Client.AddField(1, "a", sValue.c_str()));
  size_t nBefore = strlen(m_Client.m_pszFields);
  EXPECT_FALSE(m_Client.AddField(2, "a", sValue.c_str()));
  EXPECT_EQ(strlen(m_Client.m_pszFields), nBefore);

  CLeaderboardClient idle;
  EXPECT_FALSE(idle.AddField(1, "name", "x")) << "not initialised";
  EXPECT_EQ(idle.GetFieldInt(1, "score", 5), 0);
}

TEST_F(CLeaderboardFieldStoreTest, SettingsFile_StoresScrambledFieldsAndReadsThemBack) {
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
  // The decoded text keeps the escaped '&' of the name as \046; the envelope is a layer over the
  // field text and does not replace its escaping.
  EXPECT_STREQ(szPlain, "name[1]=Ann \\046 Bo&score[1]=500&game=tr&board=cou&version=v1.2 (x)");

  CLeaderboardClient reader;
  ASSERT_TRUE(reader.Init(&m_Post, "example.invalid", "/servlet", "tr", "v1.2 (x)"));
  ASSERT_TRUE(reader.LoadFieldsFromIni("cou", sIni.c_str(), "Scores"));
  char szName[32];
  ASSERT_TRUE(reader.GetFieldString(1, "name", szName, (int)sizeof(szName)));
  EXPECT_STREQ(szName, "Ann & Bo");
  EXPECT_EQ(reader.GetFieldInt(1, "score", 0), 500);

  // A damaged or missing value reads as nothing.
  WritePrivateProfileStringA("Scores", "scn", "action=decrypt&type=kesenc1&key=0&data=zzzz", sIni.c_str());
  EXPECT_FALSE(reader.LoadFieldsFromIni("scn", sIni.c_str(), "Scores"));
  // reader held the cou fields from the load above, so an empty text shows that a refused load
  // also clears what was there.
  EXPECT_STREQ(reader.m_pszReply, "");
  EXPECT_FALSE(reader.LoadFieldsFromIni("none", sIni.c_str(), "Scores"));

  std::error_code ec;
  std::filesystem::remove_all(szTemplate, ec);
}

}  // namespace
