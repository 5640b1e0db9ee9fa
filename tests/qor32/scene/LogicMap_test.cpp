/*
 * Checks a registry of logic prototypes and the logic object itself. AddLogic creates a prototype
 * under a name and Lookup finds it by that name; GetLogicName goes the other way, from a logic's
 * tick function to the name, so it works for a logic that the map did not create.
 */
#include "scene/LogicMap.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Two functions with the same body: the tests tell them apart by address only.
int TickA(CSceneObject*) { return 0; }
int TickB(CSceneObject*) { return 0; }

TEST(CLogicMapTest, AddLogic_IdsCountTheNames_ReRegisteringPointsAtTheNewPrototype) {
  CLogicMap map(nullptr);
  EXPECT_EQ(map.GetTypeId(), 19u);
  EXPECT_EQ(map.AddLogic(nullptr, "Nothing", 0), nullptr) << "a prototype needs a tick function";
  EXPECT_EQ(map.AddLogic(TickA, nullptr, 0), nullptr);
  CLogic* pA = map.AddLogic(TickA, "AniCycle", 0);
  CLogic* pB = map.AddLogic(TickB, "DoNothing", 2);
  ASSERT_NE(pA, nullptr);
  ASSERT_NE(pB, nullptr);
  EXPECT_EQ(pA->m_dwId, 0u);
  EXPECT_EQ(pB->m_dwId, 1u);
  EXPECT_EQ(pB->m_dwFlags, 2u);
  EXPECT_EQ(pA->GetTypeId(), 9u);
  EXPECT_EQ(map.Lookup("AniCycle"), pA);
  EXPECT_EQ(map.Lookup("anicycle"), nullptr) << "names are case-sensitive";

  CLogic* pAgain = map.AddLogic(TickB, "AniCycle", 0);
  EXPECT_EQ(map.Lookup("AniCycle"), pAgain);
  // Ids count registrations and not names: the third call gets 2 although the map still holds two
  // names.
  EXPECT_EQ(pAgain->m_dwId, 2u);
  EXPECT_EQ(pA->m_pfnTick, TickA) << "a replaced prototype stays usable until FreeAll";
  EXPECT_EQ(map.GetCount(), 2);

  map.FreeAll();
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.Lookup("DoNothing"), nullptr);
}

TEST(CLogicMapTest, GetLogicName_ByTickFunction) {
  CLogicMap map(nullptr);
  map.AddLogic(TickA, "AniCycle", 0);
  CLogic logic(nullptr, 0, 0);
  EXPECT_STREQ(map.GetLogicName(&logic), "") << "no function";
  ASSERT_TRUE(logic.Init(TickA, 0));
  EXPECT_STREQ(map.GetLogicName(&logic), "AniCycle");
  ASSERT_TRUE(logic.Init(TickB, 0));
  EXPECT_STREQ(map.GetLogicName(&logic), "");
}

TEST(CLogicTest, Init_KeepsTheStateClearsTheCounters) {
  CLogic logic(nullptr, 0, 0);
  EXPECT_FALSE(logic.IsValid());
  EXPECT_FALSE(logic.Init(nullptr, 0));
  ASSERT_TRUE(logic.Init(TickA, 5));
  logic.m_dwState = 7;
  logic.m_dwDelay = 100;
  logic.m_dwFrameSkip = 2;
  // Index 4 is the last word that Init clears and 5 the first it keeps.
  logic.m_nWords[4] = 9;
  logic.m_nWords[5] = 9;
  // Taken from malloc because the logic owns the block from here on and frees it in the next Init.
  logic.m_pData = static_cast<BYTE*>(std::malloc(16));
  logic.m_dwDataSize = 16;
  ASSERT_TRUE(logic.Init(TickB, 0));
  EXPECT_EQ(logic.m_dwState, 7u);
  EXPECT_EQ(logic.m_dwDelay, 0u);
  EXPECT_EQ(logic.m_dwFrameSkip, 0u);
  EXPECT_EQ(logic.m_nWords[4], 0);
  EXPECT_EQ(logic.m_nWords[5], 9) << "only the first five words";
  EXPECT_EQ(logic.m_pData, nullptr) << "the old block is freed, not leaked";
  logic.Free();
  EXPECT_FALSE(logic.IsValid());
}

}  // namespace
