/*
 * Turns bytes into lower-case letter pairs and back, using two fixed byte tables, a value chained
 * from byte to byte and an XOR check byte. Unscrambling undoes the steps in reverse order and
 * accepts the result only when the check agrees. The public functions put null, key and room
 * checks around two internal helpers, and the request and reply functions add or recognise an
 * envelope around the letters.
 */
#include "net/KesEnc.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

typedef std::array<BYTE, 256> Table;

// The two substitutions of key 0: fixed shuffles of 0..255, made at compile time from fixed
// seeds so every build (and the services that read our data) holds the same tables.
constexpr Table MakeTable(unsigned int uSeed) {
  Table t{};
  for (int i = 0; i < 256; ++i) t[(size_t)i] = (BYTE)i;
  unsigned int uState = uSeed;
  // j lies in 0..i, so each round swaps two entries and the table stays a permutation, which
  // Inverse relies on. Any change to the seeds, constants or shift makes data scrambled earlier
  // unreadable.
  for (int i = 255; i > 0; --i) {
    uState = uState * 1103515245u + 12345u;
    int j = (int)((uState >> 8) % (unsigned int)(i + 1));
    BYTE b = t[(size_t)i];
    t[(size_t)i] = t[(size_t)j];
    t[(size_t)j] = b;
  }
  return t;
}

constexpr Table Inverse(const Table& t) {
  Table inv{};
  for (int i = 0; i < 256; ++i) inv[t[(size_t)i]] = (BYTE)i;
  return inv;
}

constexpr Table kFirst = MakeTable(0x7452u);
constexpr Table kSecond = MakeTable(0x5353u);
constexpr Table kFirstIndex = Inverse(kFirst);
constexpr Table kSecondIndex = Inverse(kSecond);

const char kHighLetters[] = "kestrunbadfghijl";
const char kLowLetters[] = "pomqvwxyzcaeiknt";

bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

// Scrambles n bytes and their check byte into letters; the room was checked.
void ScrambleInto(const BYTE* pBytes, int nCount, char* pszOut) {
  std::vector<BYTE> out((size_t)nCount + 1);
  BYTE bCheck = 0;
  BYTE bPrev = 0;
  // The loop runs one round past the input, so the check byte goes through the same chain as the
  // data.
  for (int i = 0; i <= nCount; ++i) {
    BYTE c;
    if (i < nCount) {
      c = pBytes[i];
      bCheck ^= c;
    } else {
      c = bCheck;
    }
    // bPrev keeps the value from before the second substitution, so the same byte gives different
    // letters after different predecessors.
    BYTE bValue = (BYTE)~kFirstIndex[c];
    out[(size_t)i] = kSecondIndex[(BYTE)(bValue ^ bPrev)];
    bPrev = bValue;
  }
  KesEncBytesToLetters(out.data(), nCount + 1, pszOut);
}

// The plain bytes with their check byte last; false for no letters or a check that fails.
bool UnscrambleToBytes(const char* pszLetters, std::vector<BYTE>* pPlain) {
  int nLen = (int)strlen(pszLetters);
  while (nLen > 0 && !IsLetter(pszLetters[nLen - 1])) --nLen;
  // An odd last letter is dropped, since a byte needs two.
  int nPairs = nLen / 2;
  if (nPairs < 1) return false;
  std::vector<BYTE> raw((size_t)nPairs);
  KesEncLettersToBytes(pszLetters, nPairs * 2, raw.data(), nPairs);
  pPlain->resize((size_t)nPairs);
  BYTE bRunning = 0;
  BYTE bCheck = 0;
  for (int i = 0; i < nPairs; ++i) {
    // The second table gives this byte's value XORed with the one before it; bRunning still holds
    // that earlier value, so the XOR leaves the current one.
    bRunning ^= kSecond[raw[(size_t)i]];
    BYTE c = kFirst[(BYTE)~bRunning];
    (*pPlain)[(size_t)i] = c;
    bCheck ^= c;
  }
  // The check byte is the XOR of the data, so including it gives zero: 0x41 ^ 0x42 = 0x03, and
  // 0x03 ^ 0x03 = 0.
  return bCheck == 0;
}

void CopyCut(const char* pszText, char* pszOut, int nRoom) {
  if (pszOut == nullptr || nRoom <= 0) return;
  if (pszText == nullptr) {
    pszOut[0] = '\0';
    return;
  }
  size_t n = strlen(pszText);
  if (n > (size_t)nRoom - 1) n = (size_t)nRoom - 1;
  // memmove allows the output to overlap the text, as when a reply is handled in its own buffer.
  memmove(pszOut, pszText, n);
  pszOut[n] = '\0';
}

}  // namespace

int KesEncTableIndex(int nTable, BYTE c) { return nTable == 0 ? kFirstIndex[c] : kSecondIndex[c]; }

