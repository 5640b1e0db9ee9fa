// Small pictures with known pixels, written in every format the imaging kit reads: PNG, JPEG,
// JPEG 2000 and GIF through their libraries' encoders, BMP, PCX and TGA by our own writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imagekit/imagekit.h"

namespace fixtures {

using Bytes = std::vector<uint8_t>;

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// A true-colour picture, rows top-down.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// A palette picture, rows top-down.
struct Indexed {
  int width = 0, height = 0;
  std::vector<uint8_t> indices;
  std::vector<Rgb> palette;
  uint8_t At(int x, int y) const { return indices[size_t(y) * width + x]; }
  Picture ToPicture() const;
};

// Every pixel a different colour: shows swapped channels, rows or columns.
Picture Pattern(int width, int height);
// Smooth ramps that lossy codecs keep within a few levels.
Picture Smooth(int width, int height);
// Grey levels as a picture (r = g = b).
Picture GreyRamp(int width, int height);
// Indices cycling through a palette of the given size.
Indexed Palette(int width, int height, int colours);

enum class PngKind { kRgb, kRgba, kGrey, kGrey16, kGrey1, kGreyAlpha };
Bytes MakePng(const Picture& picture, PngKind kind, bool interlaced = false);
Bytes MakePalettePng(const Indexed& picture, int bitDepth);

Bytes MakeJpeg(const Picture& picture, bool grey, bool progressive = false);
// JP2 file (or bare J2K codestream), lossless, 1 or 3 components of prec bits.
Bytes MakeJp2(const Picture& picture, bool codestream, bool grey = false, int prec = 8);

struct GifOptions {
  bool interlaced = false;
  int screenWidth = 0, screenHeight = 0;  // 0: the picture's size
  int left = 0, top = 0;
  int background = 0;
  bool localMap = false;
};
Bytes MakeGif(const Indexed& picture, const GifOptions& options = {});
// A GIF with a 2-colour table whose pixels use the given indices (8-bit LZW codes).
Bytes MakeGifWithIndices(int width, int height, const std::vector<uint8_t>& indices);

struct BmpOptions {
  bool topDown = false;
  bool rle = false;         // RLE8 at 8 bits, RLE4 at 4 bits
  bool bitfields = false;   // 5-6-5 at 16 bits, R/G/B masks at 32 bits
  int colorsUsed = 0;       // 0: all
  bool coreHeader = false;  // the 12-byte header
};
Bytes MakeBmp(const Picture& picture, int bpp, const BmpOptions& options = {});
Bytes MakeIndexedBmp(const Indexed& picture, int bpp, const BmpOptions& options = {});

// 8-bit palette PCX (one plane) or 24-bit PCX (three planes).
Bytes MakePcx(const Picture& picture);
Bytes MakeIndexedPcx(const Indexed& picture);
// Packs a run-length coded body after a header for w x h (planes, bits); palette appended for 8x1.
Bytes MakeRawPcx(int width, int height, int bits, int planes, const Bytes& body, bool palette);

struct TgaOptions {
  bool rle = false;
  bool topDown = false;
  bool rightToLeft = false;
};
// Truecolour at 15, 16, 24 or 32 bits, or grey at 8 bits.
Bytes MakeTga(const Picture& picture, int depth, bool grey, const TgaOptions& options = {});
Bytes MakeMappedTga(const Indexed& picture, const TgaOptions& options = {});

// Byte helpers for damaging fixtures.
void Put16(Bytes& b, size_t offset, uint32_t v);
void Put32(Bytes& b, size_t offset, uint32_t v);
void Put16BE(Bytes& b, size_t offset, uint32_t v);
void Put32BE(Bytes& b, size_t offset, uint32_t v);
// Offset of the first occurrence of the bytes, or npos.
size_t Find(const Bytes& b, const Bytes& what, size_t from = 0);
// Rewrites the CRC of the PNG chunk starting at offset (its length field).
void FixPngCrc(Bytes& b, size_t chunkOffset);

// Decodes the bytes with the kit; a helper that keeps call sites short.
CxImage Decode(const Bytes& b, DWORD type = IMAGEKIT_FORMAT_UNKNOWN);
// The first n bytes, in a block of exactly that size (so the sanitizer sees any overread).
Bytes Truncated(const Bytes& b, size_t n);
// A 24-bit kit image holding the picture.
CxImage FromPicture(const Picture& picture);
// Colour of a top-down pixel of a kit image.
Rgb PixelAt(const CxImage& image, int x, int y);
// Largest channel difference between the kit image and the picture; -1 when sizes differ.
int MaxDifference(const CxImage& image, const Picture& picture);

}  // namespace fixtures
