// The renderer of trsynth: instruments play at their note's pitch, loops join without a seam,
// items come out at their loudness, and the same recipe gives the same samples.

#include "OggWriter.h"
#include "Recipe.h"
#include "Render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace trs;

namespace {

Recipe Parse(const std::string& text, bool music = false) {
    Recipe r;
    std::string error;
    EXPECT_TRUE(ParseRecipe(text, music, r, error)) << error;
    return r;
}

// Picks one channel out of the interleaved samples. The channel must be below pcm.channels.
std::vector<double> Channel(const Pcm& pcm, int c) {
    std::vector<double> out(pcm.Frames());
    for (size_t i = 0; i < out.size(); i++) out[i] = pcm.samples[i * pcm.channels + c];
    return out;
}

// The fundamental of a steady stretch, from the autocorrelation peak near the expected period.
double MeasureHz(const std::vector<double>& x, int rate, double expectHz) {
    const double period = rate / expectHz;
    // Searches from 0.7 to 1.4 times the expected period, which shuts out half and double periods
    // and so keeps the measurement from landing an octave off. For 440 Hz at 44100 the lags run
    // from 70 to 141.
    const int lo = int(period * 0.7), hi = int(period * 1.4) + 1;
    // Leaves room for the largest lag used, hi + 1, so that i + lag stays inside x. The stretch
    // must therefore be longer than that lag.
    const size_t n = x.size() - size_t(hi) - 1;
    auto corr = [&](int lag) {
        double s = 0;
        for (size_t i = 0; i < n; i++) s += x[i] * x[i + lag];
        return s;
    };
    int best = lo;
    double bestValue = -1e300;
    // Index 0 stands for lag lo - 1. The extra lag at each end gives a peak on the border of the
    // range two neighbours for the refinement.
    std::vector<double> c(hi + 2);
    for (int lag = lo - 1; lag <= hi + 1; lag++) c[lag - lo + 1] = corr(lag);
    for (int lag = lo; lag <= hi; lag++) {
        if (c[lag - lo + 1] > bestValue) {
            bestValue = c[lag - lo + 1];
            best = lag;
        }
    }
    // Parabolic refinement between the neighbouring lags.
    const double a = c[best - lo], b = c[best - lo + 1], d = c[best - lo + 2];
    // The top of the parabola through the three values. With 0.8, 1.0 and 0.9 the shift is about
    // 0.17 of a sample towards the larger neighbour. Three equal values give 0/0, which the check
    // below turns into no shift.
    const double shift = (a - d) / (2.0 * (a - 2.0 * b + d));
    return rate / (best + (std::isfinite(shift) ? shift : 0.0));
}

// The largest jump between neighbouring samples, used as the measure of an ordinary step. Fewer
// than two samples give 0.
double MaxStep(const std::vector<double>& x) {
    double m = 0;
    for (size_t i = 1; i < x.size(); i++) m = std::max(m, std::fabs(x[i] - x[i - 1]));
    return m;
}

// Each waveform is given a note and measured from its sound, so the tuning is tested without
// looking inside the renderer.
TEST(RenderTest, PitchedInstrumentsSoundAtTheirNote) {
    const struct {
        const char* instrument;
        const char* note;
        double hz;
    } cases[] = {
        {"sine", "A4", 440.0},
        {"triangle", "C5", 523.2511},
        {"square duty=0.3", "E4", 329.6276},
        {"saw", "G3", 195.9977},
        {"fm ratio=2 index=1.5 idecay=5", "D5", 587.3295},
        {"pluck d=2", "C3", 130.8128},
        {"pluck d=2", "A4", 440.0},
        {"pluck d=2", "A5", 880.0},
        {"drum d=5 drop=3 droptime=0.01", "G2", 97.9989},
        {"sine detune=0 vib=0", "A2", 110.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.instrument) + " " + c.note);
        Recipe r = Parse(std::string("rate 44100\ninstrument i ") + c.instrument + " a=0.001\nplay i for 0.6 from " + c.note + "\n");
        Pcm pcm = RenderRaw(r);
        std::vector<double> x = Channel(pcm, 0);
        // Takes 0.1 s to 0.4 s of a note held for 0.6 s, past the attack and the drum's initial
        // drop and before the release.
        std::vector<double> mid(x.begin() + 44100 / 10, x.begin() + 44100 * 4 / 10);
        const double hz = MeasureHz(mid, 44100, c.hz);
        // A tolerance of 0.4 per cent is about 7 cents, far less than a semitone.
        EXPECT_NEAR(hz, c.hz, c.hz * 0.004) << "measured " << hz;
    }
}

