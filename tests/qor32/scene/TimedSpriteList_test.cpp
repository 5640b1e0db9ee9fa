/*
 * Checks a list of short-lived sprites and single pixels that are painted for a frame or two and
 * then drop out by themselves. The tests add entries, call DrawAll with the back buffer and a
 * second target, then read pixels and the remaining count. With a usable saved buffer one draw is
 * enough, because later frames are restored from it; without one an entry has to be drawn on two
 * frames. The fixture blackens both buffers first, so a lit pixel comes from the test itself.
 */
#include "scene/TimedSpriteList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "qor32/image/ImageTestSupport.h"
#include "scene/SceneMgr.h"

namespace {

using namespace imagetest;

class TimedSpriteListTest : public EngineTest {
protected:
  void SetUp() override {
    StartEngine(32);
    g_dwSceneFrameTime = 0;
    // ClearBoth dereferences the saved buffer, so a missing one has to stop the set-up here.
    ASSERT_NE(Saved(), nullptr);
    ClearBoth();
  }
  void TearDown() override {
    // Entries point at frames owned by m_Loose, so the list is emptied before those frames are
    // destroyed.
    m_List.RemoveAll();
    m_Loose.clear();
    EngineTest::TearDown();
  }
  CDisplayBuffer* Back() { return m_Engine.m_pDisplayMgr->GetBackBuffer(); }
  CDisplayBuffer* Saved() { return m_Engine.m_pDisplayMgr->GetThirdBuffer(); }
  void ClearBoth() {
    Back()->GetSurface()->Fill(0);
    Saved()->GetSurface()->Fill(0);
  }
  DWORD BackAt(int x, int y) { return ReadPixel(Back()->GetSurface(), x, y); }
  DWORD SavedAt(int x, int y) { return ReadPixel(Saved()->GetSurface(), x, y); }
  // A 4x4 frame of one colour: put in the set at that number, or loose (kept until tear-down).
  CImageFrame* SolidFrame(Rgb colour, CImageSet* pSet = nullptr, int nNumber = 0) {
    CImageFrame* pFrame = nullptr;
    if (pSet) {
      pFrame = m_Engine.m_pImageSetMgr->AddBlankFrameTo(4, 4, pSet, nNumber, false);
    } else {
      // The vector holds pointers, so a frame handed out earlier keeps its address when the vector
      // grows.
      m_Loose.push_back(std::make_unique<CImageFrame>(&m_Engine, 0, 0));
      pFrame = m_Loose.back().get();
      if (!pFrame->CreateBlank(4, 4, false, false)) pFrame = nullptr;
    }
    if (pFrame) pFrame->GetSurface()->Fill(DisplayPixel(32, colour));
    return pFrame;
  }

