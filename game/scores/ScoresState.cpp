/*
 * Shows one of six score tables and leads back to the title. Init creates the hidden tab
 * highlights and the button, picks the tab where the last game ranks best and draws it.
 * BuildScoresLines turns a board and g_NewScoreEntry into lines of text, and DrawTable paints them
 * into the back buffer and the saved frame, so that Update only has to refresh the buttons. A
 * click on another tab draws the table again from the boards in memory; nothing is fetched here.
 */
#include "scores/ScoresState.h"

#include <cstdio>
#include <cstring>

#include "app/QorEngine.h"
#include "gui/KesGuiControl.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "libs/DDrawMgr/PixelFormat.h"
#include "play/GameRecord.h"
#include "scene/AniObject.h"
#include "scene/SceneMgr.h"
#include "scene/TimedSpriteList.h"
#include "scores/HighScoreMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameStateMgr.h"
#include "shell/GameUtil.h"
#include "shell/LogoState.h"
#include "shell/StateNames.h"
#include "shell/Transitions.h"
#include "shell/WinMain.h"

namespace {

struct ScoresTab {
  int nLeft, nTop, nWidth, nHeight;
};

const ScoresTab kTabs[SCORES_TAB_COUNT] = {{20, 74, 115, 31},  {149, 74, 115, 31}, {278, 74, 115, 31},
                                           {407, 74, 115, 31}, {536, 74, 115, 31}, {665, 74, 115, 31}};

struct ScoresColumn {
  int nLeft, nRight;
};
const ScoresColumn kPlace = {141, 178}, kName = {181, 414}, kLevel = {417, 461}, kThird = {464, 563},
                   kScore = {566, 658};

const int kLine0Top = 131;
const int kLineTop = 144, kLineStep = 19, kLineHeight = 16;
const int kPanelX = 20, kPanelY = 100;
const int kMainMenuX = 400, kMainMenuY = 578;

const DWORD kTextColor = 0x00323232;       // (50, 50, 50) as 0x00BBGGRR
const DWORD kHighlightColor = 0x00F56723;  // (35, 103, 245)
const DWORD kTextFlags = 0x1C05;

// The ready flag outlives the screen object: the first drawing is the one shown by a transition.
bool s_bScoresReady = false;

// Together with TabKind this splits a tab number: tab 5 is Scenic, and (5 - 1) % 3 = 1 makes it
// the daily board. Both expect a tab from 1 to 6.
bool IsCourierTab(int nTab) { return nTab >= 1 && nTab <= 3; }
// 0 local, 1 daily, 2 all-time.
int TabKind(int nTab) { return (nTab - 1) % 3; }

CImageSet* FindSet(const char* pszName) {
  return g_QorEngine.m_pImageSetMgr != nullptr ? g_QorEngine.m_pImageSetMgr->FindSet(pszName) : nullptr;
}

CImageFrame* FindFrame(const char* pszSet, int nFrame) {
  CImageSet* pSet = FindSet(pszSet);
  // The number is checked against the set's range before the frame is asked for. A frame without a
  // surface also counts as missing, so callers need to test only for null.
  if (pSet == nullptr || nFrame < pSet->GetLowest() || nFrame > pSet->GetHighest()) return nullptr;
  CImageFrame* pFrame = pSet->GetFrame(nFrame);
  return pFrame != nullptr && pFrame->m_pSurface != nullptr ? pFrame : nullptr;
}

DWORD PixelOf(int r, int g, int b) {
  // For example, 193 with a loss of 2 and a shift of 5 gives 48 << 5 = 1536; a negative shift
  // leaves the channel out.
  auto channel = [](int v, int nShift, int nLoss) -> DWORD {
    return nShift < 0 ? 0 : (DWORD)((unsigned)v >> nLoss) << nShift;
  };
  return channel(r, g_nRedShift, g_nRedLoss) | channel(g, g_nGreenShift, g_nGreenLoss) |
         channel(b, g_nBlueShift, g_nBlueLoss);
}

// The place shown for the game just played on a tab of this kind.
int NewEntryPlace(int nTab) {
  switch (TabKind(nTab)) {
    case 0: return g_NewScoreEntry.nLocalPlace;
    case 1: return g_NewScoreEntry.nDailyRank;
    default: return g_NewScoreEntry.nAllTimeRank;
  }
}

// The place cell is left to the caller, since the new game's line may have none. The third value
// is a time on Courier boards, so 75 reads "1:15", and a plain number on Scenic ones.
void FillCells(SCORESLINE& line, const CHighScoreEntry& e, bool bCourier) {
  snprintf(line.szName, sizeof(line.szName), "%s", e.m_szName);
  FormatNumberWithCommas(line.szLevel, e.m_nLevel);
  if (bCourier)
    FormatAverageTime(line.szThird, e.m_nThird);
  else
    FormatNumberWithCommas(line.szThird, e.m_nThird);
  FormatNumberWithCommas(line.szScore, e.m_nScore);
}

void DrawCell(int nLeft, int nRight, int nTop, const char* pszText, bool bHighlighted) {
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  if (pDisplay == nullptr || pDisplay->m_pBack == nullptr || pDisplay->m_pThird == nullptr) return;
  RECT rc = {nLeft, nTop, nRight, nTop + kLineHeight};
  const DWORD dwFill = PixelOf(193, 193, 193);
  // Both surfaces are cleared before the text goes in, so nothing of an earlier cell shows
  // through. An empty text leaves just the grey cell.
  for (CDrawBuffer* pBuffer : {pDisplay->m_pBack, pDisplay->m_pThird})
    if (pBuffer->GetSurface() != nullptr) pBuffer->GetSurface()->FillRect(&rc, dwFill);
  if (pszText[0] == '\0') return;
  DrawTextOnDisplay(pszText, nLeft + 1, nTop, nRight, nTop + kLineHeight - 1, "Arial", 896, 896,
                    bHighlighted ? kHighlightColor : kTextColor, 255, 1, 1, 0, 63, 0, kTextFlags);
}

void DrawLine(const SCORESLINE& line, int nTop) {
  DrawCell(kPlace.nLeft, kPlace.nRight, nTop, line.szPlace, line.bHighlighted);
  DrawCell(kName.nLeft, kName.nRight, nTop, line.szName, line.bHighlighted);
  DrawCell(kLevel.nLeft, kLevel.nRight, nTop, line.szLevel, line.bHighlighted);
  DrawCell(kThird.nLeft, kThird.nRight, nTop, line.szThird, line.bHighlighted);
  DrawCell(kScore.nLeft, kScore.nRight, nTop, line.szScore, line.bHighlighted);
}

// Into the back buffer and the saved frame alike.
void DrawFrameOnDisplay(CImageFrame* pFrame, int x, int y) {
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  if (pFrame == nullptr || pDisplay == nullptr) return;
  for (CDrawBuffer* pBuffer : {pDisplay->m_pBack, pDisplay->m_pThird})
    if (pBuffer != nullptr && pBuffer->GetSurface() != nullptr)
      DrawImageOnSurface(pBuffer->GetSurface(), pFrame, x + pFrame->m_nHotX, y + pFrame->m_nHotY);
}

CSceneMgr* Scene() { return g_QorEngine.IsValid() ? g_QorEngine.m_pSceneMgr : nullptr; }

}  // namespace

