// The lights strip's patterns and tempos, and image pieces flying apart on flipped arcs.
#include <gtest/gtest.h>

#include <vector>

#include "game/play/PlayTestSupport.h"
#include "image/ImageSet.h"
#include "play/Effects.h"
#include "play/LogicRecord.h"
#include "shell/GameMgr.h"

namespace {

// Adds nothing to the engine fixture but the suite's name; the arc path test at the end needs no
// engine and stands outside it.
class EffectsTest : public playtest::PlayEngineTest {};

TEST_F(EffectsTest, LightsPatterns_StepsDurationsAndTempo) {
  MakeSet("GAME_LAYOUTS_COMMON_LIGHTS", 1, 4, 16, 8);
  CAniObject* pLights = Scene()->CreateObject(2901, 400, 590, 20, "EffectLightsLogic", 0);
  ASSERT_NE(pLights, nullptr);
  pLights->SetImage("GAME_LAYOUTS_COMMON_LIGHTS");
  TrSrand(7);
  TickAt(pLights, 1000);
  CLogic* pLogic = pLights->GetLogic();
  EXPECT_TRUE(pLights->m_dwFlags & QOR_OBJ_NOCOLLIDE);
  // Every pattern steps the frames its own way.
  struct Step {
    DWORD dwPattern;
    int nFrom, nTo;
  };
  // Each row is a pattern, the frame shown and the frame that must follow. 45001 runs up and wraps
  // from 4 to 1, 45002 runs down and wraps from 1 to 4. 45003 swaps 1 and 3, 45004 swaps 2 and 4,
  // and a frame outside the pair enters it. 45005 goes 1, 3, 2, 4 and round again.
  const Step steps[] = {{45001, 4, 1}, {45001, 2, 3}, {45002, 1, 4}, {45002, 3, 2}, {45003, 1, 3}, {45003, 3, 1},
                        {45003, 2, 1}, {45004, 2, 4}, {45004, 4, 2}, {45004, 1, 2}, {45005, 1, 3}, {45005, 3, 2},
                        {45005, 2, 4}, {45005, 4, 1}};
  for (const Step& s : steps) {
    pLogic->m_dwState = s.dwPattern;
    LogicTime(pLogic, LOGIC_W_LOCAL) = 1000;
    // The end time lies far beyond the tick at 2000; otherwise a new pattern would be drawn
    // instead of the frame being stepped.
    LogicTime(pLogic, LOGIC_W_LOCAL + 1) = 900000;
    pLights->SetImageSetFrame(pLights->m_pImageSet, s.nFrom);
    TickAt(pLights, 2000);
    EXPECT_EQ(pLights->m_nFrame, s.nTo) << s.dwPattern << " from " << s.nFrom;
  }
  // Many draws: durations within 5..25 s, only the chases above 10 s; steady tempos 100..300 ms.
  bool bSawLong = false;
  for (int i = 0; i < 400; ++i) {
    g_dwGameTime = 50000 + DWORD(i);
    NextLightsPattern(pLights, pLogic);
    const DWORD dwPattern = pLogic->m_dwState;
    // The four local words are, in order, the pattern's start time, its end time, the delay at the
    // start and the delay at the end.
    const int nDuration = int(LogicTime(pLogic, LOGIC_W_LOCAL + 1) - LogicTime(pLogic, LOGIC_W_LOCAL));
    ASSERT_GE(dwPattern, 45001u);
    ASSERT_LE(dwPattern, 45005u);
    EXPECT_GE(nDuration, 5000);
    EXPECT_LE(nDuration, 25000);
    if (nDuration > 10000) {
      EXPECT_TRUE(dwPattern == 45001 || dwPattern == 45002) << "pattern " << dwPattern << " lasts " << nDuration;
      bSawLong = true;
    }
    const int nFrom = pLogic->m_nWords[LOGIC_W_LOCAL + 2], nTo = pLogic->m_nWords[LOGIC_W_LOCAL + 3];
    // Equal delays mean a steady tempo. Unequal ones must go from fast to slow or back, with one
    // end in 75 to 125 ms and the other in 300 to 398.
    if (nFrom == nTo) {
      EXPECT_GE(nFrom, 100);
      EXPECT_LE(nFrom, 300);
    } else {
      EXPECT_TRUE((nFrom >= 75 && nFrom <= 125 && nTo >= 300 && nTo <= 398) ||
                  (nTo >= 75 && nTo <= 125 && nFrom >= 300 && nFrom <= 398))
          << nFrom << " -> " << nTo;
    }
  }
  // Without this, draws that never passed 10 s would leave the check on long patterns untested.
  EXPECT_TRUE(bSawLong);
  // The delay moves from the start delay to the end delay over the pattern.
  pLogic->m_dwState = 45001;
  LogicTime(pLogic, LOGIC_W_LOCAL) = 10000;
  LogicTime(pLogic, LOGIC_W_LOCAL + 1) = 20000;
  pLogic->m_nWords[LOGIC_W_LOCAL + 2] = 100;
  pLogic->m_nWords[LOGIC_W_LOCAL + 3] = 300;
  // Half of the 10000 ms has passed, so the delay is half-way from 100 to 300.
  TickAt(pLights, 15000);
  EXPECT_EQ(pLogic->m_dwDelay, 200u);
  TickAt(pLights, 20000);
  EXPECT_NE(LogicTime(pLogic, LOGIC_W_LOCAL), 10000u) << "at the end time the next pattern is drawn";
}

TEST_F(EffectsTest, ExplodeImage_PiecesRiseFallDriftAndFade) {
  MakeSet("GAME_FIREWORKS_F_BREAKUP01", 1, 16, 10, 10);
  // Left and top offsets of 16 pieces of 10 by 10 pixels, four to a row, filling a 40 by 40 image.
  const int kOffsets[16] = {0, 10, 20, 30, 0, 10, 20, 30, 0, 10, 20, 30, 0, 10, 20, 30};
  const int kRows[16] = {0, 0, 0, 0, 10, 10, 10, 10, 20, 20, 20, 20, 30, 30, 30, 30};
  // The arcs are random, so the limits below are tried under 20 seeds. FreeAll leaves just this
  // run's pieces in the scene, which lets index i match pieces to offsets.
  for (int nRun = 0; nRun < 20; ++nRun) {
    TrSrand(unsigned(nRun));
    Scene()->FreeAll();
    g_dwGameTime = 5000;
    const int nMade = ExplodeImage(&m_Engine, "GAME_FIREWORKS_F_BREAKUP01", kOffsets, kRows, 16, 400, 300, 199, 40, 40,
                                   50, 100, 75, 150, 25, 100, 750, 0, 600, 1202, 0, 0);
    ASSERT_EQ(nMade, 16);
    int i = 0;
    for (CAniObject* p = Scene()->GetFirstObject(); p; p = Scene()->GetNextObject(), ++i) {
      // From the image centre to its corner, then to the middle of the piece: the first is at 400
      // - 20 + 0 + 5 = 385 and 285, the last at 415 and 315.
      const int cx = 400 - 20 + kOffsets[i] + 5, cy = 300 - 20 + kRows[i] + 5;
      EXPECT_EQ(p->m_nX, cx);
      EXPECT_EQ(p->m_nY, cy);
      EXPECT_EQ(p->m_dwId, 1202u);
      EXPECT_EQ(p->m_nFrame, i + 1);
      CLogic* pLogic = p->GetLogic();
      CArcPath* pPath = GetLogicPath(pLogic);
      ASSERT_NE(pPath, nullptr);
      int x = 0, y = 0, nTopY = cy;
      // Sampling ends exactly at 750, so after the loop x and y hold the end of the path. Screen y
      // grows downwards, so the smallest y is the highest point.
      for (int t = 0; t <= 750; t += 5) {
        pPath->GetPosition(5000 + t, &x, &y);
        nTopY = std::min(nTopY, y);
      }
      EXPECT_GE(y, cy + 5) << "ends at least 5 px below its start";
      EXPECT_LE(nTopY, cy - 4) << "rises above its start";
      EXPECT_NE(x, cx) << "never falls straight down";
      // Opaque until 600 ms, invisible at 750.
      TickAt(p, 5000);
      TickAt(p, 5600);
      EXPECT_EQ(p->m_byTranslucency, 0);
      TickAt(p, 5749);
      // 149 of the 150 ms of fading are over, so the piece is almost invisible but not yet
      // removed.
      EXPECT_GT(p->m_byTranslucency, 240);
      EXPECT_EQ(LogicEndTime(pLogic), 5750u);
      TickAt(p, 5750);
      // Removal only flags the piece at this point, so it can still be read here and the walk
      // through the scene goes on.
      EXPECT_TRUE(playtest::IsRemoved(p));
    }
  }
  // An unknown image set makes no pieces and returns 0 rather than failing.
  EXPECT_EQ(ExplodeImage(&m_Engine, "NO_SUCH_SET", kOffsets, kRows, 16, 400, 300, 199, 40, 40, 50, 100, 75, 150, 25, 100,
                         750, 0, 600, 1202, 0, 0),
            0);
}

TEST(FlippedArcPathTest, PositionsComeBackInScreenCoordinates) {
  CFlippedArcPath path(600);
  // Runs from (100, 400) at time 0 to (200, 500) at 1000 ms. Start and end are given in screen
  // coordinates, and the positions read back must match them although the path works flipped
  // inside.
  ASSERT_TRUE(path.InitScreen(0, 100, 400, 200, 500, 1000, 50, true));
  int x = 0, y = 0;
  path.GetPosition(-10, &x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 400) << "held at its start before the start time";
  path.GetPosition(1000, &x, &y);
  EXPECT_EQ(x, 200);
  // One pixel of tolerance, for y only; x must land exactly.
  EXPECT_NEAR(y, 500, 1);
}

}  // namespace