char KesEncNibbleLetter(int nNibble, bool bHigh) { return (bHigh ? kHighLetters : kLowLetters)[nNibble & 15]; }

int KesEncLetterValue(char c, bool bHigh) {
  const char* pszAlphabet = bHigh ? kHighLetters : kLowLetters;
  for (int i = 0; i < 16; ++i)
    if (pszAlphabet[i] == c) return i;
  // Lies outside 0..15, so it cannot be mistaken for a nibble.
  return 32;
}

void KesEncBytesToLetters(const BYTE* pBytes, int nCount, char* pszOut) {
  // The high half is written first, each half from its own alphabet: 0x12 becomes 'e' then 'm'.
  for (int i = 0; i < nCount; ++i) {
    *pszOut++ = KesEncNibbleLetter(pBytes[i] >> 4, true);
    *pszOut++ = KesEncNibbleLetter(pBytes[i] & 15, false);
  }
  *pszOut = '\0';
}

int KesEncLettersToBytes(const char* pszLetters, int nLetters, BYTE* pOut, int nRoom) {
  int n = 0;
  for (int i = 0; i + 1 < nLetters && n < nRoom; i += 2)
    pOut[n++] = (BYTE)(16 * KesEncLetterValue(pszLetters[i], true) + KesEncLetterValue(pszLetters[i + 1], false));
  return n;
}

bool KesEncScrambleBuffer(const BYTE* pBytes, int nCount, char* pszOut, int nRoom, int nKey) {
  if (pBytes == nullptr || pszOut == nullptr || nCount < 1 || nKey != 0) return false;
  // The letters and their NUL take 2 * nCount + 3 characters: 5 bytes give 12 letters and a NUL.
  // The 64-bit product cannot overflow for a large count.
  if ((long long)nRoom < 2LL * nCount + 4) return false;
  ScrambleInto(pBytes, nCount, pszOut);
  return true;
}

bool KesEncScramble(const char* pszText, char* pszOut, int nRoom, int nKey) {
  if (pszText == nullptr) return false;
  return KesEncScrambleBuffer((const BYTE*)pszText, (int)strlen(pszText), pszOut, nRoom, nKey);
}

bool KesEncUnscramble(const char* pszLetters, char* pszOut, int nRoom, int nKey) {
  if (pszLetters == nullptr || pszOut == nullptr || nKey != 0) return false;
  std::vector<BYTE> plain;
  if (!UnscrambleToBytes(pszLetters, &plain)) return false;
  // The text takes the check byte's place for its NUL.
  if (nRoom < (int)plain.size()) return false;
  memcpy(pszOut, plain.data(), plain.size() - 1);
  pszOut[plain.size() - 1] = '\0';
  return true;
}

bool KesEncUnscrambleBuffer(const char* pszLetters, BYTE* pOut, int nRoom, int* pnCount, int nKey) {
  if (pszLetters == nullptr || pOut == nullptr || nKey != 0) return false;
  std::vector<BYTE> plain;
  if (!UnscrambleToBytes(pszLetters, &plain)) return false;
  int nCount = (int)plain.size() - 1;
  if (nRoom < nCount) return false;
  if (nCount > 0) memcpy(pOut, plain.data(), (size_t)nCount);
  if (pnCount != nullptr) *pnCount = nCount;
  return true;
}

bool KesEncEncodeRequest(const char* pszText, char* pszOut, int nRoom, int nKey) {
  if (pszText == nullptr || pszOut == nullptr || nRoom <= 0 || nKey != 0) return false;
  int nPrefix = snprintf(pszOut, (size_t)nRoom, KESENC_ENVELOPE_PREFIX, nKey);
  if (nPrefix < 0 || nPrefix >= nRoom) return false;
  // When this fails, the envelope prefix is already in pszOut, so the output counts only on true.
  return KesEncScramble(pszText, pszOut + nPrefix, nRoom - nPrefix, nKey);
}

bool KesEncDecodeReply(const char* pszReply, char* pszOut, int nRoom, int nKey) {
  if (pszReply == nullptr || pszOut == nullptr || nRoom <= 0) return false;
  size_t nLen = strlen(pszReply);
  if (nLen >= 16 && _strnicmp(pszReply, "action=decrypt&", 15) == 0) {
    // The letter alphabets hold no '=', so the last one in an envelope stands right before the
    // scrambled text. The key number written in the envelope is not read; nKey decides.
    const char* pszLastEquals = strrchr(pszReply, '=');
    // The prefix is 15 characters long and has an '=' of its own, which must not be taken for the
    // start of the data.
    if (pszLastEquals != nullptr && pszLastEquals - pszReply >= 15 &&
        KesEncUnscramble(pszLastEquals + 1, pszOut, nRoom, nKey))
      return true;
  }
  CopyCut(pszReply, pszOut, nRoom);
  return false;
}
