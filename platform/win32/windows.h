// Stand-in for the Windows API (USER32, KERNEL32, GDI32, WINMM) as the engine and the game call it.
// Covers: the base types and macros, windows and window procedures, the message queue, accelerators
// and menus, message boxes, dialogs, cursor and key state, system metrics, timers, threads and
// critical sections, the module path, profile (INI) files, embedded resources and the C runtime's
// rand/srand. Built on SDL2 (windows, input, message boxes), GTK 3 (dialog templates) and POSIX.
// Partial: only what the game calls is declared; everything declared is defined.
// Differences, each with a NOTE at its definition: one message queue for the process (windows
// belong to the thread that made them; other threads post, and their sends wait for that
// thread); menus are data (no menu bar); a filtered PeekMessageA never takes WM_QUIT; there is
// no TerminateThread and no wsprintfA; DrawTextA draws nothing; the registry is a file.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Base types (ILP32 Windows sizes where the game's data depends on them) ----
typedef int BOOL;
// Unsigned on purpose: bytes 128 to 255 stay positive when widened to int, where a plain char
// would turn 0xFF into -1 on common compilers.
typedef unsigned char BYTE;
typedef unsigned short WORD;
// Fixed at 32 bits, as is LONG below. On 64-bit Linux unsigned long is 8 bytes, so using it here
// would change the size of every structure that holds one and shift the fields after it.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t UINT;
typedef int INT;
typedef short SHORT;
typedef unsigned short USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef float FLOAT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
// A typedef, not the keyword some Windows compilers have, so "unsigned __int64" does not compile;
// ULONGLONG is the unsigned partner.
typedef int64_t __int64;
typedef uint64_t DWORDLONG;
typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef BYTE* PBYTE;
typedef WORD* LPWORD;
typedef DWORD* LPDWORD;
typedef DWORD* PDWORD;
typedef LONG* LPLONG;
typedef BOOL* LPBOOL;
typedef INT* LPINT;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
typedef char TCHAR;
// On Linux wchar_t is 4 bytes, not the 2 of Windows, so UTF-16 data cannot be read by pointing an
// LPWSTR at it.
typedef wchar_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
// Pointer-sized, like LPARAM and LRESULT, so a pointer can travel in a message. Storing one in a
// UINT or DWORD on the way cuts off its upper half on a 64-bit build.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
// Signed, because the top bit marks failure: SUCCEEDED and FAILED are nothing more than tests of
// the sign.
typedef LONG HRESULT;
typedef WORD ATOM;
// Laid out as 0x00BBGGRR, red in the lowest byte, which is the reverse of the 0xAARRGGBB that icon
// pixels use in win32_ext.h.
typedef DWORD COLORREF;

#ifndef TRUE
// A BOOL result may be any non-zero value, so test it against FALSE or by itself; comparing it
// with TRUE would reject a result of 2.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
// Counts the terminating null, which leaves 259 characters for the path itself.
#define MAX_PATH 260
#endif

#define CALLBACK
#define WINAPI
#define APIENTRY
#define CONST const

// ---- Handles: distinct opaque pointer types so they cannot be mixed up ----
#define TR_DECLARE_HANDLE(name) struct name##__ { int unused; }; typedef struct name##__* name
// Expands to a struct HWND__ with one dummy member and a typedef for a pointer to it. The struct
// is there to give the pointer a type of its own; a handle is a token to pass back, not an address
// to read through.
TR_DECLARE_HANDLE(HWND);
TR_DECLARE_HANDLE(HINSTANCE);
TR_DECLARE_HANDLE(HICON);
TR_DECLARE_HANDLE(HMENU);
TR_DECLARE_HANDLE(HACCEL);
TR_DECLARE_HANDLE(HDC);
TR_DECLARE_HANDLE(HBRUSH);
TR_DECLARE_HANDLE(HFONT);
TR_DECLARE_HANDLE(HBITMAP);
TR_DECLARE_HANDLE(HPALETTE);
TR_DECLARE_HANDLE(HPEN);
TR_DECLARE_HANDLE(HRGN);
TR_DECLARE_HANDLE(HRSRC);
TR_DECLARE_HANDLE(HKEY);
TR_DECLARE_HANDLE(HMONITOR);
#undef TR_DECLARE_HANDLE
// The same type as HICON, so the compiler will not notice a cursor passed where an icon is wanted.
// HMODULE and HINSTANCE are interchangeable in the same way.
typedef HICON HCURSOR;
typedef HINSTANCE HMODULE;
// A plain void pointer: the typed handles convert to it silently, but C++ asks for a cast on the
// way back. The same goes for HGDIOBJ, so the result of GetStockObject needs a cast to become an
// HBRUSH.
typedef void* HANDLE;
typedef void* HGLOBAL;
typedef void* HGDIOBJ;
typedef HANDLE* LPHANDLE;
// What CreateFileA returns on failure, whereas CreateThread and CreateEventA fail with null, so
// the two tests cannot be swapped. Going through LONG_PTR sets all bits of the pointer, whatever
// its width.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

