// The score-name dialog and the no-communication dialog over the real start-up, exchanging with
// the test leaderboard service on loopback.
#include "scores/ScoreNameState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "../shell/ScreenRunFixture.h"
#include "play/GameRecord.h"
#include "scores/HighScoreMgr.h"
#include "scores/NoCommState.h"
#include "scores/ScoresState.h"
#include "shell/CommandIds.h"
#include "shell/MessageBoxControls.h"
#include "shell/Settings.h"
#include "shell/StateFactory.h"
#include "support/LeaderboardService_for_testing.h"
#include "wininet/wininet_ext.h"

namespace {

TEST(CScoreNameEditTest, Keys_AppendBeforeTheCursor_BackspaceAndTheLimit) {
  // The underscore counts towards the limit of 31: 30 letters with the cursor are full, while 30
  // letters without it take one more.
  const std::string s30(30, 'a'), s31(31, 'a');
  struct {
    const char* pszWhat;
    std::string sBefore;
    // The cursor is an underscore at the end of the text itself, so the flag has to say whether
    // the last character is the cursor or part of the name. With it set, 'e' turns "Jo_" into
    // "Joe_".
    bool bCursor;
    UINT nChar;
    std::string sAfter;
    bool bChanged;
  } const cases[] = {
      {"a letter before the cursor", "Jo_", true, 'e', "Joe_", true},
      {"a letter, cursor hidden", "Jo", false, 'e', "Joe", true},
      {"blank and tilde are taken", "_", true, ' ', " _", true},
      {"tilde", "_", true, '~', "~_", true},
      {"control characters are not", "Jo_", true, 13, "Jo_", false},
      {"nor bytes above 126", "Jo_", true, 200, "Jo_", false},
      {"nor DEL", "Jo_", true, 127, "Jo_", false},
      {"backspace before the cursor", "Joe_", true, 8, "Jo_", true},
      {"backspace, cursor hidden", "Joe", false, 8, "Jo", true},
      {"backspace on the cursor alone", "_", true, 8, "_", false},
      {"backspace on one letter", "J", false, 8, "", true},
      {"backspace on nothing", "", false, 8, "", false},
      {"30 letters and the cursor are full", s30 + "_", true, 'b', s30 + "_", false},
      {"30 letters without the cursor take one more", s30, false, 'b', s30 + "b", true},
      {"31 letters are full", s31, false, 'b', s31, false},
  };
  for (const auto& c : cases) {
    char sz[SCORENAME_TEXT_SIZE];
    snprintf(sz, sizeof(sz), "%s", c.sBefore.c_str());
    // The text is edited in place. The result says whether it changed, so a refused key must give
    // false and leave the text alone.
    EXPECT_EQ(EditScoreName(sz, c.bCursor, c.nChar), c.bChanged) << c.pszWhat;
    EXPECT_EQ(std::string(sz), c.sAfter) << c.pszWhat;
  }
}

// Stands in for the play screen at the end of a game: the dialog only asks who is beneath it.
class CQuietPlayState : public CGameState {
public:
  // The caller's dwFlags are replaced by GAMESTATE_NO_LOAD.
  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override {
    return CGameState::Init(nId, dwParam1, dwParam2, GAMESTATE_NO_LOAD);
  }
  bool Update() override { return true; }
  bool Redraw(bool) override { return true; }
  bool OnUncovered(int nDialogId) override {
    // Posted and not carried out at once, so the screen changes only when the command is
    // dispatched, after this call has returned.
    if (nDialogId == STATE_SCORENAME && s_bShowScores) PostMessageA(g_hMainWnd, WM_COMMAND, ID_SHOWSCORES, 0);
    return true;
  }
  static bool s_bShowScores;  // as the play screen does; off where the scores screen is not looked at
};
bool CQuietPlayState::s_bShowScores = true;
CState* NewQuietPlayState() { return new CQuietPlayState(); }

class CScoreNameTest : public CScreenRunTest {
protected:
  void SetUp() override {
    CScreenRunTest::SetUp();
    ASSERT_TRUE(m_Service.Start());
    TrInternetSetLoopbackPort(m_Service.Port());
    // The creator has to be replaced before a test enters STATE_PLAY. The former one is kept for
    // TearDown.
    m_pfnPlay = SetStateCreator(STATE_PLAY, NewQuietPlayState);
    m_bDisable = g_bDisableWorldRecords;
    CQuietPlayState::s_bShowScores = true;
    g_bDisableWorldRecords = 0;
    g_bCodesUsed = 0;
    ASSERT_TRUE(StartAtTitle());
  }
  void TearDown() override {
    // The entry pointer leads into a board, so it is cleared before the base class ends the run.
    g_NewScoreEntry = NEWSCOREENTRY{nullptr, 0, 0, 0};
    g_bDisableWorldRecords = m_bDisable;
    g_bCodesUsed = 0;
    CScreenRunTest::TearDown();
    // Put back only after the run has ended, as other tests in the program use the same creator
    // table.
    SetStateCreator(STATE_PLAY, m_pfnPlay);
    m_Service.Stop();
    TrInternetSetLoopbackPort(0);
  }
  // A finished Courier game and the dialog over it.
  CScoreNameState* OpenAfterGame(int nScore) {
    g_nGameMode = GAME_MODE_COURIER;
    g_nScore = nScore;
    g_nLevel = 3;
    g_nCarsCompleted = 4;
    // Four cars at 125000 ms each, which makes the average of 125 seconds that the first test
    // looks for.
    g_nCarTimeTotal = 4 * 125000;
    // The score is part of the GUID, so calls with different scores stand for different games.
    snprintf(g_sGameGuid, sizeof(g_sGameGuid), "{GAME-%d}", nScore);
    // The play state must lie beneath the dialog, as that is how the dialog knows a game has just
    // ended. If it is already current it is kept.
    if (CurrentId() != STATE_PLAY && !g_StateMgr.ChangeState(STATE_PLAY, 0, 0, 0)) return nullptr;
    TakeCommands();
    g_StateMgr.PushState(STATE_SCORENAME, 0, 0, 0);
    return Dialog();
  }
  // Null as soon as the current state is something else, which the tests use as the sign that the
  // dialog has closed.
  static CScoreNameState* Dialog() { return dynamic_cast<CScoreNameState*>(g_StateMgr.m_pCurrent); }
  static void Type(CScoreNameState* p, const char* pszText) {
    for (const char* c = pszText; *c != '\0'; ++c) p->OnChar((UINT)(unsigned char)*c, 0);
  }
  // Frames of the dialog, its posted commands dispatched, until it is gone or shows the failure
  // panel (15 s and 3000 frames at most).
  void RunExchange() {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3000 && std::chrono::steady_clock::now() - start < std::chrono::seconds(15); ++i) {
      // Looked up again in each round, because a dispatched command may have closed the dialog and
      // an older pointer would be stale.
      CScoreNameState* p = Dialog();
      if (p == nullptr || p->m_bFailed) break;
      p->Update();
      Dispatch();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // The next posted command alone.
  static void DispatchOne() {
    MSG msg;
    // The filter takes only WM_COMMAND for the main window and leaves the rest of the queue alone.
    if (PeekMessageA(&msg, g_hMainWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) DispatchMessageA(&msg);
  }
  static void Dispatch() {
    MSG msg;
    // Handlers may post further commands, which are dispatched in the same call. The limit of 100
    // keeps a command that posts itself again from hanging the test.
    for (int i = 0; i < 100 && PeekMessageA(&msg, g_hMainWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE); ++i)
      DispatchMessageA(&msg);
  }
  CLeaderboardService m_Service;
  PFNNEWGAMESTATE m_pfnPlay = nullptr;
  BYTE m_bDisable = 0;
};

TEST_F(CScoreNameTest, AfterAGame_NameEnteredPostedAndFetched_ScoresScreenShowsTheRank) {
  // Without a default name the field starts with the cursor alone.
  g_GameMgr.m_szHighScoreDefaultName[0] = '\0';
  CScoreNameState* p = OpenAfterGame(4200);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_nPanelFrame, SCORENAME_ENTRY_FRAME);
  EXPECT_GT(p->m_nPanelWidth, 0) << "the panel is in the archive";
  EXPECT_STREQ(p->m_szName, "_");
  Type(p, "Ann & Bo");
  // Enter only posts its command; the name is taken when Dispatch delivers it.
  p->OnKeyDown(VK_RETURN, 0);
  Dispatch();
  p = Dialog();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->m_bExchanging);
  EXPECT_STREQ(p->m_szPanelSet, SCORENAME_WORKING_SET);
  // The game is on the local board before the exchange has ended, so it would be kept even if the
  // service failed.
  ASSERT_EQ(g_pLocalBoards[0].GetCount(), 1);
  EXPECT_STREQ(g_pLocalBoards[0].GetEntry(0)->m_szName, "Ann & Bo");
  EXPECT_EQ(g_pLocalBoards[0].GetEntry(0)->m_nThird, 125) << "average whole seconds per car";
  EXPECT_STREQ(g_GameMgr.m_szHighScoreDefaultName, "Ann & Bo");

