/*
 * Runs crop, turn, flip, mirror and resample on small pictures and compares the outcome with an
 * answer worked out separately. For moves, Expected builds that answer from a function that names
 * the source pixel for each target pixel. For resampling, flat colours, a ramp and a checkerboard
 * give bounds that hold without knowing the filter's weights. Calls with a target image must leave
 * the source as it was, and refused calls are covered too.
 */
#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "imagekit/imagekit.h"

using namespace fixtures;

namespace {

// The picture that an image should hold after a transform, pixel by pixel (top-down).
template <typename F>
Picture Expected(int w, int h, F sourceOf) {
  Picture p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.pixels.push_back(sourceOf(x, y));
  return p;
}

Picture Uniform(int w, int h, Rgb c) { return Picture{w, h, std::vector<Rgb>(size_t(w) * h, c)}; }

}  // namespace

TEST(CxImageCropTest, Crop_ClampsSwapsAndUsesTopDownExclusiveEdges) {
  const Picture pic = Pattern(5, 4);
  struct Case {
    long l, t, r, b;
    bool ok;
    // Top-left source corner and size of the area that should remain. For {-5, -5, 2, 10} on the 5
    // x 4 picture the edges clamp to 0, 0, 2, 4, which leaves 2 x 4 pixels at 0, 0.
    int x0, y0, w, h;
  } cases[] = {
      {1, 1, 4, 3, true, 1, 1, 3, 2},     // inside
      {4, 3, 1, 1, true, 1, 1, 3, 2},     // reversed edges
      {-5, -5, 2, 10, true, 0, 0, 2, 4},  // clamped
      {0, 0, 5, 4, true, 0, 0, 5, 4},     // the whole picture
      {0, 3, 5, 4, true, 0, 3, 5, 1},     // the bottom row: top counts from the top
      {5, 0, 9, 4, false, 0, 0, 0, 0},    // nothing left after clamping
      {2, 0, 2, 4, false, 0, 0, 0, 0},    // zero width
      {0, 1, 5, 1, false, 0, 0, 0, 0},    // zero height
  };
  for (const Case& c : cases) {
    CxImage source = FromPicture(pic);
    CxImage target;
    EXPECT_EQ(source.Crop(c.l, c.t, c.r, c.b, &target), c.ok) << c.l << "," << c.t << "," << c.r << "," << c.b;
    EXPECT_EQ(MaxDifference(source, pic), 0) << "a crop into a target leaves the source alone";
    if (!c.ok) continue;
    EXPECT_EQ(MaxDifference(target, Expected(c.w, c.h, [&](int x, int y) { return pic.At(c.x0 + x, c.y0 + y); })), 0)
        << c.l << "," << c.t << "," << c.r << "," << c.b;
  }
}

TEST(CxImageCropTest, Crop_WithoutTargetReplacesTheImage) {
  const Picture pic = Pattern(6, 5);
  CxImage image = FromPicture(pic);
  ASSERT_TRUE(image.Crop(2, 1, 5, 4));
  EXPECT_EQ(MaxDifference(image, Expected(3, 3, [&](int x, int y) { return pic.At(2 + x, 1 + y); })), 0);
  // 3 pixels x 3 bytes is 9, padded to 12. The row length has to follow the new width; the old one
  // of 6 pixels gave 20.
  EXPECT_EQ(image.GetEffWidth(), 12u);
  EXPECT_FALSE(CxImage().Crop(0, 0, 1, 1));
}

TEST(CxImageTurnTest, QuarterTurnsFlipAndMirror_MoveEveryPixel) {
  const Picture pic = Pattern(3, 2);  // asymmetric, so any wrong mapping shows
  // Quarter turns swap the sides, so their results are h x w, here 2 x 3. In RotateLeft target 0,0
  // comes from source 2,0, and target 0,2 from source 0,0.
  const int w = pic.width, h = pic.height;
  struct Case {
    const char* name;
    // A plain function pointer can hold the lambdas below because they capture nothing.
    bool (*apply)(CxImage&);
    Picture expected;
  } cases[] = {
      {"RotateLeft", [](CxImage& i) { return i.RotateLeft(); },
       Expected(h, w, [&](int x, int y) { return pic.At(w - 1 - y, x); })},  // top-right corner to top-left
      {"RotateRight", [](CxImage& i) { return i.RotateRight(); },
       Expected(h, w, [&](int x, int y) { return pic.At(y, h - 1 - x); })},  // top-left corner to top-right
      {"Rotate180", [](CxImage& i) { return i.Rotate180(); },
       Expected(w, h, [&](int x, int y) { return pic.At(w - 1 - x, h - 1 - y); })},
      {"Flip", [](CxImage& i) { return i.Flip(); }, Expected(w, h, [&](int x, int y) { return pic.At(x, h - 1 - y); })},
      {"Mirror", [](CxImage& i) { return i.Mirror(); },
       Expected(w, h, [&](int x, int y) { return pic.At(w - 1 - x, y); })},
  };
  for (const Case& c : cases) {
    CxImage image = FromPicture(pic);
    ASSERT_TRUE(c.apply(image)) << c.name;
    EXPECT_EQ(MaxDifference(image, c.expected), 0) << c.name;
    EXPECT_EQ(image.GetEffWidth(), (image.GetWidth() * 3 + 3) & ~3u) << c.name;
    CxImage empty;
    EXPECT_FALSE(c.apply(empty)) << c.name;
  }
}

