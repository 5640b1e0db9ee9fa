/*
 * Builds and runs one train car whose floor is a grid of cells to be filled with pieces. Create
 * and Load choose a picture, set up the grid, make two image sets of the car's own and end by
 * composing the car image. Redraw composes that image afresh from the grid, the piece list and the
 * packed-row flags, so a change to any of these shows only after it has run. Term releases what
 * the car holds; Create and Load both begin with it and return to it when a later step fails. The
 * flash over a packed row is a separate scene object that runs by itself.
 */
#include "play/GridCar.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/QorEngine.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DSndMgr/DirectSoundMgr.h"
#include "pictures/PictureDatabase.h"
#include "play/BlockerLayouts.h"
#include "play/CityPicker.h"
#include "play/GameLogics.h"
#include "play/GameRecord.h"
#include "play/LevelParams.h"
#include "play/Piece.h"
#include "play/SpriteNum.h"
#include "play/Train.h"
#include "scene/AniObject.h"
#include "scene/SaveBytes.h"
#include "scene/SceneMgr.h"
#include "shell/GameMgr.h"
#include "shell/GameUtil.h"

CLogic* FindOrAddLogic(PFNQORLOGIC pfnTick, LPCSTR pszName);

// Both counters only grow, as they number the names of image sets and a name already in use is
// refused. Loading TRAIN_GRIDCAR12 while the counter is at 5 lifts it to 13.
int CGridCar::s_nNextCarImage = 1;
int CGridCar::s_nNextPicture = 1;

namespace {

#define ROWPACK_LAYER 98
#define ROWPACK_PHASE_MS 50
#define ROWPACK_STATE_RISE 20003u
#define ROWPACK_STATE_FALL 20004u
#define ROWPACK_FLASHES 3
#define COVER_LEVEL_EMPTY 64
#define COVER_LEVEL_FULL 250
#define FILLMOST_PERCENT 70
#define BLOCKER_TYPE 1
#define SINGLE_TYPE 2

bool IsBonusRound() { return g_LevelParams.m_nBonusRound != 0; }

// Gives null when the manager, the name or the set is missing, so callers test the frame and
// nothing else.
CImageFrame* FrameOf(LPCSTR pszSet, int nFrame) {
  CImageSetMgr* pMgr = g_QorEngine.m_pImageSetMgr;
  CImageSet* pSet = pMgr != nullptr && pszSet != nullptr ? pMgr->FindSet(pszSet) : nullptr;
  return pSet != nullptr ? pSet->GetFrame(nFrame) : nullptr;
}

// The size decides before the direction: a vertical bonus car uses the north set whatever its
// direction, and only sizes 1 and 2 or 3 of the ordinary kind ask CTrainUnit.
LPCSTR BodySetOf(int nDirection, int nSize) {
  if (nSize == GRIDCAR_SIZE_VERTICAL_BONUS) return "GAME_TRAINS_NORTH_BONUS";
  if (nSize == GRIDCAR_SIZE_HORIZONTAL_BONUS)
    return nDirection == TRAIN_DIR_WEST ? "GAME_TRAINS_WEST_BONUS" : "GAME_TRAINS_EAST_BONUS";
  return CTrainUnit::ImageSetName(TRAINUNIT_GRIDCAR, nDirection);
}

// Tries the twelve pairs of direction and size, so a name from a saved game is accepted only if
// BodySetOf can produce it.
bool IsKnownBodySet(const char* pszName) {
  for (int nDir = 1; nDir <= 3; ++nDir)
    for (int nSize = 1; nSize <= 4; ++nSize)
      if (std::strcmp(pszName, BodySetOf(nDir, nSize)) == 0) return true;
  return false;
}

// A saved name field: NUL within the field and the expected prefix followed by a number.
bool ReadNameField(const BYTE* p, int nSize, const char* pszPrefix, char* pszOut, int* pnNumber) {
  // The search for the NUL is bounded by the field and comes first, so the copy and the string
  // calls after it cannot run past the field. pszOut must have room for nSize bytes.
  const void* pNul = std::memchr(p, 0, size_t(nSize));
  if (pNul == nullptr) return false;
  std::memcpy(pszOut, p, size_t(static_cast<const BYTE*>(pNul) - p) + 1);
  const size_t nPrefix = std::strlen(pszPrefix);
  if (std::strncmp(pszOut, pszPrefix, nPrefix) != 0) return false;
  const char* pszDigits = pszOut + nPrefix;
  // Nine digits at most, so the number fits an int: 999999999 is below 2147483647.
  if (*pszDigits == 0 || std::strlen(pszDigits) > 9) return false;
  for (const char* q = pszDigits; *q; ++q)
    if (*q < '0' || *q > '9') return false;
  *pnNumber = std::atoi(pszDigits);
  return true;
}

// Zeroes the field and copies at most nSize - 1 characters, so there is always a NUL for
// ReadNameField to find. A longer name is cut. Returns the place behind the field.
BYTE* PutNameField(BYTE* p, const char* pszName, int nSize) {
  std::memset(p, 0, size_t(nSize));
  if (pszName != nullptr) std::memcpy(p, pszName, std::min(std::strlen(pszName), size_t(nSize - 1)));
  return p + nSize;
}

}  // namespace

// Courier games pass city 0 in place of the current city; the terrain is passed in both modes.
CPictureEntry* ChooseCarPicture(int nWidth, int nHeight) {
  const DWORD dwCity = g_nGameMode == GAME_MODE_COURIER ? 0 : DWORD(g_CityPicker.GetCity());
  return g_PictureDb.ChoosePicture(DWORD(nWidth), DWORD(nHeight), dwCity, DWORD(g_CityPicker.GetTerrain()));
}

// The sizes are those of the bonus floors: 10 by 12 cells of 24 pixels are 240 x 288, and 12 by 10
// are 288 x 240.
int UnusedCustomBonusPictures(bool bVertical) {
  if (!g_bShowCustom) return 0;
  return bVertical ? g_PictureDb.CountUnusedCustomPictures(240, 288) : g_PictureDb.CountUnusedCustomPictures(288, 240);
}

