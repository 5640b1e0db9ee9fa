/*
 * Serves bounded reads from an archive image in memory, either borrowed through Open or loaded
 * through OpenFile into a buffer the stream owns. Both calls close the stream first. A failed
 * attempt therefore leaves it closed rather than on its old image.
 */
#include "rez/RezStream.h"

#include <cstring>
#include <new>

#include "classlib/afx.h"

CRezStream::~CRezStream() = default;

DWORD CRezStream::Write(DWORD, DWORD, DWORD, const void*) { return 0; }

BOOL CRezStream::Close() { return TRUE; }

CRezMemStream::CRezMemStream() : m_pImage(nullptr), m_dwSize(0), m_pOwned(nullptr), m_bOpen(FALSE) {}

CRezMemStream::~CRezMemStream() { Close(); }

DWORD CRezMemStream::Read(DWORD dwPos, DWORD dwOffset, DWORD dwCount, void* pBuffer) {
  if (!m_bOpen || !pBuffer) return 0;
  // 64-bit sums: a corrupt position near 4 GiB must not wrap into the image.
  uint64_t qwStart = (uint64_t)dwPos + dwOffset;
  if (qwStart >= m_dwSize) return 0;
  uint64_t qwLeft = m_dwSize - qwStart;
  // Cuts the count at the end of the image: with 100 bytes, a start of 94 and a count of 20, it
  // copies 6.
  DWORD dwCopy = qwLeft < dwCount ? (DWORD)qwLeft : dwCount;
  memcpy(pBuffer, m_pImage + qwStart, dwCopy);
  return dwCopy;
}

BOOL CRezMemStream::Close() {
  // m_pOwned is null for a borrowed image, so the caller's memory is not freed here.
  delete[] m_pOwned;
  m_pOwned = nullptr;
  m_pImage = nullptr;
  m_dwSize = 0;
  m_bOpen = FALSE;
  return TRUE;
}

BOOL CRezMemStream::IsOpen() const { return m_bOpen; }

DWORD CRezMemStream::GetSize() const { return m_dwSize; }

BOOL CRezMemStream::Open(const void* pImage, DWORD dwSize) {
  Close();
  if (!pImage) return FALSE;
  m_pImage = static_cast<const BYTE*>(pImage);
  m_dwSize = dwSize;
  m_bOpen = TRUE;
  return TRUE;
}

BOOL CRezMemStream::OpenFile(LPCSTR pszPath) {
  Close();
  if (!pszPath || !*pszPath) return FALSE;
  CFile file;
  if (!file.Open(pszPath, CFile::modeRead | CFile::typeBinary | CFile::shareDenyWrite)) return FALSE;
  DWORD dwSize = file.GetLength();
  // An empty file still opens, as an image of size 0 from which Read copies nothing.
  BYTE* pData = new (std::nothrow) BYTE[dwSize ? dwSize : 1];
  if (!pData) return FALSE;
  if (file.Read(pData, dwSize) != dwSize) {
    delete[] pData;
    return FALSE;
  }
  file.Close();
  m_pOwned = pData;
  m_pImage = pData;
  m_dwSize = dwSize;
  m_bOpen = TRUE;
  return TRUE;
}
