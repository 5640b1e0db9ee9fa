/*
 * Implements the Raster pixel store and CxImage, which owns at most one Raster and lets callers
 * load, create, inspect, change and encode a picture. Load reads a file into memory and passes it
 * to Decode; Decode picks a codec through DecodeAs and keeps the raster only when that succeeds.
 * An image without a raster is the invalid state: the size getters then return zero, and pixel
 * access fails or does nothing. Stored rows run bottom-up, which the row and y arguments of
 * CxImage follow, while Raster::RowFromTop and ColorAt count from the top.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <utility>

#include "imagekit/imagekit.h"
#include "internal/Codecs.h"
#include "internal/Raster.h"

namespace imagekit {

bool SizeAllowed(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= IMAGEKIT_MAX_SIDE && height <= IMAGEKIT_MAX_SIDE &&
         width * height <= IMAGEKIT_MAX_PIXELS;
}

bool Raster::Allocate(uint32_t w, uint32_t h, uint32_t depth) {
  Clear();
  if (!SizeAllowed(w, h) || (depth != 8 && depth != 24)) return false;
  // Width 5 at 24 bits is 120 bits, rounded up to 128, or 16 bytes.
  const uint32_t rowBytes = DibStride(w, depth);
  try {
    bits.assign(size_t(rowBytes) * h, 0);
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  // The fields are set only once the pixels exist, so a raster with empty bits also reports zero
  // size.
  width = w;
  height = h;
  bpp = depth;
  stride = rowBytes;
  return true;
}

void Raster::Clear() {
  // Swapping with an empty vector releases the memory; clear() would keep the capacity.
  std::vector<uint8_t>().swap(bits);
  width = height = bpp = stride = 0;
  palette.fill(RGBQUAD{0, 0, 0, 0});
  numColors = 0;
}

void Raster::SetGreyPalette() {
  for (uint32_t i = 0; i < 256; ++i) {
    const BYTE v = BYTE(i);
    palette[i] = RGBQUAD{v, v, v, 0};
  }
  numColors = 256;
}

RGBQUAD Raster::ColorAt(uint32_t x, uint32_t y) const {
  const uint8_t* row = RowFromTop(y);
  if (bpp == 8) {
    RGBQUAD c = palette[row[x]];
    c.rgbReserved = 0;
    return c;
  }
  const uint8_t* p = row + size_t(x) * 3;
  return RGBQUAD{p[0], p[1], p[2], 0};
}

void LogNotImplemented(const char* what) {
  static std::mutex lock;
  static std::set<std::string> logged;
  std::lock_guard<std::mutex> guard(lock);
  try {
    // insert reports true only for a text not seen before. The set can throw when memory is short;
    // the message is then dropped and the caller carries on.
    if (logged.insert(what).second) std::fprintf(stderr, "imagekit: %s not implemented\n", what);
  } catch (...) {
  }
}

}  // namespace imagekit

using imagekit::Raster;

namespace {

// Picture files larger than this are refused before reading.
constexpr long kMaxFileBytes = 512L * 1024 * 1024;

bool DecodeAs(DWORD type, const uint8_t* data, size_t size, Raster& out, DWORD& decodedType) {
  if (type == IMAGEKIT_FORMAT_UNKNOWN) type = imagekit::DetectFormat(data, size);
  // Set before decoding, so it names the detected format even when the decoder fails;
  // CxImage::Decode adopts it only on success.
  decodedType = type;
  switch (type) {
    case IMAGEKIT_FORMAT_BMP: return imagekit::DecodeBmp(data, size, out);
    case IMAGEKIT_FORMAT_GIF: return imagekit::DecodeGif(data, size, out);
    case IMAGEKIT_FORMAT_JPG: return imagekit::DecodeJpeg(data, size, out);
    case IMAGEKIT_FORMAT_PNG: return imagekit::DecodePng(data, size, out);
    case IMAGEKIT_FORMAT_TGA: return imagekit::DecodeTga(data, size, out);
    case IMAGEKIT_FORMAT_PCX: return imagekit::DecodePcx(data, size, out);
    case IMAGEKIT_FORMAT_JP2: return imagekit::DecodeJp2(data, size, out);
    case IMAGEKIT_FORMAT_WBMP: imagekit::LogNotImplemented("WBMP decoding"); return false;
    default: return false;
  }
}

// Reads a whole file; Windows separators are accepted when the path does not open as given.
bool ReadWholeFile(const char* filename, std::vector<uint8_t>& out) {
  FILE* f = std::fopen(filename, "rb");
  // The path as given has already been tried, since a backslash is a legal file name character
  // outside Windows.
  if (!f && std::strchr(filename, '\\')) {
    std::string unixPath(filename);
    for (char& c : unixPath)
      if (c == '\\') c = '/';
    f = std::fopen(unixPath.c_str(), "rb");
  }
  if (!f) return false;
  bool ok = false;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long length = std::ftell(f);
    if (length > 0 && length <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0) {
      try {
        out.resize(size_t(length));
        ok = std::fread(out.data(), 1, out.size(), f) == out.size();
      } catch (const std::bad_alloc&) {
        ok = false;
      }
    }
  }
  std::fclose(f);
  return ok;
}

// Compares squared distances over blue, green and red, at most 3 x 255 x 255 = 195075, so the
// starting value loses to any entry. The earliest of equally near entries wins. In the grey
// palette, (10, 20, 30) lands on 20 with distance 200. A numColors of 0 means the whole table is
// searched.
BYTE NearestIndex(const Raster& r, RGBQUAD c) {
  const uint32_t count = r.numColors ? r.numColors : 256;
  uint32_t best = 0;
  int bestDist = 1 << 30;
  for (uint32_t i = 0; i < count; ++i) {
    const RGBQUAD& p = r.palette[i];
    const int db = int(p.rgbBlue) - c.rgbBlue;
    const int dg = int(p.rgbGreen) - c.rgbGreen;
    const int dr = int(p.rgbRed) - c.rgbRed;
    const int d = db * db + dg * dg + dr * dr;
    if (d < bestDist) {
      bestDist = d;
      best = i;
      if (d == 0) break;
    }
  }
  return BYTE(best);
}

}  // namespace

CxImage::CxImage(DWORD imagetype) : m_dwType(imagetype) {}

// A constructor cannot return failure: the caller has to ask IsValid. After a failed decode
// GetType still gives the requested type.
CxImage::CxImage(const BYTE* buffer, DWORD size, DWORD imagetype) : m_dwType(imagetype) {
  Decode(buffer, size, imagetype);
}

CxImage::CxImage(const char* filename, DWORD imagetype) : m_dwType(imagetype) { Load(filename, imagetype); }

// NOTE: a copy that runs out of memory leaves an invalid image rather than throwing.
CxImage::CxImage(const CxImage& other) : m_dwType(other.m_dwType) {
  try {
    if (other.m_pRaster) m_pRaster.reset(new Raster(*other.m_pRaster));
  } catch (const std::bad_alloc&) {
    m_pRaster.reset();
  }
}

CxImage& CxImage::operator=(const CxImage& other) {
  // Without this test, self-assignment would free the raster it is about to copy.
  if (this != &other) {
    m_pRaster.reset();
    m_dwType = other.m_dwType;
    try {
      if (other.m_pRaster) m_pRaster.reset(new Raster(*other.m_pRaster));
    } catch (const std::bad_alloc&) {
      m_pRaster.reset();
    }
  }
  return *this;
}

CxImage::CxImage(CxImage&& other) noexcept
    : m_pRaster(std::move(other.m_pRaster)), m_dwType(other.m_dwType) {}

CxImage& CxImage::operator=(CxImage&& other) noexcept {
  m_pRaster = std::move(other.m_pRaster);
  m_dwType = other.m_dwType;
  return *this;
}

CxImage::~CxImage() = default;

void CxImage::Destroy() { m_pRaster.reset(); }

bool CxImage::Decode(const BYTE* buffer, DWORD size, DWORD imagetype) {
  // The old picture goes first, so a failed call leaves an invalid image rather than the previous
  // one.
  Destroy();
  if (!buffer || size == 0) return false;
  // Decoders work on a local raster that is dropped on failure, so partly filled pixels never
  // become visible.
  std::unique_ptr<Raster> raster(new (std::nothrow) Raster);
  if (!raster) return false;
  DWORD decodedType = imagetype;
  if (!DecodeAs(imagetype, buffer, size, *raster, decodedType) || raster->bits.empty()) return false;
  m_pRaster = std::move(raster);
  m_dwType = decodedType;
  return true;
}

bool CxImage::Load(const char* filename, DWORD imagetype) {
  Destroy();
  if (!filename || !*filename) return false;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(filename, bytes) || bytes.size() > 0xFFFFFFFFu) return false;
  return Decode(bytes.data(), DWORD(bytes.size()), imagetype);
}

bool CxImage::Create(DWORD width, DWORD height, DWORD bpp, DWORD imagetype) {
  Destroy();
  std::unique_ptr<Raster> raster(new (std::nothrow) Raster);
  if (!raster || !raster->Allocate(width, height, bpp)) {
    if (bpp != 8 && bpp != 24) imagekit::LogNotImplemented("Create at depths other than 8 and 24");
    return false;
  }
  // Zero pixels are black in this palette, and SetPixelColor has 256 greys to match against.
  if (bpp == 8) raster->SetGreyPalette();
  m_pRaster = std::move(raster);
  m_dwType = imagetype;
  return true;
}

bool CxImage::IsValid() const { return m_pRaster && !m_pRaster->bits.empty(); }
DWORD CxImage::GetWidth() const { return m_pRaster ? m_pRaster->width : 0; }
DWORD CxImage::GetHeight() const { return m_pRaster ? m_pRaster->height : 0; }
WORD CxImage::GetBpp() const { return m_pRaster ? WORD(m_pRaster->bpp) : 0; }
DWORD CxImage::GetEffWidth() const { return m_pRaster ? m_pRaster->stride : 0; }
DWORD CxImage::GetType() const { return m_dwType; }

BYTE* CxImage::GetBits(DWORD row) {
  if (!IsValid() || row >= m_pRaster->height) return nullptr;
  // Row 0 is the bottom row. The pointer goes stale when the raster is replaced, as by IncreaseBpp
  // or Decode.
  return m_pRaster->bits.data() + size_t(row) * m_pRaster->stride;
}

const BYTE* CxImage::GetBits(DWORD row) const { return const_cast<CxImage*>(this)->GetBits(row); }

DWORD CxImage::GetNumColors() const { return IsValid() && m_pRaster->bpp == 8 ? m_pRaster->numColors : 0; }

const RGBQUAD* CxImage::GetPalette() const {
  return IsValid() && m_pRaster->bpp == 8 ? m_pRaster->palette.data() : nullptr;
}

RGBQUAD CxImage::GetPaletteColor(BYTE index) const {
  if (!IsValid() || m_pRaster->bpp != 8) return RGBQUAD{0, 0, 0, 0};
  return m_pRaster->palette[index];
}

bool CxImage::IncreaseBpp(DWORD nbit) {
  if (!IsValid()) return false;
  if (nbit == m_pRaster->bpp) return true;
  if (nbit < m_pRaster->bpp) return false;
  if (nbit != 24) {
    imagekit::LogNotImplemented("IncreaseBpp beyond 24 bits");
    return false;
  }
  const Raster& src = *m_pRaster;
  std::unique_ptr<Raster> dst(new (std::nothrow) Raster);
  if (!dst || !dst->Allocate(src.width, src.height, 24)) return false;
  // Both rasters are bottom-up, so rows pair up by index, but each keeps its own stride: width 5
  // has 8 bytes against 16.
  for (uint32_t row = 0; row < src.height; ++row) {
    const uint8_t* s = src.bits.data() + size_t(row) * src.stride;
    uint8_t* d = dst->bits.data() + size_t(row) * dst->stride;
    for (uint32_t x = 0; x < src.width; ++x, d += 3) {
      const RGBQUAD& c = src.palette[s[x]];
      d[0] = c.rgbBlue;
      d[1] = c.rgbGreen;
      d[2] = c.rgbRed;
    }
  }
  // src refers to the raster freed here, so nothing may use it afterwards.
  m_pRaster = std::move(dst);
  return true;
}

RGBQUAD CxImage::GetPixelColor(long x, long y) const {
  if (!IsValid() || x < 0 || y < 0 || x >= long(m_pRaster->width) || y >= long(m_pRaster->height))
    return RGBQUAD{0, 0, 0, 0};
  // y counts from the bottom, which is the top-down row height - 1 - y.
  return m_pRaster->ColorAt(uint32_t(x), m_pRaster->height - 1 - uint32_t(y));
}

void CxImage::SetPixelColor(long x, long y, RGBQUAD color) {
  if (!IsValid() || x < 0 || y < 0 || x >= long(m_pRaster->width) || y >= long(m_pRaster->height)) return;
  Raster& r = *m_pRaster;
  uint8_t* row = r.bits.data() + size_t(y) * r.stride;
  if (r.bpp == 8) {
    // The palette is left as it is: the stored colour is the closest existing entry, not always
    // the one asked for.
    row[x] = NearestIndex(r, color);
    return;
  }
  uint8_t* p = row + size_t(x) * 3;
  p[0] = color.rgbBlue;
  p[1] = color.rgbGreen;
  p[2] = color.rgbRed;
}

bool CxImage::Encode(BYTE*& buffer, long& size, DWORD imagetype) {
  // A non-null buffer is refused, so the caller must clear the pointer before the call; on failure
  // neither argument is changed.
  if (buffer != nullptr || !IsValid()) return false;
  std::vector<uint8_t> bytes;
  bool ok = false;
  switch (imagetype) {
    case IMAGEKIT_FORMAT_PNG: ok = imagekit::EncodePng(*m_pRaster, bytes); break;
    case IMAGEKIT_FORMAT_JP2: ok = imagekit::EncodeJp2(*m_pRaster, bytes); break;
    default: imagekit::LogNotImplemented("encoding formats other than PNG and JP2"); return false;
  }
  // long is 32 bits on some platforms, so the size has to fit in 31.
  if (!ok || bytes.empty() || bytes.size() > size_t(0x7FFFFFFF)) return false;
  // The block comes from malloc and passes to the caller, who releases it with free.
  BYTE* block = static_cast<BYTE*>(std::malloc(bytes.size()));
  if (!block) return false;
  std::memcpy(block, bytes.data(), bytes.size());
  buffer = block;
  size = long(bytes.size());
  return true;
}
