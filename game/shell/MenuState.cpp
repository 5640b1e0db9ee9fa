/*
 * Runs the pause menu as a message box with its own panel and a fixed table of buttons. Init
 * chooses the panel frame and the default and cancel commands around InitDialog, and Show lays the
 * panel out before showing it. CreateButtons places the buttons from the panel's position, which
 * must be set by then. OnCommand stores the choice, pops the menu and posts the choice on as
 * ID_MENUCLOSED.
 */
#include "shell/MenuState.h"

#include <cstring>

#include "app/QorEngine.h"
#include "image/ImageSetMgr.h"
#include "rez/RezMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameStateMgr.h"
#include "shell/MessageBoxControls.h"
#include "shell/StateNames.h"
#include "shell/WinMain.h"

namespace {

struct MenuButton {
  const char* pszSet;
  DWORD dwCommand;
  int nControlId;
  int nY;  // below the panel's top
};

// Control ids repeat between rows, so a button is told apart by its command. Rows lie 40 pixels
// apart.
const MenuButton kMenuButtons[] = {
    {"GAME_BUTTONS_RESUMEGAME", ID_RESUMEGAME, 1, 116},
    {"GAME_BUTTONS_SAVEGAME", ID_SAVEGAMEBUTTON, 1, 156},
    {"GAME_BUTTONS_OPTIONS", ID_MENUOPTIONS, 2, 196},
    {"GAME_BUTTONS_ENDGAME", ID_ENDGAME, 2, 236},
    {"GAME_BUTTONS_EXITTOWINDOWS", ID_EXITTOWINDOWS, 2, 276},
};

// The menu opens over the play screen; without one alive there is no game to save.
bool PlayStateAlive() { return g_StateMgr.m_pCovered != nullptr && g_StateMgr.m_pCovered->m_nId == STATE_PLAY; }

}  // namespace

bool CMenuState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  strcpy(m_szPanelSet, MESSAGEBOX_PANEL_SET);
  m_nPanelFrame = MENU_PANEL_FRAME;
  if (g_QorEngine.m_pImageSetMgr != nullptr)
    g_QorEngine.m_pImageSetMgr->LoadFrame(m_szPanelSet, m_nPanelFrame, &g_RezMgr, MESSAGEBOX_PANEL_FOLDER);
  m_nDefaultCommand = ID_RESUMEGAME;
  m_nCancelCommand = ID_RESUMEGAME;
  InitDialog(nId, dwParam1, dwParam2, dwFlags);
  // Set again so that Resume stays the default and cancel answer whatever InitDialog leaves in
  // these fields.
  m_nDefaultCommand = ID_RESUMEGAME;
  m_nCancelCommand = ID_RESUMEGAME;
  return true;
}

void CMenuState::Term() { TermDialog(); }

void CMenuState::Reset() { CGameState::Reset(); }

bool CMenuState::Show(bool bRedraw) {
  if (!Layout(bRedraw)) return false;
  return ShowDialog();
}

bool CMenuState::CreateButtons() {
  if (g_MessageBoxParams.nButton1 < 1) return false;
  m_Buttons.RemoveAll();
  m_Buttons.Init(g_hMainWnd, nullptr);
  const int x = m_nPanelLeft + m_nPanelHalfWidth + 2;
  for (const MenuButton& b : kMenuButtons) {
    CDialogSpritePushButton* pButton = new CDialogSpritePushButton();
    // Until Add succeeds the button belongs to this loop, which deletes it on failure. The other
    // rows keep their places, since y comes from the table.
    if (!pButton->InitWithSetName(b.nControlId, x, m_nPanelTop + b.nY, b.dwCommand, &g_QorEngine, b.pszSet, 0,
                                  KESGUI_HOVERABLE) ||
        !m_Buttons.Add(pButton, true)) {
      delete pButton;
      continue;
    }
    if (b.dwCommand == ID_SAVEGAMEBUTTON && !PlayStateAlive()) pButton->m_dwFlags |= KESGUI_DISABLED | KESGUI_DIRTY;
  }
  m_bButtonsMade = true;
  return true;
}

bool CMenuState::OnCommand(int nNotify, int nId, LPARAM lParam) {
  // A range test: a new command numbered between ID_ENDGAME and ID_RESUMEGAME would also close the
  // menu.
  if (!((nId >= ID_ENDGAME && nId <= ID_RESUMEGAME) || nId == ID_SAVEGAMEBUTTON)) return false;
  g_nMessageBoxAnswer = nId;
  Update();
  if (nId == ID_RESUMEGAME) {
    CGameState* pCovered = dynamic_cast<CGameState*>(g_StateMgr.m_pCovered);
    if (pCovered != nullptr) pCovered->Redraw(true);
  } else {
    // Another dialog or screen follows at once and fades in from this one.
    SkipDialogFade();
  }
  // Popped before posting, so the menu is already off the stack when ID_MENUCLOSED is handled.
  g_StateMgr.PopState();
  PostMessageA(g_hMainWnd, WM_COMMAND, ID_MENUCLOSED, (LPARAM)g_nMessageBoxAnswer);
  return true;
}

CState* NewMenuState() { return new CMenuState(); }
