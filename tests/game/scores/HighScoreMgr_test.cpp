/*
 * Tests the score boards without sending anything: the order of entries, what AddEntry refuses,
 * the text stored in the settings file, the post counts and the entry of a finished game. Most
 * tests fill a board and look straight into m_Entries, with the settings file in a fresh temporary
 * directory for each test. The last ones go through AddHighScore, which picks one of
 * g_pLocalBoards by g_nGameMode, takes the rest of the record from the game's globals and leaves
 * its result in g_NewScoreEntry.
 */
#include "scores/HighScoreMgr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "net/KesEnc.h"
#include "net/LeaderboardClient.h"
#include "net/KesServerPost.h"
#include "shell/GameMgr.h"
#include "shell/GameUtil.h"
#include "shell/Settings.h"

namespace {

class CHighScoreMgrTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // literal pointer.
    char szTemplate[] = "/tmp/tinselrail-scores.XXXXXX";
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    m_sDir = szTemplate;
    m_sIni = m_sDir + "/Tinselrail.ini";
    ASSERT_TRUE(m_Board.Init("cou", false, 25));
  }
  void TearDown() override {
    m_Board.Term();
    std::error_code ec;
    // With an error code passed in, a directory that cannot be removed does not throw out of
    // TearDown.
    std::filesystem::remove_all(m_sDir, ec);
  }
  // The name serves as the game GUID as well, so each differently named entry also gets its own
  // GUID.
  bool Add(CHighScoreMgr& board, const char* pszName, int nScore, int nLevel, int nDaily = 0, int nAllTime = 0) {
    return board.AddEntry(pszName, nScore, nLevel, 0, pszName, "{INSTALL}", 1, 2, 3, false, nDaily, nAllTime);
  }
  // "name:score/level" from the first entry on.
  static std::string Order(CHighScoreMgr& board) {
    std::string s;
    for (int i = 0; i < board.GetCount(); ++i) {
      if (!s.empty()) s += " ";
      s += std::string(board.m_Entries[i].m_szName) + ":" + std::to_string(board.m_Entries[i].m_nScore) + "/" +
           std::to_string(board.m_Entries[i].m_nLevel);
    }
    return s;
  }
  // Checks neighbours only: score falling, and on equal scores the level falling. Full ties pass,
  // and a board with no entry or one entry counts as sorted.
  static bool Sorted(CHighScoreMgr& board) {
    for (int i = 0; i + 1 < board.GetCount(); ++i) {
      const CHighScoreEntry& a = board.m_Entries[i];
      const CHighScoreEntry& b = board.m_Entries[i + 1];
      if (a.m_nScore < b.m_nScore || (a.m_nScore == b.m_nScore && a.m_nLevel < b.m_nLevel)) return false;
    }
    return true;
  }
  // Fills all 25 slots with scores from 1000 (p0) down to 760 (p24), each at level 5. They are
  // added in falling order, so slot i holds the entry named "p" plus i. A failed assertion leaves
  // only this helper, not the test that called it.
  void Fill(CHighScoreMgr& board, int nPostsDaily, int nPostsAllTime) {
    for (int i = 0; i < 25; ++i) {
      std::string sName = "p" + std::to_string(i);
      ASSERT_TRUE(Add(board, sName.c_str(), 1000 - 10 * i, 5, nPostsDaily, nPostsAllTime));
    }
  }

  std::string m_sDir;
  std::string m_sIni;
  CHighScoreMgr m_Board;
};

TEST_F(CHighScoreMgrTest, AddEntry_KeepsHighestScoreFirstAndHigherLevelOnTies) {
  // The 500s are settled by level, c before b, and the 300s likewise, a before e. The level 9 of d
  // does not lift it, since score comes first.
  Add(m_Board, "a", 300, 2);
  Add(m_Board, "b", 500, 3);
  Add(m_Board, "c", 500, 5);
  Add(m_Board, "d", 100, 9);
  Add(m_Board, "e", 300, 1);
  EXPECT_EQ(Order(m_Board), "c:500/5 b:500/3 a:300/2 e:300/1 d:100/9");
}

