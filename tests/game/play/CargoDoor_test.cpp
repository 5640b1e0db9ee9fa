// The cargo door on 16-ms frames, what a discard costs in each mode, the drop shadows under belt
// pieces and the held piece's saved record.
#include "play/CargoDoor.h"

#include <gtest/gtest.h>

#include <vector>

#include "YardTestSupport.h"
#include "image/ImageSet.h"
#include "play/GameLogics.h"
#include "play/GridCar.h"
#include "play/Piece.h"
#include "play/PieceBelt.h"
#include "play/Train.h"
#include "play/TrainMgr.h"
#include "scene/AniObject.h"
#include "scene/SaveBytes.h"
#include "shell/GameStateMgr.h"
#include "shell/GameUtil.h"
#include "shell/SingleMeter.h"

namespace {

using yardtest::CYardTest;

const DWORD kLShape = 9;

// A north-bound train with its first car loading at (400, 210), both belts empty, the play
// screen playing, and the door made as the play screen makes it.
class CDoorTest : public CYardTest {
protected:
  void SetUp() override {
    CYardTest::SetUp();
    m_pfnSavedPlay = SetStateCreator(STATE_PLAY, yardtest::NewQuietState);
    ASSERT_TRUE(g_StateMgr.ChangeState(STATE_PLAY, 0, 0, 0));
    g_LevelParams.m_nCarsPerTrain = 2;
    ASSERT_TRUE(g_TrainMgr.Build(1, TERRAIN_SNOW));
    m_pTrain = &g_TrainMgr.m_aTrains[0];
    m_pTrain->m_nY = -150;
    m_pTrain->m_nCurrent = 1;
    m_pTrain->m_nState = TRAIN_LOADING;
    m_pCar = m_pTrain->CurrentCar();
    ASSERT_NE(m_pCar, nullptr);
    m_pCar->ClearPieces();
    m_pCar->m_Grid.Fill(0);
    g_MainBelt.Init(false);
    g_SinglesBelt.Init(true);
    g_MainBelt.m_dwCountdown = 1000000;
    g_bPieceHeld = g_bCargoDoorOpen = 0;
    g_GameMgr.m_dwFps = 60;
    g_nDiscardPenalty = 5;
    ClearInput();
    m_pDoor = g_QorEngine.m_pSceneMgr->CreateObject(CARGODOOR_OBJECT_ID, 0, 0, 10, "CargoDoorLogic", 0);
    ASSERT_NE(m_pDoor, nullptr);
  }
  void TearDown() override {
    g_QorEngine.m_pSceneMgr->FreeAll();
    g_MainBelt.Init(false);
    g_SinglesBelt.Init(true);
    g_bPieceHeld = g_bCargoDoorOpen = 0;
    g_nGameMode = GAME_MODE_SCENIC;
    SetStateCreator(STATE_PLAY, m_pfnSavedPlay);
    CYardTest::TearDown();
  }
  static void ClearInput() { g_bLeftButtonDown = g_bRightButtonDown = g_bKeyDown = g_bRotateRequest = 0; }
  void Step() {
    g_dwFrameDelta = 16;
    g_dwGameTime += 16;
    g_MainBelt.Update();
    g_SinglesBelt.Update();
    g_TrainMgr.Tick();
    g_QorEngine.m_pSceneMgr->Update(1);
    ClearInput();
  }
  // Frames until the door's y leaves nFrom; the game-clock time of the first frame that moved it.
  DWORD StepUntilDoorLeaves(int nFrom) {
    for (int i = 0; i < 1000; ++i) {
      Step();
      if (m_pDoor->m_nY != nFrom) return g_dwGameTime;
    }
    return 0;
  }
  // Frames while the door moves toward nTo; the count of moving frames, with the open flag
  // checked on each.
  int CountMovingFrames(int nTo) {
    int n = 1;  // the frame that started it
    for (int i = 0; i < 100 && m_pDoor->m_nY != nTo; ++i) {
      EXPECT_FALSE(g_bCargoDoorOpen) << "a moving door takes no piece, at y " << m_pDoor->m_nY;
      Step();
      ++n;
    }
    return n;
  }
  CAniObject* Object(const CPieceBelt& belt, int n) {
    return n < belt.m_nCount ? g_QorEngine.m_pSceneMgr->FindObjectByInstance(belt.m_adwEntries[n]) : nullptr;
  }
  bool SettleBelt(const CPieceBelt& belt) {
    for (int i = 0; i < 3000; ++i) {
      Step();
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
  bool OpenDoorNow() {
    for (int i = 0; i < 1000 && !g_bCargoDoorOpen; ++i) Step();
    return g_bCargoDoorOpen != 0;
  }
  int ObjectsWithId(DWORD dwId) {
    int n = 0;
    for (POSITION pos = g_QorEngine.m_pSceneMgr->m_Objects.GetHeadPosition(); pos;) {
      auto* p = static_cast<CSceneObject*>(g_QorEngine.m_pSceneMgr->m_Objects.GetNext(pos));
      if (p->m_dwId == dwId && !(p->m_dwFlags & QOR_OBJ_REMOVE)) ++n;
    }
    return n;
  }

  CTrain* m_pTrain = nullptr;
  CGridCar* m_pCar = nullptr;
  CAniObject* m_pDoor = nullptr;
  PFNNEWGAMESTATE m_pfnSavedPlay = nullptr;
};

TEST_F(CDoorTest, Door_OpensShutsAndReopensOnTime) {
  Step();
  const DWORD dwFirst = g_dwGameTime;
  EXPECT_EQ(m_pDoor->m_nX, CARGODOOR_X);
  EXPECT_EQ(m_pDoor->m_nY, CARGODOOR_SHUT_Y);
  ASSERT_NE(m_pDoor->m_pImageSet, nullptr);
  EXPECT_EQ(m_pDoor->m_rcClip.top, 469);
  EXPECT_FALSE(g_bCargoDoorOpen);

  // 1500 ms after its first frame it starts to open: 34 frames of 2 pixels, and open only at the top.
  const DWORD dwOpening = StepUntilDoorLeaves(CARGODOOR_SHUT_Y);
  EXPECT_GE(dwOpening - dwFirst, 1500u);
  EXPECT_LE(dwOpening - dwFirst, 1500u + 3 * 16);
  EXPECT_EQ(CountMovingFrames(434), 34);
  Step();
  EXPECT_TRUE(g_bCargoDoorOpen);
  EXPECT_EQ(m_pDoor->m_nY, 434);

  // A placement while it stands open changes nothing; a level end's opening time leaves it open.
  OpenDoorSoon();
  SetDoorOpenAt(g_dwGameTime);
  for (int i = 0; i < 100; ++i) Step();
  EXPECT_TRUE(g_bCargoDoorOpen);

  // A discard shuts it a quarter second later; the flag drops as soon as it starts to move.
  const DWORD dwDiscard = g_dwGameTime;
  DiscardPiece(false);
  const DWORD dwClosing = StepUntilDoorLeaves(434);
  EXPECT_GE(dwClosing - dwDiscard, 250u);
  EXPECT_LE(dwClosing - dwDiscard, 250u + 3 * 16);
  EXPECT_EQ(CountMovingFrames(CARGODOOR_SHUT_Y), 34);
  const DWORD dwShut = g_dwGameTime;

  // Shut, it opens again 1200 ms later...
  const DWORD dwReopening = StepUntilDoorLeaves(CARGODOOR_SHUT_Y);
  EXPECT_GE(dwReopening - dwShut, 1200u);
  EXPECT_LE(dwReopening - dwShut, 1200u + 3 * 16);

  // ...or 500 ms after a placement made while it was shut.
  ASSERT_TRUE(OpenDoorNow());
  DiscardPiece(false);
  StepUntilDoorLeaves(434);
  CountMovingFrames(CARGODOOR_SHUT_Y);
  Step();
  const DWORD dwPlaced = g_dwGameTime;
  OpenDoorSoon();
  const DWORD dwSoon = StepUntilDoorLeaves(CARGODOOR_SHUT_Y);
  EXPECT_GE(dwSoon - dwPlaced, 500u);
  EXPECT_LE(dwSoon - dwPlaced, 500u + 3 * 16);
}

// Each case starts from a fresh level: penalty 5, three singles waiting, the meter part full.
TEST_F(CDoorTest, DiscardPiece_WhatItCostsInEachMode) {
  struct {
    const char* pszCase;
    int nMode;
    bool bBonus, bTimerRunning, bWasSingle;
    int nSinglesWaiting;
    DWORD dwTimerAdded;
    int nPenaltyAfter;
    int nSinglesAfter;
    bool bMeterEmptied;
  } const cases[] = {
      {"Courier, timer running", GAME_MODE_COURIER, false, true, false, 3, 5000, 10, 3, false},
      {"Courier, a single thrown", GAME_MODE_COURIER, false, true, true, 3, 5000, 10, 3, false},
      {"Courier, no timer yet: free", GAME_MODE_COURIER, false, false, false, 3, 0, 5, 3, false},
      {"Courier bonus round: free", GAME_MODE_COURIER, true, true, false, 3, 0, 5, 3, false},
      {"Scenic, a piece: the first single", GAME_MODE_SCENIC, false, true, false, 3, 0, 5, 2, true},
      {"Scenic, a single: nothing", GAME_MODE_SCENIC, false, true, true, 3, 0, 5, 3, false},
      {"Scenic, no single waiting", GAME_MODE_SCENIC, false, true, false, 0, 0, 5, 0, false},
      {"Scenic bonus round", GAME_MODE_SCENIC, true, true, false, 3, 0, 5, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszCase);
    for (DWORD dwId : {DWORD(PIECE_OBJECT_ID), DWORD(PIECE_SHADOW_OBJECT_ID), DWORD(CARGODOOR_OBJECT_ID)})
      KillObjectsById(dwId, true);
    g_SinglesBelt.Init(true);
    m_pDoor = g_QorEngine.m_pSceneMgr->CreateObject(CARGODOOR_OBJECT_ID, 0, 0, 10, "CargoDoorLogic", 0);
    g_nGameMode = c.nMode;
    g_LevelParams.m_nBonusRound = c.bBonus;
    g_nDiscardPenalty = 5;
    for (int i = 0; i < c.nSinglesWaiting; ++i) ASSERT_TRUE(g_SinglesBelt.AddPiece());
    Step();
    m_pCar->m_bTimerRunning = c.bTimerRunning;
    m_pCar->m_dwTimer = 1000;
    const DWORD dwFront = c.nSinglesWaiting > 0 ? g_SinglesBelt.m_adwEntries[0] : 0;
    g_SingleMeter.m_nValue = 900;
    g_SingleMeter.m_nTargetSegments = g_SingleMeter.m_nDrawnSegments = 12;
    g_SingleMeter.m_bDirty = 0;

    DiscardPiece(c.bWasSingle);
    EXPECT_EQ(m_pCar->m_dwTimer, 1000 + c.dwTimerAdded);
    EXPECT_EQ(g_nDiscardPenalty, c.nPenaltyAfter);
    EXPECT_EQ(g_SinglesBelt.m_nCount, c.nSinglesAfter);
    EXPECT_EQ(g_SingleMeter.m_nValue, c.bMeterEmptied ? 0 : 900);
    EXPECT_EQ(g_SingleMeter.m_nDrawnSegments, c.bMeterEmptied ? 0 : 12);
    EXPECT_EQ(g_SingleMeter.m_bDirty, c.bMeterEmptied ? 1 : 0);
    if (c.nSinglesAfter < c.nSinglesWaiting) {
      CAniObject* pFront = g_QorEngine.m_pSceneMgr->FindObjectByInstance(dwFront);
      ASSERT_NE(pFront, nullptr);
      EXPECT_EQ(pFront->GetLogic()->m_dwState, PIECE_STATE_EXPLODING);
    }
  }
  g_LevelParams.m_nBonusRound = 0;

  // Seven discards of one Courier level with a timer running.
  g_nGameMode = GAME_MODE_COURIER;
  g_nDiscardPenalty = 5;
  m_pCar->m_bTimerRunning = 1;
  std::vector<DWORD> added;
  for (int i = 0; i < 7; ++i) {
    const DWORD dwBefore = m_pCar->m_dwTimer;
    DiscardPiece(false);
    added.push_back((m_pCar->m_dwTimer - dwBefore) / 1000);
  }
  EXPECT_EQ(added, (std::vector<DWORD>{5, 10, 15, 20, 25, 30, 30}));
}

// A piece that fits nowhere goes through the open door; the door is shut while it moves.
TEST_F(CDoorTest, HeldPiece_ThrownThroughTheOpenDoorOnly) {
  ASSERT_TRUE(g_MainBelt.AddPiece());
  ASSERT_TRUE(SettleBelt(g_MainBelt));
  CAniObject* pObject = Object(g_MainBelt, 0);
  // Its shadow rides under it.
  CAniObject* pShadow =
      g_QorEngine.m_pSceneMgr->FindObjectByInstance(DWORD(pObject->GetLogic()->m_nWords[PIECE_W_SHADOW]));
  ASSERT_NE(pShadow, nullptr);
  EXPECT_EQ(pShadow->m_dwId, DWORD(PIECE_SHADOW_OBJECT_ID));
  EXPECT_EQ(pShadow->m_nX, pObject->m_nX + 2);
  EXPECT_EQ(pShadow->m_nY, pObject->m_nY + 2);
  EXPECT_EQ(pShadow->m_nZ, pObject->m_nZ - 1);
  EXPECT_TRUE(pShadow->m_dwDrawFlags & QOR_DRAW_TRANSLUCENT);
  EXPECT_EQ(pShadow->m_byTranslucency, 100);
  char szAlpha[64];
  ASSERT_TRUE(GetPieceImageSetName(int(GetObjectPiece(pObject)->m_dwType), PIECE_IMAGE_ALPHA, szAlpha));
  ASSERT_NE(pShadow->m_pImageSet, nullptr);
  EXPECT_STREQ(pShadow->m_pImageSet->m_szName, szAlpha);
  EXPECT_EQ(pShadow->m_nFrame, int(GetObjectPiece(pObject)->m_dwRotation));

  // Picked up, the piece leaves its shadow behind: the shadow goes.
  g_nMouseX = pObject->m_nX;
  g_nMouseY = pObject->m_nY;
  g_bLeftButtonDown = 1;
  Step();
  Step();
  ASSERT_EQ(pObject->GetLogic()->m_dwState, PIECE_STATE_HELD);
  Step();
  EXPECT_EQ(ObjectsWithId(PIECE_SHADOW_OBJECT_ID), 0);

  // The door on its way down: a click on it is a bad click.
  ASSERT_TRUE(OpenDoorNow());
  SetDoorCloseAt(g_dwGameTime);
  StepUntilDoorLeaves(434);
  g_nMouseX = 108;
  g_nMouseY = 478;
  g_bLeftButtonDown = 1;
  Step();
  EXPECT_EQ(pObject->GetLogic()->m_dwState, PIECE_STATE_HELD);
  ASSERT_TRUE(OpenDoorNow());
  // Open: dropped on the door's top edge it is gone, and the door shuts again.
  const DWORD dwInstance = pObject->GetInstance();
  g_bLeftButtonDown = 1;
  Step();
  EXPECT_FALSE(g_bPieceHeld);
  Step();
  EXPECT_EQ(g_QorEngine.m_pSceneMgr->FindObjectByInstance(dwInstance), nullptr);
  EXPECT_EQ(m_pCar->m_nPieceCount, 0);
  for (int i = 0; i < 30 && g_bCargoDoorOpen; ++i) Step();
  EXPECT_FALSE(g_bCargoDoorOpen);
}

TEST_F(CDoorTest, HeldPieceRecord_RoundTripAndDamagedRecords) {
  // Nothing in hand: three zeros.
  BYTE abNone[HELD_PIECE_SAVE_SIZE];
  ASSERT_EQ(SaveHeldPiece(abNone), abNone + HELD_PIECE_SAVE_SIZE);
  for (int i = 0; i < 3; ++i) {
    DWORD v;
    GetU32(abNone + 4 * i, &v);
    EXPECT_EQ(v, 0u);
  }
  // Type 0 restores nothing and is not an error.
  const int nObjects = g_QorEngine.m_pSceneMgr->GetObjectCount();
  EXPECT_EQ(LoadHeldPiece(abNone, abNone + sizeof abNone), abNone + sizeof abNone);
  EXPECT_EQ(g_QorEngine.m_pSceneMgr->GetObjectCount(), nObjects);
  EXPECT_FALSE(g_bPieceHeld);

  // An LSHAPE turned three times with a multiplier badge: in hand at the mouse after the load.
  BYTE abHeld[HELD_PIECE_SAVE_SIZE];
  PutU32(PutU32(PutU32(abHeld, kLShape), 3), 11);
  ASSERT_EQ(LoadHeldPiece(abHeld, abHeld + sizeof abHeld), abHeld + sizeof abHeld);
  EXPECT_TRUE(g_bPieceHeld);
  g_nMouseX = 600;
  g_nMouseY = 300;
  Step();
  CAniObject* pHeld = FindObjectByIdAndState(PIECE_OBJECT_ID, PIECE_STATE_HELD);
  ASSERT_NE(pHeld, nullptr);
  EXPECT_EQ(pHeld->m_nX, 600);
  EXPECT_EQ(pHeld->m_nY, 300);
  EXPECT_EQ(pHeld->m_nFrame, 3);
  EXPECT_EQ(pHeld->GetLogic()->m_nWords[PIECE_W_SINGLE], 0);
  BYTE abAgain[HELD_PIECE_SAVE_SIZE];
  ASSERT_EQ(SaveHeldPiece(abAgain), abAgain + sizeof abAgain);
  EXPECT_EQ(std::vector<BYTE>(abAgain, abAgain + 12), std::vector<BYTE>(abHeld, abHeld + 12));

  // Damaged records are refused and make nothing.
  struct {
    const char* pszCase;
    DWORD dwType, dwRotation, dwKind;
    size_t nSize;
  } const cases[] = {
      {"type 23", 23, 0, 0, 12},         {"type far out", 0xFFFFFFFF, 0, 0, 12},
      {"rotation 4", PIECE_SQUARE, 4, 0, 12}, {"kind 16", PIECE_SQUARE, 0, 16, 12},
      {"kind negative", PIECE_SQUARE, 0, 0xFFFFFFFF, 12}, {"cut short", PIECE_SQUARE, 0, 0, 11},
      {"nothing left", PIECE_SQUARE, 0, 0, 0},
  };
  const int nBefore = g_QorEngine.m_pSceneMgr->GetObjectCount();
  for (const auto& c : cases) {
    BYTE ab[HELD_PIECE_SAVE_SIZE];
    PutU32(PutU32(PutU32(ab, c.dwType), c.dwRotation), c.dwKind);
    EXPECT_EQ(LoadHeldPiece(ab, ab + c.nSize), nullptr) << c.pszCase;
    EXPECT_EQ(g_QorEngine.m_pSceneMgr->GetObjectCount(), nBefore) << c.pszCase;
  }
}

}  // namespace
