/*
 * Sets up one to three trains on a chosen track layout, draws the matching scenery and feeds the
 * lights, timers and signs beside the tracks. Build and Load both start with Term, fill the train
 * array, and draw the scenery last, because the horizontal scenery reads each train's direction.
 * After that Tick steps the trains, while the scene calls the logic functions at the end, which
 * read train state through raw pointers into the array. Loops over trains stop at the train count,
 * so a partly built layout still works with the trains it has.
 */
#include "play/TrainMgr.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "app/QorEngine.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "play/CityPicker.h"
#include "play/GameRecord.h"
#include "play/GridCar.h"
#include "play/TrainUnit.h"
#include "scene/AniObject.h"
#include "scene/LogicMap.h"
#include "scene/ParentObject.h"
#include "scene/RandomBag.h"
#include "scene/SaveBytes.h"
#include "scene/SceneMgr.h"
#include "scene/TimedSpriteList.h"
#include "shell/GameMgr.h"
#include "shell/GameSounds.h"
#include "shell/GameUtil.h"

CTrainMgr g_TrainMgr;

CLogic* FindOrAddLogic(PFNQORLOGIC pfnTick, LPCSTR pszName);

namespace {

// A train waits beyond these before its lights start flashing for it.
#define LIGHTS_FAR_NORTH_Y 1200
// The two horizontal limits mirror each other on an 800-pixel screen: an eastbound train stops
// being far at -600, a westbound one at 1400, and 800 - (-600) = 1400. The west test uses >=,
// hence 1401.
#define LIGHTS_FAR_EAST_X (-600)
#define LIGHTS_FAR_WEST_X 1401
// The lights' state after their first tick; it must differ from LOGIC_STATE_FIRST so that the
// setup runs once.
#define LIGHTS_STATE_WATCHING 90002u
// Two digits are shown for minutes and two for seconds, so a longer time is held at 99:59.
#define TIMER_MAX_MINUTES 99
#define TIMER_MAX_SECONDS 59

// Bonus rounds of Courier mode run without track timers, so both the timer plates and the timer
// objects depend on this test, not on the mode alone.
bool IsCourierTimed() { return g_nGameMode == GAME_MODE_COURIER && !g_LevelParams.m_nBonusRound; }

CTimedSpriteList* Sprites() { return g_QorEngine.m_pTimedSpriteList; }

void AddSetFrame(int x, int y, LPCSTR pszSet, int nFrame) {
  if (CTimedSpriteList* pList = Sprites()) pList->AddNamedSetFrame(x, y, pszSet, nFrame, 0);
}

// Gives null when the manager, the set or the frame is missing, so callers need only one test.
CImageFrame* FindFrame(LPCSTR pszSet, int nFrame) {
  CImageSetMgr* pMgr = g_QorEngine.m_pImageSetMgr;
  CImageSet* pSet = pMgr != nullptr ? pMgr->FindSet(pszSet) : nullptr;
  return pSet != nullptr ? pSet->GetFrame(nFrame) : nullptr;
}

// A missing frame counts as hot spot 0, which lets the border placement go on without its image.
int HotX(LPCSTR pszSet, int nFrame) {
  CImageFrame* pFrame = FindFrame(pszSet, nFrame);
  return pFrame != nullptr ? pFrame->m_nHotX : 0;
}

int HotY(LPCSTR pszSet, int nFrame) {
  CImageFrame* pFrame = FindFrame(pszSet, nFrame);
  return pFrame != nullptr ? pFrame->m_nHotY : 0;
}

// The four terrain sets: name part and the frames each holds.
struct TERRAINSET {
  const char* pszPart;
  // Both ends are included, and loading and releasing walk the same range, so a changed range here
  // serves both.
  int nFirst, nLast;
};
const TERRAINSET kTerrainSets[] = {{"TILES", 1, 1}, {"BORDERS", 1, 3}, {"TRACKSVERT", 1, 2}, {"TRACKSHORZ", 1, 2}};

}  // namespace

CTrainMgr::CTrainMgr() : m_nTrainCount(0), m_nLayout(0), m_nTerrain(0), m_nOrientation(0) {}

// The game manager's shut-down releases the trains while the engine lives; at program exit the
// engine may be gone already, so only trains still held are released here.
CTrainMgr::~CTrainMgr() {
  if (m_nTrainCount > 0) Term();
}

