/*
 * Runs the options dialog on top of the message box state. CreateButtons builds the controls and
 * fills them from the global settings through LoadValues; OnCommand then records each check box
 * change in a pending member, while the sliders change the sound at once. OK sends the pending
 * values to the globals through Apply, and Cancel puts the saved volumes back. Each way out goes
 * through Close, which pops the state and posts the answer to the main window.
 */
#include "shell/OptionsState.h"

#include <cstring>
#include <initializer_list>

#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DSndMgr/SoundEntry.h"
#include "rez/RezMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameSounds.h"
#include "shell/GameStateMgr.h"
#include "shell/MessageBoxControls.h"
#include "shell/Music.h"
#include "shell/StateNames.h"
#include "shell/TitleState.h"
#include "shell/WinMain.h"

namespace {

int ClampVolume(int n) { return n < 0 ? 0 : n > 100 ? 100 : n; }

struct CheckBox {
  int nY;  // below the panel's top
  // The two command ids that OnCommand receives for the box, one for each state.
  DWORD dwOff;
  DWORD dwOn;
  int nLabelWidth;  // the clickable rectangle reaches this far right, over the printed label
};

// Rows of a pair lie 18 pixels apart and pairs 36 apart: 108 and 126, then 162 and 180.
const CheckBox kFullScreenBox = {108, ID_FULLSCREEN_OFF, ID_FULLSCREEN_ON, 100};
const CheckBox kGameHintsBox = {126, ID_GAMEHINTS_OFF, ID_GAMEHINTS_ON, 165};
const CheckBox kAlwaysDownloadBox = {162, ID_ALWAYSDOWNLOAD_OFF, ID_ALWAYSDOWNLOAD_ON, 255};
const CheckBox kNeverDownloadBox = {180, ID_NEVERDOWNLOAD_OFF, ID_NEVERDOWNLOAD_ON, 245};
const CheckBox kAlwaysConnectedBox = {216, ID_ALWAYSCONNECTED_OFF, ID_ALWAYSCONNECTED_ON, 223};
const CheckBox kDisableWorldRecordsBox = {234, ID_DISABLEWORLDRECORDS_OFF, ID_DISABLEWORLDRECORDS_ON, 168};
const CheckBox kShowCustomBox = {270, ID_SHOWCUSTOMPICTURES_OFF, ID_SHOWCUSTOMPICTURES_ON, 223};

// Accepts null because a box that could not be created leaves its member null.
void SetBox(CDialogSpriteToggle* pBox, BYTE bOn) {
  if (pBox != nullptr) pBox->SetState(bOn ? 1 : 0);
}

bool EngineFullScreen() { return (g_QorEngine.m_dwFlags & QOR_WINDOWED) == 0; }

// The covered state is held as a more general type, so the cast checks that it has a Redraw; with
// nothing covered, the cast gives null and nothing happens.
void RedrawCovered() {
  CGameState* pCovered = dynamic_cast<CGameState*>(g_StateMgr.m_pCovered);
  if (pCovered != nullptr) pCovered->Redraw(true);
}

}  // namespace

void OpenOptionsDialog(bool bDim) { OpenDialogState(STATE_OPTIONS, bDim); }

// These defaults only stand until LoadValues(true) runs at the end of CreateButtons.
COptionsState::COptionsState()
    : m_pFullScreen(nullptr),
      m_pGameHints(nullptr),
      m_pAlwaysDownload(nullptr),
      m_pNeverDownload(nullptr),
      m_pAlwaysConnected(nullptr),
      m_pDisableWorldRecords(nullptr),
      m_pShowCustom(nullptr),
      m_pMusicSlider(nullptr),
      m_pEffectsSlider(nullptr),
      m_nEffectsVolume(100),
      m_nMusicVolume(100),
      m_nSavedEffectsVolume(100),
      m_nSavedMusicVolume(100),
      m_bAlwaysConnected(0),
      m_bDisableWorldRecords(0),
      m_bFullScreen(1),
      m_bCurrentFullScreen(1),
      m_bGameHints(1),
      m_bAlwaysDownload(0),
      m_bNeverDownload(0),
      m_bShowCustom(1) {}

