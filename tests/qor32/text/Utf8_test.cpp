/*
 * Runs the same byte strings through two UTF-8 conversions. The strict one works on caller-owned
 * ranges, advances both pointers and stops at the first fault with a result code. The lenient one
 * skips what is invalid and returns a new, zero-terminated array. A second test covers a full
 * target and the small helper functions.
 */
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Vector {
  const char* pszWhat;
  std::string sBytes;
  int nResult;                   // of the reference conversion
  std::vector<uint32_t> strict;  // what it converted before stopping
  std::vector<uint32_t> lenient; // Utf8ToUtf32: the valid characters
};

TEST(Utf8Test, ConversionVectors) {
  // For a valid pair, C3 A9 gives (3 << 6) | 0x29 = 0xE9. A sequence cut off by the end of the
  // input counts as exhausted, but one cut off by other text is illegal. The literal "\x80" "abc"
  // is split because a hex escape would otherwise take in the letters after it.
  const Vector vectors[] = {
      {"ASCII", "Tinsel", UTF8_CONVERSION_OK, {'T', 'i', 'n', 's', 'e', 'l'}, {'T', 'i', 'n', 's', 'e', 'l'}},
      {"two bytes", "\xC3\xA9", UTF8_CONVERSION_OK, {0xE9}, {0xE9}},
      {"three bytes", "\xE3\x81\x82", UTF8_CONVERSION_OK, {0x3042}, {0x3042}},
      {"four bytes", "\xF0\x9F\x8E\x84", UTF8_CONVERSION_OK, {0x1F384}, {0x1F384}},
      {"a surrogate passes (no surrogate test)", "\xED\xA0\x80", UTF8_CONVERSION_OK, {0xD800}, {0xD800}},
      {"a lead byte at the end", "A\xC3", UTF8_SOURCE_EXHAUSTED, {'A'}, {'A'}},
      {"overlong three bytes", "\xE0\x80\x80", UTF8_SOURCE_ILLEGAL, {}, {}},
      {"overlong two bytes", "\xC0\xAFx", UTF8_SOURCE_ILLEGAL, {}, {'x'}},
      {"a lone continuation byte", "\x80" "abc", UTF8_SOURCE_ILLEGAL, {}, {'a', 'b', 'c'}},
      {"a lead byte before ASCII", "a\xC3(b", UTF8_SOURCE_ILLEGAL, {'a'}, {'a', '(', 'b'}},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80z", UTF8_SOURCE_ILLEGAL, {}, {'z'}},
      {"a five-byte form", "\xF8\x88\x80\x80\x80!", UTF8_SOURCE_ILLEGAL, {}, {'!'}},
      {"cut inside a sequence, then text", "\xE3\x81" "ok", UTF8_SOURCE_ILLEGAL, {}, {'o', 'k'}},
  };
  for (const Vector& v : vectors) {
    // No character takes less than one byte, so this size cannot run out and hide the result under
    // test.
    std::vector<uint32_t> out(v.sBytes.size() + 1, 0);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(v.sBytes.data());
    uint32_t* t = out.data();
    int nResult = ConvertUtf8ToUtf32(&s, s + v.sBytes.size(), &t, out.data() + out.size());
    EXPECT_EQ(nResult, v.nResult) << v.pszWhat;
    // The conversion moved t past the last character written, so the range up to t is its output.
    EXPECT_EQ(std::vector<uint32_t>(out.data(), t), v.strict) << v.pszWhat;

    int nCount = -1;
    uint32_t* p = Utf8ToUtf32(v.sBytes.c_str(), &nCount);
    ASSERT_NE(p, nullptr) << v.pszWhat;
    EXPECT_EQ(nCount, int(v.lenient.size()) + 1) << v.pszWhat << ": the count includes the terminator";
    EXPECT_EQ(std::vector<uint32_t>(p, p + nCount - 1), v.lenient) << v.pszWhat;
    EXPECT_EQ(p[nCount - 1], 0u);
    // The caller owns the array and must release it with delete[].
    delete[] p;
  }
}

TEST(Utf8Test, TargetExhaustedAndHelpers) {
  // The letter fills the single output slot, so the two-byte character after it finds no room.
  const uint8_t bytes[] = {'a', 0xC3, 0xA9};
  uint32_t out[1] = {0};
  const uint8_t* s = bytes;
  uint32_t* t = out;
  EXPECT_EQ(ConvertUtf8ToUtf32(&s, bytes + 3, &t, out + 1), UTF8_TARGET_EXHAUSTED);
  EXPECT_EQ(out[0], uint32_t('a'));
  EXPECT_EQ(s, bytes + 1) << "the source stops before the sequence that did not fit";

  // These bytes are U+10000, the lowest value that needs four bytes. The next two cases are
  // overlong: F0 8F 80 80 would be U+F000 and C1 BF would be U+007F.
  EXPECT_TRUE(IsLegalUtf8(reinterpret_cast<const uint8_t*>("\xF0\x90\x80\x80"), 4));
  EXPECT_FALSE(IsLegalUtf8(reinterpret_cast<const uint8_t*>("\xF0\x8F\x80\x80"), 4));
  EXPECT_FALSE(IsLegalUtf8(reinterpret_cast<const uint8_t*>("\xC1\xBF"), 2));
  EXPECT_FALSE(IsLegalUtf8(reinterpret_cast<const uint8_t*>("abcde"), 5));

  EXPECT_EQ(Utf8ToUtf32(nullptr, nullptr), nullptr);
  const uint32_t src[] = {'x', 0x3042, 0};
  // The nines show that the terminator is really written; the returned length of 2 leaves it out.
  uint32_t dst[3] = {9, 9, 9};
  EXPECT_EQ(Utf32Copy(dst, src), 2);
  EXPECT_EQ(dst[2], 0u);
  EXPECT_EQ(Utf32Length(src), 2);
  EXPECT_EQ(Utf32Length(nullptr), 0);
}

}  // namespace
