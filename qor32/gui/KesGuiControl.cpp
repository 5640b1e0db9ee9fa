/*
 * Implements the controls that a container feeds with mouse input: push button, toggle and slider
 * over a common base. A press changes only the look or the thumb, and the release commits it, with
 * results sent to the owner window as posted WM_COMMAND messages. SetFocus(false) is the cancel
 * path: it undoes a held toggle and ends a slider drag without a release command. Changes of look
 * set KESGUI_DIRTY, which the container's Draw consumes. Each Init goes through Create, which
 * replaces the flags, so it belongs before the control is added to a container.
 */
#include "gui/KesGuiControl.h"

#include <cstdint>
#include <cstdlib>

#include "gui/KesGuiClickSoundPlayer.h"

// Virtual calls in a base constructor do not reach derived classes, so each derived constructor
// sets its own fields itself.
CKesGuiControl::CKesGuiControl() { CKesGuiControl::Reset(); }

CKesGuiControl::~CKesGuiControl() { CKesGuiControl::Term(); }

bool CKesGuiControl::Create(int nId, int nLeft, int nTop, int nRight, int nBottom, DWORD dwClickSound,
                            DWORD dwFlags) {
  m_nId = nId;
  m_nLeft = nLeft;
  m_nTop = nTop;
  m_nRight = nRight;
  m_nBottom = nBottom;
  m_dwClickSound = dwClickSound;
  m_dwFlags = dwFlags;
  m_pClickPlayer = nullptr;
  m_dwBlinkLeft = 0;
  m_dwBlinkHalfPeriod = 0;
  m_dwPhaseLeft = 0;
  m_dwLastBlinkTick = GetTickCount();
  // Halving the width first and then adding the left edge rounds down: 10 to 21 gives 11 / 2 + 10
  // = 15.
  m_nCenterX = (nRight - nLeft) / 2 + nLeft;
  m_nCenterY = (nBottom - nTop) / 2 + nTop;
  m_dwFlags |= KESGUI_DIRTY;
  return true;
}

// Reset is virtual, so Term on a push button runs the button's Reset, which clears the base fields
// and then its own.
void CKesGuiControl::Term() { Reset(); }

void CKesGuiControl::Reset() {
  m_nId = -1;
  m_dwFlags = 0;
  m_nLeft = m_nTop = m_nRight = m_nBottom = -1;
  m_nCenterX = m_nCenterY = -1;
  m_hOwner = nullptr;
  m_pClickPlayer = nullptr;
  m_dwClickSound = 0;
  m_dwBlinkLeft = 0;
  m_dwBlinkHalfPeriod = 0;
  m_dwPhaseLeft = 0;
  m_dwLastBlinkTick = 0;
}

bool CKesGuiControl::OnMouseOver(UINT, int, int) {
  if (!(m_dwFlags & KESGUI_HOVERABLE)) return false;
  m_dwFlags |= KESGUI_HOVERED | KESGUI_DIRTY;
  return true;
}

bool CKesGuiControl::OnLButtonDown(UINT, int, int) { return false; }
bool CKesGuiControl::OnRButtonDown(UINT, int, int) { return false; }
bool CKesGuiControl::OnLButtonUp(UINT, int, int) { return false; }
bool CKesGuiControl::OnRButtonUp(UINT, int, int) { return false; }
bool CKesGuiControl::OnLButtonDblClk(UINT, int, int) { return false; }
bool CKesGuiControl::OnRButtonDblClk(UINT, int, int) { return false; }

// Focus has no look of its own in the base; derived controls turn it into a pressed state or a
// cancel.
void CKesGuiControl::SetFocus(bool) { m_dwFlags |= KESGUI_DIRTY; }