TEST_F(CHighScoreMgrTest, AddEntry_RefusalsLeaveTheBoardAsItWas) {
  Add(m_Board, "a", 300, 2);
  // Refused are a null name, an empty one, a name starting with the digit 0 and a negative score.
  struct Case {
    const char* pszName;
    int nScore;
  } aCases[] = {{nullptr, 10}, {"", 10}, {"007", 10}, {"0", 10}, {"bad", -1}};
  for (const Case& c : aCases) EXPECT_FALSE(Add(m_Board, c.pszName, c.nScore, 1)) << (c.pszName ? c.pszName : "null");
  EXPECT_EQ(Order(m_Board), "a:300/2");
  EXPECT_TRUE(Add(m_Board, "o07", 0, 1)) << "only a leading zero digit is refused; a score of 0 is taken";

  // Names and GUIDs are cut to their fields.
  std::string sLong(40, 'n');
  // A null install GUID is accepted. The lengths checked below are each field's size less its
  // terminator.
  ASSERT_TRUE(m_Board.AddEntry(sLong.c_str(), 1, 1, 0, std::string(80, 'g').c_str(), nullptr, 0, 0, 0, false, 0, 0));
  CHighScoreEntry* pLast = m_Board.GetEntry(1);  // 300, then this 1, then 0
  ASSERT_NE(pLast, nullptr);
  ASSERT_EQ(pLast->m_nScore, 1);
  EXPECT_EQ(strlen(pLast->m_szName), 31u);
  EXPECT_EQ(strlen(pLast->m_szGameGuid), 63u);

  CHighScoreMgr full;
  ASSERT_TRUE(full.Init("scn", true, 25));
  Fill(full, 0, 0);
  // Even 5000, above every stored score, is refused here; making room is left to AddHighScore.
  EXPECT_FALSE(Add(full, "late", 5000, 1)) << "a full board takes nothing more through AddEntry";
  EXPECT_EQ(full.GetCount(), 25);

  CHighScoreMgr capped;
  // A board asked to hold 40 is cut to 25 instead of failing.
  ASSERT_TRUE(capped.Init("x", false, 40));
  EXPECT_EQ(capped.GetMax(), 25);
}

TEST_F(CHighScoreMgrTest, TextForm_WrittenByFieldIndexAndReadBack) {
  Add(m_Board, "Ann & Bo=1", 900, 4, 1, 2);
  Add(m_Board, "Zero", 0, 1);
  // Add passes fixed small values for these, so they are set by hand. The times are so large that
  // a double could not keep their last digit, which shows that they travel as whole integers.
  m_Board.m_Entries[0].m_nThird = 75;
  m_Board.m_Entries[0].m_ProgStart = 132000000000000001ULL;
  m_Board.m_Entries[0].m_GameStart = 132000000000000002ULL;
  m_Board.m_Entries[0].m_GameEnd = 132000000000000003ULL;
  // The result 2 counts both entries of the board, although the one with score 0 leaves no fields
  // in the text and only one is read back below.
  EXPECT_EQ(m_Board.WriteToIni(m_sIni.c_str(), "Scores0"), 2);

  char szStored[8192];
  ASSERT_GT(GetPrivateProfileStringA("Scores", "cou", "", szStored, sizeof(szStored), m_sIni.c_str()), 0u);
  char szPlain[8192];
  ASSERT_TRUE(KesEncDecodeReply(szStored, szPlain, (int)sizeof(szPlain), 0));
  std::string sPlain = szPlain;
  // rfind with position 0 tests for a beginning. In the name, & and = become a backslash and their
  // octal codes, 046 and 075, because the plain characters separate the fields; the 1 after 075
  // belongs to the name.
  EXPECT_EQ(sPlain.rfind("name[1]=Ann \\046 Bo\\0751&score[1]=900&level[1]=4&avgtime[1]=75&gameguid[1]=", 0), 0u)
      << "the first slot is field index 1: " << sPlain;
  EXPECT_EQ(sPlain.find("[2]="), std::string::npos) << "an entry with score 0 is not written";
  EXPECT_NE(sPlain.find("&demo[1]=false&successfulpostsdaily[1]=1&successfulpostsalltime[1]=2&game=tr&board=cou&"),
            std::string::npos)
      << sPlain;

  CHighScoreMgr back;
  ASSERT_TRUE(back.Init("cou", false, 25));
  EXPECT_EQ(back.ReadFromIni(m_sIni.c_str(), "Scores0"), 1);
  const CHighScoreEntry& e = back.m_Entries[0];
  EXPECT_STREQ(e.m_szName, "Ann & Bo=1");
  EXPECT_EQ(e.m_nScore, 900);
  EXPECT_EQ(e.m_nLevel, 4);
  EXPECT_EQ(e.m_nThird, 75);
  EXPECT_STREQ(e.m_szGameGuid, "Ann & Bo=1");
  EXPECT_STREQ(e.m_szInstallGuid, "{INSTALL}");
  EXPECT_EQ(e.m_ProgStart, 132000000000000001ULL);
  EXPECT_EQ(e.m_GameStart, 132000000000000002ULL);
  EXPECT_EQ(e.m_GameEnd, 132000000000000003ULL);
  EXPECT_FALSE(e.m_bDemo);
  EXPECT_EQ(e.m_nPostsDaily, 1);
  EXPECT_EQ(e.m_nPostsAllTime, 2);
  EXPECT_FALSE(back.m_bStoredUnread);

  // A full board of long names goes through one settings line and back.
  CHighScoreMgr full;
  ASSERT_TRUE(full.Init("scn", true, 25));
  for (int i = 0; i < 25; ++i) {
    // Each name is 32 characters, so the last bracket is cut off at 31. The remaining special
    // characters, the 63-character GUIDs and the largest signed 64-bit time make the line about as
    // long as it gets.
    std::string sName = std::string(28, (char)('a' + i % 26)) + "&=[]";
    ASSERT_TRUE(full.AddEntry(sName.c_str(), 5000 - i, 3, i, std::string(63, 'g').c_str(), std::string(63, 'i').c_str(),
                              ~0ULL >> 1, 2, 3, false, 3, 3));
  }
  ASSERT_EQ(full.WriteToIni(m_sIni.c_str(), "Scores1"), 25);
  CHighScoreMgr fullBack;
  ASSERT_TRUE(fullBack.Init("scn", true, 25));
  ASSERT_EQ(fullBack.ReadFromIni(m_sIni.c_str(), "Scores1"), 25);
  // Compared with the board and not with the texts passed in, because the names were already cut
  // when added.
  EXPECT_EQ(Order(fullBack), Order(full));
  EXPECT_EQ(fullBack.m_Entries[24].m_nThird, 24);
  EXPECT_EQ(fullBack.m_Entries[0].m_ProgStart, ~0ULL >> 1);
  EXPECT_EQ(back.ReadFromIni(m_sIni.c_str(), "Scores0"), 1) << "the other board's key is untouched";
}

