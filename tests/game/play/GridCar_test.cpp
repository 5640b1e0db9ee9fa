/*
 * Checks how a yard car takes pieces, packs full rows, runs its timer and composes its image, and
 * finally saves pictures of whole play screens. The car tests share a fixture that builds one
 * train, puts it straight into the loading state and empties its current car, so expected cells
 * and times start from nothing. Pixel reads single surface points for both the image checks and
 * SavePng, while PlaceNew settles who owns a piece after a refused placement. Tests write
 * g_LevelParams before they call Build.
 */
#include "play/GridCar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "YardTestSupport.h"
#include "image/ImageFrame.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "shell/GameUtil.h"
#include "play/Piece.h"
#include "play/Train.h"
#include "play/TrainMgr.h"

namespace {

using yardtest::CYardTest;

// One pixel of a 32-bit surface (through its system-memory copy when it has one).
DWORD Pixel(CDirSurf* pSurf, int x, int y) {
  IDirectDrawSurface2* p = pSurf->GetCopy() ? pSurf->GetCopy() : pSurf->GetSurface();
  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof(desc);
  // Real results are masked to 24 bits, so this marker, with its top byte set, cannot equal a
  // colour.
  if (p->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return 0xDEADBEEF;
  DWORD v = 0;
  // Rows lie lPitch bytes apart, which can be more than width * 4, so the step must come from the
  // locked description. The factor 4 holds for 32-bit pixels only.
  std::memcpy(&v, static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
  p->Unlock(nullptr);
  return v & 0xFFFFFF;
}

bool SavePng(CDirSurf* pSurf, const std::string& sPath) {
  const int nWidth = pSurf->GetWidth(), nHeight = pSurf->GetHeight();
  CxImage image;
  if (!image.Create(DWORD(nWidth), DWORD(nHeight), 24)) return false;
  for (int y = 0; y < nHeight; ++y) {
    // The image stores its bottom row first, so surface row 0 goes to image row nHeight - 1;
    // without the flip the picture would be upside down.
    BYTE* pRow = image.GetBits(DWORD(nHeight - 1 - y));
    for (int x = 0; x < nWidth; ++x) {
      const DWORD v = Pixel(pSurf, x, y);
      // A 24-bit image row holds blue, green, red, and blue is the low byte of the pixel value.
      pRow[x * 3] = BYTE(v);
      pRow[x * 3 + 1] = BYTE(v >> 8);
      pRow[x * 3 + 2] = BYTE(v >> 16);
    }
  }
  BYTE* pPng = nullptr;
  long nSize = 0;
  if (!image.Encode(pPng, nSize, IMAGEKIT_FORMAT_PNG)) return false;
  std::ofstream out(sPath, std::ios::binary);
  out.write(reinterpret_cast<const char*>(pPng), nSize);
  std::free(pPng);
  // A stream that failed to open or to write tests false, so this one check covers both.
  return bool(out);
}

// A new piece of the type placed at the screen point; the car owns it when it fits.
bool PlaceNew(CGridCar* pCar, int nType, int x, int y) {
  CPiece* pPiece = CreatePiece(nType);
  if (pCar->PlacePiece(pPiece, x, y, true)) return true;
  // A refused piece still belongs to the caller, so it has to be destroyed here or it would leak.
  DestroyPiece(pPiece);
  return false;
}

// The expected levels follow from a percentage cut to a whole number first: 1 of 12 rows is 8
// percent, and 64 + 186 * 8 / 100 gives 78, where direct scaling would give 79. Zero rows must
// yield the base level 64 instead of dividing by zero.
TEST(GridCarRulesTest, CoverLevel_ByFullRows) {
  struct {
    int nFull, nRows, nLevel;
  } const cases[] = {
      {0, 12, 64}, {1, 12, 78}, {6, 12, 157}, {11, 12, 233}, {12, 12, 250},
      {1, 6, 93},  {5, 6, 218}, {1, 10, 82},  {9, 10, 231},  {0, 0, 64},
  };
  for (const auto& c : cases) EXPECT_EQ(CGridCar::CoverLevel(c.nFull, c.nRows), c.nLevel) << c.nFull << "/" << c.nRows;
}

// A north-bound train's first car at the loading point, centred at (400, 210), without blockers.
class CGridCarTest : public CYardTest {
protected:
  // The train's position, current car and state are written directly, which saves running the
  // arrival. A failed ASSERT here makes the framework skip the test body, so the tests may use
  // m_pCar without checking it.
  void SetUp() override {
    CYardTest::SetUp();
    g_LevelParams.m_nCarsPerTrain = 2;
    ASSERT_TRUE(g_TrainMgr.Build(1, TERRAIN_SNOW));
    m_pTrain = &g_TrainMgr.m_aTrains[0];
    m_pTrain->m_nY = -150;
    m_pTrain->m_nCurrent = 1;
    m_pTrain->m_nState = TRAIN_LOADING;
    m_pCar = m_pTrain->CurrentCar();
    ASSERT_NE(m_pCar, nullptr);
    // Pieces and grid cells are kept separately, so both are cleared before the image is composed
    // again.
    m_pCar->ClearPieces();
    m_pCar->m_Grid.Fill(0);
    m_pCar->Redraw();
  }
  // Both pointers refer to objects held by g_TrainMgr; the fixture does not own them.
  CTrain* m_pTrain = nullptr;
  CGridCar* m_pCar = nullptr;
};

// The grid's left edge is at x = 328 and a cell is 24 wide. The piece is centred on the point and
// its left edge goes to the nearest column. The long piece at 430 starts at 102 - 48 = 54, nearest
// to column 2; at 440 it starts at 64, nearest to column 3, and would need columns 3 to 6 of a
// grid ending at 5.
TEST_F(CGridCarTest, PlacePiece_SnapsToCellsAndRefusesTheRimAndBlockers) {
  struct {
    int nType, x, y;
    bool bFits;
    int nColumn, nRow;
  } const cases[] = {
      {PIECE_SINGLE, 400, 210, true, 3, 6},
      {PIECE_SINGLE, 339, 150, true, 0, 3},   // grid point 11: still column 0
      {PIECE_SINGLE, 327, 210, false, 0, 0},  // left of the first column
      {PIECE_SINGLE, 471, 210, true, 5, 6},   // grid point 143
      {PIECE_SINGLE, 472, 210, false, 0, 0},  // grid point 144: the half cell takes it past the rim
      {PIECE_SQUARE, 400, 210, true, 2, 5},
      {PIECE_LONG, 430, 100, true, 2, 1},
      {PIECE_LONG, 440, 100, false, 0, 0},    // its fourth cell would lie in column 6
  };
  for (const auto& c : cases) {
    m_pCar->ClearPieces();
    m_pCar->m_Grid.Fill(0);
    CPiece* pPiece = CreatePiece(c.nType);
    ASSERT_NE(pPiece, nullptr);
    EXPECT_EQ(m_pCar->CanPlacePiece(pPiece, c.x, c.y), c.bFits) << c.nType << " at " << c.x << "," << c.y;
    // Placement runs even when CanPlacePiece said no, so the two methods are held to the same
    // answer.
    const bool bPlaced = m_pCar->PlacePiece(pPiece, c.x, c.y, true);
    EXPECT_EQ(bPlaced, c.bFits);
    if (bPlaced) {
      EXPECT_EQ(int(pPiece->m_dwColumn), c.nColumn);
      EXPECT_EQ(int(pPiece->m_dwRow), c.nRow);
      EXPECT_EQ(m_pCar->m_Grid.Get(c.nColumn, c.nRow), DWORD(c.nType));
      EXPECT_EQ(m_pCar->CellAtScreen(c.x, c.y), DWORD(c.nType));
    } else {
      DestroyPiece(pPiece);
    }
  }
  // Over a blocker.
  m_pCar->ClearPieces();
  m_pCar->m_Grid.Fill(0);
  // Column 1 mirrored in six columns is 5 - 1 = 4, so one call blocks two cells in row 2.
  ASSERT_TRUE(m_pCar->AddBlocker(1, 2, true, false));
  EXPECT_EQ(m_pCar->m_Grid.Get(4, 2), DWORD(PIECE_BLOCKER)) << "mirrored";
  CPiece* pSingle = CreatePiece(PIECE_SINGLE);
  // The point is 30 right of and 48 below the grid's corner, which is column 1, row 2: the
  // unmirrored blocker.
  EXPECT_FALSE(m_pCar->CanPlacePiece(pSingle, 358, 114));
  if (!m_pCar->PlacePiece(pSingle, 358, 114, true)) DestroyPiece(pSingle);
  // The two blockers count as pieces, and the refused single must not have been added.
  EXPECT_EQ(m_pCar->m_nPieceCount, 2);
  EXPECT_FALSE(m_pCar->PlacePiece(nullptr, 400, 210, true));
}

TEST_F(CGridCarTest, Timer_StartsWithTheFirstPieceAndStopsOnceWhenFull) {
  m_pCar->Update();
  EXPECT_EQ(m_pCar->m_dwTimer, 0u) << "no piece, no time";
  ASSERT_TRUE(PlaceNew(m_pCar, PIECE_SINGLE, 400, 210));
  EXPECT_TRUE(m_pCar->m_bTimerRunning);
  g_dwFrameDelta = 40;
  for (int i = 0; i < 5; ++i) m_pCar->Update();
  EXPECT_EQ(m_pCar->m_dwTimer, 200u);
  // Filling the car stops the timer and adds its 5 * 40 = 200 to the totals; the Redraw and Update
  // that follow must not add it again.
  m_pCar->FillAll();
  EXPECT_FALSE(m_pCar->m_bTimerRunning);
  EXPECT_EQ(g_nCarTimeTotal, 200);
  EXPECT_EQ(g_nCarsCompleted, 1);
  m_pCar->Redraw();
  m_pCar->Update();
  EXPECT_EQ(g_nCarsCompleted, 1) << "counted once";
  EXPECT_EQ(m_pCar->m_dwTimer, 200u);
}

// In a bonus round the timer runs down: 30 - 16 leaves 14, and the next 16 is more than what is
// left, so the value has to be held at 0.
TEST_F(CGridCarTest, BonusCountdown_StopsAtZero) {
  g_LevelParams.m_nBonusRound = 1;
  m_pCar->m_dwTimer = 30;
  m_pCar->StartTimer();
  g_dwFrameDelta = 16;
  m_pCar->Update();
  EXPECT_EQ(m_pCar->m_dwTimer, 14u);
  m_pCar->Update();
  EXPECT_EQ(m_pCar->m_dwTimer, 0u) << "an unsigned countdown must not wrap";
  m_pCar->Update();
  EXPECT_EQ(m_pCar->m_dwTimer, 0u);
}

TEST_F(CGridCarTest, Fills_PackRowsAndFlash) {
  EXPECT_TRUE(m_pCar->FillColumn(0));
  EXPECT_EQ(m_pCar->PackedRowCount(), 0) << "a column fill packs nothing by itself";
  EXPECT_FALSE(m_pCar->FillColumn(6));
  EXPECT_FALSE(m_pCar->FillRow(-1));
  ASSERT_TRUE(m_pCar->FillRow(3));
  EXPECT_EQ(m_pCar->PackedRowCount(), 1);
  EXPECT_TRUE(ObjectWithIdExists(ROWPACK_OBJECT_ID));
  EXPECT_EQ(m_pCar->PackRows(true), 0) << "a packed row is never counted again";
  // Column 0 gave 12 cells and row 3 adds only 5, since their shared cell counts once: 17 of 72,
  // cut to 23 percent.
  EXPECT_EQ(m_pCar->FillPercent(), (12 + 5) * 100 / 72);
  m_pCar->FillMost();
  EXPECT_FALSE(m_pCar->IsFull()) << "the first chosen cell stays empty";
  // The flash flashes four times and is gone after about 350 ms.
  for (int i = 0; i < 30 && ObjectWithIdExists(ROWPACK_OBJECT_ID); ++i) Frame(16);
  EXPECT_FALSE(ObjectWithIdExists(ROWPACK_OBJECT_ID));
}

// The composed image: a packed row shows its strip of the picture under the cover while the
// car fills, and the bare picture once the car is full.
TEST_F(CGridCarTest, Redraw_PictureUnderCoversThenBare) {
  CImageFrame* pImage = m_pCar->GetFrame();
  ASSERT_NE(pImage, nullptr);
  ASSERT_NE(m_pCar->m_pPictureImage, nullptr);
  const int ox = m_pCar->GridOffsetX(), oy = m_pCar->GridOffsetY();
  // The floor colour is sampled before the row is filled, as the same point is covered afterwards.
  // It lies in row 4, 10 pixels below that row's top edge.
  const DWORD dwFloor = Pixel(pImage->m_pSurface, ox + 30, oy + 24 * 4 + 10);
  m_pCar->FillRow(4);
  const DWORD dwPicture = Pixel(m_pCar->m_pPictureImage->m_pSurface, 30, 24 * 4 + 10);
  const DWORD dwCovered = Pixel(pImage->m_pSurface, ox + 30, oy + 24 * 4 + 10);
  EXPECT_NE(dwCovered, dwFloor) << "the row is no longer the floor";
  EXPECT_NE(dwCovered, dwPicture) << "the cover veils the picture";
  // The same offset one row further down must match the sample, so the floor has to look alike at
  // this point in rows 4 and 5.
  EXPECT_EQ(Pixel(pImage->m_pSurface, ox + 30, oy + 24 * 5 + 10), dwFloor) << "rows not packed show the floor";
  m_pCar->FillAll();
  EXPECT_EQ(Pixel(pImage->m_pSurface, ox + 30, oy + 24 * 4 + 10), dwPicture);
  EXPECT_EQ(Pixel(pImage->m_pSurface, ox + 100, oy + 24 * 11 + 3), Pixel(m_pCar->m_pPictureImage->m_pSurface, 100, 24 * 11 + 3));
}

TEST_F(CGridCarTest, RecreateSurfaces_ComposesTheSameImage) {
  m_pCar->FillRow(2);
  EXPECT_TRUE(PlaceNew(m_pCar, PIECE_SQUARE, 400, 300));
  CImageFrame* pImage = m_pCar->GetFrame();
  std::vector<DWORD> before;
  // Each Pixel call locks the surface, so a coarse raster stands in for a comparison of all
  // points.
  for (int y = 0; y < pImage->m_nHeight; y += 7)
    for (int x = 0; x < pImage->m_nWidth; x += 5) before.push_back(Pixel(pImage->m_pSurface, x, y));
  ASSERT_TRUE(m_pCar->RecreateSurfaces());
  // The frame is fetched again because the old pointer may not outlive the rebuild of the
  // surfaces.
  pImage = m_pCar->GetFrame();
  std::vector<DWORD> after;
  for (int y = 0; y < pImage->m_nHeight; y += 7)
    for (int x = 0; x < pImage->m_nWidth; x += 5) after.push_back(Pixel(pImage->m_pSurface, x, y));
  EXPECT_EQ(before, after);
}

// Every layout on the three terrains with trains arriving and a car half filled, saved under
// the build folder as yard_<layout>_<terrain>.png for a look at the play screen.
TEST_F(CYardTest, Frames_EveryLayoutOnEveryTerrain) {
  const int anTerrains[] = {TERRAIN_DIRT, TERRAIN_SNOW, TERRAIN_BLACKTOP};
  for (int nLayout = 1; nLayout <= 5; ++nLayout)
    for (int nTerrain : anTerrains) {
      g_nGameMode = nLayout % 2 ? GAME_MODE_COURIER : GAME_MODE_SCENIC;
      g_LevelParams.m_nCarsPerTrain = 3;
      g_LevelParams.m_nFirstDirection = nTerrain == TERRAIN_SNOW ? TRAIN_DIR_WEST : TRAIN_DIR_EAST;
      g_LevelParams.m_nSecondDirection = TRAIN_DIR_WEST;
      ASSERT_TRUE(g_TrainMgr.Build(nLayout, nTerrain));
      g_TrainMgr.SetAllTrainsState(TRAIN_ARRIVING);
      CTrain& first = g_TrainMgr.m_aTrains[0];
      ASSERT_TRUE(RunUntil([&] { return first.m_nState == TRAIN_LOADING; }));
      CGridCar* pCar = first.CurrentCar();
      ASSERT_NE(pCar, nullptr);
      // Starting at Rows() / 2 fills the lower half whatever number of rows the car has.
      for (int r = pCar->Rows() / 2; r < pCar->Rows(); ++r) pCar->FillRow(r);
      // With a single train this is the same car as above. A train may also have no current car,
      // so the pointer is tested.
      if (CGridCar* pOther = g_TrainMgr.m_aTrains[g_TrainMgr.m_nTrainCount - 1].CurrentCar()) {
        int x, y;
        pOther->GetPosition(&x, &y);
        PlaceNew(pOther, PIECE_SQUARE, x, y);
      }
      // Past the row flashes, so the covers show.
      for (int i = 0; i < 30; ++i) Frame();
      // The background the scenery drew, then the objects over it.
      g_TrainMgr.BuildScenery();
      CDirSurf* pScreen = DrawScreen();
      const std::string sName = "yard_" + std::to_string(nLayout) + "_" + CTrainMgr::TerrainWord(nTerrain) + ".png";
      EXPECT_TRUE(SavePng(pScreen, sName));
      // Each pass builds its own trains, so the current ones are released before the next Build.
      g_TrainMgr.Term();
    }
}

}  // namespace
