// A play frame of Courier at its busiest: three trains of six cars on layout 3, both belts full,
// a piece in the player's hand, the 200 snowflakes, the pop-up hints, the lights strip and the
// number displays, updated and drawn at 32 bits. The peer draws the same sprites (frames,
// positions, keys, translucency, clips) through SDL2's software renderer. Beside it, a whole
// Courier level played by the driver's scripted player with the frame cap off, in frames per
// second of wall time.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "play/PieceBelt.h"
#include "play/PlayBelts.h"
#include "play/PlayState.h"
#include "play/SpriteNum.h"
#include "play/TrainMgr.h"
#include "scene/ParentObject.h"
#include "scene/SceneMgr.h"
#include "scene/TimedSpriteList.h"
#include "shell/GameApp.h"
#include "shell/GameMgr.h"
#include "shell/GameState.h"
#include "shell/GameStateMgr.h"
#include "shell/GameUtil.h"
#include "shell/Settings.h"
#include "shell/SingleMeter.h"
#include "shell/StateFactory.h"
#include "shell/StateNames.h"
#include "shell/WinMain.h"
#include "win32/win32_ext.h"

extern char** environ;

namespace {

constexpr int kW = 800, kH = 600;

class CQuietState : public CGameState {
public:
  bool Redraw(bool) override { return true; }
};
CState* NewQuietState() { return new CQuietState(); }

// Posted commands are taken out unread: the frame under test neither ends the level nor opens
// anything, whatever the belts and timers report.
void DrainCommands() {
  MSG msg;
  for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
  }
}

