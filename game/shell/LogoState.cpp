/*
 * Plays the logo screens that come before the title. CLogoState runs a timeline on frame time
 * whose steps create sprites, flag them for removal, start sounds and set the wait before the next
 * step. The sprites animate through the three logic functions here, named when each sprite is
 * created. At the end the timeline posts a state change, while a click or skip key changes state
 * at once. CLogo2State holds a still picture until a tick-count deadline.
 */
#include "shell/LogoState.h"

#include <cstdio>
#include <cstdlib>

#include "app/QorEngine.h"
#include "image/ImageSet.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "scene/AniObject.h"
#include "scene/SceneMgr.h"
#include "scene/SimpleObject.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameSounds.h"
#include "shell/GameStateMgr.h"
#include "shell/StateNames.h"
#include "shell/Transitions.h"
#include "shell/WinMain.h"

namespace {

// Logic state word once the first call has set the sprite up.
const DWORD kLogoLogicRunning = 15;

// The star's flash cycle is shared by every star, as is its growing flash length.
int g_nStarCounter = 0;
int g_nStarSpare = 0;
int g_nStarCycleFrame = 0;

// The second logo's end, on the system tick count.
DWORD g_dwLogo2Deadline = 0;

bool IsWindowedEngine() { return (g_QorEngine.m_dwFlags & QOR_WINDOWED) != 0; }

bool IsSkipKey(UINT nVirtKey) { return nVirtKey == VK_SPACE || nVirtKey == VK_ESCAPE; }

// The background into the saved frame, then the saved frame into the back buffer.
bool LoadLogoBackground(CGameState* pState, const char* pszName) {
  bool bLoaded = pState->LoadBackground(pszName, DISPLAY_THIRD_ID, false);
  if (g_QorEngine.m_pDisplayMgr != nullptr) g_QorEngine.m_pDisplayMgr->RestoreFrame();
  return bLoaded;
}

void FlipPrimary() {
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  if (pDisplay != nullptr && pDisplay->m_pPrimary != nullptr) pDisplay->m_pPrimary->Flip();
}

}  // namespace

void ReportFirstFrame(int nStateId) {
  // The environment is read once, on the first call; setting the variable later has no effect.
  static const bool s_bReport = getenv("TR_REPORT_FIRST_FRAMES") != nullptr;
  static bool s_abReported[STATE_LAST_ID + 1] = {};
  if (!s_bReport || nStateId < STATE_FIRST_ID || nStateId > STATE_LAST_ID || s_abReported[nStateId]) return;
  s_abReported[nStateId] = true;
  printf("first frame %s\n", GetStateName(nStateId));
  // Redirected output is buffered, so without the flush a program timing the start-up would see
  // the line late.
  fflush(stdout);
}

void HideCursorInFullScreen() {
  if (IsWindowedEngine()) return;
  // ShowCursor moves a counter by one and returns the new value; the cursor shows while it is 0 or
  // more. From a count of 2 the calls return 1, 0 and -1, and the loop ends.
  int nCount = ShowCursor(FALSE);
  while (nCount >= 0) {
    int nNext = ShowCursor(FALSE);
    // Without this break, a counter stuck at 0 or above would keep the loop running for ever.
    if (nNext == nCount) break;
    nCount = nNext;
  }
}

// Counts the other way, until the counter reaches 0 or more, and does so in a window too: from -2
// the calls return -1 and 0.
void ShowCursorAgain() {
  int nCount = ShowCursor(TRUE);
  while (nCount < 0) {
    int nNext = ShowCursor(TRUE);
    if (nNext == nCount) break;
    nCount = nNext;
  }
}

int LogoBallLogic(CSceneObject* pObject) {
  // dynamic_cast of a null pointer gives null, so a null pObject also ends in the return of 0
  // below.
  CAniObject* pAni = dynamic_cast<CAniObject*>(pObject);
  CLogic* pLogic = pObject != nullptr ? pObject->GetLogic() : nullptr;
  if (pAni == nullptr || pLogic == nullptr) return 0;
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pAni->m_nX = 497;
    pAni->m_nY = 314;
    pAni->SetImageFrame("LOGO_BALL", 5);
    pLogic->m_dwState = kLogoLogicRunning;
    pLogic->m_dwDelay = 20;
    return 1;
  }
  if (pLogic->m_dwState != kLogoLogicRunning || pAni->m_pFrame == nullptr) return 1;
  // Picks one of frames 1 to 4; frame 5 from the set-up call does not come back.
  int nFrame = TrRand() % 4 + 1;
  // Never the same ball twice in a row, as far as two more picks allow.
  for (int i = 0; i < 2 && nFrame == pAni->m_nFrame; ++i) nFrame = TrRand() % 4 + 1;
  if (pAni->m_pImageSet != nullptr) pAni->SetImageSetFrame(pAni->m_pImageSet, nFrame);
  pLogic->m_dwDelay = 20;
  return 1;
}

