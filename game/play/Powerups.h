#pragma once

#include "win32/windows.h"

class CAniObject;
class CPiece;

#define POWERUP_MAX_KIND 15
// The badge's fade-out, started when its piece is placed.
#define POWERUP_STATE_FADE 21112u

// Power-ups carried by main-belt pieces.
bool RollPowerupChance(const CPiece* pPiece);
// 0 (none) or a kind 1..15.
int PickPowerup();
// A badge riding on the piece object; the piece's record keeps its instance number.
bool CreatePowerupBadge(CAniObject* pPieceObject, int nKind);
// The kind's effect on placement: the score multiplier (1..4) and the fill (PIECE_FILL_*).
void ApplyPowerup(CAniObject* pPieceObject, CPiece* pPiece, int nKind, int* pnMultiplier, int* pnFill);
