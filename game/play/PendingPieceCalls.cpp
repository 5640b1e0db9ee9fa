// Cargo-door, power-up and bonus-round calls still to come: each does nothing yet. The file that
// builds one takes its line out of here.
#include "play/BonusRound.h"
#include "play/CargoDoor.h"
#include "play/PieceBelt.h"
#include "play/Powerups.h"
#include "play/LevelParams.h"
#include "scene/SaveBytes.h"

bool RollPowerupChance(const CPiece*) { return false; }
int PickPowerup() { return 0; }
bool CreatePowerupBadge(CAniObject*, int) { return false; }
void ApplyPowerup(CAniObject*, CPiece*, int, int* pnMultiplier, int* pnFill) { *pnMultiplier = 1, *pnFill = PIECE_FILL_NONE; }
void CreateBonusConductor() {}
void RemoveBonusObjects() {}
bool IsBonusRoundSteady() { return g_LevelParams.m_nBonusRound == 0; }
BYTE* SaveBonusState(BYTE* pPos) { return PutU32(pPos, 0); }
const BYTE* LoadBonusState(const BYTE* pPos, const BYTE* pEnd) { return pEnd - pPos >= 4 ? pPos + 4 : nullptr; }
