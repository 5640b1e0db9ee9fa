/*
 * Turns UTF-8 text into coverage masks with FreeType and paints them into images. Open must
 * succeed before Render yields a mask; Render decodes the string, rasterises each glyph and merges
 * them around a common baseline. DrawText breaks text into lines using Advance, places them in the
 * box, and paints each mask through PaintCoverage. The sizing methods set the pixel size on the
 * one shared face at every call, so no size carries over between them.
 */
#include "Glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <sstream>

namespace trm {

struct Font::Impl {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    // FT_New_Memory_Face does not copy the font data, so this buffer must stay unchanged and alive
    // as long as the face.
    std::vector<uint8_t> bytes;
};

Font::Font() : impl_(std::make_unique<Impl>()) {}

// The face goes before the library that owns it, and both go before impl_ frees the bytes.
Font::~Font() {
    if (impl_->face) FT_Done_Face(impl_->face);
    if (impl_->lib) FT_Done_FreeType(impl_->lib);
}

bool Font::Open(const std::string& path, std::string* err) {
    if (!ReadFile(path, impl_->bytes) || impl_->bytes.empty()) {
        if (err) *err = path + ": cannot read";
        return false;
    }
    // The library is kept when the face fails to load, so a later Open reuses it.
    if (!impl_->lib && FT_Init_FreeType(&impl_->lib) != 0) {
        if (err) *err = "FreeType does not start";
        return false;
    }
    if (FT_New_Memory_Face(impl_->lib, impl_->bytes.data(), static_cast<FT_Long>(impl_->bytes.size()), 0, &impl_->face) != 0) {
        if (err) *err = path + ": not a font";
        // Keeps IsOpen false and stops the destructor from releasing a face that was never made.
        impl_->face = nullptr;
        return false;
    }
    return true;
}

bool Font::IsOpen() const { return impl_->face != nullptr; }

// The lead byte's top bits give the sequence length, and each following byte adds six bits. C3 A9
// starts as 3 and becomes 3 * 64 + 41 = 233, the code point of é.
std::u32string Utf8ToU32(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int n;
        if (c < 0x80) cp = c, n = 1;
        else if ((c >> 5) == 6) cp = c & 0x1F, n = 2;
        else if ((c >> 4) == 14) cp = c & 0x0F, n = 3;
        else if ((c >> 3) == 30) cp = c & 0x07, n = 4;
        else {
            // A stray continuation byte or an invalid lead byte is dropped and decoding resumes at
            // the next byte.
            ++i;
            continue;
        }
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += cp;
        i += n;
    }
    return out;
}

int Font::LineHeight(int px) const {
    if (!impl_->face) return px;
    FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(px));
    // FreeType metrics are in 1/64 pixel, hence the shift by 6.
    return static_cast<int>(impl_->face->size->metrics.height >> 6);
}

// Measures by rendering the whole run, so it costs as much as drawing; without a face it gives 0.
int Font::Advance(const std::string& utf8, int px) const { return Render(utf8, px).advance; }

// Works in two passes: the first collects glyph bitmaps and the run's extent, the second copies
// them into a mask of the final size.
Coverage Font::Render(const std::string& utf8, int px) const {
    Coverage cov;
    FT_Face face = impl_->face;
    if (!face) return cov;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
    int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    int descent = static_cast<int>(-(face->size->metrics.descender >> 6));
    struct Piece {
        int x, top, w, h;
        std::vector<uint8_t> a;
    };
    std::vector<Piece> pieces;
    // Despite its name, minTop holds the greatest height above the baseline. Starting from ascent
    // and descent gives even an empty run the full line height.
    int pen = 0, minX = 0, maxX = 0, minTop = ascent, maxBottom = descent;
    for (char32_t cp : Utf8ToU32(utf8)) {
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
        FT_GlyphSlot g = face->glyph;
        Piece p{pen + g->bitmap_left, g->bitmap_top, static_cast<int>(g->bitmap.width), static_cast<int>(g->bitmap.rows), {}};
        // The bitmap is copied because the next FT_Load_Char overwrites the glyph slot.
        p.a.resize(static_cast<size_t>(p.w) * p.h);
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) p.a[static_cast<size_t>(y) * p.w + x] = g->bitmap.buffer[y * g->bitmap.pitch + x];
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x + p.w);
        minTop = std::max(minTop, p.top);
        maxBottom = std::max(maxBottom, p.h - p.top);
        pen += static_cast<int>(g->advance.x >> 6);
        pieces.push_back(std::move(p));
    }
    // Counting the pen keeps trailing spaces, which have no pixels, inside the width.
    maxX = std::max(maxX, pen);
    cov.w = maxX - minX;
    cov.h = minTop + maxBottom;
    // A first glyph reaching 2 pixels left of the pen gives minX -2 and originX 2, so its pixels
    // start at column 0.
    cov.originX = -minX;
    cov.baseline = minTop;
    cov.advance = pen;
    cov.a.assign(static_cast<size_t>(std::max(0, cov.w)) * std::max(0, cov.h), 0);
    for (auto& p : pieces)
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                int cx = p.x + cov.originX + x, cy = cov.baseline - p.top + y;
                if (cx < 0 || cy < 0 || cx >= cov.w || cy >= cov.h) continue;
                uint8_t& d = cov.a[static_cast<size_t>(cy) * cov.w + cx];
                // Taking the larger value keeps overlapping glyphs from erasing each other's
                // edges.
                d = std::max(d, p.a[static_cast<size_t>(y) * p.w + x]);
            }
    return cov;
}

