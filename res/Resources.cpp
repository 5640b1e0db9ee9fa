/*
 * Registers the game's resources by delegating to the window-resource registration.
 */
#include "Resources.h"

void TrRegisterGameResources() { TrRegisterWindowResources(); }
