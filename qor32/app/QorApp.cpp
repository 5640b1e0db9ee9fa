/*
 * Starts the program's window and game, then alternates between draining the message queue and
 * running one game frame. Init copies the creation block into m_Block, derives the class and
 * creation records from it, registers the class and then creates the window before starting the
 * game. Run hands control to OnIdle whenever the queue is empty, and returns when WM_QUIT arrives.
 * Teardown deletes the game before the window, whether it starts from Shutdown or from the
 * window's own destruction.
 */
#include "app/QorApp.h"

#include <cstdio>
#include <cstring>

#include "app/QorGame.h"
#include "app/QorWnd.h"
#include "app/TextJoin.h"

// Copies a text into a fixed field, cut to the field and always terminated.
static void CopyField(char* pField, size_t nSize, const char* pszText) {
  // A null text leaves the field as it was; Create zeroes its block first, so there it means an
  // empty text. A text of 200 characters going into the 128-byte szName keeps its first 127.
  if (pszText == nullptr) return;
  snprintf(pField, nSize, "%s", pszText);
}

static PFNQORIDLEHOOK s_pfnIdleHook = nullptr;

void QorSetIdleHook(PFNQORIDLEHOOK pfnHook) { s_pfnIdleHook = pfnHook; }

CQorApp::CQorApp() {
  memset(&m_Block, 0, sizeof(m_Block));
  memset(&m_WndClass, 0, sizeof(m_WndClass));
  memset(&m_CreateStruct, 0, sizeof(m_CreateStruct));
  m_bRunning = false;
  CQorApp::Reset();
}

CQorApp::~CQorApp() { CQorApp::Shutdown(); }

// Clears the pointers without deleting what they hold, so it belongs before Init or after
// Shutdown, not between them.
void CQorApp::Reset() {
  m_pWnd = nullptr;
  m_pGame = nullptr;
  m_hInstance = nullptr;
  m_hAccel = nullptr;
  m_bActive = false;
  m_bQuitRequested = false;
  m_dwExitCode = 0;
  m_dwExitParam = 0;
}

bool CQorApp::Init(const QORCREATEBLOCK* pBlock, const WNDCLASSA* pWndClass, const CREATESTRUCTA* pCreateStruct) {
  // The block's dwSize must be filled in by the caller, as Create does; any other value is refused
  // before the state changes.
  if (pBlock == nullptr || pBlock->dwSize != QOR_CREATEBLOCK_SIZE) return false;
  if (pWndClass != nullptr && (pWndClass->lpszClassName == nullptr || pWndClass->lpszClassName[0] == '\0'))
    return false;

  m_bRunning = true;
  m_bQuitRequested = false;
  m_dwExitCode = 0;
  m_dwExitParam = 0;
  // A copy is kept because the class and creation records filled in below point into its text
  // fields, so m_Block must stay unchanged while they are used.
  m_Block = *pBlock;
  // The caller's texts may fill their fields; keep every one terminated.
  m_Block.szCmdLine[sizeof(m_Block.szCmdLine) - 1] = '\0';
  m_Block.szName[sizeof(m_Block.szName) - 1] = '\0';
  m_Block.szTitle[sizeof(m_Block.szTitle) - 1] = '\0';
  m_Block.szClassName[sizeof(m_Block.szClassName) - 1] = '\0';

  // The block's own instance wins, then the class record's, then the creation record's. Without
  // one the start fails, as the class and its resources need it.
  m_hInstance = m_Block.hInstance;
  if (m_hInstance == nullptr && pWndClass != nullptr) m_hInstance = pWndClass->hInstance;
  if (m_hInstance == nullptr && pCreateStruct != nullptr) m_hInstance = pCreateStruct->hInstance;
  if (m_hInstance == nullptr) return false;

  // With the name "Demo" and no class name given, the class becomes "DemoClass".
  if (m_Block.szClassName[0] == '\0')
    // "%sClass" of a long name loses its end.
    JoinTexts(m_Block.szClassName, sizeof(m_Block.szClassName), m_Block.szName, "Class");
  if (m_Block.szTitle[0] == '\0') CopyField(m_Block.szTitle, sizeof(m_Block.szTitle), m_Block.szName);

  if (pWndClass != nullptr)
    m_WndClass = *pWndClass;
  else
    FillWndClass();
  if (pCreateStruct != nullptr)
    m_CreateStruct = *pCreateStruct;
  else
    FillCreateStruct();

  // Registration also fails when this instance has already registered a class of that name, which
  // ends the start before objects are made.
  if (RegisterClassA(&m_WndClass) == 0) return false;

  // A missing accelerator table does not stop the start.
  LoadAccelerators(m_Block.szName);

  // Both objects are made before the window is created, so code that runs during creation and
  // reaches them through the application finds them. The game's Init comes last because it takes
  // the finished window.
  m_pWnd = NewWindowObject();
  if (m_pWnd == nullptr) return false;
  m_pGame = NewGameObject();
  if (m_pGame == nullptr) return false;

  int nShow = (m_Block.dwFlags & QOR_APP_HIDDEN) ? SW_HIDE : SW_SHOWNORMAL;
  if (!m_pWnd->Create(&m_CreateStruct, this, nShow)) {
    DeleteWindowObject();
    return false;
  }
  if (!m_pGame->Init(m_pWnd, m_Block.szCmdLine)) {
    DeleteGameObject();
    DeleteWindowObject();
    return false;
  }
  return true;
}

