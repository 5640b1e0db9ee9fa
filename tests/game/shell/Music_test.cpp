/*
 * Tests the shell's music functions against a real sound archive built in memory and a fake clock.
 * The fixture fills the archive, points the engine globals at its own sound manager and sound set,
 * and resets the music globals, because the functions under test keep their state there. The tests
 * then start tracks directly or through UpdateMusic, move the clock past the end of the short
 * sounds, and look at the set's entries to see what is loaded, what plays and how loud. One last
 * test needs no archive and checks only the random choice of the first track.
 */
#include "shell/Music.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <string>
#include <vector>

#include "SoundFixtures.h"
#include "SoundMgrTestUtil.h"
#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "libs/DSndMgr/OggDecode.h"
#include "libs/DSndMgr/SoundEntry.h"
#include "qor32/app/SoundArchiveBuilder.h"
#include "rez/RezMgr.h"
#include "shell/GameMgr.h"

namespace fx = sound_fixtures;

namespace {

// Adapts the decoding function to the interface that the sound set takes. Every result other than
// OGG_DECODE_OK becomes a plain failure.
class COggDecoderForTesting : public CSoundDecoder {
public:
  bool Decode(const void* pBytes, DWORD dwCount, WAVEFORMATEX** ppFormat, void** ppPcm, DWORD* pdwPcmSize) override {
    return DecodeOggToPcm(pBytes, dwCount, ppFormat, ppPcm, pdwPcmSize) == OGG_DECODE_OK;
  }
};

constexpr int kFrames = 11025;  // half a second at 22050 Hz

// Tracks 1, 2 (Ogg), 3 and 5 in the archive's MUSIC folder; track 4 is missing.
class MusicTest : public sound_test::SoundMgrTest {
protected:
  void SetUp() override {
    SoundMgrTest::SetUp();
    const std::vector<uint8_t> wave = fx::WriteWave(SF_FORMAT_PCM_16, 1, 22050, fx::Sine(1, 22050, kFrames, 330, 8000));
    m_Archive.Add("MUSIC/PLAY1.WAV", wave);
    // The last argument is "22050": 11025 mono frames of two bytes each, the size of the sound
    // once decoded to 16-bit PCM.
    m_Archive.Add("MUSIC/PLAY2.OGG", fx::WriteOgg(1, 22050, fx::ToFloat(fx::Sine(1, 22050, kFrames, 300, 9000)),
                                                  std::to_string(kFrames * 2).c_str()));
    m_Archive.Add("MUSIC/PLAY3.WAV", wave);
    m_Archive.Add("MUSIC/PLAY5.WAV", wave);
    ASSERT_TRUE(m_Archive.Open(g_RezMgr));
    // The music functions take no manager argument, so these globals must point at the fixture's
    // objects before a test calls them.
    g_QorEngine.m_pDirectSoundMgr = &m_Mgr;
    g_QorEngine.m_pSoundSetMgr = &m_Set;
    ASSERT_TRUE(m_Set.Init(0));
    ASSERT_EQ(m_Set.AddDecoder(&m_Decoder, RezTypeKey("OGG")), 1);
    g_bSoundEnabled = TRUE;
    g_nMusicVolume = 80;
    // The counter is moved on before it is used, so from 1 the first track started by rotation is
    // 2.
    g_nMusicTrackCounter = 1;
    g_nCurrentMusicTrack = 0;
    g_nMusicCheckCountdown = 0;
    std::memset(&g_MusicLoaderQueue, 0, sizeof(g_MusicLoaderQueue));
  }
  // The set is freed while the sound manager and the archive are still there; the base class is
  // torn down last, mirroring SetUp.
  void TearDown() override {
    m_Set.Free();
    g_QorEngine.m_pDirectSoundMgr = nullptr;
    g_QorEngine.m_pSoundSetMgr = nullptr;
    g_RezMgr.Close();
    g_bSoundEnabled = TRUE;
    g_nMusicVolume = 100;
    SoundMgrTest::TearDown();
  }

  // Looks the track up without loading it, so null means that it was not loaded or has been
  // released.
  CSoundEntry* Entry(int nTrack) {
    CSoundEntry* p = nullptr;
    return m_Set.Lookup(("MUSIC_PLAY" + std::to_string(nTrack)).c_str(), p) ? p : nullptr;
  }
  // False both for a track that is not loaded and for one that has stopped; tests that must tell
  // these apart check Entry as well.
  bool Playing(int nTrack) { return Entry(nTrack) && Entry(nTrack)->m_pSound->IsPlaying(); }

