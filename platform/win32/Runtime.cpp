// The C runtime's generator, GUIDs, debug output, the last-error value and small arithmetic.
#include "win32/internal/Common.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace {
// Supplies small runtime services that are independent of one another. The random state and the
// last error are kept per thread, so seeding or failing on one thread does not show on another.
// Random numbers repeat for a given seed, while GUIDs take their bytes from the kernel.
thread_local uint32_t t_randState = 1;
thread_local DWORD t_lastError = 0;
}  // namespace

// Advances a linear congruential generator modulo 2^32 and returns bits 16 to 30, so results lie
// in 0 to 32767. From the initial state 1 the new state is 2745024 and the first result is 41.
int TrRand(void) {
  t_randState = t_randState * 214013u + 2531011u;
  return (int)((t_randState >> 16) & 0x7FFF);
}

void TrSrand(unsigned int seed) { t_randState = seed; }

DWORD WINAPI GetLastError(void) { return t_lastError; }
void WINAPI SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

int MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  // The product of two 32-bit values fits in 64 bits, so overflow can appear only in the final
  // result.
  int64_t product = (int64_t)nNumber * nNumerator;
  // Rounds half away from zero, as Windows does.
  bool negative = (product < 0) != (nDenominator < 0);
  int64_t magnitude = product < 0 ? -product : product;
  int64_t divisor = nDenominator < 0 ? -(int64_t)nDenominator : nDenominator;
  // 5 * 3 / 2 gives (15 + 1) / 2 = 8, and with -5 the sign put back afterwards gives -8.
  int64_t result = (magnitude + divisor / 2) / divisor;
  if (negative) result = -result;
  // -1 reports overflow and a zero divisor, but it is also an ordinary result, as for -1 * 1 / 1.
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return (int)result;
}

void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
  // The environment is read once, on the first call, so setting the variable later has no effect.
  static const bool s_enabled = getenv("TR_DEBUG_TRACE") != nullptr;
  if (s_enabled && lpOutputString) fputs(lpOutputString, stderr);
}

HRESULT WINAPI CoCreateGuid(GUID* pguid) {
  if (!pguid) return E_INVALIDARG;
  uint8_t bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += (size_t)n;
  }
  // If getrandom failed, the device fills what is still missing; bytes already received are kept.
  if (got < sizeof bytes) {
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return E_FAIL;
    while (got < sizeof bytes) {
      ssize_t n = read(fd, bytes + got, sizeof bytes - got);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        close(fd);
        return E_FAIL;
      }
      got += (size_t)n;
    }
    close(fd);
  }
  pguid->Data1 = (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3];
  pguid->Data2 = (uint16_t)(bytes[4] << 8 | bytes[5]);
  // Version 4 in the top nibble of Data3, variant 10xx in the top bits of Data4[0].
  pguid->Data3 = (uint16_t)(((bytes[6] << 8 | bytes[7]) & 0x0FFF) | 0x4000);
  for (int i = 0; i < 8; ++i) pguid->Data4[i] = bytes[8 + i];
  // A random first byte of 0xFF becomes 0xBF. Likewise the bytes AB CD for Data3 give 0x4BCD
  // above.
  pguid->Data4[0] = (uint8_t)((pguid->Data4[0] & 0x3F) | 0x80);
  return S_OK;
}

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  // The caller must set the size field beforehand. A larger structure is accepted, but just the
  // fields of the basic one are filled in.
  if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  info->dwMajorVersion = 5;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 2600;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "Service Pack 3");
  return TRUE;
}
