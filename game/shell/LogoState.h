#pragma once

#include "shell/GameState.h"
#include "win32/windows.h"

class CSceneObject;

// Scene object ids of the logo's sprites.
#define LOGO_BALL_OBJECT 101
#define LOGO_STAR_OBJECT 102
#define LOGO_URL_OBJECT 103
// The last timeline step: the screen keeps asking for the next one.
#define LOGO_STEP_DONE 9
// How long the still second logo stays (system tick count, ms).
#define LOGO2_SHOW_MS 2200

// The maker's animated logo: a timeline of steps on the frame time that starts three sprites and
// two sounds, then moves on to the second logo or the title. A click, Space or Escape skips it.
class CLogoState : public CGameState {
public:
  CLogoState();

  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  void Term() override;
  bool Update() override;
  bool Redraw(bool bFlip) override;
  bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData) override;
  bool OnLButtonDown(UINT nFlags, int x, int y) override;

  // One frame of the timeline with that frame's length in ms.
  void StepTimeline(DWORD dwFrameTime);

  int m_nStep;       // 1 after Init
  int m_nNextState;  // LOGO2 with the second logo built in, else TITLE
  DWORD m_dwCountdown;  // ms of frame time before the next step

protected:
  // What the timeline does, one call each so a test can watch it.
  virtual void PlayLogoSound(const char* pszName);
  virtual void CreateLogoObject(DWORD dwId, const char* pszLogic);
  virtual void RemoveLogoObject(DWORD dwId);
  virtual void PostNextState();
  virtual void GoToNextState();
};

// The still second logo, shown only when the build asks for it.
class CLogo2State : public CGameState {
public:
  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  void Term() override;
  bool Update() override;
  bool Redraw(bool bFlip) override;
  bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData) override;
  bool OnLButtonDown(UINT nFlags, int x, int y) override;
};

// The logo's sprite logics.
int LogoBallLogic(CSceneObject* pObject);
int LogoStarLogic(CSceneObject* pObject);
int LogoUrlLogic(CSceneObject* pObject);

// Hides the cursor in full screen: the display counter goes below zero, or stops moving.
void HideCursorInFullScreen();
void ShowCursorAgain();

// With TR_REPORT_FIRST_FRAMES set, prints "first frame <STATE>" on standard output once the
// state has presented its first frame (the start-up benchmark times the whole process by it).
void ReportFirstFrame(int nStateId);

CState* NewLogoState();
CState* NewLogo2State();
