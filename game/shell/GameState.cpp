/*
 * Ties a screen's resources to its lifetime: Init finds the archive folder named after the state
 * and loads image sets, sounds and animations from it, and Term removes them again by name prefix.
 * In between, Update presents one frame through the managers held by g_QorEngine. Those managers
 * are shared between states, so the prefix is what tells one state's resources from another's. A
 * missing folder or manager does not stop a state: the loaders return 0 and Init still succeeds.
 * RecreateImages and RestoreImages go back to the same folder for images already loaded.
 */
#include "shell/GameState.h"

#include <cstdio>
#include <cstring>

#include "app/AniMap.h"
#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "rez/RezMgr.h"
#include "scene/SceneMgr.h"
#include "scene/TimedSpriteList.h"
#include "shell/GameMgr.h"
#include "shell/GameUtil.h"
#include "shell/StateNames.h"
#include "shell/WinMain.h"

namespace {

// One guard for all states: a re-creation that sets off another must not recurse.
bool g_bRecreatingImages = false;

// Background formats in the order they are looked for.
const char* const kBackgroundTypes[] = {"PCX", "JPG", "PNG", "JP2", "KIM"};

// PresentFrame skips the whole frame, scene update included, while m_dwBusy is not zero.
bool EngineReady() { return g_QorEngine.IsValid() && g_QorEngine.m_dwBusy == 0; }

}  // namespace

CGameState::CGameState() : m_pFolder(nullptr) { m_szBackground[0] = '\0'; }

CGameState::~CGameState() {}

// Depends on m_nId, and the result serves as both folder name and resource prefix.
const char* CGameState::GetName() const { return GetStateName(m_nId); }

// Only forgets the folder and the background name; loaded resources are released in Term.
void CGameState::Reset() {
  m_pFolder = nullptr;
  m_szBackground[0] = '\0';
  CState::Reset();
}

// Fails only when the base Init does. The folder lookup comes after it because GetName reads
// m_nId.
bool CGameState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  Reset();
  if (!CState::Init(nId, dwParam1, dwParam2, dwFlags)) return false;
  m_pFolder = g_RezMgr.IsOpen() ? g_RezMgr.FindDir(GetName()) : nullptr;
  if (m_pFolder == nullptr) LogDebug("WARNING - Can't get rez dir for %s state!\n", GetName());
  // The folder is kept even without loading, so LoadBackground still works for such a state.
  if (!(dwFlags & GAMESTATE_NO_LOAD)) {
    LoadImages();
    LoadSounds();
    LoadAnis();
  }
  return true;
}

// Looks only at GAMESTATE_NO_DELETE, so a state started with GAMESTATE_NO_LOAD still removes
// whatever carries its prefix. This runs before CState::Term, while id and flags are still needed.
void CGameState::Term() {
  if (g_QorEngine.IsValid() && !(m_dwFlags & GAMESTATE_NO_DELETE)) {
    const char* pszName = GetName();
    if (g_QorEngine.m_pImageSetMgr != nullptr) g_QorEngine.m_pImageSetMgr->DeleteSetsByPrefix(pszName, "_");
    if (g_QorEngine.m_pSoundSetMgr != nullptr) g_QorEngine.m_pSoundSetMgr->RemoveByPrefix(pszName, "_");
    if (g_QorEngine.m_pAniMap != nullptr) g_QorEngine.m_pAniMap->RemoveByPrefix(pszName, "_");
  }
  CState::Term();
}

// A state named MENU gets its sets under "MENU_", the prefix Term deletes by.
int CGameState::LoadImages() {
  if (m_pFolder == nullptr || g_QorEngine.m_pImageSetMgr == nullptr) return 0;
  CRezDir* pSub = m_pFolder->FindSubDir("IMAGES");
  if (pSub == nullptr) {
    LogDebug("Images sub-folder not found for %s state. 0 image sets added\n", GetName());
    return 0;
  }
  return g_QorEngine.m_pImageSetMgr->LoadDirectory(pSub, GetName(), "_");
}

int CGameState::LoadSounds() {
  if (m_pFolder == nullptr || g_QorEngine.m_pSoundSetMgr == nullptr) return 0;
  CRezDir* pSub = m_pFolder->FindSubDir("SOUNDS");
  if (pSub == nullptr) {
    LogDebug("Sounds sub-folder not found for %s state. 0 sounds added\n", GetName());
    return 0;
  }
  return g_QorEngine.m_pSoundSetMgr->LoadDirectory(pSub, GetName(), "_");
}

int CGameState::LoadAnis() {
  if (m_pFolder == nullptr || g_QorEngine.m_pAniMap == nullptr) return 0;
  CRezDir* pSub = m_pFolder->FindSubDir("ANIS");
  if (pSub == nullptr) {
    LogDebug("Anis sub-folder not found for %s state. 0 anis added\n", GetName());
    return 0;
  }
  return g_QorEngine.m_pAniMap->LoadDirectory(pSub, GetName(), "_");
}

