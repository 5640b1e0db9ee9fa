/*
 * Runs the picture options dialog. Init takes a pending copy of the show-my-pictures setting and
 * prepares the panel and its two standard buttons, CreateButtons adds the dialog's own controls,
 * and Update redraws them along with the count of custom pictures. OnCommand changes the pending
 * copy, adds a file at once through the file dialog, or ends the dialog through Close. Close pops
 * the state and posts a command with the answer to the main window, which carries on from there.
 */
#include "pictures/PictureState.h"

#include <cstdio>
#include <cstring>

#include "app/QorEngine.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "pictures/PictureDatabase.h"
#include "pictures/PictureFileDialog.h"
#include "pictures/PictureFit.h"
#include "rez/RezMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameSounds.h"
#include "shell/GameStateMgr.h"
#include "shell/MessageBoxControls.h"
#include "shell/WinMain.h"

namespace {

const char kCountSet[] = "GAME_NUMBERS_PICTURESDOWNLOADED";
constexpr int kCountEraseFrame = 21;
constexpr int kCountEraseX = 329;
constexpr int kCountX = 302;
constexpr int kCountY = 103;
constexpr int kCountDigitStep = 8;

// The cast gives null both when nothing is covered and when the covered state is not a CGameState;
// either way there is nothing to redraw.
void RedrawCovered() {
  CGameState* pCovered = dynamic_cast<CGameState*>(g_StateMgr.m_pCovered);
  if (pCovered != nullptr) pCovered->Redraw(true);
}

}  // namespace

CPictureState::CPictureState() : m_pShowCustom(nullptr), m_bShowCustom(1), m_nDrawnCount(-1), m_bClosing(false) {}

bool CPictureState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  m_bClosing = false;
  m_bShowCustom = g_bShowCustom ? 1 : 0;
  // No real count equals -1, so the first Update draws the number.
  m_nDrawnCount = -1;
  m_pShowCustom = nullptr;
  strcpy(m_szPanelSet, MESSAGEBOX_PANEL_SET);
  m_nPanelFrame = PICTURE_PANEL_FRAME;
  if (g_QorEngine.m_pImageSetMgr != nullptr)
    g_QorEngine.m_pImageSetMgr->LoadFrame(m_szPanelSet, m_nPanelFrame, &g_RezMgr, MESSAGEBOX_PANEL_FOLDER);
  g_MessageBoxParams.nButton1 = MessageBoxButtonIndex(ID_OK);
  g_MessageBoxParams.nButton2 = MessageBoxButtonIndex(ID_CANCEL);
  // The parameters are global, so the spare slots are set as well; otherwise an earlier box's
  // buttons could remain in them.
  g_MessageBoxParams.nButton3 = 0;
  g_MessageBoxParams.nButton4 = 0;
  InitDialog(nId, dwParam1, dwParam2, dwFlags);
  // Set after InitDialog, so these commands stand whatever it put there.
  m_nDefaultCommand = ID_OK;
  m_nCancelCommand = ID_CANCEL;
  return true;
}

bool CPictureState::Show(bool bRedraw) {
  if (!Layout(bRedraw)) return false;
  return ShowDialog();
}

bool CPictureState::CreateButtons() {
  CMessageBoxState::CreateButtons();
  const int L = m_nPanelLeft, T = m_nPanelTop;
  struct {
    const char* pszSet;
    int nY;
    DWORD dwCommand;
  } const buttons[] = {{"GAME_BUTTONS_ADDCUSTOMPICTURE", 141, ID_ADDPICTURE},
                       {"GAME_BUTTONS_CLEARCUSTOMPICTURES", 186, ID_CLEARPICTURES}};
  for (const auto& b : buttons) {
    CDialogSpritePushButton* pButton = new CDialogSpritePushButton();
    // The test stops at the first failure, so a button that fails to initialise is not offered to
    // the list. One that did not get in is still owned here and is deleted.
    if (!pButton->InitWithSetName(99, L + m_nPanelHalfWidth + 1, T + b.nY, b.dwCommand, &g_QorEngine, b.pszSet, 0,
                                  KESGUI_HOVERABLE) ||
        !m_Buttons.Add(pButton, true))
      delete pButton;
  }
  CDialogSpriteToggle* pBox = new CDialogSpriteToggle();
  if (pBox->InitWithSetName(2, L + 114, T + 225, ID_SHOWCUSTOM_OFF, ID_SHOWCUSTOM_ON, &g_QorEngine, "GAME_CHECKBOXES",
                            0, KESGUI_HOVERABLE) &&
      m_Buttons.Add(pBox, true)) {
    pBox->m_nRight += 100;  // over the printed label
    // Kept so that Redraw can set the box again; it is null when the box could not be made.
    m_pShowCustom = pBox;
    m_pShowCustom->SetState(m_bShowCustom ? 1 : 0);
  } else {
    delete pBox;
    m_pShowCustom = nullptr;
  }
  return true;
}

