/*
 * Checks the manager's percent conversions, its timed fades and the creation of buffers. The
 * conversions are static but rely on a table that constructing a manager builds, which is why
 * those tests keep an otherwise unused manager. Fade tests set the fake clock, start a fade on a
 * sound and then call Update with chosen times, so every volume along the way can be worked out by
 * hand. The remaining tests cover what is refused when initialisation fails or a format is
 * unsuitable.
 */
#include "libs/DSndMgr/DirectSoundMgr.h"

#include <gtest/gtest.h>

#include "SoundMgrTestUtil.h"
#include "libs/DSndMgr/DSound.h"

using sound_test::g_dwFakeNow;
using sound_test::SoundMgrTest;

namespace {

TEST(VolumeTableTest, EveryPercent_CostsTenDecibelsPerHalving) {
  // The values are 1000 x log2(p / 100) in hundredths of a decibel, cut toward zero. For example
  // 25% is two halvings, -2000, and 75% is -415.04, stored as -415. Zero has no logarithm and
  // takes the DirectSound minimum of -10000.
  const LONG aExpected[101] = {
      -10000, -6643, -5643, -5058, -4643, -4321, -4058, -3836, -3643, -3473, -3321, -3184, -3058, -2943, -2836,
      -2736,  -2643, -2556, -2473, -2395, -2321, -2251, -2184, -2120, -2058, -2000, -1943, -1888, -1836, -1785,
      -1736,  -1689, -1643, -1599, -1556, -1514, -1473, -1434, -1395, -1358, -1321, -1286, -1251, -1217, -1184,
      -1152,  -1120, -1089, -1058, -1029, -1000, -971,  -943,  -915,  -888,  -862,  -836,  -810,  -785,  -761,
      -736,   -713,  -689,  -666,  -643,  -621,  -599,  -577,  -556,  -535,  -514,  -494,  -473,  -454,  -434,
      -415,   -395,  -377,  -358,  -340,  -321,  -304,  -286,  -268,  -251,  -234,  -217,  -200,  -184,  -168,
      -152,   -136,  -120,  -104,  -89,   -74,   -58,   -43,   -29,   -14,   0};
  CDirectSoundMgr mgr;  // builds the table
  for (int p = 0; p <= 100; p++) EXPECT_EQ(CDirectSoundMgr::PercentToVolume(p), aExpected[p]) << p << "%";
  EXPECT_EQ(CDirectSoundMgr::PercentToVolume(-5), -10000) << "clamped, never read outside the table";
  EXPECT_EQ(CDirectSoundMgr::PercentToVolume(150), 0);
}

TEST(VolumeTableTest, ReadBack_CutsToWholeDecibels) {
  CDirectSoundMgr mgr;
  const struct {
    LONG lVolume;
    // The volume is first cut to whole decibels and then turned back into a percentage, which is
    // also cut. So -736 becomes -7 dB, and 100 x 2^(-0.7) = 61.6 reads as 61, while -1099 becomes
    // -10 dB and reads as 50. Values above 0 or below -10000 are held at the ends.
    int nPercent;
  } aCases[] = {{0, 100},    {-14, 100}, {-514, 70}, {-736, 61},   {-1000, 50}, {-1099, 50},
                {-1500, 35}, {-6643, 1}, {-10000, 0}, {-20000, 0}, {14, 100}};
  for (const auto& c : aCases) EXPECT_EQ(CDirectSoundMgr::VolumeToPercent(c.lVolume), c.nPercent) << c.lVolume;
}

TEST(VolumeTableTest, PanPercent_AttenuatesTheFarSide) {
  CDirectSoundMgr mgr;
  const struct {
    // The sign picks the side: a positive pan quietens the left channel and a negative one the
    // right. The size is the volume of the remaining percentage, so 80 leaves 20%, whose table
    // entry of -2321 gives a pan of 2321. Beyond 100 either way the far side is at the limit.
    int nPercent;
    LONG lPan;
  } aCases[] = {{0, 0},       {30, 514},     {-30, -514},   {50, 1000},     {80, 2321},   {-80, -2321},
                {100, 10000}, {-100, -10000}, {150, 10000}, {-150, -10000}, {1000000, 10000}};
  for (const auto& c : aCases) EXPECT_EQ(CDirectSoundMgr::PercentToPan(c.nPercent), c.lPan) << c.nPercent;
}

TEST_F(SoundMgrTest, VolumeSetAndReadBack_SixtyReadsAsSixtyOne) {
  CDSoundDup* p = MakeSound(100);
  ASSERT_NE(p, nullptr);
  const struct {
    // Reading back loses precision, so nRead must not be expected to equal nSet. For 90 the table
    // gives -152, which is cut to -1 dB and reads as 93. Code that reads a percentage and sets it
    // again can therefore raise the volume.
    int nSet;
    LONG lVolume;
    int nRead;
  } aCases[] = {{0, -10000, 0}, {50, -1000, 50}, {60, -736, 61}, {80, -321, 81}, {90, -152, 93},
                {99, -14, 100}, {100, 0, 100},   {-7, -10000, 0}, {250, 0, 100}};
  for (const auto& c : aCases) {
    ASSERT_TRUE(p->SetVolumePercent(c.nSet)) << c.nSet;
    EXPECT_EQ(p->GetVolume(), c.lVolume) << c.nSet;
    EXPECT_EQ(p->GetVolumePercent(), c.nRead) << c.nSet;
  }
  EXPECT_TRUE(p->SetVolume(-20000)) << "hundredths are clamped too";
  EXPECT_EQ(p->GetVolume(), -10000);
}

TEST_F(SoundMgrTest, FrequencyPercent_StaysInRangeAndMovesTheByteRate) {
  std::vector<int16_t> samples(22050);
  WAVEFORMATEX f = sound_test::Pcm16(1, 22050);
  CDSoundDup* p = m_Mgr.CreateFromFormat(&f, samples.data(), 44100, QOR_SOUND_CAPS, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetPlayTime(), 1000u);
  const struct {
    // Percentages are changes from the base rate of 22050 Hz, not from the previous case, so 10
    // gives 24255. The frequency is held between 101 and 99999, but the byte rate follows the
    // unclamped result: 400 asks for 110250 Hz, hence 220500 bytes per second and 44100 x 1000 /
    // 220500 = 200 ms. The order of the cases matters, because at a byte rate of 0 the play time
    // of the case before remains: 2000 after -50, and 200 after 400.
    int nPercent;
    DWORD dwHz;
    DWORD dwByteRate;
    DWORD dwPlayTime;
  } aCases[] = {{0, 22050, 44100, 1000},    {10, 24255, 48510, 909},  {-50, 11025, 22050, 2000},
                {-100, 101, 0, 2000},       {400, 99999, 220500, 200}, {-1000, 101, 0, 200}};
  for (const auto& c : aCases) {
    ASSERT_TRUE(p->SetFrequencyPercent(c.nPercent)) << c.nPercent;
    EXPECT_EQ(p->GetCurrentFrequency(), c.dwHz) << c.nPercent;
    DWORD dwHz = 0;
    p->GetBuffer()->GetFrequency(&dwHz);
    EXPECT_EQ(dwHz, c.dwHz) << c.nPercent;
    EXPECT_EQ(p->GetByteRate(), c.dwByteRate) << c.nPercent;
    EXPECT_EQ(p->GetPlayTime(), c.dwPlayTime) << c.nPercent << ": a byte rate of 0 keeps the play time";
  }
}

TEST_F(SoundMgrTest, Fade_FollowsItsTimelineAndStops) {
  CDSoundDup* p = MakeSound(5000);
  ASSERT_TRUE(p->PlayWith(100, 0, 0, false));
  // The clock is set before FadeTo because the fade takes its start time from it; the times given
  // to Update are then measured from 10000.
  g_dwFakeNow = 10000;
  ASSERT_TRUE(p->FadeTo(0, 1000, true));
  EXPECT_TRUE(m_Mgr.HasEvents());

  // Update's result is not a count of volume changes. It is 1 while the fade is pending, even if
  // the time has not moved on, and also on the call that finishes it; only the next call returns
  // 0.
  EXPECT_EQ(m_Mgr.Update(10000), 1);
  EXPECT_EQ(p->GetVolume(), 0) << "100% at the start";
  EXPECT_EQ(m_Mgr.Update(10500), 1);
  EXPECT_EQ(p->GetVolume(), -1000) << "50% half way";
  // The same millisecond runs nothing again.
  p->SetVolumePercent(77);
  EXPECT_EQ(m_Mgr.Update(10500), 1);
  EXPECT_EQ(p->GetVolume(), CDirectSoundMgr::PercentToVolume(77));
  EXPECT_EQ(m_Mgr.Update(10250), 1) << "nor does an earlier one";
  EXPECT_EQ(p->GetVolume(), CDirectSoundMgr::PercentToVolume(77));
  EXPECT_TRUE(p->IsPlaying());
  EXPECT_EQ(m_Mgr.Update(11000), 1);
  EXPECT_EQ(p->GetVolume(), -10000) << "0% at the end";
  EXPECT_FALSE(p->IsPlaying()) << "then stopped";
  EXPECT_FALSE(m_Mgr.HasEvents());
  EXPECT_EQ(m_Mgr.Update(12000), 0) << "nothing pending";
}

TEST_F(SoundMgrTest, Fade_SurvivesTheClockWrapping) {
  CDSoundDup* p = MakeSound(5000);
  ASSERT_TRUE(p->PlayWith(100, 0, 0, false));
  // This start lies 256 ms before the 32-bit millisecond counter returns to 0. At 0x100 the
  // elapsed time is 256 + 256 = 512 ms, and at 0x300 it is 256 + 768 = 1024, past the 1000 ms
  // length. Comparing raw times instead of their unsigned difference would break here.
  g_dwFakeNow = 0xFFFFFF00u;
  ASSERT_TRUE(p->FadeTo(0, 1000, false));
  EXPECT_EQ(m_Mgr.Update(0xFFFFFF00u), 1);
  EXPECT_EQ(p->GetVolumePercent(), 100);
  EXPECT_EQ(m_Mgr.Update(0x00000100u), 1);  // 512 ms later, past the wrap
  EXPECT_EQ(p->GetVolume(), CDirectSoundMgr::PercentToVolume(49)) << "100 - 100 x 512 / 1000, truncated";
  EXPECT_EQ(m_Mgr.Update(0x00000300u), 1);
  EXPECT_EQ(p->GetVolume(), -10000);
  EXPECT_TRUE(p->IsPlaying()) << "no stop flag";
  EXPECT_FALSE(m_Mgr.HasEvents());
}

TEST_F(SoundMgrTest, Fade_ReplacedZeroLengthAndReleased) {
  CDSoundDup* p = MakeSound(5000);
  ASSERT_TRUE(p->PlayWith(100, 0, 0, true));
  ASSERT_TRUE(p->FadeTo(0, 1000, true));
  // A new fade replaces the first.
  ASSERT_TRUE(p->FadeTo(50, 0, true));
  // Zero length applies the target inside FadeTo itself and leaves nothing pending, which also
  // shows that the earlier fade to 0 with its stop flag is gone.
  EXPECT_FALSE(m_Mgr.HasEvents());
  EXPECT_EQ(p->GetVolume(), -1000);
  EXPECT_TRUE(p->IsPlaying()) << "a zero-length fade does not use the stop flag";
  EXPECT_TRUE(p->FadeTo(250, 0, false)) << "target clamped";
  EXPECT_EQ(p->GetVolume(), 0);

  ASSERT_TRUE(p->FadeTo(10, 2000, false));
  // A sound that stops by other means ends its fade at once.
  p->Stop();
  g_dwFakeNow += 10;
  // The fade is still counted by this Update, which notices that the sound has stopped and drops
  // it long before the 2000 ms are over.
  EXPECT_EQ(m_Mgr.Update(g_dwFakeNow), 1);
  EXPECT_FALSE(m_Mgr.HasEvents());

  ASSERT_TRUE(p->PlayWith(100, 0, 0, true));
  ASSERT_TRUE(p->FadeTo(10, 2000, false));
  m_Mgr.ReleaseSound(p);
  // Releasing a sound has to take its fade along, or a later Update would work on a sound that no
  // longer exists.
  EXPECT_FALSE(m_Mgr.HasEvents()) << "released with its sound";
  EXPECT_EQ(m_Mgr.Update(g_dwFakeNow + 100), 0);
}

TEST(DirectSoundMgrTest, FailedInit_MakesNothingAndReturnsZero) {
  // Manual mixing is a global setting, so the test turns it off again at the end. The checks
  // between are EXPECT rather than ASSERT, so a failure does not leave the function before that.
  DSoundExt_SetManualMixing(TRUE, 0);
  CQorSoundMgr mgr;
  EXPECT_FALSE(mgr.Init(nullptr, 1)) << "no window: the cooperative level fails";
  EXPECT_FALSE(mgr.IsReady());
  EXPECT_EQ(mgr.GetDevice(), nullptr) << "the device was released";
  WAVEFORMATEX f = sound_test::Pcm16(1, 22050);
  std::vector<int16_t> samples(100);
  EXPECT_EQ(mgr.CreateBuffer(&f, 200, QOR_SOUND_CAPS), nullptr);
  EXPECT_EQ(mgr.CreateFromFormat(&f, samples.data(), 200, QOR_SOUND_CAPS, 0), nullptr);
  EXPECT_EQ(mgr.LoadWave(samples.data(), 200, QOR_SOUND_CAPS, 0), nullptr);
  EXPECT_EQ(mgr.Update(QOR_SOUND_NOW), 0);
  // Term is called twice to show that it can be repeated, even on a manager whose Init failed.
  mgr.Term();
  mgr.Term();
  DSoundExt_SetManualMixing(FALSE, 0);
}

TEST_F(SoundMgrTest, CreateBuffer_TakesOnlyPcmWithData) {
  WAVEFORMATEX f = sound_test::Pcm16(2, 44100);
  EXPECT_EQ(m_Mgr.CreateBuffer(&f, 0, QOR_SOUND_CAPS), nullptr);
  EXPECT_EQ(m_Mgr.CreateBuffer(nullptr, 400, QOR_SOUND_CAPS), nullptr);
  // A copy with just the tag changed, so the refusal can come from nothing but the format being
  // other than PCM.
  WAVEFORMATEX adpcm = f;
  adpcm.wFormatTag = WAVE_FORMAT_IMA_ADPCM;
  EXPECT_EQ(m_Mgr.CreateBuffer(&adpcm, 400, QOR_SOUND_CAPS), nullptr);
  WAVEFORMATEX six = sound_test::Pcm16(6, 44100);
  EXPECT_EQ(m_Mgr.CreateBuffer(&six, 1200, QOR_SOUND_CAPS), nullptr) << "refused by DirectSound";
  // 441 stereo 16-bit frames are 1764 bytes; at 176400 bytes per second that is the 10 ms expected
  // below.
  CDSoundDup* p = m_Mgr.CreateBuffer(&f, 441 * 4, QOR_SOUND_CAPS);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetSize(), 1764u);
  EXPECT_EQ(p->GetBaseFrequency(), 44100u);
  EXPECT_EQ(p->GetPlayTime(), 10u);
  EXPECT_EQ(p->GetCaps(), DWORD(QOR_SOUND_CAPS));
}

}  // namespace
