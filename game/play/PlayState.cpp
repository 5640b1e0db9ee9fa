/*
 * Runs a game from start to end as a phase machine on the game clock. SetPhase enters a phase
 * through its Enter method, and SchedulePhase stores one later phase, which Update posts as
 * ID_SETPHASE once it is due. Each Update advances belts, trains and meter, looks for hints, a
 * stuck game and finished trains, then draws the frame and clears the input flags set by the mouse
 * and key handlers. Much of the state is global and shared with the scene's logics, so Init sets
 * it up, EnterLevelStart resets the level's part, and Term undoes it in a fixed order.
 */
#include "play/PlayState.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "gui/KesGuiControl.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "play/BonusRound.h"
#include "play/CargoDoor.h"
#include "play/CityPicker.h"
#include "play/GameRecord.h"
#include "play/GridCar.h"
#include "play/LevelParams.h"
#include "play/PlayBelts.h"
#include "play/Train.h"
#include "play/TrainMgr.h"
#include "play/TrainUnit.h"
#include "play/TypedCodes.h"
#include "rez/RezMgr.h"
#include "scene/AniObject.h"
#include "scene/Logic.h"
#include "scene/SceneMgr.h"
#include "scene/SimpleObject.h"
#include "scene/TimedSpriteList.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameSounds.h"
#include "shell/GameStateMgr.h"
#include "shell/GameUtil.h"
#include "shell/MessageBoxState.h"
#include "shell/Music.h"
#include "shell/SavedGames.h"
#include "shell/Settings.h"
#include "shell/SingleMeter.h"
#include "shell/StateNames.h"
#include "shell/Transitions.h"
#include "shell/WinMain.h"

namespace {

#define SNOWFLAKES_SCENIC 120
#define SNOWFLAKES_COURIER 200
#define HINT_HOLD_MS 15001
#define TIPS_LAST_PAGE_NUMBER 6

CSceneMgr* Scene() { return g_QorEngine.m_pSceneMgr; }

// Queues the command, so its handler runs after the current call has returned. Update depends on
// this, since a command may replace the screen it is running in.
void Post(int nId, LPARAM lParam) { PostMessageA(g_hMainWnd, WM_COMMAND, (WPARAM)nId, lParam); }

// Reads the parameters last set by g_LevelParams.Set, so after g_nLevel changes it still answers
// for the old level until EnterLevelStart sets the new ones.
bool BonusRound() { return g_LevelParams.m_nBonusRound != 0; }

int ClampLevel(int n) { return n < 1 ? 1 : (n > LEVEL_MAX ? LEVEL_MAX : n); }

void WaitCursor() { SetCursor(LoadCursorA(nullptr, IDC_WAIT)); }
void ArrowCursorNow() { SetCursor(LoadCursorA(nullptr, IDC_ARROW)); }

// The high bit of GetKeyState means the key is down; the low bit is a toggle state and is masked
// out.
bool ShiftHeld() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

// The terrain is tiled into the back buffer: it becomes the saved frame every later frame starts from.
void KeepBackAsSavedFrame() {
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  // With a surface missing, the previous saved frame simply stays in place.
  if (pDisplay == nullptr || pDisplay->m_pBack == nullptr || pDisplay->m_pThird == nullptr) return;
  CDirSurf* pBack = pDisplay->m_pBack->m_pSurface;
  CDirSurf* pSaved = pDisplay->m_pThird->m_pSurface;
  if (pBack == nullptr || pSaved == nullptr) return;
  pSaved->BltFast(0, 0, pBack, nullptr, DDBLTFAST_WAIT);
  // A saved surface that has a second copy but is not using it gets the picture twice, so both
  // hold the same frame if the copy comes into use later.
  if (pSaved->HasCopy() && !pSaved->UsesCopy()) pSaved->BltFastToCopy(0, 0, pBack, nullptr, DDBLTFAST_WAIT);
}

}  // namespace

CPlayState::CPlayState()
    : m_nPhase(0),
      m_nScheduledPhase(0),
      m_dwPhaseDue(0),
      m_nScheduledCommand(0),
      m_dwCommandDue(0),
      m_nHintLock1(0),
      m_nHintLock2(0),
      m_nSpareSaved(0),
      m_nSpare(0),
      m_nPendingCity(0),
      m_nLayoutCounter(0) {}

CPlayState::~CPlayState() {
  // Clears the global only when it still points here, so destroying an old screen cannot
  // unregister another one.
  if (g_pPlayState == this) g_pPlayState = nullptr;
}

// Leaves m_nPendingCity and m_nLayoutCounter as they are; Init zeroes the pending city itself.
void CPlayState::Reset() {
  CGameState::Reset();
  m_nPhase = 0;
  m_nScheduledPhase = 0;
  m_dwPhaseDue = 0;
  m_nScheduledCommand = 0;
  m_dwCommandDue = 0;
  m_nHintLock1 = 0;
  m_nHintLock2 = 0;
  m_nSpareSaved = 0;
  m_nSpare = 0;
}

// Falls with the level in whole steps, because the integer division truncates toward zero. Courier
// level 5 gives 5 + (-16 / 19) = 5, level 6 gives 5 + (-20 / 19) = 4, and level 19 gives 5 + (-72
// / 19) = 2. In the other mode level 8 is the first with 4, from 5 + (-20 / 17).
int CPlayState::StartingSingles(int nLevel, int nMode, bool bBonusRound) {
  if (nMode == GAME_MODE_COURIER) {
    if (bBonusRound) return nLevel <= 3 ? 2 : 1;
    if (nLevel <= 1) return 7;
    if (nLevel <= 19) return 5 + (4 - 4 * nLevel) / 19;
    return 1;
  }
  if (nLevel <= 1) return 10;
  if (nLevel == 2) return 7;
  if (nLevel == 3) return 5;
  if (nLevel <= 19) return 5 + (4 * (3 - nLevel)) / 17;
  return 1;
}

