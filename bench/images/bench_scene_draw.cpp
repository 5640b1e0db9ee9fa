// One frame of a scene of 200 keyed sprites on 8 layers, every fifth translucent, drawn into the
// back buffer: microseconds per frame at 32 and at 16 bits.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchEngine.h"
#include "image/ImageDecoder.h"
#include "image/ImageSet.h"
#include "imagekit/imagekit.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "scene/AniObject.h"
#include "scene/LogicMap.h"
#include "scene/SceneMgr.h"

namespace {

// Logic that does nothing, so the objects keep the place and frame given at set-up and each
// iteration draws the same scene.
int Idle(CSceneObject*) { return 0; }

// A 32x32 ball of the colour on the colour key, as PNG bytes.
std::vector<BYTE> BallPng(BYTE r, BYTE g, BYTE b) {
  // The background 255, 0, 255 is the transparent colour that benchengine::Start sets, so only the
  // ball shows.
  CxImage image;
  image.Create(32, 32, 24);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Distance is measured from pixel (16, 16) and compared with 16 squared. Pixel (0, 16) gives
      // 256 and stays background, while (1, 16) gives 225, so the ball covers columns and rows 1
      // to 31.
      const int d2 = (x - 16) * (x - 16) + (y - 16) * (y - 16);
      image.SetPixelColor(x, y, d2 < 256 ? RGBQUAD{b, g, r, 0} : RGBQUAD{255, 0, 255, 0});
    }
  BYTE* pPng = nullptr;
  long nSize = 0;
  image.Encode(pPng, nSize, IMAGEKIT_FORMAT_PNG);
  std::vector<BYTE> bytes(pPng, pPng + nSize);
  std::free(pPng);
  return bytes;
}

// Each call builds its own engine and scene at the depth in range(0), all before the timed loop.
void BM_SceneDraw(benchmark::State& state) {
  CQorEngine engine;
  if (!benchengine::Start(engine, DWORD(state.range(0)))) {
    state.SkipWithError("engine start failed");
    return;
  }
  // The name has to be registered before the objects below ask for "Idle".
  engine.m_pLogicMap->AddLogic(Idle, "Idle", 0);
  for (int i = 0; i < 4; ++i) {
    // Red rises from 40 to 220 and green falls from 200 to 80, so no ball comes near the key,
    // whose green is 0.
    const std::vector<BYTE> png = BallPng(BYTE(60 * i + 40), BYTE(200 - 40 * i), 80);
    engine.m_pImageSetMgr->AddFrameFromImageData(png.data(), IMAGE_TYPE_PNG, "BALLS", i + 1, DWORD(png.size()));
  }
  unsigned seed = 7;
  for (int i = 0; i < 200; ++i) {
    seed = seed * 1103515245u + 12345u;
    CAniObject* pObject =
        engine.m_pSceneMgr->CreateObject(DWORD(i), int(seed >> 8) % 800, int(seed >> 20) % 600, i % 8, "Idle", 0);
    // Frame numbers start at 1, matching the i + 1 used when the frames were added.
    pObject->SetImageFrame("BALLS", 1 + i % 4);
    if (i % 5 == 0) {
      pObject->m_dwDrawFlags = QOR_DRAW_TRANSLUCENT;
      // Forty objects get here, with values from 64 (i = 0) to 189 (i = 125), so none is at either
      // end of the byte range.
      pObject->m_byTranslucency = BYTE(64 + i % 128);
    }
  }
  CDisplayBuffer* pBack = engine.m_pDisplayMgr->GetBackBuffer();
  // The back buffer is neither cleared nor shown between iterations, so only the scene's update
  // and drawing are measured.
  for (auto _ : state) {
    engine.m_pSceneMgr->Update(0);
    engine.m_pSceneMgr->DrawAll(pBack);
  }
  engine.Term();
}

}  // namespace

int main(int argc, char** argv) {
  benchengine::UseDummyDrivers();
  benchmark::RegisterBenchmark("BM_SceneDraw/200_sprites_8_layers", BM_SceneDraw)
      ->ArgName("bits")
      ->Arg(32)
      ->Arg(16)
      ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
