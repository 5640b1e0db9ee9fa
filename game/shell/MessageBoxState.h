#pragma once

#include "gui/KesGuiContainer.h"
#include "shell/GameState.h"
#include "shell/MessageBoxDraw.h"
#include "win32/windows.h"

// Longest header or body a box keeps, with its terminator.
#define MESSAGEBOX_TEXT_SIZE 256
// Longest language text looked up for a box body, with its terminator.
#define MESSAGEBOX_INFO_TEXT_SIZE 4096
// Buttons of one box.
#define MESSAGEBOX_MAX_BUTTONS 4
// Indices of the button table; 0 is no button.
#define MESSAGEBOX_BUTTON_OK 1
#define MESSAGEBOX_BUTTON_CANCEL 2
#define MESSAGEBOX_BUTTON_YES 3
#define MESSAGEBOX_BUTTON_NO 4
#define MESSAGEBOX_BUTTON_NEXT 5
#define MESSAGEBOX_BUTTON_BACK 6
#define MESSAGEBOX_BUTTON_NOTHANKS 7
#define MESSAGEBOX_BUTTON_SUBMIT 8
#define MESSAGEBOX_BUTTON_COUNT 8

#define MESSAGEBOX_FADE_MS 250
#define MESSAGEBOX_DIM_LEVEL 96  // translucency of the screen behind: 0 opaque .. 255 invisible
#define MESSAGEBOX_DEFAULT_HEADER "GAME_MESSAGEBOXHEADERS_DEFAULT"
#define MESSAGEBOX_PANEL_SET "GAME_MESSAGEBOXES"
#define MESSAGEBOX_PANEL_FOLDER "GAME_IMAGES_MESSAGEBOXES"
// Width of a button whose set or frame is missing, for the layout.
#define MESSAGEBOX_BUTTON_WIDTH 108

// What the next dialog shows: filled by the openers (and by dialogs before they are pushed), read
// while the dialog starts, put back to the defaults when it ends.
struct MESSAGEBOXPARAMS {
  int nButton1;  // index into the button table; 0: no buttons
  int nFrame;    // of the panel and of an image header
  int nBodyFontSize;
  int nHeaderFontSize;
  BYTE bDim;
  BYTE bHeaderIsImage;
  char szHeader[MESSAGEBOX_TEXT_SIZE];  // text, or the name of an image set
  char szBody[MESSAGEBOX_TEXT_SIZE];
  int nButton2;
  int nButton3;
  int nButton4;
  int nReply;  // lParam of the closing ID_MSGBOXCLOSED
  int nOffsetX;  // added to the centred panel position
  int nOffsetY;
};

extern MESSAGEBOXPARAMS g_MessageBoxParams;
extern BYTE g_bDialogFadeSkipped;

void ResetMessageBoxParams();
// 0 for a command that has no button.
int MessageBoxButtonIndex(int nCommand);
// 0 outside the table.
int MessageBoxButtonCommand(int nIndex);
// Null outside the table.
const char* MessageBoxButtonSet(int nIndex);

// Copies at most 255 bytes of a box text, never cutting a UTF-8 character; with bUpper the
// ASCII letters become capitals (other bytes are left alone, so UTF-8 stays valid).
void CopyMessageBoxText(char* pszOut, const char* pszText, bool bUpper);

// Push the MESSAGEBOX state; false (and nothing changes) while another dialog is open. Button
// arguments are commands (ID_OK, ID_YES ...), 0 for none.
bool OpenMessageBox(int nReply, const char* pszHeader, const char* pszBody, int nButton1, int nButton2,
                    int nButton3, int nButton4, bool bHeaderIsImage, int nBodyFontSize, bool bDim);
// The body comes from the executable's string table, which this program does not have: it is empty.
bool OpenMessageBoxFromResource(int nReply, const char* pszHeader, UINT nStringId, int nButton1, int nButton2,
                                int nButton3, int nButton4, bool bHeaderIsImage, int nBodyFontSize, bool bDim);
// The language text of the id under the default header, with OK, or with Yes and No.
bool OpenOkMessageBoxById(const char* pszTextId, bool bDim, int nReply);
bool OpenYesNoMessageBoxById(const char* pszTextId, bool bDim, int nReply);

// Called by a dialog before it switches screens or hands over to another dialog: its fade-out is
// skipped and the next dialog's fade-in starts from a copy of its layer.
void SkipDialogFade();

// The MESSAGEBOX state and the base of every dialog: a panel from an image set with a header, a
// body and buttons, drawn into the dialog layer and faded in over the darkened screen below.
class CMessageBoxState : public CGameState {
public:
  CMessageBoxState();
  ~CMessageBoxState() override;

  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  void Term() override;
  bool Update() override;
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override;
  bool OnPaint() override;
  bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData) override;
  bool OnMouseMove(UINT nFlags, int x, int y) override;
  bool OnLButtonDown(UINT nFlags, int x, int y) override;
  bool OnLButtonUp(UINT nFlags, int x, int y) override;
  bool Redraw(bool bFlip) override;
  virtual bool CreateButtons();
  virtual bool Show(bool bRedraw);

  // The common start and end of every dialog; a dialog sets its panel set and frame first.
  bool InitDialog(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags);
  void TermDialog();
  bool Layout(bool bRedraw);
  bool ShowDialog();
  // Blocks for the fade time.
  void Fade(bool bIn);

  char m_szPanelSet[MESSAGEBOX_TEXT_SIZE];
  int m_nPanelFrame;
  int m_nDefaultCommand;  // Enter and Space
  int m_nCancelCommand;   // Escape
  int m_nScreenWidth;
  int m_nScreenHeight;
  int m_nPanelWidth;
  int m_nPanelHeight;
  int m_nCenterX;
  int m_nCenterY;
  int m_nPanelHalfWidth;
  int m_nPanelHalfHeight;
  int m_nPanelLeft;
  int m_nPanelTop;
  RECT m_InnerRect;  // the panel frame's rectangle at the panel's place
  CMessageBoxDraw m_Draw;
  CKesGuiContainer m_Buttons;
  bool m_bButtonsMade;
  DWORD m_dwOpenTime;  // g_dwGameTime when the dialog started

private:
  bool m_bDialogStarted;  // TermDialog runs once, and only after InitDialog began
};

CState* NewMessageBoxState();
