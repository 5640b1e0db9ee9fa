// Colour-keyed fast blits, translucent blits and the frame present, ours against SDL2 (plain and
// RLE) and pixman on the same pixels. Pairs are named BM_Ours/<name> and BM_Peer/<name>.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "directx/ddraw.h"
#include "directx/ddraw_ext.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DirectDrawMgr.h"

namespace {

// The sprite benchmarks take positions modulo kW - kSprite = 704 and kH - kSprite = 504, so
// kSprite has to stay below both sizes, and a sprite at the largest position still ends inside the
// frame.
constexpr int kW = 800, kH = 600, kSprite = 96;

// XRGB pictures with the magenta key where they are transparent: a frame of scattered blobs
// (about 45% transparent) and a round sprite (about 30% transparent, the corners and a notch).
std::vector<uint32_t> FramePicture() {
  // Everything starts as the key, and a blob must not produce it by chance. OR-ing 0x101010 into
  // the colour sets bit 12, in the green byte, and the later XOR value is at most 799 * 3 + 599 =
  // 2996, below 4096, so it can't clear that bit. Green is therefore never 0 inside a blob, at
  // either depth.
  std::vector<uint32_t> px(size_t(kW) * kH, 0xFF00FF);
  // The fixed seed makes each call return the same picture, so our scene and the peers work on
  // equal pixels and runs can be compared.
  std::mt19937 rng(11);
  for (int i = 0; i < 140; ++i) {
    // The order of the draws shapes the picture: x, y, radius, then colour. The radius is 12 to
    // 51, and centres may lie near an edge, which is why the loops below clamp their bounds.
    int cx = int(rng() % kW), cy = int(rng() % kH), r = 12 + int(rng() % 40);
    uint32_t c = (rng() & 0xFFFFFF) | 0x101010;
    for (int y = std::max(0, cy - r); y < std::min(kH, cy + r); ++y)
      for (int x = std::max(0, cx - r); x < std::min(kW, cx + r); ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) px[size_t(y) * kW + x] = c ^ uint32_t(x * 3 + y);
  }
  return px;
}

// A pixel is solid when its distance from the centre, 47.5, is at most 47.5. The notch cuts the
// right half of the top 14 rows, so the sprite isn't symmetrical.
std::vector<uint32_t> SpritePicture() {
  std::vector<uint32_t> px(size_t(kSprite) * kSprite, 0xFF00FF);
  const double c = (kSprite - 1) / 2.0;
  for (int y = 0; y < kSprite; ++y)
    for (int x = 0; x < kSprite; ++x) {
      double d = std::hypot(x - c, y - c);
      // The shade grows by 3, 2 and 1 in red, green and blue per whole pixel of distance. At the
      // largest step, 47, the sum is 0xAD9EAF, so no byte carries into its neighbour and green
      // stays at 0x40 or more, clear of the key.
      if (d <= c && !(x > c && y < 14)) px[size_t(y) * kSprite + x] = 0x204080u + uint32_t(int(d) * 0x030201);
    }
  return px;
}

// Drops the low 3, 2 and 3 bits of red, green and blue. The key 0xFF00FF becomes 0xF81F, the value
// both scenes set as their 16-bit key. Nearby colours such as 0xF803F8 fall on it too, so solid
// pixels need a green of at least 4.
uint16_t To565(uint32_t v) { return uint16_t(((v >> 8) & 0xF800) | ((v >> 5) & 0x07E0) | ((v >> 3) & 0x1F)); }

// ---- Ours: the DirectDraw stand-in and the engine's surfaces ----

struct OursScene {
  CDirectDrawMgr mgr;
  CDirImageSurf* pDst = nullptr;
  CDirImageSurf* pFrame = nullptr;
  CDirImageSurf* pSprite = nullptr;

