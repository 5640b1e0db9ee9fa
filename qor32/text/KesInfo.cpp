/*
 * Reads a text of bracketed headers and name=value lines into a tree of types, records and pairs,
 * and answers lookups on it. Load fetches the bytes and hands them to Parse, which cuts logical
 * lines and passes each to AddLine; a header opens a record, and the pairs after it go into that
 * record. Types and pairs sit both in a linked list, which keeps file order and is what Clear
 * frees, and in an index keyed by the lower-cased name, which serves the lookups. Strings and
 * nodes belong to the tree, so pointers handed out by the lookups end with Clear.
 */
#include "text/KesInfo.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "app/LogFile.h"
#include "classlib/afx.h"
#include "text/RezFileReader.h"
#include "win32/windows.h"

CKesInfo g_KesInfo;

namespace {

// The copy comes from malloc and must be released with free, as Clear does. The length is given
// because the source is usually a slice of a line.
char* CopyText(const char* psz, size_t nLen) {
  char* p = static_cast<char*>(malloc(nLen + 1));
  if (!p) return nullptr;
  memcpy(p, psz, nLen);
  p[nLen] = '\0';
  return p;
}

// A zero byte ends a line too, so one in the middle of the data splits the text there instead of
// ending the parse.
bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || IsLineEnd(c); }

// Names compare as _stricmp does: ASCII letters fold, every other byte stands.
std::string FoldName(const char* psz, size_t nLen) {
  std::string s(psz, nLen);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

bool TextEqual(const char* a, const char* b, bool bIgnoreCase) {
  return bIgnoreCase ? _stricmp(a, b) == 0 : strcmp(a, b) == 0;
}

// LINE_EMPTY means that input was consumed but gave no text, LINE_END that only blanks were left.
// Parse goes on after the first and stops at the second.
enum LineResult { LINE_READ, LINE_EMPTY, LINE_END };

// One logical line from *pPos on: escapes resolved, comments dropped, leading blanks skipped.
// NOTE: lines of any length are kept whole; cutting them would split a value and turn its tail
// into a pair of its own.
LineResult ReadLine(const char* pData, size_t nSize, size_t* pPos, std::string* pLine) {
  // *pPos moves past what was consumed, so repeated calls walk the whole text. Blanks before the
  // first character are skipped, line ends included, which also passes over blank lines; blanks at
  // the end of a line stay, so "a=1 # note" yields "a=1 " with its space.
  pLine->clear();
  size_t p = *pPos;
  while (p < nSize && IsBlank(pData[p])) p++;
  if (p >= nSize) {
    *pPos = p;
    return LINE_END;
  }
  while (p < nSize) {
    char c = pData[p];
    if (IsLineEnd(c)) break;
    if (c == '\\') {
      if (p + 1 >= nSize || IsLineEnd(pData[p + 1])) {
        p++;  // a backslash at the end of a line is dropped
        continue;
      }
      char e = pData[p + 1];
      p += 2;
      switch (e) {
        case 'n': e = '\n'; break;
        case 't': e = '\t'; break;
        case 'v': e = '\v'; break;
        case 'b': e = '\b'; break;
        case 'r': e = '\r'; break;
        case 'f': e = '\f'; break;
        case 'a': e = '\a'; break;
        default: break;
      }
      pLine->push_back(e);
      continue;
    }
    if (c == '#') {
      while (p < nSize && !IsLineEnd(pData[p])) p++;
      while (p < nSize && IsBlank(pData[p])) p++;
      // The blanks after the comment are already consumed, so the next call starts at the
      // following text.
      if (!pLine->empty()) break;
      continue;  // a comment-only line: the next physical line continues this one
    }
    pLine->push_back(c);
    p++;
  }
  *pPos = p;
  return pLine->empty() ? LINE_EMPTY : LINE_READ;
}

}  // namespace

