/*
 * Checks the ini-file calls against a small hand-made file, and the registry calls with their
 * storage pointed at a temporary directory. The fixture writes the same file before each of its
 * tests; a test then reads or changes it through the API and looks at the returned values or at
 * the raw text. Return counts and list layouts are checked as closely as the values, because
 * callers rely on them to walk a buffer or to notice that it was too small.
 */
#include "Win32TestSupport.h"

#include <dirent.h>
#include <fstream>
#include <sstream>

namespace {

const std::string kLong(300, 'L');

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = m_dir.File("Tinselrail.ini");
    // Binary mode and explicit line endings fix the exact bytes that later tests search for. The
    // uneven blanks, quotes and case feed the parsing cases.
    std::ofstream out(m_path, std::ios::binary);
    out << "; written by hand\r\n"
           "[Display]\r\n"
           "FullScreen = 1 \r\n"
           " Windowed=  0\r\n"
           "Quoted=\"  spaced  \"\r\n"
           "Single='x'\r\n"
           "Mismatch=\"abc'\r\n"
           "Empty=\r\n"
           "Hex=0x10\r\n"
           "Neg=-5\r\n"
           "Lead=12abc\r\n"
           "\r\n"
           "[audio]\r\n"
           "DisableAllAudio=1\r\n"
           "[Long]\r\n"
           "Value=" << kLong << "\r\n";
  }
  std::string Read(const char* section, const char* key, const char* def = "", DWORD size = 1024, DWORD* count = nullptr) {
    // The filler is not zero, so a result left unterminated shows up as extra characters. A size
    // of 0 still allocates one byte, which gives the call a real pointer.
    std::string buf(size ? size : 1, '\x7F');
    DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), size, m_path.c_str());
    if (count) *count = n;
    // The copy stops at the first zero, so this helper suits single values and not lists of names.
    return size ? std::string(buf.c_str()) : std::string();
  }
  std::string Text() {
    std::ifstream in(m_path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  TempDir m_dir;
  std::string m_path;
};

}  // namespace

TEST_F(ProfileTest, GetString_FollowsWindowsRules) {
  // The count is the length without the terminator: the quoted value gives 2 + 6 + 2 = 10, and a
  // buffer of 10 leaves room for nine characters.
  struct Case { const char* section; const char* key; const char* def; DWORD size; const char* expected; DWORD count; } cases[] = {
      {"Display", "FullScreen", "", 64, "1", 1},
      {"DISPLAY", "fullscreen", "", 64, "1", 1},  // names ignore case
      {"Display", "Windowed", "", 64, "0", 1},    // blanks around key and value trimmed
      {"Display", "Quoted", "", 64, "  spaced  ", 10},  // matching quotes removed, inside kept
      {"Display", "Single", "", 64, "x", 1},
      {"Display", "Mismatch", "", 64, "\"abc'", 5},
      {"Display", "Empty", "dflt", 64, "", 0},     // a present empty value is not the default
      {"Display", "Missing", "def  ", 64, "def", 3},  // the default loses trailing blanks
      {"Nowhere", "Key", nullptr, 64, "", 0},
      {"Display", "FullScreen", "", 1, "", 0},
      {"Long", "Value", "", 10, "LLLLLLLLL", 9},  // cut to size - 1
      {"audio", "DisableAllAudio", "", 64, "1", 1},
  };
  for (auto& c : cases) {
    DWORD n = 0;
    EXPECT_EQ(Read(c.section, c.key, c.def, c.size, &n), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(n, c.count) << c.section << "/" << c.key;
  }
  EXPECT_EQ(Read("Long", "Value", "", 1024), kLong) << "long values come back whole";
}

TEST_F(ProfileTest, GetInt_ParsesLeadingDecimal) {
  // Parsing stops at the first character that is no decimal digit after an optional sign: "12abc"
  // gives 12 and "0x10" gives 0. The default applies when the key is absent or its value is empty;
  // text without leading digits, as in Quoted, gives 0. Negative numbers come back wrapped to
  // unsigned.
  struct Case { const char* key; int def; UINT expected; } cases[] = {
      {"FullScreen", 9, 1}, {"Windowed", 9, 0}, {"Hex", 9, 0}, {"Neg", 9, (UINT)-5}, {"Lead", 9, 12},
      {"Empty", 7, 7}, {"Missing", 7, 7}, {"Quoted", 7, 0},
  };
  for (auto& c : cases)
    EXPECT_EQ(GetPrivateProfileIntA("Display", c.key, c.def, m_path.c_str()), c.expected) << c.key;
  EXPECT_EQ(GetPrivateProfileIntA("Display", "FullScreen", 3, m_dir.File("none.ini").c_str()), 3u) << "missing file";
}

TEST_F(ProfileTest, NullNamesListSectionsAndKeys) {
  char buf[256];
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, m_path.c_str());
  // Each name ends in a zero, and the list in one more that the count leaves out: 8 + 6 + 5 = 19.
  // The expected string needs an explicit length because of the zeros inside it.
  EXPECT_EQ(std::string(buf, n), std::string("Display\0audio\0Long\0", 19));
  EXPECT_EQ(buf[n], 0);
  n = GetPrivateProfileStringA("AUDIO", nullptr, "", buf, sizeof buf, m_path.c_str());
  EXPECT_EQ(std::string(buf, n), std::string("DisableAllAudio\0", 16));
  // Five bytes keep three characters of the first name and the two closing zeros.
  n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, 5, m_path.c_str());
  EXPECT_EQ(n, 3u) << "a list that does not fit returns size - 2";
  EXPECT_EQ(std::string(buf, 5), std::string("Dis\0\0", 5));
}

