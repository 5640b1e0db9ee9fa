/*
 * Checks how CImageFrame turns encoded picture bytes into a surface and draws it for an object on
 * a 32-bit back buffer. The drawing tests set position, clip rectangle and flags on the fixture's
 * m_Object, call Draw, and look at its result, at single back-buffer pixels or at the record left
 * in m_Object.m_Drawn. SetUp starts the engine first, since the back buffer comes from it, and
 * then blackens that buffer. Settings on m_Object last from one Draw to the next, so the steps
 * within a test build on each other.
 */
#include "image/ImageFrame.h"

#include <gtest/gtest.h>

#include "directx/ddraw_ext.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "qor32/image/ImageTestSupport.h"
#include "rez/RezMgr.h"
#include "scene/SceneMgr.h"
#include "scene/SimpleObject.h"

namespace {

using namespace imagetest;
using fixtures::Bytes;

// The colour Fill(0) leaves behind, so a pixel that still has it was not drawn on.
const Rgb kGround{0, 0, 0};

class ImageFrameTest : public EngineTest {
protected:
  void SetUp() override {
    StartEngine(32);
    BackSurface()->Fill(0);
    // The expected coordinates below are counted from this position: left edge 100 minus the hot
    // spot's x, top edge 50 minus its y.
    m_Object.Init(100, 50);
    g_dwSceneFrameTime = 0;
  }
  // A frame made from PNG bytes of the picture.
  bool Make(CImageFrame& frame, const Picture& picture, bool bKeyed = true) {
    const Bytes png = fixtures::MakePng(picture, fixtures::PngKind::kRgb);
    return frame.CreateFromImageData(png.data(), IMAGE_TYPE_PNG, DWORD(png.size()), bKeyed, false);
  }
  CDisplayBuffer* Back() { return m_Engine.m_pDisplayMgr->GetBackBuffer(); }
  DWORD BackPixel(int x, int y) { return ReadPixel(BackSurface(), x, y); }
  static DWORD Px(Rgb c) { return DisplayPixel(32, c); }

