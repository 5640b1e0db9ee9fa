/*
 * Checks the daily picture download in two layers: first the plain functions that parse the list,
 * filter hosts and paths and build the request, then the whole dialog against a picture service on
 * the local machine. A dialog test opens the state over the title, answers it through OnCommand
 * and calls Update until the list and fetch phases are over. It then compares the phase, the
 * service's record of requests, the database file and g_LastDownloadTime. The dialog's clock is
 * set by hand while the transfers run in real time, so pauses and budgets pass without waiting.
 */
#include "scores/DownloadState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "../../platform/imagekit/ImageFixtures.h"
#include "../shell/ScreenRunFixture.h"
#include "net/KesEnc.h"
#include "net/KesHTTPPost.h"
#include "pictures/PictureDatabase.h"
#include "shell/CommandIds.h"
#include "shell/MessageBoxControls.h"
#include "shell/Settings.h"
#include "support/PictureService_for_testing.h"
#include "wininet/wininet_ext.h"

namespace {

// The .invalid top-level domain is reserved and never resolves, so this host can only be reached
// through the loopback port set in SetUp.
const std::string kHost = "pics.images.tinselrail.invalid";

// A reply needs at least ten characters: "retval=ok" has nine and is refused, "retval=ok&" is a
// valid empty list. The search for "get=" starts at offset 10, so one at offset 9 is passed over.
// An entry's number is the first run of digits in its path, never in its host: h12.b/pic.png has
// none and is left out. An over-long host costs just its own entry, but a host without a path ends
// the scan.
TEST(DailyPictureListTest, ReplyTable) {
  std::string s120 = "retval=ok&";
  // Gives p3001 to p3120, more than the 99 entries a list keeps; the first ones stay, so entry 0
  // is still 3001.
  for (int i = 1; i <= 120; ++i) s120 += "get=h.images.tinselrail.invalid/d/p" + std::to_string(3000 + i) + ".png&";
  struct {
    const char* pszWhat;
    std::string sReply;
    bool bValid;
    int nCount;
    const char *pszHost, *pszPath, *pszNumber;  // of the first entry
  } const cases[] = {
      {"nine characters", "retval=ok", false, 0, "", "", ""},
      {"no success text", "retval=no&get=a/b1.png", false, 0, "", "", ""},
      {"nothing behind", "retval=ok&", true, 0, "", "", ""},
      {"capitals, path to the end", "RETVAL=OK&get=img.t/daily/pic_2093_seattle.png", true, 1, "img.t",
       "daily/pic_2093_seattle.png", "2093"},
      {"blanks skipped, '&' ends", "retval=ok&get=  a.b/x/7.jpg&other=1", true, 1, "a.b", "x/7.jpg", "7"},
      {"a blank ends the path", "retval=ok&get=a.b/x/8.jpg get=c.d/9.png", true, 2, "a.b", "x/8.jpg", "8"},
      {"a control character ends it", "retval=ok&get=a.b/5.jp2\x01rest", true, 1, "a.b", "5.jp2", "5"},
      {"digits only in the host", "retval=ok&get=h12.b/pic.png&get=h.b/3.png", true, 1, "h.b", "3.png", "3"},
      {"host without a path ends the scan", "retval=ok&get=h.b/1.png&get=h.c", true, 1, "h.b", "1.png", "1"},
      {"a get= at offset 9 is missed", "retval=okget=h.b/1.png", true, 0, "", "", ""},
      {"scan starts at offset 10", "retval=ok get=h.b/1.png", true, 1, "h.b", "1.png", "1"},
      {"120 entries keep 99", s120, true, 99, "h.images.tinselrail.invalid", "d/p3001.png", "3001"},
      {"an over-long host is left out", "retval=ok&get=" + std::string(300, 'h') + "/1.png&get=h.b/2.png", true, 1,
       "h.b", "2.png", "2"},
  };
  for (const auto& c : cases) {
    CDailyPictureList list;
    EXPECT_EQ(ParseDailyPictureList(c.sReply.c_str(), &list), c.bValid) << c.pszWhat;
    // Stops here on a wrong count, because the checks below read entry 0, which is filled only
    // when the count is above zero.
    ASSERT_EQ(list.nCount, c.nCount) << c.pszWhat;
    if (c.nCount == 0) continue;
    EXPECT_STREQ(list.aEntries[0].szHost, c.pszHost) << c.pszWhat;
    EXPECT_STREQ(list.aEntries[0].szPath, c.pszPath) << c.pszWhat;
    EXPECT_STREQ(list.aEntries[0].szNumber, c.pszNumber) << c.pszWhat;
  }
}

// A host must be the image service's name or end in it after a dot, in either case of letters.
// That is why evilimages fails, as does a name that merely contains the service's. User names,
// ports and empty labels are refused too.
TEST(DailyPictureListTest, HostsAndPaths_OnlyTheImageServiceAndPlainPaths) {
  struct {
    const char* pszHost;
    bool bAccepted;
  } const hosts[] = {
      {"images.tinselrail.invalid", true},
      {"try1.srv7.IMAGES.tinselrail.invalid", true},
      {"evil.example", false},
      {"evilimages.tinselrail.invalid", false},
      {"images.tinselrail.invalid.evil.example", false},
      {"user@images.tinselrail.invalid", false},
      {"h.images.tinselrail.invalid:8080", false},
      {"a..images.tinselrail.invalid", false},
      {".images.tinselrail.invalid", false},
      {"", false},
  };
  for (const auto& h : hosts) EXPECT_EQ(IsAcceptedPictureHost(h.pszHost), h.bAccepted) << h.pszHost;
  EXPECT_TRUE(IsAcceptedPicturePath("daily/pic_2093_seattle.png"));
  EXPECT_TRUE(IsAcceptedPicturePath("a%20b/1.JPG"));
  // Paths may hold percent escapes, but no query, fragment, backslash or byte above ASCII, and
  // they may not be empty.
  for (const char* pszBad : {"", "x/1.png?cmd", "x/1.png#frag", "x\\1.png", "x/\xc3\xa9.png"})
    EXPECT_FALSE(IsAcceptedPicturePath(pszBad)) << pszBad;
}

TEST(DailyPictureListTest, Request_ExactText_FitsTheEnvelope) {
  char sz[DOWNLOAD_REQUEST_SIZE];
  ASSERT_TRUE(BuildDailyListRequest(sz, sizeof(sz), 2072, 0, 12749011200LL, "{1A2B3C4D-12-5678-9-AB-CD-EF-1-23-45-67}"));
  EXPECT_STREQ(sz,
               "action=get&limit=0&nextimage=2072&lasttime=0&thistime=12749011200&installguid="
               "{1A2B3C4D-12-5678-9-AB-CD-EF-1-23-45-67}");
  char szWrapped[DOWNLOAD_REQUEST_SIZE];
  ASSERT_TRUE(KesEncEncodeRequest(sz, szWrapped, (int)sizeof(szWrapped), 0));
  // The plain request has 118 characters and grows to 277 in its envelope, so
  // DOWNLOAD_REQUEST_SIZE must leave room for the longer form and its terminator.
  EXPECT_EQ(strlen(szWrapped), 277u);
  // Even with these short values the text has 72 characters, which cannot fit in 40 bytes.
  EXPECT_FALSE(BuildDailyListRequest(sz, 40, 2072, 0, 1, "guid")) << "cut requests are refused";
}

// The dialog over the title, against the local image service.
class CDownloadRunTest : public CScreenRunTest {
protected:
  void SetUp() override {
    CScreenRunTest::SetUp();
    ASSERT_TRUE(m_Service.Start());
    TrInternetSetLoopbackPort(m_Service.Port());
    // These options are globals that outlive the test, so they are kept here and put back in
    // TearDown.
    m_bAlways = g_bAlwaysDownload;
    m_bNever = g_bNeverDownload;
    m_nLastTime = g_LastDownloadTime;
    g_bAlwaysDownload = 0;
    g_bNeverDownload = 0;
    g_LastDownloadTime = 0;
    // The dialog makes its offer once a run. Without this reset, a later test would find it
    // already closing.
    SetDailyDownloadRanForTesting(false);
    // Milliseconds. The request and g_LastDownloadTime hold seconds, so this start shows up there
    // as 12749011200.
    m_nNow = 12749011200000ull;
    SetDownloadTimeForTesting(m_nNow);
  }
  void TearDown() override {
    // Comes first so that a dialog still fetching ends its request while the service is running
    // and the test clock is set.
    CloseDialogs();
    SetDownloadTimeForTesting(0);
    SetDailyDownloadRanForTesting(false);
    g_bAlwaysDownload = m_bAlways;
    g_bNeverDownload = m_bNever;
    g_LastDownloadTime = m_nLastTime;
    CScreenRunTest::TearDown();
    TrInternetSetLoopbackPort(0);
    m_Service.Stop();
    // Counted last, when the dialogs and the service are both gone, so a request left open by any
    // test in this fixture shows up here.
    EXPECT_EQ(KesHttpLiveObjects(), 0) << "every request was ended";
  }
  static std::vector<uint8_t> Png(int w, int h) {
    return fixtures::MakePng(fixtures::Smooth(w, h), fixtures::PngKind::kRgb);
  }
  // Old commands are taken out first, so a later TakeCommands shows what this dialog posted.
  // Returns null when the push fails or another kind of state is on top.
  CDownloadState* Open() {
    TakeCommands();
    if (!g_StateMgr.PushState(STATE_DOWNLOAD, 0, 0, 0)) return nullptr;
    return dynamic_cast<CDownloadState*>(g_StateMgr.m_pCurrent);
  }
  // Frames until the phase leaves the working ones (or the dialog is gone); 20 s real time at most.
  void RunWhileWorking(CDownloadState* p, DWORD dwStepMs = 100) {
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // CurrentId is asked first because p must not be read once the dialog has closed.
    while (CurrentId() == STATE_DOWNLOAD && (p->m_nPhase == DOWNLOAD_PHASE_LIST || p->m_nPhase == DOWNLOAD_PHASE_FETCH)) {
      ASSERT_LT(std::chrono::steady_clock::now(), tEnd) << "the download did not end";
      p->Update();
      m_nNow += dwStepMs;
      SetDownloadTimeForTesting(m_nNow);
      // Gives the service's side a chance to run between frames.
      std::this_thread::yield();
    }
  }
  // The whole file as bytes, for before and after comparisons. A file that cannot be opened gives
  // an empty vector.
  std::vector<uint8_t> DbBytes() const {
    std::ifstream in(g_sPictureDbPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  CPictureService m_Service;
  // The dialog's time in milliseconds. Changing it has no effect until it is passed to
  // SetDownloadTimeForTesting.
  ULONGLONG m_nNow = 0;
  BYTE m_bAlways = 0, m_bNever = 0;
  LONGLONG m_nLastTime = 0;
};

TEST_F(CDownloadRunTest, ThreePictures_StoredUnderNewNumbers_ThenClosesAfterItsPause) {
  ASSERT_TRUE(StartAtTitle());
  m_Service.AddPicture(kHost, "daily/pic_2093_seattle.png", Png(288, 144));
  m_Service.AddPicture(kHost, "daily/pic_2094_snow.png", Png(144, 288));
  m_Service.AddPicture("try2.srv3.images.tinselrail.invalid", "daily/pic_2095.jpg",
                       fixtures::MakeJpeg(fixtures::Smooth(240, 288), false));
  // Read before the download: new pictures are numbered on from here, whatever number their file
  // names carry, so pic_2093 becomes dwHighest + 1.
  const DWORD dwHighest = g_PictureDb.m_dwHighest;
  CDownloadState* p = Open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_nPhase, DOWNLOAD_PHASE_ASK);
  EXPECT_EQ(p->m_nPanelFrame, 21);
  // The run is marked as soon as the question is shown, before any answer.
  EXPECT_TRUE(DailyDownloadRanThisRun());
  ASSERT_TRUE(p->OnCommand(0, ID_YES, 0));
  EXPECT_EQ(p->m_nPhase, DOWNLOAD_PHASE_LIST);
  EXPECT_EQ(p->m_nPanelFrame, 2) << "the working panel";
  RunWhileWorking(p);
  ASSERT_EQ(CurrentId(), STATE_DOWNLOAD) << "waits before it closes";
  EXPECT_EQ(p->m_nPhase, DOWNLOAD_PHASE_CLOSING);
  // Counts the list entries dealt with, here all three.
  EXPECT_EQ(p->m_nNext, 3);

  const std::vector<std::string> requests = m_Service.ListRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], "action=get&limit=0&nextimage=" + std::to_string(dwHighest + 1) +
                             "&lasttime=0&thistime=12749011200&installguid=" + std::string(g_sInstallGuid));
  EXPECT_EQ(g_LastDownloadTime, 12749011200LL) << "every listed picture was fetched";
  ASSERT_EQ(g_PictureDb.m_dwHighest, dwHighest + 3);
  const CPictureEntry* pFirst = g_PictureDb.GetEntry(dwHighest + 1);
  EXPECT_EQ(pFirst->m_dwType, PICTURE_TYPE_PNG);
  EXPECT_EQ(pFirst->m_dwCity, 1u) << "seattle";
  EXPECT_TRUE(pFirst->Fits(288, 144));
  EXPECT_EQ(g_PictureDb.GetEntry(dwHighest + 2)->m_dwTerrain, 3u) << "snow";
  EXPECT_EQ(g_PictureDb.GetEntry(dwHighest + 3)->m_dwType, PICTURE_TYPE_JPG);
  {
    // A second database object reads the file afresh, so this proves what is on disk and not just
    // what g_PictureDb holds in memory.
    CPictureDatabase reread;
    ASSERT_GT(reread.Load(g_sPictureDbPath), 0);
    EXPECT_EQ(reread.m_dwHighest, dwHighest + 3) << "the table was saved";
    ASSERT_TRUE(reread.GetEntry(dwHighest + 3)->LoadData(g_sPictureDbPath));
  }

