// tinselrail-drive: runs the game headless from WinMain on with scripted input; see README.md.

#include <algorithm>
#include <chrono>
#include <png.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Resources.h"
#include "app/QorApp.h"
#include "app/QorEngine.h"
#include "app/QorWnd.h"
#include "directx/ddraw_ext.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "play/BonusRound.h"
#include "play/CarGrid.h"
#include "play/GameRecord.h"
#include "play/GridCar.h"
#include "play/Piece.h"
#include "play/PieceBelt.h"
#include "play/PlayState.h"
#include "play/Train.h"
#include "play/TrainMgr.h"
#include "scene/AniObject.h"
#include "scene/Logic.h"
#include "scene/SceneMgr.h"
#include "scores/HighScoreMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameApp.h"
#include "shell/GameMgr.h"
#include "shell/GameState.h"
#include "shell/GameStateMgr.h"
#include "shell/GameUtil.h"
#include "shell/LoadingState.h"
#include "shell/Settings.h"
#include "shell/StateFactory.h"
#include "support/LeaderboardService_for_testing.h"
#include "wininet/wininet_ext.h"
#include "shell/StateNames.h"
#include "shell/Transitions.h"
#include "shell/WinMain.h"
#include "win32/win32_ext.h"

namespace {

struct Event {
  unsigned nFrame = 0;
  std::string sKind;
  std::vector<std::string> args;
  std::string sRest;  // the text after the kind, for "text"
  int nLine = 0;
};

struct Shot {
  unsigned nFrame = 0;
  std::string sPath;
  bool bScreen = false;  // the primary surface rather than the back buffer
  bool bWindow = false;  // what the window shows, checked against the primary
};

struct Options {
  unsigned nFrames = 120;
  std::string sScript;
  std::vector<Shot> shots;
  bool bLog = false;
  std::string sArgs;
  std::string sDir;
  bool bRealClock = false;
  std::string sLoadingScreen;     // the loading screen as it ends
  std::string sTransitionScreen;  // the first transition half-way
  std::string sService;           // the loopback leaderboard service's mode at the start; empty: none
  std::string sFrameTimes;        // each frame's real duration, written here
  bool bNoFrameCap = false;       // frames run as fast as the machine allows
  int nEndAfterLevel = 0;         // the scripted player closes the run once this level is over
  std::string sPhaseScreens;      // a folder: the screen a second into every phase of the game
                                  // (a game over at once)
  bool bSeed = false;             // the game's random numbers restarted from nSeed on frame 1
  unsigned nSeed = 0;
};

// Everything the idle hook needs; the hook is a plain function.
struct Run {
  Options opt;
  std::vector<Event> events;
  size_t nNextEvent = 0;
  unsigned nFrames = 0;
  unsigned long long nIdlePasses = 0;
  unsigned long long nPassesSinceFrame = 0;
  bool bWindowSeen = false;
  bool bCloseSent = false;
  unsigned nCloseFrame = 0;
  std::string sCloseBy;
  bool bStalled = false;
  DWORD dwLastFps = 0;
  DWORD dwLastDelta = 0;
  DWORD dwMinDelta = 0xFFFFFFFF;
  DWORD dwMaxDelta = 0;
  int nShotFailures = 0;
};

Run g_Run;

// Stands in for a start-up screen the factory cannot make yet: shows the state's background from
// its archive folder and presents frames, so the run walks on through the real start-up.
class CStandInState : public CGameState {
public:
  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override {
    if (!CGameState::Init(nId, dwParam1, dwParam2, dwFlags)) return false;
    if (LoadBackground(GetName(), DISPLAY_THIRD_ID, false)) RefillBackBuffer();
    printf("drive: stand-in %s state entered (background %s)\n", GetName(),
           m_szBackground[0] ? m_szBackground : "not found");
    return true;
  }
};

CState* NewStandInState() { return new CStandInState(); }

// Puts stand-ins in the rows of the start-up states that have no screen of their own yet.
void RegisterStandIns() {
  for (int nId : {STATE_LOADING, STATE_LOGO}) {
    PFNNEWGAMESTATE pfnReal = SetStateCreator(nId, NewStandInState);
    if (pfnReal != nullptr) {
      SetStateCreator(nId, pfnReal);
    } else {
      printf("drive: %s has no screen yet; a stand-in takes its place\n", GetStateName(nId));
    }
  }
}

// Idle passes without a frame after which the run is given up (the window never became active).
const unsigned long long kStallPasses = 2000000;

bool ParseUnsigned(const std::string& s, unsigned* pValue) {
  if (s.empty()) return false;
  char* pEnd = nullptr;
  errno = 0;
  unsigned long v = strtoul(s.c_str(), &pEnd, 10);
  if (errno != 0 || *pEnd != '\0' || v > 0xFFFFFFFFul) return false;
  *pValue = (unsigned)v;
  return true;
}

bool ParseInt(const std::string& s, int* pValue) {
  if (s.empty()) return false;
  char* pEnd = nullptr;
  errno = 0;
  long v = strtol(s.c_str(), &pEnd, 0);
  if (errno != 0 || *pEnd != '\0' || v < -32768 || v > 65535) return false;
  *pValue = (int)v;
  return true;
}

bool ParseKey(const std::string& s, UINT* pVk) {
  static const std::map<std::string, UINT> names = {
      {"ESCAPE", VK_ESCAPE}, {"RETURN", VK_RETURN}, {"ENTER", VK_RETURN}, {"SPACE", VK_SPACE},
      {"BACK", VK_BACK},     {"TAB", VK_TAB},       {"LEFT", VK_LEFT},    {"RIGHT", VK_RIGHT},
      {"UP", VK_UP},         {"DOWN", VK_DOWN},     {"SHIFT", VK_SHIFT},  {"CONTROL", VK_CONTROL},
      {"CTRL", VK_CONTROL},  {"MENU", VK_MENU},     {"ALT", VK_MENU},     {"PAUSE", VK_PAUSE},
      {"DELETE", VK_DELETE}, {"HOME", VK_HOME},     {"END", VK_END},
  };
  auto it = names.find(s);
  if (it != names.end()) {
    *pVk = it->second;
    return true;
  }
  if (s.size() == 1 && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= '0' && s[0] <= '9'))) {
    *pVk = (UINT)s[0];
    return true;
  }
  unsigned n = 0;
  if (s.size() >= 2 && s[0] == 'F' && ParseUnsigned(s.substr(1), &n) && n >= 1 && n <= 12) {
    *pVk = VK_F1 + n - 1;
    return true;
  }
  int v = 0;
  if (ParseInt(s, &v) && v > 0 && v < 256) {
    *pVk = (UINT)v;
    return true;
  }
  return false;
}

bool LoadScript(const std::string& sPath, std::vector<Event>* pEvents) {
  std::ifstream in(sPath);
  if (!in) {
    fprintf(stderr, "drive: cannot read script %s\n", sPath.c_str());
    return false;
  }
  std::string sLine;
  int nLine = 0;
  while (std::getline(in, sLine)) {
    ++nLine;
    size_t nStart = sLine.find_first_not_of(" \t\r");
    if (nStart == std::string::npos || sLine[nStart] == '#') continue;
    std::istringstream words(sLine);
    std::string sFrame;
    Event ev;
    ev.nLine = nLine;
    words >> sFrame >> ev.sKind;
    std::getline(words, ev.sRest);
    size_t nText = ev.sRest.find_first_not_of(" \t");
    ev.sRest = nText == std::string::npos ? "" : ev.sRest.substr(nText);
    while (!ev.sRest.empty() && (ev.sRest.back() == '\r' || ev.sRest.back() == '\n')) ev.sRest.pop_back();
    if (ev.sKind != "text") {
      // Comments may follow the arguments of every event but text.
      std::string sArgs = ev.sRest.substr(0, ev.sRest.find('#'));
      std::istringstream argWords(sArgs);
      std::string sArg;
      while (argWords >> sArg) ev.args.push_back(sArg);
    }
    if (!ParseUnsigned(sFrame, &ev.nFrame) || ev.sKind.empty()) {
      fprintf(stderr, "drive: %s:%d: expected \"<frame> <event> [arguments]\"\n", sPath.c_str(), nLine);
      return false;
    }
    pEvents->push_back(ev);
  }
  // Keep the file order within a frame.
  for (size_t i = 1; i < pEvents->size(); ++i) {
    for (size_t j = i; j > 0 && (*pEvents)[j - 1].nFrame > (*pEvents)[j].nFrame; --j)
      std::swap((*pEvents)[j - 1], (*pEvents)[j]);
  }
  return true;
}

