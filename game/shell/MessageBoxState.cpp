/*
 * Runs modal dialogs as a game state. An opener fills the shared parameter block and pushes the
 * state; the start then redraws the covered state, copies it, draws panel, texts and buttons into
 * the dialog layer and fades that layer in. A key posts a button's command to the main window, and
 * OnCommand records the answer, pops the state and posts ID_MSGBOXCLOSED with the opener's reply
 * value. The end fades the dialog out, resets the block and turns the game clock back. Drawing
 * moves between the layer and the third buffer, so code that draws into the layer must set the
 * target first.
 */
#include "shell/MessageBoxState.h"

#include <cstring>
#include <initializer_list>

#include "app/QorEngine.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "rez/RezMgr.h"
#include "scene/SceneMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameSounds.h"
#include "shell/GameStateMgr.h"
#include "shell/GameUtil.h"
#include "shell/MessageBoxControls.h"
#include "shell/StateNames.h"
#include "shell/WinMain.h"
#include "text/KesText.h"

// In field order this means the OK button, frame 1, body size 15, header size 32, dimming on and a
// text header. ResetMessageBoxParams repeats the values, so change both together.
MESSAGEBOXPARAMS g_MessageBoxParams = {1, 1, 15, 32, 1, 0, "", "", 0, 0, 0, 0, 0, 0};
// SkipDialogFade sets this and Fade clears it after its loop. In between, a fade-out is left out
// and the flag waits for the next fade-in.
BYTE g_bDialogFadeSkipped = 0;

namespace {

// Fading is always on in this game.
const bool kFadeDialogs = true;

struct MessageBoxButton {
  int nCommand;
  const char* pszSet;
};

// Indexed by button number - 1.
const MessageBoxButton kButtons[MESSAGEBOX_BUTTON_COUNT] = {
    {ID_OK, "GAME_BUTTONS_OK"},
    {ID_CANCEL, "GAME_BUTTONS_CANCEL"},
    {ID_YES, "GAME_BUTTONS_YES"},
    {ID_NO, "GAME_BUTTONS_NO"},
    {ID_NEXT, "GAME_BUTTONS_NEXT"},
    {ID_BACK, "GAME_BUTTONS_BACK"},
    {ID_NOTHANKS, "GAME_BUTTONS_DLGNOTHANKS"},
    {ID_SUBMIT, "GAME_BUTTONS_DLGSUBMIT"},
};

CDirSurf* ThirdSurface() {
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  CDrawBuffer* pThird = pDisplay != nullptr ? pDisplay->GetThirdBuffer() : nullptr;
  return pThird != nullptr ? pThird->GetSurface() : nullptr;
}

CImageSet* FindImageSet(const char* pszName) {
  if (pszName == nullptr || g_QorEngine.m_pImageSetMgr == nullptr) return nullptr;
  return g_QorEngine.m_pImageSetMgr->FindSet(pszName);
}

// The frame with a surface, or null.
CImageFrame* FindFrame(CImageSet* pSet, int nFrame) {
  if (pSet == nullptr || nFrame < pSet->GetLowest() || nFrame > pSet->GetHighest()) return nullptr;
  CImageFrame* pFrame = pSet->GetFrame(nFrame);
  return pFrame != nullptr && pFrame->GetSurface() != nullptr ? pFrame : nullptr;
}

int ButtonWidth(int nIndex) {
  CImageFrame* pFrame = FindFrame(FindImageSet(MessageBoxButtonSet(nIndex)), 1);
  return pFrame != nullptr ? pFrame->GetWidth() : MESSAGEBOX_BUTTON_WIDTH;
}

// The state beneath the dialog draws its picture again into the back buffer.
void RedrawCoveredState() {
  CGameState* pCovered = dynamic_cast<CGameState*>(g_StateMgr.m_pCovered);
  if (pCovered != nullptr) pCovered->Redraw(true);
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  if (g_QorEngine.m_pSceneMgr != nullptr && pDisplay != nullptr && pDisplay->GetBackBuffer() != nullptr)
    g_QorEngine.m_pSceneMgr->DrawAll(pDisplay->GetBackBuffer());
}

void ClearDialogLayer() {
  if (g_pDialogLayer != nullptr) g_pDialogLayer->Fill(g_dwTransparentColor);
}

// pszOut needs nMax + 1 bytes. A null text gives an empty string.
void CopyUtf8Prefix(char* pszOut, const char* pszText, size_t nMax) {
  size_t n = 0;
  if (pszText != nullptr)
    while (n < nMax && pszText[n] != '\0') ++n;
  // A cut inside a character would make the whole text invalid for the text engine: drop the
  // partial character.
  if (pszText != nullptr && pszText[n] != '\0') {
    // pszText[n] is the first byte left out. If it is a continuation byte (top bits 10), the step
    // back ends on the lead byte of the split character. With nMax 4 and "abc" plus a two-byte
    // character, n goes from 4 to 3 and "abc" remains.
    size_t nStart = n;
    while (nStart > 0 && ((unsigned char)pszText[nStart] & 0xC0) == 0x80) --nStart;
    n = nStart;
  }
  if (n > 0) memcpy(pszOut, pszText, n);
  pszOut[n] = '\0';
}

}  // namespace

