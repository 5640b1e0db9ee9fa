// The cargo door at the left end of the main belt, what a discard costs, the drop shadows under
// belt pieces and the piece in the player's hand in a saved game.
#include "play/CargoDoor.h"

#include "app/QorEngine.h"
#include "play/GameLogics.h"
#include "play/GameRecord.h"
#include "play/LevelParams.h"
#include "play/LogicRecord.h"
#include "play/Piece.h"
#include "play/PieceBelt.h"
#include "play/Powerups.h"
#include "play/ScoreLogics.h"
#include "play/TrainMgr.h"
#include "play/TrainUnit.h"
#include "scene/AniObject.h"
#include "scene/SaveBytes.h"
#include "scene/SceneMgr.h"
#include "shell/GameMgr.h"
#include "shell/GameSounds.h"
#include "shell/GameUtil.h"
#include "shell/SingleMeter.h"

// Supplies the logic that CreateObject is given for new shadows and pieces; both callers below
// handle null.
CLogic* FindOrAddLogic(PFNQORLOGIC pfnTick, LPCSTR pszName);

namespace {

// The door's record: the times it starts to open and to close (0 = none).
#define DOOR_W_OPEN_AT (LOGIC_W_LOCAL + 0)
#define DOOR_W_CLOSE_AT (LOGIC_W_LOCAL + 1)
// The shadow's record: the instance number of its piece object.
#define SHADOW_W_PIECE (LOGIC_W_LOCAL + 0)

// The clip rectangle runs from this row to the bottom of the 800 x 600 screen.
#define DOOR_LAYER_CLIP_TOP 469
#define DOOR_FIRST_OPEN_MS 1500
#define DOOR_SOON_MS 500
#define DOOR_CLOSE_AFTER_DISCARD_MS 250
#define DOOR_REOPEN_MS 1200

#define SHADOW_OFFSET 2
#define SHADOW_LEVEL 100
// Off-screen starting place; the shadow's first tick moves it under its piece.
#define SHADOW_START (-99)

#define PENALTY_LAYER 200
#define PENALTY_STEP 5
// Tested before the step is added, so charges starting at 0 run 0, 5, 10, 15, 20, 25, 30 and then
// stay at 30.
#define PENALTY_GROWS_UNTIL 25
#define PENALTY_SHOW_MS 2000

CSceneMgr* Scene() { return g_QorEngine.m_pSceneMgr; }

CLogic* DoorLogic() {
  CSceneMgr* pScene = Scene();
  CAniObject* pDoor = pScene != nullptr ? pScene->FindObjectById(CARGODOOR_OBJECT_ID) : nullptr;
  return pDoor != nullptr ? pDoor->GetLogic() : nullptr;
}

// Zero means no time is set. Without the first test it would count as a moment long past and fire
// at once.
bool Reached(DWORD dwNow, DWORD dwAt) { return dwAt != 0 && IsPast(dwNow, dwAt); }

void StartDoor(CAniObject* pDoor, CLogic* pLogic, DWORD dwNow) {
  LogicTime(pLogic, DOOR_W_OPEN_AT) = 0;
  LogicTime(pLogic, DOOR_W_CLOSE_AT) = 0;
  pDoor->m_nX = CARGODOOR_X;
  pDoor->m_nY = CARGODOOR_SHUT_Y;
  pDoor->SetImage("GAME_CARGODOOR");
  // Only the part below the console's top edge shows: the door slides up out of sight.
  pDoor->m_rcClip.left = 0;
  pDoor->m_rcClip.top = DOOR_LAYER_CLIP_TOP;
  pDoor->m_rcClip.right = 799;
  pDoor->m_rcClip.bottom = 599;
  pDoor->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
  g_bCargoDoorOpen = 0;
  // The door begins shut and idle; this time alone sets off the first opening.
  LogicTime(pLogic, DOOR_W_OPEN_AT) = dwNow + DOOR_FIRST_OPEN_MS;
  pLogic->m_dwState = CARGODOOR_STATE_IDLE;
}

// The piece object a shadow belongs to, while the piece is on a belt or bursting.
CAniObject* ShadowedPiece(CLogic* pShadowLogic) {
  CSceneMgr* pScene = Scene();
  // The piece is looked up by instance number on each call, so no pointer is kept to an object
  // that may have been removed.
  CAniObject* pPiece =
      pScene != nullptr ? pScene->FindObjectByInstance(DWORD(pShadowLogic->m_nWords[SHADOW_W_PIECE])) : nullptr;
  CLogic* pLogic = pPiece != nullptr ? pPiece->GetLogic() : nullptr;
  if (pLogic == nullptr || pLogic->m_pfnTick != PieceLogic) return nullptr;
  const DWORD dwState = pLogic->m_dwState;
  if (dwState != PIECE_STATE_RIDING && dwState != PIECE_STATE_EXPLODING && dwState != PIECE_STATE_GONE) return nullptr;
  return pPiece;
}

// The resort flag is raised only when the layer really changes, which spares the scene needless
// sorting.
void SetLayer(CSceneObject* pObject, int nLayer) {
  if (pObject->m_nZ == nLayer) return;
  pObject->m_nZ = nLayer;
  pObject->m_dwFlags |= QOR_OBJ_RESORT;
}

// Clears the value together with the target and drawn segments, so the meter drops at once instead
// of running down, and marks it for redrawing.
void EmptySingleMeter() {
  g_SingleMeter.m_nValue = 0;
  g_SingleMeter.m_nTargetSegments = 0;
  g_SingleMeter.m_nDrawnSegments = 0;
  g_SingleMeter.m_nFullHold = 0;
  g_SingleMeter.m_bDirty = 1;
}

// The held piece: the first piece object in hand that still owns its piece.
CAniObject* HeldPieceObject() {
  CSceneMgr* pScene = Scene();
  if (pScene == nullptr) return nullptr;
  for (POSITION pos = pScene->m_Objects.GetHeadPosition(); pos;) {
    CSceneObject* pObject = static_cast<CSceneObject*>(pScene->m_Objects.GetNext(pos));
    // The type test must precede the cast to CAniObject at the end of the loop.
    if (pObject->GetTypeId() != QOR_TYPE_ANIOBJECT || pObject->m_dwId != PIECE_OBJECT_ID) continue;
    CLogic* pLogic = pObject->GetLogic();
    if (pLogic == nullptr || pLogic->m_pfnTick != PieceLogic || pLogic->m_dwState != PIECE_STATE_HELD) continue;
    if (GetObjectPiece(pObject) != nullptr) return static_cast<CAniObject*>(pObject);
  }
  return nullptr;
}

}  // namespace

