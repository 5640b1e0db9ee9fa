/*
 * Sends mouse events to a control container and checks which control receives them, who holds the
 * focus and which commands are posted. A press gives the hit control the focus, a release over the
 * same control completes the click, and Update drops the focus some calls later. Commands arrive
 * as WM_COMMAND messages in the window's queue, which TakeCommands reads and empties. Added
 * controls are either owned by the container, which deletes them, or left to the caller, so the
 * tests use heap objects for the first kind and locals for the second.
 */
#include "gui/KesGuiContainer.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/KesGuiControl.h"
#include "qor32/image/ImageTestSupport.h"
#include "win32/win32_ext.h"

namespace {

using namespace imagetest;

// Records the calls the container makes.
class CProbeControl : public CKesGuiControl {
public:
  // Only releases are counted, so m_nUps stays 0 when a click is abandoned.
  bool OnLButtonUp(UINT, int x, int y) override {
    ++m_nUps;
    m_nLastX = x;
    m_nLastY = y;
    return true;
  }
  bool OnLButtonDown(UINT, int x, int y) override {
    m_nLastX = x;
    m_nLastY = y;
    return true;
  }
  // Records the change, then lets the base class keep its own focus state up to date.
  void SetFocus(bool bFocused) override {
    m_Focus.push_back(bFocused);
    CKesGuiControl::SetFocus(bFocused);
  }
  int m_nUps = 0;
  // -1 cannot be mistaken for a position inside the control, where coordinates start at 0.
  int m_nLastX = -1;
  int m_nLastY = -1;
  std::vector<bool> m_Focus;
};

class KesGuiContainerTest : public EngineTest {
protected:
  void SetUp() override {
    StartEngine(32);
    ASSERT_TRUE(m_Gui.Init(m_hWnd, nullptr));
    g_nKesGuiButtonUpCount = 0;
  }
  void TearDown() override {
    // Owned controls are deleted while the engine and its window still exist.
    m_Gui.RemoveAll();
    EngineTest::TearDown();
  }
  // The container owns the new button, so the returned pointer is good only until RemoveAll. The
  // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
  CKesGuiPushButton* AddButton(int nId, int l, int t, int r, int b, DWORD dwCommand, DWORD dwFlags = 0) {
    auto* pButton = new CKesGuiPushButton;
    EXPECT_TRUE(pButton->Init(nId, l, t, r, b, dwCommand, 0, dwFlags));
    EXPECT_TRUE(m_Gui.Add(pButton, true));
    return pButton;
  }
  // Commands posted to the window, in order; the queue is emptied.
  std::vector<WPARAM> TakeCommands() {
    std::vector<WPARAM> commands;
    MSG msg;
    while (PeekMessageA(&msg, m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) commands.push_back(msg.wParam);
    // In queue order, so a test can check the sequence as well as the number of posts.
    return commands;
  }
  void Click(int x, int y) {
    m_Gui.OnLButtonDown(MK_LBUTTON, x, y);
    m_Gui.OnLButtonUp(0, x, y);
  }

  CKesGuiContainer m_Gui;
};

TEST_F(KesGuiContainerTest, HitTest_EdgesInclusiveAndFirstAddedWins) {
  CKesGuiPushButton* pFirst = AddButton(1, 10, 10, 20, 20, 100);
  CKesGuiPushButton* pSecond = AddButton(2, 15, 15, 30, 30, 200);
  struct {
    int x, y;
    CKesGuiControl* pExpected;
  } const cases[] = {
      {10, 10, pFirst}, {20, 20, pFirst}, {17, 17, pFirst}, {21, 21, pSecond},
      {30, 30, pSecond}, {31, 30, nullptr}, {9, 10, nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(m_Gui.HitTest(c.x, c.y), c.pExpected) << c.x << "," << c.y;
}

TEST_F(KesGuiContainerTest, Add_The65thFailsAndIsNotTakenOver) {
  for (int i = 0; i < KESGUI_MAX_CONTROLS; ++i) AddButton(i, i, 0, i, 0, 1);
  // A local object: had the refused Add marked it as owned, RemoveAll could try to delete it.
  CKesGuiPushButton extra;
  extra.Init(99, 0, 0, 1, 1, 1, 0, 0);
  EXPECT_FALSE(m_Gui.Add(&extra, true));
  EXPECT_FALSE(extra.m_dwFlags & KESGUI_OWNED) << "a refused control must stay the caller's";
  EXPECT_EQ(extra.m_hOwner, nullptr);
  EXPECT_EQ(m_Gui.GetCount(), KESGUI_MAX_CONTROLS);
  EXPECT_FALSE(m_Gui.Add(nullptr, false));
}

TEST_F(KesGuiContainerTest, PressAndReleaseInside_PostsOnceAndFocusGoesOnFourthUpdate) {
  CKesGuiPushButton* pButton = AddButton(1, 100, 100, 150, 120, 4242);
  m_Gui.OnLButtonDown(MK_LBUTTON, 110, 110);
  EXPECT_EQ(pButton->m_dwPressed, 1u);
  EXPECT_TRUE(TakeCommands().empty()) << "nothing is posted on the press";
  EXPECT_TRUE(m_Gui.OnLButtonUp(0, 110, 110));
  EXPECT_EQ(TakeCommands(), std::vector<WPARAM>{4242});
  EXPECT_EQ(pButton->m_dwPressed, 0u);
  // The focus outlives the click by three updates and is dropped on the fourth.
  for (int i = 0; i < 3; ++i) {
    m_Gui.Update();
    EXPECT_EQ(m_Gui.GetFocus(), pButton) << "update " << i + 1;
  }
  m_Gui.Update();
  EXPECT_EQ(m_Gui.GetFocus(), nullptr);
  EXPECT_FALSE(pButton->m_dwFlags & KESGUI_FOCUSED);
}

TEST_F(KesGuiContainerTest, ReleaseElsewhere_PostsNothingAndUndoesThePress) {
  auto* pProbe = new CProbeControl;
  pProbe->Create(1, 0, 0, 50, 50, 0, 0);
  ASSERT_TRUE(m_Gui.Add(pProbe, true));
  CKesGuiPushButton* pButton = AddButton(2, 100, 100, 150, 150, 77);

  m_Gui.OnLButtonDown(MK_LBUTTON, 10, 10);
  m_Gui.OnMouseMove(MK_LBUTTON, 300, 300);
  EXPECT_FALSE(m_Gui.OnLButtonUp(0, 300, 300));
  EXPECT_EQ(pProbe->m_nUps, 0);
  // The press gave the focus and the release outside took it back, without the control being told
  // of a release.
  EXPECT_EQ(pProbe->m_Focus, (std::vector<bool>{true, false}));
  EXPECT_EQ(m_Gui.GetFocus(), nullptr);

  m_Gui.OnLButtonDown(MK_LBUTTON, 120, 120);
  // The probe lies under (10, 10) but was not the one pressed, so it does not get the release, and
  // the button returns to unpressed without posting.
  EXPECT_FALSE(m_Gui.OnLButtonUp(0, 10, 10)) << "released over another control";
  EXPECT_EQ(pButton->m_dwPressed, 0u);
  EXPECT_TRUE(TakeCommands().empty());
}

TEST_F(KesGuiContainerTest, Origin_PositionsReachControlsRelativeToTheirCorner) {
  auto* pProbe = new CProbeControl;
  pProbe->Create(1, 20, 30, 60, 70, 0, 0);
  ASSERT_TRUE(m_Gui.Add(pProbe, true));
  m_Gui.SetOrigin(100, 200);
  // (125, 237) minus the origin (100, 200) is (25, 37), and minus the control's corner (20, 30) it
  // is (5, 7).
  EXPECT_TRUE(m_Gui.OnLButtonDown(0, 125, 237));
  EXPECT_EQ(pProbe->m_nLastX, 5);
  EXPECT_EQ(pProbe->m_nLastY, 7);
  EXPECT_FALSE(m_Gui.OnLButtonDown(0, 25, 37)) << "the origin is subtracted first";
}

TEST_F(KesGuiContainerTest, Disabled_SwallowsPressesUntilEnabled) {
  CKesGuiPushButton* pButton = AddButton(5, 0, 0, 10, 10, 55);
  ASSERT_TRUE(m_Gui.Disable(5));
  // A disabled control still covers its area: the press counts as handled, so it goes no further,
  // but gives no focus. With nothing pressed, the release then returns false.
  EXPECT_TRUE(m_Gui.OnLButtonDown(0, 5, 5));
  EXPECT_EQ(m_Gui.GetFocus(), nullptr);
  EXPECT_FALSE(m_Gui.OnLButtonUp(0, 5, 5));
  EXPECT_EQ(pButton->m_dwPressed, 0u);
  EXPECT_TRUE(TakeCommands().empty());
  EXPECT_TRUE(m_Gui.OnMouseMove(0, 5, 5));

  ASSERT_TRUE(m_Gui.Enable(5));
  EXPECT_FALSE(pButton->IsDisabled());
  Click(5, 5);
  EXPECT_EQ(TakeCommands(), std::vector<WPARAM>{55});
  // No control has id 6, so both calls report failure.
  EXPECT_FALSE(m_Gui.Enable(6));
  EXPECT_FALSE(m_Gui.Disable(6));
}

TEST_F(KesGuiContainerTest, MouseMove_HoverSetAndClearedWhenLeaving) {
  CKesGuiPushButton* pButton = AddButton(1, 0, 0, 10, 10, 1, KESGUI_HOVERABLE);
  EXPECT_TRUE(m_Gui.OnMouseMove(0, 5, 5));
  EXPECT_EQ(m_Gui.GetHover(), pButton);
  EXPECT_TRUE(pButton->m_dwFlags & KESGUI_HOVERED);
  // Cleared by hand, so that finding the flag set again proves leaving the control asked for a
  // redraw.
  pButton->m_dwFlags &= ~KESGUI_DIRTY;
  EXPECT_FALSE(m_Gui.OnMouseMove(0, 50, 50));
  EXPECT_EQ(m_Gui.GetHover(), nullptr);
  EXPECT_EQ(pButton->m_dwFlags & (KESGUI_HOVERED | KESGUI_DIRTY), KESGUI_DIRTY);
}

TEST_F(KesGuiContainerTest, Draw_OnlyDirtyControlsUnlessForced) {
  AddButton(1, 0, 0, 1, 1, 1);
  AddButton(2, 5, 5, 6, 6, 1);
  // Draw returns how many controls it drew and clears their dirty flags, hence 0 on the next call.
  // Disable marks its control dirty again, and a forced draw ignores the flag.
  EXPECT_EQ(m_Gui.Draw(false), 2) << "new controls are dirty";
  EXPECT_EQ(m_Gui.Draw(false), 0);
  m_Gui.Disable(2);
  EXPECT_EQ(m_Gui.Draw(false), 1);
  EXPECT_EQ(m_Gui.Draw(true), 2);
}

TEST_F(KesGuiContainerTest, Update_HeldPrimaryButtonKeepsTheFocus) {
  CKesGuiPushButton* pButton = AddButton(1, 0, 0, 10, 10, 1);
  // Update looks at the real button state, which the direct OnLButtonDown call does not change, so
  // the press is injected as well. Six updates would be more than enough to drop the focus if the
  // button were up.
  TrInjectMouse(m_hWnd, WM_LBUTTONDOWN, 5, 5);
  m_Gui.OnLButtonDown(MK_LBUTTON, 5, 5);
  for (int i = 0; i < 6; ++i) m_Gui.Update();
  EXPECT_EQ(m_Gui.GetFocus(), pButton);
  TrInjectMouse(m_hWnd, WM_LBUTTONUP, 5, 5);
  for (int i = 0; i < 4; ++i) m_Gui.Update();
  EXPECT_EQ(m_Gui.GetFocus(), nullptr);
}

TEST_F(KesGuiContainerTest, RemoveAll_DeletesOnlyOwnedControls) {
  CKesGuiPushButton loose;
  loose.Init(1, 0, 0, 1, 1, 1, 0, 0);
  ASSERT_TRUE(m_Gui.Add(&loose, false));
  AddButton(2, 0, 0, 1, 1, 1);
  m_Gui.RemoveAll();
  EXPECT_EQ(m_Gui.GetCount(), 0);
  // Reading the object after RemoveAll is valid only because it was added as not owned.
  EXPECT_EQ(loose.m_nId, 1) << "a control the container does not own stays alive";
}

}  // namespace
