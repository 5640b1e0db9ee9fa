#pragma once

#include "shell/GameState.h"
#include "win32/windows.h"

class CQorEngine;

// The bar's place on screen: left, top, right at 100 percent (exclusive), bottom (exclusive).
#define LOADING_BAR_LEFT 240
#define LOADING_BAR_TOP 435
#define LOADING_BAR_RIGHT 560
#define LOADING_BAR_BOTTOM 439
// The loaders report about this many items at start-up.
#define LOADING_EXPECTED_ITEMS 300
// The bar is drawn at most this often (ms).
#define LOADING_REDRAW_MS 50

// The first screen: a still picture with a thin progress bar the start-up's loaders move through
// the engine's load-progress callback, since no frames run while they work.
class CLoadingState : public CGameState {
public:
  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  void Term() override;
  void Reset() override;
  bool Update() override;
  bool Redraw(bool bFlip) override;
  // Nothing reaches the game manager while loading.
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override;

  static void DrawLoadingBar(int nPercent);
  static void OnLoadProgress(CQorEngine* pEngine);

  // Shared by every instance: the callback has no state of its own to reach.
  static int s_nCallCount;
  static int s_nPercent;
  static DWORD s_dwLastDraw;
};

// The percent shown after that many loader reports (0..100 for 0..300 reports).
int LoadingPercent(int nCount);
// The bar's right edge (exclusive) for a percent, clamped to 0..100.
int LoadingBarRight(int nPercent);
// Pure red in the pixel format of that depth (16 bits: the display's own red channel).
DWORD LoadingBarColor(DWORD dwBpp);

CState* NewLoadingState();
