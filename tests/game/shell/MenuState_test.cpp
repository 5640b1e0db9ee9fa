/*
 * Opens the menu over the title once for each command id. A choice of its own closes it, is stored
 * in g_nMessageBoxAnswer and is posted on as ID_MENUCLOSED; other ids leave it open.
 */
#include "shell/MenuState.h"

#include <gtest/gtest.h>

#include "ScreenRunFixture.h"
#include "gui/KesGuiControl.h"
#include "shell/CommandIds.h"

namespace {

class CMenuRunTest : public CScreenRunTest {};

TEST_F(CMenuRunTest, FiveButtons_SaveDisabledWithoutAGame_ChoicesGoBackAsMenuClosed) {
  ASSERT_TRUE(StartAtTitle());
  struct {
    int nChoice;
    bool bTaken;
  } const cases[] = {
      {ID_RESUMEGAME, true}, {ID_SAVEGAMEBUTTON, true}, {ID_MENUOPTIONS, true}, {ID_ENDGAME, true},
      {ID_EXITTOWINDOWS, true}, {ID_MENUHELP, true}, {ID_OK, false}, {ID_EXIT, false},
  };
  for (const auto& c : cases) {
    // A refused id leaves the menu open, so each pass closes what the one before left behind.
    CloseDialogs();
    TakeCommands();
    SendMessageA(g_hMainWnd, WM_COMMAND, ID_OPENMENU, 0);
    CMenuState* pMenu = dynamic_cast<CMenuState*>(g_StateMgr.m_pCurrent);
    ASSERT_NE(pMenu, nullptr);
    ASSERT_EQ(pMenu->m_Buttons.GetCount(), 5);
    // The button is looked up by its place on the panel, and HitTest has to return it even though
    // it is disabled.
    CKesGuiControl* pSave = pMenu->m_Buttons.HitTest(pMenu->m_nPanelLeft + pMenu->m_nPanelHalfWidth + 2,
                                                     pMenu->m_nPanelTop + 156);
    ASSERT_NE(pSave, nullptr);
    EXPECT_TRUE(pSave->IsDisabled()) << "no game to save over the title";
    EXPECT_TRUE(pMenu->OnKeyDown(VK_ESCAPE, 0));
    LPARAM lKey = 0;
    EXPECT_TRUE(Posted(TakeCommands(), ID_RESUMEGAME, &lKey)) << "Escape resumes";

    // Escape only posted its command, and the queue was emptied, so the menu is still open here.
    // The id is handed in directly, which is why ID_SAVEGAMEBUTTON is taken despite its disabled
    // button.
    EXPECT_EQ(pMenu->OnCommand(0, c.nChoice, 0), c.bTaken) << c.nChoice;
    if (!c.bTaken) {
      EXPECT_EQ(CurrentId(), STATE_MENU) << c.nChoice;
      continue;
    }
    EXPECT_EQ(CurrentId(), STATE_TITLE) << c.nChoice;
    EXPECT_EQ(g_nMessageBoxAnswer, c.nChoice);
    LPARAM lChoice = 0;
    EXPECT_TRUE(Posted(TakeCommands(), ID_MENUCLOSED, &lChoice)) << c.nChoice;
    EXPECT_EQ(lChoice, (LPARAM)c.nChoice);
  }
}

}  // namespace
