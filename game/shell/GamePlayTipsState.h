#pragma once

#include "play/GameRecord.h"
#include "shell/MessageBoxState.h"

#define TIPS_FIRST_PAGE 1
#define TIPS_LAST_PAGE 6
// The page only the timed mode needs, and the page that recommends the other mode.
#define TIPS_TIMER_PAGE 2
#define TIPS_MODE_PAGE 5
// Centres of the tips' buttons lie this far apart, this far above the panel's bottom.
#define TIPS_BUTTON_SPACING 131
#define TIPS_BUTTON_RAISE 32

// How far the player has read (g_nTipPage, g_nFurthestTipPage) is part of the game record.

// The page rules: the timer page is skipped in Scenic (mode 1), the last page offers no Next, and
// the furthest page follows. Answers whether Next is offered.
bool ApplyTipPageRules(int* pnPage, int* pnFurthest, int nGameMode);
// The panel of a page: its set and frame (page 5 shows the other mode's recommendation).
const char* TipPageSet(int nPage, int nGameMode, int* pnFrame);
// The archive folder its frame loads from.
const char* TipPageFolder(int nPage, int nGameMode);
// The x of the first of nButtons centred on nCenterX.
int TipButtonRowStart(int nCenterX, int nButtons);

// The rules-and-tips dialog of the play screen: one tip page at a time, with Resume, Next and,
// while hints are on, a button that turns them off.
class CGamePlayTipsState : public CMessageBoxState {
public:
  CGamePlayTipsState();

  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  bool CreateButtons() override;
  bool Show(bool bRedraw) override;
  bool Update() override;
  bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData) override;
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override;
  virtual bool ShowPage();

  // Draws the page's panel into the dialog layer (or the saved frame), or into pTarget.
  bool LayoutPage(CDirSurf* pTarget);
  void LoadPanel();
  void Close(int nCommand);
  void TurnPage();

  BYTE m_bNextOffered;
};

// Opens the tips over the play screen; nothing while a dialog is open.
void OpenGamePlayTipsDialog(bool bDim);

CState* NewGamePlayTipsState();