// Takes an absolute game time, and 0 cancels. The time is acted on only while the door is idle and
// shut, and the next movement to start wipes it. Without a door the call does nothing.
void SetDoorOpenAt(DWORD dwTime) {
  if (CLogic* pLogic = DoorLogic()) LogicTime(pLogic, DOOR_W_OPEN_AT) = dwTime;
}

// A time set while the door is still opening is kept, so the door closes once it is fully open and
// the time has passed.
void SetDoorCloseAt(DWORD dwTime) {
  if (CLogic* pLogic = DoorLogic()) LogicTime(pLogic, DOOR_W_CLOSE_AT) = dwTime;
}

void OpenDoorSoon() { SetDoorOpenAt(g_dwGameTime + DOOR_SOON_MS); }

// Every discard shuts the door shortly afterwards; the price depends on the round. Bonus rounds
// charge nothing, courier mode adds time to the running cars, and in other modes throwing away a
// piece that was not a single costs the front piece of the singles belt.
void DiscardPiece(bool bWasSingle) {
  const DWORD dwNow = g_dwGameTime;
  SetDoorCloseAt(dwNow + DOOR_CLOSE_AFTER_DISCARD_MS);
  if (g_LevelParams.m_nBonusRound != 0) return;
  if (g_nGameMode == GAME_MODE_COURIER) {
    // Free while no car timer runs yet; otherwise each discard of the level costs more.
    if (g_nDiscardPenalty < 0) g_nDiscardPenalty = 0;
    // The penalty is held in seconds and passed in milliseconds, so 15 becomes 15000.
    if (!g_TrainMgr.AddTimeToRunningCars(DWORD(g_nDiscardPenalty) * 1000)) return;
    PlayTimerPenalty();
    SpawnScoreAlphaOut(g_nMouseX, g_nMouseY - 15, PENALTY_LAYER, "GAME_COURIER_PENALTY", g_nDiscardPenalty,
                       g_nMouseY - 200, dwNow, dwNow + PENALTY_SHOW_MS);
    // Raised only after the charge and its display, so the player sees the amount just paid and
    // the next discard pays more.
    if (g_nDiscardPenalty <= PENALTY_GROWS_UNTIL) g_nDiscardPenalty += PENALTY_STEP;
    return;
  }
  if (bWasSingle || g_SinglesBelt.m_nCount < 1) return;
  // The number is copied first because Remove takes the entry off the belt, and it is still needed
  // to find the object.
  const DWORD dwFront = g_SinglesBelt.m_adwEntries[0];
  g_SinglesBelt.Remove(dwFront);
  if (CSceneMgr* pScene = Scene())
    if (CAniObject* pSingle = pScene->FindObjectByInstance(dwFront))
      if (CLogic* pLogic = pSingle->GetLogic()) pLogic->m_dwState = PIECE_STATE_EXPLODING;
  EmptySingleMeter();
}

