/*
 * Runs the dialog that shows one tip page over the play screen and moves the reader on when it
 * closes or turns. Init settles the page by the rules, loads its panel and hands over to the
 * message box base; LayoutPage places the panel and records the geometry CreateButtons needs.
 * Buttons and keys come back as commands to OnCommand, which either closes the dialog or turns the
 * page in place. Page progress and the hints switch are globals, so they outlast the dialog
 * object.
 */
#include "shell/GamePlayTipsState.h"

#include <cstdio>

#include "app/QorEngine.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "rez/RezMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameSounds.h"
#include "shell/GameStateMgr.h"
#include "shell/MessageBoxControls.h"
#include "shell/OptionsState.h"
#include "shell/StateNames.h"
#include "shell/TitleState.h"
#include "shell/WinMain.h"

// The tip pages shown so far live with the game record (play/GameRecord.h).

namespace {

const int kScenic = 1, kCourier = 2;

struct TipButton {
  int nControlId;
  DWORD dwCommand;
  const char* pszSet;
};
const TipButton kResume = {1001, ID_OK, "GAME_BUTTONS_TIPSRESUME"};
const TipButton kNext = {1008, ID_TIPSNEXT, "GAME_BUTTONS_TIPSNEXT"};
const TipButton kHintsOff = {1007, ID_TIPSDISABLE, "GAME_BUTTONS_TIPSDISABLE"};

void NextPage() {
  ++g_nTipPage;
  if (g_nTipPage > g_nFurthestTipPage) g_nFurthestTipPage = g_nTipPage;
}

CDirSurf* ThirdSurface() {
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  return pDisplay != nullptr && pDisplay->GetThirdBuffer() != nullptr ? pDisplay->GetThirdBuffer()->GetSurface()
                                                                       : nullptr;
}

}  // namespace

bool ApplyTipPageRules(int* pnPage, int* pnFurthest, int nGameMode) {
  bool bNext = true;
  // In Scenic, page 2 becomes 3 before the other tests, so with a furthest page of 1 the result is
  // page 3, furthest 3 and true.
  if (*pnPage == TIPS_TIMER_PAGE && nGameMode == kScenic) *pnPage = TIPS_TIMER_PAGE + 1;
  if (*pnPage == TIPS_LAST_PAGE) bNext = false;
  if (*pnPage > *pnFurthest) *pnFurthest = *pnPage;
  return bNext;
}

const char* TipPageSet(int nPage, int nGameMode, int* pnFrame) {
  if (nPage == TIPS_MODE_PAGE) {
    *pnFrame = 1;
    // The set is named after the mode being recommended, not the one being played. Its picture is
    // frame 1, whereas the common set uses the page number as the frame. TipPageFolder has to
    // branch the same way, since LoadPanel combines both answers.
    return nGameMode == kCourier ? "GAME_TIPS_SCENIC" : "GAME_TIPS_COURIER";
  }
  *pnFrame = nPage;
  return "GAME_TIPS";
}

const char* TipPageFolder(int nPage, int nGameMode) {
  if (nPage == TIPS_MODE_PAGE) return nGameMode == kCourier ? "GAME_IMAGES_TIPS_SCENIC" : "GAME_IMAGES_TIPS_COURIER";
  return "GAME_IMAGES_TIPS";
}

// With a centre of 400, three buttons stand at 269, 400 and 531, and two at 335 and 466; 65 is
// half the spacing, rounded down.
int TipButtonRowStart(int nCenterX, int nButtons) {
  if (nButtons >= 3) return nCenterX - TIPS_BUTTON_SPACING;
  if (nButtons == 2) return nCenterX - 65;
  return nCenterX;
}

void OpenGamePlayTipsDialog(bool bDim) { OpenDialogState(STATE_GAMEPLAY, bDim); }

CGamePlayTipsState::CGamePlayTipsState() : m_bNextOffered(1) {}

void CGamePlayTipsState::LoadPanel() {
  // This call also writes m_nPanelFrame. LayoutPage finds the picture by that number and the
  // copied set name, so the two must change together.
  const char* pszSet = TipPageSet(g_nTipPage, g_nGameMode, &m_nPanelFrame);
  snprintf(m_szPanelSet, sizeof(m_szPanelSet), "%s", pszSet);
  if (g_QorEngine.m_pImageSetMgr != nullptr)
    g_QorEngine.m_pImageSetMgr->LoadFrame(m_szPanelSet, m_nPanelFrame, &g_RezMgr,
                                          TipPageFolder(g_nTipPage, g_nGameMode));
}

