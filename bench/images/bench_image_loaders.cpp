// Loading a folder of 100 PNG frames from an archive into display-format surfaces (an image set),
// against libpng's own decode of the same items' bytes into 24-bit rows.
#include <benchmark/benchmark.h>
#include <png.h>

#include <vector>

#include "BenchEngine.h"
#include "image/ImageSet.h"
#include "rez/RezDir.h"
#include "rez/RezMgr.h"

namespace {

// Must match the folders png_frames_tree creates under its output folder.
const char kFolder[] = "BENCH\\IMAGES\\FRAMES";

// Shared by both benchmarks. main starts the engine and opens the archive before any benchmark
// runs, and closes them after the last.
CQorEngine g_Engine;
CRezMgr g_Rez;

void BM_OursPngFolderLoad(benchmark::State& state) {
  CRezDir* pDir = g_Rez.FindDir(kFolder);
  if (!pDir) {
    state.SkipWithError("no frames folder");
    return;
  }
  for (auto _ : state) {
    // A new set for each iteration, so every pass loads all frames again instead of finding them
    // present.
    CImageSet set(&g_Engine, 0, 0);
    // The count is checked in full, because a partial load would look faster than it is.
    if (set.LoadFromRezDir(pDir) != 100) state.SkipWithError("load failed");
    // Freeing the surfaces is kept out of the time. The set's destructor still runs after timing
    // resumes, but by then Free has been called.
    state.PauseTiming();
    set.Free();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

void BM_PeerPngFolderLoad(benchmark::State& state) {
  CRezDir* pDir = g_Rez.FindDir(kFolder);
  if (!pDir) {
    state.SkipWithError("no frames folder");
    return;
  }
  std::vector<unsigned char> pixels;
  for (auto _ : state) {
    // Goes through every type group and every item in it without filtering, so the folder must
    // hold nothing but PNG files.
    for (CRezTypeGroup* pGroup = pDir->GetFirstTypeGroup(); pGroup; pGroup = pDir->GetNextTypeGroup(pGroup))
      for (CRezItem* pItem = pGroup->GetFirstItem(); pItem; pItem = pGroup->GetNextItem(pItem)) {
        const BYTE* pData = pItem->GetData();
        // libpng requires the structure zeroed and its version set before the header is read.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!pData || !png_image_begin_read_from_memory(&image, pData, pItem->GetSize())) {
          state.SkipWithError("header failed");
          return;
        }
        image.format = PNG_FORMAT_BGR;
        // Rounds a row up to 4 bytes: a width of 96 gives 288, and 97 would give 292 instead of
        // 291. The negative stride passed below stores the rows bottom-up.
        const png_int_32 stride = png_int_32((image.width * 3 + 3) & ~3u);
        pixels.assign(size_t(stride) * image.height, 0);
        if (!png_image_finish_read(&image, nullptr, pixels.data(), -stride, nullptr)) state.SkipWithError("decode");
        benchmark::DoNotOptimize(pixels.data());
        // Gives back the data taken by GetData once the item is decoded.
        pItem->FreeData();
      }
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

}  // namespace

int main(int argc, char** argv) {
  benchengine::UseDummyDrivers();
  // The order matters: the engine starts first, and a failure there skips opening the archive.
  if (!benchengine::Start(g_Engine, 32) || !g_Rez.OpenFile(BENCH_FRAMES_ARCHIVE)) return 1;
  benchmark::RegisterBenchmark("BM_Ours/png_folder_load", BM_OursPngFolderLoad)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Peer/png_folder_load", BM_PeerPngFolderLoad)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_Rez.Close();
  g_Engine.Term();
  return 0;
}
