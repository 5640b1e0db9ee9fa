// The signs under the yard: the city plate by city number, the target time in minutes and
// seconds, hidden in a bonus round; the city intro plate with its prompt and shadow.
#include <gtest/gtest.h>

#include "game/play/PlayTestSupport.h"
#include "play/CityPicker.h"
#include "play/GameRecord.h"
#include "play/LogicRecord.h"
#include "play/LevelParams.h"
#include "play/SpriteNum.h"
#include "shell/CommandIds.h"
#include "shell/WinMain.h"

namespace {

// The tests change the global city picker and bonus flag, so TearDown resets both before the next
// test can see them.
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
  // Written directly because SetCity(0) would clamp to city 1 and the sign would never see the
  // state without a city.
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
    // Cities count from 1 and the frames of this set from 0, so city 24 shows frame 23.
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
  // The target is split by 60: 170 gives 2 and 50, 59 gives 0 and 59. The last case repeats 170 in
  // a bonus round, where the numbers keep their values and are only hidden.
  for (const Case& c : {Case{170, 0, 2, 50}, Case{140, 0, 2, 20}, Case{59, 0, 0, 59}, Case{170, 1, 2, 50}}) {
    g_LevelParams.m_nTargetSeconds = c.nTargetSeconds;
    g_LevelParams.m_nBonusRound = c.nBonus;
    TickAt(pSign, 1000);
    // The two numbers carry the sign's own id 1901, so the type id tells them from the sign and
    // makes the cast valid. Collecting them again on each pass also shows that later ticks add no
    // more; minutes come first in scene order.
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

// Objects of that id still in the scene and not flagged for removal.
std::vector<CAniObject*> Living(CSceneMgr* pScene, DWORD dwId) {
  std::vector<CAniObject*> out;
  for (CAniObject* p = pScene->GetFirstObject(); p; p = pScene->GetNextObject())
    if (p->m_dwId == dwId && !playtest::IsRemoved(p)) out.push_back(p);
  return out;
}

// Follows one clock in ms: the plate fades in from 1000 to 1750, the prompt comes at 2750, input
// arrives at 3000 and the fade-out ends at 3250.
TEST_F(CitySignsTest, IntroPlate_FadesInPromptsOnceAndLeavesOnInput) {
  MakeSet("GAME_CITYPLATES", 0, 24, 440, 260);
  MakeSet("GAME_CITYPLATES_DROPSHADOW", 1, 1, 440, 260);
  MakeSet("GAME_SIGNS_CITYCLICKTOCONTINUE", 1, 1, 260, 30);
  MakeSet("GAME_SIGNS_CITYCLICKTOCONTINUE_DROPSHADOW", 1, 1, 260, 30);
  HWND hOldWnd = g_hMainWnd;
  // Points the main window at the fixture's own, so that the posted command reaches this thread's
  // queue, where PeekMessageA looks for it. The old handle is put back at the end.
  g_hMainWnd = m_hWnd;
  CAniObject* pPlate = Scene()->CreateObject(3001, 400, 250, 300, "CityIntroPlateLogic", 0);
  ASSERT_NE(pPlate, nullptr);
  pPlate->SetImageFrame("GAME_CITYPLATES", 4);
  // These two words hold what the plate posts when it leaves. The next test leaves them unset and
  // expects no message.
  pPlate->GetLogic()->m_nWords[LOGIC_W_COMMAND] = ID_SETPHASE;
  pPlate->GetLogic()->m_nWords[LOGIC_W_PARAM] = 5;
  TickAt(pPlate, 1000);
  EXPECT_TRUE(playtest::IsHidden(pPlate));
  EXPECT_TRUE(pPlate->m_dwFlags & QOR_OBJ_LASTCALL);
  auto shadows = Living(Scene(), 1902);
  ASSERT_EQ(shadows.size(), 1u);
  CAniObject* pShadow = shadows[0];
  // The plate is ticked before its shadow throughout, because the shadow follows the plate's
  // position and fade. It sits 5 pixels right and down and one layer below.
  TickAt(pShadow, 1000);
  EXPECT_EQ(pShadow->m_nX, 405);
  EXPECT_EQ(pShadow->m_nY, 255);
  EXPECT_EQ(pShadow->m_nZ, 299);
  EXPECT_EQ(pShadow->m_byTranslucency, 255) << "the shadow waits for the plate";
  EXPECT_EQ(pShadow->m_rcClip.bottom, 453);

  // Half-way through the fade the plate is lighter than the shadow's own level.
  TickAt(pPlate, 1375);
  TickAt(pShadow, 1375);
  // Here 0 is opaque and 255 invisible. 375 of 750 ms brings the plate to 128, while the shadow
  // goes no lower than its own 150.
  EXPECT_EQ(pPlate->m_byTranslucency, 128);
  EXPECT_EQ(pShadow->m_byTranslucency, 150);
  TickAt(pPlate, 1750);
  EXPECT_FALSE(playtest::IsHidden(pPlate));
  EXPECT_FALSE(pPlate->m_dwDrawFlags & QOR_DRAW_TRANSLUCENT);

  // The prompt a second later, once.
  TickAt(pPlate, 2749);
  // One ms before the prompt is due, which is 1000 ms after the fade ended at 1750.
  EXPECT_TRUE(Living(Scene(), 901).empty());
  TickAt(pPlate, 2750);
  TickAt(pPlate, 2800);
  auto prompts = Living(Scene(), 901);
  // Two objects are the text and its shadow from one prompt; a second prompt made by the tick at
  // 2800 would give four.
  ASSERT_EQ(prompts.size(), 2u);
  // Both share id 901, so the layer tells them apart and the scene order does not matter.
  CAniObject* pPrompt = prompts[0]->m_nZ == 300 ? prompts[0] : prompts[1];
  CAniObject* pPromptShadow = pPrompt == prompts[0] ? prompts[1] : prompts[0];
  EXPECT_EQ(pPrompt->m_nX, 400);
  EXPECT_EQ(pPrompt->m_nY, 360);
  EXPECT_EQ(pPromptShadow->m_nX, 403);
  EXPECT_EQ(pPromptShadow->m_nY, 363);
  EXPECT_EQ(pPromptShadow->m_nZ, 299);
  EXPECT_EQ(pPromptShadow->m_byTranslucency, 150);

  // Any input: the prompt and the shadow go, the plate fades out and posts its command.
  g_bLeftButtonDown = 1;
  TickAt(pPlate, 3000);
  // The flag is cleared after one tick so that the fade-out below runs without further input.
  g_bLeftButtonDown = 0;
  EXPECT_TRUE(Living(Scene(), 901).empty());
  EXPECT_TRUE(Living(Scene(), 1902).empty());
  MSG msg;
  std::vector<std::pair<int, LPARAM>> posted;
  while (PeekMessageA(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE)) posted.emplace_back(LOWORD(msg.wParam), msg.lParam);
  // The command is already queued after the input tick, 250 ms before the plate itself is gone.
  // Whatever handles it must expect the plate to be still fading.
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].first, ID_SETPHASE);
  EXPECT_EQ(posted[0].second, 5);
  TickAt(pPlate, 3125);
  EXPECT_FALSE(playtest::IsRemoved(pPlate));
  TickAt(pPlate, 3250);
  EXPECT_TRUE(playtest::IsRemoved(pPlate));
  g_hMainWnd = hOldWnd;
}

TEST_F(CitySignsTest, IntroPlate_NoCommandPostsNothingAndShadowLeavesWithThePlate) {
  MakeSet("GAME_CITYPLATES_DROPSHADOW", 1, 1, 440, 260);
  HWND hOldWnd = g_hMainWnd;
  g_hMainWnd = m_hWnd;
  CAniObject* pPlate = Scene()->CreateObject(3001, 400, 250, 300, "CityIntroPlateLogic", 0);
  ASSERT_NE(pPlate, nullptr);
  TickAt(pPlate, 0);
  TickAt(pPlate, 750);
  // The key comes at 800, just after the fade-in and well before a prompt would appear at 1750:
  // input counts without waiting for the prompt.
  g_bKeyDown = 1;
  TickAt(pPlate, 800);
  g_bKeyDown = 0;
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  g_hMainWnd = hOldWnd;
  // A shadow whose plate is gone removes itself.
  CAniObject* pShadow = Scene()->CreateObject(1902, -999, -999, 0, "CityIntroPlateShadowLogic", 0);
  ASSERT_NE(pShadow, nullptr);
  TickAt(pShadow, 900);
  EXPECT_TRUE(playtest::IsRemoved(pShadow));
}

}  // namespace