  RunExchange();
  ASSERT_EQ(Dialog(), nullptr) << "the exchange ended and the dialog closed";
  EXPECT_EQ(CurrentId(), STATE_SCORES);
  EXPECT_EQ(m_Service.Board("cou_daily").size(), 1u);
  EXPECT_EQ(m_Service.Board("cou").size(), 1u);
  // It is the only game the fresh service has, hence first on both boards.
  EXPECT_EQ(g_NewScoreEntry.nDailyRank, 1);
  EXPECT_EQ(g_NewScoreEntry.nAllTimeRank, 1);
  ASSERT_EQ(g_pAllTimeBoards[0].GetCount(), 1) << "fetched, and not added twice";
  EXPECT_STREQ(g_pAllTimeBoards[0].GetEntry(0)->m_szName, "Ann & Bo");
  auto* pScores = dynamic_cast<CScoresState*>(g_StateMgr.m_pCurrent);
  ASSERT_NE(pScores, nullptr);
  EXPECT_EQ(pScores->m_nTab, 3);
  for (const std::string& sHost : m_Service.Hosts()) EXPECT_NE(sHost.find(".srv"), std::string::npos) << sHost;
}

// A full 31-character default name still has room for the blinking cursor behind it.
TEST_F(CScoreNameTest, FullDefaultName_CursorBlinksBehindIt_NameKeptWhole) {
  const std::string sFull(31, 'n');
  snprintf(g_GameMgr.m_szHighScoreDefaultName, sizeof(g_GameMgr.m_szHighScoreDefaultName), "%s", sFull.c_str());
  // With world records off, OK records the name and starts no exchange, so no service is needed
  // here.
  g_bDisableWorldRecords = 1;
  CScoreNameState* p = OpenAfterGame(100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p->m_szName), sFull + "_");
  // Each step of 300 flips the cursor: hidden, shown, hidden, shown. It ends shown, so the field
  // is full when 'x' is typed.
  for (int i = 0; i < 4; ++i) {
    g_dwGameTime += 300;
    p->Update();
    EXPECT_EQ(std::string(p->m_szName), i % 2 == 0 ? sFull : sFull + "_") << i;
  }
  p->OnChar('x', 0);
  EXPECT_EQ(std::string(p->m_szName), sFull + "_");
  ASSERT_TRUE(p->OnCommand(0, ID_OK, 0));
  ASSERT_EQ(g_pLocalBoards[0].GetCount(), 1);
  // The recorded name has all 31 letters and no underscore: the cursor is removed and does not
  // cost the last letter.
  EXPECT_EQ(std::string(g_pLocalBoards[0].GetEntry(0)->m_szName), sFull);
}