void ResetMessageBoxParams() {
  g_MessageBoxParams = MESSAGEBOXPARAMS{1, 1, 15, 32, 1, 0, "", "", 0, 0, 0, 0, 0, 0};
}

int MessageBoxButtonIndex(int nCommand) {
  for (int i = 0; i < MESSAGEBOX_BUTTON_COUNT; ++i)
    if (kButtons[i].nCommand == nCommand) return i + 1;
  return 0;
}

int MessageBoxButtonCommand(int nIndex) {
  return nIndex >= 1 && nIndex <= MESSAGEBOX_BUTTON_COUNT ? kButtons[nIndex - 1].nCommand : 0;
}

const char* MessageBoxButtonSet(int nIndex) {
  return nIndex >= 1 && nIndex <= MESSAGEBOX_BUTTON_COUNT ? kButtons[nIndex - 1].pszSet : nullptr;
}

void CopyMessageBoxText(char* pszOut, const char* pszText, bool bUpper) {
  CopyUtf8Prefix(pszOut, pszText, MESSAGEBOX_TEXT_SIZE - 1);
  if (!bUpper) return;
  for (char* p = pszOut; *p != '\0'; ++p)
    if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
}

bool OpenMessageBox(int nReply, const char* pszHeader, const char* pszBody, int nButton1, int nButton2,
                    int nButton3, int nButton4, bool bHeaderIsImage, int nBodyFontSize, bool bDim) {
  // One dialog level: a second box while one is open is dropped.
  if (g_StateMgr.m_pCovered != nullptr) return false;
  MESSAGEBOXPARAMS& p = g_MessageBoxParams;
  // Frame, header font size and offsets are not set here, so values a caller put in the block
  // before opening still count.
  p.nReply = nReply;
  p.bHeaderIsImage = bHeaderIsImage ? 1 : 0;
  p.nBodyFontSize = nBodyFontSize;
  p.bDim = bDim ? 1 : 0;
  // An image header is the name of an image set, so its case is kept.
  CopyMessageBoxText(p.szHeader, pszHeader, !bHeaderIsImage);
  CopyMessageBoxText(p.szBody, pszBody, true);
  p.nButton1 = MessageBoxButtonIndex(nButton1);
  p.nButton2 = MessageBoxButtonIndex(nButton2);
  p.nButton3 = MessageBoxButtonIndex(nButton3);
  p.nButton4 = MessageBoxButtonIndex(nButton4);
  return g_StateMgr.PushState(STATE_MESSAGEBOX, 0, 0, 0);
}

bool OpenMessageBoxFromResource(int nReply, const char* pszHeader, UINT nStringId, int nButton1, int nButton2,
                                int nButton3, int nButton4, bool bHeaderIsImage, int nBodyFontSize, bool bDim) {
  char szBody[MESSAGEBOX_TEXT_SIZE] = "";
  if (LoadStringA(g_hInstance, nStringId, szBody, (int)sizeof(szBody)) <= 0) szBody[0] = '\0';
  return OpenMessageBox(nReply, pszHeader, szBody, nButton1, nButton2, nButton3, nButton4, bHeaderIsImage,
                        nBodyFontSize, bDim);
}

