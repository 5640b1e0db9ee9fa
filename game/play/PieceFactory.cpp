#include "play/PieceFactory.h"

#include "play/GameRecord.h"
#include "play/LevelParams.h"
#include "play/Piece.h"
#include "scene/RandomBag.h"

namespace {

PFNLOWESTFILL s_pfnLowestFill = nullptr;

bool s_bBagsMade = false;
CRandomBag s_aBags[3];  // types 3..7, 8..12, 13..22
int s_nCounter = 0;
int s_anLastChosen[4] = {};  // by size class; classes 2 and 3 are tested
int s_nPreviousType = -1;

// Pieces needed since the last of a class before it may come again, by mode and class.
const int s_anGapScenic[4] = {0, 0, 2, 4};
const int s_anGapCourier[4] = {0, 0, 1, 2};

int FillThreshold(int nLevel) {
  if (nLevel <= 1) return 75;
  if (nLevel >= 20) return 85;
  return 75 + (10 * nLevel - 10) / 19;
}

// A uniform draw from 3..highest.
int FallbackType(int nHighest) { return TrRand() % (nHighest - 2) + 3; }

}  // namespace

void SetLowestFillSource(PFNLOWESTFILL pfnSource) { s_pfnLowestFill = pfnSource; }

int PickPieceSizeClass() {
  ++s_nCounter;
  int nClass = TrRand() % 3 + 1;
  const int* pGaps = g_nGameMode == GAME_MODE_COURIER ? s_anGapCourier : s_anGapScenic;
  while (nClass > 1) {
    int nSince = s_nCounter - s_anLastChosen[nClass];
    if (nSince < 0) nSince = 0;
    if (nSince >= pGaps[nClass]) break;
    --nClass;
  }
  s_anLastChosen[nClass] = s_nCounter;
  return nClass;
}

int PickPieceType() {
  if (!s_bBagsMade) {
    s_aBags[0].Init(3, 7);
    s_aBags[1].Init(8, 12);
    s_aBags[2].Init(13, 22);
    s_bBagsMade = true;
  }
  int nClass = PickPieceSizeClass();
  const int nFill = s_pfnLowestFill ? s_pfnLowestFill() : 0;
  if (nFill >= FillThreshold(g_LevelParams.m_nLevel)) nClass = TrRand() % 100 < nFill ? 1 : 2;
  CRandomBag& bag = s_aBags[nClass - 1];
  return bag.Draw(bag.GetLowest(), true);
}

CPiece* RandomPiece(bool bAllowRotation) {
  int nType = PickPieceType();
  int nHighest = g_LevelParams.m_nHighestPieceType;
  // NOTE: parameters never set hold 0, which the level rows read as 22.
  if (nHighest <= 0) nHighest = PIECE_TYPES;
  if (nType > nHighest) {
    // NOTE: below 3 the draw would bring singles or divide by zero; the smallest highest type is 3.
    if (nHighest < 3) nHighest = 3;
    nType = FallbackType(nHighest);
    if (nType == s_nPreviousType) nType = FallbackType(nHighest);
    if (nType == s_nPreviousType) nType = FallbackType(nHighest);
  }
  CPiece* pPiece = CreatePiece(nType);
  if (!pPiece) return nullptr;
  pPiece->m_dwRotation = 0;
  if (bAllowRotation && nType != PIECE_LONG && nType != PIECE_CROSS) pPiece->m_dwRotation = DWORD(TrRand() % 4);
  if (nType == PIECE_CROSS) pPiece->m_dwRotation = 1;
  s_nPreviousType = nType;
  return pPiece;
}
