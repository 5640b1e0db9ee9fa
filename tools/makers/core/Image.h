#pragma once
// RGBA images for the asset makers: PNG in and out, the colour-key rules of the archive.

#include <cstdint>
#include <string>
#include <vector>

namespace trm {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The transparent colour of every keyed frame.
inline constexpr Rgb kKey{255, 0, 255};

inline bool IsKey(uint8_t r, uint8_t g, uint8_t b) { return r == 255 && g == 0 && b == 255; }
// Colours that a 16-bit display rounds onto the key: art must never hold them.
inline bool IsNearKey(uint8_t r, uint8_t g, uint8_t b) { return r > 247 && b > 247 && g < 4 && !IsKey(r, g, b); }

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // RGBA, rows top-down

    Image() = default;
    Image(int width, int height, Rgb fill = kKey, uint8_t alpha = 255);
    bool Empty() const { return w <= 0 || h <= 0; }
    uint8_t* At(int x, int y) { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
    const uint8_t* At(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    void Set(int x, int y, Rgb c, uint8_t a = 255);
    Rgb Get(int x, int y) const;
};

bool ReadPng(const std::string& path, Image& out, std::string* err = nullptr);
bool ReadPngMemory(const std::vector<uint8_t>& bytes, Image& out, std::string* err = nullptr);
// Writes 8-bit RGB (alpha false) or RGBA; no time or text chunks, so equal pixels give equal bytes.
bool WritePng(const std::string& path, const Image& img, bool alpha, std::string* err = nullptr);

bool ReadFile(const std::string& path, std::vector<uint8_t>& out);
bool ParseHexColour(const std::string& text, Rgb& out);

// Copies src with its top-left at (x, y); pixels equal to the key are skipped when keyed.
void Blit(Image& dst, const Image& src, int x, int y, bool keyed);
// Source-over blend of an RGBA image.
void BlendOver(Image& dst, const Image& src, int x, int y);
void FillRect(Image& dst, int x1, int y1, int x2, int y2, Rgb c);
// Nearest-neighbour reduction by an integer factor.
Image Shrink(const Image& src, int factor);

struct KeyOptions {
    int threshold = 128;         // alpha below it becomes the key
    Rgb matte{10, 18, 48};       // what partly covered pixels are blended against
    const Image* matteImage = nullptr;  // blend against this picture instead (a background)
    int matteX = 0, matteY = 0;  // where the frame's top-left lies on matteImage
    const Image* mask = nullptr; // when set, its keyed pixels decide the outline
    bool opaque = false;         // backgrounds: nothing is keyed
};

// Flattens an RGBA rendering into keyed RGB: hard outline, no near-key colours left.
Image KeyImage(const Image& rgba, const KeyOptions& opt);

// Moves a near-key colour out of the band a 16-bit display rounds onto the key.
inline void NudgeFromKey(uint8_t& r, uint8_t& g, uint8_t& b) {
    if (r > 247 && b > 247 && g < 4) g = 8;
}

}  // namespace trm
