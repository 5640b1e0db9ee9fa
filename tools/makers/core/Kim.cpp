/*
 * Runs a KIM script against one picture held in memory. The header is checked first, then the body
 * is cut into logical lines, each line into tokens, and each command changes the result's image or
 * records something beside it. The first command has to create the image, and later ones work on
 * whatever the earlier ones left. A known command that fails after the start is noted in problems
 * and the run goes on, while a bad start, a second start or an unknown command ends it with a
 * negative code.
 */
#include "Kim.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace trm {
namespace {

// The cast to unsigned char matters: tolower is undefined for negative values other than EOF, and
// a char above 127 can be negative.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Splits the script body into logical lines the way the game reads them.
std::vector<std::pair<int, std::string>> ReadLines(const std::string& s, size_t pos, int lineNo) {
    // Each entry pairs a source line number with its text. The number rises on '\n' alone, so a
    // CRLF ending counts once.
    std::vector<std::pair<int, std::string>> lines;
    while (pos < s.size()) {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\r' || s[pos] == '\n')) {
            if (s[pos] == '\n') ++lineNo;
            ++pos;
        }
        if (pos >= s.size()) break;
        std::string line;
        // A backslash keeps every later # of the same line as text, because escaped is reset only
        // when a new line begins: "ab #c" is cut to "ab ", while "a\b #c" stays whole.
        bool escaped = false, comment = false;
        while (pos < s.size() && s[pos] != '\r' && s[pos] != '\n') {
            char c = s[pos++];
            if (comment) continue;
            if (c == '\\') escaped = true;
            if (c == '#' && !escaped) {
                comment = true;
                continue;
            }
            line += c;
            // A logical line holds at most 1023 characters. The rest is not lost: the outer loop
            // picks it up as a further line with the same number.
            if (line.size() >= 1023) break;
        }
        // A line that held nothing but a comment is dropped here, so it never reaches the command
        // loop.
        if (!line.empty()) lines.emplace_back(lineNo, line);
    }
    return lines;
}

// Cuts a line at spaces and tabs, with quotes and backslashes removed from the tokens. A quote may
// open in the middle of a token, so ab"c d" gives the single token "abc d".
std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string tok;
        bool quoted = false;
        while (i < line.size()) {
            char c = line[i];
            // The character after a backslash is taken literally, which lets a space or a quote
            // stand inside a token. A backslash at the very end of the line has nothing to escape
            // and is kept.
            if (c == '\\' && i + 1 < line.size()) {
                tok += line[i + 1];
                i += 2;
                continue;
            }
            if (c == '"') {
                ++i;
                // The closing quote ends the token even with no space behind it, so "a"b gives two
                // tokens, and an empty pair of quotes gives an empty token.
                if (quoted) break;
                quoted = true;
                continue;
            }
            if (!quoted && (c == ' ' || c == '\t')) break;
            tok += c;
            ++i;
        }
        out.push_back(tok);
    }
    return out;
}

// atoi turns text that is not a number into 0, so a misspelt number does not make a command fail.
int ToInt(const std::string& t) { return std::atoi(t.c_str()); }
// Out-of-range channels are clamped instead of wrapping: 300 becomes 255 and -5 becomes 0.
uint8_t ToChannel(const std::string& t) { return static_cast<uint8_t>(std::clamp(ToInt(t), 0, 255)); }

// The state the commands share. It refers to the caller's result and image, so changes land there
// directly and it must not outlive them. Its bool methods return false for a failed command, which
// RunKim turns into a problem or a failure code.
struct Runner {
    const KimPictureLoader& load;
    KimResult& res;
    Image& img;

