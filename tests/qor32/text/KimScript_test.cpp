/*
 * Runs short image scripts through RunKimScript and inspects the resulting pixels and the returned
 * number. That number is either an error code, when the header or the start command is bad or a
 * word is unknown, or the count of commands read, where commands that failed count too. A script
 * needs its header line first and then one start command, which sets the image the later commands
 * draw on. Pictures, font and text records come from an in-memory archive and store filled in
 * SetUp. A last test drives the line reader and the tokenizer directly.
 */
#include "text/KimScript.h"

#include <gtest/gtest.h>

#include <string>

#include "text/KesInfo.h"
#include "text/KesText.h"
#include "text_fixture.h"

namespace {

// RGBQUAD lists blue first, then green, red and a reserved byte, so red is {0, 0, 255, 0}. Scripts
// give colours as red, green, blue.
const RGBQUAD kRed{0, 0, 255, 0}, kGreen{0, 255, 0, 0}, kBlue{255, 0, 0, 0}, kWhite{255, 255, 255, 0};
const RGBQUAD kBlack{0, 0, 0, 0}, kMagenta{255, 0, 255, 0};

// Leaves out the reserved byte, which carries no colour.
bool Same(RGBQUAD a, RGBQUAD b) { return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue; }

// Keeps one image for a whole test. Each script that starts successfully sets it up anew, so
// several runs can follow one another.
class KimScriptTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A 20x20 blue picture with a red 9x9 square at its top-left.
    std::vector<uint8_t> pic = text_test::SolidPng(20, 20, kBlue, 0, 0, 9, 9, kRed);
    // The two colours tell which part of the picture was drawn: a pixel up to (8, 8) is red and
    // the rest blue.
    m_Reader.Add("kim/test/pic.png", pic);
    // The blank in the name needs quotes in a script, and the ending is in capitals.
    m_Reader.Add("kim/test/my pic.PNG", text_test::SolidPng(2, 2, kGreen));
    // Magenta around one white pixel, for drawing with magenta as the transparent colour.
    m_Reader.Add("kim/test/keyed.png", text_test::SolidPng(3, 3, kMagenta, 1, 1, 1, 1, kWhite));
    m_Reader.Add("kim/test/bg.png", text_test::SolidPng(6, 4, kGreen));
    m_Reader.Add("kim/test/label.png", text_test::SolidPng(4, 2, kWhite));
    // Has an ending that can be read but contents that do not decode, unlike a missing entry.
    m_Reader.Add("kim/test/broken.png", std::string("not a picture"));
    m_Reader.Add("fonts\\DejaVuSans.ttf", text_test::ReadAll(text_test::DejaVuPath()));
    // BLOCK and MOVED have the same value, so where they land differs only through the position
    // fields of MOVED. PICTURE has an image, which is drawn in place of its text.
    const std::string s =
        "[font]\nname=Sans\nfile=fonts\\\\DejaVuSans.ttf\ndefault=true\n"
        "[text]\nid=BLOCK\nval=\xE2\x96\x88\n"
        "[text]\nid=MOVED\nval=\xE2\x96\x88\nxmin_abs=10\nxmin_rel=5\nymin_abs=2\n"
        "[text]\nid=PICTURE\nval=unused\nimage=kim/test/label.png\nimage_adj_x=1\n";
    m_Info.Parse(s.data(), s.size());
    ASSERT_TRUE(m_Text.Init(&m_Info, &m_Reader, nullptr, true));
  }
  // Passes the length along, as the script is not read up to a terminator. The result counts the
  // start command too: a start and one fill give 2.
  int Run(const std::string& sScript) {
    return RunKimScript(&m_Reader, reinterpret_cast<const uint8_t*>(sScript.data()), long(sScript.size()), &m_Image,
                        IMAGEKIT_FORMAT_WBMP, 24, &m_Text);
  }
  // Takes y from the top, as scripts do, while CxImage counts rows from the bottom: in an image 40
  // high, y = 3 reads row 36. The cast to long keeps the subtraction signed.
  RGBQUAD At(int x, int y) const { return m_Image.GetPixelColor(x, long(m_Image.GetHeight()) - 1 - y); }
  // The leftmost and topmost lit pixel (top-down), or -1.
  void FirstLit(int* px, int* py) const {
    *px = *py = -1;
    for (int y = 0; y < int(m_Image.GetHeight()); y++)
      for (int x = 0; x < int(m_Image.GetWidth()); x++)
        if (At(x, y).rgbRed > 0) {
          // The two minima are taken separately, so the result is the corner of the box around the
          // lit pixels and need not be a lit pixel itself. Lit means some red, so blue and green
          // drawing goes unnoticed here.
          if (*px < 0 || x < *px) *px = x;
          if (*py < 0 || y < *py) *py = y;
        }
  }

  text_test::MemReader m_Reader;
  CKesInfo m_Info;
  CKesText m_Text;
  CxImage m_Image;
};

