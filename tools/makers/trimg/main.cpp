// trimg: the pixel work of the asset pipeline.
//   trimg key IN.png OUT.png [--threshold N] [--matte RRGGBB] [--matte-image BG.png --at CX,CY]
//                            [--mask REF.png] [--opaque] [--rgba] [--size WxH]
//   trimg digits --font F --px N --out DIR [--name FRAME%02d.PNG] --glyph FRAME=TEXT ...
//                [--fill TOP,BOTTOM] [--outline RRGGBB] [--outline-width R] [--shadow RRGGBB]
//                [--shadow-offset DX,DY] [--cell-width N] [--height N]
//   trimg sheet ARCHIVE OUTDIR --font F.ttf [--texts LIST]
//   trimg zoom IN.png OUT.png FACTOR [X,Y,W,H]
//   trimg mock OUT.png ARCHIVE --font F [--texts LIST] BACKGROUND [ITEM@X,Y ...]

#include "Archive.h"
#include "Glyphs.h"
#include "Image.h"
#include "Kim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace trm;

namespace {

// Runs one image command per process: main picks a handler by the first argument, hands it the
// rest, and returns its result as the exit status. Each handler parses its options, loads its
// input, builds images in memory and writes them as PNG. The first failure goes through Fail,
// which prints the reason and yields 1 for the handler to return. Key and Digits pass their pixels
// through KeyImage, except under --rgba, while Sheet and Mock load frames through ArchiveTree and
// add script texts with DrawKimTexts. Fonts and text lists live in the handler that opened them;
// there are no globals.
int Fail(const std::string& msg) {
    std::fprintf(stderr, "trimg: %s\n", msg.c_str());
    return 1;
}

// Splits at the first separator and returns false only when there is none, leaving a and b
// untouched. The halves go through atoi, so a half that is not a number counts as 0: "12x" with
// 'x' gives 12 and 0.
bool ParsePair(const std::string& s, char sep, int& a, int& b) {
    auto at = s.find(sep);
    if (at == std::string::npos) return false;
    a = std::atoi(s.substr(0, at).c_str());
    b = std::atoi(s.substr(at + 1).c_str());
    return true;
}

// Reads every option before opening IN, so a bad option fails before the source is loaded. Options
// that depend on the source size (--at, --size, --mask) are only stored in the loop and are
// checked or converted after ReadPng.
int Key(std::vector<std::string> args) {
    if (args.size() < 2) return Fail("key needs IN and OUT");
    std::string in = args[0], out = args[1];
    KeyOptions opt;
    // opt holds plain pointers to these two images, so they must stay alive until KeyImage has
    // returned.
    Image matteImage, mask;
    bool rgba = false;
    // A negative wantW means that no --size was given and the size check is skipped.
    int wantW = -1, wantH = -1;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the argument after the option by advancing i, so the loop does not see it
        // again. At the end of the list it gives an empty string, which the number options read as
        // 0 and ParsePair rejects.
        auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
        if (a == "--threshold") opt.threshold = std::atoi(next().c_str());
        else if (a == "--matte") {
            if (!ParseHexColour(next(), opt.matte)) return Fail("bad --matte colour");
        } else if (a == "--matte-image") {
            std::string err;
            if (!ReadPng(next(), matteImage, &err)) return Fail(err);
            opt.matteImage = &matteImage;
        } else if (a == "--at") {
            int cx, cy;
            if (!ParsePair(next(), ',', cx, cy)) return Fail("bad --at");
            opt.matteX = cx;  // turned into the top-left below, once the size is known
            opt.matteY = cy;
        } else if (a == "--mask") {
            std::string err;
            if (!ReadPng(next(), mask, &err)) return Fail(err);
            opt.mask = &mask;
        } else if (a == "--opaque") opt.opaque = true;
        else if (a == "--rgba") rgba = true;
        else if (a == "--size") {
            if (!ParsePair(next(), 'x', wantW, wantH)) return Fail("bad --size");
        } else return Fail("unknown option " + a);
    }
    Image src;
    std::string err;
    if (!ReadPng(in, src, &err)) return Fail(err);
    // --size never scales: it demands that the source already has exactly this size.
    if (wantW >= 0 && (src.w != wantW || src.h != wantH))
        return Fail(in + ": is " + std::to_string(src.w) + "x" + std::to_string(src.h) + ", wanted " +
                    std::to_string(wantW) + "x" + std::to_string(wantH));
    // The mask must match the source in both dimensions.
    if (opt.mask && (mask.w != src.w || mask.h != src.h)) return Fail(in + ": mask size differs");
    // --at names the centre of the frame on the matte image, and the subtraction turns it into the
    // top-left corner. A 41x21 frame at 320,240 gets 320 - 20 = 300 and 240 - 10 = 230.
    if (opt.matteImage) {
        // The frame's hot spot is its centre (integer halves), as the engine draws it.
        opt.matteX -= src.w / 2;
        opt.matteY -= src.h / 2;
    }
    // This branch returns before KeyImage, so threshold, matte and --opaque have no effect on the
    // result. It steps four bytes a pixel and hands over only the first three, leaving the fourth
    // as it was read.
    if (rgba) {
        for (size_t i = 0; i < src.px.size(); i += 4) NudgeFromKey(src.px[i], src.px[i + 1], src.px[i + 2]);
        return WritePng(out, src, true, &err) ? 0 : Fail(err);
    }
    Image keyed = KeyImage(src, opt);
    return WritePng(out, keyed, false, &err) ? 0 : Fail(err);
}

