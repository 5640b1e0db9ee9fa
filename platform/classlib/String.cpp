/*
 * Implements CString as a pointer to characters that follow a header holding a reference count,
 * length and capacity. Copies share one block, so a change must first get a private one: in-place
 * edits call GetBuffer, appends go through AppendChars, and other edits build a new string and
 * assign it. Code that writes through GetBuffer and changes the length must finish with
 * ReleaseBuffer, which records the length and the closing NUL. Counts are atomic, so separate
 * strings sharing a block can be used on different threads, but one string object has no lock of
 * its own.
 */
#include "afx.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The block in front of every string's characters. nRefs -1 marks the shared empty string,
// which is never written to or freed.
struct CStringData {
  std::atomic<long> nRefs;
  int nDataLength;
  // Characters the block can hold, not counting the NUL, so chars[nAllocLength] can always take
  // the terminator.
  int nAllocLength;
  char chars[1];
};

constinit CStringData s_emptyData = {-1, 0, 0, {0}};

// Steps back from the characters to their header. The pointer must be a string's m_pchData, not a
// place within the text.
CStringData* DataOf(LPTSTR p) {
  return reinterpret_cast<CStringData*>(p - offsetof(CStringData, chars));
}

LPTSTR EmptyChars() { return s_emptyData.chars; }

bool IsEmptyBlock(LPTSTR p) { return p == s_emptyData.chars; }

// A fresh block with room for nLen characters and a NUL, holding refcount 1 and length nLen.
LPTSTR AllocChars(int nLen) {
  // A length of zero or less gives the shared empty block, so the result is not always private or
  // writable.
  if (nLen <= 0) return EmptyChars();
  // Never less than the header itself, however short the text.
  void* pMem = ::operator new(std::max(sizeof(CStringData), offsetof(CStringData, chars) + static_cast<size_t>(nLen) + 1));
  // The length is set to the full capacity. Callers that store less text must lower it themselves,
  // and the characters up to nLen are theirs to fill.
  CStringData* pData = new (pMem) CStringData{1, nLen, nLen, {0}};
  LPTSTR p = reinterpret_cast<char*>(pData) + offsetof(CStringData, chars);
  p[nLen] = '\0';
  return p;
}

void ReleaseChars(LPTSTR p) {
  if (IsEmptyBlock(p)) return;
  CStringData* pData = DataOf(p);
  // fetch_sub returns the count before the decrease, so 1 means this was the last owner. The
  // acquire-release order makes other owners' use of the block finish before it is freed.
  if (pData->nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    pData->~CStringData();
    ::operator delete(pData);
  }
}

int SafeLen(LPCTSTR lpsz) {
  if (lpsz == nullptr) return 0;
  size_t n = std::strlen(lpsz);
  // Capped so that the length plus its NUL still fits in an int.
  return n > static_cast<size_t>(INT_MAX - 1) ? INT_MAX - 1 : static_cast<int>(n);
}

LPCTSTR SafeStr(LPCTSTR lpsz) { return lpsz != nullptr ? lpsz : ""; }