// Rises from 10 to 40 with fractions dropped: level 2 gives 10 + 30 / 19 = 11, level 10 gives 10 +
// 270 / 19 = 24, and level 19 gives 38 before the fixed 40 takes over.
int CPlayState::BeltGapForLevel(int nLevel) {
  if (nLevel <= 1) return 10;
  if (nLevel <= 19) return 10 + (30 * (nLevel - 1)) / 19;
  return 40;
}

// Multiplies before dividing so the integer division keeps its precision. Level 10 gives 2000 +
// 9000 / 19 = 2473 in courier mode and 2500 + 45000 / 19 = 4868 otherwise. A courier bonus round
// has the same maximum at every level.
int CPlayState::MeterMaxForLevel(int nLevel, int nMode, bool bBonusRound) {
  if (nMode == GAME_MODE_COURIER) {
    if (bBonusRound) return 4000;
    if (nLevel <= 1) return 2000;
    if (nLevel <= 19) return 2000 + (1000 * (nLevel - 1)) / 19;
    return 3000;
  }
  if (nLevel <= 1) return 2500;
  if (nLevel <= 19) return 2500 + (5000 * (nLevel - 1)) / 19;
  return 7500;
}

// The first test rules out moments when the position may still change without a new move, or when
// an ending is already scheduled. After that the game is stuck if every empty cell is a closed
// hole: 3 empty and 3 closed is stuck, 5 empty and 3 closed is not. With no empty cells at all it
// is not stuck either.
bool CPlayState::StuckRuleHolds(const STUCKFACTS& f) {
  if (f.nPhase != PHASE_PLAYING || f.nSinglesWaiting > 0 || f.bPieceHeld || f.bMeterAnimating || f.bBonusRound ||
      f.bPhaseScheduled || f.bTrainWaitingOrAdvancing)
    return false;
  return f.nEmptyCells > 0 && f.nClosedHoles == f.nEmptyCells;
}

bool CPlayState::Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) {
  GameLog("CPlayState::Init() - Enter\n");
  // The base class goes first; if it fails, none of the game's globals have been touched.
  if (!CGameState::Init(nId, dwParam1, dwParam2, dwFlags)) return false;
  g_pPlayState = this;
  g_TypedCodes.Init(g_hMainWnd);
  if (g_nStartLevel < 1) g_nStartLevel = 1;
  g_dwGameTime = 0;
  g_abGameFlags[0] = 0;
  g_abGameFlags[1] = 1;
  g_bLeftButtonDown = g_bRightButtonDown = g_bKeyDown = g_bRotateRequest = 0;
  g_nLevel = ClampLevel(g_nStartLevel);
  g_nScore = 0;
  g_nTipPage = 1;
  g_nFurthestTipPage = 1;
  g_nSinglesAwarded = 0;
  g_nPiecesPlaced = 0;
  g_nSinglesPlaced = 0;
  g_nRotations = 0;
  g_nCarTimeTotal = 0;
  g_nCarsCompleted = 0;
  g_nHeldPieceTime = 0;
  memset(g_abHintShown, 0, sizeof(g_abHintShown));
  g_nGameOverCause = 0;
  g_nBonusCarPercent = 0;
  g_bPieceHeld = 0;

  m_SinglesDisplay.Create("GAME_NUMBERS_SINGLES", 26, 466, 2, 8);
  m_SinglesDisplay.SetBackground(21, 466, "GAME_ERASE", 1);
  m_ScoreDisplay.Create("GAME_NUMBERS_SCORE", 407, 581, 8, 40);
  m_ScoreDisplay.SetBackground(405, 581, "GAME_ERASE", 2);
  m_LevelDisplay.Create("GAME_NUMBERS_LEVEL", 552, 581, 3, 8);
  m_LevelDisplay.SetBackground(550, 581, "GAME_ERASE", 3);
  // Shows what StartingSingles gives for level 1 in each mode, because the belt is still empty and
  // Update does not refresh this number before PHASE_PLAYING.
  m_SinglesDisplay.SetValue(g_nGameMode == GAME_MODE_COURIER ? 7 : 10, true);
  m_ScoreDisplay.SetValue(0, true);
  m_LevelDisplay.SetValue(0, true);

  PlayBeltsInit();
  g_CityPicker.Reset();
  m_nPendingCity = 0;
  g_SingleMeter.Init(21, 479, 750, SINGLEMETER_KIND_SINGLE);
  if (CSceneMgr* pScene = Scene()) {
    pScene->CreateObject(PLAY_CARGODOOR_ID, 0, 0, 10, "CargoDoorLogic", 0);
    pScene->CreateObject(PLAY_CITYSIGN_ID, 0, 0, 199,
                         g_nGameMode == GAME_MODE_COURIER ? "CityTimerSignLogic" : "CitySignLogic", 0);
  }
  CreatePlayButtons();

  // A resumed game does not go through EnterLevelStart, so the snowflakes, displays and first
  // picture that phase would make are made here instead.
  if (g_bResumedGame) {
    WaitCursor();
    const BYTE* pEnd = LoadGameData(SavedGameBlock(), SavedGameBlock() + SavedGameBlockLength());
    ArrowCursorNow();
    // A failed load still returns true: the screen stays up in phase 0 until the queued change to
    // the title is handled. The failure message is queued second, so it is handled after that
    // change. The return also skips the count of started games.
    if (pEnd == nullptr) {
      SetPhase(0);
      g_bResumedGame = 0;
      Post(ID_CHANGESTATE, STATE_TITLE);
      Post(ID_LOADGAMEFAILED, 0);
      GameLog("Load game data failure...\n");
      return true;
    }
    CreateSnowflakes();
    DrawDisplays();
    m_Buttons.Draw(true);
    if (CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr; pDisplay != nullptr && pDisplay->m_pBack != nullptr) {
      if (g_QorEngine.m_pTimedSpriteList != nullptr)
        g_QorEngine.m_pTimedSpriteList->DrawAll(pDisplay->m_pBack, pDisplay->m_pThird);
      if (Scene() != nullptr) Scene()->DrawAll(pDisplay->m_pBack);
      PlayScreenTransition(500);
      RefillBackBuffer();
    }
  } else {
    SetPhase(PHASE_LEVELSTART);
  }
  if (CSceneMgr* pScene = Scene()) {
    if (CAniObject* pLights = pScene->CreateObject(PLAY_LIGHTS_ID, 400, 570, 5, "EffectLightsLogic", 0))
      pLights->SetImage("GAME_LAYOUTS_COMMON_LIGHTS");
  }
  ++g_nGamesStarted;
  GameLog("CPlayState::Init() - Exit\n");
  return true;
}

