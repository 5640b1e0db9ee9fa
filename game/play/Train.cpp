/*
 * Runs one train from its making until its last unit is out of sight. Build or Load fills the list
 * of units, which the train owns; SetState enters a state and sets its target, deadline and
 * sounds; Tick moves the train and decides when to change state. A train arrives, then loads a
 * car, signals it done, waits and advances to the next car, and departs when no car is left. Tick
 * does not leave TRAIN_BUILT by itself, so a SetState call must start the arrival. Pieces go to
 * the current car only, and the colour and bonus choices share static counters between trains.
 */
#include "play/Train.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "play/GameRecord.h"
#include "play/GridCar.h"
#include "play/TrainUnit.h"
#include "scene/SaveBytes.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameSounds.h"
#include "shell/GameUtil.h"
#include "shell/WinMain.h"

// Motion constants along the track (pixels and milliseconds), signed for an east-bound train.
#define ARRIVE_ACCEL 0.01
#define ARRIVE_CRUISE 0.25
#define ADVANCE_ACCEL 0.0001
#define ADVANCE_CRUISE 0.19
#define DEPART_ACCEL 0.0001
#define DEPART_CRUISE 0.24
#define MOTION_DECEL (-0.0001)
#define DEPART_END_EAST 20000
#define DEPART_END_OTHERS (-19999)
// The last unit is out of sight beyond these.
#define GONE_NORTH_Y (-400)
#define GONE_WEST_X (-400)
#define GONE_EAST_X 1201
#define ROWPACK_OBJECT_ID 1801
#define NO_CAR_TIMER 999999u

// Shared by all trains and untouched by Clear. The start value -1 equals no colour, so the first
// pick is never drawn twice.
int CTrain::s_nLastCarColour = -1;
// Cars still to pass before a bonus car may be drawn. Build lowers it before testing it, so from 3
// the third car is the first that can be a bonus car.
int CTrain::s_nBonusCooldown = 3;

CTrain::CTrain() { Clear(); }

CTrain::~CTrain() { Term(); }

// Only forgets the unit pointers. Units that exist must be freed by Term first; the constructor
// calls this directly because it has none yet.
void CTrain::Clear() {
  m_nTrack = 0;
  m_nFrame = 0;
  m_nDirection = 0;
  m_nAxis = 0;
  m_nX = 0;
  m_nY = 0;
  m_nUnitCount = 0;
  m_nCurrent = 0;
  for (CTrainUnit*& pUnit : m_apUnits) pUnit = nullptr;
  m_nState = TRAIN_BUILT;
  m_nTarget = 0;
  m_bWhistled = m_bStopping = m_bArriving = 0;
  m_dwDeadline = 0;
  m_Motion = CAccelProfile();
}

// Goes through every slot rather than up to m_nUnitCount, and leaves an empty train that can be
// built or loaded again.
void CTrain::Term() {
  for (int i = 0; i < TRAIN_MAX_UNITS; ++i) {
    if (m_apUnits[i] == nullptr) continue;
    m_apUnits[i]->Term();
    delete m_apUnits[i];
    m_apUnits[i] = nullptr;
  }
  Clear();
}

// On success the train owns the unit; on false the caller still does and must delete it.
bool CTrain::AddUnit(CTrainUnit* pUnit) {
  if (m_nUnitCount >= TRAIN_MAX_UNITS) return false;
  m_apUnits[m_nUnitCount++] = pUnit;
  return true;
}

// Picks 1 to 5. A repeat of the last colour is drawn again only once, so two equal colours in a
// row become rare, about 1 in 25, but remain possible.
int CTrain::PickCarColour() {
  int nColour = TrRand() % 5 + 1;
  if (nColour == s_nLastCarColour) nColour = TrRand() % 5 + 1;
  s_nLastCarColour = nColour;
  return nColour;
}

// Returns a percentage. Level 10 gives 10 + 360 / 19 = 28, level 19 gives 47 and level 20 or more
// gives 50. Layout 4 adds 25, so it reaches 75 at most, and four or more unused custom pictures
// set 75 whatever the level.
int CTrain::BonusCarChance(int nMode, int nLevel, int nLayout, int nUnusedCustom) {
  if (nMode != GAME_MODE_SCENIC || nLayout == 3 || nLayout == 5) return 0;
  int nChance = nLevel < 2 ? 10 : nLevel <= 19 ? 10 + (40 * nLevel - 40) / 19 : 50;
  if (nLayout == 4) nChance += 25;
  if (nUnusedCustom >= 4) nChance = 75;
  return nChance;
}

