/*
 * Switches a window between its own look and a topmost full-screen one, changing styles, menu and
 * position but not the display mode. Init records the window, and entering full screen records its
 * styles and menu again before replacing them, so that leaving can put them back. The rectangle is
 * recorded only by Init and SaveWindowRect, so call the latter before entering if the window has
 * moved.
 */
#include "app/WindowMode.h"

// The style the window wears in full screen: visible with a system menu, no caption or frame.
static const DWORD kFullScreenStyle = WS_VISIBLE | WS_SYSMENU;

CWindowMode::CWindowMode() { Reset(); }

CWindowMode::~CWindowMode() { Term(); }

void CWindowMode::Reset() {
  m_bValid = false;
  m_hWnd = nullptr;
  m_bFullScreen = false;
  m_nScreenWidth = 0;
  m_nScreenHeight = 0;
  m_dwStyle = 0;
  m_dwExStyle = 0;
  m_nFullWidth = 0;
  m_nFullHeight = 0;
  m_rcWindow = RECT{0, 0, 0, 0};
  m_hMenu = nullptr;
}

bool CWindowMode::Init(HWND hWnd, int nFullWidth, int nFullHeight) {
  Reset();
  if (hWnd == nullptr) return false;
  m_hWnd = hWnd;
  m_nFullWidth = nFullWidth;
  m_nFullHeight = nFullHeight;
  m_nScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  m_nScreenHeight = GetSystemMetrics(SM_CYSCREEN);
  m_dwStyle = (DWORD)GetWindowLongA(hWnd, GWL_STYLE);
  m_dwExStyle = (DWORD)GetWindowLongA(hWnd, GWL_EXSTYLE);
  m_hMenu = GetMenu(hWnd);
  GetWindowRect(hWnd, &m_rcWindow);
  m_bValid = true;
  return true;
}

void CWindowMode::Term() {
  if (m_bValid) Reset();
}

void CWindowMode::SaveWindowRect() { GetWindowRect(m_hWnd, &m_rcWindow); }

bool CWindowMode::EnterFullScreen() {
  if (!m_bValid) return false;
  // Hidden while its styles change; SWP_SHOWWINDOW brings it back at the end.
  ShowWindow(m_hWnd, SW_HIDE);
  ApplyFullScreenStyle();
  m_bFullScreen = true;
  return true;
}

void CWindowMode::ApplyFullScreenStyle() {
  // Must be read before the writes below. Entering twice without leaving would record the
  // full-screen style and the missing menu as the window's own.
  m_dwStyle = (DWORD)GetWindowLongA(m_hWnd, GWL_STYLE);
  m_dwExStyle = (DWORD)GetWindowLongA(m_hWnd, GWL_EXSTYLE);
  m_hMenu = GetMenu(m_hWnd);
  SetWindowLongA(m_hWnd, GWL_STYLE, (LONG)kFullScreenStyle);
  SetWindowLongA(m_hWnd, GWL_EXSTYLE, (LONG)WS_EX_TOPMOST);
  SetMenu(m_hWnd, nullptr);
  // SWP_FRAMECHANGED makes Windows apply the new styles to the frame.
  SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, m_nFullWidth, m_nFullHeight, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

bool CWindowMode::LeaveFullScreen() {
  if (!m_bValid) return false;
  RestoreWindowStyle();
  m_bFullScreen = false;
  return true;
}

void CWindowMode::RestoreWindowStyle() {
  SetWindowLongA(m_hWnd, GWL_STYLE, (LONG)m_dwStyle);
  SetWindowLongA(m_hWnd, GWL_EXSTYLE, (LONG)m_dwExStyle);
  SetMenu(m_hWnd, m_hMenu);
  // Size is the difference of the edges: left 100 and right 740 give a width of 640.
  // HWND_NOTOPMOST takes the window out of the topmost group.
  SetWindowPos(m_hWnd, HWND_NOTOPMOST, m_rcWindow.left, m_rcWindow.top, m_rcWindow.right - m_rcWindow.left,
               m_rcWindow.bottom - m_rcWindow.top, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}