// ---- Geometry ----
typedef struct tagRECT { LONG left, top, right, bottom; } RECT, *PRECT, *LPRECT;
// The right and bottom edges lie just outside a RECT, so its width is right - left: {10, 20, 110,
// 70} is 100 by 50 and does not contain the point (110, 70).
typedef const RECT* LPCRECT;
typedef struct tagPOINT { LONG x, y; } POINT, *PPOINT, *LPPOINT;
typedef struct tagSIZE { LONG cx, cy; } SIZE, *PSIZE, *LPSIZE;

// One 64-bit count of 100-nanosecond steps since 1601, split in halves. Combine them by shifting
// rather than by casting the pointer, since the structure is only aligned for 32 bits.
typedef struct _FILETIME { DWORD dwLowDateTime, dwHighDateTime; } FILETIME, *PFILETIME, *LPFILETIME;
typedef struct _SYSTEMTIME {
  // Months run from 1 to 12 and the day of the week from 0 for Sunday, unlike struct tm, whose
  // months start at 0.
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

typedef union _LARGE_INTEGER {
  // Overlays QuadPart with the low half first, which is right on a little-endian machine: a
  // QuadPart of 0x100000002 reads as LowPart 2 and HighPart 1. HighPart is signed because it
  // carries the sign of the whole.
  struct { DWORD LowPart; LONG HighPart; } u;
  LONGLONG QuadPart;
} LARGE_INTEGER;

// The members add up to 4 + 2 + 2 + 8 = 16 bytes with no padding, so a GUID can be compared with
// memcmp or stored as one block.
typedef struct _GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID, *LPGUID;
typedef const GUID& REFGUID;
typedef GUID IID;
typedef const IID& REFIID;

// ---- Word and byte macros ----
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
// Yields an unsigned word and drops whatever lies above bit 31. Where the value can be negative,
// such as a mouse coordinate, cast it to short first: the word 0xFFFB is 65531 as it stands and -5
// as a short.
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
#define MAKEWORD(a, b) ((WORD)(((BYTE)(((DWORD_PTR)(a)) & 0xff)) | ((WORD)((BYTE)(((DWORD_PTR)(b)) & 0xff))) << 8))
// Both halves are masked before they are joined, so a negative low part cannot spill into the high
// one: MAKELONG(-1, 2) is 0x0002FFFF.
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
// The step through DWORD stops sign extension on a 64-bit build. MAKELONG(0, 0x8000) is a negative
// LONG; widened directly it would fill the upper 32 bits with ones, while this way it stays
// 0x80000000.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// Each part is cut to a byte, so values wrap instead of saturating: 256 becomes 0. RGB(1, 2, 3) is
// 0x030201.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
// The cast to WORD drops blue before the shift, which leaves green in the low byte.
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))
// Puts a 16-bit number where a string pointer is expected. The result must not be read as text, so
// code that takes such a name has to ask IS_INTRESOURCE first.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
// Also true for a null pointer, so where null has a meaning of its own, test for it beforehand.
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

// ---- COM-style results ----
#define S_OK ((HRESULT)0L)
// A success code despite its name: SUCCEEDED(S_FALSE) is true, and a caller who must tell it apart
// has to compare with S_OK.
#define S_FALSE ((HRESULT)1L)
// The constant does not fit a positive 32-bit integer; the cast makes it -2147467259, and that
// negative sign is what FAILED looks at.
#define E_FAIL ((HRESULT)0x80004005L)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// Severity goes to bit 31, facility to bit 16 and up, code to the bottom: MAKE_HRESULT(1, 7, 0x57)
// gives 0x80070057, which is E_INVALIDARG. Nothing is masked, so a code above 0xFFFF would run
// into the facility.
#define MAKE_HRESULT(sev, fac, code) \
  ((HRESULT)(((unsigned long)(sev) << 31) | ((unsigned long)(fac) << 16) | ((unsigned long)(code))))

// ---- Everything else (functions, messages, constants) is declared below this line by the
//      window-system stand-in. ----

// NOTE: only the "A" (ANSI) names are declared, with no unsuffixed aliases such as SendMessage or
// DrawText: those macros would rename the engine's own methods of the same names.

#define CW_USEDEFAULT ((int)0x80000000)
#define WINVER 0x0400

