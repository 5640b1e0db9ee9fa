/*
 * Covers the string class: shared storage, raw buffer access, building, comparing, formatting,
 * searching and editing. Copies point at the same characters until one of them is written, so
 * several tests keep an untouched copy and check that it has not changed. Other cases pass a
 * string's own characters back to it, where the source could be overwritten or moved during the
 * call. Out-of-range positions and counts are expected to be clamped or ignored.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "classlib/afx.h"

namespace {

TEST(CStringTest, Copy_SharesCharactersUntilWritten) {
  CString a("winter");
  CString b(a);
  CString c;
  c = b;
  EXPECT_EQ(static_cast<LPCTSTR>(a), static_cast<LPCTSTR>(b)) << "a copy shares the block";
  EXPECT_EQ(static_cast<LPCTSTR>(a), static_cast<LPCTSTR>(c));

  // The write has to give b its own block, while a and c go on sharing the old one.
  b.SetAt(0, 'W');
  EXPECT_STREQ(a, "winter");
  EXPECT_STREQ(b, "Winter");
  EXPECT_STREQ(c, "winter");
  EXPECT_NE(static_cast<LPCTSTR>(a), static_cast<LPCTSTR>(b)) << "a write copies first";

  c += "time";
  b.MakeUpper();
  EXPECT_STREQ(a, "winter");
  EXPECT_STREQ(c, "wintertime");
  EXPECT_STREQ(b, "WINTER");
}

TEST(CStringTest, GetBuffer_IsPrivateAndReleaseSetsLength) {
  CString a("abc");
  CString b(a);
  char* p = b.GetBuffer(10);
  EXPECT_NE(p, static_cast<LPCTSTR>(a));
  std::strcpy(p, "abcdefghij");
  // Without a length, ReleaseBuffer measures up to the terminating NUL, so the text must be
  // terminated before this call.
  b.ReleaseBuffer();
  EXPECT_EQ(b.GetLength(), 10);
  EXPECT_STREQ(a, "abc");

  // Cuts the string to four characters and terminates it there, so q can be read at once.
  char* q = b.GetBufferSetLength(4);
  EXPECT_EQ(b.GetLength(), 4);
  EXPECT_STREQ(q, "abcd");
  b.ReleaseBuffer(2);
  EXPECT_STREQ(b, "ab");

  CString e;
  e.GetBuffer(0);
  e.ReleaseBuffer();
  EXPECT_TRUE(e.IsEmpty());
  std::strcpy(e.GetBuffer(3), "xyz");
  e.ReleaseBuffer(-1);
  EXPECT_STREQ(e, "xyz");
}

// Four threads copy and drop the same string 2000 times each, so its share count changes
// concurrently. Every hundredth round also writes to a copy, which must split off without touching
// the shared text.
TEST(CStringTest, CopiesAcrossThreads_KeepCountsRight) {
  CString shared("shared between threads");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&shared] {
      for (int i = 0; i < 2000; ++i) {
        CString copy(shared);
        CString other;
        other = copy;
        if (i % 100 == 0) other += "x";
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_STREQ(shared, "shared between threads");
}

TEST(CStringTest, Concatenation_AndSelfAppend) {
  CString s("ab");
  s += s;
  EXPECT_STREQ(s, "abab");
  // The source points into the string's own "abab" at offset 2, so "ab" must still be readable if
  // the append moves the block.
  s += static_cast<LPCTSTR>(s) + 2;
  EXPECT_STREQ(s, "ababab");
  EXPECT_STREQ(CString("x") + "y" + 'z', "xyz");
  EXPECT_STREQ('<' + CString("a") + CString(">"), "<a>");
  EXPECT_STREQ(CString(static_cast<LPCTSTR>(nullptr)), "");
  EXPECT_STREQ(CString('-', 3), "---");
  EXPECT_STREQ(CString("abcdef", 3), "abc");

  CString grow;
  std::string expect;
  for (int i = 0; i < 500; ++i) {
    grow += static_cast<char>('a' + i % 26);
    expect += static_cast<char>('a' + i % 26);
  }
  EXPECT_EQ(expect, static_cast<LPCTSTR>(grow));
}

TEST(CStringTest, Compare_ByteWiseAndAsciiNoCase) {
  EXPECT_EQ(CString("abc").Compare("abc"), 0);
  EXPECT_LT(CString("abc").Compare("abd"), 0);
  // 0xE9 is 233 and ranks above 'z' (122); as a signed char it would be -23 and rank below.
  EXPECT_GT(CString("\xE9").Compare("z"), 0) << "bytes compare unsigned";
  EXPECT_EQ(CString("GAME_Images").CompareNoCase("game_IMAGES"), 0);
  EXPECT_NE(CString("\xC9").CompareNoCase("\xE9"), 0) << "only ASCII letters fold";
  // Folded, 'a' comes before 'b'; by raw bytes 'a' (97) would come after 'B' (66).
  EXPECT_LT(CString("a").CompareNoCase("B"), 0);
  EXPECT_TRUE(CString("a") == "a");
  EXPECT_TRUE("a" != CString("b"));
  EXPECT_TRUE(CString("a") < CString("b"));
  EXPECT_FALSE(CString("B") < CString("B"));
  EXPECT_TRUE(CString("b") >= "a");
}

TEST(CStringTest, Format_PrintfStyle) {
  CString s;
  s.Format("%s %d %04X %.2f %%", "id", -7, 0xBEEFu, 1.5);
  EXPECT_STREQ(s, "id -7 BEEF 1.50 %");

  std::string big(3000, 'q');
  // 3000 characters and two brackets give 3002, so the result must not be cut to a small fixed
  // buffer.
  s.Format("[%s]", big.c_str());
  EXPECT_EQ(s.GetLength(), 3002);

  s = "self";
  s.Format("%s+%s", static_cast<LPCTSTR>(s), static_cast<LPCTSTR>(s));
  EXPECT_STREQ(s, "self+self") << "own characters as arguments";

  s.Format("%s", "");
  EXPECT_TRUE(s.IsEmpty());
}

TEST(CStringTest, FindMidLeftRight_EdgeCases) {
  // The underscores are at 3 and 7, "two" starts at 4, "three" at 8, and the length is 13.
  const CString s("one_two_three");
  struct {
    int nGot;
    int nExpect;
    const char* what;
  } finds[] = {
      {s.Find('_'), 3, "first char"},
      {s.Find('_', 4), 7, "char from start"},
      {s.Find('_', 8), -1, "none after"},
      {s.Find('_', -5), 3, "negative start"},
      {s.Find('o', 13), -1, "start at end"},
      {s.Find('\0'), -1, "NUL is never found"},
      {s.Find("two"), 4, "substring"},
      {s.Find("t", 5), 8, "substring from start"},
      {s.Find("", 2), 2, "empty substring"},
      {s.Find("x", 99), -1, "start past end"},
      {s.Find(static_cast<LPCTSTR>(nullptr)), -1, "null substring"},
      {s.ReverseFind('_'), 7, "reverse"},
      {s.ReverseFind('z'), -1, "reverse none"},
  };
  for (const auto& f : finds) EXPECT_EQ(f.nGot, f.nExpect) << f.what;

  // A negative start counts as 0 and keeps its count, so Mid(-2, 3) is "one". Counts that are too
  // large stop at the end, and negative ones give an empty string.
  struct {
    CString got;
    const char* expect;
  } parts[] = {
      {s.Mid(4), "two_three"},   {s.Mid(4, 3), "two"},    {s.Mid(-2, 3), "one"},
      {s.Mid(10, 99), "ree"},    {s.Mid(13), ""},         {s.Mid(50, 2), ""},
      {s.Mid(2, -1), ""},        {s.Left(3), "one"},      {s.Left(-1), ""},
      {s.Left(99), "one_two_three"}, {s.Right(5), "three"}, {s.Right(99), "one_two_three"},
      {s.Right(0), ""},
  };
  for (const auto& p : parts) EXPECT_STREQ(p.got, p.expect);

  EXPECT_EQ(s.GetAt(0), 'o');
  EXPECT_EQ(s.GetAt(13), '\0');
  EXPECT_EQ(s[-1], '\0');
  CString t("ab");
  t.SetAt(5, 'x');
  EXPECT_STREQ(t, "ab");
}

TEST(CStringTest, TrimCaseAndEditing) {
  CString s(" \t\r\n word \v\f ");
  s.TrimLeft();
  s.TrimRight();
  EXPECT_STREQ(s, "word");
  s = "xxwordxx";
  s.TrimLeft('x');
  EXPECT_STREQ(s, "wordxx");
  // The argument is a set of characters and not a suffix: trailing characters go while they are x,
  // y or z, and 'd' stops it.
  s.TrimRight("xyz");
  EXPECT_STREQ(s, "word");
  s = "   ";
  s.TrimRight();
  EXPECT_TRUE(s.IsEmpty());

  // The split keeps the 'C' of "Case" out of the hex escape. The byte 0xC9 must pass through both
  // case changes, as only ASCII letters are converted.
  s = "Mixed\xC9" "Case";
  s.MakeUpper();
  EXPECT_STREQ(s, "MIXED\xC9" "CASE");
  s.MakeLower();
  EXPECT_STREQ(s, "mixed\xC9" "case");

  s = "a.b.c";
  EXPECT_EQ(s.Replace('.', '/'), 2);
  EXPECT_STREQ(s, "a/b/c");
  EXPECT_EQ(s.Replace("/", "::"), 2);
  EXPECT_STREQ(s, "a::b::c");
  EXPECT_EQ(s.Replace("::", ""), 2);
  EXPECT_STREQ(s, "abc");
  EXPECT_EQ(s.Replace("", "x"), 0);
  s = "aaa";
  // Matches are taken from the left and don't overlap: the first two letters become "b" and the
  // last "a" remains.
  EXPECT_EQ(s.Replace("aa", "b"), 1);
  EXPECT_STREQ(s, "ba");
  s = "abc";
  EXPECT_EQ(s.Replace(static_cast<LPCTSTR>(s), "z"), 1) << "argument inside the string";
  EXPECT_STREQ(s, "z");

  s = "banana";
  EXPECT_EQ(s.Remove('a'), 3);
  EXPECT_STREQ(s, "bnn");
  // Insert returns the new length. Index 99 is clamped to the end and -3 to the start, so "bnn"
  // becomes "bAnn", "bAnn!" and then ">bAnn!".
  EXPECT_EQ(s.Insert(1, 'A'), 4);
  EXPECT_EQ(s.Insert(99, "!"), 5);
  EXPECT_EQ(s.Insert(-3, ">"), 6);
  EXPECT_STREQ(s, ">bAnn!");
  EXPECT_EQ(s.Delete(1, 2), 4);
  EXPECT_STREQ(s, ">nn!");
  EXPECT_EQ(s.Delete(2, 99), 2);
  // Index 9 is past the end, so the string keeps its length of 2.
  EXPECT_EQ(s.Delete(9), 2);
  EXPECT_STREQ(s, ">n");

  CString shared("keep");
  CString edited(shared);
  // Without a count, Delete removes one character, leaving "eep" for the insertion.
  edited.Delete(0);
  edited.Insert(0, 'K');
  EXPECT_STREQ(shared, "keep");
  EXPECT_STREQ(edited, "Keep");
}

}  // namespace
