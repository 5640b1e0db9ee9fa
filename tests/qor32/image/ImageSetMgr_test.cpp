/*
 * Checks how the folders of an archive become named image sets, and how those sets are found,
 * deleted, re-created and restored. The fixture starts a 32-bit engine, opens the fixture archive
 * and works on the engine's own set manager, reading results back through set names and top-left
 * pixels. The progress counter and the registered decoder are globals, so the fixture resets the
 * first before a test and the second after it. The transparent colour test stands outside the
 * fixture, because it needs a new engine for each display format.
 */
#include "image/ImageSetMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "directx/ddraw_ext.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "imagekit/imagekit.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "qor32/image/ImageTestSupport.h"
#include "rez/RezDir.h"
#include "rez/RezMgr.h"

namespace {

using namespace imagetest;

// Global because the callback is a plain function pointer that receives only the engine; SetUp
// puts it back to zero.
int g_nProgressCalls = 0;
void CountProgress(CQorEngine*) { ++g_nProgressCalls; }

// The fixture's image scripts: width, height, then red, green and blue.
class CScriptDecoder : public CImageDecoder {
public:
  CScriptDecoder() : CImageDecoder(RezTypeKey("KIM"), ".KIM") {}
  bool Decode(CxImage* pImage, const BYTE* pData, DWORD dwSize) override {
    // The length is tested first, since bytes 0 to 4 are read below. Width and height take one
    // byte each, so a picture is at most 255 pixels a side.
    if (dwSize < 5 || !pImage->Create(pData[0], pData[1], 24)) return false;
    // Paints one flat colour, so a single pixel is enough to check a decoded frame. RGBQUAD lists
    // blue first, hence the bytes go in as 4, 3, 2.
    for (int y = 0; y < pData[1]; ++y)
      for (int x = 0; x < pData[0]; ++x) pImage->SetPixelColor(x, y, RGBQUAD{pData[4], pData[3], pData[2], 0});
    return true;
  }
};

class ImageSetMgrTest : public EngineTest {
protected:
  void SetUp() override {
    StartEngine(32);
    ASSERT_TRUE(OpenFixtureArchive(&m_Rez));
    g_nProgressCalls = 0;
  }
  void TearDown() override {
    // The registration outlives the engine. Left in place, it would make KIM items count as images
    // in later tests of the same process and change the number of sets they load.
    std::memset(&g_ImageDecoder, 0, sizeof(g_ImageDecoder));
    EngineTest::TearDown();
  }
  CImageSetMgr* Mgr() { return m_Engine.m_pImageSetMgr; }
  // Walks the map and sorts the result, because the map gives no useful order. Expected lists must
  // therefore be sorted too.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    POSITION pos = Mgr()->m_Sets.GetStartPosition();
    while (pos) {
      CString sName;
      void* pValue = nullptr;
      // Moves pos to the next pair and makes it null after the last one, which ends the loop.
      Mgr()->m_Sets.GetNextAssoc(pos, sName, pValue);
      names.push_back(static_cast<const char*>(sName));
      EXPECT_STREQ(static_cast<CImageSet*>(pValue)->GetName(), sName) << "each set is keyed by its own name";
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // A missing set or frame gives 0xDEADBEEF, which no 32-bit pixel can equal because ReadPixel
  // clears the top byte. The comparison then fails instead of the test crashing.
  DWORD Colour(const char* pszSet, int nFrame) {
    CImageSet* pSet = Mgr()->FindSet(pszSet);
    CImageFrame* pFrame = pSet ? pSet->GetFrame(nFrame) : nullptr;
    return pFrame ? ReadPixel(pFrame->GetSurface(), 0, 0) : 0xDEADBEEF;
  }

  CRezMgr m_Rez;
};

// Kept in sorted order to match Names(); the size also serves as the expected return value of the
// loads.
const std::vector<std::string> kGameSets = {"GAME_BUTTONS_CANCEL", "GAME_BUTTONS_OK", "GAME_DUPS",   "GAME_KEYS",
                                            "GAME_LATER",          "GAME_NUMBERS",    "GAME_PANELS", "GAME_SYSMEM"};

TEST_F(ImageSetMgrTest, LoadDirectory_SetNamesFromTheFolderPath) {
  m_Engine.m_pfnLoadProgress = CountProgress;
  EXPECT_EQ(Mgr()->LoadDirectory(m_Rez.FindDir("GAME\\IMAGES"), "GAME", "_"), int(kGameSets.size()));
  EXPECT_EQ(Names(), kGameSets) << "folders without pictures (BUTTONS, NOPICS, BROKEN, SCRIPTS) leave no set";
  // The 13 calls are the 8 folders that give sets, the 4 that give none and GAME\IMAGES itself.
  EXPECT_EQ(g_nProgressCalls, 13) << "after every prefixed folder, GAME\\IMAGES itself included";
  EXPECT_NE(Mgr()->FindSet("GAME_LATER"), nullptr) << "a set whose frames all load later stays";
  EXPECT_EQ(Mgr()->FindSet("game_numbers"), nullptr) << "names are case-sensitive";

  // The folder passed in takes the bare prefix as its name, and its sub-folder adds the separator
  // and its own name.
  EXPECT_EQ(Mgr()->LoadDirectory(m_Rez.FindDir("TITLE\\IMAGES"), "TITLE", "_"), 2);
  EXPECT_EQ(Colour("TITLE", 1), DisplayPixel(32, kGreen)) << "the prefixed folder's own pictures";
  EXPECT_EQ(Colour("TITLE_BUTTONS", 1), DisplayPixel(32, kRed));

  // Without a prefix the folder itself makes no set and its sub-folders start the names.
  CImageSetMgr other(&m_Engine);
  EXPECT_EQ(other.LoadRootDirectory(&m_Rez, "TITLE"), 2);
  EXPECT_NE(other.FindSet("IMAGES"), nullptr);
  EXPECT_NE(other.FindSet("IMAGES_BUTTONS"), nullptr);
  EXPECT_EQ(other.LoadRootDirectory(&m_Rez, "NOWHERE"), 0);
}

TEST_F(ImageSetMgrTest, LongNames_RefusedWithoutLeavingAMapEntry) {
  EXPECT_EQ(Mgr()->GetOrCreateSet(std::string(64, 'N').c_str()), nullptr);
  EXPECT_NE(Mgr()->GetOrCreateSet(std::string(63, 'N').c_str()), nullptr);
  // Drops the 63-character set, so that the names and counts below concern the LONG folder alone.
  Mgr()->RemoveAll();

  // LONG_AAA... is 35 characters; LONG_AAA..._BBB... is 66.
  EXPECT_EQ(Mgr()->LoadDirectory(m_Rez.FindDir("LONG"), "LONG", "_"), 1);
  EXPECT_EQ(Names(), std::vector<std::string>{"LONG_" + std::string(30, 'A')});
  // The folder whose name was refused is passed over here as well; it doesn't turn the result into
  // -1.
  EXPECT_EQ(Mgr()->RecreateDirectory(m_Rez.FindDir("LONG"), "LONG", "_"), 1);
  EXPECT_EQ(Mgr()->DeleteSetsByPrefix("LONG", "_"), 1);
  EXPECT_EQ(Mgr()->GetSetCount(), 0);
}

TEST_F(ImageSetMgrTest, DeleteSets_ByPrefixNameAndPointer) {
  // AddBlankFrame creates a set when the name is new. Only TITLE_BUTTONS and TITLE_BACK begin with
  // the prefix plus separator, "TITLE_"; the bare TITLE, TITLEBAR and the lower-case name must
  // survive.
  for (const char* pszName : {"TITLE_BUTTONS", "TITLE_BACK", "TITLEBAR", "title_x", "TITLE"})
    ASSERT_NE(Mgr()->AddBlankFrame(4, 4, pszName, 1, true), nullptr) << pszName;
  EXPECT_EQ(Mgr()->DeleteSetsByPrefix("TITLE", "_"), 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"TITLE", "TITLEBAR", "title_x"}));