typedef UINT MMRESULT;
typedef DWORD REGSAM;
// Registry functions return their error code directly instead of leaving it in GetLastError, and
// zero is success, so a bare "if (RegOpenKeyExA(...))" is entered on failure.
typedef LONG LSTATUS;
typedef HKEY* PHKEY;
typedef HICON* LPHICON;

// CALLBACK is empty here, so this is an ordinary function pointer. A non-static method does not
// fit, as there is no place for its object; window procedures usually find that through
// GWLP_USERDATA.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Unlike a window procedure, a dialog procedure answers whether it handled the message, not what
// the message's result is.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID);
typedef LPTHREAD_START_ROUTINE PTHREAD_START_ROUTINE;

// ---- Window messages ----
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
// Comes while the child windows still exist. WM_NCDESTROY follows as the last message, so that is
// the place to free what GWLP_USERDATA points to.
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
// The new client width is in the low word of lParam and the height in the high word; wParam holds
// one of the SIZE_ values, and a minimised window may report 0 by 0.
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
// Means that part of the window is invalid. The handler has to validate it, normally with
// BeginPaint and EndPaint, or the message is produced again and again.
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
// Ends the message loop and belongs to no window, so it does not reach a window procedure through
// DispatchMessageA. Its wParam is the exit code.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
// Shares its value with WM_KEYDOWN: the FIRST and LAST names exist to be the bounds of a
// PeekMessageA or GetMessageA filter, here 0x0100 to 0x0108.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
// One byte of text in wParam, as TrInjectText sends it, so a UTF-8 character outside ASCII takes
// several messages: an e with an acute accent comes as 0xC3 and then 0xA9.
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
// Takes the place of WM_KEYDOWN while Alt is held and for F10, so a handler that watches
// WM_KEYDOWN alone misses those keys.
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
// The low word of wParam is the command or control id. The high word is 0 from a menu, 1 from an
// accelerator and the notification code from a control; lParam is the control's handle, or 0 for
// the first two.
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_ENTERIDLE 0x0121
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
// Replaces the second button-down rather than adding to it: down, up, double click, up. A window
// gets it if its class has CS_DBLCLKS; otherwise two plain downs arrive.
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
// The high word of wParam is the signed distance, 120 for a notch, and lParam holds screen
// coordinates where the other mouse messages here use client ones.
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
// Values from here up to 0x7FFF are for a window class's private use; messages private to the
// whole program start at WM_APP so that they cannot clash with those of a control.
#define WM_USER 0x0400
#define WM_APP 0x8000

// WM_ACTIVATE states, WM_SIZE types
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// Mouse key flags in wParam of mouse messages
#define MK_LBUTTON 0x0001
// Separate bits that are combined, so test them with &: dragging with the left button and Ctrl
// held gives 0x0009.
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// WM_SYSCOMMAND codes (compare wParam & 0xFFF0)
#define SC_SIZE 0xF000
// Windows keeps the low four bits of the code for itself, which is why the mask is needed: a move
// begun by dragging the caption arrives as 0xF012 and would not equal SC_MOVE.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_SCREENSAVE 0xF140
#define SC_MONITORPOWER 0xF170

// ---- Virtual keys ('0'..'9' and 'A'..'Z' are their ASCII codes) ----
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
// Either Shift key; VK_LSHIFT and VK_RSHIFT further down tell the sides apart for key-state
// queries, while key messages carry this general code. Ctrl and Alt work alike.
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
// The Alt key, in spite of the name.
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
// Not the same as the digit row, where '0' is 0x30. The ten codes are consecutive, so the digit is
// the code less this one: 0x67 - 0x60 = 7.
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
// The numbered OEM codes name keys whose character depends on the keyboard layout; this one is the
// semicolon on a US keyboard. The plus, comma, minus and period codes keep their character on any
// layout.
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

// ---- Window, class and extended styles ----
#define WS_OVERLAPPED 0x00000000L
// The top bit, so the style of a popup is negative when held in a LONG, as GetWindowLongA and
// CREATESTRUCTA do. Test the bit with & and do not compare styles by size.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER and WS_DLGFRAME together. A window with just a border also passes "style &
// WS_CAPTION", so the masked value has to equal WS_CAPTION.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// The same bit as WS_MINIMIZEBOX, and WS_TABSTOP the same as WS_MAXIMIZEBOX. On a child control
// they mean grouping and tabbing, on a top-level window the caption buttons.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_SIZEBOX WS_THICKFRAME
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_APPWINDOW 0x00040000L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_NOCLOSE 0x0200

// ShowWindow commands
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// Get/SetWindowLong indexes
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
// Equal to the GWL_ name of the same field, so either works with the Ptr functions. The indexes
// are negative because Windows uses zero and up for the extra bytes asked for in cbWndExtra.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_USERDATA (-21)

