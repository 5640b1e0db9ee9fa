/*
 * Checks the game's named sounds: whether a call starts a voice, at what volume and pan, and how
 * soon the same sound may start again. The fixture puts one sine wave into a sound set under
 * several names, points the engine at it, and the tests read the voices back. Time is set by hand
 * in separate places: the scene clock for the minimum interval, the fake system clock for the belt
 * warning and g_dwFakeNow for the fades.
 */
#include "shell/GameSounds.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>
#include <vector>

#include "SoundFixtures.h"
#include "SoundMgrTestUtil.h"
#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "libs/DSndMgr/SoundEntry.h"
#include "scene/SceneMgr.h"
#include "win32/win32_ext.h"

namespace fx = sound_fixtures;

namespace {

// The engine's sound set on a manually mixed device, with the named sounds the tests play.
class GameSoundsTest : public sound_test::SoundMgrTest {
protected:
  // The base set-up runs first and the base tear-down last, so the entries are made and freed
  // while the base fixture is up.
  void SetUp() override {
    SoundMgrTest::SetUp();
    g_QorEngine.m_pDirectSoundMgr = &m_Mgr;
    g_QorEngine.m_pSoundSetMgr = &m_Set;
    ASSERT_TRUE(m_Set.Init(0));
    // One second of mono sound; the looping test relies on that length when it advances 1100 ms.
    m_Wave = fx::WriteWave(SF_FORMAT_PCM_16, 1, 22050, fx::Sine(1, 22050, 22050, 440, 8000));
    for (const char* pszName :
         {"GAME_PIECEROTATE", "GAME_ROWPACK1", "GAME_ROWPACK2", "GAME_ROWPACK4", "GAME_TICTOC", "GAME_BELTFULLWARNING",
          "GAME_TRAINWHISTLE", "GAME_TRAINSTARTING", "GAME_TRAINSTARTINGHORZ", "GAME_TRAINARRIVING1",
          "GAME_TRAINARRIVING4", "GAME_TRAINLIGHTSARRIVING", "GAME_CHEAT"})
      Add(pszName);
    // These are globals that carry over from test to test, so each test begins from the same
    // values.
    g_bSoundEnabled = TRUE;
    g_nMasterVolume = 100;
    g_dwSceneTime = 50000;
    g_dwLastBeltFullWarning = 0;
    SetTrainSoundLayout(0, 0);
  }
  void TearDown() override {
    // The set is freed while the engine still points at it and at the sound manager.
    m_Set.Free();
    g_QorEngine.m_pDirectSoundMgr = nullptr;
    g_QorEngine.m_pSoundSetMgr = nullptr;
    g_dwSceneTime = 0;
    g_nMasterVolume = 100;
    TrSetFakeClock(FALSE, 0, 0);
    SoundMgrTest::TearDown();
  }

  // The entry is handed to the set and not deleted here; TearDown calls Free on the set.
  CSoundEntry* Add(LPCSTR pszName) {
    CSoundEntry* pEntry = new CSoundEntry(&g_QorEngine);
    EXPECT_TRUE(pEntry->LoadWaveFromMemory(m_Wave.data(), (DWORD)m_Wave.size()));
    m_Set.m_Entries.SetAt(pszName, pEntry);
    return pEntry;
  }
  // Gives null for a name that is not in the set. PlayingVoices and PanOfPlayingVoice dereference
  // the result at once, so they need a name that was added.
  CSoundEntry* Entry(LPCSTR pszName) {
    CSoundEntry* p = nullptr;
    return m_Set.Lookup(pszName, p) ? p : nullptr;
  }
  int PlayingVoices(LPCSTR pszName) {
    CDSoundDup* p = Entry(pszName)->m_pSound;
    int n = 0;
    for (int i = 0; i < p->GetVoiceCount(); i++) n += p->GetVoice(i)->IsPlaying() ? 1 : 0;
    return n;
  }
  // Reads the first playing voice only, so a test that plays a sound twice must stop the earlier
  // voice before asking for the pan of the later one. The -1 for silence differs from the centred
  // 0.
  LONG PanOfPlayingVoice(LPCSTR pszName) {
    CDSoundDup* p = Entry(pszName)->m_pSound;
    for (int i = 0; i < p->GetVoiceCount(); i++) {
      if (!p->GetVoice(i)->IsPlaying()) continue;
      LONG lPan = 0;
      p->GetVoice(i)->GetBuffer()->GetPan(&lPan);
      return lPan;
    }
    return -1;
  }

