// A yard frame of the play screen: track layout 3 on SNOW with three trains of six cars in
// motion, every car holding pieces and covers, updated and drawn at 32 bits. The peer draws the
// same sprites (frames, positions, keys, translucency, clips) through SDL2's software renderer
// with textures made from the same pixels. Composing one grid car is reported beside a
// whole-frame memcpy.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Resources.h"
#include "app/QorEngine.h"
#include "directx/ddraw_ext.h"
#include "image/ImageFrame.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "play/CityPicker.h"
#include "play/GameRecord.h"
#include "play/GridCar.h"
#include "play/LevelParams.h"
#include "play/Piece.h"
#include "play/SpriteNum.h"
#include "play/TrainMgr.h"
#include "scene/ParentObject.h"
#include "scene/SceneMgr.h"
#include "scene/TimedSpriteList.h"
#include "shell/GameApp.h"
#include "shell/GameMgr.h"
#include "shell/GameState.h"
#include "shell/GameUtil.h"
#include "shell/StateFactory.h"
#include "shell/StateNames.h"
#include "shell/WinMain.h"
#include "win32/win32_ext.h"

namespace {

// Draws the same yard scene through the game's scene manager and through SDL's software renderer,
// and times a car redraw against a full-frame copy. StartYard builds the game once for the three
// cases that need it; they share its global objects and clock, so a later case starts from the
// state an earlier one left. The game case moves, updates and draws the live scene in each
// iteration. The SDL case flattens the scene into a list of textures beforehand and then only
// copies them, shifting those that belong to trains.
constexpr int kW = 800, kH = 600;

// Takes the place of the loading, logo and title states, so starting the app does not run their
// screens. Its Redraw draws nothing and reports success.
class CQuietState : public CGameState {
public:
  bool Redraw(bool) override { return true; }
};
CState* NewQuietState() { return new CQuietState(); }

// The game started once, headless, with the yard built.
bool StartYard() {
  // 0 means not tried, -1 failed and 1 ready. It is set to -1 before any work, so each early
  // return leaves the failure recorded and later calls give up at once instead of starting the
  // game again.
  static int s_nState = 0;
  if (s_nState != 0) return s_nState > 0;
  s_nState = -1;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  TrSetHeadless(1);
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char szDir[] = "/tmp/tinselrail-bench.XXXXXX";
  if (mkdtemp(szDir) == nullptr) return false;
  TrSetModuleFileName((std::string(szDir) + "/tinselrail").c_str());
  TrDdrawSetDesktopFormat(32, FALSE);
  TrRegisterGameResources();
  // Done before g_App.Create, so the quiet states are already in place when the app starts.
  for (int nId : {STATE_LOADING, STATE_LOGO, STATE_TITLE}) SetStateCreator(nId, NewQuietState);
  TrSetFakeClock(TRUE, 1000, 1);
  g_hInstance = GetModuleHandleA(nullptr);
  if (!g_App.Create(GetModuleHandleA(nullptr), "Tinselrail", "TINSELRAIL", "", 0x115, 800, 600)) {
    std::fprintf(stderr, "the game did not start\n");
    return false;
  }
  g_nGameMode = GAME_MODE_SCENIC;
  g_nPlayPhase = 4;
  g_LevelParams.Set(3, GAME_MODE_SCENIC);
  g_LevelParams.m_nCarsPerTrain = 6;
  g_LevelParams.m_nBonusRound = 0;
  g_dwGameTime = 100000;
  g_dwFrameDelta = 16;
  // The loops here and in MoveTrains index trains 0 to 2 without a check, so any other count is a
  // failure.
  if (!g_TrainMgr.Build(3, TERRAIN_SNOW) || g_TrainMgr.m_nTrainCount != 3) {
    std::fprintf(stderr, "the yard was not built (%i trains)\n", g_TrainMgr.m_nTrainCount);
    return false;
  }
  for (int t = 0; t < 3; ++t) {
    CTrain& train = g_TrainMgr.m_aTrains[t];
    train.m_nY = -150 - 360 * t;
    train.m_nState = TRAIN_LOADING;
    for (int i = 0; i < train.m_nUnitCount; ++i) {
      CTrainUnit* pUnit = train.UnitAt(i);
      // The cast below relies on this test; units of other kinds are left as built.
      if (!pUnit->IsGridCar()) continue;
      CGridCar* pCar = static_cast<CGridCar*>(pUnit);
      int x, y;
      pCar->GetPosition(&x, &y);
      // Fills the second half of the rows: with 8 rows these are 4 to 7, with 7 rows 3 to 6.
      for (int r = pCar->Rows() / 2; r < pCar->Rows(); ++r) pCar->FillRow(r);
      for (int k = 0; k < 3; ++k) {
        CPiece* pPiece = CreatePiece(PIECE_SQUARE + k);
        // A piece the car refuses still belongs to this loop and is destroyed here; an accepted
        // one is left with the car.
        if (!pCar->PlacePiece(pPiece, x - 30 + 30 * k, y - 100 + 20 * k, true)) DestroyPiece(pPiece);
      }
    }
  }
  // The scenery into the saved background, as the play screen does before its first frame.
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  g_QorEngine.m_pTimedSpriteList->DrawAll(pDisplay->m_pBack, pDisplay->m_pThird);
  // Runs 400 steps of 16, moving the game time from 100000 to 106400 before anything is measured.
  for (int i = 0; i < 400; ++i) {
    g_dwGameTime += 16;
    g_QorEngine.m_pSceneMgr->Update(1);  // the row flashes run out
  }
  s_nState = 1;
  return true;
}

// The trains glide up by one pixel a frame and wrap after a unit's length.
void MoveTrains(int nFrame) {
  // The position is computed from the frame number, not accumulated. Train 0 goes from -150 at
  // frame 0 to -509 at frame 359, then back to -150; the other two follow 360 and 720 further up.
  for (int t = 0; t < 3; ++t) g_TrainMgr.m_aTrains[t].m_nY = -150 - 360 * t - (nFrame % 360);
}

void OursYardFrame(benchmark::State& state) {
  if (!StartYard()) {
    state.SkipWithError("the game did not start");
    return;
  }
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  int nFrame = 0;
  for (auto _ : state) {
    MoveTrains(nFrame++);
    g_dwGameTime += 16;
    g_TrainMgr.Tick();
    g_QorEngine.m_pSceneMgr->Update(1);
    // The background has to be restored before the sprites are drawn, or it would cover them.
    RefillBackBuffer();
    g_QorEngine.m_pSceneMgr->DrawAll(pDisplay->m_pBack);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// The pixels of a frame's surface (or its copy) as a 32-bit SDL surface with the same key.
SDL_Surface* SurfaceOf(CDirSurf* pSurf, bool bKeyed) {
  // The copy is preferred when there is one. The caller owns the returned SDL surface and gets
  // null if the lock fails.
  IDirectDrawSurface2* p = pSurf->GetCopy() ? pSurf->GetCopy() : pSurf->GetSurface();
  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof(desc);
  if (p->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return nullptr;
  const int nWidth = pSurf->GetWidth(), nHeight = pSurf->GetHeight();
  SDL_Surface* pOut = SDL_CreateRGBSurfaceWithFormat(0, nWidth, nHeight, 32, SDL_PIXELFORMAT_RGB888);
  // Rows are copied one at a time because the two surfaces may have different pitches. Four bytes
  // a pixel holds because StartYard sets a 32-bit desktop format.
  for (int y = 0; y < nHeight; ++y)
    std::memcpy(static_cast<BYTE*>(pOut->pixels) + y * pOut->pitch, static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch,
                size_t(nWidth) * 4);
  p->Unlock(nullptr);
  if (bKeyed) SDL_SetColorKey(pOut, SDL_TRUE, 0xFF00FF);
  return pOut;
}

// One sprite ready for SDL_RenderCopy, with its destination as it stood at frame 0. PeerYardFrame
// destroys the texture after its loop.
struct PeerSprite {
  SDL_Texture* pTexture;
  SDL_Rect rcDest;
  SDL_Rect rcClip;
  bool bMoves;  // a train unit or its sign
};

// Appends a sprite before its children, so list order is drawing order. A hidden object adds
// nothing itself, but its children are still visited.
void AddSprites(CAniObject* pObject, SDL_Renderer* pRenderer, std::vector<PeerSprite>* pOut) {
  if (pObject->m_pFrame != nullptr && !(pObject->m_dwDrawFlags & QOR_DRAW_HIDDEN) && pObject->m_pFrame->m_pSurface) {
    CImageFrame* pFrame = pObject->m_pFrame;
    SDL_Surface* pSurface = SurfaceOf(pFrame->m_pSurface, pFrame->m_pSurface->HasColorKey());
    if (pSurface != nullptr) {
      PeerSprite s;
      s.pTexture = SDL_CreateTextureFromSurface(pRenderer, pSurface);
      SDL_FreeSurface(pSurface);
      SDL_SetTextureBlendMode(s.pTexture, SDL_BLENDMODE_BLEND);
      // Translucency runs opposite to alpha: 0 is opaque and 64 becomes alpha 191. The blend mode
      // set above is what lets this take effect on sprites without a key.
      if (pObject->m_dwDrawFlags & QOR_DRAW_TRANSLUCENT) SDL_SetTextureAlphaMod(s.pTexture, Uint8(255 - pObject->m_byTranslucency));
      s.rcDest = {pObject->m_nX - pFrame->m_nHotX, pObject->m_nY - pFrame->m_nHotY, pFrame->m_nWidth, pFrame->m_nHeight};
      // The clip's right and bottom edges are inclusive, hence the + 1: left 10 and right 19 make
      // a width of 10. Without a clip the whole frame is used.
      if (pObject->HasClip())
        s.rcClip = {pObject->m_rcClip.left, pObject->m_rcClip.top, pObject->m_rcClip.right - pObject->m_rcClip.left + 1,
                    pObject->m_rcClip.bottom - pObject->m_rcClip.top + 1};
      else
        s.rcClip = {0, 0, kW, kH};
      s.bMoves = pObject->m_dwId == TRAINUNIT_OBJECT_ID || pObject->m_dwId == SPRITENUM_CHILD_ID;
      pOut->push_back(s);
    }
  }
  if (CParentObject* pParent = dynamic_cast<CParentObject*>(pObject)) {
    POSITION pos = pParent->m_Children.GetHeadPosition();
    while (pos != nullptr) AddSprites(static_cast<CAniObject*>(pParent->m_Children.GetNext(pos)), pRenderer, pOut);
  }
}

void PeerYardFrame(benchmark::State& state) {
  if (!StartYard()) {
    state.SkipWithError("the game did not start");
    return;
  }
  // Puts the trains at frame 0 before the sprites are collected, so that the shift in the loop
  // matches what MoveTrains does for the same frame number.
  MoveTrains(0);
  g_TrainMgr.Tick();
  g_QorEngine.m_pSceneMgr->Update(1);
  SDL_Surface* pTarget = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Renderer* pRenderer = SDL_CreateSoftwareRenderer(pTarget);
  SDL_Surface* pBack = SurfaceOf(g_QorEngine.m_pDisplayMgr->m_pThird->m_pSurface, false);
  SDL_Texture* pBackground = SDL_CreateTextureFromSurface(pRenderer, pBack);
  SDL_FreeSurface(pBack);
  std::vector<PeerSprite> sprites;
  CSceneMgr* pScene = g_QorEngine.m_pSceneMgr;
  for (CAniObject* p = pScene->GetFirstObject(); p != nullptr; p = pScene->GetNextObject()) AddSprites(p, pRenderer, &sprites);
  int nFrame = 0;
  for (auto _ : state) {
    const int nShift = -(nFrame++ % 360);
    // The last sprite of the previous frame leaves its clip set, which would cut the background
    // down to that rectangle.
    SDL_RenderSetClipRect(pRenderer, nullptr);
    SDL_RenderCopy(pRenderer, pBackground, nullptr, nullptr);
    for (const PeerSprite& s : sprites) {
      SDL_Rect rc = s.rcDest;
      if (s.bMoves) rc.y += nShift;
      // Only the destination moves with the train; the clip stays where it was collected.
      SDL_RenderSetClipRect(pRenderer, &s.rcClip);
      SDL_RenderCopy(pRenderer, s.pTexture, nullptr, &rc);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["sprites"] = double(sprites.size());
  // Textures go before their renderer, and the target surface after it, since the renderer draws
  // into that surface and does not free it.
  for (const PeerSprite& s : sprites) SDL_DestroyTexture(s.pTexture);
  SDL_DestroyTexture(pBackground);
  SDL_DestroyRenderer(pRenderer);
  SDL_FreeSurface(pTarget);
}

void OursGridCarRedraw(benchmark::State& state) {
  if (!StartYard()) {
    state.SkipWithError("the game did not start");
    return;
  }
  CGridCar* pCar = g_TrainMgr.m_aTrains[0].CurrentCar();
  // With no current car, unit 1 is used; the cast requires that unit to be a grid car.
  if (pCar == nullptr) pCar = static_cast<CGridCar*>(g_TrainMgr.m_aTrains[0].UnitAt(1));
  for (auto _ : state) {
    pCar->Redraw();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// The yardstick for the car redraw: one iteration copies 800 * 600 * 4 = 1,920,000 bytes.
void FrameMemcpy(benchmark::State& state) {
  std::vector<uint32_t> src(size_t(kW) * kH, 0x123456), dst(size_t(kW) * kH);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * 4);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}

}  // namespace

// Each pair shares the part of the name after the slash, so a result can be matched with its peer.
BENCHMARK(OursYardFrame)->Name("BM_Ours/yard_frame_vs_sdl_renderer");
BENCHMARK(PeerYardFrame)->Name("BM_Peer/yard_frame_vs_sdl_renderer");
BENCHMARK(OursGridCarRedraw)->Name("BM_Ours/gridcar_redraw_vs_memcpy");
BENCHMARK(FrameMemcpy)->Name("BM_Peer/gridcar_redraw_vs_memcpy");

BENCHMARK_MAIN();