// Together with RowsOfSize this gives floors of 6 x 12, 10 x 12, 12 x 6 and 12 x 10 for sizes 1 to
// 4. Any other size gives 0, so loops over the floor of a car without a size do not run.
int CGridCar::ColumnsOfSize(int nSize) {
  static const int s_anColumns[] = {0, 6, 10, 12, 12};
  return nSize >= 1 && nSize <= 4 ? s_anColumns[nSize] : 0;
}

int CGridCar::RowsOfSize(int nSize) {
  static const int s_anRows[] = {0, 12, 12, 6, 10};
  return nSize >= 1 && nSize <= 4 ? s_anRows[nSize] : 0;
}

// Create builds the grid from this description and Load checks the saved grid against it, so both
// must use the same one. Members not set here stay 0.
void CGridCar::DescribeGrid(int nSize, CARGRIDDESC* pDesc) {
  std::memset(pDesc, 0, sizeof(*pDesc));
  pDesc->nCellWidth = GRIDCAR_CELL;
  pDesc->nCellHeight = GRIDCAR_CELL;
  pDesc->nRows = RowsOfSize(nSize);
  pDesc->nColumns = ColumnsOfSize(nSize);
  pDesc->nRight = ColumnsOfSize(nSize) * GRIDCAR_CELL;
  pDesc->nBottom = RowsOfSize(nSize) * GRIDCAR_CELL;
}

// Half of the rows give 64 + 50 * 186 / 100 = 157. The 186 is the distance from 64 to 250, so the
// ramp meets both end values.
int CGridCar::CoverLevel(int nFullRows, int nRows) {
  if (nFullRows <= 0 || nRows <= 0) return COVER_LEVEL_EMPTY;
  if (nFullRows >= nRows) return COVER_LEVEL_FULL;
  const int p = nFullRows * 100 / nRows;
  return COVER_LEVEL_EMPTY + p * 186 / 100;
}

CGridCar::CGridCar()
    : m_nSize(0),
      m_nPieceCount(0),
      m_pCarImageSet(nullptr),
      m_pCarImage(nullptr),
      m_pPictureSet(nullptr),
      m_pPictureImage(nullptr),
      m_pPicture(nullptr),
      m_bPictureCounted(0),
      m_bTimerRunning(0),
      m_dwTimer(0),
      m_nCarsLeft(0),
      m_pNumberSign(nullptr),
      m_dwSignInstance(0) {
  std::memset(m_anPacked, 0, sizeof(m_anPacked));
  std::memset(m_apPieces, 0, sizeof(m_apPieces));
  m_szBodySetName[0] = 0;
  m_Grid.Clear();
}

CGridCar::~CGridCar() { Term(); }

// Where the floor's left edge lies inside the body image; Redraw adds it to each piece and picture
// strip.
int CGridCar::GridOffsetX() const {
  if (m_nAxis == 1) return 12;
  return m_nDirection == TRAIN_DIR_EAST ? 36 : 44;
}

int CGridCar::GridOffsetY() const { return m_nAxis == 1 ? 44 : 12; }

CImageFrame* CGridCar::BodyFrame() const { return FrameOf(m_szBodySetName, m_nFrame); }

CImageFrame* CGridCar::GetFrame() { return m_pCarImage; }

void CGridCar::SetObjectImage() {
  if (m_pObject != nullptr && m_pCarImageSet != nullptr)
    m_pObject->SetImageSetFrame(m_pCarImageSet, m_pCarImageSet->GetLowest());
}

// A name already in use is refused, because the car would otherwise draw into another owner's set
// and delete it in Term.
bool CGridCar::MakeCarImage(const char* pszName, int nWidth, int nHeight) {
  CImageSetMgr* pMgr = g_QorEngine.m_pImageSetMgr;
  if (pMgr == nullptr || pMgr->FindSet(pszName) != nullptr) return false;
  m_pCarImageSet = pMgr->GetOrCreateSet(pszName);
  if (m_pCarImageSet == nullptr) return false;
  m_pCarImage = m_pCarImageSet->AddBlankFrame(nWidth, nHeight, 1, true);
  if (m_pCarImage == nullptr) {
    pMgr->DeleteSet(m_pCarImageSet);
    m_pCarImageSet = nullptr;
    return false;
  }
  return true;
}

// Needs the picture's data in memory. It replaces frame 1, so older pointers to that frame end
// here. On a failed decode the image pointer stays null, and Redraw then leaves the strips out.
bool CGridCar::DecodePicture() {
  if (m_pPictureSet == nullptr || m_pPicture == nullptr || m_pPicture->m_pbData == nullptr) return false;
  m_pPictureSet->RemoveFrame(1);
  m_pPictureImage =
      m_pPictureSet->AddFrameFromImageDataEx(m_pPicture->m_pbData, int(m_pPicture->m_dwType), m_pPicture->m_dwSize, 1,
                                             false, false);
  // A picture must cover the floor exactly, or the strips would read outside it.
  if (m_pPictureImage != nullptr &&
      (m_pPictureImage->m_nWidth != Columns() * GRIDCAR_CELL || m_pPictureImage->m_nHeight != Rows() * GRIDCAR_CELL)) {
    m_pPictureSet->RemoveFrame(1);
    m_pPictureImage = nullptr;
  }
  return m_pPictureImage != nullptr;
}

bool CGridCar::MakePictureImage(const char* pszName) {
  CImageSetMgr* pMgr = g_QorEngine.m_pImageSetMgr;
  if (pMgr == nullptr || pMgr->FindSet(pszName) != nullptr) return false;
  m_pPictureSet = pMgr->GetOrCreateSet(pszName);
  if (m_pPictureSet == nullptr) return false;
  if (!DecodePicture()) {
    pMgr->DeleteSet(m_pPictureSet);
    m_pPictureSet = nullptr;
    return false;
  }
  return true;
}

