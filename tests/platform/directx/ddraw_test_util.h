/*
 * Shared support for DirectDraw tests: a fixture that owns a device and its surfaces, and a scoped
 * lock for reading and writing pixels. StartDesktop resets the shared state before it creates the
 * device, and TearDown releases the surfaces, then the device, and checks that none are left.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "directx/ddraw.h"
#include "directx/ddraw_ext.h"

namespace ddraw_test {

// A DirectDraw object at the normal cooperative level on a desktop of the given format.
class DirectDrawTest : public ::testing::Test {
protected:
  // The format is set before the device is created. Callers must have released the previous m_pDD,
  // because it is overwritten here.
  void StartDesktop(DWORD dwBpp, BOOL b555) {
    TrDdrawReset();
    TrDdrawSetDesktopFormat(dwBpp, b555);
    LPDIRECTDRAW pDD = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &pDD, nullptr), DD_OK);
    ASSERT_EQ(pDD->QueryInterface(IID_IDirectDraw2, reinterpret_cast<LPVOID*>(&m_pDD)), DD_OK);
    // QueryInterface added its own reference, so m_pDD keeps the object alive.
    pDD->Release();
    ASSERT_EQ(m_pDD->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  }
  void SetUp() override { StartDesktop(32, FALSE); }
  void TearDown() override {
    for (auto it = m_Surfaces.rbegin(); it != m_Surfaces.rend(); ++it) (*it)->Release();
    if (m_pDD) m_pDD->Release();
    TrDdrawReset();
    EXPECT_EQ(TrDdrawLiveSurfaceCount(), 0) << "every surface released";
  }

  LPDIRECTDRAWSURFACE Offscreen(DWORD w, DWORD h, DWORD dwBpp = 0) {
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = w;
    desc.dwHeight = h;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    // With 0 no format is passed and the surface takes that of the desktop.
    if (dwBpp) {
      desc.dwFlags |= DDSD_PIXELFORMAT;
      desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
      desc.ddpfPixelFormat.dwRGBBitCount = dwBpp;
    }
    LPDIRECTDRAWSURFACE p = nullptr;
    EXPECT_EQ(m_pDD->CreateSurface(&desc, &p, nullptr), DD_OK);
    if (p) m_Surfaces.push_back(p);
    return p;
  }
  LPDIRECTDRAWSURFACE Keep(LPDIRECTDRAWSURFACE p) {
    if (p) m_Surfaces.push_back(p);
    return p;
  }

  IDirectDraw2* m_pDD = nullptr;
  std::vector<LPDIRECTDRAWSURFACE> m_Surfaces;
};

// Reads and writes pixels through Lock.
struct Pixels {
  explicit Pixels(LPDIRECTDRAWSURFACE p) : m_p(p) {
    std::memset(&m_Desc, 0, sizeof(m_Desc));
    m_Desc.dwSize = sizeof(m_Desc);
    // A failed lock is kept in m_hr, not asserted; the destructor then skips Unlock.
    m_hr = p->Lock(nullptr, &m_Desc, DDLOCK_WAIT, nullptr);
  }
  ~Pixels() {
    if (m_hr == DD_OK) m_p->Unlock(nullptr);
  }
  uint8_t* Row(int y) const { return static_cast<uint8_t*>(m_Desc.lpSurface) + y * m_Desc.lPitch; }
  uint32_t Get(int x, int y) const {
    // Starting from zero clears the bytes that a 16-bit or 24-bit pixel does not fill.
    uint32_t v = 0;
    std::memcpy(&v, Row(y) + x * Bpp(), Bpp());
    return v;
  }
  void Set(int x, int y, uint32_t v) const { std::memcpy(Row(y) + x * Bpp(), &v, Bpp()); }
  int Bpp() const { return int(m_Desc.ddpfPixelFormat.dwRGBBitCount / 8); }
  LPDIRECTDRAWSURFACE m_p;
  DDSURFACEDESC m_Desc;
  HRESULT m_hr;
};

inline void SetKey(LPDIRECTDRAWSURFACE p, DWORD key) {
  // Equal low and high values make the range a single colour.
  DDCOLORKEY ck = {key, key};
  ASSERT_EQ(p->SetColorKey(DDCKEY_SRCBLT, &ck), DD_OK);
}

}  // namespace ddraw_test
