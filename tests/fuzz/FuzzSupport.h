// Shared pieces of the fuzz harnesses: an archive reader over items in memory, the pictures and
// the font the image-script and text harnesses draw with, and the split of one input into parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "imagekit/imagekit.h"
#include "text/RezFileReader.h"

namespace fuzz {

// A font of a Debian package the build depends on (fonts-dejavu-core).
inline const char* FontPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

inline std::string ReadAll(const char* pszPath) {
  std::ifstream in(pszPath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Items by name, as the archive reader hands them out (exact names; the harnesses choose them).
class MemReader : public CRezFileReader {
public:
  void Add(const std::string& sName, std::string sBytes) { m_Items[sName] = std::move(sBytes); }
  bool ReadFile(const char* pszName, void** ppBuffer, long* pnSize) override {
    if (!pszName) return false;
    auto it = m_Items.find(pszName);
    if (it == m_Items.end()) return false;
    const long nItem = long(it->second.size());
    if (!ppBuffer) {
      if (pnSize) *pnSize = nItem;
      return true;
    }
    if (*ppBuffer && !pnSize) return false;
    long n = nItem;
    if (pnSize && *pnSize >= 0 && *pnSize < n) n = *pnSize;
    if (n <= 0) {
      if (pnSize) *pnSize = 0;
      return true;
    }
    if (!*ppBuffer) *ppBuffer = std::malloc(size_t(n));
    if (!*ppBuffer) return false;
    std::memcpy(*ppBuffer, it->second.data(), size_t(n));
    if (pnSize) *pnSize = n;
    return true;
  }

private:
  std::map<std::string, std::string> m_Items;
};

// A w x h picture of two colours, encoded as PNG by the kit itself.
inline std::string SmallPng(DWORD w, DWORD h) {
  CxImage image;
  if (!image.Create(w, h, 24)) return std::string();
  for (DWORD y = 0; y < h; y++)
    for (DWORD x = 0; x < w; x++)
      image.SetPixelColor(long(x), long(y), RGBQUAD{BYTE(x * 40), BYTE(y * 40), BYTE((x + y) & 1 ? 255 : 0), 0});
  BYTE* pBytes = nullptr;
  long nSize = 0;
  if (!image.Encode(pBytes, nSize, IMAGEKIT_FORMAT_PNG)) return std::string();
  std::string s(reinterpret_cast<const char*>(pBytes), size_t(nSize));
  std::free(pBytes);
  return s;
}

}  // namespace fuzz