    bool Picture(const std::string& path, Image& pic) {
        // The path is recorded before the checks, so the list also names pictures that were
        // refused or failed to load.
        res.pictures.push_back(path);
        std::string ext = path.size() >= 3 ? Lower(path.substr(path.size() - 3)) : "";
        if (ext != "png" && ext != "jpg" && ext != "tga" && ext != "jp2" && ext != "pcx") return false;
        return load(path, pic);
    }
    // Leaves c untouched when fewer than three tokens remain; Text relies on that to keep its
    // default colours.
    bool Colour(const std::vector<std::string>& t, size_t at, Rgb& c) {
        if (t.size() < at + 3) return false;
        c = Rgb{ToChannel(t[at]), ToChannel(t[at + 1]), ToChannel(t[at + 2])};
        return true;
    }
    // Reads two corners given in any order and returns them sorted, both inclusive.
    bool Rect(const std::vector<std::string>& t, size_t at, int& x1, int& y1, int& x2, int& y2, bool clamp) {
        if (t.size() < at + 4) return false;
        x1 = ToInt(t[at]);
        y1 = ToInt(t[at + 1]);
        x2 = ToInt(t[at + 2]);
        y2 = ToInt(t[at + 3]);
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        // Each coordinate is clamped by itself, so a rectangle wholly outside shrinks to the
        // border instead of vanishing: on a picture 100 wide, 150..200 becomes 99..99.
        if (clamp) {
            x1 = std::clamp(x1, 0, img.w - 1);
            x2 = std::clamp(x2, 0, img.w - 1);
            y1 = std::clamp(y1, 0, img.h - 1);
            y2 = std::clamp(y2, 0, img.h - 1);
        }
        return true;
    }
    // Alpha is every fourth byte, starting at index 3. Transparent parts of a loaded picture turn
    // solid and show the colour stored under them.
    void Opaque(Image& pic) {
        for (size_t i = 3; i < pic.px.size(); i += 4) pic.px[i] = 255;
    }
    bool Draw(const std::vector<std::string>& t, bool trans) {
        if (t.size() < 4) return false;
        Image pic;
        if (!Picture(t[1], pic)) return false;
        Opaque(pic);
        int x = ToInt(t[2]), y = ToInt(t[3]);
        // A position past the right or bottom edge is a failure, but a negative one is allowed: at
        // x = -10 a picture 30 wide shows its columns 10 to 29, and the Inside test skips the
        // rest.
        if (x >= img.w || y >= img.h) return false;
        Rgb skip;
        if (trans && !Colour(t, 4, skip)) return false;
        for (int j = 0; j < pic.h; ++j)
            for (int i = 0; i < pic.w; ++i) {
                if (!img.Inside(x + i, y + j)) continue;
                Rgb c = pic.Get(i, j);
                if (trans && c == skip) continue;
                img.Set(x + i, y + j, c);
            }
        return true;
    }
    // Each turn swaps width and height and moves (x, y) to (h - 1 - y, x). In a 4x2 image (0, 0)
    // goes to (1, 0) and (3, 1) to (0, 3). A left turn is made of three right ones.
    Image Rotated(int turns) {  // quarter turns clockwise
        Image out = img;
        for (int k = 0; k < turns; ++k) {
            Image r(out.h, out.w);
            for (int y = 0; y < out.h; ++y)
                for (int x = 0; x < out.w; ++x) r.Set(out.h - 1 - y, x, out.Get(x, y));
            out = r;
        }
        return out;
    }
    bool Text(const std::vector<std::string>& t, bool all, int line) {
        KimText k;
        k.command = t[0];
        k.line = line;
        size_t at = 2;
        // An empty image is turned away before Rect, whose clamping needs at least one pixel each
        // way.
        if (t.size() < 2 || img.Empty()) return false;
        k.id = t[1];
        if (all) {
            if (t.size() < 4) return false;
            int dx = ToInt(t[2]), dy = ToInt(t[3]);
            k.x1 = dx;
            k.y1 = dy;
            // textallimg takes an offset instead of a rectangle: the whole image area is shifted
            // and not clamped, so 200x100 with offset 5, -3 gives (5, -3) to (204, 96).
            k.x2 = img.w - 1 + dx;
            k.y2 = img.h - 1 + dy;
            at = 4;
        } else {
            if (!Rect(t, 2, k.x1, k.y1, k.x2, k.y2, true)) return false;
            at = 6;
        }
        if (t.size() < at + 3) return false;
        k.font = t[at];
        k.sizeX = ToInt(t[at + 1]);
        k.sizeY = ToInt(t[at + 2]);
        at += 3;
        // Settings behind the font and sizes can be left off from the end, and KimText's defaults
        // then stay. Offsets count from at: 0 to 2 are the colour and 6 to 8 the shadow colour,
        // which is why the single values skip those places.
        auto opt = [&](size_t i) -> const std::string* { return t.size() > at + i ? &t[at + i] : nullptr; };
        Rgb c;
        if (Colour(t, at, c)) k.colour = c;
        if (auto v = opt(3)) k.opacity = ToInt(*v);
        if (auto v = opt(4)) k.shadowX = ToInt(*v);
        if (auto v = opt(5)) k.shadowY = ToInt(*v);
        if (Colour(t, at + 6, c)) k.shadowColour = c;
        if (auto v = opt(9)) k.shadowOpacity = ToInt(*v);
        if (auto v = opt(10)) k.lineSpacing = ToInt(*v);
        if (auto v = opt(11)) k.horizontal = *v;
        if (auto v = opt(12)) k.vertical = *v;
        if (auto v = opt(13)) k.wrap = *v;
        res.texts.push_back(k);
        return true;
    }
};

}  // namespace

