/*
 * Starts the real application on a headless window system with a fake clock, and checks start-up,
 * shut-down, commands, keys, the frame clock and the picture file. Recording states replace
 * LOADING, LOGO and TITLE; they note in g_Seen what reaches them and answer as the test chooses,
 * which shows when the manager gets its turn. Start-up faults and settings have to be in place
 * before Start(), and the log then tells how far the start came. Creators, clock and display are
 * global, so the fixture puts them back after each test.
 */
#include "shell/GameMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Resources.h"
#include "ShellFixture.h"
#include "app/LogFile.h"
#include "app/QorEngine.h"
#include "app/QorWnd.h"
#include "directx/ddraw_ext.h"
#include "pictures/PictureDatabase.h"
#include "shell/CommandIds.h"
#include "shell/GameApp.h"
#include "shell/GameState.h"
#include "shell/GameStateMgr.h"
#include "shell/StateFactory.h"
#include "shell/StateNames.h"
#include "shell/WinMain.h"
#include "win32/win32_ext.h"

namespace {

// What the stand-in states saw, in order.
struct Seen {
  std::vector<UINT> keys;
  std::vector<int> commands;
  int nUpdates = 0;
  bool bTakeCommands = false;  // consume every command
  bool bTakeKeys = false;
};
// Global because the factory creates the states through a plain function pointer, which leaves a
// test no way to hand them an object.
Seen g_Seen;

// Stands in for the start-up screens the factory has no class for yet.
class CRecordingState : public CGameState {
public:
  bool Update() override {
    ++g_Seen.nUpdates;
    return CGameState::Update();
  }
  // Notes the command before answering, so refused ones are listed too. The base class is not
  // asked, so the flag alone decides whether the manager sees the command.
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override {
    g_Seen.commands.push_back(nId);
    return g_Seen.bTakeCommands;
  }
  bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData) override {
    g_Seen.keys.push_back(nVirtKey);
    return g_Seen.bTakeKeys;
  }
};

// One creator serves all three ids; tests tell the states apart by m_nId.
CState* NewRecordingState() { return new CRecordingState(); }

// A final newline adds no empty last line, while an empty line in the middle is kept: "a\n\nb\n"
// gives "a", "" and "b". The checks on the last log line and on the number of lines depend on
// this.
std::vector<std::string> SplitLines(const std::string& s) {
  std::vector<std::string> lines;
  size_t nStart = 0;
  while (nStart < s.size()) {
    size_t nEnd = s.find('\n', nStart);
    if (nEnd == std::string::npos) nEnd = s.size();
    lines.push_back(s.substr(nStart, nEnd - nStart));
    nStart = nEnd + 1;
  }
  return lines;
}

// Compares whole lines, so a line that merely contains the text does not count.
bool HasLine(const std::vector<std::string>& lines, const std::string& sLine) {
  for (const std::string& s : lines)
    if (s == sLine) return true;
  return false;
}

