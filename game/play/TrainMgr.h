#pragma once

#include "play/Train.h"
#include "win32/windows.h"

class CSceneObject;

#define TRAINMGR_MAX_TRAINS 3
#define TRAINMGR_SAVE_HEADER_SIZE 16
#define TRACK_LIGHTS_OBJECT_ID 1503
#define TRACK_TIMER_OBJECT_ID 2001
#define TRACK_TIMER_DIGIT_OBJECT_ID 2002
#define TRAIN_CLICKSIGN_OBJECT_ID 1502

// The level's track layout: up to three trains on one of five layouts and one of six terrains.
// It builds the trains at their start offsets, draws the track scenery into the background,
// makes each track's lights and Courier timer once, ticks the trains and answers questions
// about all of them at once.
class CTrainMgr {
public:
  CTrainMgr();
  ~CTrainMgr();

  // A layout outside 1..5 builds no train; false when a train cannot be built.
  bool Build(int nLayout, int nTerrain);
  void Term();
  // Draws the background again; lights and timers that exist are not made twice.
  void BuildScenery();
  bool LoadTerrainImages(int nTerrain);
  void ReleaseTerrainImages(int nTerrain);
  void Tick();

  bool AnyTrainInState(int nState) const;
  bool AllTrainsInState(int nState) const;
  bool AllTrainsLeaving() const;
  void SetAllTrainsState(int nState);
  CTrain* TrainAt(int x, int y);
  int LowestCurrentFill() const;
  int ClosedHoles() const;
  int EmptyCells() const;
  DWORD LowestCarTimer() const;
  int GridCarCount() const;
  DWORD TotalCarTime() const;
  bool AddTimeToRunningCars(DWORD dwMs);
  bool TakeTimeFromRunningCars(DWORD dwMs);
  bool RecreateSurfaces();
  bool RestoreSurfaces();

  // trainCount, layout, terrain, orientation, then each train. pEnd bounds the reads (null: no
  // bound); a bad value or a train that fails to load fails the load and leaves no train.
  BYTE* Save(BYTE* pOut) const;
  const BYTE* Load(const BYTE* pIn, const BYTE* pEnd);

  // Layout geometry.
  static int TrackCount(int nLayout);
  static int FirstTrackPos(int nLayout);
  static int TrackSpacing(int nLayout);
  // The coordinate along the track a train of that slot (1..3) is built at.
  static int StartOffset(int nOrientation, int nDirection, int nSlot);
  // "GRASS" ... "BLACKTOP"; null outside 1..6.
  static LPCSTR TerrainWord(int nTerrain);

  CTrain m_aTrains[TRAINMGR_MAX_TRAINS];
  int m_nTrainCount;
  int m_nLayout;
  int m_nTerrain;
  int m_nOrientation;  // 1 vertical tracks, 2 horizontal

private:
  void BuildVerticalScenery(bool bHadLights, bool bHadTimer);
  void BuildHorizontalScenery(bool bHadLights, bool bHadTimer);
  void MakeTrackObjects(int nTrain, int lx, int ly, int nTimerX, int nTimerY, bool bHadLights, bool bHadTimer);
};

extern CTrainMgr g_TrainMgr;

int TrainLightLogic(CSceneObject* pObject);
int TrainTimerLogic(CSceneObject* pObject);
int TrainTimerDigitLogic(CSceneObject* pObject);
int TrainClickSignLogic(CSceneObject* pObject);
