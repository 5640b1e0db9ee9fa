/*
 * Drives CKesHTTPPost against the fixture's test service, which SetMode tells how to answer. An
 * object goes through Init, Post and Term; with mode 2 the test moves the request on by calling
 * Pump, with mode 3 a thread of its own does so and the test watches GetStatus. The reply is
 * written into the caller's buffer, which therefore has to live until the request has ended or
 * Term has returned. Initialized objects hold records from a shared pool, and several tests end by
 * checking that the count is back to zero.
 */
#include "net/KesHTTPPost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "app/LogFile.h"

namespace {

using Mode = CLeaderboardService::EMode;

class CKesHTTPPostTest : public NetTest {
protected:
  // Pumps a mode-2 request until it is no longer under way.
  DWORD PumpToEnd(CKesHTTPPost& post) {
    // Read before the first Pump, so the end condition has a real status to look at. Starting is
    // tested apart from waiting because both mean the request is still under way.
    DWORD dw = post.GetStatus();
    EXPECT_TRUE(RunUntil([&] { dw = post.Pump(); },
                         [&] { return !KesHttpIsWaiting(dw) && dw != KESHTTP_STARTING_POST; }))
        << "still " << KesHttpStatusName(dw);
    return dw;
  }
};

TEST_F(CKesHTTPPostTest, ReplyOutcomes_Table) {
  struct Row {
    Mode eMode;
    DWORD dwSize;
    // KESHTTP_ERROR_UNKNOWN in a row stands for a failure of whatever kind, since a cut or refused
    // connection may be reported at different steps.
    DWORD dwStatus;  // 0x2xxxx rows check only the class
    std::string sReply;
  } rows[] = {
      {CLeaderboardService::MODE_NORMAL, 64, KESHTTP_COMPLETED, "error"},
      {CLeaderboardService::MODE_NORMAL, 6, KESHTTP_COMPLETED, "error"},  // exactly size - 1 bytes
      {CLeaderboardService::MODE_NORMAL, 5, KESHTTP_ERROR_READ_FILE_FAILED, ""},
      {CLeaderboardService::MODE_EMPTY, 64, KESHTTP_COMPLETED, ""},
      {CLeaderboardService::MODE_HTTP_500, 64, KESHTTP_ERROR_READ_FILE_FAILED, ""},
      {CLeaderboardService::MODE_TRUNCATED, 64, KESHTTP_ERROR_UNKNOWN, ""},
      {CLeaderboardService::MODE_OVERSIZED, 4096, KESHTTP_ERROR_READ_FILE_FAILED, ""},
      {CLeaderboardService::MODE_GARBAGE, 64, KESHTTP_COMPLETED, "\x01\xfe\x7f<html>"},
      {CLeaderboardService::MODE_REFUSE, 64, KESHTTP_ERROR_UNKNOWN, ""},
  };
  for (const Row& r : rows) {
    m_Service.SetMode(r.eMode);
    CKesHTTPPost post;
    ASSERT_EQ(post.Init("try1.srv1.scores.test", "/Servlet", 2, 30, nullptr), (DWORD)KESHTTP_INITIALIZED);
    // One byte beyond the size given to Post, kept as a guard. The reply "error" is 5 bytes and
    // needs its terminator, so size 6 completes and size 5 fails.
    std::vector<char> reply(r.dwSize + 1, 'z');
    ASSERT_EQ(post.Post("x", reply.data(), r.dwSize), (DWORD)KESHTTP_STARTING_POST);
    DWORD dw = PumpToEnd(post);
    if (KesHttpIsFailure(r.dwStatus)) {
      EXPECT_TRUE(KesHttpIsFailure(dw)) << "mode " << r.eMode << " gave " << KesHttpStatusName(dw);
      // The other failure rows name the exact status the request must end with.
      if (r.dwStatus != KESHTTP_ERROR_UNKNOWN) {
        EXPECT_EQ(dw, r.dwStatus) << "mode " << r.eMode;
      }
    } else {
      EXPECT_EQ(dw, r.dwStatus) << "mode " << r.eMode << " gave " << KesHttpStatusName(dw);
      EXPECT_EQ(std::string(reply.data()), r.sReply) << "mode " << r.eMode;
    }
    EXPECT_EQ(reply[r.dwSize], 'z') << "nothing written past the buffer, mode " << r.eMode;
    // Closes the request and returns the records before the next row, which the two counts after
    // the loop rely on.
    post.Term();
  }
  m_Service.SetMode(CLeaderboardService::MODE_NORMAL);
  EXPECT_EQ(KesHttpRecordsInUse(), 0);
  EXPECT_EQ(TrInternetOpenHandleCount(), 0);
}

TEST_F(CKesHTTPPostTest, RequestOnTheWire_CarriesHostPathAndBody) {
  CKesHTTPPost post;
  ASSERT_EQ(post.Init("try2.srv5.scores.test", "KesTRImageServlet/KesTRImageServlet", 2, 30, nullptr),
            (DWORD)KESHTTP_INITIALIZED);
  char sz[64];
  post.Post("action=getscores&board=cou", sz, sizeof sz);
  ASSERT_EQ(PumpToEnd(post), (DWORD)KESHTTP_COMPLETED);
  ASSERT_EQ(m_Service.RequestCount(), 1);
  EXPECT_EQ(m_Service.Hosts()[0], "try2.srv5.scores.test");
  EXPECT_EQ(m_Service.Requests()[0], "action=getscores&board=cou");
  // A finished object takes a new Post with the same host and path.
  post.Post("again", sz, sizeof sz);
  // No second Init was needed: the host and path stay with the object after a request ends.
  EXPECT_EQ(PumpToEnd(post), (DWORD)KESHTTP_COMPLETED);
  EXPECT_EQ(m_Service.Requests().back(), "again");
}

TEST_F(CKesHTTPPostTest, ServerThatNeverAnswers_TimesOutOnePollAfterTheTimeout) {
  m_Service.SetMode(CLeaderboardService::MODE_STALL);
  CKesHTTPPost post;
  ASSERT_EQ(post.Init("try1.srv1.scores.test", "/S", 2, 5, nullptr), (DWORD)KESHTTP_INITIALIZED);
  char sz[64];
  post.Post("x", sz, sizeof sz);
  DWORD dw = 0;
  // The request has to reach the service before the clock moves, so that the timeout hits a
  // request waiting for its answer and not one still being sent.
  ASSERT_TRUE(RunUntil([&] { dw = post.Pump(); }, [&] { return m_Service.RequestCount() == 1; }));
  SetTime(5);
  EXPECT_TRUE(KesHttpIsWaiting(post.Pump())) << "the timeout is strictly later";
  // The timeout is 5 and counts from time 0: at 5 the wait is not yet longer than 5, at 6 it is.
  SetTime(6);
  EXPECT_EQ(post.Pump(), (DWORD)KESHTTP_ERROR_TIMEOUT);
  // Further pumps must not restart the request or turn the result into another status.
  EXPECT_EQ(post.Pump(), (DWORD)KESHTTP_ERROR_TIMEOUT) << "a timed-out request stays so";
  m_Service.SetMode(CLeaderboardService::MODE_NORMAL);
  SetTime(10);
  // A timeout ends the request but not the object, so Post works again without Term and Init.
  post.Post("x", sz, sizeof sz);
  EXPECT_EQ(PumpToEnd(post), (DWORD)KESHTTP_COMPLETED) << "the next request works";
}

TEST_F(CKesHTTPPostTest, Pool_HoldsThirtyTwoObjectsAndLeaksNothingOnRefusal) {
  ASSERT_EQ(KesHttpRecordsInUse(), 0);
  std::vector<std::unique_ptr<CKesHTTPPost>> posts;
  for (int i = 0; i < 32; ++i) {
    posts.push_back(std::make_unique<CKesHTTPPost>());
    ASSERT_EQ(posts.back()->Init("h", "/p", 2, 10, nullptr), (DWORD)KESHTTP_INITIALIZED) << i;
  }
  CKesHTTPPost extra;
  // Each object holds two records, so 32 objects use all 64 and the next Init finds none.
  EXPECT_EQ(extra.Init("h", "/p", 2, 10, nullptr), (DWORD)KESHTTP_ERROR_NO_CALLBACK_CONTEXT_INFO_REC);
  EXPECT_EQ(KesHttpRecordsInUse(), 64);
  posts[5]->Term();
  // One record free: it is taken and given back.
  CKesHTTPCallbackRecord* pTaken = KesHttpTakeCallbackRecord();
  ASSERT_NE(pTaken, nullptr);
  EXPECT_EQ(extra.Init("h", "/p", 2, 10, nullptr), (DWORD)KESHTTP_ERROR_NO_CALLBACK_CONTEXT_INFO_REC);
  EXPECT_EQ(KesHttpRecordsInUse(), 63);
  KesHttpReturnCallbackRecord(pTaken);
  // Destruction returns the records of objects that never had Term called, and must not return
  // those of object 5 a second time.
  posts.clear();
  EXPECT_EQ(KesHttpRecordsInUse(), 0);
}

TEST_F(CKesHTTPPostTest, InitAndPost_RefuseBadArguments) {
  CKesHTTPPost post;
  char sz[8];
  EXPECT_EQ(post.Post("x", sz, sizeof sz), (DWORD)KESHTTP_ERROR_NOT_INITIALIZED);
  EXPECT_EQ(post.Pump(), (DWORD)KESHTTP_ERROR_NOT_INITIALIZED);
  // The refused calls leave the object uninitialized, which is why the valid Init further down
  // still succeeds.
  EXPECT_EQ(post.Init("", "/p", 2, 10, nullptr), (DWORD)KESHTTP_ERROR_INVALID_PARAMETERS);
  EXPECT_EQ(post.Init("h", "", 2, 10, nullptr), (DWORD)KESHTTP_ERROR_INVALID_PARAMETERS);
  EXPECT_EQ(post.Init("h", "/p", 1, 10, nullptr), (DWORD)KESHTTP_ERROR_INVALID_PARAMETERS);
  EXPECT_EQ(post.Init("h", "/p", 2, 0, nullptr), (DWORD)KESHTTP_ERROR_INVALID_PARAMETERS);
  ASSERT_EQ(post.Init("h", "/p", 2, 10, nullptr), (DWORD)KESHTTP_INITIALIZED);
  // An initialized object does not take new settings over the old ones.
  EXPECT_EQ(post.Init("h", "/p", 2, 10, nullptr), (DWORD)KESHTTP_ERROR_ALREADY_INITIALIZED);
  EXPECT_EQ(post.Post(nullptr, sz, sizeof sz), (DWORD)KESHTTP_ERROR_INVALID_PARAMETERS);
  EXPECT_EQ(post.Post("x", nullptr, 8), (DWORD)KESHTTP_ERROR_INVALID_PARAMETERS);
  EXPECT_STREQ(KesHttpStatusName(KESHTTP_ERROR_TIMEOUT), "error timeout");
  // The waits in the thread tests below leave this status out by its number.
  EXPECT_STREQ(KesHttpStatusName(0x30002), "starting post");
}

TEST_F(CKesHTTPPostTest, OwnThread_IsBusyWhileRunningAndStartsAgainAfter) {
  // The request runs on its own thread here, so the test uses real time instead of stepping a fake
  // clock.
  KesNetSetFakeTime(false, 0);
  m_Service.SetMode(CLeaderboardService::MODE_STALL);
  CKesHTTPPost post;
  ASSERT_EQ(post.Init("try1.srv1.scores.test", "/S", 3, 60, "POST"), (DWORD)KESHTTP_INITIALIZED);
  char sz[64];
  ASSERT_EQ(post.Post("x", sz, sizeof sz), (DWORD)KESHTTP_STARTING_POST);
  // The running request still owns the buffer and the object's state, so a second Post is turned
  // away and not queued.
  EXPECT_EQ(post.Post("x", sz, sizeof sz), (DWORD)KESHTTP_ERROR_BUSY);
  // The step is empty because the worker moves by itself. Changing the mode before the request
  // arrived would give it a normal answer instead of a failure.
  ASSERT_TRUE(RunUntil([] {}, [&] { return m_Service.RequestCount() == 1; }));
  m_Service.SetMode(CLeaderboardService::MODE_NORMAL);  // the held request now gets a 503
  DWORD dw = 0;
  ASSERT_TRUE(RunUntil([&] { dw = post.GetStatus(); }, [&] { return !KesHttpIsWaiting(dw) && dw != 0x30002; }));
  EXPECT_TRUE(KesHttpIsFailure(dw)) << KesHttpStatusName(dw);
  ASSERT_EQ(post.Post("x", sz, sizeof sz), (DWORD)KESHTTP_STARTING_POST);
  ASSERT_TRUE(RunUntil([&] { dw = post.GetStatus(); }, [&] { return !KesHttpIsWaiting(dw) && dw != 0x30002; }));
  EXPECT_EQ(dw, (DWORD)KESHTTP_COMPLETED);
  // Read only after the completed status, when the worker has finished writing to sz.
  EXPECT_STREQ(sz, "error");
  // A stall at Term: the worker is stopped and joined, the request closed.
  m_Service.SetMode(CLeaderboardService::MODE_STALL);
  post.Post("x", sz, sizeof sz);
  // sz is a local array, so the worker must have stopped before this function returns; otherwise
  // it could write into a dead stack frame.
  post.Term();
  EXPECT_EQ(KesHttpRecordsInUse(), 0);
}

TEST_F(CKesHTTPPostTest, OwnThreadGet_FetchesAPathWithoutLeadingSlash) {
  KesNetSetFakeTime(false, 0);
  CKesHTTPPost post;
  ASSERT_EQ(post.Init("img.scores.test", "daily/pic_2093_seattle.png", 3, 60, "GET"), (DWORD)KESHTTP_INITIALIZED);
  char sz[128];
  // The body is empty for a GET, and the reply shows the path as the service saw it, with the
  // leading slash added.
  ASSERT_EQ(post.Post("", sz, sizeof sz), (DWORD)KESHTTP_STARTING_POST);
  DWORD dw = 0;
  ASSERT_TRUE(RunUntil([&] { dw = post.GetStatus(); }, [&] { return !KesHttpIsWaiting(dw) && dw != 0x30002; }));
  EXPECT_EQ(dw, (DWORD)KESHTTP_COMPLETED);
  EXPECT_STREQ(sz, "picture:/daily/pic_2093_seattle.png");
  EXPECT_EQ(m_Service.Hosts().back(), "img.scores.test");
}

TEST_F(CKesHTTPPostTest, Log_NamesTheDataLengthNeverTheData) {
  // The thread id in the name keeps test runs at the same time from sharing one log file.
  std::string sPath = (std::filesystem::temp_directory_path() /
                       ("tr_net_log_" + std::to_string(GetCurrentThreadId()) + ".txt")).string();
  std::filesystem::remove(sPath);
  const char* szPath = sPath.c_str();
  {
    CLogFile log;
    ASSERT_TRUE(log.Open(szPath, false));
    CKesHTTPPost post;
    // Set before Init, so the log covers the object's whole life.
    post.SetLog(&log);
    post.Init("try1.srv1.scores.test", "/S", 2, 30, nullptr);
    char sz[64];
    // 8 characters of name[1]=, 12 of the name and the closing & make the 21 looked for below.
    post.Post("name[1]=Secret Santa&", sz, sizeof sz);
    PumpToEnd(post);
    // Term comes before Close because the object still has the pointer to the log.
    post.Term();
    log.Close();
  }
  std::ifstream in(szPath);
  std::stringstream ss;
  ss << in.rdbuf();
  // The text is already in memory, so the file can go before the checks and is not left behind
  // when one fails.
  std::filesystem::remove(sPath);
  EXPECT_EQ(ss.str().find("Secret Santa"), std::string::npos) << ss.str();
  EXPECT_NE(ss.str().find("nDataLength=21"), std::string::npos) << ss.str();
}

}  // namespace
