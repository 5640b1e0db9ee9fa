// A click and a music track from the embedded archive, played by the engine's sound manager on a
// real SDL device: the disk driver writes what the mixer produced to a file, which is compared
// with the items' own decode. A program of its own, since it picks SDL's driver.
#include <gtest/gtest.h>


#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Resources.h"
#include "directx/dsound_ext.h"
#include "libs/DSndMgr/DSound.h"
#include "libs/DSndMgr/DirectSoundMgr.h"
#include "libs/DSndMgr/OggDecode.h"
#include "rez/RezMgr.h"
#include "win32/windows.h"

namespace {

struct Pcm {
  int nChannels = 0;
  DWORD dwRate = 0;
  std::vector<int16_t> samples;
  WAVEFORMATEX format{};
};

bool Decode(CRezItem* pItem, Pcm* pOut) {
  WAVEFORMATEX* pFormat = nullptr;
  void* pPcm = nullptr;
  DWORD dwBytes = 0;
  if (DecodeOggToPcm(pItem->GetData(), pItem->GetSize(), &pFormat, &pPcm, &dwBytes) != OGG_DECODE_OK) return false;
  pOut->format = *pFormat;
  pOut->nChannels = pFormat->nChannels;
  pOut->dwRate = pFormat->nSamplesPerSec;
  const int16_t* p = static_cast<const int16_t*>(pPcm);
  pOut->samples.assign(p, p + dwBytes / 2);
  std::free(pFormat);
  std::free(pPcm);
  return true;
}

// What the mixer makes of one buffer played once from its start at full volume, centred:
// stereo at the output rate, linear interpolation on a 32.32 position, rounded to nearest.
std::vector<int16_t> RenderAsMixer(const Pcm& pcm, DWORD dwMixRate) {
  const uint32_t nFrames = uint32_t(pcm.samples.size() / size_t(pcm.nChannels));
  std::vector<int16_t> out;
  if (nFrames == 0) return out;
  const uint64_t qStep = (uint64_t(pcm.dwRate) << 32) / dwMixRate;
  const uint64_t qEnd = uint64_t(nFrames) << 32;
  const int c = pcm.nChannels;
  const int16_t* p = pcm.samples.data();
  for (uint64_t q = 0; q < qEnd; q += qStep) {
    uint32_t i = uint32_t(q >> 32);
    uint32_t j = i + 1 < nFrames ? i + 1 : i;
    float fFrac = float(uint32_t(q)) * (1.0f / 4294967296.0f);
    for (int ch = 0; ch < 2; ch++) {
      int k = c == 2 ? ch : 0;
      float a = p[size_t(i) * c + k], b = p[size_t(j) * c + k];
      float s = a + (b - a) * fFrac;
      s = s > 32767.0f ? 32767.0f : (s < -32768.0f ? -32768.0f : s);
      out.push_back(int16_t(std::lrintf(s)));
    }
  }
  return out;
}

// The first frame at or after nFrom with a sample louder than nLevel, or -1.
long FirstLoud(const std::vector<int16_t>& v, size_t nFrom, int nLevel) {
  for (size_t f = nFrom; 2 * f + 1 < v.size(); f++)
    if (std::abs(v[2 * f]) > nLevel || std::abs(v[2 * f + 1]) > nLevel) return long(f);
  return -1;
}

// Where frame 0 of expected sits in actual, searched from nFrom: the loud onsets matched, then
// the best fit of the first nFit frames within a few frames, so rounding near the level cannot
// shift it.
long Align(const std::vector<int16_t>& actual, const std::vector<int16_t>& expected, size_t nFrom, size_t nFit) {
  const int kLevel = 256;
  long e0 = FirstLoud(expected, 0, kLevel);
  long a0 = FirstLoud(actual, nFrom, kLevel);
  if (e0 < 0 || a0 < 0 || a0 - e0 < long(nFrom) - 8) return -1;
  long nBest = -1;
  double dBest = 0;
  for (long d = a0 - e0 - 8; d <= a0 - e0 + 8; d++) {
    if (d < 0) continue;
    double dSad = 0;
    for (size_t i = 0; i < 2 * nFit && i < expected.size(); i++) {
      size_t k = size_t(2 * d) + i;
      dSad += std::abs(double(k < actual.size() ? actual[k] : 0) - expected[i]);
    }
    if (nBest < 0 || dSad < dBest) nBest = d, dBest = dSad;
  }
  return nBest;
}

double Correlation(const int16_t* a, const int16_t* b, size_t n) {
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < n; i++) ab += double(a[i]) * b[i], aa += double(a[i]) * a[i], bb += double(b[i]) * b[i];
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// Samples of the expected frames [0, nFrames) that differ by more than nTol from actual at nAt.
size_t CountMismatches(const std::vector<int16_t>& actual, size_t nAt, const std::vector<int16_t>& expected,
                       size_t nFrames, int nTol, std::string* pFirst) {
  size_t nBad = 0;
  for (size_t i = 0; i < 2 * nFrames; i++) {
    int a = actual[2 * nAt + i], e = expected[i];
    if (std::abs(a - e) > nTol && nBad++ == 0)
      *pFirst = "frame " + std::to_string(i / 2) + (i % 2 ? " right: " : " left: ") + std::to_string(a) +
                " vs " + std::to_string(e);
  }
  return nBad;
}

int64_t FileSize(const char* pszPath) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(pszPath, ec);
  return ec ? 0 : int64_t(n);
}

