/*
 * Names the format of a block of bytes by looking only at its start. DetectFormat compares fixed
 * signatures first, then tests the header fields of PCX and finally those of TGA, which have less
 * to go by. A match says only that the header looks right; the decoder may still refuse the data.
 */
#include <cstring>

#include "Codecs.h"

namespace imagekit {

namespace {

// The size test comes first, so a short block is never read past its end; data must not be null.
bool StartsWith(const uint8_t* data, size_t size, const void* magic, size_t n) {
  return size >= n && std::memcmp(data, magic, n) == 0;
}

// TGA files have no signature; accept a header whose fields all hold published values.
bool LooksLikeTga(const uint8_t* d, size_t size) {
  if (size < 18) return false;
  const uint8_t mapType = d[1], imageType = d[2], mapBits = d[7], depth = d[16];
  const bool mapped = imageType == 1 || imageType == 9;
  const bool other = imageType == 2 || imageType == 3 || imageType == 10 || imageType == 11;
  if (mapType > 1 || (!mapped && !other)) return false;
  // Colour-mapped types need a map and 8-bit indices, so type 1 with map type 0 is turned down.
  if (mapped && (mapType != 1 || depth != 8)) return false;
  if (mapType == 1 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) return false;
  if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
  // Sizes are little-endian: bytes 0x40, 0x01 give 64 + 256 = 320.
  const unsigned width = d[12] | (d[13] << 8), height = d[14] | (d[15] << 8);
  return width > 0 && height > 0 && (d[17] & 0xC0) == 0;
}

}  // namespace

uint32_t DetectFormat(const uint8_t* data, size_t size) {
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  static const uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
  static const uint8_t kJp2[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  static const uint8_t kJ2k[] = {0xFF, 0x4F, 0xFF, 0x51};
  if (!data) return IMAGEKIT_FORMAT_UNKNOWN;
  if (StartsWith(data, size, kPng, sizeof kPng)) return IMAGEKIT_FORMAT_PNG;
  if (StartsWith(data, size, kJpeg, sizeof kJpeg)) return IMAGEKIT_FORMAT_JPG;
  if (StartsWith(data, size, kJp2, sizeof kJp2) || StartsWith(data, size, kJ2k, sizeof kJ2k))
    return IMAGEKIT_FORMAT_JP2;
  if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) return IMAGEKIT_FORMAT_GIF;
  if (StartsWith(data, size, "BM", 2)) return IMAGEKIT_FORMAT_BMP;
  // PCX has a single marker byte, so the version, encoding and depth bytes must fit too, and the
  // full 128-byte header must be present.
  if (size >= 128 && data[0] == 0x0A && data[1] <= 5 && data[1] != 1 && data[2] == 1 &&
      (data[3] == 1 || data[3] == 2 || data[3] == 4 || data[3] == 8))
    return IMAGEKIT_FORMAT_PCX;
  if (LooksLikeTga(data, size)) return IMAGEKIT_FORMAT_TGA;
  return IMAGEKIT_FORMAT_UNKNOWN;
}

}  // namespace imagekit
