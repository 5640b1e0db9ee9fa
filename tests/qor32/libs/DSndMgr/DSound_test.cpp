/*
 * Checks how a sound and its duplicates play, stop, take settings and store their samples. A test
 * makes a sound through the fixture's manager, starts it, moves the fake clock or pulls mixed
 * output, and then compares both the sound's own answers and the state of its DirectSound buffer.
 * Because playback moves by known amounts, cursor positions and the ends of plays are exact
 * numbers rather than ranges.
 */
#include "libs/DSndMgr/DSound.h"

#include <gtest/gtest.h>

#include "SoundMgrTestUtil.h"

using sound_test::SoundMgrTest;

namespace {

// Gives the cursor in bytes, not frames or milliseconds. A failed read is reported by the EXPECT
// and still returns 0, so a 0 alone does not prove the buffer answered.
DWORD PlayCursor(CDSound* p) {
  DWORD dwPlay = 0, dwWrite = 0;
  EXPECT_EQ(p->GetBuffer()->GetCurrentPosition(&dwPlay, &dwWrite), DS_OK);
  return dwPlay;
}

TEST_F(SoundMgrTest, PlayCopy_OverlapsThroughDuplicates_ThenReusesIdleVoices) {
  CDSoundDup* p = MakeSound(1000);
  ASSERT_NE(p, nullptr);
  std::vector<CDSoundCopy*> voices;
  for (int i = 0; i < 5; i++) {
    ASSERT_TRUE(p->PlayCopy(100, 0, 0, false)) << "play " << i;
    ASSERT_EQ(p->GetVoiceCount(), i + 1);
    voices.push_back(p->GetVoice(i));
    EXPECT_TRUE(voices.back()->IsPlaying());
    // The pause staggers the ends: plays start at 0, 10, 20, 30 and 40 ms, and the clock stands at
    // 50 after the loop. Another 955 gives 1005, past the first end at 1000 but before the second
    // at 1010.
    Advance(10);
  }
  EXPECT_EQ(voices[0], p) << "the sound's own buffer plays first";
  for (int i = 1; i < 5; i++) {
    EXPECT_NE(voices[i], p);
    EXPECT_EQ(voices[i]->m_pFirstVoice, p);
    EXPECT_NE(voices[i]->GetBuffer(), p->GetBuffer());
    EXPECT_EQ(voices[i]->GetSize(), p->GetSize());
  }
  // At 1005 ms only the first play has ended: it is taken again and moves to the tail.
  Advance(955);
  EXPECT_FALSE(p->IsPlaying());
  EXPECT_TRUE(voices[1]->IsPlaying());
  ASSERT_TRUE(p->PlayCopy(50, -30, 0, false));
  EXPECT_EQ(p->GetVoiceCount(), 5) << "no new duplicate";
  EXPECT_EQ(p->GetVoice(4), p);
  EXPECT_EQ(p->GetVoice(0), voices[1]);
  // Both settings of the first play are replaced: 50% is one halving, so -1000, and pan -30 leaves
  // the far side at 70%, which is -514.
  EXPECT_EQ(p->GetVolume(), -1000);
  LONG lPan = 0;
  p->GetBuffer()->GetPan(&lPan);
  EXPECT_EQ(lPan, -514);

  ASSERT_TRUE(p->StopAll());
  for (int i = 0; i < 5; i++) EXPECT_FALSE(p->GetVoice(i)->IsPlaying()) << i;
}

TEST_F(SoundMgrTest, PlayCopy_ResetsAReusedVoice_AndDuplicatesShareSamples) {
  std::vector<int16_t> samples(441);
  for (size_t i = 0; i < samples.size(); i++) samples[i] = int16_t(i * 7 - 1500);
  WAVEFORMATEX f = sound_test::Pcm16(1, 44100);
  CDSoundDup* p = m_Mgr.CreateFromFormat(&f, samples.data(), DWORD(samples.size() * 2), QOR_SOUND_CAPS, 0);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->PlayCopy(100, 0, 0, false));
  ASSERT_TRUE(p->PlayCopy(100, 0, 0, false));
  CDSoundCopy* pDup = p->GetVoice(1);
  ASSERT_NE(pDup, p);
  ASSERT_TRUE(p->Stop());
  // Only the duplicate plays: what comes out is the sound's own samples.
  std::vector<SHORT> out(20);
  // Output is interleaved stereo, so 10 frames fill 20 SHORTs and the even entries are the left
  // channel. Each frame uses one two-byte mono sample, which puts the duplicate's cursor at 20.
  ASSERT_EQ(DSoundExt_Pull(m_Mgr.GetDevice(), out.data(), 10), DS_OK);
  for (int i = 0; i < 10; i++) EXPECT_EQ(out[2 * i], samples[i]) << i;
  EXPECT_EQ(PlayCursor(pDup), 20u);
  EXPECT_EQ(PlayCursor(p), 0u);
}

