/*
 * Runs the game's frame timer on a fake clock, so waits, deltas and frame counts come out as
 * repeatable numbers. Start installs the clock, initialises the game and sets the cap; the tests
 * then call Tick, move the clock by hand and read the timer's fields. With a step of 1 each clock
 * read moves time on, which lets a busy-wait end. With a step of 0 time stands still between
 * manual advances, so those tests run uncapped. The fake clock is shared by the whole process, so
 * TearDown switches it off.
 */
#include "app/QorGame.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/QorWnd.h"
#include "win32/win32_ext.h"

namespace {

// Exposes the busy-wait, which the frame timer only reaches through Tick.
class CTestGame : public CQorGame {
public:
  using CQorGame::BusyWait;
};

class CQorGameTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The timer only asks the window object for a handle; no real window is needed.
    m_Wnd.m_hWnd = reinterpret_cast<HWND>(&m_Wnd);
  }
  void TearDown() override {
    // Cleared before m_Wnd is destroyed, so its destructor does not see the made-up handle.
    m_Wnd.m_hWnd = nullptr;
    TrSetFakeClock(FALSE, 0, 0);
  }
  // Starts the game on a fake clock at dwStart; every clock read adds dwStep.
  void Start(DWORD dwStart, DWORD dwStep, DWORD dwFps) {
    TrSetFakeClock(TRUE, dwStart, dwStep);
    // A failed ASSERT here leaves Start only, not the test that called it.
    ASSERT_TRUE(m_Game.Init(&m_Wnd, ""));
    m_Game.SetFrameRate(dwFps);
  }

  CQorWnd m_Wnd;
  CTestGame m_Game;
};

TEST_F(CQorGameTest, Init_WithoutWindowOrHandle_Fails) {
  CQorWnd noHandle;
  EXPECT_FALSE(m_Game.Init(nullptr, ""));
  EXPECT_FALSE(m_Game.Init(&noHandle, ""));
  EXPECT_FALSE(m_Game.IsValid());
  EXPECT_TRUE(m_Game.Init(&m_Wnd, ""));
  EXPECT_TRUE(m_Game.IsValid());
}

TEST_F(CQorGameTest, Tick_FirstFrameWithCap_DoesNotWait) {
  Start(1000, 1, 60);
  DWORD dwBefore = timeGetTime();
  m_Game.Tick();
  // The reads themselves move the clock by a few ms, so the bound is 8 rather than 0; a real wait
  // would take at least 17.
  EXPECT_LT(timeGetTime() - dwBefore, 8u) << "there is no previous frame to wait for";
}

TEST_F(CQorGameTest, Tick_CappedAt60_FrameEndsAtLeast17msApart) {
  Start(1000, 1, 60);
  // Integer division: 1000 / 60 gives 16. The wait needs more than 16 ms to pass, so frame ends
  // lie at least 17 apart, and the limit of 24 leaves room for the extra clock reads.
  EXPECT_EQ(m_Game.m_dwMinFrameTime, 16u);
  std::vector<DWORD> ends;
  for (int i = 0; i < 8; ++i) {
    m_Game.Tick();
    ends.push_back(m_Game.m_dwPrevFrameEnd);
  }
  for (size_t i = 1; i < ends.size(); ++i) {
    DWORD dwGap = ends[i] - ends[i - 1];
    EXPECT_GE(dwGap, 17u) << "frame " << i << ": the wait ends only after more than 16 ms";
    EXPECT_LE(dwGap, 24u) << "frame " << i << ": waited far beyond the cap";
  }
}

TEST_F(CQorGameTest, Tick_FrameLongerThanCap_DoesNotWait) {
  Start(1000, 1, 60);
  m_Game.Tick();
  // 30 ms is already more than the 16 ms minimum, so nothing is left to wait for.
  TrAdvanceFakeClock(30);
  DWORD dwBefore = timeGetTime();
  m_Game.Tick();
  EXPECT_LT(timeGetTime() - dwBefore, 8u);
}

TEST_F(CQorGameTest, Tick_Delta_SpansFrameStartsAndIsClampedTo100) {
  Start(1000, 0, 0);
  struct {
    DWORD dwAdvance;
    // The first case expects 40 on the very first Tick, so Start must already have set the point
    // to measure from. The 0 after 101 shows that time cut off by the clamp is not carried into
    // the next frame.
    DWORD dwDelta;
  } const cases[] = {{40, 40}, {250, 100}, {100, 100}, {101, 100}, {0, 0}, {16, 16}};
  for (const auto& c : cases) {
    TrAdvanceFakeClock(c.dwAdvance);
    m_Game.Tick();
    EXPECT_EQ(m_Game.m_dwFrameDelta, c.dwDelta) << "after " << c.dwAdvance << " ms";
  }
}

