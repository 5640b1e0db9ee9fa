#pragma once

#include "gui/KesGuiContainer.h"
#include "shell/GameState.h"
#include "win32/windows.h"

// Centre y of the row of four title buttons, with and without a saved game.
#define TITLE_BUTTON_ROW_WITH_SAVE 454
#define TITLE_BUTTON_ROW 479

// The title's buttons outlive the state: the container is static, as the dialogs over the title
// find it there.
extern CKesGuiContainer g_TitleButtons;

// The main menu: a background, six picture buttons and the version; it starts and resumes
// games and opens the scores, options and custom-pictures screens.
class CTitleState : public CGameState {
public:
  CTitleState();

  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  void Term() override;
  void Reset() override;
  bool OnEnter(int nPrevId) override;
  bool OnLeave(int nNextId) override;
  bool Update() override;
  bool OnUncovered(int nDialogId) override;
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override;
  bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData) override;
  bool OnMouseMove(UINT nFlags, int x, int y) override;
  bool OnLButtonDown(UINT nFlags, int x, int y) override;
  bool OnLButtonUp(UINT nFlags, int x, int y) override;
  bool Redraw(bool bFlip) override;

  void CreateButtons();
  void DrawVersion();

  BYTE m_bSavedGame;  // a saved game existed when the buttons were made

private:
  void TwoUpdates();
  void DrawScreen();
};

// How many of the two saved games (Scenic, Courier) exist.
int CountSavedGameFiles();
bool ScenicSaveExists();
// Pushes a dialog state over the current screen, dimmed or not; nothing while a dialog is open.
bool OpenDialogState(int nStateId, bool bDim);

CState* NewTitleState();
