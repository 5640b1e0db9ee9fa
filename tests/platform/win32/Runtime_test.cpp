/*
 * Checks the runtime side of the Win32 layer with known answers: random numbers, GUIDs, MulDiv,
 * ASCII string helpers, date conversion and the clocks. The tests call the functions directly,
 * without a fixture or window. Two of them depend on state that outlives a call: the random seed,
 * which belongs to the calling thread, and the fake clock, which replaces real time until it is
 * switched off. A test therefore seeds or sets these before it reads them.
 */
#include "Win32TestSupport.h"

#include <cstring>
#include <regex>
#include <set>
#include <thread>

TEST(TrRandTest, FollowsTheWindowsRuntimeSequence) {
  // The Microsoft runtime multiplies the seed by 214013, adds 2531011 and returns bits 16 to 30.
  // Seed 1 gives 2745024, and 2745024 >> 16 is 41.
  TrSrand(1);
  const int seed1[] = {41, 18467, 6334, 26500, 19169};
  for (int expected : seed1) EXPECT_EQ(TrRand(), expected);
  TrSrand(12345);
  const int seed12345[] = {7584, 19164, 25795};
  for (int expected : seed12345) EXPECT_EQ(TrRand(), expected);
  TrSrand(1);
  EXPECT_EQ(TrRand(), 41) << "reseeding restarts the sequence";
}

TEST(TrRandTest, NewThreadStartsFromSeedOne) {
  // Seeding this thread must not reach the new one, which has to begin with 41, the first value of
  // seed 1. The join makes the read of first race-free.
  TrSrand(999);
  int first = -1;
  std::thread([&] { first = TrRand(); }).join();
  EXPECT_EQ(first, 41);
}

TEST(TrRandTest, StaysWithinFifteenBits) {
  TrSrand(7);
  for (int i = 0; i < 10000; ++i) {
    int v = TrRand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, WIN_RAND_MAX);
  }
}

TEST(CoCreateGuidTest, MakesDistinctVersion4Guids) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    GUID g;
    ASSERT_EQ(CoCreateGuid(&g), S_OK);
    EXPECT_EQ(g.Data3 >> 12, 4) << "version nibble";
    // The top two bits must be 10, so the first digit of the fourth group is 8, 9, A or B, as the
    // pattern below also demands.
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80) << "RFC 4122 variant";
    char text[40];
    snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2, g.Data3,
             g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    EXPECT_TRUE(std::regex_match(text, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << text;
    seen.insert(text);
  }
  // The set drops repeats, so 50 entries from 50 rounds means no two GUIDs were equal.
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

TEST(MulDivTest, RoundsHalfAwayFromZero) {
  // 10*3/4 is 7.5 and gives 8; 7*1/-2 is -3.5 and gives -4. A zero divisor and a result too large
  // for 32 bits (0x7FFFFFFF*2) both give -1.
  struct Case { int a, b, c, expected; } cases[] = {
      {10, 3, 4, 8}, {-10, 3, 4, -8}, {5, 1, 2, 3}, {-5, 1, 2, -3}, {7, 1, -2, -4}, {1, 1, 0, -1}, {0x7FFFFFFF, 2, 1, -1},
  };
  for (auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(CrtStringTest, CaseFoldingIsAsciiOnly) {
  EXPECT_EQ(_stricmp("Kestrune", "KESTRUNE"), 0);
  EXPECT_LT(_stricmp("abc", "abd"), 0);
  // Nine characters cover "retval=OK" exactly, so the "-more" tail is not compared.
  EXPECT_EQ(_strnicmp("retval=OK-more", "RETVAL=ok", 9), 0);
  // The array must be writable because the conversion works in place. The blank after \xA9 also
  // ends the hex escape; a letter a directly behind it would be read as another hex digit.
  char utf8[] = "caf\xC3\xA9 a";
  EXPECT_STREQ(_strupr(utf8), "CAF\xC3\xA9 A") << "bytes above 0x7F are left alone";
  char lower[] = "ABC\xC3\x89";
  EXPECT_STREQ(_strlwr(lower), "abc\xC3\x89");
}

TEST(CrtStringTest, Atoi64ReadsLeadingNumber) {
  // Leading blanks and one sign are accepted, reading stops at the first other character, and text
  // without a leading number gives 0.
  struct Case { const char* text; __int64 expected; } cases[] = {
      {"  132514560000000000", 132514560000000000LL}, {"-42x", -42}, {"+7", 7}, {"", 0}, {"abc", 0}, {"12 34", 12},
  };
  for (auto& c : cases) EXPECT_EQ(_atoi64(c.text), c.expected) << c.text;
}

TEST(SystemTimeTest, FileTimeRoundTripsAndKnownDates) {
  SYSTEMTIME st{};
  st.wYear = 1970;
  st.wMonth = 1;
  st.wDay = 1;
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
  uint64_t t = ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
  EXPECT_EQ(t, 116444736000000000ull) << "Unix epoch in 100-ns units since 1601";

  // The third field is the day of the week, given as 0 here. The conversion ignores it, and the
  // way back works out 4 from the date.
  st = {2024, 2, 0, 29, 23, 59, 58, 999};
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  SYSTEMTIME back{};
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wYear, 2024);
  EXPECT_EQ(back.wMonth, 2);
  EXPECT_EQ(back.wDay, 29);
  EXPECT_EQ(back.wDayOfWeek, 4) << "29 Feb 2024 was a Thursday";
  EXPECT_EQ(back.wHour, 23);
  EXPECT_EQ(back.wMinute, 59);
  EXPECT_EQ(back.wSecond, 58);
  EXPECT_EQ(back.wMilliseconds, 999);

  SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft)) << "no 29 February in 2023";
}

TEST(SystemTimeTest, NowIsAfter2020) {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  SYSTEMTIME st;
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
  EXPECT_GE(st.wYear, 2020);
  SYSTEMTIME local;
  GetLocalTime(&local);
  EXPECT_GE(local.wYear, 2020);
}

TEST(FakeClockTest, DrivesTimersAndSleep) {
  // The arguments are on/off, the start in milliseconds and the step per read. Sleep moves this
  // clock: 0xFFFFFFF0 + 0x20 is 0x100000010, of which 32 bits keep 0x10.
  TrSetFakeClock(TRUE, 0xFFFFFFF0u, 0);
  EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  Sleep(0x20);
  EXPECT_EQ(timeGetTime(), 0x10u) << "the millisecond counter wraps at 32 bits";
  TrAdvanceFakeClock(5);
  EXPECT_EQ(timeGetTime(), 0x15u);
  LARGE_INTEGER f, c;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  ASSERT_TRUE(QueryPerformanceCounter(&c));
  // Dividing by ticks per millisecond gives 0x100000015: the 64-bit counter keeps the carry that
  // timeGetTime loses.
  EXPECT_EQ(c.QuadPart / (f.QuadPart / 1000), (LONGLONG)0x100000015ull) << "performance counter follows the fake clock";

  TrSetFakeClock(TRUE, 100, 3);
  EXPECT_EQ(timeGetTime(), 100u);
  EXPECT_EQ(timeGetTime(), 103u) << "each read steps the clock, so busy-waits end";
  // Real time must return here, or later tests would run on the fake clock.
  TrSetFakeClock(FALSE, 0, 0);
  DWORD a = timeGetTime();
  Sleep(2);
  // Unsigned subtraction stays right even if the counter wraps between the two reads.
  EXPECT_GE((DWORD)(timeGetTime() - a), 1u);
  EXPECT_EQ(timeBeginPeriod(1), (MMRESULT)TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(1), (MMRESULT)TIMERR_NOERROR);
}
