/*
 * Runs the scene manager through the shared fixture: objects are created with small logics, the
 * scene is updated after a set number of milliseconds, and the results are read back from the list
 * order, the recorded calls and the back buffer. One list sorted by layer decides the order of
 * ticking and drawing, while moves and removals asked for by flag during an update wait until its
 * end. The call record and the scene clock are globals.
 */
#include "scene/SceneMgr.h"

#include <gtest/gtest.h>

#include <memory>

#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "qor32/scene/SceneTestSupport.h"
#include "scene/ParentObject.h"
#include "win32/win32_ext.h"

namespace {

using namespace scenetest;

// A logic that, on its first call, makes an object on the layer in its first word.
int SpawnLogic(CSceneObject* pObject) {
  RecordLogic(pObject);
  CLogic* pLogic = pObject->GetLogic();
  // Word 10 marks the spawn as done, so later calls make nothing; word 11 gives the new object's
  // id and word 12 its layer. A test must fill in words 11 and 12 before the first update.
  if (pLogic->m_nWords[10] == 0) {
    pLogic->m_nWords[10] = 1;
    pObject->m_pOwner->m_pSceneMgr->CreateObject(pLogic->m_nWords[11], 0, 0, pLogic->m_nWords[12], "Record", 0);
  }
  return 0;
}

// Moves its object to layer 1 and asks for the re-sort.
int SinkLogic(CSceneObject* pObject) {
  RecordLogic(pObject);
  pObject->m_nZ = 1;
  pObject->m_dwFlags |= QOR_OBJ_RESORT;
  return 0;
}

TEST_F(SceneTest, InsertObject_AscendingLayers_EqualLayersInOrderOfInsertion) {
  for (auto [id, z] : {std::pair{51, 5}, {52, 5}, {3, 3}, {7, 7}, {53, 5}})
    ASSERT_NE(Scene()->CreateObject(DWORD(id), 0, 0, z, "Record", 0), nullptr);
  EXPECT_EQ(ListOrder(Scene()), "3 51 52 53 7");

  // An object waiting for its re-sort is no place to insert before.
  Scene()->FindObjectById(7)->m_dwFlags |= QOR_OBJ_RESORT;
  // Layer 6 belongs before object 7, but 7 is flagged and passed over, so 6 goes to the end. Layer
  // 4 below still finds its place, because object 51, which it goes before, is not flagged.
  ASSERT_NE(Scene()->CreateObject(6, 0, 0, 6, "Record", 0), nullptr);
  EXPECT_EQ(ListOrder(Scene()), "3 51 52 53 7 6");
  ASSERT_NE(Scene()->CreateObject(4, 0, 0, 4, "Record", 0), nullptr);
  EXPECT_EQ(ListOrder(Scene()), "3 4 51 52 53 7 6");
}

TEST_F(SceneTest, Update_ReSortFlag_MovesTheObjectAtTheEndOfTheUpdate) {
  ASSERT_NE(Logics()->AddLogic(SinkLogic, "Sink", 0), nullptr);
  Scene()->CreateObject(2, 0, 0, 2, "Record", 0);
  Scene()->CreateObject(9, 0, 0, 9, "Sink", 0);
  Scene()->CreateObject(5, 0, 0, 5, "Record", 0);
  UpdateAfter(10);
  EXPECT_EQ(ListOrder(Scene()), "9 2 5");
  EXPECT_EQ(Scene()->FindObjectById(9)->m_dwFlags & QOR_OBJ_RESORT, 0u);
  EXPECT_EQ(CallOrder(), "2 5 9") << "ticked in the order before the re-sort";
}

TEST_F(SceneTest, Update_RemoveFlag_DeletedAtTheEndOfTheSameUpdate_LastCallSeesState29) {
  Scene()->CreateObject(1, 0, 0, 0, "RemoveSelf", 0);
  Scene()->CreateObject(2, 0, 0, 0, "RemoveSelf", QOR_OBJ_LASTCALL);
  Scene()->CreateObject(3, 0, 0, 0, "Record", 0);
  UpdateAfter(10);
  EXPECT_EQ(ListOrder(Scene()), "3");
  EXPECT_EQ(Scene()->FindObjectById(1), nullptr);
  // Three ticks plus one last call: object 2 carries QOR_OBJ_LASTCALL and is called again on
  // removal, while object 1 goes without a second call.
  ASSERT_EQ(g_Calls.size(), 4u);
  EXPECT_EQ(g_Calls[0].dwState, LOGIC_STATE_FIRST) << "the first call sees state 0";
  EXPECT_EQ(CallOrder(), "1 2 3 2");
  EXPECT_EQ(g_Calls[3].dwState, LOGIC_STATE_REMOVED);

  g_Calls.clear();
  UpdateAfter(10);
  ASSERT_EQ(g_Calls.size(), 1u);
  EXPECT_EQ(g_Calls[0].dwState, 1u);
}

TEST_F(SceneTest, Update_DelayAndFrameSkip_HoldTheTickBack) {
  CAniObject* pDelayed = Scene()->CreateObject(1, 0, 0, 0, "Record", 0);
  CAniObject* pSkipping = Scene()->CreateObject(2, 0, 0, 0, "Record", 0);
  pDelayed->GetLogic()->m_dwDelay = 250;
  pSkipping->GetLogic()->m_dwFrameSkip = 2;
  UpdateAfter(100);
  EXPECT_EQ(pDelayed->GetLogic()->m_dwDelay, 150u);
  UpdateAfter(100);
  EXPECT_EQ(pDelayed->GetLogic()->m_dwDelay, 50u);
  EXPECT_EQ(CallOrder(), "") << "both held on the first two updates";
  // The delay has 50 ms left, so a 100 ms step ends it at 0 and not below, which an unsigned value
  // could not hold, and the object ticks in this same update. The frame skip of 2 has run out too,
  // after two updates held.
  UpdateAfter(100);
  EXPECT_EQ(pDelayed->GetLogic()->m_dwDelay, 0u);
  EXPECT_EQ(CallOrder(), "1 2");
}

TEST_F(SceneTest, Update_DelayClampedOnlyWithTheEngineFlag) {
  CAniObject* pObject = Scene()->CreateObject(1, 0, 0, 0, "Record", 0);
  pObject->GetLogic()->m_dwDelay = 250;
  // Without the flag, 400 ms uses up the delay of 250 in one update. With it, the frame counts as
  // 100 ms, and 250 - 100 leaves 150.
  UpdateAfter(400);
  EXPECT_EQ(CallOrder(), "1");
  m_Engine.m_dwFlags |= QOR_CLAMP_DELAYS;
  pObject->GetLogic()->m_dwDelay = 250;
  UpdateAfter(400);
  EXPECT_EQ(pObject->GetLogic()->m_dwDelay, 150u) << "a long frame counts 100 ms";
}

TEST_F(SceneTest, Update_Clock_FirstAdvanceAfterTheContextTakesTheWholeTimerTime) {
  CQorEngine fresh;  // the context's constructor clears the scene clock
  EXPECT_EQ(g_dwSceneTime, 0u);
  TrSetFakeClock(TRUE, 123456, 0);
  Scene()->Update(1);
  EXPECT_EQ(g_dwSceneFrameTime, 123456u);
  EXPECT_EQ(g_dwSceneTime, 123456u);
  TrAdvanceFakeClock(40);
  Scene()->Update(0);
  EXPECT_EQ(g_dwSceneFrameTime, 123456u) << "an update without the clock leaves it";
  // The 40 ms that passed before the update without the clock are not lost: that update left the
  // last time alone, so this one counts them.
  Scene()->Update(1);
  EXPECT_EQ(g_dwSceneFrameTime, 40u);
}

TEST_F(SceneTest, Update_ObjectMadeDuringATick_TickedWhenItLandsPastTheNextObject) {
  ASSERT_NE(Logics()->AddLogic(SpawnLogic, "Spawn", 0), nullptr);
  CAniObject* pLate = Scene()->CreateObject(1, 0, 0, 1, "Spawn", 0);
  pLate->GetLogic()->m_nWords[11] = 90;  // lands after object 5
  pLate->GetLogic()->m_nWords[12] = 9;
  CAniObject* pEarly = Scene()->CreateObject(2, 0, 0, 2, "Spawn", 0);
  pEarly->GetLogic()->m_nWords[11] = 20;  // lands right behind object 2, before the next
  pEarly->GetLogic()->m_nWords[12] = 2;
  Scene()->CreateObject(5, 0, 0, 5, "Record", 0);
  UpdateAfter(10);
  EXPECT_EQ(ListOrder(Scene()), "1 2 20 5 90");
  // While object 2 ticks, the walk has already settled on object 5 as the next, so object 20,
  // slipped in between, is missed in this update. Object 90 lies beyond 5 and is still reached.
  EXPECT_EQ(CallOrder(), "1 2 5 90");
}

TEST_F(SceneTest, UnlistedObjects_NeitherTickedNorDrawnNorFound) {
  CAniObject* pUnlisted = Scene()->CreateObject(8, 0, 0, 0, "Record", QOR_OBJ_UNLISTED);
  ASSERT_NE(pUnlisted, nullptr);
  // The object is not in the scene's list, so the test takes ownership and deletes it when the
  // body ends, before the fixture is torn down.
  std::unique_ptr<CAniObject> owned(pUnlisted);
  EXPECT_EQ(pUnlisted->m_posList, nullptr);
  EXPECT_EQ(Scene()->GetObjectCount(), 0);
  EXPECT_FALSE(Scene()->IsListed(pUnlisted->GetInstance()));
  UpdateAfter(10);
  Scene()->DrawAll(m_Engine.m_pDisplayMgr->GetBackBuffer());
  EXPECT_TRUE(g_Calls.empty());
}

TEST_F(SceneTest, Find_ParentObjectsOnlyByIteration) {
  CParentObject* pParent = Scene()->CreateParentObject(4, 0, 0, 1, "Record", 0);
  CAniObject* pChildLike = Scene()->CreateObject(4, 0, 0, 2, "Record", 0);
  ASSERT_NE(pParent, nullptr);
  EXPECT_EQ(Scene()->FindObjectById(4), pChildLike) << "the parent with the same id comes first but is skipped";
  EXPECT_EQ(Scene()->FindObjectByInstance(pParent->GetInstance()), nullptr);
  EXPECT_EQ(Scene()->FindObjectByInstance(pChildLike->GetInstance()), pChildLike);
  // GetFirstObject and GetNextObject share a position kept between calls, so these three calls
  // must stay in this order. Unlike the finders above, the walk does not skip parent objects.
  EXPECT_EQ(Scene()->GetFirstObject(), pParent);
  EXPECT_EQ(Scene()->GetNextObject(), pChildLike);
  EXPECT_EQ(Scene()->GetNextObject(), nullptr);
  EXPECT_TRUE(Scene()->IsListed(pParent->GetInstance()));
}

TEST_F(SceneTest, CreateObject_UnknownLogicMakesNothing_TickAtOnceFlagRunsItOnce) {
  EXPECT_EQ(Scene()->CreateObject(1, 0, 0, 0, "NoSuchLogic", 0), nullptr);
  EXPECT_EQ(Scene()->CreateObject(1, 0, 0, 0, static_cast<CLogic*>(nullptr), 0), nullptr);
  EXPECT_EQ(Scene()->GetObjectCount(), 0);
  CAniObject* pObject = Scene()->CreateObject(1, 10, 20, 3, "Record", QOR_OBJ_TICKATONCE);
  ASSERT_NE(pObject, nullptr);
  EXPECT_EQ(CallOrder(), "1");
  EXPECT_EQ(pObject->m_nX, 10);
  EXPECT_EQ(pObject->m_nStartY, 20);
  EXPECT_EQ(pObject->m_nZ, 3);
  EXPECT_EQ(Scene()->AddObject(pObject), 0) << "already listed";
  EXPECT_EQ(Scene()->AddObject(nullptr), 0);
}

TEST_F(SceneTest, FreeAll_LastCallsThenEverythingDeleted) {
  Scene()->CreateObject(1, 0, 0, 0, "Record", QOR_OBJ_LASTCALL);
  Scene()->CreateObject(2, 0, 0, 0, "Record", 0);
  Scene()->Free();
  EXPECT_EQ(Scene()->GetObjectCount(), 0);
  ASSERT_EQ(g_Calls.size(), 1u);
  EXPECT_EQ(g_Calls[0].dwState, LOGIC_STATE_REMOVED);
  EXPECT_EQ(Scene()->GetFirstObject(), nullptr);
}

TEST_F(SceneTest, RemoveDeadObjects_AtOnce) {
  CAniObject* pObject = Scene()->CreateObject(1, 0, 0, 0, "Record", 0);
  Scene()->CreateObject(2, 0, 0, 0, "Record", 0);
  pObject->m_dwFlags |= QOR_OBJ_REMOVE | QOR_OBJ_UNLISTED;  // an unlisted flag set late still unlinks
  Scene()->RemoveDeadObjects();
  EXPECT_EQ(ListOrder(Scene()), "2");
}

TEST_F(SceneTest, RegisteredOnly_PurgedWhenUnlisted) {
  // Registering makes the object findable by instance without putting it in the list.
  // PurgeUnlisted goes by that difference: it removes this object and leaves object 31, which is
  // listed.
  auto* pGridObject = new CAniObject(&m_Engine, 30, 0);
  ASSERT_TRUE(pGridObject->Init(0, 0, 0, Logics()->Lookup("Record")));
  Scene()->Register(pGridObject);
  Scene()->CreateObject(31, 0, 0, 0, "Record", 0);
  EXPECT_FALSE(Scene()->IsListed(pGridObject->GetInstance()));
  EXPECT_EQ(Scene()->FindRegistered(pGridObject->GetInstance()), pGridObject);
  EXPECT_EQ(Scene()->PurgeUnlisted(), 1);
  EXPECT_EQ(Scene()->GetObjectCount(), 1);
}

// Hits and touches of the collision test, as (first id, second id) pairs.
std::vector<std::pair<DWORD, DWORD>> g_Touches;
// Slot numbers start at 1, so the array index is the number less one. The logic runs on the
// touched object and pOther is the first of the pair, which gives {1, 2} when A touches B.
int TouchLogic(CSceneObject* pObject) {
  g_Touches.push_back({pObject->m_Slots[SCENE_SLOT_TOUCH - 1].pOther->m_dwId, pObject->m_dwId});
  return 0;
}

// Each case sets up one pair and reads two separate effects: A loses hit points and B runs its
// touch logic. The masks are set one way round, so a pair taken with B first has no effect;
// barring A from being first, or B from being second, therefore gives zero for both.
TEST_F(SceneTest, Collide_MasksBoxesAndFlags) {
  ASSERT_NE(Logics()->AddLogic(TouchLogic, "Touch", 0), nullptr);
  struct Case {
    const char* pszName;
    DWORD dwFlagsA, dwFlagsB;
    RECT rcBoxA, rcBoxB;  // box 2 and 3 of each, the same
    int nBx;              // B's x; A stands at 0
    int nHitsA, nTouchesB;
  };
  // Box edges belong to the box: at x 10 B covers 5..15 and shares 5 with A's -5..5, while at 11
  // it starts at 6 and misses.
  const RECT box = {-5, -5, 5, 5};
  const Case cases[] = {
      {"overlapping", 0, 0, box, box, 8, 1, 1},
      {"edges touch: included", 0, 0, box, box, 10, 1, 1},
      {"one pixel apart", 0, 0, box, box, 11, 0, 0},
      {"A left out", QOR_OBJ_NOCOLLIDE, 0, box, box, 0, 0, 0},
      {"A never first", QOR_OBJ_NOT_FIRST, 0, box, box, 0, 0, 0},
      {"B never second", 0, QOR_OBJ_NOT_SECOND, box, box, 0, 0, 0},
      {"only A in world coordinates", QOR_OBJ_WORLD, 0, box, box, 0, 0, 0},
      {"both in world coordinates", QOR_OBJ_WORLD, QOR_OBJ_WORLD, box, box, 0, 1, 1},
      {"B without boxes", 0, 0, box, RECT{QOR_UNSET, 0, 0, 0}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    Scene()->FreeAll();
    g_Touches.clear();
    CAniObject* pA = Scene()->CreateObject(1, 0, 0, 0, "Record", c.dwFlagsA);
    CAniObject* pB = Scene()->CreateObject(2, c.nBx, 0, 0, "Record", c.dwFlagsB);
    // A hurts by B's type; B is touched by A's type.
    pA->m_dwTypeBits = 0x1;
    pA->m_dwHurtByMask = 0x2;
    pB->m_dwTypeBits = 0x2;
    pB->m_dwTouchMask = 0x1;
    pA->m_dwFlags |= QOR_OBJ_HITPOINTS;
    pA->m_nHitPoints = 10;
    pB->m_nDamage = 3;
    pA->m_rcBox[1] = pA->m_rcBox[2] = c.rcBoxA;
    pB->m_rcBox[1] = pB->m_rcBox[2] = c.rcBoxB;
    ASSERT_EQ(pB->SetSlotLogicByName(SCENE_SLOT_TOUCH, "Touch"), 1);
    Scene()->Collide();
    // Damage is 3 per hit, so one hit leaves 7 of 10. A pair counted twice would leave 4 and fail
    // here.
    EXPECT_EQ(10 - pA->m_nHitPoints, 3 * c.nHitsA);
    EXPECT_EQ(int(g_Touches.size()), c.nTouchesB);
    if (!g_Touches.empty()) {
      EXPECT_EQ(g_Touches[0], (std::pair<DWORD, DWORD>{1, 2}));
    }
  }
}

TEST_F(SceneTest, DrawAll_HigherLayersDrawLater) {
  CImageSetMgr* pImages = m_Engine.m_pImageSetMgr;
  const auto png = [](imagetest::Rgb c) { return fixtures::MakePng(imagetest::SolidPicture(9, 9, c), fixtures::PngKind::kRgb); };
  const fixtures::Bytes red = png(imagetest::kRed), blue = png(imagetest::kBlue);
  ASSERT_NE(pImages->AddFrameFromImageData(red.data(), IMAGE_TYPE_PNG, "RED", 1, DWORD(red.size())), nullptr);
  ASSERT_NE(pImages->AddFrameFromImageData(blue.data(), IMAGE_TYPE_PNG, "BLUE", 1, DWORD(blue.size())), nullptr);
  // The top object is created first, so creation order alone would paint it underneath.
  CAniObject* pTop = Scene()->CreateObject(1, 100, 100, 5, "Record", 0);
  CAniObject* pBottom = Scene()->CreateObject(2, 104, 100, 1, "Record", 0);
  pTop->SetImage("RED");
  pBottom->SetImage("BLUE");
  Scene()->DrawAll(m_Engine.m_pDisplayMgr->GetBackBuffer());
  // The 9-pixel pictures are centred: red covers 96..104 and blue 100..108. Column 102 lies in
  // both and shows the higher layer; 106 is blue alone.
  EXPECT_EQ(imagetest::ReadPixel(BackSurface(), 102, 100), imagetest::DisplayPixel(32, imagetest::kRed));
  EXPECT_EQ(imagetest::ReadPixel(BackSurface(), 106, 100), imagetest::DisplayPixel(32, imagetest::kBlue));
  EXPECT_EQ(pTop->m_Drawn.nState, 0);
}

}  // namespace