bool CQorApp::Create(HINSTANCE hInstance, const char* pszTitle, const char* pszName, const char* pszCmdLine,
                     DWORD dwFlags, int nWidth, int nHeight) {
  if (hInstance == nullptr) return false;
  QORCREATEBLOCK block;
  memset(&block, 0, sizeof(block));
  block.dwSize = QOR_CREATEBLOCK_SIZE;
  block.dwFlags = dwFlags;
  block.hInstance = hInstance;
  block.nWidth = nWidth;
  block.nHeight = nHeight;
  CopyField(block.szCmdLine, sizeof(block.szCmdLine), pszCmdLine);
  CopyField(block.szName, sizeof(block.szName), pszName);
  CopyField(block.szTitle, sizeof(block.szTitle), pszTitle);
  return Init(&block, nullptr, nullptr);
}

bool CQorApp::CreateSimple(HINSTANCE hInstance, const char* pszName) {
  return Create(hInstance, pszName, pszName, "", 0, CW_USEDEFAULT, CW_USEDEFAULT);
}

// Each handle or pointer is tested and then cleared, so a second call, such as the destructor's
// after an explicit one, does nothing.
void CQorApp::Shutdown() {
  if (m_hAccel != nullptr) {
    DestroyAcceleratorTable(m_hAccel);
    m_hAccel = nullptr;
  }
  if (m_pGame != nullptr) DeleteGameObject();
  if (m_pWnd != nullptr) DeleteWindowObject();
}

