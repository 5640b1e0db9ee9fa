/*
 * Turns a BMP held in memory into a raster of 8-bit palette indices or 24-bit blue, green, red
 * pixels. DecodeBmp checks the headers, allocates the raster and loads the palette for depths up
 * to 8 bits. It then either hands over to DecodeRle or unpacks the uncompressed rows itself,
 * splitting 16- and 32-bit pixels through Channel. Offsets and lengths taken from the file go
 * through ByteReader, so one that points past the end makes the decode return false, possibly with
 * the raster half filled.
 */
#include <bit>
#include <climits>
#include <cstring>

#include "ByteReader.h"
#include "Codecs.h"

namespace imagekit {

namespace {

enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3 };

// One channel of a 16- or 32-bit pixel, located by its mask.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  // The shift is the position of the lowest set bit, and bits is the span from there to the
  // highest: 0xF800 gives shift 11 and 5 bits. A zero mask must skip this, because countr_zero
  // would give 32 and shifting by that is undefined.
  explicit Channel(uint32_t m) : mask(m) {
    if (m) {
      shift = std::countr_zero(m);
      bits = std::bit_width(m >> shift);
    }
  }
  uint8_t Extract(uint32_t pixel) const {
    if (!mask) return 0;
    const uint32_t v = (pixel & mask) >> shift;
    // Wide channels keep their top 8 bits. Narrow ones are stretched so that full scale stays full
    // scale: with 5 bits, 31 becomes 255 and 16 becomes 131.
    if (bits >= 8) return uint8_t(v >> (bits - 8));
    return uint8_t(v * 255 / ((1u << bits) - 1));
  }
};

// One At() call checks the whole table, so the loop needs no checks of its own. Entries are 3 or 4
// bytes long and a fourth byte is ignored. The caller must keep count within the 256 palette
// entries.
bool ReadPalette(const ByteReader& r, size_t offset, uint32_t count, uint32_t entryBytes, Raster& out) {
  const uint8_t* p = r.At(offset, size_t(count) * entryBytes);
  if (!p) return false;
  for (uint32_t i = 0; i < count; ++i, p += entryBytes) out.palette[i] = RGBQUAD{p[0], p[1], p[2], 0};
  out.numColors = count;
  return true;
}