bool OpenOkMessageBoxById(const char* pszTextId, bool bDim, int nReply) {
  // OpenMessageBox copies at most 255 bytes of this, so the buffer is free again for the next
  // call.
  static char s_szText[MESSAGEBOX_INFO_TEXT_SIZE];
  GetInfoString(pszTextId, s_szText, (int)sizeof(s_szText), "");
  return OpenMessageBox(nReply, MESSAGEBOX_DEFAULT_HEADER, s_szText, ID_OK, 0, 0, 0, true, 15, bDim);
}

bool OpenYesNoMessageBoxById(const char* pszTextId, bool bDim, int nReply) {
  static char s_szText[MESSAGEBOX_INFO_TEXT_SIZE];
  GetInfoString(pszTextId, s_szText, (int)sizeof(s_szText), "");
  return OpenMessageBox(nReply, MESSAGEBOX_DEFAULT_HEADER, s_szText, ID_YES, ID_NO, 0, 0, true, 15, bDim);
}

void SkipDialogFade() {
  if (!kFadeDialogs || !CMessageBoxDraw::HaveStatics()) return;
  g_pDialogWorkLayer->Fill(g_dwTransparentColor);
  // The next dialog clears g_pDialogLayer when it starts, so the old picture has to be kept in the
  // work layer. No key flag is passed, so the transparent pixels are copied too.
  g_pDialogWorkLayer->BltFast(0, 0, g_pDialogLayer, nullptr, DDBLTFAST_WAIT);
  g_bDialogFadeSkipped = 1;
}

CMessageBoxState::CMessageBoxState()
    : m_szPanelSet(""),
      m_nPanelFrame(1),
      m_nDefaultCommand(ID_OK),
      m_nCancelCommand(ID_OK),
      m_nScreenWidth(0),
      m_nScreenHeight(0),
      m_nPanelWidth(0),
      m_nPanelHeight(0),
      m_nCenterX(0),
      m_nCenterY(0),
      m_nPanelHalfWidth(0),
      m_nPanelHalfHeight(0),
      m_nPanelLeft(0),
      m_nPanelTop(0),
      m_InnerRect{},
      m_bButtonsMade(false),
      m_dwOpenTime(0),
      m_bDialogStarted(false) {}

CMessageBoxState::~CMessageBoxState() { CMessageBoxState::Term(); }

bool CMessageBoxState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  strcpy(m_szPanelSet, MESSAGEBOX_PANEL_SET);
  m_nPanelFrame = g_MessageBoxParams.nFrame;
  if (g_QorEngine.m_pImageSetMgr != nullptr)
    g_QorEngine.m_pImageSetMgr->LoadFrame(m_szPanelSet, m_nPanelFrame, &g_RezMgr, MESSAGEBOX_PANEL_FOLDER);
  // Set before InitDialog, which makes the buttons and lets them replace these. A box with OK
  // alone keeps both, so Escape answers OK as well.
  m_nDefaultCommand = ID_OK;
  m_nCancelCommand = ID_OK;
  InitDialog(nId, dwParam1, dwParam2, dwFlags);
  return true;
}

void CMessageBoxState::Term() {
  TermDialog();
}

bool CMessageBoxState::InitDialog(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  m_dwOpenTime = g_dwGameTime;
  g_pCurrentDialogDraw = &m_Draw;
  // Raised before the first early return, so that TermDialog also cleans up after a start that
  // failed halfway.
  m_bDialogStarted = true;
  CDirSurf* pThird = ThirdSurface();
  if (!g_QorEngine.IsValid() || pThird == nullptr) return false;
  m_InnerRect = RECT{0, 0, pThird->GetWidth(), pThird->GetHeight()};
  if (!CGameState::Init(nId, dwParam1, dwParam2, dwFlags)) return false;
  m_bButtonsMade = false;

  // The order counts: the covered state fills the back buffer, m_Draw.Init copies that into
  // g_pDialogBackground and makes missing layers, and only then can the layer be cleared and drawn
  // into.
  RedrawCoveredState();
  m_Draw.Init(&g_QorEngine, true, true, true);
  ClearDialogLayer();
  m_Draw.SetTarget(g_pDialogLayer);
  Show(false);
  if (nId != STATE_GAMEPLAY) PlayGameSound("GAME_DIALOGPOPUP");

  // The cursor counter can sit below zero after full-screen screens hid it; stop when it no
  // longer moves.
  int nCount = ShowCursor(TRUE);
  // ShowCursor returns the new counter, and the pointer shows from 0 up. Starting at -3 the calls
  // give -2, -1 and 0, and the loop ends.
  while (nCount < 0) {
    int nNext = ShowCursor(TRUE);
    if (nNext == nCount) break;
    nCount = nNext;
  }
  return true;
}