// Grey-level mask helpers for the digit maker.
struct Mask {
    int w = 0, h = 0;
    std::vector<float> v;
    Mask(int width, int height) : w(width), h(height), v(static_cast<size_t>(w) * h, 0.f) {}
    float At(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0.f : v[static_cast<size_t>(y) * w + x]; }
    float& Ref(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
};

// Grows the shape by r pixels with a soft edge: each output pixel takes the strongest neighbour
// after weighting by distance. The result is the solid grown shape, not a hollow ring, so the fill
// has to be drawn over it afterwards.
Mask Dilate(const Mask& m, float r) {
    Mask out(m.w, m.h);
    // The extra pixel covers the soft edge, which reaches half a pixel beyond r. For r = 1.5 the
    // search goes 3 pixels each way.
    int ri = static_cast<int>(std::ceil(r)) + 1;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float best = 0;
            for (int dy = -ri; dy <= ri; ++dy)
                for (int dx = -ri; dx <= ri; ++dx) {
                    float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                    // The weight is 1 up to r - 0.5, falls in a straight line and is 0 from r +
                    // 0.5. For r = 1.5 a direct neighbour counts fully, a diagonal one (distance
                    // 1.414) about 0.59, and one two pixels away not at all.
                    float weight = std::clamp(r + 0.5f - d, 0.f, 1.f);
                    // The maximum, unlike a sum, keeps the coverage of overlapping neighbours from
                    // adding up beyond that of the strongest one.
                    best = std::max(best, m.At(x + dx, y + dy) * weight);
                }
            out.Ref(x, y) = best;
        }
    return out;
}

