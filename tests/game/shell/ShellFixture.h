#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "win32/win32_ext.h"
#include "win32/windows.h"

// A fresh folder that stands for the executable's folder, and a clean window system.
class CShellTest : public ::testing::Test {
protected:
  void SetUp() override {
    TrResetWindowSystem();
    TrSetHeadless(1);
    TrClearHeadlessLog();
    char szTemplate[] = "/tmp/tinselrail-shell.XXXXXX";
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    m_sDir = szTemplate;
    m_sExe = m_sDir + "/tinselrail";
    m_sIni = m_sDir + "/Tinselrail.ini";
    TrSetModuleFileName(m_sExe.c_str());
    // The registry's stand-in file goes with the rest of the run's files.
    setenv("XDG_CONFIG_HOME", (m_sDir + "/config").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    TrSetModuleFileName(nullptr);
    TrSetHeadlessAnswer(0);
    TrSetHeadless(-1);
    TrResetWindowSystem();
    std::error_code ec;
    std::filesystem::remove_all(m_sDir, ec);
  }

  static std::string ReadFile(const std::string& sPath) {
    std::ifstream in(sPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static bool FileExists(const std::string& sPath) { return std::ifstream(sPath).good(); }

  std::string m_sDir;
  std::string m_sExe;
  std::string m_sIni;
};
