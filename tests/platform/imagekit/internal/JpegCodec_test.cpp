/*
 * Encodes smooth pictures as JPEG, decodes them and accepts small differences, because the coding
 * is lossy. The damage test starts from one sound baseline file, finds its segments by their
 * markers and patches fields at offsets from those; each damaged file must be refused both with
 * the format named and with it detected from content.
 */
#include <gtest/gtest.h>

#include "../ImageFixtures.h"

using namespace fixtures;

// The 7 x 3 picture doesn't fill a single 8 x 8 block, so the decoder must cut the padding off.
TEST(JpegCodecTest, Decode_ColourIs24BitsAndGreyStays8Bits) {
  const Picture smooth = Smooth(16, 12);
  const Picture grey = GreyRamp(16, 12);
  struct Case {
    const char* name;
    Bytes bytes;
    int bpp;
    Picture expected;
  } cases[] = {
      {"baseline", MakeJpeg(smooth, false), 24, smooth},
      {"progressive", MakeJpeg(smooth, false, true), 24, smooth},
      {"odd size", MakeJpeg(Smooth(7, 3), false), 24, Smooth(7, 3)},
      // Grey must report 8 bits: the engine's loader refuses JPEGs that are not 24 bits.
      {"grey", MakeJpeg(grey, true), 8, grey},
  };
  for (const Case& c : cases) {
    CxImage image = Decode(c.bytes, IMAGEKIT_FORMAT_JPG);
    ASSERT_TRUE(image.IsValid()) << c.name;
    EXPECT_EQ(image.GetBpp(), c.bpp) << c.name;
    const int diff = MaxDifference(image, c.expected);
    // Rules out the -1 that MaxDifference returns for a wrong size, which would pass the check
    // against 12.
    EXPECT_GE(diff, 0) << c.name;
    EXPECT_LE(diff, 12) << c.name << ": lossy, but close";
  }
}

TEST(JpegCodecTest, DamagedFiles_AreRefused) {
  const Bytes good = MakeJpeg(Smooth(16, 16), false);
  ASSERT_TRUE(Decode(good).IsValid()) << "the undamaged file decodes";
  // 0xFFC0 marks a baseline frame header, so the sound file must not be progressive: that coding
  // uses another marker.
  const size_t sof = Find(good, {0xFF, 0xC0});
  ASSERT_NE(sof, std::string::npos);
  // The frame header stores height before width, high byte first, after the marker, a 2-byte
  // length and the precision byte. The component count follows at 9.
  auto withSize = [&](uint32_t w, uint32_t h) {
    Bytes b = good;
    Put16BE(b, sof + 5, h);
    Put16BE(b, sof + 7, w);
    return b;
  };
  const size_t dht = Find(good, {0xFF, 0xC4});
  Bytes badTable = good;
  // The 16 counts, one for each code length, start after the marker, the length and the table's id
  // byte. At 255 each they add up to 4080 codes.
  for (int i = 0; i < 16; ++i) badTable[dht + 5 + i] = 0xFF;  // code counts far beyond 256 symbols
  const size_t sos = Find(good, {0xFF, 0xDA});
  Bytes earlyEnd = good;
  // With three components the scan header takes 14 bytes, so offset 20 is the seventh byte of the
  // entropy data.
  earlyEnd[sos + 20] = 0xFF;  // an end-of-image marker inside the entropy data
  earlyEnd[sos + 21] = 0xD9;
  Bytes components = good;
  components[sof + 9] = 0;  // no components
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"marker only", Truncated(good, 2)},
      {"inside the tables", Truncated(good, 20)},
      {"half", Truncated(good, good.size() / 2)},
      {"no end marker", Truncated(good, good.size() - 2)},
      {"last byte missing", Truncated(good, good.size() - 1)},
      {"Huffman table", badTable},
      {"entropy data ends early", earlyEnd},
      {"no components", components},
      {"65000 x 65000", withSize(65000, 65000)},
      {"20000 wide", withSize(20000, 16)},
      {"zero height", withSize(16, 0)},
      {"zero width", withSize(0, 16)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Decode(c.bytes, IMAGEKIT_FORMAT_JPG).IsValid()) << c.name;
    EXPECT_FALSE(Decode(c.bytes).IsValid()) << c.name << " (format from content)";
  }
}
