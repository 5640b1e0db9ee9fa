/*
 * Builds, owns and tears down the engine's managers, and switches its display between a window and
 * full screen. Init first clears out any earlier run, constructs the managers with the engine as
 * owner, then initialises them one by one and stops at the first failure that matters. Term
 * deletes them in a fixed order, leaving DirectDraw until the other managers are gone. m_dwFlags
 * holds the current display mode, and m_dwBusy is nonzero while a start or a mode switch is under
 * way.
 */
#include "app/QorEngine.h"

#include "app/AniMap.h"
#include "app/SoundSetMgr.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirectDrawMgr.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "libs/DDrawMgr/PaletteMgr.h"
#include "libs/DSndMgr/DirectSoundMgr.h"
#include "scene/LogicMap.h"
#include "scene/SceneMgr.h"
#include "scene/TimedSpriteList.h"
#include "scene/World.h"

CQorEngine g_QorEngine;

// DirectSound cooperative levels: normal, and priority under QOR_SOUND_PRIORITY.
static const DWORD kSoundLevelNormal = 1;
static const DWORD kSoundLevelPriority = 2;
// The world's own flag that the engine's world option turns on.
static const DWORD kWorldOptionFlag = 0x4;

CQorEngine::CQorEngine()
    : m_pDisplayMgr(nullptr),
      m_pSceneMgr(nullptr),
      m_pTimedSpriteList(nullptr),
      m_pImageSetMgr(nullptr),
      m_pLogicMap(nullptr),
      m_pPaletteMgr(nullptr),
      m_pDirectDrawMgr(nullptr),
      m_pDirectSoundMgr(nullptr),
      m_pWorld(nullptr),
      m_pSoundSetMgr(nullptr),
      m_pAniMap(nullptr),
      m_hWnd(nullptr),
      m_dwFlags(0),
      m_dwFirstError(0),
      m_dwDepth(0),
      m_dwBusy(0),
      m_pfnLoadProgress(nullptr) {
  g_dwSceneTime = 0;
  g_dwSceneFrameTime = 0;
}

CQorEngine::~CQorEngine() { CQorEngine::Term(); }

void CQorEngine::SetFirstError(DWORD dwCode) {
  // Zero means no error yet, so a later failure does not overwrite the code of the first.
  if (m_dwFirstError == 0) m_dwFirstError = dwCode;
}

int CQorEngine::Init(HWND hWnd, int nWidth, int nHeight, DWORD dwDepth, DWORD dwFlags) {
  if (hWnd == nullptr) return 0;
  // Lets Init be called again on a running engine. The null window check comes before it, so a
  // call refused for that reason leaves the running engine untouched.
  Term();

  m_dwDepth = dwDepth;
  m_dwFlags = dwFlags;
  m_hWnd = hWnd;
  m_dwBusy = 1;
  m_WindowMode.Init(hWnd, nWidth, nHeight);

  bool bWindowed = (dwFlags & QOR_WINDOWED) != 0;
  // Full screen strips the caption, borders and menu from the window and keeps it above others.
  if (!bWindowed) {
    SetWindowLongA(hWnd, GWL_STYLE, (LONG)(WS_VISIBLE | WS_SYSMENU));
    SetWindowLongA(hWnd, GWL_EXSTYLE, (LONG)WS_EX_TOPMOST);
    SetMenu(hWnd, nullptr);
  }

  // The managers are constructed before the first of their Init calls, so each Init can already
  // reach the others through the engine's pointers.
  m_pDisplayMgr = new CDisplayMgr(this, 0, 0);
  m_pSceneMgr = new CSceneMgr(this, 0, 0);
  m_pTimedSpriteList = new CTimedSpriteList(this, 0, 0);
  m_pImageSetMgr = new CImageSetMgr(this, 0, 0);
  m_pLogicMap = new CLogicMap(this, 0, 0);
  m_pPaletteMgr = new CPaletteMgr(this, 0, 0);
  m_pWorld = new CWorld(this, 0, 0);
  m_pSoundSetMgr = new CSoundSetMgr(this, 0, 0);
  m_pAniMap = new CAniMap(this, 0, 0);
  m_pDirectDrawMgr = new CDirectDrawMgr();
  m_pDirectDrawMgr->SetSysMemCopies((dwFlags & QOR_SYSMEM_COPIES) != 0);
  CQorSoundMgr* pSoundMgr = new CQorSoundMgr();
  m_pDirectSoundMgr = pSoundMgr;

  // Every failure leaves what was made in place (the next Init or Term deletes it) and busy set.
  if (!m_pSceneMgr->Init()) {
    SetFirstError(QOR_ERR_SCENEMGR);
    return 0;
  }
  if (!m_pTimedSpriteList->Init()) {
    SetFirstError(QOR_ERR_TIMEDSPRITES);
    return 0;
  }
  if (!m_pImageSetMgr->Init()) {
    SetFirstError(QOR_ERR_IMAGESETMGR);
    return 0;
  }
  if (!m_pLogicMap->Init()) {
    SetFirstError(QOR_ERR_LOGICMAP);
    return 0;
  }
  if (!m_pPaletteMgr->Init()) {
    SetFirstError(QOR_ERR_PALETTEMGR);
    return 0;
  }
  if (!m_pAniMap->Init()) {
    SetFirstError(QOR_ERR_ANIMAP);
    return 0;
  }
  if (!m_pWorld->SetViewSize(nWidth, nHeight)) {
    SetFirstError(QOR_ERR_WORLD);
    return 0;
  }
  if (dwFlags & QOR_WORLD_OPTION) m_pWorld->m_dwFlags |= kWorldOptionFlag;
  // A window keeps the desktop's depth; the depth asked for stays stored for full screen later.
  if (!m_pDisplayMgr->Init(nWidth, nHeight, bWindowed ? 0 : dwDepth, dwFlags)) {
    SetFirstError(QOR_ERR_DISPLAY);
    return 0;
  }

  DWORD dwLevel = (dwFlags & QOR_SOUND_PRIORITY) ? kSoundLevelPriority : kSoundLevelNormal;
  // A sound device that does not start is fatal only under QOR_SOUND_REQUIRED; otherwise the
  // engine runs on with m_pDirectSoundMgr null, which users of it must test. pSoundMgr names the
  // same object and must not be used after the delete.
  if (!pSoundMgr->Init(hWnd, dwLevel)) {
    delete m_pDirectSoundMgr;
    m_pDirectSoundMgr = nullptr;
    if (dwFlags & QOR_SOUND_REQUIRED) {
    SetFirstError(QOR_ERR_SOUND);
    return 0;
  }
  } else if (dwFlags & QOR_NO_SOUND) {
    delete m_pDirectSoundMgr;
    m_pDirectSoundMgr = nullptr;
  }

  if (!m_pSoundSetMgr->Init(1)) {
    SetFirstError(QOR_ERR_SOUNDSETMGR);
    return 0;
  }

  m_dwBusy = 0;
  return 1;
}

