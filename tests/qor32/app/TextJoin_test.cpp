#include "app/TextJoin.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Joined texts are cut to the buffer and always terminated; nothing is written past it.
TEST(JoinTextsTest, CutsToTheBufferAndTerminates) {
  struct Case { const char* pszFirst; const char* pszSecond; size_t nSize; const char* pszWant; } cases[] = {
      {"Tinselrail", "Class", 32, "TinselrailClass"}, {"Tinselrail", "Class", 12, "TinselrailC"},
      {"Tinselrail", "Class", 5, "Tins"},             {"", "Class", 32, "Class"},
      {nullptr, "Class", 32, "Class"},                {"Tinselrail", nullptr, 32, "Tinselrail"},
      {"ab", "cd", 1, ""},
  };
  for (const Case& c : cases) {
    char buffer[40];
    std::memset(buffer, '#', sizeof(buffer));
    JoinTexts(buffer, c.nSize, c.pszFirst, c.pszSecond);
    EXPECT_STREQ(buffer, c.pszWant) << c.nSize;
    EXPECT_EQ(buffer[c.nSize], '#') << "nothing past the buffer, size " << c.nSize;
  }
  JoinTexts(nullptr, 10, "a", "b");  // no buffer: nothing happens
  char one = '#';
  JoinTexts(&one, 0, "a", "b");
  EXPECT_EQ(one, '#') << "a buffer of no size is left alone";
}

}  // namespace
