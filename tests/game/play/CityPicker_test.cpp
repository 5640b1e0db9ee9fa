/*
 * Checks how cities are chosen from a fixed table by their usage counts, and how that state is
 * saved. SetCity makes a city current and raises its count, and NextCity draws from the counts and
 * the current terrain. The NextCity test therefore calls SetCity first and then overwrites
 * m_anUsage to force one rule. TrSrand fixes the random draws, and Reset depends on the global
 * g_nGameMode, which must be set before it.
 */
#include "play/CityPicker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "play/GameRecord.h"

TEST(CityPickerTest, TableHoldsTwentyFourCitiesOnThreeTerrains) {
  EXPECT_STREQ(CityPicker::GetCityRecord(0)->szName, "None");
  int anTerrains[7] = {};
  for (int i = 1; i <= CITY_COUNT; ++i) {
    const CITYRECORD* p = CityPicker::GetCityRecord(i);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->dwNumber, DWORD(i));
    anTerrains[p->dwTerrain]++;
  }
  // 13 + 5 + 6 makes 24, so no city lies on a fourth terrain.
  EXPECT_EQ(anTerrains[TERRAIN_DIRT], 13);
  EXPECT_EQ(anTerrains[TERRAIN_SNOW], 5);
  EXPECT_EQ(anTerrains[TERRAIN_BLACKTOP], 6);
  EXPECT_STREQ(CityPicker::GetCityRecord(14)->szName, "Snowman City");
  EXPECT_STREQ(CityPicker::GetCityRecord(24)->szName, "Winter WonderLand");
  EXPECT_EQ(CityPicker::GetCityRecord(25), nullptr);
}