// Terrains count from 1, and null marks a number without a word: 1 gives GRASS, 6 gives BLACKTOP,
// 0 and 7 give null. Loading, releasing and drawing all stop on null.
LPCSTR CTrainMgr::TerrainWord(int nTerrain) {
  static const char* const s_apszWords[] = {"GRASS", "DIRT", "SNOW", "WHEAT", "SAND", "BLACKTOP"};
  return nTerrain >= 1 && nTerrain <= 6 ? s_apszWords[nTerrain - 1] : nullptr;
}

// The range test comes first so that other layouts give 0 tracks, which makes the scenery loops do
// nothing.
int CTrainMgr::TrackCount(int nLayout) { return nLayout >= 1 && nLayout <= 5 ? LevelParams::TrainsForLayout(nLayout) : 0; }

// The position across the track of the layout's first one: x for the vertical layouts 1 to 3, y
// for the horizontal layouts 4 and 5. Layout 3 starts at 153 and adds 250 for each further track,
// giving 153, 403 and 653.
int CTrainMgr::FirstTrackPos(int nLayout) {
  switch (nLayout) {
    case 1:
      return 400;
    case 2:
      return 230;
    case 3:
      return 153;
    case 4:
      return 265;
    case 5:
      return 116;
    default:
      return 0;
  }
}

// Layouts 1 and 4 have a single track, so they need no spacing and fall to the default of 0.
int CTrainMgr::TrackSpacing(int nLayout) {
  switch (nLayout) {
    case 2:
      return 340;
    case 3:
      return 250;
    case 5:
      return 230;
    default:
      return 0;
  }
}

int CTrainMgr::StartOffset(int nOrientation, int nDirection, int nSlot) {
  if (nSlot < 1 || nSlot > 3) nSlot = 1;
  if (nOrientation == 1) return 1200 + (nSlot - 1) * 2000;
  const int nWest = 1600 + (nSlot - 1) * 2000;
  return nDirection == TRAIN_DIR_EAST ? 800 - nWest : nWest;
}

void CTrainMgr::Term() {
  // Lights, timers and click signs point at trains in the array, so they go together with them.
  // Their removal also matters to the next BuildScenery, which makes lights and timers only when
  // no object with their id exists.
  for (DWORD dwId : {DWORD(TRACK_LIGHTS_OBJECT_ID), DWORD(TRAINUNIT_OBJECT_ID), DWORD(TRAIN_CLICKSIGN_OBJECT_ID),
                     DWORD(TRACK_TIMER_OBJECT_ID), DWORD(TRACK_TIMER_DIGIT_OBJECT_ID)})
    KillObjectsById(dwId, true);
  for (CTrain& train : m_aTrains) train.Term();
  m_nTrainCount = 0;
  m_nLayout = 0;
  m_nTerrain = 0;
  m_nOrientation = 0;
}

bool CTrainMgr::Build(int nLayout, int nTerrain) {
  Term();
  m_nLayout = nLayout;
  m_nTerrain = nTerrain;
  // Layouts 4 and 5 run horizontally (2); the others, including numbers out of range, are stored
  // as vertical (1).
  m_nOrientation = nLayout >= 4 ? 2 : 1;
  bool bOk = true;
  if (nLayout >= 1 && nLayout <= 5) {
    SetTrainSoundLayout(nLayout, m_nOrientation);
    struct TRACK {
      int nTrack, nPos, nDirection;
    };
    const int nFirst = g_LevelParams.m_nFirstDirection, nSecond = g_LevelParams.m_nSecondDirection;
    TRACK aTracks[3] = {};
    int nTracks = 0;
    switch (nLayout) {
      case 1:
        aTracks[nTracks++] = {4, 400, TRAIN_DIR_NORTH};
        break;
      case 2:
        aTracks[nTracks++] = {4, 230, TRAIN_DIR_NORTH};
        aTracks[nTracks++] = {5, 570, TRAIN_DIR_NORTH};
        break;
      case 3:
        aTracks[nTracks++] = {1, 153, TRAIN_DIR_NORTH};
        aTracks[nTracks++] = {2, 403, TRAIN_DIR_NORTH};
        aTracks[nTracks++] = {3, 653, TRAIN_DIR_NORTH};
        break;
      case 4:
        aTracks[nTracks++] = {4, 265, nFirst};
        break;
      default:
        aTracks[nTracks++] = {4, 115, nFirst};
        aTracks[nTracks++] = {5, 343, nSecond};
        break;
    }
    // Several trains take the start slots in random order, so they arrive one after another.
    CRandomBag slots;
    // With a single track the bag is not set up and slot 1 is used. If Init fails, every train
    // gets slot 1 too.
    const bool bShuffle = nTracks > 1 && slots.Init(1, nTracks);
    // Engine and caboose take the two extra units. CTrain::Build accepts 3 to 24 units, so cars
    // per train must lie within 1 to 22.
    const int nUnits = g_LevelParams.m_nCarsPerTrain + 2;
    for (int i = 0; i < nTracks; ++i) {
      const int nSlot = bShuffle ? slots.Draw(1, false) : 1;
      const int nFrame = (TrRand() & 1) ? 2 : 1;
      const TRACK& t = aTracks[i];
      const int nStart = StartOffset(m_nOrientation, t.nDirection, nSlot);
      // The track position is fixed across the track and the start offset runs along it, so the
      // two swap between x and y with the orientation.
      const int x = m_nOrientation == 1 ? t.nPos : nStart;
      const int y = m_nOrientation == 1 ? nStart : t.nPos;
      if (!m_aTrains[i].Build(t.nTrack, nFrame, t.nDirection, x, y, nUnits)) {
        bOk = false;
        break;
      }
      // Counted only after the train is built: if the third of three fails, the count stays at 2
      // and the first two trains remain in play while Build returns false.
      m_nTrainCount = i + 1;
    }
  }
  BuildScenery();
  return bOk;
}