void CQorEngine::Term() {
  // The handler is held by the DirectDraw manager's class, not by this engine, so it would outlive
  // the managers if it were not cleared here.
  SetRestoreHandler(nullptr);
  delete m_pWorld;
  m_pWorld = nullptr;
  delete m_pSoundSetMgr;
  m_pSoundSetMgr = nullptr;
  delete m_pDirectSoundMgr;
  m_pDirectSoundMgr = nullptr;
  delete m_pDisplayMgr;
  m_pDisplayMgr = nullptr;
  delete m_pSceneMgr;
  m_pSceneMgr = nullptr;
  delete m_pTimedSpriteList;
  m_pTimedSpriteList = nullptr;
  delete m_pImageSetMgr;
  m_pImageSetMgr = nullptr;
  delete m_pLogicMap;
  m_pLogicMap = nullptr;
  delete m_pPaletteMgr;
  m_pPaletteMgr = nullptr;
  delete m_pAniMap;
  m_pAniMap = nullptr;
  if (m_pDirectDrawMgr != nullptr) {
    // Runs after the display, image and palette managers are deleted, and before the manager that
    // does the releasing is.
    m_pDirectDrawMgr->ReleaseAll(true);
    delete m_pDirectDrawMgr;
    m_pDirectDrawMgr = nullptr;
  }
  m_WindowMode.Term();
  m_pfnLoadProgress = nullptr;
}

bool CQorEngine::IsValid() {
  // Sound, animations and palettes are not tested, so an engine running without sound still counts
  // as valid. The display pointer is tested before IsValid is called through it.
  return m_pDisplayMgr != nullptr && m_pSceneMgr != nullptr && m_pTimedSpriteList != nullptr &&
         m_pImageSetMgr != nullptr && m_pLogicMap != nullptr && m_pDisplayMgr->IsValid() && m_pWorld != nullptr;
}

void CQorEngine::SetRestoreHandler(PFNQORRESTORE pfnHandler) { CDirectDrawMgr::SetRestoreHandler(pfnHandler); }

int CQorEngine::GoWindowed() {
  if (m_dwFlags & QOR_WINDOWED) return 1;
  // An engine that never started has no display to bring back.
  if (m_pDisplayMgr == nullptr) return 0;
  // The old value is put back at the end instead of zero, so a switch made while the engine was
  // already busy does not mark it ready.
  DWORD dwBusy = m_dwBusy;
  m_dwBusy = 1;
  // Changed before the display is rebuilt, so code that reads the engine's flags meanwhile sees
  // the new mode. It stays set if Recreate fails.
  m_dwFlags |= QOR_WINDOWED;
  ShowWindow(m_hWnd, SW_HIDE);
  int nResult = 0;
  if (m_pDisplayMgr->Recreate()) {
    m_WindowMode.LeaveFullScreen();
    m_pDisplayMgr->Clear(0);
    nResult = 1;
  }
  m_dwBusy = dwBusy;
  return nResult;
}

int CQorEngine::GoFullScreen() {
  if (!(m_dwFlags & QOR_WINDOWED)) return 1;
  // Needs a live primary surface, because the full-screen size is taken from it.
  if (m_pDisplayMgr == nullptr || m_pDirectDrawMgr == nullptr || m_pDisplayMgr->m_pPrimary == nullptr) return 0;
  DWORD dwBusy = m_dwBusy;
  m_dwBusy = 1;
  // Must come before the window changes, while its rectangle is still the windowed one.
  m_WindowMode.SaveWindowRect();
  m_dwFlags &= ~QOR_WINDOWED;
  // Read before Free gives up the display. A 640 x 480 primary therefore asks for a 640 x 480
  // screen, at the depth stored by Init.
  int nWidth = m_pDisplayMgr->m_pPrimary->m_nWidth;
  int nHeight = m_pDisplayMgr->m_pPrimary->m_nHeight;
  ShowWindow(m_hWnd, SW_HIDE);
  m_pDisplayMgr->Free();
  m_pDirectDrawMgr->ReleaseAll(true);
  int nResult = 0;
  // The windowed flag stays cleared even when the display fails: the caller decides what follows.
  if (m_pDisplayMgr->Create(nWidth, nHeight, m_dwDepth, 0)) {
    m_WindowMode.EnterFullScreen();
    nResult = 1;
  }
  m_dwBusy = dwBusy;
  return nResult;
}
