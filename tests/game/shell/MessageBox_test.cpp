#include "shell/MessageBoxState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Resources.h"
#include "ShellFixture.h"
#include "app/QorEngine.h"
#include "directx/ddraw_ext.h"
#include "shell/CommandIds.h"
#include "shell/GameApp.h"
#include "shell/GameMgr.h"
#include "shell/GameStateMgr.h"
#include "shell/StateFactory.h"
#include "shell/StateNames.h"
#include "shell/WinMain.h"
#include "win32/win32_ext.h"

namespace {

// Stands in for the screens below a box; counts the redraws the box asks of it.
int g_nCoveredRedraws = 0;
class CStandInState : public CGameState {
public:
  bool Redraw(bool bFlip) override {
    ++g_nCoveredRedraws;
    return true;
  }
};
// SetStateCreator takes a function, so the new object is wrapped in one.
CState* NewStandInState() { return new CStandInState(); }

// The indices start at 1, which leaves 0 free to mean no button in both directions: an index of 9
// or -1 gives command 0, and a command without a button, such as ID_EXIT, gives index 0.
TEST(MessageBoxTableTest, ButtonTable_IndicesAndCommands) {
  struct {
    int nIndex;
    int nCommand;
    const char* pszSet;
  } const cases[] = {
      {1, ID_OK, "GAME_BUTTONS_OK"},           {2, ID_CANCEL, "GAME_BUTTONS_CANCEL"},
      {3, ID_YES, "GAME_BUTTONS_YES"},         {4, ID_NO, "GAME_BUTTONS_NO"},
      {5, ID_NEXT, "GAME_BUTTONS_NEXT"},       {6, ID_BACK, "GAME_BUTTONS_BACK"},
      {7, ID_NOTHANKS, "GAME_BUTTONS_DLGNOTHANKS"}, {8, ID_SUBMIT, "GAME_BUTTONS_DLGSUBMIT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageBoxButtonIndex(c.nCommand), c.nIndex);
    EXPECT_EQ(MessageBoxButtonCommand(c.nIndex), c.nCommand);
    EXPECT_STREQ(MessageBoxButtonSet(c.nIndex), c.pszSet);
  }
  for (int nIndex : {0, 9, -1}) EXPECT_EQ(MessageBoxButtonCommand(nIndex), 0) << nIndex;
  for (int nCommand : {0, ID_EXIT, ID_MSGBOXCLOSED}) EXPECT_EQ(MessageBoxButtonIndex(nCommand), 0) << nCommand;
}

// Text is limited to 255 bytes plus the terminator. Only ASCII letters are capitalised: the two
// bytes of an accented letter pass through unchanged, since altering one of them alone would make
// a different or broken UTF-8 character.
TEST(MessageBoxTableTest, CopyText_CutsAtACharacterAndCapitalisesAscii) {
  const std::string sLong(300, 'a');
  // 254 ASCII bytes then a two-byte character: the cut at 255 would split it.
  const std::string sSplit = std::string(254, 'b') + "\xC3\xA9" + "tail";
  struct {
    std::string sIn;
    bool bUpper;
    std::string sOut;
  } const cases[] = {
      {"Quit now?", true, "QUIT NOW?"},
      {"GAME_MESSAGEBOXHEADERS_quit", false, "GAME_MESSAGEBOXHEADERS_quit"},
      {"caf\xC3\xA9 \xC3\xA0 l'ouest", true, "CAF\xC3\xA9 \xC3\xA0 L'OUEST"},
      {sLong, true, std::string(255, 'A')},
      {sSplit, false, std::string(254, 'b')},
      {"", true, ""},
  };
  // In the split case byte 255 would be the first half of the accented letter, so the copy falls
  // back to the 254 letters before it.
  for (const auto& c : cases) {
    char szOut[MESSAGEBOX_TEXT_SIZE];
    CopyMessageBoxText(szOut, c.sIn.c_str(), c.bUpper);
    EXPECT_EQ(std::string(szOut), c.sOut) << c.sIn;
  }
  char szOut[MESSAGEBOX_TEXT_SIZE] = "x";
  CopyMessageBoxText(szOut, nullptr, true);
  EXPECT_STREQ(szOut, "") << "no text is an empty text";
}

// The factory hands over a new object, which the test has to delete. A null result would fail the
// cast check as well.
TEST(MessageBoxTableTest, Factory_MakesTheMessageBoxState) {
  CState* pState = NewGameState(STATE_MESSAGEBOX);
  EXPECT_NE(dynamic_cast<CMessageBoxState*>(pState), nullptr);
  delete pState;
}

// The real start-up on the headless window system, with stand-ins for the screens below.
class CMessageBoxRunTest : public CShellTest {
protected:
  void SetUp() override {
    CShellTest::SetUp();
    TrDdrawReset();
    TrRegisterGameResources();
    for (int nId : {STATE_LOADING, STATE_LOGO, STATE_TITLE}) m_apfnSaved[nId] = SetStateCreator(nId, NewStandInState);
    g_hInstance = GetModuleHandleA(nullptr);
    // Switches the log on, because the last test reads its final line.
    WritePrivateProfileStringA("Internal", "EnableLogging", "1", m_sIni.c_str());
    TrSetFakeClock(TRUE, 1000, 1);
    g_dwGameTime = 0;
    g_nCoveredRedraws = 0;
    g_nMessageBoxAnswer = 0;
  }
  void TearDown() override {
    g_App.Shutdown();
    for (int nId : {STATE_LOADING, STATE_LOGO, STATE_TITLE}) SetStateCreator(nId, m_apfnSaved[nId]);
    g_hMainWnd = nullptr;
    ResetMessageBoxParams();
    TrSetFakeClock(FALSE, 0, 0);
    TrDdrawReset();
    CShellTest::TearDown();
  }
  bool Start() { return g_App.Create(GetModuleHandleA(nullptr), "Tinselrail", "TINSELRAIL", "", 0x115, 800, 600); }
  // A last line without a line break is kept too, so the end of the result is the last thing
  // written to the log.
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::string s = ReadFile(m_sDir + "/tinselrail.log"), sLine;
    for (char ch : s) {
      if (ch == '\n') {
        lines.push_back(sLine);
        sLine.clear();
      } else {
        sLine += ch;
      }
    }
    if (!sLine.empty()) lines.push_back(sLine);
    return lines;
  }
  // Every command waiting in the queue, taken out: (id, lParam).
  static std::vector<std::pair<int, LPARAM>> TakeCommands() {
    std::vector<std::pair<int, LPARAM>> commands;
    MSG msg;
    // Takes WM_COMMAND alone and does not dispatch it, so the box never acts on a command read
    // here and other messages stay queued.
    while (PeekMessageA(&msg, g_hMainWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
      commands.push_back({(int)LOWORD(msg.wParam), msg.lParam});
    return commands;
  }
  // One pass of the application's loop over what is queued, accelerators first; false at WM_QUIT.
  static bool Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return false;
      // TranslateAccelerator has already sent the command when it succeeds, so the key message
      // must not be dispatched as well.
      if (g_App.m_hAccel != nullptr && TranslateAcceleratorA(msg.hwnd, g_App.m_hAccel, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    return true;
  }
  CMessageBoxState* Box() const { return dynamic_cast<CMessageBoxState*>(g_StateMgr.m_pCurrent); }

  // Indexed by state id, with one extra place so that STATE_LAST_ID itself fits.
  PFNNEWGAMESTATE m_apfnSaved[STATE_LAST_ID + 1] = {};
};

TEST_F(CMessageBoxRunTest, Open_OverAScreen_SecondBoxIsDropped) {
  ASSERT_TRUE(Start());
  CState* pLogo = g_StateMgr.m_pCurrent;
  ASSERT_NE(pLogo, nullptr);
  ASSERT_TRUE(OpenMessageBox(ID_REPLY_NONE, "Plain header", "first box", ID_OK, 0, 0, 0, false, 15, true));
  ASSERT_NE(Box(), nullptr);
  EXPECT_EQ(g_StateMgr.m_pCovered, pLogo);
  EXPECT_GE(g_nCoveredRedraws, 1) << "the screen below draws itself before the box captures it";
  EXPECT_STREQ(g_MessageBoxParams.szHeader, "PLAIN HEADER");
  EXPECT_STREQ(g_MessageBoxParams.szBody, "FIRST BOX");
  EXPECT_TRUE(Box()->m_bButtonsMade);
  EXPECT_EQ(Box()->m_Buttons.GetCount(), 1);
  EXPECT_GT(Box()->m_nPanelWidth, 0) << "the panel of the archive was found";

  CState* pFirst = g_StateMgr.m_pCurrent;
  // There is one parameter block and one covered screen, so opening a second box on top would
  // overwrite the reply id and the texts that the first still needs.
  EXPECT_FALSE(OpenMessageBox(ID_REPLY_QUIT, "Other", "second box", ID_YES, ID_NO, 0, 0, false, 15, true));
  EXPECT_EQ(g_StateMgr.m_pCurrent, pFirst);
  EXPECT_STREQ(g_MessageBoxParams.szBody, "FIRST BOX") << "the dropped box leaves the open one alone";
  EXPECT_EQ(g_MessageBoxParams.nReply, ID_REPLY_NONE);
}

// Enter and Space give the first button. Escape gives the second, or the first when it is the only
// one, so an OK box answers ID_OK to both. The letters Y and N count only when the box has Yes and
// No buttons; otherwise the key is taken and nothing is posted.
TEST_F(CMessageBoxRunTest, Keys_PostTheDefaultOrCancelCommandWithTheReply) {
  ASSERT_TRUE(Start());
  struct Key {
    UINT nKey;
    int nPosted;  // 0: nothing
  };
  struct {
    int nButton1, nButton2;
    std::vector<Key> keys;
  } const cases[] = {
      {ID_OK, 0, {{VK_RETURN, ID_OK}, {VK_ESCAPE, ID_OK}, {'Y', 0}, {'Q', 0}}},
      {ID_OK, ID_CANCEL, {{VK_SPACE, ID_OK}, {VK_ESCAPE, ID_CANCEL}, {'N', 0}}},
      {ID_YES, ID_NO, {{VK_RETURN, ID_YES}, {VK_ESCAPE, ID_NO}, {'Y', ID_YES}, {'N', ID_NO}}},
  };
  for (const auto& c : cases) {
    TakeCommands();
    ASSERT_TRUE(OpenMessageBox(ID_REPLY_CLEARPICTURES, "H", "B", c.nButton1, c.nButton2, 0, 0, false, 15, false));
    ASSERT_NE(Box(), nullptr);
    for (const Key& k : c.keys) {
      EXPECT_TRUE(Box()->OnKeyDown(k.nKey, 0)) << "every key is taken";
      // The command is removed without being dispatched, so the same box stays open for the next
      // key in the row.
      std::vector<std::pair<int, LPARAM>> commands = TakeCommands();
      if (k.nPosted == 0) {
        EXPECT_TRUE(commands.empty()) << "key " << k.nKey << " with " << c.nButton1 << "/" << c.nButton2;
      } else {
        ASSERT_EQ(commands.size(), 1u) << "key " << k.nKey;
        EXPECT_EQ(commands[0].first, k.nPosted) << "key " << k.nKey << " with " << c.nButton1 << "/" << c.nButton2;
        EXPECT_EQ(commands[0].second, (LPARAM)ID_REPLY_CLEARPICTURES);
      }
    }
    // Closes the box without an answer; left open, it would make the next OpenMessageBox fail.
    g_StateMgr.PopState();
  }
}

TEST_F(CMessageBoxRunTest, Answer_StoredThenClosedCommandPosted_ClockSetBack) {
  ASSERT_TRUE(Start());
  CState* pLogo = g_StateMgr.m_pCurrent;
  // The clock stands at 5000 when the box opens and is moved to 9000 by hand, so the 5000 expected
  // after the answer shows that the opening time was put back.
  g_dwGameTime = 5000;
  ASSERT_TRUE(OpenMessageBox(ID_REPLY_CLEARHIGHSCORES, "H", "B", ID_YES, ID_NO, 0, 0, false, 15, true));
  g_dwGameTime = 9000;  // frames ran while the box was open
  TakeCommands();

  ASSERT_NE(Box(), nullptr);
  // A refused command leaves the box open, which the next call relies on.
  EXPECT_FALSE(Box()->OnCommand(0, ID_EXIT, 0)) << "ids outside the button table are not the box's";
  EXPECT_TRUE(Box()->OnCommand(0, ID_NO, ID_REPLY_CLEARHIGHSCORES));
  EXPECT_EQ(g_nMessageBoxAnswer, ID_NO);
  EXPECT_EQ(g_StateMgr.m_pCurrent, pLogo);
  EXPECT_EQ(g_StateMgr.m_pCovered, nullptr);
  EXPECT_EQ(g_dwGameTime, 5000u) << "the game clock shows no time spent in the box";
  std::vector<std::pair<int, LPARAM>> commands = TakeCommands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].first, ID_MSGBOXCLOSED);
  // The reply id has to travel in lParam, because the parameter block is already back to its
  // defaults when the command is handled.
  EXPECT_EQ(commands[0].second, (LPARAM)ID_REPLY_CLEARHIGHSCORES);
  EXPECT_EQ(g_MessageBoxParams.nReply, 0) << "the block is back to its defaults";
  EXPECT_EQ(g_MessageBoxParams.nButton1, MESSAGEBOX_BUTTON_OK);
  EXPECT_STREQ(g_MessageBoxParams.szBody, "");
}

TEST_F(CMessageBoxRunTest, CtrlX_Yes_ClosesTheGameInOrder) {
  ASSERT_TRUE(Start());
  HWND hWnd = g_hMainWnd;
  // Control goes down before X and up after it, since the accelerator looks at the state of
  // Control when X is pressed.
  TrInjectKey(hWnd, VK_CONTROL, TRUE);
  TrInjectKey(hWnd, 'X', TRUE);
  TrInjectKey(hWnd, 'X', FALSE);
  TrInjectKey(hWnd, VK_CONTROL, FALSE);
  // One pass is enough to turn the keys into the quit command and open the box.
  ASSERT_TRUE(Pump());
  ASSERT_NE(Box(), nullptr) << "Ctrl+X asks first";
  EXPECT_EQ(g_MessageBoxParams.nReply, ID_REPLY_QUIT);
  EXPECT_STREQ(g_MessageBoxParams.szHeader, "GAME_MESSAGEBOXHEADERS_QUITCONFIRMATION");
  EXPECT_EQ(g_MessageBoxParams.nButton1, MESSAGEBOX_BUTTON_YES);
  EXPECT_EQ(g_MessageBoxParams.nButton2, MESSAGEBOX_BUTTON_NO);

  TrInjectKey(hWnd, 'Y', TRUE);
  bool bRunning = true;
  // Each step queues the next one: the key posts ID_YES, the box posts ID_MSGBOXCLOSED, and
  // closing the window ends in WM_QUIT. The limit of 10 passes keeps a failure from looping
  // forever.
  for (int i = 0; i < 10 && bRunning; ++i) bRunning = Pump();
  EXPECT_FALSE(bRunning) << "Yes closes the window and the loop ends";
  EXPECT_EQ(g_nMessageBoxAnswer, ID_YES);
  std::vector<std::string> lines = Log();
  ASSERT_FALSE(lines.empty());
  // The closing line of the log has to be the last one, so nothing may be logged after the log
  // system is shut down.
  EXPECT_EQ(lines.back(), "Terminating the log system - END");
}

}  // namespace
