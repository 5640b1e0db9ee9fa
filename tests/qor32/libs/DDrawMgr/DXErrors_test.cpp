/*
 * Checks how DirectDraw and DirectSound result codes become a name and a message, and how a
 * reported error reaches the callback in g_pfnDDErrorCallback. Record is that callback and stores
 * its arguments in g_Calls for the test to compare.
 */
#include <gtest/gtest.h>

#include <string>

#include "directx/ddraw.h"
#include "libs/DDrawMgr/DXErrors.h"

namespace {

struct Call {
  std::string path;
  int line;
  HRESULT hr;
};
std::vector<Call> g_Calls;
// Copies the path into a string, because the pointer need not outlive the call; a null path
// becomes empty.
void Record(DWORD, LPCSTR pszPath, int nLine, HRESULT hr) { g_Calls.push_back({pszPath ? pszPath : "", nLine, hr}); }

TEST(DXErrorsTest, Names_TableAndUnknown) {
  LPCSTR pszName, pszMessage;
  DDErrorText(DDERR_SURFACELOST, &pszName, &pszMessage);
  EXPECT_STREQ(pszName, "DDERR_SURFACELOST");
  EXPECT_STREQ(pszMessage, "No message");
  DDErrorText(DDERR_WASSTILLDRAWING, &pszName, &pszMessage);
  EXPECT_STREQ(pszName, "DDERR_WASTILLDRAWING");
  DDErrorText(E_FAIL, &pszName, &pszMessage);
  EXPECT_STREQ(pszMessage, "Generic failure");
  // An unlisted code still sets both pointers, so callers can print them unchecked.
  DDErrorText(HRESULT(0x88761234u), &pszName, &pszMessage);
  EXPECT_STREQ(pszName, "Unknown Error Code");
  EXPECT_STREQ(pszMessage, "Unknown Error Message");
  DSErrorText(HRESULT(0x88780096u), &pszName, &pszMessage);
  EXPECT_STREQ(pszName, "DSERR_BUFFERLOST");
  DSErrorText(S_OK, &pszName, &pszMessage);
  EXPECT_STREQ(pszMessage, "No error");
  EXPECT_EQ(int(DWORD(DDERR_SURFACELOST) & 0xFFFF), 450);
}

TEST(DXErrorsTest, SwitchesOff_NothingHappensButTheCallback) {
  ReportDDError("qor32\\libs\\DDrawMgr\\Dirsurf.cpp", 12, DDERR_SURFACELOST);
  ReportDSError(nullptr, 0, E_FAIL);
  // Only the report made while the callback is set may count.
  g_Calls.clear();
  g_pfnDDErrorCallback = Record;
  ReportDDError("x.cpp", 3, DDERR_INVALIDRECT);
  g_pfnDDErrorCallback = nullptr;
  ASSERT_EQ(g_Calls.size(), 1u);
  EXPECT_EQ(g_Calls[0].line, 3);
  EXPECT_EQ(g_Calls[0].hr, DDERR_INVALIDRECT);
}

}  // namespace
