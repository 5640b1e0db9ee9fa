/*
 * Runs the custom picture dialog inside a headless game, from the title screen to the commands it
 * posts when it closes. Open brings up the dialog, OnCommand stands for pressing a control, and
 * TakeCommands collects what was posted. The outcome is then read from g_bShowCustom, from
 * g_PictureDb and from a second database loaded from the file. As posted commands are taken off
 * the queue, a test that needs their effect has to send them on itself.
 */
#include "pictures/PictureState.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../../platform/imagekit/ImageFixtures.h"
#include "../shell/ScreenRunFixture.h"
#include "pictures/PictureDatabase.h"
#include "pictures/PictureFit.h"
#include "shell/CommandIds.h"
#include "shell/MessageBoxControls.h"
#include "shell/TitleState.h"

namespace {

// g_bShowCustom is global, so its value is put aside before a test and restored afterwards.
// Without that, one test's choice would leak into the next.
class CPictureRunTest : public CScreenRunTest {
protected:
  void SetUp() override {
    CScreenRunTest::SetUp();
    m_bShowCustom = g_bShowCustom;
    g_bShowCustom = 1;
  }
  void TearDown() override {
    g_bShowCustom = m_bShowCustom;
    CScreenRunTest::TearDown();
  }
  CPictureState* Open() {
    // Earlier commands are cleared out, so that what a test collects later was posted by this
    // dialog.
    TakeCommands();
    OpenDialogState(STATE_PICTURE, true);
    // The cast gives null when another state is current, which is why the tests check the result
    // before using it.
    return dynamic_cast<CPictureState*>(g_StateMgr.m_pCurrent);
  }
  std::string WriteFile(const std::string& sName, const std::vector<uint8_t>& bytes) {
    std::string sPath = m_sDir + "/" + sName;
    std::ofstream out(sPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    return sPath;
  }
  BYTE m_bShowCustom = 1;
};

TEST_F(CPictureRunTest, Controls_OnThePanel_BoxShowsTheOption) {
  ASSERT_TRUE(StartAtTitle());
  g_bShowCustom = 0;
  CPictureState* p = Open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_nPanelFrame, PICTURE_PANEL_FRAME);
  EXPECT_GT(p->m_nPanelWidth, 0) << "the panel is in the archive";
  ASSERT_NE(p->m_pShowCustom, nullptr);
  EXPECT_EQ(p->m_pShowCustom->GetState(), 0u);
  EXPECT_EQ(p->m_Buttons.GetCount(), 5) << "OK, Cancel, add, remove all and the check box";
  // The count shown is set while a frame is updated, so it can be read only after this call.
  p->Update();
  EXPECT_EQ(p->m_nDrawnCount, g_PictureDb.CountCustomPictures());
}

TEST_F(CPictureRunTest, CloseTable_OkAppliesTheOption_CancelKeepsIt_RemoveAllHandsOver) {
  ASSERT_TRUE(StartAtTitle());
  struct {
    const char* pszWhat;
    int nTick;  // ID_SHOWCUSTOM_OFF or ON, pressed before closing
    int nClose;
    BYTE bShowCustom;  // afterwards, from 1
    // OK takes over the ticked option. Cancel and remove all both leave g_bShowCustom at 1, even
    // though the box was switched off just before. Cancel also posts a different command from the
    // other two.
    int nPosted;
  } const cases[] = {
      {"OK", ID_SHOWCUSTOM_OFF, ID_OK, 0, ID_PICTURESCLOSED},
      {"OK ticked again", ID_SHOWCUSTOM_ON, ID_OK, 1, ID_PICTURESCLOSED},
      {"Cancel", ID_SHOWCUSTOM_OFF, ID_CANCEL, 1, ID_OPTIONSCLOSED},
      {"remove all", ID_SHOWCUSTOM_OFF, ID_CLEARPICTURES, 1, ID_PICTURESCLOSED},
  };
  for (const auto& c : cases) {
    // Each row starts with no dialog open and the option at 1, so no result depends on the row
    // before it.
    CloseDialogs();
    g_bShowCustom = 1;
    CPictureState* p = Open();
    ASSERT_NE(p, nullptr) << c.pszWhat;
    ASSERT_TRUE(p->OnCommand(0, c.nTick, 0));
    ASSERT_TRUE(p->OnCommand(0, c.nClose, 0)) << c.pszWhat;
    EXPECT_EQ(CurrentId(), STATE_TITLE) << c.pszWhat;
    EXPECT_EQ(g_bShowCustom, c.bShowCustom) << c.pszWhat;
    LPARAM lAnswer = 0;
    EXPECT_TRUE(Posted(TakeCommands(), c.nPosted, &lAnswer)) << c.pszWhat;
    // The posted command carries the id of the control that closed the dialog, so its receiver can
    // tell OK from remove all.
    EXPECT_EQ(lAnswer, (LPARAM)c.nClose) << c.pszWhat;
  }
}

TEST_F(CPictureRunTest, RemoveAll_ManagerAsksThenClears) {
  ASSERT_TRUE(StartAtTitle());
  std::string sPath = WriteFile("tree.png", fixtures::MakePng(fixtures::Smooth(300, 160), fixtures::PngKind::kRgb));
  ASSERT_TRUE(AddCustomPictureFile(sPath.c_str()));
  ASSERT_EQ(g_PictureDb.CountCustomPictures(), 1);
  CPictureState* p = Open();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->OnCommand(0, ID_CLEARPICTURES, 0));
  LPARAM lAnswer = 0;
  ASSERT_TRUE(Posted(TakeCommands(), ID_PICTURESCLOSED, &lAnswer));
  // TakeCommands has removed the posted command, so it is delivered by hand. SendMessageA returns
  // after the handler has run, and the question is already on screen at the next line.
  SendMessageA(g_hMainWnd, WM_COMMAND, ID_PICTURESCLOSED, lAnswer);
  ASSERT_EQ(CurrentId(), STATE_MESSAGEBOX);
  EXPECT_EQ(g_MessageBoxParams.nReply, ID_REPLY_CLEARPICTURES);
  EXPECT_EQ(g_PictureDb.CountCustomPictures(), 1) << "nothing goes before the player says yes";
  // The answer has to be in place before the closing message is sent, because the handler reads it
  // then.
  g_nMessageBoxAnswer = ID_YES;
  SendMessageA(g_hMainWnd, WM_COMMAND, ID_MSGBOXCLOSED, ID_REPLY_CLEARPICTURES);
  EXPECT_EQ(g_PictureDb.CountCustomPictures(), 0);
  // A separate object reads the file, since g_PictureDb would show 0 pictures even if nothing had
  // been written.
  CPictureDatabase reread;
  ASSERT_GT(reread.Load(g_sPictureDbPath), 0);
  EXPECT_EQ(reread.CountCustomPictures(), 0) << "written at once, not at the exit";
}