// SetWindowPos flags and insert-after handles
#define SWP_NOSIZE 0x0001
// Most of these switch something off, so what is not excluded is applied: moving a window with a
// size of 0, 0 and without SWP_NOSIZE also shrinks it.
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOOWNERZORDER 0x0200
#define HWND_TOP ((HWND)0)
// These are markers for the insert-after argument of SetWindowPos, not windows. HWND_TOP is the
// null handle, so leaving the argument null asks for the top unless SWP_NOZORDER is given.
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)(LONG_PTR)-1)
#define HWND_NOTOPMOST ((HWND)(LONG_PTR)-2)

// System metrics
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_SWAPBUTTON 23
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CMOUSEBUTTONS 43

// PeekMessage options
#define PM_NOREMOVE 0x0000
// Without it the message stays queued and the next call returns it again, so a loop that peeks
// with PM_NOREMOVE has to take it with a later call.
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// Standard cursors and icons
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_UPARROW MAKEINTRESOURCEA(32516)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)
// The same number as IDC_ARROW; whether it means an icon or a cursor depends on its going to
// LoadIconA or LoadCursorA.
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

// Stock objects
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5

// Menu item flags
#define MF_BYCOMMAND 0x00000000L
// Says that the item number counts positions from 0 instead of being a command id. MF_BYCOMMAND is
// zero and therefore what applies when neither is given.
#define MF_BYPOSITION 0x00000400L
#define MF_STRING 0x00000000L
// Zero, like MF_STRING and MF_UNCHECKED, so it cannot be tested with &. An item is enabled when
// neither MF_GRAYED nor MF_DISABLED is set.
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_POPUP 0x00000010L
// For TrMenuItemTemplate it closes the level the item itself is on, even if that item is a popup
// whose own items still follow. File with Open and Exit, then Help with About, reads: File
// (MF_POPUP), Open, Exit (MF_END), Help (MF_POPUP | MF_END), About (MF_END).
#define MF_END 0x00000080L
#define MF_SEPARATOR 0x00000800L

// Accelerator entry flags
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

// Message boxes: button sets, icons, defaults and results
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
// The button set is a number in the low four bits, not a group of flags: MB_RETRYCANCEL is 5 and
// so contains the bit of MB_YESNO, 4. Mask first and then compare: 0x24 & 0xF is 4, MB_YESNO.
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONINFORMATION MB_ICONASTERISK
// Icons are numbers too: MB_ICONEXCLAMATION, 0x30, holds the bits of both MB_ICONHAND and
// MB_ICONQUESTION, so compare the masked value.
#define MB_ICONMASK 0x000000F0L
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFMASK 0x00000F00L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define IDOK 1
// The results begin at 1, which leaves 0 for MessageBoxA to report failure.
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Dialogs and buttons
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_CENTER 0x0800L
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
// The AUTO kinds change their own check mark when clicked; with the others the dialog procedure
// has to do it in answer to BN_CLICKED.
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_AUTORADIOBUTTON 0x00000009L
// As with message boxes the kind is a number: BS_AUTORADIOBUTTON is 9 and contains the bit of
// BS_DEFPUSHBUTTON, so mask and compare.
#define BS_TYPEMASK 0x0000000FL
// Zero, so a click's WM_COMMAND has a wParam equal to the bare control id, just as a menu command
// has.
#define BN_CLICKED 0
#define BM_GETCHECK 0x00F0
// Changes the mark without notifying the parent; BM_CLICK acts like a user's click and does send
// BN_CLICKED.
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
// Non-zero although it does not mean checked, so a three-state button has to be compared with
// BST_CHECKED.
#define BST_INDETERMINATE 0x0002

// ---- Structures of the window system ----
typedef struct tagWNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASSA, *PWNDCLASSA, *LPWNDCLASSA;
typedef WNDCLASSA WNDCLASS;

// What lParam points to in WM_NCCREATE and WM_CREATE. The sizes and positions stand in reverse, cy
// before cx and y before x, so fill it by name and not by an ordered list.
typedef struct tagCREATESTRUCTA {
  // The last argument of CreateWindowExA, unchanged. It is the usual way to give a window
  // procedure its object before there is a handle to store it under.
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;
typedef CREATESTRUCTA CREATESTRUCT;
typedef LPCREATESTRUCTA LPCREATESTRUCT;

// The position is in screen coordinates, unlike the client coordinates in the lParam of a mouse
// button message, and belongs to the time the message was made.
typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *PMSG, *LPMSG;

typedef struct tagMINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
} MINMAXINFO, *PMINMAXINFO, *LPMINMAXINFO;

typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x, y, cx, cy;
  UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

