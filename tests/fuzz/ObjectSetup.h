// The engine the object harness and its seeds load into: empty managers and three logics, so a
// load finds its slot logics by name and its animations and image sets not at all.
#pragma once

#include <memory>

#include "app/AniMap.h"
#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "image/ImageSetMgr.h"
#include "scene/AniObject.h"
#include "scene/Logic.h"
#include "scene/LogicMap.h"
#include "scene/ObjectSave.h"

namespace fuzz {

inline int NoTick(CSceneObject*) { return 0; }

struct ObjectSetup {
  CQorEngine engine;
  CAniMap anis{&engine};
  CImageSetMgr images{&engine};
  CSoundSetMgr sounds{&engine};
  CLogicMap logics{&engine};
  CLogic* pMain = nullptr;

  ObjectSetup() {
    engine.m_pAniMap = &anis;
    engine.m_pImageSetMgr = &images;
    engine.m_pSoundSetMgr = &sounds;
    engine.m_pLogicMap = &logics;
    pMain = logics.AddLogic(&NoTick, "MAIN", 0);
    logics.AddLogic(&NoTick, "HIT", 0);
    logics.AddLogic(&NoTick, "TOUCH", 0);
  }
  ~ObjectSetup() {
    engine.m_pAniMap = nullptr;
    engine.m_pImageSetMgr = nullptr;
    engine.m_pSoundSetMgr = nullptr;
    engine.m_pLogicMap = nullptr;
  }
  std::unique_ptr<CAniObject> Make() {
    auto p = std::make_unique<CAniObject>(&engine, 7, 0);
    p->Init(0, 0, 3, pMain);
    return p;
  }
};

}  // namespace fuzz