TEST_F(CPictureRunTest, Add_ThroughTheFileDialog_StoredAndCounted_BadFileClosesWithTheError) {
  ASSERT_TRUE(StartAtTitle());
  std::string sGood = WriteFile("snow.png", fixtures::MakePng(fixtures::Smooth(400, 200), fixtures::PngKind::kRgb));
  // Just the first four bytes match a PNG signature, so the extension is accepted but decoding
  // fails.
  std::string sBad = WriteFile("broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
  const int nBefore = g_PictureDb.CountCustomPictures();
  CPictureState* p = Open();
  ASSERT_NE(p, nullptr);
  p->Update();

  // With null as the file name the headless file dialog acts as if the player had cancelled it.
  TrSetHeadlessFileName(nullptr);
  ASSERT_TRUE(p->OnCommand(0, ID_ADDPICTURE, 0));
  EXPECT_EQ(g_PictureDb.CountCustomPictures(), nBefore) << "cancelled: nothing added";
  EXPECT_NE(std::string(TrHeadlessLog()).find("OpenFile Select a Picture File to Add -> cancel"), std::string::npos);

  TrSetHeadlessFileName(sGood.c_str());
  ASSERT_TRUE(p->OnCommand(0, ID_ADDPICTURE, 0));
  ASSERT_EQ(g_PictureDb.CountCustomPictures(), nBefore + 1);
  const CPictureEntry* pEntry = g_PictureDb.GetEntry(g_PictureDb.GetLastCustom());
  ASSERT_NE(pEntry, nullptr);
  // 400x200 has a ratio of exactly 2, the same as 288x144.
  EXPECT_TRUE(pEntry->Fits(288, 144)) << "the closest car shape";
  // After a successful add the dialog stays open, unlike after a bad file further down.
  ASSERT_EQ(CurrentId(), STATE_PICTURE);
  p->Update();
  EXPECT_EQ(p->m_nDrawnCount, nBefore + 1) << "the count follows on the next frame";
  {
    CPictureDatabase reread;
    ASSERT_GT(reread.Load(g_sPictureDbPath), 0);
    EXPECT_EQ(reread.CountCustomPictures(), nBefore + 1) << "stored in the database file";
  }

  // Clears the queue, so the error command found below must come from the bad file.
  TakeCommands();
  TrSetHeadlessFileName(sBad.c_str());
  ASSERT_TRUE(p->OnCommand(0, ID_ADDPICTURE, 0));
  EXPECT_EQ(CurrentId(), STATE_TITLE) << "closed as by Cancel";
  EXPECT_TRUE(Posted(TakeCommands(), ID_CANTADDPICTURE));
  // The failed add leaves the picture stored before it in place.
  EXPECT_EQ(g_PictureDb.CountCustomPictures(), nBefore + 1);
}

}  // namespace