TEST(CityPickerTest, ResetStartsByModeAndSetCityCounts) {
  std::set<int> courier, scenic;
  // Sixty seeds give each possible start a chance to appear. The set comparisons below fail both
  // on a start that never comes and on one outside the range.
  for (unsigned seed = 1; seed <= 60; ++seed) {
    TrSrand(seed);
    CityPicker c;
    g_nGameMode = GAME_MODE_COURIER;
    c.Reset();
    courier.insert(c.GetCity());
    EXPECT_EQ(c.GetUsage(c.GetCity()), 1);
    g_nGameMode = GAME_MODE_SCENIC;
    c.Reset();
    scenic.insert(c.GetCity());
    // This is the second Reset on the same picker; if the counts were kept, the sum would be 2.
    int nTotal = 0;
    for (int i = 0; i <= CITY_COUNT; ++i) nTotal += c.GetUsage(i);
    EXPECT_EQ(nTotal, 1) << "Reset clears the counts";
  }
  EXPECT_EQ(courier, (std::set<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(scenic, (std::set<int>{8, 9, 10}));

  CityPicker c;
  // Numbers out of range are clamped, not refused: 0 becomes 1 and 99 becomes 24. The clamped call
  // counts for the city it lands on, so 99 followed by 24 gives city 24 a usage of 2.
  c.SetCity(0);
  EXPECT_EQ(c.GetCity(), 1);
  c.SetCity(99);
  EXPECT_EQ(c.GetCity(), 24);
  EXPECT_EQ(c.GetTerrain(), TERRAIN_SNOW);
  EXPECT_STREQ(c.GetName(), "Winter WonderLand");
  c.SetCity(24);
  EXPECT_EQ(c.GetUsage(24), 2);
}

TEST(CityPickerTest, NextCity_RulesInOrder) {
  TrSrand(7);
  // Rule 2: least used, other terrain.
  for (int i = 0; i < 50; ++i) {
    CityPicker c;
    // City 8 is on snow and now has usage 1 while the others have 0, so there are unused cities on
    // other terrains to prefer.
    c.SetCity(8);
    int n = c.NextCity();
    EXPECT_NE(CityPicker::GetCityRecord(n)->dwTerrain, DWORD(TERRAIN_SNOW));
    EXPECT_EQ(c.GetUsage(n), 0);
  }
  // Rule 3: the least used share the current terrain.
  for (int i = 0; i < 50; ++i) {
    CityPicker c;
    for (int k = 1; k <= CITY_COUNT; ++k) c.m_anUsage[k] = 1;
    c.SetCity(8);
    // With 8 at 2 and the rest at 1, only 9 and 10 are at 0. Both share the snow of city 8, so no
    // candidate on another terrain is left.
    c.m_anUsage[9] = c.m_anUsage[10] = 0;
    int n = c.NextCity();
    EXPECT_TRUE(n == 9 || n == 10) << n;
  }
  // Rule 4: only the current city is least used.
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    CityPicker c;
    for (int k = 1; k <= CITY_COUNT; ++k) c.m_anUsage[k] = 1;
    c.SetCity(8);
    // Must follow SetCity, which would raise the count again. The other cities are just 1 above
    // the minimum here, close enough to be drawn; in the rule 5 case below they are 5 above it.
    c.m_anUsage[8] = 0;
    int n = c.NextCity();
    EXPECT_NE(n, 8) << "rules 2 to 4 never choose the current city";
    seen.insert(n);
  }
  EXPECT_GT(seen.size(), 15u) << "every other city may come";
  // Rule 5: everything else is used much more: a random city.
  CityPicker c;
  for (int k = 1; k <= CITY_COUNT; ++k) c.m_anUsage[k] = 5;
  c.SetCity(3);
  c.m_anUsage[3] = 0;
  int n = c.NextCity();
  EXPECT_GE(n, 1);
  EXPECT_LE(n, CITY_COUNT);
  // One candidate is the answer without a draw.
  CityPicker d;
  for (int k = 1; k <= CITY_COUNT; ++k) d.m_anUsage[k] = 3;
  d.SetCity(8);
  // City 14 at 1 is alone below the others at 3 and city 8 at 4.
  d.m_anUsage[14] = 1;
  EXPECT_EQ(d.NextCity(), 14);
}

TEST(CityPickerTest, PickTwoCities_DiffersAndRestoresUsage) {
  TrSrand(11);
  for (int i = 0; i < 50; ++i) {
    CityPicker c;
    c.SetCity(5);
    int anBefore[CITY_COUNT + 1];
    // The whole count array is compared afterwards, so a count changed while picking the pair has
    // to be put back. The extra use that the dialog test sees for each offered city is therefore
    // not left by this call.
    std::memcpy(anBefore, c.m_anUsage, sizeof(anBefore));
    int nFirst = 0, nSecond = 0;
    EXPECT_EQ(c.PickTwoCities(&nFirst, &nSecond), nSecond);
    EXPECT_NE(nFirst, nSecond);
    EXPECT_NE(nFirst, 5);
    EXPECT_EQ(std::memcmp(anBefore, c.m_anUsage, sizeof(anBefore)), 0);
  }
}

TEST(CityPickerTest, SaveLoad_RoundTripAndRefusals) {
  CityPicker c;
  c.SetCity(17);
  c.SetCity(4);
  BYTE buf[CITYPICKER_SAVE_SIZE];
  ASSERT_EQ(c.Save(buf), buf + CITYPICKER_SAVE_SIZE);
  // The counts start at byte 72 and take 4 bytes each for slots 0 to 24: 72 + 25 * 4 = 172. Before
  // them come the number at 0, the terrain at 4 and the name at 8.
  EXPECT_EQ(CITYPICKER_SAVE_SIZE, 172);
  EXPECT_EQ(buf[0], 4);
  EXPECT_EQ(buf[4], TERRAIN_DIRT);
  EXPECT_STREQ(reinterpret_cast<char*>(buf + 8), "Happy Yuletides Haven");
  EXPECT_EQ(buf[72 + 17 * 4], 1);
  CityPicker d;
  ASSERT_EQ(d.Load(buf, buf + sizeof(buf)), buf + CITYPICKER_SAVE_SIZE);
  EXPECT_EQ(CityPicker().Load(buf, buf + sizeof(buf) - 1), nullptr) << "cut short";
  EXPECT_EQ(d.GetCity(), 4);
  EXPECT_STREQ(d.GetName(), "Happy Yuletides Haven");
  EXPECT_EQ(d.GetUsage(17), 1);

  // Each entry damages one byte: a city number past 24, a terrain of 7, then two bytes of city 3's
  // count. With the low byte first, 0x80 in the top byte makes that count negative and 0x7F in the
  // third makes it 8323072.
  struct Bad {
    int nOffset;
    BYTE by;
  } bads[] = {{0, 25}, {4, 7}, {72 + 4 * 3 + 3, 0x80}, {72 + 4 * 3 + 2, 0x7F}};
  for (const Bad& b : bads) {
    BYTE bad[CITYPICKER_SAVE_SIZE];
    std::memcpy(bad, buf, sizeof(bad));
    bad[b.nOffset] = b.by;
    CityPicker e;
    e.SetCity(9);
    EXPECT_EQ(e.Load(bad, bad + sizeof(bad)), nullptr) << "offset " << b.nOffset;
    // A refused load must leave the picker as it was, here still on city 9.
    EXPECT_EQ(e.GetCity(), 9);
  }
  // A name without its terminator is cut, not read past.
  BYTE open[CITYPICKER_SAVE_SIZE];
  std::memcpy(open, buf, sizeof(open));
  // Fills the name field to its last byte; the load gives up that last character for the
  // terminator.
  std::memset(open + 8, 'A', CITY_NAME_SIZE);
  CityPicker f;
  ASSERT_NE(f.Load(open, open + sizeof(open)), nullptr);
  EXPECT_EQ(std::strlen(f.GetName()), size_t(CITY_NAME_SIZE - 1));
}
