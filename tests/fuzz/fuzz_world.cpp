// World images: header, the zlib body, plane records, tile grids, image-set names, object records
// and the typed tile-attribute records, loaded into an engine with a scene and one logic.
#include <cstddef>
#include <cstdint>

#include "ObjectSetup.h"
#include "scene/Plane.h"
#include "scene/SceneMgr.h"
#include "scene/TileAttr.h"
#include "scene/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  static fuzz::ObjectSetup setup;
  // The engine deletes its scene manager when it ends.
  static CSceneMgr* pScene = setup.engine.m_pSceneMgr = new CSceneMgr(&setup.engine);
  CWorld world(&setup.engine);
  const RECT rcView = {0, 0, 799, 599};
  if (world.LoadMemoryWithView(pData, DWORD(nSize), &rcView)) {
    for (int i = 0; i < world.GetPlaneCount(); ++i) {
      CPlane* pPlane = world.GetPlane(i);
      pPlane->SetPosition(float(pPlane->m_nPixelWidth) + 5.0f, -7.0f);
      pPlane->WorldToScreen(-3, pPlane->m_nPixelHeight);
      pPlane->GetTile(pPlane->m_nTilesX - 1, pPlane->m_nTilesY - 1);
    }
    for (int i = 0; i < world.GetAttrCount(); ++i) {
      CTileAttr* pAttr = world.GetAttr(i);
      int nPos;
      DWORD dwValue;
      pAttr->GetValue(1, 1);
      pAttr->FindChangeRight(0, 0, &nPos, &dwValue);
      pAttr->FindValueUp(1, pAttr->m_nHeight - 1, 0, &nPos);
    }
  }
  world.Free();
  pScene->FreeAll();
  return 0;
}