// Each tab is hit up to 2 px outside its edges, borders included: tab 1 covers x 18..137 and y
// 72..107. The next one begins at x 147, so two tabs cannot both match. 0 means no tab.
int ScoresTabAt(int x, int y) {
  for (int i = 0; i < SCORES_TAB_COUNT; ++i) {
    const ScoresTab& t = kTabs[i];
    if (x >= t.nLeft - 2 && x <= t.nLeft - 2 + t.nWidth + 4 && y >= t.nTop - 2 && y <= t.nTop - 2 + t.nHeight + 4)
      return i + 1;
  }
  return 0;
}

CHighScoreMgr* ScoresTabBoard(int nTab) {
  if (nTab < 1 || nTab > SCORES_TAB_COUNT) return nullptr;
  const int nMode = IsCourierTab(nTab) ? 0 : 1;
  switch (TabKind(nTab)) {
    case 0: return &g_pLocalBoards[nMode];
    case 1: return &g_pDailyBoards[nMode];
    default: return &g_pAllTimeBoards[nMode];
  }
}

// The all-time board wins over the daily one, and the local board is used when neither rank is
// within 20 or no game was played. A Scenic game ranked 7 daily and 35 all-time opens tab 3 + 2 =
// 5.
int ScoresFirstTab() {
  const int nBase = g_nGameMode == 2 ? 0 : 3;
  if (g_NewScoreEntry.nAllTimeRank >= 1 && g_NewScoreEntry.nAllTimeRank <= 20) return nBase + 3;
  if (g_NewScoreEntry.nDailyRank >= 1 && g_NewScoreEntry.nDailyRank <= 20) return nBase + 2;
  return nBase + 1;
}