// nUnitCount counts the engine, the cars and the caboose, but not the box cars put between
// horizontal cars. With 7 there are 5 cars, so a vertical train has 7 units and a horizontal one 5
// + 4 + 2 = 11. The old units are dropped before the arguments are checked, so a refused call also
// leaves no units.
bool CTrain::Build(int nTrack, int nFrame, int nDirection, int nX, int nY, int nUnitCount) {
  Term();
  if (nUnitCount < TRAIN_MIN_UNITS || nUnitCount > TRAIN_MAX_UNITS || nDirection < 1 || nDirection > 3) return false;
  m_nTrack = nTrack;
  m_nFrame = nFrame;
  m_nDirection = nDirection;
  m_nAxis = nDirection == TRAIN_DIR_NORTH ? 1 : 2;
  m_nX = nX;
  m_nY = nY;
  const bool bVertical = m_nAxis == 1;
  const int nCars = nUnitCount - 2;
  // A horizontal train carries a box car between two cars, so its units must still fit.
  const int nUnitsNeeded = bVertical ? nUnitCount : 2 * nCars + 1;
  if (nUnitsNeeded > TRAIN_MAX_UNITS) return false;

  CTrainUnit* pEngine = new CTrainEngine();
  // The engine is added before Init, so Term frees it on failure; the list was just emptied and
  // has room. The other units are added after they are set up, so their failure paths delete them
  // separately.
  if (!AddUnit(pEngine) || !pEngine->Init(this, 0, nFrame, nDirection)) {
    Term();
    return false;
  }
  for (int i = 0; i < nCars; ++i) {
    int nColour = PickCarColour();
    int nSize = bVertical ? GRIDCAR_SIZE_VERTICAL : GRIDCAR_SIZE_HORIZONTAL;
    if (s_nBonusCooldown > 0) --s_nBonusCooldown;
    const int nUnused = UnusedCustomBonusPictures(bVertical);
    // After the decrement, 3 means that the previous car set the counter to 4. With an unused
    // custom picture the wait is cut to 0, 1 or 2, and 0 lets this very car be a bonus car.
    if (nUnused >= 1 && s_nBonusCooldown == 3) s_nBonusCooldown = TrRand() % 3;
    if (g_nGameMode == GAME_MODE_SCENIC && s_nBonusCooldown < 1 && g_LevelParams.m_nLayout != 3 &&
        g_LevelParams.m_nLayout != 5) {
      const int nChance = BonusCarChance(g_nGameMode, g_nLevel, g_LevelParams.m_nLayout, nUnused);
      // The draw is 0 to 99, so a chance of 28 succeeds for 0 to 27.
      if (TrRand() % 100 < nChance) {
        nColour = 1;
        nSize = bVertical ? GRIDCAR_SIZE_VERTICAL_BONUS : GRIDCAR_SIZE_HORIZONTAL_BONUS;
        // With 2 the second car from here can be a bonus car again, with 4 the fourth, unless the
        // redraw above shortens the wait.
        s_nBonusCooldown = nUnused >= 3 ? 2 : 4;
      }
    }
    // In a bonus round each car is a bonus car, whatever was drawn above; the cooldown is not
    // restarted for it.
    if (g_LevelParams.m_nBonusRound) {
      nColour = 1;
      nSize = bVertical ? GRIDCAR_SIZE_VERTICAL_BONUS : GRIDCAR_SIZE_HORIZONTAL_BONUS;
    }
    CGridCar* pCar = new CGridCar();
    // The last argument counts the cars from this one to the caboose: 3, 2, 1 for an nUnitCount of
    // 5.
    if (!pCar->Create(this, m_nUnitCount, nColour, nDirection, nSize, nUnitCount - 2 - i) || !AddUnit(pCar)) {
      pCar->Term();
      delete pCar;
      Term();
      return false;
    }
    if (!bVertical && i + 1 < nCars) {
      CTrainUnit* pBox = new CTrainBoxCar();
      if (!pBox->Init(this, m_nUnitCount, nFrame, nDirection) || !AddUnit(pBox)) {
        pBox->Term();
        delete pBox;
        Term();
        return false;
      }
    }
  }
  CTrainUnit* pCaboose = new CTrainCaboose();
  if (!pCaboose->Init(this, m_nUnitCount, nFrame, nDirection) || !AddUnit(pCaboose)) {
    pCaboose->Term();
    delete pCaboose;
    Term();
    return false;
  }
  SetState(TRAIN_BUILT);
  return true;
}

