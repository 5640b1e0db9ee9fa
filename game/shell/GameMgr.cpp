/*
 * Starts, runs and ends the game. Init brings the subsystems up in the order they depend on each
 * other, Tick drives one frame, and Term takes down what was started. Input and paint messages go
 * to the current state of g_StateMgr; commands do too, and reach the manager's own switch only
 * when the state declines them. The flag m_bTermPending and the two loaded flags let Term follow a
 * half-finished Init, or be called twice, without writing back data that was never read.
 */
#include "shell/GameMgr.h"

#include <cstdio>
#include <cstring>

#include "app/AniMap.h"
#include "app/LogFile.h"
#include "app/QorEngine.h"
#include "app/QorWnd.h"
#include "app/SoundSetMgr.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirectDrawMgr.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "libs/DSndMgr/DirectSoundMgr.h"
#include "libs/DSndMgr/OggDecode.h"
#include "net/KesServerPost.h"
#include "pictures/PictureDatabase.h"
#include "rez/RezMgr.h"
#include "play/GameLogics.h"
#include "play/TrainMgr.h"
#include "scene/SceneMgr.h"
#include "scores/HighScoreMgr.h"
#include "shell/AboutBox.h"
#include "shell/CommandIds.h"
#include "shell/EmailPost.h"
#include "shell/GameState.h"
#include "shell/GameStateMgr.h"
#include "shell/GameUtil.h"
#include "shell/MessageBoxState.h"
#include "shell/Music.h"
#include "shell/OptionsState.h"
#include "shell/StateNames.h"
#include "shell/WinMain.h"
#include "text/KesInfo.h"
#include "text/KesText.h"
#include "text/KimScript.h"
#include "text/RezFileReader.h"
#include "win32/windows.h"

// MakePaths fills these five at the start of Init, and Init empties them all if one does not fit.
// The folder keeps its trailing backslash, so a file name is appended directly.
char g_sProgramFolder[256] = "";
char g_sIniPath[256] = "";
char g_sScenicSavePath[256] = "";
char g_sCourierSavePath[256] = "";
char g_sPictureDbPath[256] = "";

// Set in Init when the ini file asks for a log and cleared in Term right after the log is closed.
BYTE g_bLogEnabled = 0;
BYTE g_bInitDone = 0;
ULONGLONG g_ProgramStartTime = 0;
char g_sLanguage[1024] = "english";
char g_sVersion[1023] = "v1.2.qvn";

// The values below, down to the registry folder, are also the defaults of LoadBuildParameters: a
// text key missing from BUILD leaves its variable as it stands here, and a flag is read with its
// current value as the default.
BYTE g_bDoEmailCapture = 0;
BYTE g_bRedundantEmailPost = 0;
char g_sEmailServer[BUILD_TEXT_SIZE] = "";
char g_sEmailFile[BUILD_TEXT_SIZE] = "";
char g_sEmailPostString[BUILD_TEXT_SIZE] = "";
BYTE g_bDoLogo2 = 0;
BYTE g_bDoKestruneLogoUrl = 1;
char g_sRegistryFolder[BUILD_TEXT_SIZE] = "Software\\Kestrune\\Tinselrail";

BYTE g_bFullScreen32Bit = 1;
BYTE g_bDisableSysMemToVid = 0;
BYTE g_bPreLoadAllImages = 0;
BYTE g_bDisableAllAudio = 0;
int g_nEffectsVolume = 100;

// Sum of the capped frame deltas. It stands still while the game is paused, so it falls behind the
// real clock and must not be used as one.
DWORD g_dwGameTime = 0;
DWORD g_dwFrameDelta = 0;
int g_nMouseX = 0;
int g_nMouseY = 0;
BYTE g_bFrameFreeze = 0;
BYTE g_bDebugMode = 0;
BYTE g_bPaused = 0;
int g_nMessageBoxAnswer = 0;
ULONGLONG g_GameStartTime = 0;
char g_sGameGuid[64] = "";

CRezMgr g_RezMgr;
COggSoundDecoder* g_pOggDecoder = nullptr;
CKimImageDecoder* g_pKimDecoder = nullptr;

