/*
 * Builds BMP files in memory, decodes them with the kit and compares the result with the source
 * picture, channel by channel. The sound files cover the depths, row orders and codings of the
 * format; the damaged ones must give an image whose IsValid() is false. Damage is done at fixed
 * offsets, which hold because a 14-byte file header and a 40-byte info header come first: width at
 * 18, height at 22, planes at 26, bits at 28, compression at 30.
 */
#include <gtest/gtest.h>

#include <climits>

#include "../ImageFixtures.h"

using namespace fixtures;

namespace {

// Leaves colorsUsed at 0, so the whole palette counts as used; the test that needs a shorter table
// fills in its own BmpOptions.
BmpOptions Options(bool topDown, bool rle, bool bitfields, bool core = false) {
  BmpOptions o;
  o.topDown = topDown;
  o.rle = rle;
  o.bitfields = bitfields;
  o.coreHeader = core;
  return o;
}

}  // namespace

// A row of 3 pixels takes 9 bytes and is padded to 12, so the two rows make the 24 bytes compared
// below. They start at 54 in the file, after the 14 and 40 header bytes.
TEST(BmpCodecTest, Decode_24Bit_KeepsTheFilesBottomUpPaddedRows) {
  const Picture pic = Pattern(3, 2);
  const Bytes file = MakeBmp(pic, 24);
  CxImage image = Decode(file, IMAGEKIT_FORMAT_BMP);
  ASSERT_TRUE(image.IsValid());
  ASSERT_EQ(image.GetEffWidth(), 12u);
  // The file's rows are DIB rows already: the kit's bits are the same bytes.
  for (size_t i = 0; i < 24; ++i) EXPECT_EQ(image.GetBits()[i], file[54 + i]) << i;
  // The byte loop can't tell which row is the top one; this comparison reads the image top-down
  // and so settles it.
  EXPECT_EQ(MaxDifference(image, pic), 0);
}

// The odd widths leave row ends that are not full: 7 pixels at 4 bits use three and a half bytes,
// 11 pixels at 1 bit use eleven bits. The 16-bit cases get a tolerance of 8 because a 5-bit
// channel loses its three low bits, a change of up to 7.
TEST(BmpCodecTest, Decode_EveryDepthAndCoding) {
  const Picture pic = Pattern(5, 3);
  const Indexed i256 = Palette(5, 3, 200);
  const Indexed i16 = Palette(7, 3, 16);
  const Indexed i2 = Palette(11, 3, 2);
  const Indexed runs = Palette(9, 4, 3);
  struct Case {
    const char* name;
    Bytes bytes;
    int bpp;
    Picture expected;
    int tolerance;
  } cases[] = {
      {"24 top-down", MakeBmp(pic, 24, Options(true, false, false)), 24, pic, 0},
      {"32", MakeBmp(pic, 32), 24, pic, 0},
      {"32 bitfields", MakeBmp(pic, 32, Options(false, false, true)), 24, pic, 0},
      {"16 (5-5-5)", MakeBmp(pic, 16), 24, pic, 8},
      {"16 bitfields (5-6-5)", MakeBmp(pic, 16, Options(false, false, true)), 24, pic, 8},
      {"8", MakeIndexedBmp(i256, 8), 8, i256.ToPicture(), 0},
      {"8 top-down", MakeIndexedBmp(i256, 8, Options(true, false, false)), 8, i256.ToPicture(), 0},
      {"8 core header", MakeIndexedBmp(i256, 8, Options(false, false, false, true)), 8, i256.ToPicture(), 0},
      {"4", MakeIndexedBmp(i16, 4), 8, i16.ToPicture(), 0},
      {"1", MakeIndexedBmp(i2, 1), 8, i2.ToPicture(), 0},
      {"RLE8", MakeIndexedBmp(runs, 8, Options(false, true, false)), 8, runs.ToPicture(), 0},
      {"RLE4", MakeIndexedBmp(runs, 4, Options(false, true, false)), 8, runs.ToPicture(), 0},
  };
  for (const Case& c : cases) {
    CxImage image = Decode(c.bytes, IMAGEKIT_FORMAT_BMP);
    ASSERT_TRUE(image.IsValid()) << c.name;
    // The decoded depth is not the file's: 1 and 4 bits come back as 8, while 16 and 32 bits come
    // back as 24.
    EXPECT_EQ(image.GetBpp(), c.bpp) << c.name;
    const int diff = MaxDifference(image, c.expected);
    // MaxDifference gives -1 when the sizes differ, which the upper bound alone would accept.
    EXPECT_GE(diff, 0) << c.name;
    EXPECT_LE(diff, c.tolerance) << c.name;
  }
}