// Idle waits for a time, a start state prepares the movement, and a moving state shifts the door
// one step per tick before returning to idle. g_bCargoDoorOpen is true only from the end of
// opening to the start of closing, so a moving door counts as shut.
int CargoDoorLogic(CSceneObject* pSceneObject) {
  CAniObject* pDoor = AsAniObject(pSceneObject);
  if (pDoor == nullptr) return 1;
  CLogic* pLogic = pDoor->GetLogic();
  const DWORD dwNow = g_dwGameTime;
  switch (pLogic->m_dwState) {
    case LOGIC_STATE_FIRST:
      StartDoor(pDoor, pLogic, dwNow);
      break;
    case CARGODOOR_STATE_IDLE:
      // Only the time that fits the door's present position is looked at: an open door ignores the
      // opening time, a shut one the closing time.
      if (g_bCargoDoorOpen) {
        if (Reached(dwNow, LogicTime(pLogic, DOOR_W_CLOSE_AT))) pLogic->m_dwState = CARGODOOR_STATE_START_CLOSING;
      } else if (Reached(dwNow, LogicTime(pLogic, DOOR_W_OPEN_AT))) {
        pLogic->m_dwState = CARGODOOR_STATE_START_OPENING;
      }
      break;
    case CARGODOOR_STATE_START_OPENING:
      // Both times are cleared so that neither the one just reached nor an older one starts
      // another movement when the door is idle again.
      LogicTime(pLogic, DOOR_W_OPEN_AT) = 0;
      LogicTime(pLogic, DOOR_W_CLOSE_AT) = 0;
      pDoor->m_nY = CARGODOOR_SHUT_Y;
      PlayCargoDoorOpen();
      pLogic->m_dwState = CARGODOOR_STATE_OPENING;
      break;
    case CARGODOOR_STATE_OPENING:
      // The position is tested before the move, so the door stops just above CARGODOOR_OPEN_Y and
      // is reported open on the following tick.
      if (pDoor->m_nY >= CARGODOOR_OPEN_Y) {
        pDoor->m_nY -= CARGODOOR_STEP;
      } else {
        g_bCargoDoorOpen = 1;
        pLogic->m_dwState = CARGODOOR_STATE_IDLE;
      }
      break;
    case CARGODOOR_STATE_START_CLOSING:
      LogicTime(pLogic, DOOR_W_OPEN_AT) = 0;
      LogicTime(pLogic, DOOR_W_CLOSE_AT) = 0;
      g_bCargoDoorOpen = 0;
      // Closing starts from a fixed height, whatever position the opening steps ended on.
      pDoor->m_nY = CARGODOOR_CLOSING_FROM_Y;
      PlayCargoDoorClose();
      pLogic->m_dwState = CARGODOOR_STATE_CLOSING;
      break;
    case CARGODOOR_STATE_CLOSING:
      if (pDoor->m_nY < CARGODOOR_SHUT_Y) {
        pDoor->m_nY += CARGODOOR_STEP;
      } else {
        PlayCargoDoorShut();
        // The door reopens by itself after each closing, so a discard needs to set only the
        // closing time.
        LogicTime(pLogic, DOOR_W_OPEN_AT) = dwNow + DOOR_REOPEN_MS;
        pLogic->m_dwState = CARGODOOR_STATE_IDLE;
      }
      break;
    default:
      break;
  }
  return 1;
}