bool CKesGuiControl::Update() {
  if (m_dwBlinkLeft == 0) return true;
  const DWORD dwNow = GetTickCount();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives
  // 32 ms.
  DWORD dwElapsed = dwNow - m_dwLastBlinkTick;
  // A long stall (a dialog, a mode switch) must not eat the whole blink at once.
  if (dwElapsed > 100) dwElapsed = 100;
  m_dwLastBlinkTick = dwNow;
  if (dwElapsed >= m_dwBlinkLeft) {
    m_dwBlinkLeft = 0;
    // The blink ends with the phase bit off, whichever half it was in.
    m_dwFlags &= ~KESGUI_BLINK_PHASE;
    m_dwFlags |= KESGUI_DIRTY;
    return true;
  }
  m_dwBlinkLeft -= dwElapsed;
  // At most one flip per call, and the overshoot is not carried over: with 20 ms left in the phase
  // and 30 elapsed, the next phase still gets its full half period.
  if (dwElapsed >= m_dwPhaseLeft) {
    m_dwFlags ^= KESGUI_BLINK_PHASE;
    m_dwPhaseLeft = m_dwBlinkHalfPeriod;
    m_dwFlags |= KESGUI_DIRTY;
  } else {
    m_dwPhaseLeft -= dwElapsed;
  }
  return true;
}

bool CKesGuiControl::Draw() { return true; }

bool CKesGuiControl::PlayClickSound() {
  // Sound 0 means none, so the player's slot 0 cannot be reached from here.
  if (!m_pClickPlayer || m_dwClickSound == 0) return false;
  return m_pClickPlayer->Play(m_dwClickSound, 0);
}

void CKesGuiControl::PostCommand(DWORD dwCommand) const {
  if (!m_hOwner) return;
  // Posted, not sent, so the owner does not act inside the mouse handler. MAKEWPARAM keeps the low
  // 16 bits of the command: 0x12345 would arrive as 0x2345.
  PostMessageA(m_hOwner, WM_COMMAND, MAKEWPARAM(dwCommand, 0), 0);
}

CKesGuiPushButton::CKesGuiPushButton() {
  m_dwCommand = 0;
  m_dwPressed = 0;
}

CKesGuiPushButton::~CKesGuiPushButton() { CKesGuiPushButton::Term(); }

void CKesGuiPushButton::Term() { CKesGuiControl::Term(); }

void CKesGuiPushButton::Reset() {
  CKesGuiControl::Reset();
  m_dwCommand = 0;
  m_dwPressed = 0;
}

bool CKesGuiPushButton::Init(int nId, int nLeft, int nTop, int nRight, int nBottom, DWORD dwCommand,
                             DWORD dwClickSound, DWORD dwFlags) {
  if (!Create(nId, nLeft, nTop, nRight, nBottom, dwClickSound, dwFlags)) return false;
  m_dwCommand = dwCommand;
  m_dwPressed = 0;
  return true;
}

bool CKesGuiPushButton::OnLButtonDown(UINT, int, int) {
  m_dwPressed = 1;
  m_dwFlags |= KESGUI_DIRTY;
  return true;
}

bool CKesGuiPushButton::OnLButtonUp(UINT, int, int) {
  PlayClickSound();
  PostCommand(m_dwCommand);
  m_dwPressed = 0;
  m_dwFlags |= KESGUI_DIRTY;
  return true;
}

// The container calls this before the button-down handler, so a right press shows the button
// pressed too, until the focus is dropped.
void CKesGuiPushButton::SetFocus(bool bFocused) {
  m_dwPressed = bFocused ? 1 : 0;
  m_dwFlags |= KESGUI_DIRTY;
}

CKesGuiToggleButton::CKesGuiToggleButton() {
  m_dwOffCommand = 0;
  m_dwOnCommand = 0;
  m_dwState = 0;
  m_dwStateBeforePress = 0;
  m_byPressed = 0;
}

CKesGuiToggleButton::~CKesGuiToggleButton() { CKesGuiToggleButton::Term(); }

void CKesGuiToggleButton::Term() { CKesGuiControl::Term(); }

void CKesGuiToggleButton::Reset() {
  CKesGuiControl::Reset();
  m_dwOffCommand = 0;
  m_dwOnCommand = 0;
  m_dwState = 0;
  m_dwStateBeforePress = 0;
  m_byPressed = 0;
}

bool CKesGuiToggleButton::Init(int nId, int nLeft, int nTop, int nRight, int nBottom, DWORD dwOffCommand,
                               DWORD dwOnCommand, DWORD dwClickSound, DWORD dwFlags) {
  if (!Create(nId, nLeft, nTop, nRight, nBottom, dwClickSound, dwFlags)) return false;
  m_dwOffCommand = dwOffCommand;
  m_dwOnCommand = dwOnCommand;
  m_dwState = 0;
  m_dwStateBeforePress = 0;
  m_byPressed = 0;
  return true;
}

