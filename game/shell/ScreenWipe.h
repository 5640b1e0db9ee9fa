#pragma once

#include "win32/windows.h"

class CSceneObject;

// The level-start change of picture: the old screen is kept, the new one drawn off screen, then
// faded in over the old one. The old screen lives in the dialogs' background copy and the new one
// in their work layer; each call does nothing while those surfaces or the display's buffers are
// missing.
void SaveScreenForTransition();
void PrepareScreenTransition();
// Blocks for ms (tick count), fading the new screen in; 0 returns at once.
void CrossFadeScreen(DWORD dwMs);
// Copies rows y0..y1 of the new screen into the back buffer and the saved frame; false outside
// 0 <= y0 <= y1 < 600.
bool RevealScreenRows(int y0, int y1);

// The translucency of the new screen t ms into a cross-fade of ms: 255 at the start, 0 at the end.
int CrossFadeLevel(DWORD dwElapsed, DWORD dwMs);

// Reveals the new screen row by row behind a wiper sprite, then posts ID_PHASEAFTERDELAY 3.
int WiperLogic(CSceneObject* pObject);