// Lays colour c with opacity a over the RGBA pixel d. The stored colour is not multiplied by
// alpha, so the blend is divided by the resulting opacity oa. Half-opaque colour over an empty
// pixel keeps its full colour and gets alpha 128.
void Over(uint8_t* d, Rgb c, float a) {
    float da = d[3] / 255.f;
    float oa = a + da * (1 - a);
    // Nothing is visible in either layer, and the division below would be by zero.
    if (oa <= 0) return;
    const float src[3] = {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
    for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(std::lround((src[k] * a + d[k] * da * (1 - a)) / oa));
    d[3] = static_cast<uint8_t>(std::lround(oa * 255));
}

// Blends in a straight line from a (t = 0) to b (t = 1). The clamp matters to Digits, where rows
// above or below the gradient's span would otherwise run past the end colours.
Rgb Mix(Rgb a, Rgb b, float t) {
    t = std::clamp(t, 0.f, 1.f);
    return Rgb{static_cast<uint8_t>(std::lround(a.r + (b.r - a.r) * t)), static_cast<uint8_t>(std::lround(a.g + (b.g - a.g) * t)),
               static_cast<uint8_t>(std::lround(a.b + (b.b - a.b) * t))};
}

// Works in two passes. The first renders all glyphs and measures them together, because the
// baseline, frame height and digit width depend on the whole set; the second composes, keys and
// writes one frame per glyph.
int Digits(std::vector<std::string> args) {
    std::string fontPath, outDir, pattern = "FRAME%02d.PNG";
    int px = 16, cellWidth = -1, height = -1;
    float outlineWidth = 1.5f;
    Rgb top{255, 240, 190}, bottom{242, 193, 78}, outline{10, 18, 48}, shadow{10, 18, 48};
    int sdx = 1, sdy = 2;
    std::vector<std::pair<int, std::string>> glyphs;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
        if (a == "--font") fontPath = next();
        else if (a == "--px") px = std::atoi(next().c_str());
        else if (a == "--out") outDir = next();
        else if (a == "--name") pattern = next();
        else if (a == "--cell-width") cellWidth = std::atoi(next().c_str());
        else if (a == "--height") height = std::atoi(next().c_str());
        else if (a == "--outline-width") outlineWidth = static_cast<float>(std::atof(next().c_str()));
        else if (a == "--outline") {
            if (!ParseHexColour(next(), outline)) return Fail("bad --outline");
        } else if (a == "--shadow") {
            if (!ParseHexColour(next(), shadow)) return Fail("bad --shadow");
        } else if (a == "--shadow-offset") {
            if (!ParsePair(next(), ',', sdx, sdy)) return Fail("bad --shadow-offset");
        } else if (a == "--fill") {
            std::string v = next();
            auto c = v.find(',');
            if (c == std::string::npos || !ParseHexColour(v.substr(0, c), top) || !ParseHexColour(v.substr(c + 1), bottom))
                return Fail("bad --fill");
        } else if (a == "--glyph") {
            std::string v = next();
            // Only the first '=' separates, so the text may itself contain one: "11==" makes frame
            // 11 show "=".
            auto eq = v.find('=');
            if (eq == std::string::npos) return Fail("bad --glyph " + v);
            glyphs.emplace_back(std::atoi(v.substr(0, eq).c_str()), v.substr(eq + 1));
        } else return Fail("unknown option " + a);
    }
    if (fontPath.empty() || outDir.empty() || glyphs.empty()) return Fail("digits needs --font, --out and --glyph");
    Font font;
    std::string err;
    if (!font.Open(fontPath, &err)) return Fail(err);
    fs::create_directories(outDir);

    // Every frame shares one baseline and height, so a row of frames lines up on their centres.
    int pad = static_cast<int>(std::ceil(outlineWidth));
    // The ink rows of "0" stand for all digits when centring and when placing the gradient,
    // whether or not "0" is among the requested glyphs.
    Coverage zero = font.Render("0", px);
    int digitAdvance = 0, ascent = 0, descent = 0;
    // Both limits start at the opposite end, so the first inked pixel sets them.
    int inkTop = zero.h, inkBottom = 0;
    for (int y = 0; y < zero.h; ++y)
        for (int x = 0; x < zero.w; ++x)
            if (zero.At(x, y) > 0) inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
    std::vector<Coverage> covs;
    for (auto& [n, text] : glyphs) {
        covs.push_back(font.Render(text, px));
        // The line is as tall as the largest part above the baseline plus the largest part below
        // it, and these may come from different glyphs.
        ascent = std::max(ascent, covs.back().baseline);
        descent = std::max(descent, covs.back().h - covs.back().baseline);
        bool digit = text.size() == 1 && std::isdigit(static_cast<unsigned char>(text[0]));
        // The widest digit sets the width for all digits, so digit frames have the same width.
        if (digit) digitAdvance = std::max(digitAdvance, covs.back().advance);
    }
    // Every frame is centred on the ink of the digits, so a number drawn at its hot spots sits
    // centred on its line; signs reaching lower (the comma) make the frame taller on both sides.
    int firstInk = ascent + descent, lastInk = 0;  // rows relative to the top of a line
    for (auto& c : covs)
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                if (c.At(x, y) > 0) {
                    // Moves a row of this glyph into the shared line by lining up the baselines:
                    // with ascent 14 and a glyph baseline of 12, its row 0 is line row 2.
                    firstInk = std::min(firstInk, ascent - c.baseline + y);
                    lastInk = std::max(lastInk, ascent - c.baseline + y);
                }
    int digitTop = ascent - zero.baseline + inkTop, digitBottom = ascent - zero.baseline + inkBottom;
    int centre2 = digitTop + digitBottom;  // twice the centre row, to stay in whole numbers
    // Example with pad 2 and sdy 2: digit rows 3 to 14 give centre2 = 17. Ink starting at row 3
    // needs (17 - 6 + 1) / 2 + 2 = 8 rows above; a comma reaching row 16 needs (32 - 17 + 1) / 2 +
    // 2 + 2 = 12 below. The + 1 rounds halves up so that no ink row is lost.
    int above = (centre2 - 2 * firstInk + 1) / 2 + pad;
    int below = (2 * lastInk - centre2 + 1) / 2 + pad + std::max(0, sdy);
    int half = std::max(above, below);
    // The larger side is used twice, so the computed height is odd and has one middle row: half =
    // 12 gives 25. A --height replaces this, and ink that no longer fits is clipped when the fill
    // is copied.
    int frameH = height > 0 ? height : 2 * half + 1;
    // Continuing the example, 12 - 8 + ascent moves each line row down by 4. The digits land on
    // rows 7 to 18, and the comma's row 20, plus outline and shadow, ends exactly on the last row,
    // 24.
    int baselineY = frameH / 2 - centre2 / 2 + ascent;  // the centre row of the frame is the digits' centre
    // The gradient runs over the ink rows of "0" in every frame, so all glyphs have the same
    // colour at the same height.
    float gradTop = static_cast<float>(baselineY - zero.baseline + inkTop);
    float gradBottom = static_cast<float>(baselineY - zero.baseline + inkBottom);

    for (size_t gi = 0; gi < glyphs.size(); ++gi) {
        const Coverage& c = covs[gi];
        const std::string& text = glyphs[gi].second;
        bool digit = text.size() == 1 && std::isdigit(static_cast<unsigned char>(text[0]));
        int inkL = c.w, inkR = -1;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                if (c.At(x, y) > 0) inkL = std::min(inkL, x), inkR = std::max(inkR, x);
        // A glyph without ink, such as a blank, is treated as one column wide, which keeps the
        // frame width and offset valid.
        if (inkR < inkL) inkL = inkR = 0;
        int inkW = inkR - inkL + 1;
        int frameW;
        int glyphX;  // where coverage column 0 goes
        if (digit) {
            // Digits share one width and are centred by their ink rather than their advance. With
            // advance 9, pad 2 and sdx 1 the frame is 9 + 4 + 1 - 2 = 12 wide; ink 7 wide from
            // column 1 gets glyphX = 5 - 4 = 1 and covers columns 2 to 8.
            frameW = cellWidth > 0 ? cellWidth : digitAdvance + 2 * pad + std::max(0, sdx) - 2;
            glyphX = (frameW - std::max(0, sdx)) / 2 - (inkL + inkW / 2);
        } else {
            // Other signs get a frame cut to their ink, with the outline's room on both sides and
            // the shadow's on the right.
            frameW = inkW + 2 * pad + std::max(0, sdx);
            glyphX = pad - inkL;
        }
        Mask fill(frameW, frameH);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                int fx = glyphX + x, fy = baselineY - c.baseline + y;
                // Coverage falling outside the frame is dropped here. That is needed because
                // --cell-width and --height can make the frame smaller than the glyph, and Ref
                // does not check its arguments.
                if (fx >= 0 && fy >= 0 && fx < frameW && fy < frameH) fill.Ref(fx, fy) = c.At(x, y) / 255.f;
            }
        Mask ring = Dilate(fill, outlineWidth);
        Image out(frameW, frameH, Rgb{0, 0, 0}, 0);
        for (int y = 0; y < frameH; ++y)
            for (int x = 0; x < frameW; ++x) {
                uint8_t* d = out.At(x, y);
                // The shadow is the grown shape moved by (sdx, sdy), so each pixel looks back by
                // that offset. The drawing order shadow, outline, fill must stay, as each layer
                // covers the one before.
                float s = ring.At(x - sdx, y - sdy);
                if (s > 0) Over(d, shadow, s * 0.85f);
                float o = ring.At(x, y);
                if (o > 0) Over(d, outline, o);
                float f = fill.At(x, y);
                if (f > 0) {
                    // A reference with a single ink row, or none, would make the span zero or
                    // negative; the top colour is used then.
                    float t = gradBottom > gradTop ? (y - gradTop) / (gradBottom - gradTop) : 0.f;
                    Over(d, Mix(top, bottom, t), f);
                }
            }
        // The composed RGBA frame goes through the same keying step as the key command, with the
        // outline colour as its matte.
        KeyOptions opt;
        opt.matte = outline;
        opt.threshold = 110;
        Image keyed = KeyImage(out, opt);
        char name[256];
        // The pattern is a printf format that receives the frame number: with the default, frame 7
        // becomes FRAME07.PNG. Names longer than 255 characters are cut.
        std::snprintf(name, sizeof name, pattern.c_str(), glyphs[gi].first);
        if (!WritePng((fs::path(outDir) / name).string(), keyed, false, &err)) return Fail(err);
    }
    return 0;
}

