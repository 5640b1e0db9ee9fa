/*
 * Runs a modal dialog that takes one line of typed text and accepts it once IsValidEmailAddress
 * agrees. Keys and the blink timer both edit m_szField, which holds the text and, while
 * m_bCursorShown is set, a trailing '_'; GetText gives the bare text for editing and checking.
 * Buttons, Enter and Escape all end in OnCommand, which calls Close. Close records the answer,
 * pops the dialog and posts ID_EMAILDONE with it.
 */
#include "scores/EmailCaptureState.h"

#include <cstdio>
#include <cstring>

#include "app/QorEngine.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "rez/RezMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameSounds.h"
#include "shell/GameState.h"
#include "shell/GameStateMgr.h"
#include "shell/GameUtil.h"
#include "shell/Settings.h"
#include "shell/StateNames.h"
#include "shell/TextStyle.h"
#include "shell/WinMain.h"
#include "text/KesText.h"

namespace {

// Characters the field holds with the cursor, the terminator not counted.
constexpr size_t kFieldLimit = 79;

}  // namespace

// The dim flag travels in the shared g_MessageBoxParams, so it has to be set before the push.
bool OpenEmailCaptureDialog(bool bDim) {
  if (g_StateMgr.m_pCovered != nullptr) return false;
  g_MessageBoxParams.bDim = bDim ? 1 : 0;
  return g_StateMgr.PushState(STATE_EMAILCAPTURE, 0, 0, 0);
}

CEmailCaptureState::CEmailCaptureState() : m_szField(), m_bCursorShown(false), m_dwCursorTime(0) {}

bool CEmailCaptureState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  strcpy(m_szPanelSet, MESSAGEBOX_PANEL_SET);
  m_nPanelFrame = EMAIL_PANEL_FRAME;
  if (g_QorEngine.m_pImageSetMgr != nullptr)
    g_QorEngine.m_pImageSetMgr->LoadFrame(m_szPanelSet, m_nPanelFrame, &g_RezMgr, MESSAGEBOX_PANEL_FOLDER);
  // The text and m_bCursorShown must agree from the start: an empty field with its cursor showing
  // is "_".
  strcpy(m_szField, "_");
  m_bCursorShown = true;
  m_dwCursorTime = g_dwGameTime;
  g_MessageBoxParams.nButton1 = MessageBoxButtonIndex(ID_SUBMIT);
  g_MessageBoxParams.nButton2 = MessageBoxButtonIndex(ID_NOTHANKS);
  g_MessageBoxParams.nButton3 = 0;
  g_MessageBoxParams.nButton4 = 0;
  InitDialog(nId, dwParam1, dwParam2, dwFlags);
  m_nDefaultCommand = ID_OK;
  m_nCancelCommand = ID_CANCEL;
  return true;
}

bool CEmailCaptureState::CreateButtons() { return CMessageBoxState::CreateButtons(); }

bool CEmailCaptureState::Show(bool bRedraw) {
  if (!Layout(bRedraw)) return false;
  DrawField();
  return ShowDialog();
}

// One trailing '_' is dropped, and only while the cursor shows, so typed underscores survive:
// "a_b_" with the cursor gives "a_b", and "a_" without it stays "a_".
void CEmailCaptureState::GetText(char* pszText) const {
  snprintf(pszText, EMAIL_FIELD_SIZE, "%s", m_szField);
  size_t n = strlen(pszText);
  if (m_bCursorShown && n > 0 && pszText[n - 1] == '_') pszText[n - 1] = '\0';
}

void CEmailCaptureState::SetCursorShown(bool bShown) {
  if (bShown == m_bCursorShown) return;
  char szText[EMAIL_FIELD_SIZE];
  // The bare text is taken before the flag changes, because GetText uses the flag to tell the
  // cursor from a typed underscore.
  GetText(szText);
  m_bCursorShown = bShown;
  snprintf(m_szField, sizeof(m_szField), bShown ? "%s_" : "%s", szText);
}