TEST_F(SoundMgrTest, Play_OnAPlayingSound_DoesNotRewind) {
  CDSoundDup* p = MakeSound(1000);
  ASSERT_TRUE(p->PlayWith(100, 0, 0, true));
  Advance(100);
  const DWORD dwBefore = PlayCursor(p);
  EXPECT_EQ(dwBefore, 8820u);
  ASSERT_TRUE(p->PlayWith(10, 0, 0, true));
  EXPECT_EQ(PlayCursor(p), dwBefore);
  ASSERT_TRUE(p->Stop());
  EXPECT_EQ(PlayCursor(p), 0u) << "Stop rewinds";
  EXPECT_FALSE(p->IsPlaying());
}

TEST_F(SoundMgrTest, Controls_WithoutTheirCapability_FailQuietly) {
  std::vector<int16_t> samples(100);
  WAVEFORMATEX f = sound_test::Pcm16(1, 22050);
  // Without the volume, pan and frequency capabilities the three setters report false, and
  // PlayWith passes that on in its result even though it has started the buffer.
  CDSoundDup* p = m_Mgr.CreateFromFormat(&f, samples.data(), 200, DSBCAPS_STATIC, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->SetVolumePercent(50));
  EXPECT_FALSE(p->SetPanPercent(50));
  EXPECT_FALSE(p->SetFrequencyPercent(10));
  EXPECT_EQ(p->GetVolume(), 0);
  EXPECT_FALSE(p->PlayWith(100, 0, 0, false)) << "not every step succeeded";
  EXPECT_TRUE(p->IsPlaying()) << "but it plays";
}

TEST_F(SoundMgrTest, ReduceOption_WritesSixteenBitSamplesAsEightBit) {
  const int16_t aSamples[] = {-32768, -1, 0, 255, 256, 32767};
  WAVEFORMATEX f = sound_test::Pcm16(1, 22050);
  CDSoundDup* p = m_Mgr.CreateFromFormat(&f, aSamples, sizeof(aSamples), QOR_SOUND_CAPS, QOR_SOUND_REDUCE8);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetSize(), 6u);
  EXPECT_EQ(p->GetByteRate(), 22050u);
  WAVEFORMATEX got{};
  p->GetBuffer()->GetFormat(&got, sizeof(got), nullptr);
  EXPECT_EQ(got.wBitsPerSample, 8);
  EXPECT_EQ(got.nBlockAlign, 1);
  LPVOID p1, p2;
  DWORD n1, n2;
  ASSERT_EQ(p->GetBuffer()->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
  // Each result is the sample's high byte plus 128, since 8-bit PCM is unsigned with silence at
  // 0x80. So 255 (0x00FF) drops to 0x80 while 256 (0x0100) gives 0x81, and -1 (0xFFFF) gives 0x7F.
  const BYTE aExpected[] = {0x00, 0x7F, 0x80, 0x80, 0x81, 0xFF};
  ASSERT_EQ(n1, 6u);
  for (int i = 0; i < 6; i++) EXPECT_EQ(static_cast<BYTE*>(p1)[i], aExpected[i]) << i;
  p->GetBuffer()->Unlock(p1, n1, p2, n2);
}

TEST_F(SoundMgrTest, SoundsOfAStoppedManager_ReturnZero) {
  CDSoundDup* p = MakeSound(100);
  ASSERT_NE(p, nullptr);
  CQorSoundMgr other;
  // The orphan lives on the stack and belongs to a manager that was not initialised, so it has no
  // buffer to play. ReleaseSound must leave it alone, because deleting a stack object would be
  // undefined behaviour.
  CDSoundDup orphan(&other);
  EXPECT_FALSE(orphan.Play());
  EXPECT_FALSE(orphan.PlayCopy(100, 0, 0, false));
  EXPECT_FALSE(orphan.FadeTo(0, 100, true));
  EXPECT_EQ(orphan.GetVolumePercent(), 0);
  m_Mgr.ReleaseSound(&orphan);  // not one of this manager's: ignored
  m_Mgr.ReleaseSound(nullptr);
}

}  // namespace
