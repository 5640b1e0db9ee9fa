// Writes the folder of 100 PNG frames that bench_image_loaders loads; the build packs it with
// rezpack into an archive.
//
//   png_frames_tree <output-folder>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "imagekit/imagekit.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: png_frames_tree <output-folder>\n");
    return 2;
  }
  const fs::path dir = fs::path(argv[1]) / "BENCH" / "IMAGES" / "FRAMES";
  std::error_code ec;
  fs::remove_all(argv[1], ec);
  fs::create_directories(dir, ec);
  // Sprite-sized frames with smooth shading and some noise, as drawn sprites have.
  const int kWidth = 96, kHeight = 72;
  unsigned seed = 12345;
  for (int f = 0; f < 100; ++f) {
    CxImage image;
    image.Create(kWidth, kHeight, 24);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        seed = seed * 1103515245u + 12345u;
        const BYTE noise = BYTE((seed >> 16) & 7);
        image.SetPixelColor(x, y, RGBQUAD{BYTE(x * 2 + f), BYTE(y * 3 + noise), BYTE((x + y + f * 5) & 0xFF), 0});
      }
    BYTE* pPng = nullptr;
    long nSize = 0;
    if (!image.Encode(pPng, nSize, IMAGEKIT_FORMAT_PNG)) return 1;
    char szName[32];
    std::snprintf(szName, sizeof(szName), "FRAME%03d.PNG", f + 1);
    std::ofstream out(dir / szName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pPng), nSize);
    std::free(pPng);
    if (!out) return 1;
  }
  return 0;
}