// Loads the images of both orientations whatever the layout is. A set that cannot be made ends the
// work at once, while a frame that cannot be loaded only turns the result false, so the remaining
// frames are still tried.
bool CTrainMgr::LoadTerrainImages(int nTerrain) {
  LPCSTR pszWord = TerrainWord(nTerrain);
  CImageSetMgr* pMgr = g_QorEngine.m_pImageSetMgr;
  if (pszWord == nullptr || pMgr == nullptr) return false;
  bool bOk = true;
  for (const TERRAINSET& s : kTerrainSets) {
    char szSet[64], szPath[64];
    // The set name and the resource path differ only by the IMAGES part: terrain 1 with TILES
    // gives GAME_LAYOUTS_GRASS_TILES and GAME_IMAGES_LAYOUTS_GRASS_TILES. The longest path has 39
    // characters, well within the 64-byte buffers.
    std::snprintf(szSet, sizeof(szSet), "GAME_LAYOUTS_%s_%s", pszWord, s.pszPart);
    std::snprintf(szPath, sizeof(szPath), "GAME_IMAGES_LAYOUTS_%s_%s", pszWord, s.pszPart);
    if (pMgr->GetOrCreateSet(szSet) == nullptr) return false;
    for (int n = s.nFirst; n <= s.nLast; ++n)
      if (pMgr->LoadFrame(szSet, n, &g_RezMgr, szPath) == nullptr) bOk = false;
  }
  return bOk;
}

void CTrainMgr::ReleaseTerrainImages(int nTerrain) {
  LPCSTR pszWord = TerrainWord(nTerrain);
  CImageSetMgr* pMgr = g_QorEngine.m_pImageSetMgr;
  if (pszWord == nullptr || pMgr == nullptr) return;
  for (const TERRAINSET& s : kTerrainSets) {
    char szSet[64];
    std::snprintf(szSet, sizeof(szSet), "GAME_LAYOUTS_%s_%s", pszWord, s.pszPart);
    // FindSet is used instead of GetOrCreateSet so that releasing a terrain never makes a set. The
    // frames are removed but the set itself stays registered.
    if (CImageSet* pSet = pMgr->FindSet(szSet))
      for (int n = s.nFirst; n <= s.nLast; ++n) pSet->RemoveFrame(n);
  }
}

void CTrainMgr::BuildScenery() {
  LPCSTR pszWord = TerrainWord(m_nTerrain);
  if (m_nLayout < 1 || m_nLayout > 5 || pszWord == nullptr) return;
  LoadTerrainImages(m_nTerrain);
  char szTiles[64];
  std::snprintf(szTiles, sizeof(szTiles), "GAME_LAYOUTS_%s_TILES", pszWord);
  TileImageOverScreen(FindFrame(szTiles, 1));
  // Both answers are taken before any track is handled. If each track asked for itself, the first
  // track's new lights would make the later tracks go without theirs.
  const bool bHadTimer = ObjectWithIdExists(TRACK_TIMER_OBJECT_ID);
  const bool bHadLights = ObjectWithIdExists(TRACK_LIGHTS_OBJECT_ID);
  if (m_nOrientation == 1)
    BuildVerticalScenery(bHadLights, bHadTimer);
  else
    BuildHorizontalScenery(bHadLights, bHadTimer);
  AddSetFrame(400, 527, "GAME_LAYOUTS_COMMON_COVERS", 1);
  if (g_nGameMode == GAME_MODE_COURIER) {
    AddSetFrame(720, 501, "GAME_LAYOUTS_COMMON_COVERS", 2);
    AddSetFrame(65, 587, "GAME_LAYOUTS_COMMON_COVERS", 3);
  }
}