int LogoStarLogic(CSceneObject* pObject) {
  CAniObject* pAni = dynamic_cast<CAniObject*>(pObject);
  CLogic* pLogic = pObject != nullptr ? pObject->GetLogic() : nullptr;
  if (pAni == nullptr || pLogic == nullptr) return 0;
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pAni->m_nX = 280;
    pAni->m_nY = 201;
    pAni->SetImageFrame("LOGO_STAR", 0);
    pLogic->m_dwState = kLogoLogicRunning;
    // The counter outlives the sprite: the first star starts with a delay of 0, a later one with
    // whatever the star before it had counted up to. Only then is it cleared.
    pLogic->m_dwDelay = (DWORD)g_nStarCounter;
    g_nStarCounter = 0;
    g_nStarSpare = 0;
    g_nStarCycleFrame = 0;
    return 1;
  }
  if (pLogic->m_dwState != kLogoLogicRunning) return 1;
  // One more on each call, and the count becomes the next delay (1, 2, 3 and so on), so the
  // flashing slows down.
  ++g_nStarCounter;
  static const int kNextFrame[4] = {2, 3, 1, 0};  // 0 -> 2 -> 1 -> 3 -> 0
  // The mask keeps the index inside the four-entry table.
  g_nStarCycleFrame = kNextFrame[g_nStarCycleFrame & 3];
  if (pAni->m_pImageSet != nullptr) pAni->SetImageSetFrame(pAni->m_pImageSet, g_nStarCycleFrame);
  pLogic->m_dwDelay = (DWORD)g_nStarCounter;
  return 1;
}

int LogoUrlLogic(CSceneObject* pObject) {
  CAniObject* pAni = dynamic_cast<CAniObject*>(pObject);
  CLogic* pLogic = pObject != nullptr ? pObject->GetLogic() : nullptr;
  if (pAni == nullptr || pLogic == nullptr) return 0;
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pAni->m_nX = 400;
    pAni->m_nY = 432;
    pAni->SetImageFrame("LOGO_URL", 1);
    pLogic->m_dwState = kLogoLogicRunning;
    pLogic->m_dwDelay = 50;
    return 1;
  }
  if (pLogic->m_dwState != kLogoLogicRunning) return 1;
  CImageSet* pSet = pAni->m_pImageSet;
  // In a set without gaps the frames run upwards once and the highest one then stays.
  if (pSet != nullptr && pAni->m_nFrame < pSet->GetHighest()) {
    pAni->SetImageSetFrame(pSet, pAni->m_nFrame + 1);
    // A gap in the frames starts the text over.
    if (pAni->m_pFrame == nullptr) pAni->SetImageSetFrame(pSet, pSet->GetLowest());
  }
  pLogic->m_dwDelay = 50;
  return 1;
}

CLogoState::CLogoState() : m_nStep(1), m_nNextState(STATE_TITLE), m_dwCountdown(0) {}

bool CLogoState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  if (!CGameState::Init(nId, dwParam1, dwParam2, dwFlags)) return false;
  LoadLogoBackground(this, "Logo");
  // Init winds the timeline back itself, so an object entered a second time starts from step 1
  // again.
  m_nStep = 1;
  m_dwCountdown = 0;
  HideCursorInFullScreen();
  m_nNextState = g_bDoLogo2 ? STATE_LOGO2 : STATE_TITLE;
  return true;
}

void CLogoState::Term() {
  CGameState::Term();
  // The timeline never flags the URL sprite, and a skip can leave the ball or the star alive; this
  // clears them out on leaving.
  if (g_QorEngine.IsValid() && g_QorEngine.m_pSceneMgr != nullptr) g_QorEngine.m_pSceneMgr->FreeAll();
  Reset();
}

bool CLogoState::Update() {
  StepTimeline(g_GameMgr.m_dwFrameDelta);
  PresentFrame();
  ReportFirstFrame(STATE_LOGO);
  return true;
}

