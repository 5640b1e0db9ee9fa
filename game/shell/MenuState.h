#pragma once

#include "shell/MessageBoxState.h"

// Panel frame of the pause menu in GAME_MESSAGEBOXES.
#define MENU_PANEL_FRAME 3

// The pause menu the play screen pushes: five stacked buttons; the choice goes back to the play
// screen as ID_MENUCLOSED.
class CMenuState : public CMessageBoxState {
public:
  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  void Term() override;
  void Reset() override;
  bool CreateButtons() override;
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override;
  bool Show(bool bRedraw) override;
};

CState* NewMenuState();
