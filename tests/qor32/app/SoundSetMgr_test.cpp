/*
 * Loads sounds from a small packed archive into the named sound set, then checks naming,
 * replacement, group control and removal. The archive builder packs generated files, CRezMgr opens
 * the result, and the set turns items into CSoundEntry objects held by name. DirectSound output is
 * pulled by hand from the test's manager, so a test can tell silence from a sound that still
 * plays. SetUp connects that manager to the engine before a test calls Init, which takes it from
 * there. SoundSetGroupTest adds a loaded set with looping voices on top.
 */
#include "app/SoundSetMgr.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>
#include <vector>

#include "SoundFixtures.h"
#include "SoundMgrTestUtil.h"
#include "app/QorEngine.h"
#include "libs/DSndMgr/OggDecode.h"
#include "libs/DSndMgr/SoundEntry.h"
#include "qor32/app/SoundArchiveBuilder.h"
#include "rez/RezMgr.h"

namespace fx = sound_fixtures;

namespace {

// Adapts the free decoding function to the decoder interface: the status becomes a bool and the
// output pointers pass straight through.
class COggDecoderForTesting : public CSoundDecoder {
public:
  bool Decode(const void* pBytes, DWORD dwCount, WAVEFORMATEX** ppFormat, void** ppPcm, DWORD* pdwPcmSize) override {
    return DecodeOggToPcm(pBytes, dwCount, ppFormat, ppPcm, pdwPcmSize) == OGG_DECODE_OK;
  }
};

// The same key registers the decoder and finds the archive item, so both sides agree on the type.
constexpr DWORD kOggKey = RezTypeKey("OGG");

std::vector<uint8_t> Wave(int nFrames, int16_t nAmp = 8000) {
  return fx::WriteWave(SF_FORMAT_PCM_16, 1, 22050, fx::Sine(1, 22050, nFrames, 440, nAmp));
}

std::vector<uint8_t> Ogg(int nFrames) {
  return fx::WriteOgg(1, 22050, fx::ToFloat(fx::Sine(1, 22050, nFrames, 300, 9000)),
                      std::to_string(nFrames * 2).c_str());
}

// The progress callback is a plain function that receives only the engine, so it has to leave its
// results in globals. SetUp resets them for each test.
int g_nProgressCalls = 0;
CQorEngine* g_pProgressEngine = nullptr;
void CountProgress(CQorEngine* pEngine) {
  g_nProgressCalls++;
  g_pProgressEngine = pEngine;
}

// An engine context with the test's manually mixed DirectSound manager and a started sound set.
class SoundSetMgrTest : public sound_test::SoundMgrTest {
protected:
  void SetUp() override {
    SoundMgrTest::SetUp();
    m_Engine.m_pDirectSoundMgr = &m_Mgr;
    g_bSoundEnabled = TRUE;
    g_nProgressCalls = 0;
    g_pProgressEngine = nullptr;
  }
  void TearDown() override {
    // The set is emptied while the manager is still attached; the base class takes its part down
    // last.
    m_Set.Free();
    m_Engine.m_pDirectSoundMgr = nullptr;
    m_Engine.m_pfnLoadProgress = nullptr;
    SoundMgrTest::TearDown();
  }

  // GAME/SOUNDS with two WAVE items, an Ogg item, a damaged WAVE item, a text item and a sub-folder.
  bool OpenGameSounds() {
    m_Archive.Add("GAME/SOUNDS/BUTTONCLICK.WAV", Wave(2000));
    m_Archive.Add("GAME/SOUNDS/CHEAT.WAV", Wave(3000));
    m_Archive.Add("GAME/SOUNDS/JINGLE.OGG", Ogg(4000));
    // 64 equal bytes carry no RIFF header, so the item is found in the archive but refused when it
    // is loaded.
    m_Archive.Add("GAME/SOUNDS/BROKEN.WAV", std::vector<uint8_t>(64, 0x5A));
    // No decoder is registered for this type, so a folder walk passes over it.
    m_Archive.Add("GAME/SOUNDS/NOTES.TXT", std::vector<uint8_t>(10, 'x'));
    m_Archive.Add("GAME/SOUNDS/EXTRA/CHIME.WAV", Wave(1000));
    // The packed folder GAME/SOUNDS is later looked up as GAME_SOUNDS, and its items as
    // GAME_SOUNDS_CHEAT and so on.
    return m_Archive.Open(m_Rez);
  }

