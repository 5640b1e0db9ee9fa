// Pictures for cars: ChoosePicture on a table of 5000 slots, LoadPictureForCar of a 288x240 JPEG
// (one of the built-in pictures) against libjpeg-turbo decoding the same file to 24-bit rows, and
// loading the built-in database as start-up does, beside the decode of one picture.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <malloc.h>
#include <unistd.h>

#include "Resources.h"
#include "pictures/PictureDatabase.h"
#include "pictures/PictureFit.h"
#include "win32/windows.h"

namespace {

struct Files {
  std::string sDir, sDb, sJpeg;
  std::vector<unsigned char> jpeg;
};

// The built-in database written out, and its first 288x240 picture as a file of its own.
const Files& TheFiles() {
  static const Files files = [] {
    Files f;
    char szTemplate[] = "/tmp/tinselrail-bench.XXXXXX";
    if (mkdtemp(szTemplate) == nullptr) std::abort();
    f.sDir = szTemplate;
    f.sDb = f.sDir + "/Tinselrail.dat";
    f.sJpeg = f.sDir + "/car.jpg";
    TrRegisterGameResources();
    char szPath[256];
    snprintf(szPath, sizeof(szPath), "%s", f.sDb.c_str());
    if (!StartPictureDatabase(nullptr, szPath, sizeof(szPath))) std::abort();
    for (DWORD n = PICTURE_STOCK_FIRST; n <= g_PictureDb.m_dwHighest && f.jpeg.empty(); ++n) {
      CPictureEntry& e = g_PictureDb.m_Entries[n];
      if (e.HoldsPicture() && e.Fits(288, 240) && e.m_dwType == PICTURE_TYPE_JPG && e.LoadData(f.sDb.c_str()))
        f.jpeg.assign(e.m_pbData, e.m_pbData + e.m_dwSize);
    }
    if (f.jpeg.empty()) std::abort();
    FILE* out = fopen(f.sJpeg.c_str(), "wb");
    if (out == nullptr || fwrite(f.jpeg.data(), 1, f.jpeg.size(), out) != f.jpeg.size()) std::abort();
    fclose(out);
    g_PictureDb.Free();
    return f;
  }();
  return files;
}

std::vector<unsigned char> ReadAll(const std::string& sPath) {
  std::vector<unsigned char> bytes;
  FILE* in = fopen(sPath.c_str(), "rb");
  if (in == nullptr) return bytes;
  unsigned char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), in)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  fclose(in);
  return bytes;
}

// libjpeg-turbo on its own: the file read, decoded to blue-green-red rows padded to 4 bytes.
void PeerDecode(benchmark::State& state) {
  const Files& f = TheFiles();
  for (auto _ : state) {
    // A new picture each time, as a loader hands one out.
    std::vector<unsigned char> pixels;
    const std::vector<unsigned char> bytes = ReadAll(f.sJpeg);
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), (unsigned long)bytes.size());
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    const size_t nStride = ((size_t)d.output_width * 3 + 3) & ~(size_t)3;
    pixels.resize(nStride * d.output_height);
    while (d.output_scanline < d.output_height) {
      JSAMPROW row = pixels.data() + nStride * (d.output_height - 1 - d.output_scanline);
      jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    benchmark::DoNotOptimize(pixels.data());
  }
}

void OursLoadForCar(benchmark::State& state) {
  const Files& f = TheFiles();
  for (auto _ : state) {
    CxImage image, cropped;
    bool bScaled = false, bCropped = false;
    int l = 0, t = 0, r = 0, b = 0;
    if (!LoadPictureForCar(f.sJpeg.c_str(), 288, 240, &image, &cropped, &bScaled, &bCropped, &l, &t, &r, &b))
      state.SkipWithError("load failed");
    benchmark::DoNotOptimize(cropped.GetBits());
  }
}

// Every slot holds a picture; the sizes and the use counts are spread, some carry city codes.
CPictureDatabase* FullTable() {
  static CPictureDatabase* s_pDb = [] {
    auto* pDb = new CPictureDatabase();
    const DWORD kSizes[4][2] = {{144, 288}, {288, 144}, {240, 288}, {288, 240}};
    for (DWORD n = 1; n < PICTURE_DB_SLOTS; ++n) {
      CPictureEntry* p = pDb->AddEntry(n, kSizes[n % 4][0], kSizes[n % 4][1], PICTURE_TYPE_JPG, 100, 140044 + n * 100,
                                       n > 2000 && n % 9 == 0 ? n % 24 + 1 : 0, 0, 0);
      p->m_nUseCount = (int)(n % 5);
    }
    return pDb;
  }();
  return s_pDb;
}

void OursChoose(benchmark::State& state) {
  CPictureDatabase* pDb = FullTable();
  TrSrand(1);
  for (auto _ : state) {
    CPictureEntry* p = pDb->ChoosePicture(288, 240, 7, 2);
    if (p == nullptr) state.SkipWithError("nothing chosen");
    benchmark::DoNotOptimize(p);
  }
}

void OursChooseAndLoad(benchmark::State& state) {
  CPictureDatabase* pDb = FullTable();
  const Files& f = TheFiles();
  TrSrand(1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(pDb->ChoosePicture(288, 240, 0, 0));
    CxImage image, cropped;
    bool bScaled = false, bCropped = false;
    int l = 0, t = 0, r = 0, b = 0;
    LoadPictureForCar(f.sJpeg.c_str(), 288, 240, &image, &cropped, &bScaled, &bCropped, &l, &t, &r, &b);
    benchmark::DoNotOptimize(cropped.GetBits());
  }
}

void OursDatabaseLoad(benchmark::State& state) {
  const Files& f = TheFiles();
  auto* pDb = new CPictureDatabase();
  for (auto _ : state) {
    pDb->Init();
    if (pDb->Load(f.sDb.c_str()) == 0) state.SkipWithError("load failed");
  }
  delete pDb;
}

}  // namespace

int main(int argc, char** argv) {
  // Each load hands out fresh pictures of ~200 KiB; with glibc's default thresholds the heap gives
  // them back to the kernel between iterations and every page faults in again, which measures the
  // heap's history rather than the loader. Both sides run with the heap kept.
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
  // Ours against the peer's decode of the same 288x240 JPEG.
  benchmark::RegisterBenchmark("BM_Ours/car_picture_load", OursLoadForCar)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_Peer/car_picture_load", PeerDecode)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_Ours/choose_and_load_full_table", OursChooseAndLoad)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_Peer/choose_and_load_full_table", PeerDecode)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_Ours/choose_full_table_vs_decode", OursChoose)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_Peer/choose_full_table_vs_decode", PeerDecode)->Unit(benchmark::kMicrosecond);
  // Start-up's database load, reported beside one decode (no goal).
  benchmark::RegisterBenchmark("BM_Ours/database_load_vs_decode", OursDatabaseLoad)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_Peer/database_load_vs_decode", PeerDecode)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const std::string sDir = TheFiles().sDir;
  std::system(("rm -rf '" + sDir + "'").c_str());
  return 0;
}
