/*
 * Tests the number display by recording the frames it would draw instead of drawing them. A fake
 * digit set gives each frame a known width, and a display subclass answers the image set lookup
 * and turns every drawn frame into a number and a position. The tables then compare whole drawing
 * sequences, so order and spacing count as much as the choice of frames. The remaining tests cover
 * hidden displays, backgrounds, refused sets and the saved record.
 */
#include "shell/NumberDisplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/QorEngine.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"

namespace {

// One recorded draw. The equality operator lets whole vectors be compared.
struct Put {
  int nFrame, x, y;
  bool operator==(const Put& o) const { return nFrame == o.nFrame && x == o.x && y == o.y; }
};

// Lets GoogleTest print a readable list when two sequences differ; it must stand in the namespace
// of Put to be found.
std::ostream& operator<<(std::ostream& os, const Put& p) { return os << "{" << p.nFrame << " @" << p.x << "," << p.y << "}"; }

// A digit set of known widths: digits 10 px, "1" 6 px, the suffix/blank 12 px, the separator 4 px.
class CFakeDigits {
public:
  explicit CFakeDigits(bool bWithZero = true, const char* pszName = "TEST_DIGITS") : m_Set(&g_QorEngine, 0, 0) {
    m_Set.SetName(pszName);
    // Frames 0 to 9 are the digits, 10 is the suffix or blank and 11 the separator. Without the
    // zero the set starts at 1, which Create must refuse.
    for (int n = bWithZero ? 0 : 1; n <= 11; ++n) {
      // The frame's id equals its place in the set, so a recorded number can be read as the digit
      // itself.
      CImageFrame* pFrame = new CImageFrame(&g_QorEngine, (DWORD)n, 0);
      pFrame->m_nWidth = n == 1 ? 6 : (n == 10 ? 12 : (n == 11 ? 4 : 10));
      pFrame->m_nHeight = 16;
      m_Set.PutFrame(pFrame, n);
    }
  }
  CImageSet m_Set;
};

// Records every frame put, by its number in the set.
class CRecordingDisplay : public CNumberDisplay {
public:
  explicit CRecordingDisplay(CImageSet* pSet) : m_pSet(pSet) {}
  std::vector<Put> puts;
  CImageSet* m_pSet;

protected:
  void DrawFrameAt(CImageFrame* pFrame, int x, int y) override { puts.push_back({(int)pFrame->m_dwId, x, y}); }
  // Knows one set by its exact name. Any other name, or a display made without a set, gives null,
  // which is how the tests produce a missing set.
  CImageSet* FindImageSet(const char* pszName) const override {
    return m_pSet != nullptr && pszName != nullptr && strcmp(pszName, m_pSet->GetName()) == 0 ? m_pSet : nullptr;
  }
};

TEST(CNumberDisplayTest, Draw_LayoutOfDigitsSeparatorsAndSuffix) {
  CFakeDigits digits;
  struct Case {
    const char* pszTitle;
    DWORD dwFlags;
    // Counts digits and matters here only with the fixed width flag, where 7 in a width of 4 is
    // drawn as 0007.
    int nWidth;
    int nValue;
    int x;
    // Neighbouring frames lie half the sum of their widths apart: from "1" to the separator (6 +
    // 4) / 2 = 5, from there to a 0 (4 + 10) / 2 = 7. The minus sign has no frame and so no width,
    // yet the 5 after it still moves by (0 + 10) / 2 = 5. Right alignment starts 1005 at 170,
    // which is 200 less the text width of 40 plus one digit width of 10.
    std::vector<Put> expected;
  } aCases[] = {
      {"zero draws one 0", 0, 0, 0, 100, {{0, 100, 50}}},
      {"commas, left", NUMDISP_COMMAS, 0, 1005, 100, {{1, 100, 50}, {11, 105, 50}, {0, 112, 50}, {0, 122, 50}, {5, 132, 50}}},
      {"commas, right", NUMDISP_COMMAS | NUMDISP_RIGHT, 0, 1005, 200,
       {{1, 170, 50}, {11, 175, 50}, {0, 182, 50}, {0, 192, 50}, {5, 202, 50}}},
      {"commas, centred", NUMDISP_COMMAS | NUMDISP_CENTRED, 0, 1005, 300,
       {{1, 283, 50}, {11, 288, 50}, {0, 295, 50}, {0, 305, 50}, {5, 315, 50}}},
      {"fixed width 4", NUMDISP_FIXED_WIDTH, 4, 7, 100, {{0, 100, 50}, {0, 110, 50}, {0, 120, 50}, {7, 130, 50}}},
      {"suffix", NUMDISP_SUFFIX, 0, 12, 100, {{1, 100, 50}, {2, 108, 50}, {10, 119, 50}}},
      {"below 1000 no separator", NUMDISP_COMMAS, 0, 999, 100, {{9, 100, 50}, {9, 110, 50}, {9, 120, 50}}},
      {"a minus sign has no frame", 0, 0, -5, 100, {{5, 105, 50}}},
      {"hidden", NUMDISP_HIDDEN, 0, 42, 100, {}},
  };
  for (const Case& c : aCases) {
    // A new display for each case, so the recording starts empty.
    CRecordingDisplay display(&digits.m_Set);
    ASSERT_TRUE(display.Create("TEST_DIGITS", c.x, 50, c.nWidth, c.dwFlags)) << c.pszTitle;
    EXPECT_EQ(display.m_nDigitWidth, 10);
    // SetValue draws by itself; false selects the plain layout, true the padded one tested further
    // down.
    display.SetValue(c.nValue, false);
    EXPECT_EQ(display.puts, c.expected) << c.pszTitle;
    EXPECT_EQ(display.m_nValue, c.nValue) << c.pszTitle;
  }
}

// Here each frame advances by its own full width, so a 2 after a "1" at 100 lies at 106, not 108
// as in the plain layout. A blank advances by the digit width of 10, although its frame is 12
// wide. Four cells and two digits leave two blanks; centring puts one of them in front and starts
// at 100 - 4 * 10 / 2 = 80. A number with more digits than cells shows none of them rather than a
// cut value.
TEST(CNumberDisplayTest, DrawPadded_CellsAndBlanks) {
  CFakeDigits digits;
  struct Case {
    const char* pszTitle;
    DWORD dwFlags;
    int nValue;
    std::vector<Put> expected;
  } aCases[] = {
      {"too long: only blank cells", 0, 12345, {{10, 100, 9}, {10, 110, 9}, {10, 120, 9}, {10, 130, 9}}},
      {"left: digits, then blanks", 0, 12, {{1, 100, 9}, {2, 106, 9}, {10, 116, 9}, {10, 126, 9}}},
      {"right: blanks, then digits", NUMDISP_RIGHT, 12, {{10, 100, 9}, {10, 110, 9}, {1, 120, 9}, {2, 126, 9}}},
      {"right, fixed width: blanks as zeros", NUMDISP_RIGHT | NUMDISP_FIXED_WIDTH, 12,
       {{0, 100, 9}, {0, 110, 9}, {1, 120, 9}, {2, 126, 9}}},
      {"right, no blank cells", NUMDISP_RIGHT | NUMDISP_NO_BLANK_CELLS, 12, {{1, 120, 9}, {2, 126, 9}}},
      {"centred", NUMDISP_CENTRED, 12, {{10, 80, 9}, {1, 90, 9}, {2, 96, 9}}},
  };
  for (const Case& c : aCases) {
    CRecordingDisplay display(&digits.m_Set);
    ASSERT_TRUE(display.Create("TEST_DIGITS", 100, 9, 4, c.dwFlags | NUMDISP_CELLS)) << c.pszTitle;
    display.SetValue(c.nValue, true);
    EXPECT_EQ(display.puts, c.expected) << c.pszTitle;
  }
}

TEST(CNumberDisplayTest, HiddenKeepsValueBackgroundFirstAndSpacingCounts) {
  CFakeDigits digits;
  CRecordingDisplay display(&digits.m_Set);
  ASSERT_TRUE(display.Create("TEST_DIGITS", 100, 50, 0, NUMDISP_HIDDEN));
  display.SetValue(23, false);
  EXPECT_TRUE(display.puts.empty());
  EXPECT_EQ(display.m_nValue, 23);
  // Clearing the flag draws nothing by itself; the Draw below shows the 23 that was stored while
  // hidden.
  display.m_dwFlags &= ~NUMDISP_HIDDEN;
  EXPECT_FALSE(display.SetBackground(0, 0, "NO_SUCH_SET", 1));
  EXPECT_FALSE(display.SetBackground(0, 0, "TEST_DIGITS", 40)) << "a frame the set lacks";
  ASSERT_TRUE(display.SetBackground(90, 40, "TEST_DIGITS", 10));
  display.m_nSpacing = 2;
  ASSERT_TRUE(display.Draw());
  // The background comes first so that the digits lie on top of it. The spacing of 2 is added to
  // the usual step: 100 + 10 + 2 = 112.
  EXPECT_EQ(display.puts, std::vector<Put>({{10, 90, 40}, {2, 100, 50}, {3, 112, 50}}));
  EXPECT_EQ(display.GetCharWidth('x'), 2) << "another character counts the spacing only";
  // The spacing is added to each character, the last one included: 6 + 2, 4 + 2, 10 + 2 and, for
  // the suffix S, 12 + 2.
  EXPECT_EQ(display.GetTextWidth("1,0S"), 8 + 6 + 12 + 14);
}

TEST(CNumberDisplayTest, Create_RefusesSetsWithoutDigitZero) {
  CFakeDigits noZero(false, "NO_ZERO");
  CRecordingDisplay display(&noZero.m_Set);
  EXPECT_FALSE(display.Create("NO_ZERO", 0, 0, 0, 0)) << "the set starts at 1";
  EXPECT_FALSE(display.Create("MISSING", 0, 0, 0, 0));
  // A failed Create leaves the display without a set, and Draw has to cope with that.
  EXPECT_FALSE(display.Draw()) << "no image set: nothing drawn";
  CImageSet empty(&g_QorEngine, 0, 0);
  empty.SetName("EMPTY");
  CRecordingDisplay none(&empty);
  EXPECT_FALSE(none.Create("EMPTY", 0, 0, 0, 0));
}

TEST(CNumberDisplayTest, SaveLoad_RecordOf43WordsAndAMissingSet) {
  CFakeDigits digits;
  CRecordingDisplay display(&digits.m_Set);
  ASSERT_TRUE(display.Create("TEST_DIGITS", 640, 33, 6, NUMDISP_COMMAS | NUMDISP_RIGHT));
  display.SetValue(123456, false);
  display.m_nSpacing = -1;
  display.m_nBackgroundX = 600;
  display.m_nBackgroundY = 20;
  BYTE ab[NUMDISP_SAVE_SIZE + 8];
  // The filler makes both faults visible: a field that Save skips keeps 0xEE, and a write past the
  // end changes the guard bytes.
  memset(ab, 0xEE, sizeof(ab));
  ASSERT_EQ(display.Save(ab), ab + NUMDISP_SAVE_SIZE);
  // Reads a little-endian word byte by byte. The top byte is widened to DWORD first so that
  // shifting it by 24 does not run into the sign of an int; the spacing of -1 needs this.
  auto word = [&](int i) { return (int)(ab[4 * i] | ab[4 * i + 1] << 8 | ab[4 * i + 2] << 16 | (DWORD)ab[4 * i + 3] << 24); };
  EXPECT_EQ(word(0), (int)(NUMDISP_COMMAS | NUMDISP_RIGHT));
  EXPECT_EQ(word(1), 123456);
  EXPECT_EQ(word(2), 10);
  EXPECT_EQ(word(3), 640);
  EXPECT_EQ(word(4), 33);
  EXPECT_EQ(word(5), 6);
  EXPECT_EQ(word(6), -1);
  EXPECT_EQ(word(7), 600);
  EXPECT_EQ(word(8), 20);
  EXPECT_EQ(word(9), 11);
  EXPECT_EQ(word(10), 10);
  // Eleven words take 44 bytes. The name field follows with 128 bytes, which makes 172 bytes, or
  // 43 words.
  EXPECT_STREQ((const char*)ab + 44, "TEST_DIGITS");
  EXPECT_EQ(ab[44 + 127], 0) << "the name field is zero-filled";
  EXPECT_EQ(ab[NUMDISP_SAVE_SIZE], 0xEE) << "nothing written past the record";

  // Without a running engine the set is not looked up: the display loads without it.
  CRecordingDisplay back(&digits.m_Set);
  const BYTE* pEnd = ab + NUMDISP_SAVE_SIZE;  // the record, without the guard byte behind it
  ASSERT_EQ(back.Load(ab, pEnd), pEnd);
  EXPECT_EQ(back.m_nValue, 123456);
  EXPECT_EQ(back.m_nSpacing, -1);
  EXPECT_EQ(back.m_pImageSet, nullptr);
  EXPECT_FALSE(back.Draw());
  EXPECT_TRUE(back.puts.empty());

  EXPECT_EQ(back.Load(ab, pEnd - 1), nullptr) << "cut short";
  const BYTE* pStart = ab;
  std::vector<BYTE> wide(pStart, pEnd), unnamed(pStart, pEnd);
  // Bytes 20 and 21 are the low half of word 5, so the width of 6 becomes 65535.
  wide[20] = 0xFF;
  wide[21] = 0xFF;  // a damaged width
  // Fills the whole name field and leaves no terminating NUL in it.
  std::memset(unnamed.data() + 44, 'A', NUMDISP_NAME_FIELD);
  // Differs from the 123456 in the records, so a Load that stores the value before it refuses
  // would show.
  back.m_nValue = 7;
  for (const std::vector<BYTE>* pBad : {&wide, &unnamed}) {
    EXPECT_EQ(back.Load(pBad->data(), pBad->data() + pBad->size()), nullptr);
    EXPECT_EQ(back.m_nValue, 7) << "a refused record changes nothing";
  }
  EXPECT_EQ(display.Save(nullptr), nullptr);
  EXPECT_EQ(back.Load(nullptr, pEnd), nullptr);
}

}  // namespace