// The text is made only for its length: snprintf returns the number of characters, so 12 cars give
// a width of 2. The sign starts at -99, -99, out of sight, until Update sets it beside the car.
void CGridCar::MakeNumberSign() {
  KillNumberSign();
  char szText[16];
  const int nWidth = std::snprintf(szText, sizeof(szText), "%i", m_nCarsLeft);
  m_pNumberSign =
      CSpriteNum::Create(TRAINUNIT_OBJECT_ID, m_nCarsLeft, "GAME_NUMBERS_TRAINCARS", -99, -99, m_nIndex + 51, nWidth, 1, 8);
  if (m_pNumberSign != nullptr) {
    m_pNumberSign->m_rcClip = {0, 0, TRAIN_CLIP_RIGHT, TRAIN_CLIP_BOTTOM};
    m_dwSignInstance = m_pNumberSign->GetInstance();
  }
}

void CGridCar::KillNumberSign() {
  if (m_pNumberSign == nullptr) return;
  // The scene may already have deleted the sign, so the pointer is not followed until the instance
  // number has led back to the same object.
  if (FindLiveObject(m_dwSignInstance) == m_pNumberSign) m_pNumberSign->m_dwFlags |= QOR_OBJ_REMOVE;

  m_pNumberSign = nullptr;
  m_dwSignInstance = 0;
}

bool CGridCar::Create(CTrain* pTrain, int nIndex, int nColour, int nDirection, int nSize, int nCarsLeft) {
  Term();
  if (nSize < 1 || nSize > 4) return false;
  if (!CTrainUnit::Init(pTrain, nIndex, nColour, nDirection)) return false;
  m_nSize = nSize;
  m_nCarsLeft = nCarsLeft;
  // In a bonus round the timer counts down, so it has to start at the allowance.
  if (IsBonusRound()) m_dwTimer = g_LevelParams.CarTimeAllowance();
  std::snprintf(m_szBodySetName, sizeof(m_szBodySetName), "%s", BodySetOf(nDirection, nSize));
  if (nSize == GRIDCAR_SIZE_VERTICAL_BONUS || nSize == GRIDCAR_SIZE_HORIZONTAL_BONUS) m_nFrame = 1;
  MakeNumberSign();

  const int nPicWidth = ColumnsOfSize(nSize) * GRIDCAR_CELL, nPicHeight = RowsOfSize(nSize) * GRIDCAR_CELL;
  m_pPicture = ChooseCarPicture(nPicWidth, nPicHeight);
  if (m_pPicture == nullptr || !m_pPicture->LoadData(g_sPictureDbPath)) {
    // Cleared before Term, so that Term does not free the data of an entry whose load did not
    // succeed.
    m_pPicture = nullptr;
    Term();
    return false;
  }
  CARGRIDDESC desc;
  DescribeGrid(nSize, &desc);
  m_Grid.Init(&desc, 0);
  CImageFrame* pBody = BodyFrame();
  char szName[GRIDCAR_SAVED_NAME_SIZE];
  // The number is used up even when a later step fails, so a name is not tried twice.
  std::snprintf(szName, sizeof(szName), "TRAIN_GRIDCAR%i", s_nNextCarImage++);
  const bool bCarImage = pBody != nullptr && MakeCarImage(szName, pBody->m_nWidth, pBody->m_nHeight);
  std::snprintf(szName, sizeof(szName), "PICTURE_GRIDCAR%i", s_nNextPicture++);
  if (!bCarImage || !MakePictureImage(szName)) {
    Term();
    return false;
  }
  if (CDirectSoundMgr* pSound = g_QorEngine.m_pDirectSoundMgr) pSound->Update(-1);
  PutBlockerLayout(RandomBlockerLayout(nSize));
  Redraw();
  return true;
}

void CGridCar::PutBlockerLayout(const BYTE* pLayout) {
  if (pLayout == nullptr) return;
  // A layout stores only the left half of each row. With 10 columns a row takes 5 bytes, and a 1
  // at column 1 also puts a blocker at column 8.
  const int nHalf = Columns() / 2;
  for (int r = 0; r < Rows(); ++r)
    for (int c = 0; c < nHalf; ++c)
      if (pLayout[r * nHalf + c] == 1) AddBlocker(c, r, true, false);
}

// The mirrored calls pass false for both flags, so the recursion goes one level deep. With
// bMirrorBoth on a 10 x 12 floor, cell 1, 2 also fills 8, 2 and 1, 9 and 8, 9. The result tells
// only about the first cell.
bool CGridCar::AddBlocker(int nColumn, int nRow, bool bMirror, bool bMirrorBoth) {
  if (nColumn < 0 || nRow < 0 || nColumn >= Columns() || nRow >= Rows()) return false;
  bool bOk = false;
  if (m_nPieceCount < GRIDCAR_MAX_PIECES) {
    CPiece* pPiece = CreatePiece(BLOCKER_TYPE);
    if (pPiece != nullptr) {
      const CCarGrid& g = m_Grid;
      // Place takes pixels inside the grid and not cells, so the middle of the cell is worked out
      // here.
      const int x = nColumn * g.m_nStepX + g.m_nOriginX + g.m_nGapX * nColumn + g.m_nCellWidth / 2;
      const int y = nRow * g.m_nStepY + g.m_nOriginY + g.m_nGapY * nRow + g.m_nCellHeight / 2;
      pPiece->m_dwColumn = DWORD(nColumn);
      pPiece->m_dwRow = DWORD(nRow);
      if (m_Grid.Place(pPiece, x, y)) {
        m_apPieces[m_nPieceCount++] = pPiece;
        bOk = true;
      } else {
        // Until Place succeeds the piece is in no list, so it has to be destroyed here.
        DestroyPiece(pPiece);
      }
    }
  }
  if (bMirror || bMirrorBoth) AddBlocker(Columns() - 1 - nColumn, nRow, false, false);
  if (bMirrorBoth) {
    AddBlocker(nColumn, Rows() - 1 - nRow, false, false);
    AddBlocker(Columns() - 1 - nColumn, Rows() - 1 - nRow, false, false);
  }
  return bOk;
}

