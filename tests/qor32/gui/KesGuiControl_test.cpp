/*
 * Tests the single controls without a container: toggle, slider, sprite buttons and the click
 * sound player. Mouse methods are called directly with positions relative to the control's corner,
 * and m_hOwner is set by hand because commands are posted to that window. Drawing is checked
 * through the engine's timed sprite list, where a drawn control leaves a sprite with the chosen
 * frame. The sound player runs against fake DirectSound objects that count references and plays.
 */
#include "gui/KesGuiControl.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/KesGuiClickSoundPlayer.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "qor32/image/ImageTestSupport.h"
#include "scene/TimedSpriteList.h"

namespace {

using namespace imagetest;

class KesGuiControlTest : public EngineTest {
protected:
  void SetUp() override { StartEngine(32); }
  // Empties the queue as it reads, so commands from one step cannot show up in the next check.
  std::vector<WPARAM> TakeCommands() {
    std::vector<WPARAM> commands;
    MSG msg;
    while (PeekMessageA(&msg, m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) commands.push_back(msg.wParam);
    return commands;
  }
  // Frames 1..4 of 10x8, each a different size column so the drawn frame can be told apart.
  CImageSet* MakeButtonSet() {
    for (int n = 1; n <= 4; ++n) m_Engine.m_pImageSetMgr->AddBlankFrame(10, 8, "TEST_BUTTON", n, false);
    return m_Engine.m_pImageSetMgr->FindSet("TEST_BUTTON");
  }
  // The frame of the newest timed sprite.
  CImageFrame* LastSpriteFrame() {
    // New sprites are added at the tail. The cast relies on the last one being a CFrameSprite,
    // which holds when a sprite control has just been drawn.
    CObList& list = m_Engine.m_pTimedSpriteList->m_List;
    if (list.IsEmpty()) return nullptr;
    return static_cast<CFrameSprite*>(list.GetTail())->m_pFrame;
  }
};

TEST_F(KesGuiControlTest, Toggle_ClickSwitchesAndPostsUnlessItStaysOn) {
  struct {
    DWORD dwFlags;
    DWORD dwStartState;
    DWORD dwEndState;
    // Init gets 20 as the command for switching off and 21 for switching on. From state 1 without
    // flags the release ends at 0 and posts 20. With KESGUI_STAYS_ON the same click ends at 1, and
    // as nothing changed, nothing is posted.
    std::vector<WPARAM> commands;
  } const cases[] = {
      {0, 0, 1, {21}},
      {0, 1, 0, {20}},
      {KESGUI_STAYS_ON, 1, 1, {}},
      {KESGUI_STAYS_ON, 0, 1, {21}},
  };
  for (const auto& c : cases) {
    CKesGuiToggleButton toggle;
    ASSERT_TRUE(toggle.Init(1, 0, 0, 10, 10, 20, 21, 0, c.dwFlags));
    toggle.m_hOwner = m_hWnd;
    ASSERT_TRUE(toggle.SetState(c.dwStartState));
    toggle.OnLButtonDown(0, 1, 1);
    // The press shows the on state whatever the start state was; the release decides the final
    // one.
    EXPECT_EQ(toggle.GetState(), 1u) << "shown on while held";
    toggle.OnLButtonUp(0, 1, 1);
    EXPECT_EQ(toggle.GetState(), c.dwEndState) << "flags " << c.dwFlags << " from " << c.dwStartState;
    EXPECT_EQ(TakeCommands(), c.commands);
  }
}

TEST_F(KesGuiControlTest, Toggle_CancelledPressRestoresStateAndBadStatesAreRefused) {
  CKesGuiToggleButton toggle;
  ASSERT_TRUE(toggle.Init(1, 0, 0, 10, 10, 20, 21, 0, 0));
  toggle.m_hOwner = m_hWnd;
  toggle.OnLButtonDown(0, 1, 1);
  // Losing the focus before the release cancels the press: the earlier state returns and no
  // command is posted.
  toggle.SetFocus(false);
  EXPECT_EQ(toggle.GetState(), 0u);
  EXPECT_TRUE(TakeCommands().empty());
  // Only 0 and 1 are states; a refused value leaves the current one alone.
  EXPECT_FALSE(toggle.SetState(2));
  EXPECT_EQ(toggle.GetState(), 0u);
}

TEST_F(KesGuiControlTest, Slider_JumpDragClampAndChangeCommands) {
  CKesGuiSlider slider;
  // The control's corner is (90, 290), and the track runs from x = 100 to 300 at y = 300 for
  // values 0 to 100. Commands 7, 8 and 9 are posted on press, change and release.
  ASSERT_TRUE(slider.Init(1, 90, 290, 310, 310, 7, 8, 9, 100, 300, 300, 300, 0, 100, 0, 20, 20, nullptr, 0, 0));
  slider.m_hOwner = m_hWnd;
  EXPECT_EQ(slider.m_nThumbX, 100);
  // Press at x = 200, off the thumb: it jumps there without a change command.
  slider.OnLButtonDown(0, 200 - 90, 300 - 290);
  EXPECT_EQ(slider.m_nThumbX, 200);
  // x = 200 lies halfway along the track, so the value is 50.
  EXPECT_EQ(slider.GetValue(), 50);
  EXPECT_EQ(TakeCommands(), std::vector<WPARAM>{7});
  slider.OnMouseOver(0, 250 - 90, 10);
  slider.OnMouseOver(0, 400 - 90, 10);
  // The move to 400 was already held at the track's end, 300. This one ends there too, so the
  // thumb does not move and no third command is posted.
  slider.OnMouseOver(0, 450 - 90, 10);
  EXPECT_EQ(slider.m_nThumbX, 300);
  EXPECT_EQ(slider.GetValue(), 100);
  EXPECT_EQ(TakeCommands(), (std::vector<WPARAM>{8, 8})) << "one change per move that moved the thumb";
  EXPECT_TRUE(slider.OnLButtonUp(0, 0, 0));
  EXPECT_EQ(TakeCommands(), std::vector<WPARAM>{9});
  EXPECT_FALSE(slider.OnMouseOver(0, 0, 10)) << "no drag after the release";
  // The first release ended the drag, so a second one has nothing to finish.
  EXPECT_FALSE(slider.OnLButtonUp(0, 0, 0));
}

TEST_F(KesGuiControlTest, Slider_SetValueOnTracksRunningEitherWay) {
  struct {
    int sx, ex, nValue, nThumb;
  } const cases[] = {
      {300, 100, 0, 300}, {300, 100, 100, 101}, {100, 300, 100, 299}, {100, 300, -5, 100}, {100, 300, 50, 199},
  };
  for (const auto& c : cases) {
    CKesGuiSlider slider;
    ASSERT_TRUE(slider.Init(1, 0, 0, 400, 400, 0, 0, 0, c.sx, 50, c.ex, 50, 0, 100, 0, 4, 4, nullptr, 0, 0));
    slider.SetValue(c.nValue);
    EXPECT_EQ(slider.m_nThumbX, c.nThumb) << c.sx << "->" << c.ex << " value " << c.nValue;
    EXPECT_EQ(slider.m_nThumbY, 50);
  }
}

TEST_F(KesGuiControlTest, Slider_InitRefusesBadTracksRangesAndThumbs) {
  CKesGuiSlider slider;
  // The track starts and ends at the same point, which leaves no length to divide by.
  EXPECT_FALSE(slider.Init(1, 0, 0, 9, 9, 0, 0, 0, 5, 5, 5, 5, 0, 10, 0, 4, 4, nullptr, 0, 0));
  // Minimum and maximum are both 10, an empty range.
  EXPECT_FALSE(slider.Init(1, 0, 0, 9, 9, 0, 0, 0, 0, 5, 9, 5, 10, 10, 0, 4, 4, nullptr, 0, 0));
  // A thumb of width 0.
  EXPECT_FALSE(slider.Init(1, 0, 0, 9, 9, 0, 0, 0, 0, 5, 9, 5, 0, 10, 0, 0, 4, nullptr, 0, 0));
}

TEST_F(KesGuiControlTest, Slider_ConfineBandIsThreePixelsThroughTheThumb) {
  CKesGuiSlider slider;
  ASSERT_TRUE(slider.Init(1, 90, 290, 310, 310, 0, 0, 0, 100, 300, 300, 300, 0, 100, 0, 20, 20, m_hWnd, 0, 0));
  // The corner (90, 290) plus (110, 12) gives that point.
  slider.OnLButtonDown(0, 110, 12);  // on the track at (200, 302)
  RECT rc;
  slider.GetConfineRect(&rc);
  EXPECT_EQ(rc.left, 90);
  EXPECT_EQ(rc.right, 310);
  // One row above and one below the pressed row 302, while left and right are the control's own
  // edges.
  EXPECT_EQ(rc.top, 301);
  EXPECT_EQ(rc.bottom, 303);
  slider.OnLButtonUp(0, 0, 0);
}

TEST_F(KesGuiControlTest, SpritePushButton_FramesFollowTheLook) {
  CImageSet* pSet = MakeButtonSet();
  ASSERT_NE(pSet, nullptr);
  CKesGuiSpritePushButton button;
  ASSERT_TRUE(button.InitWithSetName(1, 100, 50, 5, &m_Engine, "TEST_BUTTON", 0, 0));
  // The 10x8 frame is centred on (100, 50): left is 100 - 5 = 95 and top is 50 - 4 = 46. Right and
  // bottom are the last pixels inside, 95 + 9 = 104 and 46 + 7 = 53.
  EXPECT_EQ(button.m_nLeft, 95);
  EXPECT_EQ(button.m_nRight, 104);
  EXPECT_EQ(button.m_nTop, 46);
  EXPECT_EQ(button.m_nBottom, 53);
  struct {
    DWORD dwFlags;
    DWORD dwPressed;
    // Frame 1 is the normal look, 2 pressed, 3 disabled and 4 hovered. Disabled wins over both
    // hovered and pressed.
    int nFrame;
  } const cases[] = {
      {0, 0, 1}, {0, 1, 2}, {KESGUI_HOVERED, 0, 4}, {KESGUI_DISABLED | KESGUI_HOVERED, 0, 3}, {KESGUI_DISABLED, 1, 3},
  };
  for (const auto& c : cases) {
    // The fields are set directly, so each look is checked without the mouse events that lead to
    // it.
    button.m_dwFlags = c.dwFlags;
    button.m_dwPressed = c.dwPressed;
    EXPECT_TRUE(button.Draw());
    EXPECT_EQ(LastSpriteFrame(), pSet->GetFrame(c.nFrame)) << "flags " << c.dwFlags << " pressed " << c.dwPressed;
  }
  EXPECT_FALSE(button.InitWithSetName(1, 0, 0, 5, &m_Engine, "NO_SUCH_SET", 0, 0));
}

TEST_F(KesGuiControlTest, SpriteControls_ClickSoundNeedsAnEngine) {
  CImageSet* pSet = MakeButtonSet();
  CKesGuiSpriteToggle toggle;
  ASSERT_TRUE(toggle.InitWithSet(1, 20, 20, 0, 0, &m_Engine, pSet, 0, 0));
  EXPECT_TRUE(toggle.PlayClickSound()) << "a missing sound entry is silent, not a failure";
  CKesGuiSpriteToggle loose;
  // Init accepts a null engine because the image set is passed in directly; sound and drawing are
  // what need the engine.
  ASSERT_TRUE(loose.InitWithSet(1, 20, 20, 0, 0, nullptr, pSet, 0, 0));
  EXPECT_FALSE(loose.PlayClickSound());
  EXPECT_TRUE(loose.Draw()) << "without an engine nothing is drawn";
}

// A buffer that reports playing after its first Play.
struct FakeBuffer final : IDirectSoundBuffer {
  ULONG AddRef() override { return ++nRefs; }
  // Counts down without deleting at zero, so a test can still read nRefs after the last release.
  ULONG Release() override { return --nRefs; }
  HRESULT GetCaps(LPDSBCAPS) override { return DS_OK; }
  HRESULT GetCurrentPosition(LPDWORD, LPDWORD) override { return DS_OK; }
  HRESULT GetFormat(LPWAVEFORMATEX, DWORD, LPDWORD) override { return DS_OK; }
  HRESULT GetVolume(LPLONG) override { return DS_OK; }
  HRESULT GetPan(LPLONG) override { return DS_OK; }
  HRESULT GetFrequency(LPDWORD) override { return DS_OK; }
  HRESULT GetStatus(LPDWORD p) override {
    *p = bPlaying ? DSBSTATUS_PLAYING : 0;
    return DS_OK;
  }
  HRESULT Lock(DWORD, DWORD, LPVOID*, LPDWORD, LPVOID*, LPDWORD, DWORD) override { return DS_OK; }
  HRESULT Play(DWORD, DWORD, DWORD) override {
    // Nothing clears this flag, not even Stop, so a voice once started stays busy and the player
    // has to find another.
    bPlaying = true;
    ++nPlays;
    return DS_OK;
  }
  HRESULT SetCurrentPosition(DWORD) override { return DS_OK; }
  HRESULT SetFormat(LPCWAVEFORMATEX) override { return DS_OK; }
  HRESULT SetVolume(LONG) override { return DS_OK; }
  HRESULT SetPan(LONG) override { return DS_OK; }
  HRESULT SetFrequency(DWORD) override { return DS_OK; }
  HRESULT Stop() override { return DS_OK; }
  HRESULT Unlock(LPVOID, DWORD, LPVOID, DWORD) override { return DS_OK; }
  HRESULT Restore() override { return DS_OK; }
  int nRefs = 1;
  int nPlays = 0;
  bool bPlaying = false;
};

struct FakeSound : IDirectSound {
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // Creating buffers fails, so further voices can come only from duplicating an existing one.
  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC, LPDIRECTSOUNDBUFFER*, void*) override { return DSERR_GENERIC; }
  HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER, LPDIRECTSOUNDBUFFER* pp) override {
    // Each duplicate is kept here and never freed by its reference count; the test deletes them at
    // the end.
    duplicates.push_back(new FakeBuffer);
    *pp = duplicates.back();
    return DS_OK;
  }
  HRESULT SetCooperativeLevel(HWND, DWORD) override { return DS_OK; }
  std::vector<FakeBuffer*> duplicates;
};

