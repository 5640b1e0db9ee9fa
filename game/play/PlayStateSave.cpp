// The play screen's side of a saved game: the chain of module records in its fixed order, and
// the play screen's own 50 words at its end.
#include <cstdio>
#include <cstring>

#include "pictures/PictureDatabase.h"
#include "play/BonusRound.h"
#include "play/CargoDoor.h"
#include "play/CityPicker.h"
#include "play/GameRecord.h"
#include "play/GridCar.h"
#include "play/LevelParams.h"
#include "play/Piece.h"
#include "play/PieceBelt.h"
#include "play/PlayState.h"
#include "play/Train.h"
#include "play/TrainMgr.h"
#include "play/TypedCodes.h"
#include "scene/SaveBytes.h"
#include "shell/GameMgr.h"
#include "shell/GamePlayTipsState.h"
#include "shell/Music.h"
#include "shell/SingleMeter.h"

namespace {

#define PLAYSTATE_SAVE_WORDS 50
#define PLAYSTATE_GUID_WORDS 16

// Room for the held piece's and the bonus round's records, which their own files write.
#define SAVE_TAIL_ROOM 4096

}  // namespace

size_t CPlayState::SaveBound() {
  const size_t nUnit = 4 + GRIDCAR_SAVE_FIXED_SIZE + size_t(GRIDCAR_MAX_PIECES) * PIECE_SAVE_SIZE;
  const size_t nTrain = TRAIN_SAVE_FIXED_SIZE + TRAIN_MAX_UNITS * nUnit;
  return 2 * (BELT_SAVE_HEADER_SIZE + BELT_MAX_ENTRIES * BELT_SAVE_ENTRY_SIZE) + LEVELPARAMS_SAVE_SIZE +
         CITYPICKER_SAVE_SIZE + TRAINMGR_SAVE_HEADER_SIZE + TRAINMGR_MAX_TRAINS * nTrain + 4 +
         3 * NUMDISP_SAVE_SIZE + SINGLEMETER_SAVE_SIZE + SAVE_TAIL_ROOM + PLAYSTATE_SAVE_WORDS * 4;
}

BYTE* CPlayState::WriteSavedGame(BYTE* p) {
  // Every writer passes a null position on; the two written elsewhere are guarded here.
  p = g_MainBelt.Save(p);
  p = g_SinglesBelt.Save(p);
  if (p != nullptr) p = g_PictureDb.SaveLoadGameData(p);
  p = g_LevelParams.Save(p);
  p = g_CityPicker.Save(p);
  p = g_TrainMgr.Save(p);
  p = g_TypedCodes.Save(p);
  p = m_ScoreDisplay.Save(p);
  p = m_LevelDisplay.Save(p);
  p = m_SinglesDisplay.Save(p);
  p = g_SingleMeter.Save(p);
  if (p != nullptr) p = SaveBonusState(p);
  if (p != nullptr) p = SaveHeldPiece(p);
  return SaveGameData(p);
}

BYTE* CPlayState::SaveGameData(BYTE* p) {
  if (p == nullptr) return nullptr;
  const int anFirst[] = {(int)g_dwGameTime,  g_nLevel,           g_nScore,          g_nStartLevel,
                         g_nBestPlacement,   g_nDiscardPenalty,  g_nBonusCarPercent, g_bCodesUsed,
                         g_bDebugMode,       g_abGameFlags[0],   g_abGameFlags[1],  g_bLeftButtonDown,
                         g_bRightButtonDown, g_bKeyDown,         g_nSinglesAwarded, g_nCarTimeTotal,
                         g_nCarsCompleted,   g_nPiecesPlaced,    g_nSinglesPlaced,  g_nRotations,
                         g_abHintShown[1],   g_abHintShown[2],   g_nTipPage,        g_nFurthestTipPage};
  for (int n : anFirst) p = PutI32(p, n);
  p = PutU32(p, DWORD(g_GameStartTime));
  p = PutU32(p, DWORD(g_GameStartTime >> 32));
  std::memcpy(p, g_sGameGuid, PLAYSTATE_GUID_WORDS * 4);
  p += PLAYSTATE_GUID_WORDS * 4;
  const int anLast[] = {m_nPhase,    m_nScheduledPhase, (int)m_dwPhaseDue, m_nScheduledCommand,
                        (int)m_dwCommandDue, m_nHintLock1, m_nHintLock2,      m_nSpareSaved};
  for (int n : anLast) p = PutI32(p, n);
  return p;
}

