#pragma once

#include "win32/windows.h"

// A saved game's file: the scrambled game block as letters from offset 0, ended by a NUL, then
// nothing until the tag byte and the mode byte near the end. Every file is exactly this long.
#define SAVEDGAME_FILE_SIZE 1900000
#define SAVEDGAME_TAG_OFFSET 1899905
#define SAVEDGAME_TAG 'm'
#define SAVEDGAME_MODE_OFFSET 1899910
// The letters of n bytes take 2 n + 2 bytes and a NUL: beyond this many the text would run into
// the tag byte and the file could never be read back.
#define SAVEDGAME_MAX_BLOCK 949951
#define SAVEDGAME_BLOCK_BUFFER SAVEDGAME_FILE_SIZE

// The block LoadGame decoded, kept for the play screen's Init to restore; length 0 when none.
const BYTE* SavedGameBlock();
int SavedGameBlockLength();

// The file of mode 1 (Scenic) or 2 (Courier); null for any other mode.
const char* SavedGamePath(int nMode);
// Deletes the file the running game was resumed from (not the mode's other file, whatever the
// mode is now); false when no game was resumed in this run or deleting failed.
bool DeleteResumedSavedGame();

// Tests: the next writes of a save stop after this many bytes in all (a disk that fills up half
// way); -1 writes everything.
void SetSavedGameWriteBudgetForTesting(long long nBytes);
