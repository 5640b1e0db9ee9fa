// The language files and faces of the game's own archive: each language's [font] records load,
// its sample text renders into a 32-bit surface, and a button composed by its image script gets
// the language's label. The picture goes to ${TR_BUILD}/text-samples.png for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>
#include <string>
#include <utility>

#include "Resources.h"
#include "libs/DDrawMgr/PixelFormat.h"
#include "rez/RezDir.h"
#include "rez/RezItem.h"
#include "rez/RezMgr.h"
#include "text/KesInfo.h"
#include "text/KesText.h"
#include "text/KimScript.h"
#include "text/RezFileReader.h"
#include "text_fixture.h"
#include "win32/windows.h"

namespace {

// These names become part of the info file's path, so "french" loads info\lang-french.kif.
const char* const kLanguages[] = {"english", "french", "japanese"};
const char* const kFaces[] = {"Arial", "Comic Sans MS", "TinselText", "TinselLabel", "TinselTitle"};

class TextSamplesTest : public text_test::SurfaceTest {
protected:
  // The base set-up runs first because it creates the surface manager that InitDisplay and Surface
  // use. The reader gets its archive last, once the open has succeeded.
  void SetUp() override {
    SurfaceTest::SetUp();
    TrRegisterGameResources();
    ASSERT_TRUE(m_Rez.Open(GetModuleHandleA(nullptr), "TINSELRAIL"));
    m_Reader.SetRezMgr(&m_Rez);
  }
  // Lit pixels of a rectangle: those that differ from the background.
  static int Changed(CDirSurf* p, int l, int t, int r, int b, uint32_t bg) {
    // The right and bottom edges are exclusive, so a rectangle from 16 to 402 covers 386 columns.
    int n = 0;
    for (int y = t; y < b; y++)
      for (int x = l; x < r; x++) n += Get(p, x, y) != bg;
    return n;
  }

