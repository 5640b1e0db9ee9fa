/*
 * Checks the text engine's font loading, line breaking, alignment and drawing against a real font.
 * Most tests call DrawText in measure mode, where no image is needed and the four rectangle values
 * come back as the box of the laid-out block. Line counts and widths are then derived from that
 * box, and expected widths are measured with the same engine instead of being written down as
 * pixel numbers. The store and the reader must be filled before Init, which loads the fonts they
 * describe. A last group of tests sets up engines of its own to load fonts from disk, from the
 * system folder and from records with alternates.
 */
#include "text/KesText.h"

#include <gtest/gtest.h>

#include <string>

#include "text/KesInfo.h"
#include "text_fixture.h"

namespace {

// Sizes are given in 64ths of a pixel, so this is 896.
const int kSize = 14 * 64;  // 14 pixels

// The text engine over DejaVu Sans from an in-memory archive: "Test" (default, word wrap) and
// "Chars" (wrap on characters).
class CKesTextTest : public ::testing::Test {
protected:
  // The font bytes and the records have to be in place before Init. The doubled backslashes in the
  // records end up as one after parsing, which gives the name the reader holds,
  // fonts\DejaVuSans.ttf. The "Missing" record names an entry the reader lacks.
  void SetUp() override {
    m_Reader.Add("fonts\\DejaVuSans.ttf", text_test::ReadAll(text_test::DejaVuPath()));
    const std::string s =
        "[font]\nname=Test\nfile=fonts\\\\DejaVuSans.ttf\ndefault=true\n"
        "[font]\nname=Chars\nfile=fonts\\\\DejaVuSans.ttf\nwrap_on_chars=true\n"
        "[font]\nname=Missing\nfile=fonts\\\\Nothing.ttf\n"
        "[text]\nid=HELLO\nval=Hello\n";
    m_Info.Parse(s.data(), s.size());
    // The last argument makes Init load the fonts of the store at once; with false the caller
    // loads them later.
    ASSERT_TRUE(m_Text.Init(&m_Info, &m_Reader, nullptr, true));
  }

  // The block's box in measure mode (no target), or an empty box when the call fails.
  KesBox Measure(const char* pszText, int l, int t, int r, int b, DWORD dwFlags, const char* pszFont = "Test",
                 int nSpacing = 100, bool* pbOk = nullptr) {
    KesBox box;
    // The rectangle goes in and the block's box comes out through the same four pointers. They
    // point to this function's own copies, so the caller's values stay as they were.
    bool bOk = m_Text.DrawText(nullptr, nullptr, nullptr, pszText, &l, &t, &r, &b, pszFont, 0, kSize, 0xFFFFFF, 255,
                               0, 0, 0, 0, nSpacing, dwFlags | KESTEXT_MEASURE, 0);
    if (pbOk) *pbOk = bOk;
    // Taken over on success only, so that a failed call cannot pass off the input rectangle as a
    // measured box.
    if (bOk) box = KesBox{l, t, r, b};
    return box;
  }
  // Width of text laid out as one line.
  int Width(const char* pszText, const char* pszFont = "Test") {
    // The wide rectangle and the no-wrap flag together leave the text on one line, and left
    // alignment keeps the box inside the rectangle.
    KesBox box = Measure(pszText, 0, 0, 100000, 1000, KESTEXT_LEFT | KESTEXT_TOP | KESTEXT_NOWRAP, pszFont);
    return box.right - box.left;
  }
  // Lines of a block measured top-aligned with a spacing of 100.
  static int Lines(const KesBox& box) { return (box.bottom - box.top) / 100 + 1; }

