#pragma once

#include "win32/windows.h"

class CQorApp;
class CQorGame;
class CQorWnd;

// Creation flags of the application's window.
#define QOR_APP_WINDOWED 0x1u
#define QOR_APP_CAPTION_ONLY 0x2u
#define QOR_APP_CENTRED 0x4u
#define QOR_APP_DBLCLKS 0x8u
#define QOR_APP_OWNDC 0x10u
#define QOR_APP_NO_MENU 0x20u
#define QOR_APP_THIN_POPUP 0x40u
#define QOR_APP_HIDDEN 0x80u
#define QOR_APP_NO_SIZING_FRAME 0x100u

// Value the size field of a creation block must hold: the block's size in the 32-bit layout it was
// defined for. NOTE: on 64-bit builds the instance handle widens the struct itself; the check keeps the value.
#define QOR_CREATEBLOCK_SIZE 788u

// The argument of CQorApp::Init.
struct QORCREATEBLOCK {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;  // may be null when the class or creation record supplies one
  char szCmdLine[256];
  char szName[128];     // names the accelerators, menu, icon and cursor; forms the class name
  char szTitle[256];    // empty: the name
  char szClassName[128];  // empty: the name followed by "Class"
  int nWidth;           // outer size in windowed mode
  int nHeight;
};

// Lets a test driver act between frames: called at the end of every idle pass, with whether a frame ran.
typedef void (*PFNQORIDLEHOOK)(CQorApp* pApp, bool bFrameRan);
void QorSetIdleHook(PFNQORIDLEHOOK pfnHook);

// The application: registers the window class, makes the main window and the game object, runs the loop.
class CQorApp {
public:
  CQorApp();
  virtual ~CQorApp();

  virtual bool Init(const QORCREATEBLOCK* pBlock, const WNDCLASSA* pWndClass = nullptr,
                    const CREATESTRUCTA* pCreateStruct = nullptr);
  virtual bool Create(HINSTANCE hInstance, const char* pszTitle, const char* pszName, const char* pszCmdLine,
                      DWORD dwFlags, int nWidth, int nHeight);
  virtual bool CreateSimple(HINSTANCE hInstance, const char* pszName);
  virtual void Shutdown();
  virtual void Reset();
  virtual int Run();
  virtual void RequestQuit(DWORD dwExitCode, DWORD dwExitParam);
  virtual void OnIdle();
  virtual void OnWindowDestroyed();
  virtual bool OnCommand(int nNotify, int nId, LPARAM lParam);
  virtual bool LoadAccelerators(const char* pszName);
  virtual void OnQuit();
  virtual CQorWnd* NewWindowObject();
  virtual CQorGame* NewGameObject();
  virtual void DeleteWindowObject();
  virtual void DeleteGameObject();
  virtual void FillWndClass();
  virtual void FillCreateStruct();

  CQorWnd* m_pWnd;
  CQorGame* m_pGame;
  HINSTANCE m_hInstance;
  HACCEL m_hAccel;
  QORCREATEBLOCK m_Block;
  WNDCLASSA m_WndClass;
  CREATESTRUCTA m_CreateStruct;
  bool m_bActive;          // from WM_ACTIVATEAPP; clear until the first activation
  bool m_bRunning;         // set by Init, cleared by RequestQuit
  bool m_bQuitRequested;
  DWORD m_dwExitCode;      // stored for the owner; the engine does not read them
  DWORD m_dwExitParam;
};