// The car's position is the middle of its floor: with a floor 240 wide and the car at x 400,
// screen x 400 becomes grid x 120.
void CGridCar::ScreenToGrid(int x, int y, int* pgx, int* pgy) const {
  int nCarX = 0, nCarY = 0;
  GetPosition(&nCarX, &nCarY);
  if (pgx) *pgx = m_Grid.m_nPixelWidth / 2 - nCarX + x;
  if (pgy) *pgy = m_Grid.m_nPixelHeight / 2 - nCarY + y;
}

bool CGridCar::CanPlacePiece(CPiece* pPiece, int x, int y) {
  if (pPiece == nullptr) return false;
  int gx, gy;
  ScreenToGrid(x, y, &gx, &gy);
  // PlacePiece adds the same half step. Change both together, or the test and the placing could
  // judge different cells.
  return m_Grid.CanPlace(pPiece, gx + m_Grid.m_nStepX / 2, gy + m_Grid.m_nStepY / 2);
}

// On true the piece joins the car's list and ClearPieces will destroy it. On false the car keeps
// no pointer, and the piece stays with the caller.
bool CGridCar::PlacePiece(CPiece* pPiece, int x, int y, bool bTestFirst) {
  if (pPiece == nullptr || m_nPieceCount >= GRIDCAR_MAX_PIECES) return false;
  if (bTestFirst && !CanPlacePiece(pPiece, x, y)) return false;
  int gx, gy;
  ScreenToGrid(x, y, &gx, &gy);
  const int px = gx + m_Grid.m_nStepX / 2, py = gy + m_Grid.m_nStepY / 2;
  if (!m_Grid.Place(pPiece, px, py)) return false;
  const CPieceShape* pShape = &pPiece->m_Shapes[pPiece->m_dwRotation & 3];
  // Column and row are what Redraw draws from, so they must be set before it runs.
  pPiece->m_dwColumn = DWORD(m_Grid.ShapeColumn(pShape, px));
  pPiece->m_dwRow = DWORD(m_Grid.ShapeRow(pShape, py));
  m_apPieces[m_nPieceCount++] = pPiece;
  Redraw();
  CountPictureUse();
  // In a bonus round the conductor starts the countdown, not the first piece.
  if (!m_bTimerRunning && !IsBonusRound()) m_bTimerRunning = 1;
  return true;
}

DWORD CGridCar::CellAtScreen(int x, int y) const {
  int gx, gy;
  ScreenToGrid(x, y, &gx, &gy);
  return m_Grid.CellAt(gx, gy);
}

// Without the test on the rows, a car with no size would count as full, since it has no empty
// cell.
bool CGridCar::IsFull() const { return Rows() > 0 && m_Grid.CountValue(0) == 0; }

int CGridCar::EmptyCellCount() const { return m_Grid.CountValue(0); }

// Integer division rounds down, so 100 means really full: 119 of 120 cells give 99.
int CGridCar::FillPercent() const {
  const int nCells = Columns() * Rows();
  if (nCells <= 0) return 0;
  const int nTaken = nCells - m_Grid.CountValue(0);
  if (nTaken <= 0) return 0;
  if (nTaken >= nCells) return 100;
  return nTaken * 100 / nCells;
}

int CGridCar::ClosedHoleCount() const {
  int n = 0;
  for (int c = 0; c < Columns(); ++c)
    for (int r = 0; r < Rows(); ++r)
      if (m_Grid.IsClosedHole(c, r)) ++n;
  return n;
}

bool CGridCar::PackRow(int nRow) {
  // A row already packed gives false, so it flashes and counts only once.
  if (nRow < 0 || nRow >= Rows() || m_anPacked[nRow]) return false;
  for (int c = 0; c < Columns(); ++c)
    if (m_Grid.Get(c, nRow) == 0) return false;
  // Marked before the flash is made, so the row stays packed even when no flash can be created.
  m_anPacked[nRow] = 1;
  int nCarX = 0, nCarY = 0;
  GetPosition(&nCarX, &nCarY);
  const CCarGrid& g = m_Grid;
  // The way back from ScreenToGrid: the middle of the row in grid pixels is turned into screen
  // coordinates.
  const int x = (Columns() / 2) * g.m_nStepX - g.m_nPixelWidth / 2 + nCarX;
  const int y = nCarY + g.m_nStepY * nRow - g.m_nPixelHeight / 2 + g.m_nStepY / 2 + (m_nAxis == 1 ? 4 : 0);
  CSceneMgr* pScene = g_QorEngine.m_pSceneMgr;
  CLogic* pProto = FindOrAddLogic(TrainRowPackLogic, "TrainRowPackLogic");
  if (pScene != nullptr && pProto != nullptr)
    if (CAniObject* pFlash = pScene->CreateObject(ROWPACK_OBJECT_ID, x, y, ROWPACK_LAYER, pProto, 0)) {
      // TrainRowPackLogic reads word 1 at its first tick to choose the frame, so both words are
      // set right after creation.
      pFlash->GetLogic()->m_nWords[0] = nRow;
      pFlash->GetLogic()->m_nWords[1] = m_nSize;
    }
  return true;
}

int CGridCar::PackRows(bool bRedraw) {
  int nPacked = 0;
  for (int r = 0; r < Rows(); ++r)
    if (PackRow(r)) ++nPacked;
  if (nPacked > 0) {
    // The picture's use is counted after the loop, when all the new rows are marked.
    CountPictureUse();
    if (bRedraw) Redraw();
  }
  return nPacked;
}

int CGridCar::PackedRowCount() const {
  int n = 0;
  for (int r = 0; r < Rows() && r < GRIDCAR_MAX_ROWS; ++r)
    if (m_anPacked[r]) ++n;
  return n;
}

