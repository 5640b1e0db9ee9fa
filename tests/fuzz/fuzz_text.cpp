// UTF-8 decoding and text layout: the first bytes choose flags and sizes, the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "text/KesInfo.h"
#include "text/KesText.h"
#include "text/Utf8.h"

namespace {

// Loads the font once for all runs. Init receives the addresses of info and reader, so they are
// members living as long as text and are declared before it.
struct Setup {
  fuzz::MemReader reader;
  CKesInfo info;
  CKesText text;
  Setup() {
    reader.Add("fonts/sans.ttf", fuzz::ReadAll(fuzz::FontPath()));
    // The file= value must equal the name under which the font was added to the reader.
    const std::string s = "[font]\nname=Sans\nfile=fonts/sans.ttf\ndefault=true\n";
    info.Parse(s.data(), s.size());
    text.Init(&info, &reader, nullptr, true);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  // Allocated once and never deleted, so each input meets the same prepared fonts.
  static Setup* pSetup = new Setup();
  if (nSize < 4) return 0;
  const std::string sText(reinterpret_cast<const char*>(pData + 4), nSize - 4);

  int nCount = 0;
  uint32_t* pCodes = Utf8ToUtf32(sText.c_str(), &nCount);
  // The reported count includes the closing zero, one more than the length.
  if (pCodes && Utf32Length(pCodes) + 1 != nCount) __builtin_trap();
  delete[] pCodes;
  // A UTF-8 byte yields at most one code, so one slot per byte is enough.
  std::vector<uint32_t> target(sText.size() + 1);
  const uint8_t* pSource = reinterpret_cast<const uint8_t*>(sText.data());
  uint32_t* pTarget = target.data();
  ConvertUtf8ToUtf32(&pSource, pSource + sText.size(), &pTarget, target.data() + target.size());

  // Flags from the first two bytes, sizes from the next two: small pictures keep runs short.
  const DWORD dwFlags = DWORD(pData[0]) | DWORD(pData[1] & 0x1F) << 8;
  // nSizeY runs from 64 to 3072 in steps of 64.
  const int nSizeY = 64 * (1 + pData[2] % 48), nSizeX = (pData[3] & 1) ? 0 : nSizeY / 2;
  const int nSpacing = int(int8_t(pData[3])) / 2;
  CxImage image;
  if (!image.Create(96, 48, 24)) return 0;
  int l = 2, t = 2, r = 93, b = 45;
  pSetup->text.DrawText(&image, nullptr, nullptr, sText.c_str(), &l, &t, &r, &b, "Sans", nSizeX, nSizeY, 0xFFFFFF, 200,
                        1, 1, 0, 127, nSpacing, dwFlags, int(int8_t(pData[2])) / 8);
  // The bottom lies above the top here, and measuring runs without a picture.
  l = -50, t = 30, r = 20, b = -10;
  pSetup->text.DrawText(nullptr, nullptr, nullptr, sText.c_str(), &l, &t, &r, &b, "NoSuchFont", nSizeX, nSizeY, 0, 255, 0,
                        0, 0, 0, 0, dwFlags | KESTEXT_MEASURE, 0);
  return 0;
}
