/*
 * Checks the KesEnc letter coding, which turns n bytes into n + 1 pairs of letters, the last pair
 * carrying a check byte, and back. The text functions work on null-terminated strings, the buffer
 * functions on counted bytes that may hold zeros, and the request and reply functions put the
 * letters into an envelope or take them out of it. The tests pin the exact room each call asks
 * for, since callers size their buffers by it, and the refusals for bad input, damaged letters and
 * a key other than 0.
 */
#include "net/KesEnc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Room of 2n + 4 is the least the call takes: 2(n + 1) letters, the terminator and one char more.
std::string Scramble(const std::string& s) {
  std::vector<char> out(2 * s.size() + 4);
  EXPECT_TRUE(KesEncScramble(s.c_str(), out.data(), (int)out.size(), 0));
  return out.data();
}

// The two letters of a pair have their own alphabets, picked by bHigh; a letter outside the one
// asked for gives a value of 16 or more.
bool InAlphabet(char c, bool bHigh) { return KesEncLetterValue(c, bHigh) < 16; }

TEST(KesEncTest, ThreeCharacters_GiveEightLettersAndNeedRoomTen) {
  char sz[16];
  // Eight letters and a terminator would fit in 9, but the rule is 2 x 3 + 4 = 10 and the call
  // holds to it.
  EXPECT_FALSE(KesEncScramble("abc", sz, 9, 0));
  ASSERT_TRUE(KesEncScramble("abc", sz, 10, 0));
  ASSERT_EQ(strlen(sz), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(InAlphabet(sz[i], i % 2 == 0)) << "letter " << i << " of " << sz;

  // A line end after the letters, as text read from a file may have, must not count as part of the
  // last pair.
  std::string sWithLineEnd = std::string(sz) + "\n";
  char szBack[8];
  EXPECT_FALSE(KesEncUnscramble(sWithLineEnd.c_str(), szBack, 3, 0)) << "room must hold four pairs' worth";
  ASSERT_TRUE(KesEncUnscramble(sWithLineEnd.c_str(), szBack, 4, 0));
  EXPECT_STREQ(szBack, "abc");
}

TEST(KesEncTest, ChangedLetter_IsRefusedOrGivesOtherText) {
  std::string s = Scramble("retval=ok&rank[1]=4");
  int nRefused = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    std::string t = s;
    // Flipping the low bit of the nibble and mapping it back through the same alphabet keeps the
    // letter valid for its place, so a refusal comes from the decoded content and not from a
    // foreign letter.
    t[i] = KesEncNibbleLetter(KesEncLetterValue(t[i], i % 2 == 0) ^ 1, i % 2 == 0);
    char sz[64];
    if (!KesEncUnscramble(t.c_str(), sz, sizeof sz, 0))
      ++nRefused;
    else
      EXPECT_STRNE(sz, "retval=ok&rank[1]=4") << "a changed letter at " << i << " still read back the same";
  }
  // 19 characters and the check byte make 40 letters, so more than 20 of the changes have to be
  // refused. The rest may pass, but not with the old text.
  EXPECT_GT(nRefused, (int)s.size() / 2) << "the check byte catches most single changes";
}

TEST(KesEncTest, KeyOtherThanZero_IsRefusedByEveryOperation) {
  char sz[128];
  BYTE ab[8];
  // Letters made with key 0 are good input, which leaves the key argument as the one reason for
  // the refusals that follow.
  std::string s = Scramble("abc");
  EXPECT_FALSE(KesEncScramble("abc", sz, sizeof sz, 1));
  EXPECT_FALSE(KesEncUnscramble(s.c_str(), sz, sizeof sz, 1));
  EXPECT_FALSE(KesEncScrambleBuffer((const BYTE*)"abc", 3, sz, sizeof sz, 1));
  EXPECT_FALSE(KesEncUnscrambleBuffer(s.c_str(), ab, sizeof ab, nullptr, 1));
  EXPECT_FALSE(KesEncEncodeRequest("abc", sz, sizeof sz, 1));
  // The key=0 inside the envelope does not help: the key passed as argument decides.
  std::string sEnvelope = "action=decrypt&type=kesenc1&key=0&data=" + s;
  EXPECT_FALSE(KesEncDecodeReply(sEnvelope.c_str(), sz, sizeof sz, 1));
  EXPECT_FALSE(KesEncScramble("abc", sz, sizeof sz, -1));
}