bool CGamePlayTipsState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  m_bNextOffered = ApplyTipPageRules(&g_nTipPage, &g_nFurthestTipPage, g_nGameMode) ? 1 : 0;
  // Lifts the panel 50 pixels above the screen's centre when LayoutPage adds the offset.
  g_MessageBoxParams.nOffsetY = -50;
  LoadPanel();
  m_nDefaultCommand = ID_OK;
  m_nCancelCommand = ID_CANCEL;
  InitDialog(nId, dwParam1, dwParam2, dwFlags);
  // Set a second time so that both values stand whatever InitDialog leaves in the members.
  m_nDefaultCommand = ID_OK;
  m_nCancelCommand = ID_CANCEL;
  PlayGameSound("GAME_GAMEPLAYTIP");
  return true;
}

bool CGamePlayTipsState::Show(bool bRedraw) {
  if (!ShowPage()) return false;
  return ShowDialog();
}

bool CGamePlayTipsState::ShowPage() {
  // Saving comes first because, without a dialog layer, the panel is drawn onto the saved frame
  // itself.
  if (g_QorEngine.m_pDisplayMgr != nullptr) g_QorEngine.m_pDisplayMgr->SaveScreen();
  return LayoutPage(nullptr);
}

bool CGamePlayTipsState::LayoutPage(CDirSurf* pTarget) {
  // A missing set, frame, surface or target ends the call before any geometry changes.
  CImageSet* pSet = g_QorEngine.m_pImageSetMgr != nullptr ? g_QorEngine.m_pImageSetMgr->FindSet(m_szPanelSet) : nullptr;
  if (pSet == nullptr || m_nPanelFrame < pSet->GetLowest() || m_nPanelFrame > pSet->GetHighest()) return false;
  CImageFrame* pFrame = pSet->GetFrame(m_nPanelFrame);
  if (pFrame == nullptr || pFrame->GetSurface() == nullptr) return false;
  if (pTarget == nullptr) pTarget = g_pDialogLayer != nullptr ? g_pDialogLayer : ThirdSurface();
  if (pTarget == nullptr) return false;
  m_nScreenWidth = pTarget->GetWidth();
  m_nScreenHeight = pTarget->GetHeight();
  m_nPanelWidth = pFrame->GetWidth();
  m_nPanelHeight = pFrame->GetHeight();
  m_nCenterX = m_nScreenWidth / 2;
  m_nCenterY = m_nScreenHeight / 2;
  m_nPanelHalfWidth = m_nPanelWidth / 2;
  m_nPanelHalfHeight = m_nPanelHeight / 2;
  // On an 800 by 600 target, a 400 by 300 panel with offsets 0 and -50 lands at left 200, top 100.
  // Drawing and button placement use these unclamped values; m_InnerRect alone is cut to the
  // target.
  m_nPanelLeft = m_nCenterX - m_nPanelHalfWidth + g_MessageBoxParams.nOffsetX;
  m_nPanelTop = m_nCenterY - m_nPanelHalfHeight + g_MessageBoxParams.nOffsetY;
  m_Draw.SetTarget(pTarget);
  m_Draw.Draw(m_nPanelLeft, m_nPanelTop, pFrame->GetSurface());
  m_InnerRect = RECT{m_nPanelLeft, m_nPanelTop, m_nPanelLeft + m_nPanelWidth, m_nPanelTop + m_nPanelHeight};
  if (m_InnerRect.left < 0) m_InnerRect.left = 0;
  if (m_InnerRect.top < 0) m_InnerRect.top = 0;
  if (m_InnerRect.right > m_nScreenWidth) m_InnerRect.right = m_nScreenWidth;
  if (m_InnerRect.bottom > m_nScreenHeight) m_InnerRect.bottom = m_nScreenHeight;
  return true;
}

