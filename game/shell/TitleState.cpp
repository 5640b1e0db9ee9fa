/*
 * Runs the title screen: it composes the background, sprites and version text, and turns commands
 * into dialogs, state changes or game starts. Init makes the buttons before drawing, because
 * DrawScreen paints them into the back buffer that the transition then uncovers. The mouse
 * handlers feed the shared button container, and OnCommand handles most of the ids its buttons
 * carry. Several paths empty that container on purpose; the next Update finds it empty and builds
 * it again.
 */
#include "shell/TitleState.h"

#include <cstdio>

#include "app/QorEngine.h"
#include "gui/KesGuiControl.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "scene/SceneMgr.h"
#include "scene/TimedSpriteList.h"
#include "scores/DownloadState.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameSounds.h"
#include "shell/GameStateMgr.h"
#include "shell/GameUtil.h"
#include "shell/LogoState.h"
#include "shell/MessageBoxState.h"
#include "shell/OptionsState.h"
#include "shell/StateNames.h"
#include "shell/Transitions.h"
#include "shell/WinMain.h"

CKesGuiContainer g_TitleButtons;

namespace {

struct TitleButton {
  const char* pszSet;
  int x;
  int y;  // 0: the row's y
  DWORD dwCommand;
};

// In the order they are made; the first only with a saved game.
const TitleButton kTitleButtons[] = {
    {"TITLE_BUTTONS_RESUMESAVEDGAME", 255, 503, ID_RESUMESAVEDGAME},
    {"TITLE_BUTTONS_NEWGAME", 255, 0, ID_NEWGAMEBUTTON},
    {"TITLE_BUTTONS_HIGHSCORES", 405, 0, ID_HIGHSCORES},
    {"TITLE_BUTTONS_OPTIONS", 555, 0, ID_OPTIONS},
    {"TITLE_BUTTONS_EXIT", 705, 0, ID_EXIT},
    {"TITLE_BUTTONS_CUSTOMPICTURES", 699, 59, ID_CUSTOMPICTURES},
};

// The new-game button blinks for as good as ever.
const DWORD kBlinkMs = 999999, kBlinkHalfPeriod = 300;

// Games played this run belong to screens still to come; until then none has been.
bool DailyPicturesOfferedThisRun() { return DailyDownloadRanThisRun(); }
bool GamePlayedThisRun() { return false; }

}  // namespace

bool ScenicSaveExists() { return g_GameMgr.SavedGameExists(GAME_MODE_SCENIC); }

int CountSavedGameFiles() { return g_GameMgr.CountSavedGames(); }

bool OpenDialogState(int nStateId, bool bDim) {
  if (g_StateMgr.m_pCovered != nullptr) return false;
  // The dim choice travels through the shared message-box parameters, so it is written before the
  // push, and left alone when the call is refused.
  g_MessageBoxParams.bDim = bDim ? 1 : 0;
  return g_StateMgr.PushState(nStateId, 0, 0, 0);
}

CTitleState::CTitleState() : m_bSavedGame(0) {}

bool CTitleState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  if (!CGameState::Init(nId, dwParam1, dwParam2, dwFlags)) return false;
  CreateButtons();
  DrawScreen();
  PlayScreenTransition(500);
  ShowCursorAgain();
  // Static, so the e-mail check runs once per process and not on each return to the title.
  static bool s_bEmailChecked = false;
  if (g_bDoEmailCapture && !s_bEmailChecked) {
    s_bEmailChecked = true;
    if (!g_bEmailPosted) {
      // An address already on hand skips the dialog and reports it as done with ID_OK. Otherwise
      // the dialog is asked for once. Both go by posted messages, so Init has returned before
      // either is handled.
      if (g_sEmail[0] != '\0') {
        PostMessageA(g_hMainWnd, WM_COMMAND, ID_EMAILDONE, ID_OK);
      } else if (!g_bDidEmailDlg) {
        Sleep(333);
        PostMessageA(g_hMainWnd, WM_COMMAND, ID_OPENEMAILCAPTURE, 0);
        g_bDidEmailDlg = 1;
      }
    }
  }
  return true;
}

void CTitleState::DrawScreen() {
  // The background goes to both surfaces because the timed sprites below are drawn with both. The
  // buttons, sprites and version then go on top, so this order must stay.
  LoadBackground("Title", DISPLAY_THIRD_ID, false);
  LoadBackground("Title", DISPLAY_BACK_ID, false);
  g_TitleButtons.Draw(true);
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  if (pDisplay != nullptr) {
    if (g_QorEngine.m_pTimedSpriteList != nullptr)
      g_QorEngine.m_pTimedSpriteList->DrawAll(pDisplay->m_pBack, pDisplay->m_pThird);
    if (g_QorEngine.m_pSceneMgr != nullptr) g_QorEngine.m_pSceneMgr->DrawAll(pDisplay->m_pBack);
  }
  DrawVersion();
}

