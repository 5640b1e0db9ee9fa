// The boards' exchange with the leaderboard service, through the real clients and server-post
// worker, against the test service on loopback.
#include "scores/HighScoreMgr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "net/KesServerPost.h"
#include "net/LeaderboardClient.h"
#include "support/LeaderboardService_for_testing.h"
#include "wininet/wininet_ext.h"

namespace {

// Current time as one 64-bit count of 100-nanosecond ticks. The high half is widened before the
// shift, which would otherwise lose it.
ULONGLONG Now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
}

class CHighScoreExchangeTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The service has to run before its port can be handed to the internet layer, and both come
    // before a board makes a request.
    ASSERT_TRUE(m_Service.Start());
    TrInternetSetLoopbackPort(m_Service.Port());
    ASSERT_TRUE(g_pServerPost->Init());
    ASSERT_TRUE(m_Local.Init("cou", false, 25));
    ASSERT_TRUE(m_Daily.Init("cou_daily", false, 20));
    ULONGLONG now = Now();
    // The offsets are ticks, so this game ended a microsecond ago and is fresh enough for the
    // daily board too.
    ASSERT_TRUE(m_Local.AddEntry("Ann & Bo", 900, 4, 30, "{G1}", "{I}", now - 30, now - 20, now - 10, false, 0, 0));
    ASSERT_TRUE(m_Local.AddEntry("Cy", 1200, 5, 25, "{G2}", "{I}", now - 30, now - 20, now - 10, false, 0, 0));
    // Entry 1 is "Ann & Bo": her 900 sorts behind the 1200 of "Cy", although she was added first.
    // She plays the new game whose ranks the exchange fills in.
    g_NewScoreEntry = {m_Local.GetEntry(1), 0, 0, 0};
  }
  void TearDown() override {
    // The pointer leads into m_Local, so it is dropped before that board is terminated.
    g_NewScoreEntry = {nullptr, 0, 0, 0};
    m_Local.Term();
    m_Daily.Term();
    g_pServerPost->Term();
    m_Service.Stop();
    TrInternetSetLoopbackPort(0);
  }
  // Polls once per few milliseconds, as frames do, until the board is no longer busy (15 s bound).
  static int PollToEnd(CHighScoreMgr& board) {
    // Poll gives 1 while busy, 2 after success, 3 after failure and 0 when idle. Starting at 1
    // gets the loop going, and a returned 1 means the time ran out.
    int n = 1;
    auto start = std::chrono::steady_clock::now();
    while (n == 1 && std::chrono::steady_clock::now() - start < std::chrono::seconds(15)) {
      n = board.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return n;
  }
  CLeaderboardService m_Service;
  CHighScoreMgr m_Local, m_Daily;
};

TEST_F(CHighScoreExchangeTest, PutThenGet_RoundTripsTheBoardAndTheNewGamesRanks) {
  ASSERT_TRUE(m_Local.BeginPutEntriesToServer());
  EXPECT_FALSE(m_Local.BeginGetEntriesFromServer()) << "busy";
  ASSERT_EQ(PollToEnd(m_Local), 2);
  // Both boards hold only these two games, so 900 behind 1200 is second place on each.
  EXPECT_EQ(g_NewScoreEntry.nDailyRank, 2);
  EXPECT_EQ(g_NewScoreEntry.nAllTimeRank, 2);
  EXPECT_EQ(m_Service.Board("cou_daily").size(), 2u);
  EXPECT_EQ(m_Service.Board("cou").size(), 2u);
  EXPECT_EQ(m_Local.GetEntry(0)->m_nPostsDaily, 1);
  EXPECT_EQ(m_Local.GetEntry(0)->m_nPostsAllTime, 1);

  // The daily board was empty until now, so what it shows next came from the service, including
  // the ampersand in the name.
  ASSERT_TRUE(m_Daily.BeginGetEntriesFromServer());
  ASSERT_EQ(PollToEnd(m_Daily), 2);
  ASSERT_EQ(m_Daily.GetCount(), 2);
  EXPECT_STREQ(m_Daily.GetEntry(0)->m_szName, "Cy");
  EXPECT_STREQ(m_Daily.GetEntry(1)->m_szName, "Ann & Bo");
  EXPECT_EQ(m_Daily.GetEntry(1)->m_nThird, 30);
  EXPECT_EQ(m_Daily.Poll(), 0) << "idle again";
}

