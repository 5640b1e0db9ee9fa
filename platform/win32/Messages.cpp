// The message queue: posted messages (a thread-safe FIFO), input from SDL or the test hooks, the
// quit flag and synthesized WM_PAINT, in Windows' order; sending, dispatching, key translation,
// accelerator tables and the key state.
#include "win32/internal/WindowSystem.h"
#include "win32/internal/GtkDialog.h"
#include "win32/internal/ResourceStore.h"
#include "win32/internal/sdl_window.h"
#include "win32/win32_ext.h"

#include <SDL.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>

namespace trwin {

namespace {

// One queue entry. The text and origin travel with the message because an MSG has no room for
// them, and TranslateMessage needs both to decide which characters a key press makes.
struct QueuedMsg {
  MSG msg{};
  std::string text;  // characters SDL's text input attached to a key press
  // Tells TranslateMessage to take the key's characters from text, even when text is empty,
  // instead of from the US layout table.
  bool fromSdl = false;
};

// A message sent across threads. The sender and the queue share it, and the promise must be set
// exactly once, by TakeMessage or by PurgeQueues, because the sender blocks on it.
struct SentMsg {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::promise<LRESULT> result;
};

// NOTE: Windows keeps a queue per thread; the game pumps messages on one thread only, so there is
// one queue for the process. Windows still belong to the thread that made them (see SendMessageA).
std::mutex g_queueMutex;
// Signalled whenever something is posted, sent or queued as input, or when the quit flag is set.
// WaitMessage is the waiter.
std::condition_variable g_queueCv;
// Searched before g_input. TranslateMessage puts its characters here too, so they come out before
// any input still waiting.
std::deque<QueuedMsg> g_posted;
std::deque<QueuedMsg> g_input;
std::deque<std::shared_ptr<SentMsg>> g_sent;
// A flag and not a queue entry, so that WM_QUIT comes out only after the matching posted messages
// are gone.
bool g_quit = false;
int g_quitCode = 0;

// The key press last taken from the queue, for TranslateMessage.
QueuedMsg g_lastKey;
// False until a key press has been removed from the queue, and again after PurgeQueues, so
// g_lastKey must not be read without checking it.
bool g_haveLastKey = false;

// Guards both key tables below. It is separate from the queue mutex, and UpdateSyncState takes it
// only after TakeMessage has let the queue go.
std::mutex g_keyMutex;
// Whether each key is down as of the latest event received, even if the program has not yet taken
// the message for it.
bool g_async[256];
// Key state as of the last message removed from the queue: 0x80 means down, 0x01 is the toggle
// that flips on each new press.
BYTE g_sync[256];

bool IsKeyMessage(UINT m) { return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP; }

POINT CursorScreen() {
  POINT p{0, 0};
  GetCursorPos(&p);
  return p;
}

// Stamps the time and cursor position when the message is made, not when it is taken.
// TranslateMessage also compares the time to recognise a key press.
MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = timeGetTime();
  m.pt = CursorScreen();
  return m;
}

// Walks up the parent chain, at most 16 steps, so a chain that loops still ends. A window does not
// count as its own child, which is why Matches tests for equality first.
bool IsChildOf(HWND child, HWND parent) {
  for (int depth = 0; child && depth < 16; ++depth) {
    auto w = FindWnd(child);
    if (!w) return false;
    if (w->parent == parent) return true;
    child = w->parent;
  }
  return false;
}

// The filter of the peek functions. A window handle of -1 admits only messages that have no
// window, null admits every window, and any other handle admits that window and its descendants.
bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (hwnd == (HWND)(LONG_PTR)-1) {
    if (m.hwnd) return false;
  } else if (hwnd && m.hwnd != hwnd && !IsChildOf(m.hwnd, hwnd)) {
    return false;
  }
  // Both limits zero means no message filter; otherwise the range includes both ends.
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

// Runs only for messages that are removed, so GetKeyState describes the keyboard at the point the
// program has reached in its messages. Messages other than key and button transitions change
// nothing.
void UpdateSyncState(const MSG& m) {
  int vk = -1;
  bool down = false;
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: vk = (int)(m.wParam & 0xFF); down = true; break;
    case WM_KEYUP:
    case WM_SYSKEYUP: vk = (int)(m.wParam & 0xFF); break;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: vk = VK_LBUTTON; down = true; break;
    case WM_LBUTTONUP: vk = VK_LBUTTON; break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: vk = VK_RBUTTON; down = true; break;
    case WM_RBUTTONUP: vk = VK_RBUTTON; break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: vk = VK_MBUTTON; down = true; break;
    case WM_MBUTTONUP: vk = VK_MBUTTON; break;
    default: return;
  }
  std::lock_guard<std::mutex> lock(g_keyMutex);
  auto set = [&](int k) {
    // Must read the old down bit before the next line overwrites it, so auto-repeat does not flip
    // the toggle. Starting at 0x00, a press gives 0x81, a repeat keeps 0x81, the release gives
    // 0x01 and the next press 0x80.
    if (down && !(g_sync[k] & 0x80)) g_sync[k] ^= 0x01;  // toggle on each press
    g_sync[k] = (BYTE)((g_sync[k] & 0x01) | (down ? 0x80 : 0));
  };
  set(vk);
  // The sided key follows the generic modifier.
  bool extended = (m.lParam >> 24) & 1;
  // Neither Shift key carries the extended bit, so the scan code in bits 16 to 23 has to tell them
  // apart. Ctrl and Alt share one scan code per pair and are told apart by the extended bit
  // instead.
  if (vk == VK_SHIFT) set(((m.lParam >> 16) & 0xFF) == 0x36 ? VK_RSHIFT : VK_LSHIFT);
  if (vk == VK_CONTROL) set(extended ? VK_RCONTROL : VK_LCONTROL);
  if (vk == VK_MENU) set(extended ? VK_RMENU : VK_LMENU);
}