void PaintCoverage(Image& dst, const Coverage& cov, int x, int y, Rgb c, int opacity) {
    for (int j = 0; j < cov.h; ++j)
        for (int i = 0; i < cov.w; ++i) {
            // Coverage 128 at opacity 127 gives 63. The 127 added below rounds the blend to
            // nearest; the destination's alpha is left alone.
            int a = cov.At(i, j) * opacity / 255;
            if (!a || !dst.Inside(x + i, y + j)) continue;
            uint8_t* d = dst.At(x + i, y + j);
            d[0] = static_cast<uint8_t>((c.r * a + d[0] * (255 - a) + 127) / 255);
            d[1] = static_cast<uint8_t>((c.g * a + d[1] * (255 - a) + 127) / 255);
            d[2] = static_cast<uint8_t>((c.b * a + d[2] * (255 - a) + 127) / 255);
        }
}

void DrawText(Image& dst, const Font& font, const std::string& utf8, const TextBox& box) {
    // Box corners are inclusive, hence the + 1.
    int width = box.x2 - box.x1 + 1;
    std::vector<std::string> lines;
    std::string para;
    std::istringstream in(utf8);
    while (std::getline(in, para)) {
        if (!box.wrap) {
            lines.push_back(para);
            continue;
        }
        std::istringstream words(para);
        std::string word, line;
        while (words >> word) {
            std::string trial = line.empty() ? word : line + " " + word;
            // A first word is accepted whatever its width, so an overlong word gets its own line
            // and no empty line precedes it.
            if (!line.empty() && font.Advance(trial, box.px) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = trial;
            }
        }
        lines.push_back(line);
    }
    // As the game's text engine: a line spacing is the distance from one line to the next, in
    // pixels; 0 takes the font's own line height.
    const int fontLh = font.LineHeight(box.px);
    int lh = box.lineSpacing > 0 ? box.lineSpacing : fontLh;
    int total = lh * static_cast<int>(lines.size());
    int y = box.y1;
    // A box from 10 to 49 with 30 pixels of text starts at 15. Text taller than the box starts
    // above it and loses both ends to the clip.
    if (box.v == VAlign::Centre) y = box.y1 + (box.y2 - box.y1 + 1 - total) / 2;
    if (box.v == VAlign::Bottom) y = box.y2 + 1 - total;
    // Painting goes to a copy, and only the box, extended by the shadow offsets, is copied back.
    Image layer = dst;
    for (const auto& line : lines) {
        Coverage cov = font.Render(line, box.px);
        int x = box.x1;
        if (box.h == HAlign::Centre) x = box.x1 + (width - cov.advance) / 2;
        if (box.h == HAlign::Right) x = box.x2 + 1 - cov.advance;
        int top = y + (fontLh - cov.h) / 2;
        if (box.shadowX || box.shadowY)
            PaintCoverage(layer, cov, x - cov.originX + box.shadowX, top + box.shadowY, box.shadowColour, box.shadowOpacity);
        // The pen origin lies originX columns inside the mask, so subtracting it puts the pen at
        // x.
        PaintCoverage(layer, cov, x - cov.originX, top, box.colour, box.opacity);
        y += lh;
    }
    // The text stays inside its box, as the game's text engine clips it there.
    for (int j = std::max(0, box.y1); j <= std::min(dst.h - 1, box.y2 + box.shadowY); ++j)
        for (int i = std::max(0, box.x1); i <= std::min(dst.w - 1, box.x2 + box.shadowX); ++i)
            std::copy_n(layer.At(i, j), 4, dst.At(i, j));
}

}  // namespace trm