void CMessageBoxState::TermDialog() {
  if (!m_bDialogStarted) return;
  m_bDialogStarted = false;
  // The fade needs m_Draw, the layers and bDim, so it runs before m_Draw.Term and before the block
  // is reset.
  Fade(false);
  CGameState::Term();
  m_Buttons.RemoveAll();
  m_Draw.Term();
  if (g_pCurrentDialogDraw == &m_Draw) g_pCurrentDialogDraw = nullptr;
  Reset();
  ResetMessageBoxParams();
  // The game clock shows no time spent in a dialog.
  g_dwGameTime = m_dwOpenTime;
}

bool CMessageBoxState::Show(bool bRedraw) {
  if (!Layout(bRedraw)) return false;
  CDirSurf* pTarget = g_pDialogLayer != nullptr ? g_pDialogLayer : ThirdSurface();
  if (pTarget == nullptr) return false;

  const MESSAGEBOXPARAMS& p = g_MessageBoxParams;
  const int nRight = m_nPanelLeft + m_nPanelWidth, nBottom = m_nPanelTop + m_nPanelHeight;
  CImageSet* pHeaderSet = nullptr;
  if (p.bHeaderIsImage) {
    pHeaderSet = FindImageSet(p.szHeader);
    if (FindFrame(pHeaderSet, m_nPanelFrame) == nullptr) pHeaderSet = FindImageSet(MESSAGEBOX_DEFAULT_HEADER);
    if (FindFrame(pHeaderSet, m_nPanelFrame) == nullptr) {
      pHeaderSet = nullptr;
      m_Draw.DrawText(pTarget, "Tinselrail", m_nPanelLeft + 50, m_nPanelTop + 35, nRight - 50, m_nPanelTop + 45,
                      p.nHeaderFontSize, 1, 1, "Arial", &g_KesText, 255, 31);
    }
  } else {
    m_Draw.DrawText(pTarget, p.szHeader, m_nPanelLeft + 50, m_nPanelTop + 7, nRight - 50, m_nPanelTop + 45,
                    p.nHeaderFontSize, 1, 1, "Arial", &g_KesText, 255, 31);
  }
  // The margins leave 50 pixels for the header and 40 for the buttons. A 400x300 panel at (120,
  // 90) gives a body from (136, 140) to (504, 350).
  m_Draw.DrawText(pTarget, p.szBody, m_nPanelLeft + 16, m_nPanelTop + 50, nRight - 16, nBottom - 40, p.nBodyFontSize,
                  1, 1, "Arial", &g_KesText, 255, 31);
  if (pHeaderSet != nullptr) m_Draw.DrawFrameCentered(m_nCenterX, m_nPanelTop + 40, pHeaderSet, m_nPanelFrame);
  return ShowDialog();
}

