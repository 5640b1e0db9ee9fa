/*
 * Encodes palette pictures as GIFs, decodes them and checks the pixels of the whole screen, not
 * just those of the frame. A screen pixel (x, y) shows frame pixel (x - left, y - top) where the
 * frame covers it and the background colour elsewhere. The damaged files are made from one sound
 * GIF, mostly by patching fields at offsets counted from its image descriptor, and must give an
 * invalid image.
 */
#include <gtest/gtest.h>

#include "../ImageFixtures.h"

using namespace fixtures;

TEST(GifCodecTest, Decode_FirstFrameWithItsColourTable) {
  const Indexed pic = Palette(7, 5, 4);
  // With 11 rows the four passes carry rows 0 and 8, then 4, then 2, 6 and 10, then 1, 3, 5, 7 and
  // 9.
  const Indexed tall = Palette(6, 11, 16);  // interlaced passes all take part
  GifOptions interlaced;
  interlaced.interlaced = true;
  GifOptions local;
  local.localMap = true;
  struct Case {
    const char* name;
    Bytes bytes;
    Picture expected;
  } cases[] = {
      {"global table", MakeGif(pic), pic.ToPicture()},
      {"local table", MakeGif(pic, local), pic.ToPicture()},
      {"interlaced", MakeGif(tall, interlaced), tall.ToPicture()},
  };
  for (const Case& c : cases) {
    CxImage image = Decode(c.bytes, IMAGEKIT_FORMAT_GIF);
    ASSERT_TRUE(image.IsValid()) << c.name;
    EXPECT_EQ(image.GetBpp(), 8) << c.name;
    EXPECT_EQ(MaxDifference(image, c.expected), 0) << c.name;
  }
}

// The 3 x 2 frame at (2, 1) covers columns 2 to 4 and rows 1 to 2 of the 6 x 4 screen; the rest
// must show palette entry 3. Colours are compared after the raise to 24 bits, so the palette
// lookup done by IncreaseBpp is tested as well.
TEST(GifCodecTest, Decode_PlacesAFrameOnItsScreenAndRaisesTo24Bits) {
  const Indexed pic = Palette(3, 2, 4);
  GifOptions o;
  o.screenWidth = 6;
  o.screenHeight = 4;
  o.left = 2;
  o.top = 1;
  o.background = 3;
  CxImage image = Decode(MakeGif(pic, o));
  ASSERT_TRUE(image.IsValid());
  ASSERT_EQ(image.GetWidth(), 6u);
  ASSERT_EQ(image.GetHeight(), 4u);
  ASSERT_TRUE(image.IncreaseBpp(24)) << "an 8-bit GIF is raised to 24 bits";
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      const Rgb expected = pic.palette[inside ? pic.At(x - 2, y - 1) : 3];
      EXPECT_EQ(PixelAt(image, x, y), expected) << x << "," << y;
    }
}

TEST(GifCodecTest, Decode_ClipsFramesThatLeaveTheScreen) {
  const Indexed pic = Palette(3, 2, 4);
  // On the 4 x 3 screen the first place leaves two frame pixels visible, columns 2 and 3 of row 2.
  // The other two put the frame wholly outside, which still gives a valid image filled with the
  // background colour.
  const int places[][2] = {{2, 2}, {10, 0}, {0, 7}};
  for (const auto& at : places) {
    GifOptions o;
    o.screenWidth = 4;
    o.screenHeight = 3;
    o.left = at[0];
    o.top = at[1];
    o.background = 1;
    CxImage image = Decode(MakeGif(pic, o));
    ASSERT_TRUE(image.IsValid()) << at[0] << "," << at[1];
    ASSERT_EQ(image.GetWidth(), 4u);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        const int fx = x - at[0], fy = y - at[1];
        const bool inside = fx >= 0 && fx < 3 && fy >= 0 && fy < 2;
        EXPECT_EQ(PixelAt(image, x, y), pic.palette[inside ? pic.At(fx, fy) : 1]) << x << "," << y;
      }
  }
}

// The table holds just red and green, while 8-bit LZW codes let the pixels name entries 200 and
// 255.
TEST(GifCodecTest, IndicesBeyondTheColourTable_ShowBlack) {
  CxImage image = Decode(MakeGifWithIndices(4, 1, {0, 1, 200, 255}), IMAGEKIT_FORMAT_GIF);
  ASSERT_TRUE(image.IsValid());
  EXPECT_EQ(PixelAt(image, 0, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(PixelAt(image, 1, 0), (Rgb{0, 255, 0}));
  EXPECT_EQ(PixelAt(image, 2, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(PixelAt(image, 3, 0), (Rgb{0, 0, 0}));
}

TEST(GifCodecTest, DamagedFiles_AreRefused) {
  const Bytes good = MakeGif(Palette(20, 20, 16));
  ASSERT_TRUE(Decode(good).IsValid()) << "the undamaged file decodes";
  // 0x2C opens the image descriptor, and the four zeros are the frame's left and top, both 0 in
  // this file.
  const size_t desc = Find(good, {0x2C, 0, 0, 0, 0});
  ASSERT_NE(desc, std::string::npos);
  // Width and height follow the separator byte and the two position words, hence offsets 5 and 7,
  // low byte first. The pixel data still covers 20 x 20.
  auto withFrame = [&](uint32_t w, uint32_t h) {
    Bytes b = good;
    Put16(b, desc + 5, w);
    Put16(b, desc + 7, h);
    return b;
  };
  // The screen size at 6 and 8 grows along with the frame, so the frame fits its screen and the
  // case is about sheer size, not clipping.
  Bytes screen = withFrame(65535, 65535);
  Put16(screen, 6, 65535);
  Put16(screen, 8, 65535);
  Bytes codeSize = good;
  // The descriptor is 10 bytes long and no local table follows it, so the code size is the next
  // byte.
  codeSize[desc + 10] = 12;  // LZW code size beyond 8 bits
  Bytes noImage = Truncated(good, desc);
  noImage.push_back(0x3B);  // the trailer straight after the header
  // The table starts at byte 13, after the 6-byte signature and the 7-byte screen descriptor, so a
  // cut at 20 falls inside it.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"signature only", Truncated(good, 6)},
      {"inside the screen", Truncated(good, 10)},
      {"inside the table", Truncated(good, 20)},
      {"inside the descriptor", Truncated(good, desc + 4)},
      {"half", Truncated(good, good.size() / 2)},
      {"no end of data", Truncated(good, good.size() - 2)},
      {"65535 x 65535", screen},
      {"frame 65535 wide", withFrame(65535, 20)},
      {"zero-size frame", withFrame(0, 0)},
      {"code size", codeSize},
      {"no picture", noImage},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Decode(c.bytes, IMAGEKIT_FORMAT_GIF).IsValid()) << c.name;
    EXPECT_FALSE(Decode(c.bytes).IsValid()) << c.name << " (format from content)";
  }
}