void Pump() {
  MSG msg;
  for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// The trains glide up by one pixel a frame and wrap after a unit's length.
void MoveTrains(int nFrame) {
  for (int t = 0; t < g_TrainMgr.m_nTrainCount; ++t) g_TrainMgr.m_aTrains[t].m_nY = -150 - 360 * t - (nFrame % 360);
}

// The play screen's frame without its phase machine: belts, trains, meter, number displays and
// buttons, then the scene updated and drawn.
void PlayFrame(CPlayState* pPlay, int nFrame) {
  CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
  MoveTrains(nFrame);
  g_dwGameTime += 16;
  g_dwFrameDelta = 16;
  PlayBeltsUpdate();
  g_TrainMgr.Tick();
  g_SingleMeter.Update();
  pPlay->m_Buttons.Draw(false);
  pPlay->m_SinglesDisplay.Draw();
  pPlay->m_ScoreDisplay.Draw();
  pPlay->m_LevelDisplay.Draw();
  g_QorEngine.m_pSceneMgr->Update(1);
  g_QorEngine.m_pTimedSpriteList->DrawAll(pDisplay->m_pBack, pDisplay->m_pThird);
  g_QorEngine.m_pSceneMgr->DrawAll(pDisplay->m_pBack);
  RefillBackBuffer();
  g_bLeftButtonDown = g_bRightButtonDown = g_bKeyDown = g_bRotateRequest = 0;
  DrainCommands();
}

int CountObjects(DWORD dwId) {
  int n = 0;
  CSceneMgr* pScene = g_QorEngine.m_pSceneMgr;
  for (CAniObject* p = pScene->GetFirstObject(); p != nullptr; p = pScene->GetNextObject()) n += p->m_dwId == dwId;
  return n;
}

// The game started once, headless, in a Courier level at its busiest.
CPlayState* StartBusyPlay() {
  static int s_nState = 0;
  static CPlayState* s_pPlay = nullptr;
  if (s_nState != 0) return s_pPlay;
  s_nState = -1;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  TrSetHeadless(1);
  char szDir[] = "/tmp/tinselrail-bench.XXXXXX";
  if (mkdtemp(szDir) == nullptr) return nullptr;
  TrSetModuleFileName((std::string(szDir) + "/tinselrail").c_str());
  TrDdrawSetDesktopFormat(32, FALSE);
  TrRegisterGameResources();
  for (int nId : {STATE_LOADING, STATE_LOGO, STATE_TITLE}) SetStateCreator(nId, NewQuietState);
  TrSetFakeClock(TRUE, 1000, 1);
  g_hInstance = GetModuleHandleA(nullptr);
  if (!g_App.Create(GetModuleHandleA(nullptr), "Tinselrail", "TINSELRAIL", "", 0x115, 800, 600)) {
    std::fprintf(stderr, "the game did not start\n");
    return nullptr;
  }
  // No tips pages: they would hold the level start.
  g_bNeverDoGameHints = 1;
  g_nGameMode = GAME_MODE_COURIER;
  g_nStartLevel = 1;
  if (!g_StateMgr.ChangeState(STATE_PLAY, 0, 0, 0) || g_pPlayState == nullptr) {
    std::fprintf(stderr, "the play screen did not open\n");
    return nullptr;
  }
  CPlayState* pPlay = g_pPlayState;
  for (int i = 0; i < 5000 && pPlay->m_nPhase != PHASE_PLAYING; ++i) {
    g_dwGameTime += 16;
    g_dwFrameDelta = 16;
    pPlay->Update();
    Pump();
  }
  if (pPlay->m_nPhase != PHASE_PLAYING) {
    std::fprintf(stderr, "the level never started (phase %i)\n", pPlay->m_nPhase);
    return nullptr;
  }
  // The frames below run without the play screen's own update, which keeps this record.
  g_nPlayPhase = PHASE_PLAYING;
  // Three trains of six cars, every car half full, waiting under the belt.
  g_LevelParams.m_nCarsPerTrain = 6;
  if (!g_TrainMgr.Build(3, g_CityPicker.GetTerrain()) || g_TrainMgr.m_nTrainCount != 3) {
    std::fprintf(stderr, "the yard was not built (%i trains)\n", g_TrainMgr.m_nTrainCount);
    return nullptr;
  }
  for (int t = 0; t < 3; ++t) {
    CTrain& train = g_TrainMgr.m_aTrains[t];
    train.m_nState = TRAIN_LOADING;
    for (int i = 0; i < train.m_nUnitCount; ++i) {
      CTrainUnit* pUnit = train.UnitAt(i);
      if (!pUnit->IsGridCar()) continue;
      CGridCar* pCar = static_cast<CGridCar*>(pUnit);
      for (int r = pCar->Rows() / 2; r < pCar->Rows(); ++r) pCar->FillRow(r);
    }
  }
  // Both belts filled and their pieces come to rest.
  for (int i = 0; i < 60 && PlayBeltsAddSingle(); ++i) {
  }
  for (int i = 0; i < 60 && g_MainBelt.AddPiece(); ++i) {
  }
  int nFrame = 0;
  for (int i = 0; i < 900; ++i) PlayFrame(pPlay, nFrame++);
  for (int i = 0; i < 60 && PlayBeltsAddSingle(); ++i) {
  }
  for (int i = 0; i < 60 && g_MainBelt.AddPiece(); ++i) {
  }
  for (int i = 0; i < 300; ++i) PlayFrame(pPlay, nFrame++);
  // A piece in the hand, over the yard.
  CSceneMgr* pScene = g_QorEngine.m_pSceneMgr;
  for (int i = 0; i < g_MainBelt.m_nCount && !g_bPieceHeld; ++i) {
    CAniObject* pPiece = pScene->FindObjectByInstance(g_MainBelt.m_adwEntries[i]);
    if (pPiece == nullptr || pPiece->m_nX < 0 || pPiece->m_nX > 790) continue;
    g_nMouseX = pPiece->m_nX;
    g_nMouseY = pPiece->m_nY;
    g_bLeftButtonDown = 1;
    PlayFrame(pPlay, nFrame++);
  }
  g_nMouseX = 400;
  g_nMouseY = 260;
  for (int i = 0; i < 30; ++i) PlayFrame(pPlay, nFrame++);
  // The pop-up hints.
  g_bNeverDoGameHints = 0;
  for (int n : {1, 3, 4}) pPlay->ShowHint(n);
  g_bNeverDoGameHints = 1;
  for (int i = 0; i < 30; ++i) PlayFrame(pPlay, nFrame++);
  std::fprintf(stderr, "busy play frame: %i main-belt and %i single pieces, piece held %i, %i snowflakes, %i pop-ups\n",
               g_MainBelt.m_nCount, g_SinglesBelt.m_nCount, int(g_bPieceHeld), CountObjects(2701), CountObjects(1301));
  s_pPlay = pPlay;
  s_nState = 1;
  return pPlay;
}

void OursPlayFrame(benchmark::State& state) {
  CPlayState* pPlay = StartBusyPlay();
  if (pPlay == nullptr) {
    state.SkipWithError("the busy play frame could not be set up");
    return;
  }
  int nFrame = 0;
  for (auto _ : state) {
    PlayFrame(pPlay, nFrame++);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// The pixels of a frame's surface (or its copy) as a 32-bit SDL surface with the same key.
SDL_Surface* SurfaceOf(CDirSurf* pSurf, bool bKeyed) {
  IDirectDrawSurface2* p = pSurf->GetCopy() ? pSurf->GetCopy() : pSurf->GetSurface();
  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof(desc);
  if (p->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return nullptr;
  const int nWidth = pSurf->GetWidth(), nHeight = pSurf->GetHeight();
  SDL_Surface* pOut = SDL_CreateRGBSurfaceWithFormat(0, nWidth, nHeight, 32, SDL_PIXELFORMAT_RGB888);
  for (int y = 0; y < nHeight; ++y)
    std::memcpy(static_cast<BYTE*>(pOut->pixels) + y * pOut->pitch, static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch,
                size_t(nWidth) * 4);
  p->Unlock(nullptr);
  if (bKeyed) SDL_SetColorKey(pOut, SDL_TRUE, 0xFF00FF);
  return pOut;
}

struct PeerSprite {
  SDL_Texture* pTexture;
  SDL_Rect rcDest;
  SDL_Rect rcClip;
  bool bMoves;  // a train unit or its sign
};

void AddSprites(CAniObject* pObject, SDL_Renderer* pRenderer, std::vector<PeerSprite>* pOut) {
  if (pObject->m_pFrame != nullptr && !(pObject->m_dwDrawFlags & QOR_DRAW_HIDDEN) && pObject->m_pFrame->m_pSurface) {
    CImageFrame* pFrame = pObject->m_pFrame;
    SDL_Surface* pSurface = SurfaceOf(pFrame->m_pSurface, pFrame->m_pSurface->HasColorKey());
    if (pSurface != nullptr) {
      PeerSprite s;
      s.pTexture = SDL_CreateTextureFromSurface(pRenderer, pSurface);
      SDL_FreeSurface(pSurface);
      SDL_SetTextureBlendMode(s.pTexture, SDL_BLENDMODE_BLEND);
      if (pObject->m_dwDrawFlags & QOR_DRAW_TRANSLUCENT) SDL_SetTextureAlphaMod(s.pTexture, Uint8(255 - pObject->m_byTranslucency));
      s.rcDest = {pObject->m_nX - pFrame->m_nHotX, pObject->m_nY - pFrame->m_nHotY, pFrame->m_nWidth, pFrame->m_nHeight};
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

void PeerPlayFrame(benchmark::State& state) {
  if (StartBusyPlay() == nullptr) {
    state.SkipWithError("the busy play frame could not be set up");
    return;
  }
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
    SDL_RenderSetClipRect(pRenderer, nullptr);
    SDL_RenderCopy(pRenderer, pBackground, nullptr, nullptr);
    for (const PeerSprite& s : sprites) {
      SDL_Rect rc = s.rcDest;
      if (s.bMoves) rc.y += nShift;
      SDL_RenderSetClipRect(pRenderer, &s.rcClip);
      SDL_RenderCopy(pRenderer, s.pTexture, nullptr, &rc);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["sprites"] = double(sprites.size());
  for (const PeerSprite& s : sprites) SDL_DestroyTexture(s.pTexture);
  SDL_DestroyTexture(pBackground);
  SDL_DestroyRenderer(pRenderer);
  SDL_FreeSurface(pTarget);
}

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Runs the driver over a whole Courier level with the frame cap off and reads back its
// "level played" line: frames and wall milliseconds of the level's playing phase.
bool PlayLevelHeadless(double* pdFps, double* pdFrames) {
  char szDir[] = "/tmp/tinselrail-bench-level.XXXXXX";
  if (mkdtemp(szDir) == nullptr) return false;
  const std::string sScript = std::string(szDir) + "/level.txt";
  FILE* f = std::fopen(sScript.c_str(), "w");
  if (f == nullptr) return false;
  std::fputs("0 activate 1\n40 autoplay 2 helped\n", f);
  std::fclose(f);
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("TR_HEADLESS", "1", 1);
  const std::string sRunDir = std::string(szDir) + "/run";
  const char* argv[] = {TR_DRIVE, "--frames", "400000", "--script", sScript.c_str(), "--dir", sRunDir.c_str(),
                        "--no-frame-cap", "--end-after-level", "1", nullptr};
  // The player asks for singles when stuck, so the level is played to its end.
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, TR_DRIVE, &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  std::string sOut;
  char buf[4096];
  const double dGiveUp = Now() + 600;
  for (;;) {
    pollfd pfd = {fds[0], POLLIN, 0};
    if (poll(&pfd, 1, 1000) > 0) {
      const ssize_t n = read(fds[0], buf, sizeof(buf));
      if (n <= 0) break;
      sOut.append(buf, size_t(n));
    }
    if (Now() > dGiveUp) {
      kill(pid, SIGKILL);
      break;
    }
  }
  close(fds[0]);
  int nStatus = 0;
  waitpid(pid, &nStatus, 0);
  const size_t at = sOut.find("drive: autoplay level 1 played: ");
  if (at == std::string::npos) {
    std::fprintf(stderr, "the driver reported no played level:\n%s\n", sOut.c_str());
    return false;
  }
  unsigned nFrames = 0, nMs = 0, nGameMs = 0;
  double dAllFps = 0;
  if (std::sscanf(sOut.c_str() + at,
                  "drive: autoplay level 1 played: %u frames in %u ms (%lf frames per second; the game alone %u ms",
                  &nFrames, &nMs, &dAllFps, &nGameMs) != 4 ||
      nGameMs == 0)
    return false;
  *pdFrames = nFrames;
  // The scripted player's search is the driver's, not the game's: its time is left out.
  *pdFps = nFrames * 1000.0 / nGameMs;
  return true;
}

void LevelHeadless(benchmark::State& state) {
  double dFps = 0, dFrames = 0;
  for (auto _ : state) {
    if (!PlayLevelHeadless(&dFps, &dFrames)) {
      state.SkipWithError("the driver did not play the level through");
      return;
    }
  }
  state.counters["frames"] = dFrames;
  state.counters["fps"] = dFps;
  std::printf("fps courier_level_headless %.0f\n", dFps);
}

}  // namespace

BENCHMARK(OursPlayFrame)->Name("BM_Ours/play_frame_vs_sdl_renderer");
BENCHMARK(PeerPlayFrame)->Name("BM_Peer/play_frame_vs_sdl_renderer");
BENCHMARK(LevelHeadless)->Name("BM_Level/courier_level_headless")->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