// A lying service can only change the boards it shows: ranks that are no place are no rank, the
// local board stays as it was, nothing is read outside a board.
TEST_F(CScoreNameTest, LyingRanks_ChangeOnlyTheShownBoards) {
  struct {
    // Text that is no number, zero and negative ranks are kept as 0, and a number too big for an
    // int is cut to 2147483647. A rank of 21 is kept but gets no place on the fetched board, while
    // 3 does.
    const char* pszRank;
    int nRank;      // as kept
    bool bMerged;   // the new game added to the fetched all-time board at that place
  } const cases[] = {{"-7", 0, false}, {"0", 0, false}, {"21", 21, false}, {"2147483647", 2147483647, false},
                     {"99999999999", 2147483647, false}, {"abc", 0, false}, {"3", 3, true}};
  int nScore = 1000;
  // With the scores screen off, play stays current after each case, ready for the next game.
  CQuietPlayState::s_bShowScores = false;
  for (const auto& c : cases) {
    m_Service.SetRankOverride(c.pszRank);
    // Emptied for each case, so the count of 1 below shows that the exchange neither added to the
    // local board nor removed from it.
    g_pLocalBoards[0].Clear();
    // A higher score each time gives each case its own GUID and puts its game at the head of the
    // service's list.
    CScoreNameState* p = OpenAfterGame(++nScore);
    ASSERT_NE(p, nullptr) << c.pszRank;
    Type(p, "Cy");
    ASSERT_TRUE(p->OnCommand(0, ID_OK, 0));
    RunExchange();
    ASSERT_EQ(Dialog(), nullptr) << c.pszRank;
    EXPECT_EQ(g_NewScoreEntry.nAllTimeRank, c.nRank) << c.pszRank;
    // Every case's game stays on the service's board, highest score first.
    const int nListed = (int)m_Service.Board("cou").size();
    // In the last case the service lists seven games and the new one is added at place 3, which
    // makes eight.
    EXPECT_EQ(g_pAllTimeBoards[0].GetCount(), nListed + (c.bMerged ? 1 : 0)) << c.pszRank;
    ASSERT_EQ(g_pLocalBoards[0].GetCount(), 1) << c.pszRank;
    EXPECT_EQ(g_pLocalBoards[0].GetEntry(0)->m_nScore, nScore) << c.pszRank;
    EXPECT_EQ(CurrentId(), STATE_PLAY) << c.pszRank;
  }
}

