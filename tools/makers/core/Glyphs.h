#pragma once
// FreeType text for the makers: digit and sign sets, contact-sheet labels, text previews.

#include "Image.h"

#include <memory>
#include <string>
#include <vector>

namespace trm {

// An 8-bit coverage mask; (originX, baseline) is the pen origin of the first glyph inside it.
struct Coverage {
    int w = 0, h = 0;
    int originX = 0, baseline = 0;
    int advance = 0;  // pen advance of the whole run
    std::vector<uint8_t> a;
    uint8_t At(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : a[static_cast<size_t>(y) * w + x]; }
};

class Font {
public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool Open(const std::string& path, std::string* err = nullptr);
    bool IsOpen() const;
    // Renders a UTF-8 run at a pixel size; ascent and descent of the face are included in h.
    Coverage Render(const std::string& utf8, int px) const;
    int Advance(const std::string& utf8, int px) const;
    int LineHeight(int px) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Blends a coverage mask in one colour with its top-left at (x, y).
void PaintCoverage(Image& dst, const Coverage& cov, int x, int y, Rgb colour, int opacity = 255);

enum class HAlign { Left, Centre, Right };
enum class VAlign { Top, Centre, Bottom };

struct TextBox {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int px = 12;
    Rgb colour{255, 255, 255};
    int opacity = 255;
    int shadowX = 0, shadowY = 0;
    Rgb shadowColour{0, 0, 0};
    int shadowOpacity = 127;
    HAlign h = HAlign::Centre;
    VAlign v = VAlign::Centre;
    bool wrap = true;
    int lineSpacing = 0;  // pixels from one line to the next; 0: the font's line height
};

// Lays out and paints text in a box (a preview of what the game's text engine does).
void DrawText(Image& dst, const Font& font, const std::string& utf8, const TextBox& box);

std::u32string Utf8ToU32(const std::string& s);

}  // namespace trm