  Mgr()->DeleteSet(Mgr()->FindSet("TITLEBAR"));
  Mgr()->DeleteSetByName("title_x");
  // An unknown name and a null pointer are both ignored, as the list below still holds TITLE.
  Mgr()->DeleteSetByName("unknown");
  Mgr()->DeleteSet(nullptr);
  EXPECT_EQ(Names(), std::vector<std::string>{"TITLE"});
}

TEST_F(ImageSetMgrTest, GetOrCreate_IdsCountTheSets_AddsGoToTheNamedSet) {
  CImageFrame* pFrame = Mgr()->AddBlankFrame(6, 2, "FIRST", 3, false);
  ASSERT_NE(pFrame, nullptr);
  EXPECT_EQ(Mgr()->FindSet("FIRST")->m_dwId, 0u);
  EXPECT_EQ(Mgr()->GetOrCreateSet("SECOND")->m_dwId, 1u);
  // Asking for an existing name returns the same set with its frames, not a fresh one.
  EXPECT_EQ(Mgr()->GetOrCreateSet("FIRST")->GetFrame(3), pFrame);
  EXPECT_EQ(Mgr()->AddBlankFrameTo(6, 2, nullptr, 1, false), nullptr);
  // Unlike AddBlankFrame, LoadFrame doesn't create the set it is given, so KEYS has to be created
  // before the next load can work.
  EXPECT_EQ(Mgr()->LoadFrame("UNKNOWN", 1, &m_Rez, "GAME\\IMAGES\\KEYS"), nullptr);
  Mgr()->GetOrCreateSet("KEYS");
  EXPECT_NE(Mgr()->LoadFrame("KEYS", 1, &m_Rez, "GAME\\IMAGES\\KEYS"), nullptr);
  // Frame 1 is already in the set at this point, yet a null archive is still refused.
  EXPECT_EQ(Mgr()->LoadFrame("KEYS", 1, nullptr, "GAME\\IMAGES\\KEYS"), nullptr);
}

