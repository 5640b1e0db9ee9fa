#pragma once

#include "win32/windows.h"

// Saves the main window's style, menu and placement before full-screen use and puts them back after.
class CWindowMode {
public:
  CWindowMode();
  ~CWindowMode();

  bool Init(HWND hWnd, int nFullWidth, int nFullHeight);
  void Term();
  void Reset();

  void SaveWindowRect();
  bool EnterFullScreen();
  void ApplyFullScreenStyle();
  bool LeaveFullScreen();
  void RestoreWindowStyle();

  bool m_bValid;
  HWND m_hWnd;
  bool m_bFullScreen;
  int m_nScreenWidth;
  int m_nScreenHeight;
  DWORD m_dwStyle;
  DWORD m_dwExStyle;
  int m_nFullWidth;
  int m_nFullHeight;
  RECT m_rcWindow;
  HMENU m_hMenu;
};
