// A fresh folder for picture-database files, small real pictures to store in them, and byte
// helpers to read and damage the files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../platform/imagekit/ImageFixtures.h"
#include "pictures/PictureDatabase.h"
#include "win32/win32_ext.h"
#include "win32/windows.h"

using Bytes = std::vector<uint8_t>;

class CPictureDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TrResetWindowSystem();
    TrSetHeadless(1);
    TrClearHeadlessLog();
    char szTemplate[] = "/tmp/tinselrail-pictures.XXXXXX";
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    m_sDir = szTemplate;
    // "c:\" and the program folder both stand for this folder.
    TrSetModuleFileName((m_sDir + "/tinselrail").c_str());
    m_sDb = m_sDir + "/Tinselrail.dat";
    g_PictureDb.Free();
    m_bShowCustom = g_bShowCustom;
    SetPictureDbWriteBudgetForTesting(-1);
  }
  void TearDown() override {
    SetPictureDbWriteBudgetForTesting(-1);
    g_PictureDb.Free();
    g_bShowCustom = m_bShowCustom;
    TrSetModuleFileName(nullptr);
    TrSetHeadless(-1);
    TrResetWindowSystem();
    std::error_code ec;
    std::filesystem::remove_all(m_sDir, ec);
  }

  static Bytes ReadBytes(const std::string& sPath) {
    std::ifstream in(sPath, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void WriteBytes(const std::string& sPath, const Bytes& bytes) {
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  }
  static bool Exists(const std::string& sPath) { return std::filesystem::exists(sPath); }
  static uint32_t U16At(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }
  static uint32_t U32At(const Bytes& b, size_t at) { return U16At(b, at) | (U16At(b, at + 2) << 16); }

  // A PNG of that size with a smooth pattern.
  static Bytes Png(int nWidth, int nHeight) {
    return fixtures::MakePng(fixtures::Smooth(nWidth, nHeight), fixtures::PngKind::kRgb);
  }

  // A database file holding only the table, then each picture appended under its number.
  struct Picture {
    DWORD dwNumber;
    int nWidth, nHeight;
  };
  void MakeDatabase(CPictureDatabase& db, const std::string& sPath, const std::vector<Picture>& pictures) {
    db.Init();
    ASSERT_TRUE(db.Save(sPath.c_str(), true));
    for (const Picture& p : pictures) {
      Bytes png = Png(p.nWidth, p.nHeight);
      ASSERT_TRUE(db.AppendPicture(sPath.c_str(), nullptr, PICTURE_TYPE_PNG, (DWORD)png.size(), png.data(), p.dwNumber))
          << "picture " << p.dwNumber;
    }
    ASSERT_TRUE(db.Save(sPath.c_str(), false));
  }

  std::string m_sDir;
  std::string m_sDb;
  BYTE m_bShowCustom = 1;
};