  // The archive is declared before the reader that points to it, so it is destroyed after the
  // reader.
  CRezMgr m_Rez;
  CRezFileReader m_Reader;
};

TEST_F(TextSamplesTest, EveryLanguageLoadsItsFacesAndRenders) {
  InitDisplay(32);
  const int w = 680, h = 400;
  CDirImageSurf* pSurf = Surface(w, h);
  ASSERT_NE(pSurf, nullptr);
  // The colour is packed with the display's own channel shifts, so the value that FillAll writes
  // can be compared directly with what Get reads back.
  const uint32_t bg = (0x12u << g_nRedShift) | (0x20u << g_nGreenShift) | (0x48u << g_nBlueShift);
  FillAll(pSurf, bg);

  for (int i = 0; i < 3; i++) {
    const std::string sFile = std::string("info\\lang-") + kLanguages[i] + ".kif";
    // Both objects are made anew for each language, so a face found below cannot be left over from
    // the language before. The info is declared first and therefore outlives the text object that
    // was given its address.
    CKesInfo info;
    ASSERT_TRUE(info.Load(sFile.c_str(), &m_Reader)) << sFile;
    CKesText text;
    ASSERT_TRUE(text.Init(&info, &m_Reader, "c:\\windows\\fonts\\", true));
    for (const char* pszFace : kFaces) EXPECT_NE(text.FindFont(pszFace), nullptr) << kLanguages[i] << ": " << pszFace;
    ASSERT_EQ(text.GetDefaultFont(), text.FindFont("Arial")) << kLanguages[i];

    const char* pszSample = info.GetString("string", "ID", "MSG_QUITCONFIRMATION", "val", nullptr, true);
    ASSERT_NE(pszSample, nullptr) << kLanguages[i];
    // Each language has a band 128 pixels high. The tops are 16, 144 and 272, and the last text
    // box ends at 382, inside the 400-pixel surface.
    const int top = 16 + i * 128;
    int l = 16, t = top, r = 400, b = top + 110;
    ASSERT_TRUE(text.DrawText(nullptr, nullptr, pSurf, pszSample, &l, &t, &r, &b, "Arial", 0, 18 * 64, 0xECF8FF, 255,
                              2, 2, 0x000000, 160, 0, KESTEXT_LEFT | KESTEXT_TOP, 0));
    // The area is two pixels wider and higher than the text box to take in the shadow's offset of
    // 2. It is written out in numbers because DrawText receives l, t, r and b by address and may
    // change them.
    EXPECT_GT(Changed(pSurf, 16, top, 402, top + 112, bg), 1500) << kLanguages[i] << ": the sample text shows";

    // Message-box buttons composed by their image scripts, the longest label among them too.
    for (const auto& [pszButton, bx] : {std::pair<const char*, int>{"CANCEL", 440}, {"DLGNOTHANKS", 556}}) {
      const std::string sItem = std::string("GAME\\IMAGES\\BUTTONS\\") + pszButton + "\\FRAME01.KIM";
      CRezItem* pItem = m_Rez.FindItem(sItem.c_str());
      ASSERT_TRUE(pItem && pItem->GetData()) << sItem;
      CxImage button;
      // The script gets the current language's text object, which is how the same script yields a
      // different label on each turn of the outer loop.
      int nResult = RunKimScript(&m_Reader, pItem->GetData(), long(pItem->GetSize()), &button, IMAGEKIT_FORMAT_WBMP,
                                 24, &text);
      // The item's data is released before the result is checked, because a failed ASSERT leaves
      // the function at once.
      pItem->FreeData();
      ASSERT_GE(nResult, 0) << kLanguages[i];
      const int by = top + 30, bw = int(button.GetWidth()), bh = int(button.GetHeight());
      // The copy below writes straight into the locked surface without clipping, so the right edge
      // is checked first.
      ASSERT_LE(bx + bw, w);
      uint8_t* pBits = static_cast<uint8_t*>(pSurf->Lock(nullptr));
      ASSERT_NE(pBits, nullptr);
      for (int y = 0; y < bh; y++)
        for (int x = 0; x < bw; x++) {
          // CxImage counts its rows from the bottom while the surface counts from the top. For a
          // button 24 pixels high, surface row 0 takes image row 23.
          RGBQUAD q = button.GetPixelColor(x, bh - 1 - y);
          // Pixels in the key colour are skipped, which leaves the background showing around the
          // button.
          if (q.rgbRed == 255 && q.rgbGreen == 0 && q.rgbBlue == 255) continue;  // the colour key
          uint32_t v = (uint32_t(q.rgbRed) << g_nRedShift) | (uint32_t(q.rgbGreen) << g_nGreenShift) |
                       (uint32_t(q.rgbBlue) << g_nBlueShift);
          // The pitch is in bytes and may exceed the visible width, so rows are found through it.
          // The step of 4 bytes per pixel relies on the 32-bit display chosen at the start.
          memcpy(pBits + (by + y) * pSurf->m_Desc.lPitch + (bx + x) * 4, &v, 4);
        }
      pSurf->Unlock();
    }
  }

  // Keep the picture for a look: ${TR_BUILD}/text-samples.png.
  CxImage out;
  ASSERT_TRUE(out.Create(w, h, 24));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint32_t v = Get(pSurf, x, y);
      // This undoes the packing above: each shift brings one channel to the low byte and the cast
      // drops the rest. RGBQUAD lists blue first, so the background becomes 0x48, 0x20, 0x12. The
      // row is flipped again for the image.
      out.SetPixelColor(x, h - 1 - y,
                        RGBQUAD{BYTE(v >> g_nBlueShift), BYTE(v >> g_nGreenShift), BYTE(v >> g_nRedShift), 0});
    }
  BYTE* pPng = nullptr;
  long nPng = 0;
  ASSERT_TRUE(out.Encode(pPng, nPng, IMAGEKIT_FORMAT_PNG));
  const char* pszBuild = std::getenv("TR_BUILD");
  // Without TR_BUILD in the environment the picture goes to the current folder.
  const std::string sPath = std::string(pszBuild ? pszBuild : ".") + "/text-samples.png";
  std::ofstream(sPath, std::ios::binary).write(reinterpret_cast<const char*>(pPng), nPng);
  free(pPng);
  std::printf("text samples: %s\n", sPath.c_str());
}

