#pragma once

class CQorEngine;
class CSceneObject;

// Number of logics the game registers.
#define GAME_LOGIC_COUNT 50

// The game's logics: each takes its display object and returns 1. Objects are created by these
// names, and saved objects name their logic by them.
int AniCycle(CSceneObject* pObject);
int DoNothing(CSceneObject* pObject);
int AniCycleRemove(CSceneObject* pObject);
int DoNothingRemove(CSceneObject* pObject);
int AlphaCycle(CSceneObject* pObject);
int FlyingObjectLogic(CSceneObject* pObject);
int PopupHintLogic(CSceneObject* pObject);
int PopupStaticHintLogic(CSceneObject* pObject);
int LevelUpSignLogic(CSceneObject* pObject);
int GameOverSignLogic(CSceneObject* pObject);
int GameOverSignShadowLogic(CSceneObject* pObject);
int AniAlphaForwardLogic(CSceneObject* pObject);
int SignLogic(CSceneObject* pObject);
int LogoBallLogic(CSceneObject* pObject);
int LogoStarLogic(CSceneObject* pObject);
int LogoUrlLogic(CSceneObject* pObject);
int ScoreNumberLogic(CSceneObject* pObject);
int ScoreDigitLogic(CSceneObject* pObject);
int ScoreAlphaOutLogic(CSceneObject* pObject);
int ScoreAlphaDestLogic(CSceneObject* pObject);
int ScoreSingleAddLogic(CSceneObject* pObject);
int FireworksBallLogic(CSceneObject* pObject);
int ExplodeImagePiecesLogic(CSceneObject* pObject);
int PieceLogic(CSceneObject* pObject);
int CargoDoorLogic(CSceneObject* pObject);
int PieceShadowLogic(CSceneObject* pObject);
int PiecePowerupLogic(CSceneObject* pObject);
int TrainCarLogic(CSceneObject* pObject);
int TrainRowPackLogic(CSceneObject* pObject);
int TrainTimerLogic(CSceneObject* pObject);
int TrainTimerDigitLogic(CSceneObject* pObject);
int TrainClickSignLogic(CSceneObject* pObject);
int TrainLightLogic(CSceneObject* pObject);
int CitySignLogic(CSceneObject* pObject);
int CityIntroPlateLogic(CSceneObject* pObject);
int CityIntroPlateShadowLogic(CSceneObject* pObject);
int CityTimerSignLogic(CSceneObject* pObject);
int LevelEndHardcoreLogic(CSceneObject* pObject);
int LevelEndCasualLogic(CSceneObject* pObject);
int LevelEndBonusLogic(CSceneObject* pObject);
int LevelEndShadowLogic(CSceneObject* pObject);
int WiperLogic(CSceneObject* pObject);
int BonusConductorLogic(CSceneObject* pObject);
int BonusSignLogic(CSceneObject* pObject);
int BonusSignShadowLogic(CSceneObject* pObject);
int BonusInstructionsLogic(CSceneObject* pObject);
int BonusInstructionsShadowLogic(CSceneObject* pObject);
int EffectRainDropLogic(CSceneObject* pObject);
int EffectSnowFlakeLogic(CSceneObject* pObject);
int EffectLightsLogic(CSceneObject* pObject);

// Puts the 50 logics into the engine's logic map under their names; nothing without an engine.
void RegisterLogics(CQorEngine* pEngine);
// The registry's names in registration order (index 0..49).
const char* GetGameLogicName(int nIndex);

// A fireworks ball breaks into the pieces of the set of that name at its position.
void BurstIntoImagePieces(CSceneObject* pObject, const char* pszSet);
