/*
 * Pieces are checked from creation to saving: table data, the four turned shapes, refused
 * arguments, image-set names and the save record. Shapes are compared as text. Pattern writes a
 * CPieceShape as rows, and TurnClockwise works out the expected quarter turn on that text alone,
 * so the rotations are held against a separate working. Pieces from CreatePiece are held by
 * PiecePtr, which hands them back to DestroyPiece.
 */
#include "play/Piece.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scene/SaveBytes.h"

namespace {

// A shape as rows of '#' and '.', joined by '/'.
std::string Pattern(const CPieceShape& s) {
  // The '/' goes in front of each row but the first, so there is none at the end, which would read
  // as an extra empty row in TurnClockwise.
  std::string out;
  for (int r = 0; r < s.m_nHeight; ++r) {
    if (r) out += '/';
    for (int c = 0; c < s.m_nWidth; ++c) out += s.GetCell(r, c) ? '#' : '.';
  }
  return out;
}

// The pattern turned a quarter clockwise, worked out on the text.
std::string TurnClockwise(const std::string& pattern) {
  std::vector<std::string> rows;
  size_t start = 0;
  // Runs one step past the text so that the last row, which no '/' follows, is stored too. The end
  // is tested first, before pattern[i] is looked at.
  for (size_t i = 0; i <= pattern.size(); ++i) {
    if (i == pattern.size() || pattern[i] == '/') {
      rows.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
  }
  // The width is taken from the first row, so the pattern must be a full rectangle. An empty text
  // still gives one empty row, so rows[0] exists.
  const size_t H = rows.size(), W = rows[0].size();
  std::string out;
  for (size_t r = 0; r < W; ++r) {
    if (r) out += '/';
    // New row r is old column r read from the bottom up: "#./##" gives "##" from column 0 and "#."
    // from column 1, so "##/#.".
    for (size_t c = 0; c < H; ++c) out += rows[H - 1 - c][r];
  }
  return out;
}

// unique_ptr skips its deleter for null, so a refused CreatePiece never reaches DestroyPiece.
struct PieceDeleter {
  void operator()(CPiece* p) const { DestroyPiece(p); }
};
using PiecePtr = std::unique_ptr<CPiece, PieceDeleter>;

}  // namespace

TEST(PieceTest, ShapeTable_NamesPointsAndShapes) {
  // Listed in type order: type t stands at rows[t - 1], because types count from 1.
  struct Row {
    const char* pszName;
    DWORD dwPoints;
    const char* pszShape;
    int nClass;
  } rows[PIECE_TYPES] = {
      {"BLOCKER", 0, "#", 1},          {"SINGLE", 25, "#", 1},          {"SQUARE", 100, "##/##", 1},
      {"TRIPLE", 75, "###", 1},        {"LONG", 125, "####", 1},        {"DOUBLE", 50, "##", 1},
      {"CORNER", 75, "#./##", 1},      {"MIDDLE", 200, ".#./###", 2},   {"LSHAPE", 250, "#./#./##", 2},
      {"LSHAPER", 250, ".#/.#/##", 2}, {"ZIGZAG", 275, "##./.##", 2},   {"ZAGZIG", 275, ".##/##.", 2},
      {"PLUS", 725, ".#./###/.#.", 3}, {"SSHAPE", 775, "#../###/..#", 3}, {"CSHAPE", 750, "##/#./##", 3},
      {"ZSHAPE", 775, "..#/###/#..", 3}, {"BOXTABL", 350, "#./##/##", 3}, {"BOXTABR", 350, ".#/##/##", 3},
      {"CROSS", 400, ".#./###/.#./.#.", 3}, {"LARGECORNER", 450, "###/.##/..#", 3},
      {"LARGEL", 425, "#../#../###", 3}, {"TSHAPE", 425, "###/.#./.#.", 3},
  };
  for (int t = 1; t <= PIECE_TYPES; ++t) {
    const Row& row = rows[t - 1];
    PiecePtr p(CreatePiece(t));
    ASSERT_NE(p, nullptr) << t;
    EXPECT_STREQ(GetPieceShapeRow(t)->pszName, row.pszName);
    EXPECT_EQ(p->m_dwPoints, row.dwPoints) << row.pszName;
    EXPECT_EQ(Pattern(p->m_Shapes[0]), row.pszShape) << row.pszName;
    EXPECT_EQ(PieceSizeClass(t), row.nClass) << row.pszName;
    EXPECT_EQ(PieceSizeClassOf(p.get()), row.nClass);
    EXPECT_EQ(p->m_dwRotation, 0u);
    EXPECT_EQ(p->m_bValid, 1);
  }
  // Both ends of the range: 0 lies below the first type and 23 just above the last of the 22.
  EXPECT_EQ(PieceSizeClass(0), 0);
  EXPECT_EQ(PieceSizeClassOf(nullptr), 0);
  EXPECT_EQ(CreatePiece(0), nullptr);
  EXPECT_EQ(CreatePiece(23), nullptr);
  EXPECT_EQ(GetPieceShapeRow(0), nullptr);
}

TEST(PieceTest, Rotations_EveryShapeTurnsClockwiseAndBack) {
  for (int t = 1; t <= PIECE_TYPES; ++t) {
    PiecePtr p(CreatePiece(t));
    const int nCells = p->m_Shapes[0].CountFilled();
    for (int r = 0; r < PIECE_ROTATIONS; ++r) {
      const CPieceShape& s = p->m_Shapes[r];
      EXPECT_EQ(s.m_dwType, DWORD(t));
      EXPECT_EQ(s.m_dwRotation, DWORD(r));
      EXPECT_EQ(s.CountFilled(), nCells) << "type " << t << " rotation " << r;
      // The index wraps, so rotation 3 turned once more must give rotation 0 again.
      EXPECT_EQ(Pattern(p->m_Shapes[(r + 1) % 4]), TurnClockwise(Pattern(s))) << "type " << t << " rotation " << r;
      // Cells are packed from the front, width times height of them. A 2 by 2 shape uses cells 0
      // to 3, and the rest must stay zero.
      for (int i = s.m_nWidth * s.m_nHeight; i < PIECE_SHAPE_CELLS; ++i) ASSERT_EQ(s.m_adwCells[i], 0u);
    }
    for (int k = 0; k < 4; ++k) p->Rotate();
    EXPECT_EQ(p->m_dwRotation, 0u) << "four turns give the start";
  }
  // Fixed texts that do not lean on TurnClockwise. Type 9, "#./#./##", turned once reads column 0
  // upwards as "###" and column 1 as "#..".
  struct Case {
    int nType, nRotation;
    const char* pszShape;
  } cases[] = {
      {9, 1, "###/#.."},   {9, 2, "##/.#/.#"}, {9, 3, "..#/###"},    {19, 1, "..#./####/..#."},
      {19, 2, ".#./.#./###/.#."}, {19, 3, ".#../####/.#.."}, {15, 1, "###/#.#"}, {20, 1, "..#/.##/###"},
      {20, 2, "#../##./###"}, {22, 1, "..#/###/..#"}, {7, 3, ".#/##"},
  };
  for (const Case& c : cases) {
    PiecePtr p(CreatePiece(c.nType));
    EXPECT_EQ(Pattern(p->m_Shapes[c.nRotation]), c.pszShape) << "type " << c.nType << " rotation " << c.nRotation;
  }
  PiecePtr cross(CreatePiece(PIECE_CROSS));
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(cross->m_Shapes[r].m_nWidth, r % 2 ? 4 : 3);
    EXPECT_EQ(cross->m_Shapes[r].m_nHeight, r % 2 ? 3 : 4);
  }
}

