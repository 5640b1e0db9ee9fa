#include "shell/StateFactory.h"

#include <cstring>

#include "gui/State.h"
#include "shell/MessageBoxState.h"
#include "shell/StateNames.h"
#include "play/ModeDialogs.h"
#include "play/PlayState.h"

namespace {

// One row per id; a null row makes no state. Ids 11..15 and 17 never have a row.
// Filled up to MESSAGEBOX (5); later rows wait for their screens.
PFNNEWGAMESTATE g_apfnNewState[STATE_LAST_ID + 1] = {nullptr, nullptr, nullptr, nullptr, nullptr, NewMessageBoxState};

// The play screen and the dialogs that lead into a game.
const bool g_bGameplayRows = (g_apfnNewState[STATE_PLAY] = NewPlayState, g_apfnNewState[STATE_SELECT] = NewSelectState,
                              g_apfnNewState[STATE_LEVEL] = NewLevelState, g_apfnNewState[STATE_LOAD] = NewLoadState, true);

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
