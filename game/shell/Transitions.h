#pragma once

#include "win32/windows.h"

// Patterns of the screen transition: 0..5 lines, 6 random blocks.
#define TRANSITION_PATTERNS 7
#define TRANSITION_BLOCKS 6
#define TRANSITION_BLOCK_WIDTH 40
#define TRANSITION_BLOCK_HEIGHT 30
// The random blocks start this long after the call (tick count, ms).
#define TRANSITION_BLOCK_LEAD 100
// A step never counts more than this much of the time since the step before.
#define TRANSITION_STEP_CAP 60

// What a pattern does, told to whoever shows it: the rectangles to show and the pacing.
class CTransitionSink {
public:
  virtual ~CTransitionSink() {}
  // (left, top) inclusive, (right, bottom) exclusive; never empty.
  virtual void ShowRect(const RECT& rc) = 0;
  // After each step of the line patterns.
  virtual void Step(DWORD dwPauseMs) = 0;
  // After each random block.
  virtual void BlockShown() = 0;
};

// Uncovers the back buffer on screen, piece by piece, in a pattern picked at random; ms = 0 shows
// nothing (the caller's next present shows the screen).
void PlayScreenTransition(DWORD dwMs);
// The same with the pattern chosen.
void PlayTransitionPattern(int nPattern, DWORD dwMs);
// A pattern's geometry and pacing, 800x600, into any sink. Every pixel is shown exactly once.
void RunTransitionPattern(int nPattern, DWORD dwMs, CTransitionSink* pSink);

// Told about every rectangle a transition shows on the real screen, after it is shown (the
// end-to-end driver saves a transition half-way through it); null for none.
void SetTransitionObserver(CTransitionSink* pObserver);

// The rectangle (x0, y0)-(x1 + 1, y1 + 1) of the back buffer onto the screen; nothing when empty.
void ShowLine(int x0, int y0, int x1, int y1);
void ShowBlock(int x, int y, int w, int h);
// Waits out the rest of the pause since the last step (busy, on the millisecond timer) and steps
// the sound fades.
void TransitionStep(DWORD dwMs);
