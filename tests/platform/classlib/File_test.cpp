/*
 * Checks file access against real files in a scratch folder that is made and deleted around each
 * test. Content goes in through one route and is checked through another: a second CFile, a
 * standard stream or the filesystem library. The read and write tests follow a single file
 * position from call to call, so their steps can't be reordered.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "classlib/afx.h"

namespace {

namespace fs = std::filesystem;

// The folder name joins the process id and the test name, so tests running at the same time in
// separate processes don't share files.
class CFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("tr_cfile_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears leftovers in case an earlier run with the same process id ended before TearDown.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir / "sub");
  }
  void TearDown() override { fs::remove_all(m_dir); }

  std::string Path(const std::string& name) const { return (m_dir / name).string(); }

  fs::path m_dir;
};

TEST_F(CFileTest, WriteThenReadBack_BackslashPath) {
  // The backslashes are joined on by hand; finding sub/data.bin through fs below proves that Open
  // turned them into folder separators.
  std::string path = m_dir.string() + "\\sub\\data.bin";
  CFile out;
  ASSERT_TRUE(out.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
  EXPECT_FALSE(out.Open(path.c_str(), CFile::modeRead)) << "already open";
  // Eleven bytes: "snow", a NUL, "flake" and the closing NUL. The inner NUL shows that lengths
  // come from the count and not from the text, and it puts "flake" at offset 5.
  const char data[] = "snow\0flake";
  EXPECT_EQ(out.Write(data, sizeof data), sizeof data);
  EXPECT_EQ(out.GetLength(), sizeof data);
  out.Close();
  out.Close();
  EXPECT_TRUE(fs::exists(m_dir / "sub" / "data.bin"));

  CFile in;
  ASSERT_TRUE(in.Open(path.c_str(), CFile::modeRead | CFile::typeBinary));
  EXPECT_EQ(in.GetLength(), sizeof data);
  char buf[64] = {};
  EXPECT_EQ(in.Read(buf, sizeof buf), sizeof data) << "a short read returns what is there";
  EXPECT_EQ(std::string(buf, sizeof data), std::string(data, sizeof data));
  EXPECT_EQ(in.Read(buf, sizeof buf), 0u);
  EXPECT_EQ(in.Seek(5, CFile::begin), 5);
  EXPECT_EQ(in.Read(buf, 5), 5u);
  EXPECT_EQ(std::string(buf, 5), "flake");
  EXPECT_EQ(in.Seek(-3, CFile::end), static_cast<LONG>(sizeof data - 3));
  // The position is 8 here (11 - 3). Both failing seeks must leave it there, which GetPosition
  // confirms.
  EXPECT_EQ(in.Seek(-100, CFile::current), -1) << "before the start";
  EXPECT_EQ(in.Seek(0, 7), -1);
  EXPECT_EQ(in.GetPosition(), sizeof data - 3);
  EXPECT_EQ(in.Write(data, 4), 0u) << "opened for reading only";
}

TEST_F(CFileTest, OpenFailures) {
  CFile f;
  EXPECT_FALSE(f.Open(Path("missing.bin").c_str(), CFile::modeRead));
  EXPECT_FALSE(f.Open(Path("missing.bin").c_str(), CFile::modeWrite)) << "no create flag";
  EXPECT_FALSE(f.Open(Path("sub").c_str(), CFile::modeRead)) << "a folder";
  EXPECT_FALSE(f.Open(Path("nofolder/x.bin").c_str(), CFile::modeCreate | CFile::modeWrite));
  EXPECT_FALSE(f.Open(nullptr, CFile::modeRead));
  EXPECT_FALSE(f.Open("", CFile::modeRead));
  char buf[4];
  EXPECT_EQ(f.Read(buf, 4), 0u);
  EXPECT_EQ(f.Write(buf, 4), 0u);
  EXPECT_EQ(f.GetLength(), 0u);
  EXPECT_EQ(f.Seek(0, CFile::begin), -1);
}

TEST_F(CFileTest, CreateTruncatesUnlessNoTruncate) {
  std::string path = Path("keep.txt");
  { std::ofstream(path) << "0123456789"; }
  CFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
  EXPECT_EQ(f.GetLength(), 10u);
  char buf[4] = {};
  EXPECT_EQ(f.Read(buf, 3), 3u);
  // The read stopped at offset 3, so "abc" replaces "345" and the next read starts at 6.
  EXPECT_EQ(f.Write("abc", 3), 3u) << "a write right after a read";
  EXPECT_EQ(f.Read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_EQ(f.SeekToEnd(), 10u);
  f.Close();
  std::ifstream check(path);
  std::string content((std::istreambuf_iterator<char>(check)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "012abc6789");

  // Without modeNoTruncate the same create flag empties the existing file.
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
  EXPECT_EQ(f.GetLength(), 0u);
  EXPECT_STREQ(f.GetFilePath(), path.c_str());
}

}  // namespace
