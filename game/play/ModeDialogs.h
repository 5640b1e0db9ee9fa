#pragma once

#include "shell/MessageBoxState.h"

// Panel frames of the dialogs that lead from the title into a game.
#define SELECT_PANEL_FRAME 13
#define LOAD_PANEL_FRAME 20
#define LEVEL_PANEL_SET "LEVEL_DIALOG"
#define LEVEL_PANEL_FRAME 1
#define LEVEL_BUTTON_COUNT 10

// The start level of a LEVEL button's command; 1 for any other command.
int LevelForCommand(int nCommand);

// Asks for the mode of a new game: Scenic or Courier, or Esc to stay on the title.
class CSelectState : public CMessageBoxState {
public:
  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  void Term() override;
  bool CreateButtons() override;
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override;
  bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData) override;
  bool Show(bool bRedraw) override;
};

// Asks which of the two saved games to resume.
class CLoadState : public CMessageBoxState {
public:
  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  void Term() override;
  bool CreateButtons() override;
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override;
  bool Show(bool bRedraw) override;
};

// Offers the start levels 1, 10 .. 90 up to the highest level reached.
class CLevelState : public CMessageBoxState {
public:
  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  void Term() override;
  bool CreateButtons() override;
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override;
  bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData) override;
  bool Show(bool bRedraw) override;
};

// Push SELECT or LOAD over the current screen; nothing while a dialog is open.
bool OpenSelectDialog(bool bDim);
bool OpenLoadDialog(bool bDim);

CState* NewSelectState();
CState* NewLoadState();
CState* NewLevelState();
