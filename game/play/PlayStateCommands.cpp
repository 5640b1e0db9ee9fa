// The play screen's commands: the gameplay events the logics post or send, the buttons' and
// dialogs' answers, and the developer codes.
#include <cstdio>

#include "app/QorEngine.h"
#include "play/GameRecord.h"
#include "play/LevelParams.h"
#include "play/PlayBelts.h"
#include "play/PlayState.h"
#include "play/ScoreLogics.h"
#include "play/Train.h"
#include "play/TrainMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameSounds.h"
#include "shell/GameStateMgr.h"
#include "shell/GameUtil.h"
#include "shell/MessageBoxState.h"
#include "shell/Music.h"
#include "shell/SingleMeter.h"
#include "shell/StateNames.h"
#include "shell/WinMain.h"

namespace {

// The message is queued, so the caller finishes its own work before the command is handled, unlike
// the SendMessageA calls below.
void Post(int nId, LPARAM lParam) { PostMessageA(g_hMainWnd, WM_COMMAND, (WPARAM)nId, lParam); }

// Refuses while g_StateMgr already has a covered state, so a second dialog is not stacked on the
// first. That test comes before g_MessageBoxParams is written, so a refused call leaves the open
// dialog's dimming alone.
bool PushDialog(int nStateId, bool bDim) {
  if (g_StateMgr.m_pCovered != nullptr) return false;
  g_MessageBoxParams.bDim = bDim ? 1 : 0;
  return g_StateMgr.PushState(nStateId, 0, 0, 0);
}

// The body buffer is static, so the text keeps its address after the return, but the next call
// overwrites it. nReply identifies the question when the answer reaches OnMessageBoxClosed.
bool OpenImageHeaderBox(const char* pszHeader, const char* pszTextId, int nReply) {
  static char s_szBody[MESSAGEBOX_INFO_TEXT_SIZE];
  GetInfoString(pszTextId, s_szBody, (int)sizeof(s_szBody), "");
  return OpenMessageBox(nReply, pszHeader, s_szBody, ID_YES, ID_NO, 0, 0, true, 15, true);
}

bool SaveCurrentGame() { return g_GameMgr.SaveGame(); }

bool SaveFileExists() { return g_GameMgr.SavedGameExists(g_nGameMode); }

}  // namespace

// Two full updates run before a dialog is pushed or a game saved, so what follows sees the state
// they leave. ID_SAVEGAME, for example, asks CanSaveNow after them.
void CPlayState::RunUpdateTwice() {
  Update();
  Update();
}

void CPlayState::OpenEndConfirmation() {
  OpenImageHeaderBox("GAME_MESSAGEBOXHEADERS_ENDCONFIRMATION", "MSG_ENDCONFIRMATION", ID_REPLY_ENDGAME);
}

void CPlayState::OpenQuitConfirmation() {
  OpenImageHeaderBox("GAME_MESSAGEBOXHEADERS_QUITCONFIRMATION", "MSG_QUITCONFIRMATION", ID_REPLY_QUIT);
}

// lParam says which question was asked, and g_nMessageBoxAnswer holds the button. The end-game and
// save replies count as handled even when the answer was no; other replies, ID_REPLY_QUIT among
// them, return false.
bool CPlayState::OnMessageBoxClosed(LPARAM lParam) {
  if (lParam == ID_REPLY_ENDGAME) {
    if (g_nMessageBoxAnswer == ID_YES) {
      g_nGameOverCause = GAMEOVER_ENDED;
      SchedulePhase(PHASE_GAMEOVER, 500);
      // The shared deadline lies 250 ms beyond the 500 passed to SchedulePhase.
      g_dwSharedDeadline = g_dwGameTime + 750;
    }
    return true;
  }
  if (lParam == ID_REPLY_SAVE) {
    // The save may leave this screen: nothing of it is touched after the send.
    if (g_nMessageBoxAnswer == ID_YES) SendMessageA(g_hMainWnd, WM_COMMAND, ID_SAVEGAMENOW, 0);
    return true;
  }
  return false;
}