void CPictureState::DrawCount(int nCount) {
  CImageSet* pSet = g_QorEngine.m_pImageSetMgr != nullptr ? g_QorEngine.m_pImageSetMgr->FindSet(kCountSet) : nullptr;
  if (pSet == nullptr) return;
  const int L = m_nPanelLeft, T = m_nPanelTop;
  // The erase frame goes down first to cover the old digits, which would otherwise show through a
  // new number.
  m_Draw.DrawFrameCentered(L + kCountEraseX, T + kCountY, pSet, kCountEraseFrame);
  char szDigits[16];
  snprintf(szDigits, sizeof(szDigits), "%i", nCount);
  // Digits run to the right from kCountX in steps of 8: for 125 they are centred at 302, 310 and
  // 318 from the panel's left edge. The digit itself is the frame number.
  for (int i = 0; szDigits[i] != '\0' && i < 8; ++i)
    if (szDigits[i] >= '0' && szDigits[i] <= '9')
      m_Draw.DrawFrameCentered(L + kCountX + i * kCountDigitStep, T + kCountY, pSet, szDigits[i] - '0');
}

bool CPictureState::Update() {
  m_Buttons.Update();
  m_Buttons.Draw(false);
  // Asking on each update lets a picture added meanwhile show up without any notice to this
  // dialog.
  int nCount = g_PictureDb.CountCustomPictures();
  if (nCount != m_nDrawnCount) {
    DrawCount(nCount);
    m_nDrawnCount = nCount;
  }
  m_Draw.Present(true);
  return true;
}

bool CPictureState::Redraw(bool bFlip) {
  // The pending choice is taken from the global setting again, and the box is made to match it.
  m_bShowCustom = g_bShowCustom ? 1 : 0;
  if (m_pShowCustom != nullptr) m_pShowCustom->SetState(m_bShowCustom);
  m_nDrawnCount = -1;  // the panel drawn again covers the count
  return CMessageBoxState::Redraw(bFlip);
}

void CPictureState::Close(int nAnswer, int nCommand, bool bDrawButtons, bool bSkipFade) {
  g_nMessageBoxAnswer = nAnswer;
  m_bClosing = true;
  // Brings the dialog's picture up to date before it goes away.
  Update();
  if (bDrawButtons && g_pDialogLayer != nullptr) {
    m_Draw.SetTarget(g_pDialogLayer);
    m_Buttons.Draw(true);
  }
  RedrawCovered();
  if (bSkipFade) SkipDialogFade();
  // After this call only parameters and globals are used, so nothing here depends on the state
  // still existing.
  g_StateMgr.PopState();
  // Posted, not sent, so the main window handles it after this method has returned.
  PostMessageA(g_hMainWnd, WM_COMMAND, nCommand, (LPARAM)nAnswer);
}

bool CPictureState::OnCommand(int nNotify, int nId, LPARAM lParam) {
  switch (nId) {
    case ID_SHOWCUSTOM_ON: m_bShowCustom = 1; return true;
    case ID_SHOWCUSTOM_OFF: m_bShowCustom = 0; return true;
    case ID_ADDPICTURE:
      // Draws the current button states first, because the file dialog blocks until the player is
      // done.
      Update();
      if (PictureFileDialog()) {
        if (AddCustomPictureFile(g_szPickedPictureFile)) {
          PlayGameSound("GAME_SINGLEPIECEAWARDED");
        } else {
          // Closes as Cancel does, then the manager says why.
          SendMessageA(g_hMainWnd, WM_COMMAND, ID_CANCEL, 0);
          // Posted behind the ID_OPTIONSCLOSED that Close posts, so the main window sees the
          // closing first.
          PostMessageA(g_hMainWnd, WM_COMMAND, ID_CANTADDPICTURE, 0);
        }
      }
      return true;
    case ID_OK:
      // The pending choice reaches the global setting here; Cancel and the clear button leave that
      // setting as it was.
      g_bShowCustom = m_bShowCustom;
      Close(ID_OK, ID_PICTURESCLOSED, true, false);
      return true;
    case ID_CANCEL:
      Close(ID_CANCEL, ID_OPTIONSCLOSED, true, false);
      return true;
    case ID_CLEARPICTURES:
      // Nothing is removed here: the answer tells the receiver of ID_PICTURESCLOSED what was
      // asked.
      Close(ID_CLEARPICTURES, ID_PICTURESCLOSED, false, true);
      return true;
    default:
      return false;
  }
}

CState* NewPictureState() { return new CPictureState(); }
