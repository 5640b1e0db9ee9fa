// Image scripts: header, lines, tokens and every command, drawing archive pictures and texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "text/KesInfo.h"
#include "text/KesText.h"
#include "text/KimScript.h"

namespace {

// Runs the input as an image script into a fresh image, against resources held in memory: two
// pictures, an item that is no picture, a font and text records with extreme sizes and offsets.
// These are built on the first call and kept for the whole process, so later inputs pay only for
// their own script.
struct Setup {
  fuzz::MemReader reader;
  CKesInfo info;
  CKesText text;
  Setup() {
    reader.Add("kim/a.png", fuzz::SmallPng(5, 4));
    reader.Add("kim/b.png", fuzz::SmallPng(40, 30));
    reader.Add("kim/bad.png", "not a picture");
    reader.Add("fonts/sans.ttf", fuzz::ReadAll(fuzz::FontPath()));
    const std::string s =
        "[font]\nname=Sans\nfile=fonts/sans.ttf\ndefault=true\n"
        "[text]\nid=T\nval=Fuzz \xE2\x96\x88 text\n"
        "[text]\nid=M\nval=moved\nxmin_abs=3\nxmin_rel=-9\nfont_size_y=99999999\nfont_color_red=-7\n"
        "[text]\nid=P\nval=x\nimage=kim/a.png\nimage_adj_x=-2147483647\n";
    // The records are parsed before the text object is initialised with them.
    info.Parse(s.data(), s.size());
    text.Init(&info, &reader, nullptr, true);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  static Setup* pSetup = new Setup();
  CxImage image;
  RunKimScript(&pSetup->reader, pData, long(nSize), &image, IMAGEKIT_FORMAT_WBMP, 24, &pSetup->text);
  return 0;
}
