/*
 * Gives scene tests an engine on a fake clock and logics whose calls can be read back as text.
 * SetUp registers both logics and empties the g_Calls log they share; UpdateAfter moves the clock
 * and updates the scene, and CallOrder then lists who ran.
 */
#include "qor32/scene/SceneTestSupport.h"

#include "win32/win32_ext.h"

namespace scenetest {

std::vector<Call> g_Calls;

int RecordLogic(CSceneObject* pObject) {
  g_Calls.push_back(Call{pObject->m_dwId, pObject->GetLogic()->m_dwState});
  // Runs after the push, so a first call is logged as LOGIC_STATE_FIRST and the next as 1.
  if (pObject->GetLogic()->m_dwState == LOGIC_STATE_FIRST) pObject->GetLogic()->m_dwState = 1;
  return 0;
}

int RemoveSelfLogic(CSceneObject* pObject) {
  RecordLogic(pObject);
  pObject->m_dwFlags |= QOR_OBJ_REMOVE;
  return 0;
}

std::string ListOrder(CSceneMgr* pScene) {
  std::string s;
  for (POSITION pos = pScene->m_Objects.GetHeadPosition(); pos;) {
    const CSceneObject* pObject = static_cast<CSceneObject*>(pScene->m_Objects.GetNext(pos));
    if (!s.empty()) s += ' ';
    s += std::to_string(pObject->m_dwId);
  }
  return s;
}

std::string CallOrder() {
  std::string s;
  for (const Call& c : g_Calls) {
    if (!s.empty()) s += ' ';
    s += std::to_string(c.dwId);
  }
  return s;
}

void SceneTest::SetUp() {
  StartEngine(32);
  g_Calls.clear();
  TrSetFakeClock(TRUE, 1000, 0);
  // Matches the fake clock's start of 1000.
  g_dwSceneTime = 1000;
  g_dwSceneFrameTime = 0;
  ASSERT_NE(Logics()->AddLogic(RecordLogic, "Record", 0), nullptr);
  ASSERT_NE(Logics()->AddLogic(RemoveSelfLogic, "RemoveSelf", 0), nullptr);
}

void SceneTest::TearDown() {
  Scene()->FreeAll();
  TrSetFakeClock(FALSE, 0, 0);
  EngineTest::TearDown();
}

void SceneTest::UpdateAfter(DWORD dwMs) {
  TrAdvanceFakeClock(dwMs);
  Scene()->Update(1);
}

}  // namespace scenetest
