#include "net/KesEnc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Scramble(const std::string& s) {
  std::vector<char> out(2 * s.size() + 4);
  EXPECT_TRUE(KesEncScramble(s.c_str(), out.data(), (int)out.size(), 0));
  return out.data();
}

TEST(KesEncTest, Scramble_ThreeCharacters_GivesEightLettersAndRoundTrips) {
  char szOut[10];
  ASSERT_TRUE(KesEncScramble("abc", szOut, (int)sizeof(szOut), 0));
  EXPECT_EQ(strlen(szOut), 8u) << "3 bytes and the check byte, two letters each";
  for (const char* p = szOut; *p; ++p) EXPECT_TRUE(*p >= 'a' && *p <= 'z') << szOut;
  EXPECT_FALSE(KesEncScramble("abc", szOut, 9, 0)) << "the room must be at least 2 x 3 + 4";

  // Trailing non-letters are dropped before unscrambling.
  std::string sLetters = std::string(szOut) + "\n";
  char szBack[8];
  ASSERT_TRUE(KesEncUnscramble(sLetters.c_str(), szBack, (int)sizeof(szBack), 0));
  EXPECT_STREQ(szBack, "abc");
}

TEST(KesEncTest, Unscramble_DamagedLetterOrWrongKey_IsRefused) {
  std::string s = Scramble("The quick brown fox");
  char szBack[64];
  int nRefused = 0;
  // Every single-letter change that alters a byte must trip the check byte for at least most
  // positions; a change the check byte cannot see is allowed by design, so count refusals.
  for (size_t i = 0; i < s.size(); ++i) {
    std::string d = s;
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
  EXPECT_EQ(std::string(szEnvelope).rfind("action=decrypt&type=kesenc1&key=0&data=", 0), 0u);
  char szOut[256];
  EXPECT_TRUE(KesEncDecodeReply(szEnvelope, szOut, (int)sizeof(szOut), 0));
  EXPECT_STREQ(szOut, "retval=ok&rank[1]=4");

  EXPECT_FALSE(KesEncDecodeReply("retval=ok", szOut, (int)sizeof(szOut), 0));
  EXPECT_STREQ(szOut, "retval=ok");

  // An envelope whose letters fail the check is copied whole.
  std::string sBad = szEnvelope;
  char szProbe[256];
  for (size_t i = sBad.size() - 1; i > sBad.rfind('='); --i) {
    sBad = szEnvelope;
    sBad[i] = sBad[i] == 'a' ? 'b' : 'a';
    if (!KesEncUnscramble(sBad.c_str() + sBad.rfind('=') + 1, szProbe, (int)sizeof(szProbe), 0)) break;
  }
  EXPECT_FALSE(KesEncDecodeReply(sBad.c_str(), szOut, (int)sizeof(szOut), 0));
  EXPECT_EQ(std::string(szOut), sBad);
  char szSmall[5];
  EXPECT_FALSE(KesEncDecodeReply("retval=ok", szSmall, (int)sizeof(szSmall), 0));
  EXPECT_STREQ(szSmall, "retv") << "cut to the room";
}

}  // namespace