void CLogoState::StepTimeline(DWORD dwFrameTime) {
  // At most one step runs per call. With 20 ms left, a 16 ms frame leaves 4 and returns; the next
  // 16 ms frame clears the wait and runs the step.
  if (m_dwCountdown > 0) {
    if (dwFrameTime < m_dwCountdown) {
      m_dwCountdown -= dwFrameTime;
      return;
    }
    // A frame longer than the wait starts the step now; what it overran is not carried on.
    m_dwCountdown = 0;
  }
  // Each case sets the wait that follows it. The waits 1500, 1300, 50, 700, 1500 and 4000 add up
  // to 9050 ms of frame time before the change is posted.
  switch (m_nStep) {
    case 1:
      m_nStep = 2;
      m_dwCountdown = 1500;
      break;
    case 2:
      PlayLogoSound("LOGO_DRUMS");
      CreateLogoObject(LOGO_BALL_OBJECT, "LogoBallLogic");
      m_nStep = 3;
      m_dwCountdown = 1300;
      break;
    case 3:
      RemoveLogoObject(LOGO_BALL_OBJECT);
      m_nStep = 4;
      m_dwCountdown = 50;
      break;
    case 4:
      CreateLogoObject(LOGO_STAR_OBJECT, "LogoStarLogic");
      PlayLogoSound("LOGO_SYMBAL");
      m_nStep = 5;
      m_dwCountdown = 700;
      break;
    case 5:
      if (g_bDoKestruneLogoUrl) CreateLogoObject(LOGO_URL_OBJECT, "LogoUrlLogic");
      m_nStep = 6;
      m_dwCountdown = 1500;
      break;
    case 6:
      RemoveLogoObject(LOGO_STAR_OBJECT);
      m_nStep = LOGO_STEP_DONE;
      m_dwCountdown = 4000;
      break;
    case LOGO_STEP_DONE:
      // Neither the step nor the wait changes here, so the request is posted again on every frame
      // until the state is left.
      PostNextState();
      break;
    default:
      break;
  }
}

void CLogoState::PlayLogoSound(const char* pszName) { PlayGameSound(pszName); }

void CLogoState::CreateLogoObject(DWORD dwId, const char* pszLogic) {
  if (g_QorEngine.m_pSceneMgr != nullptr) g_QorEngine.m_pSceneMgr->CreateObject(dwId, 0, 0, 0, pszLogic, 0);
}

void CLogoState::RemoveLogoObject(DWORD dwId) {
  CSceneMgr* pScene = g_QorEngine.m_pSceneMgr;
  if (pScene == nullptr) return;
  // Matches are only flagged, so the list does not change while it is being walked. Every object
  // with the id is flagged, not just the first.
  for (CAniObject* pObject = pScene->GetFirstObject(); pObject != nullptr; pObject = pScene->GetNextObject())
    if (pObject->m_dwId == dwId) pObject->m_dwFlags |= QOR_OBJ_REMOVE;
}

// Posted, so the change runs from the message queue once Update has returned; GoToNextState makes
// it on the spot.
void CLogoState::PostNextState() { PostMessageA(g_hMainWnd, WM_COMMAND, ID_CHANGESTATE, (LPARAM)m_nNextState); }

void CLogoState::GoToNextState() { g_StateMgr.ChangeState(m_nNextState, 0, 0, 0); }

bool CLogoState::Redraw(bool bFlip) {
  LoadLogoBackground(this, "Logo");
  if (!bFlip) FlipPrimary();
  return true;
}

bool CLogoState::OnKeyDown(UINT nVirtKey, LPARAM lKeyData) {
  if (IsSkipKey(nVirtKey)) GoToNextState();
  return true;
}

bool CLogoState::OnLButtonDown(UINT nFlags, int x, int y) {
  GoToNextState();
  return true;
}

bool CLogo2State::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  if (!CGameState::Init(nId, dwParam1, dwParam2, dwFlags)) return false;
  LoadLogoBackground(this, "Logo2");
  PlayTransitionPattern(0, 500);
  // Taken after the transition call returns, so the time spent in it does not shorten the 2200 ms.
  g_dwLogo2Deadline = GetTickCount() + LOGO2_SHOW_MS;
  return true;
}

void CLogo2State::Term() {
  CGameState::Term();
  Reset();
}

// The signed difference holds across a wrap of the tick count: with a deadline of 0x10, a tick of
// 0xFFFFFFF0 gives -32, so it is not yet due.
bool CLogo2State::Update() {
  // The transition left the picture on screen: nothing is presented here.
  if ((LONG)(GetTickCount() - g_dwLogo2Deadline) >= 0)
    PostMessageA(g_hMainWnd, WM_COMMAND, ID_CHANGESTATE, (LPARAM)STATE_TITLE);
  return true;
}

bool CLogo2State::Redraw(bool bFlip) {
  LoadLogoBackground(this, "Logo2");
  if (!bFlip) FlipPrimary();
  return true;
}

bool CLogo2State::OnKeyDown(UINT nVirtKey, LPARAM lKeyData) {
  if (IsSkipKey(nVirtKey)) g_StateMgr.ChangeState(STATE_TITLE, 0, 0, 0);
  return true;
}

bool CLogo2State::OnLButtonDown(UINT nFlags, int x, int y) {
  g_StateMgr.ChangeState(STATE_TITLE, 0, 0, 0);
  return true;
}

CState* NewLogoState() { return new CLogoState(); }
CState* NewLogo2State() { return new CLogo2State(); }
