// Every sound and music item of the staged archive, decoded and measured: the names the game
// plays, the ORIGSIZE comment its decoder sizes by, one loudness, no clipping, clean ends, and
// loops that join without a click.

#include "Render.h"

#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// TR_ARCHIVE names the archive itself and wins; TR_BUILD names the build folder that holds it.
// With neither set, the path is relative to the working directory.
fs::path ArchiveRoot() {
    if (const char* a = std::getenv("TR_ARCHIVE")) return a;
    if (const char* b = std::getenv("TR_BUILD")) return fs::path(b) / "archive";
    return "archive";
}

// The kind picks the checks. Music must be stereo and long, and both effect kinds mono and short.
// An Effect must fade out, while LoopedEffect and Music must join end to start instead.
enum class Kind { Effect, LoopedEffect, Music };

struct Item {
    // Relative to ArchiveRoot(), with forward slashes and the extension. NoItemsBeyondTheNamedOnes
    // compares it as plain text, so its spelling must match the file on disk exactly.
    const char* path;
    Kind kind;
};

// The items the game plays by name: GAME\SOUNDS\X is "GAME_X", LOGO\SOUNDS\X is "LOGO_X",
// MUSIC\PLAYn is "MUSIC_PLAYn".
const Item kItems[] = {
    {"GAME/SOUNDS/BUTTONCLICK.OGG", Kind::Effect},
    {"GAME/SOUNDS/DIALOGPOPUP.OGG", Kind::Effect},
    {"GAME/SOUNDS/GAMEPLAYTIP.OGG", Kind::Effect},
    {"GAME/SOUNDS/BADCLICK.OGG", Kind::Effect},
    {"GAME/SOUNDS/TICK.OGG", Kind::Effect},
    {"GAME/SOUNDS/CHEAT.OGG", Kind::Effect},
    {"GAME/SOUNDS/PIECEPICKUP.OGG", Kind::Effect},
    {"GAME/SOUNDS/PIECEPICKUPSINGLE.OGG", Kind::Effect},
    {"GAME/SOUNDS/PIECEPLACEINGRID.OGG", Kind::Effect},
    {"GAME/SOUNDS/PIECEDROPINRETURN.OGG", Kind::Effect},
    {"GAME/SOUNDS/PIECEROTATE.OGG", Kind::Effect},
    {"GAME/SOUNDS/PIECEEXPLODE.OGG", Kind::Effect},
    {"GAME/SOUNDS/PIECEBELTSTOP.OGG", Kind::Effect},
    {"GAME/SOUNDS/SINGLEPIECEAWARDED.OGG", Kind::Effect},
    {"GAME/SOUNDS/BELTFULLWARNING.OGG", Kind::Effect},
    {"GAME/SOUNDS/BELTBOMB.OGG", Kind::Effect},
    {"GAME/SOUNDS/ROWPACK1.OGG", Kind::Effect},
    {"GAME/SOUNDS/ROWPACK2.OGG", Kind::Effect},
    {"GAME/SOUNDS/ROWPACK3.OGG", Kind::Effect},
    {"GAME/SOUNDS/ROWPACK4.OGG", Kind::Effect},
    {"GAME/SOUNDS/CARGODOOROPEN.OGG", Kind::Effect},
    {"GAME/SOUNDS/CARGODOORCLOSE.OGG", Kind::Effect},
    {"GAME/SOUNDS/CARGODOORSHUT.OGG", Kind::Effect},
    {"GAME/SOUNDS/LEVELPASS.OGG", Kind::Effect},
    {"GAME/SOUNDS/LEVELFAIL.OGG", Kind::Effect},
    {"GAME/SOUNDS/GAMEOVER.OGG", Kind::Effect},
    {"GAME/SOUNDS/CLICKOUT.OGG", Kind::Effect},
    {"GAME/SOUNDS/TIMERPENALTY.OGG", Kind::Effect},
    {"GAME/SOUNDS/TICTOC.OGG", Kind::Effect},
    {"GAME/SOUNDS/SIGNDROPIN.OGG", Kind::Effect},
    {"GAME/SOUNDS/SIGNDROPOUT.OGG", Kind::Effect},
    {"GAME/SOUNDS/SIGNDROPSTOP.OGG", Kind::Effect},
    {"GAME/SOUNDS/NUMBERCOUNTERTICK.OGG", Kind::Effect},
    {"GAME/SOUNDS/NUMBERCOUNTERSPLASH.OGG", Kind::Effect},
    {"GAME/SOUNDS/CITYPLATEOUTRO.OGG", Kind::Effect},
    {"GAME/SOUNDS/CITYCLICKTOCONTINUE.OGG", Kind::Effect},
    {"GAME/SOUNDS/SCENICMODESELECTED.OGG", Kind::Effect},
    {"GAME/SOUNDS/COURIERMODESELECTED.OGG", Kind::Effect},
    {"GAME/SOUNDS/BONUSSIGNFLYIN.OGG", Kind::Effect},
    {"GAME/SOUNDS/BONUSSIGNFLYSTOP.OGG", Kind::Effect},
    {"GAME/SOUNDS/BONUSTIMERAPPEAR.OGG", Kind::Effect},
    {"GAME/SOUNDS/BONUSTIMERCOUNTUP.OGG", Kind::Effect},
    {"GAME/SOUNDS/BONUSTIMERCOUNTUPSTOP.OGG", Kind::Effect},
    {"GAME/SOUNDS/BONUSLEVELSTART.OGG", Kind::Effect},
    {"GAME/SOUNDS/BONUSTIMEREXPIRED.OGG", Kind::Effect},
    {"GAME/SOUNDS/BONUSDIDBAD.OGG", Kind::Effect},
    {"GAME/SOUNDS/BONUSDIDGOOD.OGG", Kind::Effect},
    {"GAME/SOUNDS/BONUSDIDPERFECT.OGG", Kind::Effect},
    {"GAME/SOUNDS/TIMEBONUS.OGG", Kind::Effect},
    {"GAME/SOUNDS/SINGLEBONUS.OGG", Kind::Effect},
    {"GAME/SOUNDS/MULTIPLIER.OGG", Kind::Effect},
    {"GAME/SOUNDS/TRAINWHISTLE.OGG", Kind::Effect},
    {"GAME/SOUNDS/TRAINSTOPPING.OGG", Kind::Effect},
    {"GAME/SOUNDS/TRAINDEPARTING.OGG", Kind::Effect},
    {"GAME/SOUNDS/TRAINLOADINGDONEWHISTLE.OGG", Kind::Effect},
    {"GAME/SOUNDS/TRAINSTARTING.OGG", Kind::Effect},
    {"GAME/SOUNDS/TRAINSTARTINGHORZ.OGG", Kind::Effect},
    // The arrival sounds play looped from the entry's own buffer.
    {"GAME/SOUNDS/TRAINARRIVING1.OGG", Kind::LoopedEffect},
    {"GAME/SOUNDS/TRAINARRIVING2.OGG", Kind::LoopedEffect},
    {"GAME/SOUNDS/TRAINARRIVING3.OGG", Kind::LoopedEffect},
    {"GAME/SOUNDS/TRAINARRIVING4.OGG", Kind::LoopedEffect},
    {"GAME/SOUNDS/TRAINARRIVING5.OGG", Kind::LoopedEffect},
    {"GAME/SOUNDS/TRAINLIGHTSARRIVING.OGG", Kind::Effect},
    {"LOGO/SOUNDS/DRUMS.OGG", Kind::Effect},
    {"LOGO/SOUNDS/SYMBAL.OGG", Kind::Effect},
    {"MUSIC/PLAY1.OGG", Kind::Music},
    {"MUSIC/PLAY2.OGG", Kind::Music},
    {"MUSIC/PLAY3.OGG", Kind::Music},
    {"MUSIC/PLAY4.OGG", Kind::Music},
    {"MUSIC/PLAY5.OGG", Kind::Music},
};

