// Millisecond clocks, sleeping, the performance counter and the system time, with the fake clock
// that tests install.
#include "win32/internal/Common.h"
#include "win32/win32_ext.h"

#include <ctime>
#include <sched.h>

namespace {

// Guards the three fake clock values below, so a read and its auto step happen as one action even
// when several threads ask for the time.
std::mutex g_fakeMutex;
bool g_fakeOn = false;
uint64_t g_fakeMs = 0;
DWORD g_fakeStep = 0;

uint64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Widening before the multiply keeps the seconds from overflowing: 2 s and 5 ns give 2000000005.
  return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

// Read of the fake clock (advancing it by the auto step), or false when it is off.
bool ReadFake(uint64_t* ms) {
  std::lock_guard<std::mutex> lock(g_fakeMutex);
  if (!g_fakeOn) return false;
  *ms = g_fakeMs;
  // The step is added after the value is taken, so a clock started at 100 with step 5 reads 100,
  // then 105.
  g_fakeMs += g_fakeStep;
  return true;
}

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, because it indexes the table unchecked.
int DaysInMonth(int y, int m) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Days from 1601-01-01 to the given date (proleptic Gregorian).
int64_t DaysFrom1601(int y, int m, int d) {
  int64_t days = 0;
  int64_t yy = y - 1601;
  // Whole years first, then one day per leap year already passed. For 1970-01-01, yy is 369 and
  // the sum 134685 + 92 - 3 + 0 gives 134774 days, which matches kUnixEpochAsFileTime.
  days = yy * 365 + yy / 4 - yy / 100 + yy / 400;
  for (int i = 1; i < m; ++i) days += DaysInMonth(y, i);
  return days + d - 1;
}

// Peels off whole years, then whole months, from a zero-based day count. Anything below a
// millisecond is dropped.
void FillSystemTime(uint64_t fileTime, SYSTEMTIME* st) {
  uint64_t totalMs = fileTime / 10000;
  uint64_t days = totalMs / 86400000ull;
  uint64_t msOfDay = totalMs % 86400000ull;
  st->wDayOfWeek = (WORD)((days + 1) % 7);  // 1601-01-01 was a Monday
  int y = 1601;
  for (;;) {
    // Whole 400-year blocks first keeps this quick for far dates.
    if (days >= 146097) {
      // 146097 is 400 * 365 + 97 leap days. The leap pattern repeats after 400 years, so the year
      // lengths below stay right.
      days -= 146097;
      y += 400;
      continue;
    }
    int len = IsLeap(y) ? 366 : 365;
    if (days < (uint64_t)len) break;
    days -= len;
    ++y;
  }
  // In a common year day 59 loses 31, then 28, and leaves month 3 with 0 days: 1 March.
  int m = 1;
  while (days >= (uint64_t)DaysInMonth(y, m)) days -= DaysInMonth(y, m++);
  st->wYear = (WORD)y;
  st->wMonth = (WORD)m;
  st->wDay = (WORD)(days + 1);
  st->wHour = (WORD)(msOfDay / 3600000);
  st->wMinute = (WORD)(msOfDay / 60000 % 60);
  st->wSecond = (WORD)(msOfDay / 1000 % 60);
  st->wMilliseconds = (WORD)(msOfDay % 1000);
}

// Reads the real clock even while the fake clock is on.
uint64_t NowAsFileTime() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return kUnixEpochAsFileTime + (uint64_t)ts.tv_sec * 10000000ull + (uint64_t)ts.tv_nsec / 100;
}

}  // namespace

namespace trwin {
DWORD NowMs() {
  uint64_t ms;
  if (ReadFake(&ms)) return (DWORD)ms;
  // The cast wraps to 0 after 2^32 ms, about 49.7 days. Unsigned subtraction of two readings still
  // gives the right interval across the wrap.
  return (DWORD)(MonotonicNs() / 1000000ull);
}
}  // namespace trwin

