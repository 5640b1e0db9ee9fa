/*
 * Holds the shapes of the 22 piece types and turns a table row into a piece that can be rotated,
 * drawn and saved. CreatePiece looks up the row and has Create work out all four rotations at
 * once, so a later turn only changes an index. Type and rotation then serve as keys for the
 * pictures: the type and a variant name the image set, the rotation picks the frame. Save and Load
 * walk the same fields in the same order, and Load replaces the piece only after the whole record
 * has passed its checks.
 */
#include "play/Piece.h"

#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <new>

#include "app/QorEngine.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "scene/AniObject.h"
#include "scene/SaveBytes.h"

namespace {

// Looked up as type - 1, so the rows must stay in type order without gaps. Only the first width x
// height cells count: CORNER, {1, 0, 1, 1} at 2 x 2, is a filled left column with one more cell at
// the bottom right.
const PIECESHAPEROW s_aShapes[PIECE_TYPES] = {
    {1, "BLOCKER", 0, 1, 1, {1}},
    {2, "SINGLE", 25, 1, 1, {1}},
    {3, "SQUARE", 100, 2, 2, {1, 1, 1, 1}},
    {4, "TRIPLE", 75, 3, 1, {1, 1, 1}},
    {5, "LONG", 125, 4, 1, {1, 1, 1, 1}},
    {6, "DOUBLE", 50, 2, 1, {1, 1}},
    {7, "CORNER", 75, 2, 2, {1, 0, 1, 1}},
    {8, "MIDDLE", 200, 3, 2, {0, 1, 0, 1, 1, 1}},
    {9, "LSHAPE", 250, 2, 3, {1, 0, 1, 0, 1, 1}},
    {10, "LSHAPER", 250, 2, 3, {0, 1, 0, 1, 1, 1}},
    {11, "ZIGZAG", 275, 3, 2, {1, 1, 0, 0, 1, 1}},
    {12, "ZAGZIG", 275, 3, 2, {0, 1, 1, 1, 1, 0}},
    {13, "PLUS", 725, 3, 3, {0, 1, 0, 1, 1, 1, 0, 1, 0}},
    {14, "SSHAPE", 775, 3, 3, {1, 0, 0, 1, 1, 1, 0, 0, 1}},
    {15, "CSHAPE", 750, 2, 3, {1, 1, 1, 0, 1, 1}},
    {16, "ZSHAPE", 775, 3, 3, {0, 0, 1, 1, 1, 1, 1, 0, 0}},
    {17, "BOXTABL", 350, 2, 3, {1, 0, 1, 1, 1, 1}},
    {18, "BOXTABR", 350, 2, 3, {0, 1, 1, 1, 1, 1}},
    {19, "CROSS", 400, 3, 4, {0, 1, 0, 1, 1, 1, 0, 1, 0, 0, 1, 0}},
    {20, "LARGECORNER", 450, 3, 3, {1, 1, 1, 0, 1, 1, 0, 0, 1}},
    {21, "LARGEL", 425, 3, 3, {1, 0, 0, 1, 0, 0, 1, 1, 1}},
    {22, "TSHAPE", 425, 3, 3, {1, 1, 1, 0, 1, 0, 0, 1, 0}},
};

// Indexed by the PIECE_IMAGE_ values, so the order must match them.
const char* const s_apszVariants[4] = {"", "_SEL", "_ALPHA", "_SPLASH"};

// All 64 cells are written however small the shape is, which keeps the record at a fixed 4 x 68 =
// 272 bytes. Four of these and 32 bytes of piece fields make 1120.
BYTE* SaveShape(BYTE* p, const CPieceShape& s) {
  p = PutU32(p, s.m_dwType);
  p = PutU32(p, s.m_dwRotation);
  p = PutI32(p, s.m_nWidth);
  p = PutI32(p, s.m_nHeight);
  for (DWORD v : s.m_adwCells) p = PutU32(p, v);
  return p;
}

// Takes the engine as an argument because an object's picture comes from its own engine, while the
// general lookups use the global one.
CImageSet* FindSetIn(CQorEngine* pEngine, int nType, int nVariant) {
  char szName[64];
  if (!pEngine || !pEngine->m_pImageSetMgr || !GetPieceImageSetName(nType, nVariant, szName)) return nullptr;
  return pEngine->m_pImageSetMgr->FindSet(szName);
}

}  // namespace

CPieceShape::CPieceShape() : m_dwType(0), m_dwRotation(0), m_nWidth(0), m_nHeight(0), m_adwCells{} {}

