/*
 * Runs the title screen inside a started game and checks its buttons, its commands and its keys.
 * The screen-run fixture starts the game, collects posted commands and reads the log. Buttons are
 * looked up by screen position, as a click would find them, while commands go straight to the
 * current state's OnCommand. What the title offers depends on which save files exist, so the tests
 * create or remove those files and then call CreateButtons again. Commands posted earlier must be
 * drained before an action, or they would be taken for its result.
 */
#include "shell/TitleState.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ScreenRunFixture.h"
#include "gui/KesGuiControl.h"
#include "shell/CommandIds.h"

namespace {

class CTitleRunTest : public CScreenRunTest {};

TEST_F(CTitleRunTest, Buttons_RowMovesUpWithASavedGame) {
  ASSERT_TRUE(StartAtTitle());
  // Buttons are found where the player clicks them: their rectangles are centred on their points.
  auto CommandAt = [](int x, int y) -> DWORD {
    // HitTest returns a general control, so the cast filters for push buttons. Empty space and
    // other controls give 0.
    CKesGuiPushButton* pButton = dynamic_cast<CKesGuiPushButton*>(g_TitleButtons.HitTest(x, y));
    return pButton != nullptr ? pButton->m_dwCommand : 0;
  };
  EXPECT_EQ(g_TitleButtons.GetCount(), 5) << "no saved game: no resume button";
  EXPECT_EQ(CommandAt(255, TITLE_BUTTON_ROW), (DWORD)ID_NEWGAMEBUTTON);
  EXPECT_EQ(CommandAt(705, TITLE_BUTTON_ROW), (DWORD)ID_EXIT);
  EXPECT_EQ(CommandAt(699, 59), (DWORD)ID_CUSTOMPICTURES);
  EXPECT_EQ(CommandAt(255, 503), 0u);
  // The temporary stream is closed at the end of this statement, so the file exists before
  // CreateButtons looks for it. One byte is enough because the button depends on the file being
  // there.
  std::ofstream(g_sScenicSavePath) << "x";
  dynamic_cast<CTitleState*>(g_StateMgr.m_pCurrent)->CreateButtons();
  // Six and not eleven: CreateButtons replaces the earlier row instead of adding to it.
  EXPECT_EQ(g_TitleButtons.GetCount(), 6);
  EXPECT_EQ(CommandAt(255, 503), (DWORD)ID_RESUMESAVEDGAME);
  // Ten pixels above the button's point still hits it, as the rectangle is centred on that point.
  EXPECT_EQ(CommandAt(255, TITLE_BUTTON_ROW_WITH_SAVE - 10), (DWORD)ID_NEWGAMEBUTTON);
  EXPECT_EQ(CommandAt(405, TITLE_BUTTON_ROW_WITH_SAVE), (DWORD)ID_HIGHSCORES);
}

TEST_F(CTitleRunTest, Commands_Table) {
  ASSERT_TRUE(StartAtTitle());
  struct {
    const char* pszWhat;
    int nId;
    LPARAM lParam;
    // Used as bits: 1 creates the Scenic file and 2 the Courier file, so 3 creates both.
    int nSaves;     // 0 none, 1 Scenic, 3 both
    // Decides what a new game does: 1 opens the mode selection, while 2 stays on the title and
    // posts the download command.
    int nNumRuns;
    // OnCommand's return value. A command can be taken without any visible effect, as with an
    // unknown mode or a resume with nothing saved. Exit and a closed box are left for others to
    // handle.
    bool bTaken;
    int nState;       // current state after the command
    int nPosted;      // a command posted, 0: none looked for
    const char* pszLog;  // a log line the command writes, or null
    int nGameMode;    // 0: not looked at
  } const cases[] = {
      {"cancel", ID_CANCEL, 0, 0, 1, true, STATE_TITLE, 0, nullptr, 0},
      {"options", ID_OPTIONS, 0, 0, 1, true, STATE_OPTIONS, 0, nullptr, 0},
      {"help", ID_HELP, 0, 0, 1, true, STATE_MESSAGEBOX, 0, nullptr, 0},
      {"new game, first run", ID_NEWGAMEBUTTON, 0, 0, 1, true, STATE_SELECT, 0, nullptr, 0},
      {"new game, later run", ID_NEWGAMEBUTTON, 0, 0, 2, true, STATE_TITLE, ID_OPENDOWNLOAD, nullptr, 0},
      {"Courier chosen", ID_MODECHOSEN, ID_COURIERPLAY, 0, 1, true, STATE_PLAY, 0, nullptr, 2},
      {"Scenic chosen", ID_MODECHOSEN, ID_SCENICPLAY, 0, 1, true, STATE_PLAY, 0, nullptr, 1},
      {"no mode", ID_MODECHOSEN, 12345, 0, 1, true, STATE_TITLE, 0, nullptr, 0},
      {"resume, none saved", ID_RESUMESAVEDGAME, 0, 0, 1, true, STATE_TITLE, 0, nullptr, 0},
      {"resume, one saved", ID_RESUMESAVEDGAME, 0, 1, 1, true, STATE_MESSAGEBOX, 0, nullptr, 1},
      {"resume, both saved", ID_RESUMESAVEDGAME, 0, 3, 1, true, STATE_LOAD, 0, nullptr, 0},
      {"custom pictures", ID_CUSTOMPICTURES, 0, 0, 1, true, STATE_CREATE, 0, nullptr, 0},
      {"box closed", ID_MSGBOXCLOSED, 0, 0, 1, false, STATE_TITLE, 0, nullptr, 0},
      {"exit", ID_EXIT, 0, 0, 1, false, STATE_TITLE, 0, nullptr, 0},
  };
  for (const auto& c : cases) {
    // Dialogs go first, so that CurrentId then tells whether the game itself has left the title.
    CloseDialogs();
    // A chosen mode starts the game; the next case starts from the title again.
    if (CurrentId() != STATE_TITLE) ASSERT_TRUE(g_StateMgr.ChangeState(STATE_TITLE, 0, 0, 0)) << c.pszWhat;
    ASSERT_EQ(CurrentId(), STATE_TITLE) << c.pszWhat;
    std::remove(g_sScenicSavePath);
    std::remove(g_sCourierSavePath);
    if (c.nSaves & 1) std::ofstream(g_sScenicSavePath) << "x";
    if (c.nSaves & 2) std::ofstream(g_sCourierSavePath) << "x";
    // Has to follow the file changes above, since the buttons are built from the saves found at
    // that moment.
    dynamic_cast<CTitleState*>(g_StateMgr.m_pCurrent)->CreateButtons();
    g_GameMgr.m_nNumRuns = c.nNumRuns;
    // Reset so that a mode chosen in an earlier row cannot satisfy this row's check.
    g_nGameMode = 0;
    TakeCommands();
    const size_t nLogBefore = Log().size();
    // The command may replace or cover the state it is sent to, so the checks below read the
    // current state afresh.
    EXPECT_EQ(g_StateMgr.m_pCurrent->OnCommand(0, c.nId, c.lParam), c.bTaken) << c.pszWhat;
    EXPECT_EQ(CurrentId(), c.nState) << c.pszWhat;
    if (c.nPosted != 0) EXPECT_TRUE(Posted(TakeCommands(), c.nPosted)) << c.pszWhat;
    if (c.pszLog != nullptr) EXPECT_NE(Log().find(c.pszLog, nLogBefore), std::string::npos) << c.pszWhat;
    if (c.nGameMode != 0) EXPECT_EQ(g_nGameMode, c.nGameMode) << c.pszWhat;
  }
}

TEST_F(CTitleRunTest, EnterOrSpace_PostNewGame_KeyNotTaken) {
  ASSERT_TRUE(StartAtTitle());
  for (UINT nKey : {(UINT)VK_RETURN, (UINT)VK_SPACE}) {
    TakeCommands();
    // The key is reported as not taken although it has an effect: the new game is posted as a
    // command, and the state has not changed yet when this returns.
    EXPECT_FALSE(g_StateMgr.m_pCurrent->OnKeyDown(nKey, 0));
    EXPECT_TRUE(Posted(TakeCommands(), ID_NEWGAMEBUTTON)) << nKey;
  }
  TakeCommands();
  EXPECT_FALSE(g_StateMgr.m_pCurrent->OnKeyDown('A', 0));
  EXPECT_TRUE(TakeCommands().empty());
}

}  // namespace