  // Takes 16 or 32 bits. Building the scene generates, converts and stores both pictures, so the
  // benchmarks do it before their timed loops.
  explicit OursScene(DWORD dwBpp) {
    TrDdrawReset();
    mgr.Init(nullptr, nullptr, kW, kH, dwBpp, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    // The key is given in the surface's own pixel format. It has to equal what Make stores for
    // 0xFF00FF exactly, or the background would be drawn as solid magenta.
    const DWORD dwKey = dwBpp == 16 ? 0xF81F : 0xFF00FF;
    pDst = mgr.CreateSurface(kW, kH, 0, 0, DIRSURF_NO_KEY);
    pFrame = Make(FramePicture(), kW, kH, dwBpp, dwKey);
    pSprite = Make(SpritePicture(), kSprite, kSprite, dwBpp, dwKey);
  }
  // Creates a keyed surface through mgr and writes the picture into it under a lock, converting to
  // 565 at 16 bits and storing the value unchanged otherwise.
  CDirImageSurf* Make(const std::vector<uint32_t>& px, int w, int h, DWORD dwBpp, DWORD dwKey) {
    CDirImageSurf* p = mgr.CreateSurface(w, h, 0, 0, dwKey);
    BYTE* bits = static_cast<BYTE*>(p->Lock(nullptr));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The source is tightly packed, w pixels per row, while the surface has its own pitch. The
        // pitch counts bytes, so the row offset is added to the BYTE pointer before the cast to a
        // pixel type.
        uint32_t v = px[size_t(y) * w + x];
        if (dwBpp == 16)
          reinterpret_cast<uint16_t*>(bits + y * p->m_Desc.lPitch)[x] = To565(v);
        else
          reinterpret_cast<uint32_t*>(bits + y * p->m_Desc.lPitch)[x] = v;
      }
    p->Unlock();
    return p;
  }
};

// One iteration is one keyed blit of the whole frame.
void OursKeyFrame(benchmark::State& state, DWORD dwBpp) {
  OursScene s(dwBpp);
  for (auto _ : state) s.pDst->BltFast(0, 0, s.pFrame, nullptr, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY);
  // Transparent pixels are counted as well: 960,000 bytes per blit at 16 bits and 1,920,000 at 32.
  // The peers count the same way, which makes the rates comparable even with a plain memory copy.
  // The cast comes first so the product is computed in 64 bits.
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * (dwBpp / 8));
}

// Draws 48 sprites per iteration at scattered positions that need no clipping: sprite 8 goes to x
// = 776 % 704 = 72, y = 488. SdlSprites repeats the formula, and the two must change together to
// stay a fair pair.
void OursKeySprites(benchmark::State& state, DWORD dwBpp) {
  OursScene s(dwBpp);
  for (auto _ : state)
    for (int i = 0; i < 48; ++i)
      s.pDst->BltFast(DWORD((i * 97) % (kW - kSprite)), DWORD((i * 61) % (kH - kSprite)), s.pSprite, nullptr,
                      DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY);
  state.SetItemsProcessed(int64_t(state.iterations()) * 48);
}

void OursTranslucent(benchmark::State& state, DWORD dwBpp) {
  OursScene s(dwBpp);
  RECT r = {0, 0, kW, kH};
  // The level 128 matches the alpha of 128 given to SDL and the 0x8080 mask given to pixman. The
  // destination is not reset, so each blend works on the result of the one before.
  for (auto _ : state) s.pDst->BltFastTranslucent(&r, s.pFrame, &r, 128);
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * (dwBpp / 8));
}

// ---- SDL2 peers ----

