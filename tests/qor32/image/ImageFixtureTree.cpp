// Writes the folder tree of the image-set test archive; the build packs it with rezpack.
//
//   image_fixture_tree <output-folder>
//
// Every frame is a small solid picture whose colour tells the tests which item it came from.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "qor32/image/ImageFixtureColours.h"

namespace fs = std::filesystem;
using namespace imagetest;

namespace {

bool g_bFailed = false;

void Write(const fs::path& root, const std::string& sPath, const fixtures::Bytes& bytes) {
  const fs::path path = root / sPath;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "image_fixture_tree: cannot write %s\n", path.string().c_str());
    g_bFailed = true;
  }
}

void WriteText(const fs::path& root, const std::string& sPath, const std::string& sText) {
  Write(root, sPath, fixtures::Bytes(sText.begin(), sText.end()));
}

fixtures::Bytes Png(Rgb colour, int nWidth = kFrameWidth, int nHeight = kFrameHeight) {
  return fixtures::MakePng(SolidPicture(nWidth, nHeight, colour), fixtures::PngKind::kRgb);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: image_fixture_tree <output-folder>\n");
    return 2;
  }
  const fs::path root(argv[1]);
  std::error_code ec;
  fs::remove_all(root, ec);

  // GAME\IMAGES: one set per sub-folder, "GAME_" + its path.
  Write(root, "GAME/IMAGES/BUTTONS/OK/FRAME01.PNG", Png(kRed));
  Write(root, "GAME/IMAGES/BUTTONS/OK/FRAME02.PNG", Png(kGreen));
  Write(root, "GAME/IMAGES/BUTTONS/OK/FRAME04.PNG", Png(kBlue));
  Write(root, "GAME/IMAGES/BUTTONS/CANCEL/FRAME01.PNG", Png(kYellow));
  Write(root, "GAME/IMAGES/NUMBERS/BTN01.PNG", Png(kRed));
  Write(root, "GAME/IMAGES/NUMBERS/BTN02.BMP", fixtures::MakeBmp(SolidPicture(kFrameWidth, kFrameHeight, kGreen), 24));
  Write(root, "GAME/IMAGES/NUMBERS/BTN10.TGA",
        fixtures::MakeTga(SolidPicture(kFrameWidth, kFrameHeight, kBlue), 24, false));
  WriteText(root, "GAME/IMAGES/NUMBERS/README.TXT", "not a picture");
  Write(root, "GAME/IMAGES/PANELS/PANEL01-IL.PNG", Png(kRed));
  Write(root, "GAME/IMAGES/PANELS/PANEL02.PNG", Png(kGreen));
  Write(root, "GAME/IMAGES/LATER/PANEL01-IL.PNG", Png(kBlue));
  Write(root, "GAME/IMAGES/KEYS/FRAME01-nt.PNG", Png(kKey));
  Write(root, "GAME/IMAGES/SYSMEM/FRAME01-sm.PNG", Png(kRed));
  Write(root, "GAME/IMAGES/SYSMEM/FRAME02.JPG",
        fixtures::MakeJpeg(SolidPicture(kFrameWidth, kFrameHeight, kKey), false));
  // Two items share frame number 1: one of them is refused at load.
  Write(root, "GAME/IMAGES/DUPS/A1.PNG", Png(kRed));
  Write(root, "GAME/IMAGES/DUPS/B1.BMP", fixtures::MakeBmp(SolidPicture(kFrameWidth, kFrameHeight, kBlue), 24));
  Write(root, "GAME/IMAGES/DUPS/C2.PNG", Png(kGreen));
  Write(root, "GAME/IMAGES/NOPICS/NOTES.TXT", fixtures::Bytes{'n', 'o'});
  Write(root, "GAME/IMAGES/SCRIPTS/SHAPE1.KIM", fixtures::Bytes{kScriptWidth, kScriptHeight, 0x12, 0x34, 0x56});
  // A damaged picture: the folder makes no set.
  fixtures::Bytes broken = Png(kRed);
  broken.resize(broken.size() / 2);
  Write(root, "GAME/IMAGES/BROKEN/FRAME01.PNG", broken);

  // A prefixed folder's own pictures make the set named by the prefix.
  Write(root, "TITLE/IMAGES/LOGO01.PNG", Png(kGreen));
  Write(root, "TITLE/IMAGES/BUTTONS/FRAME01.PNG", Png(kRed));

  // Composed names past what a set holds (63 characters).
  const std::string sLong1(30, 'A'), sLong2(30, 'B');
  Write(root, "LONG/" + sLong1 + "/FRAME01.PNG", Png(kRed));
  Write(root, "LONG/" + sLong1 + "/" + sLong2 + "/FRAME01.PNG", Png(kBlue));

  // A layered scene: a background and sprites of several sizes.
  Write(root, "SCENE/IMAGES/BACK/FRAME01.PNG", fixtures::MakePng(ScenePicture(800, 600), fixtures::PngKind::kRgb));
  Write(root, "SCENE/IMAGES/BALL/FRAME01.PNG", fixtures::MakePng(BallPicture(32, kRed), fixtures::PngKind::kRgb));
  Write(root, "SCENE/IMAGES/BALL/FRAME02.PNG", fixtures::MakePng(BallPicture(32, kYellow), fixtures::PngKind::kRgb));
  Write(root, "SCENE/IMAGES/STAR/FRAME01.PNG", fixtures::MakePng(BallPicture(48, kWhite), fixtures::PngKind::kRgb));
  Write(root, "SCENE/IMAGES/BOX/FRAME01.PNG", Png(kGreen, 64, 40));
  return g_bFailed ? 1 : 0;
}
