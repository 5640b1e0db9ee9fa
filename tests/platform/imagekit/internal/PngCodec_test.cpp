/*
 * Encodes pictures as PNG in several colour types and depths and expects exact pixels back, at 24
 * bits for true colour and 8 bits for grey and palette files. The damage test patches a sound
 * file. Where a header field itself is to be judged, the chunk's CRC is rewritten after the patch,
 * or the file would be refused for its checksum and the field never tested; the CRC cases leave it
 * stale on purpose.
 */
#include <gtest/gtest.h>

#include "../ImageFixtures.h"

using namespace fixtures;

TEST(PngCodecTest, Decode_EveryColourTypeGivesTheKnownPixels) {
  const Picture pattern = Pattern(5, 3);
  const Picture grey = GreyRamp(5, 3);
  Picture blackWhite = grey;
  // One bit keeps black or white, with the split at the middle: level 127 becomes 0 and 128
  // becomes 255.
  for (Rgb& c : blackWhite.pixels) c = c.r >= 128 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
  const Indexed indexed = Palette(5, 3, 11);
  // Sixteen colours are the most that 4-bit indices can address, and 5 pixels leave half of the
  // row's third byte unused.
  const Indexed sixteen = Palette(5, 3, 16);
  struct Case {
    const char* name;
    Bytes bytes;
    int bpp;
    Picture expected;
  } cases[] = {
      {"rgb", MakePng(pattern, PngKind::kRgb), 24, pattern},
      {"rgba drops alpha", MakePng(pattern, PngKind::kRgba), 24, pattern},
      {"rgb interlaced", MakePng(Pattern(9, 9), PngKind::kRgb, true), 24, Pattern(9, 9)},
      {"grey", MakePng(grey, PngKind::kGrey), 8, grey},
      {"grey 16-bit", MakePng(grey, PngKind::kGrey16), 8, grey},
      {"grey 1-bit", MakePng(grey, PngKind::kGrey1), 8, blackWhite},
      {"grey alpha", MakePng(grey, PngKind::kGreyAlpha), 8, grey},
      {"palette", MakePalettePng(indexed, 8), 8, indexed.ToPicture()},
      {"palette 4-bit", MakePalettePng(sixteen, 4), 8, sixteen.ToPicture()},
  };
  for (const Case& c : cases) {
    CxImage image = Decode(c.bytes, IMAGEKIT_FORMAT_PNG);
    ASSERT_TRUE(image.IsValid()) << c.name;
    EXPECT_EQ(image.GetBpp(), c.bpp) << c.name;
    EXPECT_EQ(MaxDifference(image, c.expected), 0) << c.name;
  }
}

// Grey values are palette indices or levels at 8 bits; the raise must turn each into three equal
// channels.
TEST(PngCodecTest, GreyPng_IsRaisedTo24BitsWithItsLevels) {
  const Picture grey = GreyRamp(6, 2);
  CxImage image = Decode(MakePng(grey, PngKind::kGrey), IMAGEKIT_FORMAT_PNG);
  ASSERT_EQ(image.GetBpp(), 8);
  ASSERT_TRUE(image.IncreaseBpp(24));
  EXPECT_EQ(MaxDifference(image, grey), 0);
}

TEST(PngCodecTest, DamagedFiles_AreRefused) {
  const Bytes good = MakePng(Pattern(8, 6), PngKind::kRgb);
  ASSERT_TRUE(Decode(good).IsValid()) << "the undamaged file decodes";
  const size_t ihdr = 8;  // the IHDR chunk's length field
  // The chunk's length and type take 8 bytes, so width is at 8 and height at 12, high byte first.
  // The compressed data still holds 8 x 6 pixels.
  auto withSize = [&](uint32_t w, uint32_t h) {
    Bytes b = good;
    Put32BE(b, ihdr + 8, w);
    Put32BE(b, ihdr + 12, h);
    FixPngCrc(b, ihdr);
    return b;
  };
  Bytes badCrc = good;
  // Flips the lowest bit of the width, 8 to 9, and keeps the old CRC.
  badCrc[ihdr + 11] ^= 0x01;
  Bytes badType = good;
  badType[ihdr + 17] = 5;  // no such colour type
  FixPngCrc(badType, ihdr);
  // Find lands on the chunk's type; its length field, where the chunk starts, is 4 bytes earlier.
  const size_t idat = Find(good, {'I', 'D', 'A', 'T'}) - 4;
  Bytes badData = good;
  badData[idat + 10] ^= 0xFF;  // inside the compressed data, checked by the chunk CRC
  // The cuts follow the chunk layout: the signature ends at 8, IHDR with its 13 data bytes and CRC
  // ends at 33, and IEND is the last 12 bytes. So "no IEND" has complete pixel data and must be
  // refused all the same.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"signature only", Truncated(good, 8)},
      {"inside IHDR", Truncated(good, 20)},
      {"after IHDR", Truncated(good, 33)},
      {"inside IDAT", Truncated(good, idat + 12)},
      {"no IEND", Truncated(good, good.size() - 12)},
      {"last byte missing", Truncated(good, good.size() - 1)},
      {"IHDR CRC", badCrc},
      {"colour type", badType},
      {"IDAT CRC", badData},
      {"100000 x 100000", withSize(100000, 100000)},
      {"16385 wide", withSize(16385, 6)},
      {"16384 x 16384", withSize(16384, 16384)},
      {"zero width", withSize(0, 6)},
      {"zero height", withSize(8, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Decode(c.bytes, IMAGEKIT_FORMAT_PNG).IsValid()) << c.name;
    EXPECT_FALSE(Decode(c.bytes).IsValid()) << c.name << " (format from content)";
  }
}
