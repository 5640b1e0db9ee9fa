#pragma once

#include "win32/windows.h"

class CQorApp;
class CQorGame;

// The main-window object: every message of the window arrives at one of these operations.
// A true result means handled (the window procedure returns 0); false passes it to DefWindowProcA.
class CQorWnd {
public:
  CQorWnd();
  virtual ~CQorWnd();

  virtual bool Create(const CREATESTRUCTA* pCreateStruct, CQorApp* pApp, int nShowCmd);
  virtual void Destroy();
  virtual void Reset();
  virtual bool PreTranslate(UINT uMsg, WPARAM wParam, LPARAM lParam);
  virtual bool HandleCommand(int nNotify, int nId, LPARAM lParam);
  virtual bool OnCreate(const CREATESTRUCTA* pCreateStruct);
  virtual bool OnClose();
  virtual bool OnMove(int x, int y);
  virtual bool OnSize(UINT nType, int nWidth, int nHeight);
  virtual bool OnPaint();
  virtual bool OnChar(UINT nChar, LPARAM lKeyData);
  virtual bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData);
  virtual bool OnKeyUp(UINT nVirtKey, LPARAM lKeyData);
  virtual bool OnSysKeyDown(UINT nVirtKey, LPARAM lKeyData);
  virtual bool OnSysCommand(UINT nCommand);
  virtual bool OnActivateApp(BOOL bActive, DWORD dwThreadId);
  virtual bool OnDestroy();
  virtual bool OnLButtonDown(UINT nFlags, int x, int y);
  virtual bool OnRButtonDown(UINT nFlags, int x, int y);
  virtual bool OnLButtonUp(UINT nFlags, int x, int y);
  virtual bool OnRButtonUp(UINT nFlags, int x, int y);
  virtual bool OnMouseMove(UINT nFlags, int x, int y);
  virtual bool OnLButtonDblClk(UINT nFlags, int x, int y);
  virtual bool OnRButtonDblClk(UINT nFlags, int x, int y);
  virtual bool OnCommand(WPARAM wParam, LPARAM lParam);

  // Drops up to nMaxCount queued messages of one id for this window.
  void DiscardMessages(UINT uMsg, int nMaxCount);

  HWND m_hWnd;
  CQorApp* m_pApp;
  CQorGame* m_pGame;
  bool m_bClosing;
};

// The window object the engine window procedure serves; only one main window exists at a time.
extern CQorWnd* g_pQorWnd;

// The engine window procedure: the window class's procedure, routing messages to g_pQorWnd.
LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
