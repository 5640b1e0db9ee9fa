/*
 * Checks the crop window arithmetic with direct calls, and the create screen by sending commands
 * and keys to the running state. The screen tests start with Open, which goes through the title
 * and leaves a known number of the player's own pictures. They then read the outcome from the
 * picture database, the button list, the message box parameters and the posted commands. Those are
 * globals that outlive a single step, so an open box has to be answered or closed before the next
 * check relies on the current state.
 */
#include "pictures/CreateState.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../../platform/imagekit/ImageFixtures.h"
#include "../shell/ScreenRunFixture.h"
#include "gui/KesGuiControl.h"
#include "pictures/PictureDatabase.h"
#include "pictures/PictureFit.h"
#include "shell/CommandIds.h"

namespace {

// The window moves against the button's name: "left" shifts the picture left, so the window's left
// edge grows. The offset stays between 0 and picture size minus shape size, here 400 - 288 = 112.
TEST(CropWindowTest, MoveTable_KeptInsideThePicture) {
  // A 400x144 picture under the 288x144 car, a 144x400 one under the 144x288 car.
  struct {
    const char* pszWhat;
    int nCommand, nStep, nWidth, nHeight, nShapeWidth, nShapeHeight;
    RECT before;
    // A shortened step still counts as moved: from 108 a step of 8 stops at 112 and returns true.
    // False is expected when there is no room at all or the command is not a move.
    bool bMoved;
    RECT after;
  } const cases[] = {
      {"left moves the window right", ID_CREATEADJUSTLEFT, 8, 400, 144, 288, 144, {56, 0, 344, 144}, true, {64, 0, 352, 144}},
      {"left stops at the edge", ID_CREATEADJUSTLEFT, 8, 400, 144, 288, 144, {108, 0, 396, 144}, true, {112, 0, 400, 144}},
      {"right", ID_CREATEADJUSTRIGHT, 8, 400, 144, 288, 144, {56, 0, 344, 144}, true, {48, 0, 336, 144}},
      {"right stops at 0", ID_CREATEADJUSTRIGHT, 8, 400, 144, 288, 144, {3, 0, 291, 144}, true, {0, 0, 288, 144}},
      {"up across the full height: nothing", ID_CREATEADJUSTUP, 8, 400, 144, 288, 144, {56, 0, 344, 144}, false, {56, 0, 344, 144}},
      {"up", ID_CREATEADJUSTUP, 8, 144, 400, 144, 288, {0, 22, 144, 310}, true, {0, 30, 144, 318}},
      {"up stops at the bottom", ID_CREATEADJUSTUP, 8, 144, 400, 144, 288, {0, 110, 144, 398}, true, {0, 112, 144, 400}},
      {"down stops at 0", ID_CREATEADJUSTDOWN, 8, 144, 400, 144, 288, {0, 5, 144, 293}, true, {0, 0, 144, 288}},
      {"not a move", ID_CREATEOK, 8, 144, 400, 144, 288, {0, 5, 144, 293}, false, {0, 5, 144, 293}},
  };
  for (const auto& c : cases) {
    // Works on a copy because the function changes the rectangle in place. It is compared after
    // refused moves too, which must leave it untouched.
    RECT rc = c.before;
    EXPECT_EQ(MoveCropWindow(c.nCommand, c.nStep, c.nWidth, c.nHeight, c.nShapeWidth, c.nShapeHeight, &rc), c.bMoved)
        << c.pszWhat;
    EXPECT_TRUE(rc.left == c.after.left && rc.top == c.after.top && rc.right == c.after.right &&
                rc.bottom == c.after.bottom)
        << c.pszWhat << ": " << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
  }
}

TEST(CropWindowTest, StepAndButtons) {
  // The expected steps fit a fiftieth of the size, truncated and never below 2: 400 gives 8, 149
  // gives 2, and 90 would give 1 but is raised to 2.
  EXPECT_EQ(GetCropStep(400, false), 8);
  EXPECT_EQ(GetCropStep(90, false), 2) << "at least two pixels";
  EXPECT_EQ(GetCropStep(149, false), 2) << "truncated";
  EXPECT_EQ(GetCropStep(400, true), 1) << "Ctrl: one pixel";
  const RECT exact = {0, 0, 288, 144};
  for (int nCommand : {ID_CREATEADJUSTLEFT, ID_CREATEADJUSTRIGHT, ID_CREATEADJUSTUP, ID_CREATEADJUSTDOWN})
    EXPECT_FALSE(CanMoveCropWindow(nCommand, 3, 288, 144, exact)) << "a picture of the car's size cannot move";
  // Centred: (400 - 288) / 2 = 56 pixels are free on each side, while the full height is covered.
  // Sideways moves are therefore possible and upward ones are not.
  const RECT middle = {56, 0, 344, 144};
  EXPECT_TRUE(CanMoveCropWindow(ID_CREATEADJUSTLEFT, 3, 400, 144, middle));
  EXPECT_TRUE(CanMoveCropWindow(ID_CREATEADJUSTRIGHT, 3, 400, 144, middle));
  EXPECT_FALSE(CanMoveCropWindow(ID_CREATEADJUSTUP, 3, 400, 144, middle));
  EXPECT_FALSE(CanMoveCropWindow(ID_CREATEADJUSTLEFT, 0, 400, 144, middle)) << "no shape chosen";
  // 112 + 288 = 400, so the window already touches the right edge and "left" has nowhere to go.
  const RECT atRight = {112, 0, 400, 144};
  EXPECT_FALSE(CanMoveCropWindow(ID_CREATEADJUSTLEFT, 3, 400, 144, atRight));
  // Shape numbers start at 1, and 0 stands for a size that matches no shape, as for 288x288.
  EXPECT_EQ(GetCreateShapeOfSize(240, 288), 2);
  EXPECT_EQ(GetCreateShapeOfSize(288, 288), 0);
}

// Adds to the screen fixture the steps these tests share: making picture files, opening the screen
// in a known state, and answering its boxes.
class CCreateRunTest : public CScreenRunTest {
protected:
  // Binary mode keeps newline bytes unchanged. The stream closes when the function returns, so the
  // file is complete before a test hands its path on.
  std::string WriteFile(const std::string& sName, const std::vector<uint8_t>& bytes) {
    std::string sPath = m_sDir + "/" + sName;
    std::ofstream out(sPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    return sPath;
  }
  std::string Png(const std::string& sName, int nWidth, int nHeight) {
    return WriteFile(sName, fixtures::MakePng(fixtures::Smooth(nWidth, nHeight), fixtures::PngKind::kRgb));
  }
  // The title, the given number of the player's own pictures, then the screen.
  CCreateState* Open(int nPictures) {
    // CurrentId is -1 while no state runs, so only then is the game started. A failed step returns
    // null, which the callers stop on with ASSERT_NE.
    if (CurrentId() == -1 && !StartAtTitle()) return nullptr;
    // Going back to the title first means the create screen is entered anew even when a test calls
    // Open repeatedly.
    if (CurrentId() != STATE_TITLE && !g_StateMgr.ChangeState(STATE_TITLE, 0, 0, 0)) return nullptr;
    // Has to come before the new pictures are added, or those left by an earlier Open would be
    // counted as well.
    g_PictureDb.RemoveCustomPictures();
    for (int i = 0; i < nPictures; ++i)
      if (!AddCustomPictureFile(Png("own" + std::to_string(i) + ".png", 300 + 40 * i, 150).c_str())) return nullptr;
    if (!g_StateMgr.ChangeState(STATE_CREATE, 0, 0, 0)) return nullptr;
    // Drops commands posted while opening, so a later TakeCommands shows only what the test itself
    // caused.
    TakeCommands();
    return dynamic_cast<CCreateState*>(g_StateMgr.m_pCurrent);
  }
  // A missing button also reads as disabled. That is why the browse test first checks that seven
  // buttons exist: without it, the checks for a disabled button could pass for the wrong reason.
  static bool Enabled(int nId) {
    CKesGuiControl* p = g_CreateButtons.FindById(nId);
    return p != nullptr && !p->IsDisabled();
  }
  static int StoredCustomCount() {
    // Reads the file into a separate database, so the count shows what was saved and not what is
    // in memory. A failed load gives -1, which can't be mistaken for an empty list.
    CPictureDatabase reread;
    if (reread.Load(g_sPictureDbPath) <= 0) return -1;
    return reread.CountCustomPictures();
  }
  // The player answers the open box.
  static void Answer(CCreateState* p, int nAnswer) {
    // The reply id is saved before the box is closed, then sent back with ID_MSGBOXCLOSED so the
    // screen knows which question was answered. The answer itself travels in g_nMessageBoxAnswer
    // and must be set before OnCommand.
    const int nReply = g_MessageBoxParams.nReply;
    CloseDialogs();
    g_nMessageBoxAnswer = nAnswer;
    p->OnCommand(0, ID_MSGBOXCLOSED, nReply);
  }
};

TEST_F(CCreateRunTest, BrowseButtons_ByTheNumberOfPictures) {
  struct {
    int nPictures;
    bool bPrevNext, bRemove;
    bool bAddBlinks;
  } const cases[] = {{0, false, false, true}, {1, false, true, false}, {3, true, true, false}};
  for (const auto& c : cases) {
    CCreateState* p = Open(c.nPictures);
    ASSERT_NE(p, nullptr) << c.nPictures;
    EXPECT_EQ(GetCreateMode(), CREATE_MODE_BROWSE);
    ASSERT_EQ(g_CreateButtons.GetCount(), 7) << "the buttons' pictures are in the archive";
    EXPECT_EQ(Enabled(ID_CREATEPREV), c.bPrevNext) << c.nPictures;
    EXPECT_EQ(Enabled(ID_CREATENEXT), c.bPrevNext) << c.nPictures;
    EXPECT_EQ(Enabled(ID_CREATEREMOVE), c.bRemove) << c.nPictures;
    EXPECT_EQ(Enabled(ID_CREATECLEAR), c.bRemove) << c.nPictures;
    CKesGuiControl* pAdd = g_CreateButtons.FindById(ID_CREATEADD);
    if (pAdd != nullptr) EXPECT_EQ(pAdd->m_dwBlinkLeft > 0, c.bAddBlinks) << c.nPictures;
    EXPECT_EQ(p->m_nBrowseShape != 0, c.nPictures > 0) << "the first picture is shown";
  }
}

TEST_F(CCreateRunTest, Keys_PageDownWrapsFiveSteps_EscapeGoesBack) {
  CCreateState* p = Open(3);
  ASSERT_NE(p, nullptr);
  const DWORD dwFirst = g_PictureDb.GetFirstCustom();
  ASSERT_EQ(g_PictureDb.GetCurrentCustom(), dwFirst);
  // Five steps among three pictures go 2, 3, 1, 2, 3, so the third is current afterwards.
  p->OnKeyDown(VK_NEXT, 0);
  EXPECT_EQ(g_PictureDb.GetCustomPosition(g_PictureDb.GetCurrentCustom()), 3) << "from the first to the third";
  p->OnKeyDown(VK_HOME, 0);
  EXPECT_EQ(g_PictureDb.GetCurrentCustom(), dwFirst);
  p->OnKeyDown(VK_END, 0);
  EXPECT_EQ(g_PictureDb.GetCurrentCustom(), g_PictureDb.GetLastCustom());
  p->OnCommand(0, ID_CREATENEXT, 0);
  EXPECT_EQ(g_PictureDb.GetCurrentCustom(), dwFirst) << "next wraps";
  p->OnKeyDown(VK_ESCAPE, 0);
  // Escape only posts the command; the change of screen is left to whoever handles it, so the test
  // looks in the queue.
  EXPECT_TRUE(Posted(TakeCommands(), ID_BACKTOTITLE));
}

TEST_F(CCreateRunTest, Add_ThroughTheFileDialog_AdjustShapesMoveAndStore) {
  CCreateState* p = Open(0);
  ASSERT_NE(p, nullptr);
  std::string sWide = Png("wide.png", 400, 144);
  // The answer must be in place before ID_CREATEADD, since the headless file dialog returns it at
  // once.
  TrSetHeadlessFileName(sWide.c_str());
  ASSERT_TRUE(p->OnCommand(0, ID_CREATEADD, 0));
  EXPECT_NE(std::string(TrHeadlessLog()).find("OpenFile Select a Picture File to Add -> " + sWide), std::string::npos);
  ASSERT_EQ(GetCreateMode(), CREATE_MODE_ADJUST);
  EXPECT_FALSE(p->m_bPictureLoaded) << "no shape chosen yet";
  ASSERT_TRUE(p->OnCommand(0, ID_CREATEOK, 0));
  EXPECT_EQ(CurrentId(), STATE_MESSAGEBOX) << "nothing to store yet: the box says so";
  EXPECT_EQ(GetCreateMode(), CREATE_MODE_ADJUST);
  EXPECT_EQ(g_PictureDb.CountCustomPictures(), 0);
  CloseDialogs();

  // Shape switching: each shape scales the picture to cover it and centres the window across.
  struct {
    int nCommand, nShape, nWidth, nHeight;
    // The 400x144 picture is scaled until it covers the shape. For 144x288 the height needs a
    // factor of 2, giving 800x288, and the window starts at (800 - 144) / 2 = 328. For 240x288 it
    // starts at (800 - 240) / 2 = 280.
    RECT rect;
  } const shapes[] = {
      {ID_CREATEHORZTRAIN, 3, 400, 144, {56, 0, 344, 144}},
      {ID_CREATEVERTTRAIN, 1, 800, 288, {328, 0, 472, 288}},
      {ID_CREATEJUMBOVERTTRAIN, 2, 800, 288, {280, 0, 520, 288}},
  };
  for (const auto& s : shapes) {
    ASSERT_TRUE(p->OnCommand(0, s.nCommand, 0));
    EXPECT_EQ(GetCreateShape(), s.nShape);
    ASSERT_TRUE(p->m_bPictureLoaded) << s.nShape;
    EXPECT_EQ((int)p->m_Source.GetWidth(), s.nWidth) << s.nShape;
    EXPECT_EQ((int)p->m_Source.GetHeight(), s.nHeight) << s.nShape;
    EXPECT_EQ(p->m_CropRect.left, s.rect.left) << s.nShape;
    EXPECT_EQ(p->m_CropRect.right, s.rect.right) << s.nShape;
    EXPECT_FALSE(Enabled(s.nCommand)) << "the current shape's button is disabled";
    EXPECT_FALSE(Enabled(ID_CREATEADJUSTUP)) << "the window spans the height";
  }
  ASSERT_TRUE(p->OnCommand(0, ID_CREATEHORZTRAIN, 0));
  ASSERT_TRUE(p->OnCommand(0, ID_CREATEADJUSTLEFT, 0));
  // The step for a width of 400 is 8, and 56 + 8 = 64.
  EXPECT_EQ(p->m_CropRect.left, 64);
  // The cut-out has the size of the shape, not of the scaled picture.
  EXPECT_EQ((int)p->m_Cropped.GetWidth(), 288);
  EXPECT_EQ((int)p->m_Cropped.GetHeight(), 144);
  EXPECT_TRUE(Enabled(ID_CREATEADJUSTRIGHT));

  ASSERT_TRUE(p->OnCommand(0, ID_CREATEOK, 0));
  EXPECT_EQ(GetCreateMode(), CREATE_MODE_BROWSE);
  ASSERT_EQ(g_PictureDb.CountCustomPictures(), 1);
  EXPECT_TRUE(g_PictureDb.GetEntry(g_PictureDb.GetFirstCustom())->Fits(288, 144));
  EXPECT_EQ(StoredCustomCount(), 1) << "in the database file";
}

TEST_F(CCreateRunTest, Add_BadOrCancelled_StaysInBrowse) {
  // One picture is present from the start, so the closing counts of 1 prove that no failed attempt
  // added or removed anything.
  CCreateState* p = Open(1);
  ASSERT_NE(p, nullptr);
  struct {
    const char* pszWhat;
    std::string sFile;  // empty: cancelled
    bool bBox;
  } const cases[] = {
      {"cancelled", "", false},
      {"not a picture", WriteFile("junk.png", {1, 2, 3, 4}), true},
      {"too small", Png("tiny.png", 20, 40), true},
      {"unknown kind", Png("photo.xyz", 300, 150), true},
  };
  for (const auto& c : cases) {
    // A box left from the previous case would keep STATE_MESSAGEBOX current and spoil the check
    // for the next one.
    CloseDialogs();
    TrSetHeadlessFileName(c.sFile.empty() ? nullptr : c.sFile.c_str());
    ASSERT_TRUE(p->OnCommand(0, ID_CREATEADD, 0));
    EXPECT_EQ(GetCreateMode(), CREATE_MODE_BROWSE) << c.pszWhat;
    EXPECT_EQ(CurrentId() == STATE_MESSAGEBOX, c.bBox) << c.pszWhat;
    // A second button of 0 means the box only reports and asks nothing.
    if (c.bBox) EXPECT_EQ(g_MessageBoxParams.nButton2, 0) << c.pszWhat;
  }
  EXPECT_EQ(g_PictureDb.CountCustomPictures(), 1);
  EXPECT_EQ(StoredCustomCount(), 1);
}

TEST_F(CCreateRunTest, RemoveShowsThePreviousWithWrap_ClearRemovesAll_NoKeepsThem) {
  CCreateState* p = Open(3);
  ASSERT_NE(p, nullptr);
  // Taken before anything is removed, because the range changes with each removal.
  const DWORD dwFirst = g_PictureDb.GetFirstCustom(), dwLast = g_PictureDb.GetLastCustom();
  ASSERT_TRUE(p->OnCommand(0, ID_CREATEREMOVE, 0));
  ASSERT_EQ(CurrentId(), STATE_MESSAGEBOX);
  EXPECT_EQ(g_MessageBoxParams.nReply, ID_REPLY_REMOVEPICTURE);
  Answer(p, ID_NO);
  EXPECT_EQ(g_PictureDb.CountCustomPictures(), 3) << "No keeps it";

  ASSERT_TRUE(p->OnCommand(0, ID_CREATEREMOVE, 0));
  Answer(p, ID_YES);
  EXPECT_EQ(g_PictureDb.CountCustomPictures(), 2);
  EXPECT_FALSE(g_PictureDb.GetEntry(dwFirst)->HoldsPicture());
  // The first has no predecessor, so stepping back wraps to the end of the list.
  EXPECT_EQ(g_PictureDb.GetCurrentCustom(), dwLast) << "removing the first shows the last";
  EXPECT_EQ(StoredCustomCount(), 2) << "written at once";

  ASSERT_TRUE(p->OnCommand(0, ID_CREATECLEAR, 0));
  EXPECT_EQ(g_MessageBoxParams.nReply, ID_REPLY_CLEARPICTURES);
  Answer(p, ID_YES);
  EXPECT_EQ(g_PictureDb.CountCustomPictures(), 0);
  EXPECT_EQ(StoredCustomCount(), 0);
  EXPECT_FALSE(Enabled(ID_CREATEREMOVE));
  EXPECT_EQ(p->m_nBrowseShape, 0) << "the sign instead of a picture";
}

TEST_F(CCreateRunTest, HelpByMode) {
  CCreateState* p = Open(0);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->OnCommand(0, ID_HELP, 0));
  ASSERT_EQ(CurrentId(), STATE_MESSAGEBOX);
  // Matches only a phrase of the text, enough to tell the browse help from the adjust help.
  EXPECT_NE(strstr(g_MessageBoxParams.szBody, "BRING YOUR OWN"), nullptr) << g_MessageBoxParams.szBody;
  CloseDialogs();
  std::string sFile = Png("adjust.png", 300, 150);
  TrSetHeadlessFileName(sFile.c_str());
  ASSERT_TRUE(p->OnCommand(0, ID_CREATEADD, 0));
  ASSERT_EQ(GetCreateMode(), CREATE_MODE_ADJUST);
  ASSERT_TRUE(p->OnCommand(0, ID_HELP, 0));
  EXPECT_NE(strstr(g_MessageBoxParams.szBody, "PICK THE SHAPE"), nullptr) << g_MessageBoxParams.szBody;
  CloseDialogs();
  // While adjusting, Escape returns to browsing; the keys test shows that in browse mode it asks
  // for the title instead.
  p->OnKeyDown(VK_ESCAPE, 0);
  EXPECT_EQ(GetCreateMode(), CREATE_MODE_BROWSE) << "Escape leaves adjusting";
}

}  // namespace
