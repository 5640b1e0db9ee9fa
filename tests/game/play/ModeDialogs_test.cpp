// The dialogs that lead from the title into a game, opened over a plain screen.
#include "play/ModeDialogs.h"

#include <gtest/gtest.h>

#include "YardTestSupport.h"
#include "shell/CommandIds.h"
#include "shell/GameStateMgr.h"

namespace {

using yardtest::CYardTest;

// The first button means level 1 and the following nine mean ten times their offset, so ID_LEVEL1
// + 2 gives 20 and ID_LEVEL1 + 9 gives 90. A command outside these ten falls back to level 1.
TEST(LevelDialogTest, ButtonLevels) {
  struct {
    int nCommand;
    int nLevel;
  } const cases[] = {{ID_LEVEL1, 1},      {ID_LEVEL1 + 1, 10}, {ID_LEVEL1 + 2, 20}, {ID_LEVEL1 + 9, 90},
                     {ID_LEVEL1 + 10, 1}, {ID_LEVEL1 - 1, 1},  {0, 1}};
  for (const auto& c : cases) EXPECT_EQ(LevelForCommand(c.nCommand), c.nLevel) << c.nCommand;
}

class CModeDialogTest : public CYardTest {
protected:
  void SetUp() override {
    CYardTest::SetUp();
    // The dialogs are pushed over this title state and fall back to it when they close. Drain then
    // throws away what entering the title may have posted, so that later counts hold the dialog's
    // commands alone.
    ASSERT_TRUE(g_StateMgr.ChangeState(STATE_TITLE, 0, 0, 0));
    Drain();
  }
  void TearDown() override {
    // Runs before the base class's teardown, the reverse of the order in SetUp, so that the states
    // end while what the base built still stands.
    g_StateMgr.Term();
    CYardTest::TearDown();
  }
  // The commands waiting in the queue, taken out.
  std::vector<std::pair<int, LPARAM>> Drain() {
    std::vector<std::pair<int, LPARAM>> out;
    MSG msg;
    // Messages other than WM_COMMAND are taken out and dropped. The limit of 1000 ends the loop
    // even if PeekMessageA keeps returning one, as it does with a WM_PAINT that nobody paints,
    // since PM_REMOVE does not remove it.
    for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
      if (msg.message == WM_COMMAND) out.emplace_back(int(LOWORD(msg.wParam)), msg.lParam);
    return out;
  }
  bool DialogOpen(int nId) const { return g_StateMgr.m_pCurrent != nullptr && g_StateMgr.m_pCurrent->m_nId == nId; }
};

TEST_F(CModeDialogTest, Select_ButtonsChooseTheModeAndOnlyEscCancels) {
  struct {
    int nCommand;
    bool bConsumed;
    bool bCloses;
    int nPosted;
    LPARAM lPosted;
  } const cases[] = {
      {ID_SCENICPLAY, true, true, ID_MODECHOSEN, ID_SCENICPLAY},
      {ID_COURIERPLAY, true, true, ID_MODECHOSEN, ID_COURIERPLAY},
      {ID_CANCEL, true, true, 0, 0},
      {ID_OK, false, false, 0, 0},
      {ID_YES, false, false, 0, 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(OpenSelectDialog(true));
    ASSERT_TRUE(DialogOpen(STATE_SELECT));
    EXPECT_FALSE(OpenSelectDialog(true)) << "one dialog at a time";
    EXPECT_EQ(g_StateMgr.m_pCurrent->OnCommand(0, c.nCommand, 0), c.bConsumed) << c.nCommand;
    EXPECT_EQ(DialogOpen(STATE_SELECT), !c.bCloses) << c.nCommand;
    // Read before the next dialog opens, so that a command is counted for the case that posted it.
    auto posted = Drain();
    if (c.nPosted != 0) {
      ASSERT_EQ(posted.size(), 1u) << c.nCommand;
      EXPECT_EQ(posted[0].first, c.nPosted);
      EXPECT_EQ(posted[0].second, c.lPosted);
      EXPECT_EQ(g_nMessageBoxAnswer, c.nCommand);
    } else {
      EXPECT_TRUE(posted.empty()) << c.nCommand;
    }
    // ID_OK and ID_YES leave the dialog open. It has to be popped here, or the next round's
    // OpenSelectDialog would be refused.
    if (!c.bCloses) g_StateMgr.PopState();
  }
  // Keys: Enter, Space, Y and N are swallowed; Esc asks for the cancel.
  ASSERT_TRUE(OpenSelectDialog(true));
  for (UINT nKey : {UINT(VK_RETURN), UINT(VK_SPACE), UINT('Y'), UINT('N')}) {
    EXPECT_TRUE(g_StateMgr.m_pCurrent->OnKeyDown(nKey, 0)) << nKey;
    EXPECT_TRUE(Drain().empty()) << nKey;
  }
  // Esc just posts ID_CANCEL. The dialog is still open afterwards because the test takes the
  // command out of the queue and does not deliver it.
  EXPECT_TRUE(g_StateMgr.m_pCurrent->OnKeyDown(VK_ESCAPE, 0));
  auto posted = Drain();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].first, ID_CANCEL);
  EXPECT_TRUE(DialogOpen(STATE_SELECT));
}

TEST_F(CModeDialogTest, LoadAndLevel_AnswersAndCommands) {
  struct {
    int nCommand;
    int nMode;
  } const loads[] = {{ID_SCENICPLAY, GAME_MODE_SCENIC}, {ID_COURIERPLAY, GAME_MODE_COURIER}};
  for (const auto& c : loads) {
    ASSERT_TRUE(OpenLoadDialog(true));
    ASSERT_TRUE(DialogOpen(STATE_LOAD));
    // The chosen mode goes two ways: into g_nGameMode at once, and as the lParam of the posted
    // ID_LOADGAME.
    EXPECT_TRUE(g_StateMgr.m_pCurrent->OnCommand(0, c.nCommand, 0));
    EXPECT_TRUE(DialogOpen(STATE_TITLE));
    EXPECT_EQ(g_nGameMode, c.nMode);
    auto posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].first, ID_LOADGAME);
    EXPECT_EQ(posted[0].second, c.nMode);
  }

  ASSERT_TRUE(g_StateMgr.PushState(STATE_LEVEL, 0, 0, 0));
  EXPECT_FALSE(g_StateMgr.m_pCurrent->OnCommand(0, ID_OK, 0));
  EXPECT_TRUE(g_StateMgr.m_pCurrent->OnCommand(0, ID_LEVEL1 + 3, 0));
  EXPECT_EQ(g_nStartLevel, 30);
  EXPECT_TRUE(DialogOpen(STATE_TITLE));
  auto posted = Drain();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].first, ID_NEWGAME);
  // Puts the global back to level 1, so that the 30 chosen above does not carry over into other
  // tests.
  g_nStartLevel = 1;

  // Both keys close the dialog and post ID_BACKTOTITLE, yet OnKeyDown answers false, so a false
  // result here does not mean that nothing happened.
  for (UINT nKey : {UINT(VK_ESCAPE), UINT(VK_BACK)}) {
    ASSERT_TRUE(g_StateMgr.PushState(STATE_LEVEL, 0, 0, 0));
    EXPECT_FALSE(g_StateMgr.m_pCurrent->OnKeyDown(nKey, 0)) << "the key is left to others";
    EXPECT_TRUE(DialogOpen(STATE_TITLE));
    posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].first, ID_BACKTOTITLE);
  }
}

}  // namespace
