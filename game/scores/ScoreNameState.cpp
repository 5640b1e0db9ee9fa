/*
 * Takes the player's name after a game, stores the score, then drives the boards' exchange with
 * the service one frame at a time. Init chooses between name entry, a notice that codes were used,
 * the working panel and closing at once. OK turns name entry into the exchange inside the same
 * dialog; Update then calls StepExchange until the boards are done or one fails. The flags
 * m_bExchanging and m_bFailed decide which button, drawing and keys apply, so they are set before
 * SetPanel and the redraw that follows it. Results stay in the global boards and g_NewScoreEntry,
 * which the scores screen reads.
 */
#include "scores/ScoreNameState.h"

#include <cstdio>
#include <cstring>

#include "app/QorEngine.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "libs/DDrawMgr/PixelFormat.h"
#include "play/GameRecord.h"
#include "rez/RezMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameSounds.h"
#include "shell/GameStateMgr.h"
#include "shell/GameUtil.h"
#include "shell/MessageBoxControls.h"
#include "shell/Settings.h"
#include "shell/StateNames.h"
#include "shell/TextStyle.h"
#include "shell/WinMain.h"
#include "text/KesText.h"

namespace {

const int kCursorBlinkMs = 250;
const int kAnimationMs = 250;
const int kAnimationX = 402, kAnimationY = 316;
const char kCursor = '_';

DWORD PixelOf(int r, int g, int b) {
  // Drops the channel's low bits and moves the rest to its place in the pixel: 255 with a loss of
  // 3 and a shift of 11 gives 31 << 11 = 63488. A channel with a negative shift adds nothing.
  auto channel = [](int v, int nShift, int nLoss) -> DWORD {
    return nShift < 0 ? 0 : (DWORD)((unsigned)v >> nLoss) << nShift;
  };
  return channel(r, g_nRedShift, g_nRedLoss) | channel(g, g_nGreenShift, g_nGreenLoss) |
         channel(b, g_nBlueShift, g_nBlueLoss);
}

CDirSurf* ThirdSurface() {
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  return pDisplay != nullptr && pDisplay->m_pThird != nullptr ? pDisplay->m_pThird->GetSurface() : nullptr;
}

// A null text gives an empty one, and a long text is cut to nSize - 1 characters. Only a..z are
// changed, so accented letters keep their bytes.
void CopyUpperAscii(char* pszOut, size_t nSize, const char* pszText) {
  snprintf(pszOut, nSize, "%s", pszText != nullptr ? pszText : "");
  for (char* p = pszOut; *p != '\0'; ++p)
    if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
}

// The server's board of the game's mode takes the new entry at the rank the service gave it,
// unless the entry fetched at that place is already this game.
void MergeNewEntry(CHighScoreMgr& board, int nRank) {
  const CHighScoreEntry* pNew = g_NewScoreEntry.pEntry;
  if (pNew == nullptr || nRank < 1 || nRank > HIGHSCORE_SERVER_ENTRIES) return;
  if (nRank <= board.GetCount()) {
    const CHighScoreEntry& e = board.m_Entries[nRank - 1];
    // The four compared values stand for the game's identity here; a match means the fetched list
    // already holds it and a second copy would show twice.
    if (e.m_nScore == pNew->m_nScore && e.m_nLevel == pNew->m_nLevel && e.m_nThird == pNew->m_nThird &&
        strcmp(e.m_szName, pNew->m_szName) == 0)
      return;
  }
  // The board is kept sorted, so its last entry is the lowest. It gives up its slot first, because
  // a full board has no room for the copy.
  if (board.IsFull() && board.GetCount() > 0) {
    board.m_Entries[board.GetCount() - 1].Clear();
    --board.m_nCount;
  }
  // The rank only decided whether to merge; it is not passed on, so the entry's position comes
  // from the board itself.
  board.AddEntryCopy(*pNew);
}

}  // namespace