// When ok is false the other fields keep their defaults, so the tests assert ok before they
// measure anything.
struct Decoded {
    bool ok = false;
    long streams = 0;
    // Stays empty when the file has no such comment, which then matches no decoded size.
    std::string origSize;
    trs::Pcm pcm;
};

// Reads the whole file into memory as interleaved float samples, at the file's own rate and
// channel count.
Decoded Decode(const fs::path& file) {
    Decoded d;
    OggVorbis_File vf;
    // A failed open leaves nothing to release, so this return needs no ov_clear.
    if (ov_fopen(file.string().c_str(), &vf) != 0) return d;
    d.ok = true;
    d.streams = ov_streams(&vf);
    d.pcm.channels = ov_info(&vf, -1)->channels;
    d.pcm.rate = int(ov_info(&vf, -1)->rate);
    // The comment text belongs to vf, so it is copied into the string before ov_clear frees it.
    if (const char* s = vorbis_comment_query(ov_comment(&vf, 0), "ORIGSIZE", 0)) d.origSize = s;
    for (;;) {
        float** p = nullptr;
        int link = 0;
        // n counts frames per channel, and may be fewer than the 4096 asked for.
        long n = ov_read_float(&vf, &p, 4096, &link);
        // Zero is the end of the stream and a negative value an error. Either ends the loop, so a
        // broken stream comes out short and no longer agrees with its ORIGSIZE.
        if (n <= 0) break;
        // The decoder hands over one array per channel; this weaves them together frame by frame,
        // the layout that the index i * channels + c relies on.
        for (long i = 0; i < n; i++)
            for (int c = 0; c < d.pcm.channels; c++) d.pcm.samples.push_back(p[c][i]);
    }
    ov_clear(&vf);
    return d;
}

