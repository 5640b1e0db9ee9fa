/*
 * Checks power-ups from the draw to the picture on screen: how often a piece gets one, which kinds
 * the game state allows, what a kind does when applied, and how its badge follows the piece. The
 * fixture skips the train's arrival and sets it at the loading position with an empty car, so a
 * test starts where a piece can be placed. Tests either call the power-up functions directly and
 * read back posted commands and scene objects, or drive whole frames through Step. They share
 * global belts, trains, clock and input flags, so set-up and tear-down reset much of that state.
 */
#include "play/Powerups.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "YardTestSupport.h"
#include "image/ImageSet.h"
#include "play/GameLogics.h"
#include "play/GridCar.h"
#include "play/LogicRecord.h"
#include "play/Piece.h"
#include "play/PieceBelt.h"
#include "play/ScoreLogics.h"
#include "play/Train.h"
#include "play/TrainUnit.h"
#include "scene/AniObject.h"
#include "shell/CommandIds.h"
#include "shell/GameUtil.h"

namespace {

using yardtest::CYardTest;

// A north-bound train whose first car (6 x 12, centred at (400, 210)) is loading; belts empty.
class CPowerupTest : public CYardTest {
protected:
  void SetUp() override {
    CYardTest::SetUp();
    g_LevelParams.m_nCarsPerTrain = 2;
    ASSERT_TRUE(g_TrainMgr.Build(1, TERRAIN_SNOW));
    m_pTrain = &g_TrainMgr.m_aTrains[0];
    // Position, unit and state are written by hand instead of running the arrival. Unit 0 is the
    // engine, so current unit 1 is the first car.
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
    g_nBeltGap = 10;
    g_bPieceHeld = g_bCargoDoorOpen = 0;
    g_bMorePowerups = 0;
    g_nBestPlacement = 25;
    // Commands posted while the yard was being built are thrown away, so a test sees just its own.
    Posted();
  }
  void TearDown() override {
    // These globals outlive the fixture, so a bonus round, a held piece or a filled belt left by
    // one test would change the next.
    g_QorEngine.m_pSceneMgr->FreeAll();
    g_MainBelt.Init(false);
    g_SinglesBelt.Init(true);
    g_bPieceHeld = 0;
    g_bMorePowerups = 0;
    g_nGameMode = GAME_MODE_SCENIC;
    g_LevelParams.m_nBonusRound = 0;
    Posted();
    CYardTest::TearDown();
  }
  // Commands posted since the last look: (id, parameter).
  static std::vector<std::pair<int, int>> Posted() {
    // The filter takes WM_COMMAND alone and leaves other messages queued. PM_REMOVE consumes what
    // is read, so a call whose result is ignored serves to discard old commands.
    std::vector<std::pair<int, int>> v;
    MSG msg;
    while (PeekMessageA(&msg, g_hMainWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
      v.emplace_back(int(LOWORD(msg.wParam)), int(msg.lParam));
    return v;
  }
  // One frame in the play screen's order; input lasts a frame.
  void Step(DWORD dwMs = 16) {
    // The clock moves before the updates, so belts, trains and objects all work with the same new
    // time. A click set before Step is seen by this one frame; a second click needs the flag set
    // again.
    g_dwFrameDelta = dwMs;
    g_dwGameTime += dwMs;
    g_MainBelt.Update();
    g_SinglesBelt.Update();
    g_TrainMgr.Tick();
    g_QorEngine.m_pSceneMgr->Update(1);
    g_bLeftButtonDown = g_bRightButtonDown = g_bRotateRequest = 0;
  }
  void SetCarTimers(DWORD dwTimer, DWORD dwFirstCar) {
    // bFirst lives outside both loops, so dwFirstCar goes to the first grid car of the whole yard,
    // not of each train. With two cars, (60000, 29999) gives 29999 and then 60000. Other units are
    // passed over before the cast.
    bool bFirst = true;
    for (int t = 0; t < g_TrainMgr.m_nTrainCount; ++t) {
      CTrain& train = g_TrainMgr.m_aTrains[t];
      for (int i = 0; i < train.m_nUnitCount; ++i)
        if (train.m_apUnits[i] != nullptr && train.m_apUnits[i]->IsGridCar()) {
          static_cast<CGridCar*>(train.m_apUnits[i])->m_dwTimer = bFirst ? dwFirstCar : dwTimer;
          bFirst = false;
        }
    }
  }
  // A main-belt piece of that type riding in, without a power-up of its own.
  CAniObject* AddBeltPiece(int nType) {
    // RollPowerupChance gives nothing in a bonus round, so the flag is up while the piece is added
    // and runs its first frame. It is lowered before the early return, so a refused piece leaves
    // no bonus round behind.
    g_LevelParams.m_nBonusRound = 1;
    const bool bAdded = g_MainBelt.AddPiece();
    Step();
    g_LevelParams.m_nBonusRound = 0;
    if (!bAdded) return nullptr;
    // The belt holds instance numbers, not pointers, and its newest entry is the last. The piece
    // it drew is destroyed before the wanted type takes its place.
    CAniObject* pObject = g_QorEngine.m_pSceneMgr->FindObjectByInstance(g_MainBelt.m_adwEntries[g_MainBelt.m_nCount - 1]);
    if (pObject == nullptr) return nullptr;
    DestroyPiece(GetObjectPiece(pObject));
    SetObjectPiece(pObject, CreatePiece(nType));
    return pObject;
  }
  CAniObject* Badge(CAniObject* pPiece) {
    // The piece remembers its badge by instance number, so a badge that has gone gives null here
    // instead of a stale pointer.
    return g_QorEngine.m_pSceneMgr->FindObjectByInstance(DWORD(pPiece->GetLogic()->m_nWords[PIECE_W_BADGE]));
  }
  std::vector<CAniObject*> Objects(DWORD dwId) {
    // An object marked for removal can still be in the scene's list, so the flag is tested as well
    // as the id.
    std::vector<CAniObject*> v;
    for (CAniObject* p = g_QorEngine.m_pSceneMgr->GetFirstObject(); p != nullptr; p = g_QorEngine.m_pSceneMgr->GetNextObject())
      if (p->m_dwId == dwId && !(p->m_dwFlags & QOR_OBJ_REMOVE)) v.push_back(p);
    return v;
  }

  CTrain* m_pTrain = nullptr;
  CGridCar* m_pCar = nullptr;
};

// Over many seeded draws: no power-up in a bonus round, four pieces without one after each hit
// (one with more power-ups on), and small pieces only with more power-ups on.
TEST_F(CPowerupTest, Roll_CooldownSizeAndBonusRounds) {
  // Indexed by piece type. Slots 0 to 2 stay null, and the draws below use types 3 to 22.
  std::vector<CPiece*> pieces(PIECE_TYPES + 1, nullptr);
  for (int t = 3; t <= PIECE_TYPES; ++t) pieces[size_t(t)] = CreatePiece(t);
  EXPECT_FALSE(RollPowerupChance(nullptr));
  struct {
    int nMode;
    BYTE bMore;
    int nGap;  // least distance between two hits
    bool bSmallHits;
  } const cases[] = {
      {GAME_MODE_SCENIC, 0, 5, false}, {GAME_MODE_COURIER, 0, 5, false}, {GAME_MODE_COURIER, 1, 2, true}};
  for (const auto& c : cases) {
    g_nGameMode = c.nMode;
    g_bMorePowerups = c.bMore;
    TrSrand(11);
    int nLast = -1000, nHits = 0, nSmall = 0, nLeastGap = 1000;
    for (int i = 0; i < 20000; ++i) {
      const int nType = 3 + TrRand() % 20;
      if (!RollPowerupChance(pieces[size_t(nType)])) continue;
      // The distance is counted in draws: hits at draws 10 and 15 are 5 apart with four misses
      // between. The first hit of a case has no earlier one to measure from, which the test on
      // nLast catches.
      if (nLast >= 0 && i - nLast < nLeastGap) nLeastGap = i - nLast;
      nLast = i;
      ++nHits;
      if (PieceSizeClass(nType) == 1) ++nSmall;
    }
    EXPECT_GT(nHits, 500) << c.nMode << " " << int(c.bMore);
    // Equality checks both sides: no hit came sooner than the cooldown allows, and at least one
    // came as soon as it ended.
    EXPECT_EQ(nLeastGap, c.nGap) << c.nMode << " " << int(c.bMore);
    EXPECT_EQ(nSmall > 0, c.bSmallHits) << c.nMode << " " << int(c.bMore);
  }
  g_LevelParams.m_nBonusRound = 1;
  int nBonusHits = 0;
  for (int i = 0; i < 5000; ++i) nBonusHits += RollPowerupChance(pieces[PIECE_TYPES]) ? 1 : 0;
  EXPECT_EQ(nBonusHits, 0);
  for (CPiece* p : pieces) DestroyPiece(p);
}

// The kinds the picker gives, by mode, level, belt and car timers: those that must never come
// and those that must come up in a few thousand draws.
TEST_F(CPowerupTest, Pick_KindsFollowTheGameState) {
  auto Kinds = [](std::initializer_list<int> l) {
    // One bit for each kind, so Kinds({4, 7}) is 0x90. A kind in neither mask of a row may come or
    // stay away.
    unsigned m = 0;
    for (int k : l) m |= 1u << k;
    return m;
  };
  const unsigned uAll = 0xFFFFu;
  // The rows at 30000 and 29999 ms stand on either side of the limit for time bonuses, kinds 1 to
  // 3. One car below it is enough to stop them.
  struct {
    const char* pszCase;
    int nMode, nLevel, nBelt;
    DWORD dwTimers, dwFirstTimer;
    unsigned uNever, uSeen;
  } const cases[] = {
      {"Scenic: never a time bonus, no bomb below 5", GAME_MODE_SCENIC, 1, 4, 60000, 60000,
       Kinds({0, 1, 2, 3, 5, 6, 13, 14, 15}), Kinds({4, 7, 8, 9, 10, 11, 12})},
      {"Scenic from level 5: some draws give none", GAME_MODE_SCENIC, 5, 0, 60000, 60000, Kinds({1, 2, 3, 5, 6}),
       Kinds({0, 4, 7, 10})},
      {"5 or 6 pieces: BOMB3 or BOMB4", GAME_MODE_SCENIC, 1, 6, 60000, 60000, Kinds({0, 1, 2, 3, 5, 6, 15}),
       Kinds({13, 14})},
      {"7 pieces: every bomb", GAME_MODE_SCENIC, 1, 7, 60000, 60000, Kinds({0, 1, 2, 3, 5, 6}), Kinds({13, 14, 15})},
      {"Courier, every car at 30 s", GAME_MODE_COURIER, 1, 0, 30000, 30000, Kinds({0, 5, 6, 13, 14, 15}),
       Kinds({1, 2, 3, 4, 7, 8, 9, 10})},
      {"Courier, one car under 30 s", GAME_MODE_COURIER, 9, 0, 60000, 29999, Kinds({0, 1, 2, 3, 5, 6}),
       Kinds({4, 7, 9, 10})},
      {"Courier, cars not started", GAME_MODE_COURIER, 1, 9, 0, 0, Kinds({0, 1, 2, 3, 5, 6}), Kinds({13, 14, 15})},
  };
  for (const auto& c : cases) {
    g_nGameMode = c.nMode;
    g_nLevel = c.nLevel;
    // Just the count changes and no pieces stand behind it, so it has to be 0 again before a belt
    // update.
    g_MainBelt.m_nCount = c.nBelt;
    SetCarTimers(c.dwTimers, c.dwFirstTimer);
    TrSrand(5);
    unsigned uSeen = 0;
    for (int i = 0; i < 4000; ++i) {
      const int nKind = PickPowerup();
      ASSERT_GE(nKind, 0) << c.pszCase;
      ASSERT_LE(nKind, POWERUP_MAX_KIND) << c.pszCase;
      uSeen |= 1u << nKind;
    }
    EXPECT_EQ(uSeen & c.uNever, 0u) << c.pszCase << " gave " << std::hex << (uSeen & c.uNever);
    EXPECT_EQ(uSeen & c.uSeen & uAll, c.uSeen) << c.pszCase << " never gave " << std::hex << (c.uSeen & ~uSeen);
  }
  g_MainBelt.m_nCount = 0;
  g_nLevel = 1;
  for (int nCategory : {0, -1, 6, 99}) EXPECT_EQ(PickPowerupKind(nCategory), 0) << nCategory;
  EXPECT_EQ(PickPowerupKind(POWERUP_CAT_FILL), POWERUP_ROWFILL);
  // Asked for a bomb directly, the function gives one even for an empty belt. The first row's
  // draws with 4 pieces never gave kinds 13 to 15, so that limit is not kept here.
  EXPECT_EQ(PickPowerupKind(POWERUP_CAT_BOMB), POWERUP_BOMB3) << "an empty belt";
}

// What each kind does on placement: the multiplier and fill it hands back, the command it posts,
// the singles that fly up from the meter and the stars of a multiplier.
TEST_F(CPowerupTest, Apply_EachKindsEffect) {
  struct {
    int nKind, nMultiplier, nFill, nCommand, nParam, nAwards, nStars;
  } const cases[] = {
      {0, 1, PIECE_FILL_NONE, 0, 0, 0, 0},          {1, 1, PIECE_FILL_NONE, ID_TIMEBONUS, 5, 0, 0},
      {2, 1, PIECE_FILL_NONE, ID_TIMEBONUS, 10, 0, 0}, {3, 1, PIECE_FILL_NONE, ID_TIMEBONUS, 15, 0, 0},
      {4, 1, PIECE_FILL_ROW, 0, 0, 0, 0},           {5, 1, PIECE_FILL_COLUMN, 0, 0, 0, 0},
      {6, 1, PIECE_FILL_BOTH, 0, 0, 0, 0},          {7, 1, PIECE_FILL_NONE, 0, 0, 1, 0},
      {8, 1, PIECE_FILL_NONE, 0, 0, 2, 0},          {9, 1, PIECE_FILL_NONE, 0, 0, 3, 0},
      {10, 2, PIECE_FILL_NONE, 0, 0, 0, 7},         {11, 3, PIECE_FILL_NONE, 0, 0, 0, 7},
      {12, 4, PIECE_FILL_NONE, 0, 0, 0, 7},         {13, 1, PIECE_FILL_NONE, ID_BOMB, 3, 0, 0},
      {14, 1, PIECE_FILL_NONE, ID_BOMB, 4, 0, 0},   {15, 1, PIECE_FILL_NONE, ID_BOMB, 5, 0, 0},
      {16, 1, PIECE_FILL_NONE, 0, 0, 0, 0},         {-1, 1, PIECE_FILL_NONE, 0, 0, 0, 0},
  };
  g_nMouseX = 400;
  g_nMouseY = 300;
  // The targets lie 125 px around the mouse at (400, 300): 400 - 125 = 275 and 300 + 125 = 425.
  // Seven of the eight directions are used; straight down, (400, 425), is left out. As a set, two
  // stars with one target would count once and fail the size check.
  const std::set<std::pair<int, int>> starTargets = {{275, 425}, {525, 425}, {275, 300}, {525, 300},
                                                     {275, 175}, {400, 175}, {525, 175}};
  for (const auto& c : cases) {
    g_QorEngine.m_pSceneMgr->FreeAll();
    // -1 is no expected result, so both outputs must be written for every kind, also for 0 and the
    // invalid -1 and 16.
    int nMultiplier = -1, nFill = -1;
    const DWORD dwNow = g_dwGameTime;
    ApplyPowerup(nullptr, nullptr, c.nKind, &nMultiplier, &nFill);
    EXPECT_EQ(nMultiplier, c.nMultiplier) << c.nKind;
    EXPECT_EQ(nFill, c.nFill) << c.nKind;
    const auto posted = Posted();
    if (c.nCommand == 0) {
      EXPECT_TRUE(posted.empty()) << c.nKind;
    } else {
      ASSERT_EQ(posted.size(), 1u) << c.nKind;
      EXPECT_EQ(posted[0], std::make_pair(c.nCommand, c.nParam)) << c.nKind;
    }
    int nAwards = 0;
    std::set<std::pair<int, int>> stars;
    std::vector<DWORD> awardStarts;
    for (CAniObject* p : Objects(SCORE_POPUP_OBJECT_ID)) {
      CLogic* pLogic = p->GetLogic();
      // Flying singles and stars share one object id and are told apart by start x and end y.
      if (p->m_nX == SINGLE_AWARD_X && pLogic->m_nWords[LOGIC_W_END_Y] == SINGLE_AWARD_END_Y) {
        ++nAwards;
        awardStarts.push_back(LogicTime(pLogic, LOGIC_W_START) - dwNow);
        EXPECT_EQ(LogicEndTime(pLogic) - LogicTime(pLogic, LOGIC_W_START), 600u);
      } else {
        stars.emplace(pLogic->m_nWords[LOGIC_W_END_X], pLogic->m_nWords[LOGIC_W_END_Y]);
        EXPECT_EQ(p->m_nZ, 204);
        EXPECT_EQ(LogicTime(pLogic, LOGIC_W_START), dwNow + 125);
        EXPECT_EQ(LogicEndTime(pLogic), dwNow + 875);
      }
    }
    EXPECT_EQ(nAwards, c.nAwards) << c.nKind;
    // The singles leave one after another, 500, 1000 and 1500 ms after the call. Each flies for
    // 600 ms, so neighbours overlap by 100 ms.
    for (size_t i = 0; i < awardStarts.size(); ++i) EXPECT_EQ(awardStarts[i], 500u + 500u * DWORD(i)) << c.nKind;
    EXPECT_EQ(int(stars.size()), c.nStars) << c.nKind;
    if (c.nStars > 0) {
      EXPECT_EQ(stars, starTargets) << c.nKind;
    }
  }
}

// The badge takes the kind's art, rides on its piece one layer up, fades out and drops once the
// piece is placed, and goes with a piece that goes without being placed.
TEST_F(CPowerupTest, Badge_RidesFadesAndLeavesWithItsPiece) {
  for (int k = 1; k <= POWERUP_MAX_KIND; ++k) {
    CImageSet* pSet = GetPowerupImageSet(k);
    ASSERT_NE(pSet, nullptr) << k;
    EXPECT_EQ(pSet->GetLowest(), 1) << k;
  }
  for (int k : {0, -1, 16, 1000}) EXPECT_EQ(GetPowerupImageSet(k), nullptr) << k;

  CAniObject* pPiece = AddBeltPiece(PIECE_LONG);
  ASSERT_NE(pPiece, nullptr);
  for (int k : {0, -3, 16}) EXPECT_FALSE(CreatePowerupBadge(pPiece, k)) << k;
  EXPECT_FALSE(CreatePowerupBadge(nullptr, 10));
  ASSERT_TRUE(CreatePowerupBadge(pPiece, 10));
  CAniObject* pBadge = Badge(pPiece);
  ASSERT_NE(pBadge, nullptr);
  EXPECT_EQ(pBadge->m_dwId, DWORD(POWERUP_BADGE_OBJECT_ID));
  // The bound keeps a piece that never reaches its slot from hanging the test. The extra frame
  // after it lets the badge run with the piece already at rest.
  for (int i = 0; i < 400 && !(pPiece->m_nX == BeltSlotX(pPiece)); ++i) Step();
  Step();
  EXPECT_EQ(pBadge->GetLogic()->m_dwState, POWERUP_STATE_RIDING);
  EXPECT_EQ(pBadge->m_pImageSet, GetPowerupImageSet(10));
  EXPECT_EQ(pBadge->m_nZ, pPiece->m_nZ + 1);
  EXPECT_EQ(pBadge->m_nX, pPiece->m_nX);
  EXPECT_EQ(pBadge->m_nY, pPiece->m_nY);

  // The fade: translucency and drop follow the clock over 800 ms.
  pBadge->GetLogic()->m_dwState = POWERUP_STATE_FADE;
  const int nY = pBadge->m_nY;
  Step();
  // The frame before started the fade's clock, so this is exactly half of the 800 ms: 255 x 400 /
  // 800 is 127 in whole numbers.
  Step(400);
  EXPECT_TRUE(pBadge->m_dwDrawFlags & QOR_DRAW_TRANSLUCENT);
  EXPECT_EQ(pBadge->m_byTranslucency, 127);
  EXPECT_EQ(pBadge->m_nY, nY + 87);
  // Taken while the badge exists; the next frame ends the fade, and after that pBadge must not be
  // used.
  const DWORD dwFaded = pBadge->GetInstance();
  Step(400);
  EXPECT_EQ(g_QorEngine.m_pSceneMgr->FindObjectByInstance(dwFaded), nullptr);

  // A piece that explodes takes its badge with it.
  ASSERT_TRUE(CreatePowerupBadge(pPiece, 13));
  const DWORD dwBadge = DWORD(pPiece->GetLogic()->m_nWords[PIECE_W_BADGE]);
  Step();
  g_MainBelt.Explode(g_dwGameTime, 250, 1);
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(g_QorEngine.m_pSceneMgr->FindObjectByInstance(dwBadge), nullptr);
}

// A held LONG with MULTIPLIER4 that packs one row scores 125 x 1 x 4; the stars burst and the
// badge fades away with the piece.
TEST_F(CPowerupTest, Placement_MultiplierScoresAndTheBadgeFades) {
  CAniObject* pPiece = AddBeltPiece(PIECE_LONG);
  ASSERT_NE(pPiece, nullptr);
  pPiece->GetLogic()->m_nWords[PIECE_W_POWERUP] = POWERUP_MULTIPLIER4;
  ASSERT_TRUE(CreatePowerupBadge(pPiece, POWERUP_MULTIPLIER4));
  const DWORD dwBadge = DWORD(pPiece->GetLogic()->m_nWords[PIECE_W_BADGE]);
  // Row 1 is blocked except for columns 2 to 5, so a piece dropped there completes it. In a car 6
  // columns wide this blocks just columns 0 and 1.
  for (int c = 0; c < m_pCar->Columns(); ++c)
    if (c < 2 || c > 5) m_pCar->m_Grid.Set(c, 1, PIECE_BLOCKER);
  // The piece leaves the belt before its state changes. One frame then turns PICKED into HELD, and
  // only after that is the click given that places it.
  g_MainBelt.Remove(pPiece->GetInstance());
  pPiece->GetLogic()->m_dwState = PIECE_STATE_PICKED;
  g_nMouseX = 430;
  g_nMouseY = 100;
  Step();
  ASSERT_EQ(pPiece->GetLogic()->m_dwState, PIECE_STATE_HELD);
  g_bLeftButtonDown = 1;
  Step();
  EXPECT_EQ(g_nBestPlacement, 500);
  // Seven stars are the least to expect, because other score pop-ups carry the same id.
  EXPECT_EQ(Objects(SCORE_POPUP_OBJECT_ID).size() >= 7, true);
  CAniObject* pBadge = g_QorEngine.m_pSceneMgr->FindObjectByInstance(dwBadge);
  ASSERT_NE(pBadge, nullptr);
  EXPECT_GE(pBadge->GetLogic()->m_dwState, POWERUP_STATE_FADE);
  // 60 frames of 16 ms are 960 ms, longer than the 800 ms fade.
  for (int i = 0; i < 60; ++i) Step();
  EXPECT_EQ(g_QorEngine.m_pSceneMgr->FindObjectByInstance(dwBadge), nullptr);
}

}  // namespace
