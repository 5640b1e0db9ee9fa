// The piece on screen: it rides its belt to its slot, is picked up, follows the mouse, turns,
// and is dropped into a car (where it scores), through the cargo door, or explodes.
#include <cstring>

#include "app/QorEngine.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "play/CargoDoor.h"
#include "play/GameLogics.h"
#include "play/GameRecord.h"
#include "play/GridCar.h"
#include "play/LevelParams.h"
#include "play/Piece.h"
#include "play/PieceBelt.h"
#include "play/PieceFactory.h"
#include "play/Powerups.h"
#include "play/ScoreLogics.h"
#include "play/TrainMgr.h"
#include "scene/AniObject.h"
#include "scene/SceneMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameSounds.h"
#include "shell/GameUtil.h"
#include "shell/WinMain.h"

CLogic* FindOrAddLogic(PFNQORLOGIC pfnTick, LPCSTR pszName);

namespace {

// Hold lets go of a held piece in any phase other than these two.
#define PLAY_PHASE_NONE 0
#define PLAY_PHASE_RUNNING 4
#define PIECE_START_X 900
#define PIECE_ENTER_X 850
#define SINGLE_START_X (-50)
#define PIECE_Y 501
#define SINGLE_Y 514
#define PIECE_OBJECT_FLAGS (QOR_OBJ_NOCOLLIDE | QOR_OBJ_LASTCALL)
#define PICKUP_MARGIN_X 1
// Margins in pixels around the object that still count as a hit for a click. The hover highlight
// in Ride uses no margin, so a click just beside a piece can pick it up although it was not
// highlighted.
#define PICKUP_MARGIN_X_BONUS 7
#define PICKUP_MARGIN_Y 7
#define HELD_LAYER_RAISE 10
#define DOOR_HOVER_TOP 479
#define DOOR_HOVER_BOTTOM 527

bool BonusRound() { return g_LevelParams.m_nBonusRound != 0; }

// The layer test comes first so that a resort is requested only when the layer really changes.
void SetLayer(CSceneObject* pObject, int nLayer) {
  if (pObject->m_nZ == nLayer) return;
  pObject->m_nZ = nLayer;
  pObject->m_dwFlags |= QOR_OBJ_RESORT;
}

bool InRect(int x, int y, int l, int t, int r, int b) { return x >= l && x <= r && y >= t && y <= b; }

// Goes by the record word and not by the piece, so it still gives the right belt after
// ScorePlacement has cleared the object's piece pointer.
CPieceBelt* BeltOf(CLogic* pLogic) {
  return pLogic->m_nWords[PIECE_W_SINGLE] ? &g_SinglesBelt : &g_MainBelt;
}

// Sets the image without looking at the highlight word and then clears the word. That brings the
// two back in step, which SetPieceHighlight relies on because it skips the image when the word
// already matches.
void ShowPlain(CAniObject* pObject, CLogic* pLogic, const CPiece* pPiece) {
  SetObjectPieceImage(pObject, pPiece, PIECE_IMAGE_PLAIN);
  pLogic->m_nWords[PIECE_W_HIGHLIGHT] = 0;
}

void MakeBadge(CAniObject* pObject, CLogic* pLogic) {
  const int nKind = pLogic->m_nWords[PIECE_W_POWERUP];
  if (nKind > 0) CreatePowerupBadge(pObject, nKind);
}

// Fills in an object whose record so far only says which belt it is for. Singles never roll for a
// power-up. The kind must be in the record before MakeBadge runs, since MakeBadge reads it from
// there. The piece does not move yet: the next tick handles the ENTER state.
void CreateNewPiece(CAniObject* pObject, CLogic* pLogic) {
  const bool bSingle = pLogic->m_nWords[PIECE_W_SINGLE] != 0;
  CPiece* pPiece = bSingle ? CreatePiece(PIECE_SINGLE) : RandomPiece(true);
  SetObjectPiece(pObject, pPiece);
  pObject->m_nX = bSingle ? SINGLE_START_X : PIECE_START_X;
  pObject->m_nY = bSingle ? SINGLE_Y : PIECE_Y;
  ShowPlain(pObject, pLogic, pPiece);
  pObject->m_dwFlags |= PIECE_OBJECT_FLAGS;
  if (!bSingle && pPiece != nullptr && RollPowerupChance(pPiece)) {
    pLogic->m_nWords[PIECE_W_POWERUP] = PickPowerup();
    MakeBadge(pObject, pLogic);
  }
  pLogic->m_dwState = PIECE_STATE_ENTER;
}

// Replaces the x given at creation. With 8 or fewer pieces on the main belt a piece starts at 850,
// from the ninth on at 900. The shadow is made here because Ride, called right after, already
// moves it.
void EnterBelt(CAniObject* pObject, CLogic* pLogic, CPiece* pPiece) {
  const bool bSingle = pLogic->m_nWords[PIECE_W_SINGLE] != 0;
  if (bSingle)
    pObject->m_nX = SINGLE_START_X;
  else
    pObject->m_nX = g_MainBelt.m_nCount > 8 ? PIECE_START_X : PIECE_ENTER_X;
  pObject->m_nY = bSingle ? SINGLE_Y : PIECE_Y;
  CreatePieceShadow(pObject, pPiece);
  pLogic->m_nWords[PIECE_W_MOVING] = 0;
  pLogic->m_nWords[PIECE_W_LASTSTOP] = 0;
  pLogic->m_dwState = PIECE_STATE_RIDING;
}

// One frame on the belt: move, sounds and warnings, then the bonus explosion, overflow and the
// mouse. Main belt pieces move left and singles right, and both are clamped to their slot: at x
// 300 with slot 296 and step 6, the piece would reach 294 and is set to 296.
void Ride(CAniObject* pObject, CLogic* pLogic, CPiece* pPiece) {
  const bool bSingle = pLogic->m_nWords[PIECE_W_SINGLE] != 0;
  CPieceBelt* pBelt = BeltOf(pLogic);
  // The stop flag and the speed come from the main belt even for a single; only the step is taken
  // from the piece's own belt. Stopping the main belt therefore holds the singles too, because the
  // target becomes the piece's own x.
  const bool bStopped = g_MainBelt.m_bStopped != 0;
  const bool bFast = g_MainBelt.m_fSpeed >= BELT_FAST_SPEED;
  const bool bCourier = g_nGameMode == GAME_MODE_COURIER;
  const int nSlot = bSingle ? SinglesSlotX(pObject) : BeltSlotX(pObject);
  const int nTarget = bStopped ? pObject->m_nX : nSlot;
  const int nStep = pBelt->m_nStep;
  const int nFrom = pObject->m_nX;
  if (bSingle) {
    if (pObject->m_nX < nTarget) pObject->m_nX += nStep;
    if (pObject->m_nX > nTarget) pObject->m_nX = nTarget;
  } else {
    if (pObject->m_nX > nTarget) pObject->m_nX -= nStep;
    if (pObject->m_nX < nTarget) pObject->m_nX = nTarget;
  }
  // A step of 0 is a frame too short for a whole pixel, not an arrival. Counting it as moving
  // keeps the stop sound, the warning and the overflow from firing while the piece is still on its
  // way.
  const bool bMoving = pObject->m_nX != nFrom || nStep == 0;
  if (!bMoving) {
    // The stop sound needs a move in an earlier frame and an x other than the last one it sounded
    // at. The second test matters because a step of 0 marks even a resting piece as moving, and
    // the sound would otherwise repeat at the same place.
    if (pObject->m_nX != pLogic->m_nWords[PIECE_W_LASTSTOP] && pLogic->m_nWords[PIECE_W_MOVING] && !bSingle &&
        !bStopped && bFast && pObject->m_nX < PIECE_ENTER_X && !BonusRound()) {
      PlayPieceBeltStop();
      pLogic->m_nWords[PIECE_W_LASTSTOP] = pObject->m_nX;
    }
    pLogic->m_nWords[PIECE_W_MOVING] = 0;
  } else {
    pLogic->m_nWords[PIECE_W_MOVING] = 1;
  }
  // Not moving with a nonzero step on a running belt means the piece stands exactly in its slot.
  const bool bResting = bCourier && nStep != 0 && !bMoving && !bStopped && bFast && !BonusRound() && !bSingle;
  if (bResting) {
    CImageFrame* pFrame = pObject->GetFrame();
    // The hot spot is added to the object's x before comparing: with a hot x of 21, a piece at 700
    // reaches the line at 721.
    if (pObject->m_nX + (pFrame != nullptr ? pFrame->m_nHotX : 0) >= BELT_WARNING_X) {
      g_bBeltWarning = 1;
      PlayBeltFullWarning();
    }
  }
  // Comes after the move and before the early returns below, so the shadow gets this frame's
  // position in every case.
  ShadowFollowPiece(DWORD(pLogic->m_nWords[PIECE_W_SHADOW]));
  // In a bonus round the piece at the front explodes by itself once it stands still while a train
  // is loading. The piece behind it becomes the front one after this object has left the belt.
  if (BonusRound() && !bSingle && !bMoving && g_TrainMgr.AnyTrainInState(TRAIN_LOADING)) {
    const int n = g_MainBelt.IndexOf(pObject->GetInstance());
    if (n <= 0) {
      pLogic->m_dwState = PIECE_STATE_EXPLODING;
      return;
    }
  }
  if (bResting && !g_TrainMgr.AllTrainsLeaving() && nSlot >= BELT_OVERFLOW_X)
    PostMessageA(g_hMainWnd, WM_COMMAND, MAKEWPARAM(ID_BELTOVERFLOW, 0), 0);
  // The piece leaves the belt at once, so those behind can close up. The held flag is also set
  // here and not in the next tick, because another piece handled later in the same frame could
  // otherwise be picked up with the same click.
  if (g_bLeftButtonDown) {
    const int nMarginX = BonusRound() ? PICKUP_MARGIN_X_BONUS : PICKUP_MARGIN_X;
    if (!g_bPieceHeld && PointInObject(pObject, g_nMouseX, g_nMouseY, nMarginX, PICKUP_MARGIN_Y)) {
      pLogic->m_dwState = PIECE_STATE_PICKED;
      pBelt->Remove(pObject->GetInstance());
      g_bPieceHeld = 1;
    }
    return;
  }
  if (!g_bPieceHeld) SetPieceHighlight(pObject, pLogic, pPiece, PointInObject(pObject, g_nMouseX, g_nMouseY, 0, 0));
}

void Splash(const CPiece* pPiece, int x, int y) {
  CSceneMgr* pScene = g_QorEngine.m_pSceneMgr;
  CLogic* pProto = FindOrAddLogic(AniAlphaForwardLogic, "AniAlphaForwardLogic");
  if (pScene == nullptr || pProto == nullptr) return;
  CAniObject* pSplash = pScene->CreateObject(PIECE_SPLASH_OBJECT_ID, x, y, PIECE_SPLASH_LAYER, pProto, 0);
  if (pSplash == nullptr) return;
  if (CImageSet* pSet = GetPieceImageSet(int(pPiece->m_dwType), PIECE_IMAGE_SPLASH))
    pSplash->SetImageSetFrame(pSet, pSet->GetLowest());
  pSplash->SetAnimation("GAME_FORWARD50", 0);
}

// The piece went into the train's current car: the car owns it from here on. Nothing touches
// the object, its record or the train once the points are sent, since the receiver may change
// the scene.
void ScorePlacement(CAniObject* pObject, CLogic* pLogic, CPiece* pPiece, CTrain* pTrain) {
  // One copy of the mouse position serves the splash, the fill and the score display, so they all
  // use the same point.
  const int mx = g_nMouseX, my = g_nMouseY;
  if (pPiece->m_dwType == PIECE_SINGLE)
    ++g_nSinglesPlaced;
  else
    ++g_nPiecesPlaced;
  // These values stand for no power-up: the points are not multiplied and nothing is filled.
  // ApplyPowerup may change both through the pointers.
  int nMultiplier = 1, nFill = PIECE_FILL_NONE;
  const int nKind = pLogic->m_nWords[PIECE_W_POWERUP];
  if (nKind > 0) {
    ApplyPowerup(pObject, pPiece, nKind, &nMultiplier, &nFill);
    if (CAniObject* pBadge = g_QorEngine.m_pSceneMgr->FindObjectByInstance(DWORD(pLogic->m_nWords[PIECE_W_BADGE])))
      if (pBadge->GetLogic() != nullptr) pBadge->GetLogic()->m_dwState = POWERUP_STATE_FADE;
  }
  // The car holds the piece now: the object must not free it when it goes.
  SetObjectPiece(pObject, nullptr);
  g_bPieceHeld = 0;
  pObject->m_dwFlags |= QOR_OBJ_REMOVE;
  BeltOf(pLogic)->Remove(pObject->GetInstance());
  PlayPiecePlaceInGrid();
  OpenDoorSoon();
  Splash(pPiece, mx, my);
  int nSoundRows = 0;
  const int nPoints = ScorePlacedPiece(pTrain, pPiece, mx, my, nMultiplier, nFill, &nSoundRows);
  // Sent and not posted, so the receiver has finished before the next line runs. The lines after
  // it use only local values and globals.
  SendMessageA(g_hMainWnd, WM_COMMAND, MAKEWPARAM(ID_ADDSCORE, 0), LPARAM(nPoints));
  PlayRowPack(nSoundRows);
  if (nPoints > g_nBestPlacement) g_nBestPlacement = nPoints;
}

// Runs in each tick while the piece is in hand, starting with the pickup tick. Placing, the cargo
// door and turning all depend on TrainAt finding a train for the mouse position; without one the
// piece just follows the mouse.
void Hold(CAniObject* pObject, CLogic* pLogic, CPiece* pPiece) {
  g_bPieceHeld = 1;
  pObject->m_nX = g_nMouseX;
  pObject->m_nY = g_nMouseY;
  const int mx = g_nMouseX, my = g_nMouseY;
  if (CTrain* pTrain = g_TrainMgr.TrainAt(mx, my)) {
    if (g_bLeftButtonDown) {
      // The car is tried before the door, so a piece that fits goes into the car even where the
      // door rectangle also matches.
      if (pTrain->PlacePiece(pPiece, mx, my, true)) {
        ScorePlacement(pObject, pLogic, pPiece, pTrain);
        return;
      }
      if (g_bCargoDoorOpen && InRect(mx, my, DOOR_DROP_LEFT, DOOR_DROP_TOP, DOOR_DROP_RIGHT, DOOR_DROP_BOTTOM)) {
        // Unlike a placed piece, this one stays with the object, and the REMOVED state frees it
        // when the object goes.
        const bool bWasSingle = pPiece->m_dwType == PIECE_SINGLE;
        g_bPieceHeld = 0;
        pObject->m_dwFlags |= QOR_OBJ_REMOVE;
        BeltOf(pLogic)->Remove(pObject->GetInstance());
        PlayPieceDropInReturn();
        DiscardPiece(bWasSingle);
        return;
      }
      PlayBadClick();
    } else {
      // The hover rectangle is one pixel smaller at the top and bottom than the drop rectangle: at
      // y 478 a click drops the piece, but the highlight does not show it.
      const bool bFits = pTrain->CanPlacePiece(pPiece, mx, my) ||
                         (g_bCargoDoorOpen && InRect(mx, my, DOOR_DROP_LEFT, DOOR_HOVER_TOP, DOOR_DROP_RIGHT, DOOR_HOVER_BOTTOM));
      SetPieceHighlight(pObject, pLogic, pPiece, bFits);
    }
    if (g_bRightButtonDown || g_bRotateRequest) {
      // The image depends on the rotation, so it is set again directly. SetPieceHighlight would
      // skip it because the highlight itself has not changed.
      pPiece->Rotate();
      const bool bSel = pLogic->m_nWords[PIECE_W_HIGHLIGHT] != 0;
      SetObjectPieceImage(pObject, pPiece, bSel ? PIECE_IMAGE_SEL : PIECE_IMAGE_PLAIN);
      PlayPieceRotate();
      ++g_nRotations;
    }
  }
  // NOTE: a held piece leaves with the level even when no train is left to point at.
  if (g_nPlayPhase != PLAY_PHASE_NONE && g_nPlayPhase != PLAY_PHASE_RUNNING) {
    pObject->m_dwFlags |= QOR_OBJ_REMOVE;
    g_bPieceHeld = 0;
  }
}

// Rebuilds the piece from the type and rotation carried in MOVING and LASTSTOP, which must be read
// before they are cleared for their normal use. A piece the object already holds is destroyed
// before the new one takes its place.
void Restore(CAniObject* pObject, CLogic* pLogic) {
  CPiece* pPiece = CreatePiece(pLogic->m_nWords[PIECE_W_MOVING]);
  // The unsigned comparison also rejects negative values; a rotation out of range leaves the one
  // CreatePiece gave.
  if (pPiece != nullptr && DWORD(pLogic->m_nWords[PIECE_W_LASTSTOP]) < PIECE_ROTATIONS)
    pPiece->m_dwRotation = DWORD(pLogic->m_nWords[PIECE_W_LASTSTOP]);
  DestroyPiece(GetObjectPiece(pObject));
  SetObjectPiece(pObject, pPiece);
  pLogic->m_nWords[PIECE_W_MOVING] = 0;
  pLogic->m_nWords[PIECE_W_LASTSTOP] = 0;
  ShowPlain(pObject, pLogic, pPiece);
  CreatePieceShadow(pObject, pPiece);
  MakeBadge(pObject, pLogic);
  pObject->m_dwFlags |= PIECE_OBJECT_FLAGS;
}

}  // namespace