// The cursor is part of the text while it is shown, so each edit works in front of it. Backspace
// turns "AB_" into "A_", and "AB" into "A" when the cursor is hidden.
bool EditScoreName(char* pszName, bool bCursorShown, UINT nChar) {
  const int nLength = (int)strlen(pszName);
  if (nChar == 8) {
    if (nLength >= 2) {
      if (bCursorShown) {
        pszName[nLength - 2] = kCursor;
        pszName[nLength - 1] = '\0';
      } else {
        pszName[nLength - 1] = '\0';
      }
      return true;
    }
    // A lone cursor is not a character of the name and must survive Backspace; a lone letter with
    // the cursor hidden is removed.
    if (nLength == 1 && !(bCursorShown && pszName[0] == kCursor)) {
      pszName[0] = '\0';
      return true;
    }
    return false;
  }
  // The length counts a shown cursor. At most 30 characters pass this test, so the terminator
  // written below lands at index 31 or lower, inside the buffer.
  if (nChar < 32 || nChar > 126 || nLength >= HIGHSCORE_NAME_SIZE - 1) return false;
  // The new character overwrites the cursor, which moves one place on: "AB_" and C give "ABC_".
  if (bCursorShown && nLength > 0) {
    pszName[nLength - 1] = (char)nChar;
    pszName[nLength] = kCursor;
  } else {
    pszName[nLength] = (char)nChar;
  }
  pszName[nLength + 1] = '\0';
  return true;
}

// Only the low end is bounded. A rank such as 57 is kept, so that the scores screen can print it,
// although MergeNewEntry takes none above 20.
int BoundServerRank(int nRank) { return nRank < 1 ? 0 : nRank; }

CScoreNameState::CScoreNameState()
    : m_szName(""),
      m_bCursorShown(false),
      m_dwCursorTime(0),
      m_bCloseAtOnce(false),
      m_bExchanging(false),
      m_bFailed(false),
      m_bCommRunning(false),
      m_nAnimFrame(1),
      m_dwAnimTime(0),
      m_dwExchangeStart(0),
      m_nStep(0),
      m_bAfterGame(false),
      m_bCodesUsed(false),
      m_bClosing(false),
      m_pCheckBox(nullptr),
      m_szCodesTitle(""),
      m_szCodesBody("") {}

// Only frames of the message box set are loaded here. The caller must lay out or redraw the dialog
// afterwards to make the change visible.
void CScoreNameState::SetPanel(const char* pszSet, int nFrame) {
  snprintf(m_szPanelSet, sizeof(m_szPanelSet), "%s", pszSet);
  m_nPanelFrame = nFrame;
  if (strcmp(pszSet, MESSAGEBOX_PANEL_SET) == 0 && g_QorEngine.m_pImageSetMgr != nullptr)
    g_QorEngine.m_pImageSetMgr->LoadFrame(m_szPanelSet, m_nPanelFrame, &g_RezMgr, MESSAGEBOX_PANEL_FOLDER);
  // The old buttons belong to the old panel. Clearing this marks them as not made, and
  // CreateButtons reads m_bExchanging and m_bFailed when it makes the next ones.
  m_bButtonsMade = false;
}

