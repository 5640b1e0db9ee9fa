#pragma once

#include "win32/windows.h"

// The data scrambler: bytes become a string of lower-case letters with a check byte, and back.
// It keeps data out of plain sight only; it is obfuscation, not protection, and nothing relies on
// it for secrecy. Only key 0 exists; every other key is refused.

// The envelope that labels scrambled text: the prefix (with the key) and the letters behind it.
#define KESENC_ENVELOPE_PREFIX "action=decrypt&type=kesenc1&key=%i&data="

// Text forms: a NUL-terminated text of at least one character; the room is at least
// 2 x length + 4 bytes (letters of the text and its check byte, and the NUL).
bool KesEncScramble(const char* pszText, char* pszOut, int nRoom, int nKey);
// The text back, NUL-terminated; refused when the check byte does not cancel.
bool KesEncUnscramble(const char* pszLetters, char* pszOut, int nRoom, int nKey);
// Buffer forms: at least one byte; room at least 2 x count + 4.
bool KesEncScrambleBuffer(const BYTE* pBytes, int nCount, char* pszOut, int nRoom, int nKey);
// The bytes back without the check byte; pnCount (may be null) receives their number.
bool KesEncUnscrambleBuffer(const char* pszLetters, BYTE* pOut, int nRoom, int* pnCount, int nKey);
// The envelope prefix followed by the scrambled text.
bool KesEncEncodeRequest(const char* pszText, char* pszOut, int nRoom, int nKey);
// True when the reply was an envelope and unscrambled into pszOut; otherwise the reply is copied
// (cut to the room) and the result is false.
bool KesEncDecodeReply(const char* pszReply, char* pszOut, int nRoom, int nKey);

// Building blocks.
// Two letters per byte, high half first, then a NUL; the room is checked by the callers.
void KesEncBytesToLetters(const BYTE* pBytes, int nCount, char* pszOut);
// Pairs of letters to bytes; answers the number of bytes written (at most nRoom).
int KesEncLettersToBytes(const char* pszLetters, int nLetters, BYTE* pOut, int nRoom);
// A letter's value 0..15 in the high (bHigh) or low alphabet, 32 when it is in neither.
int KesEncLetterValue(char c, bool bHigh);
char KesEncNibbleLetter(int nNibble, bool bHigh);
// Position of a byte in the first (nTable 0) or second (1) substitution.
int KesEncTableIndex(int nTable, BYTE c);
