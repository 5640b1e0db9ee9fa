#pragma once

#include "scores/HighScoreMgr.h"
#include "shell/MessageBoxState.h"
#include "win32/windows.h"

class CKesGuiSpriteToggle;

// Panels of the dialog: frames of these sets.
#define SCORENAME_ENTRY_FRAME 5
#define SCORENAME_CODES_FRAME 1
#define SCORENAME_FAILED_FRAME 12
#define SCORENAME_WORKING_SET "GAME_WORKING"
#define SCORENAME_WORKING_FRAME 1
#define SCORENAME_ANIMATION_SET "GAME_WORKING_ANIMATION"
#define SCORENAME_ANIMATION_FRAMES 5
// Boards started in turn; a board not started by its predecessor's end is started this long after
// the one before it.
#define SCORENAME_STEP_MS 333
// Room for the name with the cursor behind a full 31-character name.
#define SCORENAME_TEXT_SIZE (HIGHSCORE_NAME_SIZE + 1)

// One key of the name field: Backspace (8) or a character 32..126; the cursor '_' ends the text
// while it is shown. Answers whether the text changed.
bool EditScoreName(char* pszName, bool bCursorShown, UINT nChar);
// A rank from the service that cannot be a place: below 1 it is none.
int BoundServerRank(int nRank);

// The SCORENAME dialog: after a game it asks for the player's name and enters the game on its
// mode's local board; then (and when opened from the title) it posts both local boards to the
// leaderboard service and fetches the four server boards, with a working panel while that runs
// and a failure panel when it does not.
class CScoreNameState : public CMessageBoxState {
public:
  CScoreNameState();

  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  bool Update() override;
  bool Redraw(bool bFlip) override;
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override;
  bool OnChar(UINT nChar, LPARAM lKeyData) override;
  bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData) override;
  bool CreateButtons() override;
  bool Show(bool bRedraw) override;

  // Refused while world records are off.
  bool StartExchange();
  // One frame of the exchange: polls every board and starts the next in turn.
  void StepExchange();

  char m_szName[SCORENAME_TEXT_SIZE];
  bool m_bCursorShown;
  DWORD m_dwCursorTime;  // game clock
  bool m_bCloseAtOnce;
  bool m_bExchanging;
  bool m_bFailed;
  bool m_bCommRunning;
  int m_nAnimFrame;  // 1..5
  DWORD m_dwAnimTime;      // millisecond clock
  DWORD m_dwExchangeStart;  // millisecond clock
  int m_nStep;              // 0..6
  bool m_bAfterGame;
  bool m_bCodesUsed;
  bool m_bClosing;
  CKesGuiSpriteToggle* m_pCheckBox;  // on the failure panel; owned by the buttons
  char m_szCodesTitle[254];
  char m_szCodesBody[1023];

private:
  void SetPanel(const char* pszSet, int nFrame);
  void ShowFailurePanel();
  void FinishExchange();
  void DrawNameField();
  void DrawAnimation();
  void Close(int nAnswer);
};

CState* NewScoreNameState();
