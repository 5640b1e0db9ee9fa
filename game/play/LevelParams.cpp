/*
 * Works out the make-up of a level: layout, cars, trains, directions and time limits. Set is the
 * entry point: it clamps its arguments, fills the base fields from a table row or from one of the
 * two generators, then has Derive complete the rest. A 0 in the highest piece type or target time
 * means "let Derive choose", so Derive must come last. Because the generators and Derive draw
 * random numbers, Save stores the finished values and Load restores them without deriving again.
 */
#include "play/LevelParams.h"

#include <initializer_list>

#include "play/GameRecord.h"
#include "scene/SaveBytes.h"

// Holds all zeros until Set or a successful Load; at level 0 the car time allowance is that of
// level 1.
LevelParams g_LevelParams;

namespace {

// level, layout, direction code, cars, highest piece type, bonus round, target seconds.
struct LEVELROW {
  int anWords[7];
};

// The row number is the level itself, so row 0 is only filler and rows must stay in level order.
const LEVELROW s_aScenicRows[LEVEL_TABLE_ROWS + 1] = {
    {{0, 0, 0, 0, 0, 0, 0}},    {{1, 1, 0, 1, 8, 0, 0}},   {{2, 4, 2, 2, 10, 0, 0}}, {{3, 2, 0, 2, 12, 0, 0}},
    {{4, 4, 3, 4, 14, 0, 0}},   {{5, 2, 0, 4, 16, 0, 0}},  {{6, 5, 5, 4, 18, 0, 0}}, {{7, 2, 0, 6, 20, 0, 0}},
    {{8, 4, 6, 4, 21, 0, 0}},   {{9, 3, 0, 6, 22, 0, 0}},  {{10, 5, 0, 6, 0, 0, 0}}, {{11, 3, 0, 9, 0, 0, 0}},
};
const LEVELROW s_aCourierRows[LEVEL_TABLE_ROWS + 1] = {
    {{0, 0, 0, 0, 0, 0, 0}},    {{1, 2, 0, 2, 14, 0, 0}},  {{2, 4, 2, 2, 16, 0, 0}}, {{3, 1, 0, 1, 18, 1, 0}},
    {{4, 5, 3, 4, 20, 0, 0}},   {{5, 3, 0, 6, 22, 0, 0}},  {{6, 4, 5, 1, 0, 1, 0}},  {{7, 3, 0, 6, 0, 0, 0}},
    {{8, 5, 6, 6, 0, 0, 0}},    {{9, 1, 0, 1, 0, 1, 0}},   {{10, 5, 0, 8, 0, 0, 0}}, {{11, 2, 0, 8, 0, 0, 0}},
};

}  // namespace

LevelParams::LevelParams()
    : m_nLevel(0),
      m_nMode(0),
      m_nRowLevel(0),
      m_nLayout(0),
      m_nDirectionCode(0),
      m_nCars(0),
      m_nHighestPieceType(0),
      m_nBonusRound(0),
      m_nTargetSeconds(0),
      m_nTrains(0),
      m_nCarsPerTrain(0),
      m_nFirstDirection(0),
      m_nSecondDirection(0) {}

// An unknown layout gives 0 trains, which Derive has to guard against before dividing.
int LevelParams::TrainsForLayout(int nLayout) {
  switch (nLayout) {
    case 1:
    case 4:
      return 1;
    case 2:
    case 5:
      return 2;
    case 3:
      return 3;
    default:
      return 0;
  }
}

