/*
 * Shows the start-up picture and moves a progress bar over it while the loaders run. Init hooks
 * OnLoadProgress into the engine; each call counts one item, works out the percent and, if the
 * loading state is current, runs its Update to draw the bar. Count, percent and last draw time are
 * static, so the callback needs no instance. Term fills the bar, clears the display, drops queued
 * input and unhooks the callback.
 */
#include "shell/LoadingState.h"

#include "app/QorEngine.h"
#include "app/QorWnd.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "libs/DDrawMgr/PixelFormat.h"
#include "shell/GameMgr.h"
#include "shell/GameStateMgr.h"
#include "shell/LogoState.h"
#include "shell/StateNames.h"
#include "shell/WinMain.h"

int CLoadingState::s_nCallCount = 0;
int CLoadingState::s_nPercent = 0;
DWORD CLoadingState::s_dwLastDraw = 0;

namespace {

// Inputs made while loading that could skip the logo after it.
const int kDiscardedInputs = 64;

}  // namespace

int LoadingPercent(int nCount) {
  // NOTE: the single-precision 1/300 lies a little above 1/300; worked in double, 3 reports give
  // exactly 1 and 300 give 100.
  const double dPercent = (double)nCount * (double)(1.0f / 300.0f) * 100.0;
  // The cast cuts, it does not round: 4 reports (1.33) still give 1. Nothing is capped here, so
  // 303 reports give 101; the drawing clamps it.
  return (int)dPercent;
}

int LoadingBarRight(int nPercent) {
  if (nPercent < 0) nPercent = 0;
  // At 0 percent the formula below gives 241, a bar one pixel wide. 0.01f lies a little under
  // 0.01, so 50 percent works out just below 160, is cut to 159, and 240 + 1 + 159 = 400.
  if (nPercent >= 100) return LOADING_BAR_RIGHT;
  // Worked in double from the single-precision constants: 50 percent lands on 400.
  return LOADING_BAR_LEFT + 1 - (int)((double)nPercent * (double)0.01f * (double)-320.0f);
}

DWORD LoadingBarColor(DWORD dwBpp) {
  // Drops the bits the red channel lacks, then moves the rest into place: a loss of 3 and a shift
  // of 11 give 31 << 11 = 0xF800.
  if (dwBpp == 16) return (DWORD)((255 >> g_nRedLoss) << g_nRedShift);
  if (dwBpp == 24 || dwBpp == 32) return 0xFF0000;
  return 100;
}

bool CLoadingState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  if (!CGameState::Init(nId, dwParam1, dwParam2, dwFlags)) return false;
  LoadBackground("Loading", DISPLAY_THIRD_ID, false);
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  if (pDisplay != nullptr) {
    pDisplay->RestoreFrame();
    if (pDisplay->m_pPrimary != nullptr) pDisplay->m_pPrimary->Flip();
  }
  g_QorEngine.m_pfnLoadProgress = &CLoadingState::OnLoadProgress;
  HideCursorInFullScreen();
  return true;
}

void CLoadingState::OnLoadProgress(CQorEngine* pEngine) {
  ++s_nCallCount;
  s_nPercent = LoadingPercent(s_nCallCount);
  CState* pState = g_StateMgr.m_pCurrent;
  // Counting goes on whatever the current state is; another state's Update must not be run from
  // inside a loader.
  if (pState != nullptr && pState->m_nId == STATE_LOADING) pState->Update();
}

bool CLoadingState::Update() {
  const DWORD dwNow = timeGetTime();
  // Unsigned subtraction keeps the interval right when timeGetTime wraps round to 0.
  if (dwNow - s_dwLastDraw < LOADING_REDRAW_MS) return true;
  s_dwLastDraw = dwNow;
  DrawLoadingBar(s_nPercent);
  return true;
}

void CLoadingState::DrawLoadingBar(int nPercent) {
  if (nPercent < 0) nPercent = 0;
  if (nPercent > 100) nPercent = 100;
  RECT rc = {LOADING_BAR_LEFT, LOADING_BAR_TOP, LoadingBarRight(nPercent), LOADING_BAR_BOTTOM};
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  CPrimaryBuffer* pPrimary = pDisplay != nullptr ? pDisplay->GetPrimaryBuffer() : nullptr;
  if (pPrimary == nullptr || pPrimary->GetSurface() == nullptr) return;
  if (g_QorEngine.m_dwFlags & QOR_WINDOWED) {
    // The primary covers the whole screen in a window: the bar goes where the client area is.
    POINT pt = {0, 0};
    ClientToScreen(g_hMainWnd, &pt);
    rc.left += pt.x;
    rc.right += pt.x;
    rc.top += pt.y;
    rc.bottom += pt.y;
  }
  pPrimary->GetSurface()->FillRect(&rc, LoadingBarColor(pPrimary->GetBpp()));
}

bool CLoadingState::Redraw(bool bFlip) {
  LoadBackground("Loading", DISPLAY_THIRD_ID, false);
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  if (pDisplay != nullptr) {
    pDisplay->RestoreFrame();
    if (!bFlip && pDisplay->m_pPrimary != nullptr) pDisplay->m_pPrimary->Flip();
  }
  DrawLoadingBar(s_nPercent);
  return true;
}

bool CLoadingState::OnCommand(int nNotify, int nId, LPARAM lParam) { return true; }

void CLoadingState::Term() {
  // Drawn directly, past the redraw limit in Update, so the full bar shows even when fewer than
  // 300 items were reported.
  DrawLoadingBar(100);
  Sleep(150);
  if (g_QorEngine.m_pDisplayMgr != nullptr) g_QorEngine.m_pDisplayMgr->ClearAll(0);
  Sleep(150);
  if (g_GameMgr.m_pWnd != nullptr) {
    g_GameMgr.m_pWnd->DiscardMessages(WM_LBUTTONDOWN, kDiscardedInputs);
    g_GameMgr.m_pWnd->DiscardMessages(WM_KEYDOWN, kDiscardedInputs);
  }
  CGameState::Term();
  if (g_QorEngine.IsValid()) g_QorEngine.m_pfnLoadProgress = nullptr;
  Reset();
}

void CLoadingState::Reset() {
  s_nCallCount = 0;
  s_nPercent = 0;
  CGameState::Reset();
}

CState* NewLoadingState() { return new CLoadingState(); }