TEST(KesEncTest, RefusedInputs) {
  char sz[64];
  BYTE ab[8];
  EXPECT_FALSE(KesEncScramble("", sz, sizeof sz, 0));
  EXPECT_FALSE(KesEncScramble(nullptr, sz, sizeof sz, 0));
  EXPECT_FALSE(KesEncScramble("abc", nullptr, sizeof sz, 0));
  EXPECT_FALSE(KesEncScrambleBuffer(ab, 0, sz, sizeof sz, 0));
  EXPECT_FALSE(KesEncUnscramble("", sz, sizeof sz, 0));
  // Line ends are stripped first, which leaves no letters at all.
  EXPECT_FALSE(KesEncUnscramble("\n\n", sz, sizeof sz, 0));
  EXPECT_FALSE(KesEncUnscramble("b", sz, sizeof sz, 0)) << "a single letter is no pair";
  EXPECT_FALSE(KesEncUnscramble(nullptr, sz, sizeof sz, 0));
}

TEST(KesEncTest, Buffers_RoundTripWithExactRoom) {
  // A fixed seed, so a failure comes back with the same bytes.
  std::mt19937 rng(7);
  for (int n : {1, 2, 3, 17, 256, 4096}) {
    std::vector<BYTE> in((size_t)n);
    for (auto& b : in) b = (BYTE)rng();
    // Two zero bytes show that the length comes from the count and not from a terminator in the
    // data.
    if (n == 2) in = {0, 0};
    std::vector<char> letters((size_t)(2 * n + 4));
    EXPECT_FALSE(KesEncScrambleBuffer(in.data(), n, letters.data(), 2 * n + 3, 0)) << n;
    ASSERT_TRUE(KesEncScrambleBuffer(in.data(), n, letters.data(), 2 * n + 4, 0)) << n;
    ASSERT_EQ(strlen(letters.data()), (size_t)(2 * (n + 1))) << n;
    // One byte more than needed, set to a mark that shows a write past n. Unlike the text form,
    // the buffer form adds no terminator, so room for exactly n is enough.
    std::vector<BYTE> out((size_t)n + 1, 0xEE);
    int nCount = -1;
    EXPECT_FALSE(KesEncUnscrambleBuffer(letters.data(), out.data(), n - 1, &nCount, 0)) << n;
    ASSERT_TRUE(KesEncUnscrambleBuffer(letters.data(), out.data(), n, &nCount, 0)) << n;
    EXPECT_EQ(nCount, n);
    EXPECT_EQ(0, memcmp(out.data(), in.data(), (size_t)n)) << n;
    EXPECT_EQ(out[(size_t)n], 0xEE) << "nothing written past the bytes";
  }
}

TEST(KesEncTest, OutputOfAPrefix_DependsOnlyOnThePrefix) {
  // Two letters a byte: 14 letters cover seven bytes, within the eight that both texts share. What
  // follows in the input must not reach back into letters already given.
  std::string a = Scramble("leaderboard"), b = Scramble("leaderbox");
  EXPECT_EQ(a.substr(0, 14), b.substr(0, 14)) << "the first seven bytes agree";
  // One byte gives four letters, and dropping the first pair leaves the check pair.
  EXPECT_EQ(Scramble("A").substr(2), Scramble("B").substr(2)) << "a one-byte input's check pair is constant";
}

TEST(KesEncTest, EnvelopeRoom_IsPrefixPlusTwiceTheLengthPlusFour) {
  std::vector<char> out(64);
  // The prefix is 39 characters, so "abc" is refused with room 48 and accepted with 49.
  const int nPrefix = (int)strlen("action=decrypt&type=kesenc1&key=0&data=");
  EXPECT_FALSE(KesEncEncodeRequest("abc", out.data(), nPrefix + 9, 0));
  ASSERT_TRUE(KesEncEncodeRequest("abc", out.data(), nPrefix + 10, 0));
  EXPECT_EQ(std::string(out.data(), (size_t)nPrefix), "action=decrypt&type=kesenc1&key=0&data=");
  EXPECT_EQ(std::string(out.data() + nPrefix), Scramble("abc"));
}

