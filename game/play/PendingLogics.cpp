// Logics of screens and units still to come: each is registered under its name with a body that
// changes nothing. The file that builds a logic takes its line out of here.
#include "play/GameLogics.h"

int CityIntroPlateLogic(CSceneObject*) { return 1; }
int CityIntroPlateShadowLogic(CSceneObject*) { return 1; }

