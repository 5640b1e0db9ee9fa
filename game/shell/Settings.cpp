/*
 * Moves the player's options between the ini file, the globals here and the game manager's fields.
 * LoadOptions holds levels, volumes and the track counter to their ranges, so hand-edited values
 * cannot carry them outside. SaveOptions writes the registry values first, then the ini file, and
 * shuts down both local score boards on the way, so it belongs at the end of a run. SetVolumes
 * changes the live volumes, which reach the file only through SaveOptions.
 */
#include "shell/Settings.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "scores/HighScoreMgr.h"
#include "shell/GameMgr.h"
#include "shell/GameUtil.h"
#include "shell/Music.h"
#include "libs/DSndMgr/SoundEntry.h"

// These starting values match the defaults LoadOptions passes for missing keys.
BYTE g_bAlwaysDownload = 0;
BYTE g_bNeverDownload = 0;
BYTE g_bShowCustom = 1;
BYTE g_bAlwaysConnected = 0;
BYTE g_bDisableWorldRecords = 0;
BYTE g_bEmailPosted = 0;
BYTE g_bDidEmailDlg = 0;
BYTE g_bNeverDoGameHints = 0;
char g_sEmail[SETTINGS_EMAIL_SIZE] = "";
char g_sInstallGuid[64] = "";
LONGLONG g_LastDownloadTime = 0;

namespace {

// The API returns an unsigned number; the cast brings a negative entry back as negative, so the
// callers' clamps can catch it.
int ReadInt(const char* pszSection, const char* pszKey, int nDefault) {
  return (int)GetPrivateProfileIntA(pszSection, pszKey, nDefault, g_sIniPath);
}

// Any non-zero number counts as on, so an entry of 2 is stored as 1.
BYTE ReadFlag(const char* pszSection, const char* pszKey, int nDefault) {
  return ReadInt(pszSection, pszKey, nDefault) != 0 ? 1 : 0;
}

// A missing key leaves an empty string, and longer text is cut to nSize - 1 characters.
void ReadText(const char* pszSection, const char* pszKey, char* pszOut, int nSize) {
  GetPrivateProfileStringA(pszSection, pszKey, "", pszOut, (DWORD)nSize, g_sIniPath);
}

void WriteText(const char* pszSection, const char* pszKey, const char* pszText) {
  WritePrivateProfileStringA(pszSection, pszKey, pszText, g_sIniPath);
}

void WriteInt(const char* pszSection, const char* pszKey, int nValue) {
  WriteIniInt(pszSection, pszKey, nValue, g_sIniPath);
}

void WriteRegistryValues() {
  WriteRegistryString("Version", g_sRegistryFolder, g_sVersion);
  int nMajor = 0;
  int nMinor = 0;
  // If the version text cannot be parsed both numbers become 0, so no half-parsed pair is stored.
  if (!ParseVersionString(g_sVersion, &nMajor, &nMinor)) nMajor = nMinor = 0;
  WriteRegistryInt("VersionMajor", g_sRegistryFolder, nMajor);
  WriteRegistryInt("VersionMinor", g_sRegistryFolder, nMinor);
  WriteRegistryString("ExePath", g_sRegistryFolder, g_sProgramFolder);
}

}  // namespace

int ClampSetting(int n, int nLow, int nHigh) { return n < nLow ? nLow : (n > nHigh ? nHigh : n); }

void CGameMgr::LoadOptions() {
  // A stored 0 becomes 1 and a stored 5000 becomes 999.
  m_nLastLevel = ClampSetting(ReadInt("Levels", "LastLevel0", 1), SETTINGS_MIN_LEVEL, SETTINGS_MAX_LEVEL);
  m_nMaxLevel = ClampSetting(ReadInt("Levels", "MaxLevel0", 1), SETTINGS_MIN_LEVEL, SETTINGS_MAX_LEVEL);

  g_bAlwaysDownload = ReadFlag("Pictures", "AlwaysDownload", 0);
  g_bNeverDownload = ReadFlag("Pictures", "NeverDownload", 0);
  g_bShowCustom = ReadFlag("Pictures", "ShowCustom", 1);

  m_bMute = ReadFlag("Audio", "MuteSound", 0);
  g_nMusicVolume = ClampSetting(ReadInt("Audio", "MusicVolume", 100), 0, 100);
  g_nMusicTrackCounter = ClampSetting(ReadInt("Audio", "MusicTrack", 1), 1, MUSIC_TRACK_COUNT);
  PickFirstMusicTrack();
  g_nEffectsVolume = ClampSetting(ReadInt("Audio", "EffectsVolume", 100), 0, 100);
  g_bDisableAllAudio = ReadFlag("Audio", "DisableAllAudio", 0);

  m_nFullScreen = ReadFlag("Display", "FullScreen", 1);
  g_bDisableSysMemToVid = ReadFlag("Display", "DisableSysMemToVid", 0);
  // The default is the flag's present value, so a missing key leaves the earlier choice standing.
  g_bFullScreen32Bit = ReadFlag("Display", "FullScreen32Bit", g_bFullScreen32Bit);

  g_bPreLoadAllImages = ReadFlag("Internal", "PreLoadAllImages", 0);

  g_bAlwaysConnected = ReadFlag("Net", "AlwaysConnected", 0);

  // A count past the 32-bit range stays at its end rather than wrapping negative.
  int nRuns = ReadInt("Misc", "NumRuns", 0);
  // This run is counted at once: a stored 0 becomes 1. The upper limit of INT_MAX - 1 leaves room
  // for the increment, so a stored INT_MAX stays INT_MAX.
  m_nNumRuns = ClampSetting(nRuns, 0, INT_MAX - 1) + 1;

  // Each board is set up before its scores are read. Index 0 goes with Scores0 and index 1 with
  // Scores1; SaveOptions relies on the same pairing.
  g_pLocalBoards[0].Init(HIGHSCORE_COURIER_BOARD, false, HIGHSCORE_LOCAL_ENTRIES);
  g_pLocalBoards[0].ReadFromIni(g_sIniPath, "Scores0");
  g_pLocalBoards[1].Init(HIGHSCORE_SCENIC_BOARD, true, HIGHSCORE_LOCAL_ENTRIES);
  g_pLocalBoards[1].ReadFromIni(g_sIniPath, "Scores1");

  ReadText("Misc", "HighScoreDefaultName", m_szHighScoreDefaultName, SETTINGS_DEFAULT_NAME_SIZE);
  g_bDisableWorldRecords = ReadFlag("Misc", "DisableWorldRecords", 0);
  // SaveOptions tests the same flag, so with capture off these keys are neither read nor
  // overwritten.
  if (g_bDoEmailCapture) {
    g_bEmailPosted = ReadFlag("Misc", "EmailPosted", 0);
    g_bDidEmailDlg = ReadFlag("Misc", "DidEmailDlg", 0);
    ReadText("Misc", "Email", g_sEmail, SETTINGS_EMAIL_SIZE);
  }
  ReadText("Misc", "AppGuid", g_sInstallGuid, SETTINGS_GUID_SIZE);
  // A new GUID is made only when none is stored; SaveOptions writes it back so that later runs
  // read the same one.
  if (g_sInstallGuid[0] == '\0') MakeGuidString(g_sInstallGuid);
  g_bNeverDoGameHints = ReadFlag("Misc", "NeverDoGameHints", 0);
  char szTime[SETTINGS_TIME_TEXT_SIZE];
  ReadText("Misc", "LastDownloadTime", szTime, SETTINGS_TIME_TEXT_SIZE);
  // Seconds since 1601 are never negative; a hand-edited one counts as no download yet.
  g_LastDownloadTime = szTime[0] != '\0' ? _atoi64(szTime) : 0;
  // Text that does not start with a number already comes out of _atoi64 as 0.
  if (g_LastDownloadTime < 0) g_LastDownloadTime = 0;
}

