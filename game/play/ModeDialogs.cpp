/*
 * Runs the three dialogs that stand between the title and a game: mode choice, saved game choice
 * and start level. Each is pushed as a state, names its panel in Init, lays itself out in Show and
 * fills its button container in CreateButtons. A pressed button comes back through OnCommand,
 * which stores the choice in a global, pops the dialog and posts a follow-up command to the main
 * window. The pop deletes the dialog, so the handlers work on globals and locals from there on.
 * The message box parameters are shared by the dialogs and must be set before a state starts.
 */
#include "play/ModeDialogs.h"

#include <cstdio>
#include <cstring>

#include "app/QorEngine.h"
#include "gui/KesGuiControl.h"
#include "image/ImageSetMgr.h"
#include "play/GameRecord.h"
#include "rez/RezMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameSounds.h"
#include "shell/GameStateMgr.h"
#include "shell/MessageBoxControls.h"
#include "shell/StateNames.h"
#include "shell/WinMain.h"

namespace {

// Indexed by a button's command minus ID_LEVEL1, both when the buttons are made and when one is
// pressed, so picture and start level cannot drift apart.
const int kLevels[LEVEL_BUTTON_COUNT] = {1, 10, 20, 30, 40, 50, 60, 70, 80, 90};

// Posting only queues the command and returns, so it is handled after the current handler has
// unwound and not from inside a dialog that is closing.
void Post(int nId, LPARAM lParam) { PostMessageA(g_hMainWnd, WM_COMMAND, (WPARAM)nId, lParam); }

// A covered state means a dialog already lies over a screen, and a second one is refused. The dim
// flag is written after that test, so a refused call leaves the open dialog's setting alone.
bool OpenDialog(int nStateId, bool bDim) {
  if (g_StateMgr.m_pCovered != nullptr) return false;
  g_MessageBoxParams.bDim = bDim ? 1 : 0;
  return g_StateMgr.PushState(nStateId, 0, 0, 0);
}

// Has to run before the pop, while m_pCovered still points at the screen under the dialog. With
// nothing covered, or a state that is not a CGameState, the cast gives null and nothing is drawn.
void RedrawBelow() {
  if (CGameState* pBelow = dynamic_cast<CGameState*>(g_StateMgr.m_pCovered)) pBelow->Redraw(true);
}

// Stores which picture the dialog draws and loads that one frame. Without an image set manager
// only the names are stored.
void LoadPanel(CMessageBoxState* pDialog, const char* pszSet, int nFrame) {
  strcpy(pDialog->m_szPanelSet, pszSet);
  pDialog->m_nPanelFrame = nFrame;
  if (g_QorEngine.m_pImageSetMgr != nullptr)
    g_QorEngine.m_pImageSetMgr->LoadFrame(pszSet, nFrame, &g_RezMgr, MESSAGEBOX_PANEL_FOLDER);
}

// The y is used as it stands, while x is worked out from the panel by MakeButtons.
struct DialogButton {
  const char* pszSet;
  DWORD dwCommand;
  int nY;
};

// Add is tried last, so a button that failed to load never gets into the container and can be
// deleted here. After a successful Add it is left to the container.
bool AddButton(CKesGuiContainer* pButtons, int nId, int x, int y, DWORD dwCommand, const char* pszSet) {
  CDialogSpritePushButton* pButton = new CDialogSpritePushButton();
  if (!pButton->InitWithSetName(nId, x, y, dwCommand, &g_QorEngine, pszSet, 0, KESGUI_HOVERABLE) ||
      !pButton->m_pImageSet || !pButtons->Add(pButton, true)) {
    delete pButton;
    return false;
  }
  return true;
}

// Old buttons are removed first, so a repeated call does not double them. A button that cannot be
// made is skipped and the rest still appear. With a panel at 200 and a half width of 150, each
// button gets x = 351.
bool MakeButtons(CMessageBoxState* pDialog, const DialogButton* pButtons, int nCount) {
  if (g_MessageBoxParams.nButton1 < 1) return false;
  pDialog->m_Buttons.RemoveAll();
  pDialog->m_Buttons.Init(g_hMainWnd, nullptr);
  const int x = pDialog->m_nPanelLeft + pDialog->m_nPanelHalfWidth + 1;
  for (int i = 0; i < nCount; ++i)
    AddButton(&pDialog->m_Buttons, i + 1, x, pButtons[i].nY, pButtons[i].dwCommand, pButtons[i].pszSet);
  pDialog->m_bButtonsMade = true;
  return true;
}

}  // namespace

