#include "shell/GameMgr.h"

#include <gtest/gtest.h>

#include <string>

#include "ShellFixture.h"
#include "app/QorEngine.h"
#include "app/QorWnd.h"
#include "shell/WinMain.h"

namespace {

class CGameMgrTest : public CShellTest {
protected:
  void SetUp() override {
    CShellTest::SetUp();
    // Start-up only asks the window object for its handle.
    m_Wnd.m_hWnd = reinterpret_cast<HWND>(&m_Wnd);
    g_dwGameTime = 0;
    g_bPaused = 0;
  }
  void TearDown() override {
    m_Game.Term();
    m_Wnd.m_hWnd = nullptr;
    g_hMainWnd = nullptr;
    TrSetFakeClock(FALSE, 0, 0);
    CShellTest::TearDown();
  }
  std::string LogPath() const { return m_sDir + "/tinselrail.log"; }

  CQorWnd m_Wnd;
  CGameMgr m_Game;
};

TEST_F(CGameMgrTest, InitAndTerm_WithLogging_WriteBannerAndLinesOnce) {
  WritePrivateProfileStringA("Internal", "EnableLogging", "1", m_sIni.c_str());
  ASSERT_TRUE(m_Game.Init(&m_Wnd, ""));
  EXPECT_EQ(std::string(g_sIniPath), m_sIni);
  EXPECT_EQ(std::string(g_sProgramFolder), m_sDir + "/");
  EXPECT_EQ(g_hMainWnd, m_Wnd.m_hWnd);
  EXPECT_EQ(m_Game.m_dwTargetFps, (DWORD)GAME_FRAME_RATE);
  m_Game.Term();
  m_Game.Term();
  std::string sExpected = "* * * * * * * * * *\nApplication " + m_sExe +
                          " started.\n"
                          "CGameMgr::Init() - Enter\n"
                          "CGameMgr::Init() - Exit\n"
                          "CGameMgr::Term() - Enter\n"
                          "Terminating Qor...\n"
                          "Terminating the base class...\n"
                          "Terminating the log system - END\n";
  EXPECT_EQ(ReadFile(LogPath()), sExpected) << "the second Term finds the log closed";
}

TEST_F(CGameMgrTest, Init_WithoutLogging_MakesNoLogFile) {
  ASSERT_TRUE(m_Game.Init(&m_Wnd, ""));
  m_Game.Term();
  EXPECT_FALSE(FileExists(LogPath()));
}

TEST_F(CGameMgrTest, Term_WithoutInit_ShutsNothingDown) {
  // The engine's Term would clear the callback; a run that never started must leave it.
  g_QorEngine.m_pfnLoadProgress = [](CQorEngine*) {};
  {
    CGameMgr never;
    never.Term();
  }
  EXPECT_NE(g_QorEngine.m_pfnLoadProgress, nullptr);
  ASSERT_TRUE(m_Game.Init(&m_Wnd, ""));
  m_Game.Term();
  EXPECT_EQ(g_QorEngine.m_pfnLoadProgress, nullptr) << "a started run shuts the engine down";
}

TEST_F(CGameMgrTest, Init_WindowWithoutHandle_Fails) {
  CQorWnd noHandle;
  EXPECT_FALSE(m_Game.Init(&noHandle, ""));
}

TEST_F(CGameMgrTest, Tick_AddsClampedCappedDeltaToGameClock) {
  TrSetFakeClock(TRUE, 1000, 1);
  ASSERT_TRUE(m_Game.Init(&m_Wnd, ""));
  // A delta spans two frame starts; the first frame does not wait, the second waits after it starts.
  m_Game.Tick();
  m_Game.Tick();
  DWORD dwBefore = g_dwGameTime;
  for (int i = 0; i < 10; ++i) {
    m_Game.Tick();
    EXPECT_GE(g_dwFrameDelta, 17u) << "frame " << i << " runs at the 60 fps cap";
    EXPECT_LE(g_dwFrameDelta, 24u) << "frame " << i;
  }
  EXPECT_GE(g_dwGameTime - dwBefore, 170u);

  TrAdvanceFakeClock(250);
  dwBefore = g_dwGameTime;
  m_Game.Tick();
  EXPECT_EQ(g_dwFrameDelta, 100u) << "a stall moves the game by 100 ms at most";
  EXPECT_EQ(g_dwGameTime - dwBefore, 100u);

  g_bPaused = 1;
  dwBefore = g_dwGameTime;
  m_Game.Tick();
  EXPECT_EQ(g_dwFrameDelta, 0u);
  EXPECT_EQ(g_dwGameTime, dwBefore);
}

}  // namespace