  // The pause is not over at the current time, so this frame must leave the dialog open; 1600 ms
  // later it must close.
  p->Update();
  EXPECT_EQ(CurrentId(), STATE_DOWNLOAD);
  SetDownloadTimeForTesting(m_nNow + 1600);
  p->Update();
  EXPECT_EQ(CurrentId(), STATE_TITLE);
  EXPECT_TRUE(Posted(TakeCommands(), ID_NEWGAMEBUTTON)) << "the title goes on with the new game";

  // The second offer in the same run skips the question and the pause: one Update closes it, and
  // the service still has a single list request.
  ASSERT_TRUE(g_StateMgr.PushState(STATE_DOWNLOAD, 0, 0, 0));
  auto* pAgain = dynamic_cast<CDownloadState*>(g_StateMgr.m_pCurrent);
  ASSERT_NE(pAgain, nullptr);
  EXPECT_EQ(pAgain->m_nPhase, DOWNLOAD_PHASE_CLOSING) << "offered once a run";
  pAgain->Update();
  EXPECT_EQ(CurrentId(), STATE_TITLE);
  EXPECT_EQ(m_Service.ListRequests().size(), 1u);
}

// Whatever goes wrong with the list, the dialog must show the failed panel, end its request and
// leave no trace in the file or the saved time.
TEST_F(CDownloadRunTest, ListMisbehaviour_FailedPanel_DatabaseAndTimeUntouched) {
  ASSERT_TRUE(StartAtTitle());
  // A good picture is on offer, so the empty PictureRequests at the end shows that a failed list
  // leads to no fetch.
  m_Service.AddPicture(kHost, "daily/pic_2100.png", Png(288, 144));
  const std::vector<uint8_t> before = DbBytes();
  struct {
    const char* pszWhat;
    CPictureService::EMode eMode;
    const char* pszReply;  // null: the default list
  } const cases[] = {
      {"refused", CPictureService::MODE_REFUSE, nullptr},
      {"500", CPictureService::MODE_HTTP_500, nullptr},
      {"garbage", CPictureService::MODE_GARBAGE, nullptr},
      {"truncated", CPictureService::MODE_TRUNCATED, nullptr},
      {"oversized", CPictureService::MODE_OVERSIZED, nullptr},
      {"bad check byte", CPictureService::MODE_BAD_CHECK, nullptr},
      {"too short", CPictureService::MODE_NORMAL, "retval=ok"},
  };
  for (const auto& c : cases) {
    SetDailyDownloadRanForTesting(false);
    m_Service.SetListMode(c.eMode);
    // The row with its own reply is the last, so that reply cannot reach the rows that rely on the
    // default list.
    if (c.pszReply != nullptr) m_Service.SetListReply(c.pszReply);
    CDownloadState* p = Open();
    ASSERT_NE(p, nullptr) << c.pszWhat;
    ASSERT_TRUE(p->OnCommand(0, ID_YES, 0));
    RunWhileWorking(p);
    ASSERT_EQ(p->m_nPhase, DOWNLOAD_PHASE_FAILED) << c.pszWhat;
    EXPECT_EQ(p->m_nPanelFrame, 23) << c.pszWhat;
    EXPECT_EQ(g_pDailyServerPost, nullptr) << c.pszWhat;
    EXPECT_EQ(g_LastDownloadTime, 0) << c.pszWhat;
    // Escape does not close the dialog itself, it posts the panel's button. TakeCommands removes
    // that message from the queue, so the test delivers it through OnCommand.
    EXPECT_TRUE(p->OnKeyDown(VK_ESCAPE, 0));
    LPARAM l = 0;
    auto commands = TakeCommands();
    ASSERT_TRUE(Posted(commands, ID_OK, &l)) << c.pszWhat;
    ASSERT_TRUE(p->OnCommand(0, ID_OK, 0));
    p->Update();
    EXPECT_EQ(CurrentId(), STATE_TITLE) << c.pszWhat << ": OK closes at once";
    m_Service.SetListMode(CPictureService::MODE_NORMAL);
  }
  EXPECT_EQ(DbBytes(), before);
  EXPECT_TRUE(m_Service.PictureRequests().empty());
}

