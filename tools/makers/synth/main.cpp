// trsynth: makes a sound or music item of the archive from its recipe.
//   trsynth RECIPE.sound|RECIPE.tune OUT.OGG
// The recipe format is described in README.md beside this file: instruments (sine, triangle,
// square, saw, noise, fm, pluck, sleigh, drum) with envelopes and filters; effects as layered
// "play" sweeps timed in seconds; tunes as voices of notes timed in beats. Tunes and "loop"
// sounds join their end to their start sample for sample. Output is deterministic.

#include "OggWriter.h"
#include "Recipe.h"
#include "Render.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: trsynth RECIPE OUT.OGG\n");
        return 2;
    }
    trs::Recipe recipe;
    std::string error;
    if (!trs::LoadRecipe(argv[1], recipe, error)) {
        std::fprintf(stderr, "trsynth: %s\n", error.c_str());
        return 1;
    }
    const trs::Pcm pcm = trs::Render(recipe);
    const fs::path out = argv[2];
    const std::vector<uint8_t> ogg = trs::EncodeOgg(pcm, recipe.quality, trs::SerialFor(out.filename().string()));
    if (ogg.empty()) {
        std::fprintf(stderr, "trsynth: %s: the encoder refused the sound\n", argv[1]);
        return 1;
    }
    // Written beside the target and renamed, so a failed run leaves no half item behind.
    const fs::path tmp = out.string() + ".part";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(ogg.data()), std::streamsize(ogg.size()));
        if (!f) {
            std::fprintf(stderr, "trsynth: cannot write %s\n", tmp.string().c_str());
            return 1;
        }
    }
    std::error_code ec;
    fs::rename(tmp, out, ec);
    if (ec) {
        std::fprintf(stderr, "trsynth: cannot write %s: %s\n", out.string().c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}
