// The game started headless (real archive, logics, display at 32 bits) with stand-in screens, a
// picture database of the four car sizes, and a game clock the tests step by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../shell/ShellFixture.h"
#include "Resources.h"
#include "app/QorEngine.h"
#include "directx/ddraw_ext.h"
#include "imagekit/imagekit.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "pictures/PictureDatabase.h"
#include "play/CityPicker.h"
#include "play/GameRecord.h"
#include "play/LevelParams.h"
#include "play/TrainMgr.h"
#include "scene/SceneMgr.h"
#include "scene/TimedSpriteList.h"
#include "shell/GameApp.h"
#include "shell/GameMgr.h"
#include "shell/GameState.h"
#include "shell/StateFactory.h"
#include "shell/StateNames.h"
#include "shell/WinMain.h"
#include "win32/win32_ext.h"

namespace yardtest {

class CQuietState : public CGameState {
public:
  bool Redraw(bool) override { return true; }
};
inline CState* NewQuietState() { return new CQuietState(); }

// A picture of that size: a sky gradient over snowy hills with a stripe per 24-pixel row, so
// each packed row shows as its own band.
inline std::vector<BYTE> MakePicturePng(int nWidth, int nHeight, int nSeed) {
  CxImage image;
  std::vector<BYTE> bytes;
  if (!image.Create(DWORD(nWidth), DWORD(nHeight), 24)) return bytes;
  for (int y = 0; y < nHeight; ++y) {
    BYTE* pRow = image.GetBits(DWORD(nHeight - 1 - y));
    for (int x = 0; x < nWidth; ++x) {
      const int hill = nHeight * 2 / 3 + int(18 * ((x * (3 + nSeed)) % 97) / 97.0);
      int r = 30 + y * 80 / nHeight, g = 50 + y * 90 / nHeight, b = 120 + y * 100 / nHeight;
      if (y > hill) r = g = b = 235 - (y - hill) / 3;
      if ((y / 24) % 2 == 1) r = (r * 9) / 10, g = (g * 9) / 10;
      if ((x - nWidth / 2) * (x - nWidth / 2) + (y - nHeight / 3) * (y - nHeight / 3) < 400) r = 250, g = 210, b = 90;
      pRow[x * 3] = BYTE(b);
      pRow[x * 3 + 1] = BYTE(g);
      pRow[x * 3 + 2] = BYTE(r);
    }
  }
  BYTE* pPng = nullptr;
  long nSize = 0;
  if (!image.Encode(pPng, nSize, IMAGEKIT_FORMAT_PNG)) return bytes;
  bytes.assign(pPng, pPng + nSize);
  std::free(pPng);
  return bytes;
}

class CYardTest : public CShellTest {
protected:
  void SetUp() override {
    CShellTest::SetUp();
    TrDdrawReset();
    TrDdrawSetDesktopFormat(32, FALSE);
    TrRegisterGameResources();
    for (int nId : {STATE_LOADING, STATE_LOGO, STATE_TITLE}) m_apfnSaved[nId] = SetStateCreator(nId, NewQuietState);
    g_hInstance = GetModuleHandleA(nullptr);
    TrSetFakeClock(TRUE, 1000, 1);
    ASSERT_TRUE(g_App.Create(GetModuleHandleA(nullptr), "Tinselrail", "TINSELRAIL", "", 0x115, 800, 600));
    MakePictures();
    g_nGameMode = GAME_MODE_SCENIC;
    g_nLevel = 1;
    g_nPlayPhase = 4;
    g_nCarTimeTotal = 0;
    g_nCarsCompleted = 0;
    g_LevelParams.Set(1, GAME_MODE_SCENIC);
    g_LevelParams.m_nBonusRound = 0;
    g_dwGameTime = 100000;
    g_dwFrameDelta = 16;
    TrSrand(7);
  }
  void TearDown() override {
    g_TrainMgr.Term();
    g_PictureDb.Free();
    g_App.Shutdown();
    for (int nId : {STATE_LOADING, STATE_LOGO, STATE_TITLE}) SetStateCreator(nId, m_apfnSaved[nId]);
    g_hMainWnd = nullptr;
    TrSetFakeClock(FALSE, 0, 0);
    TrDdrawReset();
    CShellTest::TearDown();
  }

  void MakePictures() {
    g_PictureDb.Free();
    ASSERT_TRUE(g_PictureDb.Init());
    ASSERT_TRUE(g_PictureDb.Save(g_sPictureDbPath, true));
    const int aSizes[4][2] = {{144, 288}, {240, 288}, {288, 144}, {288, 240}};
    for (int i = 0; i < 4; ++i) {
      std::vector<BYTE> png = MakePicturePng(aSizes[i][0], aSizes[i][1], i);
      ASSERT_FALSE(png.empty());
      ASSERT_TRUE(g_PictureDb.AppendPicture(g_sPictureDbPath, nullptr, PICTURE_TYPE_PNG, DWORD(png.size()), png.data(),
                                            PICTURE_STOCK_FIRST + DWORD(i)));
    }
    ASSERT_TRUE(g_PictureDb.Save(g_sPictureDbPath, false));
  }

  // One frame of the play screen's order: the trains, then the scene's logics, on a clock
  // stepped by dwMs.
  void Frame(DWORD dwMs = 16) {
    g_dwFrameDelta = dwMs;
    g_dwGameTime += dwMs;
    g_TrainMgr.Tick();
    g_QorEngine.m_pSceneMgr->Update(1);
  }
  // Frames until the predicate holds; false when it did not within the bound.
  template <class Pred>
  bool RunUntil(Pred pred, int nMaxFrames = 20000, DWORD dwMs = 16) {
    for (int i = 0; i < nMaxFrames; ++i) {
      if (pred()) return true;
      Frame(dwMs);
    }
    return pred();
  }
  // The play screen's picture: background, the one-shot scenery, the objects.
  CDirSurf* DrawScreen() {
    CDisplayMgr* pDisplay = g_QorEngine.m_pDisplayMgr;
    CDisplayBuffer* pBack = pDisplay->m_pBack;
    g_QorEngine.m_pTimedSpriteList->DrawAll(pBack, pDisplay->m_pThird);
    g_QorEngine.m_pSceneMgr->DrawAll(pBack);
    return pBack->m_pSurface;
  }

  PFNNEWGAMESTATE m_apfnSaved[STATE_LAST_ID + 1] = {};
};

}  // namespace yardtest
