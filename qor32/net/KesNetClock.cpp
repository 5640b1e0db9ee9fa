// The network services' clock in whole seconds since 1601, with the fake value tests set.
#include "net/KesNetClock.h"

#include <atomic>

#include "win32/windows.h"

namespace {
std::atomic<bool> s_bFake{false};
std::atomic<int64_t> s_nFake{0};
}  // namespace

int64_t KesNetTimeSeconds() {
  if (s_bFake.load()) return s_nFake.load();
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return (int64_t)((((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime) / 10000000ull);
}

void KesNetSetFakeTime(bool bOn, int64_t nSeconds) {
  s_nFake = nSeconds;
  s_bFake = bOn;
}
