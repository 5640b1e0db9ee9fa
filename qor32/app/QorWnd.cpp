/*
 * Owns the main window and turns its messages into virtual calls. Create publishes the object in
 * g_pQorWnd, WndProc picks the operation for each message, and the result decides whether
 * DefWindowProcA also sees it. Keys, characters, painting and system commands go on to the game,
 * while mouse, move and size messages get default treatment unless a derived window overrides
 * them. Destruction runs through OnDestroy, which tells the application and ends the message loop,
 * before Reset drops the pointers.
 */
#include "app/QorWnd.h"

#include "app/QorApp.h"
#include "app/QorGame.h"

CQorWnd* g_pQorWnd = nullptr;

CQorWnd::CQorWnd() : m_hWnd(nullptr), m_pApp(nullptr), m_pGame(nullptr), m_bClosing(false) {}

CQorWnd::~CQorWnd() { CQorWnd::Destroy(); }

bool CQorWnd::Create(const CREATESTRUCTA* pCreateStruct, CQorApp* pApp, int nShowCmd) {
  // A registered window blocks any further Create, including a second one on this same object,
  // until Reset releases it.
  if (pCreateStruct == nullptr || pApp == nullptr || g_pQorWnd != nullptr) return false;
  m_pApp = pApp;
  // Copied once, so the application must have its game before the window is created; a game set
  // there later gets no messages through this window.
  m_pGame = pApp->m_pGame;
  // Registered before the window exists: the messages sent during creation already reach this object.
  g_pQorWnd = this;
  m_bClosing = false;
  HWND hWnd = CreateWindowExA(pCreateStruct->dwExStyle, pCreateStruct->lpszClass, pCreateStruct->lpszName,
                              (DWORD)pCreateStruct->style, pCreateStruct->x, pCreateStruct->y, pCreateStruct->cx,
                              pCreateStruct->cy, pCreateStruct->hwndParent, pCreateStruct->hMenu,
                              pCreateStruct->hInstance, pCreateStruct->lpCreateParams);
  if (hWnd == nullptr) {
    // Also gives up g_pQorWnd, so that a later Create is not refused.
    Reset();
    return false;
  }
  // Set only after CreateWindowExA returns: handlers that run during creation still find m_hWnd
  // null.
  m_hWnd = hWnd;
  ShowWindow(hWnd, nShowCmd);
  return true;
}

void CQorWnd::Destroy() {
  // DestroyWindow sends WM_DESTROY before it returns, so OnDestroy still finds the application and
  // the registered object. Calling Reset first would lose that notification. IsWindow skips a
  // window that is already gone, as after OnClose.
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
  Reset();
}

void CQorWnd::Reset() {
  m_hWnd = nullptr;
  m_pApp = nullptr;
  m_pGame = nullptr;
  m_bClosing = false;
  // Only the registered object gives up the window procedure; a fresh object must not orphan it.
  if (g_pQorWnd == this) g_pQorWnd = nullptr;
}

bool CQorWnd::PreTranslate(UINT uMsg, WPARAM wParam, LPARAM lParam) { return false; }

bool CQorWnd::HandleCommand(int nNotify, int nId, LPARAM lParam) { return false; }

bool CQorWnd::OnCreate(const CREATESTRUCTA* pCreateStruct) { return false; }

bool CQorWnd::OnClose() {
  // A further WM_CLOSE is swallowed once destruction has begun. Returning true also keeps
  // DefWindowProcA from destroying the window itself.
  if (m_bClosing) return true;
  m_bClosing = true;
  DestroyWindow(m_hWnd);
  return true;
}

bool CQorWnd::OnMove(int x, int y) { return false; }

bool CQorWnd::OnSize(UINT nType, int nWidth, int nHeight) { return false; }

// A game that answers true must have validated the update region, or Windows keeps sending
// WM_PAINT. On false, DefWindowProcA validates it.
bool CQorWnd::OnPaint() { return m_pGame != nullptr && m_pGame->OnPaint(); }

bool CQorWnd::OnChar(UINT nChar, LPARAM lKeyData) { return m_pGame != nullptr && m_pGame->OnChar(nChar, lKeyData); }

bool CQorWnd::OnKeyDown(UINT nVirtKey, LPARAM lKeyData) {
  return m_pGame != nullptr && m_pGame->OnKeyDown(nVirtKey, lKeyData);
}

bool CQorWnd::OnKeyUp(UINT nVirtKey, LPARAM lKeyData) {
  return m_pGame != nullptr && m_pGame->OnKeyUp(nVirtKey, lKeyData);
}

bool CQorWnd::OnSysKeyDown(UINT nVirtKey, LPARAM lKeyData) {
  return m_pGame != nullptr && m_pGame->OnSysKeyDown(nVirtKey, lKeyData);
}

// The command arrives unmasked. Windows uses its low four bits internally, so a comparison with an
// SC_ value needs nCommand & 0xFFF0.
bool CQorWnd::OnSysCommand(UINT nCommand) { return m_pGame != nullptr && m_pGame->OnSysCommand(nCommand); }