void TrSetFakeClock(BOOL enable, DWORD startMs, DWORD autoStepMs) {
  std::lock_guard<std::mutex> lock(g_fakeMutex);
  g_fakeOn = enable != FALSE;
  g_fakeMs = startMs;
  g_fakeStep = autoStepMs;
}

void TrAdvanceFakeClock(DWORD ms) {
  std::lock_guard<std::mutex> lock(g_fakeMutex);
  g_fakeMs += ms;
}

DWORD WINAPI timeGetTime(void) { return trwin::NowMs(); }
DWORD WINAPI GetTickCount(void) { return trwin::NowMs(); }

// NOTE: the Linux clocks already have 1 ms resolution or better, so the period calls only check
// their argument.
MMRESULT WINAPI timeBeginPeriod(UINT uPeriod) { return uPeriod == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }
MMRESULT WINAPI timeEndPeriod(UINT uPeriod) { return uPeriod == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

void WINAPI Sleep(DWORD dwMilliseconds) {
  {
    // With the fake clock on, a sleep moves the clock forward and returns without waiting. The
    // lock ends with this block, so a real sleep does not hold up other threads.
    std::lock_guard<std::mutex> lock(g_fakeMutex);
    if (g_fakeOn) {
      g_fakeMs += dwMilliseconds;
      return;
    }
  }
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  // INFINITE sleeps for ever, as on Windows; nothing here asks for it.
  timespec ts;
  ts.tv_sec = dwMilliseconds / 1000;
  ts.tv_nsec = (long)(dwMilliseconds % 1000) * 1000000L;
  // A signal can end nanosleep early. It then stores the time left in ts, and the loop sleeps for
  // that remainder.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
  if (!lpFrequency) return FALSE;
  lpFrequency->QuadPart = 1000000000;
  return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
  if (!lpPerformanceCount) return FALSE;
  uint64_t ms;
  // Fake milliseconds are scaled to the nanosecond unit that QueryPerformanceFrequency reports: 5
  // ms reads as 5000000.
  lpPerformanceCount->QuadPart = ReadFake(&ms) ? (LONGLONG)(ms * 1000000ull) : (LONGLONG)MonotonicNs();
  return TRUE;
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME ft) {
  if (!ft) return;
  uint64_t t = NowAsFileTime();
  ft->dwLowDateTime = (DWORD)t;
  ft->dwHighDateTime = (DWORD)(t >> 32);
}

void WINAPI GetSystemTime(LPSYSTEMTIME st) {
  if (st) FillSystemTime(NowAsFileTime(), st);
}

void WINAPI GetLocalTime(LPSYSTEMTIME st) {
  if (!st) return;
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local;
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &local);
  // A zone west of UTC has a negative offset. It wraps as unsigned, and the addition below wraps
  // back, so the sum is still a subtraction.
  uint64_t offset = (uint64_t)(int64_t)local.tm_gmtoff * 10000000ull;
  FillSystemTime(NowAsFileTime() + offset, st);
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  if (!st || !ft) return FALSE;
  // The month is tested before DaysInMonth uses it as an index. wDayOfWeek is ignored.
  if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
      st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 ||
      st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint64_t ms = (uint64_t)DaysFrom1601(st->wYear, st->wMonth, st->wDay) * 86400000ull +
                (uint64_t)st->wHour * 3600000ull + (uint64_t)st->wMinute * 60000ull + st->wSecond * 1000ull +
                st->wMilliseconds;
  uint64_t t = ms * 10000ull;
  ft->dwLowDateTime = (DWORD)t;
  ft->dwHighDateTime = (DWORD)(t >> 32);
  return TRUE;
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  if (!ft || !st) return FALSE;
  uint64_t t = ((uint64_t)ft->dwHighDateTime << 32) | ft->dwLowDateTime;
  // Times with the top bit set are refused with ERROR_INVALID_PARAMETER.
  if (t >> 63) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FillSystemTime(t, st);
  return TRUE;
}
