#pragma once

#include "win32/windows.h"

class CAniObject;
class CPiece;

// The cargo door, the discards and the drop shadows under belt pieces.
// A shut door starts to open 500 ms from now (after every placement).
void OpenDoorSoon();
// What a piece thrown through the door costs.
void DiscardPiece(bool bWasSingle);
// A drop shadow under the piece object; the piece's record keeps its instance number.
bool CreatePieceShadow(CAniObject* pPieceObject, CPiece* pPiece);
// The shadow of that instance number moves under its riding piece again.
void ShadowFollowPiece(DWORD dwShadowInstance);
// The held piece's saved-game record: type (0 for none), rotation, power-up kind.
BYTE* SaveHeldPiece(BYTE* pPos);
const BYTE* LoadHeldPiece(const BYTE* pPos, const BYTE* pEnd);
