// PID records in the sprite form: loaded for 8- and 16-bit displays, and loaded records drawn
// whole, mirrored and flipped into a surface of their depth.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "directx/ddraw.h"
#include "image/PidSprite.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/PixelFormat.h"

namespace {

// A DirectDraw object with a 64 x 64 surface of each depth; made once.
struct Targets {
  IDirectDraw* pDD = nullptr;
  IDirectDraw2* pDD2 = nullptr;
  CDirSurf surf8, surf16;
  // The interfaces CreateSurface returned. QueryInterface adds a reference of its own for the one
  // that is attached, so these need a separate Release.
  IDirectDrawSurface* pMade[2] = {nullptr, nullptr};
  // Teardown runs from the inside out: the wrappers, the surfaces, then the DirectDraw interfaces
  // that made them.
  ~Targets() {
    surf8.Release();
    surf16.Release();
    for (IDirectDrawSurface* p : pMade)
      if (p) p->Release();
    if (pDD2) pDD2->Release();
    if (pDD) pDD->Release();
  }
  Targets() {
    // The 5-6-5 layout: five bits of red on top, six of green, five of blue. The 16-bit surface
    // below is described with the same masks, so sprites loaded for that depth match their target.
    SetDisplayPixelFormat(0xF800, 0x07E0, 0x001F);
    if (DirectDrawCreate(nullptr, &pDD, nullptr) != DD_OK) return;
    pDD->QueryInterface(IID_IDirectDraw2, reinterpret_cast<LPVOID*>(&pDD2));
    pDD2->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    for (auto [pSurf, bpp] : {std::pair{&surf8, 8u}, std::pair{&surf16, 16u}}) {
      DDSURFACEDESC desc = {};
      desc.dwSize = sizeof(desc);
      desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
      desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
      desc.dwWidth = desc.dwHeight = 64;
      desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
      // An 8-bit surface holds palette indices, so it gets the indexed flag and no colour masks.
      desc.ddpfPixelFormat.dwFlags = bpp == 8 ? (DDPF_RGB | DDPF_PALETTEINDEXED8) : DDPF_RGB;
      desc.ddpfPixelFormat.dwRGBBitCount = bpp;
      if (bpp == 16) {
        desc.ddpfPixelFormat.dwRBitMask = 0xF800;
        desc.ddpfPixelFormat.dwGBitMask = 0x07E0;
        desc.ddpfPixelFormat.dwBBitMask = 0x001F;
      }
      IDirectDrawSurface* pSurface = nullptr;
      IDirectDrawSurface2* pSurface2 = nullptr;
      // If a surface can't be made its wrapper stays unattached, and the IsValid test in the
      // harness skips drawing at that depth.
      if (pDD2->CreateSurface(&desc, &pSurface, nullptr) != DD_OK) continue;
      pMade[bpp == 8 ? 0 : 1] = pSurface;
      if (pSurface->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<LPVOID*>(&pSurface2)) == DD_OK)
        pSurf->Attach(pSurface2);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  static Targets targets;
  for (DWORD dwDepth : {8u, 16u}) {
    CPidSprite sprite;
    if (!sprite.Load(pData, DWORD(nSize), dwDepth)) continue;
    CDirSurf& target = dwDepth == 8 ? targets.surf8 : targets.surf16;
    if (!target.IsValid()) continue;
    // Right and bottom name the last column and row, not one past them: a 10 x 4 sprite gives {0,
    // 0, 9, 3}.
    const RECT rcSrc = {0, 0, sprite.m_nWidth - 1, sprite.m_nHeight - 1};
    // Placed across two edges of the 64 x 64 surface: three columns lie left of it, and just rows
    // 60 to 63 remain above the bottom, so a taller sprite has to be clipped there too.
    const RECT rcDest = {-3, 60, 0, 0};
    sprite.Blit(&rcDest, &target, &rcSrc, false, false);
    sprite.Blit(&rcDest, &target, &rcSrc, true, true);
  }
  return 0;
}
