// The mixer's output, sample by sample, through the pull hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dsound_test_util.h"

using dsound_test::ManualDevice;
using dsound_test::Pcm;

namespace {

// Turns hundredths of a decibel into an amplitude factor: 2000 joins the division by 100 to
// decibels and by 20 for amplitude. -600 gives 10^-0.3, about 0.501, and -400 about 0.631.
double Gain(LONG lHundredths) { return std::pow(10.0, lHundredths / 2000.0); }

// Rounds first, then limits to the 16-bit range, so a sum such as 60000 becomes 32767 instead of
// wrapping.
int Clamp16(double d) { return int(std::max(-32768.0, std::min(32767.0, std::nearbyint(d)))); }

TEST_F(ManualDevice, TwoVoices_MixWithVolumeAndPan_SampleBySample) {
  const int n = 3000;
  std::vector<int16_t> mono(n), stereo(2 * n);
  for (int i = 0; i < n; i++) {
    mono[i] = int16_t((i * 37) % 20000 - 10000);
    stereo[2 * i] = int16_t(std::lround(12000 * std::sin(i * 0.01)));
    stereo[2 * i + 1] = int16_t(-9000 + (i * 11) % 18000);
  }
  LPDIRECTSOUNDBUFFER pA = MakeMono16(mono);
  LPDIRECTSOUNDBUFFER pB = Make(Pcm(2, 44100, 16), stereo.data(), DWORD(stereo.size() * 2));
  ASSERT_NE(pA, nullptr);
  ASSERT_NE(pB, nullptr);
  // A: full volume, panned left by 4 dB. B: -6 dB, panned right by 10 dB.
  ASSERT_EQ(pA->SetPan(-400), DS_OK);
  ASSERT_EQ(pB->SetVolume(-600), DS_OK);
  ASSERT_EQ(pB->SetPan(1000), DS_OK);
  ASSERT_EQ(pA->Play(0, 0, 0), DS_OK);
  ASSERT_EQ(pB->Play(0, 0, 0), DS_OK);

  std::vector<int16_t> out = Pull(n + 10);
  // Pan weakens the side away from it and leaves the near side alone, while volume scales both. So
  // B's left factor is the product of -6 dB and -10 dB, and its right factor is the -6 dB alone.
  const double aL = 1.0, aR = Gain(-400), bL = Gain(-600) * Gain(-1000), bR = Gain(-600);
  int nMismatch = 0;
  for (int i = 0; i < n; i++) {
    int nL = Clamp16(mono[i] * aL + stereo[2 * i] * bL);
    int nR = Clamp16(mono[i] * aR + stereo[2 * i + 1] * bR);
    // One step of difference is accepted, since the mixer may round in another way than this
    // double arithmetic.
    if (std::abs(out[2 * i] - nL) > 1 || std::abs(out[2 * i + 1] - nR) > 1) {
      // The counter goes up on every mismatch, but the first five alone are printed, so a wrong
      // gain doesn't flood the log with thousands of lines.
      if (nMismatch++ < 5) ADD_FAILURE() << "frame " << i << ": " << out[2 * i] << "/" << out[2 * i + 1]
                                         << " expected " << nL << "/" << nR;
    }
  }
  EXPECT_EQ(nMismatch, 0);
  for (int i = n; i < n + 10; i++) EXPECT_EQ(out[2 * i], 0) << "both ended at frame " << i;
}

TEST_F(ManualDevice, FullVolumeCenter_PassesSamplesThroughExactly_AndSumsClamp) {
  std::vector<int16_t> loud(64, 30000), ramp(64);
  for (int i = 0; i < 64; i++) ramp[i] = int16_t(i * 100 - 3000);
  LPDIRECTSOUNDBUFFER pRamp = MakeMono16(ramp);
  ASSERT_EQ(pRamp->Play(0, 0, 0), DS_OK);
  // Pulls exactly the ramp's 64 frames, so it has run out before the loud buffers start and adds
  // nothing to their sum.
  std::vector<int16_t> out = Pull(64);
  for (int i = 0; i < 64; i++) {
    ASSERT_EQ(out[2 * i], ramp[i]) << i;
    ASSERT_EQ(out[2 * i + 1], ramp[i]) << i;
  }
  LPDIRECTSOUNDBUFFER pA = MakeMono16(loud);
  LPDIRECTSOUNDBUFFER pB = MakeMono16(loud);
  pA->Play(0, 0, 0);
  pB->Play(0, 0, 0);
  out = Pull(1);
  EXPECT_EQ(out[0], 32767) << "60000 clamps";
}

TEST_F(ManualDevice, HalfRate_InterpolatesBetweenSamples) {
  // 22050 Hz into a 44100 Hz mix: every second output frame lies halfway between two inputs.
  std::vector<int16_t> s = {0, 1000, -1000, 3000, 3000};
  LPDIRECTSOUNDBUFFER p = Make(Pcm(1, 22050, 16), s.data(), DWORD(s.size() * 2));
  ASSERT_EQ(p->Play(0, 0, 0), DS_OK);
  std::vector<int16_t> out = Pull(10);
  // Output frame i reads input position i / 2: frame 3 lies between 1000 and -1000 and gives 0,
  // frame 5 between -1000 and 3000 and gives 1000.
  const int aExpected[] = {0, 500, 1000, 0, -1000, 1000, 3000, 3000, 3000, 3000};
  for (int i = 0; i < 10; i++) EXPECT_EQ(out[2 * i], aExpected[i]) << i;
  EXPECT_EQ(out[2 * 9], 3000) << "the last frame holds rather than blending into silence";
}

TEST_F(ManualDevice, EightBit_IsCenteredAt128) {
  std::vector<BYTE> s = {0x80, 0xFF, 0x00, 0x81, 0x7F, 0x90};
  LPDIRECTSOUNDBUFFER p = Make(Pcm(2, 44100, 8), s.data(), DWORD(s.size()));
  ASSERT_EQ(p->Play(0, 0, 0), DS_OK);
  std::vector<int16_t> out = Pull(3);
  // Each byte becomes (value - 128) * 256, so 0xFF gives 32512 and 0x00 gives -32768. Six bytes in
  // stereo make three frames.
  const int aExpected[] = {0, 127 * 256, -128 * 256, 256, -256, 16 * 256};
  for (int i = 0; i < 6; i++) EXPECT_EQ(out[i], aExpected[i]) << i;
}

TEST_F(ManualDevice, Silence_AtMinimumVolumeOrFullPan) {
  std::vector<int16_t> s(32, 20000);
  LPDIRECTSOUNDBUFFER pQuiet = MakeMono16(s);
  LPDIRECTSOUNDBUFFER pRight = MakeMono16(s);
  ASSERT_EQ(pQuiet->SetVolume(DSBVOLUME_MIN), DS_OK);
  ASSERT_EQ(pRight->SetPan(DSBPAN_RIGHT), DS_OK);
  pQuiet->Play(0, 0, 0);
  pRight->Play(0, 0, 0);
  std::vector<int16_t> out = Pull(4);
  // Both voices sound together, so the right value of exactly 20000 also shows that the voice at
  // minimum volume adds nothing.
  EXPECT_EQ(out[0], 0) << "full right silences the left";
  EXPECT_EQ(out[1], 20000);
}

}  // namespace
