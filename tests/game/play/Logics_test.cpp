/*
 * Drives the scene's logics one tick at a time at chosen clock values and checks the state word,
 * translucency, position and removal each tick leaves behind. The registry is compared by index
 * with a name list written out separately, and the fade and move arithmetic is checked apart from
 * the objects. The fixture puts an object with a named logic into the scene, and the cases then
 * feed it through TickAt, with the mouse, key, phase and frame delta globals as input. Ticks of
 * one object must run in time order, since fades and holds are measured from its earlier ticks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/play/PlayTestSupport.h"
#include "play/GameLogics.h"
#include "image/ImageSet.h"
#include "play/GameRecord.h"
#include "play/Piece.h"
#include "play/LogicRecord.h"
#include "scene/LogicMap.h"
#include "shell/GameMgr.h"

using playtest::IsHidden;
using playtest::IsRemoved;

namespace {

// The registry's names in their order, written out apart from the code.
const std::vector<std::string> kNames = {
    "AniCycle", "DoNothing", "AniCycleRemove", "DoNothingRemove", "AlphaCycle", "FlyingObjectLogic",
    "PopupHintLogic", "PopupStaticHintLogic", "LevelUpSignLogic", "GameOverSignLogic", "GameOverSignShadowLogic",
    "AniAlphaForwardLogic", "SignLogic", "LogoBallLogic", "LogoStarLogic", "LogoUrlLogic", "ScoreNumberLogic",
    "ScoreDigitLogic", "ScoreAlphaOutLogic", "ScoreAlphaDestLogic", "ScoreSingleAddLogic", "FireworksBallLogic",
    "ExplodeImagePiecesLogic", "PieceLogic", "CargoDoorLogic", "PieceShadowLogic", "PiecePowerupLogic",
    "TrainCarLogic", "TrainRowPackLogic", "TrainTimerLogic", "TrainTimerDigitLogic", "TrainClickSignLogic",
    "TrainLightLogic", "CitySignLogic", "CityIntroPlateLogic", "CityIntroPlateShadowLogic", "CityTimerSignLogic",
    "LevelEndHardcoreLogic", "LevelEndCasualLogic", "LevelEndBonusLogic", "LevelEndShadowLogic", "WiperLogic",
    "BonusConductorLogic", "BonusSignLogic", "BonusSignShadowLogic", "BonusInstructionsLogic",
    "BonusInstructionsShadowLogic", "EffectRainDropLogic", "EffectSnowFlakeLogic", "EffectLightsLogic"};

class LogicsTest : public playtest::PlayEngineTest {
protected:
  // The EXPECT records a wrong name but does not stop the test, and the null pointer is still
  // returned. An ASSERT cannot be used here, because it needs a function that returns void.
  CAniObject* Make(const char* pszLogic) {
    CAniObject* p = Scene()->CreateObject(1301, 100, 100, 212, pszLogic, 0);
    EXPECT_NE(p, nullptr) << pszLogic;
    return p;
  }
};

}  // namespace

// Passes if both calls return, so neither the engine pointer nor its logic map may be used before
// it is checked.
TEST(LogicRegistryTest, NoEngine_RegistersNothing) {
  RegisterLogics(nullptr);
  CQorEngine engine;  // never started: no logic map
  RegisterLogics(&engine);
  SUCCEED();
}

TEST_F(LogicsTest, RegisterLogics_EveryNameInOrder) {
  // Has to stop the test on a mismatch: the loop below indexes kNames up to GAME_LOGIC_COUNT, and
  // a longer registry would read past the end of the vector.
  ASSERT_EQ(kNames.size(), size_t(GAME_LOGIC_COUNT));
  for (int i = 0; i < GAME_LOGIC_COUNT; ++i) {
    EXPECT_EQ(GetGameLogicName(i), kNames[i]) << "registration order, index " << i;
    CLogic* pProto = m_Engine.m_pLogicMap->Lookup(kNames[i].c_str());
    ASSERT_NE(pProto, nullptr) << kNames[i];
    EXPECT_NE(pProto->m_pfnTick, nullptr);
  }
  EXPECT_EQ(GetGameLogicName(GAME_LOGIC_COUNT), nullptr);
  // Every logic can drive an object and answers 1, also those whose bodies come later.
  for (const std::string& name : kNames) {
    CAniObject* p = Scene()->CreateObject(7, 0, 0, 1, name.c_str(), 0);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(p->GetLogic()->m_pfnTick(p), 1) << name;
  }
}

// Levels are translucencies, so a fade in runs from 255 down to 0 and a fade out the other way. At
// 1375, half of the 750 ms, the change is 127.5 truncated to 127: fading in gives 255 - 127 = 128,
// fading out 127, and the move 10 + 50 = 60. Times before the start or after the end are held at
// the end values.
TEST(LogicRecordTest, FadesAndMoves_Table) {
  struct Case {
    DWORD dwNow;
    int nIn, nOut, nMove;
  } cases[] = {
      {900, 255, 0, 10}, {1000, 255, 0, 10}, {1001, 255, 0, 10},  // 255 x -1 / 750 truncates to 0
      {1375, 128, 127, 60}, {1749, 1, 254, 109}, {1750, 0, 255, 110}, {2000, 0, 255, 110},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FadeInLevel(1000, 1750, c.dwNow), c.nIn) << "at " << c.dwNow;
    EXPECT_EQ(FadeOutLevel(1000, 1750, c.dwNow), c.nOut) << "at " << c.dwNow;
    EXPECT_EQ(LinearMove(10, 110, 1000, 1750, c.dwNow), c.nMove) << "at " << c.dwNow;
  }
  // 100 x -1 / 3 is -33.3, cut to -33, which leaves 67; rounding down would give 66.
  EXPECT_EQ(LinearMove(100, 0, 0, 3, 1), 67) << "truncated toward zero going down";
  // With start equal to end, 500 still counts as the start of the fade in and 501 as past the end
  // of the fade out. Both happen to be 255, and neither gets as far as dividing by the span.
  EXPECT_EQ(FadeInLevel(500, 500, 500), 255) << "an empty span divides by nothing";
  EXPECT_EQ(FadeOutLevel(500, 500, 501), 255);
}

TEST_F(LogicsTest, PopupHint_OutsidePlayFadesInThenOutAtOnce) {
  g_nMouseX = 300;
  g_nMouseY = 200;
  CAniObject* p = Make("PopupHintLogic");
  TickAt(p, 1000);
  EXPECT_TRUE(IsHidden(p));
  EXPECT_EQ(p->m_nX, 300);
  EXPECT_EQ(p->m_nY, 170) << "30 pixels above the mouse";
  TickAt(p, 1375);
  EXPECT_FALSE(IsHidden(p));
  EXPECT_EQ(p->m_byTranslucency, 128);
  TickAt(p, 1750);
  EXPECT_EQ(p->m_dwDrawFlags & QOR_DRAW_TRANSLUCENT, 0u) << "opaque once faded in";
  // The fade out takes 250 ms from this tick. At 1885 half of it has passed and 255 x 125 / 250
  // truncates to 127; at 2010 it is over and the object is removed.
  TickAt(p, 1760);  // phase 0: fade out from now
  TickAt(p, 1885);
  EXPECT_EQ(p->m_byTranslucency, 127);
  EXPECT_FALSE(IsRemoved(p));
  TickAt(p, 2010);
  EXPECT_TRUE(IsRemoved(p));
}

TEST_F(LogicsTest, PopupHints_WhatClosesThem) {
  g_nPlayPhase = 4;
  CAniObject* pMoving = Make("PopupHintLogic");
  CAniObject* pStatic = Make("PopupStaticHintLogic");
  // A 40 x 20 image for the hint at (100, 100), so that the click at (10, 10) misses it and the
  // later one at (100, 100) hits.
  MakeSet("TEST_HINT", 0, 1, 40, 20);
  pStatic->SetImageFrame("TEST_HINT", 0);
  for (CAniObject* p : {pMoving, pStatic}) {
    TickAt(p, 0);
    TickAt(p, 750);
    TickAt(p, 5000);
    EXPECT_EQ(p->GetLogic()->m_dwState, 15u) << "stays while nothing happens";
  }
  // A key closes the moving hint only; a click outside the static one does not close it.
  g_bKeyDown = 1;
  g_bLeftButtonDown = 1;
  g_nMouseX = 10;
  g_nMouseY = 10;
  TickAt(pMoving, 5016);
  TickAt(pStatic, 5016);
  EXPECT_EQ(pMoving->GetLogic()->m_dwState, 20002u);
  EXPECT_EQ(pStatic->GetLogic()->m_dwState, 15u);
  g_nMouseX = 100;
  g_nMouseY = 100;
  TickAt(pStatic, 5032);
  EXPECT_EQ(pStatic->GetLogic()->m_dwState, 20002u) << "a click on the hint closes it";
  // Input is cleared so that the clock alone can close the next hint.
  g_bKeyDown = g_bLeftButtonDown = 0;
  // The hold time ends a hint that nobody touches.
  CAniObject* pHeld = Make("PopupStaticHintLogic");
  TickAt(pHeld, 10000);
  TickAt(pHeld, 10750);
  // First ticked at 10000, the hint still holds at 25999 and starts to close at 26000, 16000 ms
  // after that tick.
  TickAt(pHeld, 25999);
  EXPECT_EQ(pHeld->GetLogic()->m_dwState, 15u);
  TickAt(pHeld, 26000);
  EXPECT_EQ(pHeld->GetLogic()->m_dwState, 20002u);
}

// The life is 75 ms a frame: 8 frames from 2000 end at 2600, and without a set 4 frames give 300.
// Halfway, at 2300, 127.5 is cut to 127.
TEST_F(LogicsTest, AniAlphaForward_EightFramesLive600Ms) {
  MakeSet("TEST_SPLASH", 0, 8, 10, 10);
  CAniObject* p = Make("AniAlphaForwardLogic");
  p->SetImageFrame("TEST_SPLASH", 0);
  TickAt(p, 2000);
  EXPECT_EQ(LogicEndTime(p->GetLogic()), 2600u);
  TickAt(p, 2300);
  EXPECT_EQ(p->m_byTranslucency, 127);
  EXPECT_FALSE(IsRemoved(p));
  TickAt(p, 2600);
  EXPECT_TRUE(IsRemoved(p));
  CAniObject* q = Make("AniAlphaForwardLogic");  // no set: four frames' time
  TickAt(q, 0);
  EXPECT_EQ(LogicEndTime(q->GetLogic()), 300u);
}

TEST_F(LogicsTest, SnowFlake_CarryAndRearm) {
  TrSrand(3);
  CAniObject* p = Make("EffectSnowFlakeLogic");
  TickAt(p, 1000);
  EXPECT_EQ(p->GetLogic()->m_dwState, 15u);
  EXPECT_GE(p->m_nX, 0);
  EXPECT_LE(p->m_nX, 800);
  EXPECT_EQ(p->m_rcClip.bottom, 453);
  // A frame of no time: no fall, but a carry that makes the next frames fall.
  p->m_nY = 100;
  g_dwFrameDelta = 0;
  TickAt(p, 1000);
  EXPECT_EQ(p->m_nY, 100);
  double dCarry;
  // The carry is a double lying across two int words, so it is copied out bytewise; reading it
  // through a cast pointer would break the aliasing rules and perhaps the alignment.
  std::memcpy(&dCarry, &p->GetLogic()->m_nWords[LOGIC_W_LOCAL + 4], sizeof(dCarry));
  EXPECT_DOUBLE_EQ(dCarry, 0.1);
  int nTop = p->GetLogic()->m_nWords[LOGIC_W_LOCAL + 1], nBottom = p->GetLogic()->m_nWords[LOGIC_W_LOCAL + 2];
  // Translucency follows the height over 450 pixels, between the flake's own two levels: at y =
  // 100 it has covered 100 / 450 of the way from the first to the second.
  EXPECT_EQ(p->m_byTranslucency, nTop + (nBottom - nTop) * 100 / 450);
  DWORD dwNow = 2000;
  for (int i = 0; i < 30; ++i) {
    g_dwFrameDelta = 100;
    // Each round starts just above the bottom, where 100 ms at 0.03 px/ms adds at least 3 pixels
    // and takes the flake past 465. It then hides in state 23, and the next tick moves it above
    // the screen and sets a wake time 100 to 500 ms later, hence dwNow + 116 to dwNow + 516.
    // Thirty rounds give the random values room to vary.
    p->m_nY = 463;
    TickAt(p, dwNow);
    ASSERT_GT(p->m_nY, 465) << "100 ms at 0.03 px/ms or more";
    EXPECT_TRUE(IsHidden(p));
    EXPECT_EQ(p->GetLogic()->m_dwState, 23u);
    TickAt(p, dwNow + 16);
    EXPECT_GE(p->m_nY, -64);
    EXPECT_LE(p->m_nY, -16);
    const DWORD dwWake = LogicTime(p->GetLogic(), LOGIC_W_LOCAL);
    EXPECT_GE(dwWake, dwNow + 116);
    EXPECT_LE(dwWake, dwNow + 516);
    TickAt(p, dwWake - 1);
    EXPECT_TRUE(IsHidden(p)) << "hidden until it wakes";
    TickAt(p, dwWake);
    EXPECT_FALSE(IsHidden(p));
    dwNow = dwWake + 16;
  }
}

TEST_F(LogicsTest, DoNothingRemove_AtItsEndTime) {
  CAniObject* p = Make("DoNothingRemove");
  TickAt(p, 0);
  // The end time itself already counts as over: the object is still there at 499 and removed at
  // 500.
  LogicEndTime(p->GetLogic()) = 500;
  TickAt(p, 499);
  EXPECT_FALSE(IsRemoved(p));
  TickAt(p, 500);
  EXPECT_TRUE(IsRemoved(p));
}

TEST_F(LogicsTest, SetObjectPieceImage_FrameOfTheRotation) {
  // Four frames, one for each rotation. The name has to be the one looked up for a piece of type
  // 11 in its SEL image, or the first call below finds no set.
  MakeSet("GAME_PIECES_ZIGZAG_SEL", 0, 4, 72, 48);
  CPiece* pPiece = CreatePiece(11);
  pPiece->m_dwRotation = 2;
  CAniObject* p = Make("DoNothing");
  ASSERT_TRUE(SetObjectPieceImage(p, pPiece, PIECE_IMAGE_SEL));
  EXPECT_EQ(p->m_nFrame, 2);
  EXPECT_EQ(p->m_pFrame, p->m_pImageSet->GetFrame(2));
  EXPECT_FALSE(SetObjectPieceImage(p, pPiece, PIECE_IMAGE_ALPHA)) << "a set the game does not hold";
  EXPECT_FALSE(SetObjectPieceImage(p, nullptr, PIECE_IMAGE_SEL));
  // The object was given the image and not the piece, so the test still has to free the piece.
  DestroyPiece(pPiece);
}
