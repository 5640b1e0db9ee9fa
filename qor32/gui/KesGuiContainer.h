#pragma once

#include "win32/windows.h"

class CKesGuiClickSoundPlayer;
class CKesGuiControl;

#define KESGUI_MAX_CONTROLS 64

// Virtual keys of the primary and secondary mouse buttons (exchanged when the system swaps them).
extern int g_nPrimaryMouseVK;
extern int g_nSecondaryMouseVK;

// The controls of one screen or dialog: routes the screen's mouse input to them, keeps the
// pressed (focused) and hovered control, updates them once per frame and draws those that changed.
class CKesGuiContainer {
public:
  CKesGuiContainer();
  ~CKesGuiContainer();

  bool Init(HWND hOwner, CKesGuiClickSoundPlayer* pClickPlayer);
  // Deletes the owned controls, then Reset.
  void RemoveAll();
  void Reset();
  // False for null or with 64 controls present; an owned control is deleted by RemoveAll.
  bool Add(CKesGuiControl* pControl, bool bOwned);
  // The number of controls whose Update said true.
  int Update();
  // The number drawn; with bForce every control draws.
  int Draw(bool bForce);
  void SetFocus(CKesGuiControl* pControl);
  // The first control, in order of Add, whose rectangle holds the point (edges inclusive).
  CKesGuiControl* HitTest(int x, int y) const;
  // Positions in client coordinates.
  bool OnMouseMove(UINT nFlags, int x, int y);
  bool OnLButtonDown(UINT nFlags, int x, int y);
  bool OnRButtonDown(UINT nFlags, int x, int y);
  bool OnLButtonUp(UINT nFlags, int x, int y);
  CKesGuiControl* FindById(int nId) const;
  bool Enable(int nId);
  bool Disable(int nId);
  void SetOrigin(int x, int y) { m_nOriginX = x; m_nOriginY = y; }

  // Walk over the slots in order of Add; null at the end.
  CKesGuiControl* GetFirst();
  CKesGuiControl* GetNext();

  int GetCount() const { return m_nCount; }
  CKesGuiControl* GetFocus() const { return m_pFocus; }
  CKesGuiControl* GetHover() const { return m_pHover; }

  HWND m_hOwner;
  int m_nCount;  // 0..64
  CKesGuiControl* m_apControls[KESGUI_MAX_CONTROLS];
  CKesGuiControl* m_pFocus;  // pressed; null: none
  CKesGuiControl* m_pHover;  // null: none
  int m_nIter;
  int m_nOriginX;  // subtracted from every mouse position
  int m_nOriginY;
  CKesGuiClickSoundPlayer* m_pClickPlayer;  // given to every control added; null in the game

private:
  bool OnButtonDown(UINT nFlags, int x, int y, bool bLeft);
};

// Consecutive updates without the primary button held, shared by all containers.
extern int g_nKesGuiButtonUpCount;
