#pragma once

#include "win32/windows.h"

#define LEVEL_MAX 999
#define LEVEL_TABLE_ROWS 11
#define LEVELPARAMS_WORDS 13
#define LEVELPARAMS_SAVE_SIZE (LEVELPARAMS_WORDS * 4)

// Train directions of the horizontal layouts.
#define TRAIN_DIR_NORTH 1
#define TRAIN_DIR_EAST 2
#define TRAIN_DIR_WEST 3

// What one level looks like: from the built-in rows for levels 1 to 11 of each mode, by rules
// beyond. The fields are in their saved order.
class LevelParams {
public:
  LevelParams();

  // Level clamped to 1..999; a mode other than Scenic or Courier is Scenic.
  void Set(int nLevel, int nMode);
  // ms a car may take: 120 s at level 1 down to 40 s at level 19, 30 s from level 20.
  DWORD CarTimeAllowance() const;
  int CarTimeAllowanceSeconds() const;

  // Null for a null buffer; Load also refuses words no level can have, leaving the fields as they were.
  BYTE* Save(BYTE* pOut) const;
  const BYTE* Load(const BYTE* pIn, const BYTE* pEnd);

  // Trains, cars per train, the two directions, and the highest piece type and target time
  // where the row leaves them 0; run by Set. Direction codes other than 0, 2, 3, 5 and 6 leave
  // the directions as they are.
  void Derive();

  static DWORD CarTimeAllowanceForLevel(int nLevel);
  static int TrainsForLayout(int nLayout);

  int m_nLevel;
  int m_nMode;
  int m_nRowLevel;
  int m_nLayout;          // 1..5
  int m_nDirectionCode;   // 0 random, 2, 3, 5 or 6
  int m_nCars;
  int m_nHighestPieceType;
  int m_nBonusRound;
  int m_nTargetSeconds;
  int m_nTrains;
  int m_nCarsPerTrain;
  int m_nFirstDirection;   // 2 east, 3 west
  int m_nSecondDirection;

private:
  void GenerateScenic();
  void GenerateCourier();
};

extern LevelParams g_LevelParams;