void CPlayState::Term() {
  GameLog("CPlayState::Term() - Enter\n");
  const bool bEngine = g_QorEngine.IsValid();
  // These calls need a working engine; the rest of Term must also run without one, so the shared
  // globals end up reset either way.
  if (bEngine) {
    StopAllTrainArrivingSounds();
    // The mask has the music group's bit set, which exempts that group from the stop.
    if (g_QorEngine.m_pSoundSetMgr != nullptr) g_QorEngine.m_pSoundSetMgr->StopAllExcept(1u << MUSIC_GROUP);
    // Scenery not yet drawn (a restore that failed half-way) must not outlive its frames.
    if (g_QorEngine.m_pTimedSpriteList != nullptr) g_QorEngine.m_pTimedSpriteList->RemoveAll();
    g_TrainMgr.ReleaseTerrainImages(g_CityPicker.GetTerrain());
  }
  CGameState::Term();
  // A game in which a code counted cannot enter the local boards.
  if (g_TypedCodes.IsCodeUsed()) g_bCodesUsed = 1;
  // Must follow the IsCodeUsed test above, which would otherwise lose its answer.
  g_TypedCodes.Reset();
  if (bEngine && Scene() != nullptr) Scene()->FreeAll();
  m_Buttons.RemoveAll();
  PlayBeltsClear();
  g_bResumedGame = 0;
  g_TrainMgr.Term();
  Reset();
  g_pPlayState = nullptr;
  g_nPlayPhase = 0;
  // A higher start level applies to one game only. EnterTips also reads this value, so leaving it
  // raised would suppress the tips in the next game.
  g_nStartLevel = 1;
  GameLog("CPlayState::Term() - Exit\n");
}

void CPlayState::CreatePlayButtons() {
  // Starts from an empty container, so a repeated call does not add the buttons twice.
  m_Buttons.RemoveAll();
  m_Buttons.Init(g_hMainWnd, nullptr);
  struct Button {
    int nId;
    int x, y;
    DWORD dwCommand;
    const char* pszSet;
    bool bScene;
  };
  const Button aButtons[] = {
      {1, 657, 575, ID_MENU, "GAME_BUTTONS_MENU", false},
      {2, 747, 575, ID_HELP, "GAME_BUTTONS_HELP", false},
      {PLAY_BUTTON_MINIMIZE_ID, 783, 6, ID_MINIMIZE, "GAME_BUTTONS_PLAYMINIMIZE", true},
      {PLAY_BUTTON_CLOSE_ID, 794, 6, ID_CLOSE, "GAME_BUTTONS_PLAYCLOSE", true},
  };
  for (const Button& b : aButtons) {
    if (b.bScene) {
      CKesGuiSpriteButton* pButton = new CKesGuiSpriteButton();
      // The container takes the button over only if Add succeeds. When either step fails the
      // button is still owned here and is deleted, and the screen goes on without it.
      if (!pButton->InitWithSetName(b.nId, b.x, b.y, 999, b.dwCommand, &g_QorEngine, b.pszSet, KESGUI_HOVERABLE) ||
          !m_Buttons.Add(pButton, true))
        delete pButton;
    } else {
      CKesGuiSpritePushButton* pButton = new CKesGuiSpritePushButton();
      if (!pButton->InitWithSetName(b.nId, b.x, b.y, b.dwCommand, &g_QorEngine, b.pszSet, 0, KESGUI_HOVERABLE) ||
          !m_Buttons.Add(pButton, true))
        delete pButton;
    }
  }
  UpdateWindowButtons();
}

// Minimize and close belong to full screen, where the window has no frame of its own. In a window
// they must be disabled as well as hidden, since hiding the scene object alone would leave the
// control able to react.
void CPlayState::UpdateWindowButtons() {
  const bool bWindowed = (g_QorEngine.m_dwFlags & QOR_WINDOWED) != 0;
  for (CKesGuiControl* p = m_Buttons.GetFirst(); p != nullptr; p = m_Buttons.GetNext()) {
    CKesGuiSpriteButton* pButton = dynamic_cast<CKesGuiSpriteButton*>(p);
    if (pButton == nullptr) continue;
    if (bWindowed)
      pButton->m_dwFlags |= KESGUI_DISABLED;
    else
      pButton->m_dwFlags &= ~KESGUI_DISABLED;
    pButton->m_dwFlags |= KESGUI_DIRTY;
    // Looked up anew by instance on each call, so no scene pointer is kept that could outlive its
    // object.
    CAniObject* pObject = Scene() != nullptr ? Scene()->FindObjectByInstance(pButton->m_dwInstance) : nullptr;
    if (pObject != nullptr) {
      if (bWindowed)
        pObject->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
      else
        pObject->m_dwDrawFlags &= ~QOR_DRAW_HIDDEN;
    }
  }
}

