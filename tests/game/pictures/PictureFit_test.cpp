/*
 * Checks how a picture file of any supported kind becomes a car picture. The geometry functions
 * scale it until it covers the car shape and cut off the rest, and the name functions read type,
 * city and terrain from the file name. LoadPictureForCar joins decoding, scaling and cropping.
 * AddCustomPictureFile picks the closest shape, stores the result as a PNG in g_PictureDb and
 * saves to g_sPictureDbPath, so that path has to be set before it is called.
 */
#include "pictures/PictureFit.h"

#include <memory>

#include "PictureTestSupport.h"
#include "shell/GameMgr.h"

namespace {

// Right and bottom lie just outside the area, so the width is r - l: 264 - 120 = 144.
struct Rect {
  int l, t, r, b;
  bool operator==(const Rect&) const = default;
};

}  // namespace

// The larger of the two ratios is the scale, so both sides cover the target. For 640x480 on
// 144x288 they are 0.225 and 0.6; 0.6 gives 384x288, and the 240 spare columns are split evenly,
// so the crop starts at 120.
TEST(PictureGeometryTest, CoverCropAndClosestShape) {
  struct Row {
    int w, h, tw, th;
    bool bScale;
    int nw, nh;
    bool bCrop;
    Rect crop;  // of the scaled size
  };
  // Spare rows are not split evenly: 300x1000 becomes 288x960, and of its 816 spare rows 163,
  // about a fifth, are cut at the top. With 289x144 the scale is 1, yet the function returns true,
  // because the size differs from the target.
  const std::vector<Row> rows = {
      {640, 480, 144, 288, true, 384, 288, true, {120, 0, 264, 288}},
      {300, 1000, 288, 144, true, 288, 960, true, {0, 163, 288, 307}},
      {144, 288, 144, 288, false, 144, 288, false, {0, 0, 144, 288}},
      {72, 144, 144, 288, true, 144, 288, false, {0, 0, 144, 288}},
      {800, 600, 288, 240, true, 320, 240, true, {16, 0, 304, 240}},
      {100, 100, 240, 288, true, 288, 288, true, {24, 0, 264, 288}},
      {289, 144, 288, 144, true, 289, 144, true, {0, 0, 288, 144}},
  };
  for (const Row& row : rows) {
    int nw = -1, nh = -1;
    EXPECT_EQ(GetScaleToCover(row.w, row.h, row.tw, row.th, &nw, &nh), row.bScale) << row.w << "x" << row.h;
    // Without scaling the picture's own size goes on to the crop step.
    if (!row.bScale) nw = row.w, nh = row.h;
    if (row.bScale) {
      EXPECT_EQ(std::make_pair(nw, nh), std::make_pair(row.nw, row.nh)) << row.w << "x" << row.h;
    }
    Rect got{};
    EXPECT_EQ(GetCropRect(nw, nh, row.tw, row.th, &got.l, &got.t, &got.r, &got.b), row.bCrop) << row.w << "x" << row.h;
    if (row.bCrop) {
      EXPECT_EQ(got, row.crop) << row.w << "x" << row.h;
    }
  }
  int a = 0, b = 0, c = 0, d = 0;
  // A size of zero or less is refused by both functions, as no ratio or crop can be made from it.
  EXPECT_FALSE(GetScaleToCover(0, 10, 144, 288, &a, &b));
  EXPECT_FALSE(GetScaleToCover(10, 10, 144, -1, &a, &b));
  EXPECT_FALSE(GetCropRect(10, 0, 144, 288, &a, &b, &c, &d));

  struct Shape {
    int w, h, nIndex;
  };
  // The indexes stand for 144x288, 288x144, 288x240 and 240x288, in that order. A square has the
  // ratio 1.0, which is 0.17 from 240x288 (0.83) and 0.2 from 288x240 (1.2), so it gets 3.
  for (const Shape& s : std::vector<Shape>{{100, 100, 3}, {144, 288, 0}, {100, 400, 0}, {288, 144, 1}, {1000, 100, 1},
                                           {288, 240, 2}, {640, 480, 2}, {240, 288, 3}, {300, 300, 3}})
    EXPECT_EQ(GetClosestCarShape(s.w, s.h), s.nIndex) << s.w << "x" << s.h;
}

