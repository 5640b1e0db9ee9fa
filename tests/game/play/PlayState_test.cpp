// The play screen over the game started headless: its level set-up values, the phase machine on a
// hand-stepped game clock for both modes, the stuck rule and the command table.
#include "play/PlayState.h"

#include <gtest/gtest.h>

#include <vector>

#include "YardTestSupport.h"
#include "play/BonusRound.h"
#include "play/CarGrid.h"
#include "play/CargoDoor.h"
#include "play/GridCar.h"
#include "play/Piece.h"
#include "play/PieceBelt.h"
#include "scene/AniObject.h"
#include "play/PlayBelts.h"
#include "scene/Logic.h"
#include "scene/SceneObject.h"
#include "shell/CommandIds.h"
#include "shell/GameStateMgr.h"
#include "shell/GameUtil.h"
#include "shell/SavedGames.h"
#include "shell/Settings.h"
#include "shell/SingleMeter.h"
#include "app/SoundSetMgr.h"

namespace {

using yardtest::CYardTest;

// The gap and meter values lie on straight lines from level 1 to level 20, fractions dropped. At
// level 8 the gap is 10 + 30 * 7 / 19 = 21 and the Scenic meter 2500 + 5000 * 7 / 19 = 4342. Level
// 999 gets the values of level 20.
TEST(PlayLevelSetupTest, StartingSinglesGapAndMeterByLevel) {
  struct {
    int nLevel;
    int nScenicSingles, nCourierSingles;
    int nGap;
    int nScenicMeter, nCourierMeter;
  } const cases[] = {
      {1, 10, 7, 10, 2500, 2000},  {2, 7, 5, 11, 2763, 2052},   {3, 5, 5, 13, 3026, 2105},
      {4, 5, 5, 14, 3289, 2157},   {5, 5, 5, 16, 3552, 2210},   {8, 4, 4, 21, 4342, 2368},
      {10, 4, 4, 24, 4868, 2473},  {12, 3, 3, 27, 5394, 2578},  {15, 3, 3, 32, 6184, 2736},
      {19, 2, 2, 38, 7236, 2947},  {20, 1, 1, 40, 7500, 3000},  {999, 1, 1, 40, 7500, 3000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CPlayState::StartingSingles(c.nLevel, GAME_MODE_SCENIC, false), c.nScenicSingles) << c.nLevel;
    EXPECT_EQ(CPlayState::StartingSingles(c.nLevel, GAME_MODE_COURIER, false), c.nCourierSingles) << c.nLevel;
    EXPECT_EQ(CPlayState::BeltGapForLevel(c.nLevel), c.nGap) << c.nLevel;
    EXPECT_EQ(CPlayState::MeterMaxForLevel(c.nLevel, GAME_MODE_SCENIC, false), c.nScenicMeter) << c.nLevel;
    EXPECT_EQ(CPlayState::MeterMaxForLevel(c.nLevel, GAME_MODE_COURIER, false), c.nCourierMeter) << c.nLevel;
  }
  // A Courier bonus round: 2 singles up to level 3, then 1; the meter needs 4000.
  EXPECT_EQ(CPlayState::StartingSingles(3, GAME_MODE_COURIER, true), 2);
  // Level 6 is past the step at level 3, so the bonus round starts with one single instead of two.
  EXPECT_EQ(CPlayState::StartingSingles(6, GAME_MODE_COURIER, true), 1);
  EXPECT_EQ(CPlayState::MeterMaxForLevel(3, GAME_MODE_COURIER, true), 4000);
}

TEST(PlayStuckRuleTest, OnlyClosedHolesLeftWithNothingToPlay) {
  // The base case, from which each row below departs in one respect. The last two numbers are the
  // empty cells and the closed holes among them: 3 and 3 means no open cell is left, 4 and 3
  // leaves one, and 0 and 0 are equal but leave nothing to be stuck on.
  const STUCKFACTS stuck = {PHASE_PLAYING, 0, false, false, false, false, false, 3, 3};
  EXPECT_TRUE(CPlayState::StuckRuleHolds(stuck));
  struct {
    const char* pszWhy;
    STUCKFACTS facts;
  } const notStuck[] = {
      {"not playing", {PHASE_LEVELEND, 0, false, false, false, false, false, 3, 3}},
      {"a single waits", {PHASE_PLAYING, 1, false, false, false, false, false, 3, 3}},
      {"a piece is held", {PHASE_PLAYING, 0, true, false, false, false, false, 3, 3}},
      {"the meter still fills", {PHASE_PLAYING, 0, false, true, false, false, false, 3, 3}},
      {"a bonus round", {PHASE_PLAYING, 0, false, false, true, false, false, 3, 3}},
      {"a phase is coming", {PHASE_PLAYING, 0, false, false, false, true, false, 3, 3}},
      {"a train moves on", {PHASE_PLAYING, 0, false, false, false, false, true, 3, 3}},
      {"an open cell is left", {PHASE_PLAYING, 0, false, false, false, false, false, 4, 3}},
      {"the cars are full", {PHASE_PLAYING, 0, false, false, false, false, false, 0, 0}},
  };
  for (const auto& c : notStuck) EXPECT_FALSE(CPlayState::StuckRuleHolds(c.facts)) << c.pszWhy;
}

// The play screen entered through the state manager; posted commands are dispatched by Pump,
// which also remembers every command it saw.
class CPlayStateTest : public CYardTest {
protected:
  // These globals outlive a test, so they are set again each time. With hints off the tips phase
  // passes by itself and no dialog covers the play screen.
  void SetUp() override {
    CYardTest::SetUp();
    g_bNeverDoGameHints = 1;
    g_bResumedGame = 0;
    g_nStartLevel = 1;
  }
  // The state manager is ended first, while what the base fixture set up is still there for the
  // play screen to let go of.
  void TearDown() override {
    g_StateMgr.Term();
    g_bNeverDoGameHints = 0;
    CYardTest::TearDown();
  }
  // Mode and start level are set before ChangeState, because the play screen takes them up as it
  // is entered. Returns null if the change is refused or another kind of state is current.
  CPlayState* Enter(int nMode, int nStartLevel = 1) {
    g_nGameMode = nMode;
    g_nStartLevel = nStartLevel;
    if (!g_StateMgr.ChangeState(STATE_PLAY, 0, 0, 0)) return nullptr;
    return dynamic_cast<CPlayState*>(g_StateMgr.m_pCurrent);
  }
  // Asked of the manager anew each time, since a dialog or another state can take over during a
  // Pump. The result is null then, even though the play screen may still exist as the covered
  // state.
  CPlayState* Play() const { return dynamic_cast<CPlayState*>(g_StateMgr.m_pCurrent); }
  void Pump() {
    MSG msg;
    // The limit of 1000 keeps messages that post further messages from holding the test forever.
    for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      // Only queued commands are noted. Those sent through Command go straight to the window
      // procedure and do not show up in m_Seen by themselves.
      if (msg.message == WM_COMMAND) m_Seen.push_back(int(LOWORD(msg.wParam)));
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // Frames of the play screen on a clock stepped by dwMs until the predicate holds.
  template <class Pred>
  bool PlayUntil(Pred pred, int nMaxFrames = 4000, DWORD dwMs = 16) {
    // The predicate is tried before each frame, so a condition that already holds costs no time,
    // and one met by a dialog opening counts before the missing play screen ends the loop. By
    // default the wait is at most 4000 * 16 ms, or 64 seconds of game time.
    for (int i = 0; i < nMaxFrames; ++i) {
      if (pred()) return true;
      if (Play() == nullptr) return false;
      // Delta and clock move together before Update. Pump follows it, so commands posted in this
      // frame take effect before the next one.
      g_dwFrameDelta = dwMs;
      g_dwGameTime += dwMs;
      Play()->Update();
      Pump();
    }
    // Tried once more, because the last frame may be the one that met the condition.
    return pred();
  }
  bool ReachPhase(int nPhase) {
    // Play() can turn null when a dialog opens, so it is tested before the phase is read. A phase
    // entered and left within one frame goes unnoticed.
    return PlayUntil([&] { return Play() != nullptr && Play()->m_nPhase == nPhase; });
  }
  // SendMessage returns after the command has been handled, so its effects can be checked on the
  // next line without a Pump.
  void Command(int nId, LPARAM lParam) { SendMessageA(g_hMainWnd, WM_COMMAND, (WPARAM)nId, lParam); }
  bool Saw(int nId) const {
    for (int n : m_Seen)
      if (n == nId) return true;
    return false;
  }
  std::vector<int> m_Seen;
};

TEST_F(CPlayStateTest, BothModes_LevelStartsPlaysEndsAndClimb) {
  for (int nMode : {GAME_MODE_SCENIC, GAME_MODE_COURIER}) {
    SCOPED_TRACE(nMode);
    CPlayState* pPlay = Enter(nMode);
    ASSERT_NE(pPlay, nullptr);
    EXPECT_EQ(g_pPlayState, pPlay);
    EXPECT_EQ(pPlay->m_nPhase, PHASE_LEVELSTART);
    EXPECT_EQ(g_nLevel, 1);
    // The counts for level 1 from the set-up table: 10 singles in Scenic, 7 in Courier.
    EXPECT_EQ(PlayBeltsSinglesWaiting(), nMode == GAME_MODE_SCENIC ? 10 : 7);
    EXPECT_EQ(g_SingleMeter.m_nMax, nMode == GAME_MODE_SCENIC ? 2500 : 2000);
    EXPECT_EQ(g_nBeltGap, 10);
    EXPECT_GT(g_TrainMgr.m_nTrainCount, 0);
    EXPECT_EQ(pPlay->m_nScheduledPhase, PHASE_TIPS);

    // Hints off: the tips are passed over and play starts with the trains rolling in.
    ASSERT_TRUE(ReachPhase(PHASE_PLAYING));
    EXPECT_TRUE(g_TrainMgr.AnyTrainInState(TRAIN_ARRIVING));
    // A phase change made during Pump comes after that frame's Update, so one more Update runs
    // before g_nPlayPhase is compared.
    Play()->Update();
    EXPECT_EQ(g_nPlayPhase, PHASE_PLAYING) << "the logics read the phase of this frame";

    // All trains gone: the level ends and its display comes.
    Command(ID_CODE_TRAINSDEPART, 0);
    ASSERT_TRUE(ReachPhase(PHASE_LEVELEND));
    EXPECT_TRUE(ObjectWithIdExists(PLAY_LEVELEND_ID));
    EXPECT_TRUE(PlayBeltsMainStopped());

    // The display passes the level: the next one starts half a second later.
    Command(ID_SETPHASE, PHASE_LEVELUP);
    EXPECT_EQ(g_nLevel, 2);
    EXPECT_EQ(Play()->m_nScheduledPhase, PHASE_LEVELSTART);
    ASSERT_TRUE(ReachPhase(PHASE_LEVELSTART));
    EXPECT_EQ(PlayBeltsSinglesWaiting(), nMode == GAME_MODE_SCENIC ? 7 : 5);
    EXPECT_EQ(g_GameMgr.m_nLastLevel, 2);
    EXPECT_GE(g_GameMgr.m_nMaxLevel, 2);
    if (nMode == GAME_MODE_SCENIC) {
      EXPECT_GE(g_CityPicker.GetCity(), 1);
      EXPECT_LE(g_CityPicker.GetCity(), 7) << "level 2 moves to one of the first cities";
    }
    ASSERT_TRUE(ReachPhase(PHASE_PLAYING));
    // Ends the play screen inside the loop, so the second mode starts anew and the globals can be
    // seen to be cleared.
    g_StateMgr.Term();
    EXPECT_EQ(g_pPlayState, nullptr);
    EXPECT_EQ(g_nPlayPhase, 0);
  }
}

TEST_F(CPlayStateTest, GameOverByEachCause_SignThenScoreEntry) {
  struct {
    const char* pszCause;
    int nMode;
    int nCause;
  } const cases[] = {
      {"end-game reply", GAME_MODE_SCENIC, GAMEOVER_ENDED},
      {"belt overflow", GAME_MODE_COURIER, GAMEOVER_OVERFLOW},
      {"failed level", GAME_MODE_COURIER, GAMEOVER_FAILED},
      {"stuck", GAME_MODE_SCENIC, GAMEOVER_STUCK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszCause);
    // Otherwise an ID_HIGHSCORES noted in an earlier case would satisfy the check at the end of
    // this one.
    m_Seen.clear();
    ASSERT_NE(Enter(c.nMode), nullptr);
    ASSERT_TRUE(ReachPhase(PHASE_PLAYING));
    switch (c.nCause) {
      case GAMEOVER_ENDED:
        // A value that is none of the causes expected here, so the check further down passes only
        // if the reply writes the cause itself.
        g_nGameOverCause = 99;
        // The answer travels in the global and the question in lParam, so the global must be set
        // before the command is sent. No comes first, as Yes schedules the end of the game.
        g_nMessageBoxAnswer = ID_NO;
        Command(ID_MSGBOXCLOSED, ID_REPLY_ENDGAME);
        EXPECT_EQ(Play()->m_nScheduledPhase, 0) << "No leaves the game alone";
        g_nMessageBoxAnswer = ID_YES;
        Command(ID_MSGBOXCLOSED, ID_REPLY_ENDGAME);
        break;
      case GAMEOVER_OVERFLOW: {
        Command(ID_BELTOVERFLOW, 0);
        // The due time of the first overflow is kept. Neither a second overflow nor a request for
        // another phase may move it, and the pending game over must still arrive below.
        const DWORD dwDue = Play()->m_dwPhaseDue;
        Command(ID_BELTOVERFLOW, 0);
        Command(ID_PHASEAFTERDELAY, PHASE_GAMEEND);
        EXPECT_EQ(Play()->m_dwPhaseDue, dwDue) << "a pending phase is not scheduled again";
        EXPECT_TRUE(PlayBeltsMainStopped());
        break;
      }
      case GAMEOVER_FAILED:
        // The level-end display posts the failed result itself.
        g_nGameOverCause = GAMEOVER_FAILED;
        Command(ID_CODE_TRAINSDEPART, 0);
        ASSERT_TRUE(ReachPhase(PHASE_LEVELEND));
        Command(ID_SETPHASE, PHASE_GAMEOVER);
        break;
      case GAMEOVER_STUCK: {
        // No single left, and every current car full but for one closed corner hole.
        ASSERT_TRUE(PlayUntil([] { return g_TrainMgr.AllTrainsInState(TRAIN_LOADING); }));
        // Clears away the piece objects and then the belts, so that no waiting single keeps the
        // rule from holding.
        KillObjectsById(PIECE_OBJECT_ID, true);
        PlayBeltsInit();
        for (int i = 0; i < g_TrainMgr.m_nTrainCount; ++i) {
          CGridCar* pCar = g_TrainMgr.m_aTrains[i].CurrentCar();
          ASSERT_NE(pCar, nullptr);
          // Cells outside the car's outline are left alone. The rest are filled, except (0, 0),
          // whose neighbours are then all taken or off the car.
          for (int r = 0; r < pCar->Rows(); ++r)
            for (int col = 0; col < pCar->Columns(); ++col)
              if (pCar->m_Grid.Get(col, r) != CARGRID_OUTSIDE) pCar->m_Grid.Set(col, r, (col == 0 && r == 0) ? 0 : 1);
        }
        // Makes sure the set-up really meets the rule: at least one empty cell, and no empty cell
        // that is not a closed hole. A car without a cell at (0, 0) would end up full.
        ASSERT_GT(g_TrainMgr.EmptyCells(), 0);
        ASSERT_EQ(g_TrainMgr.ClosedHoles(), g_TrainMgr.EmptyCells());
        break;
      }
    }
    ASSERT_TRUE(ReachPhase(PHASE_GAMEOVER));
    EXPECT_EQ(g_nGameOverCause, c.nCause);
    EXPECT_TRUE(ObjectWithIdExists(PLAY_GAMEOVERSIGN_ID));
    // The sign's logic asks for the score entry.
    Command(ID_PHASEAFTERDELAY, PHASE_GAMEEND);
    // The score-name dialog opens over the play screen, which waits in the game-end phase.
    ASSERT_TRUE(PlayUntil([] { return g_StateMgr.m_pCovered != nullptr; }));
    // The dialog is now the current state, so Play() gives null and the play screen has to be
    // reached through m_pCovered.
    EXPECT_EQ(g_StateMgr.m_pCurrent->m_nId, STATE_SCORENAME);
    auto* pCovered = dynamic_cast<CPlayState*>(g_StateMgr.m_pCovered);
    ASSERT_NE(pCovered, nullptr);
    EXPECT_EQ(pCovered->m_nPhase, PHASE_GAMEEND);
    EXPECT_TRUE(Saw(ID_HIGHSCORES));
    EXPECT_EQ(g_GameMgr.m_nLastLevel, 1);
    g_StateMgr.Term();
  }
}

TEST_F(CPlayStateTest, ScenicOverflowAndUnknownPhase) {
  ASSERT_NE(Enter(GAME_MODE_SCENIC), nullptr);
  ASSERT_TRUE(ReachPhase(PHASE_PLAYING));
  Command(ID_BELTOVERFLOW, 0);
  EXPECT_EQ(Play()->m_nScheduledPhase, 0) << "Scenic belts do not overflow";
  // A number that names no phase is refused, yet the old phase is not kept: the screen drops to
  // PHASE_NONE.
  EXPECT_FALSE(Play()->SetPhase(12));
  EXPECT_EQ(Play()->m_nPhase, PHASE_NONE);
  const int nLevel = g_nLevel;
  // A predicate that never holds simply runs the frames: 100 of them, 1600 ms of game time, in
  // which neither phase nor level may change.
  EXPECT_TRUE(PlayUntil([] { return false; }, 100) == false);
  EXPECT_EQ(Play()->m_nPhase, PHASE_NONE) << "nothing advances in phase 0";
  EXPECT_EQ(g_nLevel, nLevel);
}

TEST_F(CPlayStateTest, CourierBonusStart_TwoSinglesAndNoTips) {
  // Turns the hints back on, against the fixture's setting, so it is the bonus round and not the
  // flag that keeps the tips away.
  g_bNeverDoGameHints = 0;
  ASSERT_NE(Enter(GAME_MODE_COURIER, 3), nullptr);
  ASSERT_NE(g_LevelParams.m_nBonusRound, 0) << "Courier level 3 is a bonus round";
  EXPECT_EQ(PlayBeltsSinglesWaiting(), 2);
  EXPECT_EQ(g_SingleMeter.m_nMax, 4000);
  ASSERT_TRUE(ReachPhase(PHASE_PLAYING));
  EXPECT_EQ(g_StateMgr.m_pCovered, nullptr) << "no tips in a bonus round";
}

TEST_F(CPlayStateTest, CourierBonusRound_SavedOnlyOnceRunningAndEndsWhenTheTimeRunsOut) {
  ASSERT_NE(Enter(GAME_MODE_COURIER, 3), nullptr);
  ASSERT_TRUE(ReachPhase(PHASE_PLAYING));
  ASSERT_NE(FindBonusConductor(), nullptr);
  EXPECT_FALSE(Play()->CanSaveNow()) << "not while the sign flies in";
  // The conductor's pauses run on the scene's clock.
  auto frame = [&] {
    // The scene's clock is separate from the game clock. Stepping only one of them would leave
    // either the conductor or the phase machine standing still.
    TrAdvanceFakeClock(15);
    g_dwFrameDelta = 16;
    g_dwGameTime += 16;
    Play()->Update();
    Pump();
  };
  // The conductor must go on existing until it runs, since each pass looks it up again and reads
  // its state. The wait is cut off after 3000 frames, and the ASSERT below tells the two endings
  // apart.
  for (int i = 0; i < 3000 && FindBonusConductor()->GetLogic()->m_dwState != BONUS_STATE_RUNNING; ++i) {
    if (FindBonusConductor()->GetLogic()->m_dwState == BONUS_STATE_COUNT_UP) EXPECT_FALSE(Play()->CanSaveNow());
    frame();
  }
  ASSERT_EQ(FindBonusConductor()->GetLogic()->m_dwState, BONUS_STATE_RUNNING);
  EXPECT_TRUE(Play()->CanSaveNow());
  CTrain& train = g_TrainMgr.m_aTrains[0];
  CGridCar* pCar = train.CurrentCar();
  ASSERT_NE(pCar, nullptr);
  // One full row gives the car a fill above zero without completing it, which the running-out of
  // time below depends on.
  pCar->FillRow(0);
  frame();
  EXPECT_EQ(g_nBonusCarPercent, pCar->FillPercent());
  EXPECT_GT(g_nBonusCarPercent, 0);
  // Time is up with the car not full: the train leaves, and once it is gone the level ends.
  pCar->m_dwTimer = 0;
  frame();
  EXPECT_EQ(train.m_nState, TRAIN_DEPARTING);
  EXPECT_FALSE(Play()->CanSaveNow());
  // Waits for play to be left rather than for the level end, so a wrong phase is reported by the
  // next check instead of as a timeout.
  for (int i = 0; i < 3000 && Play()->m_nPhase == PHASE_PLAYING; ++i) frame();
  EXPECT_EQ(Play()->m_nPhase, PHASE_LEVELEND);
  EXPECT_FALSE(ObjectWithIdExists(BONUS_OBJECT_ID)) << "the bonus objects go at the level end";
  EXPECT_TRUE(ObjectWithIdExists(PLAY_LEVELEND_ID));
}

TEST_F(CPlayStateTest, CourierBonusRound_OnlyOneCellHolesLeft_TheTrainLeavesAtOnce) {
  ASSERT_NE(Enter(GAME_MODE_COURIER, 3), nullptr);
  ASSERT_TRUE(ReachPhase(PHASE_PLAYING));
  // Steps the scene's clock along with the game clock, as the conductor has to count up before the
  // round runs.
  auto frame = [&] {
    TrAdvanceFakeClock(15);
    g_dwFrameDelta = 16;
    g_dwGameTime += 16;
    Play()->Update();
    Pump();
  };
  for (int i = 0; i < 3000 && FindBonusConductor()->GetLogic()->m_dwState != BONUS_STATE_RUNNING; ++i) frame();
  ASSERT_EQ(FindBonusConductor()->GetLogic()->m_dwState, BONUS_STATE_RUNNING);
  CTrain& train = g_TrainMgr.m_aTrains[0];
  CGridCar* pCar = train.CurrentCar();
  ASSERT_NE(pCar, nullptr);
  // Every other cell of the top row stays open between filled neighbours.
  for (int c = 0; c < pCar->Columns(); c += 2) pCar->FillColumn(c);
  for (int r = 1; r < pCar->Rows(); ++r) pCar->FillRow(r);
  ASSERT_GT(g_TrainMgr.ClosedHoles(), 0);
  ASSERT_EQ(g_TrainMgr.ClosedHoles(), g_TrainMgr.EmptyCells());
  frame();
  EXPECT_EQ(train.m_nState, TRAIN_LOADING) << "a single piece waiting could still fill a hole";
  // The starting singles were still waiting in the frame before, so the train stayed. With the
  // count at zero nothing can fill a one-cell hole, and the next frame sends the train off.
  g_SinglesBelt.m_nCount = 0;
  frame();
  EXPECT_EQ(train.m_nState, TRAIN_DEPARTING);
  EXPECT_FALSE(pCar->m_bTimerRunning);
}

TEST_F(CPlayStateTest, Commands_ScoreIsSentAtOnceWhileOthersWait) {
  ASSERT_NE(Enter(GAME_MODE_SCENIC), nullptr);
  ASSERT_TRUE(ReachPhase(PHASE_PLAYING));
  // The gain is measured against this value, as play up to here may already have moved the meter.
  const int nMeter = g_SingleMeter.m_nValue;
  // A placement sends its points from inside the scene's update, next to a posted command.
  PostMessageA(g_hMainWnd, WM_COMMAND, ID_SETPHASE, PHASE_LEVELEND);
  // Sent, so it overtakes the phase command posted just before and is handled while play still
  // runs.
  Command(ID_ADDSCORE, 120);
  EXPECT_EQ(g_nScore, 120);
  EXPECT_EQ(g_SingleMeter.m_nValue, nMeter + 120);
  EXPECT_EQ(Play()->m_nPhase, PHASE_PLAYING) << "the posted phase waits for the queue";
  Pump();
  EXPECT_EQ(Play()->m_nPhase, PHASE_LEVELEND);

  // The two counts part ways in the last row: the cheat puts 5 singles on the belt but none on the
  // awarded total. Zero and negative amounts add nothing.
  struct {
    int nId;
    LPARAM lParam;
    int nSinglesAdded;
    int nAwarded;
  } const singles[] = {
      {ID_ADDSINGLES, 0, 0, 0},
      {ID_ADDSINGLES, -3, 0, 0},
      {ID_ADDSINGLES, 2, 2, 2},
      {ID_SINGLEARRIVED, 0, 1, 1},
      {ID_CODE_SINGLES, 0, 5, 0},
  };
  for (const auto& c : singles) {
    // Singles pile up from case to case, so each row is judged by the difference it makes.
    const int nBefore = PlayBeltsSinglesWaiting(), nAwarded = g_nSinglesAwarded;
    Command(c.nId, c.lParam);
    EXPECT_EQ(PlayBeltsSinglesWaiting() - nBefore, c.nSinglesAdded) << c.nId << " " << c.lParam;
    EXPECT_EQ(g_nSinglesAwarded - nAwarded, c.nAwarded) << c.nId << " " << c.lParam;
  }
  // Every id of the table is consumed; others go on to the manager.
  for (int nId : {ID_CARCOMPLETE, ID_CODE_FILLCAR, ID_CODE_FILLCAR70, ID_TIMEBONUS, ID_BOMB, ID_NEXTMUSIC})
    EXPECT_TRUE(Play()->OnCommand(0, nId, 0)) << nId;
  // False means the play screen does not take the command and leaves it to the manager.
  EXPECT_FALSE(Play()->OnCommand(0, ID_NEWGAME, 0));
  g_nMessageBoxAnswer = ID_YES;
  EXPECT_FALSE(Play()->OnCommand(0, ID_MSGBOXCLOSED, ID_REPLY_QUIT)) << "the manager quits";
}

TEST_F(CPlayStateTest, Commands_TipsClosedAndDebugToggles) {
  ASSERT_NE(Enter(GAME_MODE_SCENIC), nullptr);
  // The phase is put in place by hand, since with hints off the game would pass over the tips.
  Play()->m_nPhase = PHASE_TIPS;
  Play()->m_nScheduledPhase = 0;
  struct {
    int nPhase;
    LPARAM lButton;
    int nScheduled;
  } const cases[] = {
      {PHASE_TIPS, ID_OK, PHASE_TOPLAY},
      {PHASE_TIPS, ID_TIPSDISABLE, PHASE_TOPLAY},
      {PHASE_TIPS, ID_CANCEL, 0},
      {PHASE_PLAYING, ID_OK, 0},
  };
  for (const auto& c : cases) {
    // Both fields are set again for each row, or a phase scheduled by the row before would count
    // for this one. Cancel is taken but schedules nothing, and so is OK outside the tips phase.
    Play()->m_nPhase = c.nPhase;
    Play()->m_nScheduledPhase = 0;
    EXPECT_TRUE(Play()->OnCommand(0, ID_TIPSCLOSED, c.lButton));
    EXPECT_EQ(Play()->m_nScheduledPhase, c.nScheduled) << c.nPhase << " " << c.lButton;
  }
  // The commands flip the flags, so the check is against their earlier values and not against 1.
  const BYTE bDebug = g_bDebugMode, bMore = g_bMorePowerups;
  Command(ID_CODE_DEBUGMODE, 0);
  Command(ID_CODE_MOREPOWERUPS, 0);
  EXPECT_NE(g_bDebugMode, bDebug);
  EXPECT_NE(g_bMorePowerups, bMore);
  // Both are globals, and left on they would change the tests that follow.
  g_bDebugMode = 0;
  g_bMorePowerups = 0;
}

TEST_F(CPlayStateTest, SaveThatFails_BoxAndTheGameGoesOn) {
  ASSERT_NE(Enter(GAME_MODE_SCENIC), nullptr);
  ASSERT_TRUE(ReachPhase(PHASE_PLAYING));
  // Yes to the save box: the save is sent at once; the disk fills up, so its box opens over play.
  SetSavedGameWriteBudgetForTesting(0);
  g_nMessageBoxAnswer = ID_YES;
  Command(ID_MSGBOXCLOSED, ID_REPLY_SAVE);
  // Put back ahead of the first ASSERT, which leaves the test when it fails and would keep the
  // budget at 0 for later tests.
  SetSavedGameWriteBudgetForTesting(-1);
  ASSERT_NE(g_StateMgr.m_pCovered, nullptr);
  EXPECT_EQ(g_StateMgr.m_pCovered->m_nId, STATE_PLAY);
  EXPECT_EQ(g_StateMgr.m_pCurrent->m_nId, STATE_MESSAGEBOX);
  // Play() gives null while the box is on top, so the box has to go before the next line uses the
  // play screen.
  g_StateMgr.PopState();
  // Saving outside play: the can't-save box.
  Play()->m_nPhase = PHASE_LEVELEND;
  Command(ID_SAVEGAME, 0);
  EXPECT_EQ(g_StateMgr.m_pCurrent->m_nId, STATE_MESSAGEBOX);
  g_StateMgr.PopState();
  EXPECT_EQ(g_StateMgr.m_pCurrent->m_nId, STATE_PLAY);
}

TEST_F(CPlayStateTest, AfterScoreEntry_NothingMovesAndScoresFollow) {
  ASSERT_NE(Enter(GAME_MODE_COURIER), nullptr);
  ASSERT_TRUE(ReachPhase(PHASE_PLAYING));
  // Called directly in place of a score-name dialog that closes, which spares the test a whole
  // game over.
  Play()->OnUncovered(STATE_SCORENAME);
  EXPECT_EQ(Play()->m_nPhase, PHASE_FINISHED);
  const DWORD dwTime = g_dwGameTime;
  // Were Update still at work, the score display would start moving from 0 towards this value.
  g_nScore = 5;
  Play()->Update();
  EXPECT_EQ(Play()->m_ScoreDisplay.m_nValue, 0) << "Update does nothing";
  // Keys and clicks are still reported as handled, though nothing may come of them: Escape must
  // not post ID_MENU.
  EXPECT_TRUE(Play()->OnKeyDown(VK_ESCAPE, 0));
  EXPECT_TRUE(Play()->OnRButtonDown(0, 10, 10));
  EXPECT_TRUE(Play()->OnCommand(0, ID_HELP, 0));
  EXPECT_EQ(g_StateMgr.m_pCovered, nullptr) << "help opens nothing";
  MSG msg;
  bool bMenu = false, bScores = false;
  // The messages are taken off the queue but not dispatched, so the request for the scores is seen
  // without the screen being changed.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    if (msg.message == WM_COMMAND) {
      bMenu |= LOWORD(msg.wParam) == ID_MENU;
      bScores |= LOWORD(msg.wParam) == ID_SHOWSCORES;
    }
  EXPECT_FALSE(bMenu);
  EXPECT_TRUE(bScores);
  EXPECT_EQ(g_dwGameTime, dwTime);
}

// The door the play screen makes opens 1000 ms after a level end; a right click over a filled car
// cell picks up no single, anywhere else it does.
TEST_F(CPlayStateTest, CargoDoorAtLevelEndAndRightClickOverACar) {
  ASSERT_NE(Enter(GAME_MODE_SCENIC), nullptr);
  CAniObject* pDoor = g_QorEngine.m_pSceneMgr->FindObjectById(CARGODOOR_OBJECT_ID);
  ASSERT_NE(pDoor, nullptr);
  ASSERT_TRUE(ReachPhase(PHASE_PLAYING));
  // The door must be open at this point, because the end of the test waits for it to shut and then
  // to open again.
  ASSERT_TRUE(PlayUntil([] { return g_TrainMgr.AnyTrainInState(TRAIN_LOADING) && g_bCargoDoorOpen; }));

  CGridCar* pCar = g_TrainMgr.m_aTrains[0].CurrentCar();
  ASSERT_NE(pCar, nullptr);
  pCar->m_Grid.Set(0, 0, PIECE_BLOCKER);
  int x = -1, y = -1;
  // Looks for a pixel that the car itself reports as the blocker, so the test needs no knowledge
  // of the car's drawing position. x stays -1 until a hit and so ends both loops.
  for (int sy = 0; sy < 454 && x < 0; ++sy)
    for (int sx = 0; sx < 800 && x < 0; ++sx)
      if (pCar->CellAtScreen(sx, sy) == DWORD(PIECE_BLOCKER)) x = sx, y = sy;
  ASSERT_GE(x, 0);
  const int nWaiting = PlayBeltsSinglesWaiting();
  // The click is reported as handled even though it picks up nothing; the unchanged belt count
  // shows that.
  EXPECT_TRUE(Play()->OnRButtonDown(0, x, y));
  EXPECT_FALSE(g_bPieceHeld);
  EXPECT_EQ(PlayBeltsSinglesWaiting(), nWaiting);
  // The mouse globals are set to the same point as the click, so the held piece and the handler
  // agree on where the mouse is.
  g_nMouseX = 700, g_nMouseY = 300;
  EXPECT_TRUE(Play()->OnRButtonDown(0, 700, 300));
  EXPECT_TRUE(g_bPieceHeld);
  EXPECT_EQ(CountObjectsByIdAndState(PLAY_PIECE_ID, PIECE_STATE_HELD), 1);
  // The single in hand has left its belt: the next one takes the front place, not one beside the hand.
  EXPECT_EQ(PlayBeltsSinglesWaiting(), nWaiting - 1);
  // The belt's entries are instance numbers of scene objects, with the front place at index 0.
  // After the pick-up that entry is the single which was second before.
  CAniObject* pNext = g_QorEngine.m_pSceneMgr->FindObjectByInstance(g_SinglesBelt.m_adwEntries[0]);
  ASSERT_NE(pNext, nullptr);
  EXPECT_TRUE(PlayUntil([&] { return pNext->m_nX == SINGLES_BELT_FRONT_X; }, 300));
  // The result is not used: 60 more frames run just to show that the single stays at the front
  // once it is there.
  PlayUntil([] { return false; }, 60);
  EXPECT_EQ(pNext->m_nX, SINGLES_BELT_FRONT_X);

  // Shut by a single thrown in, the door would wait 1200 ms; the level end opens it after 1000.
  DiscardPiece(true);
  ASSERT_TRUE(PlayUntil([&] { return pDoor->GetLogic()->m_dwState == CARGODOOR_STATE_IDLE && !g_bCargoDoorOpen; }));
  // Timed from the shut door. At 16 ms a frame the first moment past the delay is 63 * 16 = 1008
  // ms, and the upper bound of 1100 rules out the 1200 ms opening.
  const DWORD dwEnd = g_dwGameTime;
  Command(ID_SETPHASE, PHASE_LEVELEND);
  ASSERT_TRUE(PlayUntil([&] { return pDoor->m_nY != CARGODOOR_SHUT_Y; }));
  EXPECT_GE(g_dwGameTime - dwEnd, 1000u);
  EXPECT_LT(g_dwGameTime - dwEnd, 1100u);
}

}  // namespace