void FormatAverageTime(char* pszOut, int nSeconds) {
  // Negative averages read as 0:00. Seconds always take two digits, so 125 gives "2:05", and there
  // are no hours: 3600 gives "60:00".
  if (nSeconds < 0) nSeconds = 0;
  snprintf(pszOut, SCORES_CELL_TEXT, "%i:%02i", nSeconds / 60, nSeconds % 60);
}

void BuildScoresLines(int nTab, SCORESLINE aLines[SCORES_TABLE_LINES + 1]) {
  for (int i = 0; i <= SCORES_TABLE_LINES; ++i) aLines[i] = SCORESLINE{};
  CHighScoreMgr* pBoard = ScoresTabBoard(nTab);
  if (pBoard == nullptr) return;
  const CHighScoreEntry* pNew = g_NewScoreEntry.pEntry;
  const bool bCourier = IsCourierTab(nTab);

  // The place is searched again whenever a local tab is built, as positions move when a board is
  // sorted. It is matched by game GUID and stays 0 if the game is not on this board.
  if (pNew != nullptr && TabKind(nTab) == 0) {
    g_NewScoreEntry.nLocalPlace = 0;
    for (int i = 0; i < pBoard->GetCount() && i < SCORES_TABLE_LINES; ++i)
      if (strcmp(pBoard->m_Entries[i].m_szGameGuid, pNew->m_szGameGuid) == 0) {
        g_NewScoreEntry.nLocalPlace = i + 1;
        break;
      }
  }
  const int nPlace = NewEntryPlace(nTab);

  // The game's own line appears on all three tabs of its mode, even if it missed the board, but
  // not on the other mode's tabs, where its third value would be read wrongly.
  if (pNew != nullptr && bCourier == (g_nGameMode == 2)) {
    SCORESLINE& line = aLines[0];
    line.bShown = true;
    line.bHighlighted = true;
    // A score of 0 or a missing place leaves the place cell blank rather than showing a number.
    if (pNew->m_nScore > 0 && nPlace != 0) FormatNumberWithCommas(line.szPlace, nPlace);
    FillCells(line, *pNew, bCourier);
  }

  bool bHighlightedOne = false;
  for (int n = 1; n <= SCORES_TABLE_LINES && n <= pBoard->GetCount(); ++n) {
    const CHighScoreEntry& e = pBoard->m_Entries[n - 1];
    SCORESLINE& line = aLines[n];
    line.bShown = true;
    FormatNumberWithCommas(line.szPlace, n);
    FillCells(line, e, bCourier);
    if (pNew != nullptr && !bHighlightedOne && n >= nPlace && strcmp(e.m_szName, pNew->m_szName) == 0 &&
        e.m_nScore == pNew->m_nScore && e.m_nLevel == pNew->m_nLevel) {
      line.bHighlighted = true;
      bHighlightedOne = true;
    }
  }
}