bool CKesGuiToggleButton::OnLButtonDown(UINT, int, int) {
  // Kept so that the release can decide from the state before the press, and a cancel can restore
  // it.
  m_dwStateBeforePress = m_dwState;
  m_byPressed = 1;
  // Shown as on while held; the release decides.
  m_dwState = 1;
  m_dwFlags |= KESGUI_DIRTY;
  return true;
}

bool CKesGuiToggleButton::OnLButtonUp(UINT, int, int) {
  // Off before the press turns on. On turns off, unless KESGUI_STAYS_ON holds it on, which posts
  // nothing. A command of 0 still changes the state, but without sound or message.
  if (m_dwStateBeforePress == 0) {
    m_dwState = 1;
    if (m_dwOnCommand != 0) {
      PlayClickSound();
      PostCommand(m_dwOnCommand);
    }
  } else if (!(m_dwFlags & KESGUI_STAYS_ON)) {
    m_dwState = 0;
    if (m_dwOffCommand != 0) {
      PlayClickSound();
      PostCommand(m_dwOffCommand);
    }
  } else {
    m_dwState = 1;
  }
  m_byPressed = 0;
  m_dwFlags |= KESGUI_DIRTY;
  return true;
}

void CKesGuiToggleButton::SetFocus(bool bFocused) {
  m_dwFlags |= KESGUI_DIRTY;
  // After a completed release m_byPressed is 0, so the later loss of focus leaves the new state
  // alone.
  if (!bFocused && m_byPressed) {
    m_dwState = m_dwStateBeforePress;
    m_byPressed = 0;
  }
}

// Posts no command. During a press this changes only the look, as the release goes by
// m_dwStateBeforePress.
bool CKesGuiToggleButton::SetState(DWORD dwState) {
  if (dwState > 1) return false;
  m_dwState = dwState;
  m_dwFlags |= KESGUI_DIRTY;
  return true;
}

CKesGuiSlider::CKesGuiSlider() {
  m_dwPressCommand = m_dwChangeCommand = m_dwReleaseCommand = KESGUI_NO_COMMAND;
  m_nStartX = m_nStartY = m_nEndX = m_nEndY = 0;
  m_nLowest = m_nHighest = 0;
  m_nThumbX = m_nThumbY = 0;
  m_nThumbWidth = m_nThumbHeight = 0;
  m_nThumbHalfWidth = m_nThumbHalfHeight = 0;
  m_dwDragging = 0;
  m_nGrabX = m_nGrabY = 0;
  m_hConfine = nullptr;
  m_nValue = 0;
}

CKesGuiSlider::~CKesGuiSlider() { CKesGuiSlider::Term(); }

void CKesGuiSlider::Term() {
  // A slider deleted mid-drag must not leave the cursor caught.
  if (m_dwDragging) FreeCursor();
  // Must come after FreeCursor: the Reset it runs clears the confine window and the drag flag that
  // the release of the cursor depends on.
  CKesGuiControl::Term();
}

// Does not release the cursor; a drag in progress has to end through Term, SetFocus(false) or a
// button release.
void CKesGuiSlider::Reset() {
  CKesGuiControl::Reset();
  m_dwPressCommand = m_dwChangeCommand = m_dwReleaseCommand = KESGUI_NO_COMMAND;
  m_nStartX = m_nStartY = m_nEndX = m_nEndY = 0;
  m_nLowest = m_nHighest = 0;
  m_nThumbX = m_nThumbY = 0;
  m_nThumbWidth = m_nThumbHeight = 0;
  m_nThumbHalfWidth = m_nThumbHalfHeight = 0;
  m_dwDragging = 0;
  m_nGrabX = m_nGrabY = 0;
  m_hConfine = nullptr;
  m_nValue = 0;
}