void CTitleState::CreateButtons() {
  // Emptying first lets this run again at any time without doubling the buttons.
  g_TitleButtons.RemoveAll();
  g_TitleButtons.Init(g_hMainWnd, nullptr);
  // Remembered for the help text as well as the layout, so both match the buttons that were made.
  m_bSavedGame = CountSavedGameFiles() > 0 ? 1 : 0;
  const int nRow = m_bSavedGame ? TITLE_BUTTON_ROW_WITH_SAVE : TITLE_BUTTON_ROW;
  for (const TitleButton& b : kTitleButtons) {
    if (b.dwCommand == ID_RESUMESAVEDGAME && !m_bSavedGame) continue;
    CKesGuiSpritePushButton* pButton = new CKesGuiSpritePushButton();
    // A y of 0 takes the row: the new-game button lands at 454 with a saved game and at 479
    // without, while custom pictures stays at 59. A button that fails either step still belongs to
    // this loop and is deleted; the others are made all the same.
    if (!pButton->InitWithSetName(0, b.x, b.y != 0 ? b.y : nRow, b.dwCommand, &g_QorEngine, b.pszSet, 0,
                                  KESGUI_HOVERABLE) ||
        !g_TitleButtons.Add(pButton, true)) {
      LogDebug("WARNING - Title button %s could not be made\n", b.pszSet);
      delete pButton;
      continue;
    }
    if (b.dwCommand == ID_NEWGAMEBUTTON) {
      pButton->m_dwBlinkLeft = kBlinkMs;
      pButton->m_dwBlinkHalfPeriod = kBlinkHalfPeriod;
      pButton->m_dwPhaseLeft = kBlinkHalfPeriod;
      pButton->m_dwLastBlinkTick = GetTickCount();
    }
  }
}

void CTitleState::DrawVersion() {
  char szText[512];
  // The "%s" keeps a percent sign in the version from being read as a format, and the text is cut
  // at 511 characters.
  snprintf(szText, sizeof(szText), "%s", g_sVersion);
  DrawTextOnDisplay(szText, 170, 580, 615, 596, "ARIAL", 900, 900, 255, 255, 1, 1, 7829367, 100, 0, 4);
}

bool CTitleState::Update() {
  // Rebuilding also counts the saved games afresh, so the resume button appears or goes with them.
  if (g_TitleButtons.GetCount() == 0) CreateButtons();
  g_TitleButtons.Update();
  g_TitleButtons.Draw(false);
  PresentFrame();
  ReportFirstFrame(STATE_TITLE);
  return true;
}

bool CTitleState::Redraw(bool bFlip) {
  // Paints the back buffer only; the next Update presents it.
  DrawScreen();
  return true;
}

void CTitleState::Term() {
  CGameState::Term();
  // The engine is checked first so that this can run when it is no longer valid.
  if (g_QorEngine.IsValid() && g_QorEngine.m_pSceneMgr != nullptr) g_QorEngine.m_pSceneMgr->FreeAll();
  g_TitleButtons.RemoveAll();
  Reset();
}

void CTitleState::Reset() {
  if (g_QorEngine.IsValid() && g_QorEngine.m_pSceneMgr != nullptr) g_QorEngine.m_pSceneMgr->FreeAll();
  m_bSavedGame = 0;
  CGameState::Reset();
}

bool CTitleState::OnEnter(int nPrevId) { return true; }
bool CTitleState::OnLeave(int nNextId) { return true; }

// Two dialogs lead on to something else: after them the scene and buttons are dropped and a
// command is posted, to be handled once this call has returned. After any other dialog the title
// is just painted again, unless the fade was skipped.
bool CTitleState::OnUncovered(int nDialogId) {
  if (nDialogId == STATE_SCORENAME) {
    if (g_QorEngine.m_pSceneMgr != nullptr) g_QorEngine.m_pSceneMgr->FreeAll();
    g_TitleButtons.RemoveAll();
    if (!g_bDialogFadeSkipped) PostMessageA(g_hMainWnd, WM_COMMAND, ID_SHOWSCORES, 0);
  } else if (nDialogId == STATE_DOWNLOAD) {
    if (g_QorEngine.m_pSceneMgr != nullptr) g_QorEngine.m_pSceneMgr->FreeAll();
    g_TitleButtons.RemoveAll();
    // Takes up the new-game request that the download offer interrupted. It is not offered again
    // once DailyDownloadRanThisRun is true.
    PostMessageA(g_hMainWnd, WM_COMMAND, ID_NEWGAMEBUTTON, 0);
  } else if (!g_bDialogFadeSkipped) {
    Redraw(false);
  }
  return true;
}