// ---- contact sheets ----

struct SheetFonts {
    Font caption;
    std::map<std::string, std::unique_ptr<Font>> faces;  // script face name -> font
};

// Copies a frame onto the sheet and shows its key-coloured pixels as a grey checkerboard with
// squares of 6 pixels. The pattern is counted from the frame's own corner, so it looks the same
// wherever the cell lies.
void Checker(Image& img, int x0, int y0, const Image& frame) {
    for (int y = 0; y < frame.h; ++y)
        for (int x = 0; x < frame.w; ++x) {
            const uint8_t* s = frame.At(x, y);
            Rgb c{s[0], s[1], s[2]};
            if (IsKey(s[0], s[1], s[2])) {
                bool light = ((x / 6) + (y / 6)) % 2 == 0;
                c = light ? Rgb{206, 206, 214} : Rgb{150, 150, 162};
            }
            img.Set(x0 + x, y0 + y, c);
        }
}

// Draws the texts of a frame script into its image. For each text it picks a face, looks up the
// wording and translates the script's settings into a TextBox.
void DrawKimTexts(Image& img, const KimResult& kim, const TextList& list, SheetFonts& fonts, const ArchiveTree& tree) {
    for (const auto& t : kim.texts) {
        const Font* font = &fonts.caption;
        auto f = fonts.faces.find(t.font);
        if (f == fonts.faces.end()) {
            auto file = list.fonts.find(t.font);
            fs::path p;
            auto face = std::make_unique<Font>();
            // The tests run in this order because each needs the one before: a known face name,
            // then a resolved path, then a font that opens. If one fails, the caption font stays
            // in use and nothing is cached, so the next text with that face tries again.
            if (file != list.fonts.end() && tree.Resolve(file->second, p) && face->Open(p.string())) {
                f = fonts.faces.emplace(t.font, std::move(face)).first;
                font = f->second.get();
            }
        } else {
            font = f->second.get();
        }
        auto it = list.texts.find(Upper(t.id));
        // An id without wording is drawn as the id in square brackets, so a gap in the text list
        // shows up in the picture.
        std::string text = it != list.texts.end() ? it->second : "[" + t.id + "]";
        TextBox box;
        box.x1 = t.x1, box.y1 = t.y1, box.x2 = t.x2, box.y2 = t.y2;
        // The script's size is in 64ths of a pixel here: 1024 gives 16. Results below 6 are raised
        // to 6, so 320 (which gives 5) is drawn at 6.
        box.px = std::max(6, t.sizeY / 64);
        box.colour = t.colour;
        box.opacity = std::clamp(t.opacity, 0, 255);
        box.shadowX = t.shadowX, box.shadowY = t.shadowY;
        box.shadowColour = t.shadowColour;
        box.shadowOpacity = std::clamp(t.shadowOpacity, 0, 255);
        std::string h = Upper(t.horizontal), v = Upper(t.vertical);
        // Case does not matter, and any word other than the two tested means centred. The same
        // holds for the vertical setting; wrapping stays on unless the script says FALSE.
        box.h = h == "LEFT" ? HAlign::Left : h == "RIGHT" ? HAlign::Right : HAlign::Centre;
        box.v = v == "TOP" ? VAlign::Top : v == "BOTTOM" ? VAlign::Bottom : VAlign::Centre;
        box.wrap = Upper(t.wrap) != "FALSE";
        box.lineSpacing = t.lineSpacing;
        DrawText(img, *font, text, box);
    }
}

