// Profile (INI) files: every section, key and value read back, then one write and its read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "win32/windows.h"

namespace {

// Stores each input as one INI file and walks it with the Windows profile calls, from section
// names to keys to values. The path is set once by the initializer and reused, so every run
// replaces the file of the run before.
std::string g_sPath;
std::filesystem::path g_Dir;

void RemoveDir() {
  std::error_code ec;
  std::filesystem::remove_all(g_Dir, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("tr-fuzz-profile-" + std::to_string(std::random_device()()));
  std::filesystem::create_directories(dir);
  g_Dir = dir;
  g_sPath = (dir / "fuzz.ini").string();
  std::atexit(RemoveDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  // Mode "wb" truncates, so neither the last input nor the key written after it carries over.
  if (FILE* f = std::fopen(g_sPath.c_str(), "wb")) {
    std::fwrite(pData, 1, nSize, f);
    std::fclose(f);
  } else {
    return 0;
  }
  const char* pszFile = g_sPath.c_str();
  std::vector<char> sections(4096), keys(4096), value(256);
  // A null section name asks for all section names, each ended by a NUL, with one more NUL after
  // the last. For "a", "bc" the loop steps 2, then 3 bytes, and stops at the empty string.
  GetPrivateProfileStringA(nullptr, nullptr, "", sections.data(), DWORD(sections.size()), pszFile);
  // Shared by all sections and spent per key, not per section.
  int nBudget = 200;
  for (const char* s = sections.data(); *s && nBudget > 0; s += std::strlen(s) + 1) {
    GetPrivateProfileStringA(s, nullptr, "", keys.data(), DWORD(keys.size()), pszFile);
    for (const char* k = keys.data(); *k && nBudget > 0; k += std::strlen(k) + 1, nBudget--) {
      GetPrivateProfileStringA(s, k, "default", value.data(), DWORD(value.size()), pszFile);
      GetPrivateProfileIntA(s, k, -1, pszFile);
    }
    // This overwrites the key names, so it has to come after the loop that walks them.
    GetPrivateProfileSectionA(s, keys.data(), DWORD(keys.size()), pszFile);
  }
  // What is written under a name, blanks and all, reads back under the same name.
  if (!WritePrivateProfileStringA(" Fuzz Section ", " Key ", "value 1", pszFile)) return 0;
  char szBack[32];
  GetPrivateProfileStringA(" Fuzz Section ", " Key ", "", szBack, sizeof szBack, pszFile);
  if (std::strcmp(szBack, "value 1") != 0) __builtin_trap();
  return 0;
}
