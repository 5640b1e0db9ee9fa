/*
 * Holds the pixel work the makers share: images of four bytes a pixel in RGBA order, read and
 * written through libpng's simplified API. Both readers start the decode their own way and end in
 * FinishRead. Drawing helpers clip to the destination, so callers may pass positions partly
 * outside it. KeyImage converts alpha to a key colour, which a keyed Blit then skips.
 */
#include "Image.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace trm {

Image::Image(int width, int height, Rgb fill, uint8_t alpha) : w(width), h(height) {
    px.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = fill.r;
        px[i + 1] = fill.g;
        px[i + 2] = fill.b;
        px[i + 3] = alpha;
    }
}

// Points outside the image are ignored, unlike in Get, where the caller must check Inside first.
void Image::Set(int x, int y, Rgb c, uint8_t a) {
    if (!Inside(x, y)) return;
    uint8_t* p = At(x, y);
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = a;
}

Rgb Image::Get(int x, int y) const {
    const uint8_t* p = At(x, y);
    return Rgb{p[0], p[1], p[2]};
}

// Second half of a libpng read: img must come from a successful begin call. On failure out has
// already been resized, so its contents should not be used.
static bool FinishRead(png_image& img, Image& out, std::string* err) {
    // The format must be set before PNG_IMAGE_SIZE, which computes the buffer size from it. Other
    // PNG layouts are converted to RGBA.
    img.format = PNG_FORMAT_RGBA;
    out.w = static_cast<int>(img.width);
    out.h = static_cast<int>(img.height);
    out.px.assign(PNG_IMAGE_SIZE(img), 0);
    if (!png_image_finish_read(&img, nullptr, out.px.data(), 0, nullptr)) {
        if (err) *err = img.message;
        png_image_free(&img);
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, Image& out, std::string* err) {
    png_image img;
    // libpng requires a zeroed struct with the version filled in before the begin call.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        if (err) *err = path + ": " + img.message;
        return false;
    }
    return FinishRead(img, out, err);
}

bool ReadPngMemory(const std::vector<uint8_t>& bytes, Image& out, std::string* err) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) {
        if (err) *err = img.message;
        return false;
    }
    return FinishRead(img, out, err);
}

// Without alpha the fourth byte is simply dropped, not blended, so a transparent pixel is written
// with its stored colour.
bool WritePng(const std::string& path, const Image& src, bool alpha, std::string* err) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(src.w);
    img.height = static_cast<png_uint_32>(src.h);
    // Declared outside the branch because data may point into it until the write is done.
    std::vector<uint8_t> rgb;
    const void* data = src.px.data();
    if (alpha) {
        img.format = PNG_FORMAT_RGBA;
    } else {
        img.format = PNG_FORMAT_RGB;
        rgb.resize(static_cast<size_t>(src.w) * src.h * 3);
        for (size_t i = 0, j = 0; i < src.px.size(); i += 4, j += 3) {
            rgb[j] = src.px[i];
            rgb[j + 1] = src.px[i + 1];
            rgb[j + 2] = src.px[i + 2];
        }
        data = rgb.data();
    }
    // Write beside the target and rename, so an interrupted build leaves no half file.
    std::string tmp = path + ".tmp";
    if (!png_image_write_to_file(&img, tmp.c_str(), 0, data, 0, nullptr)) {
        if (err) *err = path + ": " + img.message;
        std::remove(tmp.c_str());
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        if (err) *err = path + ": cannot rename";
        return false;
    }
    return true;
}

// An empty file counts as success and leaves out empty, so callers that need content must test for
// it, as Font::Open does.
bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

// The leading # is optional and out changes only on success. #FF8000 accumulates to 0xFF8000,
// which the shifts split into 255, 128 and 0.
bool ParseHexColour(const std::string& text, Rgb& out) {
    std::string t = text;
    if (!t.empty() && t[0] == '#') t.erase(0, 1);
    if (t.size() != 6) return false;
    unsigned v = 0;
    for (char c : t) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * 16 + static_cast<unsigned>(d);
    }
    out = Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    return true;
}

