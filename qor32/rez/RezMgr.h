#pragma once

#include "classlib/afx.h"
#include "rez/RezDir.h"
#include "rez/RezItem.h"
#include "rez/RezStream.h"
#include "win32/windows.h"

#define REZ_HEADER_SIZE 168
#define REZ_ITEMS_PER_BLOCK 100

// The resource archive: opens the main archive (an embedded "REZFILE" resource, a memory image
// or a file), mounts further archives over the same tree, and resolves paths to directories and
// items. Corrupt archives are read safely: a bad header fails Open, a bad directory block leaves
// that directory empty.
class CRezMgr {
public:
  CRezMgr();
  ~CRezMgr();

  // The type defaults to "REZFILE". Fails for a null module or name, a missing or empty resource,
  // a wrong fixed header byte or version, or an unreadable root directory block. The manager
  // counts as open once its stream is, even when the header then fails; opening an open manager
  // closes it first.
  BOOL Open(HMODULE hModule, LPCSTR pszName, LPCSTR pszType = nullptr);
  // Over an open archive: same-named items of one type are replaced with bOverride, kept without.
  BOOL Mount(HMODULE hModule, LPCSTR pszName, BOOL bOverride, LPCSTR pszType = nullptr);
  // The image is read in place and must stay valid until Close.
  BOOL OpenMemory(const void* pImage, DWORD dwSize);
  BOOL MountMemory(const void* pImage, DWORD dwSize, BOOL bOverride);
  BOOL OpenFile(LPCSTR pszPath);
  BOOL MountFile(LPCSTR pszPath, BOOL bOverride);
  // Frees the tree, the streams and the item pool; safe when closed.
  BOOL Close();

  BOOL IsOpen() const { return m_bOpened; }
  CRezDir* GetRoot() const { return m_pRoot; }
  LPCSTR GetTitle() const { return m_szTitle; }

  CRezDir* FindDir(LPCSTR pszPath);
  CRezItem* FindItem(LPCSTR pszPath);
  CRezItem* FindItemOfType(LPCSTR pszPath, DWORD dwType);

  // Names compare without regard to case unless this is set; nothing sets it.
  BOOL NamesEqual(LPCSTR psz1, LPCSTR psz2) const;

  CRezItem* AllocItem();
  void FreeItem(CRezItem* pItem);

  DWORD m_dwDirBuckets;    // sub-directories of a directory
  DWORD m_dwGroupBuckets;  // type groups of a directory
  DWORD m_dwItemBuckets;   // items of a type group

  // Header values of the main archive (offsets 131 to 167) and the maxima over all mounted ones.
  DWORD m_dwRootPos;
  DWORD m_dwRootSize;
  DWORD m_dwRootTime;
  DWORD m_dwDataEnd;
  DWORD m_dwArchiveTime;
  DWORD m_dwMaxReserved1;
  DWORD m_dwMaxDirName;
  DWORD m_dwMaxItemName;
  DWORD m_dwMaxReserved2;
  BYTE m_byFlag;

private:
  CRezMgr(const CRezMgr&) = delete;
  CRezMgr& operator=(const CRezMgr&) = delete;

  BOOL OpenStream(CRezMemStream* pStream);
  BOOL MountStream(CRezMemStream* pStream, BOOL bOverride);
  const void* FindImage(HMODULE hModule, LPCSTR pszName, LPCSTR pszType, DWORD* pdwSize);
  void RaiseMaxima(const BYTE* pHeader);

  CPtrArray m_Streams;  // CRezStream*, the main archive's first
  CRezStream* m_pMainStream;
  BOOL m_bOpened;
  BOOL m_bCaseSensitive;
  CString m_sArchivePath;
  char m_szTitle[61];
  CRezDir* m_pRoot;

  CRezItem* m_pFreeItems;
  CPtrArray m_ItemBlocks;  // CRezItem[REZ_ITEMS_PER_BLOCK]
};
