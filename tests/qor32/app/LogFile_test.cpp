/*
 * Runs the log class against real files in a temporary folder that is made before each fixture
 * test and removed after it. The usual path is Open, a few Printf calls, Close, then a byte
 * comparison of the file on disk. The boolean given to Open selects a mode in which the file is
 * reopened between writes; text must be appended in both modes. Other tests cover refused calls, a
 * folder that vanishes, and threads that write while the log closes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/LogFile.h"

namespace {

namespace fs = std::filesystem;

class CLogFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The random number keeps parallel or repeated runs apart, and the test name keeps tests
    // apart.
    m_dir = fs::temp_directory_path() /
            ("tr_log_" + std::to_string(std::random_device{}()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  std::string Path(const std::string& name) const { return (m_dir / name).string(); }

  static std::string ReadAll(const std::string& path) {
    // Binary mode stops newline translation, so the comparisons see the exact bytes.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  fs::path m_dir;
};

TEST_F(CLogFileTest, TwoRunsAppendToOneFile) {
  std::string path = Path("Tinselrail.log");
  for (int run = 0; run < 2; ++run) {
    // A new object on each pass acts as a new program run, so the second Open must append:
    // truncating would leave oneRun once instead of twice.
    CLogFile log;
    ASSERT_TRUE(log.Open(path.c_str(), true));
    EXPECT_TRUE(Printf(&log, "* * * * * * * * * *\nApplication %s started.\n", "/games/tinselrail"));
    EXPECT_TRUE(Printf(&log, "CGameMgr::Init() - Enter\n"));
    EXPECT_TRUE(Printf(&log, "Terminating the log system - END\n"));
    log.Close();
  }
  const std::string oneRun =
      "* * * * * * * * * *\nApplication /games/tinselrail started.\n"
      "CGameMgr::Init() - Enter\n"
      "Terminating the log system - END\n";
  EXPECT_EQ(ReadAll(path), oneRun + oneRun);
}

TEST_F(CLogFileTest, SecondOpenIsRefusedAndKeepsTheFirstFile) {
  CLogFile log;
  ASSERT_TRUE(log.Open(Path("first.log").c_str(), false));
  // The refusal must come before the second path is touched, because even an empty second.log
  // would fail the exists check below.
  EXPECT_FALSE(log.Open(Path("second.log").c_str(), false));
  EXPECT_TRUE(Printf(&log, "line\n"));
  log.Close();
  EXPECT_EQ(ReadAll(Path("first.log")), "line\n");
  EXPECT_FALSE(fs::exists(Path("second.log")));
}

TEST_F(CLogFileTest, FormattedTextThroughPercentS_IsUnchanged) {
  CLogFile log;
  ASSERT_TRUE(log.Open(Path("pct.log").c_str(), true));
  // These percent signs arrive as an argument, not as the format. A second formatting pass over
  // the result would look for arguments that were not given.
  const char* text = "100% done, %s %d %n left\n";
  EXPECT_TRUE(Printf(&log, "%s", text));
  log.Close();
  EXPECT_EQ(ReadAll(Path("pct.log")), text);
}

TEST_F(CLogFileTest, ClosedLog_WritesNothingAndReturnsFalse) {
  CLogFile log;
  EXPECT_FALSE(Printf(&log, "before open\n"));
  log.Close();  // not open: nothing happens
  EXPECT_FALSE(Printf(nullptr, "no log\n"));
  EXPECT_FALSE(log.Open(nullptr, true));
  EXPECT_FALSE(log.Open("", true));
  // Open does not create missing parent folders.
  EXPECT_FALSE(log.Open(Path("no/such/folder.log").c_str(), true));
  EXPECT_FALSE(Printf(&log, "after failed opens\n"));

  ASSERT_TRUE(log.Open(Path("closed.log").c_str(), true));
  EXPECT_TRUE(Printf(&log, "kept\n"));
  log.Close();
  log.Close();
  EXPECT_FALSE(Printf(&log, "after close\n"));
  EXPECT_EQ(ReadAll(Path("closed.log")), "kept\n");

  ASSERT_TRUE(log.Open(Path("closed.log").c_str(), false)) << "a closed log opens again";
  EXPECT_TRUE(Printf(&log, "again\n"));
  log.Close();
  EXPECT_EQ(ReadAll(Path("closed.log")), "kept\nagain\n");
}

// Every reopen must find the file the first open made, however long its path.
TEST_F(CLogFileTest, PathLongerThan255_ReopensTheSameFile) {
  // Each pass adds 61 characters, a separator and 60 letters, so the whole path passes 255 while
  // each added name stays within the usual limit for one name.
  fs::path dir = m_dir;
  while (dir.string().size() < 300) dir /= std::string(60, 'd');
  fs::create_directories(dir);
  std::string path = (dir / "long.log").string();
  ASSERT_GT(path.size(), 255u);

  CLogFile log;
  ASSERT_TRUE(log.Open(path.c_str(), true));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Printf(&log, "line %d\n", i));
  log.Close();
  EXPECT_EQ(ReadAll(path), "line 0\nline 1\nline 2\n");
}

TEST_F(CLogFileTest, FailedReopen_ClosesTheLog) {
  fs::create_directories(m_dir / "gone");
  std::string path = (m_dir / "gone" / "x.log").string();
  CLogFile log;
  ASSERT_TRUE(log.Open(path.c_str(), true));
  fs::remove_all(m_dir / "gone");
  // The result is not checked here, only that the log is closed by the next call.
  Printf(&log, "written to the vanished file\n");
  EXPECT_FALSE(Printf(&log, "nowhere to go\n")) << "the failed reopen closed the log";
  EXPECT_FALSE(fs::exists(path));
  log.Close();
}

// Writers racing Close: every write reported true is a whole line in the file, and once the
// log is closed no writer touches the file again.
TEST_F(CLogFileTest, ConcurrentWritersAndClose) {
  for (bool bReopen : {true, false}) {
    std::string path = Path(bReopen ? "race_reopen.log" : "race.log");
    CLogFile log;
    ASSERT_TRUE(log.Open(path.c_str(), bReopen));
    const int kThreads = 4;
    std::atomic<int> nWritten{0};
    std::atomic<int> nDone{0};
    // One set per thread, touched only by its own writer until the join, so no lock is needed.
    std::vector<std::set<int>> accepted(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 100000; ++i) {
          if (!Printf(&log, "thread %d line %d\n", t, i)) break;
          accepted[static_cast<size_t>(t)].insert(i);
          nWritten.fetch_add(1);
        }
        nDone.fetch_add(1);
      });
    }
    // Close once the writers are under way; writers that stop early, or a hung log, end the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (nWritten.load() < 200 && nDone.load() < kThreads && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    EXPECT_GE(nWritten.load(), 200) << "the writers did not get going";
    log.Close();
    // Joined before accepted is read and before log, captured by reference, goes out of scope.
    for (std::thread& th : threads) th.join();
    EXPECT_FALSE(Printf(&log, "late\n"));

    std::istringstream lines(ReadAll(path));
    std::vector<std::set<int>> found(kThreads);
    std::string line;
    int nLines = 0;
    while (std::getline(lines, line)) {
      int t = -1, i = -1;
      ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << "broken line: " << line;
      ASSERT_TRUE(t >= 0 && t < kThreads) << line;
      found[static_cast<size_t>(t)].insert(i);
      ++nLines;
    }
    // The sets hide duplicates, so the count is compared too: a line written twice would leave
    // found equal to accepted but make nLines one too high.
    EXPECT_EQ(nLines, nWritten.load());
    EXPECT_EQ(found, accepted) << "reopen " << bReopen;
  }
}

TEST(CLogFileGlobalTest, GlobalLogStartsClosed) {
  EXPECT_FALSE(Printf(&g_Log, "%s", "nothing\n"));
}

}  // namespace