// Makes the moving parts of one track; the fixed plates are drawn by the callers. A track without
// a train passes a null pointer, which the logics accept: its lights stay off and its timer shows
// zero.
void CTrainMgr::MakeTrackObjects(int nTrain, int lx, int ly, int nTimerX, int nTimerY, bool bHadLights, bool bHadTimer) {
  CSceneMgr* pScene = g_QorEngine.m_pSceneMgr;
  if (pScene == nullptr) return;
  CTrain* pTrain = nTrain < m_nTrainCount ? &m_aTrains[nTrain] : nullptr;
  if (!bHadLights) {
    CLogic* pProto = FindOrAddLogic(TrainLightLogic, "TrainLightLogic");
    if (CAniObject* pLights = pProto ? pScene->CreateObject(TRACK_LIGHTS_OBJECT_ID, lx, ly, 20, pProto, 0) : nullptr)
      SetLogicPointer(pLights->GetLogic(), pTrain);
  }
  if (IsCourierTimed() && !bHadTimer) {
    // The digit logic is registered before any timer exists because TrainTimerLogic later creates
    // its digits by that name.
    FindOrAddLogic(TrainTimerDigitLogic, "TrainTimerDigitLogic");
    CLogic* pProto = FindOrAddLogic(TrainTimerLogic, "TrainTimerLogic");
    if (CParentObject* pTimer = pProto ? pScene->CreateParentObject(TRACK_TIMER_OBJECT_ID, nTimerX, nTimerY, 10, pProto, 0)
                                       : nullptr)
      SetLogicPointer(pTimer->GetLogic(), pTrain);
  }
}

void CTrainMgr::BuildVerticalScenery(bool bHadLights, bool bHadTimer) {
  LPCSTR pszWord = TerrainWord(m_nTerrain);
  char szBorders[64], szTracks[64];
  std::snprintf(szBorders, sizeof(szBorders), "GAME_LAYOUTS_%s_BORDERS", pszWord);
  std::snprintf(szTracks, sizeof(szTracks), "GAME_LAYOUTS_%s_TRACKS%s", pszWord, "VERT");
  const int nTracks = TrackCount(m_nLayout);
  // Three tracks fill the width of the screen, so side borders are drawn only for one or two. Each
  // is offset by its own hot spot from its screen edge, 0 or 800.
  if (nTracks < 3) {
    AddSetFrame(HotX(szBorders, 3), 227, szBorders, 3);
    AddSetFrame(800 - HotX(szBorders, 2), 227, szBorders, 2);
  }
  const bool bTimed = IsCourierTimed();
  for (int i = 0; i < nTracks; ++i) {
    const int x = FirstTrackPos(m_nLayout) + i * TrackSpacing(m_nLayout);
    AddSetFrame(x, 231, "GAME_LAYOUTS_COMMON_TRACKS", 1);
    AddSetFrame(x - 96, 231, szTracks, 1);
    AddSetFrame(x + 92, 231, szTracks, 2);
    // Lights stand left of the track, closer in the three-track layout where space is tight: its
    // first track at 153 puts them at 36 and the timer at 153 - 132 = 21.
    const int lx = x - (nTracks == 3 ? 117 : 135);
    const int ly = g_nGameMode == GAME_MODE_COURIER ? 22 : 30;
    AddSetFrame(lx, ly, "GAME_LAYOUTS_COMMON_TRACKLIGHTS", 1);
    AddSetFrame(lx, ly + 27, "GAME_LAYOUTS_COMMON_TRACKSIGNS", i + 1);
    if (bTimed) AddSetFrame(lx, ly + 53, "GAME_LAYOUTS_COMMON_TRACKTIMER", 1);
    MakeTrackObjects(i, lx, ly, x - (nTracks == 3 ? 132 : 150), ly + 53, bHadLights, bHadTimer);
  }
}