bool CPieceShape::Init(DWORD dwType, DWORD dwRotation, int nWidth, int nHeight, const DWORD* pCells) {
  // The largest shape has 7 x 7 = 49 cells and so fits the 64. A side of 0 is accepted and gives
  // an empty shape. A refused call leaves the old contents as they were.
  if (dwRotation > 3 || nWidth < 0 || nWidth > PIECE_MAX_SIDE || nHeight < 0 || nHeight > PIECE_MAX_SIDE || !pCells)
    return false;
  m_dwType = dwType;
  m_dwRotation = dwRotation;
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  // Clears what a larger earlier shape left behind the new cells, since saving writes those too.
  std::memset(m_adwCells, 0, sizeof(m_adwCells));
  std::memcpy(m_adwCells, pCells, sizeof(DWORD) * size_t(nWidth * nHeight));
  return true;
}

// Counts within the bounding box only; CROSS has 12 cells there and 6 of them filled.
int CPieceShape::CountFilled() const {
  int n = 0;
  for (int i = 0; i < m_nWidth * m_nHeight; ++i)
    if (m_adwCells[i]) ++n;
  return n;
}

CPiece::CPiece()
    : m_dwType(0), m_dwRotation(0), m_dwColumn(0), m_dwRow(0), m_dwX(0), m_dwY(0), m_dwPoints(0), m_bValid(0) {}

void CPiece::Clear() { *this = CPiece(); }

// Arguments are checked before Clear, so a refused call leaves the piece alone. After that the
// piece is reset to rotation 0 without a place, and m_bValid is set last, when all four shapes
// exist.
bool CPiece::Create(DWORD dwType, DWORD dwPoints, int nWidth, int nHeight, const DWORD* pCells) {
  if (dwType == 0 || dwType > PIECE_TYPES || nWidth < 0 || nWidth > PIECE_MAX_SIDE || nHeight < 0 ||
      nHeight > PIECE_MAX_SIDE || !pCells)
    return false;
  Clear();
  m_dwType = dwType;
  m_dwPoints = dwPoints;
  const int W = nWidth, H = nHeight;
  DWORD aTurned[3][PIECE_SHAPE_CELLS] = {};
  // The quarter turns have rows of H cells instead of W, hence the factor H. For CORNER the first
  // turn moves (0,0) to index 1, (1,0) to 0 and (1,1) to 2, giving {1, 1, 1, 0}: a filled top row
  // with a cell at the bottom left.
  for (int r = 0; r < H; ++r) {
    for (int c = 0; c < W; ++c) {
      const DWORD v = pCells[r * W + c];
      aTurned[0][c * H + (H - 1 - r)] = v;              // a quarter turn clockwise: (c, H-1-r)
      aTurned[1][(H - 1 - r) * W + (W - 1 - c)] = v;    // half a turn: (H-1-r, W-1-c)
      aTurned[2][(W - 1 - c) * H + r] = v;              // a quarter turn back: (W-1-c, r)
    }
  }
  // Rotations 1 and 3 lie on their side, so width and height change places.
  bool bOk = m_Shapes[0].Init(dwType, 0, W, H, pCells) && m_Shapes[1].Init(dwType, 1, H, W, aTurned[0]) &&
             m_Shapes[2].Init(dwType, 2, W, H, aTurned[1]) && m_Shapes[3].Init(dwType, 3, H, W, aTurned[2]);
  if (!bOk) return false;
  m_bValid = 1;
  return true;
}

const CPieceShape* CPiece::GetShape() const { return m_dwRotation < PIECE_ROTATIONS ? &m_Shapes[m_dwRotation] : nullptr; }

// Wraps from 3 back to 0; the stored shapes are not touched.
void CPiece::Rotate() { m_dwRotation = (m_dwRotation + 1) % PIECE_ROTATIONS; }

// The caller provides PIECE_SAVE_SIZE bytes. The result points just past the record, ready for the
// next one.
BYTE* CPiece::Save(BYTE* p) const {
  if (!p) return nullptr;
  for (DWORD v : {m_dwType, m_dwRotation, m_dwColumn, m_dwRow, m_dwX, m_dwY, m_dwPoints, DWORD(m_bValid)})
    p = PutU32(p, v);
  for (const CPieceShape& s : m_Shapes) p = SaveShape(p, s);
  return p;
}