// A button's label, as its image script draws it: the text id, the label area and the style.
struct ButtonLabel {
  std::string sItem, sId, sFont;
  // The order is left, top, right, bottom, in the label area's own coordinates.
  int rc[4] = {0, 0, 0, 0};
  int nSizeX = 0, nSizeY = 0, nShadowX = 0, nShadowY = 0;
  DWORD dwFlags = 0;
};

// Scans for the first line whose command is "text" and ignores later ones. The result is false
// when there is no such line, or when one of its fields is absent or not a number where a number
// is due; the label may then be partly filled, so the caller must drop it.
bool ParseLabel(const std::string& sScript, ButtonLabel* pLabel) {
  std::istringstream lines(sScript);
  std::string sLine;
  while (std::getline(lines, sLine)) {
    std::istringstream words(sLine);
    std::string sCommand;
    if (!(words >> sCommand) || sCommand != "text") continue;
    // The colours and the spacing are read to reach the fields behind them and are not kept.
    int colour[4], spacing = 0;
    std::string sHoriz, sVert, sWrap;
    int shadowColour[4];
    if (!(words >> pLabel->sId >> pLabel->rc[0] >> pLabel->rc[1] >> pLabel->rc[2] >> pLabel->rc[3] >> pLabel->sFont >>
          pLabel->nSizeX >> pLabel->nSizeY >> colour[0] >> colour[1] >> colour[2] >> colour[3] >> pLabel->nShadowX >>
          pLabel->nShadowY >> shadowColour[0] >> shadowColour[1] >> shadowColour[2] >> shadowColour[3] >> spacing >>
          sHoriz >> sVert >> sWrap))
      return false;
    // The words LEFT, TOP and FALSE give KESTEXT_LEFT, KESTEXT_TOP and KESTEXT_NOWRAP together. An
    // alignment word other than the ones tested adds no flag.
    pLabel->dwFlags = (sHoriz == "LEFT" ? KESTEXT_LEFT : sHoriz == "RIGHT" ? KESTEXT_RIGHT : 0) |
                      (sVert == "TOP" ? KESTEXT_TOP : sVert == "BOTTOM" ? KESTEXT_BOTTOM : 0) |
                      (sWrap == "FALSE" ? KESTEXT_NOWRAP : 0);
    return true;
  }
  return false;
}

