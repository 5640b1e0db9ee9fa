/*
 * Checks scene objects one by one: set-up from a prototype logic, hits, image and animation
 * changes, dirty rectangles, and parents that tick and draw their own children. An object keeps
 * its image set, frame number and frame pointer apart, and the image test shows where these may
 * disagree. The fixture loads a set of five frames told apart by shade, so one pixel read from a
 * buffer shows which frame was drawn.
 */
#include "scene/SceneObject.h"

#include <gtest/gtest.h>

#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "qor32/scene/SceneTestSupport.h"
#include "app/AniMap.h"
#include "scene/AniObject.h"
#include "scene/ParentObject.h"

namespace {

using namespace scenetest;

// The other object of the last hit, as the hit logic saw it.
CSceneObject* g_pHitBy = nullptr;
int HitLogic(CSceneObject* pObject) {
  g_pHitBy = pObject->m_Slots[SCENE_SLOT_HIT - 1].pOther;
  return 0;
}

class SceneObjectTest : public SceneTest {
protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The global outlives a test, so a pointer left by an earlier one would look like a hit here.
    g_pHitBy = nullptr;
    // A set with frames 1 to 5, each 3x3 of its own shade.
    for (int n = 1; n <= 5; ++n) {
      // Red is 40 times the frame number: frame 2 reads 80, frame 3 reads 120, and frame 5 gives
      // 200, still within a byte.
      const fixtures::Bytes png = fixtures::MakePng(
          imagetest::SolidPicture(3, 3, imagetest::Rgb{uint8_t(40 * n), 20, 20}), fixtures::PngKind::kRgb);
      ASSERT_NE(m_Engine.m_pImageSetMgr->AddFrameFromImageData(png.data(), IMAGE_TYPE_PNG, "SHADES", n, DWORD(png.size())),
                nullptr);
    }
  }
  CDisplayBuffer* Back() { return m_Engine.m_pDisplayMgr->GetBackBuffer(); }
};

TEST_F(SceneObjectTest, Init_FromThePrototype) {
  CLogic* pGrid2 = Logics()->AddLogic(RecordLogic, "Grid2", LOGIC_PROTO_GRID2);
  CLogic* pGrid3 = Logics()->AddLogic(RecordLogic, "Grid3", LOGIC_PROTO_GRID3);
  // Both objects are built directly, not through the scene, and in one declaration, so b takes the
  // instance number right after a. The check for a difference of 1 further down needs nothing
  // created in between.
  CAniObject a(&m_Engine, 1, 0), b(&m_Engine, 2, 0);
  // Init refuses a null prototype, and the same object can still be initialised afterwards.
  EXPECT_EQ(a.Init(0, 0, 0, nullptr), 0);
  ASSERT_EQ(a.Init(12, 34, 5, pGrid2), 1);
  ASSERT_EQ(b.Init(0, 0, 0, pGrid3), 1);
  EXPECT_EQ(a.m_dwFlags & (QOR_OBJ_GRID2 | QOR_OBJ_GRID3), QOR_OBJ_GRID2);
  EXPECT_EQ(b.m_dwFlags & (QOR_OBJ_GRID2 | QOR_OBJ_GRID3), QOR_OBJ_GRID3);
  EXPECT_EQ(a.m_nTen1, 10);
  EXPECT_EQ(a.m_nTen2, 10);
  EXPECT_EQ(a.m_rcBox[1].left, QOR_UNSET);
  EXPECT_EQ(a.m_Grid.nX, 12);
  EXPECT_EQ(a.m_Grid.pObject, &a);
  EXPECT_EQ(a.m_dwBlinkInterval, 50u);
  EXPECT_EQ(a.m_nPidMode, 1);
  EXPECT_EQ(a.m_byTranslucency, 128) << "kept from construction";
  EXPECT_EQ(a.m_pWorld, m_Engine.m_pWorld);
  EXPECT_EQ(a.GetLogic()->m_pfnTick, RecordLogic);
  EXPECT_EQ(b.GetInstance(), a.GetInstance() + 1) << "one counter for every scene object";
  EXPECT_TRUE(a.IsValid());
  EXPECT_EQ(a.GetTypeId(), 5u);
}