void CGridCar::CountPictureUse() {
  // A picture counts as used once per car, and only when two rows are packed; a single row is not
  // enough.
  if (m_bPictureCounted || m_pPicture == nullptr || PackedRowCount() < 2) return;
  ++m_pPicture->m_nUseCount;
  m_bPictureCounted = 1;
}

// Draws in layers: the body, the pieces, then for each packed row its strip of the picture and a
// cover. A strip must come after the pieces because it hides them. Returns false, with nothing
// drawn, when the car image, its surface or the body frame is missing.
bool CGridCar::Redraw() {
  CImageFrame* pBody = BodyFrame();
  if (m_pCarImage == nullptr || m_pCarImage->m_pSurface == nullptr || pBody == nullptr) return false;
  CDirSurf* pTarget = m_pCarImage->m_pSurface;
  CopyImageToSurface(pTarget, pBody);
  const int ox = GridOffsetX(), oy = GridOffsetY();
  for (int i = 0; i < m_nPieceCount; ++i) {
    CPiece* pPiece = m_apPieces[i];
    CImageFrame* pFrame = GetPieceFrame(int(pPiece->m_dwType), int(pPiece->m_dwRotation), 0);
    if (pFrame == nullptr) continue;
    // Pieces are placed by cell and shifted by the floor's offset in the body; the frame's hot
    // spot is added because the draw call takes that point and not the corner.
    const int x = int(pPiece->m_dwColumn) * GRIDCAR_CELL + ox, y = int(pPiece->m_dwRow) * GRIDCAR_CELL + oy;
    DrawImageOnSurface(pTarget, pFrame, x + pFrame->m_nHotX, y + pFrame->m_nHotY);
  }
  const bool bFull = IsFull();
  const int nLevel = CoverLevel(m_Grid.CountRowsWithout(0), Rows());
  CImageFrame* pCover = FrameOf("GAME_PICTURES_COVERS", m_nSize);
  for (int r = 0; r < Rows(); ++r) {
    if (!m_anPacked[r]) continue;
    if (m_pPictureImage != nullptr) {
      // The picture is as large as the floor, so row r of the floor shows exactly the r-th strip
      // of one cell's height.
      RECT rcSrc = {0, r * GRIDCAR_CELL, m_pPictureImage->m_nWidth, r * GRIDCAR_CELL + GRIDCAR_CELL};
      RECT rcDest = {rcSrc.left + ox, rcSrc.top + oy, rcSrc.right + ox, rcSrc.bottom + oy};
      DrawImageRectOnSurface(pTarget, &rcDest, m_pPictureImage, &rcSrc);
    }
    // The cover is left off once the floor is full, so the finished picture shows without it.
    if (!bFull && pCover != nullptr)
      DrawImageOnSurfaceAlpha(pTarget, pCover, Columns() * 12 + ox, r * GRIDCAR_CELL + 12 + oy, nLevel);
  }
  if (bFull && m_bTimerRunning) {
    m_bTimerRunning = 0;
    // Added in 64 bits and capped at INT_MAX, so a very long total cannot turn negative.
    const long long llTotal = (long long)g_nCarTimeTotal + m_dwTimer;
    g_nCarTimeTotal = llTotal > INT_MAX ? INT_MAX : int(llTotal);
    g_nCarsCompleted += 1;
  }
  return true;
}

void CGridCar::Update() {
  // The sign is an object of its own and has to be moved with the car each frame: ahead of an east
  // or west car, above any other.
  if (m_pNumberSign != nullptr) {
    int nCarX = 0, nCarY = 0;
    GetPosition(&nCarX, &nCarY);
    if (m_nDirection == TRAIN_DIR_EAST) {
      m_pNumberSign->m_nX = nCarX + 151;
      m_pNumberSign->m_nY = nCarY;
    } else if (m_nDirection == TRAIN_DIR_WEST) {
      m_pNumberSign->m_nX = nCarX - 150;
      m_pNumberSign->m_nY = nCarY;
    } else {
      m_pNumberSign->m_nX = nCarX;
      m_pNumberSign->m_nY = nCarY - 150;
    }
  }
  if (!m_bTimerRunning) return;
  if (IsBonusRound())
    // An unsigned countdown: compare first, so it stops at 0 instead of wrapping.
    m_dwTimer = m_dwTimer > g_dwFrameDelta ? m_dwTimer - g_dwFrameDelta : 0;
  else
    m_dwTimer += g_dwFrameDelta;
}

// Refuses a taken cell, so the fill methods can call it for each cell without looking first. It
// does not redraw; the caller does that once at the end.
bool CGridCar::AddFiller(int nColumn, int nRow) {
  if (m_nPieceCount >= GRIDCAR_MAX_PIECES || m_Grid.Get(nColumn, nRow) != 0) return false;
  CPiece* pPiece = CreatePiece(SINGLE_TYPE);
  if (pPiece == nullptr) return false;
  const int x = nColumn * m_Grid.m_nStepX + m_Grid.m_nOriginX + m_Grid.m_nCellWidth / 2;
  const int y = nRow * m_Grid.m_nStepY + m_Grid.m_nOriginY + m_Grid.m_nCellHeight / 2;
  pPiece->m_dwColumn = DWORD(nColumn);
  pPiece->m_dwRow = DWORD(nRow);
  if (!m_Grid.Place(pPiece, x, y)) {
    DestroyPiece(pPiece);
    return false;
  }
  m_apPieces[m_nPieceCount++] = pPiece;
  return true;
}

void CGridCar::FillAll() {
  for (int r = 0; r < Rows(); ++r)
    for (int c = 0; c < Columns(); ++c) AddFiller(c, r);
  // The flags are set directly and not through PackRow, so no flashes are made.
  for (int r = 0; r < Rows(); ++r) m_anPacked[r] = 1;
  Redraw();
  CountPictureUse();
}

