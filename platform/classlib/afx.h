// Stand-in for the MFC 4.2 class library as the engine and the game use it: CObject, CString,
// CFile, the arrays (CObArray, CPtrArray, CStringArray), the lists (CObList, CPtrList) and the
// hash maps (CMapStringToOb, CMapStringToPtr, CMapPtrToPtr).
// Covers: the MFC names and signatures below, with MFC's hashing (string h = h*33 + byte from 0,
// pointer key >> 4, 17 buckets by default) and iteration order (buckets in index order, the newest
// key first within a bucket). Strings are reference-counted 8-bit strings with copy on write.
// Differs: nothing throws. Where MFC asserts or throws (bad index, failed file call, out of
// memory) these classes return a failure value, clamp the index or hand back a scratch slot.
// CFile::Write returns the number of bytes written instead of void. There is no run-time class
// information, no CArchive and no DEBUG_NEW.
// Uses only the C++ standard library.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// ---- Base types: the same definitions as win32/windows.h, so either header can come first ----

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef char TCHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
#define NULL 0
#endif

// An opaque iteration position of the lists and maps.
struct __POSITION {};
typedef __POSITION* POSITION;
#define BEFORE_START_POSITION ((POSITION)-1L)

class CArchive;

// ---- CObject ----

class CObject {
public:
  virtual ~CObject();
  // Serialisation is never used; the slot stays so that derived classes keep MFC's layout.
  virtual void Serialize(CArchive& ar);

protected:
  CObject();

private:
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
};

// ---- CString ----

class CString {
public:
  CString();
  CString(const CString& stringSrc);
  CString(LPCTSTR lpsz);  // null gives an empty string
  CString(LPCTSTR lpch, int nLength);
  CString(TCHAR ch, int nRepeat = 1);
  ~CString();

  int GetLength() const;
  BOOL IsEmpty() const;
  void Empty();

  // Out of range: GetAt and [] give 0, SetAt does nothing.
  TCHAR GetAt(int nIndex) const;
  TCHAR operator[](int nIndex) const;
  void SetAt(int nIndex, TCHAR ch);
  operator LPCTSTR() const;

  const CString& operator=(const CString& stringSrc);
  const CString& operator=(LPCTSTR lpsz);
  const CString& operator=(TCHAR ch);

  const CString& operator+=(const CString& string);
  const CString& operator+=(LPCTSTR lpsz);
  const CString& operator+=(TCHAR ch);

  friend CString operator+(const CString& string1, const CString& string2);
  friend CString operator+(const CString& string, LPCTSTR lpsz);
  friend CString operator+(LPCTSTR lpsz, const CString& string);
  friend CString operator+(const CString& string, TCHAR ch);
  friend CString operator+(TCHAR ch, const CString& string);

  // Byte-wise comparison: <0, 0, >0. CompareNoCase folds only the ASCII letters.
  int Compare(LPCTSTR lpsz) const;
  int CompareNoCase(LPCTSTR lpsz) const;

  // Start and count are clamped to the string.
  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;

  // ASCII letters only.
  void MakeUpper();
  void MakeLower();

  // Without an argument: blanks, tabs, line ends, vertical tabs and form feeds.
  void TrimLeft();
  void TrimLeft(TCHAR chTarget);
  void TrimLeft(LPCTSTR lpszTargets);
  void TrimRight();
  void TrimRight(TCHAR chTarget);
  void TrimRight(LPCTSTR lpszTargets);

  // These return the number of replacements, of removed characters, or the new length.
  int Replace(TCHAR chOld, TCHAR chNew);
  int Replace(LPCTSTR lpszOld, LPCTSTR lpszNew);
  int Remove(TCHAR chRemove);
  int Insert(int nIndex, TCHAR ch);
  int Insert(int nIndex, LPCTSTR pstr);
  int Delete(int nIndex, int nCount = 1);

  // Index of the first match at or after nStart, -1 when none.
  int Find(TCHAR ch) const;
  int Find(TCHAR ch, int nStart) const;
  int Find(LPCTSTR lpszSub) const;
  int Find(LPCTSTR lpszSub, int nStart) const;
  int ReverseFind(TCHAR ch) const;