// ID_LEVEL1 + 3 gives 30.
int LevelForCommand(int nCommand) {
  if (nCommand < ID_LEVEL1 || nCommand >= ID_LEVEL1 + LEVEL_BUTTON_COUNT) return 1;
  return kLevels[nCommand - ID_LEVEL1];
}

bool OpenSelectDialog(bool bDim) { return OpenDialog(STATE_SELECT, bDim); }
bool OpenLoadDialog(bool bDim) { return OpenDialog(STATE_LOAD, bDim); }

// SELECT

bool CSelectState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  LoadPanel(this, MESSAGEBOX_PANEL_SET, SELECT_PANEL_FRAME);
  InitDialog(nId, dwParam1, dwParam2, dwFlags);
  return true;
}

void CSelectState::Term() { TermDialog(); }

bool CSelectState::Show(bool bRedraw) {
  // A failed layout ends here, so ShowDialog does not run on a dialog that has no place yet.
  if (!Layout(bRedraw)) return false;
  return ShowDialog();
}

bool CSelectState::CreateButtons() {
  const DialogButton aButtons[] = {{"GAME_BUTTONS_SCENICPLAY", ID_SCENICPLAY, 274},
                                   {"GAME_BUTTONS_COURIERPLAY", ID_COURIERPLAY, 446}};
  return MakeButtons(this, aButtons, 2);
}

bool CSelectState::OnCommand(int nNotify, int nId, LPARAM lParam) {
  (void)nNotify;
  (void)lParam;
  // Cancel only uncovers the screen below; no answer is stored and nothing is posted.
  if (nId == ID_CANCEL) {
    RedrawBelow();
    g_StateMgr.PopState();
    return true;
  }
  if (nId != ID_SCENICPLAY && nId != ID_COURIERPLAY) return false;
  g_nMessageBoxAnswer = nId;
  Update();
  PlayGameSound(nId == ID_SCENICPLAY ? "GAME_SCENICMODESELECTED" : "GAME_COURIERMODESELECTED");
  RedrawBelow();
  // Taken before the pop, so the posted value does not depend on what closing the dialog does to
  // the global. It is the button's command id, not a GAME_MODE value as in LOAD.
  const int nAnswer = g_nMessageBoxAnswer;
  // This dialog is deleted by the pop: nothing of it is used after.
  g_StateMgr.PopState();
  Post(ID_MODECHOSEN, nAnswer);
  return true;
}

// Esc goes through the queue as ID_CANCEL and so takes the same way out as a cancel command. Every
// key is reported as handled, which keeps it from passing on.
bool CSelectState::OnKeyDown(UINT nVirtKey, LPARAM lKeyData) {
  (void)lKeyData;
  if (nVirtKey == VK_ESCAPE) Post(ID_CANCEL, g_MessageBoxParams.nReply);
  return true;
}

// LOAD

bool CLoadState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  LoadPanel(this, MESSAGEBOX_PANEL_SET, LOAD_PANEL_FRAME);
  InitDialog(nId, dwParam1, dwParam2, dwFlags);
  return true;
}

void CLoadState::Term() { TermDialog(); }

bool CLoadState::Show(bool bRedraw) {
  if (!Layout(bRedraw)) return false;
  return ShowDialog();
}

bool CLoadState::CreateButtons() {
  const DialogButton aButtons[] = {{"LOAD_BUTTONS_SCENIC", ID_SCENICPLAY, 306},
                                   {"LOAD_BUTTONS_COURIER", ID_COURIERPLAY, 371}};
  return MakeButtons(this, aButtons, 2);
}

