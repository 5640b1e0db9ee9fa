// Message boxes (SDL), modal dialogs from registered templates (GTK 3 when a person can answer),
// the dialog controls' state, and the headless answers that keep unattended runs from waiting.
#include "win32/internal/WindowSystem.h"
#include "win32/internal/GtkDialog.h"
#include "win32/internal/ResourceStore.h"
#include "win32/internal/sdl_window.h"
#include "win32/win32_ext.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace trwin {

// Called when a button's check state really changes, and by EnableWindow when a child window is
// enabled or disabled. It may be null.
void (*g_onCheckChanged)(Window& button) = nullptr;

namespace {

// Guards both the log text and the prepared answer.
std::mutex g_logMutex;
std::string g_log;
// The button id the next headless box or dialog should press; 0 means none was asked for.
int g_nextAnswer = 0;
// -1 leaves the decision to the environment, while 0 and 1 force it.
std::atomic<int> g_headlessMode{-1};

UINT ButtonType(const Window& w) { return (UINT)(w.style & BS_TYPEMASK); }

bool IsRadio(const Window& w) {
  return w.className == "BUTTON" && (ButtonType(w) == BS_AUTORADIOBUTTON || ButtonType(w) == BS_RADIOBUTTON);
}

void SetCheck(Window& w, UINT check) {
  // Setting the state a button already has does nothing, so a listener that writes the same value
  // back cannot start a loop.
  if (w.check == check) return;
  w.check = check;
  if (g_onCheckChanged) g_onCheckChanged(w);
}

// Unchecks the other radio buttons of the group (from a WS_GROUP control to the next one).
void UncheckGroup(Window& button) {
  auto dlg = FindWnd(button.parent);
  if (!dlg) return;
  const std::vector<HWND>& c = dlg->children;
  size_t self = 0;
  while (self < c.size() && c[self] != button.handle) ++self;
  if (self == c.size()) return;
  // Walks back to the nearest control with WS_GROUP, starting at the button itself, or to the
  // first child if there is none. With children A (group), B, C, D (group), pressing C starts at A
  // and stops before D.
  size_t first = self;
  while (first > 0) {
    auto w = FindWnd(c[first]);
    if (w && (w->style & WS_GROUP)) break;
    --first;
  }
  for (size_t i = first; i < c.size(); ++i) {
    auto w = FindWnd(c[i]);
    if (!w) continue;
    // The first control normally carries WS_GROUP itself, so only a later one ends the group.
    if (i > first && (w->style & WS_GROUP)) break;
    if (i != self && IsRadio(*w)) SetCheck(*w, BST_UNCHECKED);
  }
}

// Looks through the dialog's direct children and returns the first with this id, or null. The
// other dialog item functions build on it.
std::shared_ptr<Window> DialogItem(HWND dlg, int id) {
  auto d = FindWnd(dlg);
  if (!d) return nullptr;
  for (HWND c : d->children) {
    auto w = FindWnd(c);
    if (w && w->id == id) return w;
  }
  return nullptr;
}

const char* AnswerName(int id) {
  switch (id) {
    case IDOK: return "IDOK";
    case IDCANCEL: return "IDCANCEL";
    case IDABORT: return "IDABORT";
    case IDRETRY: return "IDRETRY";
    case IDIGNORE: return "IDIGNORE";
    case IDYES: return "IDYES";
    case IDNO: return "IDNO";
    default: return "0";
  }
}

// Presses the default push button, or the one the test asked for.
void AnswerHeadless(HWND dlg) {
  auto d = FindWnd(dlg);
  if (!d) return;
  // Taking the answer also clears it, so it applies to this dialog alone.
  int id = TakeHeadlessAnswer();
  if (id == 0) {
    id = IDOK;
    for (HWND c : d->children) {
      auto w = FindWnd(c);
      if (w && w->className == "BUTTON" && ButtonType(*w) == BS_DEFPUSHBUTTON) {
        id = w->id;
        break;
      }
    }
  }
  // A real button is clicked through its own window procedure, so a disabled one stays inert.
  // Without such a button, the command goes straight to the dialog.
  if (auto item = DialogItem(dlg, id))
    SendMessageA(item->handle, BM_CLICK, 0, 0);
  else
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  // If that did not end the dialog, Cancel is sent once, so an unattended run moves on. The shared
  // pointer keeps the window object readable even if the handler destroyed the window.
  if (FindWnd(dlg) && !d->dialogEnded) SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

}  // namespace

void AppendHeadlessLog(const std::string& line) {
  fprintf(stderr, "win32: headless %s\n", line.c_str());
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_log += line + "\n";
}

int TakeHeadlessAnswer() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  int a = g_nextAnswer;
  g_nextAnswer = 0;
  return a;
}

