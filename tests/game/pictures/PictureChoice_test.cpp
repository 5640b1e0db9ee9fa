/*
 * Checks how the picture database counts, steps through and hands out its entries. Put fills a
 * table with chosen sizes, cities, terrains and use counts, and Pick asks for a picture and
 * returns its number. A pick changes the database, raising the use count and recording the last
 * choice, so the order of calls decides the later results. Low numbers are the player's own
 * pictures and those from 2001 up are stock, a split that most of the expectations depend on.
 */
#include <memory>
#include <set>

#include "PictureTestSupport.h"
#include "pictures/PictureDatabase.h"

namespace {

// Tables built in memory: the choice never reads the file.
class CPictureChoiceTest : public CPictureDbTest {
 protected:
  void SetUp() override {
    CPictureDbTest::SetUp();
    m_pDb = std::make_unique<CPictureDatabase>();
    // A fixed seed makes the random choices repeat from run to run.
    TrSrand(4711);
  }
  // The use count is set after AddEntry, which lets a test place an entry anywhere in the rotation
  // without picking it first.
  CPictureEntry* Put(DWORD dwNumber, DWORD dwWidth, DWORD dwHeight, DWORD dwCity = 0, DWORD dwTerrain = 0,
                     int nCount = 0) {
    CPictureEntry* p = m_pDb->AddEntry(dwNumber, dwWidth, dwHeight, 6, 100, 140044 + dwNumber * 100, dwCity, dwTerrain, 0);
    if (p != nullptr) p->m_nUseCount = nCount;
    return p;
  }
  // Returns 0 when nothing fits, which works as a marker because the pictures here are numbered
  // from 1.
  DWORD Pick(DWORD dwWidth, DWORD dwHeight, DWORD dwCity = 0, DWORD dwTerrain = 0) {
    CPictureEntry* p = m_pDb->ChoosePicture(dwWidth, dwHeight, dwCity, dwTerrain);
    return p != nullptr ? p->m_dwNumber : 0;
  }
  std::unique_ptr<CPictureDatabase> m_pDb;
};

}  // namespace

TEST_F(CPictureChoiceTest, CustomRange_CountsStepsAndRemovals) {
  // With an empty table the numbers are 0, except the free one, which is 1, the first slot.
  EXPECT_EQ(m_pDb->CountCustomPictures(), 0);
  EXPECT_EQ(m_pDb->GetFirstCustom(), 0u);
  EXPECT_EQ(m_pDb->GetLastCustom(), 0u);
  EXPECT_EQ(m_pDb->GetFreeCustomNumber(), 1u);
  EXPECT_EQ(m_pDb->GetNextCustom(0, true), 0u);
  EXPECT_FALSE(m_pDb->RemoveCurrentCustom()) << "no current custom picture";

  Put(1, 144, 288);
  Put(3, 144, 288);
  // Has a use count of 2, so it counts as a custom picture but not as an unused one.
  Put(10, 288, 144, 0, 0, 2);
  Put(1999, 144, 288);
  Put(2001, 144, 288);
  struct Row {
    const char* pszWhat;
    long nGot, nExpected;
  };
  // The calls run while the table is being built, before the removals below change the database.
  const std::vector<Row> rows = {
      {"count", m_pDb->CountCustomPictures(), 4},
      {"count 144x288", m_pDb->CountCustomPicturesOfSize(144, 288), 3},
      {"unused 288x144", m_pDb->CountUnusedCustomPictures(288, 144), 0},
      {"free number", (long)m_pDb->GetFreeCustomNumber(), 2},
      {"first", (long)m_pDb->GetFirstCustom(), 1},
      {"last", (long)m_pDb->GetLastCustom(), 1999},
      {"next after 3", (long)m_pDb->GetNextCustom(3, false), 10},
      {"next after 1999", (long)m_pDb->GetNextCustom(1999, false), 0},
      {"next after 2000", (long)m_pDb->GetNextCustom(2000, false), 0},
      {"next after 2000 wrapping", (long)m_pDb->GetNextCustom(2000, true), 1},
      {"previous before 10", (long)m_pDb->GetPrevCustom(10, false), 3},
      {"previous before 1", (long)m_pDb->GetPrevCustom(1, false), 0},
      {"previous before 1 wrapping", (long)m_pDb->GetPrevCustom(1, true), 1999},
      {"position of 10 (third)", m_pDb->GetCustomPosition(10), 3},
      {"position of 1999", m_pDb->GetCustomPosition(1999), 4},
      {"position of 0", m_pDb->GetCustomPosition(0), 0},
      {"position of 2001", m_pDb->GetCustomPosition(2001), 0},
  };
  for (const Row& row : rows) EXPECT_EQ(row.nGot, row.nExpected) << row.pszWhat;

  m_pDb->SetCurrentCustom(4);
  EXPECT_EQ(m_pDb->GetCurrentCustom(), 0u) << "4 holds no picture";
  m_pDb->SetCurrentCustom(2001);
  EXPECT_EQ(m_pDb->GetCurrentCustom(), 0u) << "2001 is not custom";
  m_pDb->SetCurrentCustom(10);
  ASSERT_EQ(m_pDb->GetCurrentCustom(), 10u);
  // Removal also clears the current number. The lowest free slot stays 2, since 2 was already
  // empty below 10.
  EXPECT_TRUE(m_pDb->RemoveCurrentCustom());
  EXPECT_EQ(m_pDb->GetCurrentCustom(), 0u);
  EXPECT_FALSE(m_pDb->m_Entries[10].HoldsPicture());
  EXPECT_EQ(m_pDb->GetFreeCustomNumber(), 2u);

  m_pDb->m_Entries[3].m_nUseCount = 5;
  m_pDb->ResetCustomUseCounts();
  EXPECT_EQ(m_pDb->m_Entries[3].m_nUseCount, 0);
  m_pDb->MarkStockPicturesUsed();
  EXPECT_EQ(m_pDb->m_Entries[2001].m_nUseCount, 1);
  EXPECT_EQ(m_pDb->m_Entries[1].m_nUseCount, 0) << "custom pictures are not marked";

  // Pictures 1, 3 and 1999 are left, as 10 has been removed above.
  EXPECT_EQ(m_pDb->RemoveCustomPictures(), 3);
  EXPECT_EQ(m_pDb->CountCustomPictures(), 0);
  EXPECT_TRUE(m_pDb->m_Entries[2001].HoldsPicture());
}