bool CLoadState::OnCommand(int nNotify, int nId, LPARAM lParam) {
  (void)nNotify;
  (void)lParam;
  if (nId == ID_CANCEL) {
    RedrawBelow();
    g_StateMgr.PopState();
    return true;
  }
  if (nId != ID_SCENICPLAY && nId != ID_COURIERPLAY) return false;
  g_nMessageBoxAnswer = nId;
  Update();
  // Set before the post, so the mode is in place when ID_LOADGAME is handled.
  g_nGameMode = nId == ID_SCENICPLAY ? GAME_MODE_SCENIC : GAME_MODE_COURIER;
  RedrawBelow();
  g_StateMgr.PopState();
  Post(ID_LOADGAME, g_nGameMode);
  return true;
}

// LEVEL

bool CLevelState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  strcpy(m_szPanelSet, LEVEL_PANEL_SET);
  m_nPanelFrame = LEVEL_PANEL_FRAME;
  // These texts are shared by the dialogs; without the clearing, the words of an earlier message
  // could show up on this panel.
  g_MessageBoxParams.szHeader[0] = '\0';
  g_MessageBoxParams.szBody[0] = '\0';
  InitDialog(nId, dwParam1, dwParam2, dwFlags);
  return true;
}

void CLevelState::Term() { TermDialog(); }

bool CLevelState::Show(bool bRedraw) {
  if (!Layout(bRedraw)) return false;
  return ShowDialog();
}

bool CLevelState::CreateButtons() {
  if (g_MessageBoxParams.nButton1 < 1) return false;
  m_Buttons.RemoveAll();
  m_Buttons.Init(g_hMainWnd, nullptr);
  for (int i = 0; i < LEVEL_BUTTON_COUNT; ++i) {
    char szSet[32];
    snprintf(szSet, sizeof(szSet), "LEVEL_BUTTONS_%i", kLevels[i]);
    // Two rows of five, 60 pixels apart. Button 7 (level 70) is in column 2 of row 1, at left +
    // 206 and top + 246.
    const int x = m_nPanelLeft + 86 + (i % 5) * 60;
    const int y = m_nPanelTop + 186 + (i / 5) * 60;
    CDialogSpritePushButton* pButton = new CDialogSpritePushButton();
    if (!pButton->InitWithSetName(ID_LEVEL1 + i, x, y, ID_LEVEL1 + i, &g_QorEngine, szSet, 0, KESGUI_HOVERABLE) ||
        !m_Buttons.Add(pButton, true)) {
      delete pButton;
      continue;
    }
    // With a highest level of 25 the buttons 1, 10 and 20 stay usable and 30 upward are disabled.
    // The first button is exempt, so there is a level to start from even when the record is 0.
    if (i > 0 && kLevels[i] > g_GameMgr.m_nMaxLevel) pButton->m_dwFlags |= KESGUI_DISABLED | KESGUI_DIRTY;
  }
  m_bButtonsMade = true;
  return true;
}

// Only the ten level commands are taken; ID_CANCEL is not among them. After the pop only the
// argument and globals are used, and the start level is stored before ID_NEWGAME is posted.
bool CLevelState::OnCommand(int nNotify, int nId, LPARAM lParam) {
  (void)nNotify;
  (void)lParam;
  if (nId < ID_LEVEL1 || nId >= ID_LEVEL1 + LEVEL_BUTTON_COUNT) return false;
  Update();
  g_StateMgr.PopState();
  g_nStartLevel = LevelForCommand(nId);
  Post(ID_NEWGAME, 0);
  return true;
}

// Esc and Backspace both lead back to the title. The result is false even for these two keys, and
// no member is touched after the pop.
bool CLevelState::OnKeyDown(UINT nVirtKey, LPARAM lKeyData) {
  (void)lKeyData;
  if (nVirtKey == VK_ESCAPE || nVirtKey == VK_BACK) {
    g_StateMgr.PopState();
    Post(ID_BACKTOTITLE, 0);
  }
  return false;
}

CState* NewSelectState() { return new CSelectState(); }
CState* NewLoadState() { return new CLoadState(); }
CState* NewLevelState() { return new CLevelState(); }
