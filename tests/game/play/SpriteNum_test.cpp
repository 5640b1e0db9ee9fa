/*
 * Checks how a number is laid out as a row of sprite children: digits, commas, suffix, padding,
 * alignment and spacing. The fixture makes image sets with known widths, Make creates a number at
 * (100, 50), and Shown turns its visible children into text that tests compare. Changing the value
 * takes two steps: SetValue, then the number's own logic, which does the layout.
 */
#include "play/SpriteNum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/play/PlayTestSupport.h"
#include "image/ImageSetMgr.h"
#include "scene/LogicMap.h"

namespace {

// Digits 10 px wide, "S" (frame 10) 8 px, "," (frame 11) 4 px.
class SpriteNumTest : public playtest::PlayEngineTest {
protected:
  void SetUp() override {
    PlayEngineTest::SetUp();
    for (int i = 0; i <= 11; ++i)
      ASSERT_NE(m_Engine.m_pImageSetMgr->AddBlankFrame(i == 10 ? 8 : i == 11 ? 4 : 10, 12, "TEST_DIGITS", i, true),
                nullptr);
    // This set has no frame 0, for the test of a font whose widths cannot be measured.
    for (int i = 1; i <= 9; ++i) m_Engine.m_pImageSetMgr->AddBlankFrame(10, 12, "TEST_NOZERO", i, true);
  }
  CSpriteNum* Make(int nValue, int nWidth, int nSpacing, DWORD dwFlags, const char* pszSet = "TEST_DIGITS") {
    return CSpriteNum::Create(&m_Engine, 2101, nValue, pszSet, 100, 50, 30, nWidth, nSpacing, dwFlags);
  }
};

// The shown characters as "frame@x" in child order.
std::string Shown(CSpriteNum* p) {
  std::string s;
  // Unused characters remain as hidden children, so they are skipped here while the child count
  // stays SPRITENUM_CHARS.
  for (POSITION pos = p->m_Children.GetHeadPosition(); pos;) {
    CAniObject* c = static_cast<CAniObject*>(p->m_Children.GetNext(pos));
    if (c->m_dwDrawFlags & QOR_DRAW_HIDDEN) continue;
    if (!s.empty()) s += ' ';
    s += std::to_string(c->m_nFrame) + "@" + std::to_string(c->m_nX);
  }
  return s;
}

}  // namespace

TEST_F(SpriteNumTest, Layout_Table) {
  // An x is a character's centre, so the step to the next is half of both widths plus the spacing.
  // After "1" at 100 a comma stands at 100 + 5 + 2 = 107. Centred "1,000" is 44 px wide and starts
  // at 100 - 22 + 5 = 83.
  struct Case {
    int nValue, nWidth, nSpacing;
    DWORD dwFlags;
    const char* pszShown;
  } cases[] = {
      {0, 0, 0, 0, "0@100"},
      {5, 2, 0, SPRITENUM_ZEROPAD | SPRITENUM_CENTRED, "0@95 5@105"},
      {1234567, 0, 0, SPRITENUM_COMMAS, "1@100 11@107 2@114 3@124 4@134 11@141 5@148 6@158 7@168"},
      {123, 0, 0, SPRITENUM_RIGHT, "1@80 2@90 3@100"},
      {12, 0, 0, SPRITENUM_SUFFIX_S, "1@100 2@110 10@119"},
      {11, 0, 2, 0, "1@100 1@112"},
      {7, 3, 0, SPRITENUM_ZEROPAD, "0@100 0@110 7@120"},
      {7, 3, 0, 0, "7@100"},  // the width pads only with the zero flag
      {42, 0, 0, SPRITENUM_HIDDEN, ""},
      {1000, 0, 0, SPRITENUM_COMMAS | SPRITENUM_CENTRED, "1@83 11@90 0@97 0@107 0@117"},
  };
  for (const Case& c : cases) {
    CSpriteNum* p = Make(c.nValue, c.nWidth, c.nSpacing, c.dwFlags);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Shown(p), c.pszShown) << "value " << c.nValue << " flags " << c.dwFlags;
    EXPECT_TRUE(p->m_dwDrawFlags & QOR_DRAW_HIDDEN) << "the parent itself is never drawn";
    EXPECT_EQ(p->m_Children.GetCount(), SPRITENUM_CHARS);
  }
}

TEST_F(SpriteNumTest, LongTextsAndMissingFrameZero) {
  CSpriteNum* p = Make(7, 20, 0, SPRITENUM_ZEROPAD);
  std::string expect;
  for (int i = 0; i < 16; ++i) {
    if (i) expect.append(1, ' ');
    expect.append("0@").append(std::to_string(100 + 10 * i));
  }
  EXPECT_EQ(Shown(p), expect) << "only the first 16 characters are shown";

  CSpriteNum* q = Make(345, 0, 3, 0, "TEST_NOZERO");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->CharWidth('3'), 0) << "without frame 0 every width is 0";
  // With zero widths the spacing of 3 is not applied either, so all three digits share x 100.
  EXPECT_EQ(Shown(q), "3@100 4@100 5@100");
}

TEST_F(SpriteNumTest, ValueTranslucencyLogicAndFailures) {
  CSpriteNum* p = Make(9, 0, 0, 0);
  // Set before the logic runs, since the layout is what hands the clip to the children.
  p->m_rcClip = RECT{0, 0, 799, 453};
  p->SetValue(10);
  p->GetLogic()->m_pfnTick(p);
  EXPECT_EQ(Shown(p), "1@100 0@110") << "the logic lays the new value out";
  EXPECT_EQ(p->GetLogic()->m_dwState, 15u);
  CAniObject* pFirst = static_cast<CAniObject*>(p->m_Children.GetHead());
  EXPECT_EQ(pFirst->m_rcClip.bottom, 453) << "children copy the parent's clip";
  EXPECT_EQ(pFirst->m_dwId, SPRITENUM_CHILD_ID);
  p->SetTranslucency(true, 120);
  EXPECT_EQ(pFirst->m_byTranslucency, 120);
  EXPECT_TRUE(pFirst->m_dwDrawFlags & QOR_DRAW_TRANSLUCENT);
  p->SetTranslucency(false, 0);
  EXPECT_FALSE(pFirst->m_dwDrawFlags & QOR_DRAW_TRANSLUCENT);
  EXPECT_NE(m_Engine.m_pLogicMap->Lookup("SpriteNumDigitLogic"), nullptr);

  const int nBefore = Scene()->GetObjectCount();
  EXPECT_EQ(Make(1, 0, 0, 0, nullptr), nullptr);
  EXPECT_EQ(Make(1, 0, 0, 0, "NO_SUCH_SET"), nullptr);
  EXPECT_EQ(Scene()->GetObjectCount(), nBefore) << "a failed number leaves nothing in the scene";

  p->Free();
  // Free empties the child list and puts the members back to their defaults, while p itself can
  // still be read.
  EXPECT_EQ(p->m_Children.GetCount(), 0);
  EXPECT_EQ(p->m_nCommaFrame, 11);
  EXPECT_EQ(p->m_nSuffixFrame, 10);
  EXPECT_EQ(p->m_dwNumFlags, 0u);
}