  void Format(LPCTSTR lpszFormat, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(LPCTSTR lpszFormat, va_list argList);

  // The buffer holds at least nMinBufLength characters plus a NUL and is this string's own.
  LPTSTR GetBuffer(int nMinBufLength);
  // nNewLength -1: the length up to the first NUL.
  void ReleaseBuffer(int nNewLength = -1);
  LPTSTR GetBufferSetLength(int nNewLength);

private:
  void AppendChars(LPCTSTR lpch, int nCount);
  LPTSTR m_pchData;
};

bool operator==(const CString& s1, const CString& s2);
bool operator==(const CString& s1, LPCTSTR s2);
bool operator==(LPCTSTR s1, const CString& s2);
bool operator!=(const CString& s1, const CString& s2);
bool operator!=(const CString& s1, LPCTSTR s2);
bool operator!=(LPCTSTR s1, const CString& s2);
bool operator<(const CString& s1, const CString& s2);
bool operator<(const CString& s1, LPCTSTR s2);
bool operator<(LPCTSTR s1, const CString& s2);
bool operator>(const CString& s1, const CString& s2);
bool operator>(const CString& s1, LPCTSTR s2);
bool operator>(LPCTSTR s1, const CString& s2);
bool operator<=(const CString& s1, const CString& s2);
bool operator<=(const CString& s1, LPCTSTR s2);
bool operator<=(LPCTSTR s1, const CString& s2);
bool operator>=(const CString& s1, const CString& s2);
bool operator>=(const CString& s1, LPCTSTR s2);
bool operator>=(LPCTSTR s1, const CString& s2);

// ---- CFile ----

class CFileException;

// A whole file through the C library's buffered streams. Paths take "\" or "/" as separators.
class CFile : public CObject {
public:
  enum OpenFlags {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000
  };
  enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };

  CFile();
  ~CFile() override;

  // FALSE when already open, the name is null or empty, names a folder, or the file cannot be
  // opened. pError is not filled in.
  virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL);
  virtual void Close();
  virtual void Flush();

  // Bytes read or written; 0 (or fewer than asked) on failure or when not open.
  virtual UINT Read(void* lpBuf, UINT nCount);
  virtual UINT Write(const void* lpBuf, UINT nCount);

  // The new position, or -1 on failure (not open, bad origin, before the start).
  virtual LONG Seek(LONG lOff, UINT nFrom);
  void SeekToBegin();
  DWORD SeekToEnd();
  virtual DWORD GetPosition() const;
  virtual DWORD GetLength() const;

  CString GetFilePath() const;

private:
  void* m_pStream;  // the C library stream while open
  int m_nLastOp;    // 0 none, 1 read, 2 write: streams need a seek between the two
  CString m_strFileName;
};

// ---- Arrays ----

// Indices out of range: GetAt gives null, SetAt and RemoveAt do nothing, [] and ElementAt give
// a scratch slot. NOTE: MFC asserts there; a stray index must not reach outside the array.
class CObArray : public CObject {
public:
  CObArray();
  ~CObArray() override;

  int GetSize() const;
  int GetCount() const;
  int GetUpperBound() const;
  // New slots are null. nGrowBy -1 keeps the current growth step.
  void SetSize(int nNewSize, int nGrowBy = -1);
  void RemoveAll();

  CObject* GetAt(int nIndex) const;
  void SetAt(int nIndex, CObject* newElement);
  CObject*& ElementAt(int nIndex);
  CObject* operator[](int nIndex) const;
  CObject*& operator[](int nIndex);
  const CObject** GetData() const;
  CObject** GetData();

  // Grows to nIndex + 1 with null slots when needed.
  void SetAtGrow(int nIndex, CObject* newElement);
  int Add(CObject* newElement);  // the new element's index
  void InsertAt(int nIndex, CObject* newElement, int nCount = 1);
  void RemoveAt(int nIndex, int nCount = 1);

private:
  CObject** m_pData;
  int m_nSize;
  int m_nMaxSize;
  int m_nGrowBy;
};

class CPtrArray : public CObject {
public:
  CPtrArray();
  ~CPtrArray() override;

  int GetSize() const;
  int GetCount() const;
  int GetUpperBound() const;
  void SetSize(int nNewSize, int nGrowBy = -1);
  void RemoveAll();