TEST_F(ImageSetMgrTest, RegisteredDecoder_ItemsOfItsTypeLoadAsFrames) {
  // Static, so that the decoder is still alive after the test body ends and until TearDown clears
  // the registration.
  static CScriptDecoder s_decoder;
  EXPECT_FALSE(CImageSetMgr::RegisterImageDecoder(nullptr));
  ASSERT_TRUE(CImageSetMgr::RegisterImageDecoder(&s_decoder));
  EXPECT_STREQ(g_ImageDecoder.szExtension, ".KIM");
  EXPECT_TRUE(CImageSet::IsImageType(RezTypeKey("KIM")));
  // One more than usual: GAME_SCRIPTS now has a picture that can be decoded, which makes 9 sets.
  EXPECT_EQ(Mgr()->LoadDirectory(m_Rez.FindDir("GAME\\IMAGES"), "GAME", "_"), int(kGameSets.size()) + 1);
  CImageFrame* pFrame = Mgr()->FindSet("GAME_SCRIPTS")->GetFrame(1);
  ASSERT_NE(pFrame, nullptr);
  EXPECT_EQ(pFrame->GetWidth(), kScriptWidth);
  EXPECT_EQ(ReadPixel(pFrame->GetSurface(), 0, 0), DisplayPixel(32, kScript));
}

TEST_F(ImageSetMgrTest, RecreateDirectory_AfterFullScreenSwitch_EveryFrameFromItsOwnItem) {
  CRezDir* pDir = m_Rez.FindDir("GAME\\IMAGES");
  ASSERT_EQ(Mgr()->LoadDirectory(pDir, "GAME", "_"), int(kGameSets.size()));
  // Two items in this folder share number 1 and either may have been loaded, so the colour is
  // remembered rather than assumed.
  const DWORD dwDup = Colour("GAME_DUPS", 1);
  ASSERT_EQ(m_Engine.GoFullScreen(), 1);
  // The switch dropped every surface; the key is converted again for the new display.
  Mgr()->SetTransparentColor(255, 0, 255);
  // Counts the sets that got frames back, 7 of 8. A set without frames isn't an error.
  EXPECT_EQ(Mgr()->RecreateDirectory(pDir, "GAME", "_"), int(kGameSets.size()) - 1) << "GAME_LATER has no frames";
  EXPECT_EQ(Colour("GAME_BUTTONS_OK", 2), DisplayPixel(32, kGreen));
  EXPECT_EQ(Colour("GAME_NUMBERS", 10), DisplayPixel(32, kBlue));
  EXPECT_EQ(Colour("GAME_DUPS", 1), dwDup);
  EXPECT_TRUE(Mgr()->FindSet("GAME_KEYS")->GetFrame(1)->GetSurface()->HasColorKey());

  TrDdrawLoseAllSurfaces(FALSE);
  EXPECT_EQ(Mgr()->RestoreDirectory(pDir, "GAME", "_"), int(kGameSets.size()) - 1);
  EXPECT_EQ(Colour("GAME_BUTTONS_OK", 4), DisplayPixel(32, kBlue));

  // A single frame that no item can supply makes the whole result -1, whatever the other sets
  // return.
  ASSERT_NE(Mgr()->AddBlankFrame(2, 2, "GAME_NUMBERS", 50, true), nullptr);
  EXPECT_EQ(Mgr()->RecreateDirectory(pDir, "GAME", "_"), -1) << "frame 50 is in no item";
  EXPECT_EQ(Mgr()->RecreateDirectory(nullptr, "GAME", "_"), -1);
}

TEST(CImageSetMgrKey, SetTransparentColor_InTheDisplaysFormat) {
  // Full red and blue without green: in 5-6-5 that is 31 << 11 | 31 = 0xF81F, in 5-5-5 it is 31 <<
  // 10 | 31 = 0x7C1F.
  const struct {
    DWORD dwDepth;
    BOOL b555;
    DWORD dwKey;
  } cases[] = {{16, FALSE, 0xF81F}, {16, TRUE, 0x7C1F}, {32, FALSE, 0xFF00FF}};
  for (const auto& c : cases) {
    // Lets a fixture be built by hand inside a test: TestBody has to be overridden to make the
    // class concrete, and the using lines make the inherited members reachable from here.
    struct Engine : EngineTest {
      void TestBody() override {}
      using EngineTest::m_Engine;
      using EngineTest::StartEngine;
      using EngineTest::TearDown;
    } engine;
    engine.StartEngine(c.dwDepth, c.b555);
    EXPECT_EQ(g_dwTransparentColor, c.dwKey) << c.dwDepth << (c.b555 ? " 5-5-5" : "");
    engine.m_Engine.m_pImageSetMgr->Free();
    EXPECT_EQ(g_dwTransparentColor, 0u) << "Free clears the key";
    // The framework calls TearDown only for fixtures it created itself, so this one must be ended
    // by hand before the next format starts.
    engine.TearDown();
  }
  CImageSetMgr noEngine(nullptr);
  // A marker value that differs from both zero and a converted key, so either kind of change would
  // show. It is cleared afterwards for later tests.
  g_dwTransparentColor = 7;
  noEngine.SetTransparentColor(255, 0, 255);
  EXPECT_EQ(g_dwTransparentColor, 7u) << "an invalid manager changes nothing";
  g_dwTransparentColor = 0;
}

}  // namespace