TEST(PieceTest, CreateAndInit_RefuseBadArguments) {
  // Each refused Create call below spoils one argument. The size of 8 must be refused before the
  // cells are read, since just four are supplied.
  const DWORD cells[4] = {1, 1, 1, 1};
  CPiece piece;
  EXPECT_FALSE(piece.Create(0, 0, 2, 2, cells));
  EXPECT_FALSE(piece.Create(23, 0, 2, 2, cells));
  EXPECT_FALSE(piece.Create(3, 0, 8, 1, cells));
  EXPECT_FALSE(piece.Create(3, 0, 1, -1, cells));
  EXPECT_FALSE(piece.Create(3, 0, 2, 2, nullptr));
  CPieceShape shape;
  EXPECT_FALSE(shape.Init(3, 4, 2, 2, cells));
  EXPECT_TRUE(shape.Init(3, 3, 2, 2, cells));
  // Written straight into the field, past any argument check, so GetShape itself has to catch an
  // index beyond the four shapes.
  piece.m_dwRotation = 4;
  EXPECT_EQ(piece.GetShape(), nullptr);
}

TEST(PieceTest, ImageSetNames_Table) {
  struct Case {
    int nType, nVariant;
    const char* pszName;  // null: refused
  } cases[] = {
      {3, 0, "GAME_PIECES_SQUARE"},       {3, 1, "GAME_PIECES_SQUARE_SEL"},  {20, 2, "GAME_PIECES_LARGECORNER_ALPHA"},
      {2, 3, "GAME_PIECES_SINGLE_SPLASH"}, {1, 0, "GAME_PIECES_BLOCKER"},     {22, 0, "GAME_PIECES_TSHAPE"},
      {0, 0, nullptr},                     {23, 0, nullptr},                  {-1, 0, nullptr},
      {3, 4, nullptr},                     {3, -1, nullptr},
  };
  for (const Case& c : cases) {
    char szName[64] = "";
    EXPECT_EQ(GetPieceImageSetName(c.nType, c.nVariant, szName), c.pszName != nullptr)
        << "type " << c.nType << " variant " << c.nVariant;
    // The text is compared for accepted pairs alone; what a refusal leaves in the buffer is not
    // laid down here.
    if (c.pszName) {
      EXPECT_STREQ(szName, c.pszName);
    }
  }
  EXPECT_EQ(GetPieceImageSet(0, 0), nullptr) << "type 0 has no set";
  EXPECT_EQ(GetPieceFrame(23, 0, 0), nullptr);
  EXPECT_EQ(GetPieceShapeFrame(nullptr, 0), nullptr);
  EXPECT_FALSE(SetObjectPieceImage(nullptr, nullptr, 0));
}