TEST(CxImageTurnTest, TurnsKeepPaletteImagesAndOddMiddles) {
  // Both sides are odd, so a half turn leaves the centre pixel in place and reverses the middle
  // row within itself.
  const Indexed pic = Palette(5, 3, 7);
  CxImage image = Decode(MakeIndexedBmp(pic, 8));
  ASSERT_TRUE(image.RotateLeft());
  ASSERT_TRUE(image.RotateRight());
  EXPECT_EQ(image.GetBpp(), 8);
  EXPECT_EQ(MaxDifference(image, pic.ToPicture()), 0) << "left then right is no turn";
  CxImage target;
  ASSERT_TRUE(image.Rotate180(&target));
  EXPECT_EQ(MaxDifference(image, pic.ToPicture()), 0) << "the source stays when a target is given";
  // A half turn sends x, y to w - 1 - x, h - 1 - y; Flip puts y back and Mirror puts x back.
  ASSERT_TRUE(target.Flip());
  ASSERT_TRUE(target.Mirror());
  EXPECT_EQ(MaxDifference(target, pic.ToPicture()), 0) << "flip and mirror undo a half turn";
}

TEST(CxImageResampleTest, Resample_GivesTheSizeAndKeepsFlatColourExact) {
  const Rgb c{255, 1, 129};  // 255 shows weights that sum short of one
  // Covers growing both sides, shrinking both, a single pixel, growing one while shrinking the
  // other, and no change.
  const int sizes[][2] = {{10, 7}, {3, 2}, {1, 1}, {25, 4}, {5, 5}};
  for (const auto& s : sizes) {
    CxImage image = FromPicture(Uniform(5, 5, c));
    ASSERT_TRUE(image.Resample(s[0], s[1], 2)) << s[0] << "x" << s[1];
    EXPECT_EQ(MaxDifference(image, Uniform(s[0], s[1], c)), 0) << s[0] << "x" << s[1];
  }
}

TEST(CxImageResampleTest, Resample_InterpolatesAndAveragesEverySourcePixel) {
  // Upscaling a two-pixel ramp: corners stay, the inside rises steadily.
  Picture ramp{2, 1, {Rgb{0, 0, 0}, Rgb{200, 200, 200}}};
  CxImage up = FromPicture(ramp);
  ASSERT_TRUE(up.Resample(8, 1, 2));
  int previous = -1;
  for (int x = 0; x < 8; ++x) {
    const int v = PixelAt(up, x, 0).r;
    EXPECT_GE(v, previous) << x;
    previous = v;
  }
  EXPECT_EQ(PixelAt(up, 0, 0).r, 0);
  EXPECT_EQ(PixelAt(up, 7, 0).r, 200);
  // Picking the nearest source pixel would give 0 at x = 3 and 200 at x = 4, so these checks show
  // that values are blended.
  EXPECT_GT(PixelAt(up, 3, 0).r, 0);
  EXPECT_LT(PixelAt(up, 4, 0).r, 200);

  // Shrinking a fine checkerboard: every output is close to the mean, none skips to a square.
  Picture checker{16, 16, {}};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) checker.pixels.push_back((x + y) % 2 ? Rgb{255, 255, 255} : Rgb{0, 0, 0});
  CxImage down = FromPicture(checker);
  // Each output pixel stands for a 4 x 4 block of 8 white and 8 black pixels, mean 127.5. Taking
  // one source pixel would give 0 or 255, far outside 128 plus or minus 24.
  ASSERT_TRUE(down.Resample(4, 4, 2));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(PixelAt(down, x, y).g, 128, 24) << x << "," << y;
}

TEST(CxImageResampleTest, Resample_RefusesBadSizesAndModesAndRaisesPaletteImages) {
  const Picture pic = Pattern(4, 4);
  CxImage image = FromPicture(pic);
  EXPECT_FALSE(image.Resample(0, 4));
  EXPECT_FALSE(image.Resample(4, -1));
  EXPECT_FALSE(image.Resample(20000, 4));
  EXPECT_FALSE(image.Resample(8, 8, 1));
  EXPECT_EQ(MaxDifference(image, pic), 0) << "a refused resample changes nothing";
  CxImage target;
  ASSERT_TRUE(image.Resample(4, 4, 2, &target));
  EXPECT_EQ(MaxDifference(target, pic), 0) << "the same size is a copy";
  EXPECT_EQ(MaxDifference(image, pic), 0);

  const Indexed indexed = Palette(4, 4, 3);
  CxImage paletted = Decode(MakeIndexedBmp(indexed, 8));
  // Even with the size unchanged, a palette image is raised to 24 bits and not just copied.
  ASSERT_TRUE(paletted.Resample(4, 4, 2));
  EXPECT_EQ(paletted.GetBpp(), 24);
  EXPECT_EQ(MaxDifference(paletted, indexed.ToPicture()), 0);
}