bool IsBlank(TCHAR ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

// Folds ASCII letters only, whatever the locale: 'A' (65) becomes 97. The unsigned result makes
// bytes above 127 sort after ASCII.
unsigned char FoldLower(TCHAR ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// strcmp promises only the sign of its result, so it is reduced to -1, 0 or 1.
int Sign(int n) { return n < 0 ? -1 : (n > 0 ? 1 : 0); }

}  // namespace

// ---- Construction and assignment ----

CString::CString() : m_pchData(EmptyChars()) {}

CString::CString(const CString& stringSrc) : m_pchData(stringSrc.m_pchData) {
  // Relaxed order is enough here, since the source string already keeps the block alive.
  if (!IsEmptyBlock(m_pchData)) DataOf(m_pchData)->nRefs.fetch_add(1, std::memory_order_relaxed);
}

CString::CString(LPCTSTR lpsz) : CString(lpsz, SafeLen(lpsz)) {}

// Copies exactly nLength bytes, including any NUL among them, so the caller must have that many to
// read. Null or a length of zero or less gives an empty string.
CString::CString(LPCTSTR lpch, int nLength) : m_pchData(EmptyChars()) {
  if (lpch == nullptr || nLength <= 0) return;
  m_pchData = AllocChars(nLength);
  std::memcpy(m_pchData, lpch, static_cast<size_t>(nLength));
}

CString::CString(TCHAR ch, int nRepeat) : m_pchData(EmptyChars()) {
  if (nRepeat <= 0) return;
  m_pchData = AllocChars(nRepeat);
  std::memset(m_pchData, ch, static_cast<size_t>(nRepeat));
}

CString::~CString() { ReleaseChars(m_pchData); }

const CString& CString::operator=(const CString& stringSrc) {
  // Covers self-assignment as well as two strings that already share a block; neither needs a
  // change of count.
  if (m_pchData != stringSrc.m_pchData) {
    LPTSTR pOld = m_pchData;
    m_pchData = stringSrc.m_pchData;
    if (!IsEmptyBlock(m_pchData)) DataOf(m_pchData)->nRefs.fetch_add(1, std::memory_order_relaxed);
    ReleaseChars(pOld);
  }
  return *this;
}

// The source may point into this string's own characters, so copy before releasing.
const CString& CString::operator=(LPCTSTR lpsz) {
  CString sNew(lpsz);
  return *this = sNew;
}

const CString& CString::operator=(TCHAR ch) {
  CString sNew(ch, 1);
  return *this = sNew;
}

// ---- Length and characters ----

int CString::GetLength() const { return DataOf(m_pchData)->nDataLength; }

BOOL CString::IsEmpty() const { return GetLength() == 0; }

void CString::Empty() {
  ReleaseChars(m_pchData);
  m_pchData = EmptyChars();
}

// An index outside the text yields NUL instead of reading past the block.
TCHAR CString::GetAt(int nIndex) const {
  return (nIndex >= 0 && nIndex < GetLength()) ? m_pchData[nIndex] : '\0';
}

TCHAR CString::operator[](int nIndex) const { return GetAt(nIndex); }

void CString::SetAt(int nIndex, TCHAR ch) {
  // An empty string always returns here, so the shared empty block is not written.
  if (nIndex < 0 || nIndex >= GetLength()) return;
  GetBuffer(0)[nIndex] = ch;
}

// The pointer is the string's own storage and must not be kept across a change to the string or
// its destruction.
CString::operator LPCTSTR() const { return m_pchData; }

// ---- Concatenation ----

// lpch may point into this string's own characters: the old block is released only after
// the copy, and an in-place append never overlaps its source.
void CString::AppendChars(LPCTSTR lpch, int nAdd) {
  if (lpch == nullptr || nAdd <= 0) return;
  int nOld = GetLength();
  // Written as a subtraction so that the test cannot overflow. An append that would be too long
  // leaves the string as it was.
  if (nAdd > INT_MAX - 1 - nOld) return;
  CStringData* pData = DataOf(m_pchData);
  int nNew = nOld + nAdd;
  // A new block is needed when the current one is the empty block, is shared, or is too small.
  // Otherwise the text is extended in place.
  if (IsEmptyBlock(m_pchData) || pData->nRefs.load(std::memory_order_acquire) > 1 ||
      nNew > pData->nAllocLength) {
    // Grow by half again so that repeated appends stay linear.
    int nAlloc = nNew;
    // Appending 3 characters to 10 gives 13 plus 5 spare, so capacity 18, and the next 5
    // characters fit in place. The first append to an empty string gets no spare room.
    if (nOld > 0 && nOld / 2 < INT_MAX - 1 - nNew) nAlloc = nNew + nOld / 2;
    LPTSTR pNew = AllocChars(nAlloc);
    std::memcpy(pNew, m_pchData, static_cast<size_t>(nOld));
    std::memcpy(pNew + nOld, lpch, static_cast<size_t>(nAdd));
    pNew[nNew] = '\0';
    // AllocChars recorded the padded capacity as the length, so it is set back to the real one.
    DataOf(pNew)->nDataLength = nNew;
    ReleaseChars(m_pchData);
    m_pchData = pNew;
  } else {
    std::memmove(m_pchData + nOld, lpch, static_cast<size_t>(nAdd));
    m_pchData[nNew] = '\0';
    pData->nDataLength = nNew;
  }
}

const CString& CString::operator+=(LPCTSTR lpsz) {
  AppendChars(lpsz, SafeLen(lpsz));
  return *this;
}

// Uses the stored length rather than strlen, so NULs inside the text are carried over.
const CString& CString::operator+=(const CString& string) {
  AppendChars(string.m_pchData, string.GetLength());
  return *this;
}

const CString& CString::operator+=(TCHAR ch) {
  AppendChars(&ch, 1);
  return *this;
}

// s begins by sharing string1's block, and the append then moves it to its own. string1 is
// unaffected, and an empty string2 costs no character copy.
CString operator+(const CString& string1, const CString& string2) {
  CString s(string1);
  s += string2;
  return s;
}

CString operator+(const CString& string, LPCTSTR lpsz) {
  CString s(string);
  s += lpsz;
  return s;
}

CString operator+(LPCTSTR lpsz, const CString& string) {
  CString s(lpsz);
  s += string;
  return s;
}

CString operator+(const CString& string, TCHAR ch) {
  CString s(string);
  s += ch;
  return s;
}

CString operator+(TCHAR ch, const CString& string) {
  CString s(ch, 1);
  s += string;
  return s;
}

// ---- Comparison ----

int CString::Compare(LPCTSTR lpsz) const { return Sign(std::strcmp(m_pchData, SafeStr(lpsz))); }

// Both strings are folded and compared byte by byte. If one ends first, its NUL differs from the
// other's character, so the shorter string sorts first.
int CString::CompareNoCase(LPCTSTR lpsz) const {
  const char* p1 = m_pchData;
  const char* p2 = SafeStr(lpsz);
  for (;; ++p1, ++p2) {
    unsigned char c1 = FoldLower(*p1);
    unsigned char c2 = FoldLower(*p2);
    if (c1 != c2) return c1 < c2 ? -1 : 1;
    if (c1 == 0) return 0;
  }
}

bool operator==(const CString& s1, const CString& s2) { return s1.Compare(s2) == 0; }
bool operator==(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) == 0; }
bool operator==(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) == 0; }
bool operator!=(const CString& s1, const CString& s2) { return s1.Compare(s2) != 0; }
bool operator!=(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) != 0; }
bool operator!=(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) != 0; }
bool operator<(const CString& s1, const CString& s2) { return s1.Compare(s2) < 0; }
bool operator<(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) < 0; }
// With the plain pointer on the left the operands are swapped, so the test is reversed too: s1 <
// s2 holds when s2 compares greater than s1.
bool operator<(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) > 0; }
bool operator>(const CString& s1, const CString& s2) { return s1.Compare(s2) > 0; }
bool operator>(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) > 0; }
bool operator>(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) < 0; }
bool operator<=(const CString& s1, const CString& s2) { return s1.Compare(s2) <= 0; }
bool operator<=(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) <= 0; }
bool operator<=(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) >= 0; }
bool operator>=(const CString& s1, const CString& s2) { return s1.Compare(s2) >= 0; }
bool operator>=(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) >= 0; }
bool operator>=(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) <= 0; }