// Takes one message: sent messages are delivered first, then posted messages, the quit flag,
// input, and paint requests.
bool TakeMessage(MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove) {
  // Delivers every waiting cross-thread message before looking for one to return. The lock covers
  // only the pop, because the window procedure may post or peek itself and the mutex is not
  // recursive.
  for (;;) {
    std::shared_ptr<SentMsg> sent;
    {
      std::lock_guard<std::mutex> lock(g_queueMutex);
      if (g_sent.empty()) break;
      sent = g_sent.front();
      g_sent.pop_front();
    }
    auto w = FindWnd(sent->hwnd);
    WNDPROC proc = w ? w->proc : nullptr;
    // The result is set even when the window is gone or has no procedure, as 0; without it the
    // sending thread would wait forever.
    sent->result.set_value(proc ? proc(sent->hwnd, sent->message, sent->wParam, sent->lParam) : 0);
  }
  // Must run before the queue lock is taken, since translating SDL events queues input under that
  // same lock.
  TrPumpSdlEvents();
  QueuedMsg taken;
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    // Takes the oldest entry that passes the filter, so entries that do not match keep their place
    // and their order.
    for (auto it = g_posted.begin(); it != g_posted.end(); ++it) {
      if (!Matches(it->msg, hwnd, lo, hi)) continue;
      taken = *it;
      // The entry was copied first, and the loop ends right after because erasing invalidates the
      // iterator. A peek without removal leaves the entry to be found again.
      if (remove) g_posted.erase(it);
      found = true;
      break;
    }
    // NOTE: Windows hands out WM_QUIT whatever the filter; a filtered peek (discarding one kind of
    // message) would then swallow the quit and the program would never end. Only peeks whose
    // filter admits WM_QUIT get it here.
    if (!found && g_quit && (!hwnd || hwnd == (HWND)(LONG_PTR)-1) && ((lo == 0 && hi == 0) || (lo <= WM_QUIT && WM_QUIT <= hi))) {
      taken.msg = MakeMsg(nullptr, WM_QUIT, (WPARAM)g_quitCode, 0);
      // Removing WM_QUIT clears the flag, so each PostQuitMessage is answered once; a peek without
      // removal leaves it set.
      if (remove) g_quit = false;
      found = true;
    }
    if (!found) {
      for (auto it = g_input.begin(); it != g_input.end(); ++it) {
        if (!Matches(it->msg, hwnd, lo, hi)) continue;
        taken = *it;
        if (remove) g_input.erase(it);
        found = true;
        break;
      }
    }
  }
  // Painting has the lowest priority, so a burst of input is handled before the redraw it causes.
  // The message is made up from the window's invalid flag and keeps coming until the window is
  // validated, whether or not it is removed.
  if (!found && ((lo == 0 && hi == 0) || (lo <= WM_PAINT && WM_PAINT <= hi))) {
    for (auto& w : AllWindows()) {
      // Only visible top-level windows with something to redraw are asked to paint.
      if (!w->invalid || !w->visible || (w->style & WS_CHILD)) continue;
      MSG m = MakeMsg(w->handle, WM_PAINT, 0, 0);
      if (!Matches(m, hwnd, lo, hi)) continue;
      taken.msg = m;
      found = true;
      break;
    }
  }
  if (!found) return false;
  *out = taken.msg;
  // A mere peek must not change the key state, or a key seen twice would be counted twice.
  if (remove) {
    UpdateSyncState(taken.msg);
    if (taken.msg.message == WM_KEYDOWN || taken.msg.message == WM_SYSKEYDOWN) {
      // Keeps the whole entry, since the MSG handed to the caller loses the attached text that
      // TranslateMessage will want.
      g_lastKey = taken;
      g_haveLastKey = true;
    }
  }
  return true;
}

void PushInput(QueuedMsg q) {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  // Mouse moves coalesce: only the latest position waits in the queue.
  if (q.msg.message == WM_MOUSEMOVE && !g_input.empty() && g_input.back().msg.message == WM_MOUSEMOVE &&
      g_input.back().msg.hwnd == q.msg.hwnd) {
    // Only a move at the very end of the queue is replaced, so a move, a button press and a second
    // move stay three entries and the press keeps its place between them.
    g_input.back() = q;
  } else {
    g_input.push_back(std::move(q));
  }
  g_queueCv.notify_all();
}

}  // namespace

// The way in for both SDL and the test hooks. The window is not checked here, unlike in
// PostMessageA.
void PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool fromSdl) {
  QueuedMsg q;
  q.msg = MakeMsg(hwnd, message, wParam, lParam);
  q.fromSdl = fromSdl;
  PushInput(std::move(q));
}

// Empties every queue and forgets the quit request and the last key press.
void PurgeQueues() {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_posted.clear();
  g_input.clear();
  // Threads blocked in SendMessageA are released with a result of 0 before their entries are
  // dropped.
  for (auto& s : g_sent) s->result.set_value(0);
  g_sent.clear();
  g_quit = false;
  g_quitCode = 0;
  g_haveLastKey = false;
}

// Records a key or mouse button as down or up; codes outside 0 to 255 are ignored. Passing a sided
// modifier also updates the generic one.
void SetKeyAsync(int vk, bool down) {
  if (vk < 0 || vk > 255) return;
  std::lock_guard<std::mutex> lock(g_keyMutex);
  g_async[vk] = down;
  // The generic key is down while either side is. With both Shift keys held, releasing the left
  // one leaves VK_SHIFT down.
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) g_async[VK_SHIFT] = g_async[VK_LSHIFT] || g_async[VK_RSHIFT];
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) g_async[VK_CONTROL] = g_async[VK_LCONTROL] || g_async[VK_RCONTROL];
  if (vk == VK_LMENU || vk == VK_RMENU) g_async[VK_MENU] = g_async[VK_LMENU] || g_async[VK_RMENU];
}

