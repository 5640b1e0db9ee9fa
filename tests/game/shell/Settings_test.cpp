/*
 * Checks how the game's options pass between the settings file and the globals that hold them,
 * including the range each value is kept to and what damaged text turns into. Most tests call
 * LoadOptions and SaveOptions directly on a fresh folder, then look at the globals or read the
 * file back. The last test drives a whole run from Create to Shutdown, with idle states in place
 * of the screens, to see what a running engine leaves in the file. The options outlive a test
 * because they are globals, so fixtures and tests put several of them back by hand.
 */
#include "shell/Settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <regex>
#include <string>

#include "Resources.h"
#include "ShellFixture.h"
#include "app/QorEngine.h"
#include "directx/ddraw_ext.h"
#include "libs/DSndMgr/SoundEntry.h"
#include "scores/HighScoreMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameApp.h"
#include "shell/GameMgr.h"
#include "shell/GameState.h"
#include "shell/Music.h"
#include "shell/StateFactory.h"
#include "shell/StateNames.h"
#include "shell/WinMain.h"

namespace {

// Loads and saves the settings file of a fresh folder without starting the game.
class CSettingsTest : public CShellTest {
protected:
  void SetUp() override {
    CShellTest::SetUp();
    // No start-up runs here to find the settings file, so the path must be set before the first
    // LoadOptions or SaveOptions.
    snprintf(g_sIniPath, sizeof(g_sIniPath), "%s", m_sIni.c_str());
    // The closing slash is part of the value: the ExePath written to the registry is expected to
    // end with it.
    snprintf(g_sProgramFolder, sizeof(g_sProgramFolder), "%s/", m_sDir.c_str());
  }
  void TearDown() override {
    // Loading and the tests themselves fill these global boards, and entries left behind would
    // show up in the next test's counts.
    g_pLocalBoards[0].Term();
    g_pLocalBoards[1].Term();
    g_sIniPath[0] = '\0';
    g_sProgramFolder[0] = '\0';
    // LoadOptions makes a new GUID only when it finds none, so the one in memory must not reach
    // the next test.
    g_sInstallGuid[0] = '\0';
    CShellTest::TearDown();
  }
  void Put(const char* pszSection, const char* pszKey, const char* pszValue) {
    WritePrivateProfileStringA(pszSection, pszKey, pszValue, m_sIni.c_str());
  }
  std::string Get(const char* pszSection, const char* pszKey) {
    char sz[512];
    GetPrivateProfileStringA(pszSection, pszKey, "<none>", sz, sizeof(sz), m_sIni.c_str());
    return sz;
  }
};

// Each row stores one key, loads, and reads one global. NumRuns counts the run now starting: 41
// becomes 42, a missing key or -8 gives 1, and 2147483647 stays put because one more would
// overflow. EffectsVolume 4294967295 ends at 0 rather than 100, just as -1 would. LastDownloadTime
// accepts leading spaces and a plus sign and stops at the first character that is not a digit.
TEST_F(CSettingsTest, LoadOptions_DefaultsRangesAndDamagedValues) {
  // Named here because the table keeps only a pointer to its characters, which must stay alive
  // until the loop is done. Its 80 characters are cut to 62.
  const std::string sLongGuid(80, 'G');
  struct Case {
    const char* pszSection;
    const char* pszKey;
    const char* pszStored;  // null: no such key
    // Widened to long long so that flags, string lengths and 64-bit times fit one table. The
    // MusicTrack row returns whether the counter lies in 1 to 5, so its expected 1 means true, not
    // track 1.
    std::function<long long()> read;
    long long nExpected;
  } aCases[] = {
      {"Levels", "LastLevel0", nullptr, [] { return (long long)g_GameMgr.m_nLastLevel; }, 1},
      {"Levels", "LastLevel0", "12", [] { return (long long)g_GameMgr.m_nLastLevel; }, 12},
      {"Levels", "LastLevel0", "-3", [] { return (long long)g_GameMgr.m_nLastLevel; }, 1},
      {"Levels", "MaxLevel0", nullptr, [] { return (long long)g_GameMgr.m_nMaxLevel; }, 1},
      {"Levels", "MaxLevel0", "123456", [] { return (long long)g_GameMgr.m_nMaxLevel; }, SETTINGS_MAX_LEVEL},
      {"Levels", "MaxLevel0", "junk", [] { return (long long)g_GameMgr.m_nMaxLevel; }, 1},
      {"Pictures", "AlwaysDownload", nullptr, [] { return (long long)g_bAlwaysDownload; }, 0},
      {"Pictures", "AlwaysDownload", "7", [] { return (long long)g_bAlwaysDownload; }, 1},
      {"Pictures", "NeverDownload", "-1", [] { return (long long)g_bNeverDownload; }, 1},
      {"Pictures", "ShowCustom", nullptr, [] { return (long long)g_bShowCustom; }, 1},
      {"Pictures", "ShowCustom", "0", [] { return (long long)g_bShowCustom; }, 0},
      {"Audio", "MuteSound", "1", [] { return (long long)g_GameMgr.m_bMute; }, 1},
      {"Audio", "MusicVolume", nullptr, [] { return (long long)g_nMusicVolume; }, 100},
      {"Audio", "MusicVolume", "55", [] { return (long long)g_nMusicVolume; }, 55},
      {"Audio", "MusicVolume", "250", [] { return (long long)g_nMusicVolume; }, 100},
      {"Audio", "MusicVolume", "-20", [] { return (long long)g_nMusicVolume; }, 0},
      {"Audio", "EffectsVolume", nullptr, [] { return (long long)g_nEffectsVolume; }, 100},
      {"Audio", "EffectsVolume", "  40  ", [] { return (long long)g_nEffectsVolume; }, 40},
      {"Audio", "EffectsVolume", "4294967295", [] { return (long long)g_nEffectsVolume; }, 0},
      {"Audio", "MusicTrack", "77", [] { return (long long)(g_nMusicTrackCounter >= 1 && g_nMusicTrackCounter <= 5); }, 1},
      {"Audio", "DisableAllAudio", "1", [] { return (long long)g_bDisableAllAudio; }, 1},
      {"Display", "FullScreen", nullptr, [] { return (long long)g_GameMgr.m_nFullScreen; }, 1},
      {"Display", "FullScreen", "0", [] { return (long long)g_GameMgr.m_nFullScreen; }, 0},
      {"Display", "FullScreen32Bit", nullptr, [] { return (long long)g_bFullScreen32Bit; }, 1},
      {"Display", "DisableSysMemToVid", "1", [] { return (long long)g_bDisableSysMemToVid; }, 1},
      {"Internal", "PreLoadAllImages", "1", [] { return (long long)g_bPreLoadAllImages; }, 1},
      {"Net", "AlwaysConnected", "1", [] { return (long long)g_bAlwaysConnected; }, 1},
      {"Misc", "NumRuns", nullptr, [] { return (long long)g_GameMgr.m_nNumRuns; }, 1},
      {"Misc", "NumRuns", "41", [] { return (long long)g_GameMgr.m_nNumRuns; }, 42},
      {"Misc", "NumRuns", "2147483647", [] { return (long long)g_GameMgr.m_nNumRuns; }, INT_MAX},
      {"Misc", "NumRuns", "-8", [] { return (long long)g_GameMgr.m_nNumRuns; }, 1},
      {"Misc", "HighScoreDefaultName", "0123456789012345678901234567890123456789",
       [] { return (long long)strlen(g_GameMgr.m_szHighScoreDefaultName); }, 32},
      {"Misc", "DisableWorldRecords", "2", [] { return (long long)g_bDisableWorldRecords; }, 1},
      {"Misc", "NeverDoGameHints", "1", [] { return (long long)g_bNeverDoGameHints; }, 1},
      {"Misc", "AppGuid", sLongGuid.c_str(), [] { return (long long)strlen(g_sInstallGuid); }, 62},
      {"Misc", "LastDownloadTime", nullptr, [] { return g_LastDownloadTime; }, 0},
      {"Misc", "LastDownloadTime", "  +13200000000x9", [] { return g_LastDownloadTime; }, 13200000000LL},
      {"Misc", "LastDownloadTime", "9223372036854775807", [] { return g_LastDownloadTime; }, LLONG_MAX},
      {"Misc", "LastDownloadTime", "-5", [] { return g_LastDownloadTime; }, 0},
  };
  for (const Case& c : aCases) {
    // Starting without a file leaves the row's own key as the only one stored, and a null row
    // really tests the default.
    std::filesystem::remove(m_sIni);
    if (c.pszStored != nullptr) Put(c.pszSection, c.pszKey, c.pszStored);
    g_GameMgr.LoadOptions();
    EXPECT_EQ(c.read(), c.nExpected) << c.pszSection << "/" << c.pszKey << " = " << (c.pszStored ? c.pszStored : "none");
  }
  // The rows above changed these globals, and tests that follow should meet the usual values.
  g_bFullScreen32Bit = 1;
  g_bDisableAllAudio = g_bDisableSysMemToVid = g_bPreLoadAllImages = 0;
}

TEST_F(CSettingsTest, AppGuid_MadeOnceWhenEmptyThenKept) {
  g_GameMgr.LoadOptions();
  std::string sGuid = g_sInstallGuid;
  // One group of up to 8 hex digits, two of up to 4 and eight of up to 2, parted by hyphens.
  // Leading zeros may be missing, so the length varies. The longest form has 2 + 8 + 2 * 5 + 8 * 3
  // = 44 characters and fits the 62 that loading keeps.
  EXPECT_TRUE(std::regex_match(sGuid, std::regex(R"(\{[0-9A-F]{1,8}(-[0-9A-F]{1,4}){2}(-[0-9A-F]{1,2}){8}\})")))
      << sGuid;
  g_GameMgr.SaveOptions();
  EXPECT_EQ(Get("Misc", "AppGuid"), sGuid);
  // Emptying the copy in memory imitates a new run: the GUID can now come only from the file.
  g_sInstallGuid[0] = '\0';
  g_GameMgr.LoadOptions();
  EXPECT_EQ(std::string(g_sInstallGuid), sGuid) << "a later run keeps the installation's GUID";
}

TEST_F(CSettingsTest, SaveOptions_KeysInOrderRegistryValuesAndStartupDialogKeysUntouched) {
  Put("Display", "DisableShadows", "1");
  Put("Internal", "EnableLogging", "0");
  g_GameMgr.LoadOptions();
  // Too large for 32 bits, so a save that narrowed the time would be noticed.
  g_LastDownloadTime = 13300000000LL;
  // With the loaded file gone, whatever is found later was written by SaveOptions, except
  // DisableShadows, which is put back on the next line. EnableLogging is not put back, so its
  // absence shows that saving does not write it.
  std::filesystem::remove(m_sIni);
  Put("Display", "DisableShadows", "1");
  g_GameMgr.SaveOptions();

  // Without a running engine the three keys that report its state are not written.
  std::string sFile = ReadFile(m_sIni);
  // Entries such as MusicTrack= and AppGuid={ stop before the part of the value that this test
  // does not fix.
  const char* apszOrder[] = {"[Display]", "DisableShadows=1", "[Levels]", "LastLevel0=1", "MaxLevel0=1", "[Info]",
                             "Game=Tinselrail", "Version=v1.2.qvn", "[Pictures]", "AlwaysDownload=0", "NeverDownload=0",
                             "ShowCustom=1", "[Audio]", "MusicVolume=100", "MusicTrack=", "[Net]", "AlwaysConnected=0",
                             "[Misc]", "NumRuns=1", "HighScoreDefaultName=", "DisableWorldRecords=0", "AppGuid={",
                             "NeverDoGameHints=0", "LastDownloadTime=13300000000", "[Scores]", "cou=action=decrypt&",
                             "scn=action=decrypt&"};
  size_t nAt = 0;
  for (const char* pszPart : apszOrder) {
    // Each search starts at the previous match, so a key that exists but stands too early in the
    // file is not found and fails the test.
    size_t nFound = sFile.find(pszPart, nAt);
    ASSERT_NE(nFound, std::string::npos) << pszPart << " after offset " << nAt << " in\n" << sFile;
    nAt = nFound;
  }
  // The equals sign in FullScreen= matters: without it the search would also hit FullScreen32Bit.
  for (const char* pszKey : {"MuteSound", "EffectsVolume", "FullScreen=", "EnableLogging", "DisableAllAudio"})
    EXPECT_EQ(sFile.find(pszKey), std::string::npos) << pszKey;

  // The registry of the test system is a text file inside the test folder, where string values
  // carry the prefix sz:.
  std::string sRegistry = ReadFile(m_sDir + "/config/tinselrail/registry.ini");
  EXPECT_NE(sRegistry.find("[HKEY_LOCAL_MACHINE\\Software\\Kestrune\\Tinselrail]"), std::string::npos) << sRegistry;
  for (std::string sValue : {std::string("Version=sz:v1.2.qvn"), std::string("VersionMajor=sz:1"),
                             std::string("VersionMinor=sz:2"), "ExePath=sz:" + m_sDir + "/"})
    EXPECT_NE(sRegistry.find(sValue), std::string::npos) << sValue << " in\n" << sRegistry;
}

TEST_F(CSettingsTest, SetVolumes_ClampsBothAndTheClearScoresCloseKeepsThemTogether) {
  // The first value is the master volume, the second the music. 150 is held to 100 and -5 to 0.
  g_GameMgr.SetVolumes(150, -5);
  EXPECT_EQ(g_nMasterVolume, 100);
  EXPECT_EQ(g_nMusicVolume, 0);
  // The sliders left effects at 30 and music at 70; the dialog closes for clear-high-scores.
  g_GameMgr.ApplyVolumesOnClearHighScores(30, 70);
  EXPECT_EQ(g_nMasterVolume, 30);
  EXPECT_EQ(g_nMusicVolume, 70) << "the music setting follows the music group, as the effects do";
  // Both volumes are globals, so they go back to full for the tests that follow.
  g_GameMgr.SetVolumes(100, 100);
}

TEST_F(CSettingsTest, DamagedBoardValue_IsKeptWhileTheBoardIsUnchanged) {
  const char* pszDamaged = "action=decrypt&type=kesenc1&key=0&data=qqqqzz";
  Put("Scores", "cou", pszDamaged);
  g_GameMgr.LoadOptions();
  // A value that cannot be read gives an empty board, not a failed load.
  EXPECT_EQ(g_pLocalBoards[0].GetCount(), 0);
  g_GameMgr.SaveOptions();
  EXPECT_EQ(Get("Scores", "cou"), pszDamaged) << "nothing this run could read is overwritten";
  // The other board had no stored value at all, and it is written even though it is empty.
  EXPECT_NE(Get("Scores", "scn"), "<none>");

  g_GameMgr.LoadOptions();
  // Adding an entry is what makes the board count as changed, so the next save replaces the
  // damaged text.
  ASSERT_TRUE(g_pLocalBoards[0].AddEntry("Kim", 300, 2, 40, "{G}", "{I}", 1, 2, 3, false, 0, 0));
  g_GameMgr.SaveOptions();
  EXPECT_NE(Get("Scores", "cou"), pszDamaged) << "a changed board is written";
  // Loading again proves that the new text can be read back, not merely that it differs from the
  // old.
  g_GameMgr.LoadOptions();
  ASSERT_EQ(g_pLocalBoards[0].GetCount(), 1);
  EXPECT_STREQ(g_pLocalBoards[0].m_Entries[0].m_szName, "Kim");
}

TEST_F(CSettingsTest, EmailKeys_OnlyWithEmailCapture) {
  // 300 letters and the 5 characters of the ending make 305, well over the 254 that the field
  // keeps.
  Put("Misc", "Email", (std::string(300, 'e') + "@x.de").c_str());
  Put("Misc", "DidEmailDlg", "1");
  g_bDoEmailCapture = 0;
  g_GameMgr.LoadOptions();
  // Both keys are in the file, but loading passes over them while email capture is off.
  EXPECT_STREQ(g_sEmail, "");
  EXPECT_EQ(g_bDidEmailDlg, 0);
  g_bDoEmailCapture = 1;
  g_GameMgr.LoadOptions();
  EXPECT_EQ(strlen(g_sEmail), 254u) << "cut to its field";
  EXPECT_EQ(g_bDidEmailDlg, 1);
  // Removed so that the values read next can only come from this save.
  std::filesystem::remove(m_sIni);
  g_GameMgr.SaveOptions();
  EXPECT_EQ(Get("Misc", "Email").size(), 254u);
  EXPECT_EQ(Get("Misc", "EmailPosted"), "0");
  // The address is still in memory from the load above, so the missing key below shows that the
  // switch, not an empty address, keeps it out of the file.
  g_bDoEmailCapture = 0;
  std::filesystem::remove(m_sIni);
  g_GameMgr.SaveOptions();
  EXPECT_EQ(Get("Misc", "Email"), "<none>");
  g_sEmail[0] = '\0';
  g_bDidEmailDlg = 0;
}

TEST_F(CSettingsTest, ClearHighScoresReply_ClearsBothLocalBoardsOnlyOnYes) {
  g_GameMgr.LoadOptions();
  ASSERT_TRUE(g_pLocalBoards[0].AddEntry("Cou", 300, 2, 40, "{G1}", "{I}", 1, 2, 3, false, 0, 0));
  ASSERT_TRUE(g_pLocalBoards[1].AddEntry("Scn", 200, 2, 4, "{G2}", "{I}", 1, 2, 3, false, 0, 0));
  // The answer travels in this global, while lParam says which question was asked. The command
  // counts as handled for No as well as for Yes.
  g_nMessageBoxAnswer = ID_NO;
  EXPECT_TRUE(g_GameMgr.OnCommand(0, ID_MSGBOXCLOSED, ID_REPLY_CLEARHIGHSCORES));
  // One entry on each board, so a sum of 2 means that neither was touched.
  EXPECT_EQ(g_pLocalBoards[0].GetCount() + g_pLocalBoards[1].GetCount(), 2);
  g_nMessageBoxAnswer = ID_YES;
  EXPECT_TRUE(g_GameMgr.OnCommand(0, ID_MSGBOXCLOSED, ID_REPLY_CLEARHIGHSCORES));
  EXPECT_EQ(g_pLocalBoards[0].GetCount(), 0);
  EXPECT_EQ(g_pLocalBoards[1].GetCount(), 0);
  g_nMessageBoxAnswer = 0;
}

// Stands in for the screens during whole runs.
class CIdleState : public CGameState {};
CState* NewIdleState() { return new CIdleState(); }

// Takes the game through complete runs, unlike the fixture above. The idle states keep the real
// loading, logo and title screens out of the run.
class CSettingsRunTest : public CShellTest {
protected:
  void SetUp() override {
    CShellTest::SetUp();
    TrDdrawReset();
    TrRegisterGameResources();
    for (int nId : {STATE_LOADING, STATE_LOGO, STATE_TITLE}) m_apfnSaved[nId] = SetStateCreator(nId, NewIdleState);
    g_hInstance = GetModuleHandleA(nullptr);
    TrSetFakeClock(TRUE, 1000, 1);
  }
  void TearDown() override {
    g_App.Shutdown();
    for (int nId : {STATE_LOADING, STATE_LOGO, STATE_TITLE}) SetStateCreator(nId, m_apfnSaved[nId]);
    g_hMainWnd = nullptr;
    // The run with DisableAllAudio switches sound off through globals, which would stay off for
    // later tests.
    g_bSoundEnabled = TRUE;
    g_bDisableAllAudio = 0;
    TrSetFakeClock(FALSE, 0, 0);
    TrDdrawReset();
    CShellTest::TearDown();
  }
  void Run() {
    // A failed assertion leaves only this helper. The calling test goes on to its own checks, and
    // TearDown still shuts the game down.
    ASSERT_TRUE(g_App.Create(GetModuleHandleA(nullptr), "Tinselrail", "TINSELRAIL", "", 0x115, 800, 600));
    // The manager ends before the application does, and the settings file is read only after both
    // calls.
    g_GameMgr.Term();
    g_App.Shutdown();
  }
  std::string Get(const char* pszSection, const char* pszKey) {
    char sz[512];
    GetPrivateProfileStringA(pszSection, pszKey, "<none>", sz, sizeof(sz), m_sIni.c_str());
    return sz;
  }
  PFNNEWGAMESTATE m_apfnSaved[STATE_LAST_ID + 1] = {};
};

TEST_F(CSettingsRunTest, Run_WritesTheEnginesStateAtExit) {
  WritePrivateProfileStringA("Audio", "DisableAllAudio", "1", m_sIni.c_str());
  // Out of range on purpose: loading holds 140 to 100, and the save at exit must write the
  // corrected number back.
  WritePrivateProfileStringA("Audio", "EffectsVolume", "140", m_sIni.c_str());
  // Full screen cannot start, so the run falls back to a window.
  TrDdrawFailCall(TR_DDCALL_DIRECTDRAWCREATE, DDERR_GENERIC, 0);
  TrDdrawFailCall(TR_DDCALL_SETDISPLAYMODE, DDERR_GENERIC, 0);
  Run();
  EXPECT_EQ(Get("Audio", "MuteSound"), "1") << "sound was off in this run";
  EXPECT_EQ(Get("Audio", "EffectsVolume"), "100") << "written back in range";
  EXPECT_EQ(Get("Display", "FullScreen"), "0") << "the mode the run ended in";
  // The count rises once, on loading. Saving at exit must not add to it again, so a first run
  // leaves 1.
  EXPECT_EQ(Get("Misc", "NumRuns"), "1");
  EXPECT_EQ(Get("Audio", "DisableAllAudio"), "1") << "the start-up dialog's key is left as it was";
  EXPECT_EQ(Get("Misc", "AppGuid").front(), '{');
}

}  // namespace
