#pragma once

#include "shell/MessageBoxState.h"
#include "win32/windows.h"

// Panel frame of the e-mail dialog in GAME_MESSAGEBOXES.
#define EMAIL_PANEL_FRAME 7
// The address field: at most 79 characters with the cursor, and the terminator.
#define EMAIL_FIELD_SIZE 80
#define EMAIL_CURSOR_MS 250

// Opens the EMAILCAPTURE dialog unless a dialog is already open.
bool OpenEmailCaptureDialog(bool bDim);

// The EMAILCAPTURE dialog: one field for the player's e-mail address, Submit and No thanks.
class CEmailCaptureState : public CMessageBoxState {
public:
  CEmailCaptureState();

  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  bool Update() override;
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override;
  bool OnChar(UINT nChar, LPARAM lKeyData) override;
  bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData) override;
  bool CreateButtons() override;
  bool Show(bool bRedraw) override;

  void DrawField();
  void SetCursorShown(bool bShown);
  // The text without the cursor, into a buffer of EMAIL_FIELD_SIZE.
  void GetText(char* pszText) const;
  void Close(int nAnswer);

  char m_szField[EMAIL_FIELD_SIZE];  // the text, with '_' behind it while the cursor shows
  bool m_bCursorShown;
  DWORD m_dwCursorTime;  // game clock
};

CState* NewEmailCaptureState();
