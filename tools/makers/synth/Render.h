#pragma once
// Turns a recipe into interleaved float samples at one loudness.

#include "Recipe.h"

#include <vector>

namespace trs {

// Loudness of every item. Effects are measured on their loudest short window, music on the
// whole track; whichever of level and peak limit is reached first sets the gain.
constexpr double kEffectRms = 0.2;     // about -14 dBFS
constexpr double kEffectPeak = 0.89;   // -1 dBFS
constexpr double kMusicRms = 0.125;    // about -18 dBFS: music sits under the effects
constexpr double kMusicPeak = 0.79;    // -2 dBFS
constexpr double kWindowSeconds = 0.05;

struct Pcm {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved
    size_t Frames() const { return channels ? samples.size() / size_t(channels) : 0; }
};

// The loudest RMS over windows of kWindowSeconds (channels together), and the peak.
double WindowRms(const Pcm& pcm);
double Rms(const Pcm& pcm);
double Peak(const Pcm& pcm);

// Renders without normalising (for tests of the sound itself).
Pcm RenderRaw(const Recipe& recipe);
// Renders and brings the result to the loudness of its kind.
Pcm Render(const Recipe& recipe);

}  // namespace trs
