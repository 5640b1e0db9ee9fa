#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "directx/dsound_ext.h"
#include "libs/DSndMgr/DSound.h"
#include "libs/DSndMgr/DirectSoundMgr.h"

namespace sound_test {

inline DWORD g_dwFakeNow = 0;
inline DWORD FakeClock() { return g_dwFakeNow; }

inline WAVEFORMATEX Pcm16(WORD nChannels, DWORD nRate) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = nChannels;
  f.nSamplesPerSec = nRate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = WORD(2 * nChannels);
  f.nAvgBytesPerSec = nRate * f.nBlockAlign;
  return f;
}

// A started manager on a device that mixes only when the test pulls (44100 frames a second),
// with the fake clock in place of timeGetTime.
class SoundMgrTest : public ::testing::Test {
protected:
  void SetUp() override {
    DSoundExt_SetManualMixing(TRUE, 44100);
    CDirectSoundMgr::SetClock(&FakeClock);
    g_dwFakeNow = 5000;
    ASSERT_TRUE(m_Mgr.Init(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000)), 1));
  }
  void TearDown() override {
    m_Mgr.Term();
    CDirectSoundMgr::SetClock(nullptr);
    DSoundExt_SetManualMixing(FALSE, 0);
  }

  // A mono 16-bit sound of nMs milliseconds at nRate, filled with a constant.
  CDSoundDup* MakeSound(DWORD nMs, DWORD nRate = 44100, int16_t nValue = 1000) {
    std::vector<int16_t> samples(size_t(nRate) * nMs / 1000, nValue);
    WAVEFORMATEX f = Pcm16(1, nRate);
    return m_Mgr.CreateFromFormat(&f, samples.data(), DWORD(samples.size() * 2), QOR_SOUND_CAPS, 0);
  }

  // Plays the device forward by nMs of output.
  void Advance(DWORD nMs) {
    std::vector<SHORT> out(size_t(44100) * nMs / 1000 * 2 + 2);
    ASSERT_EQ(DSoundExt_Pull(m_Mgr.GetDevice(), out.data(), DWORD(44100) * nMs / 1000), DS_OK);
  }

  CQorSoundMgr m_Mgr;
};

}  // namespace sound_test