// Reads a decimal number after optional white space and a sign, and ignores what follows the
// digits: "12abc" gives 12. Without a digit it returns false and leaves *pnValue untouched.
bool KesInfoParseInt(const char* pszValue, int32_t* pnValue) {
  if (!pszValue) return false;
  const char* p = pszValue;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') p++;
  bool bNegative = false;
  if (*p == '+' || *p == '-') {
    bNegative = *p == '-';
    p++;
  }
  if (*p < '0' || *p > '9') return false;
  int64_t n = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    n = n * 10 + (*p - '0');
    // The cap is one above INT32_MAX so that -2147483648 can still be reached after the sign is
    // applied; a positive number at the cap is clamped to 2147483647. Capping at each digit also
    // keeps n from overflowing on long input.
    if (n > int64_t(INT32_MAX) + 1) n = int64_t(INT32_MAX) + 1;  // saturate; clamped below
  }
  if (bNegative) n = -n;
  if (n > INT32_MAX) n = INT32_MAX;
  if (n < INT32_MIN) n = INT32_MIN;
  *pnValue = int32_t(n);
  return true;
}

CKesInfoPair* CKesInfoRecord::FindPair(const char* pszName) const {
  if (!pszName) return nullptr;
  auto it = m_PairIndex.find(FoldName(pszName, strlen(pszName)));
  return it == m_PairIndex.end() ? nullptr : it->second;
}

// The result points into the pair, or is pszDefault itself; the caller must not free it.
const char* CKesInfoRecord::GetValue(const char* pszName, const char* pszDefault) const {
  CKesInfoPair* p = FindPair(pszName);
  return p ? p->m_pszValue : pszDefault;
}

int32_t CKesInfoRecord::GetInt(const char* pszName, int32_t nDefault) const {
  CKesInfoPair* p = FindPair(pszName);
  int32_t n = nDefault;
  if (p && KesInfoParseInt(p->m_pszValue, &n)) return n;
  return nDefault;
}

// Only the words true and false count, in any letter case; a value such as "1" gives the default.
bool CKesInfoRecord::GetBool(const char* pszName, bool bDefault) const {
  CKesInfoPair* p = FindPair(pszName);
  if (!p) return bDefault;
  if (_stricmp(p->m_pszValue, "true") == 0) return true;
  if (_stricmp(p->m_pszValue, "false") == 0) return false;
  return bDefault;
}

CKesInfo::CKesInfo() : m_pFirstType(nullptr), m_pLastType(nullptr), m_pLog(nullptr) {}

CKesInfo::~CKesInfo() { Clear(); }

// Each next pointer is read before its node is freed. The indexes hold plain pointers into the
// same nodes, so a record's index goes with the record and the type index is emptied at the end.
void CKesInfo::Clear() {
  CKesInfoType* pType = m_pFirstType;
  while (pType) {
    CKesInfoRecord* pRecord = pType->m_pFirstRecord;
    while (pRecord) {
      CKesInfoPair* pPair = pRecord->m_pFirstPair;
      while (pPair) {
        CKesInfoPair* pNext = pPair->m_pNext;
        free(pPair->m_pszName);
        free(pPair->m_pszValue);
        delete pPair;
        pPair = pNext;
      }
      CKesInfoRecord* pNext = pRecord->m_pNext;
      delete pRecord;
      pRecord = pNext;
    }
    CKesInfoType* pNext = pType->m_pNext;
    free(pType->m_pszName);
    delete pType;
    pType = pNext;
  }
  m_pFirstType = m_pLastType = nullptr;
  m_TypeIndex.clear();
}

// Adds to what is already held, since Clear is not called here: a second file's records join the
// types of the first. False means that no data could be read or that it was empty; true says
// nothing about whether any record was found.
bool CKesInfo::Load(const char* pszFileName, CRezFileReader* pRez) {
  if (m_pLog) Printf(m_pLog, "CKesInfo::Load file name = %s pRez = %p\n", pszFileName ? pszFileName : "(null)", (void*)pRez);
  if (!pszFileName || !*pszFileName) return false;

  char* pData = nullptr;
  long nSize = 0;
  if (pRez) {
    // If the reader reports success without setting a size, -1 fails the check below.
    nSize = -1;
    void* pBuffer = nullptr;
    if (!pRez->ReadFile(pszFileName, &pBuffer, &nSize)) {
      // pBuffer starts as null, so this is harmless when the reader allocated nothing.
      free(pBuffer);
      return false;
    }
    pData = static_cast<char*>(pBuffer);
  } else {
    CFile file;
    if (!file.Open(pszFileName, CFile::modeRead | CFile::typeBinary)) return false;
    DWORD dwLength = file.GetLength();
    pData = static_cast<char*>(malloc(size_t(dwLength) + 1));
    if (!pData) return false;
    if (file.Read(pData, dwLength) != dwLength) {
      free(pData);
      return false;
    }
    pData[dwLength] = '\0';
    nSize = long(dwLength);
  }
  if (nSize < 1 || !pData) {
    free(pData);
    return false;
  }
  Parse(pData, size_t(nSize));
  free(pData);
  return true;
}

