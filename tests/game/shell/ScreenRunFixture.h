#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Resources.h"
#include "ShellFixture.h"
#include "directx/ddraw_ext.h"
#include "shell/GameApp.h"
#include "shell/GameMgr.h"
#include "shell/GameStateMgr.h"
#include "shell/MessageBoxState.h"
#include "shell/StateNames.h"
#include "shell/WinMain.h"
#include "win32/win32_ext.h"

// The real start-up on the headless window system with the real screens, on the fake clock.
class CScreenRunTest : public CShellTest {
protected:
  void SetUp() override {
    CShellTest::SetUp();
    TrDdrawReset();
    TrRegisterGameResources();
    g_hInstance = GetModuleHandleA(nullptr);
    WritePrivateProfileStringA("Internal", "EnableLogging", "1", m_sIni.c_str());
    // Every read of the clock moves it on 10 ms: the blocking fades and transitions end after a
    // few dozen pictures rather than hundreds.
    TrSetFakeClock(TRUE, 1000, 10);
    g_dwGameTime = 0;
    g_nMessageBoxAnswer = 0;
  }
  void TearDown() override {
    g_App.Shutdown();
    g_hMainWnd = nullptr;
    ResetMessageBoxParams();
    TrSetFakeClock(FALSE, 0, 0);
    TrDdrawReset();
    CShellTest::TearDown();
  }
  bool Start() { return g_App.Create(GetModuleHandleA(nullptr), "Tinselrail", "TINSELRAIL", "", 0x115, 800, 600); }
  // Straight to the title, past the logo.
  bool StartAtTitle() {
    return Start() && g_StateMgr.ChangeState(STATE_TITLE, 0, 0, 0) && g_StateMgr.m_pCurrent != nullptr &&
           g_StateMgr.m_pCurrent->m_nId == STATE_TITLE;
  }
  std::string Log() const { return ReadFile(m_sDir + "/tinselrail.log"); }
  // Every command waiting in the queue, taken out: (id, lParam).
  static std::vector<std::pair<int, LPARAM>> TakeCommands() {
    std::vector<std::pair<int, LPARAM>> commands;
    MSG msg;
    while (PeekMessageA(&msg, g_hMainWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
      commands.push_back({(int)LOWORD(msg.wParam), msg.lParam});
    return commands;
  }
  static bool Posted(const std::vector<std::pair<int, LPARAM>>& commands, int nId, LPARAM* plParam = nullptr) {
    for (const auto& c : commands)
      if (c.first == nId) {
        if (plParam != nullptr) *plParam = c.second;
        return true;
      }
    return false;
  }
  static int CurrentId() { return g_StateMgr.m_pCurrent != nullptr ? g_StateMgr.m_pCurrent->m_nId : -1; }
  // Closes whatever dialog is open over the screen.
  static void CloseDialogs() {
    while (g_StateMgr.m_pCovered != nullptr) g_StateMgr.PopState();
  }
};
