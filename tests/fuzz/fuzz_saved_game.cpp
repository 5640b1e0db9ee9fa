// Saved-game blocks read back through the play screen's chain of loaders in a bare engine (no
// display, no archive), and a block that loads is written and read once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/AniMap.h"
#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "image/ImageSetMgr.h"
#include "play/GameRecord.h"
#include "play/PieceBelt.h"
#include "play/PlayState.h"
#include "play/TrainMgr.h"
#include "scene/LogicMap.h"
#include "scene/SceneMgr.h"

namespace {

// The game's engine with bare managers; it owns them from here on and frees them at exit.
bool SetUpEngine() {
  g_QorEngine.m_pAniMap = new CAniMap(&g_QorEngine);
  g_QorEngine.m_pImageSetMgr = new CImageSetMgr(&g_QorEngine);
  g_QorEngine.m_pSoundSetMgr = new CSoundSetMgr(&g_QorEngine);
  g_QorEngine.m_pLogicMap = new CLogicMap(&g_QorEngine);
  g_QorEngine.m_pSceneMgr = new CSceneMgr(&g_QorEngine);
  return true;
}

void Clear() {
  g_TrainMgr.Term();
  g_QorEngine.m_pSceneMgr->FreeAll();
  g_MainBelt.Init(false);
  g_SinglesBelt.Init(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  static const bool bReady = SetUpEngine();
  (void)bReady;
  g_nGameMode = GAME_MODE_SCENIC;
  Clear();
  CPlayState play;
  const BYTE* pEnd = pData + nSize;
  const BYTE* p = play.RestoreSavedGame(pData, pEnd);
  if (p != nullptr) {
    BYTE* pSaved = (BYTE*)malloc(CPlayState::SaveBound());
    BYTE* q = play.WriteSavedGame(pSaved);
    if (q == nullptr || size_t(q - pSaved) > CPlayState::SaveBound()) __builtin_trap();
    Clear();
    CPlayState again;
    if (again.RestoreSavedGame(pSaved, q) != q) __builtin_trap();
    free(pSaved);
  }
  Clear();
  return 0;
}