bool CScoreNameState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  m_bCursorShown = m_bCloseAtOnce = m_bExchanging = m_bFailed = m_bCommRunning = m_bClosing = false;
  m_bCodesUsed = false;
  m_pCheckBox = nullptr;
  m_nStep = 0;
  m_nAnimFrame = 1;
  // Forgets the previous game, so that opening the dialog without a new score highlights and
  // merges nothing.
  g_NewScoreEntry = NEWSCOREENTRY{nullptr, 0, 0, 0};
  // Only the server boards are emptied. If the exchange is skipped or fails, they show no results
  // from an earlier fetch, while the local boards keep their entries.
  for (int i = 0; i < 2; ++i) {
    g_pDailyBoards[i].Clear();
    g_pAllTimeBoards[i].Clear();
  }
  // The covered state tells how the dialog was opened: over the play state a game has just ended,
  // over anything else only the exchange is wanted.
  m_bAfterGame = g_StateMgr.m_pCovered != nullptr && g_StateMgr.m_pCovered->m_nId == STATE_PLAY;
  m_nDefaultCommand = ID_OK;
  m_nCancelCommand = ID_CANCEL;

  if (m_bAfterGame) {
    m_bCodesUsed = g_bCodesUsed != 0;
    if (m_bCodesUsed) {
      SetPanel(MESSAGEBOX_PANEL_SET, SCORENAME_CODES_FRAME);
      char szText[sizeof(m_szCodesBody)];
      GetInfoString("NO_HIGH_SCORE_CHEATER_TITLE", szText, (int)sizeof(m_szCodesTitle), "");
      CopyUpperAscii(m_szCodesTitle, sizeof(m_szCodesTitle), szText);
      GetInfoString("NO_HIGH_SCORE_CHEATER_BODY", szText, (int)sizeof(m_szCodesBody), "");
      CopyUpperAscii(m_szCodesBody, sizeof(m_szCodesBody), szText);
    } else {
      SetPanel(MESSAGEBOX_PANEL_SET, SCORENAME_ENTRY_FRAME);
      const char* pszDefault = g_GameMgr.m_szHighScoreDefaultName;
      // The default name is read up to 31 characters, whether or not a terminator follows. A full
      // name puts the cursor at index 31 and the terminator at index 32, the last byte of
      // m_szName.
      size_t nDefault = strnlen(pszDefault, HIGHSCORE_NAME_SIZE - 1);
      memcpy(m_szName, pszDefault, nDefault);
      m_szName[nDefault] = '\0';
      // The cursor goes behind the name, which may already be full.
      const size_t n = strlen(m_szName);
      m_szName[n] = kCursor;
      m_szName[n + 1] = '\0';
      m_bCursorShown = true;
      m_dwCursorTime = g_dwGameTime;
    }
    InitDialog(nId, dwParam1, dwParam2, dwFlags);
  } else if (g_bDisableWorldRecords) {
    // With world records off there is nothing to ask or exchange. No panel is made, and the pop is
    // left to the first Update because the state is still being set up here.
    CGameState::Init(nId, dwParam1, dwParam2, dwFlags);
    m_bCloseAtOnce = true;
  } else {
    m_bExchanging = true;
    SetPanel(SCORENAME_WORKING_SET, SCORENAME_WORKING_FRAME);
    InitDialog(nId, dwParam1, dwParam2, dwFlags);
    // This only sets the clocks and flags; the first board is started by StepExchange on the next
    // Update.
    StartExchange();
  }
  // Set again after the dialog setup, so that these two values hold whatever the setup did to
  // them.
  m_nDefaultCommand = ID_OK;
  m_nCancelCommand = ID_CANCEL;
  return true;
}

// For a panel 300 px high the button's y is 264 px below the panel's top, 270 on the working panel
// (300 + 6 - 36) and 216 on the failure panel (300 - 48 - 36).
bool CScoreNameState::CreateButtons() {
  m_Buttons.RemoveAll();
  m_Buttons.Init(g_hMainWnd, nullptr);
  m_pCheckBox = nullptr;
  // While the exchange runs the one button cancels it; on the other panels it confirms.
  const int nCommand = m_bExchanging ? ID_CANCEL : ID_OK;
  // The working panel's button sits as if the panel were 6 px taller; the failure panel's as if
  // it were 48 px shorter, above the check box's row.
  const int nHeight = m_nPanelHeight + (m_bExchanging ? 6 : (m_bFailed ? -48 : 0));
  CDialogSpritePushButton* pButton = new CDialogSpritePushButton();
  if (!pButton->InitWithSetName(1, m_nPanelLeft + m_nPanelHalfWidth, m_nPanelTop + nHeight - 36, (DWORD)nCommand,
                                &g_QorEngine, MessageBoxButtonSet(MessageBoxButtonIndex(nCommand)), 0,
                                KESGUI_HOVERABLE) ||
      !m_Buttons.Add(pButton, true))
    delete pButton;
  // The setting is offered only after a failure. The box starts from the current value, since it
  // may have been changed elsewhere.
  if (m_bFailed) {
    CDialogSpriteToggle* pBox = new CDialogSpriteToggle();
    if (pBox->InitWithSetName(2, m_nPanelLeft + 45, m_nPanelTop + 262, ID_DLGCHECK_OFF, ID_DLGCHECK_ON, &g_QorEngine,
                              "GAME_CHECKBOXES", 0, KESGUI_HOVERABLE) &&
        m_Buttons.Add(pBox, true)) {
      pBox->m_nRight += 200;  // over the printed label
      pBox->SetState(g_bDisableWorldRecords ? 1 : 0);
      m_pCheckBox = pBox;
    } else {
      delete pBox;
    }
  }
  m_bButtonsMade = true;
  return true;
}