// Failed transfers and bad contents are treated differently. A transfer that fails is tried seven
// times and the saved time stays, so the picture can be listed again. Bytes that arrive but are no
// usable picture are asked for once and count as dealt with, so the time moves on. In both cases
// nothing is stored.
TEST_F(CDownloadRunTest, PictureMisbehaviour_NothingStored_RetriedSevenTimes_TimeKept) {
  ASSERT_TRUE(StartAtTitle());
  const std::vector<uint8_t> before = DbBytes();
  const DWORD dwHighest = g_PictureDb.m_dwHighest;
  std::vector<uint8_t> full = Png(288, 144);
  // A JPEG cut short decodes "successfully" in lax decoders: it must not be stored.
  std::vector<uint8_t> cut = fixtures::MakeJpeg(fixtures::Smooth(288, 144), false);
  cut.resize(cut.size() * 2 / 3);
  struct {
    const char* pszWhat;
    CPictureService::EMode eMode;
    const std::vector<uint8_t>* pBytes;
    size_t nRequests;  // of the one picture
    bool bTimeMoves;   // the list counts as dealt with
  } const cases[] = {
      {"500", CPictureService::MODE_HTTP_500, &full, 7, false},
      {"truncated", CPictureService::MODE_TRUNCATED, &full, 7, false},
      {"oversized", CPictureService::MODE_OVERSIZED, &full, 7, false},
      {"not a picture", CPictureService::MODE_GARBAGE, &full, 1, true},
      {"a cut JPEG served whole", CPictureService::MODE_NORMAL, &cut, 1, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A service for each row starts with an empty request record, so the count belongs to this
    // row's picture alone. The loopback port must follow it.
    CPictureService service;
    ASSERT_TRUE(service.Start());
    TrInternetSetLoopbackPort(service.Port());
    const std::string sPath = "daily/p" + std::to_string(3000 + n++) + ".jpg";
    service.AddPicture(kHost, sPath, *c.pBytes);
    service.SetPictureMode(c.eMode);
    SetDailyDownloadRanForTesting(false);
    g_LastDownloadTime = 0;
    CDownloadState* p = Open();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->OnCommand(0, ID_YES, 0));
    // The dialog's clock stands still: only the failure count can end the retries.
    RunWhileWorking(p, 0);
    EXPECT_EQ(p->m_nPhase, DOWNLOAD_PHASE_CLOSING) << c.pszWhat;
    EXPECT_EQ(service.PictureRequests().size(), c.nRequests) << c.pszWhat;
    EXPECT_EQ(g_LastDownloadTime != 0, c.bTimeMoves) << c.pszWhat;
    EXPECT_EQ(g_PictureDb.m_dwHighest, dwHighest) << c.pszWhat;
    // The dialog has to go before the row's service is destroyed at the end of the loop body.
    CloseDialogs();
    TrInternetSetLoopbackPort(m_Service.Port());
  }
  EXPECT_EQ(DbBytes(), before) << "the file is as it was";
}