// The scripted player: it asks the game where a piece fits (the trains' own placement test),
// then moves, picks up, turns and drops it with the mouse like a player, one input a frame.
struct AutoStep {
  const char* pszKind;  // "move", "ldown", "lup", "rdown", "rup"
  int x, y;
};

struct AutoPlayer {
  bool bOn = false;
  bool bIdle = false;  // never picks a piece: the belt fills up
  // Asks for singles (the typed code's command) when a hole waits and none is left, since it
  // cannot throw a piece away; every ask is reported.
  bool bHelped = false;
  unsigned nNextHelp = 0;
  int nHelps = 0;
  int nNoPlans = 0;  // plans in a row that found no place
  std::vector<AutoStep> steps;
  size_t nNext = 0;
  int nLastPhase = -1;
  int nLastLevel = 0;
  int nPlacements = 0;
  int nWaitFrames = 0;
  bool bStopping = false;  // stops once no piece is held and no step is left
  DWORD dwBonusState = 0;  // the bonus conductor's state last reported
  // The level being timed: its first playing frame and when it came, on the wall clock.
  bool bTiming = false;
  unsigned nTimedFrom = 0;
  std::chrono::steady_clock::time_point tTimedFrom;
  std::chrono::steady_clock::duration tPlayerTime{};  // spent in the player's own search
  // The next phase screen: its frame (0 none) and file.
  unsigned nPhaseShotFrame = 0;
  std::string sPhaseShot;
};

AutoPlayer g_Auto;

void StartAutoPlay(const Event& ev, HWND hWnd) {
  // "off": the player finishes the placement in hand, then lets go of the game.
  if (ev.args[0] == "off") {
    g_Auto.bStopping = true;
    return;
  }
  int nMode = 1;
  ParseInt(ev.args[0], &nMode);
  g_Auto = AutoPlayer();
  g_Auto.bOn = true;
  int nLevel = 1;
  for (size_t i = 1; i < ev.args.size(); ++i) {
    if (ev.args[i] == "idle") g_Auto.bIdle = true;
    if (ev.args[i] == "helped") g_Auto.bHelped = true;
    if (ev.args[i] == "level" && i + 1 < ev.args.size()) ParseInt(ev.args[++i], &nLevel);
  }
  g_nGameMode = nMode;
  // As the level dialog would choose it.
  g_nStartLevel = nLevel;
  // The scripted player has turned the tips pages off; they would hold the game clock.
  g_bNeverDoGameHints = 1;
  printf("drive: autoplay %s%s\n", nMode == 2 ? "Courier" : "Scenic",
         g_Auto.bIdle ? " (idle)" : g_Auto.bHelped ? " (helped)" : "");
  PostMessageA(hWnd, WM_COMMAND, (WPARAM)ID_NEWGAME, 0);
}

// How hard the car under (x, y) would be to finish with the piece placed there, on a copy of its
// grid: every pocket of fewer than four empty cells counts, the smaller the more (a one-cell hole
// takes a single, the scarcest piece). -1 when the copy cannot take the piece.
// bCells: every cell of a small pocket counts once instead, so that a single goes where it
// shrinks a pocket rather than into open floor.
int PocketsAfter(CTrain* pTrain, CPiece* pPiece, int x, int y, bool bPlace, bool bCells) {
  CGridCar* pCar = pTrain->CurrentCar();
  if (pCar == nullptr) return -1;
  CCarGrid grid = pCar->m_Grid;
  if (bPlace) {
    int gx = 0, gy = 0;
    pCar->ScreenToGrid(x, y, &gx, &gy);
    const DWORD dwColumn = pPiece->m_dwColumn, dwRow = pPiece->m_dwRow;
    const bool bPlaced = grid.Place(pPiece, gx + grid.m_nStepX / 2, gy + grid.m_nStepY / 2);
    pPiece->m_dwColumn = dwColumn;
    pPiece->m_dwRow = dwRow;
    if (!bPlaced) return -1;
  }
  const int nColumns = grid.m_nColumns, nRows = grid.m_nRows;
  std::vector<char> seen(size_t(nColumns * nRows), 0);
  int nPenalty = 0;
  for (int r0 = 0; r0 < nRows; ++r0)
    for (int c0 = 0; c0 < nColumns; ++c0) {
      if (seen[size_t(r0 * nColumns + c0)] || grid.Get(c0, r0) != 0) continue;
      std::vector<std::pair<int, int>> todo = {{c0, r0}};
      seen[size_t(r0 * nColumns + c0)] = 1;
      int nSize = 0;
      while (!todo.empty()) {
        auto [c, r] = todo.back();
        todo.pop_back();
        ++nSize;
        const int aStep[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& d : aStep) {
          const int nc = c + d[0], nr = r + d[1];
          if (nc < 0 || nr < 0 || nc >= nColumns || nr >= nRows) continue;
          if (seen[size_t(nr * nColumns + nc)] || grid.Get(nc, nr) != 0) continue;
          seen[size_t(nr * nColumns + nc)] = 1;
          todo.push_back({nc, nr});
        }
      }
      const int aWeight[4] = {0, bCells ? 1 : 10, bCells ? 2 : 4, bCells ? 3 : 2};
      if (nSize < 4) nPenalty += aWeight[nSize];
    }
  return nPenalty;
}

// Where the piece fits best in some current car after nTurns turns: the place that leaves the
// fewest small pockets, then the snuggest (the most of its four one-cell shifts that do not
// fit), then the lowest. The piece is turned back. *pnHoleChange: how the car's pockets change.
bool FindFit(CPiece* pPiece, int* pnTurns, int* px, int* py, int* pnHoleChange, bool bCells) {
  const int kCell = 24;
  long long nBest = -1;
  int nBestChange = 0;
  // Many points of the scan give one place in the grid: its pockets are counted once, and each
  // car's pockets as they are now once for the whole search.
  int anBefore[TRAINMGR_MAX_TRAINS];
  for (int& n : anBefore) n = -2;
  for (int nTurn = 0; nTurn < 4; ++nTurn) {
    std::map<long long, int> pockets;
    for (int y = 2; y < 470; y += 4)
      for (int x = 2; x < 798; x += 4) {
        CTrain* pTrain = g_TrainMgr.TrainAt(x, y);
        if (pTrain == nullptr || pTrain->m_nState != TRAIN_LOADING || !pTrain->CanPlacePiece(pPiece, x, y)) continue;
        int nSnug = 0;
        const int aShift[4][2] = {{kCell, 0}, {-kCell, 0}, {0, kCell}, {0, -kCell}};
        for (const auto& d : aShift)
          if (g_TrainMgr.TrainAt(x + d[0], y + d[1]) != pTrain || !pTrain->CanPlacePiece(pPiece, x + d[0], y + d[1]))
            ++nSnug;
        CGridCar* pCar = pTrain->CurrentCar();
        if (pCar == nullptr) continue;
        const int nTrain = int(pTrain - g_TrainMgr.m_aTrains);
        int gx = 0, gy = 0;
        pCar->ScreenToGrid(x, y, &gx, &gy);
        const CPieceShape* pShape = &pPiece->m_Shapes[pPiece->m_dwRotation & 3];
        const long long nKey = (long long)nTrain << 40 |
                               (long long)(pCar->m_Grid.ShapeColumn(pShape, gx + pCar->m_Grid.m_nStepX / 2) & 0xFFFFF) << 20 |
                               (pCar->m_Grid.ShapeRow(pShape, gy + pCar->m_Grid.m_nStepY / 2) & 0xFFFFF);
        auto it = pockets.find(nKey);
        if (it == pockets.end()) it = pockets.emplace(nKey, PocketsAfter(pTrain, pPiece, x, y, true, bCells)).first;
        const int nPockets = it->second;
        if (nPockets < 0) continue;
        if (anBefore[nTrain] == -2) anBefore[nTrain] = PocketsAfter(pTrain, pPiece, x, y, false, bCells);
        const int nChange = nPockets - anBefore[nTrain];
        const long long nScore = (100 - nChange) * 1000000LL + nSnug * 1000 + y;
        if (nScore > nBest) {
          nBest = nScore;
          nBestChange = nChange;
          *pnTurns = nTurn, *px = x, *py = y;
        }
      }
    pPiece->Rotate();
  }
  // Four turns bring the piece back as it was.
  if (pnHoleChange != nullptr) *pnHoleChange = nBestChange;
  return nBest >= 0;
}

