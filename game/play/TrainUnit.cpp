/*
 * Keeps each unit of a train visible by giving it a display object that the scene ticks. Unit and
 * object point at each other: the unit holds the object and its instance number, and the object's
 * logic holds the unit's address in its data block. On each tick TrainCarLogic follows that
 * address back and writes the unit's position, worked out from the train, into the object. Either
 * side may go first, so ReleaseObject checks that the object still exists and clears the back
 * pointer. A unit from CreateTrainUnit is empty until Init or Load, and Load needs m_pTrain set
 * beforehand.
 */
#include "play/TrainUnit.h"

#include <cstdlib>
#include <cstring>

#include "app/QorEngine.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "play/GridCar.h"
#include "play/Train.h"
#include "scene/AniObject.h"
#include "scene/LogicMap.h"
#include "scene/SaveBytes.h"
#include "scene/SceneMgr.h"

void SetLogicPointer(CLogic* pLogic, void* p) {
  if (pLogic == nullptr) return;
  // A missing or too small block is replaced by a zeroed one of pointer size; a larger block is
  // kept and only its first bytes change. The block goes through free and calloc, so it must come
  // from the C allocator.
  if (pLogic->m_pData == nullptr || pLogic->m_dwDataSize < sizeof(void*)) {
    std::free(pLogic->m_pData);
    pLogic->m_pData = static_cast<BYTE*>(std::calloc(1, sizeof(void*)));
    pLogic->m_dwDataSize = pLogic->m_pData ? DWORD(sizeof(void*)) : 0;
    if (pLogic->m_pData == nullptr) return;
  }
  std::memcpy(pLogic->m_pData, &p, sizeof(void*));
}

void* GetLogicPointer(const CLogic* pLogic) {
  if (pLogic == nullptr || pLogic->m_pData == nullptr || pLogic->m_dwDataSize < sizeof(void*)) return nullptr;
  void* p;
  std::memcpy(&p, pLogic->m_pData, sizeof(void*));
  return p;
}

CLogic* FindOrAddLogic(PFNQORLOGIC pfnTick, LPCSTR pszName) {
  CLogicMap* pMap = g_QorEngine.m_pLogicMap;
  if (pMap == nullptr) return nullptr;
  // The name is the key: once a logic is registered under it, later calls return that one and
  // pfnTick is ignored.
  CLogic* pLogic = pMap->Lookup(pszName);
  return pLogic != nullptr ? pLogic : pMap->AddLogic(pfnTick, pszName, 0);
}

// Compares instance numbers along the scene's list, so a caller can test an old object without
// dereferencing its own pointer.
CSceneObject* FindLiveObject(DWORD dwInstance) {
  CSceneMgr* pScene = g_QorEngine.m_pSceneMgr;
  if (pScene == nullptr) return nullptr;
  for (POSITION pos = pScene->m_Objects.GetHeadPosition(); pos;) {
    CSceneObject* pObject = static_cast<CSceneObject*>(pScene->m_Objects.GetNext(pos));
    if (pObject->m_dwInstance == dwInstance) return pObject;
  }
  return nullptr;
}

CTrainUnit::CTrainUnit() : m_pTrain(nullptr), m_pObject(nullptr), m_nIndex(0), m_nFrame(0), m_nDirection(0), m_nAxis(0), m_dwObjectInstance(0) {}

CTrainUnit::~CTrainUnit() { ReleaseObject(); }

bool CTrainUnit::Init(CTrain* pTrain, int nIndex, int nFrame, int nDirection) {
  m_pTrain = pTrain;
  m_nIndex = nIndex;
  m_nFrame = nFrame;
  m_nDirection = nDirection;
  // North gives axis 1, east and west give 2. Load refuses a record whose axis disagrees with its
  // direction.
  m_nAxis = nDirection == TRAIN_DIR_NORTH ? 1 : 2;
  if (pTrain == nullptr) return false;
  return CreateObject();
}

bool CTrainUnit::CreateObject() {
  // Makes a repeated Init or Load replace the object, so two objects never point back at the same
  // unit.
  ReleaseObject();
  CSceneMgr* pScene = g_QorEngine.m_pSceneMgr;
  CLogic* pProto = FindOrAddLogic(TrainCarLogic, "TrainCarLogic");
  if (pScene == nullptr || pProto == nullptr) return false;
  m_pObject = pScene->CreateObject(TRAINUNIT_OBJECT_ID, 0, 0, m_nIndex + 50, pProto, 0);
  if (m_pObject == nullptr) return false;
  m_dwObjectInstance = m_pObject->GetInstance();
  SetLogicPointer(m_pObject->GetLogic(), this);
  return true;
}

void CTrainUnit::ReleaseObject() {
  if (m_pObject == nullptr) return;
  // The scene may already have dropped the object (a kill by id purges at once), so it is
  // looked up by instance before it is touched.
  CSceneObject* pLive = FindLiveObject(m_dwObjectInstance);
  // With the back pointer cleared, a tick that comes before the removal finds no unit and returns
  // without touching this one.
  if (pLive == m_pObject) {
    SetLogicPointer(pLive->GetLogic(), nullptr);
    pLive->m_dwFlags |= QOR_OBJ_REMOVE;
  }
  m_pObject = nullptr;
}

void CTrainUnit::Term() {
  // The release must come first: Reset nulls m_pObject, and ReleaseObject does nothing once that
  // is null.
  ReleaseObject();
  Reset();
}

void CTrainUnit::Reset() {
  m_pTrain = nullptr;
  m_pObject = nullptr;
  m_nAxis = 0;
}

