#pragma once

#include "gui/KesGuiContainer.h"
#include "play/PieceBelt.h"
#include "shell/GameState.h"
#include "shell/NumberDisplay.h"
#include "win32/windows.h"

// Phases of the level cycle.
#define PHASE_NONE 0
#define PHASE_LEVELSTART 1
#define PHASE_TOPLAY 2
#define PHASE_TIPS 3
#define PHASE_PLAYING 4
#define PHASE_GAMEEND 7
#define PHASE_LEVELEND 8
#define PHASE_LEVELUP 9
#define PHASE_GAMEOVER 10
#define PHASE_FINISHED 11
#define PHASE_LAST 11

// Display objects the play screen makes.
#define PLAY_CARGODOOR_ID 1601
#define PLAY_CITYSIGN_ID 1901
#define PLAY_LIGHTS_ID 2901
#define PLAY_SNOWFLAKE_ID 2701
#define PLAY_LEVELEND_ID 2201
#define PLAY_GAMEOVERSIGN_ID 901
#define PLAY_POPUP_ID 1301
#define PLAY_PIECE_ID 1401
#define PLAY_BUTTON_MINIMIZE_ID 2802
#define PLAY_BUTTON_CLOSE_ID 2803

// Causes of the game-over sign (also its frame).
#define GAMEOVER_ENDED 0
#define GAMEOVER_STUCK 1
#define GAMEOVER_OVERFLOW 2
#define GAMEOVER_FAILED 3

// What the stuck rule looks at.
struct STUCKFACTS {
  int nPhase;
  int nSinglesWaiting;
  bool bPieceHeld;
  bool bMeterAnimating;
  bool bBonusRound;
  bool bPhaseScheduled;
  bool bTrainWaitingOrAdvancing;
  int nEmptyCells;
  int nClosedHoles;
};

// The screen a game is played on, level after level: the level cycle as a phase machine on the
// game clock, the belts, meter and trains ticked every frame, the player's input, and the
// gameplay commands the logics post (see PlayStateCommands.cpp).
class CPlayState : public CGameState {
public:
  CPlayState();
  ~CPlayState() override;

  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  void Term() override;
  void Reset() override;
  bool Update() override;
  bool OnCovered(int nDialogId) override;
  bool OnUncovered(int nDialogId) override;
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override;
  bool OnKeyDown(UINT nVirtKey, LPARAM lKeyData) override;
  bool OnMouseMove(UINT nFlags, int x, int y) override;
  bool OnLButtonDown(UINT nFlags, int x, int y) override;
  bool OnRButtonDown(UINT nFlags, int x, int y) override;
  bool OnLButtonUp(UINT nFlags, int x, int y) override;
  bool RecreateImages() override;
  bool RestoreImages() override;
  bool Redraw(bool bFlip) override;

  bool SetPhase(int nPhase);
  void SchedulePhase(int nPhase, DWORD dwMs);
  bool CanSaveNow() const;
  bool ShowHint(int nNumber);
  bool IsStuck();
  void CreateSnowflakes();
  void CreatePlayButtons();
  void UpdateWindowButtons();
  bool ShowFirstTip();
  // A saved game's block: every module's record in the fixed order, the play screen's 50 words
  // (SaveGameData) last. Each returns the position behind what it handled, null on failure.
  BYTE* WriteSavedGame(BYTE* pBuffer);
  BYTE* SaveGameData(BYTE* pBuffer);
  // The whole block read back within [pBuffer, pEnd), then the music and the screen.
  const BYTE* LoadGameData(const BYTE* pBuffer, const BYTE* pEnd);
  // The records alone, without touching music or screen.
  const BYTE* RestoreSavedGame(const BYTE* pBuffer, const BYTE* pEnd);
  const BYTE* LoadGameWords(const BYTE* pBuffer, const BYTE* pEnd);
  // Most bytes WriteSavedGame can write.
  static size_t SaveBound();

  // Level set-up values.
  static int StartingSingles(int nLevel, int nMode, bool bBonusRound);
  static int BeltGapForLevel(int nLevel);
  static int MeterMaxForLevel(int nLevel, int nMode, bool bBonusRound);
  static bool StuckRuleHolds(const STUCKFACTS& facts);

  int m_nPhase;
  int m_nScheduledPhase;
  DWORD m_dwPhaseDue;
  int m_nScheduledCommand;
  DWORD m_dwCommandDue;
  int m_nHintLock1;
  int m_nHintLock2;
  int m_nSpareSaved;
  int m_nSpare;

  CNumberDisplay m_SinglesDisplay;
  CNumberDisplay m_ScoreDisplay;
  CNumberDisplay m_LevelDisplay;
  CKesGuiContainer m_Buttons;
  int m_nPendingCity;  // 0: none
  int m_nLayoutCounter;

private:
  bool EnterLevelStart();
  bool EnterTips();
  bool EnterPlaying();
  bool EnterLevelEnd();
  bool EnterLevelUp();
  bool EnterGameOver();
  bool EnterGameEnd();
  void UpdateHints();
  void WatchBonusRound();
  void RunUpdateTwice();
  void OpenEndConfirmation();
  void OpenQuitConfirmation();
  void LoadPlayMusic();
  void DeveloperCarKey(UINT nVirtKey);
  bool OnMessageBoxClosed(LPARAM lParam);
  bool OnMenuClosed(LPARAM lParam);
  void LoadCitySign(int nCity);
  void DrawDisplays();
  bool PickUpSingle();
};

CState* NewPlayState();
