// A real audio device: the disk driver writes what the mixer produced to a file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dsound_test_util.h"

using dsound_test::FakeWindow;
using dsound_test::Pcm;

namespace {

TEST(DSoundDiskDriverTest, PlayedBuffer_ReachesTheDeviceSampleForSample) {
  const std::string sPath =
      (std::filesystem::temp_directory_path() / ("dsound_disk_" + std::to_string(std::random_device{}()))).string();
  const char* szPath = sPath.c_str();
  // Before the device opens: the disk driver writes the raw frames, in real time.
  DSoundExt_UseOutputDriver("disk", szPath);
  DSoundExt_SetManualMixing(FALSE, 0);

  const int n = 4410;
  std::vector<int16_t> source(n);
  for (int i = 0; i < n; i++) source[i] = int16_t(1000 + (i * 53) % 20000);
  LPDIRECTSOUND pDS = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &pDS, nullptr), DS_OK);
  ASSERT_EQ(pDS->SetCooperativeLevel(FakeWindow(), DSSCL_NORMAL), DS_OK);
  WAVEFORMATEX f = Pcm(1, 44100, 16);
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwBufferBytes = DWORD(n * 2);
  desc.lpwfxFormat = &f;
  LPDIRECTSOUNDBUFFER p = nullptr;
  ASSERT_EQ(pDS->CreateSoundBuffer(&desc, &p, nullptr), DS_OK);
  LPVOID p1, p2;
  DWORD n1, n2;
  ASSERT_EQ(p->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
  std::memcpy(p1, source.data(), n1);
  ASSERT_EQ(p->Unlock(p1, n1, p2, n2), DS_OK);
  ASSERT_EQ(p->Play(0, 0, 0), DS_OK);

  // Waits for the end of play, not for a time: the limit only stops a hung test.
  DWORD dwStatus = DSBSTATUS_PLAYING;
  for (int i = 0; i < 3000 && (dwStatus & DSBSTATUS_PLAYING); i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    p->GetStatus(&dwStatus);
  }
  EXPECT_EQ(dwStatus & DSBSTATUS_PLAYING, 0u);
  p->Release();
  pDS->Release();  // closes the device and its file

  std::vector<int16_t> out;
  if (FILE* pFile = std::fopen(szPath, "rb")) {
    int16_t a[1024];
    size_t k;
    while ((k = std::fread(a, 2, 1024, pFile)) > 0) out.insert(out.end(), a, a + k);
    std::fclose(pFile);
  }
  std::remove(szPath);
  size_t nStart = 0;
  while (nStart < out.size() && out[nStart] == 0) nStart++;
  ASSERT_GE(out.size(), nStart + 2 * n) << "the file holds the whole sound";
  for (int i = 0; i < n; i++) {
    ASSERT_EQ(out[nStart + 2 * i], source[i]) << "left, frame " << i;
    ASSERT_EQ(out[nStart + 2 * i + 1], source[i]) << "right, frame " << i;
  }
}

class DSoundSilentDriverTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DSoundSilentDriverTest, OneShot_PlaysToItsEnd) {
  DSoundExt_UseOutputDriver(GetParam(), nullptr);
  DSoundExt_SetManualMixing(FALSE, 0);
  LPDIRECTSOUND pDS = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &pDS, nullptr), DS_OK);
  WAVEFORMATEX f = Pcm(2, 22050, 16);
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwBufferBytes = 2205 * 4;
  desc.lpwfxFormat = &f;
  LPDIRECTSOUNDBUFFER p = nullptr;
  ASSERT_EQ(pDS->CreateSoundBuffer(&desc, &p, nullptr), DS_OK);
  ASSERT_EQ(p->Play(0, 0, 0), DS_OK);
  DWORD dwStatus = DSBSTATUS_PLAYING;
  for (int i = 0; i < 3000 && (dwStatus & DSBSTATUS_PLAYING); i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    p->GetStatus(&dwStatus);
  }
  EXPECT_EQ(dwStatus & DSBSTATUS_PLAYING, 0u) << "a one-shot ends without a device too";
  p->Release();
  pDS->Release();
}

// SDL's dummy driver, and a driver that does not exist (no device at all: our own clock runs).
INSTANTIATE_TEST_SUITE_P(Drivers, DSoundSilentDriverTest, ::testing::Values("dummy", "no-such-driver"));

}  // namespace