void CTrainMgr::BuildHorizontalScenery(bool bHadLights, bool bHadTimer) {
  LPCSTR pszWord = TerrainWord(m_nTerrain);
  char szBorders[64], szTracks[64];
  std::snprintf(szBorders, sizeof(szBorders), "GAME_LAYOUTS_%s_BORDERS", pszWord);
  std::snprintf(szTracks, sizeof(szTracks), "GAME_LAYOUTS_%s_TRACKS%s", pszWord, "HORZ");
  const int nTracks = TrackCount(m_nLayout);
  if (nTracks == 1) AddSetFrame(400, HotY(szBorders, 1), szBorders, 1);
  const bool bTimed = IsCourierTimed();
  for (int i = 0; i < nTracks; ++i) {
    const int y = FirstTrackPos(m_nLayout) + i * TrackSpacing(m_nLayout);
    AddSetFrame(400, y, "GAME_LAYOUTS_COMMON_TRACKS", 2);
    AddSetFrame(400, y - 96, szTracks, 1);
    AddSetFrame(400, y + 92, szTracks, 2);
    const int ly = y - 100;
    // Needs the trains to be in place already. A track without a train is treated as not
    // eastbound.
    const bool bEast = i < m_nTrainCount && m_aTrains[i].m_nDirection == TRAIN_DIR_EAST;
    // Eastbound trains have their lights near the right end, others near the left. With a timer
    // the left group moves to 105, which puts the plate at 46 and the timer at 31; from 50 they
    // would fall at -9 and -24, beyond the screen edge.
    const int lx = bEast ? 695 : bTimed ? 105 : 50;
    AddSetFrame(lx, ly, "GAME_LAYOUTS_COMMON_TRACKLIGHTS", 1);
    AddSetFrame(lx + 62, ly, "GAME_LAYOUTS_COMMON_TRACKSIGNS", i + 1);
    if (bTimed) AddSetFrame(lx - 59, ly, "GAME_LAYOUTS_COMMON_TRACKTIMER", 1);
    MakeTrackObjects(i, lx, ly, lx - 74, ly, bHadLights, bHadTimer);
  }
}

void CTrainMgr::Tick() {
  for (int i = 0; i < m_nTrainCount; ++i) m_aTrains[i].Tick();
}

bool CTrainMgr::AnyTrainInState(int nState) const {
  for (int i = 0; i < m_nTrainCount; ++i)
    if (m_aTrains[i].m_nState == nState) return true;
  return false;
}

// True when there are no trains, unlike AnyTrainInState, which is then false. AllTrainsLeaving is
// also true for an empty layout.
bool CTrainMgr::AllTrainsInState(int nState) const {
  for (int i = 0; i < m_nTrainCount; ++i)
    if (m_aTrains[i].m_nState != nState) return false;
  return true;
}

bool CTrainMgr::AllTrainsLeaving() const {
  for (int i = 0; i < m_nTrainCount; ++i)
    if (m_aTrains[i].m_nState != TRAIN_DEPARTING && m_aTrains[i].m_nState != TRAIN_GONE) return false;
  return true;
}

void CTrainMgr::SetAllTrainsState(int nState) {
  for (int i = 0; i < m_nTrainCount; ++i) m_aTrains[i].SetState(nState);
}

// Picks by distance across the tracks only, so a point anywhere along a track belongs to its
// train. In layout 2 a point at x = 400 is 170 from both 230 and 570 and goes to the first. A
// distance of 9999 or more never wins and falls back to the first train; null means there are no
// trains.
CTrain* CTrainMgr::TrainAt(int x, int y) {
  if (m_nTrainCount <= 0) return nullptr;
  CTrain* pBest = nullptr;
  int nBest = 9999;
  for (int i = 0; i < m_nTrainCount; ++i) {
    const int nDist = m_nOrientation == 1 ? std::abs(m_aTrains[i].m_nX - x) : std::abs(m_aTrains[i].m_nY - y);
    // Only a nearer track wins, so the first of two equally near trains is kept.
    if (nDist < nBest) {
      nBest = nDist;
      pBest = &m_aTrains[i];
    }
  }
  return pBest != nullptr ? pBest : &m_aTrains[0];
}

int CTrainMgr::LowestCurrentFill() const {
  // -1 means no car seen yet, so that a real fill of 0 counts as a value. Without a current car
  // the result is 0, the same as for an empty one.
  int nLowest = -1;
  for (int i = 0; i < m_nTrainCount; ++i)
    if (CGridCar* pCar = m_aTrains[i].CurrentCar()) {
      const int nFill = pCar->FillPercent();
      if (nLowest < 0 || nFill < nLowest) nLowest = nFill;
    }
  return nLowest < 0 ? 0 : nLowest;
}

int CTrainMgr::ClosedHoles() const {
  int n = 0;
  for (int i = 0; i < m_nTrainCount; ++i)
    if (CGridCar* pCar = m_aTrains[i].CurrentCar()) n += pCar->ClosedHoleCount();
  return n;
}

int CTrainMgr::EmptyCells() const {
  int n = 0;
  for (int i = 0; i < m_nTrainCount; ++i)
    if (CGridCar* pCar = m_aTrains[i].CurrentCar()) n += pCar->EmptyCellCount();
  return n;
}

