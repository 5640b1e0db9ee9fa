#pragma once

#include "win32/windows.h"

class CAniObject;
class CImageFrame;
class CLogic;
class CSceneObject;
class CTrain;

// Unit types, as saved before each unit's record.
#define TRAINUNIT_ENGINE 1
#define TRAINUNIT_CABOOSE 2
#define TRAINUNIT_GRIDCAR 3
#define TRAINUNIT_BOXCAR 4

// Display-object id of every unit and of the cars-left signs.
#define TRAINUNIT_OBJECT_ID 1501
// Pixels between two units along the track.
#define TRAINUNIT_PITCH 360
#define TRAINUNIT_SAVE_SIZE 16
// The play area above the belt, where units are drawn.
#define TRAIN_CLIP_RIGHT 799
#define TRAIN_CLIP_BOTTOM 453

// One unit of a train: engine, caboose, box car or grid car. It owns one display object whose
// logic (TrainCarLogic) keeps the object at the unit's place on the track.
class CTrainUnit {
public:
  CTrainUnit();
  virtual ~CTrainUnit();

  // Stores the fields and makes the display object; false without a train or object.
  virtual bool Init(CTrain* pTrain, int nIndex, int nFrame, int nDirection);
  // Lets go of the display object (removed at the end of the frame) and clears the unit.
  virtual void Term();
  virtual void Reset();
  virtual int GetType() const = 0;
  // The set of the unit's type and direction.
  virtual LPCSTR GetImageSet() const;
  virtual CImageFrame* GetFrame();
  virtual void SetObjectImage();
  virtual void Update() {}
  virtual bool RecreateSurfaces() { return true; }
  virtual bool RestoreSurfaces() { return true; }
  // index, frame, direction, axis. pEnd bounds the reads (null: no bound); Load refuses
  // values no unit can have and then makes the display object as Init does.
  virtual BYTE* Save(BYTE* pOut);
  virtual const BYTE* Load(const BYTE* pIn, const BYTE* pEnd);

  // The unit's place on screen, from the train's position and its index.
  void GetPosition(int* pnX, int* pnY) const;
  CAniObject* GetObject() const { return m_pObject; }
  CTrain* GetTrain() const { return m_pTrain; }
  bool IsGridCar() const { return GetType() == TRAINUNIT_GRIDCAR; }

  // The set name of a unit type and direction; null for others.
  static LPCSTR ImageSetName(int nType, int nDirection);

  CTrain* m_pTrain;
  CAniObject* m_pObject;
  int m_nIndex;
  int m_nFrame;
  int m_nDirection;
  int m_nAxis;
  DWORD m_dwObjectInstance;  // of m_pObject: the scene may drop the object before the unit

protected:
  bool CreateObject();
  void ReleaseObject();
};

class CTrainEngine : public CTrainUnit {
public:
  int GetType() const override { return TRAINUNIT_ENGINE; }
};

class CTrainCaboose : public CTrainUnit {
public:
  int GetType() const override { return TRAINUNIT_CABOOSE; }
};

class CTrainBoxCar : public CTrainUnit {
public:
  int GetType() const override { return TRAINUNIT_BOXCAR; }
};

// An empty unit of type 1..4; null otherwise.
CTrainUnit* CreateTrainUnit(int nType);

// The logic of every unit's display object.
int TrainCarLogic(CSceneObject* pObject);
// The unit a TrainCarLogic object stands for; null once the unit let it go.
CTrainUnit* UnitOfObject(CSceneObject* pObject);

// The scene's object of that instance number (any kind), or null once the scene dropped it.
CSceneObject* FindLiveObject(DWORD dwInstance);

// A pointer kept in a logic's own record (its data block).
void SetLogicPointer(CLogic* pLogic, void* p);
void* GetLogicPointer(const CLogic* pLogic);

// Reads within [p, pEnd) when pEnd is set.
inline bool RecordFits(const BYTE* p, const BYTE* pEnd, size_t nBytes) {
  return p != nullptr && (pEnd == nullptr || (p <= pEnd && size_t(pEnd - p) >= nBytes));
}