void CGridCar::FillMost() {
  bool bSkipped = false;
  for (int r = 0; r < Rows(); ++r)
    for (int c = 0; c < Columns(); ++c) {
      if (m_Grid.Get(c, r) != 0) continue;
      if (TrRand() % 100 >= FILLMOST_PERCENT) continue;
      // The first cell drawn is left empty. Even if the dice choose each free cell, one stays
      // open, so this call cannot complete the car.
      if (!bSkipped) {
        bSkipped = true;
        continue;
      }
      AddFiller(c, r);
    }
  PackRows(true);
}

bool CGridCar::FillColumn(int nColumn) {
  if (nColumn < 0 || nColumn >= Columns()) return false;
  // Rows that become complete here are not packed until PackRows runs the next time.
  for (int r = 0; r < Rows(); ++r) AddFiller(nColumn, r);
  Redraw();
  return true;
}

bool CGridCar::FillRow(int nRow) {
  if (nRow < 0 || nRow >= Rows()) return false;
  for (int c = 0; c < Columns(); ++c) AddFiller(c, nRow);
  PackRows(true);
  return true;
}

bool CGridCar::FillRowAndColumn(int nColumn, int nRow) {
  // Both calls are made before the results are joined; with the calls inside the && a bad row
  // would keep the column from being filled.
  const bool bRow = FillRow(nRow);
  const bool bColumn = FillColumn(nColumn);
  return bRow && bColumn;
}

// Destroys the pieces but leaves the grid's cells as they are, so a caller that goes on using the
// car must also clear the grid with Fill(0).
void CGridCar::ClearPieces() {
  for (int i = 0; i < m_nPieceCount; ++i) {
    DestroyPiece(m_apPieces[i]);
    m_apPieces[i] = nullptr;
  }
  m_nPieceCount = 0;
}

bool CGridCar::ApplyLayout(int nIndex) {
  const BYTE* pLayout = GetBlockerLayout(m_nSize, nIndex);
  // An unknown index leaves before anything is cleared, so the car keeps its present pieces.
  if (pLayout == nullptr) return false;
  ClearPieces();
  m_Grid.Fill(0);
  PutBlockerLayout(pLayout);
  Redraw();
  return true;
}

void CGridCar::RandomBlockers() {
  ClearPieces();
  m_Grid.Fill(0);
  // One to nine draws in the top left quarter, each mirrored to the other three, so at most 36
  // blockers. A cell may be drawn twice, which gives fewer.
  const int nCount = TrRand() % 9 + 1;
  for (int i = 0; i < nCount; ++i) {
    const int c = TrRand() % (Columns() / 2);
    const int r = TrRand() % (Rows() / 2);
    AddBlocker(c, r, false, true);
  }
  Redraw();
}

void CGridCar::DumpCarLayout() {
  static int s_nDumped = 0;
  LogDebug("\nint aLayout%i[] =\n{\n", s_nDumped++);
  for (int r = 0; r < Rows(); ++r) {
    char szLine[256];
    int n = std::snprintf(szLine, sizeof(szLine), "\t");
    // Writes the left half only, in the order PutBlockerLayout reads. The 16 bytes kept free hold
    // the longest int with its comma, space and NUL.
    for (int c = 0; c < Columns() / 2 && n < int(sizeof(szLine)) - 16; ++c)
      n += std::snprintf(szLine + n, sizeof(szLine) - size_t(n), "%i, ", int(m_Grid.Get(c, r)));
    LogDebug("%s\n", szLine);
  }
  LogDebug("};\n");
}

void CGridCar::Term() {
  ClearPieces();
  KillNumberSign();
  CImageSetMgr* pMgr = g_QorEngine.m_pImageSetMgr;
  if (pMgr != nullptr) {
    // Deleting a set takes its frames with it, so the image pointers are cleared along with the
    // set pointers below.
    if (m_pCarImageSet != nullptr) pMgr->DeleteSet(m_pCarImageSet);
    if (m_pPictureSet != nullptr) pMgr->DeleteSet(m_pPictureSet);
  }
  m_pCarImageSet = nullptr;
  m_pCarImage = nullptr;
  m_pPictureSet = nullptr;
  m_pPictureImage = nullptr;
  // Only the loaded data is freed; the entry itself belongs to the picture database.
  if (m_pPicture != nullptr) m_pPicture->FreeData();
  m_pPicture = nullptr;
  CTrainUnit::Term();
}

// Forgets the pointers without releasing anything, so it suits only a car that owns nothing; on
// any other it would leak what Term frees.
void CGridCar::Reset() {
  m_nSize = 0;
  m_nPieceCount = 0;
  std::memset(m_apPieces, 0, sizeof(m_apPieces));
  std::memset(m_anPacked, 0, sizeof(m_anPacked));
  m_pCarImageSet = nullptr;
  m_pCarImage = nullptr;
  m_pPictureSet = nullptr;
  m_pPictureImage = nullptr;
  m_pPicture = nullptr;
  m_bPictureCounted = 0;
  m_bTimerRunning = 0;
  m_dwTimer = 0;
  m_nCarsLeft = 0;
  m_pNumberSign = nullptr;
  m_szBodySetName[0] = 0;
  CTrainUnit::Reset();
}

bool CGridCar::RecreateSurfaces() {
  if (m_pCarImage == nullptr) return true;
  // The picture is decoded first because Redraw copies the strips from it.
  DecodePicture();
  // The size is read before RemoveFrame, which ends the life of the image it comes from.
  const int nWidth = m_pCarImage->m_nWidth, nHeight = m_pCarImage->m_nHeight;
  m_pCarImageSet->RemoveFrame(1);
  m_pCarImage = m_pCarImageSet->AddBlankFrame(nWidth, nHeight, 1, true);
  if (m_pCarImage == nullptr) return false;
  // The scene object has to be given the new frame, as the one it showed has been removed.
  SetObjectImage();
  return Redraw();
}