TEST_F(CHighScoreMgrTest, ReadFromIni_HandEditedValues_StayInRangeAndSorted) {
  // Stored out of order, an index with score -1, a missing demo, negative counts and levels.
  CLeaderboardClient writer;
  // The client serves only to build the stored text, since a board would not write such values
  // itself. Nothing is sent to the host named here.
  ASSERT_TRUE(writer.Init(g_pServerPost, "example.invalid", "/s", "tr", "v"));
  writer.AddField(1, "name", "low");
  writer.AddFieldInt(1, "score", 10);
  writer.AddFieldInt(1, "level", -4);
  writer.AddFieldInt(1, "singles", -9);
  writer.AddFieldInt(1, "successfulpostsdaily", -2);
  writer.AddField(2, "name", "high");
  writer.AddFieldInt(2, "score", 90);
  writer.AddField(3, "name", "gone");
  writer.AddFieldInt(3, "score", -1);
  writer.AddFieldInt(4, "score", 50);  // no name
  // Index 40 lies beyond the 25 slots and must be ignored, not written past the entries.
  writer.AddField(40, "name", "beyond");
  writer.AddFieldInt(40, "score", 70);
  ASSERT_TRUE(writer.SaveFieldsToIni("scn", m_sIni.c_str(), "Scores"));

  CHighScoreMgr board;
  ASSERT_TRUE(board.Init("scn", true, 25));
  // Of the five indexes two load: 3 has a negative score, 4 has no name and 40 is out of range.
  EXPECT_EQ(board.ReadFromIni(m_sIni.c_str(), "Scores1"), 2);
  // "low" is stored first and still comes second. Its level of -4 becomes 0, the same as the level
  // that "high" lacks.
  EXPECT_EQ(Order(board), "high:90/0 low:10/0");
  EXPECT_TRUE(board.m_Entries[0].m_bDemo) << "an entry without demo counts as a demo";
  EXPECT_EQ(board.m_Entries[1].m_nThird, 0);
  EXPECT_EQ(board.m_Entries[1].m_nPostsDaily, 0);

  // A value that does not unscramble loads nothing and is kept until the board changes.
  WritePrivateProfileStringA("Scores", "scn", "action=decrypt&type=kesenc1&key=0&data=qqqqqq", m_sIni.c_str());
  // The board had two entries before this read. The flag records that something is stored which
  // could not be read, which differs from nothing being stored.
  EXPECT_EQ(board.ReadFromIni(m_sIni.c_str(), "Scores1"), 0);
  EXPECT_TRUE(board.m_bStoredUnread);
  Add(board, "new", 5, 1);
  EXPECT_FALSE(board.m_bStoredUnread);
}

