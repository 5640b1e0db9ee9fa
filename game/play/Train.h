#pragma once

#include "play/LevelParams.h"
#include "scene/AccelProfile.h"
#include "win32/windows.h"

class CGridCar;
class CPiece;
class CTrainUnit;

#define TRAIN_MAX_UNITS 24
#define TRAIN_MIN_UNITS 3
// The fixed part of a train's saved record: 14 words, the profile's active word and 19 doubles.
#define TRAIN_SAVE_FIXED_SIZE (14 * 4 + ACCELPROFILE_SAVE_SIZE)

// Train states.
#define TRAIN_BUILT 0
#define TRAIN_ARRIVING 1
#define TRAIN_LOADING 2
#define TRAIN_WAITING 3
#define TRAIN_ADVANCING 4
#define TRAIN_LOADING_DONE 5
#define TRAIN_DEPARTING 6
#define TRAIN_GONE 7

// Where a train stops with its first car at the loading point.
#define TRAIN_STOP_NORTH_Y (-150)
#define TRAIN_STOP_WEST_X 45
#define TRAIN_STOP_EAST_X 772
// Distances that start the arrival's sounds (pixels before the stop).
#define TRAIN_ARRIVING_SOUND_DISTANCE 1750
#define TRAIN_WHISTLE_DISTANCE 1000
#define TRAIN_STOPPING_DISTANCE 25
// No train position or target lies beyond this (pixels, either sign).
#define TRAIN_MAX_COORDINATE 1000000
// Waits (game clock, ms).
#define TRAIN_LOADING_DONE_WAIT 1500
#define TRAIN_WAIT_SCENIC 1600
#define TRAIN_WAIT_COURIER 800

// A train on one track: engine, grid cars (with box cars between them on horizontal tracks) and
// a caboose. It rolls in, stops with a car at the loading point, moves on car by car as they
// fill, and departs after the last one; one state machine stepped each frame on the game clock.
class CTrain {
public:
  CTrain();
  ~CTrain();

  // False for a unit count outside 3..24 or when a unit cannot be made (the train is then empty).
  bool Build(int nTrack, int nFrame, int nDirection, int nX, int nY, int nUnitCount);
  // Deletes every unit and clears the record.
  void Term();
  void Clear();
  void SetState(int nState);
  void Tick();

  CGridCar* CurrentCar() const;
  CTrainUnit* UnitAt(int nIndex) const;
  bool PlacePiece(CPiece* pPiece, int x, int y, bool bTest);
  bool CanPlacePiece(CPiece* pPiece, int x, int y);
  int PackRows(bool bRedraw);
  bool FillCurrentCar();
  bool FillCurrentCarMost();
  bool NextIsCar() const;
  bool SecondNextIsCar() const;
  bool RecreateSurfaces();
  bool RestoreSurfaces();
  DWORD LowestCarTimer() const;
  DWORD CarTimeSum() const;
  int GridCarCount() const;
  // The coordinate along the track (y for a vertical train, x for a horizontal one).
  int Along() const { return m_nAxis == 1 ? m_nY : m_nX; }

  // pEnd bounds the reads (null: no bound). Load fails on any count, index, state or unit it
  // cannot take, and leaves the train empty.
  BYTE* Save(BYTE* pOut) const;
  const BYTE* Load(const BYTE* pIn, const BYTE* pEnd);

  // The last car colour made and the bonus-car cooldown: they carry over from train to train
  // for the life of the program.
  static int s_nLastCarColour;
  static int s_nBonusCooldown;
  // The colour rule and the bonus-car rule of a new car (rand() order as the build uses them).
  static int PickCarColour();
  static int BonusCarChance(int nMode, int nLevel, int nLayout, int nUnusedCustom);

  int m_nTrack;
  int m_nFrame;
  int m_nDirection;
  int m_nAxis;
  int m_nX;
  int m_nY;
  int m_nUnitCount;
  int m_nCurrent;
  CTrainUnit* m_apUnits[TRAIN_MAX_UNITS];
  int m_nState;
  int m_nTarget;
  BYTE m_bWhistled;
  BYTE m_bStopping;
  BYTE m_bArriving;
  DWORD m_dwDeadline;
  CAccelProfile m_Motion;

private:
  bool AddUnit(CTrainUnit* pUnit);
  void StartMotion(double dAccel, double dCruise, double dDecel, double dEnd);
  // Moves along the motion unless the target is reached; true when it is.
  bool MoveTowardTarget();
  void SetAlong(int nValue);
  bool TargetAhead() const;
};
