/*
 * Gives each test a fresh DirectDraw manager and direct access to surface pixels. A test first
 * calls InitWindowed or InitFull, then Surface, and wraps the result in Locked, which holds the
 * surface's lock for its own lifetime. The headless DirectDraw state is reset before and after
 * each test.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "directx/ddraw_ext.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DirectDrawMgr.h"
#include "libs/DDrawMgr/PixelFormat.h"

namespace ddrawmgr_test {

// A DirectDraw manager on the headless stand-in, windowed or full screen.
class DDrawMgrTest : public ::testing::Test {
protected:
  void SetUp() override {
    TrDdrawReset();
    m_pMgr = new CDirectDrawMgr();
  }
  void TearDown() override {
    delete m_pMgr;
    // The handler is static and would otherwise carry over into the next test.
    CDirectDrawMgr::SetRestoreHandler(nullptr);
    TrDdrawReset();
    EXPECT_EQ(TrDdrawLiveSurfaceCount(), 0) << "the manager released every surface";
  }
  void InitWindowed(DWORD dwDesktopBpp = 32, BOOL b555 = FALSE) {
    // Init gets no size or depth here and so keeps the desktop's mode, whose format must therefore
    // be set first.
    TrDdrawSetDesktopFormat(dwDesktopBpp, b555);
    ASSERT_TRUE(m_pMgr->Init(nullptr, nullptr, 0, 0, 0, DDSCL_NORMAL));
    ASSERT_TRUE(m_pMgr->ReadDisplayFormat());
  }
  void InitFull(DWORD dwBpp, BOOL b555 = FALSE) {
    // b555 also decides the layout of a 16-bit mode; the desktop itself stays at 32 bits.
    TrDdrawSetDesktopFormat(32, b555);
    ASSERT_TRUE(m_pMgr->Init(nullptr, nullptr, 800, 600, dwBpp, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN));
  }
  CDirImageSurf* Surface(int w, int h, DWORD dwKey = DIRSURF_NO_KEY) {
    CDirImageSurf* p = m_pMgr->CreateSurface(w, h, 0, 0, dwKey);
    EXPECT_NE(p, nullptr);
    return p;
  }

  CDirectDrawMgr* m_pMgr = nullptr;
};

// Whole-surface pixel access through the surface's own lock.
class Locked {
public:
  explicit Locked(CDirSurf* p) : m_p(p), m_pBits(static_cast<uint8_t*>(p->Lock(nullptr))) {}
  // A failed lock must not be matched by an unlock.
  ~Locked() {
    if (m_pBits) m_p->Unlock();
  }
  uint32_t Get(int x, int y) const {
    // Cleared first, because a 16-bit pixel fills just the low two bytes.
    uint32_t v = 0;
    std::memcpy(&v, At(x, y), m_p->m_dwBytesPerPixel);
    return v;
  }
  void Set(int x, int y, uint32_t v) const { std::memcpy(At(x, y), &v, m_p->m_dwBytesPerPixel); }
  // Get and Set do not check the pointer, so ask this first where the lock may fail.
  bool Ok() const { return m_pBits != nullptr; }

private:
  // Rows are lPitch bytes apart, which may exceed width times pixel size.
  uint8_t* At(int x, int y) const { return m_pBits + y * m_p->m_Desc.lPitch + x * int(m_p->m_dwBytesPerPixel); }
  CDirSurf* m_p;
  uint8_t* m_pBits;
};

inline void FillAll(CDirSurf* p, uint32_t v) {
  Locked px(p);
  for (int y = 0; y < p->GetHeight(); ++y)
    for (int x = 0; x < p->GetWidth(); ++x) px.Set(x, y, v);
}

}  // namespace ddrawmgr_test