struct SdlScene {
  SDL_Surface* pDst;
  SDL_Surface* pFrame;
  SDL_Surface* pSprite;
  // An nAlpha of 255 gives a pure keyed copy and a lower one a keyed blend. bRle asks SDL for its
  // run-length form of the two source surfaces.
  SdlScene(DWORD dwBpp, bool bRle, int nAlpha) {
    // SDL's RGB888 is a 4-byte pixel with an unused top byte, so it holds the XRGB pictures
    // unchanged.
    const Uint32 fmt = dwBpp == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
    pDst = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, int(dwBpp), fmt);
    pFrame = Make(FramePicture(), kW, kH, dwBpp, fmt);
    pSprite = Make(SpritePicture(), kSprite, kSprite, dwBpp, fmt);
    for (SDL_Surface* p : {pFrame, pSprite}) {
      SDL_SetColorKey(p, SDL_TRUE, dwBpp == 16 ? 0xF81F : 0xFF00FF);
      // At 255 the blend mode is left alone. A surface without an alpha channel starts with
      // blending off, so the plain keyed blit is what gets measured.
      if (nAlpha < 255) {
        SDL_SetSurfaceBlendMode(p, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceAlphaMod(p, Uint8(nAlpha));
      }
      // SDL only notes the request here and encodes the surface at its first blit, so that cost
      // falls in the first timed iteration. The pixels have to be complete before this point,
      // because an encoded surface may no longer be written without locking it.
      if (bRle) SDL_SetSurfaceRLE(p, 1);
    }
  }
  // The scene owns its three surfaces; each benchmark keeps it as one local object and doesn't
  // copy it.
  ~SdlScene() {
    SDL_FreeSurface(pDst);
    SDL_FreeSurface(pFrame);
    SDL_FreeSurface(pSprite);
  }
  // Writes the same pixels as OursScene::Make. Going straight to p->pixels works because a new
  // software surface without RLE needs no lock.
  static SDL_Surface* Make(const std::vector<uint32_t>& px, int w, int h, DWORD dwBpp, Uint32 fmt) {
    SDL_Surface* p = SDL_CreateRGBSurfaceWithFormat(0, w, h, int(dwBpp), fmt);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t v = px[size_t(y) * w + x];
        BYTE* row = static_cast<BYTE*>(p->pixels) + y * p->pitch;
        if (dwBpp == 16)
          reinterpret_cast<uint16_t*>(row)[x] = To565(v);
        else
          reinterpret_cast<uint32_t*>(row)[x] = v;
      }
    return p;
  }
};

void SdlFrame(benchmark::State& state, DWORD dwBpp, bool bRle, int nAlpha) {
  SdlScene s(dwBpp, bRle, nAlpha);
  for (auto _ : state) {
    // SDL_BlitSurface writes the clipped rectangle back into d, so it is set afresh for each blit.
    SDL_Rect d = {0, 0, kW, kH};
    SDL_BlitSurface(s.pFrame, nullptr, s.pDst, &d);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * (dwBpp / 8));
}

// Alpha is fixed at 255 here, so the sprite pairs compare keyed copies alone.
void SdlSprites(benchmark::State& state, DWORD dwBpp, bool bRle) {
  SdlScene s(dwBpp, bRle, 255);
  for (auto _ : state)
    for (int i = 0; i < 48; ++i) {
      SDL_Rect d = {(i * 97) % (kW - kSprite), (i * 61) % (kH - kSprite), kSprite, kSprite};
      SDL_BlitSurface(s.pSprite, nullptr, s.pDst, &d);
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * 48);
}

// ---- pixman: OVER with a constant mask of 128, the key turned into alpha 0 ----

