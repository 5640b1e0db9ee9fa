#pragma once

#include "win32/windows.h"

// Car sizes: 1 vertical ordinary (6 x 12 cells), 2 vertical bonus (10 x 12), 3 horizontal
// ordinary (12 x 6), 4 horizontal bonus (12 x 10).
#define CAR_SIZES 4

// The blocker layouts of one car size: each gives the left half of the car, nRows rows of
// nHalfColumns values (1 blocked); column c also blocks column columns - 1 - c.
struct BLOCKERLAYOUTTABLE {
  const BYTE* pValues;  // nCount layouts of nRows x nHalfColumns values
  int nCount;
  int nRows;
  int nHalfColumns;
};

// Indexed by car size; entry 0 is empty.
extern const BLOCKERLAYOUTTABLE g_aBlockerLayoutTables[CAR_SIZES + 1];

// Null and a count of 0 for a size outside 1..4.
const BLOCKERLAYOUTTABLE* GetBlockerLayoutTable(int nCarSize, int* pnCount);
// Null without a table or for an index not below the count.
const BYTE* GetBlockerLayout(int nCarSize, int nIndex);
// The next layout of the size's bag: every layout once before any comes again. Null for a size
// outside 1..4.
const BYTE* RandomBlockerLayout(int nCarSize);