namespace {

// The game's reader over its archive, for the info store, the text engine and the image scripts.
CRezFileReader g_RezReader(&g_RezMgr);

// Steps of subsystems still to come; each becomes the real call when its code lands.
void StartNetworkCommunications() {
  // Attached before Init, so the poster already has its log when it starts.
  if (g_bLogEnabled) g_pServerPost->SetLog(&g_Log);
  g_pServerPost->Init();
}
// The server boards: daily and all-time Courier, then daily and all-time Scenic.
void InitLeaderboards() {
  const char* apszModes[2] = {HIGHSCORE_COURIER_BOARD, HIGHSCORE_SCENIC_BOARD};
  // Index 0 is Courier and 1 is Scenic in both board arrays. The all-time board takes the bare
  // mode name and the daily one the same name with the suffix, so the two never share a name.
  for (int nMode = 0; nMode < 2; ++nMode) {
    char szDaily[HIGHSCORE_BOARD_NAME_SIZE];
    snprintf(szDaily, sizeof(szDaily), "%s%s", apszModes[nMode], HIGHSCORE_DAILY_SUFFIX);
    g_pDailyBoards[nMode].Init(szDaily, nMode == 1, HIGHSCORE_SERVER_ENTRIES);
    g_pAllTimeBoards[nMode].Init(apszModes[nMode], nMode == 1, HIGHSCORE_SERVER_ENTRIES);
  }
}
void TermTrainManager() { g_TrainMgr.Term(); }
void TermLeaderboards() {
  for (int nMode = 0; nMode < 2; ++nMode) {
    g_pDailyBoards[nMode].Term();
    g_pAllTimeBoards[nMode].Term();
  }
}
void StopNetworkCommunications() { g_pServerPost->Term(); }
void RegisterGameLogics() { RegisterLogics(&g_QorEngine); }
void InitMessageBoxDrawStatics() { CMessageBoxDraw::InitStatics(&g_QorEngine); }
// A box whose body is the language text of an id (none: empty), its header an image set (none:
// the default header with OK), body font 15.
void OpenBox(const char* pszTextId, const char* pszHeader, int nFirstButton, int nSecondButton, int nReply,
             bool bDimmed) {
  if (pszHeader == nullptr) {
    // This path always has a single OK button: nFirstButton and nSecondButton are not used when
    // the header is null.
    OpenOkMessageBoxById(pszTextId, bDimmed, nReply);
    return;
  }
  // Static, so the text outlives this call; the next box with its own header overwrites it.
  static char s_szBody[MESSAGEBOX_INFO_TEXT_SIZE];
  // The buffer still holds the previous box's text, which a null id would otherwise show again.
  s_szBody[0] = '\0';
  if (pszTextId != nullptr) GetInfoString(pszTextId, s_szBody, (int)sizeof(s_szBody), "");
  OpenMessageBox(nReply, pszHeader, s_szBody, nFirstButton, nSecondButton, 0, 0, true, 15, bDimmed);
}
void ShowAbout() { ShowAboutBox(); }
// Courier, then Scenic.
void ClearLocalHighScores() {
  g_pLocalBoards[0].Clear();
  g_pLocalBoards[1].Clear();
}
// Written at once, as the custom-pictures screen does: the removal must not wait for the exit.
void RemoveCustomPictures() {
  g_PictureDb.RemoveCustomPictures();
  if (!g_PictureDb.Save(g_sPictureDbPath, false)) GameLog("ERROR - The picture database could not be saved\n");
}
void ResetGameRecordForNewGame() {
  g_bCodesUsed = 0;
  g_nScore = 0;
}
void PrepareNewGamePictures() {
  g_PictureDb.ResetCustomUseCounts();
  g_PictureDb.MarkStockPicturesUsed();
}
bool LoadHighScoresHeader() { return true; }

// UTC time in FILETIME units of 100 nanoseconds, with the two 32-bit halves joined into one
// number; 0 when the conversion fails.
ULONGLONG SystemTimeAsFileTime() {
  SYSTEMTIME st;
  FILETIME ft;
  GetSystemTime(&st);
  if (!SystemTimeToFileTime(&st, &ft)) return 0;
  return ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
}

// Joins two texts into a path buffer; false when they do not fit.
bool JoinPath(char* pszOut, size_t nSize, const char* pszFirst, const char* pszSecond) {
  // snprintf returns the length the whole text needs, without the terminator. For a 256-byte
  // buffer 255 still fits, while 256 means a lost character. The output is emptied then, so a
  // caller that ignores the result does not get a shortened path.
  int n = snprintf(pszOut, nSize, "%s%s", pszFirst, pszSecond);
  if (n < 0 || (size_t)n >= nSize) {
    pszOut[0] = '\0';
    return false;
  }
  return true;
}

// The executable's full path, split; false when the path does not fit the 255 characters read.
struct ModulePath {
  char szPath[256];
  char szDrive[_MAX_DRIVE];
  char szDir[_MAX_DIR];
  char szName[_MAX_FNAME];
  char szExt[_MAX_EXT];
};

bool ReadModulePath(ModulePath* pPath) {
  memset(pPath, 0, sizeof(*pPath));
  // A path that was cut comes back with the full size passed in, so 255 counts as cut and the
  // longest path accepted has 254 characters.
  DWORD dwLen = GetModuleFileNameA(nullptr, pPath->szPath, 255);
  // A cut path would name another folder: every file would go to the wrong place.
  if (dwLen == 0 || dwLen >= 255) return false;
  pPath->szPath[255] = '\0';
  _splitpath(pPath->szPath, pPath->szDrive, pPath->szDir, pPath->szName, pPath->szExt);
  return true;
}

bool MakePaths(const ModulePath& module) {
  // The folder comes first because the other four are built from it; the chain stops at the first
  // that does not fit. Drive "C:" and directory "\Games\" give "C:\Games\" and then
  // "C:\Games\Tinselrail.ini". The file names have 14 characters each, so the folder may have at
  // most 241.
  return JoinPath(g_sProgramFolder, sizeof(g_sProgramFolder), module.szDrive, module.szDir) &&
         JoinPath(g_sIniPath, sizeof(g_sIniPath), g_sProgramFolder, "Tinselrail.ini") &&
         JoinPath(g_sScenicSavePath, sizeof(g_sScenicSavePath), g_sProgramFolder, "Tinselrail.svs") &&
         JoinPath(g_sCourierSavePath, sizeof(g_sCourierSavePath), g_sProgramFolder, "Tinselrail.svc") &&
         JoinPath(g_sPictureDbPath, sizeof(g_sPictureDbPath), g_sProgramFolder, "Tinselrail.dat");
}

// An info file from the program folder, else from the archive under "info\". The program folder
// rather than the current one: a file planted where the game is started from must not override
// the build's parameters. Answers 1 from the folder, 2 from the archive, 0 not loaded.
int LoadKifFile(const char* pszName) {
  char szPath[1200];
  // A file that is absent from the program folder or fails to load there is no error yet: the
  // archive's copy is tried next.
  if (JoinPath(szPath, sizeof(szPath), g_sProgramFolder, pszName) && g_KesInfo.Load(szPath, nullptr)) return 1;
  char szRezPath[1200];
  if (JoinPath(szRezPath, sizeof(szRezPath), "info\\", pszName) && g_KesInfo.Load(szRezPath, g_pRezFileReader))
    return 2;
  return 0;
}

// The current value is passed as the default, and the result is stored as exactly 0 or 1.
void ReadBuildFlag(const char* pszKey, BYTE* pbValue) {
  *pbValue = g_KesInfo.GetBool("BUILD", nullptr, nullptr, pszKey, *pbValue != 0, true) ? 1 : 0;
}

void ReadBuildText(const char* pszKey, char* pszValue) {
  // The null default tells a missing key from an empty text: a missing key keeps the old value, an
  // empty text replaces it. pszValue must have room for BUILD_TEXT_SIZE bytes; a longer text is
  // cut.
  const char* pszRead = g_KesInfo.GetString("BUILD", nullptr, nullptr, pszKey, nullptr, true);
  if (pszRead == nullptr) return;
  snprintf(pszValue, BUILD_TEXT_SIZE, "%s", pszRead);
  pszValue[BUILD_TEXT_SIZE - 1] = '\0';
}

void LoadBuildParameters() {
  ReadBuildFlag("DO_EMAIL_CAPTURE", &g_bDoEmailCapture);
  ReadBuildFlag("REDUNDANT_EMAIL_POST", &g_bRedundantEmailPost);
  ReadBuildText("EMAIL_SERVER", g_sEmailServer);
  ReadBuildText("EMAIL_FILE", g_sEmailFile);
  ReadBuildText("EMAIL_POST_STRING", g_sEmailPostString);
  ReadBuildFlag("DO_LOGO_2", &g_bDoLogo2);
  ReadBuildFlag("DO_KESTRUNE_LOGO_URL", &g_bDoKestruneLogoUrl);
  ReadBuildText("REGISTRY_FOLDER", g_sRegistryFolder);
  const char* pszSuffix = g_KesInfo.GetString("BUILD", nullptr, nullptr, "VERSION_SUFFIX", nullptr, true);
  if (pszSuffix != nullptr && pszSuffix[0] != '\0') {
    size_t nLen = strlen(g_sVersion);
    // Appended behind the built-in version: "v1.2.qvn" with the suffix "b3" becomes "v1.2.qvn.b3".
    // A missing or empty suffix adds no dot.
    snprintf(g_sVersion + nLen, sizeof(g_sVersion) - nLen, ".%s", pszSuffix);
  }
}

// A Windows message box before the display exists; the text is a language text or its default.
int AskBox(const char* pszTextId, const char* pszDefault, UINT uType) {
  char szText[1024];
  GetInfoString(pszTextId, szText, sizeof(szText), pszDefault);
  return MessageBoxA(nullptr, szText, "Tinselrail", uType);
}

}  // namespace

