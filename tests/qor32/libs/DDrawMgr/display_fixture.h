/*
 * Sets up an engine with a DirectDraw manager and a display manager, optionally with a window, and
 * reads back what is on screen. A test calls MakeEngine before Display or FirstError, as both go
 * through m_pEngine. TearDown deletes the engine before its window and then resets the headless
 * state.
 */
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "app/QorEngine.h"
#include "directx/ddraw_ext.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DirectDrawMgr.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "win32/win32_ext.h"
#include "win32/windows.h"

namespace display_test {

// An engine context holding only what the display uses: its window, flags, first-error field
// and DirectDraw manager.
class DisplayTest : public ::testing::Test {
protected:
  void SetUp() override { TrDdrawReset(); }
  void TearDown() override {
    delete m_pEngine;
    m_pEngine = nullptr;
    if (m_hWnd) {
      DestroyWindow(m_hWnd);  // the window system lets the display's renderer go first
      m_hWnd = nullptr;
      TrResetWindowSystem();
    }
    TrDdrawReset();
    EXPECT_EQ(TrDdrawLiveSurfaceCount(), 0);
  }
  void MakeEngine(DWORD dwFlags, bool bWindow = false) {
    // An existing window is reused, so a test may build several engines in turn, deleting the old
    // one first.
    if (bWindow && !m_hWnd) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = DefWindowProcA;
      wc.lpszClassName = "DisplayTest";
      RegisterClassA(&wc);
      // A plain popup has no frame, so the client area is the full 800 by 600.
      m_hWnd = CreateWindowExA(0, "DisplayTest", "display", WS_POPUP, 40, 30, 800, 600, nullptr, nullptr, nullptr,
                               nullptr);
      ASSERT_NE(m_hWnd, nullptr);
    }
    m_pEngine = new CQorEngine();
    m_pEngine->m_hWnd = m_hWnd;
    m_pEngine->m_dwFlags = dwFlags;
    m_pEngine->m_pDirectDrawMgr = new CDirectDrawMgr();
    // Comes last, when the window, flags and DirectDraw manager are already in place.
    m_pEngine->m_pDisplayMgr = new CDisplayMgr(m_pEngine, 0, 0);
  }
  CDisplayMgr* Display() const { return m_pEngine->m_pDisplayMgr; }
  DWORD FirstError() const { return m_pEngine->m_dwFirstError; }

  CQorEngine* m_pEngine = nullptr;
  HWND m_hWnd = nullptr;
};

// Pixels come row by row, so (x, y) is at y * 800 + x. Empty means that they could not be read;
// check before indexing.
inline std::vector<uint32_t> Shown() {
  std::vector<uint32_t> image(800 * 600);
  int w = 0, h = 0;
  if (!TrGetPrimaryPixels(image.data(), image.size(), &w, &h)) image.clear();
  return image;
}

}  // namespace display_test