LRESULT CALLBACK ButtonWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = FindWnd(hwnd);
  if (!w) return 0;
  switch (msg) {
    case BM_GETCHECK:
    case BM_GETSTATE: return (LRESULT)w->check;
    // Only the two low bits are kept, enough for unchecked, checked and indeterminate.
    case BM_SETCHECK: SetCheck(*w, (UINT)wParam & 3); return 0;
    case BM_CLICK: {
      if (!w->enabled) return 0;
      switch (ButtonType(*w)) {
        case BS_AUTOCHECKBOX: SetCheck(*w, w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); break;
        // Cycles unchecked, checked, indeterminate: 0, 1, 2 and back to 0.
        case BS_AUTO3STATE: SetCheck(*w, (w->check + 1) % 3); break;
        case BS_AUTORADIOBUTTON:
          SetCheck(*w, BST_CHECKED);
          UncheckGroup(*w);
          break;
        // Push buttons and the non-automatic styles keep their state; changing it is left to the
        // dialog procedure.
        default: break;
      }
      // The parent is told after the state has changed, so a handler that asks for the check state
      // gets the new one.
      SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(w->id, BN_CLICKED), (LPARAM)hwnd);
      return 0;
    }
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// Gives the dialog procedure first refusal. A nonzero result ends the handling, and for
// WM_INITDIALOG even zero is returned as it is; other messages go on to the defaults below.
LRESULT CALLBACK DialogWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = FindWnd(hwnd);
  if (!w) return 0;
  if (w->dlgProc) {
    INT_PTR handled = w->dlgProc(hwnd, msg, wParam, lParam);
    if (handled || msg == WM_INITDIALOG) return handled;
  }
  switch (msg) {
    // Closing a dialog from its system menu is its Cancel button.
    case WM_CLOSE: SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace trwin

using namespace trwin;

// A mode set by TrSetHeadless wins, then TR_HEADLESS=1, then SDL's dummy driver, then the absence
// of both an X11 and a Wayland display. Nothing is cached, so changes to the environment count at
// the next call.
BOOL TrIsHeadless(void) {
  int mode = g_headlessMode;
  if (mode >= 0) return mode ? TRUE : FALSE;
  const char* forced = getenv("TR_HEADLESS");
  if (forced && strcmp(forced, "1") == 0) return TRUE;
  const char* driver = getenv("SDL_VIDEODRIVER");
  if (driver && _stricmp(driver, "dummy") == 0) return TRUE;
  if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) return TRUE;
  return FALSE;
}

void TrSetHeadless(int mode) { g_headlessMode = mode < 0 ? -1 : (mode ? 1 : 0); }

// The pointer refers to the live log text, so read or copy it before anything more is logged or
// the log is cleared.
const char* TrHeadlessLog(void) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  return g_log.c_str();
}

void TrClearHeadlessLog(void) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_log.clear();
}

void TrSetHeadlessAnswer(int answer) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_nextAnswer = answer;
}