bool CMessageBoxState::Layout(bool bRedraw) {
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  if (!g_QorEngine.IsValid() || pDisplay == nullptr) return false;
  if (bRedraw)
    pDisplay->SaveFrame();
  else
    pDisplay->SaveScreen();

  CImageFrame* pPanel = FindFrame(FindImageSet(m_szPanelSet), m_nPanelFrame);
  CDirSurf* pThird = ThirdSurface();
  if (pPanel == nullptr || pThird == nullptr) return false;
  m_nScreenWidth = pThird->GetWidth();
  m_nScreenHeight = pThird->GetHeight();
  m_nPanelWidth = pPanel->GetWidth();
  m_nPanelHeight = pPanel->GetHeight();
  m_nCenterX = m_nScreenWidth / 2;
  m_nCenterY = m_nScreenHeight / 2;
  m_nPanelHalfWidth = m_nPanelWidth / 2;
  m_nPanelHalfHeight = m_nPanelHeight / 2;
  // On a 640x480 screen a 400x300 panel starts at (320 - 200, 240 - 150) = (120, 90), before the
  // offsets are added.
  m_nPanelLeft = m_nCenterX - m_nPanelHalfWidth + g_MessageBoxParams.nOffsetX;
  m_nPanelTop = m_nCenterY - m_nPanelHalfHeight + g_MessageBoxParams.nOffsetY;

  m_Draw.Draw(m_nPanelLeft, m_nPanelTop, pPanel->GetSurface());
  // Cut to the screen: the fade draws nothing of a rectangle that reaches past it.
  m_InnerRect = RECT{m_nPanelLeft, m_nPanelTop, m_nPanelLeft + m_nPanelWidth, m_nPanelTop + m_nPanelHeight};
  // Only m_InnerRect is cut. m_nPanelLeft and m_nPanelTop keep their values, so text and buttons
  // stay in place on a panel that hangs over the edge.
  if (m_InnerRect.left < 0) m_InnerRect.left = 0;
  if (m_InnerRect.top < 0) m_InnerRect.top = 0;
  if (m_InnerRect.right > m_nScreenWidth) m_InnerRect.right = m_nScreenWidth;
  if (m_InnerRect.bottom > m_nScreenHeight) m_InnerRect.bottom = m_nScreenHeight;
  return true;
}

bool CMessageBoxState::ShowDialog() {
  if (!m_bButtonsMade) CreateButtons();
  // The buttons must be in the layer before Fade, which blends the layer and then leaves the
  // target on the third buffer.
  m_Buttons.Draw(true);
  Fade(true);
  return true;
}

bool CMessageBoxState::CreateButtons() {
  const MESSAGEBOXPARAMS& p = g_MessageBoxParams;
  if (p.nButton1 == 0) return false;
  m_Buttons.RemoveAll();
  m_Buttons.Init(g_hMainWnd, nullptr);

  // The openers fill the buttons from the front.
  int anButtons[MESSAGEBOX_MAX_BUTTONS] = {p.nButton1, 0, 0, 0};
  int nCount = 1;
  for (int nIndex : {p.nButton2, p.nButton3, p.nButton4}) {
    if (nIndex == 0) break;
    anButtons[nCount++] = nIndex;
  }

  const int nLeft = m_nPanelLeft, nRight = m_nPanelLeft + m_nPanelWidth;
  const int nCenter = nLeft + m_nPanelHalfWidth;
  const int y = m_nPanelTop + m_nPanelHeight - 36;
  int anX[MESSAGEBOX_MAX_BUTTONS] = {nCenter, 0, 0, 0};
  if (nCount == 2) {
    const int w = ButtonWidth(anButtons[0]);
    // The width of the first button stands for both, with a gap of 30. With centre 320 and width
    // 108 the centres are 320 - 69 = 251 and 251 + 138 = 389.
    anX[0] = nCenter - (w + 30) / 2;
    anX[1] = anX[0] + w + 30;
  } else if (nCount == 3) {
    // The outer buttons keep 40 pixels to the panel's edges. For a panel from 120 to 520 and
    // widths of 108 the centres are 214, 320 and 426.
    anX[0] = nLeft + 40 + ButtonWidth(anButtons[0]) / 2;
    anX[1] = nCenter;
    anX[2] = nRight - 40 - ButtonWidth(anButtons[2]) / 2;
  } else if (nCount == 4) {
    // The third place is counted from the right, so the rounding ends up in the middle: from 120
    // to 520, d is 368 / 3 = 122 and the places are 136, 258, 382 and 504.
    const int d = (nRight - 16 - (nLeft + 16)) / 3;
    anX[0] = nLeft + 16;
    anX[1] = nLeft + 16 + d;
    anX[2] = nRight - 16 - d;
    anX[3] = nRight - 16;
  }

  for (int i = 0; i < nCount; ++i) {
    const int nCommand = MessageBoxButtonCommand(anButtons[i]);
    CDialogSpritePushButton* pButton = new CDialogSpritePushButton();
    // Add is reached only after a good init. If either fails, the button still belongs to this
    // loop.
    if (!pButton->InitWithSetName(1, anX[i], y, (DWORD)nCommand, &g_QorEngine, MessageBoxButtonSet(anButtons[i]), 0,
                                  KESGUI_HOVERABLE) ||
        !m_Buttons.Add(pButton, true)) {
      // A button without its pictures cannot be drawn or hit; Enter and Escape still answer.
      delete pButton;
    }
    // Runs even for a button that was just deleted, since only nCommand is used. With several
    // matches the last one wins.
    if (nCommand == ID_OK || nCommand == ID_YES) m_nDefaultCommand = nCommand;
    if (nCommand == ID_CANCEL || nCommand == ID_NO) m_nCancelCommand = nCommand;
  }
  m_bButtonsMade = true;
  return true;
}