TEST_F(CPictureChoiceTest, ChoosePicture_NeverTheSameTwiceInARow_AndSpreadsTheUse) {
  for (DWORD n = 2001; n <= 2004; ++n) Put(n, 144, 288);
  Put(2005, 288, 144);
  std::set<DWORD> seen;
  DWORD dwLast = 0;
  for (int i = 0; i < 200; ++i) {
    const DWORD dwPicked = Pick(144, 288);
    ASSERT_NE(dwPicked, 0u);
    EXPECT_NE(dwPicked, dwLast) << "pick " << i;
    EXPECT_TRUE(m_pDb->m_Entries[dwPicked].Fits(144, 288));
    seen.insert(dwPicked);
    dwLast = dwPicked;
    // Starts above the counts met here so that the first comparison replaces it.
    int nLow = PICTURE_NO_COUNT, nHigh = 0;
    for (DWORD n = 2001; n <= 2004; ++n) {
      nLow = std::min(nLow, m_pDb->m_Entries[n].m_nUseCount);
      nHigh = std::max(nHigh, m_pDb->m_Entries[n].m_nUseCount);
    }
    EXPECT_LE(nHigh - nLow, 2) << "the least used come first";
  }
  EXPECT_EQ(seen.size(), 4u);

  // With one picture of a size it is handed out again and again.
  EXPECT_EQ(Pick(288, 144), 2005u);
  // The ban on repeats gives way when the size has no other picture.
  EXPECT_EQ(Pick(288, 144), 2005u);
  EXPECT_EQ(Pick(240, 288), 0u) << "no picture of that size";
}

TEST_F(CPictureChoiceTest, ShowCustom_OnPrefersUnusedCustom_OffNeverHandsOneOut) {
  Put(7, 144, 288);
  Put(2001, 144, 288);
  Put(2002, 144, 288);
  g_bShowCustom = 1;
  // All three have a count of 0, so the preference for unused custom pictures decides. The pick
  // raises 7 to a count of 1, which ends its advantage.
  EXPECT_EQ(Pick(144, 288), 7u);
  for (int i = 0; i < 20; ++i) EXPECT_GE(Pick(144, 288), 2001u) << "the custom picture is used now";

  m_pDb->ResetCustomUseCounts();
  g_bShowCustom = 0;
  for (int i = 0; i < 50; ++i) EXPECT_GE(Pick(144, 288), 2001u);
  Put(8, 288, 240);
  EXPECT_EQ(Pick(288, 240), 0u) << "not even the last resort takes a custom picture";

  // Only custom pictures and no stock range at all: nothing divides by an empty range.
  auto db = std::make_unique<CPictureDatabase>();
  // The swap puts the empty database in place; the old one lives on in db until the test ends.
  m_pDb.swap(db);
  Put(4, 240, 288, 0, 0, 3);
  Put(9, 240, 288, 0, 0, 3);
  g_bShowCustom = 1;
  // No entry has city 5 or terrain 2, so the choice falls back to plain pictures, both equally
  // used.
  const DWORD dwFirst = Pick(240, 288, 5, 2);
  EXPECT_TRUE(dwFirst == 4u || dwFirst == 9u);
  EXPECT_EQ(Pick(240, 288), dwFirst == 4u ? 9u : 4u);
  g_bShowCustom = 0;
  EXPECT_EQ(Pick(240, 288), 0u);
}