int CQorApp::Run() {
  if (m_pWnd == nullptr) return 0;
  HWND hWnd = m_pWnd->m_hWnd;
  if (hWnd == nullptr) return 0;

  // No waiting call: the queue is drained, then one frame runs, for as long as the program lives.
  MSG msg;
  for (;;) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Returns at once, without a last idle pass. The 1 only says that the loop ran; the code
      // given to RequestQuit stays in m_dwExitCode.
      if (msg.message == WM_QUIT) return 1;
      // Shortcuts apply only to messages addressed to the main window itself. A translated key has
      // already been turned into a command, so it must not be dispatched as well.
      if (m_hAccel != nullptr && msg.hwnd == hWnd && TranslateAcceleratorA(hWnd, m_hAccel, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    OnIdle();
  }
}

void CQorApp::RequestQuit(DWORD dwExitCode, DWORD dwExitParam) {
  // The first request wins: later ones neither post another WM_CLOSE nor replace the exit code.
  if (m_bQuitRequested) return;
  m_bQuitRequested = true;
  // Posted, not sent, so this returns before the window closes and may be called from inside a
  // frame. Clearing m_bRunning below stops further frames while the message waits.
  if (m_pWnd != nullptr && !m_pWnd->m_bClosing) PostMessageA(m_pWnd->m_hWnd, WM_CLOSE, 0, 0);
  m_bRunning = false;
  m_dwExitCode = dwExitCode;
  m_dwExitParam = dwExitParam;
}

void CQorApp::OnIdle() {
  // The game object is gone once the window was destroyed, before WM_QUIT is read.
  bool bFrame = m_bActive && m_bRunning && m_pGame != nullptr;
  if (bFrame) m_pGame->Tick();
  // The hook runs on idle passes without a frame too, for example while the program is inactive.
  if (s_pfnIdleHook != nullptr) s_pfnIdleHook(this, bFrame);
}

void CQorApp::OnWindowDestroyed() {
  if (m_pGame != nullptr) DeleteGameObject();
  // DeleteGameObject can be overridden, so the pointer is cleared here as well; OnIdle and
  // Shutdown rely on null to leave the game alone.
  m_pGame = nullptr;
}

bool CQorApp::OnCommand(int nNotify, int nId, LPARAM lParam) { return false; }

bool CQorApp::LoadAccelerators(const char* pszName) {
  if (pszName == nullptr || pszName[0] == '\0') return false;
  // The old table goes first, so repeated calls do not pile up handles. If the new one is not
  // found, m_hAccel stays null and Run skips translation.
  if (m_hAccel != nullptr) {
    DestroyAcceleratorTable(m_hAccel);
    m_hAccel = nullptr;
  }
  m_hAccel = LoadAcceleratorsA(m_hInstance, pszName);
  return m_hAccel != nullptr;
}

void CQorApp::OnQuit() {}

// A derived application can override this and NewGameObject to supply its own classes; Init treats
// a null result as failure.
CQorWnd* CQorApp::NewWindowObject() {
  CQorWnd* pWnd = new CQorWnd();
  pWnd->Reset();
  return pWnd;
}

CQorGame* CQorApp::NewGameObject() {
  CQorGame* pGame = new CQorGame();
  pGame->Reset();
  return pGame;
}

void CQorApp::DeleteWindowObject() {
  delete m_pWnd;
  m_pWnd = nullptr;
}

void CQorApp::DeleteGameObject() {
  delete m_pGame;
  m_pGame = nullptr;
}

void CQorApp::FillWndClass() {
  memset(&m_WndClass, 0, sizeof(m_WndClass));
  if (m_Block.dwFlags & QOR_APP_OWNDC) m_WndClass.style |= CS_OWNDC;
  if (m_Block.dwFlags & QOR_APP_DBLCLKS) m_WndClass.style |= CS_DBLCLKS;
  m_WndClass.lpfnWndProc = WndProc;
  m_WndClass.hInstance = m_hInstance;
  m_WndClass.hIcon = LoadIconA(m_hInstance, m_Block.szName);
  m_WndClass.hCursor = LoadCursorA(m_hInstance, m_Block.szName);
  // In windowed mode the system arrow replaces the cursor loaded from the program's resources.
  if (m_Block.dwFlags & QOR_APP_WINDOWED) m_WndClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  m_WndClass.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
  m_WndClass.lpszMenuName = nullptr;
  m_WndClass.lpszClassName = m_Block.szClassName;
}

void CQorApp::FillCreateStruct() {
  memset(&m_CreateStruct, 0, sizeof(m_CreateStruct));
  DWORD dwFlags = m_Block.dwFlags;
  bool bWindowed = (dwFlags & QOR_APP_WINDOWED) != 0;
  int nScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  int nScreenHeight = GetSystemMetrics(SM_CYSCREEN);

  if (bWindowed && !(dwFlags & QOR_APP_NO_MENU)) m_CreateStruct.hMenu = LoadMenuA(m_hInstance, m_Block.szName);

  if (bWindowed) {
    m_CreateStruct.cx = m_Block.nWidth;
    m_CreateStruct.cy = m_Block.nHeight;
    if (dwFlags & QOR_APP_CENTRED) {
      // Centres by halves: a 640-wide window on a 1024-wide screen gets x = 512 - 320 = 192.
      m_CreateStruct.x = nScreenWidth / 2 - m_CreateStruct.cx / 2;
      m_CreateStruct.y = nScreenHeight / 2 - m_CreateStruct.cy / 2;
    } else {
      m_CreateStruct.x = CW_USEDEFAULT;
      m_CreateStruct.y = CW_USEDEFAULT;
    }
    DWORD dwStyle = WS_OVERLAPPEDWINDOW;
    DWORD dwExStyle = WS_EX_APPWINDOW;
    // Later flags override earlier ones: QOR_APP_THIN_POPUP replaces the caption-only style, and
    // QOR_APP_NO_SIZING_FRAME then removes the sizing border from whichever style was chosen.
    if (dwFlags & QOR_APP_CAPTION_ONLY) dwStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    if (dwFlags & QOR_APP_THIN_POPUP) {
      dwStyle = WS_POPUP | WS_BORDER;
      dwExStyle = 0;
    }
    if (dwFlags & QOR_APP_NO_SIZING_FRAME) dwStyle &= ~(DWORD)WS_THICKFRAME;
    m_CreateStruct.style = (LONG)dwStyle;
    m_CreateStruct.dwExStyle = dwExStyle;
  } else {
    // Full screen covers the current desktop; the block's width and height are not used here.
    m_CreateStruct.cx = nScreenWidth;
    m_CreateStruct.cy = nScreenHeight;
    m_CreateStruct.x = 0;
    m_CreateStruct.y = 0;
    m_CreateStruct.style = (LONG)(WS_POPUP | WS_SYSMENU);
    m_CreateStruct.dwExStyle = WS_EX_APPWINDOW | WS_EX_TOPMOST;
  }
  m_CreateStruct.hInstance = m_hInstance;
  m_CreateStruct.lpszName = m_Block.szTitle;
  m_CreateStruct.lpszClass = m_Block.szClassName;
  m_CreateStruct.hwndParent = nullptr;
  m_CreateStruct.lpCreateParams = nullptr;
}
