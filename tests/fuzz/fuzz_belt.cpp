// Saved belts read back: the belt record and its pieces, made in a bare scene, saved again and
// read once more.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/AniMap.h"
#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "image/ImageSetMgr.h"
#include "play/PieceBelt.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  static const bool bReady = SetUpEngine();
  (void)bReady;
  const BYTE* pEnd = pData + nSize;
  g_MainBelt.Init(false);
  g_SinglesBelt.Init(true);
  // The chain's order: the main belt, then the singles belt behind it.
  const BYTE* p = g_MainBelt.Load(pData, pEnd);
  if (p != nullptr) p = g_SinglesBelt.Load(p, pEnd);
  if (p != nullptr) {
    std::vector<BYTE> saved(size_t(g_MainBelt.SaveSize() + g_SinglesBelt.SaveSize()));
    BYTE* q = g_SinglesBelt.Save(g_MainBelt.Save(saved.data()));
    if (q != saved.data() + saved.size()) __builtin_trap();
    g_QorEngine.m_pSceneMgr->Update(0);
    g_QorEngine.m_pSceneMgr->FreeAll();
    g_MainBelt.Init(false);
    g_SinglesBelt.Init(true);
    const BYTE* r = g_MainBelt.Load(saved.data(), q);
    if (r == nullptr || g_SinglesBelt.Load(r, q) != q) __builtin_trap();
  }
  g_QorEngine.m_pSceneMgr->FreeAll();
  g_MainBelt.Init(false);
  g_SinglesBelt.Init(true);
  return 0;
}
