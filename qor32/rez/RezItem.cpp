/*
 * Gives access to an item's bytes, either whole through GetData, which keeps a copy, or in pieces
 * through Read, which uses that copy when there is one and otherwise goes to the archive's stream.
 */
#include "rez/RezItem.h"

#include <cstring>
#include <new>

#include "rez/RezDir.h"
#include "rez/RezStream.h"

CRezItem::CRezItem()
    : m_pGroup(nullptr),
      m_dwTime(0),
      m_dwSize(0),
      m_pDir(nullptr),
      m_dwDataPos(0),
      m_dwReadPos(0),
      m_pStream(nullptr),
      m_pData(nullptr),
      m_pNextFree(nullptr) {}

CRezItem::~CRezItem() { FreeData(); }

DWORD CRezItem::GetTypeKey() const { return m_pGroup ? m_pGroup->m_dwType : 0; }

BYTE* CRezItem::GetData() {
  if (m_pData) return m_pData;
  if (m_dwSize == 0 || !m_pStream) return nullptr;
  BYTE* pData = new (std::nothrow) BYTE[m_dwSize];
  if (!pData) return nullptr;
  if (m_pStream->Read(m_dwDataPos, 0, m_dwSize, pData) != m_dwSize) {
    delete[] pData;
    return nullptr;
  }
  m_pData = pData;
  return m_pData;
}

BOOL CRezItem::FreeData() {
  delete[] m_pData;
  m_pData = nullptr;
  return TRUE;
}

// Any position is accepted; Read returns 0 when it lies at or past the end.
BOOL CRezItem::Seek(DWORD dwPos) {
  m_dwReadPos = dwPos;
  return TRUE;
}

DWORD CRezItem::Read(void* pBuffer, DWORD dwCount, DWORD dwPos) {
  if (dwPos != 0xFFFFFFFF) Seek(dwPos);
  if (!pBuffer || m_dwReadPos >= m_dwSize) return 0;
  DWORD dwLeft = m_dwSize - m_dwReadPos;
  // With size 100 and read position 90, a request for 20 bytes is cut to 10.
  if (dwCount > dwLeft) dwCount = dwLeft;
  if (dwCount == 0) return 0;
  if (m_pData) {
    memcpy(pBuffer, m_pData + m_dwReadPos, dwCount);
  } else {
    if (!m_pStream || m_pStream->Read(m_dwDataPos, m_dwReadPos, dwCount, pBuffer) != dwCount) return 0;
  }
  m_dwReadPos += dwCount;
  return dwCount;
}