void CScoreNameState::DrawNameField() {
  // The field exists only on the name entry panel; on the others this rectangle would paint over
  // their picture.
  if (!m_bAfterGame || m_bCodesUsed || m_bExchanging || m_bFailed) return;
  const int L = m_nPanelLeft, T = m_nPanelTop;
  RECT rc = {L + 36, T + 163, L + 415, T + 188};
  // The layer keeps the panel for fades; the saved frame is what is on screen after the fade.
  for (CDirSurf* pSurface : {g_pDialogLayer, ThirdSurface()}) {
    if (pSurface == nullptr) continue;
    // The fill wipes the previous text and cursor, since the panel beneath is not drawn again for
    // a blink or a key.
    pSurface->FillRect(&rc, PixelOf(8, 8, 8));
    CTextStyle style;
    if (!style.Init(pSurface, &g_KesText)) continue;
    style.SetFontName("Arial");
    style.SetFontSize(16);
    style.SetColor(255, 255, 255);
    style.SetShadowColor(8, 8, 8);
    style.SetStyle(2);
    style.SetShadowOffset(0, 0);
    style.SetAlignment(TEXTSTYLE_LEFT | TEXTSTYLE_TOP | TEXTSTYLE_NOWRAP);
    style.SetRect(L + 38, T + 163, L + 413, T + 188);
    style.SetAlignBaseline(false);
    style.SetClipToRect(true);
    style.Draw(m_szName);
    style.Term();
  }
  // The surfaces were written directly, not through m_Draw, so its flag has to be set by hand.
  m_Draw.m_bDrawn = true;
}

void CScoreNameState::DrawAnimation() {
  CImageSet* pSet =
      g_QorEngine.m_pImageSetMgr != nullptr ? g_QorEngine.m_pImageSetMgr->FindSet(SCORENAME_ANIMATION_SET) : nullptr;
  if (pSet != nullptr) m_Draw.DrawFrameCentered(kAnimationX, kAnimationY, pSet, m_nAnimFrame);
}

// Order matters: the layout comes first, then whatever belongs into the panel picture, then
// ShowDialog brings the panel up. A failed layout or show leaves the name field undrawn.
bool CScoreNameState::Show(bool bRedraw) {
  if (!Layout(bRedraw)) return false;
  CDirSurf* pTarget = g_pDialogLayer != nullptr ? g_pDialogLayer : ThirdSurface();
  if (m_bExchanging) {
    DrawAnimation();
  } else if (m_bAfterGame && m_bCodesUsed && !m_bFailed && pTarget != nullptr) {
    const int L = m_nPanelLeft, T = m_nPanelTop, R = L + m_nPanelWidth, B = T + m_nPanelHeight;
    m_Draw.DrawText(pTarget, m_szCodesTitle, L + 50, T + 22, R - 50, T + 58, 32, 1, 1, "Arial", &g_KesText, 255, 63);
    m_Draw.DrawText(pTarget, m_szCodesBody, L + 30, T + 50, R - 30, B - 40, 15, 1, 1, "Arial", &g_KesText, 255, 63);
  }
  if (!ShowDialog()) return false;
  // The field is drawn last, over the faded-in panel, so that its blinking cursor can be redrawn alone.
  DrawNameField();
  return true;
}

// A dialog that is closing, or that closes at once and never had a panel, must not be painted
// again over the state beneath.
bool CScoreNameState::Redraw(bool bFlip) {
  if (m_bClosing || m_bCloseAtOnce || !g_QorEngine.IsValid() || g_QorEngine.m_pDisplayMgr == nullptr) return false;
  return CMessageBoxState::Redraw(bFlip);
}

bool CScoreNameState::StartExchange() {
  if (g_bDisableWorldRecords) return false;
  m_bCommRunning = true;
  // NOTE: the steps are timed on the monotonic millisecond clock rather than the wall clock, so
  // that a clock set back cannot hold the exchange.
  m_dwExchangeStart = timeGetTime();
  m_dwAnimTime = m_dwExchangeStart;
  m_nStep = 0;
  return true;
}

