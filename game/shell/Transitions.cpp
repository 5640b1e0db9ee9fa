/*
 * Uncovers the back buffer on the primary surface in one of seven patterns. The pattern functions
 * work out only geometry and pacing and hand both to a CTransitionSink, so they run against the
 * screen or any other sink. CScreenSink does the showing and waits in TransitionStep, which
 * measures from a time stamp shared by all transitions. A transition blocks its caller until the
 * pattern ends, so the sound fades are stepped from inside it.
 */
#include "shell/Transitions.h"

#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "libs/DSndMgr/DirectSoundMgr.h"
#include "scene/RandomBag.h"
#include "shell/GameMgr.h"

namespace {

// The patterns below also count to 400 and 300, half of 800 and 600; a new screen size must change
// those loops too.
const int kW = GAME_SCREEN_WIDTH, kH = GAME_SCREEN_HEIGHT;

DWORD g_dwLastStep = 0;
CTransitionSink* g_pObserver = nullptr;

void StepSoundFades() {
  CSoundSetMgr* pSoundSets = g_QorEngine.m_pSoundSetMgr;
  if (pSoundSets != nullptr && pSoundSets->m_pDirectSoundMgr != nullptr)
    pSoundSets->m_pDirectSoundMgr->Update((DWORD)-1);
}

// Shows the inclusive span when it is not empty.
void Line(CTransitionSink* pSink, int x0, int y0, int x1, int y1) {
  // Callers rely on this check: ring columns shrink to nothing, as at the first step of
  // GrowingBox, where y runs from 301 to 299. The inclusive ends gain 1 because a RECT excludes
  // its right and bottom.
  if (x0 > x1 || y0 > y1) return;
  pSink->ShowRect(RECT{x0, y0, x1 + 1, y1 + 1});
}
void Column(CTransitionSink* pSink, int x, int y0, int y1) { Line(pSink, x, y0, x, y1); }
void Row(CTransitionSink* pSink, int y, int x0, int x1) { Line(pSink, x0, y, x1, y); }

// The box grows from the centre by one pixel a side per step; each step shows only the ring it
// adds, so an edge that has reached the screen's border is not shown again.
void GrowingBox(DWORD dwMs, CTransitionSink* pSink) {
  // Whole milliseconds: 500 gives a pause of 1, and anything under 400 gives 0.
  const DWORD dwPause = dwMs / 400;
  // Runs to 400 inclusive because the left edge starts at 400 and reaches column 0 only then; the
  // right edge is done at 399.
  for (int k = 0; k <= 400; ++k) {
    const bool bFirst = k == 0;
    const bool bTop = bFirst || kH / 2 - k >= 0, bBottom = bFirst || kH / 2 + k <= kH - 1;
    const bool bLeft = bFirst || kW / 2 - k >= 0, bRight = bFirst || kW / 2 + k <= kW - 1;
    const int nLeft = kW / 2 - k < 0 ? 0 : kW / 2 - k, nRight = kW / 2 + k > kW - 1 ? kW - 1 : kW / 2 + k;
    const int nTop = kH / 2 - k < 0 ? 0 : kH / 2 - k, nBottom = kH / 2 + k > kH - 1 ? kH - 1 : kH / 2 + k;
    if (bTop) Row(pSink, nTop, nLeft, nRight);
    if (bBottom && nBottom != nTop) Row(pSink, nBottom, nLeft, nRight);
    // Columns leave the corners to the rows. At k = 1 the rows 299 and 301 span x 399 to 401, and
    // each column shows only y 300. Once a row has passed the border, the column takes the full
    // height.
    const int y0 = bTop ? nTop + 1 : nTop, y1 = bBottom ? nBottom - 1 : nBottom;
    if (bLeft) Column(pSink, nLeft, y0, y1);
    if (bRight && nRight != nLeft) Column(pSink, nRight, y0, y1);
    pSink->Step(dwPause);
  }
}

// The edges close in by one pixel per step; rows take the corners, columns the rest.
void ClosingBox(DWORD dwMs, CTransitionSink* pSink) {
  const DWORD dwPause = dwMs / 400;
  int nLeft = 0, nRight = kW - 1, nTop = 0, nBottom = kH - 1;
  // Rows 299 and 300 meet at step 299, which completes the picture; later steps show nothing and
  // only pause.
  for (int nStep = 0; nStep < 801; ++nStep) {
    if (nTop < kH / 2) Row(pSink, nTop, nLeft, nRight);
    if (nBottom >= kH / 2) Row(pSink, nBottom, nLeft, nRight);
    if (nLeft < kW / 2) Column(pSink, nLeft, nTop + 1, nBottom - 1);
    if (nRight >= kW / 2) Column(pSink, nRight, nTop + 1, nBottom - 1);
    ++nLeft;
    --nRight;
    ++nTop;
    --nBottom;
    pSink->Step(dwPause);
  }
}

void VerticalSplit(DWORD dwMs, CTransitionSink* pSink) {
  const DWORD dwPause = dwMs / 400;
  // The middle column goes first because the halves are uneven: 400 columns lie to its left and
  // 399 to its right. The check in the loop drops x = 800 at the last step.
  Column(pSink, kW / 2, 0, kH - 1);
  for (int i = 0; i < 400; ++i) {
    Column(pSink, kW / 2 - 1 - i, 0, kH - 1);
    if (kW / 2 + 1 + i < kW) Column(pSink, kW / 2 + 1 + i, 0, kH - 1);
    pSink->Step(dwPause);
  }
}

void Curtains(DWORD dwMs, CTransitionSink* pSink) {
  const DWORD dwPause = dwMs / 400;
  // The pairs run from 0 and 799 to 399 and 400, so they meet without overlap.
  for (int i = 0; i < 400; ++i) {
    Column(pSink, i, 0, kH - 1);
    Column(pSink, kW - 1 - i, 0, kH - 1);
    pSink->Step(dwPause);
  }
}

void Shutters(DWORD dwMs, CTransitionSink* pSink) {
  const DWORD dwPause = dwMs / 300;
  for (int i = 0; i < 300; ++i) {
    Row(pSink, i, 0, kW - 1);
    Row(pSink, kH - 1 - i, 0, kW - 1);
    pSink->Step(dwPause);
  }
}

void HorizontalSplit(DWORD dwMs, CTransitionSink* pSink) {
  const DWORD dwPause = dwMs / 300;
  // As in VerticalSplit, the middle row goes first, and the last step would fall on row 600, which
  // is skipped.
  Row(pSink, kH / 2, 0, kW - 1);
  for (int i = 0; i < 300; ++i) {
    Row(pSink, kH / 2 - 1 - i, 0, kW - 1);
    if (kH / 2 + 1 + i < kH) Row(pSink, kH / 2 + 1 + i, 0, kW - 1);
    pSink->Step(dwPause);
  }
}

void RandomBlocks(DWORD dwMs, int w, int h, CTransitionSink* pSink) {
  // 800 / 40 and 600 / 30 give 20 columns and 20 rows, so 400 blocks.
  const int nColumns = kW / w, nRows = kH / h, n = nColumns * nRows;
  // The picker sits on the heap: it is large for a stack that may already be deep in a dialog.
  CRandomBag* pBag = new CRandomBag();
  if (!pBag->Init(0, n - 1)) {
    delete pBag;
    return;
  }
  const DWORD dwStart = GetTickCount() + TRANSITION_BLOCK_LEAD;
  int nShown = 0;
  while (nShown < n) {
    const DWORD dwNow = GetTickCount();
    // The signed difference is negative during the lead and stays right when the tick count wraps.
    const LONG nSinceStart = (LONG)(dwNow - dwStart);
    // Block 0 is due at once, even during the lead. After that the share of time passed sets the
    // count: 250 of 500 ms gives 250 * 399 / 500 = 199, so 200 blocks are out. A late pass catches
    // up in the inner loop.
    int nLastDue = 0;
    if (nSinceStart >= (LONG)dwMs)
      nLastDue = n - 1;
    else if (nSinceStart > 0)
      nLastDue = (int)((LONGLONG)nSinceStart * (n - 1) / (LONGLONG)dwMs);
    while (nShown <= nLastDue && nShown < n) {
      // The number gives the place: 45 is column 5, row 2, so (200, 60) to (240, 90). Full cover
      // depends on the bag dealing each number once.
      const int b = pBag->Draw(0, false);
      pSink->ShowRect(RECT{(b % nColumns) * w, (b / nColumns) * h, (b % nColumns) * w + w, (b / nColumns) * h + h});
      pSink->BlockShown();
      ++nShown;
    }
  }
  delete pBag;
}

// The real screen: rectangles of the back buffer onto the primary, paced on the clock.
class CScreenSink : public CTransitionSink {
public:
  void ShowRect(const RECT& rc) override {
    CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
    // Without surfaces nothing is shown and the observer hears nothing, but the pacing still runs.
    if (pDisplay == nullptr || pDisplay->m_pPrimary == nullptr || pDisplay->m_pBack == nullptr) return;
    RECT r = rc;
    pDisplay->m_pPrimary->ShowRect(pDisplay->m_pBack, &r);
    if (g_pObserver != nullptr) g_pObserver->ShowRect(rc);
  }
  void Step(DWORD dwPauseMs) override { TransitionStep(dwPauseMs); }
  void BlockShown() override { StepSoundFades(); }
};

}  // namespace

