/*
 * Implements CFile on one C stdio stream, held in m_pStream from a successful Open until Close or
 * the destructor. Without an open stream the other calls do nothing or answer 0, or -1 from Seek,
 * and failures show only in return values. m_nLastOp remembers the direction of the last transfer,
 * because C requires a positioning call between reading and writing on the same stream.
 */
#include "afx.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

enum { kOpNone = 0, kOpRead = 1, kOpWrite = 2 };

std::FILE* StreamOf(void* p) { return static_cast<std::FILE*>(p); }

// Turns Windows separators into '/', which the host's file calls accept. lpszFileName must not be
// null; Open checks that first.
std::string NativePath(LPCTSTR lpszFileName) {
  std::string sPath(lpszFileName);
  for (char& ch : sPath)
    if (ch == '\\') ch = '/';
  return sPath;
}

}  // namespace

CFile::CFile() : m_pStream(nullptr), m_nLastOp(kOpNone) {}

CFile::~CFile() { Close(); }

// NOTE: Windows honours the share flags; streams here are never locked against other openers.
BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException*) {
  // An object that is already open refuses a second Open and keeps its current file.
  if (m_pStream != nullptr || lpszFileName == nullptr || *lpszFileName == '\0') return FALSE;
  std::string sPath = NativePath(lpszFileName);
  std::error_code ec;
  // On some systems fopen opens a directory for reading and only the reads fail, so directories
  // are turned away here. The error_code form does not throw.
  if (std::filesystem::is_directory(sPath, ec)) return FALSE;

  UINT nAccess = nOpenFlags & 0x3;
  std::FILE* pFile = nullptr;
  if (nOpenFlags & modeCreate) {
    // "r+b" keeps the contents of an existing file; if it cannot be opened, the next line creates
    // one. Without modeNoTruncate, "w+b" empties the file at once.
    if (nOpenFlags & modeNoTruncate) pFile = std::fopen(sPath.c_str(), "r+b");
    if (pFile == nullptr) pFile = std::fopen(sPath.c_str(), "w+b");
  } else if (nAccess == modeRead) {
    pFile = std::fopen(sPath.c_str(), "rb");
  } else {
    // Writing without modeCreate needs an existing file, since "r+b" does not create one.
    pFile = std::fopen(sPath.c_str(), "r+b");
  }
  if (pFile == nullptr) return FALSE;
  m_pStream = pFile;
  m_nLastOp = kOpNone;
  m_strFileName = lpszFileName;
  return TRUE;
}

void CFile::Close() {
  // Makes a repeated Close harmless, so the destructor may follow an explicit one. The object can
  // be opened again afterwards.
  if (m_pStream == nullptr) return;
  std::fclose(StreamOf(m_pStream));
  m_pStream = nullptr;
  m_nLastOp = kOpNone;
  m_strFileName.Empty();
}

void CFile::Flush() {
  if (m_pStream != nullptr) std::fflush(StreamOf(m_pStream));
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (m_pStream == nullptr || lpBuf == nullptr || nCount == 0) return 0;
  // Moves by 0 bytes: the position stays, but the stream may now change from writing to reading.
  // Write does the same the other way round.
  if (m_nLastOp == kOpWrite) std::fseek(StreamOf(m_pStream), 0, SEEK_CUR);
  m_nLastOp = kOpRead;
  return static_cast<UINT>(std::fread(lpBuf, 1, nCount, StreamOf(m_pStream)));
}

UINT CFile::Write(const void* lpBuf, UINT nCount) {
  if (m_pStream == nullptr || lpBuf == nullptr || nCount == 0) return 0;
  if (m_nLastOp == kOpRead) std::fseek(StreamOf(m_pStream), 0, SEEK_CUR);
  m_nLastOp = kOpWrite;
  return static_cast<UINT>(std::fwrite(lpBuf, 1, nCount, StreamOf(m_pStream)));
}

LONG CFile::Seek(LONG lOff, UINT nFrom) {
  if (m_pStream == nullptr) return -1;
  int nOrigin;
  switch (nFrom) {
    case begin: nOrigin = SEEK_SET; break;
    case current: nOrigin = SEEK_CUR; break;
    case end: nOrigin = SEEK_END; break;
    default: return -1;
  }
  if (std::fseek(StreamOf(m_pStream), lOff, nOrigin) != 0) return -1;
  // The fseek above already allows either direction next, so no extra one is needed.
  m_nLastOp = kOpNone;
  long nPos = std::ftell(StreamOf(m_pStream));
  return nPos < 0 || nPos > 0x7FFFFFFFL ? -1 : static_cast<LONG>(nPos);
}

void CFile::SeekToBegin() { Seek(0, begin); }

// Returns the new position, which is the file's length, or 0 if the seek failed.
DWORD CFile::SeekToEnd() {
  LONG nPos = Seek(0, end);
  return nPos < 0 ? 0 : static_cast<DWORD>(nPos);
}

DWORD CFile::GetPosition() const {
  if (m_pStream == nullptr) return 0;
  long nPos = std::ftell(StreamOf(m_pStream));
  return nPos < 0 ? 0 : static_cast<DWORD>(nPos);
}

// NOTE: lengths past 4 GB read as 0xFFFFFFFF; the game's files are far smaller.
DWORD CFile::GetLength() const {
  if (m_pStream == nullptr) return 0;
  std::FILE* pFile = StreamOf(m_pStream);
  long nPos = std::ftell(pFile);
  if (nPos < 0 || std::fseek(pFile, 0, SEEK_END) != 0) return 0;
  long nEnd = std::ftell(pFile);
  // Puts the position back before nEnd is judged, so asking for the length does not disturb a read
  // or write in progress.
  std::fseek(pFile, nPos, SEEK_SET);
  if (nEnd < 0) return 0;
  return nEnd > 0xFFFFFFFFL ? 0xFFFFFFFFu : static_cast<DWORD>(nEnd);
}

CString CFile::GetFilePath() const { return m_strFileName; }