namespace {

// Cells of the car that are not empty.
int FilledCells(const CGridCar* pCar) {
  // Any value but 0 counts, whichever kind of cell it marks.
  int n = 0;
  for (int r = 0; r < pCar->Rows(); ++r)
    for (int c = 0; c < pCar->Columns(); ++c) n += pCar->m_Grid.Get(c, r) != 0 ? 1 : 0;
  return n;
}

TEST_F(CPlayStateTest, LevelStart_LoadsTheFiveTracksAndDeveloperKeysWorkOnTheCarUnderTheMouse) {
  ASSERT_NE(Enter(GAME_MODE_SCENIC), nullptr);
  ASSERT_TRUE(ReachPhase(PHASE_PLAYING));
  for (int n = 1; n <= 5; ++n) {
    // The track number becomes one digit character, so n = 3 gives MUSIC_PLAY3. This way of
    // building the name works up to 9.
    const CString sName = CString("MUSIC_PLAY") + CString(char('0' + n));
    CSoundEntry* pEntry = nullptr;
    EXPECT_TRUE(g_QorEngine.m_pSoundSetMgr->Lookup(sName, pEntry)) << n;
  }
  CTrain* pTrain = &g_TrainMgr.m_aTrains[0];
  // There is no current car until the train reaches its loading point, and the pointer is used
  // right below.
  ASSERT_TRUE(PlayUntil([&] { return pTrain->CurrentCar() != nullptr; })) << "the train reaches its loading point";
  CGridCar* pCar = pTrain->CurrentCar();
  // The developer keys act on the car under the mouse, so the mouse is put on the train's own
  // position.
  g_nMouseX = pTrain->m_nX;
  g_nMouseY = pTrain->m_nY;
  g_bDebugMode = 0;
  // Emptied first, so whatever is counted afterwards can only have come from the key.
  pCar->m_Grid.Fill(0);
  Play()->OnKeyDown(VK_F9, 0);
  EXPECT_EQ(FilledCells(pCar), 0) << "developer mode only";

  g_bDebugMode = 1;
  Play()->OnKeyDown(VK_F9, 0);
  // The layout is random, so its exact size is not checked, only that it is not empty and that its
  // cells come in fours, one for each quarter.
  const int nRandom = FilledCells(pCar);
  EXPECT_GT(nRandom, 0);
  EXPECT_EQ(nRandom % 4, 0) << "mirrored into the four quarters";
  Play()->OnKeyDown(VK_F7, 0);
  Play()->OnKeyDown(VK_F8, 0);
  EXPECT_EQ(Play()->m_nLayoutCounter, 1);
  // Far beyond any layout number, to show that a failed load leaves the counter where it was
  // instead of stepping or resetting it.
  Play()->m_nLayoutCounter = 100000;
  Play()->OnKeyDown(VK_F8, 0);
  EXPECT_EQ(Play()->m_nLayoutCounter, 100000) << "no such layout: the counter stays";
  Play()->OnKeyDown(VK_F11, 0);
  // Switched off again, because the flag is global and would leave the developer keys active in
  // later tests.
  g_bDebugMode = 0;
}

}  // namespace
