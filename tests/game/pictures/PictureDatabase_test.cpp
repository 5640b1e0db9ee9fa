/*
 * Checks the picture database file byte by byte, together with the table in memory that mirrors
 * it. A test typically builds a small database at m_sDb with MakeDatabase, damages bytes or calls
 * Save, AppendPicture or LoadData, and then compares the file with what it should hold. Fresh
 * CPictureDatabase objects reread a file without help from what g_PictureDb still has in memory.
 * Failed writes are provoked with a byte budget, which has to go back to -1 before the next normal
 * write. The start-up tests register a small built-in database as a resource and run
 * StartPictureDatabase against it.
 */
#include "pictures/PictureDatabase.h"

#include <memory>

#include "Resources.h"
#include "imagekit/imagekit.h"

#include "PictureTestSupport.h"

namespace {

// Slots have a fixed size and are ordered by picture number, so the number alone gives the place.
// With a 16-byte header and 28-byte records, 2001 lies at 16 + 2001 * 28 = 56044.
constexpr size_t RecordAt(DWORD k) { return PICTURE_DB_HEADER_SIZE + (size_t)k * PICTURE_DB_RECORD_SIZE; }

// One stretch of the file to compare. nOffset counts from the start of the file, and the length is
// that of expected.
struct ByteRow {
  const char* pszWhat;
  size_t nOffset;
  Bytes expected;
};

void ExpectBytes(const Bytes& file, const std::vector<ByteRow>& rows) {
  for (const ByteRow& row : rows) {
    // The range is checked before the iterators are formed, since moving past end() is undefined.
    // ASSERT leaves just this helper: the remaining rows are skipped, but the calling test carries
    // on.
    ASSERT_LE(row.nOffset + row.expected.size(), file.size()) << row.pszWhat;
    Bytes got(file.begin() + (long)row.nOffset, file.begin() + (long)(row.nOffset + row.expected.size()));
    EXPECT_EQ(got, row.expected) << row.pszWhat << " at " << row.nOffset;
  }
}

// An empty slot is marked by number 0xFFFF and has zeros in its other 26 bytes. The reserved slot
// 5000 does not follow this form, it is 28 zeros.
Bytes EmptyRecord() {
  Bytes b(PICTURE_DB_RECORD_SIZE, 0);
  b[0] = b[1] = 0xFF;
  return b;
}

}  // namespace