TEST(RenderTest, GlideEndsOnItsTargetPitch) {
    // The second note has gain 0 and is there to keep the item running beyond the late stretch
    // measured below.
    Recipe r = Parse("rate 44100\ninstrument i sine a=0.001 s=1\nplay i for 0.3 from A4 to A5\nplay i at 0.5 for 0.01 from 1 gain 0\n");
    Pcm pcm = RenderRaw(r);
    std::vector<double> x = Channel(pcm, 0);
    // Half-way through the hold an exponential glide is half-way in pitch: a tritone up.
    std::vector<double> mid(x.begin() + 44100 * 145 / 1000, x.begin() + 44100 * 155 / 1000);
    std::vector<double> late(x.begin() + 44100 * 32 / 100, x.begin() + 44100 * 34 / 100);
    // The stretch is centred on 0.15 s, half of the 0.3 s hold. Even motion in pitch gives 440
    // times the square root of 2, or 622.25 Hz; even motion in hertz would give 660 and fail.
    EXPECT_NEAR(MeasureHz(mid, 44100, 622.25), 622.25, 5.0) << "glides evenly in pitch";
    EXPECT_NEAR(MeasureHz(late, 44100, 880.0), 880.0, 4.0) << "holds its to pitch after the glide";
}

TEST(RenderTest, LoopsJoinTheirEndToTheirStart) {
    const struct {
        const char* name;
        const char* text;
        bool music;
    } cases[] = {
        // A note that rings across the loop point must carry on at the start.
        {"release across the end", "loop\nlength 0.5\ninstrument i sine a=0.01 s=1 r=0.4\nplay i at 0.3 for 0.18 from 440\n", false},
        {"held across the end", "loop\nlength 0.5\ninstrument i square a=0.01 s=1 r=0.1 lp=2000\nplay i at 0.1 for 0.6 from 300\n", false},
        {"string across the end", "loop\nlength 0.4\ninstrument i pluck d=1\nplay i at 0.35 for 0.3 from 220\n", false},
        {"reverb tail",
         "tempo 120\nreverb 0.6 0.8\ninstrument i fm a=0.001 d=0.4 s=0 r=0.2 ratio=3.5 index=2\nvoice v i\nv: C5:1 E5 G5 r:1\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pcm pcm = RenderRaw(Parse(c.text, c.music));
        ASSERT_GT(pcm.Frames(), 100u);
        for (int ch = 0; ch < pcm.channels; ch++) {
            std::vector<double> x = Channel(pcm, ch);
            double early = 0;
            // In the effect cases the note starts well after these 200 samples, so sound here can
            // only be what was carried round from the end.
            for (size_t i = 0; i < 200; i++) early = std::max(early, std::fabs(x[i]));
            EXPECT_GT(early, 0.001) << "what rings past the end sounds at the start";
            const double seam = std::fabs(x.front() - x.back());
            // The item's own largest step is the yardstick, since a square wave jumps far more
            // than a sine. One per cent is allowed on top.
            EXPECT_LE(seam, MaxStep(x) * 1.01) << "the jump from the last sample to the first is an ordinary step";
        }
    }
}

// At the default rate of 22050, 1.5 s is 33075 frames, although the note is held for 3 s. In the
// tune 3.5 beats at 150 bpm are 1.4 s, or 61740 frames at 44100.
TEST(RenderTest, LoopLengthIsExact) {
    const struct {
        const char* text;
        bool music;
        size_t frames;
    } cases[] = {
        {"loop\nlength 1.5\ninstrument i sine\nplay i for 3\n", false, 33075},
        {"tempo 150\ninstrument i sine\nvoice v i\nv: C4:1 D4:2.5\n", true, 61740},
        {"rate 44100\nchannels 1\nloop\nlength 0.01\ninstrument i noise\nplay i\n", false, 441},
    };
    for (const auto& c : cases) {
        Pcm pcm = RenderRaw(Parse(c.text, c.music));
        EXPECT_EQ(pcm.Frames(), c.frames) << c.text;
    }
}

TEST(RenderTest, OneShotsEndInSilence) {
    Recipe r = Parse("instrument i square a=0.001 s=1 r=0.05\nplay i for 0.1 from 330\n");
    Pcm pcm = RenderRaw(r);
    // Hold, release and 0.01 s more make 0.16 s, or 3528 frames at 22050, give or take two for
    // rounding.
    EXPECT_NEAR(double(pcm.Frames()), (0.1 + 0.05 + 0.01) * 22050, 2.0) << "until the release ends, and a little";
    EXPECT_EQ(pcm.samples.back(), 0.0f);
    // A fixed length that cuts a held note still ends at zero rather than on a step.
    Pcm cut = RenderRaw(Parse("length 0.1\ninstrument i square s=1\nplay i for 1 from 330\n"));
    EXPECT_EQ(cut.Frames(), 2205u);
    EXPECT_EQ(cut.samples.back(), 0.0f);
    // Already near zero four samples before the last, so the cut is a fade and not a single sample
    // set to zero.
    EXPECT_LT(std::fabs(cut.samples[cut.samples.size() - 5]), 0.05f);
}

// The squares of the two levels add up to 2 in every case, 2 + 0 at the sides and 1 + 1 in the
// centre, so a note keeps its power wherever it is placed.
TEST(RenderTest, PanPlacesStereoNotes) {
    const struct {
        double pan;
        double left, right;  // each side's level against the same note in a mono item
    } cases[] = {{-1.0, std::sqrt(2.0), 0.0}, {0.0, 1.0, 1.0}, {1.0, 0.0, std::sqrt(2.0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pan);
        Recipe r = Parse("channels 2\ninstrument i sine s=1\nplay i for 0.2 from 440 pan " + std::to_string(c.pan) + "\n");
        Pcm pcm = RenderRaw(r);
        // Differs from the stereo recipe only in channels and pan, so both have the same number of
        // frames and one index serves both.
        Pcm mono = RenderRaw(Parse("instrument i sine s=1\nplay i for 0.2 from 440\n"));
        double l = 0, rr = 0, m = 0;
        for (size_t i = 0; i < pcm.Frames(); i++) {
            l = std::max(l, double(std::fabs(pcm.samples[2 * i])));
            rr = std::max(rr, double(std::fabs(pcm.samples[2 * i + 1])));
            m = std::max(m, double(std::fabs(mono.samples[i])));
        }
        EXPECT_NEAR(l / m, c.left, 0.01);
        EXPECT_NEAR(rr / m, c.right, 0.01);
    }
}

// Gains of 0.01 and 9 must both end at the same target, so the recipe's gain sets the balance
// between notes and not the level of the item.
TEST(RenderTest, ItemsComeOutAtTheirLoudness) {
    const struct {
        const char* name;
        const char* text;
        bool music;
        bool peakLimited;
    } cases[] = {
        {"held tone", "instrument i sine s=1\nplay i for 0.5 from 440 gain 0.01\n", false, false},
        {"loud buzz", "instrument i saw s=1\nplay i for 0.4 from 200 gain 9\n", false, false},
        {"click", "length 0.3\ninstrument i square a=0.0005 d=0.003 s=0 r=0.002\nplay i for 0.003 from 2000\n", false, true},
        {"tune", "instrument i triangle s=0.8\nvoice v i\nv: C4:1 E4 G4 C5\n", true, false},
        {"sparse tune", "instrument i drum d=0.05 s=0\nvoice v i\nv: C3:1 r:7\n", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recipe r = Parse(c.text, c.music);
        Pcm pcm = Render(r);
        // Music and effects are measured differently, and each has its own target and peak limit.
        const double level = c.music ? Rms(pcm) : WindowRms(pcm);
        const double target = c.music ? kMusicRms : kEffectRms;
        const double cap = c.music ? kMusicPeak : kEffectPeak;
        if (c.peakLimited) {
            EXPECT_NEAR(Peak(pcm), cap, 1e-4) << "a short, peaky sound stops at the peak limit";
            // Being below the target shows that the peak limit, and not the loudness, decided the
            // final gain.
            EXPECT_LT(level, target);
        } else {
            EXPECT_NEAR(level, target, target * 0.01);
            EXPECT_LE(Peak(pcm), cap + 1e-6);
        }
    }
}

TEST(RenderTest, SameRecipeSameSamplesAndBytes) {
    // Mixes noise, sleigh and pluck with a glide and repeats, so that the comparison covers more
    // than a plain tone.
    const std::string text =
        "instrument n noise a=0.01 d=0.2 s=0 r=0.1 q=2\ninstrument b sleigh d=0.2 s=0 pitch=3500\n"
        "instrument p pluck d=0.5\nplay n for 0.2 from 900 to 300\nplay b repeat 3 every 0.1\nplay p from G4\n";
    Pcm a = Render(Parse(text)), b = Render(Parse(text));
    // Two empty renders would also compare equal, so this must come first.
    ASSERT_FALSE(a.samples.empty());
    EXPECT_EQ(a.samples, b.samples);
    // Quality and serial number are the same in both calls, which leaves the samples as the only
    // possible source of a difference.
    EXPECT_EQ(EncodeOgg(a, 0.4, 99), EncodeOgg(b, 0.4, 99));
    Pcm c = Render(Parse("seed 2\n" + text));
    EXPECT_NE(a.samples, c.samples) << "another seed, other noise";
}

}  // namespace