void SetPieceHighlight(CAniObject* pObject, CLogic* pLogic, const CPiece* pPiece, bool bOn) {
  if (pObject == nullptr || pLogic == nullptr || pPiece == nullptr) return;
  if ((pLogic->m_nWords[PIECE_W_HIGHLIGHT] != 0) == bOn) return;
  pLogic->m_nWords[PIECE_W_HIGHLIGHT] = bOn ? 1 : 0;
  SetObjectPieceImage(pObject, pPiece, bOn ? PIECE_IMAGE_SEL : PIECE_IMAGE_PLAIN);
}

// For example, 50 type points with 3 rows and a multiplier of 2 give 300. With 0 rows and a
// multiplier of 1 they stay 50, so a placement that packs nothing still scores.
int PlacementPoints(int nTypePoints, int nRows, int nMultiplier) {
  int nPoints = nTypePoints;
  if (nRows >= 1) nPoints *= nRows;
  if (nMultiplier > 1) nPoints *= nMultiplier;
  return nPoints;
}

int ScorePlacedPiece(CTrain* pTrain, const CPiece* pPiece, int mx, int my, int nMultiplier, int nFill,
                     int* pnSoundRows) {
  if (pnSoundRows != nullptr) *pnSoundRows = 0;
  if (pTrain == nullptr || pPiece == nullptr) return 0;
  CGridCar* pCar = pTrain->CurrentCar();
  // Without a current car only the fill is skipped; packing and points go on.
  if (nFill != PIECE_FILL_NONE && pCar != nullptr) {
    // The cell under the mouse, without the half-cell snap of placing.
    int gx = 0, gy = 0;
    pCar->ScreenToGrid(mx, my, &gx, &gy);
    const CCarGrid& g = pCar->m_Grid;
    // With origin 100 and step 20, a gx of 165 gives column 3. The step test guards the division,
    // and a mouse outside the rectangle gives CARGRID_OUTSIDE instead of a rounded edge cell.
    const int nColumn = gx >= g.m_nRectLeft && gx <= g.m_nRectRight && g.m_nStepX > 0
                            ? (gx - g.m_nOriginX) / g.m_nStepX : int(CARGRID_OUTSIDE);
    const int nRow = gy >= g.m_nRectTop && gy <= g.m_nRectBottom && g.m_nStepY > 0
                         ? (gy - g.m_nOriginY) / g.m_nStepY : int(CARGRID_OUTSIDE);
    if (nFill == PIECE_FILL_ROW)
      pCar->FillRow(nRow);
    else if (nFill == PIECE_FILL_COLUMN)
      pCar->FillColumn(nColumn);
    else
      pCar->FillRowAndColumn(nColumn, nRow);
  }
  // Must follow the fill, so that rows completed by the power-up are packed and counted too.
  const int nRows = pTrain->PackRows(true);
  const int nPoints = PlacementPoints(int(pPiece->m_dwPoints), nRows, nMultiplier);
  if (nMultiplier > 1) PlayMultiplier();
  // A fill that packed nothing still sounds like one packed row.
  if (pnSoundRows != nullptr) *pnSoundRows = nRows == 0 && nFill != PIECE_FILL_NONE ? 1 : nRows;
  const DWORD dwNow = g_dwGameTime;
  if (nRows >= 2) {
    // On axis 1 the signs appear at the train's x instead of the mouse. The sign and the number
    // below it keep 62 pixels between them in both of their y values.
    const int nPopX = pTrain->m_nAxis == 1 ? pTrain->m_nX : mx;
    SpawnScoreAlphaOut(nPopX, my, 110, "GAME_SIGNS_MULTI", nRows, my - 300, dwNow, dwNow + 2500);
    SpawnScoreNumber(nPopX, my + 62, 110, "GAME_NUMBERS_COMBOPOINTS", nPoints, my - 238, dwNow, dwNow + 2500);
  } else {
    SpawnScoreNumber(mx, my - 8, 110, "GAME_NUMBERS_PIECEPOINTS", nPoints, my - 200, dwNow, dwNow + 1500);
  }
  return nPoints;
}