void LevelParams::Set(int nLevel, int nMode) {
  if (nLevel < 1) nLevel = 1;
  if (nLevel > LEVEL_MAX) nLevel = LEVEL_MAX;
  if (nMode != GAME_MODE_SCENIC && nMode != GAME_MODE_COURIER) nMode = GAME_MODE_SCENIC;
  m_nLevel = nLevel;
  m_nMode = nMode;
  // The clamp above keeps the level at 1 or more, so this test alone keeps the index inside the
  // table.
  if (nLevel <= LEVEL_TABLE_ROWS) {
    const LEVELROW& row = (nMode == GAME_MODE_COURIER ? s_aCourierRows : s_aScenicRows)[nLevel];
    m_nRowLevel = row.anWords[0];
    m_nLayout = row.anWords[1];
    m_nDirectionCode = row.anWords[2];
    m_nCars = row.anWords[3];
    m_nHighestPieceType = row.anWords[4];
    m_nBonusRound = row.anWords[5];
    m_nTargetSeconds = row.anWords[6];
  } else if (nMode == GAME_MODE_COURIER) {
    GenerateCourier();
  } else {
    GenerateScenic();
  }
  Derive();
}

// Cars grow from 8 at level 12 to 15 from level 20 on, in integer steps: level 15 gives 8 + 21 / 8
// = 10.
void LevelParams::GenerateScenic() {
  const int L = m_nLevel;
  static const int s_anLayoutByMod5[5] = {2, 1, 4, 3, 5};
  m_nRowLevel = L;
  m_nLayout = s_anLayoutByMod5[L % 5];
  m_nDirectionCode = 0;
  if (L == 12)
    m_nCars = 8;
  else if (L < 20)
    m_nCars = 8 + 7 * (L - 12) / 8;
  else
    m_nCars = 15;
  // The second draw happens only when the first one passes, so the number of random values used
  // varies. Level 15 with its 10 cars is never trimmed, while 15 cars can become 14 or 13.
  if (m_nCars > 11 && TrRand() % 100 < 33) m_nCars -= 1 + (TrRand() & 1);
  // Layouts 1 and 4 run a single train, which would otherwise carry the whole count. Level 12 has
  // layout 4, so its 8 cars become 4. Halving comes after the trim, which tests the full count.
  if (m_nLayout == 1 || m_nLayout == 4) m_nCars /= 2;
  m_nHighestPieceType = 0;
  m_nBonusRound = 0;
  m_nTargetSeconds = 0;
}

void LevelParams::GenerateCourier() {
  const int L = m_nLevel;
  m_nRowLevel = L;
  m_nLayout = (L & 1) ? 5 : 3;
  m_nDirectionCode = 0;
  // Level 13 gives 8 + 2 * 10 / 9 = 10 cars, and level 19 gives 8 + 80 / 9 = 16.
  m_nCars = L < 20 ? 8 + 2 * (5 * L - 55) / 9 : 18;
  if (m_nCars > 11 && TrRand() % 100 < 33) m_nCars -= TrRand() % 3 + 1;
  m_nBonusRound = 0;
  // Every third level is a bonus round and overrides the count and layout set above. The layout
  // must be a one-train one: with two trains, 1 / 2 would leave 0 cars per train.
  if (L % 3 == 0) {
    m_nBonusRound = 1;
    m_nCars = 1;
    m_nLayout = TrRand() % 100 < 50 ? 4 : 1;
  }
  m_nHighestPieceType = 0;
  m_nTargetSeconds = 0;
}