bool COptionsState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  m_nSavedEffectsVolume = 100;
  m_nSavedMusicVolume = 100;
  m_pAlwaysDownload = nullptr;
  m_pNeverDownload = nullptr;
  strcpy(m_szPanelSet, MESSAGEBOX_PANEL_SET);
  m_nPanelFrame = OPTIONS_PANEL_FRAME;
  if (g_QorEngine.m_pImageSetMgr != nullptr)
    g_QorEngine.m_pImageSetMgr->LoadFrame(m_szPanelSet, m_nPanelFrame, &g_RezMgr, MESSAGEBOX_PANEL_FOLDER);
  // The parameters are shared by all message boxes, so all four slots are set here, before
  // InitDialog; the zeros clear what an earlier box may have left.
  g_MessageBoxParams.nButton1 = MessageBoxButtonIndex(ID_OK);
  g_MessageBoxParams.nButton2 = MessageBoxButtonIndex(ID_CANCEL);
  g_MessageBoxParams.nButton3 = 0;
  g_MessageBoxParams.nButton4 = 0;
  m_nDefaultCommand = ID_OK;
  m_nCancelCommand = ID_CANCEL;
  InitDialog(nId, dwParam1, dwParam2, dwFlags);
  // Set again so that OK and Cancel hold whatever InitDialog did to these two members.
  m_nDefaultCommand = ID_OK;
  m_nCancelCommand = ID_CANCEL;
  return true;
}

bool COptionsState::Show(bool bRedraw) {
  if (!Layout(bRedraw)) return false;
  return ShowDialog();
}

// Adds the dialog's own controls after those of the base class. All positions are offsets from the
// panel's corner, so the layout must be known before this runs.
bool COptionsState::CreateButtons() {
  CMessageBoxState::CreateButtons();
  const int L = m_nPanelLeft, T = m_nPanelTop;
  // Returns null when the box can't be initialised or added; it is deleted here only in those
  // cases, since after a successful Add the button list holds it.
  auto MakeBox = [&](const CheckBox& box) -> CDialogSpriteToggle* {
    CDialogSpriteToggle* pBox = new CDialogSpriteToggle();
    if (!pBox->InitWithSetName(2, L + 77, T + box.nY, box.dwOff, box.dwOn, &g_QorEngine, "GAME_CHECKBOXES", 0,
                               KESGUI_HOVERABLE) ||
        !m_Buttons.Add(pBox, true)) {
      delete pBox;
      return nullptr;
    }
    pBox->m_nRight += box.nLabelWidth;
    return pBox;
  };
  m_pFullScreen = MakeBox(kFullScreenBox);
  m_pGameHints = MakeBox(kGameHintsBox);
  m_pAlwaysDownload = MakeBox(kAlwaysDownloadBox);
  m_pNeverDownload = MakeBox(kNeverDownloadBox);
  m_pAlwaysConnected = MakeBox(kAlwaysConnectedBox);
  m_pDisableWorldRecords = MakeBox(kDisableWorldRecordsBox);
  m_pShowCustom = MakeBox(kShowCustomBox);

  // No member keeps this button, because nothing changes it later; it acts only through its
  // command.
  CDialogSpritePushButton* pClear = new CDialogSpritePushButton();
  if (!pClear->InitWithSetName(99, L + m_nPanelHalfWidth + 1, T + 309, ID_CLEARHIGHSCORES, &g_QorEngine,
                               "GAME_BUTTONS_CLEARHIGHSCORES", 0, KESGUI_HOVERABLE) ||
      !m_Buttons.Add(pClear, true))
    delete pClear;

  auto MakeSlider = [&](int nY, DWORD dwGrab, DWORD dwChange, DWORD dwRelease, int nValue) -> CDialogSpriteSlider* {
    CDialogSpriteSlider* pSlider = new CDialogSpriteSlider();
    // The knob's path is level and runs from L + 61 to L + 313, so 252 pixels stand for 0 to 100,
    // and L + 187 is the middle.
    if (!pSlider->InitWithSetName(3, dwGrab, dwChange, dwRelease, &g_QorEngine, "GAME_SLIDERKNOB", L + 61, T + nY,
                                  L + 313, T + nY, 0, 100, ClampVolume(nValue), L + 187, T + nY, true, g_hMainWnd, 0,
                                  0) ||
        !m_Buttons.Add(pSlider, true)) {
      delete pSlider;
      return nullptr;
    }
    return pSlider;
  };
  m_pEffectsSlider = MakeSlider(376, ID_EFFECTSVOLUME_GRAB, ID_EFFECTSVOLUME_CHANGE, ID_EFFECTSVOLUME_RELEASE,
                                g_nMasterVolume);
  m_pMusicSlider =
      MakeSlider(444, ID_MUSICVOLUME_GRAB, ID_MUSICVOLUME_CHANGE, ID_MUSICVOLUME_RELEASE, g_nMusicVolume);
  // Has to come last, since it sets the boxes through the pointers assigned above.
  LoadValues(true);
  return true;
}

