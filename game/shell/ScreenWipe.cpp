/*
 * Changes the screen from an old picture to a new one, by a blocking cross-fade or by rows
 * revealed behind a moving sprite. SaveScreenForTransition must run while the old picture is still
 * in the back buffer; the new one is then drawn there, and PrepareScreenTransition moves it to the
 * work layer and puts the old one back. CrossFadeScreen and WiperLogic both take the new picture
 * from that layer, so nothing else may draw on it until they finish.
 */
#include "shell/ScreenWipe.h"

#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "libs/DSndMgr/DirectSoundMgr.h"
#include "scene/AniObject.h"
#include "scene/Logic.h"
#include "scene/SimpleObject.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/MessageBoxDraw.h"
#include "shell/WinMain.h"

namespace {

// The wipe's clock and progress, shared like the one wiper the game could show.
DWORD g_dwWipeStart = 0;
DWORD g_dwWipeEnd = 0;
// Last row already revealed; -1 means none, so the first reveal starts at row 0.
int g_nWipeLastRow = -1;
BYTE g_bWipeStarted = 0;

const DWORD kWiperRunning = 15;

CDirSurf* OldScreen() { return g_pDialogBackground; }
CDirSurf* NewScreen() { return g_pDialogWorkLayer; }

CDirSurf* BufferSurface(CDrawBuffer* pBuffer) { return pBuffer != nullptr ? pBuffer->GetSurface() : nullptr; }
CDirSurf* BackSurface() {
  return g_QorEngine.m_pDisplayMgr != nullptr ? BufferSurface(g_QorEngine.m_pDisplayMgr->GetBackBuffer()) : nullptr;
}
CDirSurf* SavedFrameSurface() {
  return g_QorEngine.m_pDisplayMgr != nullptr ? BufferSurface(g_QorEngine.m_pDisplayMgr->GetThirdBuffer()) : nullptr;
}

// A whole-surface or part copy, into the system-memory copy as well when the target keeps one.
void Copy(CDirSurf* pTo, CDirSurf* pFrom, LPRECT pRect) {
  // A part lands at the same position it came from; a null rectangle copies everything to the
  // origin.
  const DWORD dwX = pRect != nullptr ? (DWORD)pRect->left : 0, dwY = pRect != nullptr ? (DWORD)pRect->top : 0;
  // The key belongs to the dialogs' use of the work layer; a copy of a screen is a plain copy.
  const DWORD dwSaved = pFrom->m_dwColorKeySet;
  pFrom->m_dwColorKeySet = 0;
  if (pTo->UsesCopy()) pTo->BltFastToCopy(dwX, dwY, pFrom, pRect, DDBLTFAST_WAIT);
  pTo->BltFast(dwX, dwY, pFrom, pRect, DDBLTFAST_WAIT);
  pFrom->m_dwColorKeySet = dwSaved;
}

// The fade loop holds up its caller, so it has to keep the sound manager running itself.
void StepSoundFades() {
  CSoundSetMgr* pSoundSets = g_QorEngine.m_pSoundSetMgr;
  if (pSoundSets != nullptr && pSoundSets->m_pDirectSoundMgr != nullptr)
    pSoundSets->m_pDirectSoundMgr->Update((DWORD)-1);
}

}  // namespace

void SaveScreenForTransition() {
  CDirSurf *pBack = BackSurface(), *pOld = OldScreen();
  if (pBack == nullptr || pOld == nullptr) return;
  Copy(pOld, pBack, nullptr);
}

// The order matters: the new picture must leave the back buffer before the old one overwrites it.
// The saved frame gets the old picture too, so restoring from it cannot show the new one early.
void PrepareScreenTransition() {
  CDirSurf *pBack = BackSurface(), *pSaved = SavedFrameSurface(), *pOld = OldScreen(), *pNew = NewScreen();
  if (pBack == nullptr || pSaved == nullptr || pOld == nullptr || pNew == nullptr) return;
  Copy(pNew, pBack, nullptr);
  Copy(pBack, pOld, nullptr);
  Copy(pSaved, pOld, nullptr);
}

// With 250 of 1000 ms gone, 255 * 250 / 1000 gives 63 and the level is 192. The 64-bit product
// keeps long fades from overflowing, and a zero length returns before the division.
int CrossFadeLevel(DWORD dwElapsed, DWORD dwMs) {
  if (dwMs == 0 || dwElapsed >= dwMs) return 0;
  return 255 - (int)((LONGLONG)255 * dwElapsed / dwMs);
}