TEST(ArchiveSoundDiskTest, EffectAndTrack_ReachTheDeviceAsDecoded) {
  if (!DSoundExt_HasOutputDriver("disk")) GTEST_SKIP() << "this SDL has no disk audio driver";
  const std::string sPath =
      (std::filesystem::temp_directory_path() / ("archive_disk_" + std::to_string(std::random_device{}()))).string();
  const char* szPath = sPath.c_str();
  struct Cleanup {
    const char* psz;
    ~Cleanup() { std::remove(psz); }
  } cleanup{szPath};
  // Before the device opens: the disk driver writes the raw device frames, in real time.
  DSoundExt_UseOutputDriver("disk", szPath);
  DSoundExt_SetManualMixing(FALSE, 0);
  DSoundExt_SetForeground(TRUE);

  TrRegisterGameResources();
  CRezMgr rez;
  ASSERT_TRUE(rez.Open(GetModuleHandleA(nullptr), "TINSELRAIL"));
  CRezItem* pClickItem = rez.FindItem("GAME\\SOUNDS\\BUTTONCLICK.OGG");
  CRezItem* pTrackItem = rez.FindItem("MUSIC\\PLAY1.OGG");
  ASSERT_NE(pClickItem, nullptr);
  ASSERT_NE(pTrackItem, nullptr);
  Pcm click, track;
  ASSERT_TRUE(Decode(pClickItem, &click));
  ASSERT_TRUE(Decode(pTrackItem, &track));

  CQorSoundMgr mgr;
  ASSERT_TRUE(mgr.Init(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000)), 1));
  ASSERT_STREQ(DSoundExt_CurrentOutputDriver(), "disk") << "the device did not open on the disk driver";
  const DWORD dwMixRate = DSoundExt_GetMixRate(mgr.GetDevice());
  ASSERT_GT(dwMixRate, 0u);
  const std::vector<int16_t> clickOut = RenderAsMixer(click, dwMixRate);
  const std::vector<int16_t> trackOut = RenderAsMixer(track, dwMixRate);
  const size_t nClickFrames = clickOut.size() / 2;
  const size_t nTrackFrames = std::min<size_t>(trackOut.size() / 2, size_t(dwMixRate) * 2);
  ASSERT_GT(nClickFrames, 0u);
  ASSERT_GE(trackOut.size() / 2, nTrackFrames);

  CDSoundDup* pClick = mgr.CreateFromFormat(&click.format, click.samples.data(), DWORD(click.samples.size() * 2),
                                            QOR_SOUND_CAPS, 0);
  CDSoundDup* pTrack = mgr.CreateFromFormat(&track.format, track.samples.data(), DWORD(track.samples.size() * 2),
                                            QOR_SOUND_CAPS, 0);
  ASSERT_NE(pClick, nullptr);
  ASSERT_NE(pTrack, nullptr);

  // The click alone first, so each reaches the file unmixed with the other. The limits only
  // stop a hung test.
  ASSERT_TRUE(pClick->Play());
  for (int i = 0; i < 3000 && pClick->IsPlaying(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(pClick->IsPlaying()) << "the click plays to its end";
  const int64_t nBefore = FileSize(szPath);
  ASSERT_TRUE(pTrack->Play());
  // Output of the track's window, a chunk or two of slack and the driver's stdio buffer.
  const int64_t nWanted = nBefore + int64_t(nTrackFrames + 4096) * 4 + 8192;
  for (int i = 0; i < 3000 && FileSize(szPath) < nWanted; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(pTrack->IsPlaying());
  pTrack->Stop();
  mgr.Term();  // closes the device and its file

  std::vector<int16_t> out;
  if (FILE* pFile = std::fopen(szPath, "rb")) {
    int16_t a[4096];
    size_t k;
    while ((k = std::fread(a, 2, 4096, pFile)) > 0) out.insert(out.end(), a, a + k);
    std::fclose(pFile);
  }
  ASSERT_GE(out.size(), size_t(nWanted) / 2 - 4096) << "the device ran until the track's window was written";

  long nClickAt = Align(out, clickOut, 0, std::min<size_t>(nClickFrames, 2048));
  ASSERT_GE(nClickAt, 0) << "no click in the output";
  ASSERT_LE(size_t(nClickAt) + nClickFrames, out.size() / 2);
  std::string sFirst;
  EXPECT_EQ(CountMismatches(out, size_t(nClickAt), clickOut, nClickFrames, 2, &sFirst), 0u)
      << "click from output frame " << nClickAt << ", first difference at " << sFirst;

  // The track starts after the click's last frame, at a chunk boundary of the device.
  long nTrackAt = Align(out, trackOut, size_t(nClickAt) + nClickFrames, 4096);
  ASSERT_GE(nTrackAt, 0) << "no track after the click";
  ASSERT_LE(size_t(nTrackAt) + nTrackFrames, out.size() / 2) << "the track's window was written";
  EXPECT_GT(Correlation(out.data() + 2 * nTrackAt, trackOut.data(), 2 * nTrackFrames), 0.99);
  sFirst.clear();
  EXPECT_EQ(CountMismatches(out, size_t(nTrackAt), trackOut, nTrackFrames, 2, &sFirst), 0u)
      << "track from output frame " << nTrackAt << ", first difference at " << sFirst;
}

}  // namespace