// Covers the results decided before drawing starts, and the word list. "KIM 1.0" has 7 bytes and
// is too short; with a line end it is long enough but has no script after it. A comment alone is a
// valid script of 0 commands. In the last case the rest of the header line is ignored and a start,
// a fill and a draw give 3.
TEST_F(KimScriptTest, Header_And_StartResults) {
  struct Case {
    const char* pszWhat;
    std::string sScript;
    int nWant;
  } cases[] = {
      {"version 1.1", "KIM 1.1\nstartsize 2 2\n", KIM_ERR_VERSION},
      {"a tab after the name", "KIM\t1.0\nstartsize 2 2\n", KIM_ERR_NOSCRIPT},
      {"only the header line", "KIM 1.0\r\n", KIM_ERR_NOSCRIPT},
      {"under 8 bytes", "KIM 1.0", KIM_ERR_NOSCRIPT},
      {"a comment and nothing else", "KIM 1.0\n# nothing\n", 0},
      {"another command first", "KIM 1.0\nfill 0 0 0 0 0 1 1\n", KIM_ERR_NOSTART},
      {"a second start", "KIM 1.0\nstartsize 2 2\nstartsize 2 2\n", KIM_ERR_LATESTART},
      {"a negative size", "KIM 1.0\nstartsize -1 2\n", KIM_ERR_STARTSIZE},
      {"a size without its height", "KIM 1.0\nstartsize 2\n", KIM_ERR_STARTSIZE},
      {"a missing start picture", "KIM 1.0\nstartimage kim/none.png\n", KIM_ERR_STARTIMAGE},
      {"an unknown word", "KIM 1.0\nstartsize 2 2\nsparkle 1\n", KIM_ERR_UNKNOWN},
      {"words in any case, comments and blank lines",
       "KIM 1.0 made by hand\n\n  StartSize 2 2 # size\n\t# note\nFILL 1 2 3 0 0 1 1\nDraw kim/test/pic.png 0 0\n", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.sScript), c.nWant) << c.pszWhat;
  EXPECT_EQ(RunKimScript(&m_Reader, nullptr, 10, &m_Image, 7, 24, &m_Text), KIM_ERR_NOSCRIPT);
}