void PixmanTranslucent(benchmark::State& state, DWORD dwBpp) {
  std::vector<uint32_t> frame = FramePicture();
  std::vector<uint32_t> argb(frame.size());
  // pixman expects premultiplied colour, so a key pixel must become 0 in all four bytes; colour
  // left under alpha 0 would still be added to the destination. Other pixels become opaque.
  for (size_t i = 0; i < frame.size(); ++i) argb[i] = frame[i] == 0xFF00FF ? 0 : (frame[i] | 0xFF000000u);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, argb.data(), kW * 4);
  // Sized for 32 bits in both cases. The 16-bit image uses the first half, with 800 * 2 = 1600
  // bytes per row.
  std::vector<uint32_t> dstBits(size_t(kW) * kH);
  pixman_image_t* dst = dwBpp == 16 ? pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, dstBits.data(), kW * 2)
                                    : pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, dstBits.data(), kW * 4);
  // pixman colours have 16 bits per channel, and 0x8080 is 128 * 257, the exact widening of the
  // 8-bit value 128. Only alpha matters in this mask.
  pixman_color_t half = {0, 0, 0, 0x8080};
  pixman_image_t* mask = pixman_image_create_solid_fill(&half);
  // Source alpha is scaled by the mask first, so an opaque pixel gives about 128/255 of the source
  // plus 127/255 of the destination, and a key pixel leaves the destination as it was.
  for (auto _ : state) pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kW, kH);
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * (dwBpp / 8));
  // The images point into argb and dstBits without owning them, so they are released while both
  // vectors still exist.
  pixman_image_unref(mask);
  pixman_image_unref(dst);
  pixman_image_unref(src);
}

