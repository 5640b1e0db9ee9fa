/*
 * Runs the Windows open-file dialog for pictures and leaves the chosen path in a global buffer.
 * PictureFileDialog builds the filter and the settings, picks one of two hooks by Windows version
 * and blocks until the dialog ends. The hook centres the dialog and, over a full screen, strips
 * its frame and swaps its window procedure. The replaced procedure sits in one global, so the code
 * serves one dialog at a time.
 */
#include "pictures/PictureFileDialog.h"

#include <cstring>

#include "app/QorEngine.h"
#include "libs/DDrawMgr/DirectDrawMgr.h"
#include "shell/CommandIds.h"
#include "shell/WinMain.h"
#include "win32/commdlg.h"
#include "win32/windows.h"

char g_szPickedPictureFile[PICKED_PICTURE_FILE_SIZE] = "";

namespace {

// Each '!' stands for a zero character; the list ends with two.
const char kPictureFilter[] = "Picture Files!*.jpg;*.jp2;*.png;*.pcx;*.gif;*.bmp;*.tga!";
const char kPictureDialogTitle[] = "Select a Picture File to Add";

WNDPROC g_pfnOldDialogProc = nullptr;

bool FullScreen() { return (g_QorEngine.m_dwFlags & QOR_WINDOWED) == 0; }

// Over a full screen the dialog cannot be dragged away from the picture behind it.
LRESULT CALLBACK FixedDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Swallowing the press keeps the default procedure from starting its move loop.
  if (uMsg == WM_NCLBUTTONDOWN) {
    MessageBeep(MB_OK);
    return 0;
  }
  return g_pfnOldDialogProc != nullptr ? CallWindowProcA(g_pfnOldDialogProc, hWnd, uMsg, wParam, lParam)
                                       : DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

void CentreDialog(HWND hDialog, int nAreaWidth, int nAreaHeight) {
  RECT rc;
  if (!GetWindowRect(hDialog, &rc)) return;
  // A dialog larger than the area is pinned to 0: 900 pixels in 800 would give x = -50, which
  // hides its left edge.
  int x = (nAreaWidth - (rc.right - rc.left)) / 2, y = (nAreaHeight - (rc.bottom - rc.top)) / 2;
  SetWindowPos(hDialog, nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void RestyleForFullScreen(HWND hDialog) {
  SetWindowLongA(hDialog, GWL_STYLE, (LONG)(WS_VISIBLE | WS_CAPTION));
  // Sent rather than posted, so the repaint is done before the next line runs.
  SendMessageA(g_hMainWnd, WM_COMMAND, ID_REPAINTBEHINDDIALOG, 0);
  g_pfnOldDialogProc = (WNDPROC)SetWindowLongPtrA(hDialog, GWL_WNDPROC, (LONG_PTR)FixedDialogProc);
}

UINT_PTR CALLBACK ExplorerHook(HWND hChild, UINT uMsg, WPARAM, LPARAM) {
  if (uMsg != WM_INITDIALOG) return 0;
  // An Explorer-style dialog gives its hook a child window; the frame to move and restyle is that
  // child's parent.
  HWND hDialog = GetParent(hChild) != nullptr ? GetParent(hChild) : hChild;
  CentreDialog(hDialog, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  if (FullScreen()) RestyleForFullScreen(hDialog);
  return 0;
}

// The old-style hook gets the dialog itself, and a nonzero result tells the dialog that the
// message is dealt with.
UINT_PTR CALLBACK OldStyleHook(HWND hDialog, UINT uMsg, WPARAM, LPARAM) {
  switch (uMsg) {
    case WM_NCLBUTTONDOWN:
      if (!FullScreen()) return 0;
      MessageBeep(MB_OK);
      return 1;
    case WM_PAINT:
    case WM_MOVE:
    case WM_SIZE:
      SendMessageA(g_hMainWnd, WM_COMMAND, ID_REPAINTBEHINDDIALOG, 0);
      return 0;
    case WM_INITDIALOG:
      if (FullScreen()) {
        CentreDialog(hDialog, 800, 600);
        RestyleForFullScreen(hDialog);
      } else {
        CentreDialog(hDialog, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
      }
      InvalidateRect(hDialog, nullptr, TRUE);
      return 1;
    default:
      return 0;
  }
}

bool ExplorerStyle() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExA(&info)) return false;
  // Version 5.0 is Windows 2000 and 5.1 is Windows XP; other versions, or a failed query, get the
  // old-style dialog.
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 5 &&
         (info.dwMinorVersion == 0 || info.dwMinorVersion == 1);
}

}  // namespace

bool PictureFileDialog() {
  char szFilter[sizeof(kPictureFilter) + 1];
  memcpy(szFilter, kPictureFilter, sizeof(kPictureFilter));
  szFilter[sizeof(kPictureFilter)] = '\0';
  for (char& c : szFilter)
    if (c == '!') c = '\0';
  // The dialog reads this buffer as its initial file name, so it must be a valid string
  // beforehand.
  g_szPickedPictureFile[0] = '\0';

  // GDI draws the dialog, so the GDI surface has to be the visible one.
  if (FullScreen() && g_QorEngine.m_pDirectDrawMgr != nullptr) g_QorEngine.m_pDirectDrawMgr->FlipToGDISurface();
  OPENFILENAMEA ofn = {};
  ofn.hwndOwner = g_hMainWnd;
  ofn.lpstrFilter = szFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = g_szPickedPictureFile;
  ofn.nMaxFile = sizeof(g_szPickedPictureFile);
  ofn.lpstrTitle = kPictureDialogTitle;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_ENABLEHOOK;
  if (!FullScreen()) ofn.Flags |= OFN_ENABLESIZING;
  if (ExplorerStyle()) {
    ofn.lStructSize = sizeof(OPENFILENAMEA);
    ofn.Flags |= OFN_EXPLORER;
    ofn.lpfnHook = ExplorerHook;
  } else {
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    ofn.lpfnHook = OldStyleHook;
  }
  bool bChosen = GetOpenFileNameA(&ofn) != FALSE;
  // The dialog window is gone by now, and its saved procedure must not be used for a later one.
  g_pfnOldDialogProc = nullptr;
  // A failed call can leave other bytes here, such as the needed size when the path was too long.
  if (!bChosen) g_szPickedPictureFile[0] = '\0';
  return bChosen && g_szPickedPictureFile[0] != '\0';
}
