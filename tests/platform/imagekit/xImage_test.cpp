/*
 * Checks the image class itself: memory layout, pixel and palette access, copies and moves, depth
 * changes, encoding, decoding and loading from disk. Many tests pass a known fixture picture
 * through one operation and expect every pixel back unchanged. Encode hands its caller a buffer,
 * which the tests release with std::free once it has been decoded again. Decoding is tried with a
 * given type and with the unknown type, which leaves the choice to the content.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ImageFixtures.h"
#include "imagekit/imagekit.h"

using namespace fixtures;

namespace {

// RGBQUAD stores blue first; the swap here lets the tests write colours as red, green, blue.
RGBQUAD Quad(uint8_t r, uint8_t g, uint8_t b) { return RGBQUAD{b, g, r, 0}; }

// Leaves rgbReserved out, so two colours match whatever that byte holds.
bool SameColour(RGBQUAD a, RGBQUAD b) {
  return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

}  // namespace

TEST(CxImageTest, Create_24Bit_GivesBlackBottomUpRowsPaddedTo4Bytes) {
  CxImage image;
  ASSERT_TRUE(image.Create(3, 2, 24));
  EXPECT_TRUE(image.IsValid());
  EXPECT_EQ(image.GetWidth(), 3u);
  EXPECT_EQ(image.GetHeight(), 2u);
  EXPECT_EQ(image.GetBpp(), 24);
  EXPECT_EQ(image.GetEffWidth(), 12u) << "3 pixels x 3 bytes rounded up to 4";
  // 24 is two rows of 12 bytes, so the 3 padding bytes of each row must be zero as well.
  for (DWORD i = 0; i < 24; ++i) EXPECT_EQ(image.GetBits()[i], 0) << i;

  // y counts from the bottom, which is the first stored row; bytes are blue, green, red.
  image.SetPixelColor(0, 0, Quad(200, 100, 50));
  image.SetPixelColor(2, 1, Quad(1, 2, 3));
  const BYTE* bottom = image.GetBits(0);
  EXPECT_EQ(bottom[0], 50);
  EXPECT_EQ(bottom[1], 100);
  EXPECT_EQ(bottom[2], 200);
  const BYTE* top = image.GetBits(1);
  EXPECT_EQ(top, image.GetBits() + 12);
  // Pixel 2 starts at byte 2 x 3 = 6, which puts its blue at 6 and its red at 8.
  EXPECT_EQ(top[6], 3);
  EXPECT_EQ(top[8], 1);
  EXPECT_EQ(image.GetBits(2), nullptr);
  EXPECT_TRUE(SameColour(image.GetPixelColor(0, 0), Quad(200, 100, 50)));
}

TEST(CxImageTest, Create_RefusesEmptyOversizedAndUnsupported) {
  struct Case {
    // Besides zero sides and a side one past the limit, 16384 x 16384 must fail although each side
    // is allowed: at 3 bytes per pixel it would need 805306368 bytes, so the total is limited too.
    // The last two cases are depths that Create refuses.
    DWORD w, h, bpp;
  } cases[] = {{0, 5, 24}, {5, 0, 24}, {16385, 1, 24}, {16384, 16384, 24}, {4, 4, 32}, {4, 4, 1}};
  for (const Case& c : cases) {
    CxImage image;
    EXPECT_FALSE(image.Create(c.w, c.h, c.bpp)) << c.w << "x" << c.h << "x" << c.bpp;
    EXPECT_FALSE(image.IsValid());
  }
  CxImage largest;
  EXPECT_TRUE(largest.Create(16384, 16, 24)) << "16384 per side is allowed";
}

TEST(CxImageTest, Create_8Bit_HasGreyPaletteAndNearestColourWrites) {
  CxImage image;
  ASSERT_TRUE(image.Create(2, 2, 8, IMAGEKIT_FORMAT_WBMP));
  EXPECT_EQ(image.GetType(), DWORD(IMAGEKIT_FORMAT_WBMP));
  EXPECT_EQ(image.GetNumColors(), 256u);
  ASSERT_NE(image.GetPalette(), nullptr);
  EXPECT_EQ(image.GetPaletteColor(77).rgbGreen, 77);
  // No grey matches exactly. By squared distance 91 is nearest with 1 + 1 + 1 = 3, against 4 for
  // 90 and 8 for 92. A plain sum of differences would pick 90 instead, with 2 against 3.
  image.SetPixelColor(1, 0, Quad(90, 90, 92));
  EXPECT_EQ(image.GetBits(0)[1], 91);
}

TEST(CxImageTest, PixelAccessOutsideImage_ReadsBlackAndWritesNothing) {
  CxImage image;
  ASSERT_TRUE(image.Create(3, 2, 24));
  // Fills pixels and padding with 0x55, so a stray write shows anywhere in the two rows, and a
  // black result cannot have been read from the stored bytes.
  std::memset(image.GetBits(), 0x55, image.GetEffWidth() * 2);
  // For a 3 x 2 image these lie one step outside each of the four sides, plus one point far away.
  const long points[][2] = {{-1, 0}, {3, 0}, {0, 2}, {0, -1}, {1000000, 1000000}};
  for (const auto& p : points) {
    image.SetPixelColor(p[0], p[1], Quad(255, 255, 255));
    EXPECT_TRUE(SameColour(image.GetPixelColor(p[0], p[1]), Quad(0, 0, 0)));
  }
  for (DWORD i = 0; i < image.GetEffWidth() * 2; ++i) EXPECT_EQ(image.GetBits()[i], 0x55) << i;
  CxImage empty;
  empty.SetPixelColor(0, 0, Quad(1, 1, 1));
  EXPECT_FALSE(empty.IsValid());
}

TEST(CxImageTest, CopiesAreDeepAndMovesEmptyTheSource) {
  CxImage a = FromPicture(Pattern(4, 3));
  CxImage b(a);
  CxImage c;
  c = a;
  // Changing a after both copies were made shows that neither shares its pixels.
  a.SetPixelColor(0, 0, Quad(1, 2, 3));
  EXPECT_EQ(MaxDifference(b, Pattern(4, 3)), 0);
  EXPECT_EQ(MaxDifference(c, Pattern(4, 3)), 0);
  CxImage d(std::move(b));
  EXPECT_FALSE(b.IsValid());
  EXPECT_EQ(MaxDifference(d, Pattern(4, 3)), 0);
  d.Destroy();
  EXPECT_FALSE(d.IsValid());
  EXPECT_EQ(d.GetBits(), nullptr);
}

TEST(CxImageTest, IncreaseBpp_RaisesPaletteImagesTo24AndOnlyTo24) {
  const Indexed pic = Palette(5, 3, 6);
  CxImage image = Decode(MakeIndexedBmp(pic, 8));
  ASSERT_EQ(image.GetBpp(), 8);
  EXPECT_FALSE(image.IncreaseBpp(32)) << "only 24 bits are offered";
  // A refused change must leave the image as it was, so the depth is read again.
  EXPECT_EQ(image.GetBpp(), 8);
  ASSERT_TRUE(image.IncreaseBpp(24));
  EXPECT_EQ(image.GetBpp(), 24);
  // 5 pixels x 3 bytes is 15, rounded up to 16; the rows must be laid out anew, not just
  // relabelled.
  EXPECT_EQ(image.GetEffWidth(), 16u);
  EXPECT_EQ(image.GetPalette(), nullptr);
  EXPECT_EQ(MaxDifference(image, pic.ToPicture()), 0);
  EXPECT_TRUE(image.IncreaseBpp(24)) << "already 24 bits";
  EXPECT_FALSE(image.IncreaseBpp(8));
  EXPECT_FALSE(CxImage().IncreaseBpp(24));
}

TEST(CxImageTest, EncodePng_RoundTripsExactlyAndKeepsPaletteImagesPaletted) {
  const Picture pic = Pattern(7, 5);
  CxImage image = FromPicture(pic);
  // Encode refuses a pointer that is not null, which is why buffer is set back to nullptr after
  // each free before it is used again.
  BYTE* buffer = nullptr;
  long size = 0;
  ASSERT_TRUE(image.Encode(buffer, size, IMAGEKIT_FORMAT_PNG));
  ASSERT_NE(buffer, nullptr);
  CxImage back(buffer, DWORD(size), IMAGEKIT_FORMAT_PNG);
  std::free(buffer);
  EXPECT_EQ(back.GetBpp(), 24);
  EXPECT_EQ(MaxDifference(back, pic), 0);

  const Indexed indexed = Palette(6, 4, 5);
  CxImage paletted = Decode(MakeIndexedBmp(indexed, 8));
  buffer = nullptr;
  ASSERT_TRUE(paletted.Encode(buffer, size, IMAGEKIT_FORMAT_PNG));
  CxImage back8(buffer, DWORD(size), IMAGEKIT_FORMAT_UNKNOWN);
  std::free(buffer);
  EXPECT_EQ(back8.GetType(), DWORD(IMAGEKIT_FORMAT_PNG));
  EXPECT_EQ(back8.GetBpp(), 8);
  // The palette keeps its size on the way through: 5 entries go in and 5 come back, not a table
  // padded to 256.
  EXPECT_EQ(back8.GetNumColors(), 5u);
  EXPECT_EQ(MaxDifference(back8, indexed.ToPicture()), 0);
}

TEST(CxImageTest, EncodeJp2_RoundTripsLosslessly) {
  const Picture pic = Pattern(9, 6);
  CxImage image = FromPicture(pic);
  BYTE* buffer = nullptr;
  long size = 0;
  ASSERT_TRUE(image.Encode(buffer, size, IMAGEKIT_FORMAT_JP2));
  CxImage back(buffer, DWORD(size), IMAGEKIT_FORMAT_UNKNOWN);
  std::free(buffer);
  EXPECT_EQ(back.GetType(), DWORD(IMAGEKIT_FORMAT_JP2));
  EXPECT_EQ(back.GetBpp(), 24);
  EXPECT_EQ(MaxDifference(back, pic), 0);

  CxImage tiny = FromPicture(Pattern(1, 1));
  buffer = nullptr;
  ASSERT_TRUE(tiny.Encode(buffer, size, IMAGEKIT_FORMAT_JP2)) << "a single pixel allows one resolution level";
  std::free(buffer);
}

TEST(CxImageTest, Encode_RefusesFilledBufferEmptyImageAndOtherFormats) {
  CxImage image = FromPicture(Pattern(2, 2));
  // The pointer refers to a local variable, so Encode may neither free nor replace it; pointer and
  // size must come back untouched.
  BYTE existing = 0;
  BYTE* buffer = &existing;
  long size = 99;
  EXPECT_FALSE(image.Encode(buffer, size, IMAGEKIT_FORMAT_PNG));
  EXPECT_EQ(buffer, &existing);
  EXPECT_EQ(size, 99);
  buffer = nullptr;
  EXPECT_FALSE(CxImage(IMAGEKIT_FORMAT_PNG).Encode(buffer, size, IMAGEKIT_FORMAT_PNG));
  EXPECT_FALSE(image.Encode(buffer, size, IMAGEKIT_FORMAT_GIF));
  EXPECT_EQ(buffer, nullptr);
}

TEST(CxImageTest, Decode_FindsEveryFormatFromContent) {
  const Picture pic = Pattern(6, 4);
  const Indexed indexed = Palette(6, 4, 4);
  struct Case {
    const char* name;
    Bytes bytes;
    // The type expected from content. A bare JPEG 2000 codestream (j2k) reports the same type as
    // the boxed jp2 file.
    DWORD type;
  } cases[] = {
      {"bmp", MakeBmp(pic, 24), IMAGEKIT_FORMAT_BMP},
      {"gif", MakeGif(indexed), IMAGEKIT_FORMAT_GIF},
      {"jpg", MakeJpeg(pic, false), IMAGEKIT_FORMAT_JPG},
      {"png", MakePng(pic, PngKind::kRgb), IMAGEKIT_FORMAT_PNG},
      {"tga", MakeTga(pic, 24, false), IMAGEKIT_FORMAT_TGA},
      {"pcx", MakePcx(pic), IMAGEKIT_FORMAT_PCX},
      {"jp2", MakeJp2(pic, false), IMAGEKIT_FORMAT_JP2},
      {"j2k", MakeJp2(pic, true), IMAGEKIT_FORMAT_JP2},
  };
  for (const Case& c : cases) {
    CxImage found = Decode(c.bytes);
    ASSERT_TRUE(found.IsValid()) << c.name;
    EXPECT_EQ(found.GetType(), c.type) << c.name;
    EXPECT_EQ(found.GetWidth(), 6u) << c.name;
    CxImage typed = Decode(c.bytes, c.type);
    EXPECT_TRUE(typed.IsValid()) << c.name << " with its own type";
    // A PNG decoder handed these bytes must refuse them, and so on round the table.
    const DWORD other = c.type == IMAGEKIT_FORMAT_PNG ? IMAGEKIT_FORMAT_JPG : IMAGEKIT_FORMAT_PNG;
    EXPECT_FALSE(Decode(c.bytes, other).IsValid()) << c.name << " as type " << other;
  }
}

TEST(CxImageTest, Decode_RefusesNothingGarbageAndWbmp) {
  EXPECT_FALSE(CxImage(nullptr, 10, IMAGEKIT_FORMAT_PNG).IsValid());
  const Bytes png = MakePng(Pattern(2, 2), PngKind::kRgb);
  EXPECT_FALSE(CxImage(png.data(), 0, IMAGEKIT_FORMAT_UNKNOWN).IsValid());
  const Bytes garbage(300, 0x11);
  EXPECT_FALSE(Decode(garbage).IsValid());
  // Create accepts WBMP as an image's type, as tested above, but naming it does not get these
  // bytes decoded.
  EXPECT_FALSE(Decode(garbage, IMAGEKIT_FORMAT_WBMP).IsValid());
  EXPECT_FALSE(Decode(garbage, 42).IsValid());

  // A failed decode leaves no trace of the previous picture.
  CxImage image = Decode(png);
  ASSERT_TRUE(image.IsValid());
  EXPECT_FALSE(image.Decode(garbage.data(), DWORD(garbage.size()), IMAGEKIT_FORMAT_UNKNOWN));
  EXPECT_FALSE(image.IsValid());
  EXPECT_EQ(image.GetWidth(), 0u);
}

TEST(CxImageTest, Load_ReadsFilesAndAcceptsWindowsSeparators) {
  const std::string dir = testing::TempDir() + "imagekit_load";
  // TempDir() ends in a separator, so the folder name could be appended directly. With -p, mkdir
  // also succeeds when an earlier run left the folders behind.
  std::string command = "mkdir -p '" + dir + "/sub'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string path = dir + "/sub/picture.jpg";  // the extension does not decide the format
  const Bytes png = MakePng(Pattern(5, 3), PngKind::kRgb);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(png.data(), 1, png.size(), f);
  std::fclose(f);
  const std::string empty = dir + "/empty.png";
  // Opening for writing and closing at once leaves a file of zero bytes, which Load must refuse.
  f = std::fopen(empty.c_str(), "wb");
  std::fclose(f);

  CxImage image;
  ASSERT_TRUE(image.Load(path.c_str()));
  EXPECT_EQ(image.GetType(), DWORD(IMAGEKIT_FORMAT_PNG));
  EXPECT_EQ(MaxDifference(image, Pattern(5, 3)), 0);
  // Only the part below dir gets backslashes, so the path mixes both separators and must still
  // reach the same file.
  std::string windowsPath = dir + "\\sub\\picture.jpg";
  EXPECT_TRUE(CxImage(windowsPath.c_str(), IMAGEKIT_FORMAT_UNKNOWN).IsValid());
  EXPECT_FALSE(image.Load(path.c_str(), IMAGEKIT_FORMAT_JPG)) << "the given type is used as is";
  EXPECT_FALSE(image.Load((dir + "/missing.png").c_str()));
  EXPECT_FALSE(image.Load(empty.c_str()));
  EXPECT_FALSE(image.Load(""));
  EXPECT_FALSE(image.Load(nullptr));
}