// Links the two objects by instance number in both directions: the shadow needs its piece to
// follow it, the piece needs its shadow to call ShadowFollowPiece. Everything needed is checked
// before the shadow is created.
bool CreatePieceShadow(CAniObject* pPieceObject, CPiece* pPiece) {
  CSceneMgr* pScene = Scene();
  CLogic* pPieceLogic = pPieceObject != nullptr ? pPieceObject->GetLogic() : nullptr;
  CLogic* pProto = FindOrAddLogic(PieceShadowLogic, "PieceShadowLogic");
  if (pScene == nullptr || pPieceLogic == nullptr || pPiece == nullptr || pProto == nullptr) return false;
  CAniObject* pShadow = pScene->CreateObject(PIECE_SHADOW_OBJECT_ID, SHADOW_START, SHADOW_START, 0, pProto, 0);
  if (pShadow == nullptr || pShadow->GetLogic() == nullptr) return false;
  pShadow->GetLogic()->m_nWords[SHADOW_W_PIECE] = int(pPieceObject->GetInstance());
  pPieceLogic->m_nWords[PIECE_W_SHADOW] = int(pShadow->GetInstance());
  return true;
}

void ShadowFollowPiece(DWORD dwShadowInstance) {
  CSceneMgr* pScene = Scene();
  CAniObject* pShadow = pScene != nullptr && dwShadowInstance != 0 ? pScene->FindObjectByInstance(dwShadowInstance) : nullptr;
  CLogic* pLogic = pShadow != nullptr ? pShadow->GetLogic() : nullptr;
  // Only a shadow: an instance number from a stale record must not run some other logic.
  if (pLogic == nullptr || pLogic->m_pfnTick != PieceShadowLogic || pLogic->m_dwState == LOGIC_STATE_FIRST) return;
  RunLogicInState(pShadow, PIECE_SHADOW_STATE_FOLLOW);
}

// The shadow lives only as long as ShadowedPiece finds its piece in a suitable state. At rest it
// does not track the piece by itself; its place is updated on the first tick and when run in the
// follow state.
int PieceShadowLogic(CSceneObject* pSceneObject) {
  CAniObject* pShadow = AsAniObject(pSceneObject);
  if (pShadow == nullptr) return 1;
  CLogic* pLogic = pShadow->GetLogic();
  if (pLogic->m_dwState == LOGIC_STATE_REMOVED) return 1;
  CAniObject* pPiece = ShadowedPiece(pLogic);
  if (pPiece == nullptr) {
    // Hidden as well as flagged, so it is not drawn while it waits to be removed.
    pShadow->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
    pShadow->m_dwFlags |= QOR_OBJ_REMOVE;
    return 1;
  }
  // The state is copied before the first tick changes it to rest; the position test below still
  // has to see the first state.
  const DWORD dwState = pLogic->m_dwState;
  if (dwState == LOGIC_STATE_FIRST) {
    // One layer below the piece, so the shadow is drawn under it.
    SetLayer(pShadow, pPiece->m_nZ - 1);
    SetObjectPieceImage(pShadow, GetObjectPiece(pPiece), PIECE_IMAGE_ALPHA);
    pShadow->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
    pShadow->m_dwDrawFlags |= QOR_DRAW_TRANSLUCENT;
    pShadow->m_byTranslucency = SHADOW_LEVEL;
    pLogic->m_dwState = PIECE_SHADOW_STATE_REST;
  }
  if (dwState == LOGIC_STATE_FIRST || dwState == PIECE_SHADOW_STATE_FOLLOW) {
    // A piece at (100, 50) has its shadow at (102, 52).
    pShadow->m_nX = pPiece->m_nX + SHADOW_OFFSET;
    pShadow->m_nY = pPiece->m_nY + SHADOW_OFFSET;
  }
  return 1;
}

