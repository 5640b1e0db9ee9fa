#pragma once

#include "win32/windows.h"

class CAniObject;
class CImageFrame;
class CImageSet;

#define PIECE_TYPES 22
#define PIECE_MAX_SIDE 7
#define PIECE_SHAPE_CELLS 64
#define PIECE_ROTATIONS 4

// Piece types that matter by themselves.
#define PIECE_BLOCKER 1
#define PIECE_SINGLE 2
#define PIECE_SQUARE 3
#define PIECE_LONG 5
#define PIECE_CROSS 19

// Image variants of a piece set.
#define PIECE_IMAGE_PLAIN 0
#define PIECE_IMAGE_SEL 1
#define PIECE_IMAGE_ALPHA 2
#define PIECE_IMAGE_SPLASH 3

// Saved sizes.
#define PIECESHAPE_SAVE_SIZE (4 * (4 + PIECE_SHAPE_CELLS))
#define PIECE_SAVE_SIZE (32 + PIECE_ROTATIONS * PIECESHAPE_SAVE_SIZE)

// One row of the shape table: the unrotated shape, row by row from the top (1 filled).
struct PIECESHAPEROW {
  DWORD dwType;
  const char* pszName;
  DWORD dwPoints;
  int nWidth;
  int nHeight;
  DWORD adwCells[12];
};

// One rotation of a piece: its cells row by row, index = row x width + column.
class CPieceShape {
public:
  CPieceShape();
  // False for a rotation above 3, a side outside 0..7 or null cells.
  bool Init(DWORD dwType, DWORD dwRotation, int nWidth, int nHeight, const DWORD* pCells);
  DWORD GetCell(int nRow, int nColumn) const { return m_adwCells[nRow * m_nWidth + nColumn]; }
  int CountFilled() const;

  DWORD m_dwType;
  DWORD m_dwRotation;
  int m_nWidth;
  int m_nHeight;
  DWORD m_adwCells[PIECE_SHAPE_CELLS];
};

// A piece in play with its four rotations made up front.
class CPiece {
public:
  CPiece();
  // False for a type outside 1..22, a side outside 0..7 or null cells.
  bool Create(DWORD dwType, DWORD dwPoints, int nWidth, int nHeight, const DWORD* pCells);
  void Clear();
  // The shape of the current rotation; null when the rotation is not one of the four.
  const CPieceShape* GetShape() const;
  // A quarter turn clockwise.
  void Rotate();

  // The 1120-byte record; Load refuses (null, the piece untouched) a type outside 1..22, a
  // rotation above 3, or a shape record that does not belong to the piece or fit its 64 cells.
  BYTE* Save(BYTE* pOut) const;
  const BYTE* Load(const BYTE* pIn);

  DWORD m_dwType;
  DWORD m_dwRotation;
  DWORD m_dwColumn;  // car cell of the bounding box's top left, once in a car
  DWORD m_dwRow;
  DWORD m_dwX;       // grid point at which it was placed
  DWORD m_dwY;
  DWORD m_dwPoints;
  CPieceShape m_Shapes[PIECE_ROTATIONS];
  BYTE m_bValid;
};

// Null for a type outside 1..22.
const PIECESHAPEROW* GetPieceShapeRow(int nType);
// 0 for type 0, 1 small (1..7), 2 medium (8..12), 3 large (13..22).
int PieceSizeClass(int nType);
int PieceSizeClassOf(const CPiece* pPiece);

// A new piece of the type at rotation 0, or null for a type outside 1..22.
CPiece* CreatePiece(int nType);
void DestroyPiece(CPiece* pPiece);

// "GAME_PIECES_" + the type's name + "", "_SEL", "_ALPHA" or "_SPLASH"; false for a type outside
// 1..22 or an unknown variant. pszOut holds 64 bytes.
bool GetPieceImageSetName(int nType, int nVariant, char* pszOut);
// From the game engine's image sets: null for a type outside 1..22 or a set it does not hold.
CImageSet* GetPieceImageSet(int nType, int nVariant);
CImageFrame* GetPieceFrame(int nType, int nRotation, int nVariant);
CImageFrame* GetPieceShapeFrame(const CPieceShape* pShape, int nVariant);
// The object shows the piece's set of that variant at the frame of its rotation (from the
// object's own engine); false for a null object or piece or a missing set.
bool SetObjectPieceImage(CAniObject* pObject, const CPiece* pPiece, int nVariant);