  CSoundArchiveBuilder m_Archive{"music"};
  CSoundSetMgr m_Set{&g_QorEngine};
  // Handed to the set by address, so it is a member and lasts until TearDown has freed the set.
  COggDecoderForTesting m_Decoder;
};

TEST_F(MusicTest, LoadMusic_WaveThenOggIntoTheMusicGroup) {
  CSoundEntry* p1 = LoadMusic("MUSIC_PLAY1", "MUSIC_PLAY1");
  ASSERT_NE(p1, nullptr);
  EXPECT_EQ(p1->m_dwGroups, (DWORD)MUSIC_GROUP);
  EXPECT_EQ(LoadMusic("MUSIC_PLAY1", "MUSIC_PLAY1"), p1) << "an entry already there is returned";
  CSoundEntry* p2 = LoadMusic("MUSIC_PLAY2", "MUSIC_PLAY2");
  ASSERT_NE(p2, nullptr) << "an Ogg item through the decoder";
  EXPECT_EQ(p2->m_dwGroups, (DWORD)MUSIC_GROUP);
  EXPECT_EQ(LoadMusic("MUSIC_PLAY4", "MUSIC_PLAY4"), nullptr);
  EXPECT_EQ(LoadMusic(nullptr, "X"), nullptr);
  EXPECT_EQ(LoadMusic("MUSIC_PLAY3", nullptr), nullptr);
  // Only tracks 1 and 2 count: the repeated load added no second entry, and the three refused
  // calls left nothing behind.
  EXPECT_EQ(m_Set.GetCount(), 2);
}

TEST_F(MusicTest, PlayNextMusicTrack_RotatesFiveToOne) {
  g_nMusicTrackCounter = 5;
  PlayNextMusicTrack(0);
  EXPECT_EQ(g_nMusicTrackCounter, 1);
  EXPECT_EQ(g_nCurrentMusicTrack, 1);
  ASSERT_TRUE(Playing(1));
  EXPECT_EQ(Entry(1)->m_pSound->GetVolume(), CDirectSoundMgr::PercentToVolume(80));
  g_nMusicTrackCounter = 77;
  PlayNextMusicTrack(0);
  EXPECT_EQ(g_nMusicTrackCounter, 1) << "a damaged counter lands on a real track";
}

TEST_F(MusicTest, PlayMusicTrack_CrossFades) {
  sound_test::g_dwFakeNow = 1000;
  PlayMusicTrack(1, 0);
  ASSERT_TRUE(Playing(1));
  PlayMusicTrack(3, 1000);
  EXPECT_EQ(g_nCurrentMusicTrack, 3);
  ASSERT_TRUE(Playing(3));
  EXPECT_EQ(Entry(3)->m_pSound->GetVolume(), CDirectSoundMgr::PercentToVolume(1)) << "the new track starts quiet";
  sound_test::g_dwFakeNow = 2000;
  // This single update comes 1000 ms after the fade began, so it has to finish both halves: track
  // 1 stops and track 3 reaches the full setting of 80.
  m_Mgr.Update(QOR_SOUND_NOW);
  EXPECT_FALSE(Playing(1)) << "the old track faded out and stopped";
  EXPECT_NE(Entry(1), nullptr) << "and stays loaded";
  EXPECT_TRUE(Playing(3));
  EXPECT_EQ(Entry(3)->m_pSound->GetVolume(), CDirectSoundMgr::PercentToVolume(80));

  FadeOutMusic(0);
  EXPECT_TRUE(Playing(3)) << "a fade of 0 ms silences at once and plays on";
  EXPECT_EQ(Entry(3)->m_pSound->GetVolume(), CDirectSoundMgr::PercentToVolume(0));

  PlayMusicTrack(4, 0);
  EXPECT_EQ(g_nCurrentMusicTrack, 3) << "a missing track changes nothing";
}

TEST_F(MusicTest, UpdateMusic_ChecksEveryThreeSecondsFromTheTitleScreenOn) {
  UpdateMusic(-1, 16);
  EXPECT_EQ(g_nCurrentMusicTrack, 0) << "no state, no music";
  UpdateMusic(2, 16);
  EXPECT_EQ(g_nCurrentMusicTrack, 0) << "no music on the logo screens";
  EXPECT_EQ(g_nMusicCheckCountdown, 0);

  UpdateMusic(3, 16);
  EXPECT_EQ(g_nCurrentMusicTrack, 2) << "the first frame of the title screen starts the next track";
  EXPECT_TRUE(Playing(2));
  EXPECT_EQ(g_nMusicCheckCountdown, MUSIC_CHECK_INTERVAL);

  g_nMusicCheckCountdown = 100;
  // 100 - 120 would be -20; the countdown is held at 0, and the check itself waits for the next
  // call.
  UpdateMusic(3, 120);
  EXPECT_EQ(g_nMusicCheckCountdown, 0) << "a step beyond the countdown ends it; no check this frame";
  // The sounds last 500 ms, so 600 ms takes the track past its end. The current track number stays
  // at 2 until a check runs.
  Advance(600);
  ASSERT_FALSE(Playing(2));
  EXPECT_EQ(g_nCurrentMusicTrack, 2);
  UpdateMusic(3, 16);
  EXPECT_EQ(g_nCurrentMusicTrack, 3) << "the check of the next frame moves on";
  EXPECT_EQ(g_nMusicCheckCountdown, MUSIC_CHECK_INTERVAL);

  // Track 4 is missing: the current track stays and the check 3 s later takes track 5.
  Advance(600);
  // Three steps of 1000 ms use up the countdown, and the fourth call finds it at 0 and runs the
  // check. The counter goes to 4 although no such track loads, which is why the next four calls
  // reach 5 instead of trying 4 again.
  for (int i = 0; i < 4; i++) UpdateMusic(9, 1000);
  EXPECT_EQ(g_nMusicTrackCounter, 4);
  EXPECT_EQ(g_nCurrentMusicTrack, 3);
  for (int i = 0; i < 4; i++) UpdateMusic(9, 1000);
  EXPECT_EQ(g_nCurrentMusicTrack, 5);
  EXPECT_TRUE(Playing(5));
}

TEST_F(MusicTest, UpdateMusic_WithSoundOffTheCounterStillMovesEveryCheck) {
  g_bSoundEnabled = FALSE;
  // The third check differs between the two arrays: the counter reaches 4, but that track is
  // missing, so the current track stays 3. The fifth wraps from 5 to 1.
  const int anExpected[] = {2, 3, 3, 5, 1, 2};
  const int anCounter[] = {2, 3, 4, 5, 1, 2};
  for (int i = 0; i < 6; i++) {
    UpdateMusic(4, 16);  // the check
    EXPECT_EQ(g_nMusicTrackCounter, anCounter[i]) << "check " << i + 1;
    EXPECT_EQ(g_nCurrentMusicTrack, anExpected[i]) << "check " << i + 1;
    // Brings the countdown from 3 s back to 0, so that the next pass of the loop begins with a
    // check.
    for (int n = 0; n < 3; n++) UpdateMusic(4, 1000);
  }
  for (int n = 1; n <= 5; n++) EXPECT_FALSE(Playing(n));
}

TEST_F(MusicTest, ReleaseQueue_RemovesOnlyWhatNoLongerPlays) {
  PlayMusicTrack(1, 0);
  // Slots 3 and 7 are used with a count of 2, so the queue may have gaps: a scan of just the first
  // two slots would miss both names.
  std::strcpy(g_MusicLoaderQueue.aszNames[3], "MUSIC_PLAY1");
  std::strcpy(g_MusicLoaderQueue.aszNames[7], "MUSIC_NONE");
  g_MusicLoaderQueue.nCount = 2;
  ProcessMusicReleaseQueue();
  EXPECT_NE(Entry(1), nullptr) << "still playing";
  EXPECT_EQ(g_MusicLoaderQueue.nCount, 2);
  Advance(600);
  ProcessMusicReleaseQueue();
  EXPECT_EQ(Entry(1), nullptr);
  EXPECT_EQ(g_MusicLoaderQueue.aszNames[3][0], '\0');
  // The name that was never loaded keeps its slot and still counts.
  EXPECT_EQ(g_MusicLoaderQueue.nCount, 1);
  EXPECT_FALSE(ReleaseMusicIfDone("MUSIC_NONE"));
  EXPECT_FALSE(ReleaseMusicIfDone(nullptr));
  UpdateMusic(3, 16);
  EXPECT_EQ(g_nCurrentMusicTrack, 2) << "the released current track is simply gone";
}

TEST(MusicPickTest, PickFirstMusicTrack_FromTheRuntimesRand) {
  TrSrand(1);
  PickFirstMusicTrack();
  // The runtime's first number after seed 1 is 41, and 41 % 5 + 1 = 2. The + 1 turns the
  // remainders 0 to 4 into tracks 1 to 5.
  EXPECT_EQ(g_nMusicTrackCounter, 41 % 5 + 1);
}

}  // namespace