TEST(PictureNameTest, FileTypesCitiesAndTerrains) {
  struct Type {
    const char* pszName;
    int nType;
  };
  // These codes are not the types stored in the database, where a PNG is 6. The last extension
  // decides, so "a.png.jpg" is 3. A name without a dot gives 0, and so does .JPEG, although .jpg
  // is known.
  for (const Type& t : std::vector<Type>{{"a.jpg", 3}, {"A.PNG", 4}, {"x.Tga", 5}, {"x.jp2", 8}, {"x.pcx", 6},
                                         {"x.bmp", 1}, {"x.gif", 2}, {"x.JPEG", 0}, {"jpg", 0}, {".gif", 2},
                                         {"x.wbmp", 1}, {"a.png.jpg", 3}, {"", 0}, {nullptr, 0}})
    EXPECT_EQ(GetPictureFileType(t.pszName), t.nType) << (t.pszName ? t.pszName : "(null)");

  struct Codes {
    const char* pszName;
    int nCity, nTerrain;
  };
  // Both functions search for a part of the name that starts with an underscore, whatever its
  // case. With two terrains in a name, as in "_grass_dirt", the result here is 1.
  const std::vector<Codes> codes = {
      {"2031_seattle_snow.jp2", 1, 3},  // terrain is asked for only without a city (the database's rule)
      {"harbour_SANFRAN.png", 2, 0},
      {"x_washin.jpg", 30, 0},
      {"x_myrtlebeach_sand.jpg", 27, 5},
      {"x_sandiego.jpg", 26, 5},  // "_sand" is in "_sandiego"
      {"x_san.jpg", 0, 0},
      {"field_blacktop.png", 0, 6},
      {"x_grass_dirt.png", 0, 1},
      {"", 0, 0},
      {nullptr, 0, 0},
  };
  for (const Codes& c : codes) {
    const char* pszShown = c.pszName ? c.pszName : "(null)";
    EXPECT_EQ(GetPictureCityCode(c.pszName), c.nCity) << pszShown;
    EXPECT_EQ(GetPictureTerrainCode(c.pszName), c.nTerrain) << pszShown;
  }
  // Only the first 255 characters are looked at.
  std::string sLong(300, 'x');
  // In the first name the city starts at character 300 and is missed. In the second it ends at 240
  // + 7 = 247, inside the limit, and is found.
  EXPECT_EQ(GetPictureCityCode((sLong + "_dallas").c_str()), 0);
  EXPECT_EQ(GetPictureCityCode((std::string(240, 'x') + "_dallas").c_str()), 8);
}

namespace {

// Adds a helper that puts a file with a chosen name into the test folder. The name matters, since
// the extension selects the decoder.
class CPictureLoadTest : public CPictureDbTest {
 protected:
  std::string Write(const std::string& sName, const Bytes& bytes) {
    const std::string sPath = m_sDir + "/" + sName;
    WriteBytes(sPath, bytes);
    return sPath;
  }
};

}  // namespace