void CPlayState::CreateSnowflakes() {
  CSceneMgr* pScene = Scene();
  if (pScene == nullptr) return;
  // EnterLevelStart kills the old flakes before calling this; without that each level would add
  // another 120 or 200.
  const int nCount = g_nGameMode == GAME_MODE_COURIER ? SNOWFLAKES_COURIER : SNOWFLAKES_SCENIC;
  for (int i = 0; i < nCount; ++i) pScene->CreateObject(PLAY_SNOWFLAKE_ID, 0, 0, 198, "EffectSnowFlakeLogic", 0);
}

// Cities count from 1 and frames from 0, so city 3 loads frame 2. The sign's logic is run once
// right away, so it can react before the next regular scene update.
void CPlayState::LoadCitySign(int nCity) {
  if (g_nGameMode != GAME_MODE_SCENIC || nCity < 1) return;
  if (g_QorEngine.m_pImageSetMgr != nullptr)
    g_QorEngine.m_pImageSetMgr->LoadFrame("GAME_CITYSIGNS", nCity - 1, &g_RezMgr, "GAME_IMAGES_CITYSIGNS");
  if (Scene() != nullptr)
    if (CAniObject* pSign = Scene()->FindObjectById(PLAY_CITYSIGN_ID)) RunLogicOnce(pSign);
}

void CPlayState::DrawDisplays() {
  m_ScoreDisplay.Draw();
  m_LevelDisplay.Draw();
  m_SinglesDisplay.Draw();
}

bool CPlayState::SetPhase(int nPhase) {
  // Set before the Enter method runs, because code called from there, such as Update in
  // EnterGameEnd, already looks at the new phase. A failed entry falls back to PHASE_NONE below.
  m_nPhase = nPhase;
  bool bOk = true;
  switch (nPhase) {
    case PHASE_NONE:
    case 5:
    case 6:
    case PHASE_FINISHED:
      break;
    case PHASE_LEVELSTART:
      bOk = EnterLevelStart();
      break;
    case PHASE_TOPLAY:
      // Returned directly because the nested call has already set m_nPhase and handled a failure.
      // PHASE_TOPLAY therefore never lasts until the next frame.
      return SetPhase(PHASE_PLAYING);
    case PHASE_TIPS:
      return EnterTips();
    case PHASE_PLAYING:
      bOk = EnterPlaying();
      break;
    case PHASE_GAMEEND:
      bOk = EnterGameEnd();
      break;
    case PHASE_LEVELEND:
      bOk = EnterLevelEnd();
      break;
    case PHASE_LEVELUP:
      bOk = EnterLevelUp();
      break;
    case PHASE_GAMEOVER:
      bOk = EnterGameOver();
      break;
    default:
      bOk = false;
      break;
  }
  if (!bOk) m_nPhase = PHASE_NONE;
  return bOk;
}

// There is a single slot, so a later call replaces an earlier one, and phase 0 means nothing is
// scheduled. The delay counts in game time from now.
void CPlayState::SchedulePhase(int nPhase, DWORD dwMs) {
  m_nScheduledPhase = nPhase;
  m_dwPhaseDue = g_dwGameTime + dwMs;
}

// Clears the old level first, then sets the parameters, the city and the trains in that order,
// since Build needs the layout from the parameters and the terrain from the city. The belts are
// emptied before the new singles go on.
bool CPlayState::EnterLevelStart() {
  StopAllTrainArrivingSounds();
  g_bPieceHeld = 0;
  g_nBonusCarPercent = 0;
  g_nPiecesPlaced = 0;
  PlayBeltsStartLevel();
  KillObjectsById(PLAY_PIECE_ID, true);
  KillObjectsById(PLAY_SNOWFLAKE_ID, true);
  g_nBestPlacement = 25;
  g_nDiscardPenalty = 5;

  // Loads the new sign before the frame is presented, so it can be seen during the slower loading
  // that follows.
  if (g_nGameMode == GAME_MODE_SCENIC && m_nPendingCity > 0) LoadCitySign(m_nPendingCity);
  PresentFrame();

  g_LevelParams.Set(g_nLevel, g_nGameMode);
  const bool bBonus = BonusRound();
  if (m_nPendingCity > 0) {
    // The old terrain is remembered because SetCity overwrites it. Its images are released only if
    // the terrain changes; two cities with the same terrain keep them loaded.
    const int nOldTerrain = g_CityPicker.GetTerrain();
    g_CityPicker.SetCity(m_nPendingCity);
    if (g_CityPicker.GetTerrain() != nOldTerrain) g_TrainMgr.ReleaseTerrainImages(nOldTerrain);
    LoadCitySign(g_CityPicker.GetCity());
    m_nPendingCity = 0;
  }

  CreateSnowflakes();
  WaitCursor();
  g_TrainMgr.Build(g_LevelParams.m_nLayout, g_CityPicker.GetTerrain());
  LoadPlayMusic();
  ArrowCursorNow();

  const int nSingles = StartingSingles(g_nLevel, g_nGameMode, bBonus);
  for (int i = 0; i < nSingles; ++i) PlayBeltsAddSingle();
  g_nBeltGap = BeltGapForLevel(g_nLevel);

  g_SingleMeter.m_nValue = 0;
  g_SingleMeter.m_nTargetSegments = 0;
  g_SingleMeter.m_nDrawnSegments = 0;
  g_SingleMeter.m_nFullHold = 0;
  g_SingleMeter.m_nMax = MeterMaxForLevel(g_nLevel, g_nGameMode, bBonus);
  g_SingleMeter.m_bDirty = 1;

  m_LevelDisplay.SetValue(g_nLevel, true);
  g_GameMgr.m_nLastLevel = g_nLevel;
  if (g_GameMgr.m_nMaxLevel < g_nLevel) g_GameMgr.m_nMaxLevel = g_nLevel;

  DrawDisplays();
  m_Buttons.Draw(true);
  if (g_nLevel >= 2) PlayGameSound("GAME_LEVELCHANGE");
  Redraw(false);
  SchedulePhase(PHASE_TIPS, 650);
  return true;
}

