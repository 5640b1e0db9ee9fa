/*
 * Gives the image tests a running engine on a test display, and ways to read, compare and save
 * what it draws. StartEngine sets the desktop format, creates a window and starts the engine, and
 * TearDown undoes this in reverse. ReadPixel returns raw values in the display's format and
 * DisplayPixel converts expected colours to the same form, so the two can be compared directly.
 * The PNG writers take their pixels through a reader function, from a surface or from the
 * presented screen.
 */
#include "qor32/image/ImageTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "directx/ddraw_ext.h"
#include "image/ImageSetMgr.h"
#include "imagekit/imagekit.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "libs/DDrawMgr/PixelFormat.h"
#include "rez/RezMgr.h"
#include "win32/win32_ext.h"

namespace imagetest {

// The 16-bit branch uses the loss and shift globals, so the display format must be set first. In
// 5-6-5 red 255 becomes (255 >> 3) << 11 = 0xF800. Blue needs no shift because it fills the lowest
// bits.
DWORD DisplayPixel(DWORD dwDepth, Rgb c) {
  if (dwDepth == 16)
    return DWORD(((c.r >> g_nRedLoss) << g_nRedShift) | ((c.g >> g_nGreenLoss) << g_nGreenShift) | (c.b >> g_nBlueLoss));
  return DWORD(c.r) << 16 | DWORD(c.g) << 8 | c.b;
}

DWORD ReadPixel(CDirSurf* pSurf, int x, int y) {
  // A surface that has a copy is read from the copy, otherwise directly.
  IDirectDrawSurface2* p = pSurf->GetCopy() ? pSurf->GetCopy() : pSurf->GetSurface();
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  // DirectDraw checks this size and refuses the call if it isn't set.
  desc.dwSize = sizeof(desc);
  // The failure value can't be mistaken for a pixel: 16-bit values are smaller and 32-bit ones
  // lose their top byte below.
  if (p->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return 0xDEADBEEF;
  const DWORD dwBytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
  DWORD v = 0;
  // Rows are lPitch bytes apart, which may be more than width times pixel size. As v starts at
  // zero, a 2-byte pixel leaves its upper half clear.
  std::memcpy(&v, static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + x * dwBytes, dwBytes);
  p->Unlock(nullptr);
  if (dwBytes == 4) v &= 0xFFFFFF;
  return v;
}

namespace {

Rgb FromPixel(DWORD dwDepth, DWORD v) {
  if (dwDepth == 16) {
    auto channel = [v](int nShift, int nLoss) {
      // In 5-6-5 red has a loss of 3, so 5 bits: 0xF81F >> 11 gives 31, and 31 << 3 gives 248, not
      // 255. The lost low bits stay zero.
      const int nBits = 8 - nLoss;
      const int n = int(v >> nShift) & ((1 << nBits) - 1);
      return uint8_t(n << nLoss);
    };
    return Rgb{channel(g_nRedShift, g_nRedLoss), channel(g_nGreenShift, g_nGreenLoss), channel(0, g_nBlueLoss)};
  }
  return Rgb{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

}  // namespace

// Returns an empty string when the pictures match, otherwise a message about the first difference.
// Sizes are compared first, so that the loops stay inside the surface.
std::string ComparePixels(CDirSurf* pSurf, const Picture& picture, int nTolerance) {
  if (pSurf->GetWidth() != picture.width || pSurf->GetHeight() != picture.height) {
    std::ostringstream s;
    s << "size " << pSurf->GetWidth() << "x" << pSurf->GetHeight() << ", expected " << picture.width << "x"
      << picture.height;
    return s.str();
  }
  const DWORD dwDepth = pSurf->GetDepth();
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const DWORD dwGot = ReadPixel(pSurf, x, y);
      const DWORD dwWant = DisplayPixel(dwDepth, picture.At(x, y));
      if (dwGot == dwWant) continue;
      if (nTolerance > 0) {
        // Lossy pictures: compare the channels at the display's precision.
        const Rgb got = FromPixel(dwDepth, dwGot), want = FromPixel(dwDepth, dwWant);
        if (std::abs(got.r - want.r) <= nTolerance && std::abs(got.g - want.g) <= nTolerance &&
            std::abs(got.b - want.b) <= nTolerance)
          continue;
      }
      std::ostringstream s;
      s << "pixel " << x << "," << y << " is 0x" << std::hex << dwGot << ", expected 0x" << dwWant;
      return s.str();
    }
  return std::string();
}

bool OpenFixtureArchive(CRezMgr* pRezMgr) { return pRezMgr->OpenFile(IMAGE_FIXTURE_ARCHIVE) != FALSE; }

void EngineTest::StartEngine(DWORD dwDepth, BOOL b555, DWORD dwFlags) {
  TrResetWindowSystem();
  TrDdrawReset();
  // Has to come before Init, since a windowed engine draws in the format of the desktop.
  TrDdrawSetDesktopFormat(dwDepth, b555);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "ImageTest";
  ASSERT_NE(RegisterClassA(&wc), 0);
  // This is the outer size; the frame and caption take their share, so it is larger than the 800
  // by 600 given to Init.
  m_hWnd = CreateWindowExA(0, "ImageTest", "Images", WS_OVERLAPPEDWINDOW, 0, 0, 806, 646, nullptr, nullptr,
                           wc.hInstance, nullptr);
  ASSERT_NE(m_hWnd, nullptr);
  ASSERT_EQ(m_Engine.Init(m_hWnd, 800, 600, dwDepth, QOR_WINDOWED | QOR_NO_SOUND | dwFlags), 1)
      << "first error " << m_Engine.m_dwFirstError;
  // Comes after Init because the key is converted to the display's format. The assertions above
  // return early on failure, so this line isn't reached without an engine.
  m_Engine.m_pImageSetMgr->SetTransparentColor(255, 0, 255);
}

void EngineTest::TearDown() {
  // The engine goes first, while the window and the display it uses still exist.
  m_Engine.Term();
  TrResetWindowSystem();
  TrDdrawReset();
}

CDirSurf* EngineTest::BackSurface() const { return m_Engine.m_pDisplayMgr->GetBackBuffer()->GetSurface(); }

namespace {
// Rows of 0xRRGGBB pixels from the reader, encoded as PNG into the file.
template <class Reader>
bool SavePng(int nWidth, int nHeight, Reader read, const std::string& sPath) {
  CxImage image;
  if (!image.Create(DWORD(nWidth), DWORD(nHeight), 24)) return false;
  for (int y = 0; y < nHeight; ++y) {
    // CxImage stores rows from the bottom up: with a height of 600, picture row 0 goes to row 599.
    // Each pixel is written as blue, green, red.
    BYTE* pRow = image.GetBits(DWORD(nHeight - 1 - y));
    for (int x = 0; x < nWidth; ++x) {
      const DWORD v = read(x, y);
      pRow[x * 3] = BYTE(v);
      pRow[x * 3 + 1] = BYTE(v >> 8);
      pRow[x * 3 + 2] = BYTE(v >> 16);
    }
  }
  BYTE* pPng = nullptr;
  long nSize = 0;
  if (!image.Encode(pPng, nSize, IMAGEKIT_FORMAT_PNG)) return false;
  std::ofstream out(sPath, std::ios::binary);
  out.write(reinterpret_cast<const char*>(pPng), nSize);
  // Encode allocated this buffer, so it is released here once written.
  std::free(pPng);
  // False if the file couldn't be opened or the write failed.
  return bool(out);
}
}  // namespace

bool SaveSurfacePng(CDirSurf* pSurf, const std::string& sPath) {
  return SavePng(pSurf->GetWidth(), pSurf->GetHeight(), [pSurf](int x, int y) { return ReadPixel(pSurf, x, y); }, sPath);
}

bool SavePresentedPng(const std::string& sPath) {
  int nWidth = 0, nHeight = 0;
  // Called without a buffer to learn the size; the second call fills the pixels, row by row from
  // the top.
  TrGetPrimaryPixels(nullptr, 0, &nWidth, &nHeight);
  if (nWidth < 1 || nHeight < 1) return false;
  std::vector<uint32_t> pixels(size_t(nWidth) * size_t(nHeight));
  if (!TrGetPrimaryPixels(pixels.data(), pixels.size(), &nWidth, &nHeight)) return false;
  return SavePng(nWidth, nHeight, [&](int x, int y) { return DWORD(pixels[size_t(y) * size_t(nWidth) + size_t(x)]); },
                 sPath);
}

}  // namespace imagetest