void CEmailCaptureState::DrawField() {
  CDirSurf* pTarget = m_Draw.m_pTarget;
  if (pTarget == nullptr && g_QorEngine.m_pDisplayMgr != nullptr && g_QorEngine.m_pDisplayMgr->GetThirdBuffer() != nullptr)
    pTarget = g_QorEngine.m_pDisplayMgr->GetThirdBuffer()->GetSurface();
  if (pTarget == nullptr) return;
  const int L = m_nPanelLeft, T = m_nPanelTop;
  RECT rc = {L + 36, T + 140, L + 414, T + 163};
  // Wiping the box first removes the old text, which matters when a character is deleted or the
  // cursor goes off. The text is clipped to a rectangle inside this box, so the next wipe reaches
  // all of it.
  pTarget->FillRect(&rc, 0);
  CTextStyle style;
  if (style.Init(pTarget, &g_KesText)) {
    style.SetFontName("Arial");
    style.SetFontSize(16);
    style.SetColor(255, 255, 255);
    style.SetShadowColor(0, 0, 0);
    style.SetStyle(2);
    style.SetShadowOffset(0, 0);
    style.SetAlignment(TEXTSTYLE_LEFT | TEXTSTYLE_TOP | TEXTSTYLE_NOWRAP);
    style.SetRect(L + 38, T + 142, L + 412, T + 162);
    style.SetAlignBaseline(false);
    style.SetClipToRect(true);
    style.Draw(m_szField);
    style.Term();
  }
  m_Draw.m_bDrawn = true;
}

bool CEmailCaptureState::Update() {
  m_Buttons.Update();
  m_Buttons.Draw(false);
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x100 is 272 ms,
  // enough for a toggle.
  if (g_dwGameTime - m_dwCursorTime >= EMAIL_CURSOR_MS) {
    m_dwCursorTime = g_dwGameTime;
    SetCursorShown(!m_bCursorShown);
    DrawField();
  }
  m_Draw.Present(true);
  return true;
}

// Works on the bare text and puts the cursor back afterwards. Backspace arrives as character 8,
// the value of VK_BACK; other control characters, Enter among them, change nothing.
bool CEmailCaptureState::OnChar(UINT nChar, LPARAM lKeyData) {
  char szText[EMAIL_FIELD_SIZE];
  GetText(szText);
  size_t nText = strlen(szText);
  bool bChanged = false;
  if (nChar == VK_BACK) {
    if (nText > 0) {
      szText[nText - 1] = '\0';
      bChanged = true;
    }
  } else if (nChar >= 32 && nChar <= 126) {
    // Counted with the cursor shown, so the field always has room for it.
    if (nText + 1 < kFieldLimit) {
      // At most 78 characters are typed: with 77 present, 78 < 79 lets one more in, and with 78
      // the test fails. The cursor then makes 79 and the terminator 80.
      szText[nText] = (char)nChar;
      szText[nText + 1] = '\0';
      bChanged = true;
    }
  }
  if (bChanged) {
    snprintf(m_szField, sizeof(m_szField), m_bCursorShown ? "%s_" : "%s", szText);
    DrawField();
    PlayGameSound("GAME_TICK");
  }
  return true;
}

// Posting the button commands sends the keys through the same checks as the buttons.
bool CEmailCaptureState::OnKeyDown(UINT nVirtKey, LPARAM lKeyData) {
  if (nVirtKey == VK_RETURN)
    PostMessageA(g_hMainWnd, WM_COMMAND, ID_SUBMIT, 0);
  else if (nVirtKey == VK_ESCAPE)
    PostMessageA(g_hMainWnd, WM_COMMAND, ID_NOTHANKS, 0);
  return true;
}

// The covered state is redrawn while m_pCovered still refers to it, before the pop. After PopState
// only the parameter and globals are used, so keep member access above it.
void CEmailCaptureState::Close(int nAnswer) {
  g_nMessageBoxAnswer = nAnswer;
  Update();
  DrawField();
  CGameState* pCovered = dynamic_cast<CGameState*>(g_StateMgr.m_pCovered);
  if (pCovered != nullptr) pCovered->Redraw(true);
  g_StateMgr.PopState();
  PostMessageA(g_hMainWnd, WM_COMMAND, ID_EMAILDONE, (LPARAM)nAnswer);
}

bool CEmailCaptureState::OnCommand(int nNotify, int nId, LPARAM lParam) {
  switch (nId) {
    case ID_SUBMIT: {
      if (m_bCursorShown) {
        SetCursorShown(false);
        m_dwCursorTime = g_dwGameTime;
      }
      char szText[EMAIL_FIELD_SIZE];
      GetText(szText);
      if (!IsValidEmailAddress(szText)) {
        // The cursor is already hidden here, so an empty string matches m_bCursorShown. The dialog
        // stays open for another try.
        m_szField[0] = '\0';
        DrawField();
        PlayGameSound("GAME_DIALOGPOPUP");
        return true;
      }
      snprintf(g_sEmail, sizeof(g_sEmail), "%s", szText);
      // NOTE: the address is personal data: only its length goes to the log.
      GameLog("E-mail address entered (%u characters)\n", (unsigned)strlen(szText));
      Close(ID_SUBMIT);
      return true;
    }
    case ID_NOTHANKS:
      Close(ID_NOTHANKS);
      return true;
    default:
      return false;
  }
}

CState* NewEmailCaptureState() { return new CEmailCaptureState(); }