DWORD CTrainMgr::LowestCarTimer() const {
  // Also the answer when there are no trains, and an upper limit on the result: 999999 ms is just
  // under 16 minutes 40 seconds.
  DWORD dwLowest = 999999;
  for (int i = 0; i < m_nTrainCount; ++i) {
    const DWORD dw = m_aTrains[i].LowestCarTimer();
    if (dw < dwLowest) dwLowest = dw;
  }
  return dwLowest;
}

int CTrainMgr::GridCarCount() const {
  int n = 0;
  for (int i = 0; i < m_nTrainCount; ++i) n += m_aTrains[i].GridCarCount();
  return n;
}

DWORD CTrainMgr::TotalCarTime() const {
  DWORD dw = 0;
  for (int i = 0; i < m_nTrainCount; ++i) dw += m_aTrains[i].CarTimeSum();
  return dw;
}

// Only a train's current car with a running timer gains time. The result tells whether such a car
// was found, so it is true even for 0 ms.
bool CTrainMgr::AddTimeToRunningCars(DWORD dwMs) {
  bool bChanged = false;
  for (int i = 0; i < m_nTrainCount; ++i) {
    CGridCar* pCar = m_aTrains[i].CurrentCar();
    if (pCar == nullptr || !pCar->m_bTimerRunning) continue;
    pCar->m_dwTimer += dwMs;
    bChanged = true;
  }
  return bChanged;
}

bool CTrainMgr::TakeTimeFromRunningCars(DWORD dwMs) {
  bool bChanged = false;
  for (int i = 0; i < m_nTrainCount; ++i) {
    CGridCar* pCar = m_aTrains[i].CurrentCar();
    if (pCar == nullptr || !pCar->m_bTimerRunning) continue;
    const DWORD dwOld = pCar->m_dwTimer;
    // The timers are unsigned, so the subtraction is guarded: 3000 - 5000 gives 0 instead of
    // wrapping to a huge time. A timer already at 0 does not count as changed.
    pCar->m_dwTimer = dwOld > dwMs ? dwOld - dwMs : 0;
    if (pCar->m_dwTimer != dwOld) bChanged = true;
  }
  return bChanged;
}

// Goes on after a failure so that the other trains still get their surfaces; one failure makes the
// result false.
bool CTrainMgr::RecreateSurfaces() {
  bool bOk = true;
  for (int i = 0; i < m_nTrainCount; ++i)
    if (!m_aTrains[i].RecreateSurfaces()) bOk = false;
  return bOk;
}

bool CTrainMgr::RestoreSurfaces() {
  bool bOk = true;
  for (int i = 0; i < m_nTrainCount; ++i)
    if (!m_aTrains[i].RestoreSurfaces()) bOk = false;
  return bOk;
}

// Four words, the 16 bytes of TRAINMGR_SAVE_HEADER_SIZE, come before the trains. No length is
// checked here, so the caller must supply a large enough buffer. A null from a train ends the loop
// and is passed on.
BYTE* CTrainMgr::Save(BYTE* pOut) const {
  if (pOut == nullptr) return nullptr;
  pOut = PutI32(pOut, m_nTrainCount);
  pOut = PutI32(pOut, m_nLayout);
  pOut = PutI32(pOut, m_nTerrain);
  pOut = PutI32(pOut, m_nOrientation);
  for (int i = 0; i < m_nTrainCount && pOut != nullptr; ++i) pOut = m_aTrains[i].Save(pOut);
  return pOut;
}

const BYTE* CTrainMgr::Load(const BYTE* pIn, const BYTE* pEnd) {
  Term();
  // This covers the header only; each train checks its own record against pEnd.
  if (!RecordFits(pIn, pEnd, TRAINMGR_SAVE_HEADER_SIZE)) return nullptr;
  int nCount, nLayout, nTerrain, nOrientation;
  pIn = GetI32(pIn, &nCount);
  pIn = GetI32(pIn, &nLayout);
  pIn = GetI32(pIn, &nTerrain);
  pIn = GetI32(pIn, &nOrientation);
  // All four values are checked before any is stored. Zeros are accepted because that is what Term
  // leaves, so an empty manager can be saved and loaded again.
  if (nCount < 0 || nCount > TRAINMGR_MAX_TRAINS || nLayout < 0 || nLayout > 5 || nTerrain < 0 || nTerrain > 6 ||
      nOrientation < 0 || nOrientation > 2 || (nLayout != 0 && nCount > TrackCount(nLayout)))
    return nullptr;
  m_nLayout = nLayout;
  m_nTerrain = nTerrain;
  m_nOrientation = nOrientation;
  for (int i = 0; i < nCount; ++i) {
    pIn = m_aTrains[i].Load(pIn, pEnd);
    m_nTrainCount = i + 1;
    if (pIn == nullptr) {
      // Trains loaded before the bad one are dropped too, so a failed load leaves nothing half
      // filled.
      Term();
      return nullptr;
    }
  }
  if (nLayout >= 1) SetTrainSoundLayout(nLayout, nOrientation);
  // Comes after the trains because eastbound tracks place their lights by the loaded direction. It
  // also makes the lights and timers that Term removed.
  BuildScenery();
  return pIn;
}