// lParam is the id of the menu button chosen. Help and save are sent as commands, which complete
// before this returns, so they go through the same steps as when asked for directly. An unknown id
// just closes the menu and still counts as handled.
bool CPlayState::OnMenuClosed(LPARAM lParam) {
  switch (lParam) {
    case ID_ENDGAME:
      OpenEndConfirmation();
      break;
    case ID_EXITTOWINDOWS:
      OpenQuitConfirmation();
      break;
    case ID_MENUHELP:
      SendMessageA(g_hMainWnd, WM_COMMAND, ID_HELP, 0);
      break;
    case ID_MENUOPTIONS:
      PushDialog(STATE_OPTIONS, false);
      break;
    case ID_SAVEGAMEBUTTON:
      SendMessageA(g_hMainWnd, WM_COMMAND, ID_SAVEGAME, 0);
      break;
    default:
      break;
  }
  return true;
}

// True means the command was dealt with, even if it had no effect; false is kept for unknown ids
// and for message box replies this screen does not take.
bool CPlayState::OnCommand(int nNotify, int nId, LPARAM lParam) {
  (void)nNotify;
  switch (nId) {
    case ID_ADDSCORE:
      // Sent from inside a placement: only the record and the meter change.
      g_nScore += (int)lParam;
      g_SingleMeter.Add((int)lParam);
      return true;
    case ID_MENU:
      RunUpdateTwice();
      PushDialog(STATE_MENU, true);
      return true;
    case ID_ASKENDGAME:
      OpenEndConfirmation();
      return true;
    case ID_SETPHASE:
    case ID_PHASEBYPARAM:
      SetPhase((int)lParam);
      return true;
    case ID_PHASE5:
      SetPhase(5);
      return true;
    case ID_CODE_DEBUGMODE:
      g_bDebugMode = !g_bDebugMode;
      PlayGameSound("GAME_CHEAT");
      return true;
    case ID_CODE_MOREPOWERUPS:
      g_bMorePowerups = !g_bMorePowerups;
      PlayGameSound("GAME_CHEAT");
      return true;
    case ID_MSGBOXCLOSED:
      return OnMessageBoxClosed(lParam);
    case ID_MENUCLOSED:
      return OnMenuClosed(lParam);
    case ID_HELP:
      // Help asked for after the game has finished is swallowed: no dialog opens.
      if (m_nPhase == PHASE_FINISHED) return true;
      RunUpdateTwice();
      g_nTipPage = 1;
      PushDialog(STATE_GAMEPLAY, true);
      return true;
    case ID_TIPSCLOSED:
      // Closing the tips starts play only when it is not already running, so help opened in
      // mid-game does not schedule the phase again.
      if ((lParam == ID_OK || lParam == ID_TIPSDISABLE) && m_nPhase != PHASE_PLAYING) SchedulePhase(PHASE_TOPLAY, 500);
      return true;
    case ID_GAMEEND:
      SetPhase(PHASE_GAMEEND);
      return true;
    case ID_CODE_TRAINSDEPART:
      if (m_nPhase == PHASE_PLAYING) {
        PlayGameSound("GAME_CHEAT");
        g_TrainMgr.SetAllTrainsState(TRAIN_DEPARTING);
      }
      return true;
    case ID_CODE_GAMEOVER:
      PlayGameSound("GAME_CHEAT");
      // The cause must be set before the phase changes, because GameOverSignLogic picks its
      // picture from it on its first tick.
      g_nGameOverCause = GAMEOVER_ENDED;
      SetPhase(PHASE_GAMEOVER);
      return true;
    case ID_SAVEGAME:
      RunUpdateTwice();
      if (!CanSaveNow()) {
        PlayGameSound("GAME_BADCLICK");
        OpenOkMessageBoxById("CANTSAVERIGHTNOW", true, ID_REPLY_NONE);
      } else {
        const bool bCourier = g_nGameMode == GAME_MODE_COURIER;
        // The text depends on the mode and on whether a save would be replaced: courier mode with
        // an existing file gives MSG_SAVECONFIRM2_HARDCORE, another mode without one gives
        // MSG_SAVECONFIRM_CASUAL. A yes comes back as ID_REPLY_SAVE, which sends ID_SAVEGAMENOW.
        const char* pszText = SaveFileExists() ? (bCourier ? "MSG_SAVECONFIRM2_HARDCORE" : "MSG_SAVECONFIRM2_CASUAL")
                                               : (bCourier ? "MSG_SAVECONFIRM_HARDCORE" : "MSG_SAVECONFIRM_CASUAL");
        OpenYesNoMessageBoxById(pszText, false, ID_REPLY_SAVE);
      }
      return true;
    case ID_SAVEGAMENOW:
      RunUpdateTwice();
      // The screen is left only after a successful save; on failure the game stays open behind the
      // error box.
      if (SaveCurrentGame()) {
        // This screen is gone once the change returns.
        g_StateMgr.ChangeState(STATE_TITLE, 0, 0, 0);
        return true;
      }
      OpenOkMessageBoxById("ERROR_SAVEGAME", false, ID_REPLY_NONE);
      return true;
    case ID_NEXTMUSIC:
      PlayNextMusicTrack(1750);
      return true;
    case ID_METERFULL:
      // With a count of one, the last argument, the gap between awards, has no effect.
      SpawnSingleAward(1, g_dwGameTime + 500, 600, 500);
      return true;
    case ID_CODE_FILLCAR:
      // Works on the train under the mouse; with none there the command does nothing.
      if (CTrain* pTrain = g_TrainMgr.TrainAt(g_nMouseX, g_nMouseY)) pTrain->FillCurrentCar();
      return true;
    case ID_CARCOMPLETE:
      return true;
    case ID_CODE_SINGLES:
      PlayGameSound("GAME_CHEAT");
      for (int i = 0; i < 5; ++i) PlayBeltsAddSingle();
      return true;
    case ID_BELTOVERFLOW:
      // Overflow ends the game in courier mode only. The test for a scheduled phase keeps repeated
      // overflows from restarting the delay or replacing the cause of an ending already under way.
      if (g_nGameMode == GAME_MODE_COURIER && m_nScheduledPhase == 0) {
        g_nGameOverCause = GAMEOVER_OVERFLOW;
        SchedulePhase(PHASE_GAMEOVER, 500);
        PlayBeltsStopMain();
      }
      return true;
    case ID_PHASEAFTERDELAY:
      // The first scheduled phase wins; a later request is dropped while one is waiting.
      if (m_nScheduledPhase == 0) SchedulePhase((int)lParam, 500);
      return true;
    case ID_CITYCHOSEN:
      SchedulePhase(PHASE_LEVELSTART, 500);
      return true;
    case ID_CODE_FILLCAR70:
      if (CTrain* pTrain = g_TrainMgr.TrainAt(g_nMouseX, g_nMouseY)) pTrain->FillCurrentCarMost();
      return true;
    case ID_TIMEBONUS:
      // lParam is in seconds, the timers in milliseconds: 15 becomes 15000. The upper limit of an
      // hour keeps the product at 3600000 or less, well within a DWORD.
      if (lParam > 0 && lParam <= 3600) g_TrainMgr.TakeTimeFromRunningCars((DWORD)lParam * 1000);
      PlayGameSound("GAME_TIMEBONUS");
      return true;
    case ID_ADDSINGLES:
      if (lParam > 0) {
        // All the work is in the condition: it adds singles until lParam is reached or the belt
        // refuses one.
        for (LPARAM i = 0; i < lParam && PlayBeltsAddSingle(); ++i) {
        }
        g_nSinglesAwarded += (int)lParam;
      }
      PlayGameSound("GAME_SINGLEBONUS");
      return true;
    case ID_BOMB:
      PlayBeltsExplodeMain(g_dwGameTime + 500, 250, (int)lParam);
      PlayGameSound("GAME_BELTBOMB");
      return true;
    case ID_MINIMIZE:
      PostMessageA(g_hMainWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      return true;
    case ID_CLOSE:
      OpenQuitConfirmation();
      return true;
    // Posted once by each flying award as its flight begins, so the single joins the belt while
    // its picture is still moving.
    case ID_SINGLEARRIVED:
      ++g_nSinglesAwarded;
      PlayGameSound("GAME_SINGLEPIECEAWARDED");
      PlayBeltsAddSingle();
      return true;
    default:
      return false;
  }
}
