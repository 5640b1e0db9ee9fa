// The choice of the next city over the play screen: two different cities offered and counted,
// the chosen one pending, Esc or Cancel taking the first.
#include "play/CityDialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "YardTestSupport.h"
#include "gui/KesGuiControl.h"
#include "play/PlayState.h"
#include "shell/CommandIds.h"
#include "shell/GameStateMgr.h"
#include "shell/Settings.h"

namespace {

using yardtest::CYardTest;

// Runs the dialog over a real play state, so a test can read what the choice leaves in m_pPlay.
// Commands travel through the thread's message queue, which Drain reads. The globals changed in
// SetUp outlive a test, so the hint flag goes back to 0 in TearDown.
class CCityDialogTest : public CYardTest {
protected:
  void SetUp() override {
    CYardTest::SetUp();
    g_bNeverDoGameHints = 1;
    g_nGameMode = GAME_MODE_SCENIC;
    g_nStartLevel = 1;
    ASSERT_TRUE(g_StateMgr.ChangeState(STATE_PLAY, 0, 0, 0));
    m_pPlay = dynamic_cast<CPlayState*>(g_StateMgr.m_pCurrent);
    ASSERT_NE(m_pPlay, nullptr);
    // Empties the queue of whatever the state change posted; the test later expects exactly one
    // command there.
    Drain();
  }
  void TearDown() override {
    g_StateMgr.Term();
    g_bNeverDoGameHints = 0;
    CYardTest::TearDown();
  }
  // Takes messages of any kind off the queue but keeps just the WM_COMMAND ones, as the id from
  // the low word of wParam paired with lParam. The limit of 1000 ends the loop even when a message
  // such as WM_PAINT stays pending after PM_REMOVE.
  std::vector<std::pair<int, LPARAM>> Drain() {
    std::vector<std::pair<int, LPARAM>> out;
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
      if (msg.message == WM_COMMAND) out.emplace_back(int(LOWORD(msg.wParam)), msg.lParam);
    return out;
  }
  CCityState* Open() {
    if (!g_StateMgr.PushState(STATE_CITY, 0, 0, 0)) return nullptr;
    return dynamic_cast<CCityState*>(g_StateMgr.m_pCurrent);
  }
  CPlayState* m_pPlay = nullptr;
};

TEST_F(CCityDialogTest, OffersTwoCitiesAndTheChoiceBecomesPending) {
  // Cancel answers with ID_CITY1, not ID_CANCEL, so whoever reads the answer has two values to
  // handle.
  struct {
    int nCommand;
    int nChosen;  // index of the offered city
    LPARAM lAnswer;
  } const cases[] = {{ID_CITY1, 0, ID_CITY1}, {ID_CITY2, 1, ID_CITY2}, {ID_CANCEL, 0, ID_CITY1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nCommand);
    // Counts must be copied before the dialog opens, because offering a city already adds 1.
    // Choosing adds another, so a chosen city used 3 times before ends at 5.
    int anBefore[CITY_COUNT + 1];
    for (int i = 0; i <= CITY_COUNT; ++i) anBefore[i] = g_CityPicker.GetUsage(i);
    CCityState* pDialog = Open();
    ASSERT_NE(pDialog, nullptr);
    const int nFirst = pDialog->m_anCities[0], nSecond = pDialog->m_anCities[1];
    ASSERT_GE(nFirst, 1);
    ASSERT_LE(nSecond, CITY_COUNT);
    EXPECT_NE(nFirst, nSecond);
    EXPECT_EQ(g_CityPicker.GetUsage(nFirst), anBefore[nFirst] + 1);
    EXPECT_EQ(g_CityPicker.GetUsage(nSecond), anBefore[nSecond] + 1);
    // 50 pixels above the centre; the buttons under the title at panel y 140 and 185.
    EXPECT_EQ(pDialog->m_nPanelTop, 300 - pDialog->m_nPanelHalfHeight - 50);
    pDialog->Show(false);
    ASSERT_EQ(pDialog->m_Buttons.GetCount(), 2);
    auto* pButton1 = dynamic_cast<CKesGuiPushButton*>(pDialog->m_Buttons.FindById(1));
    auto* pButton2 = dynamic_cast<CKesGuiPushButton*>(pDialog->m_Buttons.FindById(2));
    ASSERT_TRUE(pButton1 && pButton2);
    EXPECT_EQ(pButton1->m_nTop, pDialog->m_nPanelTop + 140 - 20) << "40 pixels high, centred there";
    EXPECT_EQ(pButton2->m_nTop, pDialog->m_nPanelTop + 185 - 20);
    EXPECT_EQ(pButton1->m_dwCommand, DWORD(ID_CITY1));
    EXPECT_EQ(pButton2->m_dwCommand, DWORD(ID_CITY2));
    // A refused command must also leave the dialog open, since the next call still uses pDialog.
    EXPECT_FALSE(pDialog->OnCommand(0, ID_OK, 0)) << "not its command";

    EXPECT_TRUE(pDialog->OnCommand(0, c.nCommand, 0));
    const int nChosen = c.nChosen == 0 ? nFirst : nSecond;
    EXPECT_EQ(g_StateMgr.m_pCurrent, m_pPlay) << "the dialog closed";
    EXPECT_EQ(m_pPlay->m_nPendingCity, nChosen);
    EXPECT_EQ(g_CityPicker.GetUsage(nChosen), anBefore[nChosen] + 2);
    EXPECT_EQ(g_nMessageBoxAnswer, int(c.lAnswer));
    auto posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].first, ID_CITYCHOSEN);
    EXPECT_EQ(posted[0].second, c.lAnswer);
    // The play screen starts the next level half a second later.
    m_pPlay->m_nScheduledPhase = 0;
    // Drain took the posted message away, so it is handed over by hand. The phase was zeroed
    // first, so PHASE_LEVELSTART can only come from this call.
    EXPECT_TRUE(m_pPlay->OnCommand(0, ID_CITYCHOSEN, c.lAnswer));
    EXPECT_EQ(m_pPlay->m_nScheduledPhase, PHASE_LEVELSTART);
    // Cleared so that the next case cannot pass on this one's city.
    m_pPlay->m_nPendingCity = 0;
  }
}

}  // namespace