// Whether a car at its loading point has a one-cell hole.
bool AnyCarHasHole() {
  for (int t = 0; t < g_TrainMgr.m_nTrainCount; ++t) {
    CTrain* pTrain = &g_TrainMgr.m_aTrains[t];
    if (pTrain->m_nState == TRAIN_LOADING && pTrain->CurrentCar() != nullptr &&
        pTrain->CurrentCar()->ClosedHoleCount() > 0)
      return true;
  }
  return false;
}

// Of the riding pieces within reach (the singles belt's front one only), the one whose best place
// leaves the car the fewest small pockets, the front one first among equals.
void PlanPlacement(bool bSinglesAnywhere) {
  CSceneMgr* pScene = g_QorEngine.m_pSceneMgr;
  if (pScene == nullptr) return;
  CAniObject* pBest = nullptr;
  int nBestChange = 0, nBestTurns = 0, nBestX = 0, nBestY = 0;
  const CPieceBelt* apBelts[2] = {&g_MainBelt, &g_SinglesBelt};
  for (const CPieceBelt* pBelt : apBelts) {
    const int nLook = pBelt == &g_SinglesBelt ? (pBelt->m_nCount > 0 ? 1 : 0) : pBelt->m_nCount;
    for (int i = 0; i < nLook; ++i) {
      CAniObject* pObject = pScene->FindObjectByInstance(pBelt->m_adwEntries[i]);
      if (pObject == nullptr || pObject->GetLogic() == nullptr) continue;
      if (pObject->GetLogic()->m_dwState != PIECE_STATE_RIDING || pObject->m_nX > 760 || pObject->m_nX < 0) continue;
      CPiece* pPiece = GetObjectPiece(pObject);
      int nTurns = 0, x = 0, y = 0, nHoleChange = 0;
      const bool bSingle = pBelt == &g_SinglesBelt;
      if (bSingle && bSinglesAnywhere && pBest != nullptr) continue;
      if (pPiece == nullptr || !FindFit(pPiece, &nTurns, &x, &y, &nHoleChange, bSingle && bSinglesAnywhere)) continue;
      // Singles are kept for the holes nothing else can fill: a one-cell hole first, and when
      // nothing else fits, any pocket too small for the other pieces.
      // Blocked with the belt filling up, a single may go anywhere it does no harm.
      const bool bBlocked = bSinglesAnywhere && g_Auto.nNoPlans >= 3 && g_MainBelt.m_nCount >= 4;
      if (bSingle && (nHoleChange > 0 || (nHoleChange == 0 && !bBlocked))) continue;
      if (pBest != nullptr && nHoleChange >= nBestChange) continue;
      pBest = pObject;
      nBestChange = nHoleChange, nBestTurns = nTurns, nBestX = x, nBestY = y;
    }
  }
  if (pBest == nullptr) return;
  // A place that leaves a new small pocket can wait for a better piece while the belt has room.
  if (nBestChange > 0 && !bSinglesAnywhere && g_MainBelt.m_nCount < 4) return;
  const int x = nBestX, y = nBestY;
  g_Auto.steps = {{"move", pBest->m_nX, pBest->m_nY}, {"ldown", pBest->m_nX, pBest->m_nY},
                  {"lup", pBest->m_nX, pBest->m_nY},  {"move", x, y}};
  for (int t = 0; t < nBestTurns; ++t) {
    g_Auto.steps.push_back({"rdown", x, y});
    g_Auto.steps.push_back({"rup", x, y});
  }
  g_Auto.steps.push_back({"move", x, y});
  g_Auto.steps.push_back({"ldown", x, y});
  g_Auto.steps.push_back({"lup", x, y});
  g_Auto.nNext = 0;
}

bool ShootScreen(const std::string& sPath, std::string* pWhy);

// From a level's first playing frame to its end display or game-over sign: frames and wall time.
void TimeLevel(int nPhase) {
  if (nPhase == PHASE_PLAYING && !g_Auto.bTiming) {
    g_Auto.bTiming = true;
    g_Auto.nTimedFrom = g_Run.nFrames;
    g_Auto.tTimedFrom = std::chrono::steady_clock::now();
    g_Auto.tPlayerTime = {};
    return;
  }
  if (!g_Auto.bTiming || (nPhase != PHASE_LEVELEND && nPhase != PHASE_GAMEOVER)) return;
  g_Auto.bTiming = false;
  const unsigned nFrames = g_Run.nFrames - g_Auto.nTimedFrom;
  const long long nMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                              g_Auto.tTimedFrom)
                            .count();
  const long long nPlayerMs = std::chrono::duration_cast<std::chrono::milliseconds>(g_Auto.tPlayerTime).count();
  const long long nGameMs = nMs - nPlayerMs;
  printf("drive: autoplay level %d played: %u frames in %lld ms (%.0f frames per second; the game alone %lld ms, "
         "%.0f frames per second), %s\n",
         g_nLevel, nFrames, nMs, nMs > 0 ? nFrames * 1000.0 / double(nMs) : 0.0, nGameMs,
         nGameMs > 0 ? nFrames * 1000.0 / double(nGameMs) : 0.0, nPhase == PHASE_LEVELEND ? "passed" : "game over");
  if (g_Run.opt.nEndAfterLevel > 0 && (g_nLevel >= g_Run.opt.nEndAfterLevel || nPhase == PHASE_GAMEOVER) &&
      !g_Run.bCloseSent) {
    // The run ends once the screen of this phase is saved.
    const unsigned nLast = g_Run.nFrames + 61;
    if (nLast < g_Run.opt.nFrames) g_Run.opt.nFrames = nLast;
  }
}

void AutoPlayStep(HWND hWnd);

// One frame of the player; the time its search takes is kept apart from the game's.
void AutoPlayFrame(HWND hWnd) {
  if (!g_Auto.bOn || g_pPlayState == nullptr) return;
  const auto tStart = std::chrono::steady_clock::now();
  AutoPlayStep(hWnd);
  if (g_Auto.bTiming) g_Auto.tPlayerTime += std::chrono::steady_clock::now() - tStart;
}

