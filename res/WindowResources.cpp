#include "Resources.h"

void TrRegisterWindowResources() {}
