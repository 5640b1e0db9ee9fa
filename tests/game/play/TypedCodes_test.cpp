// Typed codes: words typed in quick succession post their command; gaps, stray keys and the
// words that leave the game unmarked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "play/TypedCodes.h"
#include "shell/CommandIds.h"
#include "win32/win32_ext.h"

namespace {

// Each test types into a detector through OnKey and reads the answer back as WM_COMMAND messages
// on its own window. The window system and the clock are reset around every test, so no message,
// window class or time carries over.
class TypedCodesTest : public ::testing::Test {
protected:
  void SetUp() override {
    TrResetWindowSystem();
    TrSetFakeClock(TRUE, 10000, 0);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "Codes";
    ASSERT_NE(RegisterClassA(&wc), 0);
    m_hWnd = CreateWindowExA(0, "Codes", "Codes", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                             wc.hInstance, nullptr);
    ASSERT_NE(m_hWnd, nullptr);
    m_Codes.Init(m_hWnd);
  }
  void TearDown() override {
    TrSetFakeClock(FALSE, 0, 0);
    TrResetWindowSystem();
  }
  // Types the text, dwGapMs between keys.
  void Type(const std::string& sText, DWORD dwGapMs = 100) {
    // The clock moves before each key, the first one too, so dwGapMs also adds to the pause after
    // an earlier Type call.
    for (char c : sText) {
      TrAdvanceFakeClock(dwGapMs);
      m_Codes.OnKey(UINT(c));
    }
  }
  // The commands posted since the last call.
  std::vector<int> Posted() {
    std::vector<int> ids;
    MSG msg;
    while (PeekMessageA(&msg, m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) ids.push_back(int(LOWORD(msg.wParam)));
    return ids;
  }

  HWND m_hWnd = nullptr;
  CTypedCodeDetector m_Codes;
};

TEST_F(TypedCodesTest, BuiltInWords_PostTheirCommands) {
  EXPECT_EQ(m_Codes.GetEntryCount(), 9);
  struct Case {
    const char* pszWord;
    int nCommand;
    bool bMarks;
  };
  // The two ID_CODE_TOTITLE words, which leave no mark, come first, so a mark from another row
  // cannot upset them.
  const Case cases[] = {
      {"ZUNBEWA", ID_CODE_TOTITLE, false},        {"QAMVERO", ID_CODE_TOTITLE, false},
      {"TROXULMEDA", ID_CODE_DEBUGMODE, true},    {"WOKALEMBU", ID_CODE_TRAINSDEPART, true},
      {"GRESUNOTA", ID_CODE_GAMEOVER, true},      {"MEZORAK", ID_CODE_FILLCAR, true},
      {"BULVIRE", ID_CODE_FILLCAR70, true},       {"DENOKUPA", ID_CODE_SINGLES, true},
      {"SALTIRVO", ID_CODE_MOREPOWERUPS, true},
  };
  for (const Case& c : cases) {
    m_Codes.Init(m_hWnd);
    Posted();
    TrAdvanceFakeClock(2000);
    Type(c.pszWord);
    EXPECT_EQ(Posted(), std::vector<int>{c.nCommand}) << c.pszWord;
    EXPECT_EQ(m_Codes.IsCodeUsed(), c.bMarks) << c.pszWord;
    EXPECT_STREQ(m_Codes.GetTyped(), "") << c.pszWord << ": a match empties the typed text";
  }
}

TEST_F(TypedCodesTest, GapsStrayKeysAndPrefixes_KeepAWordFromMatching) {
  Type("GRESU");
  // Each letter comes 1501 ms after the one before, so GRESU is dropped and NOTA never joins it.
  Type("NOTA", 1501);
  EXPECT_TRUE(Posted().empty()) << "more than 1.5 s between two keys";
  TrAdvanceFakeClock(2000);
  Type("GRESUNO");
  Type("TA", 1500);
  EXPECT_EQ(Posted(), std::vector<int>{ID_CODE_GAMEOVER}) << "exactly 1.5 s still counts";

  TrAdvanceFakeClock(2000);
  Type("XGRESUNOTA");
  EXPECT_TRUE(Posted().empty()) << "the whole typed text is compared";
  TrAdvanceFakeClock(2000);
  Type("GRES");
  for (UINT key : {UINT(VK_SPACE), UINT(VK_LEFT), UINT(VK_ESCAPE)}) {
    m_Codes.OnKey(key);
    EXPECT_STREQ(m_Codes.GetTyped(), "") << "key " << key << " empties the typed text";
  }
  // At 100 ms a key the pause is no reason to fail: had the stray keys kept GRES, this would
  // complete GRESUNOTA.
  Type("UNOTA");
  EXPECT_TRUE(Posted().empty());
}

TEST_F(TypedCodesTest, DeveloperModeTwice_StillMarked_SaveAndLoadTheMark) {
  Type("TROXULMEDA");
  TrAdvanceFakeClock(2000);
  Type("TROXULMEDA");
  EXPECT_EQ(Posted().size(), 2u);
  EXPECT_TRUE(m_Codes.IsCodeUsed());
  // Save writes four bytes and returns the position behind them. Load needs all four before its
  // end pointer, so block + 3 is refused.
  BYTE block[8] = {};
  EXPECT_EQ(m_Codes.Save(block), block + 4);
  CTypedCodeDetector other;
  EXPECT_FALSE(other.IsCodeUsed());
  EXPECT_EQ(other.Load(block, block + 3), nullptr) << "cut short";
  EXPECT_EQ(other.Load(block, block + 4), block + 4);
  EXPECT_TRUE(other.IsCodeUsed());
  EXPECT_EQ(other.Save(nullptr), nullptr);
  EXPECT_EQ(other.Load(nullptr, block + 4), nullptr);

  // A long run of keys without a pause starts over after 200.
  m_Codes.Init(m_hWnd);
  Posted();
  // The 201st A must leave the typed text empty: one A left over would make AMEZORAK, which does
  // not match as a whole.
  Type(std::string(201, 'A'), 10);
  Type("MEZORAK", 10);
  EXPECT_EQ(Posted(), std::vector<int>{ID_CODE_FILLCAR});
}

TEST_F(TypedCodesTest, AddCode_ThirtyTwoEntriesAtMost_LongWordsMatchWhole) {
  const std::string sLong(32, 'Q');
  // Added while there is room: 9 built-in words and this one make 10, so 22 of the 40 below fit
  // before the table is full at 32.
  m_Codes.AddCode(sLong.c_str(), 4242, 0);
  for (int i = 0; i < 40; ++i) m_Codes.AddCode("ABCDE", 1, 0);
  EXPECT_EQ(m_Codes.GetEntryCount(), 32);
  Type(sLong, 10);
  EXPECT_EQ(Posted(), std::vector<int>{4242});
  m_Codes.AddCode("IGNORED", 0, 0);
  // The first detector is full by now, so the zero command is tried on one that still has free
  // entries.
  CTypedCodeDetector zero;
  zero.Init(m_hWnd);
  zero.AddCode("NOCMD", 0, 0);
  TrAdvanceFakeClock(2000);
  for (char c : std::string("NOCMD")) zero.OnKey(UINT(c));
  EXPECT_TRUE(Posted().empty()) << "an entry whose command is below 1 posts nothing";
}

}  // namespace
