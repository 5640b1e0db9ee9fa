// Cargo-door and power-up calls of the piece logic still to come: each does nothing yet. The
// file that builds one takes its line out of here.
#include "play/CargoDoor.h"
#include "play/PieceBelt.h"
#include "play/Powerups.h"

void OpenDoorSoon() {}
void DiscardPiece(bool) {}
bool CreatePieceShadow(CAniObject*, CPiece*) { return false; }
void ShadowFollowPiece(DWORD) {}
bool RollPowerupChance(const CPiece*) { return false; }
int PickPowerup() { return 0; }
bool CreatePowerupBadge(CAniObject*, int) { return false; }
void ApplyPowerup(CAniObject*, CPiece*, int, int* pnMultiplier, int* pnFill) { *pnMultiplier = 1, *pnFill = PIECE_FILL_NONE; }
