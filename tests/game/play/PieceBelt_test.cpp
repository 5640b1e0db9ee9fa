/*
 * Runs the two piece belts, the trains and the scene's piece logics together, frame by frame, and
 * checks a piece's way from the belt into the hand and into a car. The fixture prepares one empty
 * loading car and replaces the play screen with a recorder that keeps the points it is sent. Tests
 * set the global mouse and key state, call Step, and look at belt entries, logic states and the
 * car's grid. Belts hold instance numbers rather than pointers, so objects are looked up in the
 * scene each time. Countdown, scoring and save records are also checked directly, without playing
 * through frames.
 */
#include "play/PieceBelt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "YardTestSupport.h"
#include "image/ImageFrame.h"
#include "play/GameLogics.h"
#include "play/GridCar.h"
#include "play/Piece.h"
#include "play/Train.h"
#include "play/TrainMgr.h"
#include "scene/AniObject.h"
#include "scene/SaveBytes.h"
#include "shell/CommandIds.h"
#include "shell/GameStateMgr.h"
#include "shell/GameUtil.h"

namespace {

using yardtest::CYardTest;

// What the play screen was sent while the piece logic ran.
std::vector<int> s_Scores;
// Called from inside the ID_ADDSCORE command, which lets a test look at the state in the middle of
// a placement. Empty when a test does not need it.
std::function<void()> s_OnScore;

// Stands in for the play screen: it takes ID_ADDSCORE, whose lParam holds the points, and reports
// other commands as not handled.
class CRecorderState : public yardtest::CQuietState {
public:
  bool OnCommand(int, int nId, LPARAM lParam) override {
    if (nId != ID_ADDSCORE) return false;
    s_Scores.push_back(int(lParam));
    if (s_OnScore) s_OnScore();
    return true;
  }
};
CState* NewRecorderState() { return new CRecorderState(); }

// A north-bound train with its first car (6 x 12, centred at (400, 210)) loading, both belts
// empty, and the play screen in its playing phase.
class CBeltTest : public CYardTest {
protected:
  void SetUp() override {
    CYardTest::SetUp();
    // The creator has to be swapped before ChangeState, which would otherwise make the real play
    // screen. The old one is kept for TearDown.
    m_pfnSavedPlay = SetStateCreator(STATE_PLAY, NewRecorderState);
    ASSERT_TRUE(g_StateMgr.ChangeState(STATE_PLAY, 0, 0, 0));
    s_Scores.clear();
    s_OnScore = nullptr;
    g_LevelParams.m_nCarsPerTrain = 2;
    ASSERT_TRUE(g_TrainMgr.Build(1, TERRAIN_SNOW));
    m_pTrain = &g_TrainMgr.m_aTrains[0];
    m_pTrain->m_nY = -150;
    m_pTrain->m_nCurrent = 1;
    m_pTrain->m_nState = TRAIN_LOADING;
    m_pCar = m_pTrain->CurrentCar();
    ASSERT_NE(m_pCar, nullptr);
    m_pCar->ClearPieces();
    // Expected fills and packed rows are counted from an empty car, so the grid is zeroed as well
    // as the piece list.
    m_pCar->m_Grid.Fill(0);
    g_MainBelt.Init(false);
    g_SinglesBelt.Init(true);
    // Far longer than a test runs: even the 3000 frames of SettleBelt at 16 ms take 48000 ms. The
    // main belt therefore adds no pieces of its own while the tests step.
    g_MainBelt.m_dwCountdown = 1000000;
    g_nBeltGap = 10;
    g_bPieceHeld = g_bCargoDoorOpen = g_bBeltWarning = 0;
    g_GameMgr.m_dwFps = 0;
    g_nScore = g_nPiecesPlaced = g_nSinglesPlaced = g_nRotations = 0;
    g_nBestPlacement = 25;
    ClearInput();
  }
  void TearDown() override {
    // The handler may hold references to local variables of the test that has just ended, so it is
    // dropped before anything else runs.
    s_OnScore = nullptr;
    // The scene's objects go first and the belts are then emptied, so that no entry is left naming
    // a freed object.
    g_QorEngine.m_pSceneMgr->FreeAll();
    g_MainBelt.Init(false);
    g_SinglesBelt.Init(true);
    g_bPieceHeld = 0;
    SetStateCreator(STATE_PLAY, m_pfnSavedPlay);
    CYardTest::TearDown();
  }
  static void ClearInput() { g_bLeftButtonDown = g_bRightButtonDown = g_bKeyDown = g_bRotateRequest = 0; }
  // One frame in the play screen's order: belts, trains, the scene's logics; input lasts a frame.
  void Step(DWORD dwMs = 16) {
    // Belts run before the scene, so the pieces' logics find this frame's speed and step. Input is
    // cleared last, which makes a click set by a test last exactly one Step.
    g_dwFrameDelta = dwMs;
    g_dwGameTime += dwMs;
    g_MainBelt.Update();
    g_SinglesBelt.Update();
    g_TrainMgr.Tick();
    g_QorEngine.m_pSceneMgr->Update(1);
    ClearInput();
  }
  // Gives null for an index past the belt's count, and also when the scene no longer has the
  // object.
  CAniObject* Object(const CPieceBelt& belt, int n) {
    return n < belt.m_nCount ? g_QorEngine.m_pSceneMgr->FindObjectByInstance(belt.m_adwEntries[n]) : nullptr;
  }
  // The x of the frame's hot spot, which the slot checks use as the distance from a piece's
  // position to its edge; 0 while the object has no frame.
  static int HotX(CAniObject* pObject) { return pObject->GetFrame() ? pObject->GetFrame()->m_nHotX : 0; }
  // Frames until every piece of the belt rests at its slot.
  bool SettleBelt(const CPieceBelt& belt) {
    for (int i = 0; i < 3000; ++i) {
      Step();
      // An empty belt never counts as settled, so waiting on one runs through all the frames and
      // gives false.
      bool bAll = belt.m_nCount > 0;
      for (int n = 0; n < belt.m_nCount; ++n) {
        CAniObject* p = Object(belt, n);
        const int nSlot = belt.m_bSingles ? SinglesSlotX(p) : BeltSlotX(p);
        if (p == nullptr || p->GetLogic()->m_dwState != PIECE_STATE_RIDING || p->m_nX != nSlot) bAll = false;
      }
      if (bAll) return true;
    }
    return false;
  }
  // A single from the singles belt, picked up and in hand.
  CAniObject* HoldSingle() {
    if (!g_SinglesBelt.AddPiece() || !SettleBelt(g_SinglesBelt)) return nullptr;
    CAniObject* pObject = Object(g_SinglesBelt, 0);
    g_nMouseX = pObject->m_nX;
    g_nMouseY = pObject->m_nY;
    g_bLeftButtonDown = 1;
    // Picking up takes two frames: the click moves the piece to PICKED, and the next frame, with
    // the button already cleared, to HELD.
    Step();
    Step();
    return pObject->GetLogic()->m_dwState == PIECE_STATE_HELD ? pObject : nullptr;
  }
  // Fills every cell of the current car's row with a blocker but those of the columns given.
  void FillRowExcept(int nRow, int nFirstFree, int nLastFree) {
    // The free columns include both ends: 2 and 3 leave two cells open, and 3 and 3 leave one.
    // Cells in the free range are not touched, so a piece already lying there stays.
    for (int c = 0; c < m_pCar->Columns(); ++c)
      if (c < nFirstFree || c > nLastFree) m_pCar->m_Grid.Set(c, nRow, PIECE_BLOCKER);
  }