// Any false result means no tip screen was opened, and EnterTips then goes straight on to play.
// The page's image is loaded first, so a missing picture never opens an empty box, and nothing is
// pushed while another state is already covered.
bool CPlayState::ShowFirstTip() {
  if (g_nTipPage < 0 || g_nTipPage > TIPS_LAST_PAGE_NUMBER || g_bNeverDoGameHints) return false;
  if (g_QorEngine.m_pImageSetMgr == nullptr) return false;
  CImageFrame* pFrame = g_QorEngine.m_pImageSetMgr->LoadFrame("GAME_TIPS", g_nTipPage, &g_RezMgr, "GAME_IMAGES_TIPS");
  if (pFrame == nullptr) return false;
  if (g_StateMgr.m_pCovered != nullptr) return false;
  g_MessageBoxParams.bDim = 1;
  return g_StateMgr.PushState(STATE_GAMEPLAY, 0, 0, 0);
}

bool CPlayState::EnterTips() {
  // Tips are for games started at level 1 and stay out of bonus rounds. If one opens, the phase
  // remains PHASE_TIPS and nothing is scheduled here to leave it.
  if (!g_bNeverDoGameHints && g_nStartLevel < 2 && !BonusRound()) {
    if (g_nTipPage < g_nFurthestTipPage) g_nTipPage = g_nFurthestTipPage;
    if (ShowFirstTip()) return true;
  }
  return SetPhase(PHASE_TOPLAY);
}

bool CPlayState::EnterPlaying() {
  g_TrainMgr.SetAllTrainsState(TRAIN_ARRIVING);
  if (BonusRound()) CreateBonusConductor();
  return true;
}

bool CPlayState::EnterLevelEnd() {
  StopAllTrainArrivingSounds();
  // Times all count from this moment: the shared deadline falls after 250 ms, while the belt
  // explosions and the door opening both start after 1000 ms.
  g_dwSharedDeadline = g_dwGameTime + 250;
  PlayBeltsStopMain();
  RemoveBonusObjects();
  KillObjectsById(TRACK_LIGHTS_OBJECT_ID, true);
  KillObjectsById(1501, true);
  KillObjectsById(1502, true);
  // Pieces still riding are spared here, so that the belt's Explode call below finds them.
  KillObjectsByIdExceptState(PLAY_PIECE_ID, PIECE_STATE_RIDING, true);
  KillObjectsById(PLAY_POPUP_ID, true);
  PlayBeltsExplodeMain(g_dwGameTime + 1000, 250, 999);
  SetDoorOpenAt(g_dwGameTime + 1000);
  const char* pszLogic = g_nGameMode == GAME_MODE_SCENIC ? "LevelEndCasualLogic"
                         : BonusRound()                  ? "LevelEndBonusLogic"
                                                         : "LevelEndHardcoreLogic";
  if (Scene() != nullptr) Scene()->CreateObject(PLAY_LEVELEND_ID, 0, 0, 0, pszLogic, 0);
  return true;
}

bool CPlayState::EnterLevelUp() {
  // Tells whether the level just finished was a bonus round; the parameters for the next level are
  // set later, in EnterLevelStart.
  const bool bWasBonus = BonusRound();
  RemoveBonusObjects();
  g_nLevel = ClampLevel(g_nLevel + 1);
  // Level 2 draws a random city from 1 to 7, and from then on each odd level takes the next one,
  // so level 4 keeps the city of level 3. The choice waits in m_nPendingCity for EnterLevelStart.
  // Courier games change city at once, and only after a bonus round.
  if (g_nGameMode == GAME_MODE_SCENIC) {
    if (g_nLevel == 2)
      m_nPendingCity = rand() % 7 + 1;
    else if (g_nLevel % 2 == 1)
      m_nPendingCity = g_CityPicker.NextCity();
  } else if (bWasBonus) {
    g_CityPicker.SetCity(g_CityPicker.NextCity());
  }
  SchedulePhase(PHASE_LEVELSTART, 500);
  return true;
}

bool CPlayState::EnterGameOver() {
  // A resumed game that is lost takes its saved game with it.
  if (g_bResumedGame) DeleteResumedSavedGame();
  if (Scene() != nullptr) Scene()->CreateObject(PLAY_GAMEOVERSIGN_ID, 400, 250, 999, "GameOverSignLogic", 0);
  return true;
}

bool CPlayState::EnterGameEnd() {
  if (g_bResumedGame) DeleteResumedSavedGame();
  g_GameMgr.m_nLastLevel = g_nLevel;
  // Brings the displays up to the final score and presents a last frame before the end-of-game
  // commands go out.
  Update();
  // Update may not leave the screen, but whoever handles the next two commands may.
  SendMessageA(g_hMainWnd, WM_COMMAND, ID_GAMEENDED, 0);
  Post(ID_HIGHSCORES, 0);
  return true;
}