// ---- Logics of the track furniture ----

int TrainLightLogic(CSceneObject* pObject) {
  CAniObject* pAni = static_cast<CAniObject*>(pObject);
  CLogic* pLogic = pObject->GetLogic();
  CTrain* pTrain = static_cast<CTrain*>(GetLogicPointer(pLogic));
  if (pLogic->m_dwState == LOGIC_STATE_REMOVED) return 1;
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pAni->SetImageFrame("GAME_LAYOUTS_COMMON_TRACKLIGHTS", 1);
    // Word 0 holds the last train state shown. -1 matches no state, so the first comparison finds
    // a change.
    pLogic->m_nWords[0] = -1;
    pAni->SetAnimation("GAME_LIGHTSOFF", 0);
    pLogic->m_dwState = LIGHTS_STATE_WATCHING;
  }
  // The animation is chosen only on a change of state, so it is not restarted each frame. Before
  // play phase 4 a change is left pending and is picked up later.
  if (pTrain != nullptr && pTrain->m_nState != pLogic->m_nWords[0] && g_nPlayPhase >= 4) {
    const int nState = pTrain->m_nState;
    pLogic->m_nWords[0] = nState;
    // Flashing while the train arrives or departs, red while it loads, green from TRAIN_WAITING
    // (3) through TRAIN_LOADING_DONE (5), off when it is just built or gone.
    LPCSTR pszAni = nState == TRAIN_ARRIVING || nState == TRAIN_DEPARTING ? "GAME_LIGHTSFLASH"
                    : nState == TRAIN_LOADING                             ? "GAME_LIGHTSREDON"
                    : nState >= TRAIN_WAITING && nState <= TRAIN_LOADING_DONE ? "GAME_LIGHTSGREENON"
                                                                              : "GAME_LIGHTSOFF";
    pAni->SetAnimation(pszAni, 0);
    if (nState == TRAIN_ARRIVING) {
      // A northbound train built at 3200 stays far until its y falls to 1200; one built at 1200
      // flashes at once because the test is a strict >.
      const bool bFar = pTrain->m_nDirection == TRAIN_DIR_NORTH  ? pTrain->m_nY > LIGHTS_FAR_NORTH_Y
                        : pTrain->m_nDirection == TRAIN_DIR_EAST ? pTrain->m_nX < LIGHTS_FAR_EAST_X
                                                                 : pTrain->m_nX >= LIGHTS_FAR_WEST_X;
      if (bFar) {
        // Still far off: dark lights, and the check runs again next frame.
        pAni->SetImageFrame("GAME_LAYOUTS_COMMON_TRACKLIGHTS", 1);
        // Forgetting the state makes the next frame test the distance again. Once the train is
        // near, the state stays stored, so the arriving sound is started once.
        pLogic->m_nWords[0] = -1;
        return 1;
      }
      StartTrainLightsArrivingSound(pTrain->m_nTrack);
    } else if (nState == TRAIN_DEPARTING) {
      StartTrainLightsArrivingSound(pTrain->m_nTrack);
    }
  }
  pAni->m_Player.Step(g_dwSceneFrameTime);
  return 1;
}

// The digits do nothing by themselves; the parent timer sets their images.
int TrainTimerDigitLogic(CSceneObject* pObject) {
  CLogic* pLogic = pObject->GetLogic();
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) pLogic->m_dwState = 1;
  return 1;
}