COggSoundDecoder::COggSoundDecoder() : m_dwTypeKey(0x4F4747) { snprintf(m_szExtension, sizeof(m_szExtension), ".OGG"); }

bool COggSoundDecoder::Decode(const void* pBytes, DWORD dwCount, WAVEFORMATEX** ppFormat, void** ppPcm,
                              DWORD* pdwPcmSize) {
  return DecodeOggToPcm(pBytes, dwCount, ppFormat, ppPcm, pdwPcmSize) == OGG_DECODE_OK;
}

CKimImageDecoder::CKimImageDecoder() : CImageDecoder(0x4B494D, ".KIM") {}

// g_pRezFileReader is read at the time of the call, and it is null before Init opens the archive
// and after Term closes it. Zero or more from the script counts as success.
bool CKimImageDecoder::Decode(CxImage* pImage, const BYTE* pData, DWORD dwSize) {
  return RunKimScript(g_pRezFileReader, pData, (long)dwSize, pImage, 7, 24, &g_KesText) >= 0;
}

CGameMgr::CGameMgr() : m_bOptionsLoaded(false), m_bPictureDbLoaded(false), m_bTermPending(false) {
  // These members are set once here and are not touched by Reset.
  m_nNumRuns = 0;
  m_nPaletteDesktop = 0;
  m_szHighScoreDefaultName[0] = '\0';
  m_nLastLevel = 1;
  m_nMaxLevel = 1;
  CGameMgr::Reset();
}

CGameMgr::~CGameMgr() {
  // Returns early when no Init has armed it since the last Term, so the base class is ended by its
  // own call below. After a full Term the base is thus ended a second time and has to bear that.
  CGameMgr::Term();
  CQorGame::Term();
}

void CGameMgr::Reset() {
  m_nFullScreen = 1;
  m_bMute = 0;
  m_bSpare = 0;
  m_nDesktopWidth = 0;
  m_nDesktopHeight = 0;
  CQorGame::Reset();
}

// Can be null, so the callers here test it before use.
CState* CGameMgr::CurrentState() const { return g_StateMgr.m_pCurrent; }