// ---- Message boxes ----

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  const char* text = lpText ? lpText : "";
  const char* caption = lpCaption ? lpCaption : "Error";
  // Rows are indexed by the MB_TYPEMASK value. Shorter rows are filled with zeros, which is how
  // the button count is found.
  static const int kSets[6][3] = {{IDOK}, {IDOK, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
                                  {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO}, {IDRETRY, IDCANCEL}};
  // Indexed by button id, from IDOK = 1 to IDNO = 7.
  static const char* const kNames[8] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
  UINT set = uType & MB_TYPEMASK;
  if (set > 5) set = 0;
  int count = 0;
  while (count < 3 && kSets[set][count]) ++count;
  // MB_DEFBUTTON2 is 0x100, which shifts down to index 1; with MB_YESNO that selects No. A default
  // beyond the last button falls back to the first.
  int def = (int)((uType & MB_DEFMASK) >> 8);
  if (def >= count) def = 0;
  int answer = kSets[set][def];

  if (!TrIsHeadless()) {
    SDL_MessageBoxButtonData buttons[3];
    for (int i = 0; i < count; ++i) {
      int id = kSets[set][i];
      Uint32 flags = i == def ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
      // Escape presses Cancel, or the only button there is.
      if (id == IDCANCEL || (count == 1)) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      buttons[i] = {flags, id, kNames[id]};
    }
    Uint32 flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    UINT icon = uType & MB_ICONMASK;
    flags |= icon == MB_ICONHAND ? SDL_MESSAGEBOX_ERROR : icon == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                                                                                    : SDL_MESSAGEBOX_INFORMATION;
    SDL_MessageBoxData data{flags, TrSdlWindowFromHwnd(hWnd), caption, text, count, buttons, nullptr};
    int pressed = 0;
    // If SDL cannot show the box, the failure is logged and the headless path below answers in its
    // place.
    if (SDL_ShowMessageBox(&data, &pressed) == 0) return pressed > 0 ? pressed : (set == 4 ? IDNO : IDCANCEL);
    Log("SDL_ShowMessageBox: %s", SDL_GetError());
  }
  // A prepared answer counts only if this box offers that button; otherwise the default button
  // stands. The request is used up either way.
  int asked = TakeHeadlessAnswer();
  for (int i = 0; i < count; ++i)
    if (kSets[set][i] == asked) answer = asked;
  AppendHeadlessLog(std::string("MessageBox ") + caption + ": " + text + " -> " + AnswerName(answer));
  return answer;
}

// NOTE: there is no system beep on SDL; the call does nothing.
BOOL WINAPI MessageBeep(UINT) { return TRUE; }

// ---- Dialogs ----

INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
  DialogData d;
  if (!lpTemplateName || !FindDialogTemplate(lpTemplateName, &d)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  if (!lpDialogFunc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // NOTE: the owner window is not disabled while the dialog runs: the dialog loop runs no
  // messages of other windows.
  (void)hWndParent;
  RECT r{d.x, d.y, d.x + d.cx, d.y + d.cy};
  // The window is created hidden and as a popup, whatever the template says.
  HWND dlg = CreateInternalWindow("#32770", DialogWndProc, (d.style & ~(DWORD)WS_VISIBLE) | WS_POPUP, nullptr, 0,
                                  d.caption.c_str(), r);
  // This reference keeps the dialog's state alive after its window is destroyed, so the result can
  // still be read at the end.
  auto w = FindWnd(dlg);
  w->isDialog = true;
  w->dlgProc = lpDialogFunc;
  w->dialogName = d.name;
  HWND firstTab = nullptr;
  for (const DialogItemData& it : d.items) {
    // The class name is matched without case but stored as "BUTTON", because the radio and
    // default-button checks compare it exactly.
    bool button = _stricmp(it.className.c_str(), "BUTTON") == 0;
    RECT ir{it.x, it.y, it.x + it.cx, it.y + it.cy};
    HWND c = CreateInternalWindow(button ? "BUTTON" : it.className.c_str(), button ? ButtonWndProc : DefWindowProcA,
                                  it.style | WS_CHILD | WS_VISIBLE, dlg, it.id, it.text.c_str(), ir);
    if (!firstTab && (it.style & WS_TABSTOP)) firstTab = c;
  }

  bool shown = false;
  // A false result means the dialog was not shown, and the headless path takes over.
  if (!TrIsHeadless()) shown = RunGtkDialog(dlg, d, firstTab, dwInitParam);
  if (!shown) {
    // The controls must exist by now, since the initialisation handler usually fills them. It may
    // also end or destroy the dialog, hence the checks before answering.
    if (FindWnd(dlg)) SendMessageA(dlg, WM_INITDIALOG, (WPARAM)firstTab, dwInitParam);
    if (FindWnd(dlg) && !w->dialogEnded) AnswerHeadless(dlg);
  }
  INT_PTR result = w->dialogEnded ? w->dialogResult : 0;
  if (!shown) {
    if (!w->dialogEnded) Log("dialog %s did not end; it returns 0", d.name.c_str());
    AppendHeadlessLog("Dialog " + d.name + " -> " + std::to_string((long long)result));
  }
  // The dialog procedure may have destroyed the window already.
  if (FindWnd(dlg)) DestroyWindowTree(dlg);
  return result;
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
  auto w = FindWnd(hDlg);
  if (!w || !w->isDialog) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only records the result. The window stays until DialogBoxParamA destroys it, so the dialog
  // procedure can go on using its controls after this call.
  w->dialogEnded = true;
  w->dialogResult = nResult;
  return TRUE;
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  auto w = DialogItem(hDlg, nIDDlgItem);
  return w ? w->handle : nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
  auto w = FindWnd(hWnd);
  // A window without WS_CHILD has no control id to report and gives 0.
  return w && (w->style & WS_CHILD) ? w->id : 0;
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  auto w = DialogItem(hDlg, nIDButton);
  if (!w) return FALSE;
  SendMessageA(w->handle, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

// Works on an inclusive range of ids and ignores WS_GROUP: with 10, 12 and 11, button 11 is
// checked while 10 and 12 are unchecked.
BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  auto d = FindWnd(hDlg);
  if (!d) return FALSE;
  for (HWND c : d->children) {
    auto w = FindWnd(c);
    if (w && w->id >= nIDFirstButton && w->id <= nIDLastButton)
      SendMessageA(c, BM_SETCHECK, w->id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  auto w = DialogItem(hDlg, nIDButton);
  // A missing button gives 0, the same value as unchecked.
  return w ? (UINT)SendMessageA(w->handle, BM_GETCHECK, 0, 0) : 0;
}

LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto w = DialogItem(hDlg, nIDDlgItem);
  return w ? SendMessageA(w->handle, Msg, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
  auto w = DialogItem(hDlg, nIDDlgItem);
  return w ? SetWindowTextA(w->handle, lpString) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
  auto w = DialogItem(hDlg, nIDDlgItem);
  if (!w) {
    // The buffer is emptied when the control is missing, so callers do not read old contents.
    if (lpString && cchMax > 0) lpString[0] = 0;
    return 0;
  }
  return (UINT)GetWindowTextA(w->handle, lpString, cchMax);
}

// Returns whether the window was disabled before the call, not whether the call succeeded.
BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  auto w = FindWnd(hWnd);
  if (!w) return FALSE;
  BOOL wasDisabled = w->enabled ? FALSE : TRUE;
  bool changed = w->enabled != (bEnable != FALSE);
  // The state is stored before WM_ENABLE is sent, so handlers see the new value.
  w->enabled = bEnable != FALSE;
  if (changed) {
    SendMessageA(hWnd, WM_ENABLE, bEnable, 0);
    if (g_onCheckChanged && (w->style & WS_CHILD)) g_onCheckChanged(*w);
  }
  return wasDisabled;
}
