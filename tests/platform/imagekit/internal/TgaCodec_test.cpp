/*
 * Builds TGA files in memory from small pictures, decodes them through CxImage and compares the
 * result with the source pixel by pixel. The first test goes over depths, packing and scan order,
 * the second over palette indices with no map entry, and the third damages files that decode and
 * expects a refusal. Damaged files are decoded twice, with the TGA type given and with the type
 * found from content, since both ways have to refuse them.
 */
#include <gtest/gtest.h>

#include "../ImageFixtures.h"

using namespace fixtures;

namespace {

TgaOptions Options(bool rle, bool topDown = false, bool rightToLeft = false) {
  TgaOptions o;
  o.rle = rle;
  o.topDown = topDown;
  o.rightToLeft = rightToLeft;
  return o;
}

// Two colour bands, so run packets span whole rows and cross from one row to the next.
Picture Bands(int w, int h) {
  // With h = 4, rows 0 and 1 are red and rows 2 and 3 blue, so at width 5 each colour is one
  // stretch of 10 pixels. With h = 1, h / 2 is 0 and the whole picture is blue.
  Picture p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.pixels.push_back(y < h / 2 ? Rgb{250, 10, 10} : Rgb{5, 6, 200});
  return p;
}

}  // namespace

TEST(TgaCodecTest, Decode_EveryTypeDepthAndOrigin) {
  const Picture pic = Pattern(5, 3);
  const Picture bands = Bands(5, 4);
  const Picture grey = GreyRamp(5, 3);
  const Indexed mapped = Palette(5, 3, 9);
  struct Case {
    const char* name;
    Bytes bytes;
    // Depth of the decoded image, not of the file: 15, 16 and 32 bit files come out as 24.
    int bpp;
    Picture expected;
    // Largest allowed difference. Files of 15 and 16 bits keep five bits per channel, so the three
    // lowest bits are lost, at most 7.
    int tolerance;
  } cases[] = {
      {"24 bottom-up", MakeTga(pic, 24, false), 24, pic, 0},
      {"24 top-down", MakeTga(pic, 24, false, Options(false, true)), 24, pic, 0},
      {"24 right-to-left", MakeTga(pic, 24, false, Options(false, false, true)), 24, pic, 0},
      {"24 run-length", MakeTga(bands, 24, false, Options(true)), 24, bands, 0},
      {"24 run-length mixed", MakeTga(pic, 24, false, Options(true, true)), 24, pic, 0},
      {"32", MakeTga(pic, 32, false), 24, pic, 0},
      {"32 run-length", MakeTga(bands, 32, false, Options(true)), 24, bands, 0},
      {"16", MakeTga(pic, 16, false), 24, pic, 7},
      {"15", MakeTga(pic, 15, false), 24, pic, 7},
      // Grey and colour-mapped pictures are 8 bits: the engine's loader refuses them.
      {"grey", MakeTga(grey, 8, true), 8, grey, 0},
      {"grey run-length", MakeTga(grey, 8, true, Options(true)), 8, grey, 0},
      {"mapped", MakeMappedTga(mapped), 8, mapped.ToPicture(), 0},
      {"mapped run-length", MakeMappedTga(mapped, Options(true, true)), 8, mapped.ToPicture(), 0},
  };
  for (const Case& c : cases) {
    CxImage image = Decode(c.bytes, IMAGEKIT_FORMAT_TGA);
    ASSERT_TRUE(image.IsValid()) << c.name;
    EXPECT_EQ(image.GetBpp(), c.bpp) << c.name;
    const int diff = MaxDifference(image, c.expected);
    // A negative result would slip under the tolerance below, so it is ruled out first.
    EXPECT_GE(diff, 0) << c.name;
    EXPECT_LE(diff, c.tolerance) << c.name;
  }
}

TEST(TgaCodecTest, IndicesBeyondTheColourMap_ShowBlack) {
  Indexed pic = Palette(3, 1, 4);
  pic.indices = {3, 200, 255};
  CxImage image = Decode(MakeMappedTga(pic));
  ASSERT_TRUE(image.IsValid());
  EXPECT_EQ(PixelAt(image, 0, 0), pic.palette[3]);
  EXPECT_EQ(PixelAt(image, 1, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(PixelAt(image, 2, 0), (Rgb{0, 0, 0}));
}

TEST(TgaCodecTest, DamagedFiles_AreRefused) {
  const Bytes rgb = MakeTga(Pattern(6, 4), 24, false);
  const Bytes rle = MakeTga(Bands(6, 4), 24, false, Options(true));
  const Bytes mapped = MakeMappedTga(Palette(6, 4, 9));
  ASSERT_TRUE(Decode(rgb).IsValid() && Decode(rle).IsValid() && Decode(mapped).IsValid())
      << "the undamaged files decode";
  // Takes the bytes by value, so each case damages its own copy and calls can be nested.
  auto patched = [](Bytes b, size_t offset, uint32_t v, bool word) {
    if (word)
      Put16(b, offset, v);
    else
      b[offset] = uint8_t(v);
    return b;
  };
  // A 2 x 1 run-length picture whose one packet repeats a pixel six times.
  Bytes overrun = MakeTga(Bands(2, 1), 24, false, Options(true));
  // Keeps the 18-byte header, which still says 2 x 1, so that packets can be added by hand. The
  // high bit of a packet's first byte marks a run and the low seven bits hold the count less one:
  // 0x81 is 2 pixels, 0x85 is 6.
  overrun.resize(18);
  Bytes sound = overrun;
  sound.insert(sound.end(), {0x81, 1, 2, 3});
  ASSERT_TRUE(Decode(sound).IsValid()) << "a packet of exactly two pixels fits";
  overrun.insert(overrun.end(), {0x85, 1, 2, 3});
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"inside the header", Truncated(rgb, 17)},
      {"header only", Truncated(rgb, 18)},
      {"inside the pixels", Truncated(rgb, 23)},
      {"last pixel byte missing", Truncated(rgb, rgb.size() - 1)},
      {"last packet cut", Truncated(rle, rle.size() - 1)},
      {"colour map cut", Truncated(mapped, 30)},
      {"zero width", patched(rgb, 12, 0, true)},
      {"zero height", patched(rgb, 14, 0, true)},
      {"65535 x 65535", patched(patched(rgb, 12, 65535, true), 14, 65535, true)},
      {"image type 4", patched(rgb, 2, 4, false)},
      {"12 bits per pixel", patched(rgb, 16, 12, false)},
      {"mapped without a map", patched(mapped, 1, 0, false)},
      {"map of 12-bit entries", patched(mapped, 7, 12, false)},
      {"run past the picture", overrun},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Decode(c.bytes, IMAGEKIT_FORMAT_TGA).IsValid()) << c.name;
    EXPECT_FALSE(Decode(c.bytes).IsValid()) << c.name << " (format from content)";
  }
}
