/*
 * Checks a single image set: how item names give frame numbers and markers, how the range of
 * numbers follows removals, and how frames are loaded, keyed, restored and re-created. The name
 * and range tests run without an engine. The others share a fixture with a 32-bit engine, the
 * fixture archive and one set, and they build extra sets where frames already present would spoil
 * the result. Pictures are told apart by the colour of their top-left pixel.
 */
#include "image/ImageSet.h"

#include <gtest/gtest.h>

#include "directx/ddraw_ext.h"
#include "image/ImageFrame.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "qor32/image/ImageTestSupport.h"
#include "rez/RezDir.h"
#include "rez/RezMgr.h"

namespace {

using namespace imagetest;

TEST(CImageSetNames, FrameNumbersAndMarkers) {
  // The first run of digits counts, so A2B3 gives 2 and F007X gives 7; a name without digits gives
  // 0. The load-later marker is accepted as IL or il but not in mixed case, and the unkeyed marker
  // only in lower case.
  const struct {
    const char* pszName;
    int nNumber;
    bool bLoadLater;
    bool bUnkeyed;
  } cases[] = {
      {"BTN01", 1, false, false},       {"BTN10", 10, false, false},     {"A2B3", 2, false, false},
      {"PANEL", 0, false, false},       {"", 0, false, false},           {"F007X", 7, false, false},
      {"PANEL01-IL", 1, true, false},   {"PANEL01_il", 1, true, false},  {"PANEL01-Il", 1, false, false},
      {"FRAME02-nt", 2, false, true},   {"FRAME02_nt", 2, false, true},  {"FRAME02-NT", 2, false, false},
      {"X99999999999", -1, false, false},  // past the largest frame number: never a frame
      {"FRAME9999", 9999, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(CImageSet::FrameNumberOf(c.pszName), c.nNumber);
    EXPECT_EQ(CImageSet::IsLoadLater(c.pszName), c.bLoadLater);
    EXPECT_EQ(CImageSet::IsUnkeyed(c.pszName), c.bUnkeyed);
  }
  EXPECT_TRUE(CImageSet::IsImageType(RezTypeKey("PNG")));
  EXPECT_TRUE(CImageSet::IsImageType(RezTypeKey("RID")));
  EXPECT_FALSE(CImageSet::IsImageType(RezTypeKey("KIM"))) << "only once the decoder is registered";
  EXPECT_FALSE(CImageSet::IsImageType(RezTypeKey("TXT")));
}

TEST(CImageSetRange, RemoveFrame_ShrinksByOneAtAnEndOnly) {
  // Lowest and highest are bounds that move one step, not the result of a new search. Removing 5
  // from 1, 2, 5 leaves highest at 4 although the top frame is now 2, so code that walks the range
  // must expect empty slots. Removing the last frame puts both bounds back to their empty values.
  const struct {
    std::vector<int> frames;
    int nRemove;
    bool bResult;
    int nLowest, nHighest;
  } cases[] = {
      {{0, 1}, 1, true, 0, 1},  // highest 1 is not lowered
      {{3}, 3, true, IMAGESET_EMPTY_LOWEST, IMAGESET_EMPTY_HIGHEST},
      {{1, 3}, 1, true, 2, 3},  // the empty slot 2 becomes the lowest
      {{1, 2, 5}, 5, true, 1, 4},
      {{1, 2}, -1, false, 1, 2},
      {{1, 2}, 7, false, 1, 2},
  };
  for (const auto& c : cases) {
    // No engine is needed here, as the frames have no surfaces and only the numbering is tested.
    CImageSet set(nullptr, 0, 0);
    for (int n : c.frames) ASSERT_TRUE(set.PutFrame(new CImageFrame(nullptr, DWORD(n), 0), n));
    EXPECT_EQ(set.RemoveFrame(c.nRemove), c.bResult);
    EXPECT_EQ(set.GetLowest(), c.nLowest);
    EXPECT_EQ(set.GetHighest(), c.nHighest);
    // Holds for the refused numbers too: -1 and 7 lie outside the range and must give null rather
    // than read past the slots.
    EXPECT_EQ(set.GetFrame(c.nRemove), nullptr);
  }
}

class ImageSetTest : public EngineTest {
protected:
  void SetUp() override {
    StartEngine(32);
    ASSERT_TRUE(OpenFixtureArchive(&m_Rez));
  }
  void TearDown() override {
    // The set is a member and would be destroyed only after TearDown, when the engine is already
    // gone. Its frames have to be freed while the engine still exists.
    m_Set.Free();
    EngineTest::TearDown();
  }
  CRezDir* Dir(const char* pszPath) { return m_Rez.FindDir(pszPath); }
  // The colour of a frame's top-left pixel.
  DWORD Colour(CImageFrame* pFrame) { return pFrame ? ReadPixel(pFrame->GetSurface(), 0, 0) : 0xDEADBEEF; }
  static DWORD Px(Rgb c) { return DisplayPixel(32, c); }

  CRezMgr m_Rez;
  CImageSet m_Set{&m_Engine, 0, 0};
};

TEST_F(ImageSetTest, LoadFromRezDir_NumbersFromNames_OtherItemsNotCounted) {
  EXPECT_EQ(m_Set.LoadFromRezDir(Dir("GAME\\IMAGES\\NUMBERS")), 3) << "BTN01.PNG, BTN02.BMP, BTN10.TGA";
  EXPECT_EQ(m_Set.GetLowest(), 1);
  EXPECT_EQ(m_Set.GetHighest(), 10);
  // The range 1 to 10 holds just three frames; the checks below try a gap inside it, 5, and a
  // number beyond it, 11.
  EXPECT_EQ(m_Set.CountFrames(), 3);
  EXPECT_EQ(Colour(m_Set.GetFrame(1)), Px(kRed));
  EXPECT_EQ(Colour(m_Set.GetFrame(2)), Px(kGreen));
  EXPECT_EQ(Colour(m_Set.GetFrame(10)), Px(kBlue));
  EXPECT_EQ(m_Set.GetFrame(5), nullptr);
  EXPECT_EQ(m_Set.GetFrame(11), nullptr);
  EXPECT_EQ(m_Set.GetFrame(10)->m_dwId, 10u) << "a frame's id is its number";
  EXPECT_TRUE(m_Set.GetFrame(1)->GetSurface()->HasColorKey()) << "folder loads are always keyed";
}

TEST_F(ImageSetTest, AddFrame_NumberAlreadyPresent_RefusedAndOldFrameKept) {
  CImageFrame* pFirst = m_Set.AddBlankFrame(4, 4, 0, true);
  ASSERT_NE(pFirst, nullptr);
  // The size differs from the first frame's, to show that the number alone decides.
  EXPECT_EQ(m_Set.AddBlankFrame(8, 8, 0, true), nullptr);
  EXPECT_EQ(m_Set.GetFrame(0), pFirst);
  EXPECT_EQ(m_Set.AddBlankFrame(4, 4, IMAGESET_MAX_FRAME + 1, true), nullptr);
  // A zero width makes the frame fail, and slot 3 must stay empty afterwards, as the count below
  // confirms.
  EXPECT_EQ(m_Set.AddBlankFrame(0, 4, 3, true), nullptr) << "a frame that cannot be made is not kept";
  EXPECT_EQ(m_Set.CountFrames(), 1);

  // Two items of one number in a folder: the second is refused.
  CImageSet dups(&m_Engine, 1, 0);
  // The return value counts the frames accepted, not the items seen, so it agrees with
  // CountFrames.
  EXPECT_EQ(dups.LoadFromRezDir(Dir("GAME\\IMAGES\\DUPS")), 2);
  EXPECT_EQ(dups.CountFrames(), 2);
}

TEST_F(ImageSetTest, LoadFromRezDir_LoadLaterItems_SkippedUnlessPreloading) {
  EXPECT_EQ(m_Set.LoadFromRezDir(Dir("GAME\\IMAGES\\PANELS")), 1);
  // Records that an item was passed over, which the frame count alone wouldn't tell.
  EXPECT_TRUE(m_Set.m_bSkipped);
  EXPECT_EQ(m_Set.GetFrame(1), nullptr);

  // The flag is switched on in the running engine and takes effect on the next load. That load
  // needs a new set: in m_Set the frame already present would be refused and the count would come
  // out too low.
  m_Engine.m_dwFlags |= QOR_PRELOAD_IMAGES;
  CImageSet all(&m_Engine, 1, 0);
  EXPECT_EQ(all.LoadFromRezDir(Dir("GAME\\IMAGES\\PANELS")), 2);
  EXPECT_FALSE(all.m_bSkipped);
}

TEST_F(ImageSetTest, LoadFromRezDir_FirstFrameOnlyFlag_OneFramePerFolder) {
  m_Engine.m_dwFlags |= QOR_FIRST_FRAME_ONLY;
  // The same folder gives three frames without the flag.
  EXPECT_EQ(m_Set.LoadFromRezDir(Dir("GAME\\IMAGES\\BUTTONS\\OK")), 1);
  EXPECT_EQ(m_Set.CountFrames(), 1);
}

TEST_F(ImageSetTest, LoadFrame_HonoursNoKeyName_FolderLoadDoesNot) {
  EXPECT_EQ(m_Set.LoadFromRezDir(Dir("GAME\\IMAGES\\KEYS")), 1);
  EXPECT_TRUE(m_Set.GetFrame(1)->GetSurface()->HasColorKey());

  // A second set is needed, because LoadFrame returns a frame already present as it is and would
  // hand back the keyed one.
  CImageSet onDemand(&m_Engine, 1, 0);
  CImageFrame* pFrame = onDemand.LoadFrame(1, &m_Rez, "GAME\\IMAGES\\KEYS");
  ASSERT_NE(pFrame, nullptr);
  EXPECT_FALSE(pFrame->GetSurface()->HasColorKey());
  EXPECT_EQ(onDemand.LoadFrame(1, &m_Rez, "GAME\\IMAGES\\KEYS"), pFrame) << "present: the same frame";
  // A number that no item has and a folder that doesn't exist both end in null.
  EXPECT_EQ(onDemand.LoadFrame(2, &m_Rez, "GAME\\IMAGES\\KEYS"), nullptr);
  EXPECT_EQ(onDemand.LoadFrame(3, &m_Rez, "GAME\\IMAGES\\NOWHERE"), nullptr);

  // A load-later item comes in on demand.
  CImageSet panels(&m_Engine, 2, 0);
  panels.LoadFromRezDir(Dir("GAME\\IMAGES\\PANELS"));
  // The path uses forward slashes here, which must find the same folder as backslashes do.
  ASSERT_NE(panels.LoadFrame(1, &m_Rez, "GAME/IMAGES/PANELS"), nullptr);
  EXPECT_EQ(Colour(panels.GetFrame(1)), Px(kRed));
}

TEST_F(ImageSetTest, SystemMemoryNames_AndJpegFrames) {
  TrDdrawSetVideoMemory(TRUE);
  EXPECT_EQ(m_Set.LoadFromRezDir(Dir("GAME\\IMAGES\\SYSMEM")), 2);
  EXPECT_TRUE(m_Set.GetFrame(1)->GetSurface()->IsInSystemMemory()) << "FRAME01-sm";
  EXPECT_TRUE(m_Set.GetFrame(2)->GetSurface()->IsInSystemMemory()) << "JPG";
  EXPECT_FALSE(m_Set.GetFrame(2)->GetSurface()->HasColorKey()) << "JPG is never keyed";
  // The control case: an ordinary picture stays out of system memory, so the results above come
  // from the name marker and the JPG type and not from the display setup.
  CImageSet other(&m_Engine, 1, 0);
  other.LoadFromRezDir(Dir("GAME\\IMAGES\\NUMBERS"));
  EXPECT_FALSE(other.GetFrame(1)->GetSurface()->IsInSystemMemory());
}

TEST_F(ImageSetTest, RestoreAndRecreate_CountFramesOrReportMissingOnes) {
  CRezDir* pDir = Dir("GAME\\IMAGES\\BUTTONS\\OK");
  ASSERT_EQ(m_Set.LoadFromRezDir(pDir), 3);
  // The count covers frames that are in order, not only those that had to be restored.
  EXPECT_EQ(m_Set.RestoreFromDir(pDir), 3) << "nothing lost: each frame answers true";

  // Wipes the picture before the surfaces are lost, so the green found afterwards can only have
  // been loaded again from the item.
  m_Set.GetFrame(2)->GetSurface()->Fill(0);
  TrDdrawLoseAllSurfaces(FALSE);
  EXPECT_EQ(m_Set.RestoreFromDir(pDir), 3);
  EXPECT_EQ(Colour(m_Set.GetFrame(2)), Px(kGreen));

  EXPECT_EQ(m_Set.RecreateFromDir(pDir), 3);
  EXPECT_EQ(Colour(m_Set.GetFrame(4)), Px(kBlue));
  EXPECT_EQ(m_Set.RecreateFromDir(nullptr), -1);

  // Frame 7 was made in memory, so there is nothing to re-create it from and the result is -1
  // instead of 3.
  ASSERT_NE(m_Set.AddBlankFrame(2, 2, 7, true), nullptr);
  EXPECT_EQ(m_Set.RecreateFromDir(pDir), -1) << "frame 7 is in no item of the folder";
}

TEST_F(ImageSetTest, Recreate_TwoItemsOfOneNumber_FrameKeepsItsOwnPicture) {
  CRezDir* pDir = Dir("GAME\\IMAGES\\DUPS");
  ASSERT_EQ(m_Set.LoadFromRezDir(pDir), 2);
  // Which of the two items wins depends on the order of the folder, so both colours are accepted.
  // What matters is that the choice stays the same afterwards.
  const DWORD dwBefore = Colour(m_Set.GetFrame(1));
  ASSERT_TRUE(dwBefore == Px(kRed) || dwBefore == Px(kBlue));
  EXPECT_EQ(m_Set.RecreateFromDir(pDir), 2);
  EXPECT_EQ(Colour(m_Set.GetFrame(1)), dwBefore) << "re-created from the item that made it";
  TrDdrawLoseAllSurfaces(TRUE);
  EXPECT_EQ(m_Set.RestoreFromDir(pDir), 2);
  EXPECT_EQ(Colour(m_Set.GetFrame(1)), dwBefore);

  // A frame made without a key stays without one.
  CImageSet keys(&m_Engine, 1, 0);
  // Loaded on demand, this frame follows its name marker and has no key, whereas a folder load of
  // the same item sets one. Re-creating from the folder must therefore go by the frame's own
  // state.
  ASSERT_NE(keys.LoadFrame(1, &m_Rez, "GAME\\IMAGES\\KEYS"), nullptr);
  EXPECT_EQ(keys.RecreateFromDir(Dir("GAME\\IMAGES\\KEYS")), 1);
  EXPECT_FALSE(keys.GetFrame(1)->GetSurface()->HasColorKey());
}

}  // namespace