  void* GetAt(int nIndex) const;
  void SetAt(int nIndex, void* newElement);
  void*& ElementAt(int nIndex);
  void* operator[](int nIndex) const;
  void*& operator[](int nIndex);
  const void** GetData() const;
  void** GetData();

  void SetAtGrow(int nIndex, void* newElement);
  int Add(void* newElement);
  void InsertAt(int nIndex, void* newElement, int nCount = 1);
  void RemoveAt(int nIndex, int nCount = 1);

private:
  void** m_pData;
  int m_nSize;
  int m_nMaxSize;
  int m_nGrowBy;
};

class CStringArray : public CObject {
public:
  CStringArray();
  ~CStringArray() override;

  int GetSize() const;
  int GetCount() const;
  int GetUpperBound() const;
  void SetSize(int nNewSize, int nGrowBy = -1);  // new slots are empty strings
  void RemoveAll();

  CString GetAt(int nIndex) const;  // empty out of range
  void SetAt(int nIndex, LPCTSTR newElement);
  void SetAt(int nIndex, const CString& newElement);
  CString& ElementAt(int nIndex);
  CString operator[](int nIndex) const;
  CString& operator[](int nIndex);
  const CString* GetData() const;
  CString* GetData();

  void SetAtGrow(int nIndex, LPCTSTR newElement);
  void SetAtGrow(int nIndex, const CString& newElement);
  int Add(LPCTSTR newElement);
  int Add(const CString& newElement);
  void InsertAt(int nIndex, LPCTSTR newElement, int nCount = 1);
  void InsertAt(int nIndex, const CString& newElement, int nCount = 1);
  void RemoveAt(int nIndex, int nCount = 1);

private:
  CString* m_pData;
  int m_nSize;
  int m_nMaxSize;
  int m_nGrowBy;
};

// ---- Lists ----

// Doubly linked lists; a POSITION is a node and stays valid until that node is removed.
// A null position or an empty list: GetNext/GetPrev/GetAt/GetHead/GetTail give a scratch slot
// (and GetNext/GetPrev leave the position null), RemoveHead/RemoveTail give null,
// RemoveAt/SetAt do nothing. NOTE: MFC asserts there.
class CObList : public CObject {
public:
  explicit CObList(int nBlockSize = 10);
  ~CObList() override;

  int GetCount() const;
  int GetSize() const;
  BOOL IsEmpty() const;

  CObject*& GetHead();
  CObject* GetHead() const;
  CObject*& GetTail();
  CObject* GetTail() const;

  CObject* RemoveHead();
  CObject* RemoveTail();
  POSITION AddHead(CObject* newElement);
  POSITION AddTail(CObject* newElement);
  void RemoveAll();

  POSITION GetHeadPosition() const;
  POSITION GetTailPosition() const;
  CObject*& GetNext(POSITION& rPosition);
  CObject* GetNext(POSITION& rPosition) const;
  CObject*& GetPrev(POSITION& rPosition);
  CObject* GetPrev(POSITION& rPosition) const;

  CObject*& GetAt(POSITION position);
  CObject* GetAt(POSITION position) const;
  void SetAt(POSITION pos, CObject* newElement);
  void RemoveAt(POSITION position);

  // A null position adds at the head (InsertBefore) or the tail (InsertAfter).
  POSITION InsertBefore(POSITION position, CObject* newElement);
  POSITION InsertAfter(POSITION position, CObject* newElement);

  // Search from the head, or after startAfter; null when not found or out of range.
  POSITION Find(CObject* searchValue, POSITION startAfter = NULL) const;
  POSITION FindIndex(int nIndex) const;

private:
  struct CNode;
  CNode* m_pNodeHead;
  CNode* m_pNodeTail;
  int m_nCount;
};

class CPtrList : public CObject {
public:
  explicit CPtrList(int nBlockSize = 10);
  ~CPtrList() override;

  int GetCount() const;
  int GetSize() const;
  BOOL IsEmpty() const;

  void*& GetHead();
  void* GetHead() const;
  void*& GetTail();
  void* GetTail() const;

  void* RemoveHead();
  void* RemoveTail();
  POSITION AddHead(void* newElement);
  POSITION AddTail(void* newElement);
  void RemoveAll();