TEST_F(CDownloadRunTest, Budget_SixtySecondsOnTheClock_EndsTheRetries_NextPictureAfterAFailure) {
  ASSERT_TRUE(StartAtTitle());
  m_Service.AddPicture(kHost, "daily/p4001.png", Png(288, 144));
  m_Service.AddPicture(kHost, "daily/p4002.png", Png(288, 144));
  m_Service.SetPictureMode(CPictureService::MODE_HTTP_500);
  CDownloadState* p = Open();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->OnCommand(0, ID_YES, 0));
  // 25 s of the dialog's clock go by each frame: the budget runs out after a few tries.
  RunWhileWorking(p, 25000);
  const std::vector<std::string> asked = m_Service.PictureRequests();
  ASSERT_GE(asked.size(), 1u);
  EXPECT_LT(asked.size(), 7u) << "the budget, not the failure count, ended it";
  // The retries stay with the first picture, so p4002 is never reached and the saved time must not
  // move.
  for (const std::string& s : asked) EXPECT_EQ(s, "daily/p4001.png") << "a failed picture is tried again";
  EXPECT_EQ(g_LastDownloadTime, 0) << "the second picture is still to come";
  EXPECT_EQ(p->m_nPhase, DOWNLOAD_PHASE_CLOSING);
}