void CKesInfo::Parse(const char* pData, size_t nSize) {
  if (!pData) return;
  size_t nPos = 0;
  // NOTE: a byte-order mark is skipped, so that a record on the first line is not lost.
  if (nSize >= 3 && (unsigned char)pData[0] == 0xEF && (unsigned char)pData[1] == 0xBB &&
      (unsigned char)pData[2] == 0xBF)
    nPos = 3;
  std::string sLine;
  // Null until the first header, so pairs ahead of it are dropped. It lasts for one call, so no
  // record continues from one file into the next.
  CKesInfoRecord* pCurrent = nullptr;
  for (;;) {
    LineResult r = ReadLine(pData, nSize, &nPos, &sLine);
    if (r == LINE_END) break;
    // NOTE: a line that yields nothing (a lone backslash) is skipped; the rest of the file is
    // still read.
    if (r == LINE_EMPTY) continue;
    if (m_pLog) Printf(m_pLog, "CKesInfo::Load line = %s\n", sLine.c_str());
    AddLine(sLine.c_str(), sLine.size(), &pCurrent);
  }
}

// Names that differ only in letter case share one type, which keeps the spelling met first. Null
// comes back only when memory runs out.
CKesInfoType* CKesInfo::GetOrAddType(const char* pszName, size_t nLen) {
  std::string sKey = FoldName(pszName, nLen);
  auto it = m_TypeIndex.find(sKey);
  if (it != m_TypeIndex.end()) return it->second;
  char* pszCopy = CopyText(pszName, nLen);
  if (!pszCopy) return nullptr;
  CKesInfoType* pType = new (std::nothrow) CKesInfoType{};
  if (!pType) {
    free(pszCopy);
    return nullptr;
  }
  pType->m_pszName = pszCopy;
  m_TypeIndex.emplace(std::move(sKey), pType);
  pType->m_pPrev = m_pLastType;
  if (m_pLastType)
    m_pLastType->m_pNext = pType;
  else
    m_pFirstType = pType;
  m_pLastType = pType;
  return pType;
}

// Needs a line of at least one character, which Parse ensures, because nLen - 1 would otherwise
// wrap. *ppCurrent is cleared before a header is examined, so after a broken header the following
// pairs are dropped rather than added to the previous record.
void CKesInfo::AddLine(const char* pszLine, size_t nLen, CKesInfoRecord** ppCurrent) {
  if (pszLine[0] == '[') {
    *ppCurrent = nullptr;
    const char* pClose = static_cast<const char*>(memchr(pszLine + 1, ']', nLen - 1));
    if (!pClose) return;
    CKesInfoType* pType = GetOrAddType(pszLine + 1, size_t(pClose - (pszLine + 1)));
    if (!pType) return;
    // Every header makes a new record, even for a known type: two [Font] headers give one type
    // with two records. Text after the bracket is ignored.
    CKesInfoRecord* pRecord = new (std::nothrow) CKesInfoRecord{};
    if (!pRecord) return;
    pRecord->m_pType = pType;
    pRecord->m_pPrev = pType->m_pLastRecord;
    if (pType->m_pLastRecord)
      pType->m_pLastRecord->m_pNext = pRecord;
    else
      pType->m_pFirstRecord = pRecord;
    pType->m_pLastRecord = pRecord;
    *ppCurrent = pRecord;
    return;
  }
  CKesInfoRecord* pRecord = *ppCurrent;
  if (!pRecord) return;
  // The first equals sign divides the line, so "a=b=c" has the value "b=c". Nothing is trimmed:
  // "size = 5" is stored under "size " with its space.
  const char* pEq = static_cast<const char*>(memchr(pszLine, '=', nLen));
  if (!pEq || pEq == pszLine) return;
  std::string sKey = FoldName(pszLine, size_t(pEq - pszLine));
  if (pRecord->m_PairIndex.count(sKey)) return;  // the first occurrence wins
  char* pszName = CopyText(pszLine, size_t(pEq - pszLine));
  if (!pszName) return;
  char* pszValue = CopyText(pEq + 1, nLen - size_t(pEq + 1 - pszLine));
  CKesInfoPair* pPair = pszValue ? new (std::nothrow) CKesInfoPair{} : nullptr;
  // Reached with or without a value copy; free accepts null, so one path releases both cases.
  if (!pPair) {
    free(pszName);
    free(pszValue);
    return;
  }
  pPair->m_pszName = pszName;
  pPair->m_pszValue = pszValue;
  pPair->m_pPrev = pRecord->m_pLastPair;
  if (pRecord->m_pLastPair)
    pRecord->m_pLastPair->m_pNext = pPair;
  else
    pRecord->m_pFirstPair = pPair;
  pRecord->m_pLastPair = pPair;
  pRecord->m_PairIndex.emplace(std::move(sKey), pPair);
}