// Handles one tick by state: FIRST, ENTER, RIDING, then either PICKED and HELD or EXPLODING and
// GONE. The states that need a piece do nothing while the pointer is null.
int PieceLogic(CSceneObject* pSceneObject) {
  CAniObject* pObject = dynamic_cast<CAniObject*>(pSceneObject);
  CLogic* pLogic = pObject != nullptr ? pObject->GetLogic() : nullptr;
  if (pLogic == nullptr) return 1;
  CPiece* pPiece = GetObjectPiece(pObject);
  switch (pLogic->m_dwState) {
    case LOGIC_STATE_FIRST:
      CreateNewPiece(pObject, pLogic);
      break;
    case PIECE_STATE_ENTER:
      if (pPiece == nullptr) break;
      EnterBelt(pObject, pLogic, pPiece);
      Ride(pObject, pLogic, pPiece);
      break;
    case PIECE_STATE_RIDING:
      if (pPiece != nullptr) Ride(pObject, pLogic, pPiece);
      break;
    case PIECE_STATE_PICKED:
      if (pPiece == nullptr) break;
      // A piece in hand has left its belt, however it was picked up: the pieces behind it
      // must not take their places from it.
      BeltOf(pLogic)->Remove(pObject->GetInstance());
      if (g_nPlayPhase == PLAY_PHASE_RUNNING) {
        if (pPiece->m_dwType == PIECE_SINGLE)
          PlayPiecePickupSingle();
        else
          PlayPiecePickup();
      }
      ShowPlain(pObject, pLogic, pPiece);
      // The raise is added to the current layer, so it must happen once per pickup. PICKED lasts a
      // single tick with a piece, which ensures that.
      SetLayer(pObject, pObject->m_nZ + HELD_LAYER_RAISE);
      pLogic->m_dwState = PIECE_STATE_HELD;
      Hold(pObject, pLogic, pPiece);
      break;
    case PIECE_STATE_HELD:
      if (pPiece != nullptr) Hold(pObject, pLogic, pPiece);
      break;
    // The piece is not freed here. The object is flagged for removal one tick later, in GONE, and
    // REMOVED does the cleanup.
    case PIECE_STATE_EXPLODING:
      CPieceBelt::ExplodePiece(pObject, pPiece);
      PlayPieceExplode();
      pLogic->m_dwState = PIECE_STATE_GONE;
      break;
    case PIECE_STATE_GONE:
      pObject->m_dwFlags |= QOR_OBJ_REMOVE;
      break;
    case PIECE_STATE_SHOWN_AGAIN:
      ShowPlain(pObject, pLogic, pPiece);
      MakeBadge(pObject, pLogic);
      pObject->m_dwFlags |= PIECE_OBJECT_FLAGS;
      break;
    case PIECE_STATE_RESTORING:
      Restore(pObject, pLogic);
      break;
    case LOGIC_STATE_REMOVED: {
      BeltOf(pLogic)->Remove(pObject->GetInstance());
      // An object made for a type 2 piece rides the singles belt whatever its flag says.
      if (pPiece != nullptr) BeltOfType(int(pPiece->m_dwType))->Remove(pObject->GetInstance());
      // A placed piece has already been detached from the object, so pPiece is null here and the
      // car's piece is left alone. Otherwise the pointer is cleared before the piece is destroyed,
      // so the object never points to freed memory.
      SetObjectPiece(pObject, nullptr);
      DestroyPiece(pPiece);
      break;
    }
    default:
      break;
  }
  return 1;
}