// Runs two full frames on the spot, so the buttons are updated and presented twice before the
// command takes effect.
void CTitleState::TwoUpdates() {
  Update();
  Update();
}

bool CTitleState::OnCommand(int nNotify, int nId, LPARAM lParam) {
  switch (nId) {
    case ID_CANCEL:
      TwoUpdates();
      return true;
    case ID_OPTIONS:
      TwoUpdates();
      OpenOptionsDialog(true);
      return true;
    case ID_HELP: {
      // Static, so the text stays valid after this handler has returned.
      static char s_szHelp[MESSAGEBOX_INFO_TEXT_SIZE];
      GetInfoString(m_bSavedGame ? "HELP_TITLE_2" : "HELP_TITLE", s_szHelp, (int)sizeof(s_szHelp), "");
      OpenMessageBox(ID_REPLY_NONE, MESSAGEBOX_DEFAULT_HEADER, s_szHelp, ID_OK, 0, 0, 0, true, 15, true);
      return true;
    }
    case ID_NEWGAMEBUTTON:
      TwoUpdates();
      // With downloads allowed and none made this run, a run count of 2 opens the download offer
      // first; a count of 1 goes straight to the mode choice.
      if (!g_bNeverDownload && !DailyPicturesOfferedThisRun() && (g_GameMgr.m_nNumRuns > 1 || GamePlayedThisRun()))
        PostMessageA(g_hMainWnd, WM_COMMAND, ID_OPENDOWNLOAD, 0);
      else
        OpenDialogState(STATE_SELECT, true);
      return true;
    case ID_MODECHOSEN:
      // Any other lParam is swallowed without effect. The mode is set before ID_NEWGAME because
      // SendMessageA has the command handled before it returns.
      if (lParam == ID_SCENICPLAY || lParam == ID_COURIERPLAY) {
        g_TitleButtons.RemoveAll();
        g_nGameMode = lParam == ID_SCENICPLAY ? 1 : 2;
        SendMessageA(g_hMainWnd, WM_COMMAND, ID_NEWGAME, 0);
      }
      return true;
    case ID_RESUMESAVEDGAME:
      TwoUpdates();
      // Counts again instead of trusting m_bSavedGame, which dates from when the buttons were
      // made. A single save settles the mode by itself: Scenic gives 1, otherwise 2. With two, the
      // player picks.
      switch (CountSavedGameFiles()) {
        case 0:
          PlayGameSound("GAME_BADCLICK");
          break;
        case 1:
          g_nGameMode = ScenicSaveExists() ? 1 : 2;
          SendMessageA(g_hMainWnd, WM_COMMAND, ID_LOADGAME, (LPARAM)g_nGameMode);
          break;
        default:
          OpenDialogState(STATE_LOAD, true);
          break;
      }
      return true;
    case ID_CUSTOMPICTURES:
      TwoUpdates();
      SendMessageA(g_hMainWnd, WM_COMMAND, ID_CHANGESTATE, (LPARAM)STATE_CREATE);
      return true;
    // ID_EXIT and ID_HIGHSCORES end here although the title has buttons for them; false tells the
    // caller they were not handled.
    default:
      return false;
  }
}

bool CTitleState::OnKeyDown(UINT nVirtKey, LPARAM lKeyData) {
  if (nVirtKey == VK_SPACE || nVirtKey == VK_RETURN) PostMessageA(g_hMainWnd, WM_COMMAND, ID_NEWGAMEBUTTON, 0);
  // False even after posting, so the key counts as not consumed.
  return false;
}

bool CTitleState::OnMouseMove(UINT nFlags, int x, int y) {
  // The result is true whether or not a button lies under the pointer; the same holds for the two
  // click handlers.
  g_TitleButtons.OnMouseMove(nFlags, x, y);
  return true;
}

bool CTitleState::OnLButtonDown(UINT nFlags, int x, int y) {
  g_TitleButtons.OnLButtonDown(nFlags, x, y);
  return true;
}

bool CTitleState::OnLButtonUp(UINT nFlags, int x, int y) {
  g_TitleButtons.OnLButtonUp(nFlags, x, y);
  return true;
}

CState* NewTitleState() { return new CTitleState(); }
