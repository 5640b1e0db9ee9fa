/*
 * Keeps the current city together with a usage count for each city, and picks the next city at
 * random among the least used. SetCity records an arrival and raises the count, while NextCity
 * only reads the counts, so callers must count what they use. Reset starts a new game, and Save
 * and Load carry the record and the counts as one fixed-size block.
 */
#include "play/CityPicker.h"

#include <cstring>

#include "play/GameRecord.h"
#include "scene/SaveBytes.h"

CityPicker g_CityPicker;

namespace {

// Rows are indexed directly by city number, so each row's position must equal its first field.
const CITYRECORD s_aCities[CITY_COUNT + 1] = {
    {0, 0, "None"},
    {1, TERRAIN_DIRT, "Rudolph Way"},
    {2, TERRAIN_DIRT, "Candy Cane Lane"},
    {3, TERRAIN_DIRT, "Sugar Plum Place"},
    {4, TERRAIN_DIRT, "Happy Yuletides Haven"},
    {5, TERRAIN_DIRT, "Mistletoe Valley"},
    {6, TERRAIN_DIRT, "Tinsel Town"},
    {7, TERRAIN_DIRT, "Cookie Crossing"},
    {8, TERRAIN_SNOW, "Frosty Forest"},
    {9, TERRAIN_SNOW, "Winter Woods"},
    {10, TERRAIN_SNOW, "Reindeer Township"},
    {11, TERRAIN_DIRT, "Jingle Bell Circle"},
    {12, TERRAIN_DIRT, "Gingerbread Cove"},
    {13, TERRAIN_SNOW, "Snowball Alley"},
    {14, TERRAIN_BLACKTOP, "Snowman City"},
    {15, TERRAIN_BLACKTOP, "Toy Town"},
    {16, TERRAIN_BLACKTOP, "Sleigh Bell Square"},
    {17, TERRAIN_BLACKTOP, "Silver Bell Center"},
    {18, TERRAIN_BLACKTOP, "Merry Merry Metropolis"},
    {19, TERRAIN_DIRT, "Snowflake Circle"},
    {20, TERRAIN_DIRT, "Sledding Street"},
    {21, TERRAIN_BLACKTOP, "Gingerbread Junction"},
    {22, TERRAIN_DIRT, "Yuletide Hills"},
    {23, TERRAIN_DIRT, "Lollipop Lane"},
    {24, TERRAIN_SNOW, "Winter WonderLand"},
};

}  // namespace

CityPicker::CityPicker() : m_Current{}, m_anUsage{} {}

const CITYRECORD* CityPicker::GetCityRecord(int nCity) {
  return nCity >= 0 && nCity <= CITY_COUNT ? &s_aCities[nCity] : nullptr;
}

void CityPicker::Reset() {
  std::memset(&m_Current, 0, sizeof(m_Current));
  std::memset(m_anUsage, 0, sizeof(m_anUsage));
  // The counts are cleared first because SetCity counts the starting city: a new game begins with
  // that city at 1 and the others at 0. g_nGameMode must be set before this.
  if (g_nGameMode == GAME_MODE_COURIER)
    SetCity(TrRand() % 7 + 1);
  else
    SetCity(TrRand() % 3 + 8);
}

void CityPicker::SetCity(int nCity) {
  if (nCity < 1) nCity = 1;
  if (nCity > CITY_COUNT) nCity = CITY_COUNT;
  m_Current = s_aCities[nCity];
  m_anUsage[nCity] += 1;
}

// Widens the choice until a candidate turns up: least used on another terrain, least used on any
// terrain, then one use more. In a new game starting in city 1 (dirt), the least count is 0 and
// the first pass leaves the 11 snow and blacktop cities. The current city is left out of each
// pass.
int CityPicker::NextCity() {
  const int nCurrent = int(m_Current.dwNumber);
  int nLeast = m_anUsage[1];
  for (int i = 2; i <= CITY_COUNT; ++i)
    if (m_anUsage[i] < nLeast) nLeast = m_anUsage[i];

  int anCandidates[CITY_COUNT];
  int nCount = 0;
  auto collect = [&](int nMaxUsage, bool bOtherTerrain) {
    nCount = 0;
    for (int i = 1; i <= CITY_COUNT; ++i) {
      if (i == nCurrent || m_anUsage[i] > nMaxUsage) continue;
      if (bOtherTerrain && s_aCities[i].dwTerrain == m_Current.dwTerrain) continue;
      anCandidates[nCount++] = i;
    }
  };
  collect(nLeast, true);
  if (nCount == 0) collect(nLeast, false);
  // Needed when the current city alone has the lowest count: with it at 0 and the others at 1,
  // both earlier passes find nothing.
  if (nCount == 0) collect(nLeast + 1, false);
  if (nCount == 0) {
    int nCity = TrRand() % CITY_COUNT + 1;
    // Redraws at most three times, so the current city can still come back.
    for (int i = 0; i < 3 && nCity == nCurrent; ++i) nCity = TrRand() % CITY_COUNT + 1;
    return nCity;
  }
  if (nCount == 1) return anCandidates[0];
  return anCandidates[TrRand() % nCount];
}

int CityPicker::PickTwoCities(int* pnFirst, int* pnSecond) {
  const int nFirst = NextCity();
  // The first city is raised for the second draw so that it looks more used, then put back:
  // drawing a pair leaves the counts unchanged.
  m_anUsage[nFirst] += 1;
  int nSecond = NextCity();
  for (int i = 0; i < 4 && nSecond == nFirst; ++i) nSecond = NextCity();
  m_anUsage[nFirst] -= 1;
  if (pnFirst) *pnFirst = nFirst;
  if (pnSecond) *pnSecond = nSecond;
  return nSecond;
}

BYTE* CityPicker::Save(BYTE* p) const {
  if (!p) return nullptr;
  // The order must match Load: 2 words, 64 name bytes, then 25 counts, 172 bytes in all.
  p = PutU32(p, m_Current.dwNumber);
  p = PutU32(p, m_Current.dwTerrain);
  std::memcpy(p, m_Current.szName, CITY_NAME_SIZE);
  p += CITY_NAME_SIZE;
  for (int n : m_anUsage) p = PutI32(p, n);
  return p;
}

const BYTE* CityPicker::Load(const BYTE* p, const BYTE* pEnd) {
  if (!SaveRecordFits(p, pEnd, CITYPICKER_SAVE_SIZE)) return nullptr;
  // Everything is read into locals and checked first; the members are written only after the last
  // test has passed.
  CITYRECORD rec;
  int anUsage[CITY_COUNT + 1];
  p = GetU32(p, &rec.dwNumber);
  p = GetU32(p, &rec.dwTerrain);
  std::memcpy(rec.szName, p, CITY_NAME_SIZE);
  p += CITY_NAME_SIZE;
  for (int& n : anUsage) {
    p = GetI32(p, &n);
    if (n < 0 || n > CITY_USAGE_MAX) return nullptr;
  }
  // The number picks a sign frame and the terrain the track art.
  if (rec.dwNumber > CITY_COUNT || rec.dwTerrain > TERRAIN_BLACKTOP) return nullptr;
  // GetName hands this out as a C string, so a saved name without a terminator is cut at 63
  // characters.
  rec.szName[CITY_NAME_SIZE - 1] = '\0';
  m_Current = rec;
  std::memcpy(m_anUsage, anUsage, sizeof(m_anUsage));
  return p;
}