// The list names a foreign host, then the right host with a query in the path, then a proper
// entry. The first two are skipped without ending the download, so exactly one request is made and
// one picture stored.
TEST_F(CDownloadRunTest, ForeignHostsAndPaths_NeverAskedFor) {
  ASSERT_TRUE(StartAtTitle());
  m_Service.AddPicture(kHost, "daily/p5001.png", Png(288, 144));
  m_Service.SetListReply("retval=ok&get=evil.example/daily/p5001.png&get=" + kHost +
                         "/daily/p5001.png?x&get=" + kHost + "/daily/p5001.png");
  const DWORD dwHighest = g_PictureDb.m_dwHighest;
  CDownloadState* p = Open();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->OnCommand(0, ID_YES, 0));
  RunWhileWorking(p);
  EXPECT_EQ(m_Service.PictureRequests(), std::vector<std::string>{"daily/p5001.png"});
  EXPECT_EQ(g_PictureDb.m_dwHighest, dwHighest + 1);
}

TEST_F(CDownloadRunTest, CancelMidFetch_StopsTheRequest_NothingStored) {
  ASSERT_TRUE(StartAtTitle());
  m_Service.AddPicture(kHost, "daily/p6001.png", Png(288, 144));
  m_Service.SetPictureMode(CPictureService::MODE_STALL);
  const std::vector<uint8_t> before = DbBytes();
  CDownloadState* p = Open();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->OnCommand(0, ID_YES, 0));
  const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Waits until the service has seen the request, so that Cancel hits a running transfer. The
  // dialog's clock stands still here, so the budget cannot end the fetch first.
  while (m_Service.PictureRequests().empty()) {
    ASSERT_LT(std::chrono::steady_clock::now(), tEnd);
    p->Update();
  }
  EXPECT_EQ(p->m_nPhase, DOWNLOAD_PHASE_FETCH);
  ASSERT_TRUE(p->OnKeyDown(VK_ESCAPE, 0));
  LPARAM l = 0;
  ASSERT_TRUE(Posted(TakeCommands(), ID_CANCEL, &l));
  ASSERT_TRUE(p->OnCommand(0, ID_CANCEL, 0));
  p->Update();
  EXPECT_EQ(CurrentId(), STATE_TITLE) << "Cancel closes at once";
  // Checked right after the closing Update and not left to TearDown, since it is Cancel itself
  // that must end the stalled request.
  EXPECT_EQ(KesHttpLiveObjects(), 0) << "the request was stopped before its buffer went";
  EXPECT_EQ(g_LastDownloadTime, 0);
  EXPECT_EQ(DbBytes(), before);
  // Takes the service out of its stall before TearDown stops it.
  m_Service.SetPictureMode(CPictureService::MODE_NORMAL);
}