// A failed exchange lets its requests go, so the next one on the same boards is not refused.
TEST_F(CHighScoreExchangeTest, FailedExchange_LeavesLocalBoardIntactAndTheNextOneWorks) {
  CLeaderboardService::EMode modes[] = {CLeaderboardService::MODE_REFUSE, CLeaderboardService::MODE_GARBAGE,
                                        CLeaderboardService::MODE_BAD_CHECK, CLeaderboardService::MODE_HTTP_500};
  auto forgetPosts = [this] {
    // Every finished exchange counts as a post; three would stop the entries being sent.
    for (int i = 0; i < 2; ++i) {
      // Five puts run on the same two entries here. Without the reset the counts would stand at
      // three before the fourth.
      m_Local.GetEntry(i)->m_nPostsDaily = 0;
      m_Local.GetEntry(i)->m_nPostsAllTime = 0;
    }
  };
  for (auto eMode : modes) {
    m_Service.SetMode(eMode);
    forgetPosts();
    ASSERT_TRUE(m_Local.BeginPutEntriesToServer()) << "mode " << eMode;
    EXPECT_EQ(PollToEnd(m_Local), 3) << "mode " << eMode;
    ASSERT_TRUE(m_Daily.BeginGetEntriesFromServer()) << "mode " << eMode;
    EXPECT_EQ(PollToEnd(m_Daily), 3) << "mode " << eMode;
    EXPECT_EQ(m_Daily.GetCount(), 0) << "a lying reply shows nothing";
    m_Local.CommCancel();
    m_Daily.CommCancel();
    // The put must not have changed names, scores or order, whatever the service answered.
    ASSERT_EQ(m_Local.GetCount(), 2);
    EXPECT_STREQ(m_Local.GetEntry(0)->m_szName, "Cy");
    EXPECT_EQ(m_Local.GetEntry(0)->m_nScore, 1200);
    EXPECT_STREQ(m_Local.GetEntry(1)->m_szName, "Ann & Bo");
  }
  m_Service.SetMode(CLeaderboardService::MODE_NORMAL);
  forgetPosts();
  ASSERT_TRUE(m_Local.BeginPutEntriesToServer());
  EXPECT_EQ(PollToEnd(m_Local), 2);
  ASSERT_TRUE(m_Daily.BeginGetEntriesFromServer());
  EXPECT_EQ(PollToEnd(m_Daily), 2);
  EXPECT_EQ(m_Daily.GetCount(), 2);
}

TEST_F(CHighScoreExchangeTest, CommCancel_LetsGoOfAPendingRequestWhateverTheFlags) {
  m_Service.SetMode(CLeaderboardService::MODE_STALL);
  // The request goes through the client directly, so the board's own flag stays false. CommCancel
  // must therefore ask the client and not rely on the flag.
  ASSERT_EQ(m_Daily.m_pClient1->RequestScores("cou_daily", 1, 20, nullptr, 0), LEADERBOARD_STARTED);
  ASSERT_FALSE(m_Daily.m_bGettingEntries);
  m_Daily.CommCancel();
  EXPECT_FALSE(m_Daily.m_pClient1->IsPending());
  m_Service.SetMode(CLeaderboardService::MODE_NORMAL);
  ASSERT_TRUE(m_Daily.BeginGetEntriesFromServer());
  // Nothing was put in this test, so an empty reply also counts as success.
  EXPECT_EQ(PollToEnd(m_Daily), 2);
}

}  // namespace
