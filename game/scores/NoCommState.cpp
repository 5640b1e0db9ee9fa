/*
 * Shows a message box whose picture already carries the text, with an OK button and a check box
 * that writes g_bDisableWorldRecords as soon as it is clicked. Init fills the shared message box
 * parameters and the panel before InitDialog runs, and CreateButtons adds the check box to
 * whatever the base class makes. The keys only post ID_OK, so button and keyboard end in the same
 * command, which pops the dialog and then tells the main window with ID_NOCOMMDONE.
 */
#include "scores/NoCommState.h"

#include <cstring>

#include "app/QorEngine.h"
#include "image/ImageSetMgr.h"
#include "rez/RezMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameStateMgr.h"
#include "shell/MessageBoxControls.h"
#include "shell/Settings.h"
#include "shell/WinMain.h"

CNoCommState::CNoCommState() : m_pCheckBox(nullptr) {}

bool CNoCommState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  strcpy(m_szPanelSet, MESSAGEBOX_PANEL_SET);
  m_nPanelFrame = NOCOMM_PANEL_FRAME;
  if (g_QorEngine.m_pImageSetMgr != nullptr)
    g_QorEngine.m_pImageSetMgr->LoadFrame(m_szPanelSet, m_nPanelFrame, &g_RezMgr, MESSAGEBOX_PANEL_FOLDER);
  g_MessageBoxParams.nButton1 = MessageBoxButtonIndex(ID_OK);
  g_MessageBoxParams.nButton2 = g_MessageBoxParams.nButton3 = g_MessageBoxParams.nButton4 = 0;
  // The panel carries its own words.
  g_MessageBoxParams.bHeaderIsImage = 0;
  g_MessageBoxParams.szHeader[0] = g_MessageBoxParams.szBody[0] = '\0';
  InitDialog(nId, dwParam1, dwParam2, dwFlags);
  // Both commands are ID_OK: this dialog has no way to refuse, and closing it does not undo the
  // check box.
  m_nDefaultCommand = m_nCancelCommand = ID_OK;
  return true;
}

bool CNoCommState::CreateButtons() {
  CMessageBoxState::CreateButtons();
  m_pCheckBox = nullptr;
  CDialogSpriteToggle* pBox = new CDialogSpriteToggle();
  if (pBox->InitWithSetName(2, m_nPanelLeft + 81, m_nPanelTop + 232, ID_DLGCHECK_OFF, ID_DLGCHECK_ON, &g_QorEngine,
                            "GAME_CHECKBOXES", 0, KESGUI_HOVERABLE) &&
      m_Buttons.Add(pBox, true)) {
    pBox->m_nRight += 200;  // over the printed label
    pBox->SetState(g_bDisableWorldRecords ? 1 : 0);
    m_pCheckBox = pBox;
  } else {
    // A box the button list did not take has no owner, so it is freed here and m_pCheckBox stays
    // null.
    delete pBox;
  }
  return true;
}

bool CNoCommState::OnCommand(int nNotify, int nId, LPARAM lParam) {
  switch (nId) {
    case ID_OK: {
      g_nMessageBoxAnswer = ID_OK;
      Update();
      CGameState* pCovered = dynamic_cast<CGameState*>(g_StateMgr.m_pCovered);
      if (pCovered != nullptr) pCovered->Redraw(true);
      // Popping deletes this state.
      g_StateMgr.PopState();
      PostMessageA(g_hMainWnd, WM_COMMAND, ID_NOCOMMDONE, ID_OK);
      return true;
    }
    case ID_DLGCHECK_OFF:
      g_bDisableWorldRecords = 0;
      return true;
    case ID_DLGCHECK_ON:
      g_bDisableWorldRecords = 1;
      return true;
    default:
      return false;
  }
}

bool CNoCommState::OnKeyDown(UINT nVirtKey, LPARAM lKeyData) {
  // The command is posted, not called, so the state is deleted only after this handler has
  // returned.
  if (nVirtKey == VK_RETURN || nVirtKey == VK_SPACE || nVirtKey == VK_ESCAPE)
    PostMessageA(g_hMainWnd, WM_COMMAND, ID_OK, 0);
  return true;
}

CState* NewNoCommState() { return new CNoCommState(); }