bool CKesGuiSlider::Init(int nId, int nLeft, int nTop, int nRight, int nBottom, DWORD dwPressCommand,
                         DWORD dwChangeCommand, DWORD dwReleaseCommand, int nStartX, int nStartY, int nEndX,
                         int nEndY, int nLowest, int nHighest, int nValue, int nThumbWidth, int nThumbHeight,
                         HWND hConfine, DWORD dwClickSound, DWORD dwFlags) {
  // All checks come before Create, so a refused call leaves the control unchanged. They also keep
  // the value range at two or more, which SetValue divides by.
  if (nStartX == nEndX && nStartY == nEndY) return false;
  if (nLowest >= nHighest) return false;
  if (nThumbWidth < 1 || nThumbHeight < 1) return false;
  if (!Create(nId, nLeft, nTop, nRight, nBottom, dwClickSound, dwFlags)) return false;
  m_dwPressCommand = dwPressCommand;
  m_dwChangeCommand = dwChangeCommand;
  m_dwReleaseCommand = dwReleaseCommand;
  m_nStartX = nStartX;
  m_nStartY = nStartY;
  m_nEndX = nEndX;
  m_nEndY = nEndY;
  m_nLowest = nLowest;
  m_nHighest = nHighest;
  m_nThumbWidth = nThumbWidth;
  m_nThumbHeight = nThumbHeight;
  // Rounded down: a thumb 9 wide gets 4, so a press up to 4 pixels either side of the centre is on
  // it.
  m_nThumbHalfWidth = nThumbWidth / 2;
  m_nThumbHalfHeight = nThumbHeight / 2;
  m_dwDragging = 0;
  m_nGrabX = m_nGrabY = 0;
  m_hConfine = hConfine;
  m_nThumbX = nStartX;
  m_nThumbY = nStartY;
  // Last, because it needs the track ends and the value range; it also clamps the starting value.
  SetValue(nValue);
  return true;
}

bool CKesGuiSlider::OnLButtonDown(UINT, int x, int y) {
  if (m_dwPressCommand != KESGUI_NO_COMMAND) PostCommand(m_dwPressCommand);
  m_dwFlags |= KESGUI_DIRTY;
  m_dwDragging = 1;
  // Positions arrive relative to the control, while the thumb and track are in client coordinates.
  const int px = m_nLeft + x;
  const int py = m_nTop + y;
  const bool bOnThumb = std::abs(px - m_nThumbX) <= m_nThumbHalfWidth && std::abs(py - m_nThumbY) <= m_nThumbHalfHeight;
  // A press beside the thumb jumps it there first; no change command for the jump.
  if (!bOnThumb) MoveThumb(px, py);
  // Keeps the thumb from jumping to the cursor: centre 100 pressed at 103 gives 3, and a move to
  // 113 puts the thumb at 110. ConfineCursor uses these offsets, so they are set before it.
  m_nGrabX = px - m_nThumbX;
  m_nGrabY = py - m_nThumbY;
  ConfineCursor();
  return true;
}

// Replaces the base hover behaviour: outside a drag a slider ignores the move. The change command
// goes out only when the thumb really moved.
bool CKesGuiSlider::OnMouseOver(UINT, int x, int y) {
  if (!m_dwDragging) return false;
  if (MoveThumb(m_nLeft + x - m_nGrabX, m_nTop + y - m_nGrabY)) {
    m_dwFlags |= KESGUI_DIRTY;
    if (m_dwChangeCommand != KESGUI_NO_COMMAND) PostCommand(m_dwChangeCommand);
  }
  return true;
}

bool CKesGuiSlider::OnLButtonUp(UINT, int, int) {
  if (!m_dwDragging) return false;
  if (m_dwReleaseCommand != KESGUI_NO_COMMAND) PostCommand(m_dwReleaseCommand);
  m_dwDragging = 0;
  m_dwFlags |= KESGUI_DIRTY;
  FreeCursor();
  return true;
}

void CKesGuiSlider::SetFocus(bool bFocused) {
  m_dwFlags |= KESGUI_DIRTY;
  // A cancelled drag keeps the value it reached and posts no release command.
  if (!bFocused && m_dwDragging) {
    FreeCursor();
    m_dwDragging = 0;
  }
}