typedef struct tagNCCALCSIZE_PARAMS {
  RECT rgrc[3];
  PWINDOWPOS lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  // Non-zero when the background still has to be erased by whoever paints, that is when
  // WM_ERASEBKGND was answered with 0.
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

// With FVIRTKEY in fVirt the key is a virtual-key code, without it a character code. Ctrl+O is
// fVirt FVIRTKEY | FCONTROL = 0x09 with key 'O', and cmd is what arrives in the low word of
// WM_COMMAND's wParam.
typedef struct tagACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
} ACCEL, *LPACCEL;

typedef struct tagPALETTEENTRY {
  // Red comes first in memory, whereas the colour table of a bitmap file starts with blue, so
  // entries cannot be copied from one to the other as blocks.
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

// Recursive lock. NOTE: Windows keeps the lock inside the structure; we keep a pointer to a
// lock made by InitializeCriticalSection and freed by DeleteCriticalSection.
typedef struct _RTL_CRITICAL_SECTION {
  // Do not copy the structure once it is initialised: both copies would point at one lock, and
  // deleting each would free it twice. Before InitializeCriticalSection there is no lock to enter.
  void* Impl;
  LONG RecursionCount;
  DWORD OwningThread;
} CRITICAL_SECTION, *LPCRITICAL_SECTION, *PCRITICAL_SECTION;

// ---- Windows and classes ----
ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass);
BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance);
// Sends WM_NCCREATE and WM_CREATE before it returns, so the caller's handle variable is not yet
// set while those are handled; use the procedure's own hWnd. For a child window hMenu is the
// control id cast to a handle.
HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                            int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                            HINSTANCE hInstance, LPVOID lpParam);
BOOL WINAPI DestroyWindow(HWND hWnd);
BOOL WINAPI IsWindow(HWND hWnd);
BOOL WINAPI IsWindowVisible(HWND hWnd);
BOOL WINAPI IsIconic(HWND hWnd);
// Returns whether the window was visible before, not whether the call worked.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString);
int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex);
LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong);
// The pointer-sized forms; GWL_WNDPROC and GWL_USERDATA only fit here on a 64-bit build.
LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex);
// Returns the former value, which may rightly be 0. To tell that from failure, call
// SetLastError(0) first and look at GetLastError afterwards. When replacing a window procedure,
// keep the result for CallWindowProcA.
LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
// Left and top come back as 0, so right and bottom are the width and height. GetWindowRect gives
// the outer rectangle on the screen instead.
BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
// Takes the client rectangle wanted and grows it in place to the outer one. From 0, 0 the left and
// top become negative, so create the window with right - left and bottom - top as its size.
BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
// A null rectangle means the whole client area. The window system keeps the update region as one
// rectangle, so two spots far apart cannot be held separately and rcPaint may cover the untouched
// space between them.
BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect);
BOOL WINAPI UpdateWindow(HWND hWnd);
// Each call needs its EndPaint with the same structure, which gives back the device context. Use
// the pair inside WM_PAINT.
HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
HWND WINAPI GetActiveWindow(void);
HWND WINAPI SetActiveWindow(HWND hWnd);
HWND WINAPI GetForegroundWindow(void);
BOOL WINAPI SetForegroundWindow(HWND hWnd);
HWND WINAPI GetFocus(void);
HWND WINAPI SetFocus(HWND hWnd);
HWND WINAPI GetDesktopWindow(void);
HWND WINAPI GetParent(HWND hWnd);

// Hit-test codes (WM_NCHITTEST, WM_SETCURSOR)
#define HTERROR (-2)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2

// ---- Messages ----
BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Goes past the queue and returns the window procedure's result. From another thread it waits for
// the thread that owns the window, so sending while holding a lock which that thread wants stops
// both for good.
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Returns at once whether or not there is a message. Filter bounds of 0 and 0 let everything
// through; with other bounds the loop needs an unfiltered call as well, or it will not see
// WM_QUIT.
BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Waits for a message. It returns 0 for WM_QUIT and -1 on error, so loop while the result is
// greater than 0; a plain non-zero test would go on after an error.
BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL WINAPI WaitMessage(void);
// Only asks for the end: the call returns, and the loop stops later when it takes WM_QUIT with
// nExitCode in wParam.
void WINAPI PostQuitMessage(int nExitCode);
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
BOOL WINAPI TranslateMessage(const MSG* lpMsg);
// Belongs before TranslateMessage and DispatchMessageA. When it returns non-zero the key has
// already become a command, and passing the message on would handle the key twice.
int WINAPI TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);
HACCEL WINAPI LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName);
HACCEL WINAPI CreateAcceleratorTableA(LPACCEL paccel, int cAccel);
BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel);

