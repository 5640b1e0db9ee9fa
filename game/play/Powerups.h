#pragma once

#include "win32/windows.h"

class CAniObject;
class CImageSet;
class CPiece;

#define POWERUP_MAX_KIND 15
// The badge's fade-out, started when its piece is placed.
#define POWERUP_STATE_FADE 21112u
#define POWERUP_STATE_FADING 21113u
#define POWERUP_STATE_RIDING 15u
#define POWERUP_BADGE_OBJECT_ID 1403

// Power-up kinds.
#define POWERUP_NONE 0
#define POWERUP_TIMEBONUS5 1
#define POWERUP_TIMEBONUS15 3
#define POWERUP_ROWFILL 4
#define POWERUP_COLFILL 5
#define POWERUP_COWFILL 6
#define POWERUP_SINGLE1 7
#define POWERUP_SINGLE3 9
#define POWERUP_MULTIPLIER2 10
#define POWERUP_MULTIPLIER4 12
#define POWERUP_BOMB3 13
#define POWERUP_BOMB5 15

// Categories the picker draws first.
#define POWERUP_CAT_TIMEBONUS 1
#define POWERUP_CAT_FILL 2
#define POWERUP_CAT_SINGLES 3
#define POWERUP_CAT_MULTIPLIER 4
#define POWERUP_CAT_BOMB 5

// Power-ups carried by main-belt pieces.
bool RollPowerupChance(const CPiece* pPiece);
// 0 (none) or a kind 1..15.
int PickPowerup();
// 0 (none) or a category 1..5 allowed by the game as it stands.
int PickPowerupCategory();
// A kind of the category, 0 for category 0 or one outside 1..5.
int PickPowerupKind(int nCategory);
// "GAME_POWERUPS_" + the kind's name; null for 0, a kind outside 1..15 or a set not loaded.
CImageSet* GetPowerupImageSet(int nKind);
// A badge riding on the piece object; the piece's record keeps its instance number.
bool CreatePowerupBadge(CAniObject* pPieceObject, int nKind);
// The kind's effect on placement: the score multiplier (1..4) and the fill (PIECE_FILL_*).
void ApplyPowerup(CAniObject* pPieceObject, CPiece* pPiece, int nKind, int* pnMultiplier, int* pnFill);
