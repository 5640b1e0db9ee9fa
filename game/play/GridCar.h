#pragma once

#include "play/CarGrid.h"
#include "play/TrainUnit.h"
#include "win32/windows.h"

class CImageFrame;
class CImageSet;
class CPictureEntry;
class CPiece;
class CSpriteNum;

// Car sizes: columns x rows.
#define GRIDCAR_SIZE_VERTICAL 1          // 6 x 12
#define GRIDCAR_SIZE_VERTICAL_BONUS 2    // 10 x 12
#define GRIDCAR_SIZE_HORIZONTAL 3        // 12 x 6
#define GRIDCAR_SIZE_HORIZONTAL_BONUS 4  // 12 x 10
#define GRIDCAR_CELL 24
#define GRIDCAR_MAX_PIECES 128
#define GRIDCAR_MAX_ROWS 32
#define GRIDCAR_SET_NAME_SIZE 64
#define GRIDCAR_SAVED_NAME_SIZE 32
#define ROWPACK_OBJECT_ID 1801
// The saved record without its piece records.
#define GRIDCAR_SAVE_FIXED_SIZE (TRAINUNIT_SAVE_SIZE + 6 * 4 + GRIDCAR_MAX_ROWS * 4 + CARGRID_SAVE_SIZE + 4 + \
                                 GRIDCAR_SET_NAME_SIZE + GRIDCAR_SAVED_NAME_SIZE + 8 + GRIDCAR_SAVED_NAME_SIZE + 12)

// The car the player fills: a grid of 24-pixel cells with blockers, the pieces lying in it,
// the picture that shows row by row as rows pack, a timer from the first piece until the car
// is full, and a sign with the number of cars left. What the player sees is one image the car
// composes again whenever its content changes.
class CGridCar : public CTrainUnit {
public:
  CGridCar();
  ~CGridCar() override;

  void Term() override;
  void Reset() override;
  int GetType() const override { return TRAINUNIT_GRIDCAR; }
  CImageFrame* GetFrame() override;
  void SetObjectImage() override;
  void Update() override;
  bool RecreateSurfaces() override;
  bool RestoreSurfaces() override;
  BYTE* Save(BYTE* pOut) override;
  // Validates every count, index, name and the grid against the car size's own; fails without
  // touching anything out of bounds.
  const BYTE* Load(const BYTE* pIn, const BYTE* pEnd) override;
  // False when the picture, the body frame, the composed frame or the picture frame cannot be
  // had: a car without them could never be drawn.
  virtual bool Create(CTrain* pTrain, int nIndex, int nColour, int nDirection, int nSize, int nCarsLeft);

  void ScreenToGrid(int x, int y, int* pgx, int* pgy) const;
  bool CanPlacePiece(CPiece* pPiece, int x, int y);
  // The car owns the piece once this succeeds.
  bool PlacePiece(CPiece* pPiece, int x, int y, bool bTestFirst);
  DWORD CellAtScreen(int x, int y) const;
  bool IsFull() const;
  int PackRows(bool bRedraw);
  bool PackRow(int nRow);
  int PackedRowCount() const;
  int FillPercent() const;
  int ClosedHoleCount() const;
  int EmptyCellCount() const;
  void FillAll();
  void FillMost();
  bool FillColumn(int nColumn);
  bool FillRow(int nRow);
  bool FillRowAndColumn(int nColumn, int nRow);
  bool Redraw();
  void ClearPieces();
  bool AddBlocker(int nColumn, int nRow, bool bMirror, bool bMirrorBoth);
  // Developer operations.
  bool ApplyLayout(int nIndex);
  void RandomBlockers();
  void DumpCarLayout();
  // The bonus round's conductor starts a countdown car's timer.
  void StartTimer() { m_bTimerRunning = 1; }

  int Columns() const { return m_Grid.m_nColumns; }
  int Rows() const { return m_Grid.m_nRows; }
  int GridOffsetX() const;
  int GridOffsetY() const;

  static int ColumnsOfSize(int nSize);
  static int RowsOfSize(int nSize);
  // Translucency of the covers: 64 with no full row, 250 with all, else in between.
  static int CoverLevel(int nFullRows, int nRows);
  static void DescribeGrid(int nSize, CARGRIDDESC* pDesc);

  int m_nSize;
  CCarGrid m_Grid;
  int m_anPacked[GRIDCAR_MAX_ROWS];
  CPiece* m_apPieces[GRIDCAR_MAX_PIECES];
  int m_nPieceCount;
  CImageSet* m_pCarImageSet;
  CImageFrame* m_pCarImage;
  char m_szBodySetName[GRIDCAR_SET_NAME_SIZE];
  CImageSet* m_pPictureSet;
  CImageFrame* m_pPictureImage;
  CPictureEntry* m_pPicture;
  BYTE m_bPictureCounted;
  BYTE m_bTimerRunning;
  DWORD m_dwTimer;  // ms on the car; the time left in a bonus round
  int m_nCarsLeft;
  CSpriteNum* m_pNumberSign;
  DWORD m_dwSignInstance;

  // Running numbers of the car's own set names; the next car takes these.
  static int s_nNextCarImage;
  static int s_nNextPicture;

private:
  bool MakeCarImage(const char* pszName, int nWidth, int nHeight);
  bool MakePictureImage(const char* pszName);
  bool DecodePicture();
  void MakeNumberSign();
  void KillNumberSign();
  void CountPictureUse();
  void PutBlockerLayout(const BYTE* pLayout);
  bool AddFiller(int nColumn, int nRow);
  CImageFrame* BodyFrame() const;
};

// A picture of that size for a car in the current city and terrain.
CPictureEntry* ChooseCarPicture(int nWidth, int nHeight);
// The player's own pictures of the bonus car's size not used yet; 0 with ShowCustom off.
int UnusedCustomBonusPictures(bool bVertical);

int TrainRowPackLogic(CSceneObject* pObject);
