#pragma once

// Command ids of the menu, the accelerators and the screens; each lands here with the code that sends it.
#define ID_TOGGLESCREEN 40009