// One call does at most one start. All boards are polled first, then the next one may begin, then
// the six results are judged together.
void CScoreNameState::StepExchange() {
  if (!m_bCommRunning || g_bDisableWorldRecords) return;
  int anResult[HIGHSCORE_BOARD_COUNT];
  for (int k = 0; k < HIGHSCORE_BOARD_COUNT; ++k) anResult[k] = g_HighScoreBoards[k].Poll();

  if (m_nStep < HIGHSCORE_BOARD_COUNT) {
    const int k = m_nStep;
    // A board starts when its predecessor is finished or idle, or when its time has come: board 3
    // at the latest 999 ms after the exchange began. The unsigned difference stays right when the
    // millisecond clock wraps.
    const bool bDue = k == 0 || anResult[k - 1] == 2 || anResult[k - 1] == 0 ||
                      timeGetTime() - m_dwExchangeStart >= (DWORD)(k * SCORENAME_STEP_MS);
    if (bDue) {
      // The first two boards are posted and the other four fetched, so both posts have been
      // started before the first fetch.
      bool bStarted = k < 2 ? g_HighScoreBoards[k].BeginPutEntriesToServer()
                            : g_HighScoreBoards[k].BeginGetEntriesFromServer();
      // The poll above was taken before this start, so its result is replaced: busy if the board
      // started, failed if it refused.
      anResult[k] = bStarted ? 1 : 3;
      ++m_nStep;
    } else {
      // A board still waiting for its turn counts as busy. Without this an idle value could end
      // the exchange before all six boards were started.
      anResult[k] = 1;
    }
  }

  bool bFailed = false, bBusy = false;
  for (int n : anResult) {
    bFailed = bFailed || n == 3;
    bBusy = bBusy || n == 1;
  }
  // One failed board ends the whole exchange, even while others are busy; those are cancelled so
  // that no transfer runs on behind the failure panel.
  if (bFailed) {
    for (CHighScoreMgr& board : g_HighScoreBoards) board.CommCancel();
    m_bCommRunning = false;
    m_bExchanging = false;
    ShowFailurePanel();
    return;
  }
  if (bBusy) return;
  m_bCommRunning = false;
  m_bExchanging = false;
  FinishExchange();
}

void CScoreNameState::FinishExchange() {
  // Ranks come from the service: one that cannot be a place is no rank.
  g_NewScoreEntry.nDailyRank = BoundServerRank(g_NewScoreEntry.nDailyRank);
  g_NewScoreEntry.nAllTimeRank = BoundServerRank(g_NewScoreEntry.nAllTimeRank);
  // When opened from the title there is no new game, and the fetched boards stay as they came.
  if (g_NewScoreEntry.pEntry == nullptr) return;
  // Only the two server boards of the mode just played can take the game; the other mode's boards
  // are left alone.
  const int nMode = GetHighScoreBoardIndex(g_nGameMode, g_nLevel);
  MergeNewEntry(g_pDailyBoards[nMode], g_NewScoreEntry.nDailyRank);
  MergeNewEntry(g_pAllTimeBoards[nMode], g_NewScoreEntry.nAllTimeRank);
}

void CScoreNameState::ShowFailurePanel() {
  // Both flags come before the redraw: CreateButtons takes the OK button and the check box from
  // them, and Show stops drawing the animation.
  m_bExchanging = false;
  m_bFailed = true;
  SetPanel(MESSAGEBOX_PANEL_SET, SCORENAME_FAILED_FRAME);
  CMessageBoxState::Redraw(true);
}

bool CScoreNameState::Update() {
  if (m_bCloseAtOnce) {
    m_bCloseAtOnce = false;
    g_StateMgr.PopState();
    return true;
  }
  m_Buttons.Update();
  m_Buttons.Draw(false);
  // During Close the buttons are drawn and presented one last time, with no exchange step and no
  // cursor blink.
  if (m_bClosing) {
    m_Draw.Present(true);
    return true;
  }
  if (m_bExchanging) {
    StepExchange();
    if (!m_bFailed) {
      const DWORD dwNow = timeGetTime();
      // The picture advances every 250 ms and wraps from frame 5 to frame 1, however often Update
      // is called.
      if (dwNow - m_dwAnimTime >= (DWORD)kAnimationMs) {
        m_dwAnimTime = dwNow;
        m_nAnimFrame = m_nAnimFrame >= SCORENAME_ANIMATION_FRAMES ? 1 : m_nAnimFrame + 1;
        DrawAnimation();
      }
      // StepExchange cleared the flag without setting m_bFailed, so every board is done and the
      // dialog closes without asking for another key.
      if (!m_bExchanging) {
        // Popping deletes this state: nothing of it is touched after.
        g_nMessageBoxAnswer = ID_OK;
        g_StateMgr.PopState();
        return true;
      }
    }
  } else if (m_bAfterGame && !m_bFailed && !m_bCodesUsed && g_dwGameTime - m_dwCursorTime >= (DWORD)kCursorBlinkMs) {
    m_dwCursorTime = g_dwGameTime;
    const size_t n = strlen(m_szName);
    // The cursor is toggled by editing the text itself. The last character is tested before
    // removal, and adding needs a free byte: a 31-character name still passes, as 31 is below 32.
    if (m_bCursorShown && n > 0 && m_szName[n - 1] == kCursor) {
      m_szName[n - 1] = '\0';
      m_bCursorShown = false;
    } else if (!m_bCursorShown && n < sizeof(m_szName) - 1) {
      m_szName[n] = kCursor;
      m_szName[n + 1] = '\0';
      m_bCursorShown = true;
    }
    DrawNameField();
  }
  m_Draw.Present(true);
  return true;
}

