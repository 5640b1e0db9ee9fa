/*
 * Encodes pictures losslessly as JPEG 2000, both in a JP2 file and as a bare codestream, and
 * expects the decoder to return them without any difference. The damage test runs once for each
 * container; it searches for codestream markers and patches at offsets from them, since a JP2 file
 * puts boxes in front of the codestream.
 */
#include <gtest/gtest.h>

#include "../ImageFixtures.h"

using namespace fixtures;

// Three components give 24 bits and one gives 8, whatever the sample precision: 12-bit samples
// must come back as the original 8-bit levels.
TEST(Jp2CodecTest, Decode_FilesAndCodestreamsGiveExactPixels) {
  const Picture pattern = Pattern(7, 5);
  const Picture grey = GreyRamp(7, 5);
  struct Case {
    const char* name;
    Bytes bytes;
    int bpp;
    Picture expected;
  } cases[] = {
      {"jp2", MakeJp2(pattern, false), 24, pattern},
      {"j2k codestream", MakeJp2(pattern, true), 24, pattern},
      {"12-bit samples", MakeJp2(pattern, false, false, 12), 24, pattern},
      {"grey", MakeJp2(grey, false, true), 8, grey},
      {"larger", MakeJp2(Pattern(40, 33), false), 24, Pattern(40, 33)},
  };
  for (const Case& c : cases) {
    CxImage image = Decode(c.bytes, IMAGEKIT_FORMAT_JP2);
    ASSERT_TRUE(image.IsValid()) << c.name;
    EXPECT_EQ(image.GetBpp(), c.bpp) << c.name;
    EXPECT_EQ(MaxDifference(image, c.expected), 0) << c.name;
  }
}

TEST(Jp2CodecTest, DamagedFiles_AreRefused) {
  for (bool codestream : {false, true}) {
    const Bytes good = MakeJp2(Pattern(24, 20), codestream);
    ASSERT_TRUE(Decode(good).IsValid()) << "the undamaged file decodes";
    // 0xFF51 is the SIZ marker. After it come a 2-byte length and 2 bytes of capabilities, so
    // width is at 6, height at 10 and the component count at 38, all high byte first.
    const size_t siz = Find(good, {0xFF, 0x51});
    ASSERT_NE(siz, std::string::npos);
    // Just the codestream's size changes; in a JP2 file the image header box in front keeps 24 x
    // 20.
    auto withSize = [&](uint32_t w, uint32_t h) {
      Bytes b = good;
      Put32BE(b, siz + 6, w);
      Put32BE(b, siz + 10, h);
      return b;
    };
    Bytes noComponents = good;
    Put16BE(noComponents, siz + 38, 0);
    Bytes manyComponents = good;
    Put16BE(manyComponents, siz + 38, 16000);
    const size_t sot = Find(good, {0xFF, 0x90});
    Bytes badTile = good;
    // 0xFF90 starts a tile part; its length field comes after the marker, the segment length and
    // the tile index, 2 bytes each.
    Put32BE(badTile, sot + 6, 0x7FFFFFF0);  // a tile part longer than the file
    // Twelve bytes are the whole signature box of a JP2 file, but in a bare codestream they end
    // inside the SIZ segment.
    struct Case {
      const char* name;
      Bytes bytes;
    } cases[] = {
        {"signature only", Truncated(good, 12)},
        {"inside the header", Truncated(good, siz + 20)},
        {"half", Truncated(good, good.size() / 2)},
        {"last bytes missing", Truncated(good, good.size() - 6)},
        {"100000 x 100000", withSize(100000, 100000)},
        {"zero size", withSize(0, 0)},
        {"no components", noComponents},
        {"16000 components", manyComponents},
        {"tile part length", badTile},
    };
    for (const Case& c : cases) {
      EXPECT_FALSE(Decode(c.bytes, IMAGEKIT_FORMAT_JP2).IsValid()) << c.name << (codestream ? " (j2k)" : " (jp2)");
    }
  }
}