// False means the game cannot run. Nothing is undone on the failing paths: m_bTermPending is
// already set, so a later Term cleans up whatever was reached.
bool CGameMgr::Init(CQorWnd* pWnd, const char* pszCmdLine) {
  // Armed here rather than at construction: a run that never started (start-up dialog cancelled)
  // must not shut down, and save, what it never loaded, nor reach statics already gone at exit.
  m_bTermPending = true;
  m_bOptionsLoaded = false;
  m_bPictureDbLoaded = false;

  ModulePath module;
  if (!ReadModulePath(&module) || !MakePaths(module)) {
    // MakePaths may have filled some of them before it failed. All five are emptied, so no
    // half-made set of paths stays behind.
    for (char* pszPath : {g_sProgramFolder, g_sIniPath, g_sScenicSavePath, g_sCourierSavePath, g_sPictureDbPath})
      pszPath[0] = '\0';
    LogDebug("ERROR - The program's folder path is too long\n");
    // Fixed English text, because the language files are only loaded further down.
    MessageBoxA(nullptr, "ERROR - The path of the program's folder is too long.", "Tinselrail",
                MB_OK | MB_ICONEXCLAMATION);
    return false;
  }

  // Read directly from the ini file, since the options load much later and the log has to cover
  // the steps before them. A missing file or key means no log.
  if (GetPrivateProfileIntA("Internal", "EnableLogging", 0, g_sIniPath) != 0) {
    g_bLogEnabled = 1;
    char szLogPath[_MAX_PATH];
    // The log takes the executable's own name, so it follows a renamed executable, unlike the
    // fixed names in MakePaths.
    _makepath(szLogPath, module.szDrive, module.szDir, module.szName, ".log");
    g_Log.Open(szLogPath, true);
    Printf(&g_Log, "* * * * * * * * * *\nApplication %s started.\n", module.szPath);
  }
  GameLog("CGameMgr::Init() - Enter\n");

  if (!CQorGame::Init(pWnd, pszCmdLine)) return false;

  // Needed from here on by the posted WM_CLOSE messages, the window title and StartEngine.
  g_hMainWnd = pWnd->m_hWnd;
  g_ProgramStartTime = SystemTimeAsFileTime();
  m_nDesktopWidth = GetSystemMetrics(SM_CXSCREEN);
  m_nDesktopHeight = GetSystemMetrics(SM_CYSCREEN);
  m_nPaletteDesktop = 0;
  // An information context is enough to ask for device capabilities. If it cannot be made, the
  // desktop counts as one without a palette and windowed mode stays allowed.
  HDC hIC = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  if (hIC != nullptr) {
    if (GetDeviceCaps(hIC, RASTERCAPS) & RC_PALETTE) m_nPaletteDesktop = 1;
    DeleteDC(hIC);
  }

  GameLog("Initializing network communications...\n");
  StartNetworkCommunications();
  GameLog("Initializing leaderboards...\n");
  InitLeaderboards();

  SetFrameRate(GAME_FRAME_RATE);
  // Seeded from the time since Windows started, so that runs do not repeat the same random
  // sequence.
  TrSrand(GetTickCount());

  GameLog("Initializing RezMgr...\n");
  if (!g_RezMgr.Open(g_hInstance, "TINSELRAIL", "REZFILE")) {
    LogDebug("ERROR - Can't open rez file: %s\n", "TINSELRAIL");
    return false;
  }
  // Set only once the archive is open. The archive fallback of LoadKifFile, the text engine and
  // the image scripts all read through it.
  g_pRezFileReader = &g_RezReader;

  GameLog("Initializing FreeType library...\n");
  // Has to come before g_KesText.Init; Term ends the two in the reverse order.
  InitFreeTypeLibrary();

  GameLog("Loading kif files...\n");
  g_KesInfo.m_pLog = &g_Log;
  // The results of these three are not checked: start-up goes on without them, and later lookups
  // fall back on their defaults.
  LoadKifFile("game.kif");
  LoadKifFile("build.kif");
  LoadKifFile("config.kif");
  switch (LoadKifFile("language.kif")) {
    case 1: Printf(&g_Log, "loaded info\\language.kif from file in exe directory\n"); break;
    case 2: Printf(&g_Log, "loaded info\\language.kif\n"); break;
    default: Printf(&g_Log, "failed to load info\\language.kif\n"); break;
  }

  // This name chooses the file with the actual texts, so language.kif has to be loaded before it
  // is read.
  const char* pszLanguage = g_KesInfo.GetString("language", nullptr, nullptr, "default", g_sLanguage, true);
  // GetString may hand back the default pointer itself. Comparing pointers avoids printing
  // g_sLanguage onto itself, which snprintf does not allow.
  if (pszLanguage != g_sLanguage && pszLanguage != nullptr)
    snprintf(g_sLanguage, sizeof(g_sLanguage), "%s", pszLanguage);
  char szLangFile[1088];
  // With "english" this is "lang-english.kif", looked for in the program folder and then as
  // "info\lang-english.kif" in the archive.
  snprintf(szLangFile, sizeof(szLangFile), "lang-%s.kif", g_sLanguage);
  switch (LoadKifFile(szLangFile)) {
    case 1: Printf(&g_Log, "loaded %s from file in exe directory\n", szLangFile); break;
    case 2: Printf(&g_Log, "loaded info\\%s\n", szLangFile); break;
    default: Printf(&g_Log, "failed to load info\\%s\n", szLangFile); break;
  }
  g_KesInfo.DumpToLog();

  GameLog("Loading build parameter overrides...\n");
  LoadBuildParameters();
  GameLog("Version string is %s...\n", g_sVersion);

  GameLog("Initializing KesText...\n");
  g_KesText.m_pLog = &g_Log;
  // A failure here is only logged and start-up continues.
  if (g_KesText.Init(&g_KesInfo, g_pRezFileReader, "c:\\windows\\fonts\\", true))
    Printf(&g_Log, "initialized KesText\n");
  else
    Printf(&g_Log, "failed to initialize KesText\n");

  GameLog("Performing version adjustments...\n");
  char szTitle[100];
  GetInfoString("GAME_TITLE", szTitle, sizeof(szTitle), "Tinselrail");
  SetWindowTextA(g_hMainWnd, szTitle);

  GameLog("Loading option settings...\n");
  LoadOptions();
  // From here on Term writes the options back, even when a later step of the start fails.
  m_bOptionsLoaded = true;

  GameLog("Loading picture database...\n");
  // On failure m_bPictureDbLoaded stays false, so Term does not save over a file that could not be
  // read.
  if (!LoadPictureDatabase()) {
    AskBox("ERROR_ACCESS_PICTURE_DATABASE", "ERROR - Unable to access the picture database file!",
           MB_OK | MB_ICONEXCLAMATION);
    PostMessageA(g_hMainWnd, WM_CLOSE, 0, 0);
    return false;
  }
  m_bPictureDbLoaded = true;

  GameLog("Checking for valid window mode settings...\n");
  // Must come before StartEngine, which builds its flags from m_nFullScreen, a value this check
  // may change.
  if (!CheckWindowModeSettings()) return false;

  if (!StartEngine()) {
    GameLog("ERROR - Can't initialize QOR!\n");
    return false;
  }

  CQorEngine::SetRestoreHandler(&CGameMgr::RestoreSurfaces);
  // Pure magenta marks the transparent pixels. It is set before LoadGlobalSets brings in the
  // global images.
  g_QorEngine.m_pImageSetMgr->SetTransparentColor(255, 0, 255);
  g_nMasterVolume = g_nEffectsVolume;
  if (g_bDisableAllAudio) g_bSoundEnabled = 0;
  GameLog("Qor has been successfully initialized.\n");

  GameLog("Adding OggVorbis sound decoder...\n");
  // Both decoders are registered before LoadGlobalSets, so the sets can already use them. The
  // managers only get pointers; the objects belong to this file, and Term deletes them after the
  // engine has ended.
  g_pOggDecoder = new COggSoundDecoder();
  if (g_QorEngine.m_pSoundSetMgr != nullptr)
    g_QorEngine.m_pSoundSetMgr->AddDecoder(g_pOggDecoder, g_pOggDecoder->m_dwTypeKey);
  GameLog("Adding Kim decoder...\n");
  g_pKimDecoder = new CKimImageDecoder();
  CImageSetMgr::RegisterImageDecoder(g_pKimDecoder);

  GameLog("Adding logics...\n");
  RegisterGameLogics();

  GameLog("Initializing the State manager...\n");
  if (!g_StateMgr.Init(nullptr)) return false;
  // The loading state is current while the global sets are read, and the logo state replaces it
  // below. Only a failure to enter the logo state ends the start.
  g_StateMgr.ChangeState(STATE_LOADING, 0, 0, 0);

  LoadGlobalSets();

  GameLog("Initializing message box draw statics...\n");
  InitMessageBoxDrawStatics();
  // The entry can be looked up only after LoadGlobalSets has added the game sounds. Without a
  // sound manager or without this sound the step is skipped.
  CSoundEntry* pBeltStop = nullptr;
  if (g_QorEngine.m_pSoundSetMgr != nullptr && g_QorEngine.m_pSoundSetMgr->Lookup("GAME_PIECEBELTSTOP", pBeltStop) &&
      pBeltStop != nullptr)
    pBeltStop->m_dwMinInterval = 333;

  GameLog("Initializing the music loader...\n");
  memset(&g_MusicLoaderQueue, 0, sizeof(g_MusicLoaderQueue));

  GameLog("Setting starting state (%i)...\n", STATE_LOGO);
  if (!g_StateMgr.ChangeState(STATE_LOGO, 0, 0, 0)) return false;

  // Reached only when every required step worked; the early returns above leave it as it was.
  g_bInitDone = 1;
  GameLog("CGameMgr::Init() - Exit\n");
  return true;
}

