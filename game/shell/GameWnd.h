#pragma once

#include "app/QorWnd.h"

// The game's main window: forwards the mouse to the game object and keeps the menu and system keys in check.
class CGameWnd : public CQorWnd {
public:
  bool PreTranslate(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  bool OnClose() override;
  bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData) override;
  bool OnActivateApp(BOOL bActive, DWORD dwThreadId) override;
  bool OnLButtonDown(UINT nFlags, int x, int y) override;
  bool OnRButtonDown(UINT nFlags, int x, int y) override;
  bool OnLButtonUp(UINT nFlags, int x, int y) override;
  bool OnRButtonUp(UINT nFlags, int x, int y) override;
  bool OnMouseMove(UINT nFlags, int x, int y) override;
};

extern CGameWnd g_MainWnd;