bool CGridCar::RestoreSurfaces() {
  DecodePicture();
  // DirectDraw's Restore gives a lost surface its memory back but not its contents, so Redraw has
  // to follow even when it succeeds. If it fails, the surface is made anew.
  if (m_pCarImage != nullptr && m_pCarImage->m_pSurface != nullptr && m_pCarImage->m_pSurface->IsLost() != DD_OK &&
      m_pCarImage->m_pSurface->Restore() != DD_OK)
    return RecreateSurfaces();
  return Redraw();
}

// The order of the fields is the format, and Load reads them in the same order, so change both
// together.
BYTE* CGridCar::Save(BYTE* pOut) {
  if (pOut == nullptr) return nullptr;
  pOut = CTrainUnit::Save(pOut);
  const bool bFull = IsFull();
  pOut = PutI32(pOut, m_nSize);
  pOut = PutI32(pOut, m_nPieceCount);
  pOut = PutU32(pOut, m_bPictureCounted ? 1 : 0);
  pOut = PutU32(pOut, m_bTimerRunning ? 1 : 0);
  pOut = PutU32(pOut, m_dwTimer);
  pOut = PutI32(pOut, m_nCarsLeft);
  for (int r = 0; r < GRIDCAR_MAX_ROWS; ++r) pOut = PutI32(pOut, m_anPacked[r]);
  pOut = m_Grid.Save(pOut);
  if (pOut == nullptr) return nullptr;
  // A full car stores this flag in place of its pieces, since the picture covers them. The piece
  // count written above is then not followed by any records.
  pOut = PutU32(pOut, bFull ? 1 : 0);
  if (!bFull)
    for (int i = 0; i < m_nPieceCount && pOut != nullptr; ++i) pOut = m_apPieces[i]->Save(pOut);
  if (pOut == nullptr) return nullptr;
  pOut = PutNameField(pOut, m_szBodySetName, GRIDCAR_SET_NAME_SIZE);
  pOut = PutNameField(pOut, m_pCarImageSet ? m_pCarImageSet->GetName() : "", GRIDCAR_SAVED_NAME_SIZE);
  pOut = PutI32(pOut, m_pCarImage ? m_pCarImage->m_nWidth : 0);
  pOut = PutI32(pOut, m_pCarImage ? m_pCarImage->m_nHeight : 0);
  pOut = PutNameField(pOut, m_pPictureSet ? m_pPictureSet->GetName() : "", GRIDCAR_SAVED_NAME_SIZE);
  pOut = PutU32(pOut, m_pPicture ? m_pPicture->m_dwNumber : PICTURE_NUMBER_EMPTY);
  pOut = PutU32(pOut, m_pPicture ? m_pPicture->m_dwWidth : 0);
  return PutU32(pOut, m_pPicture ? m_pPicture->m_dwHeight : 0);
}