  CTrain* m_pTrain = nullptr;
  CGridCar* m_pCar = nullptr;
  PFNNEWGAMESTATE m_pfnSavedPlay = nullptr;
};

// Between one and eight pieces the wait grows evenly from 2500 to 7500 ms, truncated: three pieces
// give 2500 + 5000 x 2 / 7 = 3928. It is level outside that range, and the bonus round has a fixed
// 2200 whatever the count.
TEST(BeltRulesTest, CountdownAfterAdd_ByPiecesOnTheBelt) {
  struct {
    int nCount;
    bool bBonus;
    DWORD dwCountdown;
  } const cases[] = {
      {0, false, 2500}, {1, false, 2500}, {2, false, 3214}, {3, false, 3928},  {4, false, 4642}, {5, false, 5357},
      {6, false, 6071}, {7, false, 6785}, {8, false, 7500}, {20, false, 7500}, {1, true, 2200},  {20, true, 2200},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CPieceBelt::CountdownAfterAdd(c.nCount, c.bBonus), c.dwCountdown) << c.nCount << " " << c.bBonus;
}

// The result is points x rows x multiplier, with no rows counted as one: 100 x 2 x 3 = 600, while
// 50 with no row and x2 still gives 100.
TEST(BeltRulesTest, PlacementPoints_RowsAndMultipliers) {
  struct {
    int nPoints, nRows, nMultiplier, nResult;
  } const cases[] = {{25, 0, 1, 25}, {100, 2, 1, 200}, {100, 2, 3, 600}, {125, 1, 4, 500}, {50, 0, 2, 100}, {75, 3, 1, 225}};
  for (const auto& c : cases) EXPECT_EQ(PlacementPoints(c.nPoints, c.nRows, c.nMultiplier), c.nResult);
}

// The speed is 0.06 px/ms, or a third of it on the main belt while no train loads, and the step is
// speed x delta in whole pixels: 0.06 x 30 = 1.8 gives 2. At 60 frames a second the same product
// gives 1. The main belt's countdown slows down likewise, losing 30 / 3 = 10 of 1000. When it runs
// out it is set again from the new count, even if twenty pieces already lie there and none is
// added. The singles belt leaves its countdown alone.
TEST_F(CBeltTest, Update_PaceAndCountdown) {
  struct {
    const char* pszCase;
    bool bSingles;
    int nPhase;
    bool bLoading, bBonus, bStopped;
    DWORD dwFps;
    int nPiecesBefore;
    DWORD dwCountdown, dwDelta;
    float fSpeed;
    int nStep;
    DWORD dwCountdownAfter;
    int nPiecesAfter;
  } const cases[] = {
      {"no train loading: a third", false, 4, false, false, false, 0, 0, 1000, 30, 0.02f, 1, 990, 0},
      {"a train loading", false, 4, true, false, false, 0, 0, 1000, 30, 0.06f, 2, 970, 0},
      {"fast frames: one pixel", false, 4, true, false, false, 60, 0, 1000, 30, 0.06f, 1, 970, 0},
      {"slow belt, fast frames", false, 4, false, false, false, 60, 0, 1000, 60, 0.02f, 1, 980, 0},
      {"countdown out: a piece", false, 4, true, false, false, 0, 0, 10, 16, 0.06f, 1, 2500, 1},
      {"eighth piece", false, 4, true, false, false, 0, 7, 10, 16, 0.06f, 1, 7500, 8},
      {"twenty pieces: none more", false, 4, true, false, false, 0, 20, 10, 16, 0.06f, 1, 7500, 20},
      {"bonus round", false, 4, true, true, false, 0, 3, 10, 16, 0.06f, 1, 2200, 4},
      {"singles: always fast", true, 4, false, false, false, 0, 0, 1000, 30, 0.06f, 2, 1000, 0},
      {"not playing", false, 3, true, false, false, 0, 0, 10, 16, 0.0f, 0, 10, 0},
      {"stopped", false, 4, true, false, true, 0, 0, 10, 16, 0.0f, 0, 10, 0},
  };
  for (const auto& c : cases) {
    CPieceBelt& belt = c.bSingles ? g_SinglesBelt : g_MainBelt;
    belt.Init(c.bSingles);
    for (int i = 0; i < c.nPiecesBefore; ++i) ASSERT_TRUE(belt.AddPiece());
    // Written after the pieces are added, so that the case's own value stands whatever AddPiece
    // does to the countdown.
    belt.m_dwCountdown = c.dwCountdown;
    belt.m_bStopped = c.bStopped;
    g_nPlayPhase = c.nPhase;
    g_LevelParams.m_nBonusRound = c.bBonus;
    g_GameMgr.m_dwFps = c.dwFps;
    m_pTrain->m_nState = c.bLoading ? TRAIN_LOADING : TRAIN_ARRIVING;
    g_dwFrameDelta = c.dwDelta;
    belt.Update();
    EXPECT_FLOAT_EQ(belt.m_fSpeed, c.fSpeed) << c.pszCase;
    EXPECT_EQ(belt.m_nStep, c.nStep) << c.pszCase;
    EXPECT_EQ(belt.m_dwCountdown, c.dwCountdownAfter) << c.pszCase;
    EXPECT_EQ(belt.m_nCount, c.nPiecesAfter) << c.pszCase;
    // Clears this case's pieces out of the scene; the Init of the next round then drops the belt's
    // entries for them.
    g_QorEngine.m_pSceneMgr->FreeAll();
  }
  g_LevelParams.m_nBonusRound = 0;
}

// On the main belt, pieces line up to the right, edge to edge with g_nBeltGap between them: hot
// spots of 36 and 24 with a gap of 10 put the second piece 70 pixels after the first. The singles
// belt runs to the left with a fixed gap of 50, and its front piece rests at SINGLES_BELT_FRONT_X
// itself, with no hot spot added.
TEST_F(CBeltTest, Slots_PiecesRestAgainstTheOneBefore) {
  g_GameMgr.m_dwFps = 60;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(g_MainBelt.AddPiece());
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(g_SinglesBelt.AddPiece());
  ASSERT_TRUE(SettleBelt(g_MainBelt));
  ASSERT_TRUE(SettleBelt(g_SinglesBelt));
  CAniObject* a = Object(g_MainBelt, 0);
  CAniObject* b = Object(g_MainBelt, 1);
  CAniObject* c = Object(g_MainBelt, 2);
  EXPECT_EQ(a->m_nX, MAIN_BELT_FRONT_X + HotX(a));
  EXPECT_EQ(b->m_nX, a->m_nX + HotX(a) + g_nBeltGap + HotX(b));
  EXPECT_EQ(c->m_nX, b->m_nX + HotX(b) + g_nBeltGap + HotX(c));
  EXPECT_EQ(a->m_nY, 501);
  CAniObject* s1 = Object(g_SinglesBelt, 0);
  CAniObject* s2 = Object(g_SinglesBelt, 1);
  EXPECT_EQ(s1->m_nX, SINGLES_BELT_FRONT_X);
  EXPECT_EQ(s2->m_nX, s1->m_nX - HotX(s1) - 50 - HotX(s2));
  EXPECT_EQ(s1->m_nY, 514);
  // The front piece taken away, the next one moves up to the front slot.
  g_nMouseX = a->m_nX;
  g_nMouseY = a->m_nY;
  g_bLeftButtonDown = 1;
  Step();
  EXPECT_EQ(a->GetLogic()->m_dwState, PIECE_STATE_PICKED);
  // The belt gives up its entry in the same frame as the click, while the object lives on in the
  // hand. Later pieces are measured from the entry before them, so b now becomes the front piece.
  EXPECT_EQ(g_MainBelt.m_nCount, 2);
  EXPECT_TRUE(g_bPieceHeld);
  ASSERT_TRUE(SettleBelt(g_MainBelt));
  EXPECT_EQ(b->m_nX, MAIN_BELT_FRONT_X + HotX(b));
}

// The cells of the current car are prepared so that the piece placed where the case says packs
// the rows it names; the scoring reads the fill under the mouse.
TEST_F(CBeltTest, ScorePlacedPiece_PointsRowsAndFills) {
  // The score is the piece's base value (25 for the single, 100 for the square, 125 for the long
  // one) times the packed rows, at least one, times the multiplier: the long piece with one row
  // and x4 gives 500. A column fill at (412, 222) closes column 3, which completes the three
  // prepared rows and gives 25 x 3 = 75.
  struct {
    const char* pszCase;
    int nType, x, y;
    std::vector<int> rowsFull;  // rows that are full but for the piece's cells (columns 2..5)
    std::vector<int> rowsButColumn3;
    int nMultiplier, nFill;
    int nPoints, nSoundRows;
  } const cases[] = {
      {"single, no row", PIECE_SINGLE, 412, 222, {}, {}, 1, PIECE_FILL_NONE, 25, 0},
      {"square packs two rows", PIECE_SQUARE, 400, 210, {5, 6}, {}, 1, PIECE_FILL_NONE, 200, 2},
      {"square, two rows, x3", PIECE_SQUARE, 400, 210, {5, 6}, {}, 3, PIECE_FILL_NONE, 600, 2},
      {"long, one row, x4", PIECE_LONG, 430, 100, {1}, {}, 4, PIECE_FILL_NONE, 500, 1},
      {"row fill packs its own row", PIECE_SINGLE, 412, 222, {}, {6}, 1, PIECE_FILL_ROW, 25, 1},
      {"row fill of an empty row", PIECE_SINGLE, 412, 222, {}, {}, 1, PIECE_FILL_ROW, 25, 1},
      {"column fill completes rows", PIECE_SINGLE, 412, 222, {}, {0, 1, 2}, 1, PIECE_FILL_COLUMN, 75, 3},
      {"row fill outside the grid rows", PIECE_SINGLE, 412, 222, {}, {}, 1, PIECE_FILL_ROW, 25, 1},
  };
  for (const auto& c : cases) {
    m_pCar->ClearPieces();
    m_pCar->m_Grid.Fill(0);
    // Reset by hand, so that a row packed in one case starts as not packed in the next.
    for (int & r : m_pCar->m_anPacked) r = 0;
    CPiece* pPiece = CreatePiece(c.nType);
    // Placed before the rows are filled, because the gap to leave depends on the column the piece
    // ended up in and on its width. From here on the car holds the piece.
    ASSERT_TRUE(m_pTrain->PlacePiece(pPiece, c.x, c.y, true)) << c.pszCase;
    for (int r : c.rowsFull) FillRowExcept(r, int(pPiece->m_dwColumn), int(pPiece->m_dwColumn) + pPiece->GetShape()->m_nWidth - 1);
    for (int r : c.rowsButColumn3) FillRowExcept(r, 3, 3);
    // No case expects -1, so a call that left the value unwritten would show up.
    int nSoundRows = -1;
    const int nPoints = ScorePlacedPiece(m_pTrain, pPiece, c.x, c.y, c.nMultiplier, c.nFill, &nSoundRows);
    EXPECT_EQ(nPoints, c.nPoints) << c.pszCase;
    EXPECT_EQ(nSoundRows, c.nSoundRows) << c.pszCase;
  }
  // A fill where the mouse is off the grid's rows fills nothing.
  m_pCar->ClearPieces();
  m_pCar->m_Grid.Fill(0);
  CPiece* pPiece = CreatePiece(PIECE_SINGLE);
  ASSERT_TRUE(m_pTrain->PlacePiece(pPiece, 412, 222, true));
  // y = 500 lies below the car's rows. The last argument may be null when the caller does not want
  // the row count.
  ScorePlacedPiece(m_pTrain, pPiece, 412, 500, 1, PIECE_FILL_ROW, nullptr);
  // Of the 72 cells just the single's own is taken, which shows that the fill wrote nothing.
  EXPECT_EQ(m_pCar->m_Grid.CountValue(0), 6 * 12 - 1);
}

TEST_F(CBeltTest, HeldPiece_PlacedScoresAtOnceAndTheCarOwnsIt) {
  CAniObject* pObject = HoldSingle();
  ASSERT_NE(pObject, nullptr);
  CPiece* pPiece = GetObjectPiece(pObject);
  ASSERT_NE(pPiece, nullptr);
  // Kept as a number because the object is freed before the last checks, when its pointer may no
  // longer be used.
  const DWORD dwInstance = pObject->GetInstance();
  EXPECT_EQ(g_SinglesBelt.m_nCount, 0);
  // While the points are being handled, the hand-over is complete and the handler may make
  // pieces of its own.
  bool bSeen = false;
  s_OnScore = [&] {
    bSeen = true;
    EXPECT_EQ(GetObjectPiece(pObject), nullptr);
    // The object is only marked at this point and still exists, which is why the handler may read
    // it. The scene drops it in the following Step.
    EXPECT_TRUE(pObject->m_dwFlags & QOR_OBJ_REMOVE);
    EXPECT_EQ(m_pCar->m_nPieceCount, 1);
    EXPECT_EQ(m_pCar->m_apPieces[0], pPiece);
    EXPECT_FALSE(g_bPieceHeld);
    // Adds to the belt the piece came from while the piece logic is still running. The count of 1
    // after the Step shows that the new entry survives the rest of that frame.
    EXPECT_TRUE(g_SinglesBelt.AddPiece());
  };
  // This point lies in column 3, row 6 of the car, the cell read from the grid at the end.
  g_nMouseX = 412;
  g_nMouseY = 222;
  g_bLeftButtonDown = 1;
  Step();
  // Without this check the expectations inside the handler would pass unnoticed if it were never
  // called.
  EXPECT_TRUE(bSeen);
  ASSERT_EQ(s_Scores.size(), 1u);
  EXPECT_EQ(s_Scores[0], 25);
  EXPECT_EQ(g_nSinglesPlaced, 1);
  EXPECT_EQ(g_nPiecesPlaced, 0);
  EXPECT_EQ(g_SinglesBelt.m_nCount, 1);
  // The object is gone; the piece lives on in the car.
  Step();
  EXPECT_EQ(g_QorEngine.m_pSceneMgr->FindObjectByInstance(dwInstance), nullptr);
  EXPECT_EQ(m_pCar->m_apPieces[0]->m_dwType, DWORD(PIECE_SINGLE));
  EXPECT_EQ(m_pCar->m_Grid.Get(3, 6), DWORD(PIECE_SINGLE));
}

TEST_F(CBeltTest, HeldPiece_TurnsBadClicksAndLeavesWithTheLevel) {
  g_nBestPlacement = 25;
  ASSERT_TRUE(g_MainBelt.AddPiece());
  ASSERT_TRUE(SettleBelt(g_MainBelt));
  CAniObject* pObject = Object(g_MainBelt, 0);
  g_nMouseX = pObject->m_nX;
  g_nMouseY = pObject->m_nY;
  g_bLeftButtonDown = 1;
  Step();
  Step();
  ASSERT_EQ(pObject->GetLogic()->m_dwState, PIECE_STATE_HELD);
  CPiece* pPiece = GetObjectPiece(pObject);
  const DWORD dwRotation = pPiece->m_dwRotation;
  // The belt's piece type is not fixed here, but four turns lead back to the starting rotation in
  // any case, while the counter still records each of them.
  for (int i = 0; i < 4; ++i) {
    g_bRotateRequest = 1;
    Step();
  }
  EXPECT_EQ(pPiece->m_dwRotation, dwRotation);
  EXPECT_EQ(g_nRotations, 4);
  // A click where it cannot go keeps it in hand.
  g_nMouseX = 700;
  g_nMouseY = 560;
  g_bLeftButtonDown = 1;
  Step();
  EXPECT_EQ(pObject->GetLogic()->m_dwState, PIECE_STATE_HELD);
  EXPECT_EQ(pObject->m_nX, 700);
  EXPECT_TRUE(s_Scores.empty());
  const DWORD dwInstance = pObject->GetInstance();
  // Once the phase is no longer 4, a single frame lets go of the piece: the held flag is cleared
  // and the object is out of the scene.
  g_nPlayPhase = 8;
  Step();
  EXPECT_FALSE(g_bPieceHeld);
  EXPECT_EQ(g_QorEngine.m_pSceneMgr->FindObjectByInstance(dwInstance), nullptr);
}

TEST_F(CBeltTest, Explode_RidingPiecesBurstIntoCells) {
  ASSERT_TRUE(g_MainBelt.AddPiece());
  ASSERT_TRUE(g_MainBelt.AddPiece());
  ASSERT_TRUE(SettleBelt(g_MainBelt));
  CAniObject* pFirst = Object(g_MainBelt, 0);
  // Counted while the piece still exists, for the comparison after the burst.
  const int nCells = GetObjectPiece(pFirst)->GetShape()->CountFilled();
  // The last argument limits the burst to one piece, so the second one goes on riding.
  g_MainBelt.Explode(g_dwGameTime, 250, 1);
  EXPECT_EQ(pFirst->GetLogic()->m_dwState, PIECE_STATE_EXPLODING);
  EXPECT_EQ(Object(g_MainBelt, 1)->GetLogic()->m_dwState, PIECE_STATE_RIDING);
  // Taken after Explode, which has so far changed just the state; the cells are made by the logic
  // in the next frame. The burst object is still counted in that frame, otherwise the sum would be
  // one lower.
  const int nBefore = g_QorEngine.m_pSceneMgr->GetObjectCount();
  Step();
  // Its cells appear and the piece object leaves the scene and the belt.
  EXPECT_EQ(g_QorEngine.m_pSceneMgr->GetObjectCount(), nBefore + nCells);
  Step();
  EXPECT_EQ(g_MainBelt.m_nCount, 1);
}

TEST_F(CBeltTest, SaveLoad_RoundTripAndDamagedRecords) {
  // A fresh main belt.
  BYTE abFresh[BELT_SAVE_HEADER_SIZE];
  ASSERT_EQ(g_MainBelt.Save(abFresh), abFresh + BELT_SAVE_HEADER_SIZE);
  // Twelve words make up the 48-byte header. Word 2 is the countdown given in SetUp, and
  // 0x3D75C28F is the bit pattern of 0.06f, the full belt speed.
  const DWORD adwFresh[12] = {0, 0, 1000000, 0, 0, 0, 0, 100, 0x3D75C28F, 0x3D75C28F, 0, 0};
  for (int i = 0; i < 12; ++i) {
    DWORD v;
    GetU32(abFresh + 4 * i, &v);
    EXPECT_EQ(v, adwFresh[i]) << "word " << i;
  }
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(g_SinglesBelt.AddPiece());
  ASSERT_TRUE(SettleBelt(g_SinglesBelt));
  std::vector<BYTE> saved(size_t(g_SinglesBelt.SaveSize()));
  ASSERT_EQ(saved.size(), size_t(BELT_SAVE_HEADER_SIZE + 2 * BELT_SAVE_ENTRY_SIZE));
  ASSERT_EQ(g_SinglesBelt.Save(saved.data()), saved.data() + saved.size());

  // Both the scene and the belt are emptied, so that Load has to make the objects again and cannot
  // find the old ones.
  g_QorEngine.m_pSceneMgr->FreeAll();
  g_SinglesBelt.Init(true);
  const BYTE* pEnd = saved.data() + saved.size();
  // Load returns the position after the last byte it read, here the end of the buffer, and null
  // when it refuses a record.
  ASSERT_EQ(g_SinglesBelt.Load(saved.data(), pEnd), pEnd);
  ASSERT_EQ(g_SinglesBelt.m_nCount, 2);
  std::vector<BYTE> again(saved.size());
  g_SinglesBelt.Save(again.data());
  // Saving the loaded belt must give the same bytes, which covers fields that are not checked one
  // by one.
  EXPECT_EQ(again, saved);
  CAniObject* pFirst = Object(g_SinglesBelt, 0);
  ASSERT_NE(GetObjectPiece(pFirst), nullptr);
  EXPECT_EQ(GetObjectPiece(pFirst)->m_dwType, DWORD(PIECE_SINGLE));
  EXPECT_EQ(pFirst->m_nX, SINGLES_BELT_FRONT_X);
  EXPECT_EQ(pFirst->GetLogic()->m_dwState, PIECE_STATE_RIDING);

  // Damaged records: the belt and the scene stay as they are.
  const float fNan = std::nanf("");
  DWORD dwNan;
  std::memcpy(&dwNan, &fNan, 4);
  // Offsets below 48 lie in the header: flag at 0, count at 4, step at 16, speed at 40. From 48 on
  // comes the first piece, with type at +0, rotation at +4, x at +8, state at +20 and power-up at
  // +32. The count of 3 is within the limit but the bytes hold two pieces. 0x40000000 is 2.0f, and
  // a NaN fails every ordered comparison, so a plain "too large" test would let it through.
  struct {
    const char* pszCase;
    int nOffset;  // -1: the record cut short by the value's bytes
    DWORD dwValue;
  } const cases[] = {
      {"the other belt's flag", 0, 0},          {"count above 50", 4, 51},
      {"count past the end", 4, 3},            {"speed not a number", 40, dwNan},
      {"type 0", 48, 0},                        {"type 23", 48, 23},
      {"power-up 16", 48 + 32, 16},             {"state 0", 48 + 20, 0},
      {"rotation 4", 48 + 4, 4},
      {"state of a freed piece", 48 + 20, 29},  {"cut short", -1, 40},
      {"a negative step", 16, 0x80000001},      {"a speed past any frame", 40, 0x40000000},
      {"a piece far off the screen", 48 + 8, 0x7FFFFFF0},
  };
  const int nObjects = g_QorEngine.m_pSceneMgr->GetObjectCount();
  for (const auto& c : cases) {
    // Each case damages a fresh copy, so that one fault is tested at a time. The unchanged counts
    // below show that a record is refused without leaving half of its pieces behind.
    std::vector<BYTE> bad = saved;
    size_t nSize = bad.size();
    if (c.nOffset < 0)
      nSize -= c.dwValue;
    else
      PutU32(bad.data() + c.nOffset, c.dwValue);
    EXPECT_EQ(g_SinglesBelt.Load(bad.data(), bad.data() + nSize), nullptr) << c.pszCase;
    EXPECT_EQ(g_SinglesBelt.m_nCount, 2) << c.pszCase;
    EXPECT_EQ(g_QorEngine.m_pSceneMgr->GetObjectCount(), nObjects) << c.pszCase;
  }
}

}  // namespace
