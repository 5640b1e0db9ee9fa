#include "shell/MessageBoxControls.h"

#include "shell/MessageBoxDraw.h"

bool CDialogSpritePushButton::Draw() {
  if (g_pCurrentDialogDraw == nullptr || m_pImageSet == nullptr) return false;
  return g_pCurrentDialogDraw->DrawFrameCentered(m_nCenterX, m_nCenterY, m_pImageSet, PickFrame());
}

bool CDialogSpriteToggle::Draw() {
  if (g_pCurrentDialogDraw == nullptr || m_pImageSet == nullptr) return false;
  return g_pCurrentDialogDraw->DrawFrameCentered(m_nCenterX, m_nCenterY, m_pImageSet, PickFrame());
}

bool CDialogSpriteSlider::Draw() {
  if (g_pCurrentDialogDraw == nullptr || m_pImageSet == nullptr) return false;
  // As the engine's own draw-direct slider: the track picture (frame 2) under the knob (frame 1,
  // whose size is the thumb's); the knob drawn first would vanish under the track.
  g_pCurrentDialogDraw->DrawFrameCentered(m_nTrackX, m_nTrackY, m_pImageSet, KESGUI_FRAME_PRESSED);
  return g_pCurrentDialogDraw->DrawFrameCentered(m_nThumbX, m_nThumbY, m_pImageSet, KESGUI_FRAME_NORMAL);
}