// Serves as the yardstick of moving a whole frame with no key test or blending. Both buffers are
// filled beforehand, so their pages are already in memory when timing starts.
void Memcpy(benchmark::State& state, DWORD dwBpp) {
  const size_t n = size_t(kW) * kH * (dwBpp / 8);
  std::vector<BYTE> a(n, 1), b(n, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n);
    // Makes the copied buffer count as used, so the compiler can't drop the copy.
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

// ---- Present: a full-screen flip chain shown in a (dummy-driver) window ----

void Present(benchmark::State& state, DWORD dwBpp) {
  // The window is opened before the inner block and closed after it, so the manager is destroyed
  // while the window still exists.
  TrDdrawOpenTestWindow(kW, kH);
  {
    CDirectDrawMgr mgr;
    TrDdrawReset();
    mgr.Init(nullptr, nullptr, kW, kH, dwBpp, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    CDirPrimarySurf* pPrimary = mgr.CreateFlippingPrimary(1);
    CDirSurf* pBack = mgr.GetBackBuffer(pPrimary, DDSCAPS_BACKBUFFER);
    // The back buffer is filled once and nothing is drawn in the loop, so the time is that of Flip
    // alone.
    pBack->Fill(0x1234);
    for (auto _ : state) pPrimary->Flip(nullptr);
    state.SetItemsProcessed(int64_t(state.iterations()));
  }
  TrDdrawCloseTestWindow();
}

// One step of a screen transition: the ring of one-pixel lines a growing box adds (the rings of
// the whole pattern in turn), each line shown from the back buffer as it is drawn.
void TransitionFrame(benchmark::State& state) {
  SDL_Window* pWindow = SDL_CreateWindow("bench", 0, 0, kW, kH, SDL_WINDOW_HIDDEN);
  // The window has to be handed over before the surfaces are set up and used below.
  TrPresentUseWindow(pWindow);
  {
    CDirectDrawMgr mgr;
    TrDdrawReset();
    mgr.Init(nullptr, nullptr, kW, kH, 32, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    CDirPrimarySurf* pPrimary = mgr.CreateFlippingPrimary(1);
    CDirSurf* pBack = mgr.GetBackBuffer(pPrimary, DDSCAPS_BACKBUFFER);
    pBack->Fill(0x1234);
    int k = 1;
    for (auto _ : state) {
      // Each side is clamped to the screen. At k = 1 the box is columns 399 to 401 and rows 299 to
      // 301. From k = 300 the top and bottom lines stay on rows 0 and 599 while the sides go on
      // outwards.
      const LONG l = std::max(kW / 2 - k, 0), r = std::min(kW / 2 + k, kW - 1);
      const LONG t = std::max(kH / 2 - k, 0), b = std::min(kH / 2 + k, kH - 1);
      // RECT excludes its right and bottom edges, hence the + 1. The side strips run from t + 1 to
      // b, leaving out the corners that the horizontal lines already cover, so no pixel is copied
      // twice. At k = 1 each side strip is a single pixel.
      RECT rects[4] = {{l, t, r + 1, t + 1}, {l, b, r + 1, b + 1}, {l, t + 1, l + 1, b}, {r, t + 1, r + 1, b}};
      for (RECT& rc : rects) pPrimary->GetSurface()->Blt(&rc, pBack->GetSurface(), &rc, DDBLT_WAIT, nullptr);
      // Runs 1 to 400 and then starts again at 1, so a long run averages short and long rings.
      k = k % 400 + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
  }
  // The presenter is told about the window and detached from it before SDL destroys it, so it
  // isn't left holding a dead window.
  TrPresentWindowDestroying(pWindow);
  TrPresentUseWindow(nullptr);
  SDL_DestroyWindow(pWindow);
}

}  // namespace

// The text after the slash joins a pair, so it must match exactly on both sides. Our function is
// registered again for each peer it is set against.
BENCHMARK_CAPTURE(OursKeyFrame, keyblit_frame16_vs_sdl, 16)->Name("BM_Ours/keyblit_frame16_vs_sdl");
BENCHMARK_CAPTURE(SdlFrame, keyblit_frame16_vs_sdl, 16, false, 255)->Name("BM_Peer/keyblit_frame16_vs_sdl");
BENCHMARK_CAPTURE(OursKeyFrame, keyblit_frame16_vs_sdl_rle, 16)->Name("BM_Ours/keyblit_frame16_vs_sdl_rle");
BENCHMARK_CAPTURE(SdlFrame, keyblit_frame16_vs_sdl_rle, 16, true, 255)->Name("BM_Peer/keyblit_frame16_vs_sdl_rle");
BENCHMARK_CAPTURE(OursKeyFrame, keyblit_frame16_vs_memcpy, 16)->Name("BM_Ours/keyblit_frame16_vs_memcpy");
BENCHMARK_CAPTURE(Memcpy, keyblit_frame16_vs_memcpy, 16)->Name("BM_Peer/keyblit_frame16_vs_memcpy");
BENCHMARK_CAPTURE(OursKeyFrame, keyblit_frame32_vs_sdl, 32)->Name("BM_Ours/keyblit_frame32_vs_sdl");
BENCHMARK_CAPTURE(SdlFrame, keyblit_frame32_vs_sdl, 32, false, 255)->Name("BM_Peer/keyblit_frame32_vs_sdl");
BENCHMARK_CAPTURE(OursKeyFrame, keyblit_frame32_vs_sdl_rle, 32)->Name("BM_Ours/keyblit_frame32_vs_sdl_rle");
BENCHMARK_CAPTURE(SdlFrame, keyblit_frame32_vs_sdl_rle, 32, true, 255)->Name("BM_Peer/keyblit_frame32_vs_sdl_rle");
BENCHMARK_CAPTURE(OursKeyFrame, keyblit_frame32_vs_memcpy, 32)->Name("BM_Ours/keyblit_frame32_vs_memcpy");
BENCHMARK_CAPTURE(Memcpy, keyblit_frame32_vs_memcpy, 32)->Name("BM_Peer/keyblit_frame32_vs_memcpy");

BENCHMARK_CAPTURE(OursKeySprites, keyblit_sprite16_vs_sdl, 16)->Name("BM_Ours/keyblit_sprite16_vs_sdl");
BENCHMARK_CAPTURE(SdlSprites, keyblit_sprite16_vs_sdl, 16, false)->Name("BM_Peer/keyblit_sprite16_vs_sdl");
BENCHMARK_CAPTURE(OursKeySprites, keyblit_sprite16_vs_sdl_rle, 16)->Name("BM_Ours/keyblit_sprite16_vs_sdl_rle");
BENCHMARK_CAPTURE(SdlSprites, keyblit_sprite16_vs_sdl_rle, 16, true)->Name("BM_Peer/keyblit_sprite16_vs_sdl_rle");
BENCHMARK_CAPTURE(OursKeySprites, keyblit_sprite32_vs_sdl, 32)->Name("BM_Ours/keyblit_sprite32_vs_sdl");
BENCHMARK_CAPTURE(SdlSprites, keyblit_sprite32_vs_sdl, 32, false)->Name("BM_Peer/keyblit_sprite32_vs_sdl");
BENCHMARK_CAPTURE(OursKeySprites, keyblit_sprite32_vs_sdl_rle, 32)->Name("BM_Ours/keyblit_sprite32_vs_sdl_rle");
BENCHMARK_CAPTURE(SdlSprites, keyblit_sprite32_vs_sdl_rle, 32, true)->Name("BM_Peer/keyblit_sprite32_vs_sdl_rle");

BENCHMARK_CAPTURE(OursTranslucent, translucent16_vs_sdl_alpha, 16)->Name("BM_Ours/translucent16_vs_sdl_alpha");
BENCHMARK_CAPTURE(SdlFrame, translucent16_vs_sdl_alpha, 16, false, 128)->Name("BM_Peer/translucent16_vs_sdl_alpha");
BENCHMARK_CAPTURE(OursTranslucent, translucent16_vs_sdl_alpha_rle, 16)->Name("BM_Ours/translucent16_vs_sdl_alpha_rle");
BENCHMARK_CAPTURE(SdlFrame, translucent16_vs_sdl_alpha_rle, 16, true, 128)
    ->Name("BM_Peer/translucent16_vs_sdl_alpha_rle");
BENCHMARK_CAPTURE(OursTranslucent, translucent16_vs_pixman, 16)->Name("BM_Ours/translucent16_vs_pixman");
BENCHMARK_CAPTURE(PixmanTranslucent, translucent16_vs_pixman, 16)->Name("BM_Peer/translucent16_vs_pixman");
BENCHMARK_CAPTURE(OursTranslucent, translucent32_vs_sdl_alpha, 32)->Name("BM_Ours/translucent32_vs_sdl_alpha");
BENCHMARK_CAPTURE(SdlFrame, translucent32_vs_sdl_alpha, 32, false, 128)->Name("BM_Peer/translucent32_vs_sdl_alpha");
BENCHMARK_CAPTURE(OursTranslucent, translucent32_vs_sdl_alpha_rle, 32)->Name("BM_Ours/translucent32_vs_sdl_alpha_rle");
BENCHMARK_CAPTURE(SdlFrame, translucent32_vs_sdl_alpha_rle, 32, true, 128)
    ->Name("BM_Peer/translucent32_vs_sdl_alpha_rle");
BENCHMARK_CAPTURE(OursTranslucent, translucent32_vs_pixman, 32)->Name("BM_Ours/translucent32_vs_pixman");
BENCHMARK_CAPTURE(PixmanTranslucent, translucent32_vs_pixman, 32)->Name("BM_Peer/translucent32_vs_pixman");

// Both sides of this pair are our own Present: the 16-bit one takes the Ours name and the 32-bit
// one stands as the peer.
BENCHMARK_CAPTURE(Present, present16_vs_present32, 16)->Name("BM_Ours/present16_vs_present32");
BENCHMARK_CAPTURE(Present, present16_vs_present32, 32)->Name("BM_Peer/present16_vs_present32");
BENCHMARK_CAPTURE(Present, present32_vs_memcpy, 32)->Name("BM_Ours/present32_vs_memcpy");
BENCHMARK_CAPTURE(Memcpy, present32_vs_memcpy, 32)->Name("BM_Peer/present32_vs_memcpy");
BENCHMARK(TransitionFrame)->Name("BM_Ours/transition_frame_vs_present");
BENCHMARK_CAPTURE(Present, transition_frame_vs_present, 32)->Name("BM_Peer/transition_frame_vs_present");

int main(int argc, char** argv) {
  // The hint has to be set before SDL_Init picks a driver. An SDL_VIDEODRIVER environment variable
  // still takes precedence over it.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SDL_Quit();
  return 0;
}
