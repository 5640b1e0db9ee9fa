/*
 * Converts between PNG data in memory and a Raster, through libpng with its file access replaced
 * by memory callbacks. DecodePng and EncodePng create and destroy the libpng structs, while
 * ReadPng and WritePng make the reading and writing calls. An error during those reaches OnError,
 * which jumps to the setjmp in whichever of the two is running; it returns false and the outer
 * function cleans up. Alpha is dropped on reading, and 16-bit samples are cut to 8.
 */
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "Codecs.h"

namespace imagekit {

namespace {

// Ancillary chunks (text, profiles) may not inflate beyond this.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;

struct MemReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

struct MemWriter {
  std::vector<uint8_t>* out;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  MemReader* r = static_cast<MemReader*>(png_get_io_ptr(png));
  // pos never exceeds size, so the subtraction cannot wrap, as pos + count might.
  if (count > r->size - r->pos) png_error(png, "unexpected end of data");
  std::memcpy(out, r->data + r->pos, count);
  r->pos += count;
}

void WriteToMemory(png_structp png, png_bytep data, png_size_t count) {
  MemWriter* w = static_cast<MemWriter*>(png_get_io_ptr(png));
  bool ok = true;
  try {
    w->out->insert(w->out->end(), data, data + count);
  } catch (...) {
    ok = false;
  }
  // Leave by libpng's error path only outside the handler.
  if (!ok) png_error(png, "out of memory");
}

void FlushMemory(png_structp) {}

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void OnWarning(png_structp, png_const_charp) {}

// libpng leaves this function by longjmp on any error, so it holds only trivial locals.
bool ReadPng(png_structp png, png_infop info, Raster& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  if (!SizeAllowed(width, height)) return false;

  const bool paletted = colorType == PNG_COLOR_TYPE_PALETTE;
  const bool grey = colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
  if (depth == 16) png_set_strip_16(png);
  if (depth < 8) {
    // Grey samples are scaled to the full range, so 2-bit 1 becomes 85, but palette indices are
    // only unpacked to a byte each: scaling would make them name other entries.
    if (grey)
      png_set_expand_gray_1_2_4_to_8(png);
    else
      png_set_packing(png);
  }
  if (colorType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
  if (!paletted && !grey) png_set_bgr(png);
  // Interlaced files take seven passes, each over all rows; pixels from earlier passes must still
  // be in the raster when the next one runs.
  const int passes = png_set_interlace_handling(png);
  // Applies the transforms requested above to info, so png_get_rowbytes below reports the
  // converted row.
  png_read_update_info(png, info);

  const uint32_t bpp = paletted || grey ? 8 : 24;
  // A longer row would let png_read_row write past the raster's own: width 5 in colour needs 15
  // bytes, within a stride of 16.
  if (png_get_rowbytes(png, info) != size_t(width) * (bpp / 8)) return false;
  if (!out.Allocate(width, height, bpp)) return false;
  if (paletted) {
    png_colorp plte = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &plte, &count) != PNG_INFO_PLTE || count < 1 || count > 256) return false;
    for (int i = 0; i < count; ++i) out.palette[size_t(i)] = RGBQUAD{plte[i].blue, plte[i].green, plte[i].red, 0};
    out.numColors = uint32_t(count);
  } else if (grey) {
    out.SetGreyPalette();
  }
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, out.RowFromTop(y), nullptr);
  // Reads on to the end chunk, so a file cut off after its last pixel row still fails.
  png_read_end(png, nullptr);
  return true;
}

bool WritePng(png_structp png, png_infop info, const Raster& image, const png_color* plte, int colours) {
  if (setjmp(png_jmpbuf(png))) return false;
  const bool paletted = image.bpp == 8;
  png_set_IHDR(png, info, image.width, image.height, 8, paletted ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (paletted) png_set_PLTE(png, info, plte, colours);
  png_write_info(png, info);
  // The raster holds blue first; libpng wants write transforms set after png_write_info.
  if (!paletted) png_set_bgr(png);
  for (uint32_t y = 0; y < image.height; ++y) png_write_row(png, image.RowFromTop(y));
  png_write_end(png, info);
  return true;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, Raster& out) {
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Reading starts at 0, not 8, because png_read_info expects to see the signature itself.
  MemReader reader{data, size, 0};
  png_set_read_fn(png, &reader, ReadFromMemory);
  png_set_user_limits(png, IMAGEKIT_MAX_SIDE, IMAGEKIT_MAX_SIDE);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  const bool ok = ReadPng(png, info, out);
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}

bool EncodePng(const Raster& image, std::vector<uint8_t>& out) {
  if (image.bits.empty() || (image.bpp != 8 && image.bpp != 24)) return false;
  // Every index in use must name a palette entry, or libpng refuses the file.
  png_color plte[256] = {};
  int colours = 0;
  if (image.bpp == 8) {
    uint8_t highest = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
      const uint8_t* row = image.RowFromTop(y);
      highest = std::max(highest, *std::max_element(row, row + image.width));
    }
    // With numColors 2 and a pixel of index 5, six entries are written; an index is a byte, so it
    // can ask for no more than 256.
    colours = std::max(int(image.numColors), int(highest) + 1);
    for (int i = 0; i < colours; ++i) {
      const RGBQUAD& c = image.palette[size_t(i)];
      plte[i] = png_color{c.rgbRed, c.rgbGreen, c.rgbBlue};
    }
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  out.clear();
  MemWriter writer{&out};
  png_set_write_fn(png, &writer, WriteToMemory, FlushMemory);
  const bool ok = WritePng(png, info, image, plte, colours);
  png_destroy_write_struct(&png, &info);
  // A failed write may have left a partial file in the vector.
  if (!ok) out.clear();
  return ok;
}

}  // namespace imagekit