TEST_F(CPictureChoiceTest, CityAndTerrainPictures_FollowThePlainFloor) {
  g_bShowCustom = 0;
  Put(2001, 288, 240, 0, 0, 2);
  Put(2002, 288, 240, 0, 0, 2);
  CPictureEntry* pCity = Put(2003, 288, 240, 5, 0, 3);
  CPictureEntry* pTerrain = Put(2004, 288, 240, 0, 3, 0);
  // The plain floor is the lowest use count among pictures of the size without city or terrain.
  // City and terrain pictures are measured against it.
  ASSERT_EQ(m_pDb->GetPlainFloor(288, 240), 2);

  // Shown more often than the least shown plain picture: skipped for its city.
  const DWORD dwPlain = Pick(288, 240, 5, 0);
  EXPECT_TRUE(dwPlain == 2001u || dwPlain == 2002u) << dwPlain;
  EXPECT_EQ(m_pDb->m_Entries[dwPlain].m_nUseCount, 3) << "raised to the floor plus one";
  // Now the other plain picture is still at 2; once both are at 3 the city picture is due again.
  EXPECT_EQ(Pick(288, 240, 0, 0), dwPlain == 2001u ? 2002u : 2001u);
  // The city picture has a count of 3, which was above the earlier floor of 2 but no longer
  // exceeds the present one of 3.
  EXPECT_EQ(Pick(288, 240, 5, 0), 2003u);
  EXPECT_EQ(pCity->m_nUseCount, 4) << "a floor of 3, plus one";

  // A terrain picture under the floor is chosen for its terrain, and lifted above the floor.
  EXPECT_EQ(Pick(288, 240, 0, 3), 2004u);
  // The count jumps from 0 to 4 instead of growing by one. Otherwise a picture far below the floor
  // would be chosen for its terrain several times running.
  EXPECT_EQ(pTerrain->m_nUseCount, m_pDb->GetPlainFloor(288, 240) + 1);
  const DWORD dwAfter = Pick(288, 240, 0, 3);
  EXPECT_TRUE(dwAfter == 2001u || dwAfter == 2002u) << "above the floor now: a plain picture, " << dwAfter;

  // Without plain pictures the floor is 99999 and any city picture qualifies.
  auto db = std::make_unique<CPictureDatabase>();
  m_pDb.swap(db);
  Put(2001, 144, 288, 7, 0, 40);
  Put(2002, 144, 288, 7, 0, 40);
  EXPECT_EQ(m_pDb->GetPlainFloor(144, 288), PICTURE_NO_COUNT);
  const DWORD dwCityPick = Pick(144, 288, 7, 0);
  EXPECT_TRUE(dwCityPick == 2001u || dwCityPick == 2002u);
}

TEST_F(CPictureChoiceTest, FullTable_ChoosesAmongTheLeastUsed) {
  g_bShowCustom = 1;
  const DWORD kSizes[4][2] = {{144, 288}, {288, 144}, {240, 288}, {288, 240}};
  // Slot 0 is left out. The four sizes take turns by number, custom entries have a count of 1 and
  // stock ones 2 to 4, and every seventh stock picture gets a city from 1 to 24.
  for (DWORD n = 1; n < PICTURE_DB_SLOTS; ++n)
    Put(n, kSizes[n % 4][0], kSizes[n % 4][1], n > 2000 && n % 7 == 0 ? n % 24 + 1 : 0, 0,
        n <= 2000 ? 1 : 2 + (int)(n % 3));
  // The two least used plain pictures of the size; every custom picture has been shown.
  Put(4444, 144, 288, 0, 0, 0);
  Put(4448, 144, 288, 0, 0, 0);
  const DWORD dwFirst = Pick(144, 288);
  const DWORD dwSecond = Pick(144, 288);
  // Compared as a set because either may come first. The first pick raises its count to 1, so the
  // other, still at 0, is the only least used one left.
  EXPECT_EQ(std::set<DWORD>({dwFirst, dwSecond}), std::set<DWORD>({4444, 4448}));
  EXPECT_EQ(m_pDb->m_Entries[4444].m_nUseCount, 1);
  EXPECT_EQ(m_pDb->m_Entries[4448].m_nUseCount, 1);
  // The last choice is remembered by number, which is what keeps it from being handed out twice in
  // a row.
  EXPECT_EQ(m_pDb->m_dwLastChosen, dwSecond);
}
