/*
 * Sorts the main window's messages. Mouse buttons, mouse moves and key presses go to the game
 * object in m_pGame, and without one the answer is false. PreTranslate answers erase,
 * system-command and menu messages itself, while closing and activation end in the CQorWnd
 * handlers.
 */
#include "shell/GameWnd.h"

#include "app/QorEngine.h"
#include "app/QorGame.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"

bool CGameWnd::PreTranslate(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_ERASEBKGND:
      // Painting the frame instead of erasing keeps the window from flashing black.
      return g_bInitDone && OnPaint();
    case WM_SYSCOMMAND: {
      bool bWindowed = (g_QorEngine.m_dwFlags & QOR_WINDOWED) != 0;
      // Windows uses the low four bits of a WM_SYSCOMMAND code internally, so they are masked off
      // before comparing: 0xF032 still matches SC_MAXIMIZE (0xF030).
      UINT nCommand = (UINT)wParam & 0xFFF0;
      if (nCommand == SC_KEYMENU) return !bWindowed;
      // The toggle is posted, so it runs from the message queue after this command has been
      // answered. In full screen SC_MAXIMIZE gets false.
      if (nCommand == SC_MAXIMIZE && bWindowed) {
        // Maximising means full screen.
        PostMessageA(m_hWnd, WM_COMMAND, ID_TOGGLESCREEN, 0);
        return true;
      }
      return false;
    }
    case WM_INITMENU:
      g_GameMgr.OnInitMenu();
      return true;
    default:
      return false;
  }
}

bool CGameWnd::OnClose() { return CQorWnd::OnClose(); }

bool CGameWnd::OnKeyDown(UINT nVirtKey, LPARAM lKeyData) {
  return m_pGame != nullptr && m_pGame->OnKeyDown(nVirtKey, lKeyData);
}

bool CGameWnd::OnActivateApp(BOOL bActive, DWORD dwThreadId) {
  // A confined cursor must not stay trapped while another program has the focus.
  if (!bActive) ClipCursor(nullptr);
  return CQorWnd::OnActivateApp(bActive, dwThreadId);
}

bool CGameWnd::OnLButtonDown(UINT nFlags, int x, int y) {
  return m_pGame != nullptr && m_pGame->OnLButtonDown(nFlags, x, y);
}

bool CGameWnd::OnRButtonDown(UINT nFlags, int x, int y) {
  return m_pGame != nullptr && m_pGame->OnRButtonDown(nFlags, x, y);
}

bool CGameWnd::OnLButtonUp(UINT nFlags, int x, int y) { return m_pGame != nullptr && m_pGame->OnLButtonUp(nFlags, x, y); }

bool CGameWnd::OnRButtonUp(UINT nFlags, int x, int y) { return m_pGame != nullptr && m_pGame->OnRButtonUp(nFlags, x, y); }

bool CGameWnd::OnMouseMove(UINT nFlags, int x, int y) { return m_pGame != nullptr && m_pGame->OnMouseMove(nFlags, x, y); }
