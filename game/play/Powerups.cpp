// Power-ups: which main-belt pieces carry one and which, the badge that rides on the piece, and
// what each kind does when its piece is placed.
#include "play/Powerups.h"

#include <cstdio>

#include "app/QorEngine.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "play/GameLogics.h"
#include "play/GameRecord.h"
#include "play/LevelParams.h"
#include "play/LogicRecord.h"
#include "play/Piece.h"
#include "play/PieceBelt.h"
#include "play/ScoreLogics.h"
#include "play/TrainMgr.h"
#include "scene/AniObject.h"
#include "scene/RandomBag.h"
#include "scene/SceneMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameUtil.h"
#include "shell/WinMain.h"

// Hands back the logic prototype for a tick function and its name; the callers test it for null
// before creating an object with it.
CLogic* FindOrAddLogic(PFNQORLOGIC pfnTick, LPCSTR pszName);

namespace {

// RollPowerupChance lowers the count before testing it, so after a win with 5 the next four pieces
// are refused and the fifth is the first that can win. With COOLDOWN_MORE it is the second.
#define COOLDOWN_START 5
#define COOLDOWN_MORE 2
#define CHANCE_PERCENT 30
#define CHANCE_PERCENT_MORE 75
// A time bonus is not offered while a car has under 30 seconds left.
#define TIMEBONUS_MIN_TIMER 30000u
#define BOMB_MIN_PIECES 5
// With 5 or 6 pieces on the belt the bomb is of size 3 or 4; from 7 pieces on, size 5 can come up
// too.
#define BOMB4_MIN_PIECES 7
#define SCENIC_SINGLES_LEVEL 5
// Off the screen, so the badge is not seen before its first riding tick puts it on the piece.
#define BADGE_START -99
#define BADGE_FADE_MS 800u
#define BADGE_FADE_DROP 175
#define STAR_LAYER 204
#define STAR_REACH 125
#define STAR_START_MS 125u
#define STAR_END_MS 875u
#define AWARD_DELAY_MS 500u
#define AWARD_FLIGHT_MS 600u
#define AWARD_GAP_MS 500u

// Badge record words beyond the shared ones.
#define W_PIECE LOGIC_W_LOCAL        // instance number of the piece object
#define W_KIND (LOGIC_W_LOCAL + 1)

// Kept for the life of the program: neither a new game nor a saved one resets them.
CRandomBag s_Categories;
bool s_bCategoriesMade = false;
int s_nCooldown = COOLDOWN_START;

// Indexed by kind, so the order must match the POWERUP_ numbers in the header; entry 0 stands for
// no power-up.
const char* const s_apszNames[POWERUP_MAX_KIND + 1] = {
    nullptr,     "TIMEBONUS5",  "TIMEBONUS10", "TIMEBONUS15", "ROWFILL", "COLFILL", "COWFILL", "SINGLE1",
    "SINGLE2",   "SINGLE3",     "MULTIPLIER2", "MULTIPLIER3", "MULTIPLIER4", "BOMB3", "BOMB4", "BOMB5",
};

// The kind's name ("ROWFILL" ...), null outside 1..15.
LPCSTR PowerupName(int nKind) { return nKind >= 1 && nKind <= POWERUP_MAX_KIND ? s_apszNames[nKind] : nullptr; }

bool InKinds(int nKind, int nLow, int nHigh) { return nKind >= nLow && nKind <= nHigh; }

bool BonusRound() { return g_LevelParams.m_nBonusRound != 0; }
bool Scenic() { return g_nGameMode != GAME_MODE_COURIER; }

// Time bonuses need courier mode and enough time on the lowest car timer, bombs need enough pieces
// on the main belt. The other categories are allowed at any time, which PickPowerupCategory relies
// on when it replaces a refused one.
bool CategoryAllowed(int nCategory) {
  if (nCategory == POWERUP_CAT_TIMEBONUS)
    return g_nGameMode == GAME_MODE_COURIER && g_TrainMgr.LowestCarTimer() >= TIMEBONUS_MIN_TIMER;
  if (nCategory == POWERUP_CAT_BOMB) return g_MainBelt.m_nCount >= BOMB_MIN_PIECES;
  return true;
}

void Post(int nCommand, int nParam) { PostMessageA(g_hMainWnd, WM_COMMAND, MAKEWPARAM(nCommand, 0), LPARAM(nParam)); }

// The resort flag is set only on a real change, so the badge can call this on every tick without
// forcing a new sort.
void SetLayer(CSceneObject* pObject, int nLayer) {
  if (pObject->m_nZ == nLayer) return;
  pObject->m_nZ = nLayer;
  pObject->m_dwFlags |= QOR_OBJ_RESORT;
}

// Seven blue stars fly out from the mouse point (none straight down).
void StarBurst(int mx, int my) {
  const int aTargets[7][2] = {{-1, 1}, {1, 1}, {-1, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  const DWORD dwNow = g_dwGameTime;
  for (const auto& t : aTargets)
    SpawnScoreAlphaDest(mx, my, STAR_LAYER, "GAME_SPECIALFX_BLUESTAR", 1, mx + t[0] * STAR_REACH,
                        my + t[1] * STAR_REACH, dwNow + STAR_START_MS, dwNow + STAR_END_MS);
}

}  // namespace

// Decides whether a piece gets a power-up at all. It must be big enough: class 2 or more in 40 of
// 100 cases (25 in courier mode), otherwise class 3, and class 1 will do when g_bMorePowerups is
// on. Then the cooldown must have run out and the percentage roll succeed.
bool RollPowerupChance(const CPiece* pPiece) {
  if (pPiece == nullptr || BonusRound()) return false;
  int nMinClass = TrRand() % 100 < (Scenic() ? 40 : 25) ? 2 : 3;
  if (g_bMorePowerups) nMinClass = 1;
  // Counted for pieces that are too small as well, but not in a bonus round or for a null piece.
  // At zero it stays there until a win sets it again.
  if (s_nCooldown > 0) --s_nCooldown;
  if (PieceSizeClassOf(pPiece) < nMinClass || s_nCooldown > 0) return false;
  if (TrRand() % 100 >= (g_bMorePowerups ? CHANCE_PERCENT_MORE : CHANCE_PERCENT)) return false;
  s_nCooldown = g_bMorePowerups ? COOLDOWN_MORE : COOLDOWN_START;
  return true;
}

int PickPowerupCategory() {
  // The bag is filled on first use with the range from time bonus to bomb, and the flag stays
  // false if Init fails, so the next call tries again.
  if (!s_bCategoriesMade) s_bCategoriesMade = s_Categories.Init(POWERUP_CAT_TIMEBONUS, POWERUP_CAT_BOMB);
  int c = s_Categories.Draw(POWERUP_CAT_FILL, true);
  // A refused category is replaced by 2, 3 or 4, none of which needs a further check. An allowed
  // one still turns into singles 15 times in 100.
  if (!CategoryAllowed(c))
    c = TrRand() % 3 + POWERUP_CAT_FILL;
  else if (TrRand() % 100 < 15)
    c = POWERUP_CAT_SINGLES;
  // In the scenic modes from level 5 on, a third of the singles are taken back: about 11 in 100
  // become multipliers and 22 in 100 become nothing. A piece that won its roll can therefore still
  // end up without a power-up.
  if (Scenic() && g_nLevel >= SCENIC_SINGLES_LEVEL && c == POWERUP_CAT_SINGLES && TrRand() % 100 < 33)
    c = TrRand() % 100 < 33 ? POWERUP_CAT_MULTIPLIER : POWERUP_NONE;
  return c;
}

// Sets the lowest and highest kind of the category, then draws evenly between them, both ends
// included.
int PickPowerupKind(int nCategory) {
  int nLow = 0, nHigh = 0;
  switch (nCategory) {
    case POWERUP_CAT_TIMEBONUS:
      nLow = POWERUP_TIMEBONUS5, nHigh = POWERUP_TIMEBONUS15;
      break;
    case POWERUP_CAT_FILL:
      // Column and cross fills are never handed out at random.
      nLow = nHigh = POWERUP_ROWFILL;
      break;
    case POWERUP_CAT_SINGLES:
      nLow = POWERUP_SINGLE1, nHigh = POWERUP_SINGLE3;
      if (Scenic()) {
        // Scenic modes favour small awards: 75 in 100 draws are limited to one or two singles,
        // about 6 to exactly one, and the remaining 19 or so can give up to three.
        if (TrRand() % 100 < 75)
          nHigh = POWERUP_SINGLE1 + 1;
        else if (TrRand() % 100 < 25)
          nHigh = POWERUP_SINGLE1;
      }
      break;
    case POWERUP_CAT_MULTIPLIER:
      nLow = POWERUP_MULTIPLIER2, nHigh = POWERUP_MULTIPLIER4;
      break;
    case POWERUP_CAT_BOMB:
      nLow = POWERUP_BOMB3, nHigh = POWERUP_BOMB5;
      // The belt is checked again because this function can be called with a category that
      // PickPowerupCategory did not choose.
      if (g_MainBelt.m_nCount < BOMB_MIN_PIECES)
        nHigh = POWERUP_BOMB3;
      else if (g_MainBelt.m_nCount < BOMB4_MIN_PIECES)
        nHigh = POWERUP_BOMB3 + 1;
      break;
    default:
      return POWERUP_NONE;
  }
  // With 6 pieces on the belt a bomb gives 13 + TrRand() % 2, so 13 or 14. Where both ends are
  // equal, as for the row fill, the remainder is 0.
  return nLow + TrRand() % (nHigh - nLow + 1);
}

int PickPowerup() { return PickPowerupKind(PickPowerupCategory()); }

CImageSet* GetPowerupImageSet(int nKind) {
  LPCSTR pszName = PowerupName(nKind);
  CImageSetMgr* pSets = g_QorEngine.m_pImageSetMgr;
  if (pszName == nullptr || pSets == nullptr) return nullptr;
  char szSet[64];
  std::snprintf(szSet, sizeof(szSet), "GAME_POWERUPS_%s", pszName);
  return pSets->FindSet(szSet);
}

// Piece and badge refer to each other by instance number, not by pointer, so the badge's logic can
// look the piece up on each tick and notice when it has gone. The picture is set by that logic on
// its first tick.
bool CreatePowerupBadge(CAniObject* pPieceObject, int nKind) {
  CSceneMgr* pScene = g_QorEngine.m_pSceneMgr;
  if (pPieceObject == nullptr || pScene == nullptr || PowerupName(nKind) == nullptr) return false;
  CLogic* pPieceLogic = pPieceObject->GetLogic();
  CLogic* pProto = FindOrAddLogic(PiecePowerupLogic, "PiecePowerupLogic");
  if (pPieceLogic == nullptr || pProto == nullptr) return false;
  CAniObject* pBadge = pScene->CreateObject(POWERUP_BADGE_OBJECT_ID, BADGE_START, BADGE_START, 0, pProto, 0);
  if (pBadge == nullptr || pBadge->GetLogic() == nullptr) return false;
  pBadge->GetLogic()->m_nWords[W_PIECE] = int(pPieceObject->GetInstance());
  pBadge->GetLogic()->m_nWords[W_KIND] = nKind;
  pPieceLogic->m_nWords[PIECE_W_BADGE] = int(pBadge->GetInstance());
  return true;
}

// The object and the piece are not used. A kind with no multiplier or fill yields 1 and
// PIECE_FILL_NONE, and either result pointer may be null. Time bonuses and bombs are posted, so
// they take effect after the placement has finished.
void ApplyPowerup(CAniObject*, CPiece*, int nKind, int* pnMultiplier, int* pnFill) {
  int nMultiplier = 1, nFill = PIECE_FILL_NONE;
  if (InKinds(nKind, POWERUP_TIMEBONUS5, POWERUP_TIMEBONUS15)) {
    // Kinds 1, 2 and 3 give 5, 10 and 15 seconds.
    Post(ID_TIMEBONUS, 5 * (nKind - POWERUP_TIMEBONUS5 + 1));
  } else if (nKind == POWERUP_ROWFILL) {
    nFill = PIECE_FILL_ROW;
  } else if (nKind == POWERUP_COLFILL) {
    nFill = PIECE_FILL_COLUMN;
  } else if (nKind == POWERUP_COWFILL) {
    nFill = PIECE_FILL_BOTH;
  } else if (InKinds(nKind, POWERUP_SINGLE1, POWERUP_SINGLE3)) {
    SpawnSingleAward(nKind - POWERUP_SINGLE1 + 1, g_dwGameTime + AWARD_DELAY_MS, AWARD_FLIGHT_MS, AWARD_GAP_MS);
  } else if (InKinds(nKind, POWERUP_MULTIPLIER2, POWERUP_MULTIPLIER4)) {
    // Kinds 10 to 12 give factors 2 to 4, and in the same way the bombs below, 13 to 15, give
    // sizes 3 to 5.
    nMultiplier = nKind - POWERUP_MULTIPLIER2 + 2;
    StarBurst(g_nMouseX, g_nMouseY);
  } else if (InKinds(nKind, POWERUP_BOMB3, POWERUP_BOMB5)) {
    Post(ID_BOMB, nKind - POWERUP_BOMB3 + 3);
  }
  if (pnMultiplier != nullptr) *pnMultiplier = nMultiplier;
  if (pnFill != nullptr) *pnFill = nFill;
}

// Keeps the badge on its piece until the state is switched to POWERUP_STATE_FADE; from then on the
// badge drops and fades by itself.
int PiecePowerupLogic(CSceneObject* pSceneObject) {
  CAniObject* pBadge = AsAniObject(pSceneObject);
  if (pBadge == nullptr) return 1;
  CLogic* pLogic = pBadge->GetLogic();
  CSceneMgr* pScene = g_QorEngine.m_pSceneMgr;
  const DWORD dwState = pLogic->m_dwState;
  if (dwState == LOGIC_STATE_REMOVED) return 1;
  const DWORD dwPiece = DWORD(pLogic->m_nWords[W_PIECE]);
  CAniObject* pPiece = pScene != nullptr && dwPiece != 0 ? pScene->FindObjectByInstance(dwPiece) : nullptr;
  if (pPiece != nullptr && GetObjectPiece(pPiece) == nullptr) return 1;
  // Relies on the numbers: both fade states lie above the riding state, so a fading badge outlives
  // its piece while a riding one is removed with it. It also lets the riding case use pPiece
  // without a test.
  if (pPiece == nullptr && dwState < POWERUP_STATE_FADE) {
    pBadge->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
    pBadge->m_dwFlags |= QOR_OBJ_REMOVE;
    return 1;
  }
  const DWORD dwNow = g_dwGameTime;
  switch (dwState) {
    case LOGIC_STATE_FIRST:
      pBadge->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
      SetLayer(pBadge, pPiece->m_nZ + 1);
      if (CImageSet* pSet = GetPowerupImageSet(pLogic->m_nWords[W_KIND])) pBadge->SetImageSetFrame(pSet, pSet->GetLowest());
      pBadge->SetAnimation("GAME_CYCLE100", 0);
      pLogic->m_dwState = POWERUP_STATE_RIDING;
      break;
    case POWERUP_STATE_RIDING:
      // Repeated on every tick, since the piece may change its layer while it moves.
      SetLayer(pBadge, pPiece->m_nZ + 1);
      pBadge->m_nX = pPiece->m_nX;
      pBadge->m_nY = pPiece->m_nY;
      pBadge->m_Player.Step(g_dwSceneFrameTime);
      break;
    case POWERUP_STATE_FADE:
      // The times and the height are taken here, not at creation, so the fall begins where the
      // badge was when its piece was placed: 175 pixels down in 800 ms.
      LogicTime(pLogic, LOGIC_W_START) = dwNow;
      LogicEndTime(pLogic) = dwNow + BADGE_FADE_MS;
      pLogic->m_nWords[LOGIC_W_START_Y] = pBadge->m_nY;
      pLogic->m_nWords[LOGIC_W_END_Y] = pBadge->m_nY + BADGE_FADE_DROP;
      pLogic->m_dwState = POWERUP_STATE_FADING;
      break;
    case POWERUP_STATE_FADING: {
      const DWORD dwStart = LogicTime(pLogic, LOGIC_W_START), dwEnd = LogicEndTime(pLogic);
      pBadge->m_dwDrawFlags |= QOR_DRAW_TRANSLUCENT;
      pBadge->m_byTranslucency = BYTE(FadeOutLevel(dwStart, dwEnd, dwNow));
      pBadge->m_nY = LinearMove(pLogic->m_nWords[LOGIC_W_START_Y], pLogic->m_nWords[LOGIC_W_END_Y], dwStart, dwEnd, dwNow);
      if (IsPast(dwNow, dwEnd)) pBadge->m_dwFlags |= QOR_OBJ_REMOVE;
      break;
    }
    default:
      break;
  }
  return 1;
}
