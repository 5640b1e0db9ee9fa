#pragma once

#include "win32/windows.h"

class CQorApp;
class CQorWnd;

// Longest frame delta handed to the game: a stall never jumps the game further than this.
#define QOR_MAX_FRAME_DELTA 100u

// Base of the game object: ticked once per idle pass, receives the window's input, owns the frame timer.
class CQorGame {
public:
  CQorGame();
  virtual ~CQorGame();

  virtual bool Init(CQorWnd* pWnd, const char* pszCmdLine);
  virtual void Term();
  virtual void Reset();
  virtual bool IsValid();
  virtual int Tick();
  virtual bool OnCommand(int nNotify, int nId, LPARAM lParam);
  virtual bool OnPaint();
  virtual bool OnMouseMove(UINT nFlags, int x, int y);
  virtual bool OnLButtonDown(UINT nFlags, int x, int y);
  virtual bool OnRButtonDown(UINT nFlags, int x, int y);
  virtual bool OnLButtonUp(UINT nFlags, int x, int y);
  virtual bool OnRButtonUp(UINT nFlags, int x, int y);
  virtual bool OnMouseOther(UINT nFlags, int x, int y);
  virtual bool OnSysCommand(UINT nCommand);
  virtual bool OnSysKeyDown(UINT nVirtKey, LPARAM lKeyData);
  virtual bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData);
  virtual bool OnKeyUp(UINT nVirtKey, LPARAM lKeyData);
  virtual bool OnChar(UINT nChar, LPARAM lKeyData);

  void SetFrameRate(DWORD dwFps);

  CQorWnd* m_pWnd;
  CQorApp* m_pApp;
  DWORD m_dwFps;            // frames counted in the last latch period; 0 until the first latch
  DWORD m_dwTargetFps;      // 0: uncapped
  DWORD m_dwFrameCount;     // frames since the last latch
  DWORD m_dwLatchStart;     // ms
  DWORD m_dwMinFrameTime;   // ms, 1000 / target
  DWORD m_dwFrameStart;     // ms, start of the current Tick
  DWORD m_dwFrameDelta;     // ms between the starts of the last two Ticks, at most 100
  DWORD m_dwPrevFrameEnd;   // ms; 0: no frame yet

protected:
  static void BusyWait(DWORD dwMs);
};
