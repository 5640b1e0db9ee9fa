// rezpack run as the build runs it: a folder in, an archive or a refusal out.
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

// Runs the real rezpack program on small folder trees and checks its exit status, its messages and
// the archive bytes. MakeFile builds a tree in the test's own temporary folder, Pack quotes the
// two paths and hands them to Run, and ReadBytes fetches the archive or the log. The tests cover
// one exact archive, independence from creation order, names that must be refused or accepted, and
// bad arguments.
struct RunResult {
  int nStatus;
  std::string sOutput;
};

// A file that cannot be opened reads as empty, so callers comparing two archives must also check
// that there is something in them.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RezpackTest : public ::testing::Test {
protected:
  void SetUp() override {
    const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name is added to the process id, so no two tests share a folder, in one process
    // or in several.
    m_dir = fs::temp_directory_path() / ("rezpack_test_" + std::to_string(getpid()) + "_" + pInfo->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // The arguments go to the shell as they stand; quoting is up to the caller, as in Pack.
  RunResult Run(const std::string& sArgs) {
    fs::path log = m_dir / "output.txt";
    std::string sCmd = std::string("'") + REZPACK_EXE + "' " + sArgs + " >'" + log.string() + "' 2>&1";
    int nRaw = std::system(sCmd.c_str());
    RunResult r;
    // An end by signal becomes -1, so a crash cannot pass for a refusal.
    r.nStatus = WIFEXITED(nRaw) ? WEXITSTATUS(nRaw) : -1;
    std::vector<uint8_t> text = ReadBytes(log);
    r.sOutput.assign(text.begin(), text.end());
    return r;
  }

  RunResult Pack(const fs::path& input, const fs::path& output) {
    return Run("'" + input.string() + "' '" + output.string() + "'");
  }

  // Creates the folders on the way; without data the file is empty.
  void MakeFile(const fs::path& root, const std::string& sRelative, const std::string& sData = "") {
    fs::path path = root / sRelative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << sData;
  }

  fs::path m_dir;
};

// Low byte first, whatever the machine: 241 becomes F1 00 00 00.
void PutU32(std::vector<uint8_t>& v, uint32_t dw) {
  for (int i = 0; i < 4; i++) v.push_back((uint8_t)(dw >> (8 * i)));
}
void PutText(std::vector<uint8_t>& v, const std::string& s) { v.insert(v.end(), s.begin(), s.end()); }

// Needs TR_FIXTURES in the environment, naming the folder that holds the golden tree.
TEST_F(RezpackTest, GoldenTree_GivesTheExpectedBytes) {
  fs::path out = m_dir / "golden.rez";
  RunResult r = Pack(std::string(getenv("TR_FIXTURES")) + "/rez/golden", out);
  ASSERT_EQ(r.nStatus, 0) << r.sOutput;

  std::vector<uint8_t> expected;
  PutText(expected, "\r\n");
  // 27 characters and 33 blanks fill the line to 60, the same width as the blank line below.
  PutText(expected, std::string("Tinselrail resource archive").append(33, ' '));
  PutText(expected, "\r\n");
  PutText(expected, std::string(60, ' '));
  PutText(expected, "\r\n\x1A");
  // The text takes 127 bytes, these ten numbers 40 and the next byte 1, so the data starts at 168.
  // The root block starts at 241 and is 21 bytes long, the second and third numbers here.
  for (uint32_t dw : {1u, 241u, 21u, 64u, 170u, 0u, 0u, 5u, 7u, 0u}) PutU32(expected, dw);
  expected.push_back(1);
  PutText(expected, "hi");
  // INFO's block: items in byte order of their file names, ids from 10,000,000, no keys.
  for (uint32_t dw : {0u, 0u, 0u, 0u, 10000000u, 0x4B4946u, 0u}) PutU32(expected, dw);
  // The explicit length keeps the zero bytes, which a plain literal would lose.
  PutText(expected, std::string("CONFIG\0\0", 8));
  // 168 and 2 are the place and length of "hi", the only item data in the archive.
  for (uint32_t dw : {0u, 168u, 2u, 0u, 10000001u, 0x545854u, 0u}) PutU32(expected, dw);
  PutText(expected, std::string("HELLO\0\0", 7));
  // The root block comes last.
  for (uint32_t dw : {1u, 170u, 71u, 0u}) PutU32(expected, dw);
  PutText(expected, std::string("INFO\0", 5));

  // Checks the hand-built table itself, so a slip in it shows up as such and not as a wrong
  // archive.
  ASSERT_EQ(expected.size(), 262u);
  EXPECT_EQ(ReadBytes(out), expected);
}

TEST_F(RezpackTest, SameTree_GivesTheSameBytes) {
  // The same names and bytes, created in opposite orders and at different times.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"GAME/IMAGES/OK/FRAME01.PNG", "one"}, {"GAME/IMAGES/OK/FRAME02.PNG", "two"},
      {"GAME/SOUNDS/CLICK.OGG", "click"},    {"INFO/CONFIG.KIF", ""},
      {"INFO/LANGUAGE.KIF", "[language]"},   {"MUSIC/PLAY1.OGG", "tune"},
      {"TITLE/SCREENS/TITLE.KIM", "kim"},    {"TITLE/SCREENS/TITLE.PNG", "png"},
  };
  for (size_t i = 0; i < files.size(); i++) MakeFile(m_dir / "a", files[i].first, files[i].second);
  // Testing before the decrement lets the unsigned index run from 7 down to 0 and stop.
  for (size_t i = files.size(); i-- > 0;) MakeFile(m_dir / "b", files[i].first, files[i].second);
  fs::create_directories(m_dir / "a" / "EMPTY");
  fs::create_directories(m_dir / "b" / "EMPTY");
  MakeFile(m_dir / "b", "EMPTY/.gitkeep");  // dot-files are left out

  // Packing "a" twice shows that a run repeats itself; "b" shows that creation order and the
  // dot-file leave no trace.
  ASSERT_EQ(Pack(m_dir / "a", m_dir / "a1.rez").nStatus, 0);
  ASSERT_EQ(Pack(m_dir / "a", m_dir / "a2.rez").nStatus, 0);
  ASSERT_EQ(Pack(m_dir / "b", m_dir / "b.rez").nStatus, 0);
  std::vector<uint8_t> a1 = ReadBytes(m_dir / "a1.rez");
  // More than the 168 bytes that come before the data in the golden archive; otherwise two missing
  // or empty archives would compare equal.
  ASSERT_GT(a1.size(), 168u);
  EXPECT_EQ(a1, ReadBytes(m_dir / "a2.rez"));
  EXPECT_EQ(a1, ReadBytes(m_dir / "b.rez"));
}