TEST_F(CHighScoreMgrTest, DropMostPostedEntry_OnlyAmongTheLastSlots) {
  Fill(m_Board, 0, 0);
  EXPECT_FALSE(m_Board.DropMostPostedEntry()) << "nothing posted, nothing dropped";
  m_Board.m_Entries[5].m_nPostsDaily = 3;   // slot below 20 never counts
  // Only slots 20 to 24 compete, by the sum of both counts: slot 21 has 0 + 2 and slot 23 has 1 +
  // 1. Slot 5 has 3 but is out of reach, so p21 goes.
  m_Board.m_Entries[21].m_nPostsAllTime = 2;
  m_Board.m_Entries[23].m_nPostsDaily = 1;
  m_Board.m_Entries[23].m_nPostsAllTime = 1;  // a tie with slot 21: the first wins
  ASSERT_TRUE(m_Board.DropMostPostedEntry());
  EXPECT_EQ(m_Board.GetCount(), 24);
  EXPECT_TRUE(Sorted(m_Board));
  for (int i = 0; i < m_Board.GetCount(); ++i) EXPECT_STRNE(m_Board.m_Entries[i].m_szName, "p21");
}

TEST_F(CHighScoreMgrTest, EndPut_CountsOnlyPostsThatCouldHaveGone) {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  ULONGLONG now = ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
  // One hour in 100-nanosecond ticks: 3600 seconds times 10,000,000.
  const ULONGLONG kHour = 36000000000ULL;
  // A daily post counts only for a game that ended within the last day: 23 hours gives 1 and 1,
  // while 25 hours leaves daily at 1 and raises all-time from 2 to 3. Counts stop at 3. The
  // kEsTrUnE entry is not counted although its game has just ended.
  struct Case {
    const char* pszName;
    int nScore;
    ULONGLONG gameEnd;
    int nDaily, nAllTime;
    int nDailyAfter, nAllTimeAfter;
  } aCases[] = {
      {"fresh", 500, now - 23 * kHour, 0, 0, 1, 1},
      {"stale", 400, now - 25 * kHour, 1, 2, 1, 3},
      {"kEsTrUnE", 300, now, 0, 0, 0, 0},
      {"done", 200, now, 3, 3, 3, 3},
  };
  // The rows fall in score, so entry i on the board is row i of the table, which the loop below
  // relies on.
  for (const Case& c : aCases)
    ASSERT_TRUE(m_Board.AddEntry(c.pszName, c.nScore, 1, 0, "", "", 0, 0, c.gameEnd, false, c.nDaily, c.nAllTime));
  // Set by hand to stand for an exchange under way, so its end can be tested without one.
  m_Board.m_bPuttingEntries = true;
  m_Board.EndPutEntriesToServer();
  EXPECT_FALSE(m_Board.m_bPuttingEntries);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m_Board.m_Entries[i].m_nPostsDaily, aCases[i].nDailyAfter) << aCases[i].pszName;
    EXPECT_EQ(m_Board.m_Entries[i].m_nPostsAllTime, aCases[i].nAllTimeAfter) << aCases[i].pszName;
  }
}