// Hints 3 and 4 have fixed places on the screen; the others pass -999 for both coordinates and use
// a different logic. A hint is marked as shown only once its object exists, so a failed creation
// can be tried again.
bool CPlayState::ShowHint(int nNumber) {
  if (g_bNeverDoGameHints || nNumber < 1 || nNumber > HINT_COUNT || Scene() == nullptr) return false;
  const bool bStatic = nNumber == 3 || nNumber == 4;
  const int x = nNumber == 3 ? 698 : nNumber == 4 ? 108 : -999;
  const int y = bStatic ? 424 : -999;
  CAniObject* pHint =
      Scene()->CreateObject(PLAY_POPUP_ID, x, y, 212, bStatic ? "PopupStaticHintLogic" : "PopupHintLogic", 0);
  if (pHint == nullptr) return false;
  pHint->SetImageFrame("GAME_POPUPS", nNumber);
  g_abHintShown[nNumber] = 1;
  return true;
}

void CPlayState::UpdateHints() {
  const bool bAllowed = !g_bNeverDoGameHints;
  // The held time only counts while hint 5 may still come.
  if (bAllowed && !g_abHintShown[5])
    g_nHeldPieceTime = g_bPieceHeld ? g_nHeldPieceTime + g_dwFrameDelta : 0;
  // Read and cleared on every call, even when no hint may appear, so an old warning cannot bring
  // up hint 3 later.
  const BYTE bWarning = g_bBeltWarning;
  g_bBeltWarning = 0;
  if (!bAllowed || m_nPhase != PHASE_PLAYING || g_nLevel >= 5 || BonusRound() || ObjectWithIdExists(PLAY_POPUP_ID))
    return;
  const int nSingles = PlayBeltsSinglesWaiting();
  const int nHoles = g_TrainMgr.ClosedHoles();
  const int nEmpty = g_TrainMgr.EmptyCells();
  // The chain shows at most one hint per frame, the lowest number first, and the popup test above
  // holds back the next until this one is gone. Hint 4 needs every empty cell to be a closed hole
  // while a single is waiting, for example 2 holes and 2 empty cells.
  if (!g_abHintShown[1] && g_nRotations == 0 && g_nPiecesPlaced >= 5)
    ShowHint(1);
  else if (!g_abHintShown[2] && g_nSinglesPlaced == 0 && g_nPiecesPlaced >= 6 && nSingles > 0 &&
           g_TrainMgr.LowestCurrentFill() >= 51 && nHoles >= 2)
    ShowHint(2);
  else if (!g_abHintShown[3] && g_nGameMode == GAME_MODE_COURIER && bWarning)
    ShowHint(3);
  else if (!g_abHintShown[4] && g_nSinglesPlaced == 0 && nSingles > 0 && nHoles >= 1 && nHoles == nEmpty)
    ShowHint(4);
  else if (!g_abHintShown[5] && g_nHeldPieceTime >= HINT_HOLD_MS && g_nLevel <= 4)
    ShowHint(5);
}

bool CPlayState::IsStuck() {
  STUCKFACTS f;
  f.nPhase = m_nPhase;
  f.nSinglesWaiting = PlayBeltsSinglesWaiting();
  f.bPieceHeld = g_bPieceHeld != 0;
  f.bMeterAnimating = g_SingleMeter.m_nDrawnSegments != g_SingleMeter.m_nTargetSegments;
  f.bBonusRound = BonusRound();
  // Once Update has scheduled the game-over phase this makes the rule fail, so the 1500 ms are not
  // restarted on every frame.
  f.bPhaseScheduled = m_nScheduledPhase != 0;
  f.bTrainWaitingOrAdvancing =
      g_TrainMgr.AnyTrainInState(TRAIN_WAITING) || g_TrainMgr.AnyTrainInState(TRAIN_ADVANCING);
  // The cells are not counted while a train is waiting or advancing; the zeros do no harm, as the
  // rule has already failed on that fact.
  f.nEmptyCells = f.bTrainWaitingOrAdvancing ? 0 : g_TrainMgr.EmptyCells();
  f.nClosedHoles = f.bTrainWaitingOrAdvancing ? 0 : g_TrainMgr.ClosedHoles();
  return StuckRuleHolds(f);
}

// Watches the first train only. It departs early when its timer runs out before the car is full,
// or when the remaining holes can no longer be filled.
void CPlayState::WatchBonusRound() {
  CTrain* pTrain = &g_TrainMgr.m_aTrains[0];
  if (CGridCar* pCar = pTrain->CurrentCar()) {
    g_nBonusCarPercent = pCar->FillPercent();
    const bool bLoading = pTrain->m_nState == TRAIN_LOADING;
    if (pCar->m_dwTimer == 0 && g_nBonusCarPercent < 100 && bLoading) {
      PlayBonusTimerExpired();
      pTrain->SetState(TRAIN_DEPARTING);
    } else if (bLoading && PlayBeltsSinglesWaiting() == 0 && !g_bPieceHeld && pCar->m_dwTimer > 5000) {
      // Only one-cell holes are left and no single piece to fill them: the round cannot go on.
      const int nHoles = g_TrainMgr.ClosedHoles();
      if (nHoles >= 1 && nHoles == g_TrainMgr.EmptyCells()) {
        PlayBonusTimerExpired();
        pTrain->SetState(TRAIN_DEPARTING);
        pCar->m_bTimerRunning = 0;
      }
    }
  }
  // Update calls this only while no phase is scheduled, so the 333 ms delay is set once. Being
  // scheduled also stops Update's own test for gone trains from ending the level immediately.
  if (pTrain->m_nState == TRAIN_GONE) SchedulePhase(PHASE_LEVELEND, 333);
}

