/*
 * Turns the text of a recipe into instruments and a flat list of notes timed in seconds. Each line
 * is stripped of its comment, split into words and handed to the method for its first word or
 * label. Names must be defined before use: instruments before voices and plays, voices before
 * their note lines, and parts before the notes that call them. Every voice keeps its own position
 * in beats, so several lines with one label play on from each other. The first error stops the
 * parse; at the end the voices are compared and the length is set.
 */
#include "Recipe.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace trs {

namespace {

// Never returns an empty word, which callers rely on when they look at a word's first or last
// character.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// "#" opens a comment at the start of a word; inside one ("C#5") it is a sharp.
std::string StripComment(const std::string& raw) {
    for (size_t i = 0; i < raw.size(); i++)
        if (raw[i] == '#' && (i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '\t')) return raw.substr(0, i);
    return raw;
}

// The whole text must be a number, so "3x" fails, as do infinities and NaN. v may have been
// written even when the result is false.
bool ParseNumber(const std::string& s, double& v) {
    if (s.empty()) return false;
    // "1/3" for triplets and other fractions of a beat.
    size_t slash = s.find('/');
    // Splits at the first slash and parses both sides by recursion, so "1/2/4" means 1 / (2/4) =
    // 2. A zero divisor is refused.
    if (slash != std::string::npos) {
        double a = 0, b = 0;
        if (!ParseNumber(s.substr(0, slash), a) || !ParseNumber(s.substr(slash + 1), b) || b == 0) return false;
        v = a / b;
        return true;
    }
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(v);
}

// Semitones above C. A and B get the highest values because octave numbers change at C, not at A.
// Lower-case letters are refused.
int PitchClass(char letter) {
    static const int kClasses[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (letter < 'A' || letter > 'G') return -1;
    return kClasses[letter - 'A'];
}

// Equal temperament around A4: number 69 gives 440 Hz, 81 gives 880 and 60 about 261.6.
double MidiToHz(double n) { return 440.0 * std::pow(2.0, (n - 69.0) / 12.0); }

// Semitone number (MIDI numbering, C4 = 60) of a note name.
bool ParseNoteNumber(const std::string& t, int& n) {
    // A letter, an optional # or b, then an octave with an optional minus sign. The octave is
    // required, so "C" and "C#" alone are no notes.
    if (t.size() < 2) return false;
    int pc = PitchClass(t[0]);
    if (pc < 0) return false;
    size_t i = 1;
    if (t[i] == '#') { pc++; i++; }
    else if (t[i] == 'b') { pc--; i++; }
    if (i >= t.size()) return false;
    int octave = 0;
    bool negative = false;
    if (t[i] == '-') { negative = true; i++; }
    if (i >= t.size()) return false;
    for (; i < t.size(); i++) {
        if (t[i] < '0' || t[i] > '9') return false;
        octave = octave * 10 + (t[i] - '0');
    }
    if (negative) octave = -octave;
    // C#5 gives (5 + 1) * 12 + 1 = 73. A flat may take pc below zero, which still comes out right:
    // Cb4 is 60 - 1 = 59, the same as B3.
    n = (octave + 1) * 12 + pc;
    return true;
}

// Settings of a voice plus its playing position. beat and lastLength carry over from token to
// token and from line to line.
struct Voice {
    int instrument = 0;
    double gain = 1.0, pan = 0.0;
    int transpose = 0;
    int low = 60;        // chord tones are folded into [low, low + 12)
    double beat = 0.0;   // where its next note starts
    double lastLength = 1.0;
};

// Holds the parse state for one text and writes straight into the caller's recipe, so after a
// failure that recipe may be partly filled.
class Parser {
public:
    // Clears whatever the recipe held, then sets the defaults for music. Directives in the text
    // can still override the numbers.
    Parser(bool music, Recipe& r) : r_(r) {
        r_ = Recipe();
        r_.music = music;
        if (music) {
            r_.rate = 44100;
            r_.channels = 2;
            r_.loop = true;
            r_.quality = 0.3;
        }
    }

    bool Run(const std::string& text, std::string& error) {
        std::istringstream in(text);
        std::string raw;
        while (std::getline(in, raw)) {
            // Counted before empty lines are skipped, so messages give the line number of the text
            // as written.
            line_++;
            std::string line = StripComment(raw);
            std::vector<std::string> w = Split(line);
            if (w.empty()) continue;
            if (!Line(line, w)) {
                error = "line " + std::to_string(line_) + ": " + error_;
                return false;
            }
        }
        if (r_.notes.empty()) {
            error = "the recipe plays no note";
            return false;
        }
        // Effects built from play lines alone skip this block and keep the length they were given.
        if (r_.music || !voices_.empty()) {
            // A tune's loop is as long as its longest voice; "length" may only make it longer.
            double beats = 0;
            for (const auto& v : voices_) beats = std::max(beats, v.second.beat);
            // Every voice spans the whole loop; one that ends early has a miscounted bar.
            for (const auto& v : voices_) {
                // The tolerance is needed because lengths such as 1/3 do not add up exactly in
                // floating point.
                if (std::fabs(v.second.beat - beats) > 1e-6) {
                    std::ostringstream msg;
                    msg << "voice '" << v.first << "' ends at beat " << v.second.beat << ", the tune at " << beats;
                    error = msg.str();
                    return false;
                }
            }
            // Beats become seconds here: 16 beats at tempo 120 last 8 seconds. A longer "length"
            // wins.
            r_.length = std::max(r_.length, beats * Beat());
        }
        if (r_.loop && r_.length <= 0) {
            error = "a loop needs a length";
            return false;
        }
        return true;
    }

private:
    // Seconds per beat: 0.5 at tempo 120.
    double Beat() const { return 60.0 / r_.tempo; }

    // Returns false so that a caller can report and leave in one statement; Run puts the line
    // number in front.
    bool Fail(const std::string& what) {
        error_ = what;
        return false;
    }

    // Chooses the method for a line. Labels are tested first, so a voice may share its name with a
    // directive. Methods for labelled lines get the unsplit line, because the colon may or may not
    // be joined to the name.
    bool Line(const std::string& line, const std::vector<std::string>& w) {
        const std::string& key = w[0];
        if (key.back() == ':' || (w.size() > 1 && w[1] == ":")) return NotesLine(line);
        if (key == "part") return PartLine(line);
        if (key == "rate") return Int(w, 8000, 48000, r_.rate);
        if (key == "channels") return Int(w, 1, 2, r_.channels);
        if (key == "length") return Num(w, 0.001, 600, r_.length);
        if (key == "tempo") {
            // Note starts are turned into seconds as they are read, so a later tempo change would
            // leave earlier notes at the old speed.
            if (!voices_.empty()) return Fail("tempo must come before the voices");
            return Num(w, 10, 400, r_.tempo);
        }
        if (key == "quality") return Num(w, -0.1, 1.0, r_.quality);
        if (key == "loop") {
            if (w.size() != 1) return Fail("loop takes no value");
            r_.loop = true;
            return true;
        }
        if (key == "seed") {
            double v = 0;
            if (w.size() != 2 || !ParseNumber(w[1], v) || v < 0) return Fail("seed needs a whole number");
            r_.seed = uint32_t(v);
            return true;
        }
        if (key == "reverb") {
            if (w.size() < 2 || w.size() > 3) return Fail("reverb MIX [ROOM]");
            if (!ParseNumber(w[1], r_.reverb) || r_.reverb < 0 || r_.reverb > 1) return Fail("reverb mix is 0..1");
            if (w.size() == 3 && (!ParseNumber(w[2], r_.room) || r_.room < 0 || r_.room > 1))
                return Fail("reverb room is 0..1");
            return true;
        }
        if (key == "instrument") return InstrumentLine(w);
        if (key == "voice") return VoiceLine(w);
        if (key == "play") return PlayLine(w);
        return Fail("unknown directive '" + key + "'");
    }

    // Parses as a double and then checks for a whole value, so "44100.0" passes and "1.5" does
    // not. Both limits are included, and out is untouched on failure.
    bool Int(const std::vector<std::string>& w, int lo, int hi, int& out) {
        double v = 0;
        if (w.size() != 2 || !ParseNumber(w[1], v) || v != std::floor(v) || v < lo || v > hi)
            return Fail(w[0] + " needs a whole number " + std::to_string(lo) + ".." + std::to_string(hi));
        out = int(v);
        return true;
    }

    bool Num(const std::vector<std::string>& w, double lo, double hi, double& out) {
        double v = 0;
        if (w.size() != 2 || !ParseNumber(w[1], v) || v < lo || v > hi) return Fail(w[0] + " needs a number in range");
        out = v;
        return true;
    }

    // Voices and notes store this index, not the name, so the order of the instrument list must
    // not change once they refer to it.
    int FindInstrument(const std::string& name) const {
        for (size_t i = 0; i < r_.instruments.size(); i++)
            if (r_.instruments[i].name == name) return int(i);
        return -1;
    }

    // The instrument is added after all its keys have passed, so a failed line leaves none behind.
    bool InstrumentLine(const std::vector<std::string>& w) {
        if (w.size() < 3) return Fail("instrument NAME WAVE [key=value ...]");
        if (FindInstrument(w[1]) >= 0) return Fail("instrument '" + w[1] + "' given twice");
        static const std::map<std::string, Wave> kWaves = {
            {"sine", Wave::Sine}, {"triangle", Wave::Triangle}, {"square", Wave::Square}, {"saw", Wave::Saw},
            {"noise", Wave::Noise}, {"fm", Wave::Fm}, {"pluck", Wave::Pluck}, {"sleigh", Wave::Sleigh},
            {"drum", Wave::Drum}};
        auto wave = kWaves.find(w[2]);
        if (wave == kWaves.end()) return Fail("unknown wave '" + w[2] + "'");
        Instrument ins;
        ins.name = w[1];
        ins.wave = wave->second;
        // Noise starts with a band-pass filter; an lp or hp key on the same line replaces it.
        if (ins.wave == Wave::Noise) ins.filter = FilterMode::BandPass;
        for (size_t i = 3; i < w.size(); i++) {
            size_t eq = w[i].find('=');
            if (eq == std::string::npos) return Fail("expected key=value, got '" + w[i] + "'");
            if (!InstrumentKey(ins, w[i].substr(0, eq), w[i].substr(eq + 1))) return false;
        }
        r_.instruments.push_back(ins);
        return true;
    }

    bool InstrumentKey(Instrument& ins, const std::string& k, const std::string& v) {
        // The three keys share one filter, so when several are given the last decides its mode.
        if (k == "lp" || k == "hp" || k == "bp") {
            ins.filter = k == "lp" ? FilterMode::LowPass : k == "hp" ? FilterMode::HighPass : FilterMode::BandPass;
            // "x3" follows the note: three times its pitch.
            if (!v.empty() && v[0] == 'x') {
                // With tracking there is no fixed frequency, so a cutoff from an earlier key is
                // cleared. At 440 Hz "x3" stands for 1320 Hz.
                ins.cutoff = 0;
                if (!ParseNumber(v.substr(1), ins.track) || ins.track <= 0) return Fail("bad filter tracking " + v);
            } else if (!ParseNumber(v, ins.cutoff) || ins.cutoff <= 0) {
                return Fail("bad filter cutoff " + v);
            }
            return true;
        }
        if (k == "pitch") {
            if (!ParsePitch(v, ins.pitch)) return Fail("bad pitch " + v);
            return true;
        }
        // Ties a key to a member of Instrument and its allowed range, limits included. A further
        // plain numeric key needs just one more row in the table.
        struct Field {
            const char* key;
            double Instrument::*field;
            double lo, hi;
        };
        static const Field kFields[] = {
            {"a", &Instrument::attack, 0, 30},      {"d", &Instrument::decay, 0.001, 30},
            {"s", &Instrument::sustain, 0, 1},      {"r", &Instrument::release, 0.001, 30},
            {"vol", &Instrument::vol, 0, 10},       {"duty", &Instrument::duty, 0.01, 0.99},
            {"ratio", &Instrument::ratio, 0, 32},   {"index", &Instrument::index, 0, 50},
            {"idecay", &Instrument::indexDecay, 0.001, 30}, {"detune", &Instrument::detune, -100, 100},
            {"vib", &Instrument::vibRate, 0, 30},   {"vdepth", &Instrument::vibDepth, 0, 12},
            {"drop", &Instrument::drop, 1, 32},     {"droptime", &Instrument::dropTime, 0.001, 5},
            {"click", &Instrument::click, 0, 1},    {"legato", &Instrument::legato, 0.05, 1},
            {"q", &Instrument::q, 0.3, 30},
        };
        for (const auto& f : kFields) {
            if (k != f.key) continue;
            double x = 0;
            if (!ParseNumber(v, x) || x < f.lo || x > f.hi) return Fail("bad value for " + k + ": " + v);
            ins.*(f.field) = x;
            return true;
        }
        return Fail("unknown instrument key '" + k + "'");
    }

    bool VoiceLine(const std::vector<std::string>& w) {
        if (w.size() < 3) return Fail("voice NAME INSTRUMENT [gain=G] [pan=P] [transpose=N] [low=NOTE]");
        // Voices and parts share one set of names, and PartLine makes the same check from its
        // side.
        if (voices_.count(w[1]) || parts_.count(w[1])) return Fail("voice '" + w[1] + "' given twice");
        Voice v;
        v.instrument = FindInstrument(w[2]);
        if (v.instrument < 0) return Fail("unknown instrument '" + w[2] + "'");
        for (size_t i = 3; i < w.size(); i++) {
            size_t eq = w[i].find('=');
            // Without '=' the position is npos, so k becomes the whole word and val stays empty.
            // No setting accepts an empty value, so the word ends up as a bad setting.
            std::string k = w[i].substr(0, eq), val = eq == std::string::npos ? "" : w[i].substr(eq + 1);
            double x = 0;
            // A value outside its range fails its own condition, falls through the chain and is
            // reported by the last branch.
            if (k == "gain" && ParseNumber(val, x) && x >= 0) v.gain = x;
            else if (k == "pan" && ParseNumber(val, x) && x >= -1 && x <= 1) v.pan = x;
            else if (k == "transpose" && ParseNumber(val, x) && x == std::floor(x)) v.transpose = int(x);
            else if (k == "low" && ParseNoteNumber(val, v.low)) {}
            else return Fail("bad voice setting '" + w[i] + "'");
        }
        voices_[w[1]] = v;
        return true;
    }

    // "NAME: tokens" or "NAME : tokens".
    static bool SplitLabel(const std::string& line, std::string& name, std::string& rest) {
        // The first colon ends the label; later ones belong to note lengths. "lead: C4:1" gives
        // the name "lead" and the rest " C4:1".
        size_t colon = line.find(':');
        if (colon == std::string::npos) return false;
        std::vector<std::string> head = Split(line.substr(0, colon));
        if (head.empty()) return false;
        // Taking the last word before the colon lets the same code read "part A: ..." as A.
        name = head.back();
        rest = line.substr(colon + 1);
        return true;
    }

    bool PartLine(const std::string& line) {
        std::string name, rest;
        std::vector<std::string> head = Split(line.substr(0, line.find(':')));
        if (line.find(':') == std::string::npos || head.size() != 2) return Fail("part NAME: tokens");
        SplitLabel(line, name, rest);
        if (voices_.count(name)) return Fail("'" + name + "' is a voice");
        // A repeated part line appends to the part, so a long one can be spread over several
        // lines. Its tokens are stored unchecked, and a mistake in them shows up when a voice
        // plays the part, with that voice's line number.
        std::vector<std::string>& tokens = parts_[name];
        for (const auto& t : Split(rest)) tokens.push_back(t);
        return true;
    }

    bool NotesLine(const std::string& line) {
        std::string name, rest;
        SplitLabel(line, name, rest);
        auto v = voices_.find(name);
        if (v == voices_.end()) return Fail("unknown voice '" + name + "'");
        return Tokens(v->second, Split(rest), 0);
    }

    // Plays tokens in order into one voice, expanding "@name" and "@name*count" by recursion. Bar
    // lines are skipped and have no effect on timing.
    bool Tokens(Voice& v, const std::vector<std::string>& tokens, int depth) {
        // Note lines start at depth 0, so parts may nest eight levels. The limit also ends a part
        // that calls itself.
        if (depth > 8) return Fail("parts nest too deeply");
        for (const auto& t : tokens) {
            if (t == "|") continue;
            if (t[0] == '@') {
                std::string name = t.substr(1);
                int times = 1;
                size_t star = name.find('*');
                if (star != std::string::npos) {
                    double n = 0;
                    if (!ParseNumber(name.substr(star + 1), n) || n < 1 || n != std::floor(n))
                        return Fail("bad repeat in " + t);
                    times = int(n);
                    name = name.substr(0, star);
                }
                auto p = parts_.find(name);
                if (p == parts_.end()) return Fail("unknown part '" + name + "'");
                std::vector<std::string> body = p->second;  // a copy: the map may grow meanwhile
                for (int i = 0; i < times; i++)
                    if (!Tokens(v, body, depth + 1)) return false;
                continue;
            }
            if (!Token(v, t)) return false;
        }
        return true;
    }

    // Reads one rest, hit, chord or list of notes with an optional length, adds its notes and
    // moves the voice on. "C4,E4:1/2" plays two notes together for half a beat.
    bool Token(Voice& v, const std::string& t) {
        std::string what = t;
        size_t colon = t.rfind(':');
        if (colon != std::string::npos) {
            what = t.substr(0, colon);
            // The length is written into the voice, so tokens without one repeat the last: in
            // "C4:2 D4 E4:1" D4 also lasts 2 beats.
            if (!ParseNumber(t.substr(colon + 1), v.lastLength) || v.lastLength <= 0)
                return Fail("bad length in '" + t + "'");
        }
        const double beats = v.lastLength;
        const Instrument& ins = r_.instruments[v.instrument];
        std::vector<double> pitches;
        // A rest leaves pitches empty, so no note is added but the beat still advances below.
        if (what == "r") {
        } else if (what == "x") {
            // x plays the instrument at its own pitch; transpose does not apply.
            pitches.push_back(ins.pitch);
        } else if (what.size() > 2 && (what.front() == '[' || what.front() == '{')) {
            const bool rootOnly = what.front() == '{';
            if (what.back() != (rootOnly ? '}' : ']')) return Fail("unclosed chord '" + t + "'");
            int root = 0;
            std::vector<int> intervals;
            if (!ParseChord(what.substr(1, what.size() - 2), root, intervals)) return Fail("unknown chord '" + t + "'");
            // Braces reduce the chord to its root, as for a bass line, but the chord name must
            // still be a known one.
            if (rootOnly) intervals.assign(1, 0);
            for (int iv : intervals) {
                // Moves each tone by octaves into the twelve semitones from low; adding 12 before
                // the second % handles negative remainders. With low = 60, G major has tones 7, 11
                // and 14, which become 67, 71 and 62, so the root need not be the lowest note.
                int n = v.low + ((root + iv + v.transpose - v.low) % 12 + 12) % 12;
                pitches.push_back(MidiToHz(n));
            }
        } else {
            std::istringstream in(what);
            std::string one;
            while (std::getline(in, one, ',')) {
                int n = 0;
                if (!ParseNoteNumber(one, n)) return Fail("bad note '" + one + "' in '" + t + "'");
                pitches.push_back(MidiToHz(n + v.transpose));
            }
        }
        const double start = v.beat * Beat();
        for (double hz : pitches) {
            Note n;
            n.instrument = v.instrument;
            n.start = start;
            // legato shortens the sounding time, while the beat advances by the full length: at
            // tempo 120 one beat with legato 0.9 is held for 0.45 seconds.
            n.hold = beats * Beat() * ins.legato;
            n.from = n.to = hz;
            // Dividing by the root of the note count keeps a chord about as loud as a single note:
            // four notes get half the gain each.
            n.gain = v.gain / std::sqrt(double(pitches.size()));
            n.pan = v.pan;
            Add(n);
        }
        v.beat += beats;
        return true;
    }

    // Places one sound, or a series of them, by time in seconds, apart from voices and beats.
    // Settings come as pairs of key and value in any order.
    bool PlayLine(const std::vector<std::string>& w) {
        if (w.size() < 2) return Fail("play INSTRUMENT [at T] [for D] [from P] [to P] [gain G] ...");
        int ins = FindInstrument(w[1]);
        if (ins < 0) return Fail("unknown instrument '" + w[1] + "'");
        double at = 0, hold = 0.1, gain = 1, pan = 0, every = 0, accel = 1, scale = 1, shift = 0, repeat = 1;
        // -1 means no target was given. ParsePitch accepts only positive pitches, so it cannot
        // clash with a real one.
        double from = r_.instruments[ins].pitch, to = -1;
        for (size_t i = 2; i < w.size(); i += 2) {
            if (i + 1 >= w.size()) return Fail("'" + w[i] + "' needs a value");
            const std::string& k = w[i];
            const std::string& val = w[i + 1];
            bool ok = true;
            if (k == "from") ok = ParsePitch(val, from);
            else if (k == "to") ok = ParsePitch(val, to);
            else if (k == "at") ok = ParseNumber(val, at) && at >= 0;
            else if (k == "for") ok = ParseNumber(val, hold) && hold >= 0;
            else if (k == "gain") ok = ParseNumber(val, gain) && gain >= 0;
            else if (k == "pan") ok = ParseNumber(val, pan) && pan >= -1 && pan <= 1;
            else if (k == "repeat") ok = ParseNumber(val, repeat) && repeat >= 1 && repeat <= 1000 && repeat == std::floor(repeat);
            else if (k == "every") ok = ParseNumber(val, every) && every > 0;
            else if (k == "accel") ok = ParseNumber(val, accel) && accel > 0;
            else if (k == "scale") ok = ParseNumber(val, scale) && scale >= 0;
            else if (k == "shift") ok = ParseNumber(val, shift);
            else return Fail("unknown play key '" + k + "'");
            if (!ok) return Fail("bad value for " + k + ": " + val);
        }
        if (repeat > 1 && every <= 0) return Fail("repeat needs every");
        // Without a target both ends are equal and the pitch does not glide.
        if (to < 0) to = from;
        // The gap is multiplied by accel after each note and the gain by scale. With every 0.2,
        // accel 0.5 and repeat 4 the notes start at 0, 0.2, 0.3 and 0.35 seconds after at.
        double t = at, step = every, g = gain;
        for (int i = 0; i < int(repeat); i++) {
            // shift is in semitones per repeat, and both ends move by the same factor, so the
            // glide keeps its interval. A shift of 12 doubles the pitch each time.
            const double k = std::pow(2.0, shift * i / 12.0);
            Note n;
            n.instrument = ins;
            n.start = t;
            n.hold = hold;
            n.from = from * k;
            n.to = to * k;
            n.gain = g;
            n.pan = pan;
            Add(n);
            t += step;
            step *= accel;
            g *= scale;
        }
        return true;
    }

    void Add(Note n) {
        // Every note has its own noise, the same on every run.
        uint32_t h = r_.seed * 2654435761u ^ uint32_t(r_.notes.size() + 1) * 40503u;
        // The seed depends on the note's place in the list, so inserting a note changes the noise
        // of those after it. Zero is replaced by 1.
        n.seed = h ? h : 1;
        r_.notes.push_back(n);
    }

    Recipe& r_;
    int line_ = 0;
    std::string error_;
    std::map<std::string, Voice> voices_;
    std::map<std::string, std::vector<std::string>> parts_;
};

}  // namespace

// Accepts a note name or a plain frequency. They cannot be confused, since a name starts with a
// letter from A to G. Frequencies must be above 0 and below 100000 Hz.
bool ParsePitch(const std::string& token, double& hz) {
    int n = 0;
    if (ParseNoteNumber(token, n)) {
        hz = MidiToHz(n);
        return true;
    }
    double v = 0;
    if (ParseNumber(token, v) && v > 0 && v < 100000) {
        hz = v;
        return true;
    }
    return false;
}

// Splits a symbol into a root of 0 to 11 and the semitone steps above it. The text behind the root
// must match a table entry exactly, so "C/E" is refused.
bool ParseChord(const std::string& symbol, int& root, std::vector<int>& intervals) {
    if (symbol.empty()) return false;
    root = PitchClass(symbol[0]);
    if (root < 0) return false;
    size_t i = 1;
    if (i < symbol.size() && symbol[i] == '#') { root++; i++; }
    else if (i < symbol.size() && symbol[i] == 'b') { root--; i++; }
    // Brings the root back into range after an accidental: Cb goes from -1 to 11 and B# from 12 to
    // 0.
    root = (root + 12) % 12;
    static const std::map<std::string, std::vector<int>> kQualities = {
        {"", {0, 4, 7}},          {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}},  {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}},  {"6", {0, 4, 7, 9}},      {"m6", {0, 3, 7, 9}},  {"dim", {0, 3, 6}},
        {"dim7", {0, 3, 6, 9}},   {"aug", {0, 4, 8}},       {"sus4", {0, 5, 7}},   {"sus2", {0, 2, 7}},
        {"add9", {0, 4, 7, 14}},
    };
    auto q = kQualities.find(symbol.substr(i));
    if (q == kQualities.end()) return false;
    intervals = q->second;
    return true;
}

// music selects the starting defaults and makes Run apply the voice length check. out is reset
// before the text is read.
bool ParseRecipe(const std::string& text, bool music, Recipe& out, std::string& error) {
    Parser p(music, out);
    return p.Run(text, error);
}

bool LoadRecipe(const std::string& path, Recipe& out, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    // The file ending decides between a tune and an effect. The comparison is case-sensitive, and
    // a path must have something in front of ".tune".
    const bool music = path.size() > 5 && path.compare(path.size() - 5, 5, ".tune") == 0;
    if (!ParseRecipe(ss.str(), music, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace trs