bool CGameState::LoadBackground(const char* pszName, int nBuffer, bool bFlip) {
  if (m_pFolder == nullptr || pszName == nullptr || pszName[0] == '\0') return false;
  // "SCREENS\" takes 8 of the 64 bytes and the terminator one, so names of up to 55 characters
  // fit.
  char szPath[64];
  // A name too long for the path buffer cannot name a background.
  if (snprintf(szPath, sizeof(szPath), "SCREENS\\%s", pszName) >= (int)sizeof(szPath)) return false;
  CRezItem* pItem = nullptr;
  for (const char* pszType : kBackgroundTypes) {
    pItem = m_pFolder->FindItemOfType(szPath, RezTypeKey(pszType));
    if (pItem != nullptr) break;
  }
  if (pItem == nullptr) return false;
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  if (pDisplay == nullptr || !pDisplay->LoadBufferImage(pItem, nBuffer)) return false;
  if (bFlip && pDisplay->m_pPrimary != nullptr) pDisplay->m_pPrimary->Flip();
  // Recorded only after the image has loaded; a failed call keeps the previous name.
  snprintf(m_szBackground, sizeof(m_szBackground), "%s", pszName);
  return true;
}

// Timed sprites are drawn before the scene, so scene objects cover them. The refill must follow
// the flip, as it prepares the new back buffer for the next frame.
void CGameState::PresentFrame() {
  if (!EngineReady()) return;
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  if (pDisplay == nullptr || pDisplay->m_pBack == nullptr) return;
  if (g_QorEngine.m_pSceneMgr != nullptr) g_QorEngine.m_pSceneMgr->Update(1);
  if (g_QorEngine.m_pTimedSpriteList != nullptr)
    g_QorEngine.m_pTimedSpriteList->DrawAll(pDisplay->m_pBack, pDisplay->m_pThird);
  if (g_QorEngine.m_pSceneMgr != nullptr) g_QorEngine.m_pSceneMgr->DrawAll(pDisplay->m_pBack);
  if (pDisplay->m_pPrimary != nullptr) pDisplay->m_pPrimary->Flip();
  RefillBackBuffer();
}

bool CGameState::Update() {
  // Drawn before PresentFrame so that this frame's flip shows it.
  if (g_bDebugMode && (GetAsyncKeyState(VK_SHIFT) & 0x8000)) DrawDebugInfo("");
  PresentFrame();
  return true;
}

bool CGameState::DrawDebugInfo(const char* pszExtra) {
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  if (pDisplay == nullptr || pDisplay->m_pBack == nullptr || pDisplay->m_pBack->m_pSurface == nullptr) return false;
  IDirectDrawSurface2* pSurface = pDisplay->m_pBack->m_pSurface->GetSurface();
  if (pSurface == nullptr) return false;
  char szText[512];
  snprintf(szText, sizeof(szText), "State = %s, Fps = %i%s      ", GetName(), (int)g_GameMgr.m_dwFps,
           pszExtra != nullptr ? pszExtra : "");
  HDC hDC = nullptr;
  // From here on the surface is held by GDI until ReleaseDC, so nothing may return in between.
  if (FAILED(pSurface->GetDC(&hDC)) || hDC == nullptr) return false;
  RECT rcClient = {0, 0, 0, 0};
  GetClientRect(g_hMainWnd, &rcClient);
  SetBkMode(hDC, TRANSPARENT);
  // The black copy sits one pixel right of and below the red one, and is drawn first to lie under
  // it.
  RECT rcShadow = {21, rcClient.bottom - 29, rcClient.right - 20, rcClient.bottom - 10};
  SetTextColor(hDC, RGB(0, 0, 0));
  int nDrawn = DrawTextA(hDC, szText, -1, &rcShadow, DT_SINGLELINE);
  RECT rcText = {20, rcClient.bottom - 30, rcClient.right - 20, rcClient.bottom - 10};
  SetTextColor(hDC, RGB(255, 0, 0));
  // DrawTextA stands first in the condition, so the red text is drawn even if the shadow failed.
  nDrawn = DrawTextA(hDC, szText, -1, &rcText, DT_SINGLELINE) && nDrawn;
  pSurface->ReleaseDC(hDC);
  return nDrawn != 0;
}

// Having nothing to recreate counts as success; only a negative count from the image manager gives
// false.
bool CGameState::RecreateImages() {
  if (g_bRecreatingImages) return true;
  if ((m_dwFlags & GAMESTATE_NO_LOAD) || m_pFolder == nullptr) return true;
  CRezDir* pSub = m_pFolder->FindSubDir("IMAGES");
  if (pSub == nullptr) {
    LogDebug("Image folder does not exist for %s state\n", GetName());
    return true;
  }
  if (g_QorEngine.m_pImageSetMgr == nullptr) return true;
  g_bRecreatingImages = true;
  int nCount = g_QorEngine.m_pImageSetMgr->RecreateDirectory(pSub, GetName(), "_");
  g_bRecreatingImages = false;
  if (nCount < 0) {
    LogDebug("Unable to recreate %s image sets after screen change\n", GetName());
    return false;
  }
  LogDebug("%i %s image sets recreated due to screen change\n", nCount, GetName());
  return true;
}

// Always reports success and, unlike RecreateImages, takes no notice of GAMESTATE_NO_LOAD.
bool CGameState::RestoreImages() {
  if (m_pFolder == nullptr || g_QorEngine.m_pImageSetMgr == nullptr) return true;
  CRezDir* pSub = m_pFolder->FindSubDir("IMAGES");
  if (pSub != nullptr) g_QorEngine.m_pImageSetMgr->RestoreDirectory(pSub, GetName(), "_");
  return true;
}

// The base has nothing of its own to paint; derived states can override it.
bool CGameState::Redraw(bool bFlip) { return true; }