TEST_F(KimScriptTest, FailingCommands_AreSkippedAndCounted) {
  // Each failing line is counted, and the fill after it still runs.
  const char* scripts[] = {
      "fill 1 2 3 0 0 1",               // missing an argument
      "draw kim/none.png 0 0",          // a missing picture
      "draw kim/test/broken.png 0 0",   // a picture that does not decode
      "draw kim/test/pic.bmp 0 0",      // an ending that cannot be read
      "draw kim/test/pic.png 49 0",     // at the image's right edge
      "draw kim/test/pic.png 0",
      "drawtrans kim/test/pic.png 0 0 1 2",
      "text BLOCK 0 0 10 10 Sans",      // no sizes
      "text",
      "textallimg BLOCK 1",
      "setifcolorandnearcolor 1 1 1 2 2 2",
      "flipinregion 0 0 1",
  };
  for (const char* psz : scripts) {
    // The start, the failing line and the fill make 3.
    ASSERT_EQ(Run(std::string("KIM 1.0\nstartsize 49 49\n") + psz + "\nfill 0 255 0 0 0 0 0\n"), 3) << psz;
    EXPECT_TRUE(Same(At(0, 0), kGreen)) << psz << ": the script goes on";
    EXPECT_TRUE(Same(At(48, 48), kBlack)) << psz << ": the failed command drew nothing";
  }
  // All nine numbers are present here; the 2x2 image is what makes the command fail, and it is
  // counted all the same.
  EXPECT_EQ(Run("KIM 1.0\nstartsize 2 2\nsetifcolorandnearcolor 1 1 1 2 2 2 3 3 3\n"), 2) << "needs 3x3, skipped";
  ASSERT_EQ(Run("KIM 1.0\nstartsize 4 4\nfill 9 9 9 0 0 3 3\n"), 2);
  EXPECT_EQ(RunKimScript(&m_Reader, reinterpret_cast<const uint8_t*>("KIM 1.0\nstartsize 4 4\ndraw kim/test/pic.png 0 0\n"),
                         44, &m_Image, IMAGEKIT_FORMAT_WBMP, 24, &m_Text),
            2);
  EXPECT_EQ(RunKimScript(nullptr, reinterpret_cast<const uint8_t*>("KIM 1.0\nstartsize 4 4\ndraw kim/test/pic.png 0 0\n"),
                         44, &m_Image, IMAGEKIT_FORMAT_WBMP, 24, &m_Text),
            2)
      << "no archive reader: the picture commands fail and are counted";
}

TEST_F(KimScriptTest, Numbers_ReadLeniently_ColoursClamped) {
  // Numbers: a sign, then digits up to the first other character; no digits reads as 0.
  const struct {
    // Each fill paints the single pixel (0, 0) over a grey background of 9, 9, 9. "12ab +7
    // 99999999999" is read as 12, 7 and a number too large, which clamps to 255, and is stored as
    // blue 255, green 7, red 12.
    const char* pszFill;
    RGBQUAD want;
  } cases[] = {
      {"fill 300 -4 255 0 0 0 0", RGBQUAD{255, 0, 255, 0}},
      {"fill 1 2 x 0 0 0 0", RGBQUAD{0, 2, 1, 0}},
      {"fill 12ab +7 99999999999 0 0 0 0", RGBQUAD{255, 7, 12, 0}},
      {"fill -99999999999 0 0 0 0 0 0", RGBQUAD{0, 0, 0, 0}},
      {"fill 255 255 255 zero 0 0 0", kWhite},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(std::string("KIM 1.0\nstartsize 3 3\nfill 9 9 9 0 0 2 2\n") + c.pszFill + "\n"), 3) << c.pszFill;
    EXPECT_TRUE(Same(At(0, 0), c.want)) << c.pszFill;
    // A neighbour still grey shows that odd numbers did not widen the rectangle; "zero" as x1
    // reads as 0.
    EXPECT_TRUE(Same(At(1, 1), RGBQUAD{9, 9, 9, 0})) << c.pszFill << ": only the clamped rectangle";
  }
  // 999 0 0 clamps to pure red, which the image holds, and 0 0 999 to pure blue.
  ASSERT_EQ(Run("KIM 1.0\nstartsize 3 3\nfill 255 0 0 0 0 2 2\nsetifcolor 999 0 0 0 0 999\n"), 3);
  EXPECT_TRUE(Same(At(1, 1), kBlue)) << "both colours clamped";
  // 300 -1 300 clamps to 255 0 255, so the outer pixels count as transparent and the black start
  // image shows.
  ASSERT_EQ(Run("KIM 1.0\nstartsize 3 3\ndrawtrans kim/test/keyed.png 0 0 300 -1 300\n"), 2);
  EXPECT_TRUE(Same(At(0, 0), kBlack)) << "the key clamps to magenta";
  EXPECT_TRUE(Same(At(1, 1), kWhite));
}

