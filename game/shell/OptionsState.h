#pragma once

#include "shell/MessageBoxState.h"
#include "shell/Settings.h"
#include "win32/windows.h"

class CDialogSpriteSlider;
class CDialogSpriteToggle;

// Panel frame of the options dialog in GAME_MESSAGEBOXES.
#define OPTIONS_PANEL_FRAME 4

// The options dialog: seven check boxes whose changes only OK applies, two volume sliders that
// act at once (Cancel puts them back), and a button that hands over to clearing the high scores.
class COptionsState : public CMessageBoxState {
public:
  COptionsState();

  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  bool Show(bool bRedraw) override;
  bool CreateButtons() override;
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override;
  bool Redraw(bool bFlip) override;
  bool Update() override;

  // All values from the globals, or only the two full-screen ones.
  void LoadValues(bool bAll);
  void Apply();
  void Close(int nCommand);
  // The panel again under a slider that moved, so its old knob leaves nothing behind.
  void RestorePanelUnder(CDialogSpriteSlider* pSlider);

  CDialogSpriteToggle* m_pFullScreen;
  CDialogSpriteToggle* m_pGameHints;
  CDialogSpriteToggle* m_pAlwaysDownload;
  CDialogSpriteToggle* m_pNeverDownload;
  CDialogSpriteToggle* m_pAlwaysConnected;
  CDialogSpriteToggle* m_pDisableWorldRecords;
  CDialogSpriteToggle* m_pShowCustom;
  CDialogSpriteSlider* m_pMusicSlider;
  CDialogSpriteSlider* m_pEffectsSlider;

  int m_nEffectsVolume;  // live, 0..100
  int m_nMusicVolume;
  int m_nSavedEffectsVolume;  // as the dialog opened
  int m_nSavedMusicVolume;
  BYTE m_bAlwaysConnected;  // pending values
  BYTE m_bDisableWorldRecords;
  BYTE m_bFullScreen;
  BYTE m_bCurrentFullScreen;
  BYTE m_bGameHints;
  BYTE m_bAlwaysDownload;
  BYTE m_bNeverDownload;
  BYTE m_bShowCustom;
};

// Opens the options over the current screen; nothing while a dialog is open.
void OpenOptionsDialog(bool bDim);

CState* NewOptionsState();
