// Palettes: files of each kind, archive-style data, the manager's map, and an 8-bit display that
// presents through the palette on show, with the system colours merged in and palette changes
// taking effect. PID pictures at 8 bits go in as indices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "directx/ddraw_ext.h"
#include "image/ImageFrame.h"
#include "image/ImageSetMgr.h"
#include "image/PidSprite.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DirPalette.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DirectDrawMgr.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "libs/DDrawMgr/Palette.h"
#include "libs/DDrawMgr/PaletteMgr.h"
#include "qor32/image/ImageTestSupport.h"
#include "scene/AniObject.h"
#include "win32/win32_ext.h"

namespace {

std::string FixturePath(const char* pszName) {
  const char* pszBuild = std::getenv("TR_BUILD");
  return std::string(pszBuild ? pszBuild : ".") + "/fixtures/periph/" + pszName;
}

std::vector<BYTE> ReadFixture(const char* pszName) {
  std::ifstream in(FixturePath(pszName), std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& sPath, const std::vector<BYTE>& data) {
  std::ofstream out(sPath, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// The fixtures' ramp: entry i is (i, 255 - i, 7i mod 256).
PALETTEENTRY Ramp(int i) { return PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE((i * 7) & 255), 0}; }

bool SameEntry(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue && a.peFlags == b.peFlags;
}

class PaletteTest : public imagetest::EngineTest {
protected:
  CPaletteMgr* Palettes() { return m_Engine.m_pPaletteMgr; }
  // The presented image's pixel as 0xRRGGBB.
  static uint32_t Presented(int x, int y) {
    static std::vector<uint32_t> pixels(800 * 600);
    int w = 0, h = 0;
    if (!TrGetPrimaryPixels(pixels.data(), pixels.size(), &w, &h)) return 0xDEADBEEF;
    return pixels[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF;
  }
  static uint32_t Rgb(const PALETTEENTRY& e) { return uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue; }
};

TEST_F(PaletteTest, Files_EveryKindGivesTheRampInEntryOrder) {
  StartEngine(16);
  for (const char* pszName : {"palette_pal.pal", "palette_pcx.pcx", "palette_bmp.bmp"}) {
    CPalette* pPalette = Palettes()->AddFromFile(FixturePath(pszName).c_str(), pszName, 0);
    ASSERT_NE(pPalette, nullptr) << pszName;
    const PALETTEENTRY* e = pPalette->GetDirPalette()->m_pEntries;
    for (int i : {0, 1, 77, 255}) EXPECT_TRUE(SameEntry(e[i], Ramp(i))) << pszName << " entry " << i;
  }
  EXPECT_EQ(Palettes()->GetCount(), 3);

  // Short files fail; so does a name that is neither a known file type nor a palette resource.
  const std::string sTmp = std::string(std::getenv("TR_BUILD") ? std::getenv("TR_BUILD") : ".") + "/short";
  const std::vector<BYTE> rgb = ReadFixture("palette_pal.pal");
  ASSERT_EQ(rgb.size(), 768u);
  WriteFile(sTmp + ".pal", std::vector<BYTE>(rgb.begin(), rgb.begin() + 767));
  WriteFile(sTmp + ".bmp", std::vector<BYTE>(600, 0));
  WriteFile(sTmp + ".PCX", std::vector<BYTE>(767, 0));
  for (const char* pszExt : {".pal", ".bmp", ".PCX"})
    EXPECT_EQ(Palettes()->AddFromFile((sTmp + pszExt).c_str(), "short", 0), nullptr) << pszExt;
  EXPECT_EQ(Palettes()->AddFromFile("NOSUCHPALETTE", "none", 0), nullptr);
  EXPECT_EQ(Palettes()->GetCount(), 3) << "a failed add leaves the map alone";

  // A palette resource of the executable, by a name without extension.
  TrRegisterResource("PALETTE", "FESTIVE", rgb.data(), DWORD(rgb.size()));
  CPalette* pResource = Palettes()->AddFromFile("FESTIVE", "res", 0);
  ASSERT_NE(pResource, nullptr);
  EXPECT_TRUE(SameEntry(pResource->GetDirPalette()->m_pEntries[9], Ramp(9)));

  // PCX data: 767 bytes fail, 768 are all palette.
  CPalette pcx(&m_Engine, 0, 0);
  EXPECT_FALSE(pcx.FromPcx(rgb.data(), 767, 0));
  ASSERT_TRUE(pcx.FromPcx(rgb.data(), 768, 0));
  EXPECT_TRUE(SameEntry(pcx.GetDirPalette()->m_pEntries[200], Ramp(200)));

  // Two palettes under one name: the second is in the map.
  CPalette* pFirst = Palettes()->AddFromRGB(rgb.data(), "same", 0);
  CPalette* pSecond = Palettes()->AddFromRGB(rgb.data(), "same", 0);
  ASSERT_TRUE(pFirst && pSecond);
  EXPECT_EQ(Palettes()->Find("same"), pSecond);
  // On a 16-bit display applying does nothing and succeeds.
  EXPECT_TRUE(pSecond->Apply());
  EXPECT_EQ(Palettes()->m_pCurrent, nullptr);
}

TEST_F(PaletteTest, EightBitDisplay_PresentsThroughThePalette_ChangesTakeEffect) {
  StartEngine(8);
  CDisplayBuffer* pPrimary = m_Engine.m_pDisplayMgr->GetPrimaryBuffer();
  ASSERT_NE(pPrimary, nullptr);
  ASSERT_EQ(pPrimary->GetBpp(), 8u);
  const std::vector<BYTE> rgb = ReadFixture("palette_pal.pal");
  CPalette* pPalette = Palettes()->AddFromRGB(rgb.data(), "ramp", PALETTE_MERGE_SYSTEM);
  ASSERT_NE(pPalette, nullptr);
  // The static colours of the system palette replace the first and last ten entries.
  const PALETTEENTRY* pSystem = TrSystemPalette();
  const PALETTEENTRY* e = pPalette->GetDirPalette()->m_pEntries;
  EXPECT_TRUE(pPalette->m_dwFlags & PALETTE_MERGE_SYSTEM);
  EXPECT_EQ(Rgb(e[0]), Rgb(pSystem[0]));
  EXPECT_EQ(Rgb(e[255]), Rgb(pSystem[255]));
  EXPECT_EQ(Rgb(e[250]), Rgb(pSystem[250]));
  EXPECT_EQ(Rgb(e[10]), Rgb(Ramp(10)));
  EXPECT_EQ(Rgb(e[245]), Rgb(Ramp(245)));
  ASSERT_TRUE(pPalette->Apply());
  EXPECT_EQ(Palettes()->m_pCurrent, pPalette);

  // A test pattern of index bands, presented.
  CDirSurf* pBack = BackSurface();
  for (int band = 0; band < 8; ++band) {
    RECT rc = {band * 100, 0, band * 100 + 100, 600};
    pBack->FillRect(&rc, DWORD(10 + band * 30));
  }
  m_Engine.m_pDisplayMgr->GetPrimaryBuffer()->ShowBuffer(m_Engine.m_pDisplayMgr->GetBackBuffer());
  for (int band = 0; band < 8; ++band)
    EXPECT_EQ(Presented(band * 100 + 50, 300), Rgb(Ramp(10 + band * 30))) << "band " << band;
  const char* pszBuild = std::getenv("TR_BUILD");
  EXPECT_TRUE(imagetest::SavePresentedPng(std::string(pszBuild ? pszBuild : ".") + "/palette8_frame.png"));

  // Changing an entry changes what is shown, without drawing again.
  PALETTEENTRY gold = {250, 200, 40, 0};
  ASSERT_EQ(pPalette->GetDirPalette()->SetEntries(40, 1, &gold), DD_OK);
  EXPECT_EQ(Presented(150, 300), 0xFAC828u);
  EXPECT_EQ(pPalette->GetDirPalette()->SetEntries(250, 7, &gold), DDERR_INVALIDPARAMS) << "past entry 255";

  // The colour key of an 8-bit display is the first entry of the palette on show with the colour.
  m_Engine.m_pImageSetMgr->SetTransparentColor(250, 200, 40);
  EXPECT_EQ(g_dwTransparentColor, 40u);
  m_Engine.m_pImageSetMgr->SetTransparentColor(1, 2, 3);
  EXPECT_EQ(g_dwTransparentColor, 40u) << "no entry has that colour: the key stays";
}

TEST_F(PaletteTest, EightBitDisplay_PidPicturesGoInAsIndices) {
  StartEngine(8);
  const std::vector<BYTE> surface = ReadFixture("pid_surface.pid");
  CImageFrame frame(&m_Engine, 1, 0);
  ASSERT_TRUE(frame.CreateFromImageData(surface.data(), IMAGE_TYPE_PID, DWORD(surface.size()), false, false));
  ASSERT_NE(frame.GetSurface(), nullptr);
  const int row0[8] = {1, 2, 3, 3, 3, 3, 200, 201}, row1[8] = {201, 201, 7, 8, 9, 10, 11, 12};
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(imagetest::ReadPixel(frame.GetSurface(), x, 0), DWORD(row0[x])) << x;
    EXPECT_EQ(imagetest::ReadPixel(frame.GetSurface(), x, 1), DWORD(row1[x])) << x;
  }
  // The sprite form at 8 bits copies its indices in mode 1, skipping transparent runs.
  const std::vector<BYTE> sprite = ReadFixture("pid_sprite.pid");
  CImageFrame spriteFrame(&m_Engine, 2, 0);
  ASSERT_TRUE(spriteFrame.CreateFromImageData(sprite.data(), IMAGE_TYPE_PID, DWORD(sprite.size()), true, false));
  ASSERT_NE(spriteFrame.m_pSprite, nullptr);
  EXPECT_EQ(spriteFrame.m_pSprite->m_byStoredBpp, 1);
  CAniObject object(&m_Engine, 1, 0);
  object.Init(100, 100);
  BackSurface()->Fill(99);
  ASSERT_EQ(spriteFrame.Draw(&object, m_Engine.m_pDisplayMgr->GetBackBuffer()), 0);
  const int x0 = object.m_Drawn.nX, y0 = object.m_Drawn.nY;
  EXPECT_EQ(imagetest::ReadPixel(BackSurface(), x0 + 10, y0), 11u);
  EXPECT_EQ(imagetest::ReadPixel(BackSurface(), x0 + 1, y0 + 1), 99u) << "a skip run leaves the target";
}

}  // namespace
