/*
 * Feeds small hand-written inputs to the CKesInfo store and compares what comes back through its
 * lookups with the expected text, numbers and pointers. Text enters through Parse from memory, or
 * through Load from disk or an archive reader, and builds a list of types holding lists of records
 * holding lists of pairs. The tests read the result in two ways: by the search calls, and by
 * walking the public list pointers, so that order and duplicates show up as well as values. Each
 * test makes its own store, because parsing adds to what is there until Clear is called.
 */
#include "text/KesInfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/LogFile.h"
#include "text_fixture.h"

namespace {

// One query with its expected answer. A null pszType marks the end of a shorter list, which
// aggregate initialisation supplies by zeroing the entries a case leaves out.
struct Lookup {
  const char* pszType;
  const char* pszName;
  const char* pszWant;  // null: the default comes back
};

// One input text with up to four queries against it. A case that fills all four needs no end
// marker, since the loop over the array stops there by itself.
struct ParseCase {
  const char* pszWhat;
  // A std::string rather than a C string, because one case carries a NUL in its middle and gives
  // its length, 11 bytes, by hand: 4 for "[a]\n", 3 for "k=v", 1 for the NUL and 3 for "j=w".
  std::string sText;
  Lookup lookups[4];
};

// A text that occurs in none of the inputs, so getting it back can only mean that the lookup found
// nothing. An empty string would not do, as "k=" legitimately yields one.
const char* kDefault = "<default>";

TEST(CKesInfoTest, Parse_FileFormatCases) {
  // Must outlive the table below: the last lookup of the long-line case keeps a raw pointer into
  // this string.
  const std::string sLong(20000, 'x');
  // Backslashes are doubled once for C++ and once more for the format, so "c:\\\\dir" is c:\\dir
  // in the data and c:\dir after parsing. In the second case "k=v=w" is cut at its first = into k
  // and v=w, while "=x" is dropped, which is why a lookup of the empty name gives the default.
  const ParseCase cases[] = {
      {"blanks around = are kept", "[a]\nname = value \n", {{"a", "name ", " value "}, {"a", "name", nullptr}}},
      {"split at the first =; =v and no-= lines dropped",
       "[a]\nk=v=w\n=x\nnoequals\n",
       {{"a", "k", "v=w"}, {"a", "", nullptr}, {"a", "noequals", nullptr}}},
      {"first of two names that differ in case wins", "[a]\nKey=1\nkey=2\n", {{"a", "key", "1"}, {"a", "KEY", "1"}}},
      {"comment after a blank; escaped # and backslash; \\n",
       "[a]\nk=v #c\nh=a\\#b\np=c:\\\\dir\\\\f\nn=x\\ny\n",
       {{"a", "k", "v "}, {"a", "h", "a#b"}, {"a", "p", "c:\\dir\\f"}, {"a", "n", "x\ny"}}},
      {"the other escapes; a backslash that ends a line is dropped",
       "[a]\ne=\\t\\v\\b\\r\\f\\a\\q\nt=abc\\\n",
       {{"a", "e", "\t\v\b\r\f\aq"}, {"a", "t", "abc"}}},
      {"comment lines, blank lines and pairs before the first record",
       "# top\n\nk0=z\n   # indented comment\n[a]\n\n\nk=v\n",
       {{"a", "k", "v"}, {"a", "k0", nullptr}}},
      {"a record line without ] opens nothing", "[a\nk=v\n[b]\nj=w\n", {{"a", "k", nullptr}, {"b", "j", "w"}}},
      {"text after ] is ignored; [] is the empty type", "[a]x y\nk=v\n[]\ne=1\n", {{"a", "k", "v"}, {"", "e", "1"}}},
      {"a line of one backslash does not end the file", "[a]\nk=1\n\\\nj=2\n", {{"a", "k", "1"}, {"a", "j", "2"}}},
      {"a byte-order mark before the first record", "\xEF\xBB\xBF[a]\nk=v\n", {{"a", "k", "v"}}},
      {"a NUL ends a line like a line feed", std::string("[a]\nk=v\0j=w", 11), {{"a", "k", "v"}, {"a", "j", "w"}}},
      {"the data may end inside a comment", "[a]\nk=v\n# no line end", {{"a", "k", "v"}}},
      {"a 20,000-character line stays whole", "[a]\nk=" + sLong + "\n", {{"a", "k", sLong.c_str()}}},
      {"empty value", "[a]\nk=\n", {{"a", "k", ""}}},
  };
  for (const ParseCase& c : cases) {
    // A fresh store per case; with a shared one the type "a" would still hold records of earlier
    // cases, and lookups without a key would answer from the oldest.
    CKesInfo info;
    info.Parse(c.sText.data(), c.sText.size());
    for (const Lookup& l : c.lookups) {
      // Tests for null and not for an empty string, because "" is a real type name here, the one
      // that "[]" opens.
      if (!l.pszType) break;
      // With no key name and key value the type alone selects the record, and the first record of
      // that type answers. The last argument asks for a caseless comparison of the key value,
      // which has no effect without a key.
      const char* psz = info.GetString(l.pszType, nullptr, nullptr, l.pszName, kDefault, true);
      EXPECT_STREQ(psz, l.pszWant ? l.pszWant : kDefault) << c.pszWhat << ": " << l.pszName;
    }
  }
}

// Four records under two types, with the other type placed between the spellings of the first. It
// shows that a later [FONT] joins the existing type instead of opening a new one.
TEST(CKesInfoTest, Parse_RecordsKeepFileOrderAndTypesAreCaseless) {
  CKesInfo info;
  const std::string s = "[font]\nname=A\n[Font]\nname=B\n[other]\nx=1\n[FONT]\nname=C\n";
  info.Parse(s.data(), s.size());
  CKesInfoType* pType = info.FindType("FoNt");
  ASSERT_NE(pType, nullptr);
  std::string sOrder;
  // The "?" default makes a record without the name visible in the joined string, instead of
  // letting it vanish.
  for (CKesInfoRecord* p = pType->m_pFirstRecord; p; p = p->m_pNext) sOrder += p->GetValue("name", "?");
  EXPECT_EQ(sOrder, "ABC");
  EXPECT_STREQ(info.m_pFirstType->m_pszName, "font") << "a type keeps the spelling of its first appearance";
  // The first type's successor is also the last type, so the list has exactly two nodes for the
  // four record lines.
  EXPECT_EQ(info.m_pFirstType->m_pNext, info.m_pLastType);
}

TEST(CKesInfoTest, Parse_ManyTypesAndPairs_KeepOrderAndFirstWins) {
  // Thousands of types and of pairs in one record: the index must give what the lists give.
  std::string s;
  // The pair names and values count up from 0, so a value also gives the position its pair must
  // have in the list.
  const int nTypes = 5000, nPairs = 20000;
  for (int i = 0; i < nTypes; i++) s += "[t" + std::to_string(i) + "]\nv=" + std::to_string(i) + "\n";
  s += "[big]\n";
  for (int i = 0; i < nPairs; i++) s += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  // Adds 20 repeats, at 0, 1000 and so on up to 19000, in another case and with a value that is no
  // number. One that got into the list would break both the order check and the count below.
  for (int i = 0; i < nPairs; i += 1000) s += "KEY" + std::to_string(i) + "=again\n";
  // Comes after [big] on purpose: the record goes to the existing type t17, so big must remain the
  // last type.
  s += "[T17]\nv=second\n";
  CKesInfo info;
  info.Parse(s.data(), s.size());
  int nSeen = 0;
  bool bInOrder = true;
  // The bound on nSeen stops the walk before "big", which follows the 5000 numbered types and
  // would fail the name comparison.
  for (CKesInfoType* p = info.m_pFirstType; p && nSeen < nTypes; p = p->m_pNext, nSeen++)
    bInOrder = bInOrder && std::string(p->m_pszName) == "t" + std::to_string(nSeen);
  EXPECT_TRUE(bInOrder) << "types in order of first appearance";
  EXPECT_STREQ(info.m_pLastType->m_pszName, "big");
  CKesInfoType* p17 = info.FindType("t17");
  ASSERT_NE(p17, nullptr);
  ASSERT_NE(p17->m_pFirstRecord->m_pNext, nullptr) << "[T17] is a second record of t17";
  EXPECT_STREQ(p17->m_pFirstRecord->m_pNext->GetValue("v", ""), "second");

  // Without a key this gives the first record of the type, here the one record that holds the
  // 20000 pairs.
  CKesInfoRecord* pBig = info.FindRecord("BIG", nullptr, nullptr, true);
  ASSERT_NE(pBig, nullptr);
  int nPair = 0;
  bInOrder = true;
  for (CKesInfoPair* p = pBig->m_pFirstPair; p; p = p->m_pNext, nPair++)
    bInOrder = bInOrder && std::string(p->m_pszValue) == std::to_string(nPair);
  EXPECT_TRUE(bInOrder) << "pairs in file order, repeats dropped";
  EXPECT_EQ(nPair, nPairs);
  EXPECT_STREQ(pBig->GetValue("key19000", ""), "19000") << "the first of a repeated name wins, in any case";
  // Reaches the last numbered type through both caseless steps, the type name and the value name
  // "V", and reads its text as a number.
  EXPECT_EQ(info.GetInt("t4999", nullptr, nullptr, "V", -1, true), 4999);
  // Compares pointers, so the search by key must give the very record in the type's list and not
  // an equal one.
  EXPECT_EQ(info.FindRecord("t12", "v", "12", true), info.FindType("T12")->m_pFirstRecord);
  info.Clear();
  EXPECT_EQ(info.FindType("t1"), nullptr) << "the index goes with the store";
}

// Both readers must tell a value that cannot be read from one that can. Whole numbers take leading
// blanks and a sign and stop at the first other character, so "12ab" gives 12; "-" and "abc" have
// no digits in front and give the default -1. Values out of range stick at the nearest 32-bit
// limit, as 99999999999 becomes 2147483647.
TEST(CKesInfoTest, GetInt_And_GetBool_ReadValues) {
  struct IntCase {
    const char* pszValue;
    int32_t nWant;
  } ints[] = {{"12", 12},       {"  -7", -7},          {"+5", 5},           {"12ab", 12},
              {"-", -1},        {"", -1},              {"abc", -1},         {"99999999999", 2147483647},
              {"-99999999999", -2147483647 - 1},       {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}};
  for (const IntCase& c : ints) {
    CKesInfo info;
    std::string s = std::string("[a]\nv=") + c.pszValue + "\n";
    info.Parse(s.data(), s.size());
    EXPECT_EQ(info.GetInt("a", nullptr, nullptr, "v", -1, true), c.nWant) << "\"" << c.pszValue << "\"";
  }
  struct BoolCase {
    const char* pszValue;
    int nWant;  // -1: the default
  } bools[] = {{"true", 1}, {"TRUE", 1}, {"False", 0}, {"yes", -1}, {"", -1}, {"true ", -1}};
  for (const BoolCase& c : bools) {
    CKesInfo info;
    std::string s = std::string("[a]\nv=") + c.pszValue + "\n";
    info.Parse(s.data(), s.size());
    // Each text is read twice with opposite defaults. A recognised word gives the same answer both
    // times, while "yes" must follow the default and give true, then false. "true " fails to match
    // because the parser keeps the blank before the line end.
    const bool bWantTrue = c.nWant == -1 ? true : c.nWant == 1;
    const bool bWantFalse = c.nWant == -1 ? false : c.nWant == 1;
    EXPECT_EQ(info.GetBool("a", nullptr, nullptr, "v", true, true), bWantTrue) << "\"" << c.pszValue << "\"";
    EXPECT_EQ(info.GetBool("a", nullptr, nullptr, "v", false, true), bWantFalse) << "\"" << c.pszValue << "\"";
  }
}

// Two pairs of records whose key values differ in case or not at all, to pin down which record a
// key selects. The exact search for "hello" passes over the first record, which holds "Hello", and
// answers "second"; the caseless one stops at the first record.
TEST(CKesInfoTest, KeyLookups) {
  CKesInfo info;
  const std::string s =
      "[string]\nID=Hello\nval=first\n[string]\nid=hello\nval=second\n"
      "[t]\nid=x\n[t]\nid=x\nval=later\n";
  info.Parse(s.data(), s.size());
  EXPECT_STREQ(info.GetString("string", "id", "hello", "val", kDefault, false), "second") << "exact match";
  EXPECT_STREQ(info.GetString("string", "id", "HELLO", "val", kDefault, true), "first") << "caseless match";
  EXPECT_STREQ(info.GetString("string", "id", "HELLO", "val", kDefault, false), kDefault);
  // A key name without a key value finds no record; it does not fall back to the first record of
  // the type as a lookup without either does.
  EXPECT_STREQ(info.GetString("string", "id", nullptr, "val", kDefault, true), kDefault);
  EXPECT_STREQ(info.GetString("t", "id", "x", "val", kDefault, true), kDefault)
      << "the first key match ends the search even without the value";
  EXPECT_STREQ(info.GetString(nullptr, nullptr, nullptr, "val", kDefault, true), kDefault);
  EXPECT_STREQ(info.GetString("string", nullptr, nullptr, nullptr, kDefault, true), kDefault);
  EXPECT_STREQ(info.GetString("missing", nullptr, nullptr, "val", kDefault, true), kDefault);
  // The record found spells its key name "id", so the exact flag governs the key's value while the
  // name still matches in any case.
  EXPECT_EQ(info.FindRecord("string", "ID", "hello", false), info.FindType("string")->m_pLastRecord);
}

// Loads two files into one store, then tries four kinds of failing name. The second file's [A]
// becomes another record of type a, so k still answers "1" and j is reached through the last
// record.
TEST(CKesInfoTest, Load_DiskFilesAddUpInOrderAndFailuresLeaveTheStore) {
  text_test::TempDir dir;
  const std::string sFirst = dir.Write("first.kif", "[a]\nk=1\n");
  const std::string sSecond = dir.Write("second.kif", "[A]\nk=2\nj=3\n");
  const std::string sEmpty = dir.Write("empty.kif", "");
  CKesInfo info;
  EXPECT_TRUE(info.Load(sFirst.c_str(), nullptr));
  EXPECT_TRUE(info.Load(sSecond.c_str(), nullptr));
  EXPECT_STREQ(info.GetString("a", nullptr, nullptr, "k", kDefault, true), "1") << "the first record loaded";
  EXPECT_STREQ(info.FindType("a")->m_pLastRecord->GetValue("j", kDefault), "3");

  EXPECT_FALSE(info.Load(nullptr, nullptr));
  EXPECT_FALSE(info.Load("", nullptr));
  EXPECT_FALSE(info.Load(sEmpty.c_str(), nullptr)) << "a file of no bytes";
  EXPECT_FALSE(info.Load(dir.Path("missing.kif").c_str(), nullptr));
  // [a] and [A] share one type, so the list has a single node and both ends point to it, also
  // after the failed loads.
  EXPECT_EQ(info.m_pFirstType, info.m_pLastType);

  // Clear leaves a usable store: the lookup after it gives the default.
  info.Clear();
  EXPECT_EQ(info.m_pFirstType, nullptr);
  EXPECT_STREQ(info.GetString("a", nullptr, nullptr, "k", kDefault, true), kDefault);
}

// With a reader given, names are looked up in it and not on disk. An entry of no bytes counts as a
// failure just as a missing one does.
TEST(CKesInfoTest, Load_FromTheArchiveReader) {
  text_test::MemReader reader;
  reader.Add("info\\lang.kif", "[text]\nid=HELLO\nval=Hi\n");
  reader.Add("info\\empty.kif", "");
  CKesInfo info;
  EXPECT_TRUE(info.Load("info\\lang.kif", &reader));
  EXPECT_FALSE(info.Load("info\\empty.kif", &reader));
  EXPECT_FALSE(info.Load("info\\none.kif", &reader));
  EXPECT_STREQ(info.GetString("text", "id", "hello", "val", kDefault, true), "Hi");
}

TEST(CKesInfoTest, DumpToLog_WritesEveryPairAndFormatsNothingFromTheData) {
  text_test::TempDir dir;
  const std::string sLog = dir.Path("dump.log");
  CLogFile log;
  ASSERT_TRUE(log.Open(sLog.c_str(), false));
  CKesInfo info;
  // Has to be set before Parse, because the parser logs the lines it reads and the last check
  // looks for one of them.
  info.m_pLog = &log;
  // The value holds printf directives, and %n would write to memory if the text were ever used as
  // the format. It must reach the log unchanged. The second [a] has no pairs and shows up in the
  // dump as a separator with nothing under it.
  const std::string s = "[a]\nk=%s%n%d\n[a]\n[b]\nx=1\n";
  info.Parse(s.data(), s.size());
  info.DumpToLog();
  // Closed before the file is read back, so that nothing written is still held in a buffer.
  log.Close();
  std::ifstream in(sLog);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string sText = ss.str();
  // Cuts off the lines logged while parsing. If the start line is absent, find gives npos and
  // substr throws, which fails the test.
  const std::string sDump = sText.substr(sText.find("CKesInfo::DumpToLog start"));
  EXPECT_EQ(sDump,
            "CKesInfo::DumpToLog start\n"
            "  type = a\n"
            "    ---\n"
            "      name = k val = %s%n%d\n"
            "    ---\n"
            "  type = b\n"
            "    ---\n"
            "      name = x val = 1\n"
            "CKesInfo::DumpToLog end\n");
  EXPECT_NE(sText.find("CKesInfo::Load line = k=%s%n%d\n"), std::string::npos) << sText;
}

}  // namespace