// The constants are written for an eastward train, where the coordinate grows. North and west flip
// all three signs, so arriving there uses -0.01, -0.25 and +0.0001. The end is an absolute
// coordinate and is not flipped.
void CTrain::StartMotion(double dAccel, double dCruise, double dDecel, double dEnd) {
  const double dSign = m_nDirection == TRAIN_DIR_EAST ? 1.0 : -1.0;
  m_Motion.Init(double(g_dwGameTime), double(Along()), 0.0, dSign * dAccel, dSign * dCruise, dEnd, 0.0,
                dSign * dDecel);
}

void CTrain::SetAlong(int nValue) {
  if (m_nAxis == 1)
    m_nY = nValue;
  else
    m_nX = nValue;
}

bool CTrain::TargetAhead() const {
  return m_nDirection == TRAIN_DIR_EAST ? Along() < m_nTarget : Along() > m_nTarget;
}

// Returns true once the target is reached or passed, without moving on that call, so the state
// changes on the tick after the last move. The coordinate is not snapped to the target.
bool CTrain::MoveTowardTarget() {
  if (!TargetAhead()) return true;
  // A profile read from a saved game may run anywhere; the coordinate stays a sane integer.
  double dValue = m_Motion.GetValue(double(g_dwGameTime));
  // Written as a negated comparison so that a NaN is caught too; converting one to int would be
  // undefined.
  if (!(dValue > -TRAIN_MAX_COORDINATE)) dValue = -TRAIN_MAX_COORDINATE;
  if (dValue > TRAIN_MAX_COORDINATE) dValue = TRAIN_MAX_COORDINATE;
  SetAlong(int(dValue));
  return false;
}

// The sound flags are cleared on every entry, so each sound can play once per state. The other
// fields must be current before the call, because targets and motion start from the present
// position and game time.
void CTrain::SetState(int nState) {
  m_bWhistled = m_bStopping = m_bArriving = 0;
  m_nState = nState;
  switch (nState) {
    case TRAIN_ARRIVING:
      m_nTarget = m_nDirection == TRAIN_DIR_NORTH  ? TRAIN_STOP_NORTH_Y
                  : m_nDirection == TRAIN_DIR_WEST ? TRAIN_STOP_WEST_X
                                                   : TRAIN_STOP_EAST_X;
      StartMotion(ARRIVE_ACCEL, ARRIVE_CRUISE, MOTION_DECEL, m_nTarget);
      break;
    case TRAIN_WAITING:
      m_dwDeadline = g_dwGameTime + (g_nGameMode == GAME_MODE_COURIER ? TRAIN_WAIT_COURIER : TRAIN_WAIT_SCENIC);
      break;
    case TRAIN_ADVANCING:
      PlayTrainStarting(m_nTrack);
      // A vertical train's cars follow one another, so one pitch brings up the next; a horizontal
      // train must also pass the box car between them. Tick steps m_nCurrent by the same 1 or 2,
      // and the two must agree.
      m_nTarget = m_nDirection == TRAIN_DIR_NORTH  ? m_nY - TRAINUNIT_PITCH
                  : m_nDirection == TRAIN_DIR_WEST ? m_nX - 2 * TRAINUNIT_PITCH
                                                   : m_nX + 2 * TRAINUNIT_PITCH;
      StartMotion(ADVANCE_ACCEL, ADVANCE_CRUISE, MOTION_DECEL, m_nTarget);
      break;
    case TRAIN_LOADING_DONE:
      PlayTrainLoadingDoneWhistle(m_nTrack);
      m_dwDeadline = g_dwGameTime + TRAIN_LOADING_DONE_WAIT;
      break;
    case TRAIN_DEPARTING:
      PlayTrainWhistle(m_nTrack);
      PlayTrainDeparting(m_nTrack);
      m_nTarget = m_nDirection == TRAIN_DIR_EAST ? DEPART_END_EAST : DEPART_END_OTHERS;
      StartMotion(DEPART_ACCEL, DEPART_CRUISE, MOTION_DECEL, m_nTarget);
      break;
    default:
      break;
  }
}