const BYTE* CPlayState::LoadGameWords(const BYTE* p, const BYTE* pEnd) {
  if (!SaveRecordFits(p, pEnd, PLAYSTATE_SAVE_WORDS * 4)) return nullptr;
  int a[PLAYSTATE_SAVE_WORDS];
  const BYTE* q = p;
  for (int& n : a) q = GetI32(q, &n);
  // The player can edit the file: every count the game divides by, sizes with or shows must be
  // one a game can reach. The program never schedules a command, so a saved one is damage too.
  const bool bOk = a[1] >= 1 && a[1] <= LEVEL_MAX && a[2] >= 0 && a[3] >= 1 && a[3] <= LEVEL_MAX && a[4] >= 0 &&
                   a[5] >= 0 && a[6] >= 0 && a[6] <= 100 && a[14] >= 0 && a[15] >= 0 && a[16] >= 0 &&
                   a[17] >= 0 && a[18] >= 0 && a[19] >= 0 && a[22] >= 0 && a[22] <= TIPS_LAST_PAGE &&
                   a[23] >= 0 && a[23] <= TIPS_LAST_PAGE && a[42] >= PHASE_LEVELSTART && a[42] <= PHASE_LAST &&
                   a[43] >= 0 && a[43] <= PHASE_LAST && a[45] == 0;
  if (!bOk) return nullptr;
  g_dwGameTime = DWORD(a[0]);
  g_nLevel = a[1];
  g_nScore = a[2];
  g_nStartLevel = a[3];
  g_nBestPlacement = a[4];
  g_nDiscardPenalty = a[5];
  g_nBonusCarPercent = a[6];
  g_bCodesUsed = a[7] != 0;
  g_bDebugMode = a[8] != 0;
  g_abGameFlags[0] = a[9] != 0;
  g_abGameFlags[1] = a[10] != 0;
  g_bLeftButtonDown = a[11] != 0;
  g_bRightButtonDown = a[12] != 0;
  g_bKeyDown = a[13] != 0;
  g_nSinglesAwarded = a[14];
  g_nCarTimeTotal = a[15];
  g_nCarsCompleted = a[16];
  g_nPiecesPlaced = a[17];
  g_nSinglesPlaced = a[18];
  g_nRotations = a[19];
  g_abHintShown[1] = a[20] != 0;
  g_abHintShown[2] = a[21] != 0;
  g_nTipPage = a[22];
  g_nFurthestTipPage = a[23];
  g_GameStartTime = (ULONGLONG(DWORD(a[25])) << 32) | DWORD(a[24]);
  std::memcpy(g_sGameGuid, p + 26 * 4, PLAYSTATE_GUID_WORDS * 4);
  g_sGameGuid[sizeof(g_sGameGuid) - 1] = '\0';
  m_nPhase = a[42];
  m_nScheduledPhase = a[43];
  m_dwPhaseDue = DWORD(a[44]);
  m_nScheduledCommand = a[45];
  m_dwCommandDue = DWORD(a[46]);
  m_nHintLock1 = a[47];
  m_nHintLock2 = a[48];
  m_nSpareSaved = a[49];
  return q;
}

const BYTE* CPlayState::RestoreSavedGame(const BYTE* p, const BYTE* pEnd) {
  if (p == nullptr || pEnd == nullptr || p > pEnd) return nullptr;
  p = g_MainBelt.Load(p, pEnd);
  if (p != nullptr) p = g_SinglesBelt.Load(p, pEnd);
  // The picture database keeps nothing in the block and reads nothing.
  if (p != nullptr) p = g_PictureDb.SaveLoadGameData(const_cast<BYTE*>(p));
  if (p != nullptr) p = g_LevelParams.Load(p, pEnd);
  // A game of the other mode in this mode's file would end by deleting the wrong save.
  if (p != nullptr && g_LevelParams.m_nMode != g_nGameMode) p = nullptr;
  if (p != nullptr) p = g_CityPicker.Load(p, pEnd);
  if (p != nullptr) p = g_TrainMgr.Load(p, pEnd);
  if (p != nullptr) p = g_TypedCodes.Load(p, pEnd);
  if (p != nullptr) p = m_ScoreDisplay.Load(p, pEnd);
  if (p != nullptr) p = m_LevelDisplay.Load(p, pEnd);
  if (p != nullptr) p = m_SinglesDisplay.Load(p, pEnd);
  if (p != nullptr) p = g_SingleMeter.Load(p, pEnd);
  if (p != nullptr) p = LoadBonusState(p, pEnd);
  if (p != nullptr) p = LoadHeldPiece(p, pEnd);
  if (p != nullptr) p = LoadGameWords(p, pEnd);
  return p;
}

const BYTE* CPlayState::LoadGameData(const BYTE* p, const BYTE* pEnd) {
  p = RestoreSavedGame(p, pEnd);
  if (p == nullptr) return nullptr;
  for (int i = 1; i <= MUSIC_TRACK_COUNT; ++i) {
    char szName[16];
    snprintf(szName, sizeof(szName), "MUSIC_PLAY%i", i);
    LoadMusic(szName, szName);
  }
  LoadCitySign(g_CityPicker.GetCity());
  Redraw(false);
  return p;
}
