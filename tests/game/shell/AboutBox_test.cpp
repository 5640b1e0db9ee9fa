/*
 * Checks the formatter that puts one text into a template, then the about box that the running
 * game opens on ID_ABOUT. The box tests set g_sVersion, send the command to the main window and
 * read the result from g_MessageBoxParams and the current state.
 */
#include "shell/AboutBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ScreenRunFixture.h"
#include "shell/CommandIds.h"

namespace {

TEST(FormatWithOneTextTest, OneTextPutInLiterally_CutAtTheRoom) {
  // Longer than the room of 512: the expected result is "v" plus 510 characters, which leaves one
  // byte for the terminator.
  const std::string sLong(600, 'v');
  struct {
    const char* pszTemplate;
    std::string sText;
    size_t nSize;
    std::string sOut;
    bool bWhole;
  } const cases[] = {
      {"Version %s!", "1.2", 512, "Version 1.2!", true},
      // Only the first "%s" is taken; every other sequence, and the text, stay as written.
      {"%s%n%d", "a%sb%n", 512, "a%sb%n%n%d", true},
      {"%s and %s", "x", 512, "x and %s", true},
      {"no place", "x", 512, "no place", true},
      {"", "x", 512, "", true},
      {"v%s", sLong, 512, "v" + sLong.substr(0, 510), false},
      {"ab%scd", "xyz", 6, "abxyz", false},
      // A two-byte character that does not fit is left out whole.
      {"%s", "ab\xc3\xa9", 4, "ab", false},
  };
  for (const auto& c : cases) {
    char szOut[600];
    // The filler shows a write past the room, as the byte at nSize must still be '#'. With a room
    // of 6, "abxyz" and its terminator fill bytes 0 to 5.
    memset(szOut, '#', sizeof(szOut));
    EXPECT_EQ(FormatWithOneText(szOut, c.nSize, c.pszTemplate, c.sText.c_str()), c.bWhole) << c.pszTemplate;
    EXPECT_EQ(std::string(szOut), c.sOut) << c.pszTemplate;
    EXPECT_LT(strlen(szOut), c.nSize);
    EXPECT_EQ(szOut[c.nSize], '#') << "nothing written past the room";
  }
}

class CAboutRunTest : public CScreenRunTest {};

TEST_F(CAboutRunTest, AboutCommand_BoxWithTheVersion_LongVersionCut_RefusedOverADialog) {
  ASSERT_TRUE(StartAtTitle());
  strcpy(g_sVersion, "v9.87");
  SendMessageA(g_hMainWnd, WM_COMMAND, ID_ABOUT, 0);
  ASSERT_EQ(CurrentId(), STATE_MESSAGEBOX);
  // The version was set in lower case; the box shows its text in capitals.
  EXPECT_NE(strstr(g_MessageBoxParams.szBody, "VERSION V9.87"), nullptr) << g_MessageBoxParams.szBody;
  EXPECT_EQ(strstr(g_MessageBoxParams.szBody, "%"), nullptr);
  EXPECT_STREQ(g_MessageBoxParams.szHeader, "GAME_MESSAGEBOXHEADERS_DEFAULT");
  EXPECT_EQ(g_MessageBoxParams.nReply, ID_REPLY_NONE);
  EXPECT_EQ(g_MessageBoxParams.nButton2, 0) << "OK alone";
  CState* pBox = g_StateMgr.m_pCurrent;
  SendMessageA(g_hMainWnd, WM_COMMAND, ID_ABOUT, 0);
  EXPECT_EQ(g_StateMgr.m_pCurrent, pBox) << "a second box is not opened over the first";

  CloseDialogs();
  // Emptied so that text left from the first box cannot satisfy the checks on the second.
  ResetMessageBoxParams();
  std::string sVersion(1000, '7');
  strcpy(g_sVersion, sVersion.c_str());
  SendMessageA(g_hMainWnd, WM_COMMAND, ID_ABOUT, 0);
  ASSERT_EQ(CurrentId(), STATE_MESSAGEBOX);
  EXPECT_EQ(strlen(g_MessageBoxParams.szBody), 255u) << "the box keeps its own limit";
  EXPECT_NE(strstr(g_MessageBoxParams.szBody, "7777"), nullptr);
}

}  // namespace
