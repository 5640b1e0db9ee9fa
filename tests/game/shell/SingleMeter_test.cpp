/*
 * Drives a score meter frame by frame and checks what it draws, when it announces that it is full,
 * and how it is stored. The fixture swaps the engine's one-shot sprite list for a recording one,
 * so drawing ends up as a vector of positions and frames instead of pixels. It also sets the two
 * globals the full signal depends on: the play phase and the state manager's current state. Points
 * enter through Add, Update moves the drawn segments towards them, and the signal is read back
 * from the message queue as a posted command. Because these are globals, TearDown must put them
 * back before the next test runs.
 */
#include "shell/SingleMeter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/QorEngine.h"
#include "image/ImageSet.h"
#include "scene/TimedSpriteList.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameState.h"
#include "shell/GameStateMgr.h"
#include "shell/StateNames.h"
#include "win32/win32_ext.h"

namespace {

struct Sprite {
  int x, y, nFrame;
  // gtest needs this comparison for single sprites and for whole vectors of them.
  bool operator==(const Sprite& o) const { return x == o.x && y == o.y && nFrame == o.nFrame; }
};

// Records what the meter hands the one-shot sprite list.
class CRecordingSprites : public CTimedSpriteList {
public:
  CRecordingSprites() : CTimedSpriteList(&g_QorEngine) {}
  // The image set and the flags are dropped because no test looks at them. The null return means
  // that the caller gets no sprite to work with afterwards.
  CFrameSprite* AddSetFrame(int nX, int nY, CImageSet* pSet, int nFrame, DWORD dwFlags) override {
    sprites.push_back({nX, nY, nFrame});
    return nullptr;
  }
  std::vector<Sprite> sprites;
};

class CSingleMeterTest : public ::testing::Test {
protected:
  void SetUp() override {
    TrResetWindowSystem();
    // The engine's own list is kept so that TearDown can put it back. Without that, the engine
    // would still point at m_Sprites after the fixture is destroyed.
    m_pSavedList = g_QorEngine.m_pTimedSpriteList;
    g_QorEngine.m_pTimedSpriteList = &m_Sprites;
    m_Play.m_nId = STATE_PLAY;
    g_StateMgr.m_pCurrent = &m_Play;
    // Phase 4 with a play state as the current state is the combination in which the meter
    // signals. NoSignalOutsidePhaseFourOrWithoutPlay breaks each half of it in turn.
    g_nPlayPhase = 4;
    m_Meter.Init(21, 479, 2500, SINGLEMETER_KIND_SINGLE);
    m_Meter.m_pImageSet = &m_Set;  // no engine here: the set stands in for "GAME_METERS_SINGLE"
  }
  void TearDown() override {
    g_StateMgr.m_pCurrent = nullptr;
    g_QorEngine.m_pTimedSpriteList = m_pSavedList;
    g_nPlayPhase = 0;
    TrResetWindowSystem();
  }
  // Adds the comparison result, 0 or 1, for each sprite. The empty meter and the sign are
  // therefore not counted.
  int Segments() const {
    int n = 0;
    for (const Sprite& s : m_Sprites.sprites) n += s.nFrame == SINGLEMETER_FRAME_SEGMENT;
    return n;
  }
  bool HasFullSign() const {
    for (const Sprite& s : m_Sprites.sprites)
      if (s.nFrame == SINGLEMETER_FRAME_FULL) return true;
    return false;
  }
  // Takes every waiting message off the queue, so a call reports the signals posted since the
  // previous call. A result of 0 after an earlier 1 means that no second signal was sent.
  static int MeterFullPosted() {
    int n = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      if (msg.message == WM_COMMAND && LOWORD(msg.wParam) == ID_METERFULL) ++n;
    return n;
  }

