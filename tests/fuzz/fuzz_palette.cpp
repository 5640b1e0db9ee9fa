// Palette data: the input as PCX data, and as .PAL, .PCX and .BMP palette files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <filesystem>
#include <random>
#include <string>

#include "directx/ddraw.h"
#include "libs/DDrawMgr/DirPalette.h"

namespace {

// Gives the same bytes to the palette class by two routes: straight from memory, then through
// files in a temporary directory. The initializer must run first, since it makes that directory
// and the DirectDraw interface shared by all inputs; the directory is removed at exit.
std::filesystem::path g_Dir;
IDirectDraw2* g_pDD2 = nullptr;

void RemoveDir() {
  std::error_code ec;
  std::filesystem::remove_all(g_Dir, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The random suffix keeps fuzzing processes that run side by side out of each other's files.
  g_Dir = std::filesystem::temp_directory_path() / ("tr-fuzz-palette-" + std::to_string(std::random_device()()));
  std::filesystem::create_directories(g_Dir);
  std::atexit(RemoveDir);
  IDirectDraw* pDD = nullptr;
  if (DirectDrawCreate(nullptr, &pDD, nullptr) == DD_OK)
    pDD->QueryInterface(IID_IDirectDraw2, reinterpret_cast<LPVOID*>(&g_pDD2));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  const DWORD dwCaps = DDPCAPS_8BIT | DDPCAPS_ALLOW256;
  {
    CDirPalette palette;
    palette.CreateFromPcx(g_pDD2, pData, DWORD(nSize), dwCaps);
  }
  // The extensions differ in case as well as in format.
  for (const char* pszExt : {".pal", ".PCX", ".Bmp"}) {
    const std::string sPath = (g_Dir / (std::string("fuzz") + pszExt)).string();
    FILE* f = std::fopen(sPath.c_str(), "wb");
    if (!f) continue;
    std::fwrite(pData, 1, nSize, f);
    // Closing flushes the buffered bytes, so the palette reads the complete file.
    std::fclose(f);
    CDirPalette palette;
    palette.CreateFromFile(g_pDD2, sPath.c_str(), dwCaps);
  }
  return 0;
}