// The game started the way WinMain starts it, on the headless window system and display.
class CGameRunTest : public CShellTest {
protected:
  void SetUp() override {
    CShellTest::SetUp();
    TrDdrawReset();
    TrRegisterGameResources();
    // SetStateCreator returns the creator it replaces, which TearDown needs to put it back.
    for (int nId : {STATE_LOADING, STATE_LOGO, STATE_TITLE}) m_apfnSaved[nId] = SetStateCreator(nId, NewRecordingState);
    g_Seen = Seen();
    g_hInstance = GetModuleHandleA(nullptr);
    // Logging has to be switched on in the settings file, as most tests read the log to follow the
    // start.
    WritePrivateProfileStringA("Internal", "EnableLogging", "1", m_sIni.c_str());
    TrSetFakeClock(TRUE, 1000, 1);
    // The clock and the pause and debug flags are globals, so values from an earlier test would
    // carry over.
    g_dwGameTime = 0;
    g_bPaused = 0;
    g_bDebugMode = 0;
    g_bFrameFreeze = 0;
  }
  void TearDown() override {
    // The game goes down first, while the fake clock and display it runs on are still set up.
    g_App.Shutdown();
    for (int nId : {STATE_LOADING, STATE_LOGO, STATE_TITLE}) SetStateCreator(nId, m_apfnSaved[nId]);
    g_hMainWnd = nullptr;
    TrSetFakeClock(FALSE, 0, 0);
    TrDdrawReset();
    CShellTest::TearDown();
  }
  bool Start() { return g_App.Create(GetModuleHandleA(nullptr), "Tinselrail", "TINSELRAIL", "", 0x115, 800, 600); }
  std::string LogPath() const { return m_sDir + "/tinselrail.log"; }
  std::vector<std::string> Log() const { return SplitLines(ReadFile(LogPath())); }
  // One pass of the application's loop over what is queued: accelerators first.
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      // A translated accelerator has already sent its WM_COMMAND, so the key message is dropped
      // here and never reaches a state.
      if (g_App.m_hAccel != nullptr && TranslateAcceleratorA(msg.hwnd, g_App.m_hAccel, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

  // Indexed by state id, hence room for STATE_LAST_ID itself.
  PFNNEWGAMESTATE m_apfnSaved[STATE_LAST_ID + 1] = {};
};

TEST_F(CGameRunTest, StartAndTerm_HandsOverToLogo_SecondTermOnlyLogs) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(std::string(g_sIniPath), m_sIni);
  EXPECT_EQ(std::string(g_sProgramFolder), m_sDir + "/");
  EXPECT_EQ(std::string(g_sPictureDbPath), m_sDir + "/Tinselrail.dat");
  EXPECT_EQ(g_hMainWnd, g_App.m_pWnd->m_hWnd);
  EXPECT_EQ(g_GameMgr.m_dwTargetFps, (DWORD)GAME_FRAME_RATE);
  EXPECT_TRUE(g_QorEngine.IsValid());
  ASSERT_NE(g_StateMgr.m_pCurrent, nullptr);
  EXPECT_EQ(g_StateMgr.m_pCurrent->m_nId, STATE_LOGO);
  EXPECT_EQ(g_StateMgr.m_nPrevStateId, STATE_LOADING) << "LOADING comes first, while the global sets load";
  EXPECT_EQ(g_bInitDone, 1);

  g_GameMgr.Term();
  EXPECT_FALSE(g_QorEngine.IsValid());
  EXPECT_EQ(g_StateMgr.m_pCurrent, nullptr);
  std::vector<std::string> lines = Log();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Terminating the log system - END");

  // Logging again, a second Term writes its two lines and nothing else.
  g_bLogEnabled = 1;
  // Opened to append: the count below expects the earlier lines to be there still, plus two.
  ASSERT_TRUE(g_Log.Open(LogPath().c_str(), true));
  g_GameMgr.Term();
  g_Log.Close();
  g_bLogEnabled = 0;
  std::vector<std::string> after = Log();
  ASSERT_EQ(after.size(), lines.size() + 2);
  EXPECT_EQ(after[lines.size()], "CGameMgr::Term() - Enter");
  EXPECT_EQ(after[lines.size() + 1], "CGameMgr::Init() - Exit (one-shot early return)");
}

TEST_F(CGameRunTest, Init_WithoutLogging_MakesNoLogFile) {
  // Replaces the 1 written by SetUp; the settings are read during the start, so this has to come
  // before Start().
  WritePrivateProfileStringA("Internal", "EnableLogging", "0", m_sIni.c_str());
  ASSERT_TRUE(Start());
  g_GameMgr.Term();
  EXPECT_FALSE(FileExists(LogPath()));
}

TEST_F(CGameRunTest, EarlyFailure_MissingArchive_SavesNothing) {
  g_hInstance = nullptr;  // the game looks for its archive in no module
  std::string sBefore = ReadFile(m_sIni);
  EXPECT_FALSE(Start());
  std::vector<std::string> lines = Log();
  // The log places the failure: the archive step began, but the options step was never reached.
  EXPECT_TRUE(HasLine(lines, "Initializing RezMgr..."));
  EXPECT_FALSE(HasLine(lines, "Loading option settings..."));
  EXPECT_FALSE(HasLine(lines, "Saving options...")) << "nothing was loaded, so nothing is written back";
  EXPECT_TRUE(HasLine(lines, "CGameMgr::Term() - Enter"));
  ASSERT_FALSE(lines.empty());
  // The failed start still went through the whole of Term, up to closing the log.
  EXPECT_EQ(lines.back(), "Terminating the log system - END");
  EXPECT_EQ(ReadFile(m_sIni), sBefore) << "the settings file is left as it was";
  EXPECT_FALSE(FileExists(m_sDir + "/Tinselrail.dat"));
}

TEST_F(CGameRunTest, LongExecutablePath_FailsCleanly) {
  // The folder name and "/tinselrail" with their slashes make 252 characters even before the test
  // folder's own path is added.
  std::string sDeep = m_sDir + "/" + std::string(240, 'd');
  std::string sExe = sDeep + "/tinselrail";
  TrSetModuleFileName(sExe.c_str());
  EXPECT_FALSE(Start());
  EXPECT_NE(std::string(TrHeadlessLog()).find("MessageBox Tinselrail: ERROR - The path"), std::string::npos)
      << TrHeadlessLog();
  // A shortened path would name some other file, and settings could then be written there.
  EXPECT_STREQ(g_sIniPath, "") << "no cut path is left to write to";
  EXPECT_FALSE(g_QorEngine.IsValid());
}

TEST_F(CGameRunTest, EngineStart_RetriesFullScreen16ThenWindow) {
  // The first two starts fail: one at DirectDraw creation, one at the display mode.
  TrDdrawFailCall(TR_DDCALL_DIRECTDRAWCREATE, DDERR_GENERIC, 0);
  TrDdrawFailCall(TR_DDCALL_SETDISPLAYMODE, DDERR_GENERIC, 0);
  ASSERT_TRUE(Start());
  std::vector<std::string> lines = Log();
  EXPECT_TRUE(HasLine(lines, "Initializing Qor with Flags value = 1024"));
  EXPECT_TRUE(HasLine(lines, "StartFullScreen = true"));
  EXPECT_TRUE(HasLine(lines, "Trying to initialize Qor again but in full-screen 16-bit color this time..."));
  EXPECT_TRUE(HasLine(lines, "Qor has been successfully initialized."));
  EXPECT_TRUE(g_QorEngine.m_dwFlags & QOR_WINDOWED) << "the last try runs in a window";
  // The window try keeps the 16-bit depth of the second try.
  EXPECT_EQ(g_QorEngine.m_dwDepth, 16u);
  EXPECT_EQ(g_GameMgr.m_nFullScreen, 1) << "the setting keeps what the player chose";
}

TEST_F(CGameRunTest, EngineStart_At16Bits_GivesUpAtOnce) {
  WritePrivateProfileStringA("Display", "FullScreen32Bit", "0", m_sIni.c_str());
  // One fault is enough: a second try would get past it, so a failed Start() proves that there was
  // none. At 16 bits there is no lower depth left to try.
  TrDdrawFailCall(TR_DDCALL_DIRECTDRAWCREATE, DDERR_GENERIC, 0);
  EXPECT_FALSE(Start());
  EXPECT_EQ(g_bFullScreen32Bit, 0) << "read from the settings the start-up dialog writes";
  // SetUp does not reset this flag, so the test puts it back for those that follow.
  g_bFullScreen32Bit = 1;
  std::vector<std::string> lines = Log();
  EXPECT_FALSE(HasLine(lines, "Trying to initialize Qor again but in full-screen 16-bit color this time..."));
  EXPECT_TRUE(HasLine(lines, "ERROR - Can't initialize QOR!"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Terminating the log system - END");
}

TEST_F(CGameRunTest, StartupDialogSettings_FullScreenOff_StartsWindowed) {
  WritePrivateProfileStringA("Display", "FullScreen", "0", m_sIni.c_str());
  WritePrivateProfileStringA("Internal", "PreLoadAllImages", "1", m_sIni.c_str());
  TrSetHeadlessScreenSize(1280, 1024);  // a window needs a desktop of at least 1024x768
  bool bStarted = Start();
  // Put back before the assertion, which would leave the test early and keep the large desktop for
  // later ones.
  TrSetHeadlessScreenSize(0, 0);
  ASSERT_TRUE(bStarted);
  EXPECT_TRUE(HasLine(Log(), "StartFullScreen = false"));
  EXPECT_TRUE(g_QorEngine.m_dwFlags & QOR_WINDOWED);
  EXPECT_EQ(g_bPreLoadAllImages, 1);
  g_bPreLoadAllImages = 0;
}

TEST_F(CGameRunTest, Commands_StateFirstThenManager) {
  ASSERT_TRUE(Start());
  CState* pLogo = g_StateMgr.m_pCurrent;

  // The same command is sent twice: taken by the state it changes nothing, left alone it reaches
  // the manager and opens the title.
  g_Seen.bTakeCommands = true;
  EXPECT_TRUE(g_GameMgr.OnCommand(0, ID_CHANGESTATE, STATE_TITLE));
  EXPECT_EQ(g_StateMgr.m_pCurrent, pLogo) << "a state that takes a command stops it";

  g_Seen.bTakeCommands = false;
  EXPECT_FALSE(g_GameMgr.OnCommand(0, 12345, 0)) << "an id the manager does not know stays unhandled";
  EXPECT_TRUE(g_GameMgr.OnCommand(0, ID_CHANGESTATE, STATE_TITLE));
  ASSERT_NE(g_StateMgr.m_pCurrent, nullptr);
  EXPECT_EQ(g_StateMgr.m_pCurrent->m_nId, STATE_TITLE);
  CState* pTitle = g_StateMgr.m_pCurrent;
  EXPECT_TRUE(g_GameMgr.OnCommand(0, ID_GOTOTITLE, 0));
  EXPECT_EQ(g_StateMgr.m_pCurrent, pTitle) << "the title is not rebuilt";
  EXPECT_TRUE(g_GameMgr.OnCommand(0, ID_CHANGESTATE, 99)) << "an unknown state id keeps the current state";
  EXPECT_EQ(g_StateMgr.m_pCurrent, pTitle);
  // One command was taken and four were passed on, seen by LOGO and TITLE together, as both write
  // to g_Seen.
  EXPECT_EQ(g_Seen.commands.size(), 5u) << "the state saw every command first";

  MSG msg;
  // Drops any WM_CLOSE already queued, so the checks below see only what the replies post.
  while (PeekMessageA(&msg, g_hMainWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE)) {
  }
  // The answer is set by hand in place of a real box, and the reply id travels in lParam. Quitting
  // needs both Yes and ID_REPLY_QUIT, so No with the right id and Yes with a wrong id are tried
  // first.
  g_nMessageBoxAnswer = ID_NO;
  EXPECT_TRUE(g_GameMgr.OnCommand(0, ID_MSGBOXCLOSED, ID_REPLY_QUIT)) << "handled with No too";
  EXPECT_FALSE(PeekMessageA(&msg, g_hMainWnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
  g_nMessageBoxAnswer = ID_YES;
  EXPECT_TRUE(g_GameMgr.OnCommand(0, ID_MSGBOXCLOSED, 777));
  EXPECT_FALSE(PeekMessageA(&msg, g_hMainWnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE)) << "an unknown reply does nothing";
  EXPECT_TRUE(g_GameMgr.OnCommand(0, ID_MSGBOXCLOSED, ID_REPLY_QUIT));
  EXPECT_TRUE(PeekMessageA(&msg, g_hMainWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE)) << "Yes to quit closes the window";
  g_nMessageBoxAnswer = 0;
}

TEST_F(CGameRunTest, AcceleratorKey_GivesOnlyItsCommand) {
  ASSERT_TRUE(Start());
  // The state takes the command, so ID_EXIT stops there and the manager does not act on it.
  g_Seen.bTakeCommands = true;
  HWND hWnd = g_hMainWnd;
  TrInjectKey(hWnd, VK_CONTROL, TRUE);
  TrInjectKey(hWnd, 'X', TRUE);
  TrInjectKey(hWnd, 'X', FALSE);
  TrInjectKey(hWnd, VK_CONTROL, FALSE);
  // An ordinary key after the shortcut shows that plain keys still get through the same loop.
  TrInjectKey(hWnd, 'Q', TRUE);
  Pump();
  EXPECT_EQ(g_Seen.commands, std::vector<int>({ID_EXIT}));
  EXPECT_EQ(g_Seen.keys, std::vector<UINT>({VK_CONTROL, 'Q'})) << "the translated key sends no key message";
}

TEST_F(CGameRunTest, Tick_ClampsTheGameClockAndFreezesInDebugPause) {
  ASSERT_TRUE(Start());
  // Two frames pass before anything is measured.
  g_GameMgr.Tick();
  g_GameMgr.Tick();
  DWORD dwBefore = g_dwGameTime;
  for (int i = 0; i < 5; ++i) {
    g_GameMgr.Tick();
    EXPECT_GE(g_dwFrameDelta, 16u) << "frame " << i << " runs at the 60 fps cap";
    EXPECT_LE(g_dwFrameDelta, 40u) << "frame " << i;
  }
  // Five frames of at least 16 ms each make 80.
  EXPECT_GE(g_dwGameTime - dwBefore, 80u);

  // Well above the limit, so the frame delta has to be cut to 100.
  TrAdvanceFakeClock(250);
  dwBefore = g_dwGameTime;
  g_GameMgr.Tick();
  EXPECT_EQ(g_dwFrameDelta, 100u) << "a stall moves the game by 100 ms at most";
  EXPECT_EQ(g_dwGameTime - dwBefore, 100u);

  g_bPaused = 1;
  dwBefore = g_dwGameTime;
  g_GameMgr.Tick();
  EXPECT_EQ(g_dwFrameDelta, 0u);
  EXPECT_EQ(g_dwGameTime, dwBefore);
  g_bPaused = 0;

  // Pause freezes only in debug mode, and only when the state leaves the key.
  EXPECT_FALSE(g_GameMgr.OnKeyDown(VK_PAUSE, 0));
  EXPECT_EQ(g_bFrameFreeze, 0);
  g_bDebugMode = 1;
  EXPECT_TRUE(g_GameMgr.OnKeyDown(VK_PAUSE, 0));
  EXPECT_EQ(g_bFrameFreeze, 1);
  int nUpdates = g_Seen.nUpdates;
  dwBefore = g_dwGameTime;
  // Real time moves on by 50 ms, so an unchanged game clock is due to the freeze and not to a
  // clock standing still.
  TrAdvanceFakeClock(50);
  g_GameMgr.Tick();
  EXPECT_EQ(g_Seen.nUpdates, nUpdates) << "no state update while frozen";
  EXPECT_EQ(g_dwGameTime, dwBefore);
  EXPECT_FALSE(g_GameMgr.OnLButtonDown(0, 1, 1)) << "input still reaches the state";
  // The call below returns true in either case; only the unchanged freeze flag shows that the
  // state, not the manager, took the key.
  g_Seen.bTakeKeys = true;
  EXPECT_TRUE(g_GameMgr.OnKeyDown(VK_PAUSE, 0));
  EXPECT_EQ(g_bFrameFreeze, 1) << "a state that takes Pause keeps it";
  g_Seen.bTakeKeys = false;
  EXPECT_TRUE(g_GameMgr.OnKeyDown(VK_PAUSE, 0));
  EXPECT_EQ(g_bFrameFreeze, 0);
  g_GameMgr.Tick();
  EXPECT_EQ(g_Seen.nUpdates, nUpdates + 1);
  g_bDebugMode = 0;
}

// A window object that was never created has no handle. Term is called after the refused Init, as
// it has to cope with a start that got nowhere.
TEST(CGameMgrTest, Init_WindowWithoutHandle_Fails) {
  CQorWnd noHandle;
  CGameMgr game;
  EXPECT_FALSE(game.Init(&noHandle, ""));
  game.Term();
}

TEST(CGameMgrTest, Term_WithoutInit_ShutsNothingDown) {
  // The engine's Term would clear the callback; a run that never started must leave it.
  g_QorEngine.m_pfnLoadProgress = [](CQorEngine*) {};
  {
    // The inner scope ends the manager's life before the check, so its destructor is covered as
    // well as Term.
    CGameMgr never;
    never.Term();
  }
  EXPECT_NE(g_QorEngine.m_pfnLoadProgress, nullptr);
  g_QorEngine.m_pfnLoadProgress = nullptr;
}

TEST_F(CGameRunTest, PictureDatabase_FreshStartBuildsIt_ShutDownSavesIt_SecondStartReadsIt) {
  const std::string sDb = m_sDir + "/Tinselrail.dat";
  ASSERT_TRUE(Start());
  HRSRC hRes = FindResourceA(g_hInstance, "PICTURES", "PICDB");
  ASSERT_NE(hRes, nullptr);
  const char* pBuiltIn = static_cast<const char*>(LockResource(LoadResource(g_hInstance, hRes)));
  // With no file present, the start writes the built-in resource out byte for byte.
  EXPECT_EQ(ReadFile(sDb), std::string(pBuiltIn, SizeofResource(g_hInstance, hRes)));
  const int nPictures = g_PictureDb.CountPictures();
  EXPECT_GE(nPictures, 72);
  CPictureEntry* pShown = g_PictureDb.ChoosePicture(288, 240, 0, 0);
  ASSERT_NE(pShown, nullptr);
  // Term frees the entries, so the number and the count are copied while pShown is still valid.
  // The number later serves as the index into m_Entries.
  const DWORD dwShown = pShown->m_dwNumber;
  const int nCount = pShown->m_nUseCount;
  g_GameMgr.Term();
  EXPECT_EQ(g_PictureDb.CountPictures(), 0) << "freed at shut-down";

  // The next start's picture step reads the file back as the last run left it.
  char szPath[256];
  snprintf(szPath, sizeof(szPath), "%s", sDb.c_str());
  // Runs the picture step alone, without a second start of the game.
  ASSERT_TRUE(StartPictureDatabase(g_hInstance, szPath, sizeof(szPath)));
  EXPECT_EQ(std::string(szPath), sDb);
  EXPECT_EQ(g_PictureDb.CountPictures(), nPictures);
  EXPECT_EQ(g_PictureDb.m_Entries[dwShown].m_nUseCount, nCount) << "the use counts were saved at shut-down";
  // This load did not go through g_GameMgr.Init, so the test frees it itself.
  g_PictureDb.Free();
}

TEST_F(CGameRunTest, PictureDatabase_StartThatFailsEarly_LeavesTheFileAsItWas) {
  const std::string sDb = m_sDir + "/Tinselrail.dat";
  ASSERT_TRUE(Start());
  g_GameMgr.Term();
  // The application and the display are brought down fully, so that the second Start() begins
  // afresh.
  g_App.Shutdown();
  TrDdrawReset();
  const std::string sBefore = ReadFile(sDb);
  // With no module to search, the start fails at the archive, before the picture step.
  g_hInstance = nullptr;
  EXPECT_FALSE(Start());
  EXPECT_EQ(ReadFile(sDb), sBefore) << "a run that never loaded the pictures writes none back";
}

}  // namespace
