// The staged piece frames against the cell patterns of their recipe: every frame of a rotation
// is 24 px a cell, its empty cells keyed through and its filled cells drawn.

#include "Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace trm;

namespace {

// The same three choices, in the same order, as the archive tree test, so one environment setting
// serves both.
fs::path ArchiveRoot() {
    if (const char* a = std::getenv("TR_ARCHIVE")) return a;
    if (const char* b = std::getenv("TR_BUILD")) return fs::path(b) / "archive";
    return "archive";
}

// The rows run from top to bottom, one character a cell, with X for a filled one. They are taken
// to be of equal length.
struct Piece {
    std::string name;
    std::vector<std::string> rows;
};

// "XX./.XX" split at the slash gives "XX." and ".XX". A separator at the very end adds no empty
// part.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep)) out.push_back(part);
    return out;
}

std::vector<Piece> RecipePieces() {
    std::ifstream in(fs::path(TR_ASSET_SOURCES) / "archive/GAME/IMAGES/PIECES/PIECES.fam");
    std::vector<Piece> pieces;
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream words(line);
        std::string key, eq, name, pattern;
        // Keeps lines of the form item = NAME PATTERN and passes over lines with fewer than four
        // words or another first word. A recipe that cannot be opened gives no pieces, which the
        // count in the test catches.
        if (!(words >> key >> eq >> name >> pattern) || key != "item") continue;
        pieces.push_back({name, Split(pattern, '/')});
    }
    return pieces;
}

// Sends the cell at row r, column c to row c, column h-1-r, so width and height change places. The
// rows "XX." and ".XX" become ".X", "XX" and "X.". Needs at least one row.
std::vector<std::string> TurnClockwise(const std::vector<std::string>& rows) {
    const size_t h = rows.size(), w = rows[0].size();
    std::vector<std::string> out(w, std::string(h, '.'));
    for (size_t r = 0; r < h; ++r)
        for (size_t c = 0; c < w; ++c) out[c][h - 1 - r] = rows[r][c];
    return out;
}

}  // namespace

TEST(PieceArtTest, EveryRotationFollowsItsCellPattern) {
    const std::vector<Piece> pieces = RecipePieces();
    ASSERT_EQ(pieces.size(), 22u) << "one recipe line per piece type";
    for (const Piece& piece : pieces) {
        std::vector<std::string> rows = piece.rows;
        // The pattern is turned after each pass, so frame n must show the recipe's pattern after n
        // quarter turns clockwise.
        for (int n = 0; n < 4; ++n, rows = TurnClockwise(rows)) {
            for (const char* sub : {"", "/SEL", "/ALPHA"}) {
                const fs::path file = ArchiveRoot() / "GAME/IMAGES/PIECES" / (piece.name + sub) /
                                      ("FRAME0" + std::to_string(n) + ".PNG");
                Image img;
                std::string err;
                ASSERT_TRUE(ReadPng(file.string(), img, &err)) << file << ": " << err;
                // Fatal, as are the two checks around it: the pixel reads below rely on the image
                // covering every cell.
                ASSERT_EQ(img.w, int(rows[0].size()) * 24) << file;
                ASSERT_EQ(img.h, int(rows.size()) * 24) << file;
                for (size_t r = 0; r < rows.size(); ++r) {
                    for (size_t c = 0; c < rows[0].size(); ++c) {
                        // The middle of the cell: keyed when empty, drawn when filled.
                        int nKeyed = 0;
                        // Samples the middle 8 by 8 pixels, 64 in all, and leaves the outer 8
                        // pixels of the cell free for edges. For column 1 that is x from 32 to 39.
                        for (int y = 8; y < 16; ++y)
                            for (int x = 8; x < 16; ++x) {
                                Rgb p = img.Get(int(c) * 24 + x, int(r) * 24 + y);
                                nKeyed += IsKey(p.r, p.g, p.b) ? 1 : 0;
                            }
                        // A filled cell may have no keyed pixel in the sample and an empty one
                        // must have all 64, so a partly drawn middle fails either way.
                        EXPECT_EQ(nKeyed, rows[r][c] == 'X' ? 0 : 64)
                            << file << " cell " << c << "," << r << " of " << piece.name;
                    }
                }
            }
        }
    }
}