void CGameMgr::SaveOptions() {
  WriteRegistryValues();

  WriteInt("Levels", "LastLevel0", m_nLastLevel);
  WriteInt("Levels", "MaxLevel0", m_nMaxLevel);
  WriteText("Info", "Game", "Tinselrail");
  WriteText("Info", "Version", g_sVersion);
  WriteInt("Pictures", "AlwaysDownload", g_bAlwaysDownload);
  WriteInt("Pictures", "NeverDownload", g_bNeverDownload);
  WriteInt("Pictures", "ShowCustom", g_bShowCustom);
  // Sound state, effects volume and window mode are taken from the running engine. Without a valid
  // engine those keys are skipped and the file keeps its earlier values.
  bool bEngine = g_QorEngine.IsValid();
  if (bEngine) {
    // The key holds the opposite of the flag: sound enabled is written as 0.
    WriteInt("Audio", "MuteSound", g_bSoundEnabled ? 0 : 1);
    WriteInt("Audio", "EffectsVolume", ClampSetting(g_nMasterVolume, 0, 100));
  }
  WriteInt("Audio", "MusicVolume", ClampSetting(g_nMusicVolume, 0, 100));
  WriteInt("Audio", "MusicTrack", g_nMusicTrackCounter);
  if (bEngine) WriteInt("Display", "FullScreen", (g_QorEngine.m_dwFlags & QOR_WINDOWED) ? 0 : 1);
  WriteInt("Net", "AlwaysConnected", g_bAlwaysConnected);
  WriteInt("Misc", "NumRuns", m_nNumRuns);
  for (int i = 0; i < 2; ++i) {
    CHighScoreMgr& board = g_pLocalBoards[i];
    // A stored board this run could not read is left as it is unless the player changed it.
    if (!board.m_bStoredUnread) board.WriteToIni(g_sIniPath, i == 0 ? "Scores0" : "Scores1");
    // Both boards are shut down, including one whose scores were not written.
    board.Term();
  }
  WriteText("Misc", "HighScoreDefaultName", m_szHighScoreDefaultName);
  WriteInt("Misc", "DisableWorldRecords", g_bDisableWorldRecords);
  if (g_bDoEmailCapture) {
    WriteInt("Misc", "EmailPosted", g_bEmailPosted);
    WriteInt("Misc", "DidEmailDlg", g_bDidEmailDlg);
    WriteText("Misc", "Email", g_sEmail);
  }
  WriteText("Misc", "AppGuid", g_sInstallGuid);
  WriteInt("Misc", "NeverDoGameHints", g_bNeverDoGameHints);
  char szTime[32];
  // The time needs 64 bits, more than WriteInt's int can hold, so it is stored as decimal text.
  snprintf(szTime, sizeof(szTime), "%lld", (long long)g_LastDownloadTime);
  WriteText("Misc", "LastDownloadTime", szTime);
}

// The music volume is also passed on to the music group when there is a sound manager; without
// one, both values are only remembered.
void CGameMgr::SetVolumes(int nEffects, int nMusic) {
  g_nMasterVolume = ClampSetting(nEffects, 0, 100);
  g_nMusicVolume = ClampSetting(nMusic, 0, 100);
  if (g_QorEngine.m_pSoundSetMgr != nullptr) g_QorEngine.m_pSoundSetMgr->SetVolumeOf(MUSIC_GROUP, g_nMusicVolume);
}

// Only sets the volumes; it touches no score board.
void CGameMgr::ApplyVolumesOnClearHighScores(int nEffects, int nMusic) { SetVolumes(nEffects, nMusic); }
