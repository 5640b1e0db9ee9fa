#pragma once

#include "shell/MessageBoxState.h"
#include "win32/windows.h"

class CDialogSpriteToggle;

// Panel frame of the picture options dialog in GAME_MESSAGEBOXES.
#define PICTURE_PANEL_FRAME 22

// The picture options dialog: the number of the player's own pictures, adding one from a file in
// one step, handing over to removing them all, and the show-my-pictures option (applied by OK).
class CPictureState : public CMessageBoxState {
public:
  CPictureState();

  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  bool Show(bool bRedraw) override;
  bool CreateButtons() override;
  bool Update() override;
  bool Redraw(bool bFlip) override;
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override;

  void DrawCount(int nCount);
  void Close(int nAnswer, int nCommand, bool bDrawButtons, bool bSkipFade);

  CDialogSpriteToggle* m_pShowCustom;
  BYTE m_bShowCustom;  // pending
  int m_nDrawnCount;   // -1: not drawn yet
  bool m_bClosing;
};

CState* NewPictureState();