// With bAll, reads all settings and also takes the volumes that Cancel restores. Calling it that
// way after the effects slider has moved would lose the old level, because the slider writes
// g_nMasterVolume directly. Without bAll, the other pending choices survive.
void COptionsState::LoadValues(bool bAll) {
  if (bAll) {
    m_nEffectsVolume = m_nSavedEffectsVolume = ClampVolume(g_nMasterVolume);
    m_nMusicVolume = m_nSavedMusicVolume = ClampVolume(g_nMusicVolume);
    // The global has the opposite sense to the box; Apply inverts it back.
    m_bGameHints = g_bNeverDoGameHints ? 0 : 1;
    m_bAlwaysDownload = g_bAlwaysDownload ? 1 : 0;
    m_bNeverDownload = g_bNeverDownload ? 1 : 0;
    m_bAlwaysConnected = g_bAlwaysConnected ? 1 : 0;
    m_bDisableWorldRecords = g_bDisableWorldRecords ? 1 : 0;
    m_bShowCustom = g_bShowCustom ? 1 : 0;
    SetBox(m_pGameHints, m_bGameHints);
    SetBox(m_pAlwaysDownload, m_bAlwaysDownload);
    SetBox(m_pNeverDownload, m_bNeverDownload);
    SetBox(m_pAlwaysConnected, m_bAlwaysConnected);
    SetBox(m_pDisableWorldRecords, m_bDisableWorldRecords);
    SetBox(m_pShowCustom, m_bShowCustom);
  }
  m_bCurrentFullScreen = EngineFullScreen() ? 1 : 0;
  m_bFullScreen = m_bCurrentFullScreen;
  SetBox(m_pFullScreen, m_bFullScreen);
}

bool COptionsState::Update() {
  m_Buttons.Update();
  // The panel goes back after the buttons' update and before their drawing; any later and it would
  // cover the new knob.
  for (CDialogSpriteSlider* pSlider : {m_pEffectsSlider, m_pMusicSlider})
    if (pSlider != nullptr && (pSlider->m_dwFlags & KESGUI_DIRTY)) RestorePanelUnder(pSlider);
  m_Buttons.Draw(false);
  m_Draw.Present(true);
  return true;
}