TEST_F(ProfileTest, Write_KeepsEverythingElse) {
  ASSERT_TRUE(WritePrivateProfileStringA("display", "FULLSCREEN", "0", m_path.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Display", "DisableShadows", "1", m_path.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Internal", "EnableLogging", "1", m_path.c_str()));
  std::string text = Text();
  // The rewritten line loses the blanks around its equals sign, while the Windowed line after it
  // keeps its own.
  EXPECT_NE(text.find("; written by hand\r\n[Display]\r\nFullScreen=0\r\n Windowed=  0\r\n"), std::string::npos)
      << "the key keeps its spelling; other lines stay as they were\n" << text;
  // The blank line that closed the section stays between the new key and the next heading.
  EXPECT_NE(text.find("Lead=12abc\r\nDisableShadows=1\r\n\r\n[audio]"), std::string::npos)
      << "a new key goes after the section's last line\n" << text;
  EXPECT_NE(text.find("[Internal]\r\nEnableLogging=1\r\n"), std::string::npos) << text;
  EXPECT_EQ(GetPrivateProfileIntA("Display", "FullScreen", 5, m_path.c_str()), 0u);
}

TEST_F(ProfileTest, NamesWithBlanks_ReadBackAsWritten) {
  // Written names are trimmed; reads, deletes and section calls must trim alike.
  ASSERT_TRUE(WritePrivateProfileStringA(" Game ", " Level ", "7", m_path.c_str()));
  EXPECT_NE(Text().find("[Game]\r\nLevel=7\r\n"), std::string::npos) << Text();
  const struct {
    const char* section;
    const char* key;
  } cases[] = {{" Game ", " Level "}, {"Game", "Level"}, {"\tgame", "level\t"}, {" Display", "FullScreen "}};
  for (const auto& c : cases) {
    // A miss gives 0 or an empty string, so the stored values have to be nonzero: 7 for Level and
    // 1 for FullScreen.
    EXPECT_NE(GetPrivateProfileIntA(c.section, c.key, 0, m_path.c_str()), 0u) << "[" << c.section << "] " << c.key;
    EXPECT_NE(Read(c.section, c.key), "") << "[" << c.section << "] " << c.key;
  }
  char buf[64];
  // "Level=7" with its zero makes 8; the key name alone with its zero makes 6.
  EXPECT_EQ(GetPrivateProfileSectionA(" Game ", buf, sizeof buf, m_path.c_str()), 8u);
  EXPECT_EQ(GetPrivateProfileStringA(" Game ", nullptr, "", buf, sizeof buf, m_path.c_str()), 6u);
  ASSERT_TRUE(WritePrivateProfileStringA(" Game ", " Level ", "8", m_path.c_str()));
  EXPECT_EQ(GetPrivateProfileIntA("Game", "Level", 0, m_path.c_str()), 8u) << "the same key, not a second one";
  ASSERT_TRUE(WritePrivateProfileStringA("Game ", " Level", nullptr, m_path.c_str()));
  EXPECT_EQ(Read("Game", "Level", "gone"), "gone");
}

TEST_F(ProfileTest, Write_NullValueDeletesKeyNullKeyDeletesSection) {
  ASSERT_TRUE(WritePrivateProfileStringA("Display", "Hex", nullptr, m_path.c_str()));
  // The default "gone" tells a deleted key from one that is present but empty.
  EXPECT_EQ(Read("Display", "Hex", "gone"), "gone");
  // [Long] follows [audio] directly in the file, so deleting a line too many would damage the
  // value checked at the end.
  ASSERT_TRUE(WritePrivateProfileStringA("AUDIO", nullptr, nullptr, m_path.c_str()));
  EXPECT_EQ(Read("audio", "DisableAllAudio", "gone"), "gone");
  EXPECT_EQ(Text().find("[audio]"), std::string::npos);
  EXPECT_EQ(Read("Long", "Value"), kLong) << "the next section is untouched";
}