TEST_F(CScoreNameTest, DeadService_FailurePanel_OkClosesToTheScores_NextExchangeWorks) {
  m_Service.SetMode(CLeaderboardService::MODE_REFUSE);
  TakeCommands();
  ASSERT_TRUE(g_StateMgr.PushState(STATE_SCORENAME, 0, 0, 0));
  CScoreNameState* p = Dialog();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->m_bExchanging) << "from the title the exchange starts at once";
  RunExchange();
  p = Dialog();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->m_bFailed);
  EXPECT_EQ(p->m_nPanelFrame, SCORENAME_FAILED_FRAME);
  ASSERT_NE(p->m_pCheckBox, nullptr);
  EXPECT_EQ(p->m_Buttons.GetCount(), 2) << "OK and the check box";
  // Poll gives 0 only when idle, so this shows that no board is left waiting after the failure.
  for (CHighScoreMgr& board : g_HighScoreBoards) EXPECT_EQ(board.Poll(), 0) << "every request let go";
  p->OnKeyDown(VK_RETURN, 0);
  Dispatch();
  EXPECT_EQ(g_nMessageBoxAnswer, ID_OK);
  Dispatch();
  EXPECT_EQ(CurrentId(), STATE_SCORES);

  m_Service.SetMode(CLeaderboardService::MODE_NORMAL);
  g_StateMgr.ChangeState(STATE_TITLE, 0, 0, 0);
  ASSERT_TRUE(g_StateMgr.PushState(STATE_SCORENAME, 0, 0, 0));
  RunExchange();
  EXPECT_EQ(Dialog(), nullptr) << "the next exchange is not refused";
  // The requests of the refused round are not in this count.
  EXPECT_EQ(m_Service.RequestCount(), 4) << "the four boards fetched";
}