// Makes one PNG for each folder below the root that directly holds images. For each folder it
// loads all cells, sorts them, computes their places and then draws, because the sheet's size is
// known only after the layout.
int Sheet(std::vector<std::string> args) {
    if (args.size() < 2) return Fail("sheet needs ARCHIVE and OUTDIR");
    fs::path root = args[0], outDir = args[1];
    std::string fontPath, textsPath;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--font" && i + 1 < args.size()) fontPath = args[++i];
        else if (args[i] == "--texts" && i + 1 < args.size()) textsPath = args[++i];
        else return Fail("unknown option " + args[i]);
    }
    SheetFonts fonts;
    std::string err;
    if (!fonts.caption.Open(fontPath, &err)) return Fail(err);
    TextList list;
    if (!textsPath.empty() && !list.Load(textsPath, &err)) return Fail(err);
    ArchiveTree tree(root);
    fs::create_directories(outDir);

    std::vector<fs::path> folders;
    // The iterator yields what lies below the root but not the root itself, so images lying
    // directly in the root get no sheet.
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_directory()) folders.push_back(e.path());
    std::sort(folders.begin(), folders.end());
    int made = 0;
    for (const auto& dir : folders) {
        struct Cell {
            std::string file;
            int number;
            Image img;
            // Positive values are the divisor by which the picture was shrunk, negative ones the
            // enlargement: 2 means half size, -4 means four times. The caption code uses the sign
            // to get back to the frame's own size.
            int factor = 1;
            std::string note;
        };
        std::vector<Cell> cells;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            std::string file = e.path().filename().string();
            if (!IsImageExtension(Extension(file))) continue;
            Cell c{file, FrameNumber(Stem(file)), {}, 1, {}};
            KimResult kim;
            // A frame that cannot be loaded does not stop the run. It becomes a dark red 48x48
            // square with a note, which then passes through the enlargement below like any small
            // frame.
            if (!tree.LoadFrame(e.path(), c.img, &kim)) {
                c.img = Image(48, 48, Rgb{90, 0, 0});
                c.note = "unreadable";
            } else if (Extension(file) == "KIM") {
                DrawKimTexts(c.img, kim, list, fonts, tree);
                if (!kim.problems.empty()) c.note = kim.problems.front();
            }
            if (c.img.w > 600) {
                c.factor = 2;
                c.img = Shrink(c.img, 2);
            } else if (std::max(c.img.w, c.img.h) <= 64) {
                // Small frames are shown enlarged, pixel for pixel, so their edges can be judged.
                c.factor = -(std::max(c.img.w, c.img.h) <= 24 ? 4 : 2);
                int k = -c.factor;
                Image big(c.img.w * k, c.img.h * k);
                for (int yy = 0; yy < big.h; ++yy)
                    for (int xx = 0; xx < big.w; ++xx) std::memcpy(big.At(xx, yy), c.img.At(xx / k, yy / k), 4);
                c.img = big;
            }
            cells.push_back(std::move(c));
        }
        if (cells.empty()) continue;
        // Sorting by number first puts frame 2 before frame 10; the file name settles equal
        // numbers, so the order does not depend on the directory listing.
        std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
            return a.number != b.number ? a.number < b.number : a.file < b.file;
        });
        // Flow the cells into rows under a title line.
        const int margin = 12, captionH = 30, titleH = 30, maxW = 1400;
        int x = margin, y = margin + titleH, rowH = 0, sheetW = 0;
        std::vector<std::pair<int, int>> at;
        for (auto& c : cells) {
            // Cells are at least 96 wide to leave room for the captions under small frames. Such
            // cells step by 108, so twelve fit a row: the thirteenth would start at 1308 and end
            // at 1404, past 1400.
            int cw = std::max(c.img.w, 96);
            // The x > margin test lets the first cell of a row stay there however wide it is;
            // without it such a cell would start a new row needlessly.
            if (x > margin && x + cw > maxW) {
                x = margin;
                y += rowH + captionH + margin;
                rowH = 0;
            }
            at.emplace_back(x, y);
            x += cw + margin;
            rowH = std::max(rowH, c.img.h);
            // x already includes the margin after the cell, so the widest row leaves its right
            // margin in sheetW.
            sheetW = std::max(sheetW, x);
        }
        int sheetH = y + rowH + captionH + margin;
        fs::path rel = fs::relative(dir, root);
        std::string set = SetNameOf(rel);
        std::string heading = set + "   (" + rel.generic_string() + ", " + std::to_string(cells.size()) + " frames)";
        // A folder with few frames may have a heading wider than its cells, so the heading can set
        // the width.
        Image sheet(std::max(sheetW, fonts.caption.Advance(heading, 16) + 2 * margin), sheetH, Rgb{40, 42, 52});
        TextBox title;
        title.x1 = margin, title.y1 = 6, title.x2 = sheet.w - 1, title.y2 = titleH;
        title.px = 16, title.h = HAlign::Left, title.wrap = false;
        DrawText(sheet, fonts.caption, heading, title);
        for (size_t i = 0; i < cells.size(); ++i) {
            auto& c = cells[i];
            auto [cx, cy] = at[i];
            Checker(sheet, cx, cy, c.img);
            TextBox cap;
            cap.x1 = cx, cap.y1 = cy + c.img.h + 2, cap.x2 = cx + std::max(c.img.w, 96) + margin - 2, cap.y2 = cap.y1 + 13;
            cap.px = 11, cap.h = HAlign::Left, cap.wrap = false, cap.colour = Rgb{235, 235, 240};
            DrawText(sheet, fonts.caption, c.file, cap);
            // The second caption line sits 14 pixels lower and ends 29 below the picture, just
            // within captionH. Changing either line's offset means checking that value too.
            cap.y1 += 14, cap.y2 += 14;
            // Undoes the display scaling, so the caption gives the frame's size rather than the
            // cell's: a picture 80 wide with factor -4 is reported as 20.
            int w = c.factor > 0 ? c.img.w * c.factor : c.img.w / -c.factor;
            int h = c.factor > 0 ? c.img.h * c.factor : c.img.h / -c.factor;
            std::string info = "#" + std::to_string(c.number) + "  " + std::to_string(w) + "x" + std::to_string(h) +
                               (c.factor > 1 ? " (1/2)" : c.factor < 0 ? " (x" + std::to_string(-c.factor) + ")" : "");
            if (!c.note.empty()) {
                info += "  " + c.note;
                cap.colour = Rgb{255, 140, 120};
            } else {
                cap.colour = Rgb{170, 200, 255};
            }
            DrawText(sheet, fonts.caption, info, cap);
        }
        if (!WritePng((outDir / (set + ".png")).string(), sheet, false, &err)) return Fail(err);
        ++made;
    }
    std::printf("trimg: %d contact sheets in %s\n", made, outDir.string().c_str());
    return 0;
}