bool CMessageBoxState::Update() {
  m_Buttons.Update();
  m_Buttons.Draw(false);
  m_Draw.Present(true);
  return true;
}

bool CMessageBoxState::OnPaint() {
  m_Draw.Present(true);
  return true;
}

bool CMessageBoxState::OnMouseMove(UINT nFlags, int x, int y) { return m_Buttons.OnMouseMove(nFlags, x, y); }

bool CMessageBoxState::OnLButtonDown(UINT nFlags, int x, int y) {
  m_Buttons.OnLButtonDown(nFlags, x, y);
  return true;
}

bool CMessageBoxState::OnLButtonUp(UINT nFlags, int x, int y) {
  m_Buttons.OnLButtonUp(nFlags, x, y);
  return true;
}

bool CMessageBoxState::OnKeyDown(UINT nVirtKey, LPARAM lKeyData) {
  const MESSAGEBOXPARAMS& p = g_MessageBoxParams;
  int nCommand = 0;
  if (nVirtKey == VK_RETURN || nVirtKey == VK_SPACE) {
    nCommand = m_nDefaultCommand;
  } else if (nVirtKey == VK_ESCAPE) {
    nCommand = m_nCancelCommand;
  } else if (nVirtKey == 'Y' || nVirtKey == 'N') {
    const int nWanted = MessageBoxButtonIndex(nVirtKey == 'Y' ? ID_YES : ID_NO);
    for (int nIndex : {p.nButton1, p.nButton2, p.nButton3, p.nButton4})
      if (nIndex != 0 && nIndex == nWanted) nCommand = nVirtKey == 'Y' ? m_nDefaultCommand : m_nCancelCommand;
  }
  // Posted rather than called, so this handler has returned before OnCommand deletes the state.
  if (nCommand != 0) PostMessageA(g_hMainWnd, WM_COMMAND, (WPARAM)nCommand, (LPARAM)p.nReply);
  return true;
}

bool CMessageBoxState::OnCommand(int nNotify, int nId, LPARAM lParam) {
  if (MessageBoxButtonIndex(nId) == 0) return false;
  // Stored before the pop and the post, so it is in place when ID_MSGBOXCLOSED is handled.
  g_nMessageBoxAnswer = nId;
  Update();
  RedrawCoveredState();
  // Popping deletes this state and resets the parameter block: keep the reply first.
  const int nReply = g_MessageBoxParams.nReply;
  // No member may be touched from here on; only the local reply and globals are used.
  g_StateMgr.PopState();
  PostMessageA(g_hMainWnd, WM_COMMAND, ID_MSGBOXCLOSED, (LPARAM)nReply);
  return true;
}

bool CMessageBoxState::Redraw(bool bFlip) {
  if (!g_QorEngine.IsValid() || g_QorEngine.m_pDisplayMgr == nullptr) return false;
  RedrawCoveredState();
  CDrawBuffer* pBack = g_QorEngine.m_pDisplayMgr->GetBackBuffer();
  // m_Draw.Init is not run again here, so the background copy is renewed by hand.
  if (g_pDialogBackground != nullptr && pBack != nullptr && pBack->GetSurface() != nullptr)
    g_pDialogBackground->BltFast(0, 0, pBack->GetSurface(), nullptr, DDBLTFAST_WAIT);
  ClearDialogLayer();
  // The last fade left the target on the third buffer.
  m_Draw.SetTarget(g_pDialogLayer);
  Show(true);
  return true;
}