// The game clock has passed the deadline (u32 milliseconds that may wrap).
static bool DeadlinePassed(DWORD dwDeadline) { return int(g_dwGameTime - dwDeadline) >= 0; }

void CTrain::Tick() {
  switch (m_nState) {
    case TRAIN_ARRIVING: {
      if (MoveTowardTarget()) {
        // Unit 0 is the engine, so the first car is unit 1.
        if (m_nUnitCount > 1) m_nCurrent = 1;
        SetState(TRAIN_LOADING);
        break;
      }
      const int nLeft = std::abs(Along() - m_nTarget);
      if (nLeft <= TRAIN_ARRIVING_SOUND_DISTANCE && !m_bArriving) {
        m_bArriving = 1;
        StartTrainArrivingSound(m_nTrack);
      }
      if (nLeft <= TRAIN_WHISTLE_DISTANCE && !m_bWhistled) {
        m_bWhistled = 1;
        PlayTrainWhistle(m_nTrack);
      }
      // Tested after the arriving sound is started, so a tick that crosses both distances at once
      // starts that sound and then stops it, rather than leaving it running.
      if (nLeft <= TRAIN_STOPPING_DISTANCE && !m_bStopping) {
        m_bStopping = 1;
        PlayTrainStopping(m_nTrack);
        StopTrainArrivingSound(m_nTrack);
      }
      break;
    }
    case TRAIN_LOADING: {
      CTrainUnit* pUnit = UnitAt(m_nCurrent);
      if (pUnit != nullptr && pUnit->IsGridCar()) {
        if (static_cast<CGridCar*>(pUnit)->IsFull()) {
          // Posted rather than sent, so the window handles it after this tick. The state change
          // that follows keeps it to one message per car.
          PostMessageA(g_hMainWnd, WM_COMMAND, MAKEWPARAM(ID_CARCOMPLETE, 0), 0);
          SetState(TRAIN_LOADING_DONE);
        }
      } else {
        SetState(TRAIN_LOADING_DONE);
      }
      break;
    }
    case TRAIN_WAITING:
      if (DeadlinePassed(m_dwDeadline)) {
        // Beside a horizontal car stands a box car, so the next car is two units on. After the
        // last car comes the caboose, neither test holds and the train departs.
        if (NextIsCar() || (m_nAxis == 2 && SecondNextIsCar()))
          SetState(TRAIN_ADVANCING);
        else
          SetState(TRAIN_DEPARTING);
      }
      break;
    case TRAIN_ADVANCING:
      if (MoveTowardTarget()) {
        const int nNext = m_nCurrent + (m_nAxis == 2 ? 2 : 1);
        if (nNext < m_nUnitCount) m_nCurrent = nNext;
        SetState(TRAIN_LOADING);
        break;
      }
      if (std::abs(Along() - m_nTarget) <= TRAIN_STOPPING_DISTANCE && !m_bStopping) {
        m_bStopping = 1;
        PlayTrainStopping(m_nTrack);
      }
      break;
    case TRAIN_LOADING_DONE:
      if (DeadlinePassed(m_dwDeadline)) {
        CTrainUnit* pUnit = UnitAt(m_nCurrent);
        if (pUnit != nullptr && pUnit->IsGridCar()) {
          // If the car is not full or the row-pack object still exists, the state stays and both
          // are tested again on the next tick.
          if (static_cast<CGridCar*>(pUnit)->IsFull() && !ObjectWithIdExists(ROWPACK_OBJECT_ID))
            SetState(TRAIN_WAITING);
        } else {
          SetState(TRAIN_DEPARTING);
        }
      }
      break;
    case TRAIN_DEPARTING: {
      // The result is ignored: the departure ends when the last unit is out of sight, not when the
      // target is reached. Without units the train's own position is tested.
      MoveTowardTarget();
      CTrainUnit* pLast = UnitAt(m_nUnitCount - 1);
      int x = m_nX, y = m_nY;
      if (pLast != nullptr) pLast->GetPosition(&x, &y);
      const bool bGone = m_nDirection == TRAIN_DIR_NORTH  ? y < GONE_NORTH_Y
                         : m_nDirection == TRAIN_DIR_WEST ? x < GONE_WEST_X
                                                          : x >= GONE_EAST_X;
      if (bGone) SetState(TRAIN_GONE);
      break;
    }
    default:
      break;
  }
  // The units are updated after the state step, in every state, so they follow the position the
  // train has just taken.
  for (int i = 0; i < m_nUnitCount; ++i)
    if (m_apUnits[i] != nullptr) m_apUnits[i]->Update();
}