// ---- Keyboard, mouse and cursor ----
SHORT WINAPI GetAsyncKeyState(int vKey);
// The top bit means the key is down, so the SHORT is negative then; the lowest bit is the toggle
// state of keys such as Caps Lock. It follows the messages taken so far, while GetAsyncKeyState
// tells the state at the moment of the call.
SHORT WINAPI GetKeyState(int nVirtKey);
int WINAPI GetSystemMetrics(int nIndex);
BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
BOOL WINAPI SetCursorPos(int X, int Y);
// Changes a counter and shows the cursor while that is 0 or more, so each hide needs one matching
// show: after two hides a single show leaves it hidden.
int WINAPI ShowCursor(BOOL bShow);
BOOL WINAPI ClipCursor(const RECT* lpRect);
HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
HCURSOR WINAPI SetCursor(HCURSOR hCursor);
HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
HWND WINAPI SetCapture(HWND hWnd);
BOOL WINAPI ReleaseCapture(void);

// ---- Menus (data only: there is no menu bar on screen) ----
HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName);
HMENU WINAPI GetMenu(HWND hWnd);
BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu);
BOOL WINAPI DestroyMenu(HMENU hMenu);
BOOL WINAPI DrawMenuBar(HWND hWnd);
BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
// Returns the former check state, or 0xFFFFFFFF when there is no such item.
DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos);
int WINAPI GetMenuItemCount(HMENU hMenu);
UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);

// ---- Message boxes and dialogs ----
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
BOOL WINAPI MessageBeep(UINT uType);
// Does not return until the dialog is over; the result is the value given to EndDialog, or -1 when
// the dialog could not be made, so avoid -1 as a result of your own.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam);
#define DialogBoxA(i, t, p, f) DialogBoxParamA(i, t, p, f, 0)
// Marks the dialog as ended and stores the result; the dialog procedure then carries on with its
// next statement, so return after the call if nothing more should happen.
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
int WINAPI GetDlgCtrlID(HWND hWnd);
BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
// Clears all the buttons from the first id to the last and then checks one, so the ids of a group
// must be consecutive and no foreign button may lie between them.
BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);

// ---- GDI (the few calls the game makes) ----
#define RASTERCAPS 38
#define RC_PALETTE 0x0100
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define TRANSPARENT 1
#define OPAQUE 2
// Reports failure of GetPixel and SetPixel. It cannot be mistaken for a colour, as RGB leaves the
// top byte 0.
#define CLR_INVALID 0xFFFFFFFF
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
HGDIOBJ WINAPI GetStockObject(int i);
BOOL WINAPI DeleteObject(HGDIOBJ ho);
HDC WINAPI CreateDCA(LPCSTR pwszDriver, LPCSTR pwszDevice, LPCSTR pszPort, const void* pdm);
HDC WINAPI CreateICA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const void* pdm);
BOOL WINAPI DeleteDC(HDC hdc);
int WINAPI GetDeviceCaps(HDC hdc, int index);
UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
// On device contexts made by TrCreateSurfaceDC (win32_ext.h); the display's DC has no pixels.
COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
int WINAPI SetBkMode(HDC hdc, int mode);
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format);

// ---- Time ----
#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97
// Wraps to 0 after about 49.7 days. Unsigned subtraction still gives the right span: from
// 0xFFFFFFFB to 5 is 10 ms, whereas comparing the two times directly would fail.
DWORD WINAPI timeGetTime(void);
MMRESULT WINAPI timeBeginPeriod(UINT uPeriod);
MMRESULT WINAPI timeEndPeriod(UINT uPeriod);
DWORD WINAPI GetTickCount(void);
void WINAPI Sleep(DWORD dwMilliseconds);
// The unit is a tick of QueryPerformanceFrequency per second, so divide by that; multiply by 1000
// first when milliseconds are wanted, or the fraction is lost.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);