void AutoPlayStep(HWND hWnd) {
  const int nPhase = g_pPlayState->m_nPhase;
  if (nPhase != g_Auto.nLastPhase || g_nLevel != g_Auto.nLastLevel || g_Run.nFrames % 1000 == 0) {
    printf("drive: autoplay frame %u: level %d phase %d score %d placements %d cause %d\n", g_Run.nFrames, g_nLevel,
           nPhase, g_nScore, g_Auto.nPlacements, g_nGameOverCause);
    if (nPhase != g_Auto.nLastPhase && !g_Run.opt.sPhaseScreens.empty()) {
      char szName[64];
      snprintf(szName, sizeof(szName), "/level%02d-phase%02d.png", g_nLevel, nPhase);
      g_Auto.sPhaseShot = g_Run.opt.sPhaseScreens + szName;
      // A game over is shot at once, to show the cars before the sign covers them.
      g_Auto.nPhaseShotFrame = g_Run.nFrames + (nPhase == PHASE_GAMEOVER ? 1 : 60);
    }
    g_Auto.nLastPhase = nPhase;
    g_Auto.nLastLevel = g_nLevel;
    TimeLevel(nPhase);
  }
  if (g_Auto.nPhaseShotFrame != 0 && g_Run.nFrames >= g_Auto.nPhaseShotFrame) {
    g_Auto.nPhaseShotFrame = 0;
    std::string sWhy;
    if (ShootScreen(g_Auto.sPhaseShot, &sWhy)) {
      printf("drive: frame %u: saved the screen as %s\n", g_Run.nFrames, g_Auto.sPhaseShot.c_str());
    } else {
      printf("drive: frame %u: no screen %s: %s\n", g_Run.nFrames, g_Auto.sPhaseShot.c_str(), sWhy.c_str());
      ++g_Run.nShotFailures;
    }
  }
  CSceneObject* pConductor = FindBonusConductor();
  const DWORD dwBonusState = pConductor != nullptr ? pConductor->GetLogic()->m_dwState : 0;
  if (dwBonusState != g_Auto.dwBonusState) {
    printf("drive: autoplay frame %u: bonus conductor %u\n", g_Run.nFrames, dwBonusState);
    g_Auto.dwBonusState = dwBonusState;
  }
  if (nPhase != PHASE_PLAYING || g_Auto.bIdle) {
    g_Auto.steps.clear();
    // The level-end display and the game-over sign wait for a click once they have counted up.
    if ((nPhase == PHASE_LEVELEND || nPhase == PHASE_GAMEOVER) && g_Run.nFrames % 120 == 0) {
      TrInjectMouse(hWnd, WM_LBUTTONDOWN, 400, 300);
      TrInjectMouse(hWnd, WM_LBUTTONUP, 400, 300);
    }
    return;
  }
  if (g_Auto.nNext < g_Auto.steps.size()) {
    const AutoStep& st = g_Auto.steps[g_Auto.nNext++];
    const std::string k = st.pszKind;
    if (k == "move") TrInjectMouse(hWnd, WM_MOUSEMOVE, st.x, st.y);
    if (k == "ldown") TrInjectMouse(hWnd, WM_LBUTTONDOWN, st.x, st.y);
    if (k == "lup") TrInjectMouse(hWnd, WM_LBUTTONUP, st.x, st.y);
    if (k == "rdown") TrInjectMouse(hWnd, WM_RBUTTONDOWN, st.x, st.y);
    if (k == "rup") TrInjectMouse(hWnd, WM_RBUTTONUP, st.x, st.y);
    if (g_Auto.nNext == g_Auto.steps.size()) ++g_Auto.nPlacements;
    return;
  }
  if (g_bPieceHeld) return;
  if (g_Auto.bStopping) {
    g_Auto = AutoPlayer();
    printf("drive: autoplay off at frame %u\n", g_Run.nFrames);
    return;
  }
  const bool bBlocked = g_Auto.nNoPlans >= 3 && g_MainBelt.m_nCount >= 4;
  if (g_Auto.bHelped && g_SinglesBelt.m_nCount == 0 && g_Run.nFrames >= g_Auto.nNextHelp &&
      (AnyCarHasHole() || bBlocked)) {
    g_Auto.nNextHelp = g_Run.nFrames + 300;
    ++g_Auto.nHelps;
    printf("drive: autoplay frame %u: level %d: singles asked for (%d so far)\n", g_Run.nFrames, g_nLevel,
           g_Auto.nHelps);
    PostMessageA(hWnd, WM_COMMAND, (WPARAM)ID_CODE_SINGLES, 0);
    return;
  }
  if (g_Auto.nWaitFrames > 0) {
    --g_Auto.nWaitFrames;
    return;
  }
  g_Auto.steps.clear();
  PlanPlacement(false);
  // Nothing else fits, or only badly: a single may shrink any small pocket.
  if (g_Auto.steps.empty()) PlanPlacement(true);
  g_Auto.nNoPlans = g_Auto.steps.empty() ? g_Auto.nNoPlans + 1 : 0;
  if (g_Auto.steps.empty()) g_Auto.nWaitFrames = 10;
}

// Checks an event's arguments before the run starts, so a bad script never half-runs.
// The leaderboard service on loopback, when the run asks for one; every host of the game's
// rotation goes to it.
CLeaderboardService* g_pService = nullptr;

bool ServiceMode(const std::string& sMode, CLeaderboardService::EMode* peMode) {
  if (sMode == "normal") *peMode = CLeaderboardService::MODE_NORMAL;
  else if (sMode == "dead") *peMode = CLeaderboardService::MODE_REFUSE;
  else if (sMode == "stall") *peMode = CLeaderboardService::MODE_STALL;
  else return false;
  return true;
}

void SetServiceMode(const std::string& sMode) {
  CLeaderboardService::EMode eMode;
  if (g_pService == nullptr || !ServiceMode(sMode, &eMode)) {
    printf("drive: no service to set to %s\n", sMode.c_str());
    return;
  }
  g_pService->SetMode(eMode);
  printf("drive: frame %u: service %s\n", g_Run.nFrames, sMode.c_str());
}

bool CheckEvent(const Event& ev, const std::string& sScript) {
  auto bad = [&](const char* pszWhy) {
    fprintf(stderr, "drive: %s:%d: %s: %s\n", sScript.c_str(), ev.nLine, ev.sKind.c_str(), pszWhy);
    return false;
  };
  int n = 0;
  UINT vk = 0;
  const std::string& k = ev.sKind;
  if (k == "move" || k == "ldown" || k == "lup" || k == "rdown" || k == "rup" || k == "click") {
    if (ev.args.size() != 2 || !ParseInt(ev.args[0], &n) || !ParseInt(ev.args[1], &n))
      return bad("expected X Y");
    return true;
  }
  if (k == "key" || k == "keydown" || k == "keyup") {
    if (ev.args.size() != 1 || !ParseKey(ev.args[0], &vk)) return bad("expected one key name or number");
    return true;
  }
  if (k == "text") return ev.sRest.empty() ? bad("expected the text") : true;
  if (k == "activate") {
    if (ev.args.size() != 1 || !ParseInt(ev.args[0], &n)) return bad("expected 0 or 1");
    return true;
  }
  if (k == "close") return ev.args.empty() ? true : bad("takes no arguments");
  if (k == "command") {
    if (ev.args.empty() || ev.args.size() > 2 || !ParseInt(ev.args[0], &n) ||
        (ev.args.size() == 2 && !ParseInt(ev.args[1], &n)))
      return bad("expected ID [LPARAM]");
    return true;
  }
  if (k == "push") {
    if (ev.args.size() != 1 || !ParseInt(ev.args[0], &n)) return bad("expected a state id");
    return true;
  }
  if (k == "autoplay") {
    if (ev.args.size() == 1 && ev.args[0] == "off") return true;
    if (ev.args.empty() || !ParseInt(ev.args[0], &n) || (n != 1 && n != 2))
      return bad("expected MODE (1 Scenic, 2 Courier) [idle|helped] [level N]");
    for (size_t i = 1; i < ev.args.size(); ++i) {
      if (ev.args[i] == "idle" || ev.args[i] == "helped") continue;
      if (ev.args[i] == "level" && i + 1 < ev.args.size() && ParseInt(ev.args[i + 1], &n) && n >= 1 && n <= 999) {
        ++i;
        continue;
      }
      return bad("expected MODE (1 Scenic, 2 Courier) [idle|helped] [level N]");
    }
    return true;
  }
  if (k == "pick") return ev.args.size() == 1 ? true : bad("expected one path");
  if (k == "autostop") return ev.args.empty() ? true : bad("takes no arguments");
  if (k == "service") {
    CLeaderboardService::EMode eMode;
    return ev.args.size() == 1 && ServiceMode(ev.args[0], &eMode) ? true : bad("expected normal, dead or stall");
  }
  return bad("unknown event");
}