bool KeyAsync(int vk) {
  if (vk < 0 || vk > 255) return false;
  std::lock_guard<std::mutex> lock(g_keyMutex);
  return g_async[vk];
}

// Releases every key but keeps the toggle bits, so Caps Lock does not change.
void ClearKeyState() {
  std::lock_guard<std::mutex> lock(g_keyMutex);
  for (int i = 0; i < 256; ++i) {
    g_async[i] = false;
    g_sync[i] &= 0x01;
  }
}

// The MK_ flags for a mouse message's wParam. Callers record the button first, so a left press
// includes MK_LBUTTON and the matching release does not.
WPARAM MouseKeyFlags() {
  std::lock_guard<std::mutex> lock(g_keyMutex);
  WPARAM f = 0;
  if (g_async[VK_LBUTTON]) f |= MK_LBUTTON;
  if (g_async[VK_RBUTTON]) f |= MK_RBUTTON;
  if (g_async[VK_MBUTTON]) f |= MK_MBUTTON;
  if (g_async[VK_SHIFT]) f |= MK_SHIFT;
  if (g_async[VK_CONTROL]) f |= MK_CONTROL;
  return f;
}

}  // namespace trwin

using namespace trwin;

// ---- Keys: virtual keys, scan codes and characters ----

namespace {

// Set-1 scan codes for the lParam key data.
BYTE ScanCodeOf(UINT vk) {
  // Indexed by the distance from 'A', so the entries must stay in alphabetical order. Scan codes
  // follow the rows of the keyboard, so letters cannot be computed as digits are.
  static const char kLetters[] = "\x1E\x30\x2E\x20\x12\x21\x22\x23\x17\x24\x25\x26\x32\x31\x18\x19\x10\x13\x1F\x14\x16\x2F\x11\x2D\x15\x2C";
  if (vk >= 'A' && vk <= 'Z') return (BYTE)kLetters[vk - 'A'];
  // The digits 1 to 9 are consecutive: '5' gives 0x02 + 4 = 0x06. Zero sits after 9 on the
  // keyboard, so it is handled separately.
  if (vk >= '1' && vk <= '9') return (BYTE)(0x02 + vk - '1');
  if (vk == '0') return 0x0B;
  if (vk >= VK_F1 && vk <= VK_F10) return (BYTE)(0x3B + vk - VK_F1);
  switch (vk) {
    case VK_ESCAPE: return 0x01;
    case VK_OEM_MINUS: return 0x0C;
    case VK_OEM_PLUS: return 0x0D;
    case VK_BACK: return 0x0E;
    case VK_TAB: return 0x0F;
    case VK_OEM_4: return 0x1A;
    case VK_OEM_6: return 0x1B;
    case VK_RETURN: return 0x1C;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: return 0x1D;
    case VK_OEM_1: return 0x27;
    case VK_OEM_7: return 0x28;
    case VK_OEM_3: return 0x29;
    case VK_SHIFT: case VK_LSHIFT: return 0x2A;
    case VK_OEM_5: return 0x2B;
    case VK_OEM_COMMA: return 0x33;
    case VK_OEM_PERIOD: return 0x34;
    case VK_OEM_2: return 0x35;
    case VK_RSHIFT: return 0x36;
    case VK_MULTIPLY: return 0x37;
    case VK_MENU: case VK_LMENU: case VK_RMENU: return 0x38;
    case VK_SPACE: return 0x39;
    case VK_CAPITAL: return 0x3A;
    case VK_NUMLOCK: return 0x45;
    case VK_SCROLL: return 0x46;
    // The navigation keys share their scan codes with the numeric keypad; only the extended bit in
    // lParam tells them apart.
    case VK_HOME: case VK_NUMPAD7: return 0x47;
    case VK_UP: case VK_NUMPAD8: return 0x48;
    case VK_PRIOR: case VK_NUMPAD9: return 0x49;
    case VK_SUBTRACT: return 0x4A;
    case VK_LEFT: case VK_NUMPAD4: return 0x4B;
    case VK_NUMPAD5: return 0x4C;
    case VK_RIGHT: case VK_NUMPAD6: return 0x4D;
    case VK_ADD: return 0x4E;
    case VK_END: case VK_NUMPAD1: return 0x4F;
    case VK_DOWN: case VK_NUMPAD2: return 0x50;
    case VK_NEXT: case VK_NUMPAD3: return 0x51;
    case VK_INSERT: case VK_NUMPAD0: return 0x52;
    case VK_DELETE: case VK_DECIMAL: return 0x53;
    case VK_F11: return 0x57;
    case VK_F12: return 0x58;
    // The same code as the main slash key, VK_OEM_2, again separated by the extended bit.
    case VK_DIVIDE: return 0x35;
    case VK_PAUSE: return 0x45;
    // Keys without an entry are still queued, with a scan code of 0.
    default: return 0;
  }
}

// Supplies the extended bit for injected keys, which carry only a virtual key. VK_RETURN is absent
// because only the keypad's Enter is extended; real keys get the bit from VkFromSdl.
bool IsExtendedVk(UINT vk) {
  switch (vk) {
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_DIVIDE: case VK_RCONTROL: case VK_RMENU:
    case VK_LWIN: case VK_RWIN: case VK_APPS: case VK_SNAPSHOT: case VK_NUMLOCK:
      return true;
    default: return false;
  }
}

// A key's virtual key from SDL: letters by the layout's key, digits and the rest by position.
UINT VkFromSdl(const SDL_Keysym& k, bool* extended, int* sideVk) {
  *extended = false;
  *sideVk = -1;
  SDL_Scancode sc = k.scancode;
  // The layout's letter wins, so on a French keyboard the key in the Q position gives 'A'. When
  // the layout has no Latin letter there, as with Cyrillic, the position decides below.
  if (k.sym >= 'a' && k.sym <= 'z') return (UINT)(k.sym - 'a' + 'A');
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return (UINT)('A' + (sc - SDL_SCANCODE_A));
  // SDL numbers 1 to 9 in order and puts 0 after them, hence the separate test for zero.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return (UINT)('1' + (sc - SDL_SCANCODE_1));
  if (sc == SDL_SCANCODE_0) return '0';
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return (UINT)(VK_F1 + (sc - SDL_SCANCODE_F1));
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return (UINT)(VK_NUMPAD1 + (sc - SDL_SCANCODE_KP_1));
  switch (sc) {
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    // The same virtual key as the main Enter, so the extended bit is the only difference a program
    // can see.
    case SDL_SCANCODE_KP_ENTER: *extended = true; return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0xE2;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN: *extended = true; return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_INSERT: *extended = true; return VK_INSERT;
    case SDL_SCANCODE_HOME: *extended = true; return VK_HOME;
    case SDL_SCANCODE_PAGEUP: *extended = true; return VK_PRIOR;
    case SDL_SCANCODE_DELETE: *extended = true; return VK_DELETE;
    case SDL_SCANCODE_END: *extended = true; return VK_END;
    case SDL_SCANCODE_PAGEDOWN: *extended = true; return VK_NEXT;
    case SDL_SCANCODE_RIGHT: *extended = true; return VK_RIGHT;
    case SDL_SCANCODE_LEFT: *extended = true; return VK_LEFT;
    case SDL_SCANCODE_DOWN: *extended = true; return VK_DOWN;
    case SDL_SCANCODE_UP: *extended = true; return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR: *extended = true; return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE: *extended = true; return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_APPLICATION: *extended = true; return VK_APPS;
    // Modifiers return the generic key, which goes into the message, and report the side
    // separately for the async table and the scan code.
    case SDL_SCANCODE_LCTRL: *sideVk = VK_LCONTROL; return VK_CONTROL;
    case SDL_SCANCODE_RCTRL: *sideVk = VK_RCONTROL; *extended = true; return VK_CONTROL;
    case SDL_SCANCODE_LSHIFT: *sideVk = VK_LSHIFT; return VK_SHIFT;
    case SDL_SCANCODE_RSHIFT: *sideVk = VK_RSHIFT; return VK_SHIFT;
    case SDL_SCANCODE_LALT: *sideVk = VK_LMENU; return VK_MENU;
    case SDL_SCANCODE_RALT: *sideVk = VK_RMENU; *extended = true; return VK_MENU;
    case SDL_SCANCODE_LGUI: *extended = true; return VK_LWIN;
    case SDL_SCANCODE_RGUI: *extended = true; return VK_RWIN;
    // Zero makes the caller drop the event.
    default: return 0;
  }
}

// Queues the message of one key transition, with Windows' key data in lParam.
void QueueKey(HWND hwnd, UINT vk, bool down, bool repeat, bool extended, BYTE scan, bool fromSdl) {
  // The caller has already recorded this transition. Pressing Alt therefore shows alt as true,
  // while releasing it shows false, and the test for VK_MENU below is what still makes the release
  // a WM_SYSKEYUP.
  bool alt = KeyAsync(VK_MENU), ctrl = KeyAsync(VK_CONTROL);
  // Alt (without Ctrl, which makes AltGr) and F10 make system keys.
  bool sys = (alt && !ctrl) || vk == VK_F10 || (vk == VK_MENU && !ctrl);
  // Repeat count 1 in the low word, the scan code in bits 16 to 23 and the extended flag in bit
  // 24. Pressing A, scan code 0x1E, gives 0x001E0001; releasing it adds bits 30 and 31, giving
  // 0xC01E0001.
  LPARAM lp = 1 | ((LPARAM)scan << 16) | (extended ? (1 << 24) : 0);
  if (alt) lp |= (LPARAM)1 << 29;
  // Bit 30 means the key was down before this message, which is true for every release and for
  // repeats.
  if (!down || repeat) lp |= (LPARAM)1 << 30;
  if (!down) lp |= (LPARAM)1u << 31;
  UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // The cast through DWORD keeps only the low 32 bits, so no sign bits spread into a wider LPARAM.
  PostInput(hwnd, msg, vk, (LPARAM)(DWORD)lp, fromSdl);
}

// The character of a key on a US keyboard, for key presses that did not come with text.
int UsCharOf(UINT vk, bool shift, bool caps) {
  // Shift and Caps Lock cancel each other out for letters. Adding 32 turns the upper-case code
  // into lower case.
  if (vk >= 'A' && vk <= 'Z') return (shift != caps) ? (int)vk : (int)(vk + 32);
  // The string is indexed by the digit, so Shift with 2 picks '@'.
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : (int)vk;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return (int)('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: return 0;
  }
}

// UTF-8 text as the ANSI characters a Windows program receives: Latin-1 code points map to their
// byte; others have no ANSI form here and are dropped.
std::string AnsiFromUtf8(const char* s) {
  // Decodes one sequence at a time: the bytes C3 A9 give 3 << 6 | 0x29 = 0xE9, which becomes the
  // single byte 0xE9.
  std::string out;
  const unsigned char* p = (const unsigned char*)s;
  while (*p) {
    uint32_t cp;
    int n;
    if (*p < 0x80) { cp = *p; n = 1; }
    else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; n = 2; }
    else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; n = 3; }
    else if ((*p & 0xF8) == 0xF0) { cp = *p & 0x07; n = 4; }
    else { ++p; continue; }
    int i = 1;
    // Stops at the first byte that is not a continuation, including the terminating zero, so a
    // sequence cut short does not read past the end.
    for (; i < n && (p[i] & 0xC0) == 0x80; ++i) cp = (cp << 6) | (p[i] & 0x3F);
    p += i;
    // An incomplete sequence yields nothing. Only the bytes used were skipped, so the byte that
    // broke it is decoded afresh.
    if (i != n) continue;
    // Control characters are left out; TranslateMessage makes those for Backspace, Tab, Enter and
    // Escape from the key itself.
    if (cp >= 0x20 && cp <= 0xFF && cp != 0x7F) out += (char)cp;
  }
  return out;
}