// ---- Substrings ----

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

// Out-of-range arguments are clamped: on "hello", Mid(3, 10) has 2 characters left and returns
// "lo". A negative start becomes 0 without shortening the count.
CString CString::Mid(int nFirst, int nCount) const {
  int nLen = GetLength();
  if (nFirst < 0) nFirst = 0;
  if (nCount < 0) nCount = 0;
  if (nFirst >= nLen) return CString();
  if (nCount > nLen - nFirst) nCount = nLen - nFirst;
  // Returning the whole string shares its block instead of copying the text.
  if (nFirst == 0 && nCount == nLen) return *this;
  return CString(m_pchData + nFirst, nCount);
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

// The count is clamped first so that the start cannot go negative: Right(2) of a 5-character
// string is Mid(3, 2).
CString CString::Right(int nCount) const {
  int nLen = GetLength();
  if (nCount < 0) nCount = 0;
  if (nCount > nLen) nCount = nLen;
  return Mid(nLen - nCount, nCount);
}

// ---- Case and trimming ----

void CString::MakeUpper() {
  int nLen = GetLength();
  if (nLen == 0) return;
  // Gets a private block, so other strings sharing the text keep their case. The length does not
  // change, so no ReleaseBuffer is needed.
  LPTSTR p = GetBuffer(0);
  for (int i = 0; i < nLen; ++i)
    if (p[i] >= 'a' && p[i] <= 'z') p[i] = static_cast<char>(p[i] - ('a' - 'A'));
}

void CString::MakeLower() {
  int nLen = GetLength();
  if (nLen == 0) return;
  LPTSTR p = GetBuffer(0);
  for (int i = 0; i < nLen; ++i) p[i] = static_cast<char>(FoldLower(p[i]));
}

namespace {

bool InSet(TCHAR ch, LPCTSTR lpszSet) {
  // strchr also matches the terminating NUL, so a NUL character has to be ruled out first.
  return ch != '\0' && std::strchr(lpszSet, ch) != nullptr;
}

}  // namespace

// Counts the leading blanks first and deletes them in one move. With nothing to trim, the block
// stays shared.
void CString::TrimLeft() {
  int nLen = GetLength();
  int n = 0;
  while (n < nLen && IsBlank(m_pchData[n])) ++n;
  if (n > 0) Delete(0, n);
}

void CString::TrimLeft(TCHAR chTarget) {
  int nLen = GetLength();
  int n = 0;
  while (n < nLen && m_pchData[n] == chTarget) ++n;
  if (n > 0) Delete(0, n);
}

void CString::TrimLeft(LPCTSTR lpszTargets) {
  // The copy turns a null argument into an empty set, which strchr can search and which trims
  // nothing.
  CString sSet(lpszTargets);
  int nLen = GetLength();
  int n = 0;
  while (n < nLen && InSet(m_pchData[n], sSet)) ++n;
  if (n > 0) Delete(0, n);
}

// n ends as the number of characters to keep, and everything from there on is deleted.
void CString::TrimRight() {
  int n = GetLength();
  while (n > 0 && IsBlank(m_pchData[n - 1])) --n;
  if (n < GetLength()) Delete(n, GetLength() - n);
}

void CString::TrimRight(TCHAR chTarget) {
  int n = GetLength();
  while (n > 0 && m_pchData[n - 1] == chTarget) --n;
  if (n < GetLength()) Delete(n, GetLength() - n);
}

void CString::TrimRight(LPCTSTR lpszTargets) {
  CString sSet(lpszTargets);
  int n = GetLength();
  while (n > 0 && InSet(m_pchData[n - 1], sSet)) --n;
  if (n < GetLength()) Delete(n, GetLength() - n);
}

// ---- Editing ----

int CString::Replace(TCHAR chOld, TCHAR chNew) {
  if (chOld == chNew) return 0;
  int nLen = GetLength();
  int nCount = 0;
  for (int i = 0; i < nLen; ++i)
    if (m_pchData[i] == chOld) ++nCount;
  if (nCount == 0) return 0;
  LPTSTR p = GetBuffer(0);
  for (int i = 0; i < nLen; ++i)
    if (p[i] == chOld) p[i] = chNew;
  return nCount;
}

// Builds the result in a separate string, so positions in this one stay valid throughout.
// Replacing "aa" with "b" in "aaa" hits at 0, resumes at 2 and finds no more, giving "ba" and a
// count of 1. The search resumes after each hit, so replaced text is not searched again.
int CString::Replace(LPCTSTR lpszOld, LPCTSTR lpszNew) {
  // Both arguments may point into this string: work on copies.
  CString sOld(lpszOld);
  CString sNew(lpszNew);
  int nOldLen = sOld.GetLength();
  // An empty search text would match at every position without moving forward, so it is refused.
  if (nOldLen == 0) return 0;
  CString sResult;
  int nCount = 0;
  int nPos = 0;
  int nLen = GetLength();
  while (nPos <= nLen) {
    int nHit = Find(sOld, nPos);
    if (nHit < 0) break;
    sResult += Mid(nPos, nHit - nPos);
    sResult += sNew;
    nPos = nHit + nOldLen;
    ++nCount;
  }
  if (nCount == 0) return 0;
  sResult += Mid(nPos);
  *this = sResult;
  return nCount;
}

// Compacts in place: nOut never passes i, so no character is overwritten before it is read.
// Removing 'a' from "banana" leaves "bnn" and returns 3.
int CString::Remove(TCHAR chRemove) {
  int nLen = GetLength();
  int nCount = 0;
  for (int i = 0; i < nLen; ++i)
    if (m_pchData[i] == chRemove) ++nCount;
  if (nCount == 0) return 0;
  LPTSTR p = GetBuffer(0);
  int nOut = 0;
  for (int i = 0; i < nLen; ++i)
    if (p[i] != chRemove) p[nOut++] = p[i];
  ReleaseBuffer(nOut);
  return nCount;
}

// The character is handed on as a NUL-terminated string, so inserting a NUL character adds
// nothing.
int CString::Insert(int nIndex, TCHAR ch) {
  CString sOne(ch, 1);
  return Insert(nIndex, sOne);
}

int CString::Insert(int nIndex, LPCTSTR pstr) {
  // Copied first because pstr may point into this string. The index is clamped to the text, so a
  // large one appends.
  CString sIns(pstr);
  int nLen = GetLength();
  if (nIndex < 0) nIndex = 0;
  if (nIndex > nLen) nIndex = nLen;
  if (sIns.IsEmpty()) return nLen;
  CString sNew = Left(nIndex);
  sNew += sIns;
  sNew += Mid(nIndex);
  *this = sNew;
  return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
  int nLen = GetLength();
  if (nIndex < 0) nIndex = 0;
  if (nCount <= 0 || nIndex >= nLen) return nLen;
  if (nCount > nLen - nIndex) nCount = nLen - nIndex;
  LPTSTR p = GetBuffer(0);
  // The extra byte moves the NUL along. Delete(1, 3) on "hello" moves "o" and its NUL, 2 bytes, to
  // index 1, giving "ho".
  std::memmove(p + nIndex, p + nIndex + nCount, static_cast<size_t>(nLen - nIndex - nCount) + 1);
  ReleaseBuffer(nLen - nCount);
  return GetLength();
}

// ---- Searching ----

int CString::Find(TCHAR ch) const { return Find(ch, 0); }

// Searches by stored length, so a NUL inside the text does not stop it, though a NUL itself is
// never found. The result counts from the start of the string, not from nStart.
int CString::Find(TCHAR ch, int nStart) const {
  int nLen = GetLength();
  if (nStart < 0) nStart = 0;
  if (ch == '\0' || nStart >= nLen) return -1;
  const void* p = std::memchr(m_pchData + nStart, ch, static_cast<size_t>(nLen - nStart));
  return p == nullptr ? -1 : static_cast<int>(static_cast<const char*>(p) - m_pchData);
}

int CString::Find(LPCTSTR lpszSub) const { return Find(lpszSub, 0); }

int CString::Find(LPCTSTR lpszSub, int nStart) const {
  if (lpszSub == nullptr) return -1;
  if (nStart < 0) nStart = 0;
  // Starting exactly at the end is allowed, and there only an empty search text matches.
  if (nStart > GetLength()) return -1;
  const char* p = std::strstr(m_pchData + nStart, lpszSub);
  return p == nullptr ? -1 : static_cast<int>(p - m_pchData);
}

int CString::ReverseFind(TCHAR ch) const {
  if (ch == '\0') return -1;
  for (int i = GetLength() - 1; i >= 0; --i)
    if (m_pchData[i] == ch) return i;
  return -1;
}

// ---- Formatting ----

void CString::Format(LPCTSTR lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  FormatV(lpszFormat, args);
  va_end(args);
}

// Formats into a fresh block: the arguments may be this string's own characters.
void CString::FormatV(LPCTSTR lpszFormat, va_list argList) {
  if (lpszFormat == nullptr) {
    Empty();
    return;
  }
  va_list argCopy;
  // vsnprintf uses up the argument list it is given, so measuring needs its own copy and the
  // second pass gets the original.
  va_copy(argCopy, argList);
  int n = std::vsnprintf(nullptr, 0, lpszFormat, argCopy);
  va_end(argCopy);
  // A formatting error (negative), an empty result and one too long for an int length all leave
  // the string empty.
  if (n <= 0 || n >= INT_MAX - 1) {
    Empty();
    return;
  }
  LPTSTR pNew = AllocChars(n);
  std::vsnprintf(pNew, static_cast<size_t>(n) + 1, lpszFormat, argList);
  // The old block is released only now, since the format or its arguments may have pointed into
  // it.
  ReleaseChars(m_pchData);
  m_pchData = pNew;
}

// ---- Direct buffer access ----

LPTSTR CString::GetBuffer(int nMinBufLength) {
  if (nMinBufLength < 0) nMinBufLength = 0;
  CStringData* pData = DataOf(m_pchData);
  int nLen = pData->nDataLength;
  if (IsEmptyBlock(m_pchData)) {
    if (nMinBufLength == 0) return m_pchData;
  } else if (pData->nRefs.load(std::memory_order_acquire) == 1 &&
             nMinBufLength <= pData->nAllocLength) {
    return m_pchData;
  }
  // Never smaller than the present text, so asking for less does not cut it. A shared "abc" with a
  // request for 10 gets capacity 10 and keeps length 3.
  int nAlloc = nMinBufLength > nLen ? nMinBufLength : nLen;
  LPTSTR pNew = AllocChars(nAlloc);
  std::memcpy(pNew, m_pchData, static_cast<size_t>(nLen));
  pNew[nLen] = '\0';
  DataOf(pNew)->nDataLength = nLen;
  ReleaseChars(m_pchData);
  m_pchData = pNew;
  return m_pchData;
}

void CString::ReleaseBuffer(int nNewLength) {
  if (IsEmptyBlock(m_pchData)) return;
  GetBuffer(0);
  // Looked up after GetBuffer, which may have replaced the block.
  CStringData* pData = DataOf(m_pchData);
  int nAlloc = pData->nAllocLength;
  if (nNewLength == -1) {
    // -1 means the caller wrote a NUL-terminated text whose length must be measured. The search
    // stays within the capacity, and if no NUL is found the whole capacity counts as text.
    const void* pNul = std::memchr(m_pchData, '\0', static_cast<size_t>(nAlloc));
    nNewLength = pNul == nullptr ? nAlloc : static_cast<int>(static_cast<const char*>(pNul) - m_pchData);
  }
  if (nNewLength < 0) nNewLength = 0;
  // Keeps the closing NUL inside the block, whatever length the caller claims.
  if (nNewLength > nAlloc) nNewLength = nAlloc;
  pData->nDataLength = nNewLength;
  m_pchData[nNewLength] = '\0';
}

// Sets the length at once, so no ReleaseBuffer is needed if the caller fills the whole length.
// Characters beyond the old text have no defined content until then.
LPTSTR CString::GetBufferSetLength(int nNewLength) {
  if (nNewLength < 0) nNewLength = 0;
  LPTSTR p = GetBuffer(nNewLength);
  // A request for zero on an empty string returns the shared block, which must be left alone.
  if (!IsEmptyBlock(p)) {
    DataOf(p)->nDataLength = nNewLength;
    p[nNewLength] = '\0';
  }
  return p;
}