TEST_F(SceneObjectTest, Hit_HitPointsOrTheHitLogic) {
  ASSERT_NE(Logics()->AddLogic(HitLogic, "Hit", 0), nullptr);
  CAniObject* pTarget = Scene()->CreateObject(1, 0, 0, 0, "Record", QOR_OBJ_HITPOINTS);
  CAniObject* pHitter = Scene()->CreateObject(2, 0, 0, 0, "Record", 0);
  pTarget->m_nHitPoints = 10;
  pHitter->m_nDamage = 10;
  // Damage equal to the hit points is enough to kill: 10 - 10 leaves 0 and the state turns to
  // killed.
  pTarget->Hit(pHitter);
  EXPECT_EQ(pTarget->m_nHitPoints, 0);
  EXPECT_EQ(pTarget->GetLogic()->m_dwState, LOGIC_STATE_KILLED);

  EXPECT_EQ(pHitter->SetSlotLogicByName(SCENE_SLOT_HIT, "NoSuchLogic"), 0);
  EXPECT_EQ(pHitter->SetSlotLogic(4, Logics()->Lookup("Hit")), 0);
  // The hitter has no hit-point flag, and both slot calls above failed and left it without a hit
  // logic, so g_pHitBy stays null.
  pHitter->Hit(pTarget);
  EXPECT_EQ(g_pHitBy, nullptr) << "no hit logic yet";
  ASSERT_EQ(pHitter->SetSlotLogicByName(SCENE_SLOT_HIT, "Hit"), 1);
  EXPECT_EQ(pHitter->GetSlotLogic(SCENE_SLOT_HIT)->m_dwFlags, 0u);
  pHitter->Hit(pTarget);
  EXPECT_EQ(g_pHitBy, pTarget);
}

TEST_F(SceneObjectTest, SetImageFrame_OutsideTheSetKeepsTheNumberAndDrawsNothing) {
  CAniObject* pObject = Scene()->CreateObject(1, 50, 50, 0, "Record", 0);
  pObject->SetImage("SHADES");
  EXPECT_EQ(pObject->m_nFrame, 1) << "the set's first frame";
  ASSERT_NE(pObject->GetFrame(), nullptr);
  // The set has frames 1 to 5. Number 7 is stored all the same, but the frame pointer becomes null
  // and Draw returns -1 for nothing drawn.
  pObject->SetImageFrame("SHADES", 7);
  EXPECT_EQ(pObject->m_nFrame, 7);
  EXPECT_EQ(pObject->m_pFrame, nullptr);
  EXPECT_EQ(pObject->GetFrame(), nullptr);
  EXPECT_EQ(pObject->Draw(Back()), -1);
  EXPECT_EQ(pObject->m_Drawn.nState, -1);

  pObject->SetImageFrame("SHADES", 3);
  CImageFrame* pThree = pObject->m_pFrame;
  pObject->SetImageSetFrame(nullptr, 5);
  EXPECT_EQ(pObject->m_nFrame, 3) << "a null set changes nothing";
  // A set not found: the old frame stays on screen, but GetFrame has no set to look in.
  pObject->SetImage("NO_SUCH_SET");
  EXPECT_EQ(pObject->m_pImageSet, nullptr);
  EXPECT_EQ(pObject->m_pFrame, pThree);
  EXPECT_EQ(pObject->GetFrame(), nullptr);
  // Draw goes by the kept frame pointer, not by the set, so frame 3 still appears with its red of
  // 120.
  EXPECT_EQ(pObject->Draw(Back()), 0);
  EXPECT_EQ(imagetest::ReadPixel(BackSurface(), 50, 50), imagetest::DisplayPixel(32, imagetest::Rgb{120, 20, 20}));
  EXPECT_EQ(pObject->SetSound("GAME_BUTTONCLICK"), 0) << "no such sound";
}