bool CQorWnd::OnActivateApp(BOOL bActive, DWORD dwThreadId) {
  if (m_pApp != nullptr) m_pApp->m_bActive = bActive != 0;
  return false;
}

bool CQorWnd::OnDestroy() {
  if (m_pApp != nullptr) m_pApp->OnWindowDestroyed();
  // From here on the handlers find no game, so late messages fall through to the default
  // processing.
  m_pGame = nullptr;
  if (m_pApp != nullptr && m_pApp->m_bQuitRequested) m_pApp->OnQuit();
  PostQuitMessage(0);
  return false;
}

bool CQorWnd::OnLButtonDown(UINT nFlags, int x, int y) { return false; }

bool CQorWnd::OnRButtonDown(UINT nFlags, int x, int y) { return false; }

bool CQorWnd::OnLButtonUp(UINT nFlags, int x, int y) { return false; }

bool CQorWnd::OnRButtonUp(UINT nFlags, int x, int y) { return false; }

bool CQorWnd::OnMouseMove(UINT nFlags, int x, int y) { return false; }

bool CQorWnd::OnLButtonDblClk(UINT nFlags, int x, int y) { return false; }

bool CQorWnd::OnRButtonDblClk(UINT nFlags, int x, int y) { return false; }

// Offers the command to the application, then to the window, then to the game, and stops at the
// first that takes it. The notification code is in the high word and the control or menu id in the
// low word.
bool CQorWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  int nNotify = HIWORD(wParam);
  int nId = LOWORD(wParam);
  if (m_pApp != nullptr && m_pApp->OnCommand(nNotify, nId, lParam)) return true;
  if (HandleCommand(nNotify, nId, lParam)) return true;
  return m_pGame != nullptr && m_pGame->OnCommand(nNotify, nId, lParam);
}

// Using the id as both ends of the filter range limits it to that message. Call this while the
// window exists: with a null handle PeekMessageA would take matching messages of every window of
// the thread.
void CQorWnd::DiscardMessages(UINT uMsg, int nMaxCount) {
  MSG msg;
  for (int i = 0; i < nMaxCount; ++i) {
    if (!PeekMessageA(&msg, m_hWnd, uMsg, uMsg, PM_REMOVE)) break;
  }
}

LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  CQorWnd* pWnd = g_pQorWnd;
  if (pWnd == nullptr) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
  // Runs ahead of the routing, so a derived window can swallow any message; the result is then 0.
  if (pWnd->PreTranslate(uMsg, wParam, lParam)) return 0;

  // Mouse positions are the low and high words, unsigned.
  int x = LOWORD(lParam);
  int y = HIWORD(lParam);
  UINT nFlags = (UINT)wParam;
  bool bHandled = false;
  switch (uMsg) {
    case WM_CREATE: bHandled = pWnd->OnCreate((const CREATESTRUCTA*)lParam); break;
    case WM_DESTROY: bHandled = pWnd->OnDestroy(); break;
    case WM_MOVE: bHandled = pWnd->OnMove(x, y); break;
    // For WM_SIZE the two words are the client width and height, not a position.
    case WM_SIZE: bHandled = pWnd->OnSize((UINT)wParam, x, y); break;
    case WM_PAINT: bHandled = pWnd->OnPaint(); break;
    case WM_CLOSE: bHandled = pWnd->OnClose(); break;
    case WM_ACTIVATEAPP: bHandled = pWnd->OnActivateApp((BOOL)wParam, (DWORD)lParam); break;
    case WM_KEYDOWN: bHandled = pWnd->OnKeyDown((UINT)wParam, lParam); break;
    case WM_KEYUP: bHandled = pWnd->OnKeyUp((UINT)wParam, lParam); break;
    case WM_CHAR: bHandled = pWnd->OnChar((UINT)wParam, lParam); break;
    case WM_SYSKEYDOWN: bHandled = pWnd->OnSysKeyDown((UINT)wParam, lParam); break;
    case WM_COMMAND: bHandled = pWnd->OnCommand(wParam, lParam); break;
    case WM_SYSCOMMAND: bHandled = pWnd->OnSysCommand((UINT)wParam); break;
    case WM_MOUSEMOVE: bHandled = pWnd->OnMouseMove(nFlags, x, y); break;
    case WM_LBUTTONDOWN: bHandled = pWnd->OnLButtonDown(nFlags, x, y); break;
    case WM_LBUTTONUP: bHandled = pWnd->OnLButtonUp(nFlags, x, y); break;
    case WM_LBUTTONDBLCLK: bHandled = pWnd->OnLButtonDblClk(nFlags, x, y); break;
    case WM_RBUTTONDOWN: bHandled = pWnd->OnRButtonDown(nFlags, x, y); break;
    case WM_RBUTTONUP: bHandled = pWnd->OnRButtonUp(nFlags, x, y); break;
    case WM_RBUTTONDBLCLK: bHandled = pWnd->OnRButtonDblClk(nFlags, x, y); break;
    default: break;
  }
  if (bHandled) return 0;
  return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}
