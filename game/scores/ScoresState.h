#pragma once

#include "gui/KesGuiContainer.h"
#include "shell/GameState.h"
#include "win32/windows.h"

class CAniObject;
class CHighScoreMgr;

#define SCORES_TAB_COUNT 6
#define SCORES_TABHIGHLIGHT_ID 202
#define SCORES_TABHIGHLIGHT_LAYER 1000
// Lines 1..20 under the extra line 0 of the game just played.
#define SCORES_TABLE_LINES 20
#define SCORES_CELL_TEXT 40

// One line of the table as the screen prints it.
struct SCORESLINE {
  bool bShown;
  bool bHighlighted;
  char szPlace[SCORES_CELL_TEXT];
  char szName[SCORES_CELL_TEXT];
  char szLevel[SCORES_CELL_TEXT];
  char szThird[SCORES_CELL_TEXT];
  char szScore[SCORES_CELL_TEXT];
};

// The tab (1..6) whose widened rectangle holds the point, the first one hit; 0 for none.
int ScoresTabAt(int x, int y);
// The local, daily or all-time board of a tab; null outside 1..6.
CHighScoreMgr* ScoresTabBoard(int nTab);
// The tab the screen opens on after the game just played.
int ScoresFirstTab();
// Courier's average seconds per car as "m:ss".
void FormatAverageTime(char* pszOut, int nSeconds);
// Line 0 (the game just played) and lines 1..20 of a tab's board; looking at a local tab also
// finds the new entry's place on that board.
void BuildScoresLines(int nTab, SCORESLINE aLines[SCORES_TABLE_LINES + 1]);

// The SCORES screen: six boards behind tabs (local, daily and all-time, Courier then Scenic),
// the game just played on an extra first line and highlighted in the table.
class CScoresState : public CGameState {
public:
  CScoresState();

  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  void Term() override;
  bool Update() override;
  bool OnUncovered(int nDialogId) override;
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override;
  bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData) override;
  bool OnMouseMove(UINT nFlags, int x, int y) override;
  bool OnLButtonDown(UINT nFlags, int x, int y) override;
  bool OnLButtonUp(UINT nFlags, int x, int y) override;
  bool Redraw(bool bFlip) override;

  // Into the back buffer and the saved frame; shown at once unless bShow is off (the first drawing
  // is shown by a transition).
  void DrawTable(bool bShow);

  int m_nTab;  // 1..6
  bool m_bEscOnly;
  CKesGuiContainer m_Buttons;
  CAniObject* m_apHighlights[SCORES_TAB_COUNT];  // owned by the scene

private:
  void GoToTitle();
};

CState* NewScoresState();