  CTimedSpriteList* m_pSavedList = nullptr;
  CRecordingSprites m_Sprites;
  CImageSet m_Set{&g_QorEngine, 0, 0};
  CGameState m_Play;
  CSingleMeter m_Meter;
};

// The expected targets equal nValue * 33 / 2500 rounded down: 88 gives 1.16, so 1 segment, and
// 2499 gives 32.99, so 32. The 33rd segment and the sign thus appear at the exact maximum and not
// just below it.
TEST_F(CSingleMeterTest, Draw_SegmentsFollowThePercent) {
  struct Case {
    int nValue;
    int nTarget;
    bool bFullSign;
  } aCases[] = {{0, 0, false}, {12, 0, false}, {13, 0, false}, {38, 0, false}, {88, 1, false},
                {1250, 16, false}, {2488, 32, false}, {2499, 32, false}, {2500, 33, true}};
  for (const Case& c : aCases) {
    m_Meter.m_nValue = c.nValue;
    // Cleared for each row so that a target left by the previous row cannot pass as this row's
    // result.
    m_Meter.m_nTargetSegments = 0;
    m_Sprites.sprites.clear();
    m_Meter.Draw(false);
    EXPECT_EQ(m_Meter.m_nTargetSegments, c.nTarget) << c.nValue;
    EXPECT_EQ(Segments(), c.nTarget) << c.nValue;
    EXPECT_EQ(HasFullSign(), c.bFullSign) << c.nValue;
  }
  // The full draw: the empty meter, then segment i at (x + i - 16, y), then the sign at x + 18.
  ASSERT_EQ(m_Sprites.sprites.size(), 35u);
  EXPECT_EQ(m_Sprites.sprites.front(), (Sprite{21, 479, SINGLEMETER_FRAME_EMPTY}));
  // The segments count from 1: the first is at 21 + 1 - 16 = 6 and the 33rd at 21 + 33 - 16 = 38.
  // With the empty meter in front and the sign behind, that makes the 35 sprites.
  EXPECT_EQ(m_Sprites.sprites[1], (Sprite{6, 479, SINGLEMETER_FRAME_SEGMENT}));
  EXPECT_EQ(m_Sprites.sprites[33], (Sprite{38, 479, SINGLEMETER_FRAME_SEGMENT}));
  EXPECT_EQ(m_Sprites.sprites.back(), (Sprite{39, 479, SINGLEMETER_FRAME_FULL}));

  // 12 of 2500 rounds to 0 %: nothing is drawn and the segments stay.
  m_Meter.m_nValue = 12;
  // Seven is a marker that differs from what 12 points would give, so the checks below show that
  // Draw returned before touching the counter.
  m_Meter.m_nTargetSegments = m_Meter.m_nDrawnSegments = 7;
  m_Sprites.sprites.clear();
  m_Meter.Draw(true);
  EXPECT_TRUE(m_Sprites.sprites.empty());
  EXPECT_EQ(m_Meter.m_nDrawnSegments, 7);
}

TEST_F(CSingleMeterTest, FillAward_OneSegmentAFrameThenTheSignalAndTheHold) {
  // 2488 points are worth 32 segments, one short of full. The loop below therefore ends with the
  // segments caught up and still no signal.
  m_Meter.Add(2488);
  for (int i = 0; i < 32; ++i) {
    m_Meter.Update();
    EXPECT_EQ(m_Meter.m_nDrawnSegments, i + 1) << "the meter grows one segment per frame";
  }
  EXPECT_EQ(MeterFullPosted(), 0);
  // 2488 + 100 would be 2588, so this also exercises the cut to the maximum of 2500.
  m_Meter.Add(100);
  EXPECT_EQ(m_Meter.m_nValue, 2500) << "points beyond the maximum are lost";
  m_Sprites.sprites.clear();
  // This one frame draws the 33rd segment, shows the sign, posts the signal and starts the hold.
  // The hold counter still has its full length afterwards, so the countdown begins with the next
  // Update.
  m_Meter.Update();
  EXPECT_TRUE(HasFullSign()) << "the last segment and the sign";
  EXPECT_EQ(MeterFullPosted(), 1) << "signalled once the segments caught up";
  EXPECT_EQ(m_Meter.m_nFullHold, SINGLEMETER_FULL_HOLD);

  m_Meter.Add(500);
  EXPECT_EQ(m_Meter.m_nValue, 2500) << "Add does nothing while full";
  for (int i = 0; i < SINGLEMETER_FULL_HOLD; ++i) m_Meter.Update();
  EXPECT_EQ(m_Meter.m_nValue, 0) << "emptied after the hold";
  EXPECT_EQ(MeterFullPosted(), 0) << "one signal per fill";
  m_Sprites.sprites.clear();
  m_Meter.Update();
  EXPECT_EQ(m_Sprites.sprites, std::vector<Sprite>({{21, 479, SINGLEMETER_FRAME_EMPTY}})) << "drawn empty";
  m_Meter.Add(2500);
  // From empty, 33 frames are needed for 33 segments. The value is already at its maximum during
  // these 32, which shows that the signal waits for the drawn segments and not for the points.
  for (int i = 0; i < 32; ++i) m_Meter.Update();
  EXPECT_EQ(MeterFullPosted(), 0) << "no signal while the segments catch up";
  m_Meter.Update();
  EXPECT_EQ(MeterFullPosted(), 1) << "it fills again";
}

TEST_F(CSingleMeterTest, NoSignalOutsidePhaseFourOrWithoutPlay) {
  for (int nPhase : {3, 5}) {
    g_nPlayPhase = nPhase;
    m_Meter.Init(21, 479, 100, SINGLEMETER_KIND_SINGLE);
    m_Meter.m_pImageSet = &m_Set;
    m_Meter.Add(100);
    // Forty frames exceed the 33 needed to draw every segment, so a missing signal cannot be
    // blamed on segments that are still catching up.
    for (int i = 0; i < 40; ++i) m_Meter.Update();
    EXPECT_EQ(MeterFullPosted(), 0) << "phase " << nPhase;
  }
  g_nPlayPhase = 4;
  g_StateMgr.m_pCurrent = nullptr;
  // The meter is still full from the phase 5 pass. Its signal is not lost while the conditions
  // fail: it comes on the first Update after both the phase and the play state are right.
  m_Meter.Update();
  EXPECT_EQ(MeterFullPosted(), 0) << "no play state";
  g_StateMgr.m_pCurrent = &m_Play;
  m_Meter.Update();
  EXPECT_EQ(MeterFullPosted(), 1);
}

TEST_F(CSingleMeterTest, SaveLoad_TwoWordsAndDamageRefused) {
  m_Meter.Add(1234);
  BYTE ab[SINGLEMETER_SAVE_SIZE + 4] = {};
  const BYTE* pEnd = ab + SINGLEMETER_SAVE_SIZE;
  EXPECT_EQ(m_Meter.Save(ab), pEnd);
  // The maximum starts at byte 0 and the value at byte 4, low byte first. 2500 is 0x09C4, so ab[0]
  // is 0xC4 and ab[1] is 0x09.
  EXPECT_EQ(ab[0] | ab[1] << 8, 2500);
  EXPECT_EQ(ab[4] | ab[5] << 8, 1234);
  CSingleMeter back;
  // Load takes the end of the readable bytes as its limit and returns the position after the
  // record, or null when it refuses.
  EXPECT_EQ(back.Load(ab, pEnd), pEnd);
  EXPECT_EQ(back.m_nMax, 2500);
  EXPECT_EQ(back.m_nValue, 1234);
  EXPECT_EQ(back.m_bDirty, 1);
  EXPECT_EQ(back.Load(ab, pEnd - 1), nullptr) << "cut short";
  ab[4] = 0xFF;
  ab[5] = 0xFF;  // 65535, beyond the maximum
  EXPECT_EQ(back.Load(ab, pEnd), nullptr);
  // The value is made valid again so that the maximum is the one thing wrong with the record. Byte
  // 3 holds the top bits of the maximum, and 0x80 sets its sign.
  ab[4] = ab[5] = 0;
  ab[3] = 0x80;  // a negative maximum
  EXPECT_EQ(back.Load(ab, pEnd), nullptr);
  EXPECT_EQ(back.m_nMax, 2500) << "a refused record changes nothing";
  EXPECT_EQ(back.m_nValue, 1234);
  EXPECT_EQ(m_Meter.Save(nullptr), nullptr);
  EXPECT_EQ(back.Load(nullptr, pEnd), nullptr);
}

}  // namespace