bool CGameMgr::LoadPictureDatabase() {
  return StartPictureDatabase(g_hInstance, g_sPictureDbPath, sizeof(g_sPictureDbPath));
}

// Windowed mode needs a desktop without a palette and at least 768 lines high; the width is not
// tested. A windowed start on 1280x720 asks the player, since 720 is below 768. Yes switches to
// full screen, which also skips the second question when the first was asked; any other answer
// posts WM_CLOSE and stops the start. A full-screen start passes without questions.
bool CGameMgr::CheckWindowModeSettings() {
  if (m_nFullScreen == 0 && m_nPaletteDesktop) {
    if (AskBox("ERROR_DESKTOP_BITDEPTH",
               "Your desktop resolution needs to be in 16-bit color or higher to run the game in windowed mode.  "
               "Would you like to continue running the game in full screen mode?",
               MB_YESNO | MB_ICONQUESTION) != IDYES) {
      PostMessageA(g_hMainWnd, WM_CLOSE, 0, 0);
      return false;
    }
    m_nFullScreen = 1;
  }
  if (m_nFullScreen == 0 && m_nDesktopHeight < 768) {
    if (AskBox("ERROR_DESKTOP_RESOLUTION",
               "Your desktop resolution needs to be in 1024x768 or higher to run the game in windowed mode.  "
               "Would you like to continue running the game in full screen mode?",
               MB_YESNO | MB_ICONQUESTION) != IDYES) {
      PostMessageA(g_hMainWnd, WM_CLOSE, 0, 0);
      return false;
    }
    m_nFullScreen = 1;
  }
  return true;
}

bool CGameMgr::StartEngine() {
  // The system-memory flag is on by default in both modes and g_bDisableSysMemToVid takes it out
  // again; preloading is added on top.
  DWORD dwFlags = m_nFullScreen == 0 ? (GAME_ENGINE_WINDOWED | GAME_ENGINE_SYSMEM) : GAME_ENGINE_SYSMEM;
  if (g_bDisableSysMemToVid) dwFlags &= ~GAME_ENGINE_SYSMEM;
  if (g_bPreLoadAllImages) dwFlags |= GAME_ENGINE_PRELOAD;
  DWORD dwDepth = g_bFullScreen32Bit ? 32 : 16;
  GameLog("Initializing Qor with Flags value = %i\n", (int)dwFlags);
  GameLog("StartFullScreen = %s\n", m_nFullScreen ? "true" : "false");
  if (g_QorEngine.Init(g_hMainWnd, GAME_SCREEN_WIDTH, GAME_SCREEN_HEIGHT, dwDepth, dwFlags)) return true;
  // Only a full-screen 32-bit start has fallbacks: 16-bit full screen, then 16-bit in a window. A
  // windowed start, or one already at 16 bits, fails after the first try.
  if (!m_nFullScreen || dwDepth != 32) return false;
  GameLog("Trying to initialize Qor again but in full-screen 16-bit color this time...\n");
  if (g_QorEngine.Init(g_hMainWnd, GAME_SCREEN_WIDTH, GAME_SCREEN_HEIGHT, 16, dwFlags)) return true;
  // The last try runs in a window; the FullScreen setting stays as it was.
  return g_QorEngine.Init(g_hMainWnd, GAME_SCREEN_WIDTH, GAME_SCREEN_HEIGHT, 16, dwFlags | GAME_ENGINE_WINDOWED) != 0;
}

