#pragma once

#include "win32/windows.h"

#define CITY_COUNT 24
#define CITY_NAME_SIZE 64
// More uses than any game of 999 levels can make; a loaded count above it is refused.
#define CITY_USAGE_MAX 100000
#define CITYPICKER_SAVE_SIZE ((18 + CITY_COUNT + 1) * 4)

// Terrains of the track layout.
#define TERRAIN_GRASS 1
#define TERRAIN_DIRT 2
#define TERRAIN_SNOW 3
#define TERRAIN_WHEAT 4
#define TERRAIN_SAND 5
#define TERRAIN_BLACKTOP 6

struct CITYRECORD {
  DWORD dwNumber;  // 1..24; 0 none
  DWORD dwTerrain;
  char szName[CITY_NAME_SIZE];
};

// The city the trains are in and the choice of the next one: least used first, a change of
// terrain preferred.
class CityPicker {
public:
  CityPicker();

  // Clears the record and the counts, then a Courier game starts in one of the cities 1..7, a
  // Scenic one in 8..10 (by g_nGameMode).
  void Reset();
  // n clamped to 1..24; its usage count goes up.
  void SetCity(int nCity);
  int NextCity();
  // Returns the second city: a different one from the first where four more draws allow.
  int PickTwoCities(int* pnFirst, int* pnSecond);

  int GetCity() const { return int(m_Current.dwNumber); }
  int GetTerrain() const { return int(m_Current.dwTerrain); }
  LPCSTR GetName() const { return m_Current.szName; }
  int GetUsage(int nCity) const { return nCity >= 0 && nCity <= CITY_COUNT ? m_anUsage[nCity] : 0; }

  // The record's 18 words, then the 25 counts. Load refuses a city or terrain that is none of
  // ours or a negative count, leaving everything as it was.
  BYTE* Save(BYTE* pOut) const;
  const BYTE* Load(const BYTE* pIn, const BYTE* pEnd);

  // The built-in table: record 0 is "None".
  static const CITYRECORD* GetCityRecord(int nCity);

  CITYRECORD m_Current;
  int m_anUsage[CITY_COUNT + 1];  // index = city number; 0 unused
};

extern CityPicker g_CityPicker;