LPCSTR CTrainUnit::ImageSetName(int nType, int nDirection) {
  static const char* const s_apszNames[4][3] = {
      {"GAME_TRAINS_NORTH_ENGINE", "GAME_TRAINS_EAST_ENGINE", "GAME_TRAINS_WEST_ENGINE"},
      {"GAME_TRAINS_NORTH_CABOOSE", "GAME_TRAINS_EAST_CABOOSE", "GAME_TRAINS_WEST_CABOOSE"},
      {"GAME_TRAINS_NORTH_CARS", "GAME_TRAINS_EAST_CARS", "GAME_TRAINS_WEST_CARS"},
      {"GAME_TRAINS_NORTH_BOX", "GAME_TRAINS_EAST_BOX", "GAME_TRAINS_WEST_BOX"},
  };
  // Both values count from 1: type 3 with direction 2 reads row 2, column 1,
  // GAME_TRAINS_EAST_CARS.
  if (nType < 1 || nType > 4 || nDirection < 1 || nDirection > 3) return nullptr;
  return s_apszNames[nType - 1][nDirection - 1];
}

LPCSTR CTrainUnit::GetImageSet() const { return ImageSetName(GetType(), m_nDirection); }

CImageFrame* CTrainUnit::GetFrame() {
  LPCSTR pszSet = GetImageSet();
  CImageSetMgr* pMgr = g_QorEngine.m_pImageSetMgr;
  CImageSet* pSet = pszSet != nullptr && pMgr != nullptr ? pMgr->FindSet(pszSet) : nullptr;
  return pSet != nullptr ? pSet->GetFrame(m_nFrame) : nullptr;
}

void CTrainUnit::SetObjectImage() {
  LPCSTR pszSet = GetImageSet();
  if (m_pObject != nullptr && pszSet != nullptr) m_pObject->SetImageFrame(pszSet, m_nFrame);
}

void CTrainUnit::GetPosition(int* pnX, int* pnY) const {
  int x = 0, y = 0;
  if (m_pTrain != nullptr) {
    x = m_pTrain->m_nX;
    y = m_pTrain->m_nY;
    // Index 2 gives 720 pixels: added to y when heading north, taken from x when heading east,
    // added to x otherwise. A unit without a train reports 0, 0.
    const int nAlong = m_nIndex * TRAINUNIT_PITCH;
    if (m_nDirection == TRAIN_DIR_NORTH)
      y += nAlong;
    else if (m_nDirection == TRAIN_DIR_EAST)
      x -= nAlong;
    else
      x += nAlong;
  }
  if (pnX) *pnX = x;
  if (pnY) *pnY = y;
}

BYTE* CTrainUnit::Save(BYTE* pOut) {
  if (pOut == nullptr) return nullptr;
  pOut = PutI32(pOut, m_nIndex);
  pOut = PutI32(pOut, m_nFrame);
  pOut = PutI32(pOut, m_nDirection);
  return PutI32(pOut, m_nAxis);
}

const BYTE* CTrainUnit::Load(const BYTE* pIn, const BYTE* pEnd) {
  if (!RecordFits(pIn, pEnd, TRAINUNIT_SAVE_SIZE)) return nullptr;
  int nIndex, nFrame, nDirection, nAxis;
  pIn = GetI32(pIn, &nIndex);
  pIn = GetI32(pIn, &nFrame);
  pIn = GetI32(pIn, &nDirection);
  pIn = GetI32(pIn, &nAxis);
  // The values are checked in locals first, so a refused record leaves the unit's fields as they
  // were.
  if (nIndex < 0 || nIndex >= TRAIN_MAX_UNITS || nDirection < 1 || nDirection > 3 || nFrame < 0 || nFrame > 99 ||
      nAxis != (nDirection == TRAIN_DIR_NORTH ? 1 : 2))
    return nullptr;
  m_nIndex = nIndex;
  m_nFrame = nFrame;
  m_nDirection = nDirection;
  m_nAxis = nAxis;
  if (m_pTrain == nullptr || !CreateObject()) return nullptr;
  return pIn;
}

CTrainUnit* CreateTrainUnit(int nType) {
  switch (nType) {
    case TRAINUNIT_ENGINE:
      return new CTrainEngine();
    case TRAINUNIT_CABOOSE:
      return new CTrainCaboose();
    case TRAINUNIT_GRIDCAR:
      return new CGridCar();
    case TRAINUNIT_BOXCAR:
      return new CTrainBoxCar();
    default:
      return nullptr;
  }
}

CTrainUnit* UnitOfObject(CSceneObject* pObject) {
  // CreateObject stored the address as a CTrainUnit pointer, so it must be cast back to that type
  // and not to a derived one.
  return pObject != nullptr ? static_cast<CTrainUnit*>(GetLogicPointer(pObject->GetLogic())) : nullptr;
}

int TrainCarLogic(CSceneObject* pObject) {
  CLogic* pLogic = pObject->GetLogic();
  CTrainUnit* pUnit = UnitOfObject(pObject);
  if (pUnit == nullptr || pLogic->m_dwState == LOGIC_STATE_REMOVED) return 1;
  // One-time setup on the first tick; moving the state on keeps later ticks to the position alone.
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pUnit->SetObjectImage();
    pObject->m_rcClip = {0, 0, TRAIN_CLIP_RIGHT, TRAIN_CLIP_BOTTOM};
    pObject->m_dwFlags |= QOR_OBJ_LASTCALL | QOR_OBJ_NOCOLLIDE;
    pLogic->m_dwState = 1;
  }
  pUnit->GetPosition(&pObject->m_nX, &pObject->m_nY);
  return 1;
}