CScoresState::CScoresState() : m_nTab(1), m_bEscOnly(false), m_apHighlights{} {}

bool CScoresState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  if (!CGameState::Init(nId, dwParam1, dwParam2, dwFlags)) return false;
  m_nTab = 1;
  for (CAniObject*& p : m_apHighlights) p = nullptr;
  if (CSceneMgr* pScene = Scene()) {
    CImageSet* pSet = FindSet("SCORES_TABHIGHLIGHTS");
    for (int i = 0; i < SCORES_TAB_COUNT; ++i) {
      CImageFrame* pFrame = FindFrame("SCORES_TABHIGHLIGHTS", i + 1);
      const int nHotX = pFrame != nullptr ? pFrame->m_nHotX : 0, nHotY = pFrame != nullptr ? pFrame->m_nHotY : 0;
      CAniObject* p = pScene->CreateObject(SCORES_TABHIGHLIGHT_ID, kTabs[i].nLeft + nHotX, kTabs[i].nTop + nHotY,
                                           SCORES_TABHIGHLIGHT_LAYER, "DoNothing", 0);
      // A highlight that could not be made stays null, and the loops over m_apHighlights skip it.
      if (p == nullptr) continue;
      m_apHighlights[i] = p;
      if (pFrame != nullptr) p->SetImageSetFrame(pSet, i + 1);
      // Highlights start hidden; OnMouseMove shows the one under the pointer.
      p->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
    }
  }
  m_bEscOnly = false;
  // Cleared before the first DrawTable, so that the table arrives with the transition, and set
  // right after it. Until then Redraw draws nothing.
  s_bScoresReady = false;
  ShowCursorAgain();
  m_Buttons.RemoveAll();
  m_Buttons.Init(g_hMainWnd, nullptr);
  CKesGuiSpritePushButton* pButton = new CKesGuiSpritePushButton();
  if (!pButton->InitWithSetName(1, kMainMenuX, kMainMenuY, ID_SCORESMAINMENU, &g_QorEngine, "SCORES_BUTTONS_MAINMENU",
                                0, KESGUI_HOVERABLE) ||
      !m_Buttons.Add(pButton, true))
    delete pButton;
  // Has to be settled before DrawTable, which takes both the panel picture and the board from
  // m_nTab.
  m_nTab = ScoresFirstTab();
  DrawTable(true);
  s_bScoresReady = true;
  return true;
}

// The first drawing after Init plays the transition whatever bShow says; later ones flip only if
// bShow is set, otherwise the picture just waits in the back buffer.
void CScoresState::DrawTable(bool bShow) {
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  if (!g_QorEngine.IsValid() || pDisplay == nullptr) return;
  // Background and panel are painted anew each time, which removes the lines of a longer table
  // shown before.
  DrawFrameOnDisplay(FindFrame("SCORES_BACKGROUNDS", 1), 0, 0);
  DrawFrameOnDisplay(FindFrame("SCORES_SCOREPANELS", m_nTab), kPanelX, kPanelY);

  SCORESLINE aLines[SCORES_TABLE_LINES + 1];
  BuildScoresLines(m_nTab, aLines);
  if (aLines[0].bShown) DrawLine(aLines[0], kLine0Top);
  for (int n = 1; n <= SCORES_TABLE_LINES; ++n)
    if (aLines[n].bShown) DrawLine(aLines[n], kLineTop + kLineStep * n);

  // The saved frame now holds the whole table; the back buffer gets it back with the button.
  pDisplay->RestoreFrame();
  m_Buttons.Draw(true);
  if (g_QorEngine.m_pTimedSpriteList != nullptr)
    g_QorEngine.m_pTimedSpriteList->DrawAll(pDisplay->m_pBack, pDisplay->m_pThird);
  // The saved frame already holds the table without the button, as each frame wants it back.
  if (!s_bScoresReady)
    PlayScreenTransition(500);
  else if (bShow && pDisplay->m_pPrimary != nullptr)
    pDisplay->m_pPrimary->Flip();
}