  CTimedSpriteList m_List{&m_Engine};
  std::vector<std::unique_ptr<CImageFrame>> m_Loose;
};

TEST_F(TimedSpriteListTest, WithSavedFrame_DrawnIntoBothOnceThenKeptByTheBackground) {
  CImageFrame* pFrame = SolidFrame(kRed);
  ASSERT_NE(pFrame, nullptr);
  ASSERT_NE(m_List.AddFrame(100, 50, pFrame, 0), nullptr);
  ASSERT_NE(m_List.AddPixel(300, 20, 0x5A), nullptr);
  EXPECT_EQ(m_List.GetCount(), 2);

  // One call paints both buffers and takes the count from 2 to 0.
  m_List.DrawAll(Back(), Saved());
  EXPECT_EQ(BackAt(100, 50), DisplayPixel(32, kRed));
  EXPECT_EQ(SavedAt(100, 50), DisplayPixel(32, kRed));
  EXPECT_EQ(BackAt(300, 20) & 0xFF, 0x5Au) << "one byte at the pixel's first byte";
  EXPECT_EQ(SavedAt(300, 20) & 0xFF, 0x5Au);
  EXPECT_EQ(m_List.GetCount(), 0);

  // The next frame starts from the saved background: the sprite is still there, drawn by nobody.
  Back()->GetSurface()->Fill(0);
  ASSERT_TRUE(m_Engine.m_pDisplayMgr->RestoreFrame());
  m_List.DrawAll(Back(), Saved());
  EXPECT_EQ(BackAt(100, 50), DisplayPixel(32, kRed));
  EXPECT_EQ(BackAt(300, 20) & 0xFF, 0x5Au);
}

TEST_F(TimedSpriteListTest, WithoutSavedFrame_DrawnOnTwoFramesInARow) {
  CImageFrame* pFrame = SolidFrame(kBlue);
  ASSERT_NE(m_List.AddFrame(10, 10, pFrame, 0), nullptr);
  // Built without a surface, so it stands for a display that has no saved frame.
  CDisplayBuffer noSurface(&m_Engine, 0, 0);
  // An entry starts with a life of 2: the first draw leaves it listed, the second removes it, and
  // the third finds nothing to draw, giving counts of 1, 0, 0.
  const int expectedCount[] = {1, 0, 0};
  const bool expectedDrawn[] = {true, true, false};
  for (int nFrame = 0; nFrame < 3; ++nFrame) {
    Back()->GetSurface()->Fill(0);
    m_List.DrawAll(Back(), &noSurface);
    EXPECT_EQ(BackAt(10, 10) == DisplayPixel(32, kBlue), expectedDrawn[nFrame]) << "frame " << nFrame;
    EXPECT_EQ(m_List.GetCount(), expectedCount[nFrame]) << "frame " << nFrame;
  }
  EXPECT_EQ(SavedAt(10, 10), 0u) << "a buffer passed without a surface is never drawn into";
  m_List.AddFrame(10, 10, pFrame, 0);
  m_List.DrawAll(Back(), nullptr);
  EXPECT_EQ(m_List.GetCount(), 1) << "no second target at all counts as no saved frame";
}

TEST_F(TimedSpriteListTest, HeadFlag_DrawsBeforeEarlierEntries) {
  CImageFrame* pRed = SolidFrame(kRed);
  CImageFrame* pBlue = SolidFrame(kBlue);
  m_List.AddFrame(50, 50, pRed, 0);
  // The list now runs blue, red. Later entries paint over earlier ones, so red ends on top.
  m_List.AddFrame(50, 50, pBlue, TIMEDSPRITE_ADD_HEAD);
  m_List.DrawAll(Back(), Saved());
  EXPECT_EQ(BackAt(50, 50), DisplayPixel(32, kRed)) << "the head entry is drawn first, so red lies on top";

  // The previous DrawAll emptied the list, and a 4x4 square at 60 does not touch the one at 50.
  m_List.AddFrame(60, 60, pRed, 0);
  m_List.AddFrame(60, 60, pBlue, 0);
  m_List.DrawAll(Back(), Saved());
  EXPECT_EQ(BackAt(60, 60), DisplayPixel(32, kBlue)) << "tail entries keep their order";
}

TEST_F(TimedSpriteListTest, AddForms_MissingFramesOrSetsAddNothing) {
  CImageSet* pSet = m_Engine.m_pImageSetMgr->GetOrCreateSet("TIMED_SET");
  ASSERT_NE(pSet, nullptr);
  // Frames 3 and 5 leave number 4 as a gap and make 6 the first number past the end.
  ASSERT_NE(SolidFrame(kGreen, pSet, 3), nullptr);
  ASSERT_NE(SolidFrame(kGreen, pSet, 5), nullptr);

  EXPECT_EQ(m_List.AddFrame(0, 0, nullptr, 0), nullptr);
  EXPECT_EQ(m_List.AddSetFrame(0, 0, nullptr, 3, 0), nullptr);
  EXPECT_EQ(m_List.AddSetFrame(0, 0, pSet, 4, 0), nullptr) << "a gap in the set";
  EXPECT_EQ(m_List.AddSetFrame(0, 0, pSet, 6, 0), nullptr) << "past the highest";
  EXPECT_EQ(m_List.AddSetFrame(0, 0, pSet, -1, 0), nullptr);
  EXPECT_EQ(m_List.AddNamedSetFrame(0, 0, "NO_SUCH_SET", 3, 0), nullptr);
  EXPECT_EQ(m_List.AddNamedSetFrame(0, 0, nullptr, 3, 0), nullptr);
  EXPECT_EQ(m_List.AddNamedSetFrame(0, 0, "TIMED_SET", 4, 0), nullptr);
  EXPECT_EQ(m_List.GetCount(), 0);

  CFrameSprite* pSprite = m_List.AddNamedSetFrame(200, 100, "TIMED_SET", 5, 0);
  ASSERT_NE(pSprite, nullptr);
  EXPECT_EQ(pSprite->m_pFrame, pSet->GetFrame(5));
  EXPECT_EQ(pSprite->m_nX, 200);
  EXPECT_EQ(pSprite->m_nY, 100);
  // Two lives cover the two frames needed when there is no saved buffer.
  EXPECT_EQ(pSprite->m_dwLife, 2u);
  EXPECT_EQ(pSprite->m_dwId, 0u);
  EXPECT_EQ(pSprite->m_pOwner, &m_Engine);
  EXPECT_EQ(pSprite->GetTypeId(), 8u);
  EXPECT_TRUE(pSprite->IsValid());
  m_List.DrawAll(Back(), Saved());
  EXPECT_EQ(BackAt(200, 100), DisplayPixel(32, kGreen));
}

TEST_F(TimedSpriteListTest, Entries_TypeIdsValidityAndFree) {
  CPixelSprite* pPixel = m_List.AddPixel(1, 2, 7);
  ASSERT_NE(pPixel, nullptr);
  EXPECT_EQ(pPixel->GetTypeId(), 11u);
  EXPECT_TRUE(pPixel->IsValid()) << "owned by the engine, id 0";
  EXPECT_EQ(m_List.GetTypeId(), 17u);
  EXPECT_TRUE(m_List.IsValid());

  // Stands outside the list, so its validity can be followed from no frame, through a frame and
  // Init, to the reset by Free.
  CFrameSprite loose(&m_Engine, 0, 0);
  EXPECT_FALSE(loose.IsValid()) << "no frame yet";
  loose.m_pFrame = SolidFrame(kRed);
  loose.Init(5, 6);
  EXPECT_TRUE(loose.IsValid());
  loose.Free();
  EXPECT_EQ(loose.m_pFrame, nullptr);
  EXPECT_EQ(loose.m_nX, QOR_UNSET);
  EXPECT_EQ(loose.m_nY, QOR_UNSET);
  EXPECT_EQ(loose.m_Drawn.nState, -1);

  m_List.Free();
  EXPECT_EQ(m_List.GetCount(), 0);
}

TEST_F(TimedSpriteListTest, PixelOffTheSurface_WritesNothing) {
  // The surface is 800x600, so the first four points lie one step beyond the left, top, right and
  // bottom edges.
  const POINT points[] = {{-1, 0}, {0, -1}, {800, 0}, {0, 600}, {QOR_UNSET, QOR_UNSET}};
  for (const POINT& p : points) m_List.AddPixel(p.x, p.y, 0xFF);
  // The last valid pixel shows that the draw did run past the rejected entries.
  m_List.AddPixel(799, 599, 0x11);
  m_List.DrawAll(Back(), Saved());
  EXPECT_EQ(BackAt(799, 599) & 0xFF, 0x11u);
  EXPECT_EQ(BackAt(0, 0), 0u);
  // Entries that wrote nothing are used up like the others.
  EXPECT_EQ(m_List.GetCount(), 0);
}

}  // namespace