// A missing directory or manager is only logged, so the game also starts without sound. Every
// group is loaded with the prefix "GAME" and the separator "_", the form in which names such as
// GAME_PIECEBELTSTOP are looked up.
void CGameMgr::LoadGlobalSets() {
  GameLog("Loading global images...\n");
  CRezDir* pDir = g_RezMgr.FindDir("GAME_IMAGES");
  if (pDir != nullptr && g_QorEngine.m_pImageSetMgr != nullptr)
    LogDebug("Added %i global game image sets\n", g_QorEngine.m_pImageSetMgr->LoadDirectory(pDir, "GAME", "_"));
  else
    LogDebug("No GAME_IMAGES sub-dir found in the rez file\n");

  GameLog("Loading global sounds...\n");
  pDir = g_RezMgr.FindDir("GAME_SOUNDS");
  if (pDir != nullptr && g_QorEngine.m_pSoundSetMgr != nullptr)
    LogDebug("Added %i global game sounds\n", g_QorEngine.m_pSoundSetMgr->LoadDirectory(pDir, "GAME", "_"));
  else
    LogDebug("No GAME_SOUNDS sub-dir found in the rez file\n");

  GameLog("Loading global animations...\n");
  pDir = g_RezMgr.FindDir("GAME_ANIS");
  if (pDir != nullptr && g_QorEngine.m_pAniMap != nullptr)
    LogDebug("Added %i global game anis\n", g_QorEngine.m_pAniMap->LoadDirectory(pDir, "GAME", "_"));
  else
    LogDebug("No GAME_ANIS sub-dir found in the rez file\n");
}

void CGameMgr::Term() {
  GameLog("CGameMgr::Term() - Enter\n");
  // Makes Term run once for each Init. DeleteGameObject calls it first and the destructor again
  // later; the second call ends here.
  if (!m_bTermPending) {
    GameLog("CGameMgr::Init() - Exit (one-shot early return)\n");
    return;
  }
  m_bTermPending = false;

  // Only what this run read goes back: after an early failure the files keep the player's data.
  if (m_bOptionsLoaded) {
    GameLog("Saving options...\n");
    SaveOptions();
  }
  // Saved before the states and g_PictureDb are taken down below, while the pictures are still in
  // memory.
  if (m_bPictureDbLoaded && !g_PictureDb.Save(g_sPictureDbPath, false))
    GameLog("ERROR - The picture database could not be saved\n");
  m_bOptionsLoaded = false;
  m_bPictureDbLoaded = false;

  GameLog("Terminating the Train manager...\n");
  TermTrainManager();
  GameLog("Terminating the HighScores manager...\n");
  GameLog("Terminating the Music Loader...\n");
  memset(&g_MusicLoaderQueue, 0, sizeof(g_MusicLoaderQueue));

  // The states go while the engine they draw with still exists; at exit it may be gone first.
  g_StateMgr.Term();
  // Cars may still hold picture bytes until their states are gone.
  g_PictureDb.Free();
  GameLog("Terminating Qor...\n");
  g_QorEngine.Term();

  GameLog("Closing RezMgr...\n");
  // Init may have failed before the archive was opened.
  if (g_RezMgr.IsOpen()) g_RezMgr.Close();
  // The reader object is static and stays, but its archive is closed now, so the shared pointer
  // must no longer lead to it.
  g_pRezFileReader = nullptr;

  GameLog("Terminating KesText...\n");
  // Before the FreeType library goes, because the fonts of the text engine depend on it.
  g_KesText.Term();
  GameLog("Terminating the FreeType library...\n");
  DoneFreeTypeLibrary();

  // Null when Init stopped before creating it. Deleted only now that the engine, whose sound
  // manager was given this pointer, has ended.
  if (g_pOggDecoder != nullptr) {
    GameLog("Deleting the OggVorbis decoder...\n");
    delete g_pOggDecoder;
    g_pOggDecoder = nullptr;
  }
  if (g_pKimDecoder != nullptr) {
    GameLog("Deleting the Kim decoder...\n");
    // The image loaders must not reach the deleted decoder.
    if (g_ImageDecoder.pDecoder == g_pKimDecoder) memset(&g_ImageDecoder, 0, sizeof(g_ImageDecoder));
    delete g_pKimDecoder;
    g_pKimDecoder = nullptr;
  }

  GameLog("Terminating the leaderboards...\n");
  // The boards end before the server poster, the reverse of their order in Init.
  TermLeaderboards();
  GameLog("Terminating the network communications...\n");
  StopNetworkCommunications();

  GameLog("Terminating the base class...\n");
  CQorGame::Term();
  g_bInitDone = 0;

  GameLog("Terminating the log system - END\n");
  if (g_bLogEnabled) {
    g_Log.Close();
    // The log may be gone before the destructor's second Term; nothing may reach it after this.
    g_bLogEnabled = 0;
  }
}