// The finished game enters its mode's local board.
class CAddHighScoreTest : public CHighScoreMgrTest {
protected:
  void SetUp() override {
    CHighScoreMgrTest::SetUp();
    ASSERT_TRUE(g_pLocalBoards[0].Init("cou", false, 25));
    ASSERT_TRUE(g_pLocalBoards[1].Init("scn", true, 25));
    // Mode 2 leads to board 0 and mode 1 to board 1.
    g_nGameMode = 2;
    g_nLevel = 6;
    // One millisecond short of 126 seconds: over 2 cars this is 62999 ms, and only a cut to whole
    // seconds gives 62.
    g_nCarTimeTotal = 125999;
    g_nCarsCompleted = 2;
    g_nSinglesAwarded = 4;
    snprintf(g_sGameGuid, sizeof(g_sGameGuid), "{NEW-GAME}");
  }
  void TearDown() override {
    g_pLocalBoards[0].Term();
    g_pLocalBoards[1].Term();
    // These globals are shared with other tests in the program, so the mode, score and GUID do not
    // stay behind.
    g_nGameMode = 1;
    g_nScore = 0;
    g_sGameGuid[0] = '\0';
    CHighScoreMgrTest::TearDown();
  }
};

TEST_F(CAddHighScoreTest, NewGame_EntersItsModesBoardWithItsRecord) {
  g_nScore = 700;
  ASSERT_TRUE(AddHighScore("Eve"));
  CHighScoreMgr& board = g_pLocalBoards[0];
  ASSERT_EQ(board.GetCount(), 1);
  EXPECT_EQ(g_NewScoreEntry.pEntry, &board.m_Entries[0]);
  EXPECT_EQ(board.m_Entries[0].m_nThird, 62) << "Courier: whole seconds per car, 125999 ms over 2 cars";
  EXPECT_FALSE(board.m_Entries[0].m_bDemo);
  EXPECT_GT(board.m_Entries[0].m_GameEnd, 0u);

  g_nGameMode = 1;
  snprintf(g_sGameGuid, sizeof(g_sGameGuid), "{SCENIC}");
  ASSERT_TRUE(AddHighScore("Sam"));
  EXPECT_EQ(g_pLocalBoards[1].m_Entries[0].m_nThird, 4) << "Scenic: singles awarded";
  // An empty or null name gives false, unlike a name that is refused later, as the next test
  // shows.
  EXPECT_FALSE(AddHighScore(""));
  EXPECT_FALSE(AddHighScore(nullptr));
}

TEST_F(CAddHighScoreTest, FullBoard_ValidatesFirstAndTakesAScoreBeatingItsLowest) {
  CHighScoreMgr& board = g_pLocalBoards[0];
  // On a full board with no posts the newcomer must beat 760 at level 5: 760 at level 4 stays out
  // and 760 at level 6 gets in. Once the stored entries have been posted, even a 5 gets a place.
  // The name is checked before anything is dropped, so "007" costs no entry.
  struct Case {
    const char* pszTitle;
    int nPostsDaily;  // of every stored entry
    const char* pszName;
    int nScore;
    int nLevel;
    bool bAdded;
  } aCases[] = {
      {"never posted, beats the lowest", 0, "Eve", 800, 1, true},
      {"never posted, below the lowest", 0, "Eve", 700, 9, false},
      {"never posted, ties the lowest at a lower level", 0, "Eve", 760, 4, false},
      {"never posted, ties the lowest at a higher level", 0, "Eve", 760, 6, true},
      {"posted entries make room even for a low score", 1, "Eve", 5, 1, true},
      {"a refused name costs no entry", 1, "007", 5000, 1, false},
      {"a refused name costs no entry when never posted", 0, "0", 5000, 1, false},
  };
  for (const Case& c : aCases) {
    board.Clear();
    Fill(board, c.nPostsDaily, 0);  // scores 1000 .. 760, level 5
    std::string sBefore = Order(board);
    // AddHighScore takes only the name; score and level reach it through these globals.
    g_nScore = c.nScore;
    g_nLevel = c.nLevel;
    // True here does not mean that the game was entered. Whether it was is told by
    // g_NewScoreEntry.pEntry, which is null when the board stays as it was.
    ASSERT_TRUE(AddHighScore(c.pszName)) << c.pszTitle;
    EXPECT_TRUE(Sorted(board)) << c.pszTitle;
    // Still 25 in every case: an added game takes the place of one that was dropped.
    EXPECT_EQ(board.GetCount(), 25) << c.pszTitle;
    EXPECT_EQ(g_NewScoreEntry.pEntry != nullptr, c.bAdded) << c.pszTitle;
    if (c.bAdded) {
      EXPECT_STREQ(g_NewScoreEntry.pEntry->m_szName, c.pszName) << c.pszTitle;
    } else {
      EXPECT_EQ(Order(board), sBefore) << c.pszTitle;
    }
  }
}

}  // namespace
