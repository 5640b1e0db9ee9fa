// trani run as the build runs it: a source in, an ANI item or a refusal out.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the real trani program through the shell and checks its exit status, its messages and the
// bytes it writes. Each test gets an emptied temporary folder; Compile writes the source there,
// runs the tool and collects its log, and Output reads back the result. One test checks a good
// source byte by byte, the other a row of sources that must be refused.
class TraniTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart; removing the folder first
    // clears what an aborted run left.
    m_dir = fs::temp_directory_path() / ("trani_test_" + std::to_string(getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // The exit status; the output text in *psLog.
  int Compile(const std::string& sSource, std::string* psLog) {
    { std::ofstream(m_dir / "in.anitxt") << sSource; }
    // The quotes let paths contain blanks, and both output streams go to the log, so messages are
    // found whichever one trani uses.
    const std::string sCmd = std::string("'") + TRANI_EXE + "' '" + (m_dir / "in.anitxt").string() + "' '" +
                             (m_dir / "OUT.ANI").string() + "' >'" + (m_dir / "log.txt").string() + "' 2>&1";
    const int nRaw = std::system(sCmd.c_str());
    std::ifstream log(m_dir / "log.txt");
    psLog->assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    // A tool killed by a signal gives -1, which matches neither success nor refusal.
    return WIFEXITED(nRaw) ? WEXITSTATUS(nRaw) : -1;
  }
  // A missing file reads as no bytes.
  std::vector<uint8_t> Output() {
    std::ifstream in(m_dir / "OUT.ANI", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path m_dir;
};

TEST_F(TraniTest, CompilesHeaderRecordsAndSoundLists) {
  std::string sLog;
  ASSERT_EQ(Compile("# comment\nimageset AB\nrecord image=set arg=3 advance=finish value=-2 # trailing\n"
                    "record steps ifdrawn duration=0x10 sounds=GAME_A,GAME_B\n",
                    &sLog),
            0)
      << sLog;
  const std::vector<uint8_t> bytes = Output();
  // Header, name, two records and the sound text: 88 bytes. Asserted, because the checks below
  // index into them.
  ASSERT_EQ(bytes.size(), 32u + 2 + 20 + 20 + 14);
  EXPECT_EQ(bytes[0], 32);
  EXPECT_EQ(bytes[12], 2) << "record count";
  EXPECT_EQ(bytes[16], 2) << "name length";
  EXPECT_EQ(std::string(bytes.begin() + 32, bytes.begin() + 34), "AB");
  // Records follow the two-letter name: 32 + 2 = 34, and 20 bytes on, 54.
  const size_t r0 = 34, r1 = 54;
  EXPECT_EQ(bytes[r0 + 2], 3) << "image set";
  EXPECT_EQ(bytes[r0 + 4], 9) << "advance finish";
  EXPECT_EQ(bytes[r0 + 8], 3) << "arg";
  // -2 is 0xFFFE in 16 bits, stored low byte first.
  EXPECT_EQ(bytes[r0 + 12], 0xFE);
  EXPECT_EQ(bytes[r0 + 13], 0xFF) << "value -2";
  EXPECT_EQ(bytes[r1], 0x1 | 0x2 | 0x8) << "steps, sounds, ifdrawn";
  EXPECT_EQ(bytes[r1 + 10], 16) << "duration";
  // The comma list is stored with a blank between the names. The length of 14 keeps the closing
  // zero in the comparison.
  EXPECT_EQ(std::string(bytes.begin() + r1 + 20, bytes.end()), std::string("GAME_A GAME_B\0", 14));
}

TEST_F(TraniTest, RefusesBadSourcesAndWritesNothing) {
  const char* const sources[] = {
      "",                                  // no record
      "record image=sideways\n",           // unknown operation
      "record image=8\n",                  // out of range
      "record advance=10\n",
      "record motion=4\n",
      "record duration=40000\n",
      "record last=70000\n",
      "record sounds=\n",
      "record sounds=A,,B\n",
      "record sounds=A!B\n",               // '!' would split the name when read
      "record bogus\n",
      "record x=\n",
      "flags -1\nrecord\n",
      "flags 1\nflags 2\nrecord\n",
      "imageset A B\nrecord\n",
      "frame image=next\n",
  };
  for (const char* pszSource : sources) {
    std::string sLog;
    // EXPECT lets the remaining sources run after a failure, and the source is printed to tell
    // them apart.
    EXPECT_EQ(Compile(pszSource, &sLog), 1) << pszSource;
    EXPECT_NE(sLog.find("trani: "), std::string::npos) << pszSource;
    // The folder is not emptied between sources, so an item written for one would fail this check
    // for the following ones too.
    EXPECT_FALSE(fs::exists(m_dir / "OUT.ANI")) << pszSource;
    EXPECT_FALSE(fs::exists(m_dir / "OUT.ANI.tmp")) << pszSource;
  }
}

}  // namespace
