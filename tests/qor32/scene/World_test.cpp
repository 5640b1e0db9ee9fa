// Worlds from fixture files: planes, parallax, the view arithmetic, objects from records, tile
// attributes and object grids; damaged files refused without reading past their end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "qor32/scene/SceneTestSupport.h"
#include "rez/RezMgr.h"
#include "scene/ObjectGrid.h"
#include "scene/Plane.h"
#include "scene/TileAttr.h"
#include "scene/World.h"

namespace {

using namespace scenetest;

// Reads a whole fixture as raw bytes, from under TR_BUILD or else the current directory. A file
// that cannot be opened gives an empty vector, which is why tests check for emptiness before
// loading.
std::vector<BYTE> ReadFixture(const char* pszName) {
  const char* pszBuild = std::getenv("TR_BUILD");
  std::ifstream in(std::string(pszBuild ? pszBuild : ".") + "/fixtures/periph/" + pszName, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Overwrites four bytes in host byte order. There is no bounds check, so nOffset + 4 must not
// exceed the data size; memcpy lets the offset be unaligned.
void PutWord(std::vector<BYTE>* pData, size_t nOffset, DWORD dwValue) { memcpy(pData->data() + nOffset, &dwValue, 4); }
DWORD GetWord(const std::vector<BYTE>& data, size_t nOffset) {
  DWORD v;
  memcpy(&v, data.data() + nOffset, 4);
  return v;
}

class WorldTest : public SceneTest {
protected:
  void SetUp() override {
    SceneTest::SetUp();
    ASSERT_TRUE(imagetest::OpenFixtureArchive(&m_Rez));
    ASSERT_GT(m_Engine.m_pImageSetMgr->LoadDirectory(m_Rez.FindDir("SCENE\\IMAGES"), "SCENE", "_"), 0);
    // Tile sets: frame n is a solid square of its own colour.
    MakeTiles("TILES_BACK", 64, 0x203060);
    MakeTiles("TILES_MAIN", 32, 0x406020);
  }
  // Fills frames 0 to 6 with evenly spaced shades. The step adds 0x18 to each channel, and the
  // highest frame adds 0x90, so base 0x203060 ends at 0xB0C0F0 with no carry from one channel into
  // the next. A larger base or more frames could break that.
  void MakeTiles(const char* pszSet, int nSize, DWORD dwBase) {
    CImageSet* pSet = m_Engine.m_pImageSetMgr->GetOrCreateSet(pszSet);
    for (int i = 0; i < 7; ++i) {
      CImageFrame* pFrame = pSet->AddBlankFrame(nSize, nSize, i, false);
      ASSERT_NE(pFrame, nullptr);
      const DWORD rgb = dwBase + DWORD(i) * 0x181818;
      pFrame->m_pSurface->Fill(imagetest::DisplayPixel(32, imagetest::Rgb{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)}));
    }
  }
  CWorld* World() { return m_Engine.m_pWorld; }
  bool Load(const std::vector<BYTE>& data) { return World()->LoadFromMemory(data.data(), DWORD(data.size())); }

  CRezMgr m_Rez;
};

TEST_F(WorldTest, TwoPlanes_LoadWithParallaxObjectsAndAttributes) {
  const std::vector<BYTE> data = ReadFixture("world_two_planes.wld");
  ASSERT_FALSE(data.empty());
  ASSERT_TRUE(Load(data));
  EXPECT_STREQ(World()->m_szName, "TWOPLANES");
  EXPECT_EQ(World()->m_dwKept, 9u);
  ASSERT_EQ(World()->GetPlaneCount(), 2);
  CPlane* pBack = World()->GetPlane(0);
  CPlane* pMain = World()->GetMainPlane();
  ASSERT_EQ(pMain, World()->GetPlane(1));
  EXPECT_EQ(World()->m_nMainPlane, 1);
  EXPECT_EQ(pMain->m_nPixelWidth, 1600);
  EXPECT_EQ(pMain->m_nPixelHeight, 800);
  EXPECT_EQ(pMain->GetTile(3, 0), 3u);
  EXPECT_EQ(pMain->GetImageSet(0), m_Engine.m_pImageSetMgr->FindSet("TILES_MAIN"));
  EXPECT_EQ(pMain->GetImageSet(1), nullptr) << "a name not found keeps its index, empty";
  EXPECT_EQ(pBack->m_BltFx.dwFillColor, 0x123u);
  // The main plane starts at the world's start; the back plane follows its centre at half speed.
  EXPECT_EQ(pMain->m_nCentreX, 400);
  EXPECT_EQ(pMain->m_rcView.left, 0);
  EXPECT_EQ(pMain->m_rcView.right, 799);
  // Half of the main plane's 400. The 150 below is likewise half of 300, the middle row of a
  // 600-high view at the top of the world.
  EXPECT_EQ(pBack->m_nCentreX, 200);
  EXPECT_EQ(pBack->m_nCentreY, 150);

  // Objects: the one outside the plane and the one with an unknown logic are skipped; the rest
  // are in the grids, registered and not listed, in world coordinates.
  CSceneObject* pBall = nullptr;
  CSceneObject* pBox = nullptr;
  // The map gives its entries in no useful order, so the objects are picked out by id.
  for (POSITION pos = Scene()->m_Registered.GetStartPosition(); pos;) {
    void* pKey;
    void* pValue;
    Scene()->m_Registered.GetNextAssoc(pos, pKey, pValue);
    CSceneObject* pObject = static_cast<CSceneObject*>(pValue);
    if (pObject->m_dwId == 7) pBall = pObject;
    if (pObject->m_dwId == 10) pBox = pObject;
    // Ids 8 and 9 belong to the two skipped records, which leaves 7 and 10 for the count of 2
    // below.
    EXPECT_NE(pObject->m_dwId, 8u);
    EXPECT_NE(pObject->m_dwId, 9u);
  }
  ASSERT_NE(pBall, nullptr);
  ASSERT_NE(pBox, nullptr);
  EXPECT_EQ(Scene()->m_Registered.GetCount(), 2);
  // Loading registers grid objects without listing them; they enter the scene's list when a grid
  // activates them, as the FreeAll test does.
  EXPECT_EQ(Scene()->GetObjectCount(), 0);
  EXPECT_TRUE(pBall->m_dwFlags & QOR_OBJ_WORLD);
  EXPECT_EQ(pBall->m_sName, CString("ball"));
  EXPECT_EQ(pBall->m_nHitPoints, 3);
  EXPECT_EQ(pBox->GetLogic()->m_nWords[0], 42);
  EXPECT_EQ(pBall->m_rcBox[1].left, QOR_UNSET) << "an empty box stays unset";
  EXPECT_EQ(pBall->m_nTen1, 10) << "a zero word keeps the Init value";
  EXPECT_EQ(pMain->m_pGridSet->m_Grids[0].m_nCount, 2);
  EXPECT_EQ(pMain->m_pGridSet->m_Grids[0].m_nCellWidth, 256);
  EXPECT_EQ(pMain->m_pGridSet->m_Grids[0].m_nCellHeight, 128);

  ASSERT_EQ(World()->GetAttrCount(), 3);
  EXPECT_EQ(World()->GetAttr(0)->GetKind(), 1);
  EXPECT_EQ(World()->GetAttr(0)->GetValue(3, 3), 7u);
  // A 16-byte header followed by 128 cells of one byte.
  EXPECT_EQ(World()->GetAttr(2)->GetRecordSize(), 16u + 128u);

  // Scrolling the main plane moves the back plane by half as much; objects draw through the main plane.
  pMain->SetPosition(1000, 300);
  // Centred on 1000, the 800-wide view starts at 1000 - 400 = 600, so world x 1000 lands in the
  // middle of the screen. A point left of the view gets a negative result, as 500 does in the next
  // check.
  EXPECT_EQ(pMain->WorldToScreen(1000, 300).x, 400);
  EXPECT_EQ(World()->WorldToScreen(500, 320).x, 500 - 600);
}

TEST_F(WorldTest, CompressedBody_ExpandsToItsStatedSizeOnly) {
  std::vector<BYTE> data = ReadFixture("world_zlib.wld");
  ASSERT_FALSE(data.empty());
  ASSERT_TRUE(Load(data));
  EXPECT_STREQ(World()->m_szName, "ZIPPED");
  EXPECT_EQ(World()->GetPlaneCount(), 2);
  // The word at 744 states how long the body is once expanded. Both neighbours of the true size
  // are tried, since one byte too few and one too many must each be refused.
  const DWORD dwBody = GetWord(data, 744);
  for (DWORD dwStated : {dwBody - 1, dwBody + 1}) {
    std::vector<BYTE> bad = data;
    PutWord(&bad, 744, dwStated);
    EXPECT_FALSE(Load(bad)) << "stated " << dwStated << " for a body of " << dwBody;
  }
}

TEST_F(WorldTest, DamagedFiles_Refused) {
  const std::vector<BYTE> good = ReadFixture("world_two_planes.wld");
  ASSERT_FALSE(good.empty());
  // One damaged word: where it is written, and the value that replaces the good one.
  struct Case {
    const char* pszWhat;
    size_t nOffset;
    DWORD dwValue;
  };
  // The header word at 736 holds the file offset of the first plane record. Records are 160 bytes
  // long, so adding 160 reaches the same fields of the second plane.
  const DWORD dwFirstPlane = GetWord(good, 736);
  // Several of the bad offsets still point inside the file, such as a tile grid starting 8 bytes
  // before the end. Checking the start of a block is therefore not enough; its start plus its
  // length has to fit as well.
  const Case cases[] = {
      {"header of 1525 bytes", 0, 1525},
      {"plane record size 159", dwFirstPlane, 159},
      {"plane count past the file", 732, 3},
      {"tile grid past the end", dwFirstPlane + 132, DWORD(good.size()) - 8},
      {"tile grid of 2^20 x 2^20", dwFirstPlane + 96, 0x100000},
      {"names past the end", dwFirstPlane + 136, DWORD(good.size()) + 4},
      {"typed block past the end", 740, DWORD(good.size()) - 16},
      {"object records past the end", dwFirstPlane + 160 + 140, DWORD(good.size()) - 100},
      {"object count past the end", dwFirstPlane + 160 + 128, 1000},
  };
  for (const Case& c : cases) {
    // A new copy for each case keeps one case's damage out of the next.
    std::vector<BYTE> bad = good;
    PutWord(&bad, c.nOffset, c.dwValue);
    EXPECT_FALSE(Load(bad)) << c.pszWhat;
  }
  // An unknown typed-record kind.
  std::vector<BYTE> bad = good;
  // The word at 740 gives the place of the typed block, and the record kind is patched 32 bytes
  // into it.
  PutWord(&bad, GetWord(good, 740) + 32, 4);
  EXPECT_FALSE(Load(bad)) << "typed record of kind 4";
  // Every cut of the file fails cleanly (the sanitizers watch the reads).
  for (size_t n = 0; n < good.size(); n += 7) {
    // Copying to a vector of exactly n bytes puts the end of the allocation at the cut, so a read
    // beyond it can be noticed.
    std::vector<BYTE> cut(good.begin(), good.begin() + long(n));
    EXPECT_FALSE(World()->LoadFromMemory(cut.data(), DWORD(cut.size()))) << "cut at " << n;
  }
  // A refused load must leave the world object fit for another load.
  EXPECT_TRUE(Load(good)) << "a good file still loads after the damaged ones";
}

// The plane is 1000 pixels wide and the view 800, so the left edge is the centre minus 400.
// Without wrapping it is held to 0..200: a centre of 950 would give 550 and becomes 200. With
// wrapping 1000 is added to a negative edge: a centre of 100 gives -300, which becomes 700, and
// the right edge 1499.
TEST(PlaneViewTest, ViewArithmetic) {
  struct Case {
    const char* pszWhat;
    DWORD dwFlags;
    float fX;
    int nCentre, nLeft, nRight;
  };
  const Case cases[] = {
      {"centred at 950, no wrap: moved back onto the plane", 0, 950, 950, 200, 999},
      {"at -10, no wrap: held at 0", 0, -10, 0, 0, 799},
      {"at 1000, no wrap: held at the last pixel", 0, 1000, 999, 200, 999},
      {"at -10, wrapping: brought to 990", PLANE_WRAP_X, -10, 990, 590, 1389},
      {"at 100, wrapping: the view starts past the near edge", PLANE_WRAP_X, 100, 100, 700, 1499},
  };
  for (const Case& c : cases) {
    CPlane plane(nullptr, 0, 0);
    const RECT rcView = {0, 0, 799, 599};
    ASSERT_TRUE(plane.Create(1000 / 50, 20, 50, 50, 100, 100, &rcView, "P"));
    // Must be set before SetPosition, which clamps or wraps according to these flags.
    plane.m_dwPlaneFlags = PLANE_MAIN | c.dwFlags;
    plane.SetPosition(c.fX, 300);
    EXPECT_EQ(plane.m_nCentreX, c.nCentre) << c.pszWhat;
    EXPECT_EQ(plane.m_rcView.left, c.nLeft) << c.pszWhat;
    EXPECT_EQ(plane.m_rcView.right, c.nRight) << c.pszWhat;
  }
  // World to screen on a wrapping plane whose view runs past the right edge: 700..1499 shows 0..499 again.
  CPlane plane(nullptr, 0, 0);
  // The view is placed at (10, 20) on the screen, so the expected results below include that
  // offset.
  const RECT rcView = {10, 20, 809, 619};
  ASSERT_TRUE(plane.Create(20, 20, 50, 50, 100, 100, &rcView, "W"));
  plane.m_dwPlaneFlags = PLANE_MAIN | PLANE_WRAP_X;
  plane.SetPosition(100, 300);
  EXPECT_EQ(plane.WorldToScreen(800, 300).x, 800 - 700 + 10);
  // 200 lies left of the view's 700, but its repeat at 1200 is inside 700..1499 and shows at x
  // 510.
  EXPECT_EQ(plane.WorldToScreen(200, 300).x, 200 + 1000 - 700 + 10) << "seen beyond the right edge";
  EXPECT_EQ(plane.WorldToScreen(-100, 300).x, 900 - 700 + 10) << "one step of wrap first";
  // There is no vertical wrap here: a centre of 300 puts the top of the 600-high view at 0,
  // leaving just the offset of 20.
  EXPECT_EQ(plane.WorldToScreen(800, 300).y, 300 - 0 + 20);
}

TEST(TileAttrTest, MaskAndRectangleSearches) {
  // A 16 x 8 mask loads, a 12 x 8 one does not.
  std::vector<BYTE> mask(16 + 16 * 8, 0);
  // Kind 3, then a width of 16 and a height of 8 in the last two words. One byte per cell follows
  // the header.
  DWORD header[4] = {3, 0, 16, 8};
  memcpy(mask.data(), header, 16);
  const BYTE row[5] = {0, 0, 5, 5, 0};
  // Columns 2 and 3 of row 0 become 5; the other cells of the mask stay 0.
  memcpy(mask.data() + 16, row, 5);
  CTileAttrMask m;
  ASSERT_TRUE(m.Load(mask.data(), DWORD(mask.size())));
  CTileAttrMask shortMask;
  EXPECT_FALSE(shortMask.Load(mask.data(), DWORD(mask.size() - 1))) << "cells past the record";
  // The buffer is still long enough for 12 x 8 cells, so it is the width itself that gets refused.
  header[2] = 12;
  std::vector<BYTE> odd = mask;
  memcpy(odd.data(), header, 16);
  CTileAttrMask m12;
  EXPECT_FALSE(m12.Load(odd.data(), DWORD(odd.size())));

  int nPos = -1;
  DWORD dwValue = 0;
  // The change searches look for the first cell that differs from the starting one and report its
  // position and value. From column 0, which holds 0, that is the 5 at column 2.
  EXPECT_TRUE(m.FindChangeRight(0, 0, &nPos, &dwValue));
  EXPECT_EQ(nPos, 2);
  EXPECT_EQ(dwValue, 5u);
  // Going left from column 3, column 2 holds 5 and column 1 is the first to hold 0.
  EXPECT_TRUE(m.FindValueLeft(3, 0, 0, &nPos));
  EXPECT_EQ(nPos, 1);
  EXPECT_FALSE(m.FindChangeLeft(1, 0, &nPos, &dwValue));
  EXPECT_FALSE(m.FindChangeRight(15, 0, &nPos, &dwValue)) << "a start on the last column";
  EXPECT_FALSE(m.FindValueUp(0, 0, 0, &nPos)) << "a start on row 0";
  EXPECT_TRUE(m.FindValueDown(2, 0, 0, &nPos));
  EXPECT_EQ(nPos, 1);
  EXPECT_FALSE(m.FindChangeDown(40, 0, &nPos, &dwValue)) << "a start outside the area";

  // Kind 2, a 10 x 10 area, the value 1 outside the rectangle and 2 inside, then its left, top,
  // right and bottom. The edges are inclusive: columns and rows 2 to 5 hold 2.
  const DWORD rect[10] = {2, 0, 10, 10, 1, 2, 2, 2, 5, 5};
  CTileAttrRect r;
  ASSERT_TRUE(r.Load(reinterpret_cast<const BYTE*>(rect), sizeof(rect)));
  struct Case {
    const char* pszWhat;
    // A member pointer lets one loop run the searches in all four directions.
    bool (CTileAttrRect::*pfn)(int, int, int*, DWORD*) const;
    int x, y;
    bool bFound;
    int nPos;
    DWORD dwValue;
  };
  // From inside, the answer is the first cell beyond the rectangle, such as column 1 or 6 with
  // value 1. From outside, it is the nearest edge cell, such as column 5 with value 2.
  const Case cases[] = {
      {"left from inside", &CTileAttrRect::FindChangeLeft, 3, 3, true, 1, 1},
      {"left from the right of it", &CTileAttrRect::FindChangeLeft, 7, 3, true, 5, 2},
      {"left on a row that misses it", &CTileAttrRect::FindChangeLeft, 3, 8, false, 0, 0},
      {"left from the left of it", &CTileAttrRect::FindChangeLeft, 1, 3, false, 0, 0},
      {"right from inside", &CTileAttrRect::FindChangeRight, 3, 3, true, 6, 1},
      {"right from the left of it", &CTileAttrRect::FindChangeRight, 0, 4, true, 2, 2},
      {"right from the right of it", &CTileAttrRect::FindChangeRight, 8, 4, false, 0, 0},
      {"up from below", &CTileAttrRect::FindChangeUp, 4, 9, true, 5, 2},
      {"down from inside", &CTileAttrRect::FindChangeDown, 4, 2, true, 6, 1},
  };
  for (const Case& c : cases) {
    // Reset so that a result left by the previous case cannot pass for this one.
    nPos = -1;
    dwValue = 0;
    EXPECT_EQ((r.*c.pfn)(c.x, c.y, &nPos, &dwValue), c.bFound) << c.pszWhat;
    if (c.bFound) {
      EXPECT_EQ(nPos, c.nPos) << c.pszWhat;
      EXPECT_EQ(dwValue, c.dwValue) << c.pszWhat;
    }
  }
  EXPECT_TRUE(r.FindValueLeft(7, 3, 2, &nPos));
  // Row 3 does hold 1 further left, but the first change met is the 2 at column 5, and that is
  // what gets compared.
  EXPECT_FALSE(r.FindValueLeft(7, 3, 1, &nPos)) << "the value there is not the one asked for";
  // The rectangle now covers the whole 10 x 10 area, so there is no cell of the other value to
  // find.
  const DWORD edge[10] = {2, 0, 10, 10, 1, 2, 0, 0, 9, 9};
  ASSERT_TRUE(r.Load(reinterpret_cast<const BYTE*>(edge), sizeof(edge)));
  EXPECT_FALSE(r.FindChangeLeft(3, 3, &nPos, &dwValue)) << "the rectangle starts at column 0";
  EXPECT_FALSE(r.FindChangeRight(3, 3, &nPos, &dwValue)) << "the rectangle ends on the last column";
  // Read as a signed 32-bit number this width would be negative, so it also covers a size check
  // that tests just the upper limit.
  const DWORD huge[10] = {2, 0, 0x80000000u, 10, 1, 2, 0, 0, 9, 9};
  CTileAttrRect hugeRect;
  EXPECT_FALSE(hugeRect.Load(reinterpret_cast<const BYTE*>(huge), sizeof(huge))) << "a side past 2^24 is damage";
}

TEST_F(WorldTest, ObjectGrids_CellsMovesAndClear) {
  CObjectGrid grid;
  // The requested 500 x 250 cells come out as 256 x 128, powers of two no larger than the request.
  // The area then needs 999 / 256 + 1 = 4 columns and 499 / 128 + 1 = 4 rows.
  ASSERT_TRUE(grid.Init(0, 0, 999, 499, 500, 250));
  EXPECT_EQ(grid.m_nCellWidth, 256);
  EXPECT_EQ(grid.m_nCols, 999 / 256 + 1);
  EXPECT_EQ(grid.m_nRows, 499 / 128 + 1);
  // Cells are numbered row by row: column 1 of row 1 is 1 * 4 + 1 = 5.
  EXPECT_EQ(grid.CellOf(300, 130), 1 * grid.m_nCols + 1);
  // Column -50 is held at 0 and row 5000 at the last row, giving 3 * 4 = 12.
  EXPECT_EQ(grid.CellOf(-50, 5000), (grid.m_nRows - 1) * grid.m_nCols) << "outside goes to the nearest edge cell";

  // The test does not delete these objects. Clear deletes the unlisted ones, and the listed one is
  // left for the scene's FreeAll in TearDown.
  CAniObject* pA = new CAniObject(&m_Engine, 1, 0);
  CAniObject* pB = new CAniObject(&m_Engine, 2, 0);
  CAniObject* pC = new CAniObject(&m_Engine, 3, QOR_OBJ_GRID2);
  ASSERT_TRUE(pA->Init(300, 130, 0, Logics()->Lookup("Record")));
  ASSERT_TRUE(pB->Init(310, 140, 0, Logics()->Lookup("Record")));
  ASSERT_TRUE(pC->Init(10, 10, 0, Logics()->Lookup("Record")));
  // The flag must be set by the time AddObject runs, as it sends C to grid 1 instead of grid 0.
  pC->m_dwFlags |= QOR_OBJ_GRID2;
  CObjectGridSet set;
  const SIZE cells[3] = {{500, 250}, {1000, 1000}, {250, 125}};
  const SIZE windows[3] = {{1600, 1200}, {2560, 1920}, {768, 576}};
  ASSERT_TRUE(set.Init(Scene(), RECT{0, 0, 999, 499}, cells, windows));
  set.AddObject(pA);
  set.AddObject(pB);
  set.AddObject(pC);
  // A and B share column 1, row 1, and B was added last.
  EXPECT_EQ(set.m_Grids[0].GetFirst(set.m_Grids[0].CellOf(300, 130)), &pB->m_Grid) << "newest first";
  EXPECT_EQ(set.m_Grids[1].m_nCount, 1);
  // A window of 768 is kept as an inclusive rectangle, so its right edge is 767.
  EXPECT_EQ(set.m_rcWindows[2].right, 767);
  // Activation lists an object; clearing purges only the unlisted ones.
  set.m_Grids[0].Activate(&pA->m_Grid, Scene());
  EXPECT_TRUE(Scene()->IsListed(pA->GetInstance()));
  // All three records leave the grids, including that of A, which itself survives.
  EXPECT_EQ(set.Clear(), 3);
  EXPECT_EQ(Scene()->m_Registered.GetCount(), 1) << "B and C deleted, A listed";
  // The grid set is a local and is destroyed before the scene, so the surviving object must not
  // keep a pointer into its cells.
  EXPECT_EQ(pA->m_Grid.pCell, nullptr);
}

TEST_F(WorldTest, FreeAll_DropsTheMainPlanesObjects_ThenAFrameOfTheWorld) {
  ASSERT_TRUE(Load(ReadFixture("world_two_planes.wld")));
  CPlane* pMain = World()->GetMainPlane();
  ASSERT_EQ(Scene()->m_Registered.GetCount(), 2);
  // Both grid objects go into the scene so they draw through the main plane.
  for (int c = 0; c < pMain->m_pGridSet->m_Grids[0].m_nCells; ++c)
    for (QORGRIDRECORD* p = pMain->m_pGridSet->m_Grids[0].GetFirst(c); p; p = static_cast<QORGRIDRECORD*>(p->pNext))
      pMain->m_pGridSet->m_Grids[0].Activate(p, Scene());
  EXPECT_EQ(Scene()->GetObjectCount(), 2);

  // Draw the planes' visible tiles back to front (tile value = frame of image set 0), then the scene.
  pMain->SetPosition(520, 330);
  CPlane* pBack = World()->GetPlane(0);
  pBack->SetPosition(520, 330);
  CDirSurf* pTarget = BackSurface();
  for (CPlane* pPlane : {pBack, pMain}) {
    CImageSet* pSet = pPlane->GetImageSet(0);
    ASSERT_NE(pSet, nullptr);
    const int tw = pPlane->m_nTileWidth, th = pPlane->m_nTileHeight;
    // Both loops run one tile beyond the screen, because a view that starts inside a tile shows
    // part of an extra one at the far edge.
    for (int sy = 0; sy < 600 + th; sy += th) {
      for (int sx = 0; sx < 800 + tw; sx += tw) {
        const int wx = pPlane->m_rcView.left + sx, wy = pPlane->m_rcView.top + sy;
        // The second modulo handles negative columns: with 10 tiles, -1 % 10 is -1 and adding 10
        // gives 9. Columns past the right edge wrap the same way.
        const int col = ((wx / tw) % pPlane->m_nTilesX + pPlane->m_nTilesX) % pPlane->m_nTilesX;
        const int row = wy / th;
        if (pPlane == pMain && (row + col) % 5 == 0) continue;  // holes show the back plane
        CImageFrame* pFrame = pSet->GetFrame(int(pPlane->GetTile(col, row)));
        if (!pFrame) continue;
        // Cut the tile where it runs off the screen.
        const int dx = sx - (wx % tw), dy = sy - (wy % th);
        // BltFast takes an unsigned position, so a tile starting off the screen is drawn from 0
        // with its source cut instead. With the view at 120 and 32-pixel tiles, the first has dx =
        // -24 and skips 24 columns; the last, at 776, keeps 800 - 776 = 24.
        RECT rcSrc = {dx < 0 ? -dx : 0, dy < 0 ? -dy : 0, dx + tw > 800 ? 800 - dx : tw, dy + th > 600 ? 600 - dy : th};
        pTarget->BltFast(DWORD(dx < 0 ? 0 : dx), DWORD(dy < 0 ? 0 : dy), pFrame->m_pSurface, &rcSrc, 0);
      }
    }
  }
  // Comes after the tiles so that the objects lie on top of them.
  Scene()->DrawAll(m_Engine.m_pDisplayMgr->GetBackBuffer());
  CSceneObject* pBall = Scene()->FindObjectById(7);
  ASSERT_NE(pBall, nullptr);
  EXPECT_EQ(pBall->m_Drawn.nState, 0);
  // The ball's world position; with the view's left edge at 520 - 400 = 120 it should appear at
  // screen x 380.
  const POINT pt = World()->WorldToScreen(500, 320);
  EXPECT_EQ(pt.x, 500 - pMain->m_rcView.left);
  EXPECT_TRUE(pt.x >= pBall->m_Drawn.rc.left && pt.x <= pBall->m_Drawn.rc.right && pt.y >= pBall->m_Drawn.rc.top &&
              pt.y <= pBall->m_Drawn.rc.bottom)
      << "drawn at its place through the main plane";

  const char* pszBuild = std::getenv("TR_BUILD");
  EXPECT_TRUE(imagetest::SaveSurfacePng(pTarget, std::string(pszBuild ? pszBuild : ".") + "/world_frame.png"));

  // Besides deleting the objects, this drops the main plane's grid set, while the plane itself
  // stays and can still be read below.
  Scene()->FreeAll();
  EXPECT_EQ(Scene()->m_Registered.GetCount(), 0);
  EXPECT_EQ(pMain->m_pGridSet, nullptr);
}

}  // namespace