const BYTE* CGridCar::Load(const BYTE* pIn, const BYTE* pEnd) {
  // Kept across Term, so that the car still belongs to its train when it is loaded again.
  CTrain* pTrain = m_pTrain;
  Term();
  m_pTrain = pTrain;
  // One check covers all the fixed fields up to the full flag: six numbers, the packed rows, the
  // grid and the flag itself. The reads before the piece loop rely on it.
  if (!RecordFits(pIn, pEnd, TRAINUNIT_SAVE_SIZE + 6 * 4 + GRIDCAR_MAX_ROWS * 4 + CARGRID_SAVE_SIZE + 4)) return nullptr;
  pIn = CTrainUnit::Load(pIn, pEnd);
  if (pIn == nullptr) return nullptr;
  int nSize, nPieces, nCarsLeft;
  DWORD dwCounted, dwRunning, dwTimer;
  pIn = GetI32(pIn, &nSize);
  pIn = GetI32(pIn, &nPieces);
  pIn = GetU32(pIn, &dwCounted);
  pIn = GetU32(pIn, &dwRunning);
  pIn = GetU32(pIn, &dwTimer);
  pIn = GetI32(pIn, &nCarsLeft);
  int anPacked[GRIDCAR_MAX_ROWS];
  for (int& v : anPacked) pIn = GetI32(pIn, &v);
  auto fail = [this]() -> const BYTE* {
    Term();
    return nullptr;
  };
  // Sizes 1 and 2 are the vertical floors, so size and axis have to agree. The piece count is
  // bounded here because it controls the loop that fills m_apPieces.
  if (nSize < 1 || nSize > 4 || nPieces < 0 || nPieces > GRIDCAR_MAX_PIECES || dwCounted > 1 || dwRunning > 1 ||
      nCarsLeft < 0 || nCarsLeft > TRAIN_MAX_UNITS || (m_nAxis == 1) != (nSize <= 2) || m_nFrame < 1 || m_nFrame > 5)
    return fail();
  m_nSize = nSize;
  // The grid must be the one of the car's size: its header bounds every cell index and step.
  CARGRIDDESC desc;
  DescribeGrid(nSize, &desc);
  m_Grid.Clear();
  pIn = m_Grid.Load(pIn);
  if (pIn == nullptr || !m_Grid.HasLayout(&desc)) return fail();
  // Any nonzero flag becomes 1, and flags beyond the car's own rows are dropped.
  for (int r = 0; r < GRIDCAR_MAX_ROWS; ++r) m_anPacked[r] = r < Rows() && anPacked[r] != 0 ? 1 : 0;
  DWORD dwFull;
  pIn = GetU32(pIn, &dwFull);
  if (dwFull > 1) return fail();
  if (dwFull == 0) {
    for (int i = 0; i < nPieces; ++i) {
      if (!RecordFits(pIn, pEnd, PIECE_SAVE_SIZE)) return fail();
      CPiece* pPiece = CreatePiece(BLOCKER_TYPE);
      if (pPiece == nullptr) return fail();
      pIn = pPiece->Load(pIn);
      if (pIn == nullptr) {
        // This piece is not in the list yet, so Term would miss it; those read earlier are in the
        // list and fail() destroys them.
        DestroyPiece(pPiece);
        return fail();
      }
      m_apPieces[m_nPieceCount++] = pPiece;
    }
  }
  // The 20 bytes are five numbers of 4: the image's width and height and the picture's number,
  // width and height.
  if (!RecordFits(pIn, pEnd, GRIDCAR_SET_NAME_SIZE + 2 * GRIDCAR_SAVED_NAME_SIZE + 20)) return fail();
  if (std::memchr(pIn, 0, GRIDCAR_SET_NAME_SIZE) == nullptr) return fail();
  std::memcpy(m_szBodySetName, pIn, GRIDCAR_SET_NAME_SIZE);
  pIn += GRIDCAR_SET_NAME_SIZE;
  if (!IsKnownBodySet(m_szBodySetName)) return fail();
  char szCarName[GRIDCAR_SAVED_NAME_SIZE], szPictureName[GRIDCAR_SAVED_NAME_SIZE];
  int nCarNumber = 0, nPictureNumber = 0, nWidth, nHeight;
  if (!ReadNameField(pIn, GRIDCAR_SAVED_NAME_SIZE, "TRAIN_GRIDCAR", szCarName, &nCarNumber)) return fail();
  pIn += GRIDCAR_SAVED_NAME_SIZE;
  pIn = GetI32(pIn, &nWidth);
  pIn = GetI32(pIn, &nHeight);
  if (!ReadNameField(pIn, GRIDCAR_SAVED_NAME_SIZE, "PICTURE_GRIDCAR", szPictureName, &nPictureNumber)) return fail();
  pIn += GRIDCAR_SAVED_NAME_SIZE;
  DWORD dwPicture, dwPicWidth, dwPicHeight;
  pIn = GetU32(pIn, &dwPicture);
  pIn = GetU32(pIn, &dwPicWidth);
  pIn = GetU32(pIn, &dwPicHeight);
  // Bounded before the numbers are used to create a surface.
  if (nWidth < 1 || nWidth > 800 || nHeight < 1 || nHeight > 600) return fail();

  m_bPictureCounted = BYTE(dwCounted);
  m_bTimerRunning = BYTE(dwRunning);
  m_dwTimer = dwTimer;
  m_nCarsLeft = nCarsLeft;
  // Names made later must not meet the loaded ones.
  if (nCarNumber >= s_nNextCarImage) s_nNextCarImage = nCarNumber + 1;
  if (nPictureNumber >= s_nNextPicture) s_nNextPicture = nPictureNumber + 1;
  if (!MakeCarImage(szCarName, nWidth, nHeight)) return fail();

  const int nPicWidth = Columns() * GRIDCAR_CELL, nPicHeight = Rows() * GRIDCAR_CELL;
  CPictureEntry* pEntry = g_PictureDb.GetEntry(dwPicture);
  // The saved picture may be gone or have another size by now, so the car then takes a newly
  // chosen one. A second choice follows if the data cannot be read.
  if (pEntry == nullptr || !pEntry->HoldsPicture() || !pEntry->Fits(DWORD(nPicWidth), DWORD(nPicHeight)))
    pEntry = ChooseCarPicture(nPicWidth, nPicHeight);
  if (pEntry == nullptr || !pEntry->LoadData(g_sPictureDbPath)) {
    pEntry = ChooseCarPicture(nPicWidth, nPicHeight);
    if (pEntry == nullptr || !pEntry->LoadData(g_sPictureDbPath)) return fail();
  }
  m_pPicture = pEntry;
  if (!MakePictureImage(szPictureName)) return fail();
  for (int i = 0; i < m_nPieceCount; ++i)
    m_Grid.Place(m_apPieces[i], int(m_apPieces[i]->m_dwX), int(m_apPieces[i]->m_dwY));
  Redraw();
  MakeNumberSign();
  return pIn;
}

// Runs three full flashes and a fourth rise and then removes itself: four rises and three falls of
// 50 ms, about 350 ms when the frames are short.
int TrainRowPackLogic(CSceneObject* pObject) {
  CAniObject* pAni = static_cast<CAniObject*>(pObject);
  CLogic* pLogic = pObject->GetLogic();
  if (pLogic->m_dwState == LOGIC_STATE_REMOVED) return 1;
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pObject->m_dwDrawFlags |= QOR_DRAW_TRANSLUCENT;
    pAni->SetImageFrame("GAME_ROWPACK", pLogic->m_nWords[1]);
    pObject->m_byTranslucency = 0;
    pLogic->m_nWords[2] = int(g_dwGameTime);
    pLogic->m_nWords[3] = 0;
    pLogic->m_dwState = ROWPACK_STATE_RISE;
  }
  DWORD dwElapsed = g_dwGameTime - DWORD(pLogic->m_nWords[2]);
  if (dwElapsed >= ROWPACK_PHASE_MS) {
    // The next phase starts from now, so each tick changes the phase at most once and a long frame
    // lengthens the flash.
    pLogic->m_nWords[2] = int(g_dwGameTime);
    dwElapsed = 0;
    if (pLogic->m_dwState == ROWPACK_STATE_RISE) {
      pLogic->m_dwState = ROWPACK_STATE_FALL;
      // Counted at the end of a rise, so the limit of 3 is passed when the fourth rise ends.
      if (++pLogic->m_nWords[3] > ROWPACK_FLASHES) {
        pObject->m_dwFlags |= QOR_OBJ_REMOVE;
        return 1;
      }
    } else {
      pLogic->m_dwState = ROWPACK_STATE_RISE;
    }
  }
  // The elapsed time is below 50 here, so the ramp stays under 205 and fits the byte. After 25 ms
  // it is 102, which gives 102 when rising and 255 - 102 = 153 when falling.
  const int nRamp = int(205 * dwElapsed / ROWPACK_PHASE_MS);
  pObject->m_byTranslucency = BYTE(pLogic->m_dwState == ROWPACK_STATE_RISE ? nRamp : 255 - nRamp);
  return 1;
}