bool CPlayState::Update() {
  if (m_nPhase == PHASE_FINISHED) return true;
  // Publishes the phase to code outside this class before anything below runs for this frame.
  g_nPlayPhase = m_nPhase;
  m_ScoreDisplay.SetValue(g_nScore, false);
  m_LevelDisplay.SetValue(g_nLevel, false);
  // Outside play the last number stays, so emptying or exploding the belts does not change the
  // display.
  if (m_nPhase == PHASE_PLAYING) m_SinglesDisplay.SetValue(PlayBeltsSinglesWaiting(), false);

  PlayBeltsUpdate();
  if (m_nPhase == PHASE_PLAYING) g_TrainMgr.Tick();
  g_SingleMeter.Update();

  UpdateHints();

  if (IsStuck()) {
    g_nGameOverCause = GAMEOVER_STUCK;
    // Ends at the same time as the scheduled phase, 1500 ms from now.
    g_dwSharedDeadline = g_dwGameTime + 1500;
    SchedulePhase(PHASE_GAMEOVER, 1500);
  }

  if (BonusRound() && m_nPhase == PHASE_PLAYING && m_nScheduledPhase == 0 && g_TrainMgr.m_nTrainCount > 0)
    WatchBonusRound();

  // The count test matters because a level without trains must not be taken for one whose trains
  // have all gone. While the trains are still leaving, the main belt is stopped ahead of the
  // level's end.
  if (m_nPhase == PHASE_PLAYING && g_TrainMgr.m_nTrainCount > 0) {
    if (g_TrainMgr.AllTrainsInState(TRAIN_GONE) && m_nScheduledPhase == 0) {
      SetPhase(PHASE_LEVELEND);
    } else if (g_TrainMgr.AllTrainsLeaving()) {
      PlayBeltsStopMain();
    }
  }

  if (g_bDebugMode && ShiftHeld()) DrawDebugInfo(g_bMorePowerups ? ", More Powerups = ON " : "");

  m_Buttons.Update();
  m_Buttons.Draw(false);
  m_SinglesDisplay.Draw();
  m_ScoreDisplay.Draw();
  m_LevelDisplay.Draw();
  // The scene's logics may send commands back into this screen while it draws; the screen stays,
  // since only posted commands change it, but nothing below holds a pointer across this call.
  PresentFrame();

  // The signed difference survives a wrap of the clock: at time 0xFFFFFFF0 with a due time of 5 it
  // is -21, so not yet due, where a plain comparison would fire at once.
  if (m_nScheduledPhase != 0 && (int)(g_dwGameTime - m_dwPhaseDue) >= 0) {
    Post(ID_SETPHASE, m_nScheduledPhase);
    m_nScheduledPhase = 0;
    m_dwPhaseDue = 0;
  }
  // The flags last for one frame. They are cleared after PresentFrame, so the logics run by the
  // scene have had their chance to read them.
  g_bLeftButtonDown = g_bRightButtonDown = g_bKeyDown = g_bRotateRequest = 0;
  return true;
}

bool CPlayState::OnCovered(int nDialogId) {
  StopAllTrainArrivingSounds();
  // Passed on before the name is entered, because Term would do it only when the whole screen
  // closes.
  if (nDialogId == STATE_SCORENAME && g_TypedCodes.IsCodeUsed()) g_bCodesUsed = 1;
  return true;
}

bool CPlayState::OnUncovered(int nDialogId) {
  if (nDialogId == STATE_SCORENAME) {
    // The game is over once the name has been entered: Update and most input handlers return early
    // in this phase while the scores are on their way.
    m_nPhase = PHASE_FINISHED;
    Post(ID_SHOWSCORES, 0);
    return true;
  }
  Redraw(true);
  return true;
}

void CPlayState::LoadPlayMusic() {
  for (int nTrack = 1; nTrack <= MUSIC_TRACK_COUNT; ++nTrack) {
    // MUSIC_PLAY takes 10 characters, which leaves room for 5 digits and the terminator.
    char szName[16];
    snprintf(szName, sizeof(szName), "MUSIC_PLAY%i", nTrack);
    LoadMusic(szName, szName);
  }
}

// F8 puts the next built-in layout into the car under the mouse, F9 random blockers, F11 dumps it.
void CPlayState::DeveloperCarKey(UINT nVirtKey) {
  CTrain* pTrain = g_TrainMgr.TrainAt(g_nMouseX, g_nMouseY);
  CGridCar* pCar = pTrain != nullptr ? pTrain->CurrentCar() : nullptr;
  if (pCar == nullptr) return;
  if (nVirtKey == VK_F8) {
    // The counter moves on only if the layout was applied, so a refused number is tried again
    // until F7 sets it back to 0.
    if (pCar->ApplyLayout(m_nLayoutCounter)) ++m_nLayoutCounter;
  } else if (nVirtKey == VK_F9) {
    pCar->RandomBlockers();
  } else {
    pCar->DumpCarLayout();
  }
}