// There is no end pointer, so the caller must have made sure that a full record can be read.
const BYTE* CPiece::Load(const BYTE* p) {
  if (!p) return nullptr;
  // Everything is read into this local piece, so each early return leaves the real one unchanged.
  CPiece piece;
  DWORD dwValid;
  p = GetU32(p, &piece.m_dwType);
  p = GetU32(p, &piece.m_dwRotation);
  p = GetU32(p, &piece.m_dwColumn);
  p = GetU32(p, &piece.m_dwRow);
  p = GetU32(p, &piece.m_dwX);
  p = GetU32(p, &piece.m_dwY);
  p = GetU32(p, &piece.m_dwPoints);
  p = GetU32(p, &dwValid);
  // The type indexes the shape table and the rotation the shapes.
  if (piece.m_dwType == 0 || piece.m_dwType > PIECE_TYPES || piece.m_dwRotation >= PIECE_ROTATIONS) return nullptr;
  piece.m_bValid = dwValid != 0 ? 1 : 0;
  for (DWORD i = 0; i < PIECE_ROTATIONS; ++i) {
    DWORD dwType, dwRotation;
    int nWidth, nHeight;
    DWORD adwCells[PIECE_SHAPE_CELLS];
    p = GetU32(p, &dwType);
    p = GetU32(p, &dwRotation);
    p = GetI32(p, &nWidth);
    p = GetI32(p, &nHeight);
    for (DWORD& v : adwCells) p = GetU32(p, &v);
    // Each shape must carry the piece's type and stand in the slot of its own rotation; otherwise
    // GetShape would return the wrong turn.
    if (dwType != piece.m_dwType || dwRotation != i) return nullptr;
    if (!piece.m_Shapes[i].Init(dwType, dwRotation, nWidth, nHeight, adwCells)) return nullptr;
  }
  *this = piece;
  return p;
}

const PIECESHAPEROW* GetPieceShapeRow(int nType) {
  return nType >= 1 && nType <= PIECE_TYPES ? &s_aShapes[nType - 1] : nullptr;
}

// Negative types and types above 22 also give 0.
int PieceSizeClass(int nType) {
  if (nType <= 0) return 0;
  if (nType <= 7) return 1;
  if (nType <= 12) return 2;
  if (nType <= PIECE_TYPES) return 3;
  return 0;
}

int PieceSizeClassOf(const CPiece* pPiece) { return pPiece ? PieceSizeClass(int(pPiece->m_dwType)) : 0; }

CPiece* CreatePiece(int nType) {
  const PIECESHAPEROW* pRow = GetPieceShapeRow(nType);
  if (!pRow) return nullptr;
  CPiece* pPiece = new (std::nothrow) CPiece();
  if (!pPiece) return nullptr;
  // The row's cells are copied into the piece, so the piece keeps no pointer into the table.
  if (!pPiece->Create(pRow->dwType, pRow->dwPoints, pRow->nWidth, pRow->nHeight, pRow->adwCells)) {
    DestroyPiece(pPiece);
    return nullptr;
  }
  return pPiece;
}

void DestroyPiece(CPiece* pPiece) {
  if (!pPiece) return;
  pPiece->Clear();
  delete pPiece;
}

bool GetPieceImageSetName(int nType, int nVariant, char* pszOut) {
  // NOTE: type 0 has no row either, so it is refused like the types above 22.
  const PIECESHAPEROW* pRow = GetPieceShapeRow(nType);
  if (!pszOut || !pRow || nVariant < 0 || nVariant > PIECE_IMAGE_SPLASH) return false;
  // Type 7 with variant 1 gives "GAME_PIECES_CORNER_SEL". The longest name, LARGECORNER with
  // "_SPLASH", takes 31 bytes with its end mark. A refused call writes nothing to the buffer.
  std::snprintf(pszOut, 64, "GAME_PIECES_%s%s", pRow->pszName, s_apszVariants[nVariant]);
  return true;
}

CImageSet* GetPieceImageSet(int nType, int nVariant) { return FindSetIn(&g_QorEngine, nType, nVariant); }

// The rotation is used directly as the frame number, so the frames of a piece set must be in the
// order of the rotations.
CImageFrame* GetPieceFrame(int nType, int nRotation, int nVariant) {
  CImageSet* pSet = GetPieceImageSet(nType, nVariant);
  return pSet ? pSet->GetFrame(nRotation) : nullptr;
}

CImageFrame* GetPieceShapeFrame(const CPieceShape* pShape, int nVariant) {
  return pShape ? GetPieceFrame(int(pShape->m_dwType), int(pShape->m_dwRotation), nVariant) : nullptr;
}

// When the set is missing the object keeps the picture it had.
bool SetObjectPieceImage(CAniObject* pObject, const CPiece* pPiece, int nVariant) {
  if (!pObject || !pPiece) return false;
  CImageSet* pSet = FindSetIn(pObject->m_pOwner, int(pPiece->m_dwType), nVariant);
  if (!pSet) return false;
  pObject->SetImageSetFrame(pSet, int(pPiece->m_dwRotation));
  return true;
}