void QueueText(HWND hwnd, const std::string& ansi, bool fromSdl) {
  {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    // Text that follows its key press rides with it, so TranslateMessage makes the characters.
    if (fromSdl && !g_input.empty()) {
      // Only the newest entry is considered, and only if it is a key press for the same window
      // with no text yet. Anything else, such as a press that has already been taken, falls
      // through to WM_CHAR.
      QueuedMsg& last = g_input.back();
      if (last.fromSdl && (last.msg.message == WM_KEYDOWN || last.msg.message == WM_SYSKEYDOWN) &&
          last.msg.hwnd == hwnd && last.text.empty()) {
        last.text = ansi;
        return;
      }
    }
  }
  // Runs after the lock is released because PostInput takes it again. The unsigned char keeps
  // bytes above 0x7F from turning into negative values in wParam.
  for (unsigned char c : ansi) PostInput(hwnd, WM_CHAR, c, 1, fromSdl);
}

HWND KeyboardTarget() {
  HWND focus = GetFocus();
  return focus ? focus : ActiveWindow();
}

// Turns one SDL event into state changes, messages sent at once, or queued input. The procedures
// it calls may pump events again; that is possible because the event has already left SDL's queue.
void TranslateSdlEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      HWND h = TrHwndFromSdlWindowId(e.key.windowID);
      if (!h) h = KeyboardTarget();
      bool extended;
      int side;
      UINT vk = VkFromSdl(e.key.keysym, &extended, &side);
      if (!vk) return;
      bool down = e.type == SDL_KEYDOWN;
      // Must come before QueueKey, which reads Alt and Ctrl from this table. The state is recorded
      // even if no window can receive the key.
      SetKeyAsync(side >= 0 ? side : (int)vk, down);
      // The sided key supplies the scan code, so the right Shift carries 0x36, which
      // UpdateSyncState looks for.
      if (h) QueueKey(h, vk, down, e.key.repeat != 0, extended, ScanCodeOf(side >= 0 ? (UINT)side : vk), true);
      return;
    }
    case SDL_TEXTINPUT: {
      HWND h = TrHwndFromSdlWindowId(e.text.windowID);
      if (!h) h = KeyboardTarget();
      std::string ansi = AnsiFromUtf8(e.text.text);
      if (h && !ansi.empty()) QueueText(h, ansi, true);
      return;
    }
    case SDL_MOUSEMOTION: {
      // Skips the mouse events SDL makes up from touches.
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      HWND h = TrHwndFromSdlWindowId(e.motion.windowID);
      auto w = FindWnd(h);
      if (!w) return;
      int cx, cy;
      WindowToClient(*w, e.motion.x, e.motion.y, &cx, &cy);
      NoteMouse(h, cx, cy);
      // Sent at once, ahead of the queued move, so the window can choose its cursor. The low word
      // is the hit-test code, 1 for the client area, and the high word the message that caused it.
      SendMessageA(h, WM_SETCURSOR, (WPARAM)h, MAKELPARAM(1, WM_MOUSEMOVE));
      PostInput(h, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(cx, cy), true);
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      HWND h = TrHwndFromSdlWindowId(e.button.windowID);
      auto w = FindWnd(h);
      if (!w) return;
      int vk = e.button.button == SDL_BUTTON_LEFT ? VK_LBUTTON : e.button.button == SDL_BUTTON_RIGHT ? VK_RBUTTON
               : e.button.button == SDL_BUTTON_MIDDLE ? VK_MBUTTON : 0;
      if (!vk) return;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      // Must precede the call to MouseKeyFlags, which reports the buttons as they are after this
      // event.
      SetKeyAsync(vk, down);
      int cx, cy;
      WindowToClient(*w, e.button.x, e.button.y, &cx, &cy);
      NoteMouse(h, cx, cy);
      UINT base = vk == VK_LBUTTON ? WM_LBUTTONDOWN : vk == VK_RBUTTON ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
      // Relies on Windows numbering each button's down, up and double-click messages
      // consecutively: 0x201, 0x202 and 0x203 for the left button.
      UINT msg = down ? base : base + 1;
      // SDL counts clicks upwards, so even counts become double clicks: four fast clicks give
      // down, double, down, double. Windows whose class lacks CS_DBLCLKS get plain presses.
      if (down && e.button.clicks >= 2 && (e.button.clicks % 2) == 0 && (w->classStyle & CS_DBLCLKS)) msg = base + 2;
      PostInput(h, msg, MouseKeyFlags(), MAKELPARAM(cx, cy), true);
      return;
    }
    case SDL_MOUSEWHEEL: {
      HWND h = TrHwndFromSdlWindowId(e.wheel.windowID);
      if (!FindWnd(h)) return;
      // One notch is 120 units. Scrolling one notch down gives -120, stored in the high word as
      // 0xFF88; a flipped wheel reverses the sign.
      int delta = e.wheel.y * 120 * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1);
      POINT p;
      GetCursorPos(&p);
      // Wheel messages carry screen coordinates, unlike the other mouse messages, which use client
      // coordinates.
      PostInput(h, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeyFlags(), (WORD)(SHORT)delta), MAKELPARAM(p.x, p.y), true);
      return;
    }
    case SDL_WINDOWEVENT: {
      HWND h = TrHwndFromSdlWindowId(e.window.windowID);
      auto w = FindWnd(h);
      if (!w) return;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED: InvalidateRect(h, nullptr, FALSE); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: ActivateWindow(h); SetFocus(h); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // If another window has become active in the meantime, losing the focus here does not
          // deactivate the program.
          if (ActiveWindow() == h) DeactivateApp();
          break;
        case SDL_WINDOWEVENT_CLOSE: PostInput(h, WM_CLOSE, 0, 0, true); break;
        case SDL_WINDOWEVENT_MOVED:
          if (!w->fullscreen) {
            RECT in;
            FrameInsets(w->style, w->exStyle, w->menu != nullptr, &in);
            // The size is saved before left and top change, since the right and bottom edges are
            // rebuilt from it.
            LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
            // SDL reports where the client area is, while rect includes the frame. A client area
            // at x = 100 with a left inset of 3 puts the window's left edge at 97.
            w->rect.left = e.window.data1 - in.left;
            w->rect.top = e.window.data2 - in.top;
            w->rect.right = w->rect.left + width;
            w->rect.bottom = w->rect.top + height;
            SendMessageA(h, WM_MOVE, 0, MAKELPARAM(e.window.data1, e.window.data2));
          }
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          if (!w->fullscreen && (w->style & WS_THICKFRAME)) {
            RECT in;
            FrameInsets(w->style, w->exStyle, w->menu != nullptr, &in);
            // The outer width is the client width plus both side insets: 640 with insets of 3
            // gives 646.
            w->rect.right = w->rect.left + e.window.data1 + in.left + in.right;
            w->rect.bottom = w->rect.top + e.window.data2 + in.top + in.bottom;
            SendMessageA(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(e.window.data1, e.window.data2));
          }
          InvalidateRect(h, nullptr, TRUE);
          break;
        case SDL_WINDOWEVENT_MINIMIZED: SendMessageA(h, WM_SIZE, SIZE_MINIMIZED, 0); break;
        case SDL_WINDOWEVENT_RESTORED: {
          RECT c;
          ClientRectOf(*w, &c);
          // After a minimise the program needs its real client size again, so it is read from the
          // window and not from the event.
          SendMessageA(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
          InvalidateRect(h, nullptr, TRUE);
          break;
        }
        case SDL_WINDOWEVENT_MAXIMIZED:
          // A fixed-size window has no maximised state: the request goes to the program instead.
          if (!(w->style & WS_THICKFRAME)) SDL_RestoreWindow(w->sdl);
          PostInput(h, WM_SYSCOMMAND, SC_MAXIMIZE, 0, true);
          break;
        default: break;
      }
      return;
    }
    // A request to quit becomes WM_CLOSE for the active window, or else for the first one with an
    // SDL window, so the program decides whether to end.
    case SDL_QUIT: {
      HWND h = ActiveWindow();
      if (!h) {
        for (auto& w : AllWindows())
          if (w->sdl) {
            h = w->handle;
            break;
          }
      }
      if (h) PostInput(h, WM_CLOSE, 0, 0, true);
      return;
    }
    default: return;
  }
}

}  // namespace