bool CGamePlayTipsState::CreateButtons() {
  // Emptying the list first lets TurnPage call this again for a new page.
  m_Buttons.RemoveAll();
  m_Buttons.Init(g_hMainWnd, nullptr);
  const TipButton* apButtons[3] = {&kResume, nullptr, nullptr};
  int nCount = 1;
  if (m_bNextOffered) apButtons[nCount++] = &kNext;
  // Takes the next free slot, so without Next this button moves up to second place.
  if (!g_bNeverDoGameHints) apButtons[nCount++] = &kHintsOff;
  const int y = m_nPanelTop + m_nPanelHeight - TIPS_BUTTON_RAISE;
  int x = TipButtonRowStart(m_nPanelLeft + m_nPanelHalfWidth, nCount);
  for (int i = 0; i < nCount; ++i, x += TIPS_BUTTON_SPACING) {
    CDialogSpritePushButton* pButton = new CDialogSpritePushButton();
    // A button that fails to set up or to join the list is deleted here; x still advances, so its
    // place stays blank and the others keep theirs.
    if (!pButton->InitWithSetName(apButtons[i]->nControlId, x, y, apButtons[i]->dwCommand, &g_QorEngine,
                                  apButtons[i]->pszSet, 0, KESGUI_HOVERABLE) ||
        !m_Buttons.Add(pButton, true))
      delete pButton;
  }
  m_bButtonsMade = true;
  return true;
}

bool CGamePlayTipsState::Update() {
  m_Buttons.Update();
  m_Buttons.Draw(false);
  m_Draw.Present(true);
  return true;
}

bool CGamePlayTipsState::OnKeyDown(UINT nVirtKey, LPARAM lKeyData) {
  // Posted, not called, so Close pops the state only after this handler has returned. Other keys
  // are swallowed too.
  if (nVirtKey == VK_RETURN || nVirtKey == VK_SPACE || nVirtKey == VK_ESCAPE)
    PostMessageA(g_hMainWnd, WM_COMMAND, ID_OK, (LPARAM)g_MessageBoxParams.nReply);
  return true;
}

void CGamePlayTipsState::Close(int nCommand) {
  // Advances first so that the next opening starts further on: closing page 3 leaves page 4.
  NextPage();
  g_nMessageBoxAnswer = nCommand;
  Update();
  if (g_pDialogLayer != nullptr) {
    LayoutPage(g_pDialogLayer);
    m_Buttons.Draw(true);
  }
  // The cast gives null, and the redraw is skipped, when nothing or another kind of state lies
  // beneath. After the pop no member of this object is used.
  CGameState* pCovered = dynamic_cast<CGameState*>(g_StateMgr.m_pCovered);
  if (pCovered != nullptr) pCovered->Redraw(true);
  g_StateMgr.PopState();
  PostMessageA(g_hMainWnd, WM_COMMAND, ID_TIPSCLOSED, (LPARAM)nCommand);
}

void CGamePlayTipsState::TurnPage() {
  // In Scenic, turning page 1 gives 2 here and 3 once the rules below have run.
  NextPage();
  g_nMessageBoxAnswer = ID_TIPSNEXT;
  Update();
  m_bNextOffered = ApplyTipPageRules(&g_nTipPage, &g_nFurthestTipPage, g_nGameMode) ? 1 : 0;
  LoadPanel();
  // The open dialog is shown from the saved frame: the new page goes there, over the old one.
  LayoutPage(ThirdSurface());
  m_Draw.SetTarget(nullptr);
  // Has to follow the rules and LayoutPage, because it reads the new m_bNextOffered and the new
  // panel's position and height.
  CreateButtons();
  m_Buttons.Draw(true);
}

bool CGamePlayTipsState::OnCommand(int nNotify, int nId, LPARAM lParam) {
  switch (nId) {
    case ID_OK:
    case ID_CANCEL:
      Close(nId);
      return true;
    case ID_TIPSDISABLE:
      g_bNeverDoGameHints = 1;
      Close(ID_TIPSDISABLE);
      return true;
    case ID_TIPSNEXT:
      TurnPage();
      return true;
    // These two commands change just the switch; buttons already on the panel stay until
    // CreateButtons next runs.
    case ID_GAMEHINTS_SHOW:
      g_bNeverDoGameHints = 0;
      return true;
    case ID_GAMEHINTS_HIDE:
      g_bNeverDoGameHints = 1;
      return true;
    default:
      return false;
  }
}

CState* NewGamePlayTipsState() { return new CGamePlayTipsState(); }
