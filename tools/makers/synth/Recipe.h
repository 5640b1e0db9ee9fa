#pragma once
// A sound or music recipe: instruments and the notes they play, read from the small text
// format described in README.md beside this file.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace trs {

enum class Wave { Sine, Triangle, Square, Saw, Noise, Fm, Pluck, Sleigh, Drum };
enum class FilterMode { None, LowPass, HighPass, BandPass };

struct Instrument {
    std::string name;
    Wave wave = Wave::Sine;
    // Envelope: attack, decay and release in seconds, sustain as a level 0..1.
    double attack = 0.005, decay = 0.1, sustain = 1.0, release = 0.05;
    double vol = 1.0;
    double duty = 0.5;            // square: share of the period spent high
    double ratio = 2.0;           // fm: modulator frequency / carrier frequency
    double index = 0.0;           // fm: modulation depth at the start of a note
    double indexDecay = 0.5;      // fm: seconds for the depth to fall to 1/e
    double detune = 0.0;          // cents of a second oscillator (0 = none)
    double vibRate = 0.0;         // Hz
    double vibDepth = 0.0;        // semitones
    double drop = 1.0;            // drum: the pitch starts this many times higher ...
    double dropTime = 0.05;       // ... and falls to the note's pitch in about this many seconds
    double click = 0.0;           // drum: share of noise in its first milliseconds
    double pitch = 440.0;         // Hz of "x" hits and of plays without "from"
    double legato = 0.9;          // share of a tune note's length that it is held
    FilterMode filter = FilterMode::None;
    double cutoff = 0.0;          // Hz; 0 with a filter: cutoff = note pitch x track
    double track = 1.0;
    double q = 0.707;
};

// One sounding event, in seconds, as the renderer sees it.
struct Note {
    int instrument = 0;           // index into Recipe::instruments
    double start = 0.0;
    double hold = 0.0;            // until the release begins
    double from = 440.0, to = 440.0;  // Hz, gliding from -> to over the hold
    double gain = 1.0;
    double pan = 0.0;             // -1 left .. +1 right
    uint32_t seed = 1;
};

struct Recipe {
    bool music = false;           // a .tune: stereo by default, music loudness, always loops
    int rate = 22050;
    int channels = 1;
    bool loop = false;
    double length = 0.0;          // seconds; 0 = until the last release has died away
    double tempo = 120.0;         // beats per minute
    double reverb = 0.0;          // wet share 0..1
    double room = 0.5;            // reverb size 0..1
    double quality = 0.4;         // Vorbis quality -0.1..1
    uint32_t seed = 1;
    std::vector<Instrument> instruments;
    std::vector<Note> notes;
};

// Reads a recipe; on failure returns false with "line N: what" in error.
bool ParseRecipe(const std::string& text, bool music, Recipe& out, std::string& error);
bool LoadRecipe(const std::string& path, Recipe& out, std::string& error);

// "A4" = 440 Hz, "C#5", "Bb3"; a plain number is Hz. Returns false for anything else.
bool ParsePitch(const std::string& token, double& hz);

// A chord symbol ("G", "Em", "D7", "Am7", "Bdim", "Csus4") as semitones above C of octave 0
// for its root, and the intervals above the root.
bool ParseChord(const std::string& symbol, int& root, std::vector<int>& intervals);

}  // namespace trs
