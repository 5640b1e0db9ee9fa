/*
 * Exercises the Windows path and file calls on a file system that uses forward slashes: splitting
 * and joining paths, the program's own name, file handles, and copying, moving and deleting.
 * Failures are checked down to the code from GetLastError, read straight after the call that
 * failed, since a later call may change it. Tests that create files do so in a TempDir and read
 * them back with Slurp, which uses C++ streams and so does not depend on the calls under test.
 */
#include "Win32TestSupport.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace {
// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

TEST(SplitPathTest, SplitsWithEitherSeparator) {
  // The four parts joined together give the path again, so dir keeps its last separator and ext
  // its dot. The last dot of the file name starts the extension, which makes "file.tar.gz" into
  // "file.tar" and ".gz"; the dot in "game.v2" belongs to a folder and does not count.
  struct Case { const char* path; const char* drive; const char* dir; const char* fname; const char* ext; } cases[] = {
      {"/opt/tinselrail/tinselrail", "", "/opt/tinselrail/", "tinselrail", ""},
      {"/home/p/game.v2/Tinselrail.exe", "", "/home/p/game.v2/", "Tinselrail", ".exe"},
      {"C:\\Games\\Tinselrail.exe", "C:", "\\Games\\", "Tinselrail", ".exe"},
      {"mixed\\dir/file.tar.gz", "", "mixed\\dir/", "file.tar", ".gz"},
      {"noext", "", "", "noext", ""},
      {"", "", "", "", ""},
  };
  for (auto& c : cases) {
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(c.path, drive, dir, fname, ext);
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(fname, c.fname) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
  }
}

TEST(SplitPathTest, MakePathJoinsParts) {
  char out[_MAX_PATH];
  _makepath(out, "", "/opt/tr/", "tinselrail", ".log");
  EXPECT_STREQ(out, "/opt/tr/tinselrail.log");
  _makepath(out, nullptr, "/opt/tr", "a", "log");
  EXPECT_STREQ(out, "/opt/tr/a.log") << "separator and dot are added";
  _makepath(out, "C:", "\\x", "a", nullptr);
  EXPECT_STREQ(out, "C:\\x\\a");
  // The folder alone is longer than the buffer, so the result fills it up to the closing NUL and
  // has no room for the name or extension.
  std::string longDir(400, 'd');
  _makepath(out, "", longDir.c_str(), "f", ".e");
  EXPECT_EQ(strlen(out), (size_t)_MAX_PATH - 1) << "cut to the buffer, never past it";
}

TEST(ModuleFileNameTest, ReportsOverrideAndTruncates) {
  TrSetModuleFileName("/srv/game/tinselrail");
  char buf[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameA(nullptr, buf, sizeof buf), strlen("/srv/game/tinselrail"));
  EXPECT_STREQ(buf, "/srv/game/tinselrail");
  // Eight bytes hold 7 characters and the NUL. A cut name returns the buffer size, 8, and not the
  // 7 characters copied, while a name that fits returns its length without the NUL.
  char small[8];
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 8u);
  EXPECT_STREQ(small, "/srv/ga");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  // Null drops the override, so the real program path is reported again, here and in later tests
  // of the same process.
  TrSetModuleFileName(nullptr);
  ASSERT_GT(GetModuleFileNameA(nullptr, buf, sizeof buf), 0u);
  EXPECT_EQ(buf[0], '/') << "a full path";
}

TEST(FileHandleTest, ReadWriteSeekAndSize) {
  TempDir dir;
  std::string win = dir.Path() + "\\data.bin";  // backslashes are accepted
  HANDLE h = CreateFileA(win.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(GetFileSize(h, nullptr), 11u);
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  // From offset 6 only 5 bytes are left, fewer than the 16 asked for, and the read still succeeds
  // with n = 5. The zeroed buffer supplies the NUL that the string comparison needs.
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 5u);
  EXPECT_STREQ(buf, "world");
  ASSERT_TRUE(ReadFile(h, buf, 4, &n, nullptr));
  EXPECT_EQ(n, 0u) << "end of file reads nothing and succeeds";
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), 11u);
  // The position is 11, so 20 back would be -9, before the start of the file, and the move is
  // refused.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h)) << "a closed handle is not valid any more";
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(Slurp(dir.File("data.bin")), "hello world");
}

TEST(FileHandleTest, ShareModeZeroIsExclusive) {
  TempDir dir;
  std::string path = dir.File("locked.dat");
  HANDLE a = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(WriteFile(a, "keep", 4, nullptr, nullptr));
  // The first handle is still open with share mode 0. Sharing has to be checked before
  // CREATE_ALWAYS empties the file, or the refused call would already have destroyed "keep".
  HANDLE b = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_EQ(b, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  CloseHandle(a);
  EXPECT_EQ(Slurp(path), "keep") << "the refused CREATE_ALWAYS truncated nothing";
  // The exclusive hold ends with its handle, so the file can be opened once a is closed.
  HANDLE c = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(c, INVALID_HANDLE_VALUE);
  CloseHandle(c);
}

TEST(FileHandleTest, DispositionsReportWindowsErrors) {
  TempDir dir;
  std::string path = dir.File("x");
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // The steps build on each other: the file was missing above, CREATE_NEW makes it here, and the
  // same call must fail below because it now exists.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  // A missing folder gives a different code from the missing file above, so callers can tell the
  // two apart.
  std::string missingDir = dir.File("no/such/file");
  EXPECT_EQ(CreateFileA(missingDir.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST(FileOpsTest, FoldersCopyMoveDelete) {
  TempDir dir;
  std::string sub = dir.File("saves");
  ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_EQ(GetFileAttributesA(sub.c_str()) & FILE_ATTRIBUTE_DIRECTORY, (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA(dir.File("none").c_str()), INVALID_FILE_ATTRIBUTES);

  std::string a = dir.File("a.txt"), b = dir.File("saves\\b.txt"), c = dir.File("c.txt");
  { std::ofstream(a) << "A"; }
  { std::ofstream(c) << "C"; }
  // TRUE means fail if the target exists. The first copy creates b, so the second one, with the
  // same flag, has to fail.
  ASSERT_TRUE(CopyFileA(a.c_str(), b.c_str(), TRUE));
  // The target was named with a backslash. Reading it as saves/b.txt shows that the copy went into
  // the folder and not into a file with a backslash in its name.
  EXPECT_EQ(Slurp(dir.File("saves/b.txt")), "A");
  EXPECT_FALSE(CopyFileA(c.c_str(), b.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  EXPECT_FALSE(MoveFileA(c.c_str(), a.c_str())) << "MoveFile never replaces";
  EXPECT_EQ(Slurp(a), "A");
  EXPECT_TRUE(MoveFileA(c.c_str(), dir.File("d.txt").c_str()));
  EXPECT_TRUE(MoveFileExA(dir.File("d.txt").c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Slurp(dir.File("saves/b.txt")), "C") << "the replace flag lets the move take the old name";
  EXPECT_TRUE(DeleteFileA(a.c_str()));
  EXPECT_FALSE(DeleteFileA(a.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFileA(sub.c_str())) << "folders are not files";

  char cwd[MAX_PATH];
  DWORD len = GetCurrentDirectoryA(sizeof cwd, cwd);
  ASSERT_GT(len, 0u);
  // On success the length leaves out the closing NUL, but the size asked for includes it, hence
  // len + 1.
  EXPECT_EQ(GetCurrentDirectoryA(1, cwd), len + 1) << "a short buffer gets the size it needs";
}