TEST_F(RezpackTest, NamesTheReaderCannotResolve_AreRefusedWithTheirPath) {
  struct Case {
    const char* pszWhat;
    std::vector<std::string> files;
    const char* pszOffender;  // in the message; null: the tree is accepted
  };
  // Four folders of 250 characters and their separators: 1004 characters before the item name.
  const std::string sLong(250, 'L');
  const std::string sLongFolders = sLong + "/" + sLong + "/" + sLong + "/" + sLong;
  // The two long paths sit around the limit: 1004 + 20 = 1024 characters is refused, 1004 + 18 =
  // 1022 accepted. The pairs that differ only in case need a file system that tells case apart, or
  // the second file would overwrite the first.
  const Case cases[] = {
      {"separator in an item name", {"INFO/BAD_NAME.KIF"}, "BAD_NAME.KIF"},
      {"byte above 127 in an item name", {"INFO/CAF\xC3\xA9.KIF"}, "INFO/CAF"},
      {"one-character folder", {"A/X.PNG"}, "/A"},
      {"lower-case folder", {"Game/X.PNG"}, "Game"},
      {"separator in a folder name", {"GAME_IMAGES/X.PNG"}, "GAME_IMAGES"},
      {"items equal without regard to case", {"INFO/HELLO.TXT", "INFO/hello.txt"}, "hello.txt"},
      {"extensions equal without regard to case", {"INFO/HELLO.TXT", "INFO/HELLO.txt"}, "HELLO.txt"},
      {"no extension", {"INFO/README"}, "README"},
      {"empty extension", {"INFO/README."}, "README."},
      {"extension of five characters", {"INFO/X.JPEG2"}, "X.JPEG2"},
      {"archive path of 1024 characters", {sLongFolders + "/LONGNAMEOFTWENTY.PNG"}, "LONGNAMEOFTWENTY.PNG"},
      {"archive path of 1022 characters", {sLongFolders + "/LONGNAMEOFTWEN.PNG"}, nullptr},
      {"same name in two types", {"TITLE/TITLE.KIM", "TITLE/TITLE.PNG"}, nullptr},
      {"blanks and punctuation in item names", {"INFO/A B-C!(1).KIF", "INFO/V1.2.KIF"}, nullptr},
      {"a folder and an item of one name", {"INFO/INFO.KIF", "INFO/INFO/X.KIF"}, nullptr},
  };
  int nCase = 0;
  for (const Case& c : cases) {
    fs::path tree = m_dir / ("tree" + std::to_string(nCase));
    // The counter moves on only here, so the tree and the archive of a case carry the same number
    // and no case sees another's files.
    fs::path out = m_dir / ("out" + std::to_string(nCase++) + ".rez");
    for (const std::string& s : c.files) MakeFile(tree, s, "x");
    RunResult r = Pack(tree, out);
    if (!c.pszOffender) {
      EXPECT_EQ(r.nStatus, 0) << c.pszWhat << ": " << r.sOutput;
      continue;
    }
    EXPECT_EQ(r.nStatus, 1) << c.pszWhat;
    // The message must name the offending file or folder, so that whoever runs the build can find
    // it.
    EXPECT_NE(r.sOutput.find(c.pszOffender), std::string::npos) << c.pszWhat << ": " << r.sOutput;
    EXPECT_FALSE(fs::exists(out)) << c.pszWhat;
  }
}

TEST_F(RezpackTest, BadArguments_FailWithoutWriting) {
  // Status 2 stands for a wrong number of arguments, here none and one too many; the failures
  // below, with two arguments, give 1.
  EXPECT_EQ(Run("").nStatus, 2);
  EXPECT_EQ(Run("one two three").nStatus, 2);
  RunResult r = Pack(m_dir / "missing", m_dir / "out.rez");
  EXPECT_EQ(r.nStatus, 1);
  EXPECT_NE(r.sOutput.find("missing"), std::string::npos) << r.sOutput;
  // A valid tree, which leaves the missing output folder as the only reason to fail.
  MakeFile(m_dir / "tree", "INFO/X.KIF", "x");
  r = Pack(m_dir / "tree", m_dir / "no" / "such" / "folder" / "out.rez");
  EXPECT_EQ(r.nStatus, 1);
  EXPECT_NE(r.sOutput.find("out.rez"), std::string::npos) << r.sOutput;
}

}  // namespace