TEST_F(SceneObjectTest, SetAnimation_StartsAndStepsOnce_UnknownNameLeavesTheRunningOne) {
  // FORWARD50: next frame every 50 ms until the last, then finish.
  const BYTE abForward[72] = {0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3, 0, 0, 0, 0, 0, 0x32, 0, 0, 0, 0, 0,
                              0,    0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  CAnimation* pForward = new CAnimation;
  ASSERT_TRUE(pForward->Parse(abForward, sizeof(abForward), 0));
  m_Engine.m_pAniMap->m_Animations.SetAt("TEST_FORWARD50", pForward);

  CAniObject* pObject = Scene()->CreateObject(1, 50, 50, 0, "Record", 0);
  pObject->SetImage("SHADES");
  EXPECT_EQ(pObject->SetAnimation("TEST_FORWARD50", 1), 1);
  EXPECT_EQ(pObject->m_Player.m_pAnimation, pForward);
  // SetImage left the object on frame 1 and SetAnimation takes one step itself, so frame 2 is
  // reached with no update in between.
  EXPECT_EQ(pObject->m_nFrame, 2) << "stepped once at once";
  EXPECT_EQ(pObject->SetAnimation("GAME_CYCLE100", 1), 0);
  EXPECT_EQ(pObject->m_Player.m_pAnimation, pForward) << "the running animation stays";
  EXPECT_EQ(pObject->m_nFrame, 2);
}

TEST_F(SceneObjectTest, DirtyRects_SaveRestoresTheBackground_CopyTakesTheUnion) {
  CDisplayBuffer* pThird = m_Engine.m_pDisplayMgr->GetThirdBuffer();
  ASSERT_NE(pThird, nullptr);
  pThird->GetSurface()->Fill(imagetest::DisplayPixel(32, imagetest::kWhite));
  CAniObject* pObject = Scene()->CreateObject(1, 50, 50, 0, "Record", 0);
  pObject->SetImage("SHADES");
  ASSERT_EQ(pObject->Draw(Back()), 0);
  // Saving puts the third buffer's white over the object's place in the back buffer. The drawn
  // record then becomes the previous one, and the current one is marked empty with -1.
  Scene()->SaveDirtyAll(Back(), pThird);
  EXPECT_EQ(imagetest::ReadPixel(BackSurface(), 50, 50), imagetest::DisplayPixel(32, imagetest::kWhite));
  EXPECT_EQ(pObject->m_Drawn.nState, -1);
  EXPECT_EQ(pObject->m_PrevDrawn.nState, 0);

  // Drawn two pixels to the right: the union 49..53 goes to the front in one copy.
  pObject->m_nX = 52;
  ASSERT_EQ(pObject->Draw(pThird), 0);
  BackSurface()->Fill(0);
  // The old picture covers 49..51 and the new one 51..53. Copying the union erases the old place
  // with white and brings in the new picture, while column 54 keeps the 0 of the fill.
  pObject->CopyDirty(Back(), pThird, 0);
  EXPECT_EQ(imagetest::ReadPixel(BackSurface(), 49, 50), imagetest::DisplayPixel(32, imagetest::kWhite));
  EXPECT_EQ(imagetest::ReadPixel(BackSurface(), 53, 50), imagetest::DisplayPixel(32, imagetest::Rgb{40, 20, 20}));
  EXPECT_EQ(imagetest::ReadPixel(BackSurface(), 54, 50), 0u);
  Scene()->ForgetDirty();
  EXPECT_EQ(pObject->m_PrevDrawn.nState, -1);
}

TEST_F(SceneObjectTest, ParentObject_ChildrenTickedAndDrawnByTheParent) {
  CParentObject* pParent = Scene()->CreateParentObject(1, 0, 0, 0, "Record", 0);
  ASSERT_NE(pParent, nullptr);
  EXPECT_EQ(pParent->GetTypeId(), 27u);
  EXPECT_TRUE(pParent->IsValid());
  EXPECT_EQ(pParent->CreateChild(10, 0, 0, 0, "NoSuchLogic", 0), nullptr);
  CAniObject* pChild = pParent->CreateChild(11, 20, 30, 0, "Record", QOR_OBJ_TICKATONCE);
  ASSERT_NE(pChild, nullptr);
  ASSERT_NE(pParent->CreateChild(12, 40, 30, 0, "Record", 0), nullptr);
  EXPECT_EQ(CallOrder(), "11");
  EXPECT_EQ(Scene()->GetObjectCount(), 1) << "children are not in the scene";

  // The at-once call of child 11 is dropped from the record, so what follows shows the parent's
  // pass alone: both children, in order of creation.
  g_Calls.clear();
  EXPECT_EQ(pParent->TickChildren(), 2);
  EXPECT_EQ(CallOrder(), "11 12");

  pChild->SetImageFrame("SHADES", 2);
  // The children are not in the scene's list, so the child's pixels arrive through the parent's
  // drawing.
  Scene()->DrawAll(Back());
  EXPECT_EQ(imagetest::ReadPixel(BackSurface(), 20, 30), imagetest::DisplayPixel(32, imagetest::Rgb{80, 20, 20}));

  // From here on pChild points to a deleted object and must not be used.
  ASSERT_EQ(pParent->Init(0, 0, 0, Logics()->Lookup("Record")), 1);
  EXPECT_TRUE(pParent->m_Children.IsEmpty()) << "a new Init deletes the children";
}

}  // namespace
