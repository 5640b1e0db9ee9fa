// Logics of screens and units still to come: each is registered under its name with a body that
// changes nothing. The file that builds a logic takes its line out of here.
#include "play/GameLogics.h"

int CargoDoorLogic(CSceneObject*) { return 1; }
int PieceShadowLogic(CSceneObject*) { return 1; }
int PiecePowerupLogic(CSceneObject*) { return 1; }
int BonusConductorLogic(CSceneObject*) { return 1; }
int BonusSignLogic(CSceneObject*) { return 1; }
int BonusSignShadowLogic(CSceneObject*) { return 1; }
int BonusInstructionsLogic(CSceneObject*) { return 1; }
int BonusInstructionsShadowLogic(CSceneObject*) { return 1; }

