// Logics that record their calls, over an engine started on a headless window.
#pragma once

#include <string>
#include <vector>

#include "qor32/image/ImageTestSupport.h"
#include "scene/AniObject.h"
#include "scene/LogicMap.h"
#include "scene/SceneMgr.h"

namespace scenetest {

struct Call {
  DWORD dwId;
  DWORD dwState;
};

// Every call of the recording logics, in order.
extern std::vector<Call> g_Calls;

// Records the call and moves the state word from 0 to 1.
int RecordLogic(CSceneObject* pObject);
// Records, then flags its own removal.
int RemoveSelfLogic(CSceneObject* pObject);

// The ids of the listed objects in list order, as text ("3 5 5 7").
std::string ListOrder(CSceneMgr* pScene);
// The ids of the recorded calls, as text.
std::string CallOrder();

class SceneTest : public imagetest::EngineTest {
protected:
  void SetUp() override;
  void TearDown() override;
  CSceneMgr* Scene() { return m_Engine.m_pSceneMgr; }
  CLogicMap* Logics() { return m_Engine.m_pLogicMap; }
  // One clock-advancing update, dwMs after the last one.
  void UpdateAfter(DWORD dwMs);
};

}  // namespace scenetest
