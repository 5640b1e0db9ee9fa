// Cargo-door, power-up and bonus-round calls still to come: each does nothing yet. The file that
// builds one takes its line out of here.
#include "play/CargoDoor.h"
#include "play/PieceBelt.h"
#include "play/Powerups.h"
#include "play/LevelParams.h"
#include "scene/SaveBytes.h"

void OpenDoorSoon() {}
void DiscardPiece(bool) {}
bool CreatePieceShadow(CAniObject*, CPiece*) { return false; }
void ShadowFollowPiece(DWORD) {}
BYTE* SaveHeldPiece(BYTE* pPos) {
  for (int i = 0; i < 3; ++i) pPos = PutU32(pPos, 0);
  return pPos;
}
const BYTE* LoadHeldPiece(const BYTE* pPos, const BYTE* pEnd) { return pEnd - pPos >= 12 ? pPos + 12 : nullptr; }
