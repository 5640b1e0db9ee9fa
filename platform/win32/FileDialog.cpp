// The open-file dialog on GTK's file chooser, with the hook's initialisation kept.
#include "win32/commdlg.h"
#include "win32/internal/GtkDialog.h"
#include "win32/internal/WindowSystem.h"
#include "win32/win32_ext.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {
// Guards the prepared file name and its flag, which are set and used up together.
std::mutex g_mutex;
bool g_haveHeadlessFile = false;
std::string g_headlessFile;
// Kept per thread, so one thread's dialog does not overwrite the error another is about to read.
thread_local DWORD t_error = 0;

// Reads pairs of strings up to an empty one. "Text\0*.txt;*.log\0\0" gives one filter named Text
// with two patterns. A name without patterns is dropped, as are empty parts between semicolons.
std::vector<trwin::FileFilter> ParseFilter(LPCSTR filter) {
  std::vector<trwin::FileFilter> out;
  for (const char* p = filter; p && *p;) {
    trwin::FileFilter f;
    f.name = p;
    p += strlen(p) + 1;
    if (!*p) break;
    std::string patterns = p;
    p += strlen(p) + 1;
    size_t start = 0;
    while (start <= patterns.size()) {
      size_t semi = patterns.find(';', start);
      std::string one = patterns.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
      if (!one.empty()) f.patterns.push_back(one);
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
    out.push_back(f);
  }
  return out;
}
}  // namespace

// Prepares the answer for the next headless dialog. Null withdraws it, so that dialog counts as
// cancelled.
void TrSetHeadlessFileName(const char* path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_haveHeadlessFile = path != nullptr;
  g_headlessFile = path ? path : "";
}

DWORD WINAPI CommDlgExtendedError(void) { return t_error; }

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn) {
  // Cleared on every call, so a plain cancel does not report an earlier failure.
  t_error = 0;
  if (!ofn || ofn->lStructSize < OPENFILENAME_SIZE_VERSION_400A) {
    t_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    t_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  std::vector<trwin::FileFilter> filters = ParseFilter(ofn->lpstrFilter);
  std::string title = ofn->lpstrTitle ? ofn->lpstrTitle : "Open";

  // The hook sees a window that stands for the dialog (explorer style: its child), as on Windows.
  HWND dlg = trwin::CreateInternalWindow("#32770", DefWindowProcA, WS_POPUP | WS_CAPTION | WS_SYSMENU, nullptr, 0,
                                         title.c_str(), RECT{0, 0, 560, 380});
  HWND hookTarget = dlg;
  if (ofn->Flags & OFN_EXPLORER)
    hookTarget = trwin::CreateInternalWindow("#32770", DefWindowProcA, WS_CHILD | WS_VISIBLE, dlg, 0, "",
                                             RECT{0, 0, 560, 380});
  // The hook runs before the chooser opens, so its changes to the start folder, filter index or
  // flags still take effect. The title and filter list have already been read.
  if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook) ofn->lpfnHook(hookTarget, WM_INITDIALOG, 0, (LPARAM)ofn);

  std::string chosen;
  int result = 0;
  if (!TrIsHeadless()) {
    // nFilterIndex counts from 1, and 0 also selects the first filter.
    int filterIndex = ofn->nFilterIndex > 0 ? (int)ofn->nFilterIndex - 1 : 0;
    result = trwin::RunGtkFileChooser(title, filters, filterIndex, trwin::ToPosixPath(ofn->lpstrInitialDir), &chosen);
  }
  // A negative result from the chooser also leads here, so the prepared answer replaces a dialog
  // that could not be used.
  if (TrIsHeadless() || result < 0) {
    std::lock_guard<std::mutex> lock(g_mutex);
    result = g_haveHeadlessFile ? 1 : 0;
    chosen = g_headlessFile;
    g_haveHeadlessFile = false;
    g_headlessFile.clear();
    trwin::AppendHeadlessLog("OpenFile " + title + " -> " + (result ? chosen : std::string("cancel")));
  }
  if (trwin::FindWnd(dlg)) trwin::DestroyWindowTree(dlg);
  if (result != 1) return FALSE;
  if ((ofn->Flags & OFN_FILEMUSTEXIST) && access(chosen.c_str(), R_OK) != 0) return FALSE;
  // The terminating zero must fit too.
  if (chosen.size() + 1 > ofn->nMaxFile) {
    // Windows leaves the size it needs in the buffer's first two bytes.
    t_error = FNERR_BUFFERTOOSMALL;
    if (ofn->nMaxFile >= 2) {
      WORD need = (WORD)(chosen.size() + 1 > 0xFFFF ? 0xFFFF : chosen.size() + 1);
      memcpy(ofn->lpstrFile, &need, 2);
    }
    return FALSE;
  }
  memcpy(ofn->lpstrFile, chosen.c_str(), chosen.size() + 1);
  size_t slash = chosen.find_last_of('/');
  size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = chosen.find_last_of('.');
  // For "/data/maps/a.txt" the name starts at 11 and the extension at 13. A dot in a folder name
  // is ignored, leaving the extension offset 0.
  ofn->nFileOffset = (WORD)nameAt;
  ofn->nFileExtension = (WORD)(dot != std::string::npos && dot >= nameAt ? dot + 1 : 0);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    // A title that does not fit is cut, leaving room for the terminator.
    size_t n = std::min(chosen.size() - nameAt, (size_t)ofn->nMaxFileTitle - 1);
    memcpy(ofn->lpstrFileTitle, chosen.c_str() + nameAt, n);
    ofn->lpstrFileTitle[n] = 0;
  }
  return TRUE;
}