TEST_F(CDownloadRunTest, AskPanel_BoxesAndKeys) {
  ASSERT_TRUE(StartAtTitle());
  // Never ticked, then Yes: the option is kept and nothing is asked for.
  CDownloadState* p = Open();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->m_pAlwaysBox, nullptr);
  ASSERT_NE(p->m_pNeverBox, nullptr);
  ASSERT_TRUE(p->OnCommand(0, ID_ALWAYSDOWNLOAD_ON, 0));
  EXPECT_EQ(g_bAlwaysDownload, 1);
  // The two boxes exclude each other: ticking Never clears the Always box and its option, and both
  // options change at once, before Yes or No.
  ASSERT_TRUE(p->OnCommand(0, ID_NEVERDOWNLOAD_ON, 0));
  EXPECT_EQ(p->m_pAlwaysBox->GetState(), 0u);
  EXPECT_EQ(g_bAlwaysDownload, 0);
  EXPECT_EQ(g_bNeverDownload, 1);
  // With Never ticked, even Yes only closes the dialog. The option stays set and no list is
  // requested.
  ASSERT_TRUE(p->OnCommand(0, ID_YES, 0));
  p->Update();
  EXPECT_EQ(CurrentId(), STATE_TITLE);
  EXPECT_EQ(g_bNeverDownload, 1);
  EXPECT_TRUE(m_Service.ListRequests().empty());

  // Escape on the question is No.
  g_bNeverDownload = 0;
  SetDailyDownloadRanForTesting(false);
  p = Open();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->OnKeyDown(VK_ESCAPE, 0));
  LPARAM l = 0;
  ASSERT_TRUE(Posted(TakeCommands(), ID_CANCEL, &l));
  ASSERT_TRUE(p->OnCommand(0, ID_CANCEL, 0));
  p->Update();
  EXPECT_EQ(CurrentId(), STATE_TITLE);
  EXPECT_TRUE(m_Service.ListRequests().empty());

  // Always on: straight to the list; Never on: closed at once.
  SetDailyDownloadRanForTesting(false);
  g_bAlwaysDownload = 1;
  // Ten characters and no entry: a valid list with nothing to fetch, so the dialog goes from the
  // list straight to closing.
  m_Service.SetListReply("retval=ok&");
  p = Open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_nPhase, DOWNLOAD_PHASE_LIST);
  // Kept before the frames run, because RunWhileWorking moves m_nNow while the saved time must be
  // that of the request, in seconds.
  const ULONGLONG nAsked = m_nNow;
  RunWhileWorking(p);
  EXPECT_EQ(p->m_nPhase, DOWNLOAD_PHASE_CLOSING);
  EXPECT_EQ(p->m_nNext, 0);
  EXPECT_EQ(g_LastDownloadTime, (LONGLONG)(nAsked / 1000)) << "an empty list is dealt with at once";
  CloseDialogs();
  SetDailyDownloadRanForTesting(false);
  // The test has not cleared g_bAlwaysDownload, so both options are set here and Never wins.
  g_bNeverDownload = 1;
  p = Open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_nPhase, DOWNLOAD_PHASE_CLOSING);
  p->Update();
  EXPECT_EQ(CurrentId(), STATE_TITLE);
}

}  // namespace
