/*
 * Decodes a run-length coded PCX picture from memory into a Raster, as 8-bit indices with a
 * palette or as 24-bit colour. DecodePcx checks the header, allocates the raster and fills its
 * palette, then has one RleReader unpack each scanline, all planes in a row, into a line buffer
 * from which the pixels are regrouped. The same reader must serve the whole picture in order,
 * since it keeps an unfinished run between lines.
 */
#include <cstring>

#include "ByteReader.h"
#include "Codecs.h"

namespace imagekit {

namespace {

constexpr size_t kHeaderBytes = 128;
constexpr size_t kPaletteBytes = 769;  // marker 0x0C and 256 x (red, green, blue)

// Run-length decoder whose runs may continue from one scanline into the next.
class RleReader {
 public:
  RleReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  bool Fill(uint8_t* line, size_t count) {
    size_t filled = 0;
    while (filled < count) {
      if (m_runLeft == 0) {
        if (m_pos >= m_size) return false;  // truncated
        const uint8_t b = m_data[m_pos++];
        // Two set top bits mark a run with its length in the low six: C5 07 gives five bytes of
        // 07. A length of zero uses up its value byte and yields nothing, which the fresh test of
        // m_runLeft after continue handles.
        if ((b & 0xC0) == 0xC0) {
          if (m_pos >= m_size) return false;
          m_runLeft = b & 0x3F;
          m_value = m_data[m_pos++];
        } else {
          m_runLeft = 1;
          m_value = b;
        }
        continue;
      }
      // With 4 bytes left in the line and a run of 10, 4 are written and 6 wait for the next Fill.
      const size_t n = m_runLeft < count - filled ? m_runLeft : count - filled;
      std::memset(line + filled, m_value, n);
      filled += n;
      m_runLeft -= n;
    }
    return true;
  }
  // A run still open after the last scanline reaches past the picture.
  bool Overran() const { return m_runLeft != 0; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
  size_t m_runLeft = 0;
  uint8_t m_value = 0;
};

}  // namespace

bool DecodePcx(const uint8_t* data, size_t size, Raster& out) {
  const ByteReader r(data, size);
  if (!data || size < kHeaderBytes || data[0] != 0x0A || data[2] != 1) return false;
  const uint8_t bits = data[3], planes = data[65];
  uint16_t xmin, ymin, xmax, ymax, lineBytes;
  if (!r.U16(4, xmin) || !r.U16(6, ymin) || !r.U16(8, xmax) || !r.U16(10, ymax) || !r.U16(66, lineBytes)) return false;
  if (xmax < xmin || ymax < ymin) return false;
  // Both corners belong to the picture: xmin 0 and xmax 319 make 320 columns.
  const uint32_t w = uint32_t(xmax - xmin) + 1, h = uint32_t(ymax - ymin) + 1;
  if (!SizeAllowed(w, h)) return false;

  const bool eightBit = bits == 8 && (planes == 1 || planes == 3 || planes == 4);
  const bool fewColours = (bits == 1 && (planes == 1 || planes == 4)) || (bits == 4 && planes == 1);
  if (!eightBit && !fewColours) return false;
  // Rows may be padded (to an even length) but no further: a huge stated row is corrupt.
  const uint32_t needed = (w * bits + 7) / 8;
  if (lineBytes < needed || lineBytes > needed + 8) return false;

  const bool colour = eightBit && planes >= 3;
  // Allocate clears the palette, so it has to come before the palette is filled.
  if (!out.Allocate(w, h, colour ? 24 : 8)) return false;
  size_t dataEnd = size;
  if (eightBit && planes == 1) {
    // The 256-colour palette closes the file behind its marker byte.
    if (size < kHeaderBytes + kPaletteBytes || data[size - kPaletteBytes] != 0x0C) return false;
    // Ending the pixel data here keeps the reader from unpacking palette bytes as pixels.
    dataEnd = size - kPaletteBytes;
    const uint8_t* p = data + dataEnd + 1;
    for (uint32_t i = 0; i < 256; ++i, p += 3) out.palette[i] = RGBQUAD{p[2], p[1], p[0], 0};
    out.numColors = 256;
  } else if (bits == 1 && planes == 1) {
    out.palette[0] = RGBQUAD{0, 0, 0, 0};
    out.palette[1] = RGBQUAD{255, 255, 255, 0};
    out.numColors = 2;
  } else if (fewColours) {
    const uint8_t* p = data + 16;
    for (uint32_t i = 0; i < 16; ++i, p += 3) out.palette[i] = RGBQUAD{p[2], p[1], p[0], 0};
    out.numColors = 16;
  }

  std::vector<uint8_t> line;
  try {
    line.resize(size_t(lineBytes) * planes);
  } catch (...) {
    return false;
  }
  RleReader rle(data + kHeaderBytes, dataEnd - kHeaderBytes);
  for (uint32_t y = 0; y < h; ++y) {
    if (!rle.Fill(line.data(), line.size())) return false;
    uint8_t* d = out.RowFromTop(y);
    const uint8_t* s = line.data();
    if (colour) {
      // Planes follow one another as red, green, blue; a fourth is unpacked but not used.
      for (uint32_t x = 0; x < w; ++x, d += 3) {
        d[0] = s[2 * lineBytes + x];
        d[1] = s[lineBytes + x];
        d[2] = s[x];
      }
    } else if (eightBit) {
      std::memcpy(d, s, w);
    } else if (bits == 4) {
      // Even columns take the high half: byte 3A gives indices 3 and 10.
      for (uint32_t x = 0; x < w; ++x) d[x] = uint8_t((s[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F);
    } else {
      // One bit per plane; plane p gives bit p of the index.
      for (uint32_t x = 0; x < w; ++x) {
        uint8_t index = 0;
        for (uint32_t p = 0; p < planes; ++p) index |= uint8_t(((s[p * lineBytes + x / 8] >> (7 - x % 8)) & 1) << p);
        d[x] = index;
      }
    }
  }
  return !rle.Overran();
}

}  // namespace imagekit