// Amplitude to decibels: 1.0 gives 0 dB and 0.5 about -6 dB. The floor of 1e-9 turns pure silence
// into -180 dB rather than minus infinity.
double Db(double v) { return 20.0 * std::log10(std::max(v, 1e-9)); }

// A high percentile of the sample-to-sample differences of one channel: a typical large step.
double TypicalStep(const trs::Pcm& pcm, int c) {
    std::vector<double> steps;
    for (size_t i = 1; i < pcm.Frames(); i++)
        steps.push_back(std::fabs(pcm.samples[i * pcm.channels + c] - pcm.samples[(i - 1) * pcm.channels + c]));
    std::sort(steps.begin(), steps.end());
    // The 99th percentile, so a few stray jumps do not set the measure: of 1000 sorted steps it
    // takes index 990. With fewer than two frames there are no steps and the result is 0.
    return steps.empty() ? 0 : steps[steps.size() * 99 / 100];
}

class StagedSoundsTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing archive gives one
    // clear message instead of a failure for every item.
    void SetUp() override {
        ASSERT_TRUE(fs::exists(ArchiveRoot() / "GAME")) << "no staged archive at " << ArchiveRoot() << " (TR_ARCHIVE or TR_BUILD)";
    }
};

TEST_F(StagedSoundsTest, EveryItemDecodesToItsOrigSize) {
    for (const auto& item : kItems) {
        SCOPED_TRACE(item.path);
        const fs::path file = ArchiveRoot() / item.path;
        // ASSERT ends the test at the first missing or undecodable item; the EXPECT checks below
        // carry on to the next one.
        ASSERT_TRUE(fs::exists(file)) << "the game plays this item";
        Decoded d = Decode(file);
        ASSERT_TRUE(d.ok) << "an Ogg Vorbis stream";
        EXPECT_EQ(d.streams, 1) << "one logical stream";
        EXPECT_TRUE(d.pcm.rate == 22050 || d.pcm.rate == 44100) << d.pcm.rate;
        EXPECT_EQ(d.pcm.channels, item.kind == Kind::Music ? 2 : 1);
        // samples.size() already counts both channels, so only the 2 bytes per sample are
        // multiplied in: one second of stereo at 44100 Hz is 88200 samples, or 176400 bytes.
        EXPECT_EQ(d.origSize, std::to_string(d.pcm.samples.size() * 2)) << "ORIGSIZE = decoded 16-bit bytes";
        const double seconds = double(d.pcm.Frames()) / d.pcm.rate;
        if (item.kind == Kind::Music) {
            EXPECT_GE(seconds, 30.0);
            EXPECT_LE(seconds, 90.0);
        } else {
            EXPECT_GE(seconds, 0.01);
            EXPECT_LE(seconds, 4.0) << "effects are short";
        }
    }
}