// Null for an index outside the list, which lets callers look past the last unit without a check
// of their own.
CTrainUnit* CTrain::UnitAt(int nIndex) const {
  return nIndex >= 0 && nIndex < m_nUnitCount ? m_apUnits[nIndex] : nullptr;
}

// Null when the current unit is the engine, a box car or the caboose. The piece and fill calls
// below then do nothing and return false or 0.
CGridCar* CTrain::CurrentCar() const {
  CTrainUnit* pUnit = UnitAt(m_nCurrent);
  return pUnit != nullptr && pUnit->IsGridCar() ? static_cast<CGridCar*>(pUnit) : nullptr;
}

bool CTrain::PlacePiece(CPiece* pPiece, int x, int y, bool bTest) {
  CGridCar* pCar = CurrentCar();
  return pCar != nullptr && pCar->PlacePiece(pPiece, x, y, bTest);
}

bool CTrain::CanPlacePiece(CPiece* pPiece, int x, int y) {
  CGridCar* pCar = CurrentCar();
  return pCar != nullptr && pCar->CanPlacePiece(pPiece, x, y);
}

int CTrain::PackRows(bool bRedraw) {
  CGridCar* pCar = CurrentCar();
  return pCar != nullptr ? pCar->PackRows(bRedraw) : 0;
}

bool CTrain::FillCurrentCar() {
  CGridCar* pCar = CurrentCar();
  if (pCar == nullptr) return false;
  pCar->FillAll();
  return true;
}

bool CTrain::FillCurrentCarMost() {
  CGridCar* pCar = CurrentCar();
  if (pCar == nullptr) return false;
  pCar->FillMost();
  return true;
}

bool CTrain::NextIsCar() const {
  CTrainUnit* pUnit = UnitAt(m_nCurrent + 1);
  return pUnit != nullptr && pUnit->IsGridCar();
}

bool CTrain::SecondNextIsCar() const {
  CTrainUnit* pUnit = UnitAt(m_nCurrent + 2);
  return pUnit != nullptr && pUnit->IsGridCar();
}

// A failed unit does not end the loop, so the remaining units still get their surfaces;
// RestoreSurfaces works the same way.
bool CTrain::RecreateSurfaces() {
  bool bOk = true;
  for (int i = 0; i < m_nUnitCount; ++i)
    if (m_apUnits[i] != nullptr && !m_apUnits[i]->RecreateSurfaces()) bOk = false;
  return bOk;
}

bool CTrain::RestoreSurfaces() {
  bool bOk = true;
  for (int i = 0; i < m_nUnitCount; ++i)
    if (m_apUnits[i] != nullptr && !m_apUnits[i]->RestoreSurfaces()) bOk = false;
  return bOk;
}

// Returns NO_CAR_TIMER when there is no car. It is also the ceiling, as a timer above it is never
// taken.
DWORD CTrain::LowestCarTimer() const {
  DWORD dwLowest = NO_CAR_TIMER;
  for (int i = 0; i < m_nUnitCount; ++i)
    if (m_apUnits[i] != nullptr && m_apUnits[i]->IsGridCar()) {
      const DWORD dwTimer = static_cast<CGridCar*>(m_apUnits[i])->m_dwTimer;
      if (dwTimer < dwLowest) dwLowest = dwTimer;
    }
  return dwLowest;
}

DWORD CTrain::CarTimeSum() const {
  DWORD dwSum = 0;
  for (int i = 0; i < m_nUnitCount; ++i)
    if (m_apUnits[i] != nullptr && m_apUnits[i]->IsGridCar()) dwSum += static_cast<CGridCar*>(m_apUnits[i])->m_dwTimer;
  return dwSum;
}

int CTrain::GridCarCount() const {
  int n = 0;
  for (int i = 0; i < m_nUnitCount; ++i)
    if (m_apUnits[i] != nullptr && m_apUnits[i]->IsGridCar()) ++n;
  return n;
}