void Deliver(const Event& ev, HWND hWnd) {
  int x = 0, y = 0;
  if (ev.args.size() == 2) {
    ParseInt(ev.args[0], &x);
    ParseInt(ev.args[1], &y);
  }
  UINT vk = 0;
  if (!ev.args.empty()) ParseKey(ev.args[0], &vk);
  const std::string& k = ev.sKind;
  if (k == "move") TrInjectMouse(hWnd, WM_MOUSEMOVE, x, y);
  if (k == "ldown" || k == "click") TrInjectMouse(hWnd, WM_LBUTTONDOWN, x, y);
  if (k == "lup" || k == "click") TrInjectMouse(hWnd, WM_LBUTTONUP, x, y);
  if (k == "rdown") TrInjectMouse(hWnd, WM_RBUTTONDOWN, x, y);
  if (k == "rup") TrInjectMouse(hWnd, WM_RBUTTONUP, x, y);
  if (k == "keydown" || k == "key") TrInjectKey(hWnd, vk, TRUE);
  if (k == "keyup" || k == "key") TrInjectKey(hWnd, vk, FALSE);
  if (k == "text") TrInjectText(hWnd, ev.sRest.c_str());
  if (k == "activate") {
    int n = 0;
    ParseInt(ev.args[0], &n);
    TrInjectInput(hWnd, WM_ACTIVATEAPP, (WPARAM)n, 0);
  }
  if (k == "command") {
    int nId = 0, nParam = 0;
    ParseInt(ev.args[0], &nId);
    if (ev.args.size() == 2) ParseInt(ev.args[1], &nParam);
    PostMessageA(hWnd, WM_COMMAND, (WPARAM)nId, (LPARAM)nParam);
  }
  // A dialog opened over the current screen, as the screen that owns it would.
  if (k == "push") {
    int nState = 0;
    ParseInt(ev.args[0], &nState);
    if (!g_StateMgr.PushState(nState, 0, 0, 0)) printf("drive: state %i could not be opened\n", nState);
  }
  if (k == "autoplay") StartAutoPlay(ev, hWnd);
  // The scripted player lets go; the script's own input plays on.
  if (k == "autostop") g_Auto.bOn = false;
  // The file the next open-file dialog chooses, as the player would.
  if (k == "pick") TrSetHeadlessFileName(ev.args[0].c_str());
  if (k == "service") SetServiceMode(ev.args[0]);
  if (k == "close" && !g_Run.bCloseSent) {
    PostMessageA(hWnd, WM_CLOSE, 0, 0);
    g_Run.bCloseSent = true;
    g_Run.nCloseFrame = g_Run.nFrames;
    g_Run.sCloseBy = "script";
  }
}

bool WritePng(const std::string& sPath, const std::vector<uint32_t>& pixels, int nWidth, int nHeight) {
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = (png_uint_32)nWidth;
  image.height = (png_uint_32)nHeight;
  image.format = PNG_FORMAT_BGRA;  // XRGB8888 words, little-endian
  std::vector<uint32_t> opaque(pixels);
  for (uint32_t& p : opaque) p |= 0xFF000000u;
  if (!png_image_write_to_file(&image, sPath.c_str(), 0, opaque.data(), 0, nullptr)) {
    fprintf(stderr, "drive: writing %s failed: %s\n", sPath.c_str(), image.message);
    return false;
  }
  return true;
}

bool ReadPng(const std::string& sPath, std::vector<uint32_t>* pPixels, int* pnWidth, int* pnHeight) {
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, sPath.c_str())) {
    fprintf(stderr, "drive: reading %s failed: %s\n", sPath.c_str(), image.message);
    return false;
  }
  image.format = PNG_FORMAT_BGRA;
  pPixels->assign(size_t(image.width) * image.height, 0);
  if (!png_image_finish_read(&image, nullptr, pPixels->data(), 0, nullptr)) {
    fprintf(stderr, "drive: reading %s failed: %s\n", sPath.c_str(), image.message);
    return false;
  }
  *pnWidth = int(image.width);
  *pnHeight = int(image.height);
  return true;
}

// Two saved screens side by side: how many pixels of the rectangle (left, top, right, bottom;
// all of it when right is 0) differ by more than a shade in some channel.
int ComparePngs(const std::string& sFirst, const std::string& sSecond, int nLeft, int nTop, int nRight, int nBottom) {
  std::vector<uint32_t> a, b;
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  if (!ReadPng(sFirst, &a, &w1, &h1) || !ReadPng(sSecond, &b, &w2, &h2)) return 1;
  if (w1 != w2 || h1 != h2) {
    printf("drive: compare: sizes differ (%dx%d, %dx%d)\n", w1, h1, w2, h2);
    return 1;
  }
  if (nRight == 0) nRight = w1, nBottom = h1;
  nLeft = std::max(nLeft, 0), nTop = std::max(nTop, 0);
  nRight = std::min(nRight, w1), nBottom = std::min(nBottom, h1);
  size_t nDiffer = 0, nCount = 0;
  for (int y = nTop; y < nBottom; ++y)
    for (int x = nLeft; x < nRight; ++x) {
      const size_t i = size_t(y) * size_t(w1) + size_t(x);
      ++nCount;
      for (int nShift = 0; nShift < 24; nShift += 8)
        if (std::abs(int((a[i] >> nShift) & 0xFF) - int((b[i] >> nShift) & 0xFF)) > 24) {
          ++nDiffer;
          break;
        }
    }
  printf("drive: compare: %zu of %zu pixels differ\n", nDiffer, nCount);
  return 0;
}

// Spreads a channel of m bits to 8 bits.
uint32_t Channel(uint32_t dwPixel, uint32_t dwMask) {
  if (dwMask == 0) return 0;
  int nShift = 0;
  while (!((dwMask >> nShift) & 1)) ++nShift;
  uint32_t dwMax = dwMask >> nShift;
  return ((dwPixel & dwMask) >> nShift) * 255 / dwMax;
}