TEST(KesGuiClickSoundPlayerTest, SeventeenQuickPlays_SlotOnceThenOldestVoiceFirst) {
  FakeSound sound;
  FakeBuffer slot;
  CKesGuiClickSoundPlayer player;
  EXPECT_FALSE(player.Play(3, 0)) << "not ready";
  ASSERT_TRUE(player.Init(&sound));
  ASSERT_TRUE(player.SetBuffer(3, &slot));
  // The first play uses the slot's own buffer. It then reports playing, so the other 16 plays each
  // take a duplicate and fill the 16 voices.
  for (int i = 0; i < 17; ++i) EXPECT_TRUE(player.Play(3, 0)) << i;
  EXPECT_EQ(slot.nPlays, 1);
  ASSERT_EQ(sound.duplicates.size(), 16u);
  EXPECT_EQ(player.m_aVoices[0].pBuffer, sound.duplicates[0]);
  EXPECT_EQ(player.m_aVoices[15].pBuffer, sound.duplicates[15]);
  // All 16 voices are busy, so the 18th play takes over voice 0: its duplicate drops from 1
  // reference to 0 and duplicate 16 moves in.
  player.Play(3, 0);
  EXPECT_EQ(sound.duplicates[0]->nRefs, 0) << "the oldest voice's duplicate is released";
  EXPECT_EQ(player.m_aVoices[0].pBuffer, sound.duplicates[16]);
  // Slot numbers end at 255.
  EXPECT_FALSE(player.Play(256, 0));
  EXPECT_FALSE(player.Play(4, 0)) << "empty slot";
  player.Term();
  // The remaining 1 is the test's own reference, which the buffer starts with.
  EXPECT_EQ(slot.nRefs, 1) << "the slot's reference is given back";
  // Deleted only after Term, which still has to release the duplicates the voices hold.
  for (FakeBuffer* p : sound.duplicates) delete p;
}

}  // namespace