// Writes the ten numbers, the three flags, the deadline and the motion, then the type and record
// of each unit. Load reads the same order, so both must change together. No size is checked here:
// the caller provides a buffer large enough for all units.
BYTE* CTrain::Save(BYTE* pOut) const {
  if (pOut == nullptr) return nullptr;
  for (int v : {m_nTrack, m_nFrame, m_nDirection, m_nAxis, m_nX, m_nY, m_nUnitCount, m_nCurrent, m_nState, m_nTarget})
    pOut = PutI32(pOut, v);
  pOut = PutU32(pOut, m_bWhistled ? 1 : 0);
  pOut = PutU32(pOut, m_bStopping ? 1 : 0);
  pOut = PutU32(pOut, m_bArriving ? 1 : 0);
  pOut = PutU32(pOut, m_dwDeadline);
  pOut = m_Motion.Save(pOut);
  for (int i = 0; i < m_nUnitCount && pOut != nullptr; ++i) {
    if (m_apUnits[i] == nullptr) return nullptr;
    pOut = PutI32(pOut, m_apUnits[i]->GetType());
    pOut = m_apUnits[i]->Save(pOut);
  }
  return pOut;
}

// Returns the position after the train's record, or null with no units left. Nothing is stored
// until the fixed part has passed its checks. The fields are set directly and not through
// SetState, which would replay sounds and restart the motion and deadline.
const BYTE* CTrain::Load(const BYTE* pIn, const BYTE* pEnd) {
  Term();
  if (!RecordFits(pIn, pEnd, TRAIN_SAVE_FIXED_SIZE)) return nullptr;
  int a[10];
  for (int& v : a) pIn = GetI32(pIn, &v);
  DWORD adwFlags[3], dwDeadline;
  for (DWORD& v : adwFlags) pIn = GetU32(pIn, &v);
  pIn = GetU32(pIn, &dwDeadline);
  const int nTrack = a[0], nFrame = a[1], nDirection = a[2], nAxis = a[3], nUnits = a[6], nCurrent = a[7],
            nState = a[8];
  // The axis must match the direction, because SetAlong goes by the axis and TargetAhead by the
  // direction. The unit count is bounded here because the loop below writes that many slots.
  if (nTrack < 1 || nTrack > 5 || nDirection < 1 || nDirection > 3 || nAxis != (nDirection == TRAIN_DIR_NORTH ? 1 : 2) ||
      nUnits < 0 || nUnits > TRAIN_MAX_UNITS || nCurrent < 0 || (nUnits > 0 && nCurrent >= nUnits) ||
      nState < TRAIN_BUILT || nState > TRAIN_GONE || adwFlags[0] > 1 || adwFlags[1] > 1 || adwFlags[2] > 1)
    return nullptr;
  for (int nCoordinate : {a[4], a[5], a[9]})
    if (nCoordinate < -TRAIN_MAX_COORDINATE || nCoordinate > TRAIN_MAX_COORDINATE) return nullptr;
  CAccelProfile motion;
  pIn = motion.Load(pIn);
  if (pIn == nullptr) return nullptr;
  m_nTrack = nTrack;
  m_nFrame = nFrame;
  m_nDirection = nDirection;
  m_nAxis = nAxis;
  m_nX = a[4];
  m_nY = a[5];
  m_nCurrent = nCurrent;
  m_nState = nState;
  m_nTarget = a[9];
  m_bWhistled = BYTE(adwFlags[0]);
  m_bStopping = BYTE(adwFlags[1]);
  m_bArriving = BYTE(adwFlags[2]);
  m_dwDeadline = dwDeadline;
  m_Motion = motion;
  for (int i = 0; i < nUnits; ++i) {
    int nType = 0;
    if (!RecordFits(pIn, pEnd, 4)) {
      Term();
      return nullptr;
    }
    pIn = GetI32(pIn, &nType);
    CTrainUnit* pUnit = CreateTrainUnit(nType);
    if (pUnit == nullptr) {
      Term();
      return nullptr;
    }
    // Stored before its record is read, so that Term frees it if the reading fails. The count
    // grows with each unit and so matches the filled slots.
    m_apUnits[m_nUnitCount++] = pUnit;
    pUnit->m_pTrain = this;
    pIn = pUnit->Load(pIn, pEnd);
    // A unit has to stand in the slot it was saved from and face the same way as the train.
    if (pIn == nullptr || pUnit->m_nIndex != i || pUnit->m_nDirection != m_nDirection) {
      Term();
      return nullptr;
    }
  }
  return pIn;
}