// Every button label of the archive stays inside its button's label area in every language:
// the laid-out box, its shadow included, within the rectangle the script gives it.
TEST_F(TextSamplesTest, EveryButtonLabelFitsItsButtonInEveryLanguage) {
  // The scripts do not depend on the language, so they are parsed once and the list is reused for
  // each language.
  std::vector<ButtonLabel> labels;
  for (const char* pszFamilies : {"GAME\\IMAGES\\BUTTONS", "TITLE\\IMAGES\\BUTTONS"}) {
    CRezDir* pFamilies = m_Rez.FindDir(pszFamilies);
    ASSERT_NE(pFamilies, nullptr) << pszFamilies;
    for (CRezDir* pDir = pFamilies->GetFirstSubDir(); pDir; pDir = pFamilies->GetNextSubDir(pDir))
      for (const char* pszFrame : {"FRAME01.KIM", "FRAME02.KIM", "FRAME03.KIM", "FRAME04.KIM"}) {
        CRezItem* pItem = pDir->GetItemByFileName(pszFrame);
        // A button need not have all four frames; an absent one is passed over.
        if (!pItem || !pItem->GetData()) continue;
        ButtonLabel label;
        label.sItem = std::string(pszFamilies) + "\\" + pDir->GetName() + "\\" + pszFrame;
        const bool bParsed =
            ParseLabel(std::string(reinterpret_cast<const char*>(pItem->GetData()), pItem->GetSize()), &label);
        // The parser worked on a string holding its own copy of the bytes, so the item's data can
        // go before the label is stored.
        pItem->FreeData();
        if (bParsed) labels.push_back(label);
      }
  }
  // With an empty list the loops below would check nothing and the test would still pass.
  ASSERT_FALSE(labels.empty()) << "the archive's buttons carry their labels in image scripts";

  for (const char* pszLanguage : kLanguages) {
    const std::string sFile = std::string("info\\lang-") + pszLanguage + ".kif";
    CKesInfo info;
    ASSERT_TRUE(info.Load(sFile.c_str(), &m_Reader)) << sFile;
    CKesText text;
    ASSERT_TRUE(text.Init(&info, &m_Reader, "c:\\windows\\fonts\\", true));
    // The label is taken by value, because the changes made for one language must not reach the
    // next.
    for (ButtonLabel label : labels) {
      // The language may move or restyle the label, as the image script lets it.
      if (CKesInfoRecord* pRecord = info.FindRecord("text", "id", label.sId.c_str(), true)) {
        static const char* const kAbs[4] = {"xmin_abs", "ymin_abs", "xmax_abs", "ymax_abs"};
        static const char* const kRel[4] = {"xmin_rel", "ymin_rel", "xmax_rel", "ymax_rel"};
        // An absolute value replaces the script's coordinate and a relative one is then added. A
        // script value of 10 with an absolute value of 20 and a relative one of -4 gives 16.
        for (int i = 0; i < 4; i++)
          label.rc[i] = int(pRecord->GetInt(kAbs[i], label.rc[i]) + pRecord->GetInt(kRel[i], 0));
        if (const char* pszFont = pRecord->GetValue("font_name", nullptr)) label.sFont = pszFont;
        label.nSizeX = int(pRecord->GetInt("font_size_x", label.nSizeX));
        label.nSizeY = int(pRecord->GetInt("font_size_y", label.nSizeY));
        label.nShadowX = int(pRecord->GetInt("font_shadow_x", label.nShadowX));
        label.nShadowY = int(pRecord->GetInt("font_shadow_y", label.nShadowY));
      }
      // The call overwrites these copies with the measured box, while label.rc keeps the permitted
      // area for the comparison.
      int l = label.rc[0], t = label.rc[1], r = label.rc[2], b = label.rc[3];
      ASSERT_TRUE(text.DrawTextById(nullptr, label.sId.c_str(), &l, &t, &r, &b, label.sFont.c_str(), label.nSizeX,
                                    label.nSizeY, 0xFFFFFF, 255, label.nShadowX, label.nShadowY, 0, 255, 0,
                                    label.dwFlags | KESTEXT_MEASURE, 0))
          << pszLanguage << ": " << label.sItem << " draws no " << label.sId;
      // A shadow to the right or below enlarges the box on that side: a right edge of 90 with an
      // offset of 2 counts as 92. A negative offset adds nothing here.
      const int nRight = r + std::max(label.nShadowX, 0), nBottom = b + std::max(label.nShadowY, 0);
      // EXPECT lets the loop go on after a misfit, so one run lists them all.
      EXPECT_TRUE(l >= label.rc[0] && t >= label.rc[1] && nRight <= label.rc[2] && nBottom <= label.rc[3])
          << pszLanguage << ": " << label.sId << " on " << label.sItem << " takes " << l << "," << t << " - "
          << nRight << "," << nBottom << ", outside its area " << label.rc[0] << "," << label.rc[1] << " - "
          << label.rc[2] << "," << label.rc[3];
    }
  }
}

}  // namespace
