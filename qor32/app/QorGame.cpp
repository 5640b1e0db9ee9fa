/*
 * Paces and measures the game's frames, and answers false to all input so that a derived game
 * overrides just what it handles. Init needs a window that already exists and starts the clock
 * from which the first Tick takes its delta. Tick then measures the frame, waits if a rate is set,
 * and updates the frame counter. SetFrameRate has to come after Init, because Init clears the
 * target.
 */
#include "app/QorGame.h"

#include "app/QorWnd.h"

CQorGame::CQorGame() { CQorGame::Reset(); }

CQorGame::~CQorGame() { CQorGame::Term(); }

bool CQorGame::Init(CQorWnd* pWnd, const char* pszCmdLine) {
  if (pWnd == nullptr || pWnd->m_hWnd == nullptr) return false;
  m_pWnd = pWnd;
  m_pApp = pWnd->m_pApp;
  m_dwTargetFps = 0;
  DWORD dwNow = timeGetTime();
  m_dwFps = 0;
  m_dwFrameCount = 0;
  m_dwLatchStart = dwNow;
  m_dwFrameStart = dwNow;
  m_dwFrameDelta = 0;
  m_dwPrevFrameEnd = 0;
  return true;
}

void CQorGame::Term() { CQorGame::Reset(); }

void CQorGame::Reset() {
  m_pWnd = nullptr;
  m_pApp = nullptr;
  m_dwFps = 0;
  m_dwTargetFps = 0;
  m_dwFrameCount = 0;
  m_dwLatchStart = 0;
  m_dwMinFrameTime = 0;
  m_dwFrameStart = 0;
  m_dwFrameDelta = 0;
  m_dwPrevFrameEnd = 0;
}

bool CQorGame::IsValid() { return m_pWnd != nullptr; }

int CQorGame::Tick() {
  timeBeginPeriod(1);
  DWORD dwNow = timeGetTime();
  // Unsigned subtraction stays right when timeGetTime wraps to 0.
  DWORD dwDelta = dwNow - m_dwFrameStart;
  m_dwFrameDelta = dwDelta > QOR_MAX_FRAME_DELTA ? QOR_MAX_FRAME_DELTA : dwDelta;
  m_dwFrameStart = dwNow;

  DWORD dwEnd = dwNow;
  if (m_dwTargetFps > 0) {
    if (m_dwPrevFrameEnd != 0) {
      // Counted from the end of the last Tick's wait, so time already spent is deducted: with a 16
      // ms minimum and 10 ms gone, 6 ms remain.
      DWORD dwSince = dwNow - m_dwPrevFrameEnd;
      if (dwSince < m_dwMinFrameTime) BusyWait(m_dwMinFrameTime - dwSince);
    }
    dwEnd = timeGetTime();
  }
  m_dwPrevFrameEnd = dwEnd;

  ++m_dwFrameCount;
  // The count includes this frame and is latched as it stands, not scaled to exactly one second.
  if (m_dwFrameStart - m_dwLatchStart >= 1000) {
    m_dwFps = m_dwFrameCount;
    m_dwFrameCount = 0;
    m_dwLatchStart = timeGetTime();
  }
  timeEndPeriod(1);
  return 1;
}

// Returns once more than dwMs have passed: a request for 6 ms ends at an elapsed reading of 7 or
// later.
void CQorGame::BusyWait(DWORD dwMs) {
  timeBeginPeriod(1);
  DWORD dwStart = timeGetTime();
  // Spins on the elapsed time rather than on start + ms: that sum may sit at the top of the clock,
  // where no reading is ever larger, and the wait would never end.
  while ((DWORD)(timeGetTime() - dwStart) <= dwMs) {
  }
  timeEndPeriod(1);
}

void CQorGame::SetFrameRate(DWORD dwFps) {
  m_dwTargetFps = dwFps;
  // Whole milliseconds, rounded down: 60 gives 16, and a rate above 1000 gives 0, so no wait. A
  // rate of 0 keeps the old minimum, which Tick then ignores.
  if (dwFps > 0) m_dwMinFrameTime = 1000 / dwFps;
}

bool CQorGame::OnCommand(int nNotify, int nId, LPARAM lParam) { return false; }
bool CQorGame::OnPaint() { return false; }
bool CQorGame::OnMouseMove(UINT nFlags, int x, int y) { return false; }
bool CQorGame::OnLButtonDown(UINT nFlags, int x, int y) { return false; }
bool CQorGame::OnRButtonDown(UINT nFlags, int x, int y) { return false; }
bool CQorGame::OnLButtonUp(UINT nFlags, int x, int y) { return false; }
bool CQorGame::OnRButtonUp(UINT nFlags, int x, int y) { return false; }
bool CQorGame::OnMouseOther(UINT nFlags, int x, int y) { return false; }
bool CQorGame::OnSysCommand(UINT nCommand) { return false; }
bool CQorGame::OnSysKeyDown(UINT nVirtKey, LPARAM lKeyData) { return false; }
bool CQorGame::OnKeyDown(UINT nVirtKey, LPARAM lKeyData) { return false; }
bool CQorGame::OnKeyUp(UINT nVirtKey, LPARAM lKeyData) { return false; }
bool CQorGame::OnChar(UINT nChar, LPARAM lKeyData) { return false; }
