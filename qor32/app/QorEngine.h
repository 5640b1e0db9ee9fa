#pragma once

#include "app/WindowMode.h"
#include "classlib/afx.h"
#include "win32/windows.h"

class CDisplayMgr;
class CSceneMgr;
class CTimedSpriteList;
class CImageSetMgr;
class CLogicMap;
class CPaletteMgr;
class CDirectDrawMgr;
class CDirectSoundMgr;
class CWorld;
class CSoundSetMgr;
class CAniMap;
class CQorEngine;

// Start flags, as far as the context acts on them; the display, image sets and scene read more bits.
#define QOR_NO_SOUND 0x4u
#define QOR_SOUND_REQUIRED 0x8u
#define QOR_WORLD_OPTION 0x20u
#define QOR_SOUND_PRIORITY 0x80u
#define QOR_WINDOWED 0x200u
#define QOR_SYSMEM_COPIES 0x400u

// First-error codes of the context's own start-up steps. The display stores its codes in the same field.
#define QOR_ERR_SCENEMGR 1001u
#define QOR_ERR_TIMEDSPRITES 1002u
#define QOR_ERR_IMAGESETMGR 1003u
#define QOR_ERR_LOGICMAP 1004u
#define QOR_ERR_PALETTEMGR 1005u
#define QOR_ERR_ANIMAP 1006u
#define QOR_ERR_WORLD 1007u
#define QOR_ERR_DISPLAY 1008u
#define QOR_ERR_SOUND 1009u
#define QOR_ERR_SOUNDSETMGR 1010u

// Called by the folder loaders after each image set or sound they add (the loading screen's bar).
typedef void (*PFNQORLOADPROGRESS)(CQorEngine* pEngine);
// Called by the DirectDraw manager when surfaces were lost.
typedef int (*PFNQORRESTORE)();

// The engine context: makes, starts and tears down the engine's managers and switches window modes.
class CQorEngine : public CObject {
public:
  CQorEngine();
  ~CQorEngine() override;

  virtual bool IsValid();
  virtual int Init(HWND hWnd, int nWidth, int nHeight, DWORD dwDepth, DWORD dwFlags);
  virtual void Term();

  static void SetRestoreHandler(PFNQORRESTORE pfnHandler);
  int GoWindowed();
  int GoFullScreen();

  // Keeps only the first failure of a run; a later code never replaces it.
  void SetFirstError(DWORD dwCode);

  CDisplayMgr* m_pDisplayMgr;
  CSceneMgr* m_pSceneMgr;
  CTimedSpriteList* m_pTimedSpriteList;
  CImageSetMgr* m_pImageSetMgr;
  CLogicMap* m_pLogicMap;
  CPaletteMgr* m_pPaletteMgr;
  CDirectDrawMgr* m_pDirectDrawMgr;
  CDirectSoundMgr* m_pDirectSoundMgr;  // null when sound is off or failed
  CWorld* m_pWorld;
  CSoundSetMgr* m_pSoundSetMgr;
  CAniMap* m_pAniMap;
  CWindowMode m_WindowMode;
  HWND m_hWnd;
  DWORD m_dwFlags;
  DWORD m_dwFirstError;
  DWORD m_dwDepth;  // bits per pixel asked for, kept for a later switch to full screen
  DWORD m_dwBusy;   // 1 during Init and mode switches: painting is skipped
  PFNQORLOADPROGRESS m_pfnLoadProgress;
};

extern CQorEngine g_QorEngine;
