/*
 * Couples the engine to the game's logics: one static table pairs each tick function with a text
 * name, and both functions here read it. RegisterLogics walks the table once from top to bottom
 * and hands each pair to the engine's logic map, so the engine needs its map before that call.
 * GetGameLogicName reads the same rows by index and works without an engine. Neither function
 * changes the table.
 */
#include "play/GameLogics.h"

#include "app/QorEngine.h"
#include "scene/LogicMap.h"

namespace {

// The table below is sized by GAME_LOGIC_COUNT, not by its rows. Too many rows do not compile, but
// too few leave null pairs at the end that would be registered like the others, so change the
// count and the rows together.
struct GAMELOGIC {
  PFNQORLOGIC pfn;
  const char* pszName;
};

// In registration order.
const GAMELOGIC s_aLogics[GAME_LOGIC_COUNT] = {
    {AniCycle, "AniCycle"},
    {DoNothing, "DoNothing"},
    {AniCycleRemove, "AniCycleRemove"},
    {DoNothingRemove, "DoNothingRemove"},
    {AlphaCycle, "AlphaCycle"},
    {FlyingObjectLogic, "FlyingObjectLogic"},
    {PopupHintLogic, "PopupHintLogic"},
    {PopupStaticHintLogic, "PopupStaticHintLogic"},
    {LevelUpSignLogic, "LevelUpSignLogic"},
    {GameOverSignLogic, "GameOverSignLogic"},
    {GameOverSignShadowLogic, "GameOverSignShadowLogic"},
    {AniAlphaForwardLogic, "AniAlphaForwardLogic"},
    {SignLogic, "SignLogic"},
    {LogoBallLogic, "LogoBallLogic"},
    {LogoStarLogic, "LogoStarLogic"},
    {LogoUrlLogic, "LogoUrlLogic"},
    {ScoreNumberLogic, "ScoreNumberLogic"},
    {ScoreDigitLogic, "ScoreDigitLogic"},
    {ScoreAlphaOutLogic, "ScoreAlphaOutLogic"},
    {ScoreAlphaDestLogic, "ScoreAlphaDestLogic"},
    {ScoreSingleAddLogic, "ScoreSingleAddLogic"},
    {FireworksBallLogic, "FireworksBallLogic"},
    {ExplodeImagePiecesLogic, "ExplodeImagePiecesLogic"},
    {PieceLogic, "PieceLogic"},
    {CargoDoorLogic, "CargoDoorLogic"},
    {PieceShadowLogic, "PieceShadowLogic"},
    {PiecePowerupLogic, "PiecePowerupLogic"},
    {TrainCarLogic, "TrainCarLogic"},
    {TrainRowPackLogic, "TrainRowPackLogic"},
    {TrainTimerLogic, "TrainTimerLogic"},
    {TrainTimerDigitLogic, "TrainTimerDigitLogic"},
    {TrainClickSignLogic, "TrainClickSignLogic"},
    {TrainLightLogic, "TrainLightLogic"},
    {CitySignLogic, "CitySignLogic"},
    {CityIntroPlateLogic, "CityIntroPlateLogic"},
    {CityIntroPlateShadowLogic, "CityIntroPlateShadowLogic"},
    {CityTimerSignLogic, "CityTimerSignLogic"},
    {LevelEndHardcoreLogic, "LevelEndHardcoreLogic"},
    {LevelEndCasualLogic, "LevelEndCasualLogic"},
    {LevelEndBonusLogic, "LevelEndBonusLogic"},
    {LevelEndShadowLogic, "LevelEndShadowLogic"},
    {WiperLogic, "WiperLogic"},
    {BonusConductorLogic, "BonusConductorLogic"},
    {BonusSignLogic, "BonusSignLogic"},
    {BonusSignShadowLogic, "BonusSignShadowLogic"},
    {BonusInstructionsLogic, "BonusInstructionsLogic"},
    {BonusInstructionsShadowLogic, "BonusInstructionsShadowLogic"},
    {EffectRainDropLogic, "EffectRainDropLogic"},
    {EffectSnowFlakeLogic, "EffectSnowFlakeLogic"},
    {EffectLightsLogic, "EffectLightsLogic"},
};

}  // namespace

// Without an engine or a logic map nothing is registered and the caller gets no sign of it. The
// names are string literals, so their pointers stay valid for the whole run.
void RegisterLogics(CQorEngine* pEngine) {
  if (!pEngine || !pEngine->m_pLogicMap) return;
  for (const GAMELOGIC& logic : s_aLogics) pEngine->m_pLogicMap->AddLogic(logic.pfn, logic.pszName, 0);
}

// Index 0 gives "AniCycle" and 3 gives "DoNothingRemove"; a negative index or one at
// GAME_LOGIC_COUNT or above gives null.
const char* GetGameLogicName(int nIndex) {
  return nIndex >= 0 && nIndex < GAME_LOGIC_COUNT ? s_aLogics[nIndex].pszName : nullptr;
}
