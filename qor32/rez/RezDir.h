#pragma once

#include <string>
#include <unordered_map>

#include "classlib/afx.h"
#include "rez/RezHashTable.h"
#include "rez/RezItem.h"
#include "win32/windows.h"

class CRezMgr;
class CRezStream;

// Longest path component a lookup copies; longer ones are cut and the rest becomes the next one.
#define REZ_MAX_NAME 1023

// The items of one type in one directory, by name.
class CRezTypeGroup {
public:
  CRezTypeGroup(CRezDir* pDir, DWORD dwType, DWORD dwItemBuckets);
  // Hands its items back to the manager's pool.
  ~CRezTypeGroup();

  DWORD GetTypeKey() const { return m_dwType; }
  CRezDir* GetDir() const { return m_pDir; }

  CRezItem* GetFirstItem() const;
  CRezItem* GetNextItem(const CRezItem* pItem) const;
  // Null for a null name; names compare without regard to case.
  CRezItem* FindItem(LPCSTR pszName) const;

  // Every change to m_Items goes through these, so the name index stays in step.
  void AddItem(CRezItem* pItem);
  void RemoveItem(CRezItem* pItem);

  DWORD m_dwType;
  CRezHashTable m_Items;
  CRezDir* m_pDir;
  CRezHashLink m_Link;

private:
  CRezTypeGroup(const CRezTypeGroup&) = delete;
  CRezTypeGroup& operator=(const CRezTypeGroup&) = delete;

  // The items by name folded to upper case, beside the length buckets that keep the walk order.
  std::unordered_multimap<std::string, CRezItem*> m_ItemIndex;
};

// What one Open or Mount may still read. A well-formed archive reads each block once, so its blocks
// together never exceed the image; shared or looping blocks of a corrupt one run out of budget.
struct CRezReadContext {
  CRezStream* m_pStream;
  uint64_t m_qwBudget;
};

// One directory of the archive tree: sub-directories by name, items grouped by type key.
class CRezDir {
public:
  CRezDir(CRezMgr* pMgr, CRezDir* pParent, LPCSTR pszName, DWORD dwBlockPos, DWORD dwBlockSize, DWORD dwTime);
  ~CRezDir();

  LPCSTR GetName() const { return m_sName; }
  CRezDir* GetParent() const { return m_pParent; }
  CRezMgr* GetMgr() const { return m_pMgr; }

  // Paths split at every byte that is not a name character ("\", "/", "_" alike); one leading
  // separator is dropped and names compare without regard to case.
  CRezDir* FindDir(LPCSTR pszPath);
  // The item at folders + name + extension ("INFO\LANGUAGE.KIF"); null for paths of 1023
  // characters or more.
  CRezItem* FindItem(LPCSTR pszPath);
  // The item whose last path component is its whole name, of the given type.
  CRezItem* FindItemOfType(LPCSTR pszPath, DWORD dwType);

  CRezDir* FindSubDir(LPCSTR pszName) const;
  CRezItem* GetItem(LPCSTR pszName, DWORD dwType) const;
  // Splits the extension off at the last "."; an extension of more than four characters gives null.
  CRezItem* GetItemByFileName(LPCSTR pszFileName) const;
  CRezTypeGroup* GetTypeGroup(DWORD dwType) const;

  // Iteration: the element is the cursor; null at the end. Sub-directories come by bucket of
  // name length modulo 5, type groups by key modulo 9, newest first within a bucket.
  CRezDir* GetFirstSubDir() const;
  CRezDir* GetNextSubDir(const CRezDir* pDir) const;
  CRezTypeGroup* GetFirstTypeGroup() const;
  CRezTypeGroup* GetNextTypeGroup(const CRezTypeGroup* pGroup) const;

  // Bytes 32 to 46, digits and ASCII letters; everything else separates.
  static BOOL IsNameChar(int c);

  // Reads this directory's block and then, in table order, the blocks of the sub-directories it
  // lists. A failure below leaves that directory empty and the walk goes on. *pbBlockRead tells
  // whether this directory's own block was good.
  BOOL ReadTree(CRezReadContext& ctx, DWORD dwPos, DWORD dwSize, BOOL bOverride, int nDepth,
                BOOL* pbBlockRead = nullptr);
  BOOL ReadBlock(CRezReadContext& ctx, DWORD dwPos, DWORD dwSize, BOOL bOverride);

  CString m_sName;
  DWORD m_dwBlockPos;
  DWORD m_dwBlockSize;
  DWORD m_dwTime;
  DWORD m_dwDataPos;   // lowest data position of its items
  DWORD m_dwDataSize;  // total size of its items
  CRezMgr* m_pMgr;
  CRezDir* m_pParent;
  CRezHashTable m_SubDirs;
  CRezHashTable m_TypeGroups;
  CRezHashLink m_Link;

private:
  // The sub-directories by name folded to upper case: the tables above bucket by name length and
  // keep the walk order, this finds a name without walking a bucket. A case-sensitive manager can
  // hold names that fold alike, so a name maps to all of them.
  std::unordered_multimap<std::string, CRezDir*> m_SubDirIndex;
  CRezDir(const CRezDir&) = delete;
  CRezDir& operator=(const CRezDir&) = delete;

  CRezDir* LookupSubDir(LPCSTR pszName) const;
  // The folder an item path names (this one when it names none) and its file name; null when
  // the path is too long or the folder is missing.
  CRezDir* SplitItemPath(LPCSTR pszPath, LPCSTR* ppszFileName);
  void ApplyBlock(CRezStream* pStream, const BYTE* pBlock, DWORD dwSize, BOOL bOverride);
  BOOL IsOnPath(DWORD dwBlockPos) const;
};
