#include "shell/StateFactory.h"

#include <cstring>

#include "gui/State.h"
#include "play/CityDialog.h"
#include "play/ModeDialogs.h"
#include "play/PlayState.h"
#include "shell/GamePlayTipsState.h"
#include "shell/LoadingState.h"
#include "shell/LogoState.h"
#include "shell/MenuState.h"
#include "shell/MessageBoxState.h"
#include "shell/OptionsState.h"
#include "pictures/CreateState.h"
#include "pictures/PictureState.h"
#include "scores/DownloadState.h"
#include "scores/EmailCaptureState.h"
#include "scores/NoCommState.h"
#include "scores/ScoreNameState.h"
#include "scores/ScoresState.h"
#include "shell/StateNames.h"
#include "shell/TitleState.h"

namespace {

// One row per id; a null row makes no state. Ids 11..15 and 17 never have a row.
// Rows of screens still to come stay empty.
PFNNEWGAMESTATE g_apfnNewState[STATE_LAST_ID + 1] = {
    nullptr,          NewLogoState,     NewLogo2State,   NewTitleState,   nullptr, NewMessageBoxState,
    NewMenuState,     NewOptionsState,  nullptr,         nullptr,         nullptr, nullptr,
    nullptr,          nullptr,          nullptr,         nullptr,         nullptr, nullptr,
    NewLoadingState,  nullptr,          nullptr,         NewGamePlayTipsState,
    nullptr,          nullptr,          nullptr,         NewPictureState,  NewCreateState};

// The play screen and the dialogs that lead into a game.
const bool g_bGameplayRows = (g_apfnNewState[STATE_PLAY] = NewPlayState, g_apfnNewState[STATE_SELECT] = NewSelectState,
                              g_apfnNewState[STATE_LEVEL] = NewLevelState, g_apfnNewState[STATE_LOAD] = NewLoadState, true);
// The online dialogs of the title screen.
const bool g_bDownloadRows = (g_apfnNewState[STATE_EMAILCAPTURE] = NewEmailCaptureState,
                              g_apfnNewState[STATE_DOWNLOAD] = NewDownloadState, true);

// The score-name dialog, the scores screen and the no-communication dialog.
const bool g_bScoresRows = (g_apfnNewState[STATE_SCORENAME] = NewScoreNameState, g_apfnNewState[STATE_SCORES] = NewScoresState,
                            g_apfnNewState[STATE_NOCOMM] = NewNoCommState, true);
// The choice of the next city, over the play screen.
const bool g_bCityRow = (g_apfnNewState[STATE_CITY] = NewCityState, true);

}  // namespace

CState* NewGameState(int nId) {
  if (nId < STATE_FIRST_ID || nId > STATE_LAST_ID) return nullptr;
  PFNNEWGAMESTATE pfnNew = g_apfnNewState[nId];
  return pfnNew != nullptr ? pfnNew() : nullptr;
}

PFNNEWGAMESTATE SetStateCreator(int nId, PFNNEWGAMESTATE pfnNew) {
  if (nId < STATE_FIRST_ID || nId > STATE_LAST_ID) return nullptr;
  // Ids without a name have no class either.
  if (pfnNew != nullptr && strcmp(GetStateName(nId), "Unknown") == 0) return nullptr;
  PFNNEWGAMESTATE pfnOld = g_apfnNewState[nId];
  g_apfnNewState[nId] = pfnNew;
  return pfnOld;
}
