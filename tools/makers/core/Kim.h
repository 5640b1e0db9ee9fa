#pragma once
// A KIM image-script composer for previews and checks: it runs every picture command the
// game's interpreter knows and records the text commands instead of drawing them.

#include "Image.h"

#include <functional>
#include <string>
#include <vector>

namespace trm {

struct KimText {
    std::string command;  // "text" or "textallimg"
    std::string id;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string font;
    int sizeX = 0, sizeY = 0;
    Rgb colour{255, 255, 255};
    int opacity = 85;
    int shadowX = 0, shadowY = 0;
    Rgb shadowColour{0, 0, 0};
    int shadowOpacity = 127;
    int lineSpacing = 0;
    std::string horizontal, vertical, wrap;
    int line = 0;
};

struct KimResult {
    int code = -1;  // the interpreter's result: commands run, or a negative failure code
    Image image;    // alpha 255 everywhere: the target is 24-bit
    std::vector<std::string> pictures;  // every picture path the script reads
    std::vector<KimText> texts;
    std::vector<std::string> problems;  // commands that failed, with their line
};

// Reads an archive picture by the script's path; false when it is missing or unreadable.
using KimPictureLoader = std::function<bool(const std::string& path, Image& out)>;

KimResult RunKim(const std::string& script, const KimPictureLoader& load);

}  // namespace trm