// Run-length coded rows, bottom row first. Runs that leave their row, rows beyond the
// picture and data ending before the end marker all fail.
bool DecodeRle(const ByteReader& r, size_t pos, bool fourBit, Raster& out) {
  uint32_t x = 0, row = 0;
  // Does no checking: each run must first be shown to lie on an existing row and to fit in it. Row
  // 0 is the bottom row in the file and in the raster, so nothing is flipped.
  auto put = [&](uint32_t index) { out.bits[size_t(row) * out.stride + x++] = uint8_t(index); };
  for (;;) {
    uint8_t count, value;
    if (!r.U8(pos, count) || !r.U8(pos + 1, value)) return false;
    pos += 2;
    if (count > 0) {
      // x never exceeds out.width at this point, so the subtraction cannot wrap.
      if (row >= out.height || count > out.width - x) return false;
      // A 4-bit run alternates the two halves of value, high half first: count 5 with value 0x12
      // writes 1, 2, 1, 2, 1.
      for (uint32_t i = 0; i < count; ++i) put(fourBit ? ((i & 1) ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of row
      x = 0;
      ++row;
      continue;
    }
    if (value == 1) return true;  // end of picture
    if (value == 2) {             // move by (dx, dy)
      uint8_t dx, dy;
      if (!r.U8(pos, dx) || !r.U8(pos + 1, dy)) return false;
      pos += 2;
      x += dx;
      row += dy;
      // Standing just past the last column or row is allowed, since the end marker may follow; a
      // run that tries to write there fails its own check.
      if (x > out.width || row > out.height) return false;
      continue;
    }
    // A literal run of value pixels, padded to an even number of bytes.
    const uint32_t n = value;
    // Values 0 to 2 were handled above, so n is at least 3. Five 4-bit pixels take 3 bytes, and
    // one padding byte is then skipped.
    const size_t bytes = fourBit ? (n + 1) / 2 : n;
    const uint8_t* src = r.At(pos, bytes);
    if (!src || row >= out.height || n > out.width - x) return false;
    for (uint32_t i = 0; i < n; ++i) put(fourBit ? ((i & 1) ? src[i / 2] & 0x0F : src[i / 2] >> 4) : src[i]);
    pos += bytes + (bytes & 1);
  }
}

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, Raster& out) {
  const ByteReader r(data, size);
  uint32_t dataOffset = 0, headerSize = 0;
  // 26 bytes are the 14-byte file header plus the smallest info header, 12 bytes.
  if (!data || size < 26 || data[0] != 'B' || data[1] != 'M' || !r.U32(10, dataOffset) || !r.U32(14, headerSize))
    return false;

  int64_t width = 0, height = 0;
  uint16_t planes = 0, bpp = 0;
  uint32_t compression = kRgb, colorsUsed = 0, entryBytes = 4;
  if (headerSize == 12) {  // OS/2 core header
    uint16_t w16, h16;
    if (!r.U16(18, w16) || !r.U16(20, h16) || !r.U16(22, planes) || !r.U16(24, bpp)) return false;
    width = w16;
    height = h16;
    entryBytes = 3;
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124) {
    int32_t w32, h32;
    if (!r.Has(14, headerSize) || !r.I32(18, w32) || !r.I32(22, h32) || !r.U16(26, planes) || !r.U16(28, bpp) ||
        !r.U32(30, compression) || !r.U32(46, colorsUsed))
      return false;
    if (h32 == INT32_MIN) return false;
    width = w32;
    height = h32;
  } else {
    return false;
  }
  // A negative height marks rows stored top first. The run-length forms refuse it below, as
  // DecodeRle fills from the bottom up.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (planes != 1 || width <= 0 || height <= 0 || !SizeAllowed(uint64_t(width), uint64_t(height))) return false;
  const uint32_t w = uint32_t(width), h = uint32_t(height);

  switch (compression) {
    case kRgb:
      if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
      break;
    case kRle8:
      if (bpp != 8 || topDown) return false;
      break;
    case kRle4:
      if (bpp != 4 || topDown) return false;
      break;
    case kBitfields:
      if (bpp != 16 && bpp != 32) return false;
      break;
    default:
      return false;
  }
  const bool indexed = bpp <= 8;
  if (!out.Allocate(w, h, indexed ? 8 : 24)) return false;
  if (indexed) {
    const uint32_t maxColors = 1u << bpp;
    // Zero stands for a full table, and a larger count is cut to what the depth can index: a 4-bit
    // file claiming 300 colours has 16 read.
    const uint32_t count = (colorsUsed == 0 || colorsUsed > maxColors) ? maxColors : colorsUsed;
    if (!ReadPalette(r, 14 + size_t(headerSize), count, entryBytes, out)) return false;
  }
  if (compression == kRle8 || compression == kRle4) return DecodeRle(r, dataOffset, compression == kRle4, out);

  uint32_t masks[3];
  if (compression == kBitfields) {
    // Offset 54 is where a 40-byte header ends and also where the longer headers hold their masks,
    // so the same reads serve both.
    if (!r.U32(54, masks[0]) || !r.U32(58, masks[1]) || !r.U32(62, masks[2])) return false;
  } else if (bpp == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else {
    masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
  }
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);

  // File rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, which round up to 12 bytes.
  const uint64_t rowBytes = ((uint64_t(w) * bpp + 31) / 32) * 4;
  const uint8_t* pixels = r.At(dataOffset, size_t(rowBytes * h));
  if (!pixels) return false;  // truncated
  for (uint32_t i = 0; i < h; ++i) {
    const uint8_t* s = pixels + size_t(rowBytes) * i;
    uint8_t* d = out.RowFromTop(topDown ? i : h - 1 - i);
    switch (bpp) {
      case 1:
      case 4: {
        const uint32_t perByte = 8 / bpp, mask = (1u << bpp) - 1;
        for (uint32_t x = 0; x < w; ++x) {
          // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
          // 0; at 1 bit, x = 0 shifts by 7.
          const uint32_t shift = 8 - bpp * (x % perByte + 1);
          d[x] = uint8_t((s[x / perByte] >> shift) & mask);
        }
        break;
      }
      case 8: std::memcpy(d, s, w); break;
      case 24: std::memcpy(d, s, size_t(w) * 3); break;
      default:
        for (uint32_t x = 0; x < w; ++x, d += 3) {
          const uint32_t px = bpp == 16 ? uint32_t(s[x * 2] | (s[x * 2 + 1] << 8))
                                        : uint32_t(s[x * 4]) | (uint32_t(s[x * 4 + 1]) << 8) |
                                              (uint32_t(s[x * 4 + 2]) << 16) | (uint32_t(s[x * 4 + 3]) << 24);
          d[0] = blue.Extract(px);
          d[1] = green.Extract(px);
          d[2] = red.Extract(px);
        }
        break;
    }
  }
  return true;
}

}  // namespace imagekit
