/*
 * Shared support for the text tests: temporary files, an archive reader that works from memory,
 * small generated pictures and a surface fixture. Items added to the memory reader are served
 * through the same virtual ReadFile as those of a real archive, so code under test can take
 * either. The surface fixture creates a manager in SetUp; a test then calls InitDisplay before it
 * asks for surfaces, and reads or fills their pixels through short locks.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "directx/ddraw_ext.h"
#include "imagekit/imagekit.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DirectDrawMgr.h"
#include "text/RezFileReader.h"

namespace text_test {

// The bundled face of fonts-dejavu-core.
inline const char* DejaVuPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }
inline const char* VlGothicPath() { return "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf"; }

// A file that cannot be opened gives an empty vector, just as an empty file does.
inline std::vector<uint8_t> ReadAll(const std::string& sPath) {
  std::ifstream in(sPath, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A folder of its own under the system's temporary folder, removed with the object.
class TempDir {
public:
  TempDir() {
    std::random_device rd;
    std::error_code ec;
    for (int i = 0; i < 100; i++) {
      auto path = std::filesystem::temp_directory_path(ec) / ("tr-text-" + std::to_string(rd()));
      // The call returns true only if the folder did not exist before, so a name already taken
      // leads to another try and never to sharing a folder.
      if (std::filesystem::create_directory(path, ec)) {
        m_sPath = path.string();
        m_bMade = true;
        return;
      }
    }
    // After 100 failed tries the shared temporary folder itself is used. m_bMade stays false,
    // which keeps the destructor from deleting that folder.
    m_sPath = std::filesystem::temp_directory_path(ec).string();
  }
  ~TempDir() {
    std::error_code ec;
    if (m_bMade) std::filesystem::remove_all(m_sPath, ec);
  }
  std::string Path(const std::string& sName) const { return m_sPath + "/" + sName; }
  std::string Write(const std::string& sName, const std::string& sBytes) const {
    // The stream closes as the function returns, so the caller gets the path of a finished file.
    std::ofstream out(Path(sName), std::ios::binary);
    out.write(sBytes.data(), std::streamsize(sBytes.size()));
    return Path(sName);
  }

private:
  std::string m_sPath;
  bool m_bMade = false;
};

// An archive reader over items held in memory; names match without regard to case and with
// either separator, as in the archive.
class MemReader : public CRezFileReader {
public:
  // Adding a name again replaces the earlier item, also when the two differ only in case or
  // separator.
  void Add(const std::string& sName, const std::string& sBytes) { m_Items[Key(sName)] = sBytes; }
  void Add(const std::string& sName, const std::vector<uint8_t>& bytes) {
    m_Items[Key(sName)] = std::string(bytes.begin(), bytes.end());
  }
  bool ReadFile(const char* pszName, void** ppBuffer, long* pnSize) override {
    if (!pszName) return false;
    auto it = m_Items.find(Key(pszName));
    if (it == m_Items.end()) return false;
    const long nItem = long(it->second.size());
    // Without a buffer argument this is a size query, and nothing is copied.
    if (!ppBuffer) {
      if (pnSize) *pnSize = nItem;
      return true;
    }
    // A caller's own block must come with its size, or the copy would have no limit.
    if (*ppBuffer && !pnSize) return false;
    long n = nItem;
    // The size given is a limit. For an item of 10 bytes, 4 delivers 4, while 20 or -1 delivers
    // 10.
    if (pnSize && *pnSize >= 0 && *pnSize < n) n = *pnSize;
    // An empty item or a limit of 0 succeeds without allocating, so a null buffer stays null.
    if (n <= 0) {
      if (pnSize) *pnSize = 0;
      return true;
    }
    // A block made here passes to the caller, who releases it with free.
    if (!*ppBuffer) *ppBuffer = malloc(size_t(n));
    memcpy(*ppBuffer, it->second.data(), size_t(n));
    if (pnSize) *pnSize = n;
    return true;
  }

private:
  static std::string Key(std::string s) {
    // Both storing and finding go through this key, so "info\a.kif" and "INFO/A.KIF" meet as
    // "INFO/A.KIF". Letters outside a to z stay as they are.
    for (char& c : s) {
      if (c == '\\') c = '/';
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return s;
  }
  std::map<std::string, std::string> m_Items;
};

// A 24-bit picture of one colour, optionally with a second colour in a rectangle, encoded as PNG.
inline std::vector<uint8_t> SolidPng(int w, int h, RGBQUAD fill, int rx = 0, int ry = 0, int rw = 0, int rh = 0,
                                     RGBQUAD inner = RGBQUAD{0, 0, 0, 0}) {
  CxImage img;
  img.Create(DWORD(w), DWORD(h), 24, IMAGEKIT_FORMAT_PNG);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // The far edges are exclusive, so the default width and height of 0 leave the picture in one
      // colour.
      const bool bIn = x >= rx && x < rx + rw && y >= ry && y < ry + rh;
      // Image rows count from the bottom; the flip makes ry a distance from the top.
      img.SetPixelColor(x, h - 1 - y, bIn ? inner : fill);
    }
  BYTE* pBuffer = nullptr;
  long nSize = 0;
  std::vector<uint8_t> out;
  // If encoding fails, the result is an empty vector.
  if (img.Encode(pBuffer, nSize, IMAGEKIT_FORMAT_PNG)) out.assign(pBuffer, pBuffer + nSize);
  free(pBuffer);
  return out;
}

// Surfaces of the headless DirectDraw stand-in at a chosen display format.
class SurfaceTest : public ::testing::Test {
protected:
  void SetUp() override {
    TrDdrawReset();
    m_pMgr = new CDirectDrawMgr();
  }
  void TearDown() override {
    // The manager goes before the reset, and the reset leaves nothing for the next test to
    // inherit.
    delete m_pMgr;
    TrDdrawReset();
  }
  // 16 (5-6-5, or 5-5-5 with b555) or 32 bits.
  void InitDisplay(DWORD dwBpp, BOOL b555 = FALSE) {
    TrDdrawSetDesktopFormat(32, b555);
    // A failed ASSERT leaves just this helper, so the calling test still runs on.
    ASSERT_TRUE(m_pMgr->Init(nullptr, nullptr, 800, 600, dwBpp, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN));
  }
  CDirImageSurf* Surface(int w, int h) {
    CDirImageSurf* p = m_pMgr->CreateSurface(w, h, 0, 0, DIRSURF_NO_KEY);
    // A failure is recorded but null is still returned, so callers check the pointer before use.
    EXPECT_NE(p, nullptr);
    return p;
  }
  static uint32_t Get(CDirSurf* p, int x, int y) {
    uint8_t* pBits = static_cast<uint8_t*>(p->Lock(nullptr));
    // A 16-bit pixel fills just two of the four bytes, so the rest must start at zero. A failed
    // lock also reads as 0.
    uint32_t v = 0;
    if (pBits) {
      memcpy(&v, pBits + y * p->m_Desc.lPitch + x * int(p->m_dwBytesPerPixel), p->m_dwBytesPerPixel);
      p->Unlock();
    }
    return v;
  }
  static void FillAll(CDirSurf* p, uint32_t v) {
    // One lock covers the whole fill, and v must already be packed in the surface's own pixel
    // format.
    uint8_t* pBits = static_cast<uint8_t*>(p->Lock(nullptr));
    if (!pBits) return;
    for (int y = 0; y < p->GetHeight(); y++)
      for (int x = 0; x < p->GetWidth(); x++)
        memcpy(pBits + y * p->m_Desc.lPitch + x * int(p->m_dwBytesPerPixel), &v, p->m_dwBytesPerPixel);
    p->Unlock();
  }

  CDirectDrawMgr* m_pMgr = nullptr;
};

}  // namespace text_test