bool ShootBackBuffer(const std::string& sPath, std::string* pWhy) {
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  if (!g_QorEngine.IsValid() || pDisplay == nullptr || pDisplay->m_pBack == nullptr ||
      pDisplay->m_pBack->m_pSurface == nullptr || pDisplay->m_pBack->m_pSurface->GetSurface() == nullptr) {
    *pWhy = "no display yet";
    return false;
  }
  IDirectDrawSurface2* pSurface = pDisplay->m_pBack->m_pSurface->GetSurface();
  DDSURFACEDESC desc;
  memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  if (FAILED(pSurface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr)) || desc.lpSurface == nullptr) {
    *pWhy = "the back buffer cannot be locked";
    return false;
  }
  int nWidth = (int)desc.dwWidth, nHeight = (int)desc.dwHeight;
  DWORD dwBytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
  const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
  std::vector<uint32_t> pixels((size_t)nWidth * nHeight);
  for (int y = 0; y < nHeight; ++y) {
    const BYTE* pRow = (const BYTE*)desc.lpSurface + (size_t)y * desc.lPitch;
    for (int x = 0; x < nWidth; ++x) {
      uint32_t p = 0;
      memcpy(&p, pRow + (size_t)x * dwBytes, dwBytes);
      pixels[(size_t)y * nWidth + x] =
          Channel(p, pf.dwRBitMask) << 16 | Channel(p, pf.dwGBitMask) << 8 | Channel(p, pf.dwBBitMask);
    }
  }
  pSurface->Unlock(nullptr);
  if (!WritePng(sPath, pixels, nWidth, nHeight)) {
    *pWhy = "the PNG could not be written";
    return false;
  }
  return true;
}

bool ShootScreen(const std::string& sPath, std::string* pWhy) {
  int nWidth = 0, nHeight = 0;
  TrGetPrimaryPixels(nullptr, 0, &nWidth, &nHeight);
  if (nWidth <= 0 || nHeight <= 0) {
    *pWhy = "no display yet";
    return false;
  }
  std::vector<uint32_t> pixels((size_t)nWidth * nHeight);
  if (!TrGetPrimaryPixels(pixels.data(), pixels.size(), &nWidth, &nHeight)) {
    *pWhy = "the screen cannot be read";
    return false;
  }
  if (!WritePng(sPath, pixels, nWidth, nHeight)) {
    *pWhy = "the PNG could not be written";
    return false;
  }
  return true;
}

// What the window shows: saved, and checked to be the screen fitted into the window's real size
// at its aspect ratio, centred between black bars. The fit is worked out here on its own.
bool ShootWindow(const std::string& sPath, std::string* pWhy) {
  int nPicW = 0, nPicH = 0, nWinW = 0, nWinH = 0;
  TrGetPrimaryPixels(nullptr, 0, &nPicW, &nPicH);
  TrGetShownWindowPixels(nullptr, 0, &nWinW, &nWinH);
  if (nPicW <= 0 || nPicH <= 0 || nWinW <= 0 || nWinH <= 0) {
    *pWhy = "no display or window yet";
    return false;
  }
  std::vector<uint32_t> picture((size_t)nPicW * nPicH), shown((size_t)nWinW * nWinH);
  if (!TrGetPrimaryPixels(picture.data(), picture.size(), nullptr, nullptr) ||
      !TrGetShownWindowPixels(shown.data(), shown.size(), nullptr, nullptr)) {
    *pWhy = "the window cannot be read";
    return false;
  }
  if (!WritePng(sPath, shown, nWinW, nWinH)) {
    *pWhy = "the PNG could not be written";
    return false;
  }
  double scale = std::min((double)nWinW / nPicW, (double)nWinH / nPicH);
  int nBoxW = (int)(nPicW * scale), nBoxH = (int)(nPicH * scale);
  int nBoxX = (nWinW - nBoxW) / 2, nBoxY = (nWinH - nBoxH) / 2;
  printf("drive: window %dx%d, picture %dx%d at %d,%d\n", nWinW, nWinH, nBoxW, nBoxH, nBoxX, nBoxY);
  int nBad = 0;
  for (int gy = 1; gy < 24; ++gy)
    for (int gx = 1; gx < 32; ++gx) {
      int x = nBoxX + gx * nBoxW / 32, y = nBoxY + gy * nBoxH / 24;
      int px = (int)((x - nBoxX) / scale), py = (int)((y - nBoxY) / scale);
      bool bMatch = false;  // scalers round differently: any picture pixel next to it will do
      for (int dy = -1; dy <= 1 && !bMatch; ++dy)
        for (int dx = -1; dx <= 1 && !bMatch; ++dx) {
          int qx = std::clamp(px + dx, 0, nPicW - 1), qy = std::clamp(py + dy, 0, nPicH - 1);
          bMatch = shown[(size_t)y * nWinW + x] == picture[(size_t)qy * nPicW + qx];
        }
      if (!bMatch) ++nBad;
    }
  const int nBars[][2] = {{nBoxX / 2, nWinH / 2}, {nWinW - 1 - nBoxX / 2, nWinH / 2},
                          {nWinW / 2, nBoxY / 2}, {nWinW / 2, nWinH - 1 - nBoxY / 2}};
  for (int i = 0; i < 4; ++i) {
    bool bBar = i < 2 ? nBoxX > 1 : nBoxY > 1;
    if (bBar && shown[(size_t)nBars[i][1] * nWinW + nBars[i][0]] != 0) ++nBad;
  }
  if (nBad > 0) {
    *pWhy = std::to_string(nBad) + " sampled points differ from the screen";
    return false;
  }
  printf("drive: the window shows the screen, letterboxed\n");
  return true;
}

void TakeShots(unsigned nFrame) {
  for (const Shot& shot : g_Run.opt.shots) {
    if (shot.nFrame != nFrame) continue;
    std::string sWhy;
    bool bDone = shot.bWindow   ? ShootWindow(shot.sPath, &sWhy)
                 : shot.bScreen ? ShootScreen(shot.sPath, &sWhy)
                                : ShootBackBuffer(shot.sPath, &sWhy);
    if (bDone) {
      printf("drive: frame %u: saved %s as %s\n", nFrame,
             shot.bWindow ? "the window" : shot.bScreen ? "the screen" : "the back buffer", shot.sPath.c_str());
    } else {
      printf("drive: frame %u: shot %s skipped: %s\n", nFrame, shot.sPath.c_str(), sWhy.c_str());
      ++g_Run.nShotFailures;
    }
  }
}

void ReportWindow(HWND hWnd) {
  char szTitle[128] = "";
  GetWindowTextA(hWnd, szTitle, sizeof(szTitle));
  RECT rcClient = {0, 0, 0, 0}, rcWindow = {0, 0, 0, 0};
  GetClientRect(hWnd, &rcClient);
  GetWindowRect(hWnd, &rcWindow);
  printf("drive: window created: \"%s\", client %dx%d, outer %dx%d, style 0x%08X\n", szTitle,
         (int)(rcClient.right - rcClient.left), (int)(rcClient.bottom - rcClient.top),
         (int)(rcWindow.right - rcWindow.left), (int)(rcWindow.bottom - rcWindow.top),
         (unsigned)GetWindowLongA(hWnd, GWL_STYLE));
}

// The real time each frame took, with the screen it was on, for a run to show (never judged here).
std::vector<std::pair<double, int>> g_FrameTimes;
std::chrono::steady_clock::time_point g_LastFrameAt;

// The screen (and any dialog over it) and the last game's ranks as the last frame left them.
int g_nLastScreen = -1, g_nLastDialog = -1;
NEWSCOREENTRY g_LastNewScore = {nullptr, 0, 0, 0};

void RecordFrameTime() {
  g_nLastScreen = g_StateMgr.m_pCovered != nullptr   ? g_StateMgr.m_pCovered->m_nId
                  : g_StateMgr.m_pCurrent != nullptr ? g_StateMgr.m_pCurrent->m_nId
                                                     : -1;
  g_nLastDialog = g_StateMgr.m_pCovered != nullptr && g_StateMgr.m_pCurrent != nullptr ? g_StateMgr.m_pCurrent->m_nId : -1;
  g_LastNewScore = g_NewScoreEntry;
  if (g_Run.opt.sFrameTimes.empty()) return;
  auto now = std::chrono::steady_clock::now();
  double dMs = g_Run.nFrames > 1 ? std::chrono::duration<double, std::milli>(now - g_LastFrameAt).count() : 0.0;
  g_LastFrameAt = now;
  CState* pState = g_StateMgr.m_pCurrent;
  g_FrameTimes.push_back({dMs, pState != nullptr ? pState->m_nId : -1});
}