void CrossFadeScreen(DWORD dwMs) {
  if (dwMs == 0) return;
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  CDirSurf *pBack = BackSurface(), *pNew = NewScreen();
  if (pDisplay == nullptr || pDisplay->m_pPrimary == nullptr || pBack == nullptr || pNew == nullptr ||
      SavedFrameSurface() == nullptr)
    return;
  // Each pass blends over the back buffer, so the unblended picture is saved first and restored
  // after every flip; otherwise the blends would pile up.
  pDisplay->SaveFrame();
  const DWORD dwSaved = pNew->m_dwColorKeySet;
  pNew->m_dwColorKeySet = 0;
  // NOTE: the tick count is the monotonic clock, so a clock set back cannot stretch the fade.
  const DWORD dwStart = GetTickCount();
  for (;;) {
    // Unsigned subtraction stays right when the tick count wraps to zero.
    const DWORD dwElapsed = GetTickCount() - dwStart;
    if (dwElapsed >= dwMs) break;
    RECT rc = {0, 0, GAME_SCREEN_WIDTH, GAME_SCREEN_HEIGHT};
    pBack->BltFastTranslucent(&rc, pNew, &rc, (DWORD)CrossFadeLevel(dwElapsed, dwMs));
    pDisplay->m_pPrimary->Flip();
    pDisplay->RestoreFrame();
    StepSoundFades();
  }
  pNew->m_dwColorKeySet = dwSaved;
}

bool RevealScreenRows(int y0, int y1) {
  if (y0 < 0 || y0 > y1 || y1 >= GAME_SCREEN_HEIGHT) return false;
  CDirSurf *pBack = BackSurface(), *pSaved = SavedFrameSurface(), *pNew = NewScreen();
  if (pBack == nullptr || pSaved == nullptr || pNew == nullptr) return false;
  // The rectangle's bottom is exclusive, so y1 + 1 includes row y1; y0 = y1 = 0 copies one row.
  RECT rc = {0, y0, GAME_SCREEN_WIDTH, y1 + 1};
  Copy(pBack, pNew, &rc);
  Copy(pSaved, pNew, &rc);
  return true;
}

int WiperLogic(CSceneObject* pObject) {
  CAniObject* pAni = dynamic_cast<CAniObject*>(pObject);
  CLogic* pLogic = pObject != nullptr ? pObject->GetLogic() : nullptr;
  if (pAni == nullptr || pLogic == nullptr) return 0;
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pAni->SetImage("GAME_WIPERS");
    pAni->m_nX = 400;
    pAni->m_nY = -32;
    pLogic->m_dwState = kWiperRunning;
    g_bWipeStarted = 0;
    g_dwWipeStart = g_dwGameTime + 500;
    g_dwWipeEnd = g_dwGameTime + 2000;
    g_nWipeLastRow = -1;
  }
  // The signed difference compares times correctly even across a wrap of the clock. Until the 500
  // ms delay is over the sprite just waits.
  if (pLogic->m_dwState != kWiperRunning || (LONG)(g_dwGameTime - g_dwWipeStart) < 0) return 1;
  g_bWipeStarted = 1;
  int y = 0;
  if ((LONG)(g_dwGameTime - g_dwWipeEnd) >= 0)
    y = GAME_SCREEN_HEIGHT - 1;
  else
    y = (int)((LONGLONG)(GAME_SCREEN_HEIGHT - 1) * (g_dwGameTime - g_dwWipeStart) / (g_dwWipeEnd - g_dwWipeStart));
  pAni->m_nY = y;
  // Rows skipped between frames are revealed together: after row 0, a frame 750 ms into the 1500
  // ms wipe gives y = 299 and copies rows 1 to 299. A late frame past the end is held to the last
  // row, so no row is left old.
  if (y > g_nWipeLastRow) RevealScreenRows(g_nWipeLastRow + 1, y);
  if (y > g_nWipeLastRow) g_nWipeLastRow = y;
  if (y >= GAME_SCREEN_HEIGHT - 1) {
    PostMessageA(g_hMainWnd, WM_COMMAND, ID_PHASEAFTERDELAY, 3);
    pAni->m_dwFlags |= QOR_OBJ_REMOVE;
  }
  return 1;
}