void RunTransitionPattern(int nPattern, DWORD dwMs, CTransitionSink* pSink) {
  if (dwMs == 0 || pSink == nullptr) return;
  switch (nPattern) {
    case 0: GrowingBox(dwMs, pSink); break;
    case 1: ClosingBox(dwMs, pSink); break;
    case 2: VerticalSplit(dwMs, pSink); break;
    case 3: Curtains(dwMs, pSink); break;
    case 4: Shutters(dwMs, pSink); break;
    case 5: HorizontalSplit(dwMs, pSink); break;
    case TRANSITION_BLOCKS: RandomBlocks(dwMs, TRANSITION_BLOCK_WIDTH, TRANSITION_BLOCK_HEIGHT, pSink); break;
    default: break;
  }
}

void SetTransitionObserver(CTransitionSink* pObserver) { g_pObserver = pObserver; }

void PlayTransitionPattern(int nPattern, DWORD dwMs) {
  CScreenSink sink;
  // Brings timeGetTime to a millisecond step for the waits in TransitionStep; each begin needs its
  // matching end.
  timeBeginPeriod(1);
  RunTransitionPattern(nPattern, dwMs, &sink);
  timeEndPeriod(1);
}

void PlayScreenTransition(DWORD dwMs) { PlayTransitionPattern(TrRand() % TRANSITION_PATTERNS, dwMs); }

void ShowLine(int x0, int y0, int x1, int y1) {
  CScreenSink sink;
  Line(&sink, x0, y0, x1, y1);
}

void ShowBlock(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  CScreenSink sink;
  sink.ShowRect(RECT{x, y, x + w, y + h});
}

void TransitionStep(DWORD dwMs) {
  DWORD dwSince = GetTickCount() - g_dwLastStep;
  // The cap matters for pauses above 60 ms: one of 100 waits at least 40, however long ago the
  // last step was.
  if (dwSince > TRANSITION_STEP_CAP) dwSince = TRANSITION_STEP_CAP;
  if (dwSince < dwMs) {
    // Pauses are a millisecond or two: a sleep would overshoot them many times over.
    const DWORD dwWait = dwMs - dwSince, dwFrom = timeGetTime();
    while (timeGetTime() - dwFrom < dwWait) {
    }
  }
  // Stamped before the fades are stepped, so the time they take counts towards the next pause.
  g_dwLastStep = GetTickCount();
  StepSoundFades();
}
