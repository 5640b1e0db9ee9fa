/*
 * Checks a sound entry from loading to positional play. An entry reaches the sound manager through
 * its engine, so the fixture connects an engine to the test's manager before any entry is made.
 * Tests load WAVE bytes directly or Ogg bytes through a decoder object, play the entry at screen
 * positions, and read the pan and volume from the voice that was used.
 */
#include "libs/DSndMgr/SoundEntry.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <string>

#include "SoundFixtures.h"
#include "SoundMgrTestUtil.h"
#include "app/QorEngine.h"
#include "libs/DSndMgr/OggDecode.h"

namespace fx = sound_fixtures;

namespace {

// Adapts the decoder's result code to the yes-or-no answer the interface wants; not being Vorbis
// and lacking a size both become false.
class COggDecoderForTesting : public CSoundDecoder {
public:
  bool Decode(const void* pBytes, DWORD dwCount, WAVEFORMATEX** ppFormat, void** ppPcm, DWORD* pdwPcmSize) override {
    return DecodeOggToPcm(pBytes, dwCount, ppFormat, ppPcm, pdwPcmSize) == OGG_DECODE_OK;
  }
};

// An engine context with no display (the screen defaults to 800 pixels) and the test's manager.
class SoundEntryTest : public sound_test::SoundMgrTest {
protected:
  void SetUp() override {
    SoundMgrTest::SetUp();
    m_Engine.m_pDirectSoundMgr = &m_Mgr;
    // These are globals that outlive a test, and one below changes both, so they are set afresh
    // each time.
    g_bSoundEnabled = TRUE;
    g_nMasterVolume = 100;
  }
  void TearDown() override {
    // Disconnected before the base class takes the manager down, so the engine is not left
    // pointing at a manager that has ended.
    m_Engine.m_pDirectSoundMgr = nullptr;
    SoundMgrTest::TearDown();
  }

  LONG PanOfLastVoice(CSoundEntry& entry) {
    CDSoundDup* p = entry.m_pSound;
    LONG lPan = 0;
    // PlayCopy puts the voice it uses at the tail of the list, whether new or taken again, so the
    // last voice is the one just played.
    p->GetVoice(p->GetVoiceCount() - 1)->GetBuffer()->GetPan(&lPan);
    return lPan;
  }

  CQorEngine m_Engine;
};

TEST_F(SoundEntryTest, LoadWithDecoder_OggNeedsItsDecoder) {
  const int nFrames = 4000;
  std::vector<uint8_t> item = fx::WriteOgg(1, 22050, fx::ToFloat(fx::Sine(1, 22050, nFrames, 300, 9000)),
                                           std::to_string(nFrames * 2).c_str());
  CSoundEntry entry(&m_Engine);
  EXPECT_FALSE(entry.LoadWithDecoder(item.data(), DWORD(item.size()), nullptr)) << "Ogg bytes are no WAVE image";
  EXPECT_EQ(entry.m_pSound, nullptr);
  COggDecoderForTesting decoder;
  ASSERT_TRUE(entry.LoadWithDecoder(item.data(), DWORD(item.size()), &decoder));
  ASSERT_NE(entry.m_pSound, nullptr);
  EXPECT_EQ(entry.m_pSound->GetSize(), DWORD(nFrames * 2));
  EXPECT_EQ(entry.m_pSound->GetCaps(), DWORD(QOR_SOUND_CAPS));
  entry.m_dwGroups = 2;
  entry.Free();
  EXPECT_EQ(entry.m_pSound, nullptr);
  EXPECT_EQ(entry.m_dwGroups, 0u);

  std::vector<uint8_t> wave = fx::WriteWave(SF_FORMAT_PCM_16, 1, 22050, fx::Sine(1, 22050, 100, 300, 9000));
  EXPECT_TRUE(entry.LoadWaveFromMemory(wave.data(), DWORD(wave.size())));
  // An entry without an engine has no way to a manager, so loading fails even with valid bytes.
  CSoundEntry silent(nullptr);
  EXPECT_FALSE(silent.LoadWaveFromMemory(wave.data(), DWORD(wave.size()))) << "no sound manager";
}

TEST_F(SoundEntryTest, PlayPositional_PansByTheOffsetFromTheCentre) {
  std::vector<uint8_t> wave = fx::WriteWave(SF_FORMAT_PCM_16, 1, 22050, fx::Sine(1, 22050, 22050, 300, 9000));
  CSoundEntry entry(&m_Engine);
  ASSERT_TRUE(entry.LoadWaveFromMemory(wave.data(), DWORD(wave.size())));
  const struct {
    // A 0 selects the default, which is why the last case uses 1 throughout. The offset from the
    // centre is limited by the clamp distance and then divided by the pan distance: 150 - 100 = 50
    // is held at 20, and 20 of 40 is 50%, a pan of 1000. In the last case 99999 is held at 1 of 1,
    // the full 100%.
    int x, nCentre, nClamp, nPanDistance;
    LONG lPan;
  } aCases[] = {
      {533, 0, 0, 0, 1000},       // 133 right of the default centre 400, pan distance 266: 50%
      {-100, 0, 0, 0, -10000},    // 500 left: held at the pan distance, -100%
      {400, 0, 0, 0, 0},
      {150, 100, 20, 40, 1000},   // the clamp distance is the smaller: 20 of 40 = 50%
      {100000, 1, 1, 1, 10000},
  };
  for (const auto& c : aCases) {
    ASSERT_TRUE(entry.PlayPositional(c.x, c.nCentre, c.nClamp, c.nPanDistance)) << c.x;
    EXPECT_EQ(PanOfLastVoice(entry), c.lPan) << c.x;
  }
  g_nMasterVolume = 70;
  ASSERT_TRUE(entry.PlayPositional(400, 0, 0, 0));
  CDSoundDup* p = entry.m_pSound;
  // The master volume acts as the play's percentage: 70 gives the table value -514.
  EXPECT_EQ(p->GetVoice(p->GetVoiceCount() - 1)->GetVolume(), -514);
  g_nMasterVolume = 400;
  EXPECT_TRUE(entry.PlayPositional(400, 0, 0, 0)) << "a master volume out of range is clamped";
  g_bSoundEnabled = FALSE;
  EXPECT_FALSE(entry.PlayPositional(400, 0, 0, 0));
}

}  // namespace
