#pragma once

// A small archive packed by rezpack from files the test writes into a temporary folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rez/RezMgr.h"

class CSoundArchiveBuilder {
public:
  explicit CSoundArchiveBuilder(const std::string& sTag) {
    m_dir = std::filesystem::temp_directory_path() / ("soundparts_" + sTag + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir / "tree");
  }
  ~CSoundArchiveBuilder() { std::filesystem::remove_all(m_dir); }

  void Add(const std::string& sPath, const std::vector<uint8_t>& bytes) {
    std::filesystem::path path = m_dir / "tree" / sPath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  }

  // Packs the tree and opens it; false when rezpack or the reader refuses.
  bool Open(CRezMgr& rez) {
    const std::string sOut = (m_dir / "test.rez").string();
    const std::string sCmd = std::string("'") + REZPACK_EXE + "' '" + (m_dir / "tree").string() + "' '" + sOut +
                             "' >/dev/null 2>&1";
    const int nRaw = std::system(sCmd.c_str());
    if (!WIFEXITED(nRaw) || WEXITSTATUS(nRaw) != 0) return false;
    return rez.OpenFile(sOut.c_str()) != FALSE;
  }

private:
  std::filesystem::path m_dir;
};
