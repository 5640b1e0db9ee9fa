#pragma once

#include <atomic>

#include "classlib/afx.h"
#include "win32/windows.h"

// The program's one log: printf-style lines appended to a text file, from any thread.
// A closed log makes every write a cheap no-op that returns false.
class CLogFile {
public:
  CLogFile();
  ~CLogFile();

  // bReopen: flush, close and reopen the file after each line, so every line is on disk at once.
  // False when already open, the path is null, or the file cannot be opened for appending.
  bool Open(const char* pszPath, bool bReopen);
  // Safe when not open and safe twice; a writer inside Printf finishes first.
  void Close();

  friend bool Printf(CLogFile* pLog, const char* pszFormat, ...);

private:
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;

  // Read without the lock only for the cheap early return; every use of the file re-checks it
  // under the lock, so no writer ever touches a closed file.
  std::atomic<bool> m_bOpen;
  void* m_pFile;  // the C library stream while open
  // Lives as long as the object: a writer racing Close must never meet a deleted lock.
  CRITICAL_SECTION m_Lock;
  std::atomic<bool> m_bLockReady;
  bool m_bReopen;
  CString m_sPath;  // the whole path, so every reopen finds the same file
};

// Formats one line into the log; text already formatted goes in as the argument of "%s".
// False when pLog is null or not open, or when the line could not be written.
bool Printf(CLogFile* pLog, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

extern CLogFile g_Log;