// One frame: base class timing, music, game clock, mouse, the current state and then the sound
// manager. The state's Update therefore sees the clock and mouse values of this same frame.
int CGameMgr::Tick() {
  // Yield once: the frame cap spins rather than sleeps.
  Sleep(0);
  // Both flags are needed, so a new game, which clears g_bDebugMode, also ends a freeze. While
  // frozen nothing advances, the base class included.
  if (g_bFrameFreeze && g_bDebugMode) return 1;
  CQorGame::Tick();

  CState* pState = CurrentState();
  ProcessMusicReleaseQueue();
  // Music gets the real frame time without the cap applied below, or 0 while paused.
  UpdateMusic(pState != nullptr ? pState->m_nId : STATE_NONE, g_bPaused ? 0 : m_dwFrameDelta);

  g_dwFrameDelta = 0;
  // A frame longer than QOR_MAX_FRAME_DELTA counts as exactly that long, so a stall slows the game
  // clock instead of making everything on it jump.
  if (!g_bPaused) g_dwFrameDelta = m_dwFrameDelta > QOR_MAX_FRAME_DELTA ? QOR_MAX_FRAME_DELTA : m_dwFrameDelta;
  g_dwGameTime += g_dwFrameDelta;

  POINT pt = {0, 0};
  // Polled in each frame rather than taken from mouse messages, so the position also follows the
  // cursor outside the window and can be negative or beyond the screen size.
  GetCursorPos(&pt);
  ScreenToClient(g_hMainWnd, &pt);
  g_nMouseX = pt.x;
  g_nMouseY = pt.y;

  // Read again, so that Update goes to the state that is current now and not to the one from
  // before the music step.
  pState = CurrentState();
  if (pState != nullptr) pState->Update();

  CSoundSetMgr* pSoundSets = g_QorEngine.m_pSoundSetMgr;
  if (pSoundSets != nullptr && pSoundSets->m_pDirectSoundMgr != nullptr) pSoundSets->m_pDirectSoundMgr->Update((DWORD)-1);
  return 1;
}

// Runs whole frames from inside a command, so the state's Update is called before the command goes
// on. A state pointer taken earlier must not be used after it; fetch CurrentState again.
void CGameMgr::RunTwoFrames() {
  Tick();
  Tick();
}

bool CGameMgr::OnCommand(int nNotify, int nId, LPARAM lParam) {
  CState* pState = CurrentState();
  if (pState != nullptr && pState->OnCommand(nNotify, nId, lParam)) return true;

  switch (nId) {
    case ID_CODE_TOTITLE:
    case ID_BACKTOTITLE:
      g_StateMgr.ChangeState(STATE_TITLE, 0, 0, 0);
      return true;
    // Only asks. The box closes with ID_MSGBOXCLOSED and lParam ID_REPLY_QUIT, and that case posts
    // WM_CLOSE if the answer was Yes.
    case ID_EXIT:
      RunTwoFrames();
      OpenBox("MSG_QUITCONFIRMATION", "GAME_MESSAGEBOXHEADERS_QUITCONFIRMATION", ID_YES, ID_NO, ID_REPLY_QUIT, true);
      return true;
    case ID_NEWGAME:
      RunTwoFrames();
      g_bDebugMode = 0;
      // Score, codes flag, start time, game id and picture counts are all renewed before the play
      // state is entered. ID_GOTOPLAY enters the same state without any of this.
      ResetGameRecordForNewGame();
      g_GameStartTime = SystemTimeAsFileTime();
      MakeGuidString(g_sGameGuid);
      PrepareNewGamePictures();
      g_StateMgr.ChangeState(STATE_PLAY, 0, 0, 0);
      return true;
    case ID_ABOUT:
      ShowAbout();
      return true;
    case ID_TOGGLESCREEN:
      if (!ToggleScreenMode()) LogDebug("Toggle Screen failed!!!\n");
      return true;
    case ID_OPTIONS:
      OpenOptionsDialog(true);
      return true;
    // lParam is the id of the state to enter.
    case ID_CHANGESTATE:
      g_StateMgr.ChangeState((int)lParam, 0, 0, 0);
      return true;
    case ID_MSGBOXCLOSED:
      // lParam is the reply id given when the box was opened, while the button pressed is in
      // g_nMessageBoxAnswer. Any answer but Yes does nothing, and so does a box opened with
      // ID_REPLY_NONE.
      if (g_nMessageBoxAnswer == ID_YES) {
        if (lParam == ID_REPLY_QUIT) PostMessageA(g_hMainWnd, WM_CLOSE, 0, 0);
        if (lParam == ID_REPLY_CLEARHIGHSCORES) ClearLocalHighScores();
        if (lParam == ID_REPLY_CLEARPICTURES) RemoveCustomPictures();
      }
      return true;
    case ID_OPENMENU:
      g_StateMgr.PushState(STATE_MENU, 0, 0, 0);
      return true;
    case ID_OPTIONSCLOSED:
      // lParam tells what closed the options. Clearing the scores needs a confirmation first; the
      // boards are cleared in ID_MSGBOXCLOSED.
      if (lParam == ID_CLEARHIGHSCORES && LoadHighScoresHeader())
        OpenBox("MSG_RESETHOMERECORDSCONFIRMATON", "GAME_MESSAGEBOXHEADERS_HIGHSCORES", ID_YES, ID_NO,
                ID_REPLY_CLEARHIGHSCORES, true);
      return true;
    case ID_OPENOPTIONS:
      RunTwoFrames();
      g_StateMgr.PushState(STATE_OPTIONS, 0, 0, 0);
      return true;
    case ID_REDRAW:
      // Redraw belongs to CGameState, so a current state of another kind, or none at all, is
      // passed over.
      if (CGameState* pGameState = dynamic_cast<CGameState*>(CurrentState())) pGameState->Redraw(false);
      return true;
    case ID_CANTRUNWINDOWED:
      // The text is shown for lParam 0 and 1; any other value gives a box with an empty body.
      OpenBox(lParam == 0 || lParam == 1 ? "CANTRUNWINDOWED" : nullptr, "GAME_MESSAGEBOXHEADERS_DEFAULT", ID_OK, 0,
              ID_REPLY_NONE, true);
      return true;
    case ID_HIGHSCORES:
      RunTwoFrames();
      g_StateMgr.PushState(STATE_SCORENAME, 0, 0, 0);
      return true;
    case ID_SHOWSCORES:
      RunTwoFrames();
      g_StateMgr.ChangeState(STATE_SCORES, 0, 0, 0);
      return true;
    case ID_REPAINTBEHINDDIALOG:
      if (CGameState* pGameState = dynamic_cast<CGameState*>(CurrentState())) pGameState->Redraw(false);
      // A Windows dialog is drawn on the GDI surface, which page flipping may have moved out of
      // view. The flip comes after the redraw, so that surface ends up on screen.
      if (g_QorEngine.m_pDirectDrawMgr != nullptr) g_QorEngine.m_pDirectDrawMgr->FlipToGDISurface();
      return true;
    case ID_GOTOTITLE:
      // Does not restart a title screen that is already current, unlike ID_BACKTOTITLE, which
      // always changes the state.
      if (CurrentState() == nullptr || CurrentState()->m_nId != STATE_TITLE) g_StateMgr.ChangeState(STATE_TITLE, 0, 0, 0);
      return true;
    case ID_EMAILDONE:
      PostEmailAddress(lParam);
      return true;
    case ID_OPENEMAILCAPTURE:
      OfferEmailCapture();
      return true;
    case ID_GOTOPLAY:
      RunTwoFrames();
      g_StateMgr.ChangeState(STATE_PLAY, 0, 0, 0);
      return true;
    case ID_SHOWMESSAGE:
      // The executable has no string table: the text is always empty.
      OpenBox(nullptr, "GAME_MESSAGEBOXHEADERS_DEFAULT", ID_OK, 0, ID_REPLY_NONE, true);
      return true;
    case ID_LOADGAME: {
      RunTwoFrames();
      // The mode asked for, kept only when its game loads.
      const int nMode = g_nGameMode;
      // LoadGame takes no mode argument, so the wanted one has to be in g_nGameMode beforehand.
      // Any other lParam loads with the mode already set.
      if (lParam == GAME_MODE_SCENIC || lParam == GAME_MODE_COURIER) g_nGameMode = (int)lParam;
      if (!LoadGame()) {
        g_nGameMode = nMode;
        OpenBox("ERROR_LOADGAME", nullptr, ID_OK, 0, ID_REPLY_NONE, false);
      }
      return true;
    }
    case ID_OPENDOWNLOAD:
      RunTwoFrames();
      g_StateMgr.PushState(STATE_DOWNLOAD, 0, 0, 0);
      return true;
    case ID_PICTURESCLOSED:
      // As with the scores, this only asks; the pictures are removed in ID_MSGBOXCLOSED after a
      // Yes.
      if (lParam == ID_CLEARPICTURES)
        OpenBox("MSG_RESETPICTURESCONFIRMATON", "GAME_MESSAGEBOXHEADERS_PICTURES", ID_YES, ID_NO,
                ID_REPLY_CLEARPICTURES, true);
      return true;
    case ID_LOADGAMEFAILED:
      OpenBox("ERROR_LOADGAME", nullptr, ID_OK, 0, ID_REPLY_NONE, false);
      return true;
    case ID_CANTADDPICTURE:
      OpenBox("ERROR_CANTADDCUSTOMPIC", nullptr, ID_OK, 0, ID_REPLY_NONE, false);
      return true;
    default:
      return false;
  }
}