TEST(KesEncTest, DecodeReply_Table) {
  std::string sLetters = Scramble("retval=ok&rank[1]=2");
  std::string sBad = sLetters;
  // A valid letter with another value, so this row reaches the check byte and fails there.
  sBad[0] = KesEncNibbleLetter(KesEncLetterValue(sBad[0], true) ^ 1, true);
  // The rows show what makes an envelope: the opening is matched without regard to case, and the
  // field before the letters may have another name, but letters with no = in front of them are not
  // unwrapped. In the false rows the reply comes out unchanged, so a caller can use the output
  // either way.
  struct Row {
    std::string sReply;
    bool bResult;
    std::string sOut;
  } rows[] = {
      {"retval=ok", false, "retval=ok"},
      {"action=decrypt&type=kesenc1&key=0&data=" + sLetters, true, "retval=ok&rank[1]=2"},
      {"ACTION=DECRYPT&x=" + sLetters, true, "retval=ok&rank[1]=2"},
      {"action=decrypt&type=kesenc1&key=0&data=" + sBad, false, "action=decrypt&type=kesenc1&key=0&data=" + sBad},
      {"action=decrypt&", false, "action=decrypt&"},
      {"action=decrypt&" + sLetters, false, "action=decrypt&" + sLetters},
      {"", false, ""},
  };
  for (const Row& r : rows) {
    // Filled with x so that the empty row passes only if a terminator was really written.
    std::vector<char> out(256, 'x');
    EXPECT_EQ(KesEncDecodeReply(r.sReply.c_str(), out.data(), (int)out.size(), 0), r.bResult) << r.sReply;
    EXPECT_EQ(std::string(out.data()), r.sOut) << r.sReply;
  }
  // Room 8 holds seven characters and the terminator.
  char szSmall[8];
  EXPECT_FALSE(KesEncDecodeReply("retval=ok&more", szSmall, sizeof szSmall, 0));
  EXPECT_STREQ(szSmall, "retval=") << "a copy is cut to the room";
}

}  // namespace