int TrainTimerLogic(CSceneObject* pObject) {
  // The timer keeps its digits as children; on any other object it has nothing to show.
  CParentObject* pParent = dynamic_cast<CParentObject*>(pObject);
  CLogic* pLogic = pObject->GetLogic();
  if (pParent == nullptr || pLogic->m_dwState == LOGIC_STATE_REMOVED) return 1;
  CTrain* pTrain = static_cast<CTrain*>(GetLogicPointer(pLogic));
  CGridCar* pCar = pTrain != nullptr ? pTrain->CurrentCar() : nullptr;
  int nMinutes = 0, nSeconds = 0;
  // Without a train or current car the time is 0, so the display falls to 00:00 instead of keeping
  // the old car's time.
  MsToMinutesSeconds(pCar != nullptr ? pCar->m_dwTimer : 0, &nMinutes, &nSeconds);
  if (nMinutes > TIMER_MAX_MINUTES) {
    nMinutes = TIMER_MAX_MINUTES;
    nSeconds = TIMER_MAX_SECONDS;
  }
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    for (int i = 0; i < 4; ++i) {
      // Digits stand 9 pixels apart with 4 more between minutes and seconds: offsets 0, 9, 22 and
      // 31.
      const int x = pObject->m_nX + 9 * i + (i >= 2 ? 4 : 0);
      pParent->CreateChild(TRACK_TIMER_DIGIT_OBJECT_ID, x, pObject->m_nY, 10, "TrainTimerDigitLogic", 0);
    }
    // -1 is no possible time, so the digits get their images in this same tick, even at 00:00.
    pLogic->m_nWords[0] = -1;
    pLogic->m_nWords[1] = -1;
    pLogic->m_dwState = 1;
  }
  if (nMinutes != pLogic->m_nWords[0] || nSeconds != pLogic->m_nWords[1]) {
    pLogic->m_nWords[0] = nMinutes;
    pLogic->m_nWords[1] = nSeconds;
    char szDigits[8];
    // 7 minutes 5 seconds give "0705", and the children receive frames 0, 7, 0 and 5. The limit of
    // 99:59 keeps this to four characters, and the child list must keep the digits in
    // left-to-right order.
    std::snprintf(szDigits, sizeof(szDigits), "%02i%02i", nMinutes, nSeconds);
    int i = 0;
    POSITION pos = pParent->m_Children.GetHeadPosition();
    while (pos != nullptr && i < 4) {
      CAniObject* pDigit = static_cast<CAniObject*>(pParent->m_Children.GetNext(pos));
      pDigit->SetImageFrame("GAME_NUMBERS_TIMER", szDigits[i] - '0');
      ++i;
    }
  }
  pParent->TickChildren();
  return 1;
}

int TrainClickSignLogic(CSceneObject* pObject) {
  CAniObject* pAni = static_cast<CAniObject*>(pObject);
  CLogic* pLogic = pObject->GetLogic();
  if (pLogic->m_dwState == LOGIC_STATE_REMOVED) return 1;
  CTrain* pTrain = static_cast<CTrain*>(GetLogicPointer(pLogic));
  CGridCar* pCar = pTrain != nullptr ? pTrain->CurrentCar() : nullptr;
  // The sign lives only while the train waits with a current car. Once that ends it marks itself
  // for removal, so whoever changes the train's state need not delete it.
  if (pTrain == nullptr || pTrain->m_nState != TRAIN_WAITING || pCar == nullptr) {
    pObject->m_dwFlags |= QOR_OBJ_REMOVE;
    return 1;
  }
  int cx = 0, cy = 0;
  // Read every tick so that the sign follows the car; it hangs 80 pixels below the car's position
  // on horizontal tracks and 165 on vertical ones.
  pCar->GetPosition(&cx, &cy);
  pObject->m_nX = cx;
  pObject->m_nY = cy + (pTrain->m_nAxis == 2 ? 80 : 165);
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pAni->SetImageFrame("GAME_SIGNS_TRAINADVANCE", 1);
    pObject->m_dwDrawFlags |= QOR_DRAW_TRANSLUCENT;
    // The start time is kept so that each sign begins its pulse at level 0. The later unsigned
    // subtraction stays right even if the game clock wraps.
    pLogic->m_nWords[0] = int(g_dwGameTime);
    pLogic->m_dwState = 1;
  }
  // 750 ms fading out, 750 ms back in, a 200 ms pause: one pulse.
  const DWORD dwT = (g_dwGameTime - DWORD(pLogic->m_nWords[0])) % 1700;
  // At 375 ms the level is 255 * 375 / 750 = 127, at 750 ms it is 255, at 1125 ms it is back to
  // 128, and from 1500 to 1699 ms it stays 0. It never leaves 0..255, so the cast to a byte loses
  // nothing.
  const DWORD dwLevel = dwT < 750 ? 255 * dwT / 750 : dwT < 1500 ? 255 - 255 * (dwT - 750) / 750 : 0;
  pObject->m_byTranslucency = BYTE(dwLevel);
  return 1;
}