TEST_F(CPictureLoadTest, LoadPictureForCar_EveryFormat_ScaledCroppedTo24Bits) {
  const fixtures::Picture smooth = fixtures::Smooth(640, 480);
  // Also 4:3, like the 640x480 picture: one is scaled by 0.6 and the other by 1.2, and both end at
  // 384x288. The same expected numbers therefore hold for the whole list.
  const fixtures::Indexed indexed = fixtures::Palette(320, 240, 200);
  struct Format {
    const char* pszName;
    Bytes bytes;
  };
  const std::vector<Format> formats = {
      {"a.png", fixtures::MakePng(smooth, fixtures::PngKind::kRgb)},
      {"a.jpg", fixtures::MakeJpeg(smooth, false)},
      {"a.jp2", fixtures::MakeJp2(smooth, false)},
      {"a.gif", fixtures::MakeGif(indexed)},
      {"a.bmp", fixtures::MakeIndexedBmp(indexed, 8)},
      {"a.pcx", fixtures::MakeIndexedPcx(indexed)},
      {"a.tga", fixtures::MakeTga(smooth, 24, false)},
  };
  for (const Format& f : formats) {
    const std::string sPath = Write(f.pszName, f.bytes);
    EXPECT_TRUE(CheckPictureFile(sPath.c_str())) << f.pszName;
    CxImage image, cropped;
    bool bScaled = false, bCropped = false;
    Rect r{};
    ASSERT_TRUE(LoadPictureForCar(sPath.c_str(), 144, 288, &image, &cropped, &bScaled, &bCropped, &r.l, &r.t, &r.r,
                                  &r.b))
        << f.pszName;
    EXPECT_TRUE(bScaled && bCropped) << f.pszName;
    EXPECT_EQ(image.GetWidth(), 384u) << f.pszName << ": the image keeps the scaled picture";
    EXPECT_EQ(image.GetHeight(), 288u) << f.pszName;
    EXPECT_EQ(r, (Rect{120, 0, 264, 288})) << f.pszName;
    EXPECT_EQ(cropped.GetWidth(), 144u) << f.pszName;
    EXPECT_EQ(cropped.GetHeight(), 288u) << f.pszName;
    EXPECT_EQ(cropped.GetBpp(), 24) << f.pszName << ": palette pictures are raised to 24 bits";
    // The crop is the middle of the scaled picture.
    const RGBQUAD a = cropped.GetPixelColor(10, 100), b = image.GetPixelColor(130, 100);
    EXPECT_EQ(std::make_tuple(a.rgbRed, a.rgbGreen, a.rgbBlue), std::make_tuple(b.rgbRed, b.rgbGreen, b.rgbBlue))
        << f.pszName;
  }
}

TEST_F(CPictureLoadTest, LoadPictureForCar_ExactSizeIsCopied_BadFilesRefused) {
  const fixtures::Picture exact = fixtures::Pattern(288, 240);
  const std::string sExact = Write("exact.png", fixtures::MakePng(exact, fixtures::PngKind::kRgb));
  CxImage image, cropped;
  // Both flags start as true, so the checks below show that the function itself sets them to
  // false.
  bool bScaled = true, bCropped = true;
  Rect r{};
  ASSERT_TRUE(LoadPictureForCar(sExact.c_str(), 288, 240, &image, &cropped, &bScaled, &bCropped, &r.l, &r.t, &r.r, &r.b));
  EXPECT_FALSE(bScaled);
  EXPECT_FALSE(bCropped);
  EXPECT_EQ(r, (Rect{0, 0, 288, 240}));
  // No difference at all is allowed: resampling or a lossy step on an exact fit would show up
  // here.
  EXPECT_EQ(fixtures::MaxDifference(cropped, exact), 0) << "the whole picture, untouched";

  const Bytes png = fixtures::MakePng(fixtures::Smooth(64, 64), fixtures::PngKind::kRgb);
  struct Bad {
    const char* pszWhat;
    std::string sPath;
  };
  // The sides of 31 pixels are refused even though the other side is long. The .JPEG file has
  // sound contents and fails by its name alone, while text.png has a good name and fails by its
  // contents.
  const std::vector<Bad> bad = {
      {"31 pixels wide", Write("narrow.png", fixtures::MakePng(fixtures::Smooth(31, 400), fixtures::PngKind::kRgb))},
      {"31 pixels high", Write("low.png", fixtures::MakePng(fixtures::Smooth(400, 31), fixtures::PngKind::kRgb))},
      {"unknown extension", Write("photo.JPEG", fixtures::MakeJpeg(fixtures::Smooth(64, 64), false))},
      {"cut file", Write("cut.png", fixtures::Truncated(png, png.size() / 2))},
      {"not a picture", Write("text.png", Bytes(500, 'x'))},
      {"empty file", Write("empty.jpg", Bytes())},
      {"missing file", m_sDir + "/none.png"},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(CheckPictureFile(b.sPath.c_str())) << b.pszWhat;
    CxImage i2, c2;
    EXPECT_FALSE(LoadPictureForCar(b.sPath.c_str(), 144, 288, &i2, &c2, &bScaled, &bCropped, &r.l, &r.t, &r.r, &r.b))
        << b.pszWhat;
    EXPECT_FALSE(bScaled || bCropped) << b.pszWhat;
    EXPECT_FALSE(AddCustomPictureFile(b.sPath.c_str())) << b.pszWhat;
  }
  EXPECT_FALSE(LoadPictureForCar(nullptr, 144, 288, &image, &cropped, &bScaled, &bCropped, &r.l, &r.t, &r.r, &r.b));
}

