// State shared by the window, message, menu and dialog sources of the stand-in.
#pragma once

#include "win32/internal/Common.h"

#include <string>
#include <vector>

struct SDL_Window;

namespace trwin {

// Our own frame metrics: an 800x600 client area results from WinMain's sum of them.
constexpr int kCaptionHeight = 19;
constexpr int kMenuHeight = 19;
constexpr int kFixedFrame = 3;
constexpr int kSizeFrame = 4;
constexpr int kBorder = 1;

struct Window {
  HWND handle = nullptr;
  std::string className;
  UINT classStyle = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HCURSOR classCursor = nullptr;
  HICON icon = nullptr;
  std::string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};  // outer rectangle, screen coordinates
  HMENU menu = nullptr;
  HWND parent = nullptr;
  int id = 0;
  LONG_PTR userData = 0;
  DWORD ownerThread = 0;
  bool visible = false;
  bool enabled = true;
  std::atomic<bool> destroyed{false};
  bool destroying = false;
  bool sentSizeMove = false;
  // Update region, kept as one rectangle.
  bool invalid = false;
  bool erase = false;
  RECT update{};
  // SDL backing of a top-level window.
  SDL_Window* sdl = nullptr;
  int logicalW = 0, logicalH = 0;
  bool fullscreen = false;
  // Dialogs and their buttons.
  bool isDialog = false;
  DLGPROC dlgProc = nullptr;
  bool dialogEnded = false;
  INT_PTR dialogResult = 0;
  std::string dialogName;
  std::vector<HWND> children;
  UINT check = BST_UNCHECKED;
  void* widget = nullptr;  // the dialog's toolkit widget, when shown with one
};

std::shared_ptr<Window> FindWnd(HWND hwnd);  // null for bad or destroyed handles
std::vector<std::shared_ptr<Window>> AllWindows();

// Insets of the frame around the client area for a style.
void FrameInsets(DWORD style, DWORD exStyle, bool hasMenu, RECT* insets);
void ClientRectOf(const Window& w, RECT* client);   // 0,0,width,height
POINT ClientOrigin(const Window& w);                // screen position of client 0,0
void ScreenSize(int* width, int* height);
// SDL's events may only be pumped on the thread that started its video.
bool OnVideoThread();

// Activation: the application is active while one of its top-level windows is.
void ActivateWindow(HWND hwnd);
void DeactivateApp();
HWND ActiveWindow();

// Window pixels (SDL's coordinates) to client coordinates, through the logical size.
void WindowToClient(const Window& w, int x, int y, int* cx, int* cy);
void ClientToWindow(const Window& w, int cx, int cy, int* x, int* y);

// The mouse position in client coordinates of the window that last saw it.
void NoteMouse(HWND hwnd, int x, int y);

// Messages
void PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool fromSdl = false);
void PurgeQueues();

// Key state
void SetKeyAsync(int vk, bool down);
bool KeyAsync(int vk);
void ClearKeyState();
WPARAM MouseKeyFlags();

// Menus
bool IsMenuHandle(HMENU menu);
// The state of the item with that command anywhere in the menu tree, or false when none.
bool MenuItemStateById(HMENU menu, UINT id, UINT* flags);
void DestroyAllMenus();

// Dialog controls
LRESULT CALLBACK ButtonWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DialogWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Window creation without SDL for dialogs and their controls.
HWND CreateInternalWindow(const char* className, WNDPROC proc, DWORD style, HWND parent, int id, const char* text,
                          const RECT& rect);
// Destroys a window and its children, sending WM_DESTROY and WM_NCDESTROY.
void DestroyWindowTree(HWND hwnd);
void ResetWindowTables();
// Called when a button's check state changes, so a shown dialog can follow.
extern void (*g_onCheckChanged)(Window& button);

// GDI
HDC MakeWindowDC(HWND hwnd);
void ReleaseWindowDC(HDC hdc);

// The headless log of message boxes and dialogs.
void AppendHeadlessLog(const std::string& line);
int TakeHeadlessAnswer();

}  // namespace trwin