void CMessageBoxState::Fade(bool bIn) {
  if (!kFadeDialogs || MESSAGEBOX_FADE_MS <= 0 || ThirdSurface() == nullptr) return;
  if (!bIn && g_bDialogFadeSkipped) return;
  const bool bSkipped = g_bDialogFadeSkipped != 0;
  const bool bDim = g_MessageBoxParams.bDim != 0;
  m_Draw.SetTarget(nullptr);

  const LONGLONG nFrom = bIn ? 255 : 0, nTo = bIn ? 0 : 255;
  // After a skipped fade-out the screen is still dark, so the dim level stays at 96 instead of
  // starting from 0 again.
  const LONGLONG nDimFrom = bSkipped ? MESSAGEBOX_DIM_LEVEL : (bIn ? 0 : MESSAGEBOX_DIM_LEVEL);
  const LONGLONG nDimTo = bSkipped ? MESSAGEBOX_DIM_LEVEL : (bIn ? MESSAGEBOX_DIM_LEVEL : 0);
  // NOTE: the monotonic millisecond clock times the fade; a wall clock set back mid-fade would
  // block the game until it caught up again.
  const DWORD dwStart = timeGetTime();
  LONGLONG nLast = -1;
  for (;;) {
    // Unsigned subtraction stays right when the millisecond clock wraps to 0 during the fade.
    const DWORD dwElapsed = timeGetTime() - dwStart;
    const bool bEnded = dwElapsed > (DWORD)MESSAGEBOX_FADE_MS;
    const LONGLONG nSpan = bEnded ? MESSAGEBOX_FADE_MS : (LONGLONG)dwElapsed;
    // t is the translucency of the dialog layer. Halfway into a fade-in, at 125 ms, it is 255 -
    // 127 = 128 and nDimLevel is 48.
    const LONGLONG t = nFrom + (nTo - nFrom) * nSpan / MESSAGEBOX_FADE_MS;
    const LONGLONG nDimLevel = nDimFrom + (nDimTo - nDimFrom) * nSpan / MESSAGEBOX_FADE_MS;
    // An unchanged t would draw the same picture, so the loop waits. The last pass is let through,
    // because the exit lies below; nLast starts at -1, so the first pass draws too.
    if (t == nLast && !bEnded) {
      Sleep(5);
      continue;
    }
    nLast = t;

    CDirSurf* pThird = ThirdSurface();
    if (pThird == nullptr) break;
    m_Draw.SetSourceRect(nullptr);
    m_Draw.SetDestRect(nullptr);
    if (g_pDialogBackground != nullptr) {
      if (bDim) {
        // The saved screen is blended over black: at level 96 about 38 percent of its brightness
        // goes.
        pThird->Fill(0);
        m_Draw.SetAlpha(true, (BYTE)nDimLevel);
      } else {
        m_Draw.SetAlpha(false, 0);
      }
      m_Draw.Draw(0, 0, g_pDialogBackground);
    }
    // The former dialog fades out as the new one fades in: at t = 128 it is drawn with 127.
    if (bSkipped && !bEnded && g_pDialogWorkLayer != nullptr) {
      m_Draw.SetAlpha(true, (BYTE)(255 - t));
      m_Draw.Draw(0, 0, g_pDialogWorkLayer);
    }
    // The last frame of a fade-out leaves the layer out, so only the screen behind remains.
    if ((bIn || !bEnded) && g_pDialogLayer != nullptr) {
      m_Draw.SetAlpha(true, (BYTE)t);
      m_Draw.SetSourceRect(&m_InnerRect);
      m_Draw.SetDestRect(&m_InnerRect);
      m_Draw.Draw(0, 0, g_pDialogLayer);
      m_Draw.SetSourceRect(nullptr);
      m_Draw.SetDestRect(nullptr);
    }
    m_Draw.SetAlpha(false, 0);
    m_Draw.Present(true);
    if (bEnded) break;
  }
  g_bDialogFadeSkipped = 0;
}

CState* NewMessageBoxState() { return new CMessageBoxState(); }
