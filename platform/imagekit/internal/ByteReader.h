// Bounds-checked little-endian reads for the hand-written parsers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imagekit {

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  size_t Size() const { return m_size; }
  bool Has(size_t offset, size_t count) const { return offset <= m_size && count <= m_size - offset; }

  // Each read gives false, leaving the value alone, when it would pass the end.
  bool U8(size_t offset, uint8_t& v) const {
    if (!Has(offset, 1)) return false;
    v = m_data[offset];
    return true;
  }
  bool U16(size_t offset, uint16_t& v) const {
    if (!Has(offset, 2)) return false;
    v = uint16_t(m_data[offset] | (m_data[offset + 1] << 8));
    return true;
  }
  bool U32(size_t offset, uint32_t& v) const {
    if (!Has(offset, 4)) return false;
    v = uint32_t(m_data[offset]) | (uint32_t(m_data[offset + 1]) << 8) | (uint32_t(m_data[offset + 2]) << 16) |
        (uint32_t(m_data[offset + 3]) << 24);
    return true;
  }
  bool I32(size_t offset, int32_t& v) const {
    uint32_t u;
    if (!U32(offset, u)) return false;
    v = int32_t(u);
    return true;
  }
  // Pointer to count bytes at offset, or null.
  const uint8_t* At(size_t offset, size_t count) const { return Has(offset, count) ? m_data + offset : nullptr; }

 private:
  const uint8_t* m_data;
  size_t m_size;
};

}  // namespace imagekit