TEST_F(ProfileTest, Write_CreatesFileAndKeepsLongValues) {
  std::string fresh = m_dir.File("new.ini");
  std::string value(2000, 'v');
  ASSERT_TRUE(WritePrivateProfileStringA("Scores", "Board", value.c_str(), fresh.c_str()));
  char buf[4096];
  EXPECT_EQ(GetPrivateProfileStringA("scores", "board", "", buf, sizeof buf, fresh.c_str()), 2000u);
  EXPECT_EQ(std::string(buf), value);
  // A missing file is created, but missing folders are not, so this write fails.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "v", m_dir.File("no/dir/x.ini").c_str()));
}

TEST_F(ProfileTest, Write_RefusesLineBreaksThatWouldAddKeys) {
  // Written out as it stands, this value would end its own line, open another [Display] section
  // and set FullScreen there.
  EXPECT_FALSE(WritePrivateProfileStringA("Scores", "Email", "a@b\r\n[Display]\r\nFullScreen=0", m_path.c_str()));
  // An equals sign inside a key would move the point where name and value are split on reading.
  EXPECT_FALSE(WritePrivateProfileStringA("Scores", "Key=", "x", m_path.c_str()));
  EXPECT_EQ(GetPrivateProfileIntA("Display", "FullScreen", 5, m_path.c_str()), 1u);
}

TEST_F(ProfileTest, Write_LeavesNoTemporaryFiles) {
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(WritePrivateProfileStringA("Display", "N", std::to_string(i).c_str(), m_path.c_str()));
  int files = 0;
  DIR* d = opendir(m_dir.Path().c_str());
  // Skipping names that begin with a dot drops "." and ".." from the count, which leaves the ini
  // file as the one entry.
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++files;
  closedir(d);
  EXPECT_EQ(files, 1);
}

TEST_F(ProfileTest, Sections_ReadAndReplace) {
  // The list is a run of zero-terminated entries closed by an empty one, so its length has to be
  // given.
  std::string list("A=1\0B = two\0\0", 14);
  ASSERT_TRUE(WritePrivateProfileSectionA("audio", list.data(), m_path.c_str()));
  // Writing a section replaces its former keys instead of merging with them.
  EXPECT_EQ(Read("audio", "DisableAllAudio", "gone"), "gone");
  EXPECT_EQ(Read("audio", "B"), "two");
  char buf[64];
  DWORD n = GetPrivateProfileSectionA("audio", buf, sizeof buf, m_path.c_str());
  // The blanks around the equals sign are gone, so the entries take 4 + 6 = 10 bytes.
  EXPECT_EQ(std::string(buf, n), std::string("A=1\0B=two\0", 10));
}

TEST(RegistryTest, ValuesRoundTripThroughTheConfigFile) {
  TempDir dir;
  // The previous value is put back at the end, with an empty one treated as unset. The fresh
  // directory is what lets the create call report a new key.
  std::string old = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
  setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
  HKEY key;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tinselrail", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, (DWORD)REG_CREATED_NEW_KEY);
  const char* version = "1.0.7";
  // The length passed leaves out the terminator, yet the query below reports 6: five characters
  // plus a zero.
  ASSERT_EQ(RegSetValueExA(key, "Version", 0, REG_SZ, (const BYTE*)version, (DWORD)strlen(version)), ERROR_SUCCESS);
  DWORD major = 1;
  ASSERT_EQ(RegSetValueExA(key, "VersionMajor", 0, REG_DWORD, (const BYTE*)&major, 4), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  // The key is opened again in different case, which shows that names ignore case and that values
  // outlive the handle that wrote them.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\TINSELRAIL", 0, KEY_READ, &key), ERROR_SUCCESS);
  char buf[16];
  DWORD type = 0, size = sizeof buf;
  ASSERT_EQ(RegQueryValueExA(key, "version", nullptr, &type, (BYTE*)buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  EXPECT_STREQ(buf, "1.0.7");
  EXPECT_EQ(size, 6u);
  // Too small a buffer fails but still reports the size needed, so a caller can allocate and ask
  // again.
  size = 2;
  EXPECT_EQ(RegQueryValueExA(key, "Version", nullptr, nullptr, (BYTE*)buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);
  DWORD got = 0;
  size = 4;
  ASSERT_EQ(RegQueryValueExA(key, "VersionMajor", nullptr, &type, (BYTE*)&got, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_DWORD);
  EXPECT_EQ(got, 1u);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Other", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  if (old.empty()) unsetenv("XDG_CONFIG_HOME"); else setenv("XDG_CONFIG_HOME", old.c_str(), 1);
}