void COptionsState::RestorePanelUnder(CDialogSpriteSlider* pSlider) {
  CImageSet* pSet = g_QorEngine.m_pImageSetMgr != nullptr ? g_QorEngine.m_pImageSetMgr->FindSet(m_szPanelSet) : nullptr;
  CImageFrame* pPanel = pSet != nullptr ? pSet->GetFrame(m_nPanelFrame) : nullptr;
  if (pPanel == nullptr || pPanel->GetSurface() == nullptr) return;
  // The slider's right and bottom edges are inclusive while a RECT's are not, hence the added 1.
  RECT rc = {pSlider->m_nLeft, pSlider->m_nTop, pSlider->m_nRight + 1, pSlider->m_nBottom + 1};
  // Clipped to the panel so that the source rectangle can't reach outside the panel frame.
  if (rc.left < m_nPanelLeft) rc.left = m_nPanelLeft;
  if (rc.top < m_nPanelTop) rc.top = m_nPanelTop;
  if (rc.right > m_nPanelLeft + m_nPanelWidth) rc.right = m_nPanelLeft + m_nPanelWidth;
  if (rc.bottom > m_nPanelTop + m_nPanelHeight) rc.bottom = m_nPanelTop + m_nPanelHeight;
  if (rc.left >= rc.right || rc.top >= rc.bottom) return;
  // The same area in the panel frame's own coordinates: with the panel's left at 100, a screen x
  // of 161 becomes 61.
  RECT src = {rc.left - m_nPanelLeft, rc.top - m_nPanelTop, rc.right - m_nPanelLeft, rc.bottom - m_nPanelTop};
  m_Draw.SetSourceRect(&src);
  m_Draw.SetDestRect(&rc);
  m_Draw.Draw(rc.left, rc.top, pPanel->GetSurface());
  // Cleared so that later draws through m_Draw are not limited to this slider's area.
  m_Draw.SetSourceRect(nullptr);
  m_Draw.SetDestRect(nullptr);
}

bool COptionsState::Redraw(bool bFlip) {
  // Takes over the screen mode the engine has now, which may have changed since the dialog opened.
  // A pending full-screen choice is replaced by it, while the other boxes keep theirs.
  LoadValues(false);
  return CMessageBoxState::Redraw(bFlip);
}

// Copies the pending values to the globals. The music volume setting follows only here, through
// SetVolumes, since the slider changed just the sound group.
void COptionsState::Apply() {
  g_bAlwaysConnected = m_bAlwaysConnected;
  g_bDisableWorldRecords = m_bDisableWorldRecords;
  g_bAlwaysDownload = m_bAlwaysDownload;
  g_bNeverDownload = m_bNeverDownload;
  g_bShowCustom = m_bShowCustom;
  g_bNeverDoGameHints = m_bGameHints ? 0 : 1;
  if (m_nEffectsVolume != m_nSavedEffectsVolume || m_nMusicVolume != m_nSavedMusicVolume)
    g_GameMgr.SetVolumes(m_nEffectsVolume, m_nMusicVolume);
  // Posted rather than called, so the switch happens after this command has been handled and the
  // dialog popped. It is queued ahead of the ID_OPTIONSCLOSED message that Close posts.
  if (m_bFullScreen != m_bCurrentFullScreen) PostMessageA(g_hMainWnd, WM_COMMAND, ID_TOGGLESCREEN, 0);
}

void COptionsState::Close(int nCommand) {
  g_nMessageBoxAnswer = nCommand;
  // A last regular frame, drawn before the target may change to the dialog layer, since Update
  // presents through the same m_Draw.
  Update();
  // Clearing the scores skips the dialog's fade, so the buttons are not drawn into the layer for
  // it.
  if (nCommand == ID_CLEARHIGHSCORES) {
    RedrawCovered();
    SkipDialogFade();
  } else {
    if (g_pDialogLayer != nullptr) {
      m_Draw.SetTarget(g_pDialogLayer);
      m_Buttons.Draw(nCommand == ID_OK);
    }
    RedrawCovered();
  }
  g_StateMgr.PopState();
  // Carries the answer in lParam, so the main window can act on it once the dialog is gone. After
  // PopState, only the parameter and globals are used here.
  PostMessageA(g_hMainWnd, WM_COMMAND, ID_OPTIONSCLOSED, (LPARAM)nCommand);
}

