/*
 * Brings up an engine for play tests with the game's logics registered and the clock, phase, mode
 * and input globals at a known start. Its helpers make blank image sets and run one object's logic
 * at a chosen time.
 */
#include "game/play/PlayTestSupport.h"

#include "image/ImageSetMgr.h"
#include "play/GameLogics.h"
#include "play/GameRecord.h"
#include "shell/GameMgr.h"

namespace playtest {

void PlayEngineTest::SetUp() {
  StartEngine(32);
  RegisterLogics(&m_Engine);
  g_dwGameTime = 0;
  g_dwFrameDelta = 0;
  g_nPlayPhase = 0;
  g_nGameMode = GAME_MODE_SCENIC;
  g_bLeftButtonDown = g_bRightButtonDown = g_bKeyDown = g_bRotateRequest = 0;
}

void PlayEngineTest::TearDown() {
  // Objects are freed while the engine is still up, before the base class takes it down.
  if (Scene()) Scene()->FreeAll();
  EngineTest::TearDown();
}

void PlayEngineTest::MakeSet(const char* pszName, int nFirst, int nCount, int nWidth, int nHeight) {
  for (int i = 0; i < nCount; ++i)
    ASSERT_NE(m_Engine.m_pImageSetMgr->AddBlankFrame(nWidth, nHeight, pszName, nFirst + i, true), nullptr);
}

void PlayEngineTest::TickAt(CSceneObject* pObject, DWORD dwNow) {
  g_dwGameTime = dwNow;
  pObject->Tick();
}

bool IsRemoved(const CSceneObject* pObject) { return (pObject->m_dwFlags & QOR_OBJ_REMOVE) != 0; }
bool IsHidden(const CSceneObject* pObject) { return (pObject->m_dwDrawFlags & QOR_DRAW_HIDDEN) != 0; }

}  // namespace playtest
