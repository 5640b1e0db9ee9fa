// Logics of screens and units still to come: each is registered under its name with a body that
// changes nothing. The file that builds a logic takes its line out of here.
#include "play/GameLogics.h"

int LevelUpSignLogic(CSceneObject*) { return 1; }
int GameOverSignLogic(CSceneObject*) { return 1; }
int GameOverSignShadowLogic(CSceneObject*) { return 1; }
int SignLogic(CSceneObject*) { return 1; }
int ScoreNumberLogic(CSceneObject*) { return 1; }
int ScoreDigitLogic(CSceneObject*) { return 1; }
int ScoreAlphaOutLogic(CSceneObject*) { return 1; }
int ScoreAlphaDestLogic(CSceneObject*) { return 1; }
int ScoreSingleAddLogic(CSceneObject*) { return 1; }
int PieceLogic(CSceneObject*) { return 1; }
int CargoDoorLogic(CSceneObject*) { return 1; }
int PieceShadowLogic(CSceneObject*) { return 1; }
int PiecePowerupLogic(CSceneObject*) { return 1; }
int CityIntroPlateLogic(CSceneObject*) { return 1; }
int CityIntroPlateShadowLogic(CSceneObject*) { return 1; }
int LevelEndHardcoreLogic(CSceneObject*) { return 1; }
int LevelEndCasualLogic(CSceneObject*) { return 1; }
int LevelEndBonusLogic(CSceneObject*) { return 1; }
int LevelEndShadowLogic(CSceneObject*) { return 1; }
int BonusConductorLogic(CSceneObject*) { return 1; }
int BonusSignLogic(CSceneObject*) { return 1; }
int BonusSignShadowLogic(CSceneObject*) { return 1; }
int BonusInstructionsLogic(CSceneObject*) { return 1; }
int BonusInstructionsShadowLogic(CSceneObject*) { return 1; }