bool CScoresState::Update() {
  m_Buttons.Update();
  m_Buttons.Draw(false);
  PresentFrame();
  ReportFirstFrame(STATE_SCORES);
  return true;
}

bool CScoresState::Redraw(bool bFlip) {
  if (!g_QorEngine.IsValid()) return false;
  // A dialog asking for the whole screen shows it itself, over its own picture.
  if (s_bScoresReady) DrawTable(!bFlip);
  return true;
}

bool CScoresState::OnUncovered(int nDialogId) { return Redraw(false); }

void CScoresState::GoToTitle() {
  // The screen is replaced, and this object deleted, inside the change.
  Update();
  Update();
  g_StateMgr.ChangeState(STATE_TITLE, 0, 0, 0);
}

bool CScoresState::OnCommand(int nNotify, int nId, LPARAM lParam) {
  if (nId == ID_SCORESMAINMENU) {
    GoToTitle();
    return true;
  }
  // ID_SCORESIGNORE counts as handled but has no effect; other commands are passed back as
  // unhandled.
  return nId == ID_SCORESIGNORE;
}

bool CScoresState::OnKeyDown(UINT nVirtKey, LPARAM lKeyData) {
  const bool bLeaves = m_bEscOnly ? nVirtKey == VK_ESCAPE
                                  : nVirtKey == VK_ESCAPE || nVirtKey == VK_SPACE || nVirtKey == VK_RETURN;
  // The change replaces this screen, so no member may be used after it.
  if (bLeaves) g_StateMgr.ChangeState(STATE_TITLE, 0, 0, 0);
  return true;
}

bool CScoresState::OnMouseMove(UINT nFlags, int x, int y) {
  m_Buttons.OnMouseMove(nFlags, x, y);
  const int nHover = ScoresTabAt(x, y);
  for (int i = 1; i <= SCORES_TAB_COUNT; ++i) {
    CAniObject* p = m_apHighlights[i - 1];
    if (p == nullptr) continue;
    // Every move sets all six flags, so leaving a tab hides its highlight again. The open tab is
    // not highlighted, as clicking it does nothing.
    if (i == nHover && i != m_nTab)
      p->m_dwDrawFlags &= ~QOR_DRAW_HIDDEN;
    else
      p->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
  }
  return true;
}

bool CScoresState::OnLButtonDown(UINT nFlags, int x, int y) {
  m_Buttons.OnLButtonDown(nFlags, x, y);
  const int nTab = ScoresTabAt(x, y);
  // A click outside the tabs or on the open one skips the costly redraw.
  if (nTab != 0 && nTab != m_nTab) {
    m_nTab = nTab;
    // The clicked tab was highlighted by the pointer resting on it; it is hidden before the table
    // is drawn because it is now the open tab.
    for (CAniObject* p : m_apHighlights)
      if (p != nullptr) p->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
    DrawTable(true);
  }
  OnMouseMove(nFlags, x, y);
  return true;
}

bool CScoresState::OnLButtonUp(UINT nFlags, int x, int y) {
  m_Buttons.OnLButtonUp(nFlags, x, y);
  return true;
}

void CScoresState::Term() {
  CGameState::Term();
  // The highlights share one id and are removed together through it. The pointers are nulled
  // afterwards, since they no longer lead to live objects.
  if (g_QorEngine.IsValid()) KillObjectsById(SCORES_TABHIGHLIGHT_ID, true);
  for (CAniObject*& p : m_apHighlights) p = nullptr;
  m_Buttons.RemoveAll();
  Reset();
  // The name dialog reads this flag when it opens after a game, so it is kept until the scores
  // screen is left.
  g_bCodesUsed = 0;
}

CState* NewScoresState() { return new CScoresState(); }