// A mock-up of a screen: a picture with frames drawn keyed, centred where the code puts them.
//   trimg mock OUT.png ARCHIVE --font F --texts LIST ITEM [ITEM@X,Y ...] [fill@X1,Y1,X2,Y2,RRGGBB ...]
// The first item is drawn at the top-left (a background); "@X,Y" items are centred there.
int Mock(std::vector<std::string> args) {
    if (args.size() < 3) return Fail("mock needs OUT ARCHIVE and items");
    std::string out = args[0];
    ArchiveTree tree(args[1]);
    std::string fontPath, textsPath;
    std::vector<std::string> items;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--font" && i + 1 < args.size()) fontPath = args[++i];
        else if (args[i] == "--texts" && i + 1 < args.size()) textsPath = args[++i];
        else items.push_back(args[i]);
    }
    SheetFonts fonts;
    std::string err;
    if (!fonts.caption.Open(fontPath, &err)) return Fail(err);
    TextList list;
    if (!textsPath.empty() && !list.Load(textsPath, &err)) return Fail(err);
    Image canvas;
    for (const auto& item : items) {
        auto at = item.find('@');
        // Without an '@' this takes the whole item, because substr accepts npos as the length.
        std::string path = item.substr(0, at);
        if (path == "fill") {
            int x1, y1, x2, y2;
            char hex[16] = {0};
            Rgb c;
            // All five fields must be read. The limit of 15 characters leaves room for the
            // terminating zero in hex.
            if (std::sscanf(item.c_str() + at + 1, "%d,%d,%d,%d,%15s", &x1, &y1, &x2, &y2, hex) != 5 || !ParseHexColour(hex, c))
                return Fail("bad " + item);
            FillRect(canvas, x1, y1, x2, y2, c);
            continue;
        }
        fs::path file;
        Image img;
        KimResult kim;
        if (!tree.Resolve(path, file) || !tree.LoadFrame(file, img, &kim)) return Fail("cannot load " + path);
        DrawKimTexts(img, kim, list, fonts, tree);
        // An item without a position replaces the whole canvas and its size, so it must come
        // before the items and fills meant to lie on it.
        if (at == std::string::npos) {
            canvas = img;
            continue;
        }
        int x, y;
        if (!ParsePair(item.substr(at + 1), ',', x, y)) return Fail("bad position in " + item);
        // Integer halves, as in Key, so a frame keyed with --at X,Y lands on the same pixels when
        // placed at X,Y here.
        Blit(canvas, img, x - img.w / 2, y - img.h / 2, true);
    }
    return WritePng(out, canvas, false, &err) ? 0 : Fail(err);
}