// Both corners belong to the rectangle, so 0 to 48 covers all 49 columns. Corners may come in any
// order and may lie outside the image.
TEST_F(KimScriptTest, Fill_CoversTheClampedRectangleEitherWayRound) {
  for (const char* psz : {"fill 255 0 255 0 0 48 48", "fill 255 0 255 48 48 0 0", "fill 255 0 255 -5 -5 900 900"}) {
    ASSERT_EQ(Run(std::string("KIM 1.0\nstartsize 49 49\n") + psz + "\n"), 2) << psz;
    // Counts the wrong pixels so that a failure gives one number instead of up to 2401 messages.
    int nOff = 0;
    for (int y = 0; y < 49; y++)
      for (int x = 0; x < 49; x++) nOff += !Same(At(x, y), kMagenta);
    EXPECT_EQ(nOff, 0) << psz;
  }
  // Columns 10 to 20 both clamp to 3, so the fill covers column 3 from row 0 to row 3 and leaves
  // column 2 alone.
  ASSERT_EQ(Run("KIM 1.0\nstartsize 4 4\nfill 255 255 255 10 0 20 3\n"), 2);
  EXPECT_TRUE(Same(At(3, 0), kWhite)) << "a rectangle right of the image clamps to its last column";
  EXPECT_TRUE(Same(At(3, 3), kWhite));
  EXPECT_TRUE(Same(At(2, 0), kBlack));
  // Rows -10 to 99 clamp to 0 to 2, so the red pixel at the top of column 0 is flipped to the
  // bottom row.
  ASSERT_EQ(Run("KIM 1.0\nstartsize 4 3\nfill 255 0 0 0 0 0 0\nflipinregion 0 -10 0 99\n"), 3);
  EXPECT_TRUE(Same(At(0, 2), kRed)) << "a region clamps to the image too";
}

TEST_F(KimScriptTest, Draw_KeepsTheVisiblePartInPlace) {
  // From 40 to 48 there is room for 9 of the picture's 20 columns and rows, which are exactly its
  // red square.
  ASSERT_EQ(Run("KIM 1.0\nstartsize 49 49\ndraw kim/test/pic.png 40 40\n"), 2);
  for (int y = 40; y < 49; y++)
    for (int x = 40; x < 49; x++) EXPECT_TRUE(Same(At(x, y), kRed)) << x << "," << y;
  EXPECT_TRUE(Same(At(39, 40), kBlack));
  // 20 - 9 = 11 rows and columns remain visible, so (10, 10) is the last pixel drawn and (11, 11)
  // stays black.
  ASSERT_EQ(Run("KIM 1.0\nstartsize 12 12\ndraw kim/test/pic.png -9 -9\n"), 2);
  EXPECT_TRUE(Same(At(0, 0), kBlue)) << "picture pixel (9, 9) lands at (0, 0)";
  EXPECT_TRUE(Same(At(10, 10), kBlue));
  EXPECT_TRUE(Same(At(11, 11), kBlack));
  ASSERT_EQ(Run("KIM 1.0\nstartsize 3 3\nfill 0 0 255 0 0 2 2\ndrawtrans kim/test/keyed.png 0 0 255 0 255\n"), 3);
  EXPECT_TRUE(Same(At(0, 0), kBlue)) << "the key colour leaves the target alone";
  EXPECT_TRUE(Same(At(1, 1), kWhite));
  // A start picture sets the image's size, here 6x4. The quotes keep the name with its blank one
  // argument.
  ASSERT_EQ(Run("KIM 1.0\nstartimage kim/test/bg.png\ndraw \"kim/test/my pic.PNG\" 1 1\n"), 2);
  EXPECT_EQ(m_Image.GetWidth(), 6u);
  EXPECT_EQ(m_Image.GetHeight(), 4u);
  EXPECT_EQ(m_Image.GetBpp(), 24);
  EXPECT_TRUE(Same(At(5, 3), kGreen));
}

