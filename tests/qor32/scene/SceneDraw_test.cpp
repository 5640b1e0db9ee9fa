// A layered, animated scene from the fixture archive, drawn into the back buffer and saved as
// "scene_frame.png" under the build folder for a look at the whole picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "qor32/scene/SceneTestSupport.h"
#include "rez/RezMgr.h"

namespace {

using namespace scenetest;
using imagetest::DisplayPixel;
using imagetest::ReadPixel;

// Steps through the object's set, one frame per tick, and drifts right by its first word.
int CycleLogic(CSceneObject* pObject) {
  CAniObject* pAni = static_cast<CAniObject*>(pObject);
  CLogic* pLogic = pObject->GetLogic();
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
    pLogic->m_dwState = 1;
  }
  if (CImageSet* pSet = pAni->m_pImageSet) {
    const int nNext = pAni->m_nFrame >= pSet->GetHighest() ? pSet->GetLowest() : pAni->m_nFrame + 1;
    pAni->SetImageSetFrame(pSet, nNext);
  }
  pObject->m_nX += pLogic->m_nWords[0];
  return 0;
}

TEST_F(SceneTest, LayeredAnimatedScene_DrawnIntoTheBackBuffer) {
  CRezMgr rez;
  ASSERT_TRUE(imagetest::OpenFixtureArchive(&rez));
  ASSERT_EQ(m_Engine.m_pImageSetMgr->LoadDirectory(rez.FindDir("SCENE\\IMAGES"), "SCENE", "_"), 4);
  ASSERT_NE(Logics()->AddLogic(CycleLogic, "Cycle", 0), nullptr);

  CAniObject* pBack = Scene()->CreateObject(1, 400, 300, 0, "Record", 0);
  pBack->SetImage("SCENE_BACK");
  // Balls on three layers, stepping through their two frames; the top one drifts right.
  for (int i = 0; i < 12; ++i) {
    CAniObject* pBall = Scene()->CreateObject(DWORD(10 + i), 80 + i * 56, 200 + (i % 3) * 30, 1 + i % 3, "Cycle", 0);
    pBall->SetImage("SCENE_BALL");
    if (i % 3 == 2) pBall->GetLogic()->m_nWords[0] = 4;
  }
  // A translucent star over everything, a mirrored box and a box clipped to a window.
  CAniObject* pStar = Scene()->CreateObject(30, 400, 230, 7, "Record", 0);
  pStar->SetImage("SCENE_STAR");
  pStar->m_dwDrawFlags = QOR_DRAW_TRANSLUCENT;
  pStar->m_byTranslucency = 96;
  CAniObject* pBox = Scene()->CreateObject(31, 200, 420, 4, "Record", 0);
  pBox->SetImage("SCENE_BOX");
  pBox->m_dwDrawFlags = QOR_DRAW_MIRROR_LR;
  CAniObject* pClipped = Scene()->CreateObject(32, 600, 420, 4, "Record", 0);
  pClipped->SetImage("SCENE_BOX");
  pClipped->m_rcClip = RECT{590, 400, 619, 449};

  for (int i = 0; i < 5; ++i) UpdateAfter(40);
  BackSurface()->Fill(0);
  Scene()->DrawAll(m_Engine.m_pDisplayMgr->GetBackBuffer());

  // Ball 10 (layer 1) shows its second frame, the yellow one, after five steps from the first;
  // its corner shows the background through the key colour.
  const imagetest::Picture background = imagetest::ScenePicture(800, 600);
  EXPECT_EQ(Scene()->FindObjectById(10)->m_nFrame, 2);
  EXPECT_EQ(ReadPixel(BackSurface(), 80, 200), DisplayPixel(32, imagetest::Rgb{255, 255, 100}));
  EXPECT_EQ(ReadPixel(BackSurface(), 64, 184), DisplayPixel(32, background.At(64, 184)));
  EXPECT_EQ(Scene()->FindObjectById(12)->m_nX, 80 + 2 * 56 + 5 * 4) << "the drifting ball moved each update";
  // The star's white centre over the background at level 96: (s * 159 + d * 97) / 256.
  const imagetest::Rgb d = background.At(400, 230);
  auto blend = [](int s, int d) { return uint8_t((s * 159 + d * 97) / 256); };
  EXPECT_EQ(ReadPixel(BackSurface(), 400, 230), DisplayPixel(32, imagetest::Rgb{blend(255, d.r), blend(255, d.g),
                                                                                blend(255, d.b)}));
  EXPECT_EQ(pClipped->m_Drawn.nWidth, 30) << "clipped to 590..619 of 568..631";
  EXPECT_EQ(ReadPixel(BackSurface(), 589, 420), DisplayPixel(32, background.At(589, 420)));
  EXPECT_EQ(ReadPixel(BackSurface(), 590, 420), DisplayPixel(32, imagetest::kGreen));

  const char* pszBuild = std::getenv("TR_BUILD");
  const std::string sPath = std::string(pszBuild ? pszBuild : ".") + "/scene_frame.png";
  EXPECT_TRUE(imagetest::SaveSurfacePng(BackSurface(), sPath)) << sPath;
}

}  // namespace