CKesInfoType* CKesInfo::FindType(const char* pszName) const {
  if (!pszName) return nullptr;
  auto it = m_TypeIndex.find(FoldName(pszName, strlen(pszName)));
  return it == m_TypeIndex.end() ? nullptr : it->second;
}

// Returns the first match in file order, searching the type's records one by one; records without
// the key field are passed over. A null pszKeyField asks for the type's first record. bIgnoreCase
// affects only the key's value, as type and field names ignore case anyway.
CKesInfoRecord* CKesInfo::FindRecord(const char* pszType, const char* pszKeyField, const char* pszKeyValue,
                                     bool bIgnoreCase) const {
  CKesInfoType* pType = FindType(pszType);
  if (!pType) return nullptr;
  if (!pszKeyField) return pType->m_pFirstRecord;
  if (!pszKeyValue) return nullptr;
  for (CKesInfoRecord* p = pType->m_pFirstRecord; p; p = p->m_pNext) {
    CKesInfoPair* pKey = p->FindPair(pszKeyField);
    if (pKey && TextEqual(pKey->m_pszValue, pszKeyValue, bIgnoreCase)) return p;
  }
  return nullptr;
}

const char* CKesInfo::GetString(const char* pszType, const char* pszKeyField, const char* pszKeyValue,
                                const char* pszValueName, const char* pszDefault, bool bIgnoreCase) const {
  if (!pszType || !pszValueName) return pszDefault;
  CKesInfoRecord* pRecord = FindRecord(pszType, pszKeyField, pszKeyValue, bIgnoreCase);
  return pRecord ? pRecord->GetValue(pszValueName, pszDefault) : pszDefault;
}

// The default covers a missing type, record or value as well as a value that does not start with a
// number.
int32_t CKesInfo::GetInt(const char* pszType, const char* pszKeyField, const char* pszKeyValue,
                         const char* pszValueName, int32_t nDefault, bool bIgnoreCase) const {
  if (!pszType || !pszValueName) return nDefault;
  CKesInfoRecord* pRecord = FindRecord(pszType, pszKeyField, pszKeyValue, bIgnoreCase);
  return pRecord ? pRecord->GetInt(pszValueName, nDefault) : nDefault;
}

bool CKesInfo::GetBool(const char* pszType, const char* pszKeyField, const char* pszKeyValue,
                       const char* pszValueName, bool bDefault, bool bIgnoreCase) const {
  if (!pszType || !pszValueName) return bDefault;
  CKesInfoRecord* pRecord = FindRecord(pszType, pszKeyField, pszKeyValue, bIgnoreCase);
  return pRecord ? pRecord->GetBool(pszValueName, bDefault) : bDefault;
}

// Follows the lists rather than the indexes, so the output keeps the order of the file.
void CKesInfo::DumpToLog() const {
  if (!m_pLog) return;
  Printf(m_pLog, "CKesInfo::DumpToLog start\n");
  for (CKesInfoType* pType = m_pFirstType; pType; pType = pType->m_pNext) {
    Printf(m_pLog, "  type = %s\n", pType->m_pszName);
    for (CKesInfoRecord* pRecord = pType->m_pFirstRecord; pRecord; pRecord = pRecord->m_pNext) {
      Printf(m_pLog, "    ---\n");
      for (CKesInfoPair* pPair = pRecord->m_pFirstPair; pPair; pPair = pPair->m_pNext)
        Printf(m_pLog, "      name = %s val = %s\n", pPair->m_pszName, pPair->m_pszValue);
    }
  }
  Printf(m_pLog, "CKesInfo::DumpToLog end\n");
}
