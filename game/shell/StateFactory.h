#pragma once

class CState;

// Makes a new state object of one class, its base parts reset; null when out of memory.
typedef CState* (*PFNNEWGAMESTATE)();

// The state of an id as the factory table gives it: null for ids outside 1..26, ids without a row
// and rows whose screen is not part of this build.
CState* NewGameState(int nId);

// Puts a maker in the id's row and returns the one it replaces (null: the row makes no state).
// Screens register here as they are built; tests put stand-ins in the rows they walk through.
// Ids outside 1..26 are refused (the result is null and nothing changes).
PFNNEWGAMESTATE SetStateCreator(int nId, PFNNEWGAMESTATE pfnNew);
