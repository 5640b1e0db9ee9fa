/*
 * Runs trains through the yard and checks the rules around them: building, arrival, loading,
 * waiting, advancing and departure, then track choice, scenery, car timers and save records. The
 * long run drives whole frames and waits for state changes. Other tests write a train's state,
 * position or timer directly and update just the scene, so that the train itself does not move on.
 * They work on the global train manager and its array of trains, where a new Build or Load
 * replaces the units, so car pointers taken earlier must not be used afterwards.
 */
#include "play/Train.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <string>
#include <vector>

#include "YardTestSupport.h"
#include "play/GridCar.h"
#include "play/Piece.h"
#include "scene/AniObject.h"
#include "image/ImageSetMgr.h"
#include "scene/ParentObject.h"
#include "play/TrainMgr.h"
#include "play/TrainUnit.h"
#include "shell/CommandIds.h"
#include "shell/GameUtil.h"

namespace {

using yardtest::CYardTest;

int CountCarComplete() {
  int n = 0;
  MSG msg;
  // All waiting WM_COMMAND messages are removed, not just the counted ones, so the next call
  // starts from an empty queue.
  while (PeekMessageA(&msg, g_hMainWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
    if (LOWORD(msg.wParam) == ID_CARCOMPLETE) ++n;
  return n;
}

// Fills the current car row by row, as placements would, so the row flashes run.
void FillByRows(CGridCar* pCar) {
  for (int r = 0; r < pCar->Rows(); ++r) pCar->FillRow(r);
}

using TrainRunTest = CYardTest;

// One train of two cars from its start to gone, on each heading: where it stops, which unit
// is current, how far each advance goes, and that each arrival sound starts once.
TEST_F(TrainRunTest, FromStartToGone_StopsAdvancesAndDeparts) {
  // The first car's centre lies 360 behind the train's own coordinate: -150 + 360 = 210 going
  // north, 772 - 360 = 412 going east. A vertical train advances by that same 360. A horizontal
  // one has a box car between its cars, so it advances 720 and its second car is unit 3 instead of
  // 2.
  struct {
    int nLayout, nDirection;
    int nStop;          // coordinate along the track where the first car is loaded
    int nCarX, nCarY;   // the first car's centre there
    int nAdvance;       // signed distance of one advance
    int nSecondCar;     // index of the second grid car
  } const cases[] = {
      {1, TRAIN_DIR_NORTH, -150, 400, 210, -360, 2},
      {4, TRAIN_DIR_EAST, 772, 412, 265, 720, 3},
      {4, TRAIN_DIR_WEST, 45, 405, 265, -720, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nDirection);
    g_LevelParams.m_nCarsPerTrain = 2;
    g_LevelParams.m_nFirstDirection = c.nDirection;
    ASSERT_TRUE(g_TrainMgr.Build(c.nLayout, TERRAIN_SNOW));
    CTrain& train = g_TrainMgr.m_aTrains[0];
    ASSERT_EQ(train.m_nState, TRAIN_BUILT);
    EXPECT_EQ(train.Along(), c.nDirection == TRAIN_DIR_NORTH ? 1200 : c.nDirection == TRAIN_DIR_EAST ? -800 : 1600);

    train.SetState(TRAIN_ARRIVING);
    int anRaised[3] = {0, 0, 0};
    BYTE abLast[3] = {0, 0, 0};
    ASSERT_TRUE(RunUntil([&] {
      // Counts changes from 0 to 1 rather than frames with the flag up. A flag that stays up
      // counts once; one that drops and rises again counts twice and fails.
      const BYTE abNow[3] = {train.m_bArriving, train.m_bWhistled, train.m_bStopping};
      for (int i = 0; i < 3; ++i) {
        if (abNow[i] && !abLast[i]) ++anRaised[i];
        abLast[i] = abNow[i];
      }
      return train.m_nState != TRAIN_ARRIVING;
    }));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(anRaised[i], 1) << "arrival sound " << i << " starts once";
    EXPECT_EQ(train.m_nState, TRAIN_LOADING);
    EXPECT_EQ(train.Along(), c.nStop);
    EXPECT_EQ(train.m_nCurrent, 1);
    CGridCar* pCar = train.CurrentCar();
    ASSERT_NE(pCar, nullptr);
    int x, y;
    pCar->GetPosition(&x, &y);
    EXPECT_EQ(x, c.nCarX);
    EXPECT_EQ(y, c.nCarY);

    // An empty car keeps the train loading.
    for (int i = 0; i < 50; ++i) Frame();
    EXPECT_EQ(train.m_nState, TRAIN_LOADING);
    // Empties the queue, so the count after filling covers this car alone.
    CountCarComplete();

    FillByRows(pCar);
    Frame();
    EXPECT_EQ(train.m_nState, TRAIN_LOADING_DONE);
    EXPECT_EQ(CountCarComplete(), 1);
    const DWORD dwDone = g_dwGameTime;
    ASSERT_TRUE(RunUntil([&] { return train.m_nState != TRAIN_LOADING_DONE; }));
    // Just a lower bound here. The wait that follows is also held from above: a deadline is
    // noticed on a frame, so the overshoot must stay under 32 ms.
    EXPECT_GE(g_dwGameTime - dwDone, DWORD(TRAIN_LOADING_DONE_WAIT));
    EXPECT_FALSE(ObjectWithIdExists(ROWPACK_OBJECT_ID)) << "the flashes are over before the train moves on";
    EXPECT_EQ(train.m_nState, TRAIN_WAITING);
    const DWORD dwWaiting = g_dwGameTime;
    ASSERT_TRUE(RunUntil([&] { return train.m_nState != TRAIN_WAITING; }));
    EXPECT_GE(g_dwGameTime - dwWaiting, DWORD(TRAIN_WAIT_SCENIC));
    EXPECT_LT(g_dwGameTime - dwWaiting, DWORD(TRAIN_WAIT_SCENIC + 32));
    ASSERT_EQ(train.m_nState, TRAIN_ADVANCING);
    ASSERT_TRUE(RunUntil([&] { return train.m_nState != TRAIN_ADVANCING; }));
    EXPECT_EQ(train.m_nState, TRAIN_LOADING);
    EXPECT_EQ(train.Along(), c.nStop + c.nAdvance);
    EXPECT_EQ(train.m_nCurrent, c.nSecondCar);

    // The last car: once it is done the train departs and leaves the screen.
    ASSERT_NE(train.CurrentCar(), nullptr);
    // With no further car to load, the train goes on to DEPARTING instead of ADVANCING.
    train.CurrentCar()->FillAll();
    ASSERT_TRUE(RunUntil([&] { return train.m_nState == TRAIN_DEPARTING; }));
    ASSERT_TRUE(RunUntil([&] { return train.m_nState == TRAIN_GONE; }, 40000));
    int lx, ly;
    // The last unit is measured, because the train counts as gone only when its tail has left the
    // screen too.
    train.UnitAt(train.m_nUnitCount - 1)->GetPosition(&lx, &ly);
    if (c.nDirection == TRAIN_DIR_NORTH) {
      EXPECT_LT(ly, -400);
    } else if (c.nDirection == TRAIN_DIR_WEST) {
      EXPECT_LT(lx, -400);
    } else {
      EXPECT_GE(lx, 1201);
    }
    EXPECT_TRUE(g_TrainMgr.AllTrainsLeaving());
    g_TrainMgr.Term();
  }
}

TEST_F(TrainRunTest, CourierWait_IsShorter) {
  g_nGameMode = GAME_MODE_COURIER;
  g_LevelParams.m_nCarsPerTrain = 2;
  ASSERT_TRUE(g_TrainMgr.Build(1, TERRAIN_DIRT));
  CTrain& train = g_TrainMgr.m_aTrains[0];
  // Entering the state sets the deadline at once, so no frame has to run.
  train.SetState(TRAIN_WAITING);
  EXPECT_EQ(train.m_dwDeadline, g_dwGameTime + TRAIN_WAIT_COURIER);
}

TEST_F(TrainRunTest, Build_UnitsByHeadingAndRefusedCounts) {
  CTrain train;
  // A horizontal train puts a box car between two cars.
  ASSERT_TRUE(train.Build(4, 1, TRAIN_DIR_EAST, -800, 265, 8));
  // The last argument counts engine and caboose but not the box cars. 8 means 6 cars, with 5 box
  // cars between them: 6 + 5 + 2 = 13 units. In the type string 1 is the engine, 3 a car, 4 a box
  // car and 2 the caboose.
  EXPECT_EQ(train.m_nUnitCount, 13);
  std::string sTypes;
  for (int i = 0; i < train.m_nUnitCount; ++i) sTypes += char('0' + train.UnitAt(i)->GetType());
  EXPECT_EQ(sTypes, "1343434343432");
  train.Term();
  ASSERT_TRUE(train.Build(4, 2, TRAIN_DIR_NORTH, 400, 1200, 3));
  EXPECT_EQ(train.m_nUnitCount, 3);
  EXPECT_EQ(train.GridCarCount(), 1);
  // 2 leaves no room for a car between engine and caboose, and 25 is one unit too many.
  for (int n : {2, 25, 0}) EXPECT_FALSE(train.Build(4, 1, TRAIN_DIR_NORTH, 400, 1200, n)) << n;
  // Twelve cars would need 25 units on a horizontal track.
  EXPECT_FALSE(train.Build(4, 1, TRAIN_DIR_WEST, 1600, 265, 14));
  // A refused build leaves the train empty, even though it held three units before.
  EXPECT_EQ(train.m_nUnitCount, 0);
}

TEST(TrainRulesTest, BonusCarChance_ByModeLevelAndLayout) {
  // The plain Scenic rows follow 10 + 40 x (level - 1) / 19 in whole numbers, held at 50 from
  // level 20 on. Level 10 gives 10 + 360 / 19 = 28. Layout 4 gives 35 at level 1 with the last
  // argument at 0 or 3, while layouts 3 and 5 and Courier give no chance at all.
  struct {
    int nMode, nLevel, nLayout, nUnused, nChance;
  } const cases[] = {
      {GAME_MODE_SCENIC, 1, 1, 0, 10},  {GAME_MODE_SCENIC, 2, 1, 0, 12},  {GAME_MODE_SCENIC, 10, 2, 0, 28},
      {GAME_MODE_SCENIC, 19, 1, 0, 47}, {GAME_MODE_SCENIC, 20, 1, 0, 50}, {GAME_MODE_SCENIC, 500, 1, 0, 50},
      {GAME_MODE_SCENIC, 1, 4, 0, 35},  {GAME_MODE_SCENIC, 1, 1, 4, 75},  {GAME_MODE_SCENIC, 1, 4, 3, 35},
      {GAME_MODE_SCENIC, 9, 3, 0, 0},   {GAME_MODE_SCENIC, 9, 5, 9, 0},   {GAME_MODE_COURIER, 30, 1, 9, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CTrain::BonusCarChance(c.nMode, c.nLevel, c.nLayout, c.nUnused), c.nChance)
        << c.nMode << " " << c.nLevel << " " << c.nLayout << " " << c.nUnused;
}

TEST(TrainRulesTest, CarColours_TwoInARowOnlyWhenTheRedrawRepeats) {
  TrSrand(11);
  // -1 matches no colour, so the first pick does not depend on tests that ran before.
  CTrain::s_nLastCarColour = -1;
  int nPrev = -1, nRepeats = 0;
  for (int i = 0; i < 5000; ++i) {
    const int n = CTrain::PickCarColour();
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 5);
    if (n == nPrev) ++nRepeats;
    nPrev = n;
  }
  // A repeat needs the second draw to hit the same colour: about one car in 25.
  EXPECT_GT(nRepeats, 100);
  EXPECT_LT(nRepeats, 320);
}

using TrackLayoutTest = CYardTest;

TEST_F(TrackLayoutTest, TrainAt_NearestTrackFirstWinsTies) {
  g_LevelParams.m_nCarsPerTrain = 1;
  ASSERT_TRUE(g_TrainMgr.Build(3, TERRAIN_SNOW));
  ASSERT_EQ(g_TrainMgr.m_nTrainCount, 3);
  struct {
    // The tracks stand at x 153, 403 and 653. 278 is 125 from both of the first two, and the tie
    // goes to the earlier track. 280 is 127 against 123 and goes to the second.
    int x, nExpectedX;
  } const vertical[] = {{280, 403}, {278, 153}, {0, 153}, {528, 403}, {529, 653}, {5000, 653}};
  for (const auto& c : vertical) EXPECT_EQ(g_TrainMgr.TrainAt(c.x, 0)->m_nX, c.nExpectedX) << c.x;
  // Far beyond every track: the first train.
  EXPECT_EQ(g_TrainMgr.TrainAt(-20000, 0), &g_TrainMgr.m_aTrains[0]);

  g_LevelParams.m_nFirstDirection = TRAIN_DIR_EAST;
  g_LevelParams.m_nSecondDirection = TRAIN_DIR_WEST;
  ASSERT_TRUE(g_TrainMgr.Build(5, TERRAIN_BLACKTOP));
  EXPECT_EQ(g_TrainMgr.TrainAt(0, 229)->m_nY, 115) << "114 against 114";
  EXPECT_EQ(g_TrainMgr.TrainAt(0, 230)->m_nY, 343);
  EXPECT_EQ(g_TrainMgr.TrainAt(999, 0)->m_nY, 115) << "on horizontal tracks x does not count";
  g_TrainMgr.Term();
  // With no trains there is no nearest one, so callers must be ready for null.
  EXPECT_EQ(g_TrainMgr.TrainAt(400, 300), nullptr);
}

TEST_F(TrackLayoutTest, Build_StartOffsetsAndTracks) {
  g_LevelParams.m_nCarsPerTrain = 2;
  ASSERT_TRUE(g_TrainMgr.Build(3, TERRAIN_SNOW));
  std::vector<int> starts;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g_TrainMgr.m_aTrains[i].m_nTrack, i + 1);
    EXPECT_EQ(g_TrainMgr.m_aTrains[i].m_nX, 153 + 250 * i);
    starts.push_back(g_TrainMgr.m_aTrains[i].m_nY);
  }
  // The start slots are dealt to the tracks in no fixed order, so they are sorted before the
  // comparison.
  std::sort(starts.begin(), starts.end());
  EXPECT_EQ(starts, (std::vector<int>{1200, 3200, 5200})) << "each slot once";
  // Slots count from 1 and lie 2000 apart, away from the screen: -800 - 2000 = -2800 for the
  // second going east, 1600 + 2 x 2000 = 5600 for the third going west.
  EXPECT_EQ(CTrainMgr::StartOffset(2, TRAIN_DIR_EAST, 2), -2800);
  EXPECT_EQ(CTrainMgr::StartOffset(2, TRAIN_DIR_WEST, 3), 5600);
  // Layout 0 may be refused or may succeed with no trains; either is accepted so long as the count
  // is 0.
  EXPECT_FALSE(g_TrainMgr.Build(0, TERRAIN_SNOW) && g_TrainMgr.m_nTrainCount != 0);
  EXPECT_EQ(g_TrainMgr.m_nTrainCount, 0);
}

// Building the scenery again, as a mode change does, makes no second lights or timers.
TEST_F(TrackLayoutTest, BuildScenery_Twice_NoSecondLightsOrTimers) {
  // Courier, because Scenic would give no timers to count.
  g_nGameMode = GAME_MODE_COURIER;
  g_LevelParams.m_nCarsPerTrain = 1;
  ASSERT_TRUE(g_TrainMgr.Build(3, TERRAIN_DIRT));
  auto count = [](DWORD dwId) {
    int n = 0;
    // Objects marked for removal are not counted, so old lights and timers waiting to be dropped
    // do not look like doubles.
    for (CAniObject* p = g_QorEngine.m_pSceneMgr->GetFirstObject(); p; p = g_QorEngine.m_pSceneMgr->GetNextObject())
      if (p->m_dwId == dwId && !(p->m_dwFlags & QOR_OBJ_REMOVE)) ++n;
    return n;
  };
  EXPECT_EQ(count(TRACK_LIGHTS_OBJECT_ID), 3);
  EXPECT_EQ(count(TRACK_TIMER_OBJECT_ID), 3);
  const int nSprites = g_QorEngine.m_pTimedSpriteList->GetCount();
  EXPECT_GT(nSprites, 0);
  // Emptied first, so the count afterwards shows what the second build drew and not a sum of both.
  g_QorEngine.m_pTimedSpriteList->RemoveAll();
  g_TrainMgr.BuildScenery();
  EXPECT_EQ(count(TRACK_LIGHTS_OBJECT_ID), 3);
  EXPECT_EQ(count(TRACK_TIMER_OBJECT_ID), 3);
  EXPECT_EQ(g_QorEngine.m_pTimedSpriteList->GetCount(), nSprites) << "the background is drawn again in full";
  // Scenic has no timers.
  g_nGameMode = GAME_MODE_SCENIC;
  ASSERT_TRUE(g_TrainMgr.Build(3, TERRAIN_DIRT));
  EXPECT_EQ(count(TRACK_TIMER_OBJECT_ID), 0);
  EXPECT_EQ(count(TRACK_LIGHTS_OBJECT_ID), 3);
}

TEST_F(TrackLayoutTest, RunningCarTimers_AddAndTakeWithAFloor) {
  g_LevelParams.m_nCarsPerTrain = 2;
  ASSERT_TRUE(g_TrainMgr.Build(2, TERRAIN_SNOW));
  // Makes the first car current in both trains, since they have not arrived.
  for (int i = 0; i < 2; ++i) g_TrainMgr.m_aTrains[i].m_nCurrent = 1;
  CGridCar* pA = g_TrainMgr.m_aTrains[0].CurrentCar();
  CGridCar* pB = g_TrainMgr.m_aTrains[1].CurrentCar();
  ASSERT_TRUE(pA && pB);
  EXPECT_FALSE(g_TrainMgr.AddTimeToRunningCars(5000)) << "no timer runs yet";
  EXPECT_EQ(g_TrainMgr.LowestCarTimer(), 0u) << "cars not started count with 0";
  pA->m_bTimerRunning = 1;
  pA->m_dwTimer = 3000;
  EXPECT_TRUE(g_TrainMgr.AddTimeToRunningCars(5000));
  // 3000 + 5000. The other car's timer is not running, so it gains nothing although it is current
  // too.
  EXPECT_EQ(pA->m_dwTimer, 8000u);
  EXPECT_EQ(pB->m_dwTimer, 0u);
  EXPECT_TRUE(g_TrainMgr.TakeTimeFromRunningCars(10000));
  // 8000 - 10000 would wrap to a huge value in an unsigned timer, so it stops at 0. The result of
  // the call tells whether some timer changed.
  EXPECT_EQ(pA->m_dwTimer, 0u);
  EXPECT_FALSE(g_TrainMgr.TakeTimeFromRunningCars(10000)) << "a timer at 0 does not change";
  EXPECT_EQ(g_TrainMgr.GridCarCount(), 4);
}

// The lights follow the train's state once play has begun; a train still far off keeps them dark.
TEST_F(TrackLayoutTest, Lights_FollowTheTrainState) {
  g_LevelParams.m_nCarsPerTrain = 1;
  ASSERT_TRUE(g_TrainMgr.Build(1, TERRAIN_SNOW));
  CTrain& train = g_TrainMgr.m_aTrains[0];
  CAniObject* pLights = g_QorEngine.m_pSceneMgr->FindObjectById(TRACK_LIGHTS_OBJECT_ID);
  ASSERT_NE(pLights, nullptr);
  EXPECT_EQ(pLights->m_nX, 400 - 135);
  EXPECT_EQ(pLights->m_nY, 30);
  // nRemembered is the state the lights keep in their first logic word. For a train still far off
  // it stays -1, so the same ARRIVING state is looked at again and turns the lights to frame 2
  // once the train is near.
  struct {
    int nState, nY, nFrame;
    int nRemembered;
  } const steps[] = {
      {TRAIN_ARRIVING, 3000, 1, -1},  // far: dark, and asked again next frame
      {TRAIN_ARRIVING, 900, 2, TRAIN_ARRIVING},
      {TRAIN_LOADING, -150, 3, TRAIN_LOADING},
      {TRAIN_WAITING, -150, 2, TRAIN_WAITING},
      {TRAIN_GONE, -2000, 1, TRAIN_GONE},
  };
  for (const auto& st : steps) {
    train.m_nState = st.nState;
    train.m_nY = st.nY;
    g_dwGameTime += 16;
    // Only the scene is updated, so the train keeps the state and position written above.
    g_QorEngine.m_pSceneMgr->Update(1);
    EXPECT_EQ(pLights->m_nFrame, st.nFrame) << "state " << st.nState << " at " << st.nY;
    EXPECT_EQ(pLights->GetLogic()->m_nWords[0], st.nRemembered) << "state " << st.nState;
  }
  // Before play begins nothing changes.
  g_nPlayPhase = 2;
  train.m_nState = TRAIN_LOADING;
  g_QorEngine.m_pSceneMgr->Update(1);
  // The word still holds the state from the last step, which shows that LOADING was not taken up
  // in this phase.
  EXPECT_EQ(pLights->GetLogic()->m_nWords[0], TRAIN_GONE);
}

// The Courier timer of a track shows the current car's time as mm:ss, at most 99:59.
TEST_F(TrackLayoutTest, CarTimer_ShowsMinutesAndSeconds) {
  g_nGameMode = GAME_MODE_COURIER;
  g_LevelParams.m_nCarsPerTrain = 1;
  ASSERT_TRUE(g_TrainMgr.Build(1, TERRAIN_SNOW));
  CTrain& train = g_TrainMgr.m_aTrains[0];
  train.m_nCurrent = 1;
  CParentObject* pTimer = nullptr;
  for (CAniObject* p = g_QorEngine.m_pSceneMgr->GetFirstObject(); p; p = g_QorEngine.m_pSceneMgr->GetNextObject())
    if (p->m_dwId == TRACK_TIMER_OBJECT_ID) pTimer = dynamic_cast<CParentObject*>(p);
  ASSERT_NE(pTimer, nullptr);
  EXPECT_EQ(pTimer->m_nX, 400 - 150);
  EXPECT_EQ(pTimer->m_nY, 22 + 53);
  // Milliseconds are cut, not rounded: 125999 ms is 125 s, shown as 02:05. 5999000 ms is exactly
  // 99:59, and 7000000 ms would be 116:40 and is held there.
  struct {
    DWORD dwMs;
    const char* pszShown;
  } const cases[] = {{0, "0000"}, {125999, "0205"}, {599000, "0959"}, {5999000, "9959"}, {7000000, "9959"}};
  for (const auto& c : cases) {
    train.CurrentCar()->m_dwTimer = c.dwMs;
    g_QorEngine.m_pSceneMgr->Update(1);
    std::string sShown, sOffsets;
    POSITION pos = pTimer->m_Children.GetHeadPosition();
    while (pos != nullptr) {
      CAniObject* pDigit = static_cast<CAniObject*>(pTimer->m_Children.GetNext(pos));
      sShown += char('0' + pDigit->m_nFrame);
      sOffsets += std::to_string(pDigit->m_nX - pTimer->m_nX) + " ";
    }
    EXPECT_EQ(sShown, c.pszShown) << c.dwMs;
    // Digits in a pair are 9 px apart. The step from 9 to 22 is 13, which leaves a gap between
    // minutes and seconds.
    EXPECT_EQ(sOffsets, "0 9 22 31 ");
  }
}

// A car whose picture cannot be decoded is not made, and the build fails without leftovers.
TEST_F(TrackLayoutTest, Build_CarWithoutItsPicture_Fails) {
  g_PictureDb.Free();
  ASSERT_TRUE(g_PictureDb.Init());
  ASSERT_TRUE(g_PictureDb.Save(g_sPictureDbPath, true));
  std::vector<BYTE> png = yardtest::MakePicturePng(144, 288, 0);
  ASSERT_TRUE(g_PictureDb.AppendPicture(g_sPictureDbPath, nullptr, PICTURE_TYPE_PNG, DWORD(png.size()), png.data(),
                                        PICTURE_STOCK_FIRST));
  ASSERT_TRUE(g_PictureDb.Save(g_sPictureDbPath, false));
  // The picture's bytes in the file are damaged: they no longer decode.
  const CPictureEntry* pEntry = g_PictureDb.GetEntry(PICTURE_STOCK_FIRST);
  ASSERT_TRUE(pEntry->HoldsPicture());
  {
    // As many zeros are written as the picture has bytes, so its offset and size still hold and
    // only decoding can fail. The inner block closes the stream, which puts the zeros into the
    // file before the build.
    std::fstream file(g_sPictureDbPath, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(pEntry->m_dwOffset));
    const std::string sZeros(pEntry->m_dwSize, '\0');
    file.write(sZeros.data(), std::streamsize(sZeros.size()));
  }
  const int nSets = g_QorEngine.m_pImageSetMgr->GetSetCount();
  g_LevelParams.m_nCarsPerTrain = 2;
  EXPECT_FALSE(g_TrainMgr.Build(1, TERRAIN_SNOW));
  EXPECT_EQ(g_TrainMgr.m_nTrainCount, 0);
  EXPECT_EQ(g_QorEngine.m_pImageSetMgr->GetSetCount(), nSets) << "no car image set is left behind";
  EXPECT_EQ(g_PictureDb.GetEntry(PICTURE_STOCK_FIRST)->m_pbData, nullptr) << "its bytes are released";
}

// A track layout saved and loaded again: the same trains, units and cars; damaged records fail
// cleanly and leave no train behind.
TEST_F(TrackLayoutTest, SaveLoad_RoundTripAndDamagedRecords) {
  g_LevelParams.m_nCarsPerTrain = 2;
  g_LevelParams.m_nFirstDirection = TRAIN_DIR_WEST;
  ASSERT_TRUE(g_TrainMgr.Build(4, TERRAIN_BLACKTOP));
  CTrain& train = g_TrainMgr.m_aTrains[0];
  train.SetState(TRAIN_ARRIVING);
  ASSERT_TRUE(RunUntil([&] { return train.m_nState == TRAIN_LOADING; }));
  CGridCar* pCar = train.CurrentCar();
  ASSERT_NE(pCar, nullptr);
  pCar->FillRow(0);
  pCar->m_dwTimer = 4321;
  // Save is given no size, so the buffer has to be large enough beforehand. It is cut to the
  // written length later, so that Load gets the record's true end.
  std::vector<BYTE> buffer(1 << 20);
  BYTE* pEnd = g_TrainMgr.Save(buffer.data());
  ASSERT_NE(pEnd, nullptr);
  const size_t nSize = size_t(pEnd - buffer.data());
  // Header, train (212), engine, car, box car, car, caboose with their types.
  const size_t nCarA = GRIDCAR_SAVE_FIXED_SIZE + size_t(pCar->m_nPieceCount) * PIECE_SAVE_SIZE;
  CGridCar* pOther = static_cast<CGridCar*>(train.UnitAt(3));
  const size_t nCarB = GRIDCAR_SAVE_FIXED_SIZE + size_t(pOther->m_nPieceCount) * PIECE_SAVE_SIZE;
  EXPECT_EQ(size_t(GRIDCAR_SAVE_FIXED_SIZE), 4480u);
  EXPECT_EQ(nSize, 16 + 212 + 5 * 4 + 3 * TRAINUNIT_SAVE_SIZE + nCarA + nCarB);
  buffer.resize(nSize);
  // Noted before Load, which replaces the train that pCar belongs to.
  const int nPieces = pCar->m_nPieceCount;
  const int nCells = pCar->EmptyCellCount();

  ASSERT_NE(g_TrainMgr.Load(buffer.data(), buffer.data() + buffer.size()), nullptr);
  ASSERT_EQ(g_TrainMgr.m_nTrainCount, 1);
  CTrain& loaded = g_TrainMgr.m_aTrains[0];
  EXPECT_EQ(loaded.m_nState, TRAIN_LOADING);
  EXPECT_EQ(loaded.m_nX, 45);
  EXPECT_EQ(loaded.m_nUnitCount, 5);
  ASSERT_NE(loaded.CurrentCar(), nullptr);
  EXPECT_EQ(loaded.CurrentCar()->m_nPieceCount, nPieces);
  EXPECT_EQ(loaded.CurrentCar()->EmptyCellCount(), nCells);
  EXPECT_EQ(loaded.CurrentCar()->m_dwTimer, 4321u);
  EXPECT_EQ(loaded.CurrentCar()->m_anPacked[0], 1);
  std::vector<BYTE> again(buffer.size() + 64);
  ASSERT_EQ(size_t(g_TrainMgr.Save(again.data()) - again.data()), buffer.size());

  // Offsets into the record: header 16, train words from 16, the first unit's type at 228.
  const size_t nTrain = 16, nUnits = nTrain + 228 - 16, nCar = nUnits + 4 + TRAINUNIT_SAVE_SIZE + 4;
  // Several values are the first one past a limit: current unit 5 in a train of units 0 to 4, 25
  // units, or 129 pieces.
  struct {
    const char* pszWhat;
    size_t nAt;
    DWORD dwValue;
  } const damage[] = {
      {"train count 4", 0, 4},
      {"layout 6", 4, 6},
      {"unit count 25", nTrain + 24, 25},
      {"current unit beyond the train", nTrain + 28, 5},
      {"state 8", nTrain + 32, 8},
      {"direction 4", nTrain + 8, 4},
      {"x far beyond any track", nTrain + 16, 0x7FFFFFF0},
      {"unit type 9", nUnits, 9},
      {"unit index out of order", nUnits + 4, 3},
      {"car size 7", nCar + TRAINUNIT_SAVE_SIZE, 7},
      {"129 pieces", nCar + TRAINUNIT_SAVE_SIZE + 4, 129},
      {"grid rows 33", nCar + TRAINUNIT_SAVE_SIZE + 24 + 128 + 8, 33},
      {"grid step 0", nCar + TRAINUNIT_SAVE_SIZE + 24 + 128 + 24, 0},
  };
  for (const auto& d : damage) {
    // A fresh copy each time, so a record carries one damaged word. The bytes go in lowest first:
    // 0x7FFFFFF0 becomes F0 FF FF 7F.
    std::vector<BYTE> bad = buffer;
    bad[d.nAt] = BYTE(d.dwValue);
    bad[d.nAt + 1] = BYTE(d.dwValue >> 8);
    bad[d.nAt + 2] = BYTE(d.dwValue >> 16);
    bad[d.nAt + 3] = BYTE(d.dwValue >> 24);
    EXPECT_EQ(g_TrainMgr.Load(bad.data(), bad.data() + bad.size()), nullptr) << d.pszWhat;
    EXPECT_EQ(g_TrainMgr.m_nTrainCount, 0) << d.pszWhat;
  }
  // The cuts fall in the header, in the train's words, among the units and one byte before the
  // end. The end pointer is all that tells Load the data is short.
  for (size_t nCut : {size_t(10), size_t(200), nUnits + 30, buffer.size() - 1}) {
    EXPECT_EQ(g_TrainMgr.Load(buffer.data(), buffer.data() + nCut), nullptr) << "cut at " << nCut;
    EXPECT_EQ(g_TrainMgr.m_nTrainCount, 0);
  }
  ASSERT_NE(g_TrainMgr.Load(buffer.data(), buffer.data() + buffer.size()), nullptr) << "the good record still loads";

  // A picture number the database does not hold: the car gets a fresh picture of its size.
  std::vector<BYTE> moved = buffer;
  // The picture number stands 12 bytes before the end of the first car's record, whose length
  // depends on its piece count.
  const size_t nPictureAt = nCar + nCarA - 12;
  // 70000 does not fit in 16 bits, so it would become 4464 if it were cut; both numbers have to be
  // recognised as not held.
  for (DWORD dwNumber : {DWORD(4999), DWORD(70000)}) {
    for (int i = 0; i < 4; ++i) moved[nPictureAt + i] = BYTE(dwNumber >> (8 * i));
    ASSERT_NE(g_TrainMgr.Load(moved.data(), moved.data() + moved.size()), nullptr) << dwNumber;
    CGridCar* pMoved = g_TrainMgr.m_aTrains[0].CurrentCar();
    ASSERT_NE(pMoved, nullptr);
    ASSERT_NE(pMoved->m_pPicture, nullptr);
    // A car on a horizontal track is 288 wide and 144 high, the reverse of the picture for a
    // north-bound one.
    EXPECT_TRUE(pMoved->m_pPicture->Fits(288, 144));
  }
}

}  // namespace
