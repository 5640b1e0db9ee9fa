// The recipe reader of trsynth: pitches, chords, voices and parts, effect plays and the errors
// a recipe author gets.

#include "Recipe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace trs;

namespace {

// For recipes that should parse. A failure is recorded with the parser's message, but the recipe
// is still returned, so tests assert the note count before they index the notes.
Recipe Parse(const std::string& text, bool music = false) {
    Recipe r;
    std::string error;
    EXPECT_TRUE(ParseRecipe(text, music, r, error)) << error;
    return r;
}

// Equal temperament with note 69 at 440 Hz. Each 12 steps double the frequency, so 81 gives 880
// and 60 gives about 261.63.
double Midi(int n) { return 440.0 * std::pow(2.0, (n - 69) / 12.0); }

// The accidental is applied after the octave is read, so B#3 is the same pitch as C4 and Cb4 lies
// below it. A minus sign after the letter belongs to the octave: A-1 is 13.75 Hz. A bare number is
// taken as hertz.
TEST(ParsePitchTest, NoteNamesAndHertz) {
    const struct {
        const char* token;
        double hz;
    } cases[] = {
        {"A4", 440.0},       {"C4", Midi(60)}, {"C#5", Midi(73)}, {"Db5", Midi(73)}, {"Bb3", Midi(58)},
        {"B#3", Midi(60)},   {"Cb4", Midi(59)}, {"A0", 27.5},     {"C8", Midi(108)}, {"A-1", 13.75},
        {"1000", 1000.0},    {"261.5", 261.5},
    };
    for (const auto& c : cases) {
        double hz = 0;
        ASSERT_TRUE(ParsePitch(c.token, hz)) << c.token;
        // The tolerance is relative, so low and high notes are held to the same accuracy in pitch.
        EXPECT_NEAR(hz, c.hz, 1e-6 * c.hz) << c.token;
    }
    // Covers lower-case letters, a missing octave, double sharps, trailing characters, and
    // frequencies that are zero or negative.
    for (const char* bad : {"", "H4", "C", "#4", "c4", "C4x", "-5", "0", "C##4"}) {
        double hz = 0;
        EXPECT_FALSE(ParsePitch(bad, hz)) << "'" << bad << "' is no pitch";
    }
}

// The root is a pitch class counted in semitones from C, 0 to 11, and the intervals are semitones
// above it. Cb wraps round to 11 instead of going below zero.
TEST(ParseChordTest, RootsAndQualities) {
    const struct {
        const char* symbol;
        int root;
        std::vector<int> intervals;
    } cases[] = {
        {"G", 7, {0, 4, 7}},         {"Em", 4, {0, 3, 7}},       {"D7", 2, {0, 4, 7, 10}},
        {"Bb", 10, {0, 4, 7}},       {"F#m7", 6, {0, 3, 7, 10}}, {"Cmaj7", 0, {0, 4, 7, 11}},
        {"Bdim", 11, {0, 3, 6}},     {"Gsus4", 7, {0, 5, 7}},    {"Cb", 11, {0, 4, 7}},
    };
    for (const auto& c : cases) {
        int root = -1;
        std::vector<int> iv;
        ASSERT_TRUE(ParseChord(c.symbol, root, iv)) << c.symbol;
        EXPECT_EQ(root, c.root) << c.symbol;
        EXPECT_EQ(iv, c.intervals) << c.symbol;
    }
    for (const char* bad : {"", "X", "Gfoo", "g", "G7b9"}) {
        int root = 0;
        std::vector<int> iv;
        EXPECT_FALSE(ParseChord(bad, root, iv)) << bad;
    }
}

TEST(RecipeTest, KindsHaveTheirDefaults) {
    // An effect recipe with nothing but an instrument and a play, so each value checked below
    // comes from the defaults.
    const std::string text = "instrument s sine\nplay s\n";
    Recipe sound = Parse(text, false);
    EXPECT_EQ(sound.rate, 22050);
    EXPECT_EQ(sound.channels, 1);
    EXPECT_FALSE(sound.loop);
    EXPECT_FALSE(sound.music);
    Recipe tune = Parse("instrument s sine\nvoice v s\nv: C4:2\n", true);
    EXPECT_EQ(tune.rate, 44100);
    EXPECT_EQ(tune.channels, 2);
    EXPECT_TRUE(tune.loop) << "music always loops";
    EXPECT_TRUE(tune.music);
    EXPECT_DOUBLE_EQ(tune.length, 1.0) << "two beats at 120 bpm";
}

// A token without a length takes the one before it: D4 lasts one beat like C4, and r and F4 half a
// beat like E4. The bar line takes no time.
TEST(RecipeTest, VoiceTokensAdvanceByTheirLengths) {
    Recipe r = Parse(
        "tempo 120\n"
        "instrument lead sine legato=0.5\n"
        "voice v lead gain=0.8 pan=-0.5\n"
        "v: C4:1 D4 | E4:0.5 r F4 x:1/2\n");
    ASSERT_EQ(r.notes.size(), 5u) << "a rest plays nothing";
    // At 120 bpm a beat is 0.5 s. The rest covers beats 2.5 to 3, which is why F4 starts at 1.5
    // and not at 1.25.
    const double starts[] = {0.0, 0.5, 1.0, 1.5, 1.75};
    // The x token names no pitch, and this instrument sets none, so the last note is expected at
    // 440 Hz.
    const double pitches[] = {Midi(60), Midi(62), Midi(64), Midi(65), 440.0};
    // The hold is the written length times legato: one beat is 0.5 s, halved to 0.25. Only the
    // hold shrinks; the next start still follows the full length.
    const double holds[] = {0.25, 0.25, 0.125, 0.125, 0.125};
    for (size_t i = 0; i < r.notes.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(r.notes[i].start, starts[i], 1e-9);
        EXPECT_NEAR(r.notes[i].from, pitches[i], 1e-6);
        EXPECT_NEAR(r.notes[i].hold, holds[i], 1e-9) << "length x legato";
        EXPECT_DOUBLE_EQ(r.notes[i].gain, 0.8);
        EXPECT_DOUBLE_EQ(r.notes[i].pan, -0.5);
    }
    EXPECT_NEAR(r.length, 2.0, 1e-9) << "4 beats at 120 bpm";
}

TEST(RecipeTest, SharpsAreNotComments) {
    // Puts a comment after a space, on a line of its own and behind a note with a sharp. The sharp
    // inside the token must survive all three.
    Recipe r = Parse("instrument s sine # a plain sine\n#whole line\nvoice v s\nv: C#5:1 # the sharp stays\n");
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NEAR(r.notes[0].from, Midi(73), 1e-6);
}

// Each chord tone is moved by octaves into the twelve semitones that begin at low. With low at G3,
// note 55, the range is 55 to 66, so the G of a C chord drops from 67 to 55 while C and E stay.
// Notes keep chord order, root first, and are not sorted by pitch. Notes joined by commas sound as
// written.
TEST(RecipeTest, ChordsFoldIntoTheVoicesOctave) {
    const struct {
        const char* token;
        const char* low;
        std::vector<int> notes;
    } cases[] = {
        {"[C]", "G3", {60, 64, 67 - 12}},  // G3 C4 E4
        {"[G]", "G3", {55, 59, 62}},
        {"[D7]", "G3", {62, 66, 57, 60}},
        {"{D}", "E2", {50}},               // the root alone: D3 lies in E2..D#3
        {"{G}", "E2", {43}},
        {"C4,E4,G4", "C4", {60, 64, 67}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        Recipe r = Parse(std::string("instrument s sine\nvoice v s low=") + c.low + "\nv: " + c.token + ":1\n");
        ASSERT_EQ(r.notes.size(), c.notes.size());
        for (size_t i = 0; i < c.notes.size(); i++) {
            EXPECT_NEAR(r.notes[i].from, Midi(c.notes[i]), 1e-6) << i;
            EXPECT_DOUBLE_EQ(r.notes[i].start, 0.0) << "a chord sounds at once";
        }
        // Chord tones share the voice's level rather than adding up to several times it.
        EXPECT_NEAR(r.notes[0].gain, 1.0 / std::sqrt(double(c.notes.size())), 1e-9);
    }
}

// A second line for the same part continues it, so p lasts four beats. Two rounds of p and a
// one-beat rest fill nine beats, which puts G4 at beat 9.
TEST(RecipeTest, PartsRepeatAndTranspose) {
    Recipe r = Parse(
        "instrument s sine\n"
        "part p: C4:1 D4\n"
        "part p: E4:2\n"
        "part q: @p*2 r:1\n"
        "voice v s transpose=12\n"
        "v: @q G4:1\n");
    // The voice's transpose reaches notes that come from nested parts too: C4 is 60 and sounds as
    // 72.
    const int expect[] = {72, 74, 76, 72, 74, 76, 79};
    const double beats[] = {0, 1, 2, 4, 5, 6, 9};
    ASSERT_EQ(r.notes.size(), 7u);
    for (size_t i = 0; i < 7; i++) {
        EXPECT_NEAR(r.notes[i].from, Midi(expect[i]), 1e-6) << i;
        // No tempo is given, so the default of 120 bpm turns each beat into 0.5 s.
        EXPECT_NEAR(r.notes[i].start, beats[i] * 0.5, 1e-9) << i;
    }
}

// Accel multiplies the gap after each repeat: 0.2 s, then 0.1 s, giving starts at 0.5, 0.7 and
// 0.8. Scale halves the gain each time.
TEST(RecipeTest, PlayRepeatsWithAccelScaleAndShift) {
    Recipe r = Parse(
        "instrument n noise pitch=1000\n"
        "play n at 0.5 for 0.1 to 500 gain 0.8 repeat 3 every 0.2 accel 0.5 scale 0.5 shift 12\n");
    ASSERT_EQ(r.notes.size(), 3u);
    const double starts[] = {0.5, 0.7, 0.8};
    const double gains[] = {0.8, 0.4, 0.2};
    for (size_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(r.notes[i].start, starts[i], 1e-9);
        EXPECT_NEAR(r.notes[i].gain, gains[i], 1e-9);
        EXPECT_NEAR(r.notes[i].from, 1000.0 * (1 << i), 1e-6) << "from the instrument's pitch, an octave up each time";
        // The shift moves the target pitch along with the starting one, so each repeat glides over
        // the same interval.
        EXPECT_NEAR(r.notes[i].to, 500.0 * (1 << i), 1e-6);
        EXPECT_DOUBLE_EQ(r.notes[i].hold, 0.1);
    }
}

// Seeds must depend on the recipe alone, so two parses agree, while the notes within one recipe
// differ and do not repeat the same noise.
TEST(RecipeTest, NotesGetDistinctFixedSeeds) {
    const std::string text = "instrument n noise\nplay n repeat 4 every 0.1\n";
    Recipe a = Parse(text), b = Parse(text), c = Parse("seed 7\n" + text);
    ASSERT_EQ(a.notes.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(a.notes[i].seed, b.notes[i].seed) << "the same recipe, the same noise";
        EXPECT_NE(a.notes[i].seed, c.notes[i].seed) << "seed changes every noise";
        for (size_t j = 0; j < i; j++) EXPECT_NE(a.notes[i].seed, a.notes[j].seed);
    }
}

// Each text has one mistake, and the expected string need only occur somewhere in the message.
// Some cases therefore state the line number and others only the reason.
TEST(RecipeTest, ErrorsNameTheLine) {
    const struct {
        const char* text;
        bool music;
        const char* expect;
    } cases[] = {
        {"instrument s sine\nbogus 1\n", false, "line 2: unknown directive 'bogus'"},
        {"instrument s wobble\n", false, "line 1: unknown wave 'wobble'"},
        {"instrument s sine\ninstrument s sine\n", false, "line 2: instrument 's' given twice"},
        {"instrument s sine zz=1\n", false, "unknown instrument key 'zz'"},
        {"instrument s sine s=2\n", false, "bad value for s"},
        {"play s\n", false, "line 1: unknown instrument 's'"},
        {"instrument s sine\nplay s repeat 3\n", false, "repeat needs every"},
        {"instrument s sine\nplay s from H4\n", false, "bad value for from: H4"},
        {"instrument s sine\nvoice v s\nv: C4:1 Q4\n", false, "line 3: bad note 'Q4'"},
        {"instrument s sine\nvoice v s\nv: C4:0\n", false, "bad length"},
        {"instrument s sine\nvoice v s\nv: @nope\n", false, "unknown part 'nope'"},
        {"instrument s sine\nvoice v s\nw: C4\n", false, "unknown voice 'w'"},
        {"instrument s sine\nvoice v s\nv: [Hm]:1\n", false, "unknown chord"},
        {"instrument s sine\nvoice a s\nvoice b s\na: C4:4\nb: C4:3\n", true, "voice 'b' ends at beat 3, the tune at 4"},
        {"instrument s sine\nloop\nplay s\n", false, "a loop needs a length"},
        {"instrument s sine\n", false, "the recipe plays no note"},
        {"rate 99999\n", false, "line 1: rate needs a whole number"},
        {"instrument s sine\npart p: @p\nvoice v s\nv: @p\n", false, "nest too deeply"},
    };
    for (const auto& c : cases) {
        Recipe r;
        std::string error;
        EXPECT_FALSE(ParseRecipe(c.text, c.music, r, error)) << c.text;
        EXPECT_NE(error.find(c.expect), std::string::npos) << "got: " << error << "\nwanted: " << c.expect;
    }
}

}  // namespace
