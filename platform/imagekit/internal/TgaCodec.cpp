/*
 * Decodes uncompressed and run-length coded TGA pictures from memory into a Raster. DecodeTga
 * checks the header, allocates the raster, reads the colour map if there is one, and then walks
 * the pixel data, handing each pixel with its running number to a PixelSink. The sink turns that
 * number into a position according to the stored row and column direction, so the packet loop
 * needs no notion of rows.
 */
#include <cstring>

#include "ByteReader.h"
#include "Codecs.h"

namespace imagekit {

namespace {

constexpr size_t kHeaderBytes = 18;

// Repeats the top bits below, so that both ends of the range are reached: 31 gives 255, 16 gives
// 132, 0 gives 0.
uint8_t Expand5(uint32_t v) { return uint8_t((v << 3) | (v >> 2)); }

// Blue, green, red of one stored colour of 15, 16, 24 or 32 bits (alpha dropped).
void StoredColour(const uint8_t* p, uint32_t bytes, uint8_t bgr[3]) {
  if (bytes == 2) {
    const uint32_t v = uint32_t(p[0] | (p[1] << 8));
    bgr[0] = Expand5(v & 31);
    bgr[1] = Expand5((v >> 5) & 31);
    bgr[2] = Expand5((v >> 10) & 31);
  } else {
    bgr[0] = p[0];
    bgr[1] = p[1];
    bgr[2] = p[2];
  }
}

class PixelSink {
 public:
  PixelSink(Raster& out, uint32_t bytes, bool topDown, bool rightToLeft)
      : m_out(out), m_bytes(bytes), m_topDown(topDown), m_rightToLeft(rightToLeft) {}

  // Pixel number i of the file's order.
  void Put(uint64_t i, const uint8_t* px) {
    // Pixel 6 of a picture 4 wide and 10 high is row 1, column 2; stored bottom-up, that is row 8
    // from the top.
    const uint32_t row = uint32_t(i / m_out.width), col = uint32_t(i % m_out.width);
    const uint32_t y = m_topDown ? row : m_out.height - 1 - row;
    const uint32_t x = m_rightToLeft ? m_out.width - 1 - col : col;
    uint8_t* d = m_out.RowFromTop(y);
    if (m_out.bpp == 8) {
      d[x] = px[0];  // an index, or the grey value ahead of any alpha byte
      return;
    }
    StoredColour(px, m_bytes, d + size_t(x) * 3);
  }

 private:
  Raster& m_out;
  uint32_t m_bytes;
  bool m_topDown;
  bool m_rightToLeft;
};

}  // namespace

bool DecodeTga(const uint8_t* data, size_t size, Raster& out) {
  const ByteReader r(data, size);
  if (!data || size < kHeaderBytes) return false;
  const uint8_t idLength = data[0], mapType = data[1], imageType = data[2], mapBits = data[7];
  const uint8_t depth = data[16], descriptor = data[17];
  uint16_t mapFirst, mapLength, width, height;
  if (!r.U16(3, mapFirst) || !r.U16(5, mapLength) || !r.U16(12, width) || !r.U16(14, height)) return false;
  if (!SizeAllowed(width, height) || mapType > 1) return false;

  const bool rle = imageType >= 9;
  // Coded types are the plain ones plus 8, so 10 is handled as kind 2, while 12 becomes 4 and is
  // refused.
  const uint8_t kind = rle ? imageType - 8 : imageType;
  if (kind == 1) {
    if (mapType != 1 || depth != 8) return false;
  } else if (kind == 2) {
    if (depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
  } else if (kind == 3) {
    if (depth != 8 && depth != 16) return false;
  } else {
    return false;
  }
  const uint32_t mapEntryBytes = (mapBits + 7u) / 8u;
  if (mapType == 1 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) return false;

  if (!out.Allocate(width, height, kind == 2 ? 24 : 8)) return false;
  size_t pos = kHeaderBytes + idLength;
  // A true-colour or grey picture may carry a map too; it goes unused, but pos must step over it
  // to reach the pixels.
  if (mapType == 1) {
    const uint8_t* map = r.At(pos, size_t(mapLength) * mapEntryBytes);
    if (!map) return false;
    if (kind == 1) {
      // Entries past 255 are dropped: a map of 10 starting at 250 fills 250 to 255.
      for (uint32_t i = 0; i < mapLength && mapFirst + i < 256; ++i) {
        uint8_t bgr[3];
        StoredColour(map + size_t(i) * mapEntryBytes, mapEntryBytes, bgr);
        out.palette[mapFirst + i] = RGBQUAD{bgr[0], bgr[1], bgr[2], 0};
      }
      out.numColors = 256;
    }
    pos += size_t(mapLength) * mapEntryBytes;
  }
  if (kind == 3) out.SetGreyPalette();

  const uint32_t bytes = (depth + 7u) / 8u;
  const uint64_t total = uint64_t(width) * height;
  PixelSink sink(out, bytes, (descriptor & 0x20) != 0, (descriptor & 0x10) != 0);
  if (!rle) {
    const uint8_t* px = r.At(pos, size_t(total * bytes));
    if (!px) return false;  // truncated
    for (uint64_t i = 0; i < total; ++i) sink.Put(i, px + i * bytes);
    return true;
  }
  // Packets may run on from one row into the next, but never past the last pixel.
  uint64_t i = 0;
  while (i < total) {
    uint8_t header;
    if (!r.U8(pos++, header)) return false;
    // 83 hex means one stored pixel repeated 4 times, 03 means 4 stored pixels.
    const uint32_t count = (header & 0x7Fu) + 1;
    if (count > total - i) return false;
    if (header & 0x80) {
      const uint8_t* px = r.At(pos, bytes);
      if (!px) return false;
      pos += bytes;
      for (uint32_t k = 0; k < count; ++k) sink.Put(i++, px);
    } else {
      const uint8_t* px = r.At(pos, size_t(count) * bytes);
      if (!px) return false;
      pos += size_t(count) * bytes;
      for (uint32_t k = 0; k < count; ++k) sink.Put(i++, px + size_t(k) * bytes);
    }
  }
  return true;
}

}  // namespace imagekit