void TrPumpSdlEvents(void) {
  // SDL events may be pumped only on the thread that set up the video; on other threads this does
  // nothing.
  if (!OnVideoThread()) return;
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) TranslateSdlEvent(e);
}

// ---- Posting, sending, peeking ----

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // A null window is allowed and makes a message without a target, which DispatchMessageA ignores.
  if (hWnd && !FindWnd(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  QueuedMsg q;
  q.msg = MakeMsg(hWnd, Msg, wParam, lParam);
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_posted.push_back(std::move(q));
  g_queueCv.notify_all();
  return TRUE;
}

void WINAPI PostQuitMessage(int nExitCode) {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_quit = true;
  g_quitCode = nExitCode;
  g_queueCv.notify_all();
}

// On the window's own thread this is a direct call that bypasses the queue. Otherwise it hands the
// message over and blocks.
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto w = FindWnd(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->ownerThread != GetCurrentThreadId()) {
    // Another thread's window: its thread runs the procedure when it next looks at its queue,
    // and this thread waits for the result, as on Windows.
    auto s = std::make_shared<SentMsg>();
    s->hwnd = hWnd;
    s->message = Msg;
    s->wParam = wParam;
    s->lParam = lParam;
    auto result = s->result.get_future();
    {
      std::lock_guard<std::mutex> lock(g_queueMutex);
      g_sent.push_back(s);
      // The lock must be released before waiting below, because the receiving thread needs it to
      // pick the message up.
      g_queueCv.notify_all();
    }
    // Returns once TakeMessage or PurgeQueues sets the result; this thread handles no messages of
    // its own while it waits.
    return result.get();
  }
  WNDPROC proc = w->proc;
  return proc ? proc(hWnd, Msg, wParam, lParam) : DefWindowProcA(hWnd, Msg, wParam, lParam);
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) return FALSE;
  return TakeMessage(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// May return with nothing to read, so callers must check again. Neither wait notices the other's
// source: posts do not wake SDL and SDL events do not signal the condition variable, hence the
// short limits of 10 ms.
BOOL WINAPI WaitMessage(void) {
  // With a null event SDL leaves the event in its queue, where TrPumpSdlEvents will find it.
  if (OnVideoThread() && SDL_WaitEventTimeout(nullptr, 10)) return TRUE;
  std::unique_lock<std::mutex> lock(g_queueMutex);
  g_queueCv.wait_for(lock, std::chrono::milliseconds(10));
  return TRUE;
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg) return -1;
  while (!TakeMessage(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) WaitMessage();
  // FALSE for WM_QUIT is what ends the usual message loop; the message itself is still filled in,
  // with the exit code in wParam.
  return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
  if (!lpMsg || !lpMsg->hwnd) return 0;
  // Held across the call so that its flags can still be read if the procedure destroys the window.
  auto w = FindWnd(lpMsg->hwnd);
  if (!w) return 0;
  LRESULT r = SendMessageA(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
  // A window procedure that ignores WM_PAINT would be asked again and again.
  if (lpMsg->message == WM_PAINT && w->invalid && !w->destroyed) ValidateRect(lpMsg->hwnd, nullptr);
  return r;
}

// Posts the characters of a key press as separate messages and leaves the key message alone. A
// release returns TRUE but makes no character.
BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  if (!lpMsg || !IsKeyMessage(lpMsg->message)) return FALSE;
  if (lpMsg->message == WM_KEYUP || lpMsg->message == WM_SYSKEYUP) return TRUE;
  UINT vk = (UINT)(lpMsg->wParam & 0xFF);
  UINT charMsg = lpMsg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  // Uses the state as of the messages taken so far, so a Shift released since then still counts
  // for this key.
  bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
  // The text SDL attached to this very key press, if it is the one last taken from the queue.
  const QueuedMsg* origin = nullptr;
  // Every field has to agree, so a message the program built or changed itself does not pick up
  // another key's text.
  if (g_haveLastKey && g_lastKey.msg.hwnd == lpMsg->hwnd && g_lastKey.msg.message == lpMsg->message &&
      g_lastKey.msg.wParam == lpMsg->wParam && g_lastKey.msg.lParam == lpMsg->lParam && g_lastKey.msg.time == lpMsg->time)
    origin = &g_lastKey;

  std::string chars;
  switch (vk) {
    case VK_BACK: chars = "\x08"; break;
    case VK_TAB: chars = "\x09"; break;
    // Enter gives a carriage return, Ctrl+Enter a line feed.
    case VK_RETURN: chars.assign(1, ctrl ? '\x0A' : '\x0D'); break;
    case VK_ESCAPE: chars = "\x1B"; break;
    default:
      // Ctrl with a letter makes a control character: C gives 3. Ctrl together with Alt is AltGr
      // and goes on to the ordinary text.
      if (ctrl && !alt && vk >= 'A' && vk <= 'Z') {
        chars = std::string(1, (char)(vk - 'A' + 1));
      } else if (origin && origin->fromSdl) {
        // Empty text is taken as it is, so a key for which SDL gave no text makes no character
        // instead of a guess from the US layout.
        chars = origin->text;
      } else if (!(ctrl && !alt)) {
        int c = UsCharOf(vk, shift, caps);
        if (c) chars = std::string(1, (char)c);
      }
      break;
  }
  // Unsigned, so that 0xE9 reaches wParam as 0xE9 and not sign-extended.
  for (unsigned char c : chars) {
    QueuedMsg q;
    q.msg = MakeMsg(lpMsg->hwnd, charMsg, c, lpMsg->lParam);
    std::lock_guard<std::mutex> lock(g_queueMutex);
    // Posted messages are taken before input, so the character arrives before the next key already
    // waiting.
    g_posted.push_back(std::move(q));
  }
  return TRUE;
}

// ---- Accelerators ----

namespace {
struct AccelTable {
  std::vector<ACCEL> entries;
};
// The table is made on the first call, so it does not depend on the order in which globals are set
// up.
HandleTable<AccelTable>& Accels() {
  static HandleTable<AccelTable> table(0x30);
  return table;
}
}  // namespace

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE, LPCSTR lpTableName) {
  std::vector<ACCEL> entries;
  if (!lpTableName || !FindAccelerators(lpTableName, &entries)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  auto t = std::make_shared<AccelTable>();
  t->entries = std::move(entries);
  return (HACCEL)Accels().Add(t);
}

HACCEL WINAPI CreateAcceleratorTableA(LPACCEL paccel, int cAccel) {
  if (!paccel || cAccel <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto t = std::make_shared<AccelTable>();
  // The entries are copied, so the caller may free its array afterwards.
  t->entries.assign(paccel, paccel + cAccel);
  return (HACCEL)Accels().Add(t);
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel) { return Accels().Remove((uintptr_t)hAccel) ? TRUE : FALSE; }

// Returns 1 when the message has been used up, in which case the caller should neither translate
// nor dispatch it. The first matching entry wins.
int WINAPI TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg) {
  if (!lpMsg || !FindWnd(hWnd)) return 0;
  auto table = Accels().Get((uintptr_t)hAccTable);
  if (!table) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  UINT m = lpMsg->message;
  bool keyMsg = m == WM_KEYDOWN || m == WM_SYSKEYDOWN, charMsg = m == WM_CHAR || m == WM_SYSCHAR;
  if (!keyMsg && !charMsg) return 0;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  // Bit 29 of the message says Alt was held when the key was queued, which counts even if the key
  // state does not show it.
  bool alt = GetKeyState(VK_MENU) < 0 || (m == WM_SYSKEYDOWN && (lpMsg->lParam & (1 << 29)));
  for (const ACCEL& a : table->entries) {
    bool match;
    if (a.fVirt & FVIRTKEY) {
      // The modifiers must match exactly, so an entry for Ctrl+S does not answer to Ctrl+Shift+S.
      match = keyMsg && a.key == (WORD)lpMsg->wParam && ((a.fVirt & FSHIFT) != 0) == shift &&
              ((a.fVirt & FCONTROL) != 0) == ctrl && ((a.fVirt & FALT) != 0) == alt;
    } else {
      // Character entries: Alt must agree; the character itself already carries Shift and Ctrl.
      match = charMsg && a.key == (WORD)lpMsg->wParam && ((a.fVirt & FALT) != 0) == (m == WM_SYSCHAR);
    }
    if (!match) continue;
    auto w = FindWnd(hWnd);
    HMENU menu = w ? w->menu : nullptr;
    UINT state = 0;
    if (menu && MenuItemStateById(menu, a.cmd, &state)) {
      // Gives the program the chance to enable or grey its items first, so the state is read again
      // afterwards. Commands that are not in the menu skip this check and are sent directly.
      SendMessageA(hWnd, WM_INITMENU, (WPARAM)menu, 0);
      // A disabled menu command still eats its key, but sends nothing.
      if (!MenuItemStateById(menu, a.cmd, &state) || (state & (MF_GRAYED | MF_DISABLED))) return 1;
    }
    // The 1 in the high word marks the command as coming from an accelerator and not from a menu.
    SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

// ---- Key state ----

SHORT WINAPI GetAsyncKeyState(int vKey) {
  if (vKey < 0 || vKey > 255) return 0;
  // Events still waiting in SDL are taken in first, so the answer is current even if the program
  // has not looked at its queue.
  TrPumpSdlEvents();
  bool down = KeyAsync(vKey);
  // NOTE: SDL reads the keyboard only for a focused window of ours, so before the first window
  // (WinMain's look at Shift) we ask the display server through GTK instead.
  if (!down && (vKey == VK_SHIFT || vKey == VK_LSHIFT || vKey == VK_RSHIFT) && AllWindows().empty() &&
      !TrIsHeadless())
    down = GtkShiftHeld();
  if (!down && OnVideoThread()) {
    // A second source for modifiers that our table does not show as down, such as one that SDL
    // knows of without our having seen its event.
    SDL_Keymod mod = SDL_GetModState();
    if ((vKey == VK_SHIFT && (mod & KMOD_SHIFT)) || (vKey == VK_LSHIFT && (mod & KMOD_LSHIFT)) ||
        (vKey == VK_RSHIFT && (mod & KMOD_RSHIFT)) || (vKey == VK_CONTROL && (mod & KMOD_CTRL)) ||
        (vKey == VK_MENU && (mod & KMOD_ALT)))
      down = true;
  }
  // Only the down bit is reported; the low bit, a press since the last call, stays zero.
  return down ? (SHORT)0x8000 : 0;
}

SHORT WINAPI GetKeyState(int nVirtKey) {
  if (nVirtKey < 0 || nVirtKey > 255) return 0;
  std::lock_guard<std::mutex> lock(g_keyMutex);
  BYTE s = g_sync[nVirtKey];
  // Down sets the sign, so callers can test for a value below zero. A stored 0x81 becomes 0xFF81,
  // down and toggled on.
  return (SHORT)((s & 0x80 ? 0xFF80 : 0) | (s & 0x01));
}

// ---- Test hooks ----

void TrInjectKey(HWND hwnd, UINT vk, BOOL down) {
  vk &= 0xFF;
  // Read before the state changes, so a second press without a release is marked as a repeat.
  bool wasDown = KeyAsync((int)vk);
  SetKeyAsync((int)vk, down != FALSE);
  // A generic modifier stands for its left key, so the sided state agrees with what
  // UpdateSyncState later derives.
  if (vk == VK_SHIFT) SetKeyAsync(VK_LSHIFT, down != FALSE);
  if (vk == VK_CONTROL) SetKeyAsync(VK_LCONTROL, down != FALSE);
  if (vk == VK_MENU) SetKeyAsync(VK_LMENU, down != FALSE);
  // Marked as not from SDL, so TranslateMessage takes its character from the US layout.
  QueueKey(hwnd, vk, down != FALSE, down && wasDown, IsExtendedVk(vk), ScanCodeOf(vk), false);
}

void TrInjectText(HWND hwnd, const char* text) {
  if (!text) return;
  // Each byte becomes one WM_CHAR without UTF-8 decoding or a key press, so the text must already
  // be in the ANSI form.
  for (const unsigned char* p = (const unsigned char*)text; *p; ++p) PostInput(hwnd, WM_CHAR, *p, 1, false);
}

void TrInjectMouse(HWND hwnd, UINT message, int x, int y) {
  // The button state is updated before the flags are read below, as for real mouse events; a move
  // or a wheel message leaves it alone.
  switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: SetKeyAsync(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: SetKeyAsync(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: SetKeyAsync(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: SetKeyAsync(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: SetKeyAsync(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: SetKeyAsync(VK_MBUTTON, false); break;
    default: break;
  }
  NoteMouse(hwnd, x, y);
  PostInput(hwnd, message, MouseKeyFlags(), MAKELPARAM(x, y), false);
}

// Queues the message as given and leaves the async table alone. GetKeyState still follows a key or
// button message once it is taken.
void TrInjectInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) { PostInput(hwnd, message, wParam, lParam, false); }

void TrResetWindowSystem(void) {
  // On the video thread, waiting SDL events are turned into messages now, so PurgeQueues can
  // discard them and they do not leak into the next run.
  TrPumpSdlEvents();
  ResetWindowTables();
  DestroyAllMenus();
  Accels().Clear();
  PurgeQueues();
  std::lock_guard<std::mutex> lock(g_keyMutex);
  for (int i = 0; i < 256; ++i) {
    g_async[i] = false;
    // Clears the toggles as well, unlike ClearKeyState, so Caps Lock starts off.
    g_sync[i] = 0;
  }
}