void WriteFrameTimes() {
  if (g_Run.opt.sFrameTimes.empty()) return;
  std::ofstream out(g_Run.opt.sFrameTimes);
  out << "# frame ms state\n";
  double dMax = 0.0;
  for (size_t i = 0; i < g_FrameTimes.size(); ++i) {
    out << (i + 1) << " " << g_FrameTimes[i].first << " " << g_FrameTimes[i].second << "\n";
    if (i > 0) dMax = std::max(dMax, g_FrameTimes[i].first);
  }
  printf("drive: frame times written to %s (%zu frames, longest %.1f ms)\n", g_Run.opt.sFrameTimes.c_str(),
         g_FrameTimes.size(), dMax);
}

void OnIdlePass(CQorApp* pApp, bool bFrameRan) {
  HWND hWnd = pApp->m_pWnd != nullptr ? pApp->m_pWnd->m_hWnd : nullptr;
  ++g_Run.nIdlePasses;
  if (hWnd == nullptr) return;
  if (!g_Run.bWindowSeen) {
    g_Run.bWindowSeen = true;
    ReportWindow(hWnd);
  }
  if (bFrameRan) {
    ++g_Run.nFrames;
    RecordFrameTime();
    g_Run.nPassesSinceFrame = 0;
    g_Run.dwLastFps = g_GameMgr.m_dwFps;
    g_Run.dwLastDelta = g_dwFrameDelta;
    if (g_Run.nFrames > 1) {
      if (g_dwFrameDelta < g_Run.dwMinDelta) g_Run.dwMinDelta = g_dwFrameDelta;
      if (g_dwFrameDelta > g_Run.dwMaxDelta) g_Run.dwMaxDelta = g_dwFrameDelta;
    }
    // The game manager set its cap during start-up; lifting it here holds for the whole run.
    if (g_Run.nFrames == 1 && g_Run.opt.bNoFrameCap) g_GameMgr.SetFrameRate(0);
    // The start-up seeded from the tick count; a fixed seed makes a scripted game repeatable.
    if (g_Run.nFrames == 1 && g_Run.opt.bSeed) TrSrand(g_Run.opt.nSeed);
    TakeShots(g_Run.nFrames);
    AutoPlayFrame(hWnd);
  } else if (++g_Run.nPassesSinceFrame == kStallPasses && !g_Run.bCloseSent) {
    g_Run.bStalled = true;
    g_Run.bCloseSent = true;
    g_Run.sCloseBy = "driver (no frame ran: the application never became active)";
    PostMessageA(hWnd, WM_CLOSE, 0, 0);
    return;
  }
  // Events of the frames run so far go into the queue now; the next frame sees them.
  while (g_Run.nNextEvent < g_Run.events.size() && g_Run.events[g_Run.nNextEvent].nFrame <= g_Run.nFrames)
    Deliver(g_Run.events[g_Run.nNextEvent++], hWnd);
  if (g_Run.nFrames >= g_Run.opt.nFrames && !g_Run.bCloseSent) {
    g_Run.bCloseSent = true;
    g_Run.nCloseFrame = g_Run.nFrames;
    g_Run.sCloseBy = "driver";
    PostMessageA(hWnd, WM_CLOSE, 0, 0);
  }
}

bool ParseShot(const char* pszArg, bool bScreen, Options* pOpt, bool bWindow = false) {
  std::string s(pszArg);
  size_t nColon = s.find(':');
  Shot shot;
  shot.bScreen = bScreen;
  shot.bWindow = bWindow;
  if (nColon == std::string::npos || !ParseUnsigned(s.substr(0, nColon), &shot.nFrame) || shot.nFrame == 0 ||
      nColon + 1 >= s.size())
    return false;
  shot.sPath = s.substr(nColon + 1);
  pOpt->shots.push_back(shot);
  return true;
}

// The loading screen with the bar as far as the loaders took it, just before it ends.
class CDriveLoadingState : public CLoadingState {
public:
  void Term() override {
    std::string sWhy;
    if (!g_Run.opt.sLoadingScreen.empty()) {
      if (ShootScreen(g_Run.opt.sLoadingScreen, &sWhy))
        printf("drive: loading (%i%%): saved the screen as %s\n", s_nPercent, g_Run.opt.sLoadingScreen.c_str());
      else
        Failed("loading", sWhy);
    }
    CLoadingState::Term();
  }
  static void Failed(const char* pszWhat, const std::string& sWhy) {
    printf("drive: %s: no screen saved (%s)\n", pszWhat, sWhy.c_str());
    ++g_Run.nShotFailures;
  }
};

CState* NewDriveLoadingState() { return new CDriveLoadingState(); }

// Saves the screen once the first transition has shown half of it.
class CHalfWayObserver : public CTransitionSink {
public:
  void ShowRect(const RECT& rc) override {
    if (m_bDone) return;
    m_nPixels += (long)(rc.right - rc.left) * (rc.bottom - rc.top);
    if (m_nPixels < GAME_SCREEN_WIDTH * GAME_SCREEN_HEIGHT / 2) return;
    m_bDone = true;
    std::string sWhy;
    if (ShootScreen(g_Run.opt.sTransitionScreen, &sWhy))
      printf("drive: transition half-way: saved the screen as %s\n", g_Run.opt.sTransitionScreen.c_str());
    else
      CDriveLoadingState::Failed("transition", sWhy);
  }
  void Step(DWORD) override {}
  void BlockShown() override {}
  long m_nPixels = 0;
  bool m_bDone = false;
};

CHalfWayObserver g_HalfWay;

int Usage() {
  fprintf(stderr,
          "usage: tinselrail-drive [--frames N] [--script FILE] [--shot FRAME:PATH] [--screen FRAME:PATH]\n"
          "                        [--window FRAME:PATH]\n"
          "                        [--log] [--args \"...\"] [--dir DIR] [--real-clock]\n"
          "                        [--loading-screen PATH] [--transition-screen PATH]\n"
          "                        [--no-frame-cap] [--end-after-level N] [--phase-screens DIR]\n"
          "                        [--seed N]\n"
          "                        [--service normal|dead|stall] [--frame-times PATH]\n"
          "       tinselrail-drive --compare FIRST.png SECOND.png [LEFT TOP RIGHT BOTTOM]\n");
  return 2;
}

bool ParseOptions(int argc, char** argv, Options* pOpt) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool bHasValue = i + 1 < argc;
    if (a == "--frames" && bHasValue) {
      if (!ParseUnsigned(argv[++i], &pOpt->nFrames) || pOpt->nFrames == 0) return false;
    } else if (a == "--script" && bHasValue) {
      pOpt->sScript = argv[++i];
    } else if (a == "--shot" && bHasValue) {
      if (!ParseShot(argv[++i], false, pOpt)) return false;
    } else if (a == "--screen" && bHasValue) {
      if (!ParseShot(argv[++i], true, pOpt)) return false;
    } else if (a == "--window" && bHasValue) {
      if (!ParseShot(argv[++i], false, pOpt, true)) return false;
    } else if (a == "--args" && bHasValue) {
      pOpt->sArgs = argv[++i];
    } else if (a == "--dir" && bHasValue) {
      pOpt->sDir = argv[++i];
    } else if (a == "--loading-screen" && bHasValue) {
      pOpt->sLoadingScreen = argv[++i];
    } else if (a == "--transition-screen" && bHasValue) {
      pOpt->sTransitionScreen = argv[++i];
    } else if (a == "--log") {
      pOpt->bLog = true;
    } else if (a == "--real-clock") {
      pOpt->bRealClock = true;
    } else if (a == "--service" && bHasValue) {
      pOpt->sService = argv[++i];
      CLeaderboardService::EMode eMode;
      if (!ServiceMode(pOpt->sService, &eMode)) return false;
    } else if (a == "--frame-times" && bHasValue) {
      pOpt->sFrameTimes = argv[++i];
    } else if (a == "--phase-screens" && bHasValue) {
      pOpt->sPhaseScreens = argv[++i];
    } else if (a == "--seed" && bHasValue) {
      if (!ParseUnsigned(argv[++i], &pOpt->nSeed)) return false;
      pOpt->bSeed = true;
    } else if (a == "--no-frame-cap") {
      pOpt->bNoFrameCap = true;
    } else if (a == "--end-after-level" && bHasValue) {
      unsigned nLevel = 0;
      if (!ParseUnsigned(argv[++i], &nLevel) || nLevel == 0 || nLevel > 999) return false;
      pOpt->nEndAfterLevel = int(nLevel);
    } else {
      return false;
    }
  }
  return true;
}

