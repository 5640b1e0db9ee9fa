#pragma once

#include "app/QorGame.h"
#include "image/ImageDecoder.h"
#include "libs/DSndMgr/SoundEntry.h"
#include "play/GameRecord.h"
#include "win32/windows.h"

class CRezMgr;
class CState;

// Files beside the executable; the folder ends with its separator.
extern char g_sProgramFolder[256];
extern char g_sIniPath[256];
extern char g_sScenicSavePath[256];
extern char g_sCourierSavePath[256];
extern char g_sPictureDbPath[256];

extern BYTE g_bLogEnabled;
extern BYTE g_bInitDone;
extern ULONGLONG g_ProgramStartTime;  // file time; 0 when the clock could not be read
extern char g_sLanguage[1024];
extern char g_sVersion[1023];

// Build parameters (record type BUILD of the info files).
#define BUILD_TEXT_SIZE 1023
extern BYTE g_bDoEmailCapture;
extern BYTE g_bRedundantEmailPost;
extern char g_sEmailServer[BUILD_TEXT_SIZE];
extern char g_sEmailFile[BUILD_TEXT_SIZE];
extern char g_sEmailPostString[BUILD_TEXT_SIZE];
extern BYTE g_bDoLogo2;
extern BYTE g_bDoKestruneLogoUrl;
extern char g_sRegistryFolder[BUILD_TEXT_SIZE];

// Settings the start-up reads (held here until the settings file code fills them).
extern BYTE g_bFullScreen32Bit;
extern BYTE g_bDisableSysMemToVid;
extern BYTE g_bPreLoadAllImages;
extern BYTE g_bDisableAllAudio;
extern int g_nEffectsVolume;

// The game clock and the last frame's share of it (ms, at most 100).
extern DWORD g_dwGameTime;
extern DWORD g_dwFrameDelta;
// The cursor in client coordinates, read every frame.
extern int g_nMouseX;
extern int g_nMouseY;
// Frame freeze (Pause in debug mode); debug mode itself belongs to the play screen.
extern BYTE g_bFrameFreeze;
extern BYTE g_bDebugMode;
// When set, frames add nothing to the game clock.
extern BYTE g_bPaused;
// The command of the button that closed the last message box.
extern int g_nMessageBoxAnswer;
// The running game's start (file time) and GUID.
extern ULONGLONG g_GameStartTime;
extern char g_sGameGuid[64];
// The running game's record (mode, score, level, singles awarded, the finished cars) lives with
// the play screen.

// The archive "TINSELRAIL" of the executable.
extern CRezMgr g_RezMgr;

// Frames per second the game runs at.
#define GAME_FRAME_RATE 60
#define GAME_SCREEN_WIDTH 800
#define GAME_SCREEN_HEIGHT 600

// Engine start flags the game chooses.
#define GAME_ENGINE_WINDOWED 0x200u
#define GAME_ENGINE_SYSMEM 0x400u
#define GAME_ENGINE_PRELOAD 0x800u

// The two decoders the game adds to the engine. A type key packs the extension's letters, the
// first letter highest.
class COggSoundDecoder : public CSoundDecoder {
public:
  COggSoundDecoder();
  bool Decode(const void* pBytes, DWORD dwCount, WAVEFORMATEX** ppFormat, void** ppPcm, DWORD* pdwPcmSize) override;
  DWORD m_dwTypeKey;
  char m_szExtension[8];
};

class CKimImageDecoder : public CImageDecoder {
public:
  CKimImageDecoder();
  bool Decode(CxImage* pImage, const BYTE* pData, DWORD dwSize) override;
};

extern COggSoundDecoder* g_pOggDecoder;
extern CKimImageDecoder* g_pKimDecoder;

// The game object: started once the main window exists, ticked every frame, and the first to
// see every command the current state leaves.
class CGameMgr : public CQorGame {
public:
  CGameMgr();
  ~CGameMgr() override;

  bool Init(CQorWnd* pWnd, const char* pszCmdLine) override;
  void Term() override;
  void Reset() override;
  int Tick() override;
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override;
  bool OnPaint() override;
  bool OnMouseMove(UINT nFlags, int x, int y) override;
  bool OnLButtonDown(UINT nFlags, int x, int y) override;
  bool OnRButtonDown(UINT nFlags, int x, int y) override;
  bool OnLButtonUp(UINT nFlags, int x, int y) override;
  bool OnRButtonUp(UINT nFlags, int x, int y) override;
  bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData) override;
  bool OnChar(UINT nChar, LPARAM lKeyData) override;

  void OnInitMenu();
  // The engine's surface-restore handler.
  static int RestoreSurfaces();

  // The settings file: read at start-up, written (with the registry values) at exit.
  void LoadOptions();
  void SaveOptions();
  // Both clamped to 0..100: the effects into g_nMasterVolume, the music into g_nMusicVolume and
  // the music group's voices.
  void SetVolumes(int nEffects, int nMusic);
  // The options dialog closing for clear-high-scores: the volumes stay where its sliders left
  // them, the music setting included, so the music group and the saved setting agree.
  void ApplyVolumesOnClearHighScores(int nEffects, int nMusic);
  // Window <-> full screen; false when refused or when the switch failed.
  bool ToggleScreenMode();

  // Saved games of the current mode (g_nGameMode) and by mode (1 Scenic, 2 Courier); see SavedGames.cpp.
  bool SaveGame();
  bool LoadGame();
  bool SavedGameExists(int nMode);
  bool AnySavedGameExists();
  int CountSavedGames();
  bool DeleteSavedGame(int nMode);

  BYTE m_bMute;
  int m_nNumRuns;
  BYTE m_bSpare;
  int m_nFullScreen;  // 0/1
  int m_nDesktopWidth;
  int m_nDesktopHeight;
  int m_nPaletteDesktop;  // 0/1
  char m_szHighScoreDefaultName[33];
  int m_nLastLevel;
  int m_nMaxLevel;

  // What this run read from its files: shut-down writes back only these.
  bool m_bOptionsLoaded;
  bool m_bPictureDbLoaded;

private:
  // Runs this object's own Tick twice so a pressed button is drawn released before a dialog
  // captures the screen or the state changes.
  void RunTwoFrames();
  bool StartEngine();
  bool LoadPictureDatabase();
  bool CheckWindowModeSettings();
  void LoadGlobalSets();
  CState* CurrentState() const;

  bool m_bTermPending;  // set by Init: Term runs once in full, and only after a start
};

extern CGameMgr g_GameMgr;
