// The engine started windowed on a headless window, for the image and scene benchmarks.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "app/QorEngine.h"
#include "directx/ddraw_ext.h"
#include "image/ImageSetMgr.h"

namespace benchengine {

// Headless unless the caller chose a video driver.
inline void UseDummyDrivers() {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
}

inline bool Start(CQorEngine& engine, DWORD dwDepth) {
  TrDdrawSetDesktopFormat(dwDepth, FALSE);
  static bool s_bClass = false;
  HINSTANCE hInstance = GetModuleHandleA(nullptr);
  if (!s_bClass) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = hInstance;
    wc.lpszClassName = "QorBench";
    s_bClass = RegisterClassA(&wc) != 0;
  }
  HWND hWnd = CreateWindowExA(0, "QorBench", "Bench", WS_OVERLAPPEDWINDOW, 0, 0, 806, 646, nullptr, nullptr,
                              hInstance, nullptr);
  if (!hWnd || engine.Init(hWnd, 800, 600, dwDepth, QOR_WINDOWED | QOR_NO_SOUND) != 1) {
    std::fprintf(stderr, "engine start failed (%u)\n", unsigned(engine.m_dwFirstError));
    return false;
  }
  engine.m_pImageSetMgr->SetTransparentColor(255, 0, 255);
  return true;
}

}  // namespace benchengine