TEST_F(CQorGameTest, Tick_Uncapped_EndEqualsStart) {
  // With no cap, a clock that never moves by itself would hang any wait.
  Start(5000, 0, 0);
  for (int i = 0; i < 3; ++i) {
    m_Game.Tick();
    EXPECT_EQ(m_Game.m_dwPrevFrameEnd, m_Game.m_dwFrameStart);
    TrAdvanceFakeClock(3);
  }
}

TEST_F(CQorGameTest, SetFrameRate_ZeroAfter60_UncapsAtOnce) {
  Start(1000, 1, 60);
  m_Game.Tick();
  m_Game.SetFrameRate(0);
  DWORD dwBefore = timeGetTime();
  m_Game.Tick();
  EXPECT_LT(timeGetTime() - dwBefore, 8u);
  EXPECT_EQ(m_Game.m_dwPrevFrameEnd, m_Game.m_dwFrameStart);
}

TEST_F(CQorGameTest, Fps_ZeroDuringFirstSecond_ThenCountOfLatchPeriod) {
  Start(1000, 0, 0);
  // 99 frames of 10 ms cover 990 ms. The 100th reaches 1000 and latches the count, which then
  // restarts at 0, so the next 20 frames of 50 ms give 20.
  for (int nFrame = 1; nFrame <= 99; ++nFrame) {
    TrAdvanceFakeClock(10);
    m_Game.Tick();
    ASSERT_EQ(m_Game.m_dwFps, 0u) << "frame " << nFrame << " is inside the first second";
  }
  TrAdvanceFakeClock(10);
  m_Game.Tick();
  EXPECT_EQ(m_Game.m_dwFps, 100u) << "the latching frame counts itself";
  EXPECT_EQ(m_Game.m_dwFrameCount, 0u);
  for (int nFrame = 1; nFrame <= 20; ++nFrame) {
    TrAdvanceFakeClock(50);
    m_Game.Tick();
  }
  EXPECT_EQ(m_Game.m_dwFps, 20u);
}

TEST_F(CQorGameTest, Fps_CappedAt60_StaysUnder60) {
  Start(1000, 1, 60);
  // At 17 ms or more a frame, 200 frames last at least 3400 ms, enough for a latch. A period holds
  // at most 59 frames, since 59 * 17 = 1003.
  for (int i = 0; i < 200; ++i) m_Game.Tick();
  EXPECT_GT(m_Game.m_dwFps, 0u);
  EXPECT_LT(m_Game.m_dwFps, 60u);
}

TEST_F(CQorGameTest, BusyWait_EndingAtTopOfClock_Returns) {
  // Start + ms lands on 0xFFFFFFFF, which no later reading exceeds; the wait must still end.
  for (DWORD dwMs : {10u, 16u, 1u}) {
    TrSetFakeClock(TRUE, 0xFFFFFFFFu - dwMs, 1);
    DWORD dwBefore = timeGetTime();
    CTestGame::BusyWait(dwMs);
    // Unsigned subtraction stays right across the wrap: 0x00000003 - 0xFFFFFFF5 is 14.
    DWORD dwWaited = timeGetTime() - dwBefore;
    EXPECT_GT(dwWaited, dwMs);
    EXPECT_LT(dwWaited, dwMs + 8);
  }
}

TEST_F(CQorGameTest, Tick_AcrossClockWrap_KeepsCapAndDelta) {
  // The clock starts 40 ms below its top value, so frames of 17 ms or more carry it past zero
  // within the six ticks.
  Start(0xFFFFFFFFu - 40, 1, 60);
  DWORD dwPrevEnd = 0;
  for (int i = 0; i < 6; ++i) {
    m_Game.Tick();
    // The first frame has no earlier end to compare with.
    if (i > 0) {
      EXPECT_GE(m_Game.m_dwPrevFrameEnd - dwPrevEnd, 17u) << "frame " << i;
      EXPECT_LE(m_Game.m_dwFrameDelta, 24u) << "frame " << i;
    }
    dwPrevEnd = m_Game.m_dwPrevFrameEnd;
  }
  EXPECT_LT(timeGetTime(), 0x80000000u) << "the clock wrapped during the run";
}

}  // namespace
