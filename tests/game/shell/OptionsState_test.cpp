/*
 * Tests the options dialog opened over the title screen: what its controls show at first, and what
 * each way of closing it does to the settings. The tests send the dialog the commands its controls
 * would send, then compare the global settings and the commands posted on closing. Since the
 * settings are globals, the fixture and the table loop put them back to known values before the
 * dialog is opened.
 */
#include "shell/OptionsState.h"

#include <gtest/gtest.h>

#include "ScreenRunFixture.h"
#include "libs/DSndMgr/SoundEntry.h"
#include "shell/CommandIds.h"
#include "shell/MessageBoxControls.h"
#include "shell/Music.h"

namespace {

class COptionsRunTest : public CScreenRunTest {
protected:
  void SetUp() override {
    CScreenRunTest::SetUp();
    // Reset after the base class has set up, so that no settings from the start or from an earlier
    // test reach the dialog.
    g_bAlwaysConnected = g_bDisableWorldRecords = g_bAlwaysDownload = g_bNeverDownload = g_bNeverDoGameHints = 0;
    g_bShowCustom = 1;
  }
  COptionsState* Open() {
    // Empties the list of posted commands first, so that a later look finds only what came after
    // the opening.
    TakeCommands();
    OpenOptionsDialog(true);
    // Null when another screen is on top, so callers check the result before using it.
    COptionsState* pOptions = dynamic_cast<COptionsState*>(g_StateMgr.m_pCurrent);
    return pOptions;
  }
  // The slider moved to a value and let go, as the player does it.
  static void Slide(COptionsState* p, CDialogSpriteSlider* pSlider, int nValue, int nGrab, int nChange) {
    // The commands below carry no value; the dialog reads it from the slider, so the slider has to
    // be moved first.
    pSlider->SetValue(nValue);
    p->OnCommand(0, nGrab, 0);
    p->OnCommand(0, nChange, 0);
  }
};

TEST_F(COptionsRunTest, Controls_MadeOnThePanelWithTheCurrentValues) {
  ASSERT_TRUE(StartAtTitle());
  g_bNeverDownload = 1;
  g_nMasterVolume = 70;
  g_nMusicVolume = 140;  // out of range: shown clamped
  COptionsState* p = Open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(g_StateMgr.m_pCovered->m_nId, STATE_TITLE);
  ASSERT_NE(p->m_pNeverDownload, nullptr) << "the check boxes' pictures are in the archive";
  ASSERT_NE(p->m_pMusicSlider, nullptr);
  EXPECT_EQ(p->m_pNeverDownload->GetState(), 1u);
  EXPECT_EQ(p->m_pAlwaysDownload->GetState(), 0u);
  // The box shows the opposite of its global: g_bNeverDoGameHints is 0, so the box is ticked.
  EXPECT_EQ(p->m_pGameHints->GetState(), 1u) << "hints on unless never-do-hints";
  EXPECT_EQ(p->m_pShowCustom->GetState(), 1u);
  EXPECT_EQ(p->m_pEffectsSlider->GetValue(), 70);
  EXPECT_EQ(p->m_pMusicSlider->GetValue(), 100);
  EXPECT_EQ(p->m_pFullScreen->m_nRight - p->m_pFullScreen->m_nLeft,
            p->m_pGameHints->m_nRight - p->m_pGameHints->m_nLeft - 65)
      << "each box reaches over its label";
}

TEST_F(COptionsRunTest, CloseTable_OkAppliesCancelRestoresClearKeepsBothVolumes) {
  ASSERT_TRUE(StartAtTitle());
  struct {
    const char* pszWhat;
    int nClose;
    bool bToggleFullScreen;
    // Each case starts from 0, 1, 0 and sets always-download on and hints off, so applied settings
    // read 1, 0, 1 and dropped ones 0, 1, 0.
    BYTE bAlwaysDownload, bNeverDownload, bNeverHints;  // the globals afterwards
    // Before the dialog 80 and 90, on the sliders 30 and 40.
    int nEffects, nMusic;                                // g_nMasterVolume, g_nMusicVolume afterwards
    bool bToggleScreenPosted;
  } const cases[] = {
      {"OK", ID_OK, false, 1, 0, 1, 30, 40, false},
      {"OK with full screen changed", ID_OK, true, 1, 0, 1, 30, 40, true},
      {"Cancel", ID_CANCEL, true, 0, 1, 0, 80, 90, false},
      // The check boxes are dropped; the volumes the sliders set stay, both of them.
      {"clear high scores", ID_CLEARHIGHSCORES, true, 0, 1, 0, 30, 40, false},
  };
  for (const auto& c : cases) {
    // The case before may have changed the globals, so each pass closes what is open and sets all
    // five again before the dialog reads them.
    CloseDialogs();
    g_bAlwaysDownload = 0;
    g_bNeverDownload = 1;
    g_bNeverDoGameHints = 0;
    g_nMasterVolume = 80;
    g_nMusicVolume = 90;
    COptionsState* p = Open();
    ASSERT_NE(p, nullptr) << c.pszWhat;
    ASSERT_TRUE(p->OnCommand(0, ID_ALWAYSDOWNLOAD_ON, 0));
    EXPECT_EQ(p->m_pNeverDownload->GetState(), 0u) << "always and never download exclude each other";
    ASSERT_TRUE(p->OnCommand(0, ID_GAMEHINTS_OFF, 0));
    // Sends the opposite of the present mode, so it is a real change whichever mode the test runs
    // in.
    if (c.bToggleFullScreen) p->OnCommand(0, p->m_bFullScreen ? ID_FULLSCREEN_OFF : ID_FULLSCREEN_ON, 0);
    Slide(p, p->m_pEffectsSlider, 30, ID_EFFECTSVOLUME_GRAB, ID_EFFECTSVOLUME_CHANGE);
    // Because this volume has already changed, Cancel must actively put back the 80, whereas for
    // the music it has only to leave the 90 alone.
    EXPECT_EQ(g_nMasterVolume, 30) << "the effects slider acts at once";
    Slide(p, p->m_pMusicSlider, 40, ID_MUSICVOLUME_GRAB, ID_MUSICVOLUME_CHANGE);
    EXPECT_EQ(g_nMusicVolume, 90) << "the music setting waits for OK";
    // Drops what the controls posted, so the commands checked below come from the closing alone.
    TakeCommands();

    ASSERT_TRUE(p->OnCommand(0, c.nClose, 0)) << c.pszWhat;
    EXPECT_EQ(CurrentId(), STATE_TITLE) << c.pszWhat;
    EXPECT_EQ(g_bAlwaysDownload, c.bAlwaysDownload) << c.pszWhat;
    EXPECT_EQ(g_bNeverDownload, c.bNeverDownload) << c.pszWhat;
    EXPECT_EQ(g_bNeverDoGameHints, c.bNeverHints) << c.pszWhat;
    EXPECT_EQ(g_nMasterVolume, c.nEffects) << c.pszWhat;
    EXPECT_EQ(g_nMusicVolume, c.nMusic) << c.pszWhat;
    std::vector<std::pair<int, LPARAM>> commands = TakeCommands();
    LPARAM lClosed = 0;
    EXPECT_TRUE(Posted(commands, ID_OPTIONSCLOSED, &lClosed)) << c.pszWhat;
    // The closing command carries the id of the button, which tells its receiver how the dialog
    // ended.
    EXPECT_EQ(lClosed, (LPARAM)c.nClose) << c.pszWhat;
    EXPECT_EQ(Posted(commands, ID_TOGGLESCREEN), c.bToggleScreenPosted) << c.pszWhat;
  }
}

TEST_F(COptionsRunTest, ClearHighScores_ManagerAsksForConfirmation) {
  ASSERT_TRUE(StartAtTitle());
  COptionsState* p = Open();
  ASSERT_NE(p, nullptr);
  TakeCommands();
  ASSERT_TRUE(p->OnCommand(0, ID_CLEARHIGHSCORES, 0));
  LPARAM lClosed = 0;
  ASSERT_TRUE(Posted(TakeCommands(), ID_OPTIONSCLOSED, &lClosed));
  // TakeCommands has removed the command from the queue, so the test hands it to the main window
  // itself. The dialog only closes and reports; the question comes from the handler of this
  // command.
  SendMessageA(g_hMainWnd, WM_COMMAND, ID_OPTIONSCLOSED, lClosed);
  EXPECT_EQ(CurrentId(), STATE_MESSAGEBOX) << "the confirmation box follows";
  // The reply id ties the later answer to this question.
  EXPECT_EQ(g_MessageBoxParams.nReply, ID_REPLY_CLEARHIGHSCORES);
}

}  // namespace