  // Members are destroyed in reverse order, so the text engine goes first, before the store and
  // the reader it was given pointers to. Keep it declared last.
  text_test::MemReader m_Reader;
  CKesInfo m_Info;
  CKesText m_Text;
};

// Follows one engine through its life. A second Init on a running engine is refused, Term may be
// called twice, and after it no font is found.
TEST_F(CKesTextTest, Init_LoadsTheRecordsAndRefusesASecondInit) {
  EXPECT_NE(m_Text.FindFont("test"), nullptr) << "names match without regard to case";
  EXPECT_NE(m_Text.FindFont("Chars"), nullptr);
  EXPECT_EQ(m_Text.FindFont("Missing"), nullptr) << "a font that cannot be read is skipped";
  EXPECT_EQ(m_Text.GetDefaultFont(), m_Text.FindFont("Test"));
  EXPECT_TRUE(m_Text.FindFont("Chars")->m_bWrapOnChars);
  EXPECT_FALSE(m_Text.Init(&m_Info, &m_Reader, nullptr, true));
  m_Text.Term();
  m_Text.Term();
  EXPECT_EQ(m_Text.FindFont("Test"), nullptr);
}

TEST_F(CKesTextTest, Wrap_WordsLandOnLinesByWidth) {
  const char* pszText = "Snow on the rails";
  // These are the widths at which the layout must change, measured with the font itself, so the
  // cases hold for whatever advances the font has.
  const int nFull = Width(pszText), nThree = Width("Snow on the"), nTwo = Width("Snow on"), nRest = Width("the rails");
  const int nWords = std::max({Width("Snow"), Width("on"), Width("the"), Width("rails")});
  // A rectangle width with the line count and box width it must give. At exactly nThree the words
  // "Snow on the" still fit and leave "rails" for the second line; one unit less pushes "the"
  // down, giving "Snow on" and "the rails". At width 1 no two words share a line and the widest
  // word sets the box.
  struct Case {
    int nWidth;
    int nLines;
    int nBoxWidth;  // the widest line
  } cases[] = {
      {nFull + 50, 1, nFull},
      {nFull, 1, nFull},
      {nThree, 2, std::max(nThree, Width("rails"))},
      {nThree - 1, 2, std::max(nTwo, nRest)},
      {1, 4, nWords},
  };
  for (const Case& c : cases) {
    KesBox box = Measure(pszText, 0, 0, c.nWidth, 1000, KESTEXT_LEFT | KESTEXT_TOP);
    EXPECT_EQ(Lines(box), c.nLines) << "width " << c.nWidth;
    EXPECT_EQ(box.right - box.left, c.nBoxWidth) << "width " << c.nWidth;
    EXPECT_EQ(box.left, 0);
  }
  EXPECT_GT(Width("ab "), Width("ab")) << "a trailing blank counts in the width";
  // The width has room for "ab" and one blank. Of the two blanks one stays on the first line and
  // counts in its width, and the break uses up the other.
  KesBox two = Measure("ab  cd", 0, 0, Width("ab "), 1000, KESTEXT_LEFT | KESTEXT_TOP);
  EXPECT_EQ(Lines(two), 2);
  EXPECT_EQ(two.right - two.left, std::max(Width("ab "), Width("cd"))) << "the first line keeps one blank";
}

// A font that wraps on characters may cut inside a word: five letters fill the width exactly and
// "f" moves to a second line. The same text in the word font stays on one line.
TEST_F(CKesTextTest, Wrap_OnCharactersMovesTheLastCharacter) {
  const int nFive = Width("abcde", "Chars");
  KesBox box = Measure("abcdef", 0, 0, nFive, 1000, KESTEXT_LEFT | KESTEXT_TOP, "Chars");
  EXPECT_EQ(Lines(box), 2);
  EXPECT_EQ(box.right - box.left, nFive);
  KesBox words = Measure("abcdef", 0, 0, nFive, 1000, KESTEXT_LEFT | KESTEXT_TOP, "Test");
  EXPECT_EQ(Lines(words), 1) << "a word font keeps a word without blanks whole";
}

TEST_F(CKesTextTest, Wrap_LongWordsOverflowCentred) {
  const char* pszWord = "Supercalifragilistic";
  const int w = Width(pszWord);
  // Without the left flag the text is centred, also when it is wider than the rectangle. The left
  // edge then turns negative: a word 120 wide in a rectangle of 20 would start at -50.
  KesBox one = Measure(pszWord, 0, 0, 20, 1000, KESTEXT_TOP);
  EXPECT_EQ(Lines(one), 1);
  EXPECT_EQ(one.left, (20 - w) / 2) << "centred on the rectangle's centre";
  EXPECT_EQ(one.right - one.left, w);
  // A piece that cannot be cut again becomes a line of its own, aligned by its own width.
  KesBox two = Measure("Supercalifragilistic word", 0, 0, 20, 1000, KESTEXT_TOP);
  EXPECT_EQ(Lines(two), 2);
  EXPECT_EQ(two.left, (20 - w) / 2);
  EXPECT_EQ(two.right - two.left, w);
}

// Hundreds of breaks in a block far taller than the rectangle: 500 lines at spacing 10 span about
// 5000 against a height of 1000, and the lines are still laid out.
TEST_F(CKesTextTest, Wrap_LongTextsInANarrowBox) {
  std::string sChars(1500, 'm'), sWords;
  for (int i = 0; i < 300; i++) sWords += "snow ";
  KesBox chars = Measure(sChars.c_str(), 0, 0, Width("mmm", "Chars"), 1000, KESTEXT_LEFT | KESTEXT_TOP, "Chars", 10);
  // 1500 letters at three a line give 500 lines. Dividing by 10 needs a last line lower than 10
  // pixels, so both texts use letters without ascenders or descenders; taller ones would count as
  // one line more.
  EXPECT_EQ((chars.bottom - chars.top) / 10 + 1, 500) << "three characters a line";
  KesBox words = Measure(sWords.c_str(), 0, 0, Width("snow snow"), 1000, KESTEXT_LEFT | KESTEXT_TOP, "Test", 10);
  EXPECT_EQ((words.bottom - words.top) / 10 + 1, 150) << "two words a line";
}

// Shows which break characters make a new line. Carriage return and line feed count as one break
// in either order, so "ab\n\rcd" has two lines, while two line feeds leave an empty line between.
// A single line feed at the very start adds no line, but "\r\n" there does, and a break at the end
// opens an empty last line.
TEST_F(CKesTextTest, Lines_BreakCharacters) {
  const DWORD dwTop = KESTEXT_LEFT | KESTEXT_TOP;
  struct Case {
    const char* pszText;
    int nLines;
  } cases[] = {{"\nab", 1}, {"\r\nab", 2}, {"ab\r\ncd", 2}, {"ab\n\rcd", 2}, {"ab\n\ncd", 3},
               {"a\r\n\r\nb", 3}, {"ab\n", 2}, {"\n", 1}};
  for (const Case& c : cases) {
    bool bOk = false;
    KesBox box = Measure(c.pszText, 0, 0, 1000, 1000, dwTop, "Test", 100, &bOk);
    // Checked first because the empty box of a failed call would count as one line, which is what
    // "\nab" and "\n" expect.
    ASSERT_TRUE(bOk) << c.pszText;
    EXPECT_EQ(Lines(box), c.nLines) << "\"" << c.pszText << "\"";
  }
}

// Compares whole blocks by subtraction. The first and last lines hold the same text, so the ink
// heights cancel and the line step is left over.
TEST_F(CKesTextTest, Layout_LineSpacingAndTrailingBreak) {
  const DWORD dwTop = KESTEXT_LEFT | KESTEXT_TOP;
  KesBox one = Measure("ab", 0, 0, 1000, 1000, dwTop, "Test", 0);
  KesBox two = Measure("ab\nab", 0, 0, 1000, 1000, dwTop, "Test", 0);
  // Integer arithmetic: 176 / 10 gives a step of 17.
  EXPECT_EQ((two.bottom - two.top) - (one.bottom - one.top), 16 * 11 / 10)
      << "spacing 0: the size's height (16 px at 14 px) x 11 / 10";
  KesBox spaced = Measure("ab\nab", 0, 0, 1000, 1000, dwTop, "Test", 40);
  EXPECT_EQ((spaced.bottom - spaced.top) - (one.bottom - one.top), 40);
  EXPECT_EQ(one.top, 0) << "top alignment puts the ink's top at the rectangle's top";

  // A last line without glyphs counts from the line's top to ascender - descender (13 + 4).
  KesBox ink;
  // Code points ending in 0, measured directly on the face, to get the ink's position without any
  // block layout.
  const uint32_t ab[] = {'a', 'b', 0};
  ASSERT_TRUE(m_Text.FindFont("Test")->m_pFace->MeasureText(ab, -1, 0, kSize, 0, 0, KESMEASURE_INK | KESMEASURE_TIGHT,
                                                            0, &ink, nullptr, nullptr));
  EXPECT_EQ(one.bottom - one.top, ink.bottom - ink.top);
  KesBox trailing = Measure("ab\n", 0, 0, 1000, 1000, dwTop, "Test", 40);
  // The empty second line ends 17 below its own top, which lies at 40, so the block reaches down
  // to 57. Its upper edge is the ink of "ab" and not the line's top, so that gap comes off.
  EXPECT_EQ(trailing.bottom - trailing.top, 40 + 17 - ink.top);
  KesBox face = Measure("ab\n", 0, 0, 1000, 1000, dwTop | KESTEXT_FACEHEIGHT, "Test", 40);
  EXPECT_EQ(face.bottom - face.top, 40 + 17) << "face extents: every line spans ascender - descender";
  KesBox bottom = Measure("ab", 0, 0, 1000, 1000, KESTEXT_LEFT | KESTEXT_BOTTOM, "Test", 0);
  // Bottom alignment puts the lower edge of the ink on the rectangle's bottom.
  EXPECT_EQ(bottom.bottom, 1000);

  KesBox centred = Measure("ab", 0, 0, 1000, 1000, KESTEXT_LEFT, "Test", 40);
  KesBox centredTrailing = Measure("ab\n", 0, 0, 1000, 1000, KESTEXT_LEFT, "Test", 40);
  const int nAdded = (trailing.bottom - trailing.top) - (one.bottom - one.top);
  // The tolerance of 1 allows for halving an odd height, where the two tops may round differently.
  EXPECT_NEAR(centred.top - centredTrailing.top, nAdded / 2, 1) << "a centred block moves up by half";
}

TEST_F(CKesTextTest, DrawText_RefusesAndFallsBack) {
  bool bOk = true;
  Measure("", 0, 0, 100, 100, 0, "Test", 0, &bOk);
  EXPECT_FALSE(bOk) << "an empty text";
  // Shared by the three refused calls below, all of which have otherwise valid arguments.
  int l = 0, t = 0, r = 100, b = 100;
  EXPECT_FALSE(m_Text.DrawText(nullptr, nullptr, nullptr, nullptr, &l, &t, &r, &b, "Test", 0, kSize, 0, 255, 0, 0,
                               0, 0, 0, KESTEXT_MEASURE, 0));
  EXPECT_FALSE(m_Text.DrawText(nullptr, nullptr, nullptr, "ab", &l, &t, &r, &b, "Test", 0, 0, 0, 255, 0, 0, 0, 0, 0,
                               KESTEXT_MEASURE, 0))
      << "both sizes 0";
  EXPECT_FALSE(m_Text.DrawText(nullptr, nullptr, nullptr, "ab", &l, &t, &r, &b, "Test", 0, KES_MAX_CHAR_SIZE + 1, 0,
                               255, 0, 0, 0, 0, 0, KESTEXT_MEASURE, 0))
      << "a size beyond the engine's range";
  KesBox named = Measure("Tinsel", 10, 10, 300, 300, 0, "Test");
  // "Missing" has a record in the store but was never loaded, so the default font "Test" must give
  // the same edges.
  KesBox fallback = Measure("Tinsel", 10, 10, 300, 300, 0, "Missing");
  EXPECT_EQ(named.left, fallback.left);
  EXPECT_EQ(named.right, fallback.right) << "an unloaded font draws with the default";
  // The same rectangle as above with its corners exchanged; 300 to 10 must be taken as 10 to 300.
  KesBox reversed = Measure("Tinsel", 300, 300, 10, 10, 0, "Test");
  EXPECT_EQ(reversed.left, named.left) << "the rectangle is normalised";
  EXPECT_EQ(reversed.top, named.top);
}

// Bytes that form no character are dropped and the rest is laid out as if they were not there. The
// cases are a lead byte with nothing after it, a continuation byte on its own, and a three-byte
// form longer than its character needs.
TEST_F(CKesTextTest, DrawText_InvalidUtf8KeepsTheValidCharacters) {
  EXPECT_EQ(Width("ab\xC3"), Width("ab"));
  // The literal is split because a hex escape takes all hex digits that follow, and "b" is one.
  EXPECT_EQ(Width("a\x80" "b"), Width("ab"));
  bool bOk = true;
  Measure("\xE0\x80\x80", 0, 0, 100, 100, 0, "Test", 0, &bOk);
  EXPECT_FALSE(bOk) << "nothing valid is left to draw";
}

// Draws for real, as the measure flag is not set. The id "hello" finds the record HELLO, whose
// value is then drawn.
TEST_F(CKesTextTest, DrawTextById_LooksTheTextUp) {
  CxImage img;
  ASSERT_TRUE(img.Create(60, 30, 24));
  int l = 0, t = 0, r = 59, b = 29;
  EXPECT_TRUE(m_Text.DrawTextById(&img, "hello", &l, &t, &r, &b, "Test", 0, kSize, 0xFFFFFF, 255, 0, 0, 0, 0, 0, 0, 0));
  int nLit = 0;
  for (long y = 0; y < 30; y++)
    for (long x = 0; x < 60; x++) nLit += img.GetPixelColor(x, y).rgbRed > 0;
  // A low bound out of 1800 pixels, enough to prove that glyphs were drawn without depending on
  // how they are rasterised.
  EXPECT_GT(nLit, 20);
  EXPECT_FALSE(m_Text.DrawTextById(&img, "NOPE", &l, &t, &r, &b, "Test", 0, kSize, 0, 255, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_FALSE(m_Text.DrawTextById(&img, nullptr, &l, &t, &r, &b, "Test", 0, kSize, 0, 255, 0, 0, 0, 0, 0, 0, 0));
}

TEST(CKesTextFontTest, LoadFont_FromDiskAndNamedAfterTheFace) {
  CKesText text;
  ASSERT_TRUE(text.Init(nullptr, nullptr, "/usr/share/fonts/truetype/dejavu", false));
  // The folder is stored with a closing backslash, on this platform too, so that a bare file name
  // can be joined to it.
  EXPECT_STREQ(text.m_pszSystemFolder, "/usr/share/fonts/truetype/dejavu\\");
  CKesFont* pFont = text.LoadFont(text_test::DejaVuPath(), nullptr, false, 0, false, 3000);
  ASSERT_NE(pFont, nullptr);
  // With no name given, the font takes its family and style names.
  EXPECT_STREQ(pFont->m_pszName, "DejaVu Sans Book");
  // The refused calls below reuse a readable path and change one argument at a time, so a null
  // result comes from that argument.
  EXPECT_EQ(text.LoadFont(text_test::DejaVuPath(), "x", false, 0, false, 0), nullptr) << "gamma 0";
  EXPECT_EQ(text.LoadFont(text_test::DejaVuPath(), "x", false, 0, false, -3000), nullptr) << "a negative gamma";
  EXPECT_EQ(text.LoadFont(text_test::DejaVuPath(), "x", false, 7, false, 3000), nullptr) << "no face 7 in the file";
  EXPECT_EQ(text.LoadFont(nullptr, "x", false, 0, false, 3000), nullptr);
  // The true third argument looks the bare file name up in the system folder given to Init.
  EXPECT_NE(text.LoadFont("DejaVuSans.ttf", "sys", true, 0, false, 3000), nullptr) << "from the system folder";
}

TEST(CKesTextFontTest, LoadFont_WindowsFontFolderMapsToTheSystemFonts) {
  CKesText text;
  ASSERT_TRUE(text.Init(nullptr, nullptr, "c:\\windows\\fonts\\", false));
  // The folder given to Init does not exist here, and the file name differs in case from the real
  // one; the font is found all the same.
  CKesFont* pFont = text.LoadFont("dejavusans.TTF", "Sans", true, 0, false, 3000);
  ASSERT_NE(pFont, nullptr) << "found by file name in the system's font folders";
  EXPECT_STREQ(pFont->m_pFace->GetFamilyName(), "DejaVu Sans");
  EXPECT_EQ(text.LoadFont("no-such-face.ttf", "None", true, 0, false, 3000), nullptr);
}

TEST(CKesTextFontTest, LoadFontsFromInfoFile_DefaultsAndAlternates) {
  text_test::MemReader reader;
  reader.Add("fonts\\DejaVuSans.ttf", text_test::ReadAll(text_test::DejaVuPath()));
  CKesInfo info;
  const std::string s =
      "[font]\nname=Plain\nfile=fonts\\\\DejaVuSans.ttf\n"
      "[font]\nname=Main\nfile=fonts\\\\DejaVuSans.ttf\ndefault=TRUE\n"
      "[font]\nname=Gone\nfile=fonts\\\\gone.ttf\naltfile=fonts\\\\DejaVuSans.ttf\naltname=Stand-in\n"
      "[font]\nname=Lost\nfile=fonts\\\\lost.ttf\ndefault=true\naltfile=fonts\\\\DejaVuSans.ttf\n";
  info.Parse(s.data(), s.size());
  CKesText text;
  ASSERT_TRUE(text.Init(&info, &reader, nullptr, true));
  EXPECT_EQ(text.GetDefaultFont(), text.FindFont("Main")) << "the default fonts load first";
  EXPECT_NE(text.FindFont("Stand-in"), nullptr) << "the alternate of an ordinary font";
  EXPECT_EQ(text.FindFont("Lost"), nullptr) << "default fonts have no alternate";
  // Main heads the font list although Plain comes first in the store, because fonts marked default
  // are loaded in an earlier pass.
  EXPECT_EQ(text.m_pFirstFont, text.FindFont("Main"));

  // A separate engine for each variant, since one that is initialised refuses another Init. A
  // store that has no font records fails, whereas having no store at all counts as success with
  // nothing to load.
  CKesInfo noFonts;
  CKesText empty;
  ASSERT_TRUE(empty.Init(&noFonts, &reader, nullptr, false));
  EXPECT_FALSE(empty.LoadFontsFromInfoFile(true)) << "a store without [font]";
  CKesText noInfo;
  ASSERT_TRUE(noInfo.Init(nullptr, &reader, nullptr, false));
  EXPECT_TRUE(noInfo.LoadFontsFromInfoFile(true));
}

}  // namespace
