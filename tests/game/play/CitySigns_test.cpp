// The signs under the yard: the city plate by city number, the target time in minutes and
// seconds, hidden in a bonus round.
#include <gtest/gtest.h>

#include "game/play/PlayTestSupport.h"
#include "play/CityPicker.h"
#include "play/LevelParams.h"
#include "play/SpriteNum.h"

namespace {

class CitySignsTest : public playtest::PlayEngineTest {
protected:
  void TearDown() override {
    g_CityPicker.Reset();
    g_LevelParams.m_nBonusRound = 0;
    PlayEngineTest::TearDown();
  }
};

TEST_F(CitySignsTest, ScenicPlate_FollowsTheCity) {
  MakeSet("GAME_CITYSIGNS", 0, 24, 300, 40);
  g_CityPicker.m_Current.dwNumber = 0;  // before the game's first city
  CAniObject* pSign = Scene()->CreateObject(1901, 0, 0, 199, "CitySignLogic", 0);
  ASSERT_NE(pSign, nullptr);
  TickAt(pSign, 100);
  EXPECT_EQ(pSign->m_nX, 400);
  EXPECT_EQ(pSign->m_nY, 448);
  EXPECT_TRUE(playtest::IsHidden(pSign)) << "no city yet: no sign";
  for (int nCity : {1, 5, 24}) {
    g_CityPicker.SetCity(nCity);
    TickAt(pSign, 200);
    EXPECT_FALSE(playtest::IsHidden(pSign));
    EXPECT_EQ(pSign->m_nFrame, nCity - 1);
  }
}

TEST_F(CitySignsTest, CourierSign_TargetTimeAndBonusRounds) {
  MakeSet("GAME_TIMERSIGN", 1, 1, 300, 40);
  MakeSet("GAME_NUMBERS_AVGTIMER", 0, 10, 7, 12);
  CAniObject* pSign = Scene()->CreateObject(1901, 0, 0, 199, "CityTimerSignLogic", 0);
  ASSERT_NE(pSign, nullptr);
  struct Case {
    int nTargetSeconds;
    int nBonus;
    int nMinutes, nSeconds;
  };
  for (const Case& c : {Case{170, 0, 2, 50}, Case{140, 0, 2, 20}, Case{59, 0, 0, 59}, Case{170, 1, 2, 50}}) {
    g_LevelParams.m_nTargetSeconds = c.nTargetSeconds;
    g_LevelParams.m_nBonusRound = c.nBonus;
    TickAt(pSign, 1000);
    std::vector<CSpriteNum*> numbers;
    for (CAniObject* p = Scene()->GetFirstObject(); p; p = Scene()->GetNextObject())
      if (p->GetTypeId() == QOR_TYPE_PARENTOBJECT && p->m_dwId == 1901) numbers.push_back(static_cast<CSpriteNum*>(p));
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0]->m_nValue, c.nMinutes) << c.nTargetSeconds;
    EXPECT_EQ(numbers[1]->m_nValue, c.nSeconds) << c.nTargetSeconds;
    EXPECT_EQ(numbers[1]->m_nX, 526);
    EXPECT_TRUE(numbers[1]->m_dwNumFlags & SPRITENUM_ZEROPAD);
    const bool bHidden = c.nBonus != 0;
    EXPECT_EQ(playtest::IsHidden(pSign), bHidden);
    for (CSpriteNum* p : numbers) EXPECT_EQ((p->m_dwNumFlags & SPRITENUM_HIDDEN) != 0, bHidden);
  }
}

}  // namespace
