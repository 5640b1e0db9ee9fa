/*
 * Decodes PCX files made by the writers and by hand and compares them with known pictures, then
 * checks that damaged ones are refused. A file is a 128-byte header, a run-length coded body and,
 * for 8-bit pictures, a 769-byte tail with a marker and 256 colours. In the body a byte of 0xC0 or
 * above is a count in its low six bits for the value after it, and any other byte is a pixel value
 * itself.
 */
#include <gtest/gtest.h>

#include "../ImageFixtures.h"

using namespace fixtures;

namespace {

// Levels are given row by row from the top, and there must be w x h of them: the count isn't
// checked here, and Picture::At indexes by width.
Picture Grey(int w, int h, std::vector<uint8_t> levels) {
  Picture p{w, h, {}};
  for (uint8_t v : levels) p.pixels.push_back(Rgb{v, v, v});
  return p;
}

}  // namespace

TEST(PcxCodecTest, Decode_PaletteAndTrueColourPictures) {
  const Indexed indexed = Palette(5, 3, 256);  // odd width: each row carries a pad byte
  const Picture pattern = Pattern(5, 3);
  CxImage eight = Decode(MakeIndexedPcx(indexed), IMAGEKIT_FORMAT_PCX);
  ASSERT_TRUE(eight.IsValid());
  EXPECT_EQ(eight.GetBpp(), 8);
  EXPECT_EQ(MaxDifference(eight, indexed.ToPicture()), 0);
  CxImage rgb = Decode(MakePcx(pattern), IMAGEKIT_FORMAT_PCX);
  ASSERT_TRUE(rgb.IsValid());
  EXPECT_EQ(rgb.GetBpp(), 24);
  EXPECT_EQ(MaxDifference(rgb, pattern), 0);
}

TEST(PcxCodecTest, Decode_RunsAndFewColourLayouts) {
  // Values of 0xC0 and above are written as runs of one.
  Bytes ega = MakeRawPcx(8, 1, 1, 4, {0xC1, 0xF0, 0, 0xC1, 0xCC, 0, 0xAA, 0, 0xC1, 0xFF, 0}, false);
  // The 16-colour palette sits in the header from byte 16, three bytes per entry. Entry i becomes
  // (16i, i, 7), so a wrong colour tells which index was decoded.
  for (int i = 0; i < 16; ++i) {
    ega[size_t(16 + i * 3)] = uint8_t(i * 16);
    ega[size_t(17 + i * 3)] = uint8_t(i);
    ega[size_t(18 + i * 3)] = 7;
  }
  Picture egaExpected{8, 1, {}};
  for (int x = 0; x < 8; ++x) {
    // Each plane adds one bit, the first plane the lowest: 0xF0 sets it for x below 4, 0xCC for x
    // = 0, 1, 4 and 5, 0xAA for even x, 0xFF for all. At x = 5 that gives 2 + 8 = 10, the colour
    // (160, 10, 7).
    const int index = (x < 4 ? 1 : 0) | ((x / 2) % 2 == 0 ? 2 : 0) | (x % 2 == 0 ? 4 : 0) | 8;
    egaExpected.pixels.push_back(Rgb{uint8_t(index * 16), uint8_t(index), 7});
  }
  // The palette added by MakeRawPcx is grey, so an 8-bit value shows as that level. In "1 bit",
  // 0xA5 is 10100101 with the leftmost pixel in the highest bit and 1 shown as white.
  struct Case {
    const char* name;
    Bytes bytes;
    Picture expected;
  } cases[] = {
      // A three-byte run fills a 3-pixel row; the next literal is the row's pad byte.
      {"run and pad", MakeRawPcx(3, 1, 8, 1, {0xC3, 0x05, 0x07}, true), Grey(3, 1, {5, 5, 5})},
      {"run across rows", MakeRawPcx(2, 2, 8, 1, {0xC4, 0x09}, true), Grey(2, 2, {9, 9, 9, 9})},
      {"literal of 0xC0 and above", MakeRawPcx(2, 1, 8, 1, {0xC1, 0xC8, 0x10}, true), Grey(2, 1, {0xC8, 0x10})},
      {"1 bit", MakeRawPcx(8, 1, 1, 1, {0xA5, 0x00}, false), Grey(8, 1, {255, 0, 255, 0, 0, 255, 0, 255})},
      {"4 planes of 1 bit", ega, egaExpected},
  };
  for (const Case& c : cases) {
    CxImage image = Decode(c.bytes, IMAGEKIT_FORMAT_PCX);
    ASSERT_TRUE(image.IsValid()) << c.name;
    EXPECT_EQ(MaxDifference(image, c.expected), 0) << c.name;
  }
}

TEST(PcxCodecTest, DamagedFiles_AreRefused) {
  const Bytes rgb = MakePcx(Pattern(6, 4));
  const Bytes indexed = MakeIndexedPcx(Palette(6, 4, 256));
  ASSERT_TRUE(Decode(rgb).IsValid() && Decode(indexed).IsValid()) << "the undamaged files decode";
  // The word flag picks a 16-bit patch over a single byte. Here xmin is at 4, xmax at 8 and the
  // bytes per row at 66 are words; coding at 2, bits at 3 and planes at 65 are bytes.
  auto patched = [](Bytes b, size_t offset, uint32_t v, bool word) {
    if (word)
      Put16(b, offset, v);
    else
      b[offset] = uint8_t(v);
    return b;
  };
  Bytes noMarker = indexed;
  // The marker stands right before the 768 palette bytes, so it is found by counting back from the
  // end of the file.
  noMarker[noMarker.size() - 769] = 0;
  // Width is xmax - xmin + 1: for 6 columns xmax is 5, so an xmin of 10 lies beyond it, and an
  // xmax of 65535 gives 65536. "data ends early" supplies 4 of the 8 pixels that 4 x 2 needs.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"inside the header", Truncated(rgb, 64)},
      {"header only", Truncated(rgb, 128)},
      {"inside the data", Truncated(rgb, 131)},
      {"last data byte missing", Truncated(rgb, rgb.size() - 1)},
      {"palette cut", Truncated(indexed, indexed.size() - 1)},
      {"no palette marker", noMarker},
      {"xmax below xmin", patched(rgb, 4, 10, true)},
      {"65536 wide", patched(rgb, 8, 65535, true)},
      {"row shorter than the width", patched(rgb, 66, 2, true)},
      {"row of 65535 bytes", patched(rgb, 66, 65535, true)},
      {"two planes", patched(rgb, 65, 2, false)},
      {"2 bits", patched(rgb, 3, 2, false)},
      {"not run-length coded", patched(rgb, 2, 0, false)},
      {"run past the picture", MakeRawPcx(2, 1, 8, 1, {0xC5, 0x09}, true)},
      {"data ends early", MakeRawPcx(4, 2, 8, 1, {0xC4, 0x09}, true)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Decode(c.bytes, IMAGEKIT_FORMAT_PCX).IsValid()) << c.name;
    EXPECT_FALSE(Decode(c.bytes).IsValid()) << c.name << " (format from content)";
  }
}