TEST_F(KimScriptTest, ColourReplacements) {
  // A 5x5 black image with a white centre pixel and a red one at (1, 1).
  const std::string sBase = "KIM 1.0\nstartsize 5 5\nfill 255 255 255 2 2 2 2\nfill 255 0 0 1 1 1 1\n";
  // The start, two fills and the replacement give 4. The white and red pixels lie inside the
  // border, so the whole edge is black and must turn blue.
  ASSERT_EQ(Run(sBase + "setifcolorandonedge 0 0 0 0 0 255\n"), 4);
  int nEdgeBlue = 0;
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 5; x++) {
      const bool bEdge = x == 0 || y == 0 || x == 4 || y == 4;
      EXPECT_EQ(Same(At(x, y), kBlue), bEdge) << x << "," << y;
      nEdgeBlue += bEdge;
    }
  // A 5x5 image has 25 pixels, 9 of them inside.
  EXPECT_EQ(nEdgeBlue, 16);

  // The three colours are the one to change, the one that must be next to it, and the new one.
  ASSERT_EQ(Run(sBase + "setifcolorandnearcolor 0 0 0 255 255 255 0 255 0\n"), 4);
  EXPECT_TRUE(Same(At(1, 2), kGreen)) << "a black neighbour of the white centre";
  EXPECT_TRUE(Same(At(1, 1), kRed)) << "only pixels of the first colour change";
  EXPECT_TRUE(Same(At(0, 0), kBlack)) << "not next to the centre";

  // The order matters: red turns green first, and the second command then turns everything that is
  // not green blue, the white centre included. Five commands in all.
  ASSERT_EQ(Run(sBase + "setifcolor 255 0 0 0 255 0\nsetifnotcolor 0 255 0 0 0 255\n"), 5);
  EXPECT_TRUE(Same(At(1, 1), kGreen));
  EXPECT_TRUE(Same(At(2, 2), kBlue));
  EXPECT_TRUE(Same(At(4, 4), kBlue));
}

// A 4x3 image with red at the top left and green at the bottom right, so one look at the corners
// tells where each turn moved them. Starting over from the same base keeps the cases independent.
TEST_F(KimScriptTest, RegionsAndTurns) {
  const std::string sBase = "KIM 1.0\nstartsize 4 3\nfill 255 0 0 0 0 0 0\nfill 0 255 0 3 2 3 2\n";
  // Flips columns 0 and 1 over all three rows, so red goes from the top of column 0 to its bottom.
  ASSERT_EQ(Run(sBase + "flipinregion 0 0 1 2\n"), 4);
  EXPECT_TRUE(Same(At(0, 2), kRed));
  EXPECT_TRUE(Same(At(0, 0), kBlack));
  EXPECT_TRUE(Same(At(3, 2), kGreen)) << "outside the region";
  // The corners are given right to left and span row 2 alone. Green goes from column 3 to column
  // 0, and red in row 0 is outside the region.
  ASSERT_EQ(Run(sBase + "mirrorinregion 3 2 0 2\n"), 4);
  EXPECT_TRUE(Same(At(0, 2), kGreen));
  EXPECT_TRUE(Same(At(0, 0), kRed));
  // Width and height change places, 4x3 becoming 3x4. The old row 0 becomes the last column, x = 3
  // - 1 - 0 = 2.
  ASSERT_EQ(Run(sBase + "rotateright\n"), 4);
  EXPECT_EQ(m_Image.GetWidth(), 3u);
  EXPECT_TRUE(Same(At(2, 0), kRed)) << "clockwise: the top-left goes to the top-right";
  // The two flips together are a half turn, so the two marked corners trade places.
  ASSERT_EQ(Run(sBase + "flipy\nflipx\n"), 5);
  EXPECT_TRUE(Same(At(3, 2), kRed));
  EXPECT_TRUE(Same(At(0, 0), kGreen));
}