// The literal offsets pin the format itself: if the header or record size changed, RecordAt would
// follow the change, but these numbers would not, and the test would fail.
TEST_F(CPictureDbTest, FileLayout_FourStockPictures_MatchesBytes) {
  MakeDatabase(g_PictureDb, m_sDb, {{2001, 144, 288}, {2002, 288, 144}, {2003, 240, 288}, {2004, 288, 240}});
  const Bytes file = ReadBytes(m_sDb);
  const DWORD dwFirstSize = g_PictureDb.m_Entries[2001].m_dwSize;
  // Pictures lie back to back behind the table. The table has 5001 records and ends at 16 + 5001 *
  // 28 = 140044, so the second picture starts at that point plus the size of the first.
  const DWORD dwSecondOffset = 140044 + dwFirstSize;
  // Fields are little-endian. Within a record the number is at 0, the use count at 2, the type at
  // 4, the size at 8, the offset at 12, the width at 16 and the height at 18. So D1 07 reads as
  // 0x07D1 = 2001, and 0C 23 02 00 as 0x02230C = 140044.
  ExpectBytes(file, {
      {"header", 0, {0x10, 0, 0, 0, 5, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}},
      {"empty slot 0", RecordAt(0), EmptyRecord()},
      {"empty custom slot 1", 44, EmptyRecord()},
      {"empty custom slot 5", 156, EmptyRecord()},
      {"record 2001: number, count, type, pad", 56044, {0xD1, 0x07, 0, 0, 6, 0, 0, 0}},
      {"record 2001: offset, size of picture area start", 56044 + 12, {0x0C, 0x23, 0x02, 0x00}},
      {"record 2001: 144x288, codes 0, word 0, pad 0", 56044 + 16, {0x90, 0, 0x20, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"record 2002 number", 56072, {0xD2, 0x07}},
      {"record 2002 offset", 56072 + 12,
       {(uint8_t)dwSecondOffset, (uint8_t)(dwSecondOffset >> 8), (uint8_t)(dwSecondOffset >> 16), 0}},
      {"record 2003 size 240x288", 56100 + 16, {0xF0, 0, 0x20, 0x01}},
      {"record 2004 size 288x240", 56128 + 16, {0x20, 0x01, 0xF0, 0}},
      {"empty slot 4999", RecordAt(4999), EmptyRecord()},
      {"reserved slot 5000 all zero", 140016, Bytes(28, 0)},
  });
  // The size field is compared apart from the rows above because the length of the encoded PNG is
  // known only at run time.
  EXPECT_EQ(U32At(file, 56044 + 8), dwFirstSize);
  // The file is exactly the table plus the four pictures, with no gaps or trailing bytes.
  EXPECT_EQ(ReadBytes(m_sDb).size(), 140044u + dwFirstSize + g_PictureDb.m_Entries[2002].m_dwSize +
                                         g_PictureDb.m_Entries[2003].m_dwSize + g_PictureDb.m_Entries[2004].m_dwSize);

  auto db = std::make_unique<CPictureDatabase>();
  EXPECT_EQ(db->Load(m_sDb.c_str()), 4);
  EXPECT_EQ(db->m_dwHighest, 2004u);
  // Comparing with a newly encoded picture works only while Png gives the same bytes for the same
  // dimensions.
  ASSERT_TRUE(db->m_Entries[2003].LoadData(m_sDb.c_str()));
  const Bytes png = Png(240, 288);
  EXPECT_EQ(Bytes(db->m_Entries[2003].m_pbData, db->m_Entries[2003].m_pbData + db->m_Entries[2003].m_dwSize), png);
}

TEST_F(CPictureDbTest, AppendPicture_AfterSeventyStockPictures_TakesNumber2072AtTheFileEnd) {
  // The built-in shape of the original set: 2002..2071 with their bytes up to 999,563.
  auto db = std::make_unique<CPictureDatabase>();
  db->Init();
  // Saving with true creates the file, here with an empty table. The later saves pass false, which
  // needs an existing file.
  ASSERT_TRUE(db->Save(m_sDb.c_str(), true));
  Bytes file = ReadBytes(m_sDb);
  // The filler puts the end of the file far behind the table and the entries added below, so an
  // append that used either of those as its starting point would get a wrong offset.
  file.resize(999563, 0x55);
  WriteBytes(m_sDb, file);
  // Seventy entries of 100 bytes each. The last starts at 140044 + 69 * 100 = 146944 and ends at
  // 147044, well inside the file, so Load has no reason to drop one.
  for (DWORD n = 2002; n <= 2071; ++n) ASSERT_NE(db->AddEntry(n, 144, 288, 7, 100, 140044 + (n - 2002) * 100, 0, 0, 0), nullptr);
  ASSERT_TRUE(db->Save(m_sDb.c_str(), false));
  // The table is emptied first, so the count of 70 and the highest number 2071 can only come from
  // the file.
  db->Init();
  ASSERT_EQ(db->Load(m_sDb.c_str()), 70);
  ASSERT_EQ(db->m_dwHighest, 2071u);

  const Bytes png = Png(144, 288);
  // Number 0 asks for the next stock number, one above the highest: 2071 + 1 = 2072.
  ASSERT_TRUE(db->AppendPicture(m_sDb.c_str(), nullptr, PICTURE_TYPE_PNG, (DWORD)png.size(), png.data(), 0));
  EXPECT_EQ(db->m_dwHighest, 2072u);
  EXPECT_EQ(ReadBytes(m_sDb).size(), 999563u + png.size()) << "the bytes go to the end";
  EXPECT_EQ(U16At(ReadBytes(m_sDb), 58032), 0xFFFFu) << "the table is not written until Save";
  ASSERT_TRUE(db->Save(m_sDb.c_str(), false));
  // The record of 2072 is at 16 + 2072 * 28 = 58032. Its offset bytes 8B 40 0F 00 read as 0x0F408B
  // = 999563, the length of the file before the append.
  ExpectBytes(ReadBytes(m_sDb), {
      {"header count 71", 8, {71, 0, 0, 0}},
      {"record 2072 number and type", 58032, {0x18, 0x08, 0, 0, 6, 0}},
      {"record 2072 offset", 58032 + 12, {0x8B, 0x40, 0x0F, 0x00}},
      {"record 2072 size", 58032 + 16, {0x90, 0x00, 0x20, 0x01}},
  });

  // A custom number becomes the current one and leaves the highest number alone.
  ASSERT_TRUE(db->AppendPicture(m_sDb.c_str(), nullptr, PICTURE_TYPE_PNG, (DWORD)png.size(), png.data(), 5));
  EXPECT_EQ(db->GetCurrentCustom(), 5u);
  EXPECT_EQ(db->m_dwHighest, 2072u);
}

// Load has two levels of refusal. A bad header or a table cut short refuses the whole file and
// returns 0, while one bad record is dropped and the others are kept.
TEST_F(CPictureDbTest, Load_DamagedFiles_RefusedAndLeftUntouched) {
  MakeDatabase(g_PictureDb, m_sDb, {{3, 144, 288}, {2001, 144, 288}, {2002, 288, 144}});
  const Bytes good = ReadBytes(m_sDb);
  const size_t r = RecordAt(2001);
  // damage edits a copy of the good file, and nExpected is what Load must return for it. Of three
  // pictures, 2 are left when just record 2001 is dropped.
  struct Case {
    const char* pszWhat;
    std::function<void(Bytes&)> damage;
    int nExpected;
  };
  // The field offsets are those of the record: r + 4 type, r + 8 size, r + 12 offset, r + 16
  // width, r + 18 height. In the wrapping case 0xFFFFFF00 + 0x200 comes to 0x100 in 32 bits, which
  // would pass a plain comparison with the file size. Cutting the file inside record 2001 gives 0
  // although slot 3 is still complete.
  const std::vector<Case> cases = {
      {"empty file", [](Bytes& b) { b.clear(); }, 0},
      {"cut inside the header", [](Bytes& b) { b.resize(10); }, 0},
      {"version 4", [](Bytes& b) { fixtures::Put32(b, 4, 4); }, 0},
      {"version 6", [](Bytes& b) { fixtures::Put32(b, 4, 6); }, 0},
      {"header size 15", [](Bytes& b) { fixtures::Put32(b, 0, 15); }, 0},
      {"picture count 0", [](Bytes& b) { fixtures::Put32(b, 8, 0); }, 0},
      {"cut inside the records", [](Bytes& b) { b.resize(RecordAt(2001) + 10); }, 0},
      {"offset past the end", [&](Bytes& b) { fixtures::Put32(b, r + 12, (uint32_t)good.size()); }, 2},
      {"bytes run past the end", [&](Bytes& b) { fixtures::Put32(b, r + 8, (uint32_t)good.size()); }, 2},
      {"offset and size wrap 32 bits", [&](Bytes& b) { fixtures::Put32(b, r + 12, 0xFFFFFF00u); fixtures::Put32(b, r + 8, 0x200); }, 2},
      {"size above 16 MiB", [&](Bytes& b) { fixtures::Put32(b, r + 8, 16u * 1024 * 1024 + 1); }, 2},
      {"size 0xFFFFFFF0", [&](Bytes& b) { fixtures::Put32(b, r + 8, 0xFFFFFFF0u); }, 2},
      {"offset inside the table", [&](Bytes& b) { fixtures::Put32(b, r + 12, 100); }, 2},
      {"offset 0", [&](Bytes& b) { fixtures::Put32(b, r + 12, 0); }, 2},
      {"type 4", [&](Bytes& b) { fixtures::Put16(b, r + 4, 4); }, 2},
      {"type 8", [&](Bytes& b) { fixtures::Put16(b, r + 4, 8); }, 2},
      {"width 801", [&](Bytes& b) { fixtures::Put16(b, r + 16, 801); }, 2},
      {"height 0", [&](Bytes& b) { fixtures::Put16(b, r + 18, 0); }, 2},
      {"number 5000", [&](Bytes& b) { fixtures::Put16(b, r, 5000); }, 2},
      {"number empty", [&](Bytes& b) { fixtures::Put16(b, r, 0xFFFF); }, 2},
      {"size 0 with the rest filled", [&](Bytes& b) { fixtures::Put32(b, r + 8, 0); }, 2},
  };
  for (const Case& c : cases) {
    Bytes damaged = good;
    c.damage(damaged);
    WriteBytes(m_sDb, damaged);
    auto db = std::make_unique<CPictureDatabase>();
    EXPECT_EQ(db->Load(m_sDb.c_str()), c.nExpected) << c.pszWhat;
    EXPECT_EQ(ReadBytes(m_sDb), damaged) << c.pszWhat << ": loading changes nothing";
    if (c.nExpected > 0) {
      EXPECT_TRUE(db->m_Entries[3].HoldsPicture()) << c.pszWhat << ": the player's picture survives";
      for (DWORD n = 0; n < PICTURE_DB_SLOTS; ++n) {
        const CPictureEntry& e = db->m_Entries[n];
        if (!e.HoldsPicture()) continue;
        // The sum is made in 64 bits, as a 32-bit sum could wrap to a small number and hide the
        // very fault looked for.
        EXPECT_LE((unsigned long long)e.m_dwOffset + e.m_dwSize, damaged.size()) << c.pszWhat;
      }
    }
  }
  auto db = std::make_unique<CPictureDatabase>();
  EXPECT_EQ(db->Load((m_sDir + "/none.dat").c_str()), 0) << "a missing file";
}

// An in-place save must carry over the fields that were read, including the use count and the word
// at r + 24, and write zeros into the two pads at r + 6 and r + 26.
TEST_F(CPictureDbTest, SaveInPlace_KeepsCountsWordAndPicturesWritesPadsZero) {
  MakeDatabase(g_PictureDb, m_sDb, {{7, 288, 240}, {2001, 240, 288}});
  Bytes file = ReadBytes(m_sDb);
  const size_t r = RecordAt(2001);
  fixtures::Put16(file, r + 2, 41);      // use count
  fixtures::Put16(file, r + 6, 0xCCCC);  // unread pads
  fixtures::Put16(file, r + 26, 0xCCCC);
  fixtures::Put16(file, r + 20, 12);  // city
  fixtures::Put16(file, r + 24, 0xBEEF);
  WriteBytes(m_sDb, file);

  auto db = std::make_unique<CPictureDatabase>();
  ASSERT_EQ(db->Load(m_sDb.c_str()), 2);
  EXPECT_EQ(db->m_Entries[2001].m_nUseCount, 41);
  EXPECT_EQ(db->m_Entries[2001].m_dwCity, 12u);
  ASSERT_TRUE(db->Save(m_sDb.c_str(), false));
  const Bytes saved = ReadBytes(m_sDb);
  ASSERT_EQ(saved.size(), file.size());
  EXPECT_EQ(U16At(saved, r + 6), 0u);
  EXPECT_EQ(U16At(saved, r + 26), 0u);
  // The expected file gets the same two changes, so that one comparison can cover the remaining
  // bytes, pictures included.
  fixtures::Put16(file, r + 6, 0);
  fixtures::Put16(file, r + 26, 0);
  EXPECT_EQ(saved, file) << "everything else comes back as it was";

  // Removing a picture empties its record only.
  db->SetCurrentCustom(7);
  // This removes the current custom picture, hence the SetCurrentCustom(7) before it. The file
  // keeps its length because the picture's bytes stay behind; just the slot and the header count
  // change.
  ASSERT_TRUE(db->RemoveCurrentCustom());
  ASSERT_TRUE(db->Save(m_sDb.c_str(), false));
  const Bytes removed = ReadBytes(m_sDb);
  EXPECT_EQ(removed.size(), file.size());
  EXPECT_EQ(Bytes(removed.begin() + (long)RecordAt(7), removed.begin() + (long)RecordAt(8)), EmptyRecord());
  EXPECT_EQ(U32At(removed, 8), 1u);

  // With nothing left the count is 0, which Load refuses.
  db->Init();
  ASSERT_TRUE(db->Save(m_sDb.c_str(), false));
  EXPECT_EQ(U32At(ReadBytes(m_sDb), 8), 0u);
  EXPECT_EQ(db->Load(m_sDb.c_str()), 0);
  EXPECT_FALSE(db->Save((m_sDir + "/missing.dat").c_str(), false)) << "in place needs the file";
}

// A save that runs out of budget must return false, leave the target as it was and clear away its
// .tmp file.
TEST_F(CPictureDbTest, Save_WriteFailsPartWay_LeavesTheOldFileWhole) {
  MakeDatabase(g_PictureDb, m_sDb, {{1, 144, 288}, {2001, 288, 144}});
  const Bytes before = ReadBytes(m_sDb);
  // The changed use count makes the file to be written differ from the old one. Without it a save
  // that had gone through would look the same as one that left the file alone.
  g_PictureDb.m_Entries[2001].m_nUseCount = 9;
  // The budgets stop the write at once, early on, in the middle of the table and ten bytes beyond
  // it. That the last one fails too shows that a save writes more than the table.
  for (long long nBudget : {0LL, 100LL, 70000LL, (long long)PICTURE_DB_TABLE_SIZE + 10}) {
    SetPictureDbWriteBudgetForTesting(nBudget);
    EXPECT_FALSE(g_PictureDb.Save(m_sDb.c_str(), false)) << "budget " << nBudget;
    SetPictureDbWriteBudgetForTesting(-1);
    EXPECT_EQ(ReadBytes(m_sDb), before) << "budget " << nBudget;
    EXPECT_FALSE(Exists(m_sDb + ".tmp")) << "budget " << nBudget;
  }
  EXPECT_TRUE(g_PictureDb.Save(m_sDb.c_str(), false));
  EXPECT_EQ(U16At(ReadBytes(m_sDb), RecordAt(2001) + 2), 9u);
}

TEST_F(CPictureDbTest, AppendPicture_FailureAfterTheRecordIsSet_RollsBack) {
  MakeDatabase(g_PictureDb, m_sDb, {{2, 144, 288}, {2001, 144, 288}});
  g_PictureDb.SetCurrentCustom(2);
  const Bytes before = ReadBytes(m_sDb);
  const Bytes png = Png(288, 240);
  // With 0 nothing can be written, with 10 a few bytes reach the file and have to be cut off
  // again. Both are tried with an automatic number and with custom number 9, since the first moves
  // the highest number and the second the current custom one.
  for (long long nBudget : {0LL, 10LL}) {
    SetPictureDbWriteBudgetForTesting(nBudget);
    EXPECT_FALSE(g_PictureDb.AppendPicture(m_sDb.c_str(), nullptr, PICTURE_TYPE_PNG, (DWORD)png.size(), png.data(), 0));
    EXPECT_FALSE(g_PictureDb.AppendPicture(m_sDb.c_str(), nullptr, PICTURE_TYPE_PNG, (DWORD)png.size(), png.data(), 9));
    SetPictureDbWriteBudgetForTesting(-1);
    EXPECT_EQ(g_PictureDb.m_dwHighest, 2001u);
    EXPECT_EQ(g_PictureDb.GetCurrentCustom(), 2u);
    EXPECT_FALSE(g_PictureDb.m_Entries[2002].HoldsPicture());
    EXPECT_FALSE(g_PictureDb.m_Entries[9].HoldsPicture());
    EXPECT_EQ(ReadBytes(m_sDb), before) << "a cut write is taken back";
  }
  // The next append then lands where the failed one would have.
  ASSERT_TRUE(g_PictureDb.AppendPicture(m_sDb.c_str(), nullptr, PICTURE_TYPE_PNG, (DWORD)png.size(), png.data(), 0));
  EXPECT_EQ(g_PictureDb.m_Entries[2002].m_dwOffset, (DWORD)before.size());

  // One call that must be refused. A dwType of 0 leaves the type to the extension of pszSource,
  // and a dwNumber of 0 asks for the next stock number.
  struct Refusal {
    const char* pszWhat;
    const char* pszPath;
    const char* pszSource;
    DWORD dwType;
    Bytes bytes;
    DWORD dwNumber;
  };
  // The table below stores the c_str() pointer, so this string has to live as long as the refusals
  // do.
  const std::string sMissing = m_sDir + "/missing.dat";
  const std::vector<Refusal> refusals = {
      {"no path", nullptr, nullptr, PICTURE_TYPE_PNG, png, 0},
      {"no such file", sMissing.c_str(), nullptr, PICTURE_TYPE_PNG, png, 0},
      {"no type in the name", m_sDb.c_str(), "daily_picture.gif", 0, png, 0},
      {"type 0 and no name", m_sDb.c_str(), nullptr, 0, png, 0},
      {"bytes that do not decode", m_sDb.c_str(), nullptr, PICTURE_TYPE_PNG, Bytes(200, 7), 0},
      {"type says JPEG, bytes are PNG", m_sDb.c_str(), nullptr, PICTURE_TYPE_JPG, png, 0},
      {"grey JPEG (not 24 bits)", m_sDb.c_str(), nullptr, PICTURE_TYPE_JPG, fixtures::MakeJpeg(fixtures::Smooth(144, 288), true), 0},
      {"number 5000", m_sDb.c_str(), nullptr, PICTURE_TYPE_PNG, png, 5000},
      {"too wide", m_sDb.c_str(), nullptr, PICTURE_TYPE_PNG, Png(801, 40), 0},
  };
  // Taken after the append that succeeded, which is why the highest number expected below is 2002
  // and no longer 2001.
  const Bytes now = ReadBytes(m_sDb);
  for (const Refusal& c : refusals) {
    EXPECT_FALSE(g_PictureDb.AppendPicture(c.pszPath, c.pszSource, c.dwType, (DWORD)c.bytes.size(), c.bytes.data(),
                                           c.dwNumber))
        << c.pszWhat;
    EXPECT_EQ(g_PictureDb.m_dwHighest, 2002u) << c.pszWhat;
    EXPECT_EQ(ReadBytes(m_sDb), now) << c.pszWhat;
  }
  // An append to a missing path must not leave a new file behind.
  EXPECT_FALSE(Exists(sMissing));

  // A full table: the highest number stays below 5000.
  ASSERT_NE(g_PictureDb.AddEntry(4999, 144, 288, 6, 10, 140044, 0, 0, 0), nullptr);
  EXPECT_FALSE(g_PictureDb.AppendPicture(m_sDb.c_str(), nullptr, PICTURE_TYPE_PNG, (DWORD)png.size(), png.data(), 0));
  EXPECT_EQ(g_PictureDb.m_dwHighest, 4999u);
}

// Type, city and terrain are taken from the file name without regard to case. A city wins over a
// terrain: with "_seattle_snow" the terrain stays 0, while "_snow" alone gives 3.
TEST_F(CPictureDbTest, AppendPicture_SourceName_GivesTypeCityAndTerrain) {
  MakeDatabase(g_PictureDb, m_sDb, {{2001, 144, 288}});
  const Bytes png = Png(144, 288);
  struct Case {
    const char* pszName;
    DWORD dwCity, dwTerrain;
  };
  const std::vector<Case> cases = {
      {"pics/2007_seattle_snow.png", 1, 0},
      {"pics/2007_snow.png", 0, 3},
      {"PICS/HARBOUR_SANFRAN.PNG", 2, 0},
      {"plain.Png", 0, 0},
  };
  // Each append takes the next stock number, so this counter follows the entries from 2002 on.
  DWORD dwNumber = 2002;
  for (const Case& c : cases) {
    ASSERT_TRUE(g_PictureDb.AppendPicture(m_sDb.c_str(), c.pszName, 0, (DWORD)png.size(), png.data(), 0)) << c.pszName;
    const CPictureEntry& e = g_PictureDb.m_Entries[dwNumber++];
    EXPECT_EQ(e.m_dwType, PICTURE_TYPE_PNG) << c.pszName;
    EXPECT_EQ(e.m_dwCity, c.dwCity) << c.pszName;
    EXPECT_EQ(e.m_dwTerrain, c.dwTerrain) << c.pszName;
    EXPECT_EQ(e.m_dwWidth, 144u);
  }
}

TEST_F(CPictureDbTest, LoadData_RecordsPointingOutsideTheFile_Fail) {
  MakeDatabase(g_PictureDb, m_sDb, {{2001, 144, 288}});
  const DWORD dwEnd = (DWORD)ReadBytes(m_sDb).size();
  CPictureEntry entry;
  // Set accepts an offset and size without looking at the file, so the check falls to LoadData.
  // Here 64 bytes are asked for where 10 are left.
  ASSERT_TRUE(entry.Set(2002, 144, 288, 6, 64, dwEnd - 10, 0, 0, 0));
  EXPECT_FALSE(entry.LoadData(m_sDb.c_str())) << "fewer bytes than the size";
  EXPECT_EQ(entry.m_pbData, nullptr);
  ASSERT_TRUE(entry.Set(2002, 144, 288, 6, 0xFFFFFFF0u, 140044, 0, 0, 0));
  EXPECT_FALSE(entry.LoadData(m_sDb.c_str())) << "a size that would wrap the allocation";
  // The last four bytes of the file exactly: the limit is inclusive. They are no complete picture,
  // yet LoadData succeeds, because it reads bytes and does not decode them.
  ASSERT_TRUE(entry.Set(2002, 144, 288, 6, 4, dwEnd - 4, 0, 0, 0));
  EXPECT_FALSE(entry.LoadData("")) << "no path";
  EXPECT_TRUE(entry.LoadData(m_sDb.c_str()));
}

// A start-up against the registered built-in database.
class CPictureStartupTest : public CPictureDbTest {
 protected:
  void SetUp() override {
    CPictureDbTest::SetUp();
    auto db = std::make_unique<CPictureDatabase>();
    const std::string sBuiltIn = m_sDir + "/builtin.dat";
    // Built with a database of its own, so g_PictureDb is not filled before a test makes its first
    // start.
    MakeDatabase(*db, sBuiltIn, {{2001, 144, 288}, {2002, 288, 144}});
    m_builtIn = ReadBytes(sBuiltIn);
    TrRegisterResource("PICDB", "PICTURES", m_builtIn.data(), (DWORD)m_builtIn.size());
  }
  void TearDown() override {
    static const BYTE kNothing[1] = {0};
    // A size of 0 takes the built-in database away again, before m_builtIn is destroyed with the
    // fixture.
    TrRegisterResource("PICDB", "PICTURES", kNothing, 0);
    CPictureDbTest::TearDown();
  }
  // StartPictureDatabase may change the path it is given, so it gets a writable buffer, and the
  // path it settled on goes back through psPath.
  bool Start(std::string* psPath) {
    char szPath[256];
    snprintf(szPath, sizeof(szPath), "%s", psPath->c_str());
    bool bOk = StartPictureDatabase(nullptr, szPath, sizeof(szPath));
    *psPath = szPath;
    return bOk;
  }
  // The exact bytes a newly built file must have.
  Bytes m_builtIn;
};

TEST_F(CPictureStartupTest, MissingFile_IsBuiltSilently_AndReadBackNextTime) {
  std::string sPath = m_sDb;
  ASSERT_TRUE(Start(&sPath));
  EXPECT_EQ(sPath, m_sDb);
  EXPECT_EQ(ReadBytes(m_sDb), m_builtIn);
  EXPECT_EQ(g_PictureDb.CountPictures(), 2);
  EXPECT_EQ(std::string(TrHeadlessLog()), "") << "no box for a missing file";

  // The second start reads what the first left, the player's changes included.
  const Bytes png = Png(240, 288);
  ASSERT_TRUE(g_PictureDb.AppendPicture(m_sDb.c_str(), nullptr, PICTURE_TYPE_PNG, (DWORD)png.size(), png.data(), 1));
  ASSERT_TRUE(g_PictureDb.Save(m_sDb.c_str(), false));
  // The table in memory is emptied, so the three pictures counted after the second start were read
  // from the file: two built in and one custom.
  g_PictureDb.Free();
  ASSERT_TRUE(Start(&sPath));
  EXPECT_EQ(g_PictureDb.CountPictures(), 3);
  EXPECT_TRUE(g_PictureDb.m_Entries[1].Fits(240, 288));
}

TEST_F(CPictureStartupTest, DamagedFile_IsMovedAsideWithABox_ThenRebuilt) {
  MakeDatabase(g_PictureDb, m_sDb, {{1, 144, 288}, {2001, 144, 288}});
  Bytes damaged = ReadBytes(m_sDb);
  // Version 4 in the header makes Load refuse the whole file, which is what start-up treats as
  // damaged.
  fixtures::Put32(damaged, 4, 4);
  WriteBytes(m_sDb, damaged);
  g_PictureDb.Free();

  std::string sPath = m_sDb;
  ASSERT_TRUE(Start(&sPath));
  EXPECT_EQ(ReadBytes(m_sDb + ".bad"), damaged) << "the player's file is kept whole";
  EXPECT_EQ(ReadBytes(m_sDb), m_builtIn);
  EXPECT_NE(std::string(TrHeadlessLog()).find("MessageBox Tinselrail: The picture database file could not be read"),
            std::string::npos)
      << TrHeadlessLog();

  // Damaged again: the first copy stays, the second goes beside it.
  WriteBytes(m_sDb, Bytes(100, 1));
  g_PictureDb.Free();
  ASSERT_TRUE(Start(&sPath));
  EXPECT_EQ(ReadBytes(m_sDb + ".bad"), damaged);
  EXPECT_EQ(ReadBytes(m_sDb + ".bad2"), Bytes(100, 1));
}

TEST_F(CPictureStartupTest, NoWritableProgramFolder_FallsBackToTheDataFolder) {
  // The folder "gone" does not exist, so no file can be created at this path.
  std::string sPath = m_sDir + "/gone/Tinselrail.dat";
  ASSERT_TRUE(Start(&sPath));
  EXPECT_EQ(sPath, "c:\\Tinselrail.dat");
  EXPECT_EQ(ReadBytes(m_sDir + "/Tinselrail.dat"), m_builtIn) << "c:\\ stands for the data folder";

  static const BYTE kNothing[1] = {0};
  TrRegisterResource("PICDB", "PICTURES", kNothing, 0);
  std::string sNowhere = m_sDir + "/gone/Tinselrail.dat";
  // The file from the first start would otherwise be found in the data folder and loaded, and this
  // start would not fail.
  std::filesystem::remove(m_sDir + "/Tinselrail.dat");
  g_PictureDb.Free();
  EXPECT_FALSE(Start(&sNowhere)) << "nothing to load and nothing to write";
  EXPECT_EQ(g_PictureDb.CountPictures(), 0);
}

// Runs on the game's own resource instead of the two-picture one: for each car size there must be
// enough pictures, and the chosen one must decode to that size at 24 bits.
TEST_F(CPictureDbTest, BuiltInPictures_EveryCarSizeChosenAndDecoded) {
  TrRegisterGameResources();
  char szPath[256];
  snprintf(szPath, sizeof(szPath), "%s", m_sDb.c_str());
  ASSERT_TRUE(StartPictureDatabase(nullptr, szPath, sizeof(szPath)));
  struct Size {
    DWORD w, h;
    int nAtLeast;
  };
  for (const Size& s : std::vector<Size>{{144, 288, 25}, {288, 144, 25}, {240, 288, 11}, {288, 240, 11}}) {
    int nOfSize = 0;
    for (DWORD n = PICTURE_STOCK_FIRST; n <= g_PictureDb.m_dwHighest; ++n)
      if (g_PictureDb.m_Entries[n].HoldsPicture() && g_PictureDb.m_Entries[n].Fits(s.w, s.h)) ++nOfSize;
    EXPECT_GE(nOfSize, s.nAtLeast) << s.w << "x" << s.h;
    CPictureEntry* pEntry = g_PictureDb.ChoosePicture(s.w, s.h, 0, 0);
    ASSERT_NE(pEntry, nullptr) << s.w << "x" << s.h;
    // szPath and not m_sDb, because start-up may have put another path into the buffer.
    ASSERT_TRUE(pEntry->LoadData(szPath));
    CxImage image(pEntry->m_pbData, pEntry->m_dwSize, pEntry->m_dwType == PICTURE_TYPE_PNG ? IMAGEKIT_FORMAT_PNG
                                                                                          : IMAGEKIT_FORMAT_JPG);
    EXPECT_EQ(image.GetWidth(), s.w);
    EXPECT_EQ(image.GetHeight(), s.h);
    EXPECT_EQ(image.GetBpp(), 24);
  }
  // Some pictures belong to the game's cities and terrains, so the city rules have work to do.
  int nCoded = 0;
  for (DWORD n = PICTURE_STOCK_FIRST; n <= g_PictureDb.m_dwHighest; ++n)
    if (g_PictureDb.m_Entries[n].HoldsPicture() && (g_PictureDb.m_Entries[n].m_dwCity != 0 || g_PictureDb.m_Entries[n].m_dwTerrain != 0))
      ++nCoded;
  EXPECT_GT(nCoded, 0);
}