// Checks written with the settings-file store of the scores.
namespace {

// Same work as Scramble under another name: unnamed namespaces in one source file are one
// namespace, so a second Scramble with this signature would be a redefinition.
std::string ScrambleOf(const std::string& s) {
  std::vector<char> out(2 * s.size() + 4);
  EXPECT_TRUE(KesEncScramble(s.c_str(), out.data(), (int)out.size(), 0));
  return out.data();
}

TEST(KesEncTest, Scramble_ThreeCharacters_GivesEightLettersAndRoundTrips) {
  char szOut[10];
  ASSERT_TRUE(KesEncScramble("abc", szOut, (int)sizeof(szOut), 0));
  EXPECT_EQ(strlen(szOut), 8u) << "3 bytes and the check byte, two letters each";
  for (const char* p = szOut; *p; ++p) EXPECT_TRUE(*p >= 'a' && *p <= 'z') << szOut;
  // szOut is read again below, so this refused call must also leave the earlier letters as they
  // were.
  EXPECT_FALSE(KesEncScramble("abc", szOut, 9, 0)) << "the room must be at least 2 x 3 + 4";

  // Trailing non-letters are dropped before unscrambling.
  std::string sLetters = std::string(szOut) + "\n";
  char szBack[8];
  ASSERT_TRUE(KesEncUnscramble(sLetters.c_str(), szBack, (int)sizeof(szBack), 0));
  EXPECT_STREQ(szBack, "abc");
}

TEST(KesEncTest, Unscramble_DamagedLetterOrWrongKey_IsRefused) {
  std::string s = ScrambleOf("The quick brown fox");
  char szBack[64];
  int nRefused = 0;
  // Every single-letter change that alters a byte must trip the check byte for at least most
  // positions; a change the check byte cannot see is allowed by design, so count refusals.
  for (size_t i = 0; i < s.size(); ++i) {
    std::string d = s;
    // The new letter is not picked from the alphabet of its place, so a refusal here may come from
    // the letter itself as well as from the check byte.
    d[i] = d[i] == 'a' ? 'b' : 'a';
    if (!KesEncUnscramble(d.c_str(), szBack, (int)sizeof(szBack), 0)) ++nRefused;
  }
  EXPECT_GT(nRefused, (int)s.size() / 2);
  EXPECT_FALSE(KesEncUnscramble(s.c_str(), szBack, (int)sizeof(szBack), 1));
  char szOut[64];
  EXPECT_FALSE(KesEncScramble("abc", szOut, (int)sizeof(szOut), 1));
  EXPECT_FALSE(KesEncEncodeRequest("abc", szOut, (int)sizeof(szOut), 1));
  EXPECT_FALSE(KesEncScramble("", szOut, (int)sizeof(szOut), 0)) << "an empty text is refused";
  EXPECT_FALSE(KesEncUnscramble("\n\n", szBack, (int)sizeof(szBack), 0)) << "no letters";
}

TEST(KesEncTest, Buffer_WithZeroBytes_RoundTripsWithCount) {
  // Zeros at the start, in the middle and at the end would each cut a C string short. Seven bytes
  // give 16 letters, and the array below has the required 18.
  const BYTE abIn[] = {0, 1, 2, 0, 255, 128, 0};
  char szLetters[2 * sizeof(abIn) + 4];
  ASSERT_TRUE(KesEncScrambleBuffer(abIn, (int)sizeof(abIn), szLetters, (int)sizeof(szLetters), 0));
  BYTE abOut[sizeof(abIn)];
  int nCount = -1;
  ASSERT_TRUE(KesEncUnscrambleBuffer(szLetters, abOut, (int)sizeof(abOut), &nCount, 0));
  ASSERT_EQ(nCount, (int)sizeof(abIn));
  EXPECT_EQ(memcmp(abIn, abOut, sizeof(abIn)), 0);
  EXPECT_FALSE(KesEncUnscrambleBuffer(szLetters, abOut, (int)sizeof(abOut) - 1, &nCount, 0)) << "room below the count";
}

TEST(KesEncTest, DecodeReply_EnvelopeUnwrapsOtherRepliesAreCopied) {
  char szEnvelope[256];
  ASSERT_TRUE(KesEncEncodeRequest("retval=ok&rank[1]=4", szEnvelope, (int)sizeof(szEnvelope), 0));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(std::string(szEnvelope).rfind("action=decrypt&type=kesenc1&key=0&data=", 0), 0u);
  char szOut[256];
  EXPECT_TRUE(KesEncDecodeReply(szEnvelope, szOut, (int)sizeof(szOut), 0));
  EXPECT_STREQ(szOut, "retval=ok&rank[1]=4");

  EXPECT_FALSE(KesEncDecodeReply("retval=ok", szOut, (int)sizeof(szOut), 0));
  EXPECT_STREQ(szOut, "retval=ok");

  // An envelope whose letters fail the check is copied whole.
  std::string sBad = szEnvelope;
  char szProbe[256];
  // Not every change is caught by the check byte, so the loop goes back from the last letter,
  // restoring the envelope each time, until one change is refused. It stops at the last =, which
  // ends the prefix, and sBad keeps the refused form for the checks after it.
  for (size_t i = sBad.size() - 1; i > sBad.rfind('='); --i) {
    sBad = szEnvelope;
    sBad[i] = sBad[i] == 'a' ? 'b' : 'a';
    if (!KesEncUnscramble(sBad.c_str() + sBad.rfind('=') + 1, szProbe, (int)sizeof(szProbe), 0)) break;
  }
  EXPECT_FALSE(KesEncDecodeReply(sBad.c_str(), szOut, (int)sizeof(szOut), 0));
  EXPECT_EQ(std::string(szOut), sBad);
  // Room 5 leaves four characters and the terminator.
  char szSmall[5];
  EXPECT_FALSE(KesEncDecodeReply("retval=ok", szSmall, (int)sizeof(szSmall), 0));
  EXPECT_STREQ(szSmall, "retv") << "cut to the room";
}

}  // namespace
