/*
 * Checks the lookup that turns a font file name, with or without a Windows folder in front, into
 * the absolute path of an installed face, and what it leaves behind on failure.
 */
#include "Win32TestSupport.h"

#include <cstring>
#include <string>

namespace {

// The size test comes first because the unsigned subtraction would wrap for a tail longer than s.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The build depends on fonts-dejavu-core, so DejaVuSans.ttf is a face the system knows.
TEST(FontsTest, SystemFontFoundByFileNameWhateverItsCaseAndFolder) {
  for (const char* pszAsked : {"DejaVuSans.ttf", "dejavusans.TTF", "c:\\windows\\fonts\\DejaVuSans.ttf"}) {
    char szPath[1024];
    ASSERT_TRUE(TrFindSystemFontFile(pszAsked, szPath, sizeof(szPath))) << pszAsked;
    EXPECT_EQ(szPath[0], '/') << pszAsked;
    EXPECT_TRUE(EndsWith(szPath, "/DejaVuSans.ttf")) << szPath;
  }
}

TEST(FontsTest, NoSuchFontOrNoRoom_IsFalseWithAnEmptyPath) {
  // The buffers start with text, so a failed call has to clear them to pass.
  char szPath[1024] = "left over";
  EXPECT_FALSE(TrFindSystemFontFile("no-such-face.ttf", szPath, sizeof(szPath)));
  EXPECT_STREQ(szPath, "");
  // Eight bytes cannot hold even the 14-character file name.
  char szSmall[8] = "x";
  EXPECT_FALSE(TrFindSystemFontFile("DejaVuSans.ttf", szSmall, sizeof(szSmall))) << "the path does not fit";
  EXPECT_STREQ(szSmall, "");
  EXPECT_FALSE(TrFindSystemFontFile(nullptr, szPath, sizeof(szPath)));
  EXPECT_FALSE(TrFindSystemFontFile("c:\\windows\\fonts\\", szPath, sizeof(szPath))) << "a folder, no file";
}

}  // namespace