// Works along one axis: a slanted track follows x alone, and the thumb's y stays. The value is
// stored even when the result is false.
bool CKesGuiSlider::MoveThumb(int x, int y) {
  const bool bHorizontal = IsHorizontal();
  const int s = bHorizontal ? m_nStartX : m_nStartY;
  const int e = bHorizontal ? m_nEndX : m_nEndY;
  const int p = bHorizontal ? x : y;
  const int64_t nDir = e > s ? 1 : -1;
  const int64_t nRange = (int64_t)m_nHighest - m_nLowest + 1;
  int nPos;
  int64_t nValue;
  // Multiplying by the direction lets one pair of tests clamp tracks running either way, such as
  // 199 down to 100.
  if (((int64_t)p - s) * nDir <= 0) {
    nPos = s;
    nValue = m_nLowest;
  } else if (((int64_t)p - e) * nDir >= 0) {
    nPos = e;
    nValue = m_nHighest;
  } else {
    nPos = p;
    const int64_t nDistance = std::llabs((int64_t)p - s);
    const int64_t nLength = std::llabs((int64_t)e - s) + 1;
    // Splits the track into equal bands, one per value. For a track 100 to 199 and values 0 to 9,
    // x = 155 gives 10 * 55 / 100 = 5. The 64-bit product cannot overflow for ordinary
    // coordinates.
    nValue = m_nLowest + nRange * nDistance / nLength;
  }
  m_nValue = (int)nValue;
  int& rThumb = bHorizontal ? m_nThumbX : m_nThumbY;
  if (rThumb == nPos) return false;
  rThumb = nPos;
  return true;
}

// Posts no command, so the owner can set the value without hearing back.
void CKesGuiSlider::SetValue(int nValue) {
  if (nValue < m_nLowest) nValue = m_nLowest;
  if (nValue > m_nHighest) nValue = m_nHighest;
  m_nValue = nValue;
  const int64_t nRange = (int64_t)m_nHighest - m_nLowest + 1;
  auto place = [&](int s, int e) -> int {
    if (s == e) return s;
    const int64_t nSign = e > s ? 1 : -1;
    const int64_t nLength = std::llabs((int64_t)e - s) + 1;
    // The reverse of MoveThumb, giving the first pixel of the value's band: on a track 100 to 199
    // with values 0 to 9, value 5 lands on 150 and value 9 on 190.
    return (int)(s + nSign * (nLength * ((int64_t)nValue - m_nLowest) / nRange));
  };
  m_nThumbX = place(m_nStartX, m_nEndX);
  m_nThumbY = place(m_nStartY, m_nEndY);
  m_dwFlags |= KESGUI_DIRTY;
}

void CKesGuiSlider::GetConfineRect(RECT* pRect) const {
  if (!pRect) return;
  if (m_nStartY == m_nEndY) {
    pRect->left = m_nLeft;
    pRect->right = m_nRight;
    // Thumb centre plus grab offset is the cursor's height at the press: centre 50 pressed at 53
    // gives a band of 52 to 54. Sideways the cursor has the control's whole width. Vertical tracks
    // do the same with the axes exchanged, and slanted ones use the full rectangle.
    pRect->top = m_nThumbY + m_nGrabY - 1;
    pRect->bottom = m_nThumbY + m_nGrabY + 1;
  } else if (m_nStartX == m_nEndX) {
    pRect->left = m_nThumbX + m_nGrabX - 1;
    pRect->right = m_nThumbX + m_nGrabX + 1;
    pRect->top = m_nTop;
    pRect->bottom = m_nBottom;
  } else {
    pRect->left = m_nLeft;
    pRect->top = m_nTop;
    pRect->right = m_nRight;
    pRect->bottom = m_nBottom;
  }
}

void CKesGuiSlider::ConfineCursor() {
  if (!m_hConfine) return;
  RECT rc;
  GetConfineRect(&rc);
  POINT tl{rc.left, rc.top};
  POINT br{rc.right, rc.bottom};
  // ClipCursor works in screen coordinates, so both corners are converted.
  ClientToScreen(m_hConfine, &tl);
  ClientToScreen(m_hConfine, &br);
  // NOTE: ClipCursor treats right and bottom as exclusive; one more keeps the inclusive band.
  RECT rcScreen{tl.x, tl.y, br.x + 1, br.y + 1};
  ClipCursor(&rcScreen);
}

void CKesGuiSlider::FreeCursor() {
  // ClipCursor(nullptr) lifts whatever clip is in force, so a slider that never confines leaves it
  // alone.
  if (m_hConfine) ClipCursor(nullptr);
}
