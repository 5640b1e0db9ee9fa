#pragma once

#include "gui/KesGuiControl.h"

// The engine's sprite controls drawn into the current dialog's layer (through
// g_pCurrentDialogDraw) instead of the timed sprite list; every dialog builds its controls from
// these. Drawing fails while no dialog is open.
class CDialogSpritePushButton : public CKesGuiSpritePushButton {
public:
  bool Draw() override;
};

class CDialogSpriteToggle : public CKesGuiSpriteToggle {
public:
  bool Draw() override;
};

class CDialogSpriteSlider : public CKesGuiSpriteSlider {
public:
  // The track picture (frame 2) at its place, then the knob (frame 1) at the thumb.
  bool Draw() override;
};