TEST_F(StagedSoundsTest, AllAtOneLoudness) {
    for (const auto& item : kItems) {
        SCOPED_TRACE(item.path);
        Decoded d = Decode(ArchiveRoot() / item.path);
        ASSERT_TRUE(d.ok);
        const bool music = item.kind == Kind::Music;
        // Music and effects each have their own measure, target and peak cap; these must be chosen
        // together, or a level is held against the wrong target.
        const double level = music ? trs::Rms(d.pcm) : trs::WindowRms(d.pcm);
        const double peak = trs::Peak(d.pcm);
        const double target = music ? trs::kMusicRms : trs::kEffectRms;
        const double cap = music ? trs::kMusicPeak : trs::kEffectPeak;
        // Level or peak limit, whichever came first; the encoder moves either a little.
        const bool atLevel = std::fabs(Db(level) - Db(target)) <= 1.5;
        // A sound with sharp peaks may reach the cap while still below the target level, and
        // passes on its peak alone. 1.5 dB is a factor of about 1.19.
        const bool atPeak = std::fabs(Db(peak) - Db(cap)) <= 1.5;
        EXPECT_TRUE(atLevel || atPeak) << "level " << Db(level) << " dB, peak " << Db(peak) << " dB";
        // The check above would also accept a sound at its peak cap but far over the target; this
        // one sets the upper bound.
        EXPECT_LE(Db(level), Db(target) + 1.5) << "not louder than the rest";
        EXPECT_LT(peak, 0.98) << "no clipping";
    }
}

TEST_F(StagedSoundsTest, OneShotsEndInSilence) {
    for (const auto& item : kItems) {
        if (item.kind != Kind::Effect) continue;
        SCOPED_TRACE(item.path);
        Decoded d = Decode(ArchiveRoot() / item.path);
        ASSERT_TRUE(d.ok);
        // A 200th of a second is 110 frames at 22050 Hz and 220 at 44100 Hz. The min keeps the
        // unsigned frames - tail from wrapping on a shorter sound.
        const size_t frames = d.pcm.Frames(), tail = std::min(frames, size_t(d.pcm.rate / 200));
        double last = 0;
        for (size_t i = (frames - tail) * d.pcm.channels; i < d.pcm.samples.size(); i++)
            last = std::max(last, double(std::fabs(d.pcm.samples[i])));
        EXPECT_LT(last, 0.02) << "the last 5 ms are quiet, so stopping there makes no click";
    }
}

TEST_F(StagedSoundsTest, LoopsJoinWithoutAClick) {
    for (const auto& item : kItems) {
        if (item.kind == Kind::Effect) continue;
        SCOPED_TRACE(item.path);
        Decoded d = Decode(ArchiveRoot() / item.path);
        ASSERT_TRUE(d.ok);
        const trs::Pcm& p = d.pcm;
        // Channels are judged apart, because neighbours in the interleaved data belong to
        // different channels.
        for (int c = 0; c < p.channels; c++) {
            // For channel 1 of a stereo item with 1000 frames this compares samples[1] with
            // samples[1999].
            const double seam = std::fabs(p.samples[c] - p.samples[(p.Frames() - 1) * p.channels + c]);
            // The limit comes from the item itself: a rough, noisy sound hides a larger jump than
            // a smooth one.
            EXPECT_LE(seam, TypicalStep(p, c)) << "channel " << c << ": the jump from the last sample to the first";
        }
    }
}

// The reverse of EveryItemDecodesToItsOrigSize: that test finds missing files, this one finds
// extra ones.
TEST_F(StagedSoundsTest, NoItemsBeyondTheNamedOnes) {
    // "GAME_LEVELCHANGE" and "GAME_CITYSELECTOUTRO" are asked for but must play nothing.
    std::set<std::string> named;
    for (const auto& item : kItems) named.insert(item.path);
    for (const char* folder : {"GAME/SOUNDS", "LOGO/SOUNDS", "MUSIC"}) {
        const fs::path dir = ArchiveRoot() / folder;
        ASSERT_TRUE(fs::is_directory(dir)) << folder;
        // The walk does not descend, so a subfolder counts as one unnamed entry and fails as well.
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string rel = std::string(folder) + "/" + e.path().filename().string();
            EXPECT_TRUE(named.count(rel)) << rel << " is no sound the game plays";
        }
    }
    // The loop above catches these two only while kItems leaves them out; these checks hold even
    // if someone adds them to the list.
    EXPECT_FALSE(fs::exists(ArchiveRoot() / "GAME/SOUNDS/LEVELCHANGE.OGG"));
    EXPECT_FALSE(fs::exists(ArchiveRoot() / "GAME/SOUNDS/CITYSELECTOUTRO.OGG"));
}

}  // namespace