// Writes three words in every case, so the record keeps its length; a type of 0 stands for an
// empty hand.
BYTE* SaveHeldPiece(BYTE* pPos) {
  if (pPos == nullptr) return nullptr;
  DWORD dwType = 0, dwRotation = 0, dwKind = 0;
  if (g_bPieceHeld) {
    if (CAniObject* pObject = HeldPieceObject()) {
      const CPiece* pPiece = GetObjectPiece(pObject);
      dwType = pPiece->m_dwType;
      dwRotation = pPiece->m_dwRotation;
      dwKind = DWORD(pObject->GetLogic()->m_nWords[PIECE_W_POWERUP]);
    }
  }
  pPos = PutU32(pPos, dwType);
  pPos = PutU32(pPos, dwRotation);
  return PutU32(pPos, dwKind);
}

// Null means a bad record. If the piece or its object cannot be made, the position after the
// record is still returned, so loading can go on with an empty hand.
const BYTE* LoadHeldPiece(const BYTE* pPos, const BYTE* pEnd) {
  if (!RecordFits(pPos, pEnd, HELD_PIECE_SAVE_SIZE)) return nullptr;
  DWORD dwType, dwRotation, dwKind;
  const BYTE* p = GetU32(pPos, &dwType);
  p = GetU32(p, &dwRotation);
  p = GetU32(p, &dwKind);
  // A saved game is the player's file: nothing in it may name a piece or a badge that does not exist.
  if (dwType > PIECE_TYPES || dwRotation >= PIECE_ROTATIONS || dwKind > POWERUP_MAX_KIND) return nullptr;
  if (dwType == 0) return p;
  CSceneMgr* pScene = Scene();
  CLogic* pProto = FindOrAddLogic(PieceLogic, "PieceLogic");
  CPiece* pPiece = CreatePiece(int(dwType));
  if (pPiece == nullptr) return p;
  pPiece->m_dwRotation = dwRotation;
  CAniObject* pObject =
      pScene != nullptr && pProto != nullptr ? pScene->CreateObject(PIECE_OBJECT_ID, 0, 0, PIECE_LAYER, pProto, 0) : nullptr;
  CLogic* pLogic = pObject != nullptr ? pObject->GetLogic() : nullptr;
  // The piece has not been attached to an object yet, so it must be destroyed here.
  if (pLogic == nullptr) {
    if (pObject != nullptr) pObject->m_dwFlags |= QOR_OBJ_REMOVE;
    DestroyPiece(pPiece);
    return p;
  }
  // The logic's words and its piece are filled in before the logic is run below.
  pLogic->m_nWords[PIECE_W_SINGLE] = 0;
  pLogic->m_nWords[PIECE_W_POWERUP] = int(dwKind);
  SetObjectPiece(pObject, pPiece);
  RunLogicInState(pObject, PIECE_STATE_SHOWN_AGAIN);
  // Set after the run, so the piece carries on from the picked state on its next tick.
  pLogic->m_dwState = PIECE_STATE_PICKED;
  // Set last, so no failed exit above leaves the flag claiming a piece that is not there.
  g_bPieceHeld = 1;
  return p;
}
