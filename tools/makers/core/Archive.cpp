/*
 * Finds items in a folder tree by archive path and turns image items into pixels. Resolve matches
 * a path against the disk one folder level at a time, ignoring case. LoadFrame decodes a PNG
 * directly and hands a KIM script to RunKim, which asks for its pictures through LoadPicture and
 * so through Resolve again. TextList::Load is separate and fills its two maps from a tab-separated
 * list.
 */
#include "Archive.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace trm {

// Stops at the first non-digit after the run, so FRAME012B3 gives 12.
int FrameNumber(const std::string& name) {
    size_t i = 0;
    while (i < name.size() && !std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
    int n = 0;
    while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) n = n * 10 + (name[i++] - '0');
    return n;
}

std::string Upper(std::string s) {
    // The cast to unsigned char matters: toupper is undefined for negative values other than EOF.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Extension(const std::string& f) {
    auto dot = f.rfind('.');
    return dot == std::string::npos ? std::string() : Upper(f.substr(dot + 1));
}

std::string Stem(const std::string& f) {
    auto dot = f.rfind('.');
    return dot == std::string::npos ? f : f.substr(0, dot);
}

bool IsImageExtension(const std::string& e) {
    return e == "PNG" || e == "KIM" || e == "PCX" || e == "BMP" || e == "JPG" || e == "JP2" || e == "TGA" || e == "PID";
}

// The dot (46) counts as a name character, so extensions stay whole. Underscore (95), backslash
// (92) and bytes from 128 up separate: a_b.png splits into a and b.png.
static bool IsSeparator(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    bool name = (u >= 32 && u <= 46) || (u >= 48 && u <= 57) || (u >= 65 && u <= 90) || (u >= 97 && u <= 122);
    return !name;
}

// An empty path resolves to the root. out is written only on success.
bool ArchiveTree::Resolve(const std::string& path, fs::path& out) const {
    // Folders split at every separator; the item keeps its extension after the last one.
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (IsSeparator(c)) {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    fs::path at = root_;
    for (const auto& part : parts) {
        bool found = false;
        std::error_code ec;
        // With ec, a missing folder or a plain file in mid-path gives an empty loop instead of an
        // exception, and the lookup returns false.
        for (const auto& e : fs::directory_iterator(at, ec)) {
            if (Upper(e.path().filename().string()) == Upper(part)) {
                at = e.path();
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    out = at;
    return true;
}

// Accepts PNG only, so a KIM cannot pull in another KIM through this callback.
bool ArchiveTree::LoadPicture(const std::string& archivePath, Image& out) const {
    fs::path p;
    if (!Resolve(archivePath, p) || !fs::is_regular_file(p)) return false;
    if (Extension(p.filename().string()) != "PNG") return false;
    return ReadPng(p.string(), out);
}

bool ArchiveTree::LoadFrame(const fs::path& file, Image& out, KimResult* kim) const {
    std::string ext = Extension(file.filename().string());
    if (ext == "PNG") return ReadPng(file.string(), out);
    if (ext != "KIM") return false;
    std::vector<uint8_t> bytes;
    if (!ReadFile(file.string(), bytes)) return false;
    KimResult r = RunKim(std::string(bytes.begin(), bytes.end()),
                         [this](const std::string& p, Image& img) { return LoadPicture(p, img); });
    // Both ok and out must be taken before r is moved into kim. The caller gets kim even when
    // composing failed.
    bool ok = r.code >= 1 && !r.image.Empty();
    out = r.image;
    if (kim) *kim = std::move(r);
    return ok;
}

std::string SetNameOf(const fs::path& rel) {
    std::vector<std::string> parts;
    for (const auto& p : rel) parts.push_back(p.string());
    // The engine loads <TOP>\IMAGES\... under the prefix <TOP>.
    if (parts.size() >= 2 && Upper(parts[1]) == "IMAGES") parts.erase(parts.begin() + 1);
    std::string name;
    for (const auto& p : parts) name += (name.empty() ? "" : "_") + p;
    return name;
}

// Entries add to what the maps already hold, and a repeated id or face name replaces the earlier
// one.
bool TextList::Load(const std::string& path, std::string* err) {
    std::ifstream f(path);
    if (!f) {
        if (err) *err = path + ": cannot read";
        return false;
    }
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("@font", 0) == 0) {
            std::istringstream in(line.substr(5));
            std::string name, file;
            in >> name >> file;
            fonts[name] = file;
            continue;
        }
        auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string text = line.substr(tab + 1);
        while (!text.empty() && text[0] == '\t') text.erase(0, 1);
        // "\n" in the list stands for a line break.
        std::string unescaped;
        for (size_t i = 0; i < text.size(); ++i) {
            // Backslash and n are consumed together; a backslash before another character stays as
            // it is.
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
                unescaped += '\n';
                ++i;
            } else {
                unescaped += text[i];
            }
        }
        texts[Upper(line.substr(0, tab))] = unescaped;
    }
    return true;
}

}  // namespace trm