  // Null when the name is not held, so one helper serves both presence and identity checks.
  CSoundEntry* Find(LPCSTR pszName) {
    CSoundEntry* pEntry = nullptr;
    return m_Set.Lookup(pszName, pEntry) ? pEntry : nullptr;
  }

  CQorEngine m_Engine;
  // Keeps a pointer to m_Engine and is declared after it, so it is destroyed first.
  CSoundSetMgr m_Set{&m_Engine};
  CSoundArchiveBuilder m_Archive{"soundset"};
  // Declared after m_Archive so that it goes first, before the builder deletes the folder holding
  // the opened file.
  CRezMgr m_Rez;
};

TEST_F(SoundSetMgrTest, Init_TakesTheManagerOrRunsSilentOnlyWhenAllowed) {
  EXPECT_TRUE(m_Set.Init(0));
  EXPECT_EQ(m_Set.m_pDirectSoundMgr, &m_Mgr);
  EXPECT_FALSE(m_Set.m_bNoSound);
  EXPECT_TRUE(m_Set.IsValid());

  CQorEngine silent;
  CSoundSetMgr strict(&silent);
  EXPECT_FALSE(strict.Init(0)) << "no DirectSound manager and silence not allowed";
  CSoundSetMgr lenient(&silent);
  // A marker value: finding 100 afterwards proves that Init wrote the volume, even in silent mode.
  g_nMasterVolume = 37;
  EXPECT_TRUE(lenient.Init(1));
  EXPECT_TRUE(lenient.m_bNoSound);
  EXPECT_TRUE(lenient.IsValid());
  EXPECT_EQ(g_nMasterVolume, 100) << "start-up sets the effects volume";
}

TEST_F(SoundSetMgrTest, NoSound_LoadsNothingAndEveryGroupCallAnswersZero) {
  ASSERT_TRUE(OpenGameSounds());
  CQorEngine silent;
  CSoundSetMgr set(&silent);
  ASSERT_TRUE(set.Init(1));
  COggDecoderForTesting decoder;
  // With a decoder registered and a good archive open, the zero below can only come from the
  // silent mode.
  set.AddDecoder(&decoder, kOggKey);
  EXPECT_EQ(set.LoadDirectory(m_Rez.FindDir("GAME_SOUNDS"), "GAME", "_"), 0);
  EXPECT_EQ(set.AddSoundFromItem("X", m_Rez.FindItemOfType("GAME_SOUNDS_CHEAT", RezTypeKey("WAV"))), nullptr);
  EXPECT_EQ(set.StopAllExcept(2), 0);
  EXPECT_EQ(set.SetVolumeOf(2, 40), 0);
}

TEST_F(SoundSetMgrTest, LoadDirectory_ComposesNamesLoadsOnceAndReportsEachSound) {
  ASSERT_TRUE(OpenGameSounds());
  ASSERT_TRUE(m_Set.Init(0));
  m_Engine.m_pfnLoadProgress = &CountProgress;
  CRezDir* pDir = m_Rez.FindDir("GAME_SOUNDS");
  ASSERT_NE(pDir, nullptr);

  // Without an Ogg decoder only the good WAVE items load.
  EXPECT_EQ(m_Set.LoadDirectory(pDir, "GAME", "_"), 3);
  EXPECT_EQ(g_nProgressCalls, 3);
  EXPECT_EQ(g_pProgressEngine, &m_Engine);
  EXPECT_NE(Find("GAME_BUTTONCLICK"), nullptr);
  EXPECT_NE(Find("GAME_CHEAT"), nullptr);
  EXPECT_NE(Find("GAME_EXTRA_CHIME"), nullptr) << "a sub-folder adds its name to the prefix";
  EXPECT_EQ(Find("GAME_JINGLE"), nullptr) << "no decoder for OGG";
  EXPECT_EQ(Find("GAME_BROKEN"), nullptr) << "a refused item is skipped";
  EXPECT_EQ(m_Set.GetCount(), 3);

  // Kept to show after the second walk that the name still leads to the very same object.
  CSoundEntry* pClick = Find("GAME_BUTTONCLICK");
  COggDecoderForTesting decoder;
  ASSERT_EQ(m_Set.AddDecoder(&decoder, kOggKey), 1);
  EXPECT_EQ(m_Set.LoadDirectory(pDir, "GAME", "_"), 1) << "only the Ogg item is new";
  EXPECT_EQ(Find("GAME_BUTTONCLICK"), pClick) << "a folder walk never replaces a held name";
  EXPECT_NE(Find("GAME_JINGLE"), nullptr);
  EXPECT_EQ(m_Set.LoadDirectory(pDir, "GAME", "_"), 0);
  // Three calls from the first walk, one for the Ogg item, none for the walk that found nothing
  // new.
  EXPECT_EQ(g_nProgressCalls, 4);

  // An empty prefix drops its separator too, giving BUTTONCLICK rather than _BUTTONCLICK. The
  // names differ from those already held, so the same four items load again as separate entries.
  EXPECT_EQ(m_Set.LoadDirectory(pDir, "", "_"), 4) << "without a prefix the bare names";
  EXPECT_NE(Find("BUTTONCLICK"), nullptr);
  EXPECT_NE(Find("EXTRA_CHIME"), nullptr);
}

TEST_F(SoundSetMgrTest, LoadDirectory_NameOver255CharactersIsSkipped) {
  ASSERT_TRUE(OpenGameSounds());
  ASSERT_TRUE(m_Set.Init(0));
  // 249 + 1 + 5 = 255, so the name ending in _CHEAT just fits. BUTTONCLICK and EXTRA_CHIME have 11
  // characters each and reach 261. With 250 characters of prefix even CHEAT comes to 256.
  const std::string sFits(249, 'P');
  EXPECT_EQ(m_Set.LoadDirectory(m_Rez.FindDir("GAME_SOUNDS"), sFits.c_str(), "_"), 1)
      << "only CHEAT stays within 255 characters";
  EXPECT_NE(Find((sFits + "_CHEAT").c_str()), nullptr);
  m_Set.FreeAll();
  const std::string sTooLong(250, 'P');
  EXPECT_EQ(m_Set.LoadDirectory(m_Rez.FindDir("GAME_SOUNDS"), sTooLong.c_str(), "_"), 0)
      << "a cut name could stand for another sound";
}

TEST_F(SoundSetMgrTest, AddDecoder_TenSlots) {
  // One more than the table holds. The ten accepted decoders share a key, so a repeated type is no
  // reason for refusal.
  COggDecoderForTesting decoders[11];
  for (int i = 0; i < 10; i++) EXPECT_EQ(m_Set.AddDecoder(&decoders[i], kOggKey), 1);
  EXPECT_EQ(m_Set.AddDecoder(&decoders[10], kOggKey), 0);
  EXPECT_EQ(m_Set.AddDecoder(nullptr, kOggKey), 0);
}

TEST_F(SoundSetMgrTest, AddSoundFromItem_ReplacedEntryIsStoppedAndReleased) {
  ASSERT_TRUE(OpenGameSounds());
  ASSERT_TRUE(m_Set.Init(0));
  // Set before the entry is made, because a new entry takes its interval from this default.
  m_Set.m_dwDefaultMinInterval = 120;
  CRezItem* pItem = m_Rez.FindItemOfType("GAME_SOUNDS_CHEAT", RezTypeKey("WAV"));
  CSoundEntry* pFirst = m_Set.AddSoundFromItem("GAME_CHEAT", pItem);
  ASSERT_NE(pFirst, nullptr);
  EXPECT_EQ(pFirst->m_dwMinInterval, 120u);
  EXPECT_EQ(pFirst->m_dwId, 0u);
  ASSERT_TRUE(pFirst->m_pSound->PlayCopy(100, 0, 0, true));

  // The replacement releases the first entry, so pFirst must not be used from here on.
  CSoundEntry* pSecond = m_Set.AddSoundFromItem("GAME_CHEAT", pItem);
  ASSERT_NE(pSecond, nullptr);
  EXPECT_EQ(Find("GAME_CHEAT"), pSecond);
  EXPECT_EQ(m_Set.GetCount(), 1);
  // The first sound looped; had it survived the replacement it would still be heard.
  std::vector<SHORT> out(2 * 2205);
  ASSERT_EQ(DSoundExt_Pull(m_Mgr.GetDevice(), out.data(), 2205), DS_OK);
  for (SHORT s : out) ASSERT_EQ(s, 0);

  EXPECT_EQ(m_Set.AddSoundFromItem("GAME_X", m_Rez.FindItemOfType("GAME_SOUNDS_JINGLE", kOggKey)), nullptr)
      << "no decoder for the type";
  EXPECT_EQ(m_Set.AddSoundFromItem("GAME_X", m_Rez.FindItemOfType("GAME_SOUNDS_BROKEN", RezTypeKey("WAV"))), nullptr);
  EXPECT_EQ(m_Set.AddSoundFromItem("GAME_X", nullptr), nullptr);
  // None of the three failed attempts may leave an entry behind under the name.
  EXPECT_EQ(Find("GAME_X"), nullptr);
}

// Starts each test with three looping voices: two copies of a sound in group 2 and one of a sound
// outside it. The loops keep a voice playing until something stops it, and the second copy shows
// whether a call reaches more than the first voice.
class SoundSetGroupTest : public SoundSetMgrTest {
protected:
  void SetUp() override {
    SoundSetMgrTest::SetUp();
    ASSERT_TRUE(OpenGameSounds());
    ASSERT_TRUE(m_Set.Init(0));
    ASSERT_EQ(m_Set.LoadDirectory(m_Rez.FindDir("GAME_SOUNDS"), "GAME", "_"), 3);
    m_pMusic = Find("GAME_CHEAT");
    m_pEffect = Find("GAME_BUTTONCLICK");
    // A bit mask, matched against the mask that the group calls receive.
    m_pMusic->m_dwGroups = 2;
    ASSERT_TRUE(m_pMusic->m_pSound->PlayCopy(100, 0, 0, true));
    ASSERT_TRUE(m_pMusic->m_pSound->PlayCopy(100, 0, 0, true)) << "a second voice";
    ASSERT_TRUE(m_pEffect->m_pSound->PlayCopy(100, 0, 0, true));
  }
  CSoundEntry* m_pMusic = nullptr;
  CSoundEntry* m_pEffect = nullptr;
};

TEST_F(SoundSetGroupTest, StopAllExcept_LeavesTheMaskedGroupPlaying) {
  // An empty mask stops nothing, as the music still playing below confirms.
  EXPECT_EQ(m_Set.StopAllExcept(0), 0);
  // The count is 1 for the effect alone; the chime was loaded but never played.
  EXPECT_EQ(m_Set.StopAllExcept(2), 1);
  EXPECT_TRUE(m_pMusic->m_pSound->GetVoice(0)->IsPlaying());
  EXPECT_TRUE(m_pMusic->m_pSound->GetVoice(1)->IsPlaying());
  EXPECT_FALSE(m_pEffect->m_pSound->IsPlaying());
}

TEST_F(SoundSetGroupTest, SetVolumeOf_LevelsEveryVoiceOfTheGroupOnly) {
  // The result counts sounds, not voices: 1, although two voices change.
  EXPECT_EQ(m_Set.SetVolumeOf(2, 40), 1);
  EXPECT_EQ(m_pMusic->m_pSound->GetVoice(0)->GetVolume(), CDirectSoundMgr::PercentToVolume(40));
  EXPECT_EQ(m_pMusic->m_pSound->GetVoice(1)->GetVolume(), CDirectSoundMgr::PercentToVolume(40));
  // DirectSound measures attenuation, so 0 means full volume and quieter levels are negative.
  EXPECT_EQ(m_pEffect->m_pSound->GetVolume(), 0) << "effects keep full volume";
  // 150 is cut to 100 percent, which is level 0; -5 below is raised to 0 percent.
  EXPECT_EQ(m_Set.SetVolumeOf(2, 150), 1);
  EXPECT_EQ(m_pMusic->m_pSound->GetVolume(), 0) << "a volume above 100 is clamped, not a table overrun";
  EXPECT_EQ(m_Set.SetVolumeOf(2, -5), 1);
  EXPECT_EQ(m_pMusic->m_pSound->GetVolume(), CDirectSoundMgr::PercentToVolume(0));
}

TEST_F(SoundSetGroupTest, RemoveByPrefix_MatchesPrefixAndSeparatorOnly) {
  CRezItem* pItem = m_Rez.FindItemOfType("GAME_SOUNDS_CHEAT", RezTypeKey("WAV"));
  // Three loaded sounds plus these three make six. LOGO with its separator removes one and GAME
  // removes three, which leaves two.
  ASSERT_NE(m_Set.AddSoundFromItem("LOGO_DRUMS", pItem), nullptr);
  ASSERT_NE(m_Set.AddSoundFromItem("LOGOS_X", pItem), nullptr);
  ASSERT_NE(m_Set.AddSoundFromItem("logo_lower", pItem), nullptr);
  EXPECT_EQ(m_Set.RemoveByPrefix("LOGO", "_"), 1);
  EXPECT_EQ(Find("LOGO_DRUMS"), nullptr);
  EXPECT_NE(Find("LOGOS_X"), nullptr);
  EXPECT_NE(Find("logo_lower"), nullptr) << "case-sensitive";
  // Entries go even while they play, so m_pMusic and m_pEffect are dangling after this call.
  EXPECT_EQ(m_Set.RemoveByPrefix("GAME", "_"), 3);
  EXPECT_EQ(m_Set.GetCount(), 2);
}

TEST_F(SoundSetGroupTest, EntryWalkAndNames) {
  int nSeen = 0;
  for (CSoundEntry* p = m_Set.GetFirstEntry(); p; p = m_Set.GetNextEntry(p)) {
    CString sName = m_Set.GetName(p);
    // The name must lead back to the same entry, so the walk and the lookup are checked against
    // each other.
    EXPECT_EQ(Find(sName), p) << (LPCSTR)sName;
    nSeen++;
  }
  EXPECT_EQ(nSeen, 3);
  // Never added to the set: its name is an empty string rather than null, and the walk ends there.
  CSoundEntry stray(&m_Engine);
  EXPECT_STREQ(m_Set.GetName(&stray), "");
  EXPECT_STREQ(m_Set.GetName(nullptr), "");
  EXPECT_EQ(m_Set.GetNextEntry(&stray), nullptr);
  EXPECT_TRUE(m_Set.DeleteEntry("GAME_CHEAT"));
  EXPECT_FALSE(m_Set.DeleteEntry("GAME_CHEAT"));
  // The entry is gone, so the fixture's pointer must not be used again.
  m_pMusic = nullptr;
  m_Set.FreeAll();
  EXPECT_EQ(m_Set.GetFirstEntry(), nullptr);
}

}  // namespace