void PrintFile(const std::string& sPath) {
  std::ifstream in(sPath);
  if (!in) {
    printf("drive: no log at %s\n", sPath.c_str());
    return;
  }
  printf("drive: log %s:\n", sPath.c_str());
  std::string sLine;
  while (std::getline(in, sLine)) printf("%s\n", sLine.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Line by line, so the report survives a crash at exit.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  Options& opt = g_Run.opt;
  if ((argc == 4 || argc == 8) && std::string(argv[1]) == "--compare") {
    int anRect[4] = {0, 0, 0, 0};
    for (int i = 0; argc == 8 && i < 4; ++i)
      if (!ParseInt(argv[4 + i], &anRect[i])) return Usage();
    return ComparePngs(argv[2], argv[3], anRect[0], anRect[1], anRect[2], anRect[3]);
  }
  if (!ParseOptions(argc, argv, &opt)) return Usage();
  if (!opt.sScript.empty()) {
    if (!LoadScript(opt.sScript, &g_Run.events)) return 2;
    for (const Event& ev : g_Run.events)
      if (!CheckEvent(ev, opt.sScript)) return 2;
  }

  TrPreferNullDevices();

  // The run folder stands for the executable's folder: settings, log and saves land there.
  if (opt.sDir.empty()) {
    const char* pszTmp = getenv("TMPDIR");
    std::string sTemplate = std::string(pszTmp != nullptr && *pszTmp ? pszTmp : "/tmp") + "/tinselrail-drive.XXXXXX";
    std::vector<char> buf(sTemplate.begin(), sTemplate.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) {
      fprintf(stderr, "drive: cannot make a run folder: %s\n", strerror(errno));
      return 1;
    }
    opt.sDir = buf.data();
  } else {
    // The folder and any parents it lacks: a fresh build tree has none of them yet.
    for (size_t n = opt.sDir.find('/', 1); n != std::string::npos; n = opt.sDir.find('/', n + 1))
      mkdir(opt.sDir.substr(0, n).c_str(), 0755);
    mkdir(opt.sDir.c_str(), 0755);
  }
  std::string sExe = opt.sDir + "/tinselrail";
  TrSetModuleFileName(sExe.c_str());
  // The registry values the game writes at exit stay with the run too.
  setenv("XDG_CONFIG_HOME", (opt.sDir + "/config").c_str(), 1);
  printf("drive: run folder %s\n", opt.sDir.c_str());
  std::string sIni = opt.sDir + "/Tinselrail.ini";
  if (opt.bLog) WritePrivateProfileStringA("Internal", "EnableLogging", "1", sIni.c_str());

  if (!opt.bRealClock) TrSetFakeClock(TRUE, 1000, 1);

  TrRegisterGameResources();
  RegisterStandIns();
  if (!opt.sLoadingScreen.empty()) SetStateCreator(STATE_LOADING, NewDriveLoadingState);
  if (!opt.sTransitionScreen.empty()) SetTransitionObserver(&g_HalfWay);
  CLeaderboardService service;
  if (!opt.sService.empty()) {
    if (!service.Start()) {
      fprintf(stderr, "drive: the leaderboard service could not start\n");
      return 1;
    }
    g_pService = &service;
    TrInternetSetLoopbackPort(service.Port());
    printf("drive: leaderboard service on 127.0.0.1:%d\n", service.Port());
    SetServiceMode(opt.sService);
  }
  QorSetIdleHook(OnIdlePass);
  std::vector<char> cmdLine(opt.sArgs.begin(), opt.sArgs.end());
  cmdLine.push_back('\0');
  DWORD dwStart = timeGetTime();
  int nResult = WinMain(GetModuleHandleA(nullptr), nullptr, cmdLine.data(), SW_SHOWNORMAL);
  DWORD dwElapsed = timeGetTime() - dwStart;
  QorSetIdleHook(nullptr);
  SetTransitionObserver(nullptr);

  printf("drive: WinMain returned %d\n", nResult);
  if (!g_Run.bWindowSeen) printf("drive: no window was made\n");
  printf("drive: frames ticked: %u\n", g_Run.nFrames);
  if (g_Run.nFrames > 0) {
    printf("drive: fps latched: %u (cap %d) on the %s clock\n", (unsigned)g_Run.dwLastFps, GAME_FRAME_RATE,
           opt.bRealClock ? "real" : "fake");
    if (g_Run.nFrames > 1)
      printf("drive: frame delta: %u..%u ms, game clock %u ms, run %u ms\n", (unsigned)g_Run.dwMinDelta,
             (unsigned)g_Run.dwMaxDelta, (unsigned)g_dwGameTime, (unsigned)dwElapsed);
  }
  // The loop ending normally is clean whoever asked for the close (the game itself after a Yes).
  bool bClean = nResult == 1 && !g_Run.bStalled;
  if (g_Run.bCloseSent)
    printf("drive: closed by %s after frame %u\n", g_Run.sCloseBy.c_str(), g_Run.nCloseFrame);
  else if (nResult == 1)
    printf("drive: closed by the game after frame %u\n", g_Run.nFrames);
  printf("drive: quit: %s\n", bClean ? "clean (WM_CLOSE, WM_DESTROY, WM_QUIT)" : "not clean");
  printf("drive: exit status %d\n", GetProcessExitStatus());
  WriteFrameTimes();
  printf("drive: last screen %s%s%s\n", g_nLastScreen >= 0 ? GetStateName(g_nLastScreen) : "none",
         g_nLastDialog >= 0 ? " under " : "", g_nLastDialog >= 0 ? GetStateName(g_nLastDialog) : "");
  if (g_pService != nullptr)
    printf("drive: new score entry: daily rank %d all-time rank %d\n", g_LastNewScore.nDailyRank,
           g_LastNewScore.nAllTimeRank);
  if (g_pService != nullptr) {
    printf("drive: the service saw %d requests\n", service.RequestCount());
    for (const char* pszBoard : {"cou", "cou_daily", "scn", "scn_daily"})
      for (const auto& entry : service.Board(pszBoard)) {
        auto field = [&entry](const char* k) {
          auto it = entry.find(k);
          return it == entry.end() ? std::string() : it->second;
        };
        printf("drive: service board %s: %s %s level %s\n", pszBoard, field("name").c_str(), field("score").c_str(),
               field("level").c_str());
      }
    service.Stop();
    g_pService = nullptr;
    TrInternetSetLoopbackPort(0);
  }
  if (opt.bLog) PrintFile(opt.sDir + "/tinselrail.log");
  if (!opt.bRealClock) TrSetFakeClock(FALSE, 0, 0);
  return bClean && g_Run.nShotFailures == 0 ? 0 : 1;
}