void LevelParams::Derive() {
  m_nTrains = TrainsForLayout(m_nLayout);
  // The division drops any remainder: 17 cars on 3 trains give 5 each, and m_nCars stays 17.
  m_nCarsPerTrain = m_nTrains > 0 ? m_nCars / m_nTrains : 0;
  switch (m_nDirectionCode) {
    case 0:
      // Relies on east and west being consecutive values, so adding a random 0 or 1 picks one of
      // them. The two directions are drawn independently and may match.
      m_nFirstDirection = TRAIN_DIR_EAST + (TrRand() & 1);
      m_nSecondDirection = TRAIN_DIR_EAST + (TrRand() & 1);
      break;
    case 2:
      m_nFirstDirection = m_nSecondDirection = TRAIN_DIR_EAST;
      break;
    case 3:
      m_nFirstDirection = m_nSecondDirection = TRAIN_DIR_WEST;
      break;
    case 5:
      m_nFirstDirection = TRAIN_DIR_EAST;
      m_nSecondDirection = TRAIN_DIR_WEST;
      break;
    case 6:
      m_nFirstDirection = TRAIN_DIR_WEST;
      m_nSecondDirection = TRAIN_DIR_EAST;
      break;
    default:
      break;
  }
  if (m_nHighestPieceType == 0) m_nHighestPieceType = 22;
  // Between levels 4 and 19 the division truncates toward zero: level 10 gives 10 * (18 - 63 / 17)
  // = 150 seconds, and level 19 gives 100.
  if (m_nTargetSeconds == 0) {
    const int L = m_nLevel;
    if (L <= 1)
      m_nTargetSeconds = 300;
    else if (L == 2)
      m_nTargetSeconds = 240;
    else if (L <= 3)
      m_nTargetSeconds = 180;
    else if (L < 20)
      m_nTargetSeconds = 10 * (18 + 9 * (3 - L) / 17);
    else
      m_nTargetSeconds = 90;
  }
}

DWORD LevelParams::CarTimeAllowanceForLevel(int nLevel) {
  if (nLevel <= 1) return 120000;
  // The sum is done in signed int before the cast because the quotient is zero or negative: level
  // 10 gives 12 - 81 / 19 = 8, so 80000 ms.
  if (nLevel < 20) return DWORD(12 + (9 - 9 * nLevel) / 19) * 10000;
  return 30000;
}

DWORD LevelParams::CarTimeAllowance() const { return CarTimeAllowanceForLevel(m_nLevel); }
int LevelParams::CarTimeAllowanceSeconds() const { return int(CarTimeAllowance() / 1000); }

BYTE* LevelParams::Save(BYTE* p) const {
  if (!p) return nullptr;
  // This order is the saved format; the indices tested in Load and its pointer list must match it.
  for (int n : {m_nLevel, m_nMode, m_nRowLevel, m_nLayout, m_nDirectionCode, m_nCars, m_nHighestPieceType,
                m_nBonusRound, m_nTargetSeconds, m_nTrains, m_nCarsPerTrain, m_nFirstDirection, m_nSecondDirection})
    p = PutI32(p, n);
  return p;
}

const BYTE* LevelParams::Load(const BYTE* p, const BYTE* pEnd) {
  if (!SaveRecordFits(p, pEnd, LEVELPARAMS_SAVE_SIZE)) return nullptr;
  int a[LEVELPARAMS_WORDS];
  // Words go into a local array first, so a refused record leaves the object untouched.
  for (int& n : a) p = GetI32(p, &n);
  // The saved game is the player's file: every word that later sizes a train, picks a table row
  // or divides must be one a level can have.
  const bool bOk = a[0] >= 1 && a[0] <= LEVEL_MAX && (a[1] == GAME_MODE_SCENIC || a[1] == GAME_MODE_COURIER) &&
                   a[3] >= 1 && a[3] <= 5 && a[5] >= 0 && a[6] >= 1 && a[6] <= 22 && (a[7] == 0 || a[7] == 1) &&
                   a[8] >= 0 && a[9] == TrainsForLayout(a[3]) && a[10] >= 0 && a[10] <= 11 &&
                   a[11] >= TRAIN_DIR_EAST && a[11] <= TRAIN_DIR_WEST && a[12] >= TRAIN_DIR_EAST &&
                   a[12] <= TRAIN_DIR_WEST;
  if (!bOk) return nullptr;
  int* ap[LEVELPARAMS_WORDS] = {&m_nLevel,         &m_nMode,          &m_nRowLevel,  &m_nLayout,
                                &m_nDirectionCode, &m_nCars,          &m_nHighestPieceType,
                                &m_nBonusRound,    &m_nTargetSeconds, &m_nTrains,    &m_nCarsPerTrain,
                                &m_nFirstDirection, &m_nSecondDirection};
  for (int i = 0; i < LEVELPARAMS_WORDS; ++i) *ap[i] = a[i];
  return p;
}
