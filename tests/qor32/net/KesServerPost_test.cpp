/*
 * Checks the server-post client and its host rotation: which host each attempt of a job goes to,
 * and which state the job ends in. The rotation tests call CServerRotation alone. The job tests
 * run no worker thread: they post a job, run DoUpdateThread passes themselves at a fake time until
 * the state leaves 1, and release the job. A test service plays the server, and its mode decides
 * how it replies or fails. After a release the tests run one more pass before they expect state 0.
 */
#include "net/KesServerPost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetTestSupport.h"

namespace {

using Mode = CLeaderboardService::EMode;
const char kDomain[] = "scores.test";

// The three hosts of one server are tried in turn, try1 to try3, and once all three are reported
// bad a new job begins at try1 of the next server. Server 7 leads to 8; server 12 leads back to 1,
// so the numbers wrap after twelve.
TEST(CServerRotationTest, ThreeFailedAttempts_MoveTheNextJobToTheNextServer) {
  struct Row {
    int nCurrent;
    const char* apszHosts[4];
  } rows[] = {
      {7, {"try1.srv7.d", "try2.srv7.d", "try3.srv7.d", "try1.srv8.d"}},
      {12, {"try1.srv12.d", "try2.srv12.d", "try3.srv12.d", "try1.srv1.d"}},
  };
  for (const Row& r : rows) {
    CServerRotation rot;
    ASSERT_TRUE(rot.Init("d"));
    rot.SetCurrentServer(r.nCurrent);
    std::string a = rot.GetServer(nullptr, nullptr);
    rot.ReportBad(a.c_str());
    std::string b = rot.GetServer(a.c_str(), nullptr);
    rot.ReportBad(b.c_str());
    // GetServer takes the host used last and the one before it; two nulls mean a job's first
    // attempt, so the call for next stands for a new job.
    std::string c = rot.GetServer(b.c_str(), a.c_str());
    rot.ReportBad(c.c_str());
    std::string next = rot.GetServer(nullptr, nullptr);
    EXPECT_EQ(a, r.apszHosts[0]);
    EXPECT_EQ(b, r.apszHosts[1]);
    EXPECT_EQ(c, r.apszHosts[2]);
    EXPECT_EQ(next, r.apszHosts[3]);
  }
}

TEST(CServerRotationTest, GoodHost_IsUsedFirstUntilReportedBad) {
  CServerRotation rot;
  ASSERT_TRUE(rot.Init("d"));
  rot.SetCurrentServer(3);
  // The good host lies on server 9 while the current server stays 3, so the two can be told apart:
  // the host wins while it is good, and after ReportBad the choice falls back to try1 of server 3.
  rot.ReportGood("try2.srv9.d");
  EXPECT_STREQ(rot.GetServer(nullptr, nullptr), "try2.srv9.d");
  // After the good host itself, the next try on its server (the good host is not repeated).
  EXPECT_STREQ(rot.GetServer("try2.srv9.d", nullptr), "try1.srv9.d");
  EXPECT_STREQ(rot.GetServer("try1.srv9.d", nullptr), "try2.srv9.d");
  rot.ReportBad("try2.srv9.d");
  EXPECT_STREQ(rot.GetServer(nullptr, nullptr), "try1.srv3.d");
  // The bad try is skipped on the bad host's server.
  EXPECT_STREQ(rot.GetServer("try1.srv9.d", nullptr), "try3.srv9.d");

  int nTry, nServer;
  CServerRotation::ParseHost("try3.srv11.x9.d", &nTry, &nServer);
  EXPECT_EQ(nTry, 3);
  EXPECT_EQ(nServer, 11);
  // nTry and nServer still hold 3 and 11 here, so the zeros show that ParseHost writes both
  // results even for a name without the pattern.
  CServerRotation::ParseHost("host", &nTry, &nServer);
  EXPECT_EQ(nTry, 0);
  EXPECT_EQ(nServer, 0);
}

class CKesServerPostTest : public NetTest {
protected:
  void SetUp() override {
    NetTest::SetUp();
    ASSERT_TRUE(m_Post.InitWithoutWorker());
  }
  void TearDown() override {
    // Term comes before the count: a test may leave a job active, and its HTTP records stay in use
    // until Term has ended it.
    m_Post.Term();
    EXPECT_EQ(KesHttpRecordsInUse(), 0);
    NetTest::TearDown();
  }
  // Passes at the current fake time until the job leaves state 1.
  int RunJob(CKesServerJob* pJob, int64_t nNow = kStart) {
    int nState = 1;
    EXPECT_TRUE(RunUntil([&] { m_Post.DoUpdateThread(nNow); }, [&] { return (nState = m_Post.GetJobState(pJob)) != 1; }));
    return nState;
  }
  CKesServerJob* Post(const char* pszData, int nFlags, char* pszReply, int nSize, int nTries, int nInterval = 10,
                      int nTimeOut = 90) {
    CKesServerJob* pJob = nullptr;
    EXPECT_TRUE(m_Post.Post(kDomain, "/KesLeaderBoard1Servlet/KesLeaderBoard1Servlet", pszData, nFlags, pszReply,
                            nSize, &pJob, 0, nTimeOut, nTries, nInterval, nullptr));
    // No pass has run since the post, so the job has not picked a host yet and this still decides
    // that its first attempt goes to server 7.
    if (CServerRotation* pRot = m_Post.FindRotation(kDomain)) pRot->SetCurrentServer(7);
    return pJob;
  }
  CKesServerPost m_Post;
};

// Each row posts once with a single try and compares the end state: 2 for an accepted reply, 4 for
// one that failed the check, 6 when no usable reply came, as with HTTP 500 or an oversized one.
// Flags 4 and 12 get the same enveloped reply: 4 ends as failed with no text, while 12 accepts it
// and hands it over still in its envelope.
TEST_F(CKesServerPostTest, ReplyChecks_Table) {
  const char* pszData = "action=getscores&board=cou&game=tr&version=v&start=1&end=2";
  struct Row {
    Mode eMode;
    bool bEnvelope;
    int nFlags;
    int nState;
    const char* pszReply;  // null: starts with the envelope
  } rows[] = {
      {CLeaderboardService::MODE_NORMAL, false, 0, 2, "retval=ok"},
      {CLeaderboardService::MODE_NORMAL, true, 0, 2, "retval=ok"},
      {CLeaderboardService::MODE_NORMAL, false, 2, 2, "retval=ok"},
      {CLeaderboardService::MODE_NORMAL, true, 4, 4, ""},
      {CLeaderboardService::MODE_NORMAL, true, 12, 2, nullptr},
      {CLeaderboardService::MODE_NO_RETVAL, false, 0, 4, ""},
      {CLeaderboardService::MODE_BAD_CHECK, false, 0, 4, ""},
      {CLeaderboardService::MODE_GARBAGE, false, 0, 4, ""},
      {CLeaderboardService::MODE_EMPTY, false, 12, 2, ""},
      {CLeaderboardService::MODE_EMPTY, false, 0, 4, ""},
      {CLeaderboardService::MODE_HTTP_500, false, 0, 6, ""},
      {CLeaderboardService::MODE_OVERSIZED, false, 0, 6, ""},
  };
  for (const Row& r : rows) {
    m_Service.SetMode(r.eMode);
    m_Service.SetEnvelopeReplies(r.bEnvelope);
    m_Service.ClearLog();
    char szReply[512] = "untouched";
    CKesServerJob* pJob = Post(pszData, r.nFlags, szReply, sizeof szReply, 1);
    ASSERT_NE(pJob, nullptr);
    EXPECT_EQ(RunJob(pJob), r.nState) << "mode " << r.eMode << " flags " << r.nFlags;
    if (r.nState == 2 || r.nState == 4) {
      if (r.pszReply) {
        // State 4 may either empty the buffer or leave it alone; the untouched marker is taken as
        // empty here, so only text of the refused reply would fail. For state 6 the buffer is not
        // looked at.
        EXPECT_STREQ(r.nState == 4 && !strcmp(szReply, "untouched") ? "" : szReply, r.pszReply)
            << "mode " << r.eMode << " flags " << r.nFlags;
      } else {
        EXPECT_EQ(std::string(szReply).rfind("action=decrypt&", 0), 0u) << szReply;
      }
    }
    ASSERT_EQ(m_Service.RequestCount(), 1);
    EXPECT_EQ(m_Service.Requests()[0], pszData) << "the service reads the request, enveloped or not";
    m_Post.ReleaseJob(pJob);
    m_Post.DoUpdateThread(kStart);
    EXPECT_EQ(m_Post.GetJobState(pJob), 0) << "released and recycled";
  }
}

TEST_F(CKesServerPostTest, PlainReplyLongerThanTheCallersBuffer_IsRefusedNotCut) {
  m_Service.SetEnvelopeReplies(false);
  char szReply[8] = "x";
  CKesServerJob* pJob = Post("action=getscores&board=b&start=1&end=1", 0, szReply, sizeof szReply, 1);
  EXPECT_EQ(RunJob(pJob), 4) << "\"retval=ok\" needs 10 bytes";
  EXPECT_STREQ(szReply, "");
  m_Post.ReleaseJob(pJob);
  char szRoom[10];
  pJob = Post("action=getscores&board=b&start=1&end=1", 0, szRoom, sizeof szRoom, 1);
  EXPECT_EQ(RunJob(pJob), 2);
  EXPECT_STREQ(szRoom, "retval=ok");
  m_Post.ReleaseJob(pJob);
}

// With 3 tries 10 s apart, requests start at 0, 10 and 20 s; then the tries are used up and the
// job waits on. The limit of 90 s is inclusive: state 1 still holds at 90 and turns to 3 at 91.
TEST_F(CKesServerPostTest, SilentServer_AttemptsStartTenSecondsApartAndTheJobEndsAtItsDeadline) {
  m_Service.SetMode(CLeaderboardService::MODE_STALL);
  char szReply[64];
  CKesServerJob* pJob = Post("action=x", 0, szReply, sizeof szReply, 3, 10, 90);
  struct Step {
    int nTime;
    int nRequests;
  } steps[] = {{0, 1}, {9, 1}, {10, 2}, {19, 2}, {20, 3}, {90, 3}};
  for (const Step& s : steps) {
    SetTime(s.nTime);
    ASSERT_TRUE(RunUntil([&] { m_Post.DoUpdateThread(kStart + s.nTime); },
                         [&] { return m_Service.RequestCount() >= s.nRequests; }))
        << "at " << s.nTime << " s";
    // The wait above ends as soon as the expected count is reached; one more pass at the same time
    // shows that no extra attempt starts.
    m_Post.DoUpdateThread(kStart + s.nTime);
    EXPECT_EQ(m_Service.RequestCount(), s.nRequests) << "at " << s.nTime << " s";
    EXPECT_EQ(m_Post.GetJobState(pJob), 1) << "at " << s.nTime << " s";
  }
  SetTime(91);
  m_Post.DoUpdateThread(kStart + 91);
  EXPECT_EQ(m_Post.GetJobState(pJob), 3);
  std::vector<std::string> hosts = m_Service.Hosts();
  EXPECT_EQ(hosts, (std::vector<std::string>{"try1.srv7.scores.test", "try2.srv7.scores.test",
                                             "try3.srv7.scores.test"}));
  m_Post.ReleaseJob(pJob);
}

TEST_F(CKesServerPostTest, RefusedAttempts_EndSixWithinASecondFiveLaterAndMoveTheRotation) {
  m_Service.SetMode(CLeaderboardService::MODE_REFUSE);
  char szReply[64];
  CKesServerJob* pFast = Post("action=x", 0, szReply, sizeof szReply, 3);
  EXPECT_EQ(RunJob(pFast), 6);
  m_Post.ReleaseJob(pFast);

  // The same failures two seconds after the job was posted.
  CKesServerJob* pSlow = Post("action=x", 0, szReply, sizeof szReply, 3);
  // The clock moves after the post but before the first pass, so the three refusals come 2 s into
  // the job and the end state is 5 in place of 6.
  SetTime(2);
  EXPECT_EQ(RunJob(pSlow, kStart + 2), 5);
  m_Post.ReleaseJob(pSlow);

  // Every try on server 7, then server 8 failed: the next job starts on server 9 and works.
  m_Service.SetMode(CLeaderboardService::MODE_NORMAL);
  m_Service.ClearLog();
  CKesServerJob* pNext = nullptr;
  // Posted directly, since the Post helper would put the rotation back on server 7 and hide where
  // it has moved.
  ASSERT_TRUE(m_Post.Post(kDomain, "/S", "action=x", 0, szReply, sizeof szReply, &pNext, 0, 90, 3, 10, nullptr));
  EXPECT_EQ(RunJob(pNext, kStart + 2), 4) << "\"error\" fails the check on every try";
  ASSERT_FALSE(m_Service.Hosts().empty());
  EXPECT_EQ(m_Service.Hosts()[0], "try1.srv9.scores.test");
  m_Post.ReleaseJob(pNext);
}

TEST_F(CKesServerPostTest, CancelledJob_EndsThreeAndIsRecycledAfterRelease) {
  m_Service.SetMode(CLeaderboardService::MODE_STALL);
  char szReply[64];
  CKesServerJob* pJob = Post("action=x", 0, szReply, sizeof szReply, 3);
  ASSERT_TRUE(RunUntil([&] { m_Post.DoUpdateThread(kStart); }, [&] { return m_Service.RequestCount() == 1; }));
  m_Post.CancelJob(pJob);
  m_Post.DoUpdateThread(kStart);
  EXPECT_EQ(m_Post.GetJobState(pJob), 3);
  m_Post.DoUpdateThread(kStart);
  EXPECT_EQ(m_Post.GetJobState(pJob), 3) << "a held job stays until released";
  m_Post.ReleaseJob(pJob);
  m_Post.DoUpdateThread(kStart);
  EXPECT_EQ(m_Post.GetJobState(pJob), 0);
  // The free job is the next one posted.
  m_Service.SetMode(CLeaderboardService::MODE_NORMAL);
  CKesServerJob* pAgain = Post("action=getscores&board=b&start=1&end=1", 0, szReply, sizeof szReply, 3);
  EXPECT_EQ(pAgain, pJob);
  EXPECT_EQ(RunJob(pAgain), 2);
  m_Post.ReleaseJob(pAgain);
}

TEST_F(CKesServerPostTest, JobsForOneDomain_ShareTheRotation) {
  char szReply[64];
  CKesServerJob* pFirst = Post("action=getscores&board=b&start=1&end=1", 0, szReply, sizeof szReply, 3);
  ASSERT_EQ(RunJob(pFirst), 2);
  m_Post.ReleaseJob(pFirst);
  CServerRotation* pRot = m_Post.FindRotation("SCORES.TEST");
  ASSERT_NE(pRot, nullptr) << "domains compare without regard to case";
  // Server 2 would be the choice of a rotation that knew no good host, so a repeat of the first
  // host can only come from what the first job reported.
  pRot->SetCurrentServer(2);
  CKesServerJob* pSecond = nullptr;
  ASSERT_TRUE(m_Post.Post("Scores.Test", "/S", "action=getscores&board=b&start=1&end=1", 0, szReply,
                          sizeof szReply, &pSecond, 0, 90, 3, 10, nullptr));
  ASSERT_EQ(RunJob(pSecond), 2);
  std::vector<std::string> hosts = m_Service.Hosts();
  ASSERT_EQ(hosts.size(), 2u);
  EXPECT_EQ(hosts[1], hosts[0]) << "the good host of the first job is the first host of the second";
  m_Post.ReleaseJob(pSecond);
}

// Each refused call has one bad argument: an empty domain, path or body, or a zero time limit, try
// count or interval. A refused post leaves the job pointer null, and a null job reads as state 0.
TEST_F(CKesServerPostTest, Post_RefusesBadArgumentsAndTermEndsActiveJobs) {
  char szReply[16];
  CKesServerJob* pJob = nullptr;
  EXPECT_FALSE(m_Post.Post("", "/S", "x", 0, szReply, 16, &pJob, 0, 90, 3, 10, nullptr));
  EXPECT_FALSE(m_Post.Post(kDomain, "", "x", 0, szReply, 16, &pJob, 0, 90, 3, 10, nullptr));
  EXPECT_FALSE(m_Post.Post(kDomain, "/S", "", 0, szReply, 16, &pJob, 0, 90, 3, 10, nullptr));
  EXPECT_FALSE(m_Post.Post(kDomain, "/S", "x", 0, szReply, 16, &pJob, 0, 0, 3, 10, nullptr));
  EXPECT_FALSE(m_Post.Post(kDomain, "/S", "x", 0, szReply, 16, &pJob, 0, 90, 0, 10, nullptr));
  EXPECT_FALSE(m_Post.Post(kDomain, "/S", "x", 0, szReply, 16, &pJob, 0, 90, 3, 0, nullptr));
  EXPECT_EQ(pJob, nullptr);
  EXPECT_EQ(m_Post.GetJobState(nullptr), 0);
  m_Service.SetMode(CLeaderboardService::MODE_STALL);
  pJob = Post("action=x", 0, szReply, sizeof szReply, 3);
  ASSERT_TRUE(RunUntil([&] { m_Post.DoUpdateThread(kStart); }, [&] { return m_Service.RequestCount() == 1; }));
  // TearDown's Term stops with the attempt still waiting and gives every record back.
}

TEST(CKesServerPostWorkerTest, Worker_StartsAndStopsWithinItsBound) {
  CKesServerPost post;
  ASSERT_TRUE(post.Init());
  // A second Init on a running client is refused, while a second Term has nothing left to do and
  // may be called.
  EXPECT_FALSE(post.Init());
  post.Term();
  post.Term();
  EXPECT_FALSE(post.IsInitialized());
}

}  // namespace