// ---- Threads, events and critical sections ----
#define INFINITE 0xFFFFFFFF
// Zero, so "if (WaitForSingleObject(...))" is entered when the wait did not succeed.
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED 0xFFFFFFFF
// GetExitCodeThread gives this for a thread that is still running, so a thread that returns 259
// itself looks as if it never ended. Waiting on the handle is the reliable test.
#define STILL_ACTIVE 259
// The thread does not start until ResumeThread, which gives the creator time to store the handle
// or set the priority.
#define CREATE_SUSPENDED 0x00000004
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF
// NOTE: there is no TerminateThread: a thread that is killed can die holding a lock. Workers
// watch a stop flag and are joined with WaitForSingleObject.
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                           DWORD dwCreationFlags, LPDWORD lpThreadId);
DWORD WINAPI ResumeThread(HANDLE hThread);
DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// Closing a thread's handle does not stop the thread; it only gives up the means to wait for it or
// read its exit code.
BOOL WINAPI CloseHandle(HANDLE hObject);
DWORD WINAPI GetCurrentThreadId(void);
HANDLE WINAPI GetCurrentThread(void);
BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority);
int WINAPI GetThreadPriority(HANDLE hThread);
BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
// A manual-reset event stays set, and lets all waiters through, until ResetEvent. With
// bManualReset FALSE one successful wait clears it, so one waiter is released for each set.
HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                           LPCSTR lpName);
BOOL WINAPI SetEvent(HANDLE hEvent);
BOOL WINAPI ResetEvent(HANDLE hEvent);
void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// The lock is recursive, so it opens for others after as many leaves as enters, made by the thread
// that holds it.
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// Returns the new value, as the decrement does. With a reference count exactly one thread
// therefore sees the decrement reach 0, and that one may free the object.
inline LONG InterlockedIncrement(LONG volatile* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
// Returns the old value, unlike the two above.
inline LONG InterlockedExchange(LONG volatile* p, LONG v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedCompareExchange(LONG volatile* p, LONG v, LONG cmp) {
  // On a mismatch the builtin writes the value it found into cmp; on a match cmp already equals
  // it, so cmp is the former value either way. With *p at 5, (9, 5) stores 9 and returns 5, while
  // (9, 4) stores nothing and also returns 5. The false asks for the strong form: a weak one could
  // fail on a match, and the caller would take the result for success.
  __atomic_compare_exchange_n(p, &cmp, v, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return cmp;
}

// ---- Errors ----
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_CALL_NOT_IMPLEMENTED 120L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_ALREADY_EXISTS 183L
// What RegQueryValueExA returns when the buffer is too small; the size needed is then in lpcbData.
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_IO_PENDING 997L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
// Per thread, as on Windows.
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD dwErrCode);

// ---- Module, paths and files (every path may use "\" or "/") ----
#define _MAX_PATH 260
// Drive letter, colon and null. _splitpath is not told the size of its buffers, so each has to be
// as large as its _MAX_ constant.
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256
#define GENERIC_READ 0x80000000L
#define GENERIC_WRITE 0x40000000L
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define CREATE_NEW 1
// Empties a file that exists, where OPEN_ALWAYS keeps its contents. CREATE_NEW fails if the file
// is there, and OPEN_EXISTING and TRUNCATE_EXISTING fail if it is not. These are numbers, so give
// one and do not combine them.
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
// All bits are set, so a missing file would pass a test for FILE_ATTRIBUTE_DIRECTORY; compare with
// this value first.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
// Also the low half of some valid positions in files of 4 GB or more; where those can occur,
// GetLastError decides. INVALID_FILE_SIZE has the same double meaning.
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// The running executable's path; see the NOTE in the source for a read-only install folder.
DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
// Drive parts are always empty here; directories keep the separator they were given.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);
DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName);
DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);
// Makes the last directory of the path and needs its parents to exist.
BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName);
BOOL WINAPI DeleteFileA(LPCSTR lpFileName);
BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
// With MOVEFILE_REPLACE_EXISTING the new name is replaced in one step (a rename); other flags are
// accepted and ignored (a move across file systems always copies).
BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// At the end of a file it succeeds with 0 bytes read, so a read loop has to look at the count as
// well as at the result.
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped);
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod);
DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
// Cuts or extends the file at the current file pointer, so SetFilePointer comes first.
BOOL WINAPI SetEndOfFile(HANDLE hFile);
BOOL WINAPI FlushFileBuffers(HANDLE hFile);

// ---- Profile (INI) files ----
UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
// Returns the number of characters copied without the null. A result of nSize - 1 for a single key
// means the text may have been cut. A null key name asks for the names of all keys, each ended by
// a null and the list by one more.
DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);
// Replaces all keys of the section with the given list of "key=value" strings, which ends with an
// extra null.
BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);

// ---- Registry (kept in a small file under $XDG_CONFIG_HOME/tinselrail/) ----
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000)
// The root keys are fixed numbers in handle form: they can be used without opening them first and
// do not point at anything.
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003)
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L
LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                               LPDWORD lpdwDisposition);
LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
// For REG_SZ, cbData counts the terminating null: "abc" is 4.
LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData);
// lpcbData goes in as the buffer's size and comes out as the data's size, so set it again before
// each call. With a null lpData only the size is reported.
LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData);
LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
LSTATUS WINAPI RegFlushKey(HKEY hKey);
LSTATUS WINAPI RegCloseKey(HKEY hKey);

