// An engine started on a headless window with the game's logics registered, for the gameplay
// units that make display objects.
#pragma once

#include "qor32/image/ImageTestSupport.h"
#include "scene/AniObject.h"
#include "scene/SceneMgr.h"

namespace playtest {

class PlayEngineTest : public imagetest::EngineTest {
protected:
  void SetUp() override;
  void TearDown() override;
  CSceneMgr* Scene() { return m_Engine.m_pSceneMgr; }
  // A set of blank frames numbered nFirst.. nFirst + nCount - 1, each nWidth x nHeight.
  void MakeSet(const char* pszName, int nFirst, int nCount, int nWidth, int nHeight);
  // One call of the object's logic at that game time.
  void TickAt(CSceneObject* pObject, DWORD dwNow);
};

bool IsRemoved(const CSceneObject* pObject);
bool IsHidden(const CSceneObject* pObject);

}  // namespace playtest
