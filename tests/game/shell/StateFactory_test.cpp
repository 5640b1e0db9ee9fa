/*
 * Checks the table that turns a state id into a new state object, and what the state manager does
 * when that table has nothing to offer. The fixture empties the table before each test while
 * saving its entries, so a test sees just the makers it installs itself. Tests then install a
 * plain state's maker through SetStateCreator and reach it either through NewGameState or through
 * the manager's ChangeState and PushState. The last test starts a state that has no image folder.
 */
#include "shell/StateFactory.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/GameState.h"
#include "shell/GameStateMgr.h"
#include "shell/StateNames.h"

namespace {

class CPlainState : public CState {};

// A plain function, because the table stores function pointers. Its address is also what the test
// compares when a replaced maker is handed back.
CState* NewPlainState() { return new CPlainState(); }

// Puts the factory table back as it was.
class CStateFactoryTest : public ::testing::Test {
protected:
  void SetUp() override {
    // SetStateCreator returns the maker it replaces, so one call both saves the row and empties
    // it. Ids in the range that have no row return null.
    for (int nId = STATE_FIRST_ID; nId <= STATE_LAST_ID; ++nId) m_apfnSaved[nId] = SetStateCreator(nId, nullptr);
  }
  void TearDown() override {
    // The manager lets go of its states first, while the table is still the one they were made
    // from. Then the saved makers go back.
    g_StateMgr.Term();
    for (int nId = STATE_FIRST_ID; nId <= STATE_LAST_ID; ++nId) SetStateCreator(nId, m_apfnSaved[nId]);
  }
  // Indexed directly by state id, hence one element more than the last id.
  PFNNEWGAMESTATE m_apfnSaved[STATE_LAST_ID + 1] = {};
};

// Ids in the gaps, below the first and beyond the last get the text "Unknown" rather than null, so
// callers can print the result without a check.
TEST(StateNamesTest, NamesTable) {
  struct {
    int nId;
    const char* pszName;
  } const cases[] = {
      {1, "LOGO"},      {2, "LOGO2"},       {3, "TITLE"},     {4, "PLAY"},      {5, "MESSAGEBOX"},
      {6, "MENU"},      {7, "OPTIONS"},     {8, "SCORENAME"}, {9, "SCORES"},    {10, "EMAILCAPTURE"},
      {16, "SELECT"},   {18, "LOADING"},    {19, "NOCOMM"},   {20, "LEVEL"},    {21, "GAMEPLAY"},
      {22, "CITY"},     {23, "DOWNLOAD"},   {24, "LOAD"},     {25, "PICTURE"},  {26, "CREATE"},
      {0, "Unknown"},   {11, "Unknown"},    {15, "Unknown"},  {17, "Unknown"},  {27, "Unknown"},
      {-1, "Unknown"},
  };
  for (const auto& c : cases) EXPECT_STREQ(GetStateName(c.nId), c.pszName) << c.nId;
}

TEST_F(CStateFactoryTest, Table_OnlyNamedIdsTakeAMaker) {
  for (int nId : {0, 11, 12, 13, 14, 15, 17, 27, -1, 1000}) {
    // Null here means that the id was refused. An accepted id with an empty row also returns null,
    // so the NewGameState check below it confirms that nothing was stored.
    EXPECT_EQ(SetStateCreator(nId, NewPlainState), nullptr) << nId;
    EXPECT_EQ(NewGameState(nId), nullptr) << nId << " makes no state";
  }
  for (int nId = STATE_FIRST_ID; nId <= STATE_LAST_ID; ++nId)
    EXPECT_EQ(NewGameState(nId), nullptr) << nId << ": an empty row makes no state";
  EXPECT_EQ(SetStateCreator(STATE_TITLE, NewPlainState), nullptr);
  CState* pState = NewGameState(STATE_TITLE);
  ASSERT_NE(pState, nullptr);
  // A state from NewGameState belongs to the caller.
  delete pState;
  EXPECT_EQ(SetStateCreator(STATE_TITLE, nullptr), &NewPlainState) << "the replaced maker comes back";
}

TEST_F(CStateFactoryTest, ChangeState_FailedFactoryKeepsCurrentState) {
  SetStateCreator(STATE_LOGO, NewPlainState);
  ASSERT_TRUE(g_StateMgr.Init(nullptr));
  ASSERT_TRUE(g_StateMgr.ChangeState(STATE_LOGO, 0, 0, 0));
  CState* pLogo = g_StateMgr.m_pCurrent;
  ASSERT_NE(pLogo, nullptr);
  // Three ways to fail: a named id with an empty row, an id in a gap and an id beyond the table.
  // In each case the manager must have the new state in hand before it gives up the old one, or
  // m_pCurrent would no longer be pLogo.
  for (int nId : {STATE_TITLE, 12, 99}) {
    EXPECT_FALSE(g_StateMgr.ChangeState(nId, 0, 0, 0)) << nId;
    EXPECT_EQ(g_StateMgr.m_pCurrent, pLogo) << nId;
    EXPECT_EQ(g_StateMgr.m_pCurrent->m_nId, STATE_LOGO);
  }
  EXPECT_FALSE(g_StateMgr.PushState(STATE_MENU, 0, 0, 0));
  EXPECT_EQ(g_StateMgr.m_pCurrent, pLogo);
  // A failed push must not leave the current state marked as covered.
  EXPECT_EQ(g_StateMgr.m_pCovered, nullptr);
}

TEST_F(CStateFactoryTest, GameState_WithoutArchiveStartsEmpty) {
  CGameState state;
  ASSERT_TRUE(state.Init(STATE_TITLE, 0, 0, 0));
  EXPECT_STREQ(state.GetName(), "TITLE");
  EXPECT_EQ(state.m_pFolder, nullptr);
  EXPECT_EQ(state.LoadImages(), 0);
  EXPECT_FALSE(state.LoadBackground("Title", 2, false));
  // With no images loaded there is nothing to rebuild, and that counts as success. LoadBackground,
  // by contrast, reports failure because a picture was asked for.
  EXPECT_TRUE(state.RecreateImages());
  EXPECT_TRUE(state.RestoreImages());
  state.Term();
}

}  // namespace
