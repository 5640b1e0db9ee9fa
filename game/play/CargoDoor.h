#pragma once

#include "win32/windows.h"

class CAniObject;
class CPiece;

#define CARGODOOR_OBJECT_ID 1601
#define PIECE_SHADOW_OBJECT_ID 1402

// Where the door stands: shut at y 502, open once it has come above 436; 2 pixels a frame.
#define CARGODOOR_X 108
#define CARGODOOR_SHUT_Y 502
#define CARGODOOR_OPEN_Y 436
#define CARGODOOR_CLOSING_FROM_Y 434
#define CARGODOOR_STEP 2

// CargoDoorLogic states.
#define CARGODOOR_STATE_IDLE 90002u
#define CARGODOOR_STATE_START_OPENING 21003u
#define CARGODOOR_STATE_OPENING 21004u
#define CARGODOOR_STATE_START_CLOSING 21001u
#define CARGODOOR_STATE_CLOSING 21002u

// PieceShadowLogic states after its first frame.
#define PIECE_SHADOW_STATE_REST 90002u
#define PIECE_SHADOW_STATE_FOLLOW 90003u

// The cargo door, the discards and the drop shadows under belt pieces.
// The door's game-clock times to start opening (when shut) and closing (when open); nothing
// without a door object.
void SetDoorOpenAt(DWORD dwTime);
void SetDoorCloseAt(DWORD dwTime);
// A shut door starts to open 500 ms from now (after every placement).
void OpenDoorSoon();
// What a piece thrown through the door costs.
void DiscardPiece(bool bWasSingle);
// A drop shadow under the piece object; the piece's record keeps its instance number.
bool CreatePieceShadow(CAniObject* pPieceObject, CPiece* pPiece);
// The shadow of that instance number moves under its riding piece again.
void ShadowFollowPiece(DWORD dwShadowInstance);
// The held piece's saved-game record: type (0 for none), rotation, power-up kind. Load refuses
// (null, nothing made) a record that runs past pEnd or holds a type above 22, a rotation above 3
// or a power-up kind above 15.
BYTE* SaveHeldPiece(BYTE* pPos);
const BYTE* LoadHeldPiece(const BYTE* pPos, const BYTE* pEnd);
#define HELD_PIECE_SAVE_SIZE 12