// Returns true for each id it handles and false for the rest, without asking the base class.
bool COptionsState::OnCommand(int nNotify, int nId, LPARAM lParam) {
  switch (nId) {
    case ID_FULLSCREEN_OFF: m_bFullScreen = 0; return true;
    case ID_FULLSCREEN_ON: m_bFullScreen = 1; return true;
    case ID_GAMEHINTS_OFF: m_bGameHints = 0; return true;
    case ID_GAMEHINTS_ON: m_bGameHints = 1; return true;
    case ID_ALWAYSDOWNLOAD_OFF: m_bAlwaysDownload = 0; return true;
    // The two download choices exclude each other, though both may be off. The other box and its
    // pending value are cleared together, so the screen agrees with what Apply will write.
    case ID_ALWAYSDOWNLOAD_ON:
      SetBox(m_pNeverDownload, 0);
      m_bNeverDownload = 0;
      m_bAlwaysDownload = 1;
      return true;
    case ID_NEVERDOWNLOAD_OFF: m_bNeverDownload = 0; return true;
    case ID_NEVERDOWNLOAD_ON:
      SetBox(m_pAlwaysDownload, 0);
      m_bAlwaysDownload = 0;
      m_bNeverDownload = 1;
      return true;
    case ID_ALWAYSCONNECTED_OFF: m_bAlwaysConnected = 0; return true;
    case ID_ALWAYSCONNECTED_ON: m_bAlwaysConnected = 1; return true;
    case ID_DISABLEWORLDRECORDS_OFF: m_bDisableWorldRecords = 0; return true;
    case ID_DISABLEWORLDRECORDS_ON: m_bDisableWorldRecords = 1; return true;
    case ID_SHOWCUSTOMPICTURES_OFF: m_bShowCustom = 0; return true;
    case ID_SHOWCUSTOMPICTURES_ON: m_bShowCustom = 1; return true;
    // Grabbing and moving both take the slider's value, but only a move ticks. The global is
    // written at once, so other effects follow the slider while the dialog is still open.
    case ID_EFFECTSVOLUME_GRAB:
    case ID_EFFECTSVOLUME_CHANGE:
      if (m_pEffectsSlider != nullptr) m_nEffectsVolume = ClampVolume(m_pEffectsSlider->GetValue());
      g_nMasterVolume = m_nEffectsVolume;
      if (nId == ID_EFFECTSVOLUME_CHANGE) PlaySampleSound("GAME_TICK", m_nEffectsVolume);
      return true;
    case ID_EFFECTSVOLUME_RELEASE:
      // Plays a sample on release so that the chosen level can be heard.
      PlaySampleSound("GAME_CHEAT", g_nMasterVolume);
      return true;
    case ID_MUSICVOLUME_GRAB:
    case ID_MUSICVOLUME_CHANGE:
      if (m_pMusicSlider != nullptr) m_nMusicVolume = ClampVolume(m_pMusicSlider->GetValue());
      // Changes the loaded music only; g_nMusicVolume keeps the old setting until OK or the clear
      // button passes the new one on.
      if (g_QorEngine.m_pSoundSetMgr != nullptr) g_QorEngine.m_pSoundSetMgr->SetVolumeOf(MUSIC_GROUP, m_nMusicVolume);
      if (nId == ID_MUSICVOLUME_CHANGE) PlaySampleSound("GAME_TICK", m_nMusicVolume);
      return true;
    case ID_MUSICVOLUME_RELEASE:
      return true;
    case ID_OK:
      // Apply must come before Close, which pops this state.
      Apply();
      Close(ID_OK);
      return true;
    case ID_CANCEL:
      // Undoes what the sliders did: opened at 80 and moved to 30, the effects volume returns to
      // 80. The boxes need nothing, as their changes never left the members.
      g_nMasterVolume = m_nSavedEffectsVolume;
      if (g_QorEngine.m_pSoundSetMgr != nullptr)
        g_QorEngine.m_pSoundSetMgr->SetVolumeOf(MUSIC_GROUP, m_nSavedMusicVolume);
      Close(ID_CANCEL);
      return true;
    case ID_CLEARHIGHSCORES:
      // The check boxes' changes are dropped, but the volumes the sliders set are kept whole:
      // both go through the volume setter, so the music group and the music setting agree (and
      // the next track and the settings file get the slider's music volume).
      g_GameMgr.ApplyVolumesOnClearHighScores(m_nEffectsVolume, m_nMusicVolume);
      Close(ID_CLEARHIGHSCORES);
      return true;
    default:
      return false;
  }
}

// Makes a new object on each call, which the caller takes over.
CState* NewOptionsState() { return new COptionsState(); }