TEST_F(CScoreNameTest, CancelDuringAStalledExchange_ShowsTheFailurePanel_TickedBoxTurnsRecordsOff) {
  // The service accepts and does not answer, so the exchange goes on until it is cancelled.
  m_Service.SetMode(CLeaderboardService::MODE_STALL);
  CScoreNameState* p = OpenAfterGame(300);
  ASSERT_NE(p, nullptr);
  Type(p, "Dee");
  ASSERT_TRUE(p->OnCommand(0, ID_OK, 0));
  for (int i = 0; i < 20; ++i) p->Update();
  ASSERT_TRUE(p->m_bExchanging);
  // The handler still returns true, so the second OK is taken as handled without entering the game
  // again.
  ASSERT_TRUE(p->OnCommand(0, ID_OK, 0)) << "a second OK while exchanging is ignored";
  EXPECT_EQ(g_pLocalBoards[0].GetCount(), 1) << "recorded once";
  p->OnKeyDown(VK_ESCAPE, 0);
  Dispatch();
  // The failure panel is shown by the same dialog object, so p stays usable.
  ASSERT_EQ(Dialog(), p);
  EXPECT_TRUE(p->m_bFailed);
  EXPECT_FALSE(p->m_bExchanging);
  ASSERT_NE(p->m_pCheckBox, nullptr);
  // The check box reports its state by a command of its own, so the test can tick it without a
  // mouse. The option is looked at after OK has closed the panel.
  ASSERT_TRUE(p->OnCommand(0, ID_DLGCHECK_ON, 0));
  ASSERT_TRUE(p->OnCommand(0, ID_OK, 0));
  EXPECT_EQ(g_bDisableWorldRecords, 1);
  m_Service.SetMode(CLeaderboardService::MODE_NORMAL);
  Dispatch();
  EXPECT_EQ(CurrentId(), STATE_SCORES);

  // With world records off the next game is recorded and nothing is sent.
  g_StateMgr.ChangeState(STATE_PLAY, 0, 0, 0);
  // The stalled requests are cleared from the log, so the count of 0 at the end covers both
  // dialogs that follow.
  m_Service.ClearLog();
  p = OpenAfterGame(500);
  ASSERT_NE(p, nullptr);
  Type(p, "Eve");
  ASSERT_TRUE(p->OnCommand(0, ID_OK, 0));
  EXPECT_EQ(Dialog(), nullptr) << "closed at once";
  // "Dee" and "Eve": turning world records off stops the sending, not the local record.
  EXPECT_EQ(g_pLocalBoards[0].GetCount(), 2);
  // And from the title the dialog closes on its first frame.
  Dispatch();
  g_StateMgr.ChangeState(STATE_TITLE, 0, 0, 0);
  ASSERT_TRUE(g_StateMgr.PushState(STATE_SCORENAME, 0, 0, 0));
  ASSERT_NE(Dialog(), nullptr);
  // A single Update must be enough, as there is neither a name to ask for nor a board to fetch.
  Dialog()->Update();
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(m_Service.RequestCount(), 0);
}

TEST_F(CScoreNameTest, CodesUsed_NoticeInsteadOfTheName_GameNotRecorded) {
  // Set before the dialog opens, since the panel is chosen on opening.
  g_bCodesUsed = 1;
  CScoreNameState* p = OpenAfterGame(900);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_nPanelFrame, SCORENAME_CODES_FRAME);
  EXPECT_STREQ(p->m_szCodesTitle, "NO HIGH SCORE");
  // There is no name field on this panel, so the letter must have no effect, and OK closes it
  // without an entry.
  p->OnChar('x', 0);
  ASSERT_TRUE(p->OnCommand(0, ID_OK, 0));
  EXPECT_EQ(g_pLocalBoards[0].GetCount(), 0);
  EXPECT_EQ(g_NewScoreEntry.pEntry, nullptr);
}

TEST_F(CScoreNameTest, NoComm_BoxShowsAndSetsTheOption_KeysCloseLikeOk) {
  for (UINT nKey : {VK_RETURN, VK_SPACE, VK_ESCAPE}) {
    // Set again in each round, because unticking the box below turns it to 0.
    g_bDisableWorldRecords = 1;
    ASSERT_TRUE(g_StateMgr.PushState(STATE_NOCOMM, 0, 0, 0));
    auto* p = dynamic_cast<CNoCommState*>(g_StateMgr.m_pCurrent);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_nPanelFrame, NOCOMM_PANEL_FRAME);
    ASSERT_NE(p->m_pCheckBox, nullptr);
    // The box starts ticked because the option is on.
    EXPECT_EQ(p->m_pCheckBox->GetState(), 1u);
    ASSERT_TRUE(p->OnCommand(0, ID_DLGCHECK_OFF, 0));
    EXPECT_EQ(g_bDisableWorldRecords, 0);
    // Emptied so that the next command in the queue is the one the key posts.
    TakeCommands();
    p->OnKeyDown(nKey, 0);
    // One command only: the key's own closes the box and posts ID_NOCOMMDONE, which has to stay in
    // the queue for the check below. Dispatch would deliver that one as well.
    DispatchOne();
    EXPECT_EQ(CurrentId(), STATE_TITLE) << nKey;
    LPARAM l = 0;
    EXPECT_TRUE(Posted(TakeCommands(), ID_NOCOMMDONE, &l)) << nKey;
    EXPECT_EQ(l, (LPARAM)ID_OK);
  }
}

}  // namespace
