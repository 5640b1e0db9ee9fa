#pragma once

#include "gui/State.h"
#include "win32/windows.h"

class CRezDir;

// Init flags of the game's states.
#define GAMESTATE_NO_LOAD 0x1u    // do not load the folder's image sets, sounds and animations
#define GAMESTATE_NO_DELETE 0x2u  // do not delete them in Term

// Longest background name kept, with its terminator.
#define GAMESTATE_BACKGROUND_NAME 128

// The base of every screen and dialog: ties the state to the archive folder of its name, whose
// IMAGES, SOUNDS and ANIS live as long as the state under the prefix "<NAME>_".
class CGameState : public CState {
public:
  CGameState();
  ~CGameState() override;

  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  void Term() override;
  void Reset() override;
  bool Update() override;

  virtual bool RecreateImages();
  virtual bool RestoreImages();
  virtual bool Redraw(bool bFlip);

  const char* GetName() const;
  int LoadImages();
  int LoadSounds();
  int LoadAnis();
  // Finds "SCREENS\<name>" in the folder as PCX, JPG, PNG, JP2 or KIM (the first found) and loads
  // it into the display buffer of that id; with bFlip the primary is flipped at once.
  bool LoadBackground(const char* pszName, int nBuffer, bool bFlip);
  bool DrawDebugInfo(const char* pszExtra);
  // The standard frame: scene update, one-shot sprites, scene drawn, flip, back buffer refilled
  // from the saved frame.
  void PresentFrame();

  CRezDir* m_pFolder;  // null when the archive has none
  char m_szBackground[GAMESTATE_BACKGROUND_NAME];
};
