/*
 * Appends printf-style lines to one text file through a C stream that g_Log shares among threads.
 * Open, Close and Printf take the same critical section, so a line is written whole before another
 * thread can write or close the file. Two atomic flags let calls return without the lock when the
 * lock does not exist yet or the log is closed.
 */
#include "app/LogFile.h"

#include <cstdarg>
#include <cstdio>

CLogFile g_Log;

namespace {

std::FILE* StreamOf(void* p) { return static_cast<std::FILE*>(p); }

}  // namespace

CLogFile::CLogFile() : m_bOpen(false), m_pFile(nullptr), m_bLockReady(false), m_bReopen(false) {
  InitializeCriticalSection(&m_Lock);
  // Set only once the critical section exists, since Open, Close and Printf test this flag before
  // they enter it.
  m_bLockReady.store(true, std::memory_order_release);
}

// Also the clean-up at program exit for a log that is still open.
CLogFile::~CLogFile() {
  Close();
  m_bLockReady.store(false, std::memory_order_release);
  DeleteCriticalSection(&m_Lock);
}

bool CLogFile::Open(const char* pszPath, bool bReopen) {
  if (pszPath == nullptr || !m_bLockReady.load(std::memory_order_acquire)) return false;
  EnterCriticalSection(&m_Lock);
  bool bDone = false;
  if (!m_bOpen.load(std::memory_order_relaxed)) {
    std::FILE* pFile = std::fopen(pszPath, "a+");
    if (pFile != nullptr) {
      m_pFile = pFile;
      m_sPath = pszPath;
      m_bReopen = bReopen;
      m_bOpen.store(true, std::memory_order_release);
      bDone = true;
    }
  }
  LeaveCriticalSection(&m_Lock);
  return bDone;
}

void CLogFile::Close() {
  if (!m_bLockReady.load(std::memory_order_acquire)) return;
  EnterCriticalSection(&m_Lock);
  if (m_bOpen.load(std::memory_order_relaxed)) {
    // Cleared before the stream is closed, so new writers leave at their early check instead of
    // queuing for the lock.
    m_bOpen.store(false, std::memory_order_release);
    std::fclose(StreamOf(m_pFile));
    m_pFile = nullptr;
  }
  LeaveCriticalSection(&m_Lock);
}

bool Printf(CLogFile* pLog, const char* pszFormat, ...) {
  if (pLog == nullptr || pszFormat == nullptr) return false;
  if (!pLog->m_bLockReady.load(std::memory_order_acquire) ||
      !pLog->m_bOpen.load(std::memory_order_acquire))
    return false;

  EnterCriticalSection(&pLog->m_Lock);
  bool bWritten = false;
  // Close may have run while this thread waited for the lock, so the earlier unlocked check is not
  // enough.
  if (pLog->m_bOpen.load(std::memory_order_relaxed)) {
    std::FILE* pFile = StreamOf(pLog->m_pFile);
    va_list args;
    va_start(args, pszFormat);
    // vfprintf returns a negative number on error, so a line of zero characters still counts as
    // written.
    bWritten = std::vfprintf(pFile, pszFormat, args) >= 0;
    va_end(args);
    if (pLog->m_bReopen) {
      // A line that never reached the disk is not reported as written.
      if (std::fflush(pFile) != 0) bWritten = false;
      if (std::fclose(pFile) != 0) bWritten = false;
      pFile = std::fopen(pLog->m_sPath, "a+");
      if (pFile != nullptr) std::fseek(pFile, 0, SEEK_END);
      pLog->m_pFile = pFile;
      // The file cannot be reopened (folder gone, file locked): close the log rather than
      // write through a missing file.
      if (pFile == nullptr) pLog->m_bOpen.store(false, std::memory_order_release);
    }
  }
  LeaveCriticalSection(&pLog->m_Lock);
  return bWritten;
}
