// PNG decoding from memory: the imaging kit against libpng's own simplified reader on the same
// 100 sprite-sized frames, both ending with 24-bit blue-green-red pixels.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdlib>
#include <vector>

#include "imagekit/imagekit.h"

namespace {

constexpr int kFrames = 100;
constexpr int kWidth = 96;
constexpr int kHeight = 72;

using Bytes = std::vector<unsigned char>;

// Frames with smooth shading and some detail, as drawn sprites have.
const std::vector<Bytes>& Frames() {
  // Built once, on the first call. Both benchmarks call Frames before their loops, so encoding is
  // never timed and both decode the same bytes.
  static const std::vector<Bytes> frames = [] {
    std::vector<Bytes> out;
    // The seed carries on from frame to frame, so each frame gets different noise, yet every run
    // produces the same 100 frames.
    unsigned seed = 12345;
    for (int f = 0; f < kFrames; ++f) {
      CxImage image;
      image.Create(kWidth, kHeight, 24);
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          seed = seed * 1103515245u + 12345u;
          // Takes bits 16 to 18, a value from 0 to 7, because the lowest bits of such a generator
          // repeat after very few steps.
          const BYTE noise = BYTE((seed >> 16) & 7);
          // RGBQUAD is ordered blue, green, red. The blue ramp may wrap: x = 95 in frame 99 gives
          // 289, stored as 33. Green peaks at 71 * 3 + 7 = 220 and doesn't.
          image.SetPixelColor(x, y, RGBQUAD{BYTE(x * 2 + f), BYTE(y * 3 + noise), BYTE((x + y + f * 5) & 0xFF), 0});
        }
      BYTE* buffer = nullptr;
      long size = 0;
      // Encode hands back a buffer the caller must release with free, so it is copied into the
      // vector first.
      if (!image.Encode(buffer, size, IMAGEKIT_FORMAT_PNG)) std::abort();
      out.emplace_back(buffer, buffer + size);
      std::free(buffer);
    }
    return out;
  }();
  return frames;
}

void BM_OursPngDecode(benchmark::State& state) {
  const auto& frames = Frames();
  for (auto _ : state) {
    for (const Bytes& f : frames) {
      // The constructor does the decoding. The image lives for one frame, so its allocation and
      // release are part of the measured time.
      CxImage image(f.data(), DWORD(f.size()), IMAGEKIT_FORMAT_PNG);
      if (!image.IsValid()) state.SkipWithError("decode failed");
      benchmark::DoNotOptimize(image.GetBits());
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_PeerPngDecode(benchmark::State& state) {
  const auto& frames = Frames();
  // Kept outside the loop so its memory is reused. assign still clears 288 * 72 = 20,736 bytes for
  // each frame, and that is timed.
  std::vector<unsigned char> pixels;
  for (auto _ : state) {
    for (const Bytes& f : frames) {
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      if (!png_image_begin_read_from_memory(&image, f.data(), f.size())) state.SkipWithError("header failed");
      image.format = PNG_FORMAT_BGR;
      // The rows get the 4-byte padding of a bitmap; at a width of 96 the 288 bytes need none.
      const png_int_32 stride = png_int_32((image.width * 3 + 3) & ~3u);
      pixels.assign(size_t(stride) * image.height, 0);
      // A negative stride stores the rows bottom-up, as the kit does.
      if (!png_image_finish_read(&image, nullptr, pixels.data(), -stride, nullptr)) state.SkipWithError("decode failed");
      benchmark::DoNotOptimize(pixels.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

}  // namespace

// No engine or video driver is started, since both sides only work on memory.
int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("BM_Ours/png_decode", BM_OursPngDecode)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Peer/png_decode", BM_PeerPngDecode)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