TEST_F(KimScriptTest, Text_ArgumentsOverridesAndPictures) {
  // 22 arguments (no spacing adjustment), left and top aligned: the block's ink starts at x1, y1.
  ASSERT_EQ(Run("KIM 1.0\nstartsize 60 40\n"
                "text BLOCK 4 3 59 39 Sans 0 1536 255 255 255 255 0 0 0 0 0 127 0 LEFT TOP TRUE\n"),
            2);
  int x, y;
  FirstLit(&x, &y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 3);
  // The record's fields override the 0 0 of the command. This line has the optional 23rd argument
  // too, and writes the alignment words in small letters.
  ASSERT_EQ(Run("KIM 1.0\nstartsize 60 40\n"
                "text MOVED 0 0 59 39 Sans 0 1536 255 255 255 255 0 0 0 0 0 127 0 left top true 0\n"),
            2);
  FirstLit(&x, &y);
  EXPECT_EQ(x, 15) << "xmin_abs 10 plus xmin_rel 5";
  EXPECT_EQ(y, 2);
  // This form takes just the left and top position, with no right and bottom, and is otherwise
  // like the full one.
  ASSERT_EQ(Run("KIM 1.0\nstartsize 60 40\ntextallimg BLOCK 7 5 Sans 0 1536 255 255 255 255 0 0 0 0 0 127 0 LEFT TOP\n"),
            2);
  FirstLit(&x, &y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 5);
  // The sizes are the last required arguments; what follows them may be left out. The 4x2 picture
  // lands at x = 4 - 2 + 1 = 3 and y = 2 - 1 = 1.
  ASSERT_EQ(Run("KIM 1.0\nstartsize 10 6\ntext PICTURE 0 0 9 5 Sans 0 1536\n"), 2);
  FirstLit(&x, &y);
  EXPECT_EQ(x, 0 + 9 / 2 - 2 + 1) << "the record's picture, centred and moved by image_adj_x";
  EXPECT_EQ(y, 5 / 2 - 1);
  // The fill is blue because FirstLit looks at red alone: -1 then means that no text was drawn,
  // while the count of 3 shows that the fill was reached.
  ASSERT_EQ(Run("KIM 1.0\nstartsize 10 6\ntext NO_SUCH_TEXT 0 0 9 5 Sans 0 1536\nfill 0 0 255 0 0 0 0\n"), 3)
      << "a text without a record draws nothing and the script goes on";
  FirstLit(&x, &y);
  EXPECT_EQ(x, -1);
}

TEST(KimTokenTest, LinesAndTokens) {
  const std::string s = "  draw a\\ b \"c d\" e\\#f # gone\n# only a comment\n\nnext \\\"q\n";
  const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
  // The read position is kept by the caller and moved on by each call, so successive calls walk
  // through the data.
  long nPos = 0;
  // One more than the longest line, for the terminating NUL. A token cannot be longer than its
  // line, so the same size serves both.
  char szLine[KIM_MAX_LINE + 1], szToken[KIM_MAX_LINE + 1];
  ASSERT_TRUE(KimReadLine(p, long(s.size()), &nPos, szLine));
  EXPECT_STREQ(szLine, "draw a\\ b \"c d\" e\\#f # gone") << "after a backslash every # of the line is kept";
  std::vector<std::string> tokens;
  // n is the position within the line and works for tokens as nPos does for lines; the loop ends
  // when no token is left.
  for (int n = 0; KimNextToken(szLine, &n, szToken);) tokens.push_back(szToken);
  EXPECT_EQ(tokens, (std::vector<std::string>{"draw", "a b", "c d", "e#f", "#", "gone"}));
  ASSERT_TRUE(KimReadLine(p, long(s.size()), &nPos, szLine));
  EXPECT_STREQ(szLine, "next \\\"q") << "comment-only and blank lines are skipped";
  EXPECT_FALSE(KimReadLine(p, long(s.size()), &nPos, szLine));

  const std::string sLong = std::string(1500, 'a') + "\n";
  nPos = 0;
  ASSERT_TRUE(KimReadLine(reinterpret_cast<const uint8_t*>(sLong.data()), long(sLong.size()), &nPos, szLine));
  // The expected lengths hold while KIM_MAX_LINE is at least 750 and below 1500, so that the 1500
  // characters make exactly two pieces. Changing the limit beyond that means changing the 1500 as
  // well.
  EXPECT_EQ(strlen(szLine), size_t(KIM_MAX_LINE));
  ASSERT_TRUE(KimReadLine(reinterpret_cast<const uint8_t*>(sLong.data()), long(sLong.size()), &nPos, szLine));
  EXPECT_EQ(strlen(szLine), size_t(1500 - KIM_MAX_LINE)) << "the rest of a long line is the next line";
}

}  // namespace