// Copies all four bytes, alpha included, without blending; keyed leaves the destination showing
// where the source has the key colour.
void Blit(Image& dst, const Image& src, int x, int y, bool keyed) {
    for (int j = 0; j < src.h; ++j) {
        for (int i = 0; i < src.w; ++i) {
            if (!dst.Inside(x + i, y + j)) continue;
            const uint8_t* s = src.At(i, j);
            if (keyed && IsKey(s[0], s[1], s[2])) continue;
            std::memcpy(dst.At(x + i, y + j), s, 4);
        }
    }
}

void BlendOver(Image& dst, const Image& src, int x, int y) {
    for (int j = 0; j < src.h; ++j) {
        for (int i = 0; i < src.w; ++i) {
            if (!dst.Inside(x + i, y + j)) continue;
            const uint8_t* s = src.At(i, j);
            uint8_t* d = dst.At(x + i, y + j);
            int a = s[3];
            // Adding 127 rounds to nearest: 200 over 100 at alpha 128 gives 38427 / 255 = 150.
            for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((s[k] * a + d[k] * (255 - a) + 127) / 255);
            // Alpha accumulates: 128 over 128 gives 128 + 63 = 191.
            d[3] = static_cast<uint8_t>(std::min(255, a + d[3] * (255 - a) / 255));
        }
    }
}

// Both corners are inclusive, and reversed corners fill nothing.
void FillRect(Image& dst, int x1, int y1, int x2, int y2, Rgb c) {
    for (int y = std::max(0, y1); y <= std::min(dst.h - 1, y2); ++y)
        for (int x = std::max(0, x1); x <= std::min(dst.w - 1, x2); ++x) dst.Set(x, y, c);
}

// Keeps the top-left pixel of each block instead of averaging, so no new colours appear. Leftover
// edge pixels are dropped: 101 wide at factor 2 gives 50.
Image Shrink(const Image& src, int factor) {
    if (factor <= 1) return src;
    Image out(src.w / factor, src.h / factor);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) std::memcpy(out.At(x, y), src.At(x * factor, y * factor), 4);
    return out;
}

Image KeyImage(const Image& rgba, const KeyOptions& opt) {
    Image out(rgba.w, rgba.h);
    for (int y = 0; y < rgba.h; ++y) {
        for (int x = 0; x < rgba.w; ++x) {
            const uint8_t* s = rgba.At(x, y);
            // Three rules decide visibility: opaque keeps every pixel, otherwise a mask replaces
            // the alpha threshold entirely, and pixels beyond the mask's edge become key.
            bool inside = opt.opaque || s[3] >= opt.threshold;
            if (opt.mask && !opt.opaque) {
                const uint8_t* m = opt.mask->Inside(x, y) ? opt.mask->At(x, y) : nullptr;
                inside = m && !IsKey(m[0], m[1], m[2]);
            }
            if (!inside) {
                out.Set(x, y, kKey);
                continue;
            }
            // The matte image wins where it covers the shifted position; elsewhere the plain matte
            // colour is used. With matteX 10, column 5 reads matte column 15.
            Rgb under = opt.matte;
            if (opt.matteImage) {
                int mx = x + opt.matteX, my = y + opt.matteY;
                if (opt.matteImage->Inside(mx, my)) under = opt.matteImage->Get(mx, my);
            }
            // Alpha still weights the colour of kept pixels, so a half-transparent edge takes on
            // half of the matte, and opaque mode with alpha 0 yields pure matte.
            int a = s[3];
            uint8_t r = static_cast<uint8_t>((s[0] * a + under.r * (255 - a) + 127) / 255);
            uint8_t g = static_cast<uint8_t>((s[1] * a + under.g * (255 - a) + 127) / 255);
            uint8_t b = static_cast<uint8_t>((s[2] * a + under.b * (255 - a) + 127) / 255);
            // A visible pixel that blended to exactly the key colour would be skipped by a keyed
            // Blit, so this must run before the pixel is stored.
            NudgeFromKey(r, g, b);
            out.Set(x, y, Rgb{r, g, b});
        }
    }
    return out;
}

}  // namespace trm
