#pragma once

#include "win32/windows.h"

// The data scrambler: bytes become lower-case letter pairs with a trailing check byte (the XOR of
// the input), through two byte substitutions chained from byte to byte. It keeps server traffic,
// stored score tables and saved games out of plain sight; it is no protection against anyone who
// has the program, so nothing that reads scrambled data may trust it more than plain input.
// Only key 0 exists; every other key is refused.

// Text form: in is NUL-terminated and not empty; nRoom >= 2 * length + 4.
bool KesEncScramble(const char* pszIn, char* pszOut, int nRoom, int nKey);
// Gives the text back NUL-terminated; nRoom >= the number of letter pairs.
bool KesEncUnscramble(const char* pszIn, char* pszOut, int nRoom, int nKey);
// Buffer form: nCount >= 1; nRoom >= 2 * nCount + 4.
bool KesEncScrambleBuffer(const BYTE* pIn, int nCount, char* pszOut, int nRoom, int nKey);
// Gives the bytes back (without the check byte); nRoom >= pairs - 1; pnCount may be null.
bool KesEncUnscrambleBuffer(const char* pszIn, BYTE* pOut, int nRoom, int* pnCount, int nKey);

// Envelope "action=decrypt&type=kesenc1&key=%i&data=" followed by the scrambled text.
bool KesEncEncodeRequest(const char* pszIn, char* pszOut, int nRoom, int nKey);
// True when the reply was an envelope that unscrambled into out; otherwise the reply is copied into
// out (cut to the room, NUL-terminated) and the result is false.
bool KesEncDecodeReply(const char* pszReply, char* pszOut, int nRoom, int nKey);

// Building blocks.
// Writes 2 * nCount letters and a NUL (out needs 2 * nCount + 1 bytes).
void KesEncBytesToLetters(const BYTE* pIn, int nCount, char* pszOut);
// Reads nPairs letter pairs into nPairs bytes.
void KesEncLettersToBytes(const char* pszIn, int nPairs, BYTE* pOut);
// Value of a letter in the high-half (bHigh) or low-half alphabet; 32 when it is not there.
int KesEncLetterValue(char ch, bool bHigh);
// Letter of a 4-bit value in the high-half or low-half alphabet.
char KesEncNibbleLetter(int nValue, bool bHigh);
// Position of a byte in the first (nTable 0) or second (nTable 1) substitution.
int KesEncTableIndex(int nTable, BYTE value);
