#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

class CLogFile;
class CRezFileReader;

struct CKesInfoType;
struct CKesInfoRecord;

// One name=value pair of a record. Both texts are owned; an empty value is "", never null.
struct CKesInfoPair {
  CKesInfoPair* m_pNext;
  CKesInfoPair* m_pPrev;
  char* m_pszName;
  char* m_pszValue;
};

// One [type] record: its pairs in file order.
struct CKesInfoRecord {
  CKesInfoRecord* m_pNext;
  CKesInfoRecord* m_pPrev;
  CKesInfoPair* m_pFirstPair;
  CKesInfoPair* m_pLastPair;
  CKesInfoType* m_pType;
  // The pairs by name folded to lower case, so that neither lookups nor the parser's check for a
  // repeated name walk the list.
  std::unordered_map<std::string, CKesInfoPair*> m_PairIndex;

  // Names compare without regard to case.
  CKesInfoPair* FindPair(const char* pszName) const;
  const char* GetValue(const char* pszName, const char* pszDefault) const;
  int32_t GetInt(const char* pszName, int32_t nDefault) const;
  bool GetBool(const char* pszName, bool bDefault) const;
};

// A record type: every record of that name, over all files, in load order.
struct CKesInfoType {
  CKesInfoType* m_pNext;
  CKesInfoType* m_pPrev;
  char* m_pszName;
  CKesInfoRecord* m_pFirstRecord;
  CKesInfoRecord* m_pLastRecord;
};

// The store of the program's .kif files: configuration and localised texts. Files load one after
// the other into the same store; lookups never fail, they give the caller's default.
class CKesInfo {
public:
  CKesInfo();
  ~CKesInfo();

  // From the archive through pRez, else from disk. The records are added to the store. False for
  // no name, an unreadable or empty file; true once parsed, even when it yielded nothing.
  bool Load(const char* pszFileName, CRezFileReader* pRez);
  void Clear();

  // The value of pszValueName in the chosen record of the type: the first record, or with a key
  // field the first record whose key field holds the key value. The pointer lives until Clear.
  const char* GetString(const char* pszType, const char* pszKeyField, const char* pszKeyValue,
                        const char* pszValueName, const char* pszDefault, bool bIgnoreCase) const;
  int32_t GetInt(const char* pszType, const char* pszKeyField, const char* pszKeyValue,
                 const char* pszValueName, int32_t nDefault, bool bIgnoreCase) const;
  bool GetBool(const char* pszType, const char* pszKeyField, const char* pszKeyValue,
               const char* pszValueName, bool bDefault, bool bIgnoreCase) const;

  CKesInfoRecord* FindRecord(const char* pszType, const char* pszKeyField, const char* pszKeyValue,
                             bool bIgnoreCase) const;
  CKesInfoType* FindType(const char* pszName) const;

  void DumpToLog() const;

  // Parses bytes already in memory (what Load does after reading the file).
  void Parse(const char* pData, size_t nSize);

  CKesInfoType* m_pFirstType;
  CKesInfoType* m_pLastType;
  CLogFile* m_pLog;  // null: silent

private:
  CKesInfo(const CKesInfo&) = delete;
  CKesInfo& operator=(const CKesInfo&) = delete;

  CKesInfoType* GetOrAddType(const char* pszName, size_t nLen);

  // The types by name folded to lower case; the list above keeps their order.
  std::unordered_map<std::string, CKesInfoType*> m_TypeIndex;
  void AddLine(const char* pszLine, size_t nLen, CKesInfoRecord** ppCurrent);
};

// Base-10 reading of an info value: leading blanks and one sign, stops at the first non-digit,
// clamps to the 32-bit range; false when there is no digit.
bool KesInfoParseInt(const char* pszValue, int32_t* pnValue);

extern CKesInfo g_KesInfo;
