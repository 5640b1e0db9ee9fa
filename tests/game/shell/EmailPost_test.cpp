/*
 * Checks how an e-mail address becomes a form body, when the game posts it and when it offers the
 * address dialog. The run tests drive the started game with window messages, while a local service
 * receives the posts and lists them for comparison. The fixture starts that service before
 * pointing the internet layer at its port, and restores the settings the tests change.
 */
#include "shell/EmailPost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "ScreenRunFixture.h"
#include "shell/AboutBox.h"
#include "shell/CommandIds.h"
#include "shell/Settings.h"
#include "support/PictureService_for_testing.h"
#include "wininet/wininet_ext.h"

namespace {

// Only the address is percent-encoded, byte by byte, so a two-byte letter gives two groups. The
// template's other sequences stay as written. Each '@' becomes three characters, so 170 of them
// grow to 510.
TEST(EmailPostBodyTest, AddressEncodedAndPutInLiterally_OverLongRefused) {
  struct {
    const char* pszTemplate;
    std::string sAddress;
    const char* pszBody;  // null: refused
  } const cases[] = {
      {"email=%s&game=tr", "kit@snow.example", "email=kit%40snow.example&game=tr"},
      {"%s%n%d", "a&b=c%d@x.y", "a%26b%3Dc%25d%40x.y%n%d"},
      {"e=%s", "\xc3\xa9+ ~_-.", "e=%C3%A9%2B%20~_-."},
      {"no place", "a@b.cd", "no place"},
      {"e=%s", std::string(300, 'a') + "@b.cd", nullptr},
      {"e=%s", std::string(170, '@'), nullptr},
  };
  for (const auto& c : cases) {
    char szBody[FORMAT_TEXT_SIZE];
    // A refusal has to write an empty string; without the filler, a buffer left untouched could
    // pass for one.
    memset(szBody, '#', sizeof(szBody));
    const bool bBuilt = BuildEmailPostBody(szBody, sizeof(szBody), c.pszTemplate, c.sAddress.c_str());
    EXPECT_EQ(bBuilt, c.pszBody != nullptr) << c.pszTemplate;
    EXPECT_STREQ(szBody, c.pszBody != nullptr ? c.pszBody : "") << c.pszTemplate;
  }
  char szBody[FORMAT_TEXT_SIZE];
  EXPECT_FALSE(BuildEmailPostBody(szBody, sizeof(szBody), std::string(600, 't').c_str(), "a@b.cd"))
      << "a template longer than its buffer";
}

class CEmailPostRunTest : public CScreenRunTest {
protected:
  void SetUp() override {
    CScreenRunTest::SetUp();
    ASSERT_TRUE(m_Service.Start());
    TrInternetSetLoopbackPort(m_Service.Port());
    strcpy(m_szEmail, g_sEmail);
    m_bPosted = g_bEmailPosted;
    m_bCapture = g_bDoEmailCapture;
    // Names under .invalid never resolve, so a post that missed the loopback port would reach no
    // real server.
    strcpy(g_sEmailServer, "mail.tinselrail.invalid");
    strcpy(g_sEmailFile, "subscribe");
    strcpy(g_sEmailPostString, "email=%s&game=tinselrail");
  }
  void TearDown() override {
    strcpy(g_sEmail, m_szEmail);
    g_bEmailPosted = m_bPosted;
    g_bDoEmailCapture = m_bCapture;
    g_sEmailServer[0] = g_sEmailFile[0] = g_sEmailPostString[0] = '\0';
    // The game goes down while the service still listens; the port and the service follow.
    CScreenRunTest::TearDown();
    TrInternetSetLoopbackPort(0);
    m_Service.Stop();
  }
  // Waits up to 10 s for n posts to arrive.
  bool WaitForPosts(size_t n) {
    // A post may arrive after SendMessageA has returned, hence the polling. More than n posts also
    // count as success, so the caller checks the exact number.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_Service.ListRequests().size() < n) {
      if (std::chrono::steady_clock::now() > tEnd) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  CPictureService m_Service;
  char m_szEmail[SETTINGS_EMAIL_SIZE] = "";
  BYTE m_bPosted = 0, m_bCapture = 0;
};

TEST_F(CEmailPostRunTest, Submit_PostsTheEncodedBody_OtherAnswersSendNothing) {
  ASSERT_TRUE(StartAtTitle());
  strcpy(g_sEmail, "kit+tree@snow.example");
  // Nothing for No thanks, an answer from the title, an address posted before or no address.
  SendMessageA(g_hMainWnd, WM_COMMAND, ID_EMAILDONE, ID_NOTHANKS);
  SendMessageA(g_hMainWnd, WM_COMMAND, ID_EMAILDONE, ID_OK);
  // Each refusal is tried alone: here the address is valid and only the flag stops the post, next
  // the flag is clear and only the address is missing.
  g_bEmailPosted = 1;
  SendMessageA(g_hMainWnd, WM_COMMAND, ID_EMAILDONE, ID_SUBMIT);
  g_bEmailPosted = 0;
  g_sEmail[0] = '\0';
  SendMessageA(g_hMainWnd, WM_COMMAND, ID_EMAILDONE, ID_SUBMIT);

  strcpy(g_sEmail, "kit+tree@snow.example");
  SendMessageA(g_hMainWnd, WM_COMMAND, ID_EMAILDONE, ID_SUBMIT);
  ASSERT_TRUE(WaitForPosts(1));
  const auto posts = m_Service.ListRequests();
  ASSERT_EQ(posts.size(), 1u) << "only the last one was sent";
  // The plus sign must be encoded, since a form body reads a bare '+' as a space.
  EXPECT_EQ(posts[0], "(plain) email=kit%2Btree%40snow.example&game=tinselrail");
  EXPECT_EQ(Log().find("snow.example"), std::string::npos) << "the address stays out of the log";
}

TEST_F(CEmailPostRunTest, Offer_OnlyWhenTheBuildAsks) {
  ASSERT_TRUE(StartAtTitle());
  g_bDoEmailCapture = 0;
  SendMessageA(g_hMainWnd, WM_COMMAND, ID_OPENEMAILCAPTURE, 0);
  EXPECT_EQ(CurrentId(), STATE_TITLE);
  g_bDoEmailCapture = 1;
  // Cleared first, so the 1 below shows that opening the dialog sets it.
  g_bDidEmailDlg = 0;
  SendMessageA(g_hMainWnd, WM_COMMAND, ID_OPENEMAILCAPTURE, 0);
  EXPECT_EQ(CurrentId(), STATE_EMAILCAPTURE);
  EXPECT_EQ(g_bDidEmailDlg, 1);
  CloseDialogs();
}

}  // namespace