  CSimpleObject m_Object{&m_Engine, 0, 0};
};

// Columns of four colours, so that mirroring and clipping show which part is drawn.
Picture Columns() {
  // Starts all red, so column 0 needs no write; from left to right the columns are red, green,
  // blue and yellow.
  Picture p = SolidPicture(4, 2, kRed);
  for (int y = 0; y < 2; ++y) {
    p.pixels[size_t(y) * 4 + 1] = kGreen;
    p.pixels[size_t(y) * 4 + 2] = kBlue;
    p.pixels[size_t(y) * 4 + 3] = kYellow;
  }
  return p;
}

TEST_F(ImageFrameTest, CreateFromImageData_HotSpotAtHalfTheSize_KeyByRequest) {
  CImageFrame frame(&m_Engine, 3, 0);
  ASSERT_TRUE(Make(frame, SolidPicture(33, 21, kRed)));
  EXPECT_TRUE(frame.IsValid());
  EXPECT_EQ(frame.GetTypeId(), 10u);
  // Integer halves: 33 / 2 gives 16 and 21 / 2 gives 10.
  EXPECT_EQ(frame.m_nHotX, 16);
  EXPECT_EQ(frame.m_nHotY, 10);
  EXPECT_EQ(frame.m_dwBltFastFlags, 17u) << "wait and source colour key";

  CImageFrame plain(&m_Engine, 4, 0);
  ASSERT_TRUE(Make(plain, SolidPicture(2, 2, kRed), false));
  EXPECT_EQ(plain.m_dwBltFastFlags, 16u);
  EXPECT_FALSE(plain.GetSurface()->HasColorKey());

  plain.Free();
  EXPECT_FALSE(plain.IsValid());
  EXPECT_EQ(plain.GetSurface(), nullptr);
  const Bytes png = fixtures::MakePng(SolidPicture(2, 2, kRed), fixtures::PngKind::kRgb);
  // The bytes are a good PNG, so these two refusals come from the type alone.
  EXPECT_FALSE(plain.CreateFromImageData(png.data(), 0, DWORD(png.size()), true, false));
  EXPECT_FALSE(plain.CreateFromImageData(png.data(), IMAGE_TYPE_RID, DWORD(png.size()), true, false));
}

TEST_F(ImageFrameTest, CreateFromImageData_JpegNeverKeyedAlwaysInSystemMemory) {
  // Makes video memory available, so that the JPEG's place in system memory follows from its type
  // and not from a lack of choice.
  TrDdrawSetVideoMemory(TRUE);
  const Bytes jpg = fixtures::MakeJpeg(fixtures::Smooth(8, 8), false);
  CImageFrame frame(&m_Engine, 1, 0);
  ASSERT_TRUE(frame.CreateFromImageData(jpg.data(), IMAGE_TYPE_JPG, DWORD(jpg.size()), true, false));
  EXPECT_FALSE(frame.GetSurface()->HasColorKey());
  EXPECT_TRUE(frame.GetSurface()->IsInSystemMemory());

  CImageFrame png(&m_Engine, 2, 0);
  ASSERT_TRUE(Make(png, SolidPicture(2, 2, kRed)));
  EXPECT_FALSE(png.GetSurface()->IsInSystemMemory()) << "the manager's default: video memory";
}

TEST_F(ImageFrameTest, Draw_PlacesHotSpotOnThePosition_KeyedPixelsLeftOut) {
  Picture picture = SolidPicture(5, 3, kGreen);
  picture.pixels[0] = kKey;
  CImageFrame frame(&m_Engine, 1, 0);
  ASSERT_TRUE(Make(frame, picture));
  ASSERT_EQ(frame.Draw(&m_Object, Back()), 0);
  // Hot spot 2,1: the top-left lands on 98,49.
  EXPECT_EQ(BackPixel(98, 49), Px(kGround)) << "the key colour is transparent";
  EXPECT_EQ(BackPixel(99, 49), Px(kGreen));
  EXPECT_EQ(BackPixel(102, 51), Px(kGreen));
  // Five columns from 98 end at 102, so 103 is the first one outside the frame.
  EXPECT_EQ(BackPixel(103, 51), Px(kGround));
  const QORDRAWN& d = m_Object.m_Drawn;
  EXPECT_EQ(d.nState, 0);
  EXPECT_EQ(d.rc.left, 98);
  EXPECT_EQ(d.rc.top, 49);
  EXPECT_EQ(d.rc.right, 102) << "inclusive";
  EXPECT_EQ(d.rc.bottom, 51);
  EXPECT_EQ(d.nWidth, 5);
  EXPECT_EQ(d.nHeight, 3);

  m_Object.m_dwDrawFlags = QOR_DRAW_HIDDEN;
  // A draw that shows nothing also overwrites the record, so nState does not keep the 0 of the
  // draw before.
  EXPECT_EQ(frame.Draw(&m_Object, Back()), -1);
  EXPECT_EQ(m_Object.m_Drawn.nState, -1);
}

TEST_F(ImageFrameTest, Draw_ClipRectangle_OutsideDrawsNothing_OnePixelOverlapDrawsAStrip) {
  CImageFrame frame(&m_Engine, 1, 0);
  ASSERT_TRUE(Make(frame, SolidPicture(4, 4, kRed)));
  // The frame covers 98..101 x 48..51.
  m_Object.m_rcClip = RECT{200, 200, 300, 300};
  EXPECT_EQ(frame.Draw(&m_Object, Back()), -1);
  EXPECT_EQ(BackPixel(98, 48), Px(kGround));

  // The clip begins at the frame's last column, 101, which leaves a strip 1 wide and 4 high.
  m_Object.m_rcClip = RECT{101, 0, 300, 300};
  ASSERT_EQ(frame.Draw(&m_Object, Back()), 0);
  EXPECT_EQ(m_Object.m_Drawn.nWidth, 1);
  EXPECT_EQ(m_Object.m_Drawn.nHeight, 4);
  EXPECT_EQ(BackPixel(100, 48), Px(kGround));
  EXPECT_EQ(BackPixel(101, 48), Px(kRed));
  EXPECT_EQ(BackPixel(101, 51), Px(kRed));

  // Without a clip rectangle the target's edges clip.
  m_Object.m_rcClip.left = QOR_UNSET;
  // Unsetting the left edge is enough to switch the clip rectangle off. The frame would now span
  // 797..800 in x, and the 800 wide target cuts the last column, leaving 3.
  m_Object.m_nX = 799;
  m_Object.m_nY = 599;
  ASSERT_EQ(frame.Draw(&m_Object, Back()), 0);
  EXPECT_EQ(m_Object.m_Drawn.rc.right, 799);
  EXPECT_EQ(m_Object.m_Drawn.rc.bottom, 599);
  EXPECT_EQ(m_Object.m_Drawn.nWidth, 3);
  m_Object.m_nX = QOR_UNSET;
  EXPECT_EQ(frame.Draw(&m_Object, Back()), -1) << "an unset position lies off every target";
}

TEST_F(ImageFrameTest, Draw_MirroredAndClippedOnTheRight_CutsTheSourcesLeftPart) {
  CImageFrame frame(&m_Engine, 1, 0);
  ASSERT_TRUE(Make(frame, Columns(), false));
  // Hot spot 2,1: columns land on 98..101.
  m_Object.m_dwDrawFlags = QOR_DRAW_MIRROR_LR;
  ASSERT_EQ(frame.Draw(&m_Object, Back()), 0);
  // Mirrored, source columns 0..3 land on 101..98, so yellow comes first.
  EXPECT_EQ(BackPixel(98, 49), Px(kYellow));
  EXPECT_EQ(BackPixel(101, 49), Px(kRed));

  BackSurface()->Fill(0);
  // The right edge is inclusive: column 99 is drawn and 100 is not. Two columns remain, and they
  // must be source columns 3 and 2; cutting the source on the right instead would show green and
  // red here.
  m_Object.m_rcClip = RECT{0, 0, 99, 599};
  ASSERT_EQ(frame.Draw(&m_Object, Back()), 0);
  EXPECT_EQ(BackPixel(98, 49), Px(kYellow));
  EXPECT_EQ(BackPixel(99, 49), Px(kBlue));
  EXPECT_EQ(BackPixel(100, 49), Px(kGround)) << "the source's red and green columns are cut";

  BackSurface()->Fill(0);
  m_Object.m_rcClip.left = QOR_UNSET;
  m_Object.m_dwDrawFlags = QOR_DRAW_MIRROR_UD;
  m_Object.m_nDrawOffsetY = 10;
  ASSERT_EQ(frame.Draw(&m_Object, Back()), 0);
  // 50 minus hot spot 1 minus offset 10 gives 39; adding the offset would give 59.
  EXPECT_EQ(m_Object.m_Drawn.rc.top, 39) << "mirrored up-down, the offset is subtracted";
}

TEST_F(ImageFrameTest, Draw_BlinkWithShortDarkPhase_Visible400Dark200) {
  CImageFrame frame(&m_Engine, 1, 0);
  ASSERT_TRUE(Make(frame, SolidPicture(2, 2, kRed)));
  m_Object.m_dwDrawFlags = QOR_DRAW_BLINK | QOR_DRAW_BLINK_SHORTDARK;
  m_Object.m_dwBlinkInterval = 400;
  std::string sPhases;
  g_dwSceneFrameTime = 0;
  frame.Draw(&m_Object, Back());  // the first draw starts the visible phase
  // This is the time one frame took, not a clock, so it stays at 100 while each draw uses up
  // another 100 ms.
  g_dwSceneFrameTime = 100;
  for (int i = 0; i < 12; ++i) sPhases += frame.Draw(&m_Object, Back()) == 0 ? 'V' : '-';
  // Three draws use 300 of the 400 ms, the fourth reaches the end and starts the 200 ms dark
  // phase. That lasts two draws, then four visible ones follow.
  EXPECT_EQ(sPhases, "VVV--VVVV--V") << "one draw per 100 ms";
}

TEST_F(ImageFrameTest, Draw_Translucent_BlendsWithTheTarget) {
  CImageFrame frame(&m_Engine, 1, 0);
  ASSERT_TRUE(Make(frame, SolidPicture(2, 2, Rgb{200, 200, 200})));
  BackSurface()->Fill(DisplayPixel(32, Rgb{0, 0, 100}));
  m_Object.m_dwDrawFlags = QOR_DRAW_TRANSLUCENT;
  m_Object.m_byTranslucency = 128;
  ASSERT_EQ(frame.Draw(&m_Object, Back()), 0);
  // Each byte (s * 127 + d * 129) / 256.
  EXPECT_EQ(BackPixel(99, 49), DisplayPixel(32, Rgb{99, 99, 149}));
}

TEST_F(ImageFrameTest, Restore_NotLostChangesNothing_LostComesBackFromItsItem) {
  CRezMgr rez;
  ASSERT_TRUE(OpenFixtureArchive(&rez));
  CRezItem* pItem = rez.FindItem("GAME\\IMAGES\\BUTTONS\\OK\\FRAME02.PNG");
  ASSERT_NE(pItem, nullptr);
  CImageFrame frame(&m_Engine, 2, 0);
  ASSERT_TRUE(frame.CreateFromRezItem(pItem, true));
  CDirImageSurf* pSurf = frame.GetSurface();
  EXPECT_TRUE(frame.Restore(pItem, true));
  // The same pointer shows that a surface which is not lost is kept, not made anew.
  EXPECT_EQ(frame.GetSurface(), pSurf);

  // Wipes the green first, so that green pixels afterwards can only have been read from the
  // archive item again.
  pSurf->Fill(0);
  TrDdrawLoseAllSurfaces(FALSE);
  EXPECT_TRUE(frame.Restore(pItem, true));
  // Asks the frame for its surface again, so the check holds whether Restore refilled the old one
  // or replaced it.
  EXPECT_EQ(ComparePixels(frame.GetSurface(), SolidPicture(kFrameWidth, kFrameHeight, kGreen)), "");
}

}  // namespace