  POSITION GetHeadPosition() const;
  POSITION GetTailPosition() const;
  void*& GetNext(POSITION& rPosition);
  void* GetNext(POSITION& rPosition) const;
  void*& GetPrev(POSITION& rPosition);
  void* GetPrev(POSITION& rPosition) const;

  void*& GetAt(POSITION position);
  void* GetAt(POSITION position) const;
  void SetAt(POSITION pos, void* newElement);
  void RemoveAt(POSITION position);

  POSITION InsertBefore(POSITION position, void* newElement);
  POSITION InsertAfter(POSITION position, void* newElement);

  POSITION Find(void* searchValue, POSITION startAfter = NULL) const;
  POSITION FindIndex(int nIndex) const;

private:
  struct CNode;
  CNode* m_pNodeHead;
  CNode* m_pNodeTail;
  int m_nCount;
};

// ---- Maps ----

// Hash maps with MFC's buckets: a new key goes to the head of its bucket; GetNextAssoc visits
// the buckets in index order. Keys are case-sensitive. SetAt and [] overwrite a value without
// deleting it; RemoveKey and RemoveAll never delete values either.
class CMapStringToOb : public CObject {
public:
  explicit CMapStringToOb(int nBlockSize = 10);
  ~CMapStringToOb() override;

  int GetCount() const;
  int GetSize() const;
  BOOL IsEmpty() const;

  BOOL Lookup(LPCTSTR key, CObject*& rValue) const;
  CObject*& operator[](LPCTSTR key);  // adds the key with a null value when missing
  void SetAt(LPCTSTR key, CObject* newValue);
  BOOL RemoveKey(LPCTSTR key);
  void RemoveAll();

  // Null when the map is empty.
  POSITION GetStartPosition() const;
  // Sets rNextPosition to null after the last entry; a null position leaves the outputs alone.
  void GetNextAssoc(POSITION& rNextPosition, CString& rKey, CObject*& rValue) const;

  UINT GetHashTableSize() const;
  // Takes effect only while the map is empty; a size of 0 is refused.
  void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);
  UINT HashKey(LPCTSTR key) const;

private:
  struct CAssoc;
  CAssoc* GetAssocAt(LPCTSTR key, UINT& nHash) const;
  CAssoc** m_pHashTable;
  UINT m_nHashTableSize;
  int m_nCount;
};

class CMapStringToPtr : public CObject {
public:
  explicit CMapStringToPtr(int nBlockSize = 10);
  ~CMapStringToPtr() override;

  int GetCount() const;
  int GetSize() const;
  BOOL IsEmpty() const;

  BOOL Lookup(LPCTSTR key, void*& rValue) const;
  void*& operator[](LPCTSTR key);
  void SetAt(LPCTSTR key, void* newValue);
  BOOL RemoveKey(LPCTSTR key);
  void RemoveAll();

  POSITION GetStartPosition() const;
  void GetNextAssoc(POSITION& rNextPosition, CString& rKey, void*& rValue) const;

  UINT GetHashTableSize() const;
  void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);
  UINT HashKey(LPCTSTR key) const;

private:
  struct CAssoc;
  CAssoc* GetAssocAt(LPCTSTR key, UINT& nHash) const;
  CAssoc** m_pHashTable;
  UINT m_nHashTableSize;
  int m_nCount;
};

class CMapPtrToPtr : public CObject {
public:
  explicit CMapPtrToPtr(int nBlockSize = 10);
  ~CMapPtrToPtr() override;

  int GetCount() const;
  int GetSize() const;
  BOOL IsEmpty() const;

  BOOL Lookup(void* key, void*& rValue) const;
  void*& operator[](void* key);
  void SetAt(void* key, void* newValue);
  BOOL RemoveKey(void* key);
  void RemoveAll();

  POSITION GetStartPosition() const;
  void GetNextAssoc(POSITION& rNextPosition, void*& rKey, void*& rValue) const;

  UINT GetHashTableSize() const;
  void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);
  UINT HashKey(void* key) const;

private:
  struct CAssoc;
  CAssoc* GetAssocAt(void* key, UINT& nHash) const;
  CAssoc** m_pHashTable;
  UINT m_nHashTableSize;
  int m_nCount;
};