KimResult RunKim(const std::string& s, const KimPictureLoader& load) {
    KimResult res;
    // Without the mark, or with nothing behind the header line, the code stays at its default of
    // -1.
    if (s.size() < 8 || s.compare(0, 4, "KIM ") != 0) return res;
    if (s.compare(4, 3, "1.0") != 0) {
        res.code = -2;
        return res;
    }
    size_t pos = 7;
    while (pos < s.size() && s[pos] != '\r' && s[pos] != '\n') ++pos;
    while (pos < s.size() && (s[pos] == '\r' || s[pos] == '\n')) ++pos;
    if (pos >= s.size()) return res;
    auto lines = ReadLines(s, pos, 2);
    Image& img = res.image;
    Runner run{load, res, img};
    int count = 0;
    bool started = false;
    for (auto& [lineNo, line] : lines) {
        auto t = Tokens(line);
        if (t.empty()) continue;
        std::string cmd = Lower(t[0]);
        bool isStart = cmd == "startsize" || cmd == "startimage";
        if (!started) {
            if (!isStart) {
                res.code = -4;
                return res;
            }
            started = true;
            ++count;
            if (cmd == "startsize") {
                if (t.size() < 3 || ToInt(t[1]) < 0 || ToInt(t[2]) < 0) {
                    res.code = -5;
                    return res;
                }
                img = Image(ToInt(t[1]), ToInt(t[2]), Rgb{0, 0, 0});
            } else {
                Image pic;
                if (t.size() < 2 || !run.Picture(t[1], pic)) {
                    res.code = -6;
                    return res;
                }
                run.Opaque(pic);
                img = pic;
            }
            continue;
        }
        if (isStart) {
            res.code = -3;
            return res;
        }
        bool ok = true;
        Rgb a, b, c;
        int x1, y1, x2, y2;
        if (cmd == "draw") ok = run.Draw(t, false);
        else if (cmd == "drawtrans") ok = run.Draw(t, true);
        else if (cmd == "fill") {
            ok = run.Colour(t, 1, a) && run.Rect(t, 4, x1, y1, x2, y2, true);
            if (ok) FillRect(img, x1, y1, x2, y2, a);
        } else if (cmd == "setifcolorandonedge") {
            ok = run.Colour(t, 1, a) && run.Colour(t, 4, b);
            if (ok)
                for (int y = 0; y < img.h; ++y)
                    for (int x = 0; x < img.w; ++x)
                        if ((x == 0 || y == 0 || x == img.w - 1 || y == img.h - 1) && img.Get(x, y) == a) img.Set(x, y, b);
        } else if (cmd == "setifcolorandnearcolor") {
            // Centres stay one pixel inside the border so that all eight neighbours exist, hence
            // the 3x3 minimum.
            ok = run.Colour(t, 1, a) && run.Colour(t, 4, b) && run.Colour(t, 7, c) && img.w >= 3 && img.h >= 3;
            if (ok)
                for (int y = img.h - 2; y >= 1; --y)
                    for (int x = 1; x < img.w - 1; ++x) {
                        if (!(img.Get(x, y) == b)) continue;
                        // The image is changed in place during the scan, so when c equals b a
                        // freshly painted pixel can act as a centre later and the change spreads
                        // right and upward in the same pass. Scan direction therefore affects the
                        // result.
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                if ((dx || dy) && img.Get(x + dx, y + dy) == a) img.Set(x + dx, y + dy, c);
                    }
        } else if (cmd == "setifcolor" || cmd == "setifnotcolor") {
            ok = run.Colour(t, 1, a) && run.Colour(t, 4, b);
            bool want = cmd == "setifcolor";
            if (ok)
                for (int y = 0; y < img.h; ++y)
                    for (int x = 0; x < img.w; ++x)
                        if ((img.Get(x, y) == a) == want) img.Set(x, y, b);
        } else if (cmd == "rotateright") img = run.Rotated(1);
        else if (cmd == "rotate180") img = run.Rotated(2);
        else if (cmd == "rotateleft") img = run.Rotated(3);
        else if (cmd == "flip" || cmd == "flipy" || cmd == "mirror" || cmd == "flipx" || cmd == "flipinregion" ||
                 cmd == "flipyinregion" || cmd == "mirrorinregion" || cmd == "flipxinregion") {
            bool vertical = cmd == "flip" || cmd == "flipy" || cmd == "flipinregion" || cmd == "flipyinregion";
            bool region = cmd.find("inregion") != std::string::npos;
            x1 = 0, y1 = 0, x2 = img.w - 1, y2 = img.h - 1;
            if (region) ok = run.Rect(t, 1, x1, y1, x2, y2, true);
            if (ok) {
                // Reading from a copy is needed because the loop overwrites pixels it has yet to
                // read. With y1 = 2 and y2 = 5, row 2 takes row 5 and row 5 takes the old row 2.
                Image copy = img;
                for (int y = y1; y <= y2; ++y)
                    for (int x = x1; x <= x2; ++x)
                        img.Set(x, y, vertical ? copy.Get(x, y2 - (y - y1)) : copy.Get(x2 - (x - x1), y));
            }
        } else if (cmd == "text") ok = run.Text(t, false, lineNo);
        else if (cmd == "textallimg") ok = run.Text(t, true, lineNo);
        else {
            res.code = -7;
            res.problems.push_back("line " + std::to_string(lineNo) + ": unknown command " + t[0]);
            return res;
        }
        if (!ok) res.problems.push_back("line " + std::to_string(lineNo) + ": " + t[0] + " failed");
        ++count;
    }
    // The count includes the start command and commands that failed, so problems has to be checked
    // as well. A body of nothing but comments gives 0.
    res.code = count;
    return res;
}

}  // namespace trm
