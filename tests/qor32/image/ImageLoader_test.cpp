/*
 * Feeds small pictures, encoded in memory, to CImageLoader and compares the surfaces it fills with
 * the pixels that went in. Each test runs once per display format listed at the end, so the same
 * bytes must come out right at 16 bits (565 and 555) and at 32 bits. Load makes a surface, keeps
 * it in m_Surfaces and passes the bytes on, and the tests then check result, pixels and colour
 * key. TearDown has to drop the surfaces and the global decoder entry before the engine goes down,
 * because both outlive the test body.
 */
#include "image/ImageLoader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "directx/ddraw_ext.h"
#include "image/ImageDecoder.h"
#include "image/ImageSetMgr.h"
#include "imagekit/imagekit.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DirectDrawMgr.h"
#include "qor32/image/ImageTestSupport.h"
#include "rez/RezItem.h"
#include "win32/win32_ext.h"

namespace {

using namespace imagetest;
using fixtures::Bytes;

// One display mode to run the tests in. b555 picks 5 bits of green instead of 6 and matters at 16
// bits; pszName becomes part of the test's name, so it has to be unique and made of letters and
// digits.
struct DisplayFormat {
  DWORD dwDepth;
  BOOL b555;
  const char* pszName;
};

// A PID record of the surface form: header, run-length coded 8-bit rows, optional palette.
Bytes MakePid(const fixtures::Indexed& picture, DWORD dwFlags, int nWidthField = 0) {
  // The header takes 32 bytes and its first four stay zero; the pixel codes follow directly after
  // it.
  Bytes b(32, 0);
  fixtures::Put32(b, 4, dwFlags);
  // A width given by the caller changes the header alone, not the rows, which is how the refusal
  // test gets a record claiming 30 columns.
  fixtures::Put32(b, 8, DWORD(nWidthField ? nWidthField : picture.width));
  fixtures::Put32(b, 12, DWORD(picture.height));
  fixtures::Put32(b, 16, 7);
  fixtures::Put32(b, 20, DWORD(-3));
  for (uint8_t v : picture.indices) {
    // Values of 0xC0 and above need a run byte of their own.
    if (v >= 0xC0) b.push_back(0xC1);
    // A value below 0xC0 stands for itself. 0xC5 is written as C1 C5, a run of one, since on its
    // own it would be read as a run count.
    b.push_back(v);
  }
  // With flag 0x80 the palette takes 256 * 3 = 768 bytes at the end; entries the picture does not
  // define are black.
  if (dwFlags & 0x80)
    for (int i = 0; i < 256; ++i) {
      const fixtures::Rgb c = i < int(picture.palette.size()) ? picture.palette[size_t(i)] : fixtures::Rgb{0, 0, 0};
      b.insert(b.end(), {c.r, c.g, c.b});
    }
  return b;
}

// Makes a w x h 24-bit picture of the colour in its last three bytes; byte 0 and 1 are the size.
class CTestDecoder : public CImageDecoder {
public:
  CTestDecoder() : CImageDecoder(RezTypeKey("KIM"), ".KIM") {}
  bool Decode(CxImage* pImage, const BYTE* pData, DWORD dwSize) override {
    // The size is checked first, because the colour needs bytes 2 to 4. A failed Create also ends
    // the decoding.
    if (dwSize < 5 || !pImage->Create(pData[0], pData[1], m_dwBpp)) return false;
    // RGBQUAD lists blue, green, red, while the bytes hold red, green, blue, hence the order 4, 3,
    // 2.
    for (int y = 0; y < pData[1]; ++y)
      for (int x = 0; x < pData[0]; ++x) pImage->SetPixelColor(x, y, RGBQUAD{pData[4], pData[3], pData[2], 0});
    return true;
  }
  // Public, so that a test can make the decoder deliver another depth.
  DWORD m_dwBpp = 24;
};

class ImageLoaderTest : public EngineTest, public ::testing::WithParamInterface<DisplayFormat> {
protected:
  void SetUp() override {
    StartEngine(GetParam().dwDepth, GetParam().b555);
    // Rows longer than the pixels show any loader that assumes packed surfaces.
    TrDdrawSetPitchPadding(12);
  }
  void TearDown() override {
    // The surfaces were made through the engine's DirectDraw manager, so they have to go while it
    // is still running.
    m_Surfaces.clear();
    // The entry may still refer to a decoder on the stack of the test that just ended. Clearing it
    // also lets the next run start with none registered.
    std::memset(&g_ImageDecoder, 0, sizeof(g_ImageDecoder));
    EngineTest::TearDown();
  }
  CDirectDrawMgr* Mgr() { return m_Engine.m_pDirectDrawMgr; }
  // Returns null when the load fails, but the surface stays at the back of m_Surfaces, where a
  // test can still look at it. Returned pointers hold while the vector grows, since it moves the
  // owners and not the surfaces.
  CDirImageSurf* Load(const Bytes& b, int nType, DWORD dwKey = DIRSURF_NO_KEY, bool* pbOk = nullptr) {
    m_Surfaces.push_back(std::make_unique<CDirImageSurf>());
    CDirImageSurf* p = m_Surfaces.back().get();
    const bool bOk = CImageLoader::LoadFromImage(p, Mgr(), b.data(), nType, DWORD(b.size()), 0, dwKey);
    if (pbOk) *pbOk = bOk;
    return bOk ? p : nullptr;
  }
  DWORD Depth() const { return GetParam().dwDepth; }