  CSoundSetMgr m_Set{&g_QorEngine};
  std::vector<uint8_t> m_Wave;
};

// The request is limited to 100 and scaled by the master volume with the fraction dropped: 99 at
// master 50 is 49. A result below 1 is raised to 1, so a request of 0 or -4 still gives 1, but a
// master of 0 or less gives 0.
TEST(SoundVolumeCurveTest, Table) {
  struct Case {
    int nMaster, nIn, nOut;
  } const cases[] = {{50, 0, 1},    {50, 1, 1},     {50, 2, 1},     {50, 50, 25},  {50, 99, 49},
                     {50, 100, 50}, {50, 250, 50},  {50, -4, 1},    {100, 50, 50}, {100, 100, 100},
                     {1, 60, 1},    {0, 100, 0},    {150, 100, 100}, {-20, 100, 0}};
  for (const Case& c : cases) {
    g_nMasterVolume = c.nMaster;
    EXPECT_EQ(SoundVolumeCurve(c.nIn), c.nOut) << "master " << c.nMaster << " request " << c.nIn;
  }
  // A plain TEST has no TearDown, so the shared master volume is put back by hand.
  g_nMasterVolume = 100;
}

// Tracks 1 to 3 spread from left to right in layout 3, and tracks 4 and 5 go left and right in
// layout 2. The other rows are centred, among them the track numbers 0, 6 and -1.
TEST(TrackPanTest, Table) {
  struct Case {
    int nTrack, nLayout, nPan;
  } const cases[] = {{1, 3, -80}, {2, 3, 0}, {3, 3, 80}, {4, 1, 0}, {4, 2, -80}, {5, 2, 80},
                     {5, 5, 0},   {4, 4, 0}, {0, 2, 0},  {6, 2, 0}, {-1, 2, 0}};
  for (const Case& c : cases) EXPECT_EQ(TrackPan(c.nTrack, c.nLayout), c.nPan) << c.nTrack << "/" << c.nLayout;
}

TEST_F(GameSoundsTest, PlayGameSound_MinimumIntervalOnTheSceneClock) {
  CSoundEntry* pRotate = Entry("GAME_PIECEROTATE");
  // With an interval of 100, scene time 50099 is 99 ms after the start at 50000 and is refused,
  // while 50100 is exactly 100 ms after it and plays.
  pRotate->m_dwMinInterval = 100;
  EXPECT_EQ(PlayPieceRotate(), 1);
  EXPECT_EQ(PlayPieceRotate(), 0) << "the same frame";
  EXPECT_EQ(PlayingVoices("GAME_PIECEROTATE"), 1);
  g_dwSceneTime = 50099;
  EXPECT_EQ(PlayPieceRotate(), 0);
  EXPECT_EQ(pRotate->m_dwLastStart, 50000u) << "a skipped start keeps the last one";
  g_dwSceneTime = 50100;
  EXPECT_EQ(PlayPieceRotate(), 1);
  EXPECT_EQ(PlayingVoices("GAME_PIECEROTATE"), 2) << "on a second voice";

  // The scene clock wrapped: the unsigned difference is large, so it plays.
  pRotate->m_dwLastStart = 0xFFFFFFF0u;
  g_dwSceneTime = 0x10;
  EXPECT_EQ(PlayPieceRotate(), 0) << "32 ms after the last start, across the wrap";
  // 0x100 minus 0xFFFFFFF0 is 0x110 in unsigned arithmetic, 272 ms, which is past the interval of
  // 100.
  g_dwSceneTime = 0x100;
  EXPECT_EQ(PlayPieceRotate(), 1);
}

TEST_F(GameSoundsTest, PlayGameSound_GatesAndTheEffectsVolume) {
  EXPECT_EQ(PlayLevelChange(), 0) << "no such sound";
  EXPECT_EQ(PlayGameSound(nullptr), 0);
  g_bSoundEnabled = FALSE;
  EXPECT_EQ(PlayCheat(), 0);
  g_bSoundEnabled = TRUE;
  g_nMasterVolume = 250;
  ASSERT_EQ(PlayCheat(), 1) << "a damaged setting is clamped, not used as a table index";
  // DirectSound counts volume as attenuation, so 0 is full volume.
  EXPECT_EQ(Entry("GAME_CHEAT")->m_pSound->GetVoice(0)->GetVolume(), 0);
  g_nMasterVolume = 50;
  // Moves the scene clock on so that the minimum interval cannot decide the result. The first
  // voice is still playing, so the new start is found on voice 1.
  g_dwSceneTime += 1000;
  ASSERT_EQ(PlayCheat(), 1);
  EXPECT_EQ(Entry("GAME_CHEAT")->m_pSound->GetVoice(1)->GetVolume(), CDirectSoundMgr::PercentToVolume(50));

  m_Set.m_bNoSound = true;
  g_dwSceneTime += 1000;
  EXPECT_EQ(PlayCheat(), 0) << "no sound device";
  m_Set.m_bNoSound = false;
}

// The row count picks the sound's number: 0 and below play nothing, and 6 is lowered to 4. The
// fixture adds the sounds for 1, 2 and 4 only, so a count of 3 finds no entry and returns 0.
TEST_F(GameSoundsTest, PlayRowPack_NumberedByRows) {
  EXPECT_EQ(PlayRowPack(0), 0);
  EXPECT_EQ(PlayRowPack(-3), 0);
  EXPECT_EQ(PlayRowPack(6), 1);
  EXPECT_EQ(PlayingVoices("GAME_ROWPACK4"), 1) << "above 4 counts as 4";
  EXPECT_EQ(PlayRowPack(2), 1);
  EXPECT_EQ(PlayingVoices("GAME_ROWPACK2"), 1);
  EXPECT_EQ(PlayingVoices("GAME_ROWPACK1"), 0);
  EXPECT_EQ(PlayRowPack(3), 0) << "the archive has no sound for three rows here";
}

// The request passes through SoundVolumeCurve: 150 is cut to 100 and halved by the master of 50 to
// 50, and 50 is halved to 25.
TEST_F(GameSoundsTest, PlayTicToc_VolumeThroughTheCurve) {
  g_nMasterVolume = 50;
  ASSERT_EQ(PlayTicToc(150), 1);
  EXPECT_EQ(Entry("GAME_TICTOC")->m_pSound->GetVoice(0)->GetVolume(), CDirectSoundMgr::PercentToVolume(50));
  g_dwSceneTime += 1000;
  ASSERT_EQ(PlayTicToc(50), 1);
  EXPECT_EQ(Entry("GAME_TICTOC")->m_pSound->GetVoice(1)->GetVolume(), CDirectSoundMgr::PercentToVolume(25));
}

// The limit runs on the fake system clock and has to be exceeded: at 103500 the gap is exactly
// 3500 and the warning is refused, at 103501 it plays and that time is stored. The scene clock
// moves too, so the sound's own interval does not get in the way.
TEST_F(GameSoundsTest, PlayBeltFullWarning_AtMostEvery3500Ms) {
  TrSetFakeClock(TRUE, 100000, 0);
  EXPECT_EQ(PlayBeltFullWarning(), 1) << "the first warning plays at once";
  TrAdvanceFakeClock(3500);
  g_dwSceneTime += 5000;
  EXPECT_EQ(PlayBeltFullWarning(), 0);
  TrAdvanceFakeClock(1);
  EXPECT_EQ(PlayBeltFullWarning(), 1);
  EXPECT_EQ(g_dwLastBeltFullWarning, 103501u);
}

TEST_F(GameSoundsTest, TrainSounds_PannedByTrack) {
  SetTrainSoundLayout(1, 1);
  ASSERT_EQ(PlayTrainWhistle(4), 1);
  EXPECT_EQ(PanOfPlayingVoice("GAME_TRAINWHISTLE"), 0) << "track 4 is centred unless the layout is 2";
  // Without this stop, PanOfPlayingVoice would find the first, centred whistle again.
  Entry("GAME_TRAINWHISTLE")->m_pSound->StopAll();
  SetTrainSoundLayout(2, 1);
  g_dwSceneTime += 1000;
  ASSERT_EQ(PlayTrainWhistle(4), 1);
  EXPECT_EQ(PanOfPlayingVoice("GAME_TRAINWHISTLE"), CDirectSoundMgr::PercentToPan(-80));
  EXPECT_EQ(Entry("GAME_TRAINWHISTLE")->m_pSound->GetVoice(0)->GetVolume(), 0) << "SoundVolumeCurve(100)";

  SetTrainSoundLayout(3, 1);
  ASSERT_EQ(PlayTrainStarting(3), 1);
  EXPECT_EQ(PanOfPlayingVoice("GAME_TRAINSTARTING"), CDirectSoundMgr::PercentToPan(80));
  SetTrainSoundLayout(5, 2);
  ASSERT_EQ(PlayTrainStarting(5), 1);
  EXPECT_EQ(PanOfPlayingVoice("GAME_TRAINSTARTINGHORZ"), 0) << "horizontal tracks: the unpanned sound";
}

TEST_F(GameSoundsTest, StartTrainArrivingSound_LoopsOnItsOwnBufferAndFadesIn) {
  SetTrainSoundLayout(2, 1);
  sound_test::g_dwFakeNow = 10000;
  StartTrainArrivingSound(4);
  CDSoundDup* pSound = Entry("GAME_TRAINARRIVING4")->m_pSound;
  ASSERT_TRUE(pSound->IsPlaying());
  EXPECT_EQ(pSound->GetVolume(), CDirectSoundMgr::PercentToVolume(TRAINARRIVING_START_VOLUME));
  LONG lPan = 0;
  pSound->GetBuffer()->GetPan(&lPan);
  EXPECT_EQ(lPan, CDirectSoundMgr::PercentToPan(-80));
  Advance(20);
  sound_test::g_dwFakeNow = 12750;
  m_Mgr.Update(QOR_SOUND_NOW);
  StartTrainArrivingSound(4);
  EXPECT_EQ(pSound->GetVoiceCount(), 1) << "a second start restarts the same voice";
  EXPECT_EQ(pSound->GetVolume(), CDirectSoundMgr::PercentToVolume(TRAINARRIVING_START_VOLUME)) << "and its fade";
  // The fade counts from the second start at 12750, not from the first at 10000. Update has to run
  // before the new volume can be read.
  sound_test::g_dwFakeNow = 12750 + TRAINARRIVING_FADE_MS;
  m_Mgr.Update(QOR_SOUND_NOW);
  EXPECT_EQ(pSound->GetVolume(), 0) << "faded up to SoundVolumeCurve(100)";
  Advance(1100);
  EXPECT_TRUE(pSound->IsPlaying()) << "looped past the sound's one second";

  StartTrainLightsArrivingSound(1);
  CDSoundDup* pLights = Entry("GAME_TRAINLIGHTSARRIVING")->m_pSound;
  EXPECT_TRUE(pLights->IsPlaying());
  Advance(1100);
  EXPECT_FALSE(pLights->IsPlaying()) << "the lights' sound is not looped";

  // Switching sound off blocks new starts but must not block stops, or a looping sound already
  // running could not be silenced.
  g_bSoundEnabled = FALSE;
  StopAllTrainArrivingSounds();
  EXPECT_FALSE(pSound->IsPlaying()) << "stopping works with sound switched off";
  StartTrainArrivingSound(1);
  EXPECT_FALSE(Entry("GAME_TRAINARRIVING1")->m_pSound->IsPlaying());
  StopTrainArrivingSound(2);  // no such sound
}

}  // namespace