// Custom numbers are handed out from 1 upward, and the picture just added becomes the current one.
// Whatever the source format, the entry is stored as a PNG in the shape closest to the source.
TEST_F(CPictureLoadTest, AddCustomPictureFile_FitsTheClosestShapeAndSaves) {
  MakeDatabase(g_PictureDb, m_sDb, {{2001, 144, 288}});
  snprintf(g_sPictureDbPath, sizeof(g_sPictureDbPath), "%s", m_sDb.c_str());
  struct Add {
    const char* pszName;
    Bytes bytes;
    DWORD w, h;
  };
  const std::vector<Add> adds = {
      {"photo.jpg", fixtures::MakeJpeg(fixtures::Smooth(640, 480), false), 288, 240},
      {"tall.gif", fixtures::MakeGif(fixtures::Palette(100, 400, 16)), 144, 288},
      {"wide.png", fixtures::MakePng(fixtures::Smooth(600, 290), fixtures::PngKind::kRgb), 288, 144},
      {"square.bmp", fixtures::MakeBmp(fixtures::Smooth(50, 50), 24), 240, 288},
  };
  DWORD dwNumber = 1;
  for (const Add& a : adds) {
    ASSERT_TRUE(AddCustomPictureFile(Write(a.pszName, a.bytes).c_str())) << a.pszName;
    const CPictureEntry& e = g_PictureDb.m_Entries[dwNumber];
    EXPECT_TRUE(e.Fits(a.w, a.h)) << a.pszName << " " << e.m_dwWidth << "x" << e.m_dwHeight;
    EXPECT_EQ(e.m_dwType, PICTURE_TYPE_PNG) << a.pszName;
    EXPECT_EQ(g_PictureDb.GetCurrentCustom(), dwNumber);
    ++dwNumber;
  }
  // The file holds them all once the game starts again.
  auto db = std::make_unique<CPictureDatabase>();
  // The four pictures added above and stock picture 2001.
  EXPECT_EQ(db->Load(m_sDb.c_str()), 5);
  // Number 3 is wide.png: 600x290 has a ratio of about 2.07, closest to 288x144.
  ASSERT_TRUE(db->m_Entries[3].LoadData(m_sDb.c_str()));
  CxImage back(db->m_Entries[3].m_pbData, db->m_Entries[3].m_dwSize, IMAGEKIT_FORMAT_PNG);
  EXPECT_EQ(back.GetWidth(), 288u);
  EXPECT_EQ(back.GetHeight(), 144u);

  // A picture made for a car goes in the same way; with all 2000 numbers taken nothing is added.
  CxImage picture;
  ASSERT_TRUE(picture.Create(240, 288, 24));
  EXPECT_TRUE(StoreCustomPicture(&picture));
  EXPECT_TRUE(g_PictureDb.m_Entries[5].Fits(240, 288));
  // Placeholder entries take the remaining custom numbers in memory. Nothing is written for them,
  // so the file size measured next is that of the real pictures.
  for (DWORD n = 6; n <= PICTURE_CUSTOM_LAST; ++n) g_PictureDb.AddEntry(n, 144, 288, 6, 10, 140044, 0, 0, 0);
  const size_t nSize = ReadBytes(m_sDb).size();
  EXPECT_FALSE(StoreCustomPicture(&picture));
  // The same photo.jpg was accepted above, so the refusal now comes from the lack of a free number
  // and not from the file.
  EXPECT_FALSE(AddCustomPictureFile((m_sDir + "/photo.jpg").c_str()));
  EXPECT_EQ(ReadBytes(m_sDb).size(), nSize);
}