bool CGameMgr::OnPaint() {
  // Drawn only in windowed mode with a valid engine that is not busy. In the other cases the
  // message is just acknowledged below.
  if (g_QorEngine.IsValid() && g_QorEngine.m_dwBusy == 0 && (g_QorEngine.m_dwFlags & QOR_WINDOWED)) {
    CState* pState = CurrentState();
    // The state may paint by itself. Otherwise the scene is drawn into the back buffer, shown, and
    // the back buffer filled again so that later drawing does not build on an outdated frame.
    if (pState == nullptr || !pState->OnPaint()) {
      CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
      if (pDisplay != nullptr && pDisplay->m_pBack != nullptr) {
        if (g_QorEngine.m_pSceneMgr != nullptr) g_QorEngine.m_pSceneMgr->DrawAll(pDisplay->m_pBack);
        if (pDisplay->m_pPrimary != nullptr) pDisplay->m_pPrimary->Flip();
        RefillBackBuffer();
      }
    }
  }
  if (m_pWnd == nullptr) return false;
  PAINTSTRUCT ps;
  // This pair marks the window as painted even when nothing was drawn above; without it Windows
  // would keep sending WM_PAINT.
  BeginPaint(m_pWnd->m_hWnd, &ps);
  EndPaint(m_pWnd->m_hWnd, &ps);
  return true;
}

// Like the other mouse handlers and OnChar, answers false when there is no state or the state does
// not take the message.
bool CGameMgr::OnMouseMove(UINT nFlags, int x, int y) {
  return CurrentState() != nullptr && CurrentState()->OnMouseMove(nFlags, x, y);
}

bool CGameMgr::OnLButtonDown(UINT nFlags, int x, int y) {
  return CurrentState() != nullptr && CurrentState()->OnLButtonDown(nFlags, x, y);
}

bool CGameMgr::OnRButtonDown(UINT nFlags, int x, int y) {
  return CurrentState() != nullptr && CurrentState()->OnRButtonDown(nFlags, x, y);
}

bool CGameMgr::OnLButtonUp(UINT nFlags, int x, int y) {
  return CurrentState() != nullptr && CurrentState()->OnLButtonUp(nFlags, x, y);
}

bool CGameMgr::OnRButtonUp(UINT nFlags, int x, int y) {
  return CurrentState() != nullptr && CurrentState()->OnRButtonUp(nFlags, x, y);
}

bool CGameMgr::OnKeyDown(UINT nVirtKey, LPARAM lKeyData) {
  // The state sees the key first, so one that handles VK_PAUSE keeps the freeze from being
  // switched. Keys still arrive while Tick is frozen, which is how the same key ends the freeze.
  if (CurrentState() != nullptr && CurrentState()->OnKeyDown(nVirtKey, lKeyData)) return true;
  if (nVirtKey == VK_PAUSE && g_bDebugMode) {
    g_bFrameFreeze = !g_bFrameFreeze;
    return true;
  }
  return false;
}

bool CGameMgr::OnChar(UINT nChar, LPARAM lKeyData) {
  return CurrentState() != nullptr && CurrentState()->OnChar(nChar, lKeyData);
}

void CGameMgr::OnInitMenu() {}

