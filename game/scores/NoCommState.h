#pragma once

#include "shell/MessageBoxState.h"
#include "win32/windows.h"

class CKesGuiSpriteToggle;

#define NOCOMM_PANEL_FRAME 12

// The NOCOMM dialog: the leaderboard service could not be reached; its check box stops the
// exchange of scores with the service.
class CNoCommState : public CMessageBoxState {
public:
  CNoCommState();

  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override;
  bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData) override;
  bool CreateButtons() override;

  CKesGuiSpriteToggle* m_pCheckBox;  // owned by the buttons
};

CState* NewNoCommState();
