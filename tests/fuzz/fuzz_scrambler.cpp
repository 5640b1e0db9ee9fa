// The data scrambler: letters from outside unscrambled in every form and every envelope decoded;
// any input scrambled and read back must come back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/KesEnc.h"

// Uses the input in two ways: as text up to its first NUL for the decoders, which may refuse it,
// and as raw bytes or text for round trips, which must succeed and match or the run aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  // At most 65536 bytes, so the doubled buffer sizes below fit an int.
  if (nSize > 1 << 16) return 0;
  std::string sText(reinterpret_cast<const char*>(pData), nSize);
  const char* psz = sText.c_str();  // up to its first NUL
  size_t nLen = strlen(psz);

  std::vector<char> out(nLen + 2);
  KesEncUnscramble(psz, out.data(), (int)out.size(), 0);
  // The same text with room for a single character.
  KesEncUnscramble(psz, out.data(), 1, 0);
  std::vector<BYTE> bytes(nLen + 1);
  int nCount = 0;
  if (KesEncUnscrambleBuffer(psz, bytes.data(), (int)bytes.size(), &nCount, 0) && (nCount < 0 || (size_t)nCount > nLen))
    abort();
  KesEncDecodeReply(psz, out.data(), (int)out.size(), 0);
  char szSmall[8];
  KesEncDecodeReply(psz, szSmall, (int)sizeof szSmall, 0);
  // A length of 8 means no NUL within the buffer; one is required whether or not the decode
  // succeeded.
  if (strnlen(szSmall, sizeof szSmall) == sizeof szSmall) abort();

  if (nSize > 0) {
    // Room for two letters per byte and four spare: 10 bytes get 24.
    std::vector<char> letters(2 * nSize + 4);
    if (!KesEncScrambleBuffer(pData, (int)nSize, letters.data(), (int)letters.size(), 0)) abort();
    std::vector<BYTE> back(nSize);
    int nBack = -1;
    if (!KesEncUnscrambleBuffer(letters.data(), back.data(), (int)back.size(), &nBack, 0)) abort();
    if ((size_t)nBack != nSize || memcmp(back.data(), pData, nSize) != 0) abort();
  }
  if (nLen > 0) {
    std::vector<char> envelope(2 * nLen + 64);
    if (!KesEncEncodeRequest(psz, envelope.data(), (int)envelope.size(), 0)) abort();
    // Exactly the text and its NUL, with no slack.
    std::vector<char> plain(nLen + 1);
    if (!KesEncDecodeReply(envelope.data(), plain.data(), (int)plain.size(), 0) || strcmp(plain.data(), psz) != 0)
      abort();
  }
  return 0;
}
