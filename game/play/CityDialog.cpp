/*
 * Offers two cities drawn from g_CityPicker on a message-box panel and hands the chosen one to the
 * play screen as its pending city. Init draws the pair before the dialog is built, CreateButtons
 * turns each number into a sprite button, and OnCommand stores the choice, pops the state and
 * posts ID_CITYCHOSEN. The pair must not change in between, since the buttons and the command
 * handler both index m_anCities.
 */
#include "play/CityDialog.h"

#include <cstdio>
#include <cstring>

#include "app/QorEngine.h"
#include "gui/KesGuiControl.h"
#include "image/ImageSetMgr.h"
#include "play/CityPicker.h"
#include "shell/GameMgr.h"
#include "play/GameRecord.h"
#include "play/PlayState.h"
#include "rez/RezMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameSounds.h"
#include "shell/GameStateMgr.h"
#include "shell/MessageBoxControls.h"
#include "shell/WinMain.h"

namespace {

const int kButtonTop[2] = {140, 185};
const int kButtonCommand[2] = {ID_CITY1, ID_CITY2};

// Stops at CITY_USAGE_MAX because CityPicker::Load refuses a count above it; a number outside
// 1..24 is ignored.
void RaiseUsage(int nCity) {
  if (nCity >= 1 && nCity <= CITY_COUNT && g_CityPicker.m_anUsage[nCity] < CITY_USAGE_MAX)
    ++g_CityPicker.m_anUsage[nCity];
}

}  // namespace

CCityState::CCityState() : m_anCities{0, 0} {}

bool CCityState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  strcpy(m_szPanelSet, MESSAGEBOX_PANEL_SET);
  m_nPanelFrame = CITY_PANEL_FRAME;
  if (g_QorEngine.m_pImageSetMgr != nullptr)
    g_QorEngine.m_pImageSetMgr->LoadFrame(MESSAGEBOX_PANEL_SET, CITY_PANEL_FRAME, &g_RezMgr, MESSAGEBOX_PANEL_FOLDER);
  g_CityPicker.PickTwoCities(&m_anCities[0], &m_anCities[1]);
  // Being offered already counts as a use. OnCommand raises the chosen city again, so this dialog
  // adds 2 to it and 1 to the other.
  for (int nCity : m_anCities) RaiseUsage(nCity);
  g_MessageBoxParams.nOffsetY = CITY_PANEL_OFFSET_Y;
  InitDialog(nId, dwParam1, dwParam2, dwFlags);
  return true;
}

void CCityState::Term() { TermDialog(); }

bool CCityState::Show(bool bRedraw) {
  if (!Layout(bRedraw)) return false;
  return ShowDialog();
}

bool CCityState::CreateButtons() {
  m_Buttons.RemoveAll();
  m_Buttons.Init(g_hMainWnd, nullptr);
  const int x = m_nPanelLeft + m_nPanelHalfWidth + 1;
  for (int i = 0; i < 2; ++i) {
    const int nCity = m_anCities[i];
    // A number out of range gets no button; the other keeps its place and command, as both come
    // from i.
    if (nCity < 1 || nCity > CITY_COUNT) continue;
    char szSet[48], szFolder[64];
    snprintf(szSet, sizeof(szSet), "GAME_BUTTONS_CITIES_CITY%02i", nCity);
    snprintf(szFolder, sizeof(szFolder), "GAME_IMAGES_BUTTONS_CITIES_CITY%02i", nCity);
    if (g_QorEngine.m_pImageSetMgr != nullptr)
      for (int nFrame : {1, 2, 4}) g_QorEngine.m_pImageSetMgr->LoadFrame(szSet, nFrame, &g_RezMgr, szFolder);
    CDialogSpritePushButton* pButton = new CDialogSpritePushButton();
    if (!pButton->InitWithSetName(i + 1, x, m_nPanelTop + kButtonTop[i], DWORD(kButtonCommand[i]), &g_QorEngine,
                                  szSet, 0, KESGUI_HOVERABLE) ||
        !m_Buttons.Add(pButton, true))
      delete pButton;
  }
  m_bButtonsMade = true;
  return true;
}

bool CCityState::OnCommand(int nNotify, int nId, LPARAM lParam) {
  (void)nNotify;
  (void)lParam;
  // Cancelling takes the first city, so the play screen is not left without a choice.
  if (nId == ID_CANCEL) nId = ID_CITY1;
  if (nId != ID_CITY1 && nId != ID_CITY2) return false;
  g_nMessageBoxAnswer = nId;
  const int nCity = m_anCities[nId == ID_CITY1 ? 0 : 1];
  if (g_pPlayState != nullptr) g_pPlayState->m_nPendingCity = nCity;
  RaiseUsage(nCity);
  Update();
  PlayCitySelectOutro();
  if (CGameState* pBelow = dynamic_cast<CGameState*>(g_StateMgr.m_pCovered)) pBelow->Redraw(true);
  const int nAnswer = g_nMessageBoxAnswer;
  // The pop deletes this dialog: nothing of it is used after.
  g_StateMgr.PopState();
  // Posted, not sent, so the message is handled from the queue after this call has returned.
  PostMessageA(g_hMainWnd, WM_COMMAND, (WPARAM)ID_CITYCHOSEN, nAnswer);
  return true;
}

CState* NewCityState() { return new CCityState(); }