  std::vector<std::unique_ptr<CDirImageSurf>> m_Surfaces;
};

TEST_P(ImageLoaderTest, LoadFromImage_EachFormat_GivesThePicturesPixels) {
  const fixtures::Indexed indexed3 = fixtures::Palette(3, 2, 7);
  const fixtures::Indexed indexed32 = fixtures::Palette(32, 3, 200);
  const struct {
    const char* pszName;
    Bytes bytes;
    int nType;
    Picture expected;
    // How far a pixel may be off: 16 for the lossy JPEG, 0 for the others, which must match
    // exactly.
    int nTolerance;
  } cases[] = {
      {"BMP 24-bit, rows of 9 bytes padded to 12", fixtures::MakeBmp(fixtures::Pattern(3, 2), 24), IMAGE_TYPE_BMP,
       fixtures::Pattern(3, 2), 0},
      {"BMP 8-bit", fixtures::MakeIndexedBmp(indexed3, 8), IMAGE_TYPE_BMP, indexed3.ToPicture(), 0},
      {"PCX 8-bit, 3 wide (rows coded with 4 bytes)", fixtures::MakeIndexedPcx(indexed3), IMAGE_TYPE_PCX,
       indexed3.ToPicture(), 0},
      {"PCX 24-bit", fixtures::MakePcx(fixtures::Pattern(3, 2)), IMAGE_TYPE_PCX, fixtures::Pattern(3, 2), 0},
      {"PNG RGB", fixtures::MakePng(fixtures::Pattern(4, 3), fixtures::PngKind::kRgb), IMAGE_TYPE_PNG,
       fixtures::Pattern(4, 3), 0},
      {"PNG grey, raised to 24 bits", fixtures::MakePng(fixtures::GreyRamp(4, 3), fixtures::PngKind::kGrey),
       IMAGE_TYPE_PNG, fixtures::GreyRamp(4, 3), 0},
      {"PNG palette", fixtures::MakePalettePng(indexed3, 8), IMAGE_TYPE_PNG, indexed3.ToPicture(), 0},
      {"PNG with alpha, alpha dropped", fixtures::MakePng(fixtures::Pattern(4, 3), fixtures::PngKind::kRgba),
       IMAGE_TYPE_PNG, fixtures::Pattern(4, 3), 0},
      {"TGA 24-bit", fixtures::MakeTga(fixtures::Pattern(3, 2), 24, false), IMAGE_TYPE_TGA, fixtures::Pattern(3, 2),
       0},
      {"JP2 lossless", fixtures::MakeJp2(fixtures::Pattern(4, 4), false), IMAGE_TYPE_JP2, fixtures::Pattern(4, 4), 0},
      {"JPG", fixtures::MakeJpeg(fixtures::Smooth(16, 16), false), IMAGE_TYPE_JPG, fixtures::Smooth(16, 16), 16},
      {"PID 32 wide with its palette", MakePid(indexed32, 0x80), IMAGE_TYPE_PID, indexed32.ToPicture(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    CDirImageSurf* pSurf = Load(c.bytes, c.nType);
    ASSERT_NE(pSurf, nullptr);
    // The sources hold 8, 24 or 32 bits per pixel, yet the surface must take the depth of the
    // display.
    EXPECT_EQ(pSurf->GetDepth(), Depth()) << "surfaces are in the display's format";
    EXPECT_EQ(ComparePixels(pSurf, c.expected, c.nTolerance), "");
    // Load passes DIRSURF_NO_KEY by default, and the PID here is made without its own key flag.
    EXPECT_FALSE(pSurf->HasColorKey());
  }
}

TEST_P(ImageLoaderTest, LoadFromImage_RefusedPictures_FailWithoutASurface) {
  const fixtures::Indexed indexed = fixtures::Palette(32, 2, 4);
  Bytes hugeBmp = fixtures::MakeBmp(fixtures::Pattern(3, 2), 24);
  // Offset 18 is the width in the BMP header: 14 bytes of file header plus 4. At 24 bits per pixel
  // the row size for this width no longer fits in 32 bits.
  fixtures::Put32(hugeBmp, 18, 0x7FFFFFFF);
  // The value written below is -2 when read as a signed 16-bit number.
  Bytes reversedPcx = fixtures::MakePcx(fixtures::Pattern(3, 2));
  fixtures::Put16(reversedPcx, 8, 0xFFFE);  // xmax below xmin
  Bytes bmp16 = fixtures::MakeBmp(fixtures::Pattern(3, 2), 16);
  const Bytes png = fixtures::MakePng(fixtures::Pattern(4, 3), fixtures::PngKind::kRgb);
  // Among the cases, the 700-byte PID falls short of 32 + 768 = 800 bytes, and type 10 lies one
  // past the decoder type, 9. The entries sharing the PNG bytes hold a good picture, so what
  // refuses them is the type they are passed with.
  const struct {
    const char* pszName;
    Bytes bytes;
    int nType;
  } cases[] = {
      {"grey JPG (8 bits per pixel)", fixtures::MakeJpeg(fixtures::GreyRamp(8, 8), true), IMAGE_TYPE_JPG},
      {"grey TGA", fixtures::MakeTga(fixtures::GreyRamp(4, 2), 8, true), IMAGE_TYPE_TGA},
      {"grey JP2", fixtures::MakeJp2(fixtures::GreyRamp(4, 4), false, true), IMAGE_TYPE_JP2},
      {"PID 30 wide", MakePid(indexed, 0x80, 30), IMAGE_TYPE_PID},
      {"PID without palette on a true-colour display", MakePid(indexed, 0), IMAGE_TYPE_PID},
      {"PID shorter than header and palette", Bytes(700, 0), IMAGE_TYPE_PID},
      {"RID", png, IMAGE_TYPE_RID},
      {"type 0", png, 0},
      {"type 10", png, 10},
      {"PNG bytes as BMP", png, IMAGE_TYPE_BMP},
      {"16-bit BMP", bmp16, IMAGE_TYPE_BMP},
      {"BMP claiming 2^31 columns", hugeBmp, IMAGE_TYPE_BMP},
      {"PCX with reversed window", reversedPcx, IMAGE_TYPE_PCX},
      {"decoder type without a decoder", png, IMAGE_TYPE_DECODER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    // Starts as true, so the check passes only when Load has written a false.
    bool bOk = true;
    Load(c.bytes, c.nType, DIRSURF_NO_KEY, &bOk);
    EXPECT_FALSE(bOk);
    EXPECT_FALSE(m_Surfaces.back()->IsValid()) << "no half-made surface";
  }
  // Calls the loader directly, because Load would pass the real length; here the bytes are good
  // and just the size is 0.
  m_Surfaces.push_back(std::make_unique<CDirImageSurf>());
  EXPECT_FALSE(CImageLoader::LoadFromImage(m_Surfaces.back().get(), Mgr(), png.data(), IMAGE_TYPE_PNG, 0, 0,
                                           DIRSURF_NO_KEY))
      << "size 0";
}

// Cut pictures fail cleanly; the sanitizers see any read past the bytes.
TEST_P(ImageLoaderTest, LoadFromImage_TruncatedPictures_Fail) {
  const fixtures::Indexed indexed = fixtures::Palette(32, 4, 9);
  const struct {
    const char* pszName;
    Bytes bytes;
    int nType;
  } cases[] = {
      {"BMP 24", fixtures::MakeBmp(fixtures::Pattern(7, 5), 24), IMAGE_TYPE_BMP},
      {"BMP 8", fixtures::MakeIndexedBmp(fixtures::Palette(7, 5, 9), 8), IMAGE_TYPE_BMP},
      {"PCX 8", fixtures::MakeIndexedPcx(fixtures::Palette(7, 5, 9)), IMAGE_TYPE_PCX},
      {"PCX 24", fixtures::MakePcx(fixtures::Pattern(7, 5)), IMAGE_TYPE_PCX},
      {"PNG", fixtures::MakePng(fixtures::Pattern(7, 5), fixtures::PngKind::kRgb), IMAGE_TYPE_PNG},
      {"TGA", fixtures::MakeTga(fixtures::Pattern(7, 5), 24, false), IMAGE_TYPE_TGA},
      {"JP2", fixtures::MakeJp2(fixtures::Pattern(7, 5), false), IMAGE_TYPE_JP2},
      {"PID", MakePid(indexed, 0x80), IMAGE_TYPE_PID},
  };
  for (const auto& c : cases) {
    // One byte is less than any header. Twenty end inside the BMP, PCX and PID headers but two
    // bytes past the 18 of a TGA, and half the length keeps the header while data is missing
    // behind it.
    for (size_t nCut : {size_t(1), size_t(20), c.bytes.size() / 2}) {
      SCOPED_TRACE(std::string(c.pszName) + " cut to " + std::to_string(nCut));
      bool bOk = true;
      Load(fixtures::Truncated(c.bytes, nCut), c.nType, DIRSURF_NO_KEY, &bOk);
      EXPECT_FALSE(bOk);
    }
  }
}

TEST_P(ImageLoaderTest, LoadFromImage_ColourKey_SetUnlessNoneOrPid) {
  const Bytes png = fixtures::MakePng(fixtures::Pattern(4, 3), fixtures::PngKind::kRgb);
  CDirImageSurf* pKeyed = Load(png, IMAGE_TYPE_PNG, g_dwTransparentColor);
  ASSERT_NE(pKeyed, nullptr);
  EXPECT_TRUE(pKeyed->HasColorKey());
  EXPECT_EQ(pKeyed->GetSrcColorKey(), g_dwTransparentColor);

  // A PID keys itself: only with its flag 0x1.
  const fixtures::Indexed indexed = fixtures::Palette(4, 2, 3);
  // The caller asks for a key here too, but the record has flag 0x80 without 0x1, so the request
  // is ignored.
  CDirImageSurf* pPid = Load(MakePid(indexed, 0x80), IMAGE_TYPE_PID, g_dwTransparentColor);
  ASSERT_NE(pPid, nullptr);
  EXPECT_FALSE(pPid->HasColorKey());
  // 0x81 is the palette flag 0x80 plus the key flag 0x1.
  CDirImageSurf* pPidKeyed = Load(MakePid(indexed, 0x81), IMAGE_TYPE_PID, g_dwTransparentColor);
  ASSERT_NE(pPidKeyed, nullptr);
  EXPECT_TRUE(pPidKeyed->HasColorKey());
}

TEST_P(ImageLoaderTest, ReloadFromImage_SameSizeRefills_OtherSizeKeepsThePixels) {
  CDirImageSurf* pSurf = Load(fixtures::MakePng(SolidPicture(6, 4, kRed), fixtures::PngKind::kRgb), IMAGE_TYPE_PNG);
  ASSERT_NE(pSurf, nullptr);
  // A BMP reloads a surface that came from a PNG: the size has to agree, not the file format.
  const Bytes green = fixtures::MakeBmp(SolidPicture(6, 4, kGreen), 24);
  EXPECT_TRUE(CImageLoader::ReloadFromImage(pSurf, Mgr(), green.data(), IMAGE_TYPE_BMP, DWORD(green.size()), 0));
  EXPECT_EQ(ComparePixels(pSurf, SolidPicture(6, 4, kGreen)), "");

  const Bytes bigger = fixtures::MakePng(SolidPicture(7, 4, kBlue), fixtures::PngKind::kRgb);
  // Three refusals in turn: 7 columns instead of 6, a type that cannot be loaded, and a length of
  // 0. The green pixels checked afterwards show that none of them wrote to the surface first.
  EXPECT_FALSE(CImageLoader::ReloadFromImage(pSurf, Mgr(), bigger.data(), IMAGE_TYPE_PNG, DWORD(bigger.size()), 0));
  EXPECT_FALSE(CImageLoader::ReloadFromImage(pSurf, Mgr(), green.data(), IMAGE_TYPE_RID, DWORD(green.size()), 0));
  EXPECT_FALSE(CImageLoader::ReloadFromImage(pSurf, Mgr(), green.data(), IMAGE_TYPE_BMP, 0, 0));
  EXPECT_EQ(ComparePixels(pSurf, SolidPicture(6, 4, kGreen)), "") << "a failed reload leaves the pixels";
}

TEST_P(ImageLoaderTest, Files_ChosenByExtension) {
  const std::string sDir = ::testing::TempDir();
  const std::string sPng = sDir + "loader_test.Png", sOther = sDir + "loader_test.XYZ", sEmpty = sDir + "empty.png";
  auto write = [](const std::string& sPath, const Bytes& b) {
    std::FILE* f = std::fopen(sPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // An empty vector may have no data pointer, so nothing is written; opening the file has
    // already created it with length 0.
    if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  };
  write(sPng, fixtures::MakePng(SolidPicture(4, 2, kRed), fixtures::PngKind::kRgb));
  // A good PNG in another colour under an extension the loader does not know. If it were decoded
  // after all, the surface would turn blue.
  write(sOther, fixtures::MakePng(SolidPicture(4, 2, kBlue), fixtures::PngKind::kRgb));
  write(sEmpty, Bytes());

  m_Surfaces.push_back(std::make_unique<CDirImageSurf>());
  CDirImageSurf* pSurf = m_Surfaces.back().get();
  ASSERT_TRUE(CImageLoader::LoadImageByExtension(pSurf, Mgr(), sPng.c_str(), 0, g_dwTransparentColor))
      << "extensions compare without regard to case";
  EXPECT_EQ(ComparePixels(pSurf, SolidPicture(4, 2, kRed)), "");
  EXPECT_TRUE(pSurf->HasColorKey());

  // Reloading by an unknown extension reports success without touching the surface, whereas
  // loading by one, further down, looks for a bitmap resource and fails.
  EXPECT_TRUE(CImageLoader::ReloadFile(pSurf, Mgr(), sOther.c_str(), 0)) << "unknown extension: nothing to do";
  EXPECT_EQ(ComparePixels(pSurf, SolidPicture(4, 2, kRed)), "");
  EXPECT_FALSE(CImageLoader::ReloadFile(pSurf, Mgr(), sEmpty.c_str(), 0)) << "an empty file fails";
  EXPECT_FALSE(CImageLoader::ReloadFile(pSurf, Mgr(), (sDir + "missing.png").c_str(), 0));

  m_Surfaces.push_back(std::make_unique<CDirImageSurf>());
  EXPECT_FALSE(CImageLoader::LoadImageByExtension(m_Surfaces.back().get(), Mgr(), sOther.c_str(), 0, DIRSURF_NO_KEY))
      << "no bitmap resource of that name";
  std::remove(sPng.c_str());
  std::remove(sOther.c_str());
  std::remove(sEmpty.c_str());
}

TEST_P(ImageLoaderTest, BitmapResource_EightBitIndicesThroughItsColourTable) {
  // An info header, 256 colours (blue, green, red, x) and 3x2 indices in rows padded to 4.
  static Bytes s_bitmap = [] {
    // 40 bytes of info header and 256 * 4 = 1024 bytes of colour table. Below, offsets 4 and 8
    // take width and height, 12 the planes and 14 the bits per pixel.
    Bytes b(40 + 1024, 0);
    fixtures::Put32(b, 0, 40);
    fixtures::Put32(b, 4, 3);
    fixtures::Put32(b, 8, 2);
    fixtures::Put16(b, 12, 1);
    fixtures::Put16(b, 14, 8);
    const fixtures::Rgb colours[4] = {kRed, kGreen, kBlue, kYellow};
    // Sets the four colours in use; the other 252 entries stay black.
    for (int i = 0; i < 4; ++i) {
      b[size_t(40 + i * 4)] = colours[i].b;
      b[size_t(40 + i * 4 + 1)] = colours[i].g;
      b[size_t(40 + i * 4 + 2)] = colours[i].r;
    }
    // Bottom row first.
    b.insert(b.end(), {3, 2, 1, 0, 0, 1, 2, 0});
    return b;
  }();
  // The bytes are static, so the address handed over here stays good after the test body ends and
  // is the same in all three runs.
  TrRegisterResource(RT_BITMAP, "PIECES", s_bitmap.data(), DWORD(s_bitmap.size()));
  m_Surfaces.push_back(std::make_unique<CDirImageSurf>());
  CDirImageSurf* pSurf = m_Surfaces.back().get();
  // The name has no extension, so it is looked up as a bitmap resource.
  ASSERT_TRUE(CImageLoader::LoadImageByExtension(pSurf, Mgr(), "PIECES", 0, DIRSURF_NO_KEY));
  Picture expected = SolidPicture(3, 2, kRed);
  // The last stored row, 0 1 2, is the top one: red, green, blue. The first, 3 2 1, is the bottom
  // one: yellow, blue, green. The fourth byte of each row is padding and must not show up as a
  // pixel.
  expected.pixels = {kRed, kGreen, kBlue, kYellow, kBlue, kGreen};
  EXPECT_EQ(ComparePixels(pSurf, expected), "");
}

TEST_P(ImageLoaderTest, RegisteredDecoder_LoadsTypeNine_OnlyAt24Bits) {
  const Bytes script = {3, 2, 0x12, 0x34, 0x56};
  bool bOk = true;
  // Relies on TearDown having cleared the decoder that the run before this one registered.
  Load(script, IMAGE_TYPE_DECODER, DIRSURF_NO_KEY, &bOk);
  EXPECT_FALSE(bOk) << "nothing registered";

  CTestDecoder decoder;
  ASSERT_TRUE(CImageSetMgr::RegisterImageDecoder(&decoder));
  // The decoder was made with ".KIM", so the lower-case path also shows that case does not matter.
  EXPECT_EQ(CImageLoader::TypeOfPath("SCRIPTS\\INTRO.kim"), IMAGE_TYPE_DECODER);
  CDirImageSurf* pSurf = Load(script, IMAGE_TYPE_DECODER);
  ASSERT_NE(pSurf, nullptr);
  EXPECT_EQ(ComparePixels(pSurf, SolidPicture(3, 2, kScript)), "");

  // The bytes and the registration stay the same; the depth of the decoded picture is the one
  // thing that changes.
  decoder.m_dwBpp = 8;
  Load(script, IMAGE_TYPE_DECODER, DIRSURF_NO_KEY, &bOk);
  EXPECT_FALSE(bOk) << "a decoder must deliver 24 bits";
}

// The two 16-bit formats differ in where red sits and in the bits of green, so a loader that mixes
// them up fails in one of the runs.
INSTANTIATE_TEST_SUITE_P(Displays, ImageLoaderTest,
                         ::testing::Values(DisplayFormat{16, FALSE, "RGB565"}, DisplayFormat{16, TRUE, "RGB555"},
                                           DisplayFormat{32, FALSE, "XRGB8888"}),
                         [](const ::testing::TestParamInfo<DisplayFormat>& info) { return info.param.pszName; });

}  // namespace