// The key counts as handled in every case. The tick sounds only when the text changed, so a full
// field or a refused character stays silent.
bool CScoreNameState::OnChar(UINT nChar, LPARAM lKeyData) {
  if (!m_bAfterGame || m_bCodesUsed || m_bFailed || m_bExchanging || m_bClosing) return true;
  if (EditScoreName(m_szName, m_bCursorShown, nChar)) {
    DrawNameField();
    PlayGameSound("GAME_TICK");
  }
  return true;
}

bool CScoreNameState::OnKeyDown(UINT nVirtKey, LPARAM lKeyData) {
  const LPARAM lReply = (LPARAM)g_MessageBoxParams.nReply;
  // Enter does nothing during the exchange. Escape cancels it then, but elsewhere sends ID_OK, so
  // on the name panel Escape stores the score just as Enter does.
  if (nVirtKey == VK_RETURN && !m_bExchanging)
    PostMessageA(g_hMainWnd, WM_COMMAND, ID_OK, lReply);
  else if (nVirtKey == VK_ESCAPE)
    PostMessageA(g_hMainWnd, WM_COMMAND, m_bExchanging ? ID_CANCEL : ID_OK, lReply);
  return true;
}

void CScoreNameState::Close(int nAnswer) {
  g_nMessageBoxAnswer = nAnswer;
  // Must be set before Update, which then only draws, and it makes OnCommand ignore further OK and
  // cancel commands. After the pop only the argument and globals are used, because this object is
  // gone.
  m_bClosing = true;
  Update();
  g_StateMgr.PopState();
  PostMessageA(g_hMainWnd, WM_COMMAND, ID_SCORENAMEDONE, (LPARAM)nAnswer);
}

bool CScoreNameState::OnCommand(int nNotify, int nId, LPARAM lParam) {
  switch (nId) {
    case ID_OK:
      // A second OK queued behind the first (a held Enter, a click) finds the exchange running.
      if (m_bClosing || m_bExchanging) return true;
      // Comes before the name branch because m_bAfterGame stays set after a failure; otherwise OK
      // here would add the same game a second time.
      if (m_bFailed) {
        Close(ID_OK);
        return true;
      }
      if (m_bAfterGame && !m_bCodesUsed) {
        const size_t n = strlen(m_szName);
        // The flag tells the cursor from an underscore the player typed: only a shown cursor is
        // cut off, so it is not stored with the name.
        if (m_bCursorShown && n > 0 && m_szName[n - 1] == kCursor) m_szName[n - 1] = '\0';
        m_bCursorShown = false;
        // The game must be on its local board before the exchange starts, because the local boards
        // are what gets posted.
        AddHighScore(m_szName);
        snprintf(g_GameMgr.m_szHighScoreDefaultName, sizeof(g_GameMgr.m_szHighScoreDefaultName), "%.*s",
                 HIGHSCORE_NAME_SIZE, m_szName);
      }
      if (!g_bDisableWorldRecords) {
        m_bExchanging = true;
        StartExchange();
        SetPanel(SCORENAME_WORKING_SET, SCORENAME_WORKING_FRAME);
        CMessageBoxState::Redraw(true);
      } else {
        Close(ID_OK);
      }
      return true;
    case ID_CANCEL:
      if (m_bClosing) return true;
      if (m_bExchanging) {
        // Cancelling does not close the dialog: it leads to the failure panel, where the player
        // can also switch the exchange off.
        for (CHighScoreMgr& board : g_HighScoreBoards) board.CommCancel();
        m_bCommRunning = false;
        ShowFailurePanel();
      } else {
        Close(ID_CANCEL);
      }
      return true;
    case ID_DLGCHECK_OFF:
      g_bDisableWorldRecords = 0;
      return true;
    case ID_DLGCHECK_ON:
      g_bDisableWorldRecords = 1;
      return true;
    default:
      return false;
  }
}

CState* NewScoreNameState() { return new CScoreNameState(); }