// ---- Embedded resources (registered at start-up, see win32_ext.h) ----
#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_ACCELERATOR MAKEINTRESOURCEA(9)
// A number in pointer form, which the resource store turns into the key "#10"; data registered
// under the type text "#10" is therefore found through this name.
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)
#define RT_VERSION MAKEINTRESOURCEA(16)
// The first step of a chain: its result goes to LoadResource, and the result of that to
// LockResource for the bytes. SizeofResource wants the HRSRC from here, not the loaded handle. The
// name comes before the type, the other way round from TrRegisterResource.
HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID WINAPI LockResource(HGLOBAL hResData);
DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
BOOL WINAPI FreeResource(HGLOBAL hResData);
// The executable has no string table: always 0 with an empty buffer.
int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);

// ---- Version ----
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
typedef struct _OSVERSIONINFOA {
  // Must hold the structure's size before GetVersionExA is called, which is how Windows tells
  // which form of the structure it was given.
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;
// NOTE: reports Windows XP (NT 5.1), the system the game knows best.
BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);

// ---- Debug output, GUIDs ----
// Written to stderr only when the environment variable TR_DEBUG_TRACE is set.
void WINAPI OutputDebugStringA(LPCSTR lpOutputString);
// Random (version 4) GUIDs.
HRESULT WINAPI CoCreateGuid(GUID* pguid);

// ---- The C runtime's pieces that differ from ours ----
// The Windows C runtime's rand/srand (state * 214013 + 2531011, 15-bit results, seed 1 at start),
// under their own names so the C library's rand stays untouched. One state per thread, as there.
#define WIN_RAND_MAX 32767
// Results run from 0 to WIN_RAND_MAX. With seed 1 the state becomes 214013 + 2531011 = 2745024,
// and bits 16 to 30 of that give 41 as the first number. Swapping in the C library's rand would
// change every sequence that depends on a seed.
int TrRand(void);
// Seeds the calling thread alone; a new thread begins with seed 1 whatever was set elsewhere.
void TrSrand(unsigned int seed);
// NOTE: wsprintfA is left out on purpose: it writes up to 1024 characters whatever the size of
// the buffer. Callers use snprintf with the buffer's size.
int MulDiv(int nNumber, int nNumerator, int nDenominator);

// Case folding of ASCII only (the C locale), so UTF-8 text is never changed.
inline int _stricmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // Through unsigned char, so bytes above 127 sort after ASCII and do not turn negative.
    int ca = (unsigned char)*a, cb = (unsigned char)*b;
    // Letters are folded to lower case, which also settles the order: '_' (95) comes before 'A',
    // compared as 97, though it follows 'A' in plain ASCII.
    if (ca >= 'A' && ca <= 'Z') ca += 32;
    if (cb >= 'A' && cb <= 'Z') cb += 32;
    // If one string ends first the difference is not 0 and the loop stops there; the test for 0
    // covers both ending together. "Ab" against "aBc" matches twice and then gives 0 - 99 = -99.
    if (ca != cb || ca == 0) return ca - cb;
  }
}
inline int _strnicmp(const char* a, const char* b, size_t n) {
  // Stops after n characters or at the end of the strings, whichever comes first, so neither needs
  // a null within n characters. With n at 0 the strings count as equal.
  for (; n > 0; --n, ++a, ++b) {
    int ca = (unsigned char)*a, cb = (unsigned char)*b;
    if (ca >= 'A' && ca <= 'Z') ca += 32;
    if (cb >= 'A' && cb <= 'Z') cb += 32;
    if (ca != cb || ca == 0) return ca - cb;
  }
  return 0;
}
inline char* _strupr(char* s) {
  // Works in place and returns the same pointer, so it must be given a writable buffer and not a
  // string literal.
  for (char* p = s; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 32);
  return s;
}
inline char* _strlwr(char* s) {
  for (char* p = s; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = (char)(*p + 32);
  return s;
}
// Leading blanks, one sign, then digits up to the first other character; no overflow check.
inline __int64 _atoi64(const char* s) {
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\v' || *s == '\f') ++s;
  bool neg = false;
  // The increment steps over either sign while the comparison sees the character before it, so '+'
  // is skipped and leaves neg false. A second sign is no digit and ends the number at 0.
  if (*s == '+' || *s == '-') neg = (*s++ == '-');
  // Unsigned, so that too many digits wrap around in a defined way; in a signed type the overflow
  // would be undefined.
  uint64_t v = 0;
  while (*s >= '0' && *s <= '9') v = v * 10 + (uint64_t)(*s++ - '0');
  // Negated while still unsigned, because the lowest value has no positive partner: for
  // "-9223372036854775808" v is 2^63, 0 - v is 2^63 again, and the cast turns it into the right
  // negative number.
  return neg ? (__int64)(0 - v) : (__int64)v;
}

// The program's entry point, defined by the game.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);
