#pragma once

#include "classlib/afx.h"
#include "rez/RezHashTable.h"
#include "win32/windows.h"

class CRezDir;
class CRezMgr;
class CRezStream;
class CRezTypeGroup;

// The type key of an extension: up to four characters, upper-cased, the first in the highest used
// byte ("ANI" is 0x414E49). Empty, null or longer than four characters gives 0.
constexpr DWORD RezTypeKey(const char* pszExt) {
  if (!pszExt) return 0;
  DWORD dwKey = 0;
  int nLen = 0;
  for (const char* p = pszExt; *p; p++) {
    if (++nLen > 4) return 0;
    char c = *p;
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    dwKey = (dwKey << 8) | (BYTE)c;
  }
  return dwKey;
}

// One item of the archive. Its bytes stay in the archive until GetData or Read asks for them.
class CRezItem {
public:
  CRezItem();
  ~CRezItem();

  DWORD GetTypeKey() const;
  LPCSTR GetName() const { return m_sName; }
  DWORD GetSize() const { return m_dwSize; }
  DWORD GetTime() const { return m_dwTime; }
  CRezDir* GetDir() const { return m_pDir; }
  CRezTypeGroup* GetTypeGroup() const { return m_pGroup; }

  // The whole item, read once and cached until FreeData; null for an empty item or a failed read.
  BYTE* GetData();
  BOOL FreeData();
  BOOL Seek(DWORD dwPos);
  // A position other than 0xFFFFFFFF (-1) seeks first. Returns the bytes copied, 0 when nothing
  // is left or the archive came up short (the read position then stays).
  DWORD Read(void* pBuffer, DWORD dwCount, DWORD dwPos = 0xFFFFFFFF);

  CString m_sName;  // without extension
  CRezTypeGroup* m_pGroup;
  DWORD m_dwTime;  // seconds since 1970
  DWORD m_dwSize;
  CRezDir* m_pDir;
  DWORD m_dwDataPos;  // in its archive
  DWORD m_dwReadPos;
  CRezStream* m_pStream;
  BYTE* m_pData;

  // Link in the type group's name table, and in the manager's free list while pooled.
  CRezHashLink m_Link;
  CRezItem* m_pNextFree;

private:
  CRezItem(const CRezItem&) = delete;
  CRezItem& operator=(const CRezItem&) = delete;
};
