/*
 * Tests the e-mail address check against a table, then runs the capture dialog itself over the
 * title screen. Characters and keys go straight to the dialog's handlers, its field is read back
 * through GetText, and the cursor blinks when g_dwGameTime is moved on before Update. The fixture
 * sets the stored address aside before a test and puts it back afterwards, so what a test submits
 * does not outlast it.
 */
#include "scores/EmailCaptureState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../shell/ScreenRunFixture.h"
#include "shell/CommandIds.h"
#include "shell/GameUtil.h"
#include "shell/Settings.h"

namespace {

TEST(EmailAddressTest, ValidationTable) {
  struct {
    const char* pszText;
    bool bValid;
  } const cases[] = {
      {"a@b.c", false},      {"ab@c.d", true},       {"a b@c.de", false}, {"a,b@c.de", false},
      {"abcdef.gh", false},  {"abc@defgh", false},   {"", false},         {"kit@snow.example", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidEmailAddress(c.pszText), c.bValid) << c.pszText;
}

class CEmailRunTest : public CScreenRunTest {
protected:
  void SetUp() override {
    CScreenRunTest::SetUp();
    strcpy(m_szEmail, g_sEmail);
    g_sEmail[0] = '\0';
  }
  void TearDown() override {
    strcpy(g_sEmail, m_szEmail);
    CScreenRunTest::TearDown();
  }
  CEmailCaptureState* Open() {
    // Commands left over from earlier steps are taken out here, so a later TakeCommands sees only
    // those of the dialog.
    TakeCommands();
    if (!OpenEmailCaptureDialog(true)) return nullptr;
    return dynamic_cast<CEmailCaptureState*>(g_StateMgr.m_pCurrent);
  }
  static std::string Text(CEmailCaptureState* p) {
    char sz[EMAIL_FIELD_SIZE];
    p->GetText(sz);
    return sz;
  }
  static void Type(CEmailCaptureState* p, const std::string& s) {
    // The cast keeps bytes above 127 positive: 0xE9 arrives as 233, not as a sign-extended huge
    // value.
    for (char ch : s) p->OnChar((unsigned char)ch, 0);
  }
  char m_szEmail[SETTINGS_EMAIL_SIZE] = "";
};

TEST_F(CEmailRunTest, Field_CharsBackspaceAndLimit_CursorBlinks) {
  ASSERT_TRUE(StartAtTitle());
  CEmailCaptureState* p = Open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_nPanelFrame, EMAIL_PANEL_FRAME);
  EXPECT_EQ(p->m_Buttons.GetCount(), 2) << "Submit and No thanks";
  EXPECT_STREQ(p->m_szField, "_");
  p->OnChar(VK_BACK, 0);
  EXPECT_STREQ(p->m_szField, "_") << "Backspace on the cursor alone";
  // The middle four are 127, 1, 233 and 13, so only a, b and c get through.
  Type(p, "ab\x7f\x01\xe9\rc");
  EXPECT_STREQ(p->m_szField, "abc_") << "only 32..126 are typed";
  p->OnChar(VK_BACK, 0);
  EXPECT_EQ(Text(p), "ab");
  // The field already holds "ab", so 76 of the 100 characters fit.
  Type(p, std::string(100, 'x'));
  EXPECT_EQ(Text(p).size(), 78u) << "79 with the cursor";
  EXPECT_EQ(strlen(p->m_szField), 79u);

  g_dwGameTime += EMAIL_CURSOR_MS;
  p->Update();
  EXPECT_FALSE(p->m_bCursorShown);
  EXPECT_EQ(strlen(p->m_szField), 78u);
  Type(p, "y");
  EXPECT_EQ(Text(p).size(), 78u) << "the hidden cursor still keeps its place";
  g_dwGameTime += EMAIL_CURSOR_MS;
  p->Update();
  EXPECT_TRUE(p->m_bCursorShown);
  EXPECT_EQ(strlen(p->m_szField), 79u);
}

TEST_F(CEmailRunTest, Commands_KeysSubmitAndNoThanks) {
  ASSERT_TRUE(StartAtTitle());
  strcpy(g_sEmail, "old@snow.example");
  CEmailCaptureState* p = Open();
  ASSERT_NE(p, nullptr);
  // Keys only post commands and leave the dialog open; 'A' posts none, hence two.
  p->OnKeyDown(VK_RETURN, 0);
  p->OnKeyDown(VK_ESCAPE, 0);
  p->OnKeyDown('A', 0);
  auto commands = TakeCommands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].first, ID_SUBMIT);
  EXPECT_EQ(commands[1].first, ID_NOTHANKS);

  // An empty or invalid field is emptied again and the dialog stays.
  for (const char* pszBad : {"", "a@b.c", "no at.sign"}) {
    // Each round relies on the one before having emptied the field, otherwise the texts would run
    // together.
    Type(p, pszBad);
    ASSERT_TRUE(p->OnCommand(0, ID_SUBMIT, 0));
    EXPECT_EQ(CurrentId(), STATE_EMAILCAPTURE) << pszBad;
    EXPECT_EQ(Text(p), "") << pszBad;
  }
  EXPECT_STREQ(g_sEmail, "old@snow.example");

  ASSERT_TRUE(p->OnCommand(0, ID_NOTHANKS, 0));
  EXPECT_EQ(CurrentId(), STATE_TITLE);
  // The parameter of ID_EMAILDONE tells which button closed the dialog.
  LPARAM l = 0;
  ASSERT_TRUE(Posted(TakeCommands(), ID_EMAILDONE, &l));
  EXPECT_EQ(l, (LPARAM)ID_NOTHANKS);
  EXPECT_STREQ(g_sEmail, "old@snow.example") << "No thanks keeps the address";

  p = Open();
  ASSERT_NE(p, nullptr);
  Type(p, "kit@snow.example");
  ASSERT_TRUE(p->OnCommand(0, ID_SUBMIT, 0));
  EXPECT_EQ(CurrentId(), STATE_TITLE);
  EXPECT_STREQ(g_sEmail, "kit@snow.example");
  ASSERT_TRUE(Posted(TakeCommands(), ID_EMAILDONE, &l));
  EXPECT_EQ(l, (LPARAM)ID_SUBMIT);
  EXPECT_EQ(Log().find("kit@snow"), std::string::npos) << "the address stays out of the log";

  // Not over another dialog.
  ASSERT_TRUE(OpenEmailCaptureDialog(true));
  EXPECT_FALSE(OpenEmailCaptureDialog(true));
}

}  // namespace