bool CPlayState::OnKeyDown(UINT nVirtKey, LPARAM lKeyData) {
  (void)lKeyData;
  // Comes before the phase test, so typed codes see every key, including those pressed after the
  // game has finished.
  g_TypedCodes.OnKey(nVirtKey);
  if (m_nPhase == PHASE_FINISHED) return true;
  g_bKeyDown = 1;
  if (nVirtKey == VK_ESCAPE || nVirtKey == VK_PAUSE) {
    // These keys open the menu and must not also count as a key press for the game's logics in the
    // next frame.
    g_bKeyDown = 0;
    if (nVirtKey == VK_PAUSE && g_bDebugMode) return false;
    Post(ID_MENU, 0);
    return true;
  }
  if (nVirtKey == VK_SPACE) {
    g_bRotateRequest = 1;
    return true;
  }
  if (!g_bDebugMode) return true;
  switch (nVirtKey) {
    case VK_UP:
      // Raises the level by 9, and the next EnterLevelUp adds one more: from level 3 to 12, then
      // 13. Both steps stop at LEVEL_MAX.
      if (ShiftHeld()) g_nLevel = g_nLevel + 9 > LEVEL_MAX ? LEVEL_MAX : g_nLevel + 9;
      SetPhase(PHASE_LEVELEND);
      break;
    case VK_RIGHT:
      Post(ID_CODE_FILLCAR, 0);
      break;
    case VK_F7:
      m_nLayoutCounter = 0;
      break;
    case VK_F8:
    case VK_F9:
    case VK_F11:
      DeveloperCarKey(nVirtKey);
      break;
    case VK_F3:
      g_TrainMgr.AddTimeToRunningCars(30000);
      break;
    default:
      break;
  }
  return true;
}

bool CPlayState::OnMouseMove(UINT nFlags, int x, int y) {
  if (m_nPhase == PHASE_FINISHED) return true;
  m_Buttons.OnMouseMove(nFlags, x, y);
  return true;
}

bool CPlayState::OnLButtonDown(UINT nFlags, int x, int y) {
  g_bLeftButtonDown = 1;
  m_Buttons.OnLButtonDown(nFlags, x, y);
  return true;
}

bool CPlayState::OnLButtonUp(UINT nFlags, int x, int y) {
  if (m_nPhase == PHASE_FINISHED) return true;
  m_Buttons.OnLButtonUp(nFlags, x, y);
  return true;
}

// Finds the first single riding the belt and runs its logic once as if it had been clicked with
// the left button. The real button flags are put back afterwards, and the search ends there, so
// the list is not walked further after a logic has run.
bool CPlayState::PickUpSingle() {
  CSceneMgr* pScene = Scene();
  if (pScene == nullptr) return false;
  for (CAniObject* p = pScene->GetFirstObject(); p != nullptr; p = pScene->GetNextObject()) {
    if (p->m_dwId != PLAY_PIECE_ID || p->GetLogic() == nullptr) continue;
    CLogic* pLogic = p->GetLogic();
    if (pLogic->m_dwState != PIECE_STATE_RIDING || pLogic->m_nWords[PIECE_W_SINGLE] == 0) continue;
    pLogic->m_dwState = PIECE_STATE_PICKED;
    const BYTE bLeft = g_bLeftButtonDown, bRight = g_bRightButtonDown;
    g_bLeftButtonDown = 1;
    g_bRightButtonDown = 0;
    RunLogicOnce(p);
    g_bLeftButtonDown = bLeft;
    g_bRightButtonDown = bRight;
    return true;
  }
  return false;
}

// A right click over a filled cell of any grid car picks up no single.
static bool MouseOverTakenCell(int x, int y) {
  for (int i = 0; i < g_TrainMgr.m_nTrainCount && i < TRAINMGR_MAX_TRAINS; ++i) {
    const CTrain& train = g_TrainMgr.m_aTrains[i];
    for (int n = 0; n < train.m_nUnitCount; ++n) {
      CTrainUnit* pUnit = train.UnitAt(n);
      if (pUnit == nullptr || pUnit->GetType() != TRAINUNIT_GRIDCAR) continue;
      // A result of 0 means an empty cell and CARGRID_OUTSIDE a point off the grid; anything else
      // is taken. The type test above is what makes the cast valid.
      const DWORD dwCell = static_cast<CGridCar*>(pUnit)->CellAtScreen(x, y);
      if (dwCell != 0 && dwCell != CARGRID_OUTSIDE) return true;
    }
  }
  return false;
}

bool CPlayState::OnRButtonDown(UINT nFlags, int x, int y) {
  if (m_nPhase == PHASE_FINISHED) return true;
  g_bRightButtonDown = 1;
  // A button that uses the click, or a piece already in hand, ends the handling before any single
  // is looked for.
  if (m_Buttons.OnRButtonDown(nFlags, x, y) || g_bPieceHeld) return true;
  if (PlayBeltsSinglesWaiting() <= 0) {
    PlayGameSound("GAME_BADCLICK");
    return true;
  }
  if (MouseOverTakenCell(x, y)) return true;
  // If singles are counted but none is riding yet, the click does nothing and stays silent.
  if (!PickUpSingle() && PlayBeltsSinglesWaiting() <= 0) PlayGameSound("GAME_BADCLICK");
  return true;
}

bool CPlayState::RecreateImages() {
  CGameState::RecreateImages();
  g_TrainMgr.RecreateSurfaces();
  // The windowed flag is read again here, so the two window buttons match the current display
  // mode.
  UpdateWindowButtons();
  return true;
}

bool CPlayState::RestoreImages() {
  CGameState::RestoreImages();
  g_TrainMgr.RestoreSurfaces();
  return true;
}

bool CPlayState::Redraw(bool bFlip) {
  (void)bFlip;
  // The order matters: the scenery is saved as the base frame before numbers, meter and buttons
  // are drawn. Saved later, they would be part of the background and old digits would show
  // through.
  g_TrainMgr.BuildScenery();
  KeepBackAsSavedFrame();
  DrawDisplays();
  g_SingleMeter.Draw(false);
  m_Buttons.Draw(true);
  PresentFrame();
  return true;
}

// A game can be saved only during play, so the timed phases between levels never end up in a saved
// game.
bool CPlayState::CanSaveNow() const { return m_nPhase == PHASE_PLAYING && IsBonusRoundSteady(); }

CState* NewPlayState() { return new CPlayState(); }