TEST(PieceTest, SaveLoad_BytesRoundTripAndRefusals) {
  PiecePtr square(CreatePiece(PIECE_SQUARE));
  // Eight spare bytes of 0xEE follow the record, so a write past its end shows.
  std::vector<BYTE> buf(PIECE_SAVE_SIZE + 8, 0xEE);
  ASSERT_EQ(square->Save(buf.data()), buf.data() + 1120);
  auto word = [&](size_t i) {
    DWORD v;
    GetU32(buf.data() + 4 * i, &v);
    return v;
  };
  const DWORD head[8] = {3, 0, 0, 0, 0, 0, 100, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(word(i), head[i]) << "word " << i;
  for (int r = 0; r < 4; ++r) {
    // Eight head words, then 68 words a shape: type, rotation, two sizes and 64 cells. That makes
    // 8 + 4 * 68 = 280 words, or 1120 bytes.
    const size_t base = 8 + size_t(r) * 68;
    EXPECT_EQ(word(base), 3u);
    EXPECT_EQ(word(base + 1), DWORD(r));
    EXPECT_EQ(word(base + 2), 2u);
    EXPECT_EQ(word(base + 3), 2u);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(word(base + 4 + i), i < 4 ? 1u : 0u);
  }
  EXPECT_EQ(buf[1120], 0xEE) << "nothing written past the record";

  PiecePtr l(CreatePiece(10));
  l->m_dwRotation = 3;
  l->m_dwColumn = 4;
  l->m_dwRow = 7;
  l->m_dwX = 121;
  l->m_dwY = 200;
  l->Save(buf.data());
  // Byte 28 is the start of word 7, the valid flag at the end of the head.
  buf[28] = 9;  // any non-zero valid word reads as 1
  CPiece back;
  ASSERT_EQ(back.Load(buf.data()), buf.data() + 1120);
  EXPECT_EQ(back.m_dwType, 10u);
  EXPECT_EQ(back.m_dwRotation, 3u);
  EXPECT_EQ(back.m_dwColumn, 4u);
  EXPECT_EQ(back.m_dwRow, 7u);
  EXPECT_EQ(back.m_dwX, 121u);
  EXPECT_EQ(back.m_dwY, 200u);
  EXPECT_EQ(back.m_dwPoints, 250u);
  EXPECT_EQ(back.m_bValid, 1);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(Pattern(back.m_Shapes[r]), Pattern(l->m_Shapes[r]));

  struct Bad {
    size_t nWord;
    DWORD dwValue;
  } bads[] = {
      {0, 0}, {0, 23}, {1, 4}, {1, 0xFFFFFFFF},
      {8, 9},               // first shape of another type
      {8 + 68 + 1, 0},      // second shape claims rotation 0
      {8 + 2, 8},           // wider than a shape can be
      {8 + 68 * 3 + 3, 0xFFFFFFFF},
  };
  for (const Bad& b : bads) {
    // Saved afresh for each case, so the record carries one wrong word and no leftovers from the
    // case before.
    l->Save(buf.data());
    PutU32(buf.data() + 4 * b.nWord, b.dwValue);
    CPiece keep;
    // The piece starts as type 3 while the record holds type 10, so a Load that wrote before it
    // had checked everything would show.
    keep.Create(3, 100, 2, 2, square->m_Shapes[0].m_adwCells);
    EXPECT_EQ(keep.Load(buf.data()), nullptr) << "word " << b.nWord;
    EXPECT_EQ(keep.m_dwType, 3u) << "a refused record leaves the piece as it was";
  }
  EXPECT_EQ(back.Load(nullptr), nullptr);
}
