/*
 * Resizes, crops, turns, flips and mirrors the picture an image object holds. Operations that need
 * a new raster build it completely in a local unique_ptr and hand it to StoreResult last, so a
 * failure on the way leaves both the source and the destination image as they were. Flip and
 * Mirror instead swap pixels inside the existing raster. Resizing is separable: BuildTaps turns a
 * pair of lengths into fixed-point weights, then one pass over rows and one over columns apply
 * them to 24-bit data. Cropping and turning copy whole pixels and keep the source's depth and
 * palette.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "imagekit/imagekit.h"
#include "internal/Raster.h"

using imagekit::Raster;

namespace {

// Filter weights for one output sample: source samples first .. first + count - 1.
struct Taps {
  int first = 0;
  int count = 0;
  int offset = 0;  // into the shared weight list
};

// Weights carry 14 fraction bits, so 16384 stands for 1.0. The weights of one output sample sum to
// exactly that; a flat area of value 255 accumulates 255 * 16384 = 4177920, well inside an int.
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

// Tent-filter weights mapping srcN samples onto dstN. The tent is widened to the reduction
// factor when shrinking, so the result averages every source sample instead of skipping some.
bool BuildTaps(int srcN, int dstN, std::vector<Taps>& taps, std::vector<int>& weights) {
  const double scale = double(srcN) / double(dstN);
  // When enlarging, the tent keeps a half-width of 1, which is linear interpolation between the
  // two nearest samples.
  const double support = std::max(1.0, scale);
  try {
    taps.assign(size_t(dstN), Taps{});
    weights.clear();
    weights.reserve(size_t(dstN) * size_t(std::ceil(support) * 2 + 2));
    std::vector<double> w;
    for (int i = 0; i < dstN; ++i) {
      // Samples sit at the middle of their cells, hence the two halves. With equal lengths the
      // centre is exactly i, both neighbours get weight 0 and the pass reproduces its input.
      const double center = (i + 0.5) * scale - 0.5;
      const int lo = std::max(0, int(std::ceil(center - support)));
      const int hi = std::min(srcN - 1, int(std::floor(center + support)));
      w.clear();
      // At the borders part of the tent falls outside the source. Dividing by the sum of the
      // weights that remain keeps edge pixels from going dark.
      double sum = 0;
      for (int j = lo; j <= hi; ++j) {
        const double v = std::max(0.0, 1.0 - std::fabs(j - center) / support);
        w.push_back(v);
        sum += v;
      }
      Taps& t = taps[size_t(i)];
      t.first = lo;
      t.count = int(w.size());
      t.offset = int(weights.size());
      if (sum <= 0) {
        // Cannot happen for the nearest sample, but keep the output defined.
        t.first = std::clamp(int(std::lround(center)), 0, srcN - 1);
        t.count = 1;
        weights.push_back(kWeightOne);
        continue;
      }
      // For 4 samples onto 2, output 0 has centre 0.5 and tent values 0.75, 0.75, 0.25. They round
      // to 7022, 7022, 2341, one more than 16384, so the first of the largest weights drops to
      // 7021.
      int total = 0;
      size_t largest = 0;
      for (size_t k = 0; k < w.size(); ++k) {
        const int q = int(std::lround(w[k] / sum * kWeightOne));
        weights.push_back(q);
        total += q;
        if (w[k] > w[largest]) largest = k;
      }
      // Rounding must not change the overall brightness.
      weights[size_t(t.offset) + largest] += kWeightOne - total;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Takes a weighted sum with 14 fraction bits, adds half a unit so the shift rounds to nearest, and
// limits the result to a byte.
uint8_t ClampByte(int v) {
  v = (v + kWeightOne / 2) >> kWeightBits;
  return uint8_t(std::clamp(v, 0, 255));
}

// Resamples the rows of a 24-bit raster to a new width.
bool ResampleRows(const Raster& src, uint32_t newWidth, Raster& dst) {
  // Every row has the same width, so one table of weights serves them all. The source must already
  // be 24-bit, since pixels are addressed as three bytes each.
  std::vector<Taps> taps;
  std::vector<int> weights;
  if (!BuildTaps(int(src.width), int(newWidth), taps, weights)) return false;
  if (!dst.Allocate(newWidth, src.height, 24)) return false;
  for (uint32_t row = 0; row < src.height; ++row) {
    const uint8_t* s = src.bits.data() + size_t(row) * src.stride;
    uint8_t* d = dst.bits.data() + size_t(row) * dst.stride;
    for (uint32_t x = 0; x < newWidth; ++x) {
      const Taps& t = taps[x];
      int acc[3] = {0, 0, 0};
      for (int k = 0; k < t.count; ++k) {
        const int w = weights[size_t(t.offset + k)];
        const uint8_t* p = s + size_t(t.first + k) * 3;
        acc[0] += w * p[0];
        acc[1] += w * p[1];
        acc[2] += w * p[2];
      }
      d[x * 3 + 0] = ClampByte(acc[0]);
      d[x * 3 + 1] = ClampByte(acc[1]);
      d[x * 3 + 2] = ClampByte(acc[2]);
    }
  }
  return true;
}

// Resamples the columns of a 24-bit raster to a new height. Stored rows are bottom-up, which
// is only a mirror of the axis and so does not change the weights.
bool ResampleColumns(const Raster& src, uint32_t newHeight, Raster& dst) {
  std::vector<Taps> taps;
  std::vector<int> weights;
  if (!BuildTaps(int(src.height), int(newHeight), taps, weights)) return false;
  if (!dst.Allocate(src.width, newHeight, 24)) return false;
  // One running sum per byte of a row. Adding whole source rows reads memory in order instead of
  // jumping a stride for each pixel of a column.
  std::vector<int> acc;
  try {
    acc.resize(size_t(src.width) * 3);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (uint32_t row = 0; row < newHeight; ++row) {
    std::fill(acc.begin(), acc.end(), 0);
    const Taps& t = taps[row];
    for (int k = 0; k < t.count; ++k) {
      const int w = weights[size_t(t.offset + k)];
      const uint8_t* s = src.bits.data() + size_t(t.first + k) * src.stride;
      for (size_t i = 0; i < acc.size(); ++i) acc[i] += w * s[i];
    }
    uint8_t* d = dst.bits.data() + size_t(row) * dst.stride;
    for (size_t i = 0; i < acc.size(); ++i) d[i] = ClampByte(acc[i]);
  }
  return true;
}

// A 24-bit copy of the raster (palette colours expanded).
bool To24(const Raster& src, Raster& dst) {
  if (src.bpp == 24) {
    try {
      dst = src;
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  if (!dst.Allocate(src.width, src.height, 24)) return false;
  for (uint32_t row = 0; row < src.height; ++row) {
    const uint8_t* s = src.bits.data() + size_t(row) * src.stride;
    uint8_t* d = dst.bits.data() + size_t(row) * dst.stride;
    for (uint32_t x = 0; x < src.width; ++x) {
      // Any depth other than 24 is read as one palette index per byte.
      const RGBQUAD& c = src.palette[s[x]];
      // Pixel bytes are stored blue, green, red, the order of a Windows DIB.
      d[x * 3 + 0] = c.rgbBlue;
      d[x * 3 + 1] = c.rgbGreen;
      d[x * 3 + 2] = c.rgbRed;
    }
  }
  return true;
}

// An empty raster with the same depth and palette as src, of the given size.
bool AllocateLike(const Raster& src, uint32_t w, uint32_t h, Raster& dst) {
  if (!dst.Allocate(w, h, src.bpp)) return false;
  // With the same palette in place, index bytes can be copied unchanged, so callers need not care
  // whether a pixel is an index or a colour.
  dst.palette = src.palette;
  dst.numColors = src.numColors;
  return true;
}

enum class Turn { kLeft, kRight, kHalf };

// Turns src as seen on screen; coordinates here are top-down.
bool TurnRaster(const Raster& src, Turn turn, Raster& dst) {
  const bool quarter = turn != Turn::kHalf;
  const uint32_t w = quarter ? src.height : src.width;
  const uint32_t h = quarter ? src.width : src.height;
  if (!AllocateLike(src, w, h, dst)) return false;
  const uint32_t bytes = src.bpp / 8;
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* d = dst.RowFromTop(y);
    for (uint32_t x = 0; x < w; ++x) {
      // The loops run over the output and look up the source pixel for each position, so every
      // output pixel is written once. For a source 3 wide and 2 high, output (0,0) comes from
      // (2,0), the top right corner, on a left turn, and from (0,1), the bottom left, on a right
      // turn.
      uint32_t sx, sy;
      switch (turn) {
        case Turn::kLeft: sx = src.width - 1 - y; sy = x; break;    // counter-clockwise
        case Turn::kRight: sx = y; sy = src.height - 1 - x; break;  // clockwise
        default: sx = src.width - 1 - x; sy = src.height - 1 - y; break;
      }
      std::memcpy(d + size_t(x) * bytes, src.RowFromTop(sy) + size_t(sx) * bytes, bytes);
    }
  }
  return true;
}

}  // namespace

// Takes ownership of a finished raster, for iDst if given, otherwise for this image. Another image
// also receives this one's type. The receiver's previous raster is let go here, so callers must
// have finished reading the source.
void CxImage::StoreResult(std::unique_ptr<imagekit::Raster>& result, CxImage* iDst) {
  if (iDst) {
    const DWORD type = m_dwType;
    iDst->m_pRaster = std::move(result);
    iDst->m_dwType = type;
  } else {
    m_pRaster = std::move(result);
  }
}

bool CxImage::Resample(long newx, long newy, int mode, CxImage* iDst) {
  if (!IsValid() || newx < 1 || newy < 1 || !imagekit::SizeAllowed(uint64_t(newx), uint64_t(newy)))
    return false;
  if (mode != 2) {
    imagekit::LogNotImplemented("Resample modes other than 2");
    return false;
  }
  std::unique_ptr<Raster> src(new (std::nothrow) Raster);
  std::unique_ptr<Raster> mid(new (std::nothrow) Raster);
  std::unique_ptr<Raster> out(new (std::nothrow) Raster);
  // Palette indices cannot be averaged, so the work is done on a 24-bit copy and the result is
  // 24-bit whatever the source was.
  if (!src || !mid || !out || !To24(*m_pRaster, *src)) return false;
  const uint32_t w = uint32_t(newx), h = uint32_t(newy);
  // Resample first along the axis that leaves the smaller intermediate picture.
  const uint64_t rowsFirst = uint64_t(w) * src->height;
  // Going from 1000 x 800 to 100 x 400, rows first leaves 100 * 800 = 80000 pixels and columns
  // first 1000 * 400 = 400000, so rows go first.
  const uint64_t columnsFirst = uint64_t(src->width) * h;
  bool ok;
  if (rowsFirst <= columnsFirst)
    ok = ResampleRows(*src, w, *mid) && ResampleColumns(*mid, h, *out);
  else
    ok = ResampleColumns(*src, h, *mid) && ResampleRows(*mid, w, *out);
  if (!ok) return false;
  StoreResult(out, iDst);
  return true;
}

// Coordinates are top-down, and the right and bottom edges are exclusive. Swapped edges are put in
// order first.
bool CxImage::Crop(long left, long top, long right, long bottom, CxImage* iDst) {
  if (!IsValid()) return false;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const long w = long(m_pRaster->width), h = long(m_pRaster->height);
  // The rectangle is cut to the picture: 90 to 120 in a picture 100 wide becomes 90 to 100, giving
  // 10 columns. One wholly outside collapses to nothing and is refused below.
  left = std::clamp(left, 0L, w);
  right = std::clamp(right, 0L, w);
  top = std::clamp(top, 0L, h);
  bottom = std::clamp(bottom, 0L, h);
  if (right <= left || bottom <= top) return false;
  const Raster& src = *m_pRaster;
  std::unique_ptr<Raster> out(new (std::nothrow) Raster);
  if (!out || !AllocateLike(src, uint32_t(right - left), uint32_t(bottom - top), *out)) return false;
  const uint32_t bytes = src.bpp / 8;
  for (uint32_t y = 0; y < out->height; ++y)
    std::memcpy(out->RowFromTop(y), src.RowFromTop(uint32_t(top) + y) + size_t(left) * bytes,
                size_t(out->width) * bytes);
  StoreResult(out, iDst);
  return true;
}

bool CxImage::RotateLeft(CxImage* iDst) {
  if (!IsValid()) return false;
  std::unique_ptr<Raster> out(new (std::nothrow) Raster);
  if (!out || !TurnRaster(*m_pRaster, Turn::kLeft, *out)) return false;
  StoreResult(out, iDst);
  return true;
}

bool CxImage::RotateRight(CxImage* iDst) {
  if (!IsValid()) return false;
  std::unique_ptr<Raster> out(new (std::nothrow) Raster);
  if (!out || !TurnRaster(*m_pRaster, Turn::kRight, *out)) return false;
  StoreResult(out, iDst);
  return true;
}

bool CxImage::Rotate180(CxImage* iDst) {
  if (!IsValid()) return false;
  std::unique_ptr<Raster> out(new (std::nothrow) Raster);
  if (!out || !TurnRaster(*m_pRaster, Turn::kHalf, *out)) return false;
  StoreResult(out, iDst);
  return true;
}

// Swaps whole stored rows, padding included, from the outside in; the middle row of an odd height
// stays put. The height must not be 0, or the unsigned subtraction would wrap.
bool CxImage::Flip() {
  if (!IsValid()) return false;
  Raster& r = *m_pRaster;
  for (uint32_t top = 0, bottom = r.height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(r.RowFromTop(top), r.RowFromTop(top) + r.stride, r.RowFromTop(bottom));
  return true;
}

bool CxImage::Mirror() {
  if (!IsValid()) return false;
  Raster& r = *m_pRaster;
  const uint32_t bytes = r.bpp / 8;
  for (uint32_t y = 0; y < r.height; ++y) {
    uint8_t* row = r.RowFromTop(y);
    // Pixels are swapped as groups of bytes, so the channels inside a pixel keep their order.
    for (uint32_t a = 0, b = r.width - 1; a < b; ++a, --b)
      std::swap_ranges(row + size_t(a) * bytes, row + size_t(a + 1) * bytes, row + size_t(b) * bytes);
  }
  return true;
}
