/*
 * Builds DirectSound devices and buffers for tests and lets them fetch mixed audio on demand, so
 * results depend on frames pulled and not on elapsed time. The fixture switches on manual mixing
 * before it creates the device, fills buffers through lock and unlock, and hands back interleaved
 * stereo samples. It keeps each buffer it made and releases them before the device. The mixing
 * mode and foreground flag live outside the fixture, so teardown sets them back for the next test.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "directx/dsound.h"
#include "directx/dsound_ext.h"

namespace dsound_test {

// A made-up non-null handle: no window stands behind it, so it suits calls that merely need a
// value.
inline HWND FakeWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000)); }

inline WAVEFORMATEX Pcm(WORD nChannels, DWORD nRate, WORD nBits) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = nChannels;
  f.nSamplesPerSec = nRate;
  f.wBitsPerSample = nBits;
  // Bytes per frame, which the byte rate below builds on: 2 channels of 16 bits give 4, and at
  // 44100 Hz 176400 bytes per second.
  f.nBlockAlign = WORD(nChannels * nBits / 8);
  f.nAvgBytesPerSec = nRate * f.nBlockAlign;
  return f;
}

// A device that mixes only when the test pulls, at 44100 frames per second.
class ManualDevice : public ::testing::Test {
protected:
  void SetUp() override {
    DSoundExt_SetManualMixing(TRUE, 44100);
    DSoundExt_SetForeground(TRUE);
    ASSERT_EQ(DirectSoundCreate(nullptr, &m_pDS, nullptr), DS_OK);
    ASSERT_EQ(m_pDS->SetCooperativeLevel(FakeWindow(), DSSCL_NORMAL), DS_OK);
  }
  void TearDown() override {
    for (LPDIRECTSOUNDBUFFER p : m_Buffers) p->Release();
    if (m_pDS) m_pDS->Release();
    DSoundExt_SetManualMixing(FALSE, 0);
    DSoundExt_SetForeground(TRUE);
  }

  // A buffer holding the given bytes; released at the end of the test.
  LPDIRECTSOUNDBUFFER Make(const WAVEFORMATEX& format, const void* pData, DWORD dwBytes,
                           DWORD dwCaps = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY) {
    WAVEFORMATEX f = format;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = dwCaps;
    desc.dwBufferBytes = dwBytes;
    desc.lpwfxFormat = &f;
    LPDIRECTSOUNDBUFFER p = nullptr;
    EXPECT_EQ(m_pDS->CreateSoundBuffer(&desc, &p, nullptr), DS_OK);
    // A failed creation is reported above without ending the test, because ASSERT can't be used in
    // a function that returns a value. The caller gets null and nothing is queued for release.
    if (!p) return nullptr;
    if (pData) {
      LPVOID p1, p2;
      DWORD n1, n2;
      EXPECT_EQ(p->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
      // The lock starts at 0 and spans the whole buffer, so it can't wrap and the first region
      // holds everything. pData must supply that many bytes.
      std::memcpy(p1, pData, n1);
      EXPECT_EQ(p->Unlock(p1, n1, p2, n2), DS_OK);
    }
    m_Buffers.push_back(p);
    return p;
  }

  LPDIRECTSOUNDBUFFER MakeMono16(const std::vector<int16_t>& samples,
                                 DWORD dwCaps = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY) {
    return Make(Pcm(1, 44100, 16), samples.data(), DWORD(samples.size() * 2), dwCaps);
  }

  std::vector<int16_t> Pull(DWORD nFrames) {
    // Two samples per frame, left then right: frame i sits at 2 * i and 2 * i + 1.
    std::vector<int16_t> out(size_t(nFrames) * 2);
    EXPECT_EQ(DSoundExt_Pull(m_pDS, out.data(), nFrames), DS_OK);
    return out;
  }

  static DWORD PlayCursor(LPDIRECTSOUNDBUFFER p) {
    // Starts at an impossible position, so a failed call can't pass for a cursor at 0.
    DWORD dwPlay = 0xFFFFFFFF, dwWrite = 0;
    EXPECT_EQ(p->GetCurrentPosition(&dwPlay, &dwWrite), DS_OK);
    return dwPlay;
  }

  static DWORD Status(LPDIRECTSOUNDBUFFER p) {
    DWORD dw = 0xFFFFFFFF;
    EXPECT_EQ(p->GetStatus(&dw), DS_OK);
    return dw;
  }

  LPDIRECTSOUND m_pDS = nullptr;
  std::vector<LPDIRECTSOUNDBUFFER> m_Buffers;
};

}  // namespace dsound_test