// A file may declare two colours and still hold 8-bit indices up to 255. Such a picture is
// accepted, its table stays at two entries, and 200 and 255 read as black.
TEST(BmpCodecTest, IndicesBeyondTheUsedColours_ShowBlack) {
  Indexed pic = Palette(4, 1, 2);
  pic.indices = {0, 1, 200, 255};
  BmpOptions o;
  o.colorsUsed = 2;
  CxImage image = Decode(MakeIndexedBmp(pic, 8, o));
  ASSERT_TRUE(image.IsValid());
  EXPECT_EQ(image.GetNumColors(), 2u);
  EXPECT_EQ(PixelAt(image, 1, 0), pic.palette[1]);
  EXPECT_EQ(PixelAt(image, 2, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(PixelAt(image, 3, 0), (Rgb{0, 0, 0}));
}

TEST(BmpCodecTest, DamagedFiles_AreRefused) {
  const Bytes rgb = MakeBmp(Pattern(5, 4), 24);
  const Bytes indexed = MakeIndexedBmp(Palette(5, 4, 16), 8);
  ASSERT_TRUE(Decode(rgb).IsValid() && Decode(indexed).IsValid()) << "the undamaged files decode";
  // Takes the bytes by value, so the sound file stays unchanged for the next case and calls can be
  // nested to patch two fields.
  auto patched = [](Bytes b, size_t offset, uint32_t v, int bytes) {
    if (bytes == 2)
      Put16(b, offset, v);
    else
      Put32(b, offset, v);
    return b;
  };
  // Hand-made RLE8 bodies on a 4 x 2 picture with a 2-colour palette.
  auto rle = [](Bytes body) {
    // A real RLE8 file supplies the headers and the palette. Everything from the pixel data offset
    // (bytes 10 and 11, low byte first) is replaced by the body, and compression is set to 1,
    // RLE8.
    Bytes b = MakeIndexedBmp(Palette(4, 2, 2), 8, Options(false, true, false));
    const size_t offset = size_t(b[10] | b[11] << 8);
    b.resize(offset);
    b.insert(b.end(), body.begin(), body.end());
    Put32(b, 30, 1);
    return b;
  };
  // Traced: 4,1 is a run of four pixels of index 1; 0,0 ends the row; 0,4 announces four literal
  // pixels 1,0,1,0; 0,1 ends the bitmap. Without this check the refusals below could come from the
  // helper's own headers.
  ASSERT_TRUE(Decode(rle({4, 1, 0, 0, 0, 4, 1, 0, 1, 0, 0, 1})).IsValid()) << "a sound body decodes";
  // A height of INT_MIN matters because a negative height means top-down rows, and this one has no
  // positive counterpart in an int. In the RLE bodies, 0,2,0,9 moves up nine rows in a picture of
  // two, and "no end marker" fills both rows yet must still be refused for want of 0,1.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"signature only", Truncated(rgb, 2)},
      {"inside the file header", Truncated(rgb, 12)},
      {"inside the info header", Truncated(rgb, 30)},
      {"inside the palette", Truncated(indexed, 60)},
      {"last pixel byte missing", Truncated(rgb, rgb.size() - 1)},
      {"100000 x 100000", patched(patched(rgb, 18, 100000, 4), 22, 100000, 4)},
      {"zero width", patched(rgb, 18, 0, 4)},
      {"zero height", patched(rgb, 22, 0, 4)},
      {"negative width", patched(rgb, 18, uint32_t(-5), 4)},
      {"height INT_MIN", patched(rgb, 22, uint32_t(INT_MIN), 4)},
      {"7 bits per pixel", patched(rgb, 28, 7, 2)},
      {"two planes", patched(rgb, 26, 2, 2)},
      {"JPEG inside", patched(rgb, 30, 4, 4)},
      {"RLE8 at 24 bits", patched(rgb, 30, 1, 4)},
      {"header size 20", patched(rgb, 14, 20, 4)},
      {"data beyond the file", patched(rgb, 10, 100000, 4)},
      {"run past the row", rle({5, 1, 0, 1})},
      {"literal past the row", rle({0, 5, 1, 1, 1, 1, 1, 0, 0, 1})},
      {"rows past the top", rle({4, 1, 0, 0, 4, 1, 0, 0, 4, 1, 0, 1})},
      {"delta past the top", rle({0, 2, 0, 9, 0, 1})},
      {"no end marker", rle({4, 1, 0, 0, 4, 1})},
      {"literal cut short", rle({0, 4, 1, 1})},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Decode(c.bytes, IMAGEKIT_FORMAT_BMP).IsValid()) << c.name;
    EXPECT_FALSE(Decode(c.bytes).IsValid()) << c.name << " (format from content)";
  }
}
