// The game manager's window-mode switch and the surface-restore handler: both bring back the
// global image sets, the dialogs' surfaces and the image sets of the living screen and dialog.
#include <cstdio>

#include "app/QorEngine.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "rez/RezMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameState.h"
#include "shell/GameStateMgr.h"
#include "shell/GameUtil.h"
#include "shell/MessageBoxDraw.h"
#include "shell/StateNames.h"
#include "shell/WinMain.h"

namespace {

// A window needs a desktop this tall, measured at start-up.
const int kMinWindowedDesktopHeight = 768;

void ArrowCursor() { SetCursor(LoadCursorA(nullptr, IDC_ARROW)); }

CGameState* AsGameState(CState* pState) { return dynamic_cast<CGameState*>(pState); }

}  // namespace

bool CGameMgr::ToggleScreenMode() {
  CState* pCurrent = g_StateMgr.m_pCurrent;
  if (!g_QorEngine.IsValid() || pCurrent == nullptr) return false;
  if (pCurrent->m_nId == STATE_LOGO || pCurrent->m_nId == STATE_LOGO2) return false;

  bool bWindowed = (g_QorEngine.m_dwFlags & QOR_WINDOWED) != 0;
  if (!bWindowed) {
    if (m_nDesktopHeight < kMinWindowedDesktopHeight) {
      SendMessageA(g_hMainWnd, WM_COMMAND, MAKEWPARAM(ID_CANTRUNWINDOWED, 0), 0);
      return false;
    }
    if (m_nPaletteDesktop) {
      SendMessageA(g_hMainWnd, WM_COMMAND, MAKEWPARAM(ID_CANTRUNWINDOWED, 0), 1);
      return false;
    }
  }

  g_QorEngine.m_dwBusy = 1;
  int nSwitched = bWindowed ? g_QorEngine.GoFullScreen() : g_QorEngine.GoWindowed();
  if (!nSwitched) {
    // The failed switch has already dropped the display and every picture: go back to the mode
    // we came from and rebuild them there, or the game would draw from freed surfaces.
    int nBack = bWindowed ? g_QorEngine.GoWindowed() : g_QorEngine.GoFullScreen();
    if (!nBack) {
      g_QorEngine.m_dwBusy = 0;
      return false;
    }
  }
  // The new display may have another pixel format.
  g_QorEngine.m_pImageSetMgr->SetTransparentColor(255, 0, 255);

  CRezDir* pDir = g_RezMgr.FindDir("GAME_IMAGES");
  if (pDir != nullptr) {
    int nSets = g_QorEngine.m_pImageSetMgr->RecreateDirectory(pDir, "GAME", "_");
    if (nSets < 0) {
      LogDebug("Unable to recreate global game image sets after screen change\n");
      g_QorEngine.m_dwBusy = 0;
      ArrowCursor();
      return false;
    }
    LogDebug("%i global game image sets recreated due to screen change\n", nSets);
  }
  CMessageBoxDraw::RecreateStatics(&g_QorEngine);
  if (CGameState* pCovered = AsGameState(g_StateMgr.m_pCovered)) pCovered->RecreateImages();
  if (CGameState* pState = AsGameState(g_StateMgr.m_pCurrent)) pState->RecreateImages();

  g_QorEngine.m_dwBusy = 0;
  if (CGameState* pState = AsGameState(g_StateMgr.m_pCurrent)) pState->Redraw(false);
  ArrowCursor();
  return nSwitched != 0;
}

int CGameMgr::RestoreSurfaces() {
  static bool s_bRestoring = false;
  if (s_bRestoring) return 0;
  s_bRestoring = true;
  int nResult = 0;
  CImageSetMgr* pSets = g_QorEngine.m_pImageSetMgr;
  if (pSets != nullptr && g_StateMgr.m_pCurrent != nullptr) {
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    if (g_QorEngine.m_pDisplayMgr == nullptr || !g_QorEngine.m_pDisplayMgr->RestoreAll()) {
      ArrowCursor();
    } else {
      CRezDir* pDir = g_RezMgr.FindDir("GAME_IMAGES");
      if (pDir != nullptr) LogDebug("Restored %i global game image sets\n", pSets->RestoreDirectory(pDir, "GAME", "_"));
      CMessageBoxDraw::RestoreStatics();
      CGameState* pCovered = AsGameState(g_StateMgr.m_pCovered);
      CGameState* pState = AsGameState(g_StateMgr.m_pCurrent);
      bool bCoveredRestored = pCovered == nullptr || pCovered->RestoreImages();
      bool bRestored = (pState == nullptr || pState->RestoreImages()) && bCoveredRestored;
      if (bRestored) {
        PostMessageA(g_hMainWnd, WM_COMMAND, MAKEWPARAM(ID_REDRAW, 0), 0);
        nResult = 1;
      }
      ArrowCursor();
    }
  }
  s_bRestoring = false;
  return nResult;
}