// Nearest-neighbour enlargement, for looking at small frames closely.
int Zoom(std::vector<std::string> args) {
    if (args.size() < 3) return Fail("zoom needs IN OUT FACTOR [X,Y,W,H]");
    Image src;
    std::string err;
    if (!ReadPng(args[0], src, &err)) return Fail(err);
    // A factor that is 0, negative or not a number becomes 1, which gives a plain copy of the
    // crop.
    int k = std::max(1, std::atoi(args[2].c_str()));
    int cx = 0, cy = 0, cw = src.w, ch = src.h;
    if (args.size() > 3 && std::sscanf(args[3].c_str(), "%d,%d,%d,%d", &cx, &cy, &cw, &ch) != 4) return Fail("bad crop");
    // The corner is clamped first because the allowed width and height depend on it. On a 100x80
    // image the crop 90,70,50,50 becomes 10x10 at 90,70.
    cx = std::clamp(cx, 0, src.w - 1), cy = std::clamp(cy, 0, src.h - 1);
    cw = std::clamp(cw, 1, src.w - cx), ch = std::clamp(ch, 1, src.h - cy);
    Image out(cw * k, ch * k);
    // Integer division maps each block of k by k output pixels to one source pixel: with k = 4,
    // columns 0 to 3 all read column cx.
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) std::memcpy(out.At(x, y), src.At(cx + x / k, cy + y / k), 4);
    return WritePng(args[1], out, false, &err) ? 0 : Fail(err);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Fail("usage: trimg key|digits|sheet ...");
    std::string cmd = argv[1];
    // The handlers see only what follows the command word, so their args[0] is the first operand.
    std::vector<std::string> args(argv + 2, argv + argc);
    if (cmd == "key") return Key(args);
    if (cmd == "digits") return Digits(args);
    if (cmd == "sheet") return Sheet(args);
    if (cmd == "zoom") return Zoom(args);
    if (cmd == "mock") return Mock(args);
    return Fail("unknown command " + cmd);
}
