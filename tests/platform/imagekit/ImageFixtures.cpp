/*
 * Makes small test images in memory and encodes them as PNG, JPEG, JPEG 2000, GIF, BMP, PCX and
 * TGA, then helps compare what CxImage decodes with the source. Pictures and indexed pictures come
 * from formulas, so the expected value of a pixel is known without stored files. Library encoders
 * write through callbacks or a memory target into a byte vector, while the BMP, PCX and TGA
 * writers lay out headers and rows by hand. The byte helpers patch finished files in place, and a
 * PNG chunk altered that way needs its checksum redone afterwards. Source pictures count rows from
 * the top, and the CxImage helpers flip them.
 */
#include "ImageFixtures.h"

#include <gif_lib.h>
#include <openjpeg.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace fixtures {

// Looks each index up in the palette; an index past its end turns black, so out-of-range pixels
// still have a defined expected colour.
Picture Indexed::ToPicture() const {
  Picture p{width, height, {}};
  for (uint8_t i : indices) p.pixels.push_back(i < palette.size() ? palette[i] : Rgb{0, 0, 0});
  return p;
}

// Gives neighbouring pixels clearly different colours, so swapped rows, columns or channels show
// up. Values wrap at 256 by the cast: (0,0) is {10, 200, 90} and (1,0) is {47, 201, 101}.
Picture Pattern(int width, int height) {
  Picture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.pixels.push_back(Rgb{uint8_t(10 + x * 37 + y * 3), uint8_t(200 - y * 29 + x), uint8_t(x * 11 + y * 17 + 90)});
  return p;
}

// Colours change slowly and blue stays fixed, which suits lossy encoders: red climbs from 40 to
// just under 200 across the width.
Picture Smooth(int width, int height) {
  Picture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.pixels.push_back(Rgb{uint8_t(40 + x * 160 / width), uint8_t(60 + y * 140 / height), uint8_t(120)});
  return p;
}

Picture GreyRamp(int width, int height) {
  Picture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The divisor is at least 1, so a one-column picture doesn't divide by zero. The first row
      // ends at 255, and the row below is 13 higher, wrapping 268 to 12.
      const uint8_t v = uint8_t((x * 255 / std::max(1, width - 1) + y * 13) & 0xFF);
      p.pixels.push_back(Rgb{v, v, v});
    }
  return p;
}

// Each row shifts the index sequence by two, so rows differ. Palette values wrap in a byte: entry
// 3 is {128, 181, 35}, as 291 becomes 35. The colour count must be above zero when there are
// pixels, and at most 256 to fit an index byte.
Indexed Palette(int width, int height, int colours) {
  Indexed p{width, height, {}, {}};
  for (int i = 0; i < colours; ++i) p.palette.push_back(Rgb{uint8_t(i * 41 + 5), uint8_t(250 - i * 23), uint8_t(i * 97)});
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.indices.push_back(uint8_t((x + 2 * y) % colours));
  return p;
}

// ---- PNG ----

namespace {

// Receives each piece libpng produces and appends it to the vector registered as the I/O pointer.
void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void PngFlush(png_structp) {}

// Expects rows already packed for the given depth and colour type; libpng reads them through raw
// pointers, so they must outlive the call.
Bytes WritePng(int w, int h, int depth, int colorType, bool interlaced, const std::vector<Bytes>& rows,
               const std::vector<png_color>& palette) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_const_bytep> pointers;
  for (const Bytes& r : rows) pointers.push_back(r.data());
  // libpng reports an error by jumping back here with a nonzero result, so this must be set before
  // the calls that can fail.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::abort();  // a fixture the writer refuses is a bug in the test
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // A palette image needs its colours set before the info is written, because PLTE has to come
  // ahead of the pixel data.
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  png_write_info(png, info);
  // Adam7 takes seven passes. The whole set of rows is offered in each one and libpng picks the
  // pixels belonging to that pass.
  const int passes = interlaced ? png_set_interlace_handling(png) : 1;
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < h; ++y) png_write_row(png, pointers[size_t(y)]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

// Packs the rows for the chosen kind first, then picks the matching depth and colour type. The two
// switches must agree, or libpng would read the rows with the wrong length.
Bytes MakePng(const Picture& p, PngKind kind, bool interlaced) {
  std::vector<Bytes> rows;
  int depth = 8, type = PNG_COLOR_TYPE_RGB;
  for (int y = 0; y < p.height; ++y) {
    Bytes row;
    uint8_t bits = 0;
    for (int x = 0; x < p.width; ++x) {
      const Rgb c = p.At(x, y);
      switch (kind) {
        case PngKind::kRgb: row.insert(row.end(), {c.r, c.g, c.b}); break;
        // Alpha follows the column and wraps: column 4 has 240, column 5 has 300 - 256 = 44.
        case PngKind::kRgba: row.insert(row.end(), {c.r, c.g, c.b, uint8_t(x * 60)}); break;
        case PngKind::kGrey: row.push_back(c.r); break;
        // PNG stores 16-bit samples high byte first, so the 8-bit value leads and the low byte is
        // filler that a reduction to 8 bits drops.
        case PngKind::kGrey16: row.insert(row.end(), {c.r, uint8_t(0x7F + x)}); break;
        case PngKind::kGreyAlpha: row.insert(row.end(), {c.r, uint8_t(255 - x)}); break;
        case PngKind::kGrey1:
          // The leftmost pixel takes the highest bit. A byte is flushed after eight pixels or at
          // the row's end, so a row starts on a fresh byte: width 10 gives two bytes, the second
          // using its top two bits.
          bits = uint8_t(bits | ((c.r >= 128 ? 1 : 0) << (7 - x % 8)));
          if (x % 8 == 7 || x == p.width - 1) {
            row.push_back(bits);
            bits = 0;
          }
          break;
        default: break;
      }
    }
    rows.push_back(row);
  }
  switch (kind) {
    case PngKind::kRgb: type = PNG_COLOR_TYPE_RGB; break;
    case PngKind::kRgba: type = PNG_COLOR_TYPE_RGBA; break;
    case PngKind::kGrey: type = PNG_COLOR_TYPE_GRAY; break;
    case PngKind::kGrey16: type = PNG_COLOR_TYPE_GRAY, depth = 16; break;
    case PngKind::kGreyAlpha: type = PNG_COLOR_TYPE_GRAY_ALPHA; break;
    case PngKind::kGrey1: type = PNG_COLOR_TYPE_GRAY, depth = 1; break;
    default: break;
  }
  return WritePng(p.width, p.height, depth, type, interlaced, rows, {});
}

Bytes MakePalettePng(const Indexed& p, int bitDepth) {
  std::vector<Bytes> rows;
  for (int y = 0; y < p.height; ++y) {
    // Rounds the row up to whole bytes: 5 pixels of 2 bits are 10 bits, so 2 bytes.
    Bytes row((size_t(p.width) * bitDepth + 7) / 8, 0);
    for (int x = 0; x < p.width; ++x) {
      const int bit = x * bitDepth;
      // Fills from the high bits down: at 2 bits, pixel 3 starts at bit 6 and is shifted by 0. An
      // index too big for the depth would spill into its neighbour.
      row[size_t(bit / 8)] |= uint8_t(p.At(x, y) << (8 - bitDepth - bit % 8));
    }
    rows.push_back(row);
  }
  std::vector<png_color> palette;
  for (const Rgb& c : p.palette) palette.push_back(png_color{c.r, c.g, c.b});
  return WritePng(p.width, p.height, bitDepth, PNG_COLOR_TYPE_PALETTE, false, rows, palette);
}

// ---- JPEG ----

Bytes MakeJpeg(const Picture& p, bool grey, bool progressive) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error handler must be in place before the compressor is created, since creation can
  // already report errors. The standard one ends the process on a fatal error.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // With a null pointer and size 0 the library allocates the output itself and leaves freeing it
  // to the caller.
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(p.width);
  c.image_height = JDIMENSION(p.height);
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  // Switches off the chroma subsampling that the defaults bring, so colour keeps full resolution
  // and decoded pixels stay near the source. It must follow the defaults, which fill in these
  // factors.
  for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  Bytes row;
  for (int y = 0; y < p.height; ++y) {
    row.clear();
    for (int x = 0; x < p.width; ++x) {
      const Rgb px = p.At(x, y);
      if (grey)
        row.push_back(px.r);
      else
        row.insert(row.end(), {px.r, px.g, px.b});
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The pointer and size are final once compression has finished, so the copy waits until then.
  // Destroying the compressor doesn't free this memory.
  Bytes out(mem, mem + size);
  std::free(mem);
  return out;
}

// ---- JPEG 2000 ----

namespace {

// A growing memory file for OpenJPEG. The vector belongs to the caller; the position is kept apart
// from its size because the encoder can go back and overwrite earlier bytes.
struct OpjOut {
  Bytes* bytes;
  size_t pos;
};

OPJ_SIZE_T OpjWrite(void* buf, OPJ_SIZE_T n, void* user) {
  OpjOut* o = static_cast<OpjOut*>(user);
  // Grows when a write passes the end, and otherwise overwrites: 4 bytes at position 12 of a
  // 100-byte vector leave its size at 100.
  if (o->bytes->size() < o->pos + n) o->bytes->resize(o->pos + n);
  std::memcpy(o->bytes->data() + o->pos, buf, n);
  o->pos += n;
  return n;
}
OPJ_OFF_T OpjSkip(OPJ_OFF_T n, void* user) {
  // Moves the position without touching the data; a later write past the end fills the gap with
  // zeros.
  static_cast<OpjOut*>(user)->pos += size_t(n);
  return n;
}
OPJ_BOOL OpjSeek(OPJ_OFF_T n, void* user) {
  static_cast<OpjOut*>(user)->pos = size_t(n);
  return OPJ_TRUE;
}

}  // namespace

Bytes MakeJp2(const Picture& p, bool codestream, bool grey, int prec) {
  const int comps = grey ? 1 : 3;
  opj_image_cmptparm_t parts[3];
  std::memset(parts, 0, sizeof parts);
  for (auto& c : parts) {
    c.dx = c.dy = 1;
    c.w = OPJ_UINT32(p.width);
    c.h = OPJ_UINT32(p.height);
    c.prec = OPJ_UINT32(prec);
  }
  opj_image_t* image = opj_image_create(OPJ_UINT32(comps), parts, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
  // The image area has to be set besides the component sizes; its origin stays at 0.
  image->x1 = OPJ_UINT32(p.width);
  image->y1 = OPJ_UINT32(p.height);
  // Deeper samples carry the 8-bit value in their top bits and noise below.
  const int shift = prec - 8;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Rgb c = p.At(x, y);
      const size_t i = size_t(y) * p.width + x;
      // At 12 bits the shift is 4, so 200 at (1,2) becomes 3200 | 7 = 3207, and dropping the low
      // bits gives 200 back. At 8 bits nothing is shifted or added.
      const int low = shift > 0 ? (x * 5 + y) & ((1 << shift) - 1) : 0;
      const int values[3] = {c.r, c.g, c.b};
      for (int k = 0; k < comps; ++k) image->comps[k].data[i] = (values[k] << std::max(shift, 0)) | low;
    }
  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  params.tcp_numlayers = 1;
  // Rate 0 on a single layer means no size limit, and with the default reversible transform the
  // coding is lossless.
  params.tcp_rates[0] = 0;
  params.cp_disto_alloc = 1;
  // The colour transform works on three components, so a grey image must leave it off.
  params.tcp_mct = comps == 3 ? 1 : 0;
  // Adds resolution levels, up to four, while the shorter side still has a pixel after halving: a
  // side of 5 halves to 2 and 1, which gives three levels.
  params.numresolution = 1;
  while (params.numresolution < 4 && (std::min(p.width, p.height) >> params.numresolution) > 0) ++params.numresolution;
  opj_codec_t* codec = opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  opj_setup_encoder(codec, &params, image);
  Bytes out;
  OpjOut sink{&out, 0};
  opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_FALSE);
  // No free function is given, because the sink lives on this stack frame and must outlast the
  // stream.
  opj_stream_set_user_data(stream, &sink, nullptr);
  opj_stream_set_write_function(stream, OpjWrite);
  opj_stream_set_skip_function(stream, OpjSkip);
  opj_stream_set_seek_function(stream, OpjSeek);
  // Stops at the first step that fails. Ending the compression also flushes the stream, so the
  // bytes are complete before the stream is destroyed.
  const bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  if (!ok) std::abort();
  return out;
}

// ---- GIF ----

namespace {

int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
  Bytes* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  // giflib takes a count other than the one requested as a write error.
  return n;
}

}  // namespace

Bytes MakeGif(const Indexed& p, const GifOptions& o) {
  Bytes out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &err);
  // giflib accepts colour maps whose size is a power of two, so 5 colours get a map of 8 with the
  // spare entries left black.
  int size = 2;
  while (size < int(p.palette.size())) size *= 2;
  ColorMapObject* map = GifMakeMapObject(size, nullptr);
  for (size_t i = 0; i < p.palette.size(); ++i) map->Colors[i] = GifColorType{p.palette[i].r, p.palette[i].g, p.palette[i].b};
  const int sw = o.screenWidth ? o.screenWidth : p.width, sh = o.screenHeight ? o.screenHeight : p.height;
  // The map goes either here or into the image descriptor below, so the file has a global or a
  // local table but not both.
  EGifPutScreenDesc(gif, sw, sh, 8, o.background, o.localMap ? nullptr : map);
  EGifPutImageDesc(gif, o.left, o.top, p.width, p.height, o.interlaced, o.localMap ? map : nullptr);
  std::vector<int> order;
  if (o.interlaced) {
    // giflib expects interlaced lines in file order. For height 10 the passes give rows 0 8, then
    // 4, then 2 6, then 1 3 5 7 9.
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = start[pass]; y < p.height; y += step[pass]) order.push_back(y);
  } else {
    for (int y = 0; y < p.height; ++y) order.push_back(y);
  }
  for (int y : order) {
    std::vector<GifPixelType> row(p.indices.begin() + y * p.width, p.indices.begin() + (y + 1) * p.width);
    EGifPutLine(gif, row.data(), p.width);
  }
  // Closing writes the trailer and frees the handle, so the output is complete from here on. The
  // library made its own copies of the map, which is why ours is freed separately.
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

// Writes a GIF by hand so the pixel indices go out unchecked: they may exceed the two-colour
// table, and their number need not match the image size.
Bytes MakeGifWithIndices(int width, int height, const std::vector<uint8_t>& indices) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  b.reserve(64 + indices.size() * 2);
  // Sizes are stored low byte first; 0x80 announces a global colour table with the smallest size,
  // two entries.
  b.insert(b.end(), {uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), 0x80, 0, 0});
  b.insert(b.end(), {255, 0, 0, 0, 255, 0});  // two colours: red, green
  b.insert(b.end(), {0x2C, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), 0});
  b.push_back(8);  // LZW minimum code size: every code is a literal of 9 bits
  // With a minimum code size of 8, 256 clears the table and 257 ends the data, so the literals are
  // framed by these two.
  std::vector<uint16_t> codes = {256};
  for (uint8_t i : indices) codes.push_back(i);
  codes.push_back(257);
  Bytes packed;
  uint32_t acc = 0;
  int bits = 0;
  for (uint16_t c : codes) {
    // Packs codes from the low bit up. After 256, one byte 0x00 goes out and a 1 bit remains; a
    // following code 1 makes that 3, so the next byte is 0x03.
    acc |= uint32_t(c) << bits;
    bits += 9;
    while (bits >= 8) {
      packed.push_back(uint8_t(acc));
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits) packed.push_back(uint8_t(acc));
  // Image data travels in blocks with a length byte in front, at most 255 bytes each: 300 packed
  // bytes become 255 and 45. The zero byte after the loop ends the chain.
  for (size_t i = 0; i < packed.size(); i += 255) {
    const size_t n = std::min<size_t>(255, packed.size() - i);
    b.push_back(uint8_t(n));
    b.insert(b.end(), packed.begin() + i, packed.begin() + i + n);
  }
  b.push_back(0);
  b.push_back(0x3B);
  return b;
}

// ---- Byte helpers ----

void Put16(Bytes& b, size_t o, uint32_t v) {
  // Overwrites in place, low byte first; the vector must already reach past both bytes.
  b[o] = uint8_t(v);
  b[o + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t o, uint32_t v) {
  Put16(b, o, v & 0xFFFF);
  Put16(b, o + 2, v >> 16);
}
void Put16BE(Bytes& b, size_t o, uint32_t v) {
  b[o] = uint8_t(v >> 8);
  b[o + 1] = uint8_t(v);
}
void Put32BE(Bytes& b, size_t o, uint32_t v) {
  Put16BE(b, o, v >> 16);
  Put16BE(b, o + 2, v & 0xFFFF);
}

size_t Find(const Bytes& b, const Bytes& what, size_t from) {
  // The start is limited to the size, so searching from beyond the end reports npos instead of
  // forming an invalid iterator.
  auto it = std::search(b.begin() + std::min(from, b.size()), b.end(), what.begin(), what.end());
  return it == b.end() ? std::string::npos : size_t(it - b.begin());
}

// Takes the offset of a chunk's length field. The checksum covers the type and data but not the
// length: for an IHDR at 8 with length 13, it runs over 17 bytes from 12 and is stored at 29.
void FixPngCrc(Bytes& b, size_t o) {
  const uint32_t length = uint32_t(b[o] << 24 | b[o + 1] << 16 | b[o + 2] << 8 | b[o + 3]);
  const uint32_t crc = uint32_t(crc32(0, b.data() + o + 4, uInt(length + 4)));
  Put32BE(b, o + 8 + length, crc);
}

// ---- BMP ----

namespace {

void Append16(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void Append32(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }

// Joins file header, info header, masks, palette and pixels in that order. The pixels must already
// have their final row order, padding and compression.
Bytes BmpFile(int w, int h, int bpp, uint32_t compression, const Bytes& pixels, std::vector<Rgb> palette,
              const std::vector<uint32_t>& masks, const BmpOptions& o) {
  Bytes b = {'B', 'M'};
  // A short palette is announced by the used-colour count; the core header has none.
  uint32_t used = uint32_t(o.colorsUsed);
  // Five colours at 4 bits set the used count to 5 unless the options give one. A core header has
  // no place for a count, so there the palette is padded with black to 16.
  if (!palette.empty() && palette.size() < (1u << bpp)) {
    if (o.coreHeader)
      palette.resize(1u << bpp, Rgb{0, 0, 0});
    else if (!used)
      used = uint32_t(palette.size());
  }
  const uint32_t headerSize = o.coreHeader ? 12 : 40;
  const uint32_t entry = o.coreHeader ? 3 : 4;
  // Where the pixels start, counted from the file's beginning: a full header with 16 colours and
  // no masks gives 14 + 40 + 64 = 118.
  const uint32_t offset = 14 + headerSize + uint32_t(masks.size()) * 4 + uint32_t(palette.size()) * entry;
  Append32(b, offset + uint32_t(pixels.size()));
  Append32(b, 0);
  Append32(b, offset);
  Append32(b, headerSize);
  // The core header holds 16-bit sizes and has no compression field, so it ends after the bit
  // depth.
  if (o.coreHeader) {
    Append16(b, uint32_t(w));
    Append16(b, uint32_t(h));
    Append16(b, 1);
    Append16(b, uint32_t(bpp));
  } else {
    Append32(b, uint32_t(w));
    // A negative height marks rows stored from the top down; the cast keeps its two's complement
    // bits.
    Append32(b, uint32_t(o.topDown ? -h : h));
    Append16(b, 1);
    Append16(b, uint32_t(bpp));
    Append32(b, compression);
    Append32(b, uint32_t(pixels.size()));
    Append32(b, 2835);
    Append32(b, 2835);
    Append32(b, used);
    Append32(b, 0);
  }
  for (uint32_t m : masks) Append32(b, m);
  for (const Rgb& c : palette) {
    b.insert(b.end(), {c.b, c.g, c.r});
    if (entry == 4) b.push_back(0);
  }
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// Stored row order: bottom-up unless top-down.
std::vector<int> BmpRowOrder(int h, bool topDown) {
  std::vector<int> rows;
  // For height 3 the bottom-up order is 2, 1, 0.
  for (int i = 0; i < h; ++i) rows.push_back(topDown ? i : h - 1 - i);
  return rows;
}

}  // namespace

Bytes MakeBmp(const Picture& p, int bpp, const BmpOptions& o) {
  Bytes px;
  std::vector<uint32_t> masks;
  // The 32-bit masks put red in the lowest byte, the reverse of the default layout, so the pixel
  // bytes below must be written red first to match them.
  if (o.bitfields) masks = bpp == 16 ? std::vector<uint32_t>{0xF800, 0x07E0, 0x001F}
                                     : std::vector<uint32_t>{0x000000FF, 0x0000FF00, 0x00FF0000};
  for (int y : BmpRowOrder(p.height, o.topDown)) {
    // Remembers where the row begins so it can be padded to a multiple of 4: three 24-bit pixels
    // take 9 bytes and grow to 12.
    const size_t start = px.size();
    for (int x = 0; x < p.width; ++x) {
      const Rgb c = p.At(x, y);
      if (bpp == 24) {
        px.insert(px.end(), {c.b, c.g, c.r});
      } else if (bpp == 32) {
        if (o.bitfields)
          px.insert(px.end(), {c.r, c.g, c.b, 0});
        else
          px.insert(px.end(), {c.b, c.g, c.r, 0});
      } else {
        // Drops the low bits of each channel to fit 5-6-5 with masks or 5-5-5 without: {255, 128,
        // 0} becomes 0xFC00 or 0x7E00.
        const uint32_t v = o.bitfields ? uint32_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3))
                                       : uint32_t((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
        Append16(px, v);
      }
    }
    while ((px.size() - start) % 4) px.push_back(0);
  }
  return BmpFile(p.width, p.height, bpp, o.bitfields ? 3 : 0, px, {}, masks, o);
}

Bytes MakeIndexedBmp(const Indexed& p, int bpp, const BmpOptions& o) {
  Bytes px;
  uint32_t compression = 0;
  if (o.rle) {
    // BMP marks 8-bit run-length data with 1 and 4-bit data with 2.
    compression = bpp == 8 ? 1 : 2;
    for (int y : BmpRowOrder(p.height, false)) {
      int x = 0;
      // A literal run needs at least three pixels, because after a zero byte the values 0, 1 and 2
      // mean end of line, end of bitmap and a position jump.
      if (y == p.height - 1 && p.width >= 3) {
        // The bottom row as one literal run, padded to an even length.
        px.insert(px.end(), {0, uint8_t(p.width)});
        // Counts the literal bytes without the two-byte prefix: at 4 bits a width of 5 takes 3
        // bytes, so one padding byte follows.
        const size_t start = px.size();
        for (; x < p.width; ++x) {
          if (bpp == 8)
            px.push_back(p.At(x, y));
          else if (x % 2 == 0)
            px.push_back(uint8_t(p.At(x, y) << 4));
          else
            px.back() |= p.At(x, y);
        }
        if ((px.size() - start) % 2) px.push_back(0);
      }
      while (x < p.width) {
        if (bpp == 8) {
          // Extends the run while the index repeats, up to 255, the most its count byte can hold.
          int n = 1;
          while (x + n < p.width && n < 255 && p.At(x + n, y) == p.At(x, y)) ++n;
          px.insert(px.end(), {uint8_t(n), p.At(x, y)});
          x += n;
        } else {
          // A 4-bit run alternates between the two halves of its byte, so a count of 2 writes two
          // different pixels. An odd last pixel gets a count of 1.
          const int n = x + 1 < p.width ? 2 : 1;
          px.insert(px.end(), {uint8_t(n), uint8_t(p.At(x, y) << 4 | (n == 2 ? p.At(x + 1, y) : 0))});
          x += n;
        }
      }
      // Ends the line; the pair 0, 1 after the loop ends the bitmap.
      px.insert(px.end(), {0, 0});
    }
    px.insert(px.end(), {0, 1});
  } else {
    for (int y : BmpRowOrder(p.height, o.topDown)) {
      // Rounds the row up to a multiple of 4 bytes: 33 pixels of 1 bit need 8 bytes. Unused bits
      // stay zero.
      Bytes row((size_t(p.width) * bpp + 31) / 32 * 4, 0);
      for (int x = 0; x < p.width; ++x) {
        const int bit = x * bpp;
        row[size_t(bit / 8)] |= uint8_t(p.At(x, y) << (8 - bpp - bit % 8));
      }
      px.insert(px.end(), row.begin(), row.end());
    }
  }
  return BmpFile(p.width, p.height, bpp, compression, px, p.palette, {}, o);
}

// ---- PCX ----

namespace {

void PcxEncodeLine(const uint8_t* line, size_t n, Bytes& out) {
  for (size_t i = 0; i < n;) {
    size_t run = 1;
    while (i + run < n && run < 63 && line[i + run] == line[i]) ++run;
    // A byte with its top two bits set is read as a run count, so a single value from 0xC0 up
    // needs a count of 1 in front: 0xC5 becomes 0xC1 0xC5. The count has six bits, hence the limit
    // of 63.
    if (run > 1 || line[i] >= 0xC0) out.push_back(uint8_t(0xC0 | run));
    out.push_back(line[i]);
    i += run;
  }
}

Bytes PcxHeader(int w, int h, int bits, int planes, int lineBytes) {
  Bytes b(128, 0);
  b[0] = 0x0A;
  b[1] = 5;
  b[2] = 1;
  b[3] = uint8_t(bits);
  // PCX stores the last column and row instead of the size. The first ones stay 0, so a width of 5
  // is written as 4.
  Put16(b, 8, uint32_t(w - 1));
  Put16(b, 10, uint32_t(h - 1));
  Put16(b, 12, 72);
  Put16(b, 14, 72);
  b[65] = uint8_t(planes);
  Put16(b, 66, uint32_t(lineBytes));
  b[68] = 1;
  return b;
}

}  // namespace

Bytes MakePcx(const Picture& p) {
  // A PCX line has an even byte count, so width 5 gives 6. The extra byte isn't written by the
  // loops and stays 0.
  const int lineBytes = (p.width + 1) & ~1;
  Bytes b = PcxHeader(p.width, p.height, 8, 3, lineBytes);
  Bytes line(size_t(lineBytes), 0);
  for (int y = 0; y < p.height; ++y)
    for (int plane = 0; plane < 3; ++plane) {
      for (int x = 0; x < p.width; ++x) {
        const Rgb c = p.At(x, y);
        line[size_t(x)] = plane == 0 ? c.r : plane == 1 ? c.g : c.b;
      }
      // Each colour plane of a row is encoded on its own, so no run crosses from one plane into
      // the next.
      PcxEncodeLine(line.data(), line.size(), b);
    }
  return b;
}

Bytes MakeIndexedPcx(const Indexed& p) {
  const int lineBytes = (p.width + 1) & ~1;
  Bytes b = PcxHeader(p.width, p.height, 8, 1, lineBytes);
  Bytes line(size_t(lineBytes), 0);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) line[size_t(x)] = p.At(x, y);
    PcxEncodeLine(line.data(), line.size(), b);
  }
  // The 256-colour palette follows the pixels, announced by this byte. It has a fixed length of
  // 768 bytes, so missing colours are written as black.
  b.push_back(0x0C);
  for (int i = 0; i < 256; ++i) {
    const Rgb c = size_t(i) < p.palette.size() ? p.palette[size_t(i)] : Rgb{0, 0, 0};
    b.insert(b.end(), {c.r, c.g, c.b});
  }
  return b;
}

// Copies the body as given, so the caller must supply encoded lines that fit the header: 17 pixels
// of 1 bit need 3 bytes, rounded up to 4 per plane.
Bytes MakeRawPcx(int width, int height, int bits, int planes, const Bytes& body, bool palette) {
  const int lineBytes = ((width * bits + 7) / 8 + 1) & ~1;
  Bytes b = PcxHeader(width, height, bits, planes, lineBytes);
  b.insert(b.end(), body.begin(), body.end());
  if (palette) {
    b.push_back(0x0C);
    for (int i = 0; i < 256; ++i) b.insert(b.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
  }
  return b;
}

// ---- TGA ----

namespace {

// Pixels in the file's order for the given origin flags.
template <typename F>
void ForEachTgaPixel(int w, int h, const TgaOptions& o, F f) {
  // Calls f with picture coordinates in storage order. Without flags the file starts at the bottom
  // left, so the first call gets (0, h - 1).
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) f(o.rightToLeft ? w - 1 - col : col, o.topDown ? row : h - 1 - row);
}

void TgaBody(const std::vector<Bytes>& pixels, bool rle, Bytes& out) {
  if (!rle) {
    for (const Bytes& px : pixels) out.insert(out.end(), px.begin(), px.end());
    return;
  }
  // Packets run on across rows.
  for (size_t i = 0; i < pixels.size();) {
    // Both packet kinds hold up to 128 pixels, since the count is stored less one in seven bits. A
    // A A B C C becomes 0x82 A, 0x00 B, 0x81 C.
    size_t run = 1;
    while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i]) ++run;
    if (run > 1) {
      out.push_back(uint8_t(0x80 | (run - 1)));
      out.insert(out.end(), pixels[i].begin(), pixels[i].end());
      i += run;
      continue;
    }
    size_t raw = 1;
    // Extends the literal packet until the next pixel starts a pair, which is left for a run
    // packet.
    while (i + raw < pixels.size() && raw < 128 && !(i + raw + 1 < pixels.size() && pixels[i + raw] == pixels[i + raw + 1]))
      ++raw;
    out.push_back(uint8_t(raw - 1));
    for (size_t k = 0; k < raw; ++k) out.insert(out.end(), pixels[i + k].begin(), pixels[i + k].end());
    i += raw;
  }
}

Bytes TgaHeader(int type, int w, int h, int depth, const TgaOptions& o, int mapLength, int alphaBits) {
  Bytes b(18, 0);
  b[1] = mapLength ? 1 : 0;
  // Run-length types are the plain ones plus 8, so true colour 2 becomes 10.
  b[2] = uint8_t(type + (o.rle ? 8 : 0));
  Put16(b, 5, uint32_t(mapLength));
  b[7] = mapLength ? 24 : 0;
  Put16(b, 12, uint32_t(w));
  Put16(b, 14, uint32_t(h));
  b[16] = uint8_t(depth);
  // The low bits give the number of alpha bits and the two flags the origin, which must match the
  // order ForEachTgaPixel used.
  b[17] = uint8_t(alphaBits | (o.topDown ? 0x20 : 0) | (o.rightToLeft ? 0x10 : 0));
  return b;
}

}  // namespace

Bytes MakeTga(const Picture& p, int depth, bool grey, const TgaOptions& o) {
  Bytes b = TgaHeader(grey ? 3 : 2, p.width, p.height, depth, o, 0, depth == 32 ? 8 : depth == 16 ? 1 : 0);
  std::vector<Bytes> pixels;
  ForEachTgaPixel(p.width, p.height, o, [&](int x, int y) {
    const Rgb c = p.At(x, y);
    if (grey) {
      pixels.push_back({c.r});
    } else if (depth == 15 || depth == 16) {
      // Both depths hold 5 bits per channel; 16 also sets the top bit, matching the one alpha bit
      // declared in the header.
      const uint32_t v = uint32_t((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3)) | (depth == 16 ? 0x8000 : 0);
      pixels.push_back({uint8_t(v), uint8_t(v >> 8)});
    } else if (depth == 24) {
      pixels.push_back({c.b, c.g, c.r});
    } else {
      pixels.push_back({c.b, c.g, c.r, 0x80});
    }
  });
  TgaBody(pixels, o.rle, b);
  return b;
}

Bytes MakeMappedTga(const Indexed& p, const TgaOptions& o) {
  Bytes b = TgaHeader(1, p.width, p.height, 8, o, int(p.palette.size()), 0);
  // The colour map sits between header and pixels, three bytes per entry as the header's 24 says.
  for (const Rgb& c : p.palette) b.insert(b.end(), {c.b, c.g, c.r});
  std::vector<Bytes> pixels;
  ForEachTgaPixel(p.width, p.height, o, [&](int x, int y) { pixels.push_back({p.At(x, y)}); });
  TgaBody(pixels, o.rle, b);
  return b;
}

// ---- Kit helpers ----

CxImage Decode(const Bytes& b, DWORD type) { return CxImage(b.data(), DWORD(b.size()), type); }

// A length beyond the data gives back the whole file.
Bytes Truncated(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + std::min(n, b.size())); }

CxImage FromPicture(const Picture& p) {
  CxImage image;
  image.Create(DWORD(p.width), DWORD(p.height), 24);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Rgb c = p.At(x, y);
      // CxImage counts rows from the bottom, so the top row of a picture 4 high goes to row 3.
      image.SetPixelColor(x, p.height - 1 - y, RGBQUAD{c.b, c.g, c.r, 0});
    }
  return image;
}

Rgb PixelAt(const CxImage& image, int x, int y) {
  // Flips the row the same way, so callers can use the picture's top-down coordinates.
  const RGBQUAD c = image.GetPixelColor(x, long(image.GetHeight()) - 1 - y);
  return Rgb{c.rgbRed, c.rgbGreen, c.rgbBlue};
}

int MaxDifference(const CxImage& image, const Picture& p) {
  // An invalid image or a different size gives -1, not a large number, so a test for an upper
  // limit alone would accept it.
  if (!image.IsValid() || int(image.GetWidth()) != p.width || int(image.GetHeight()) != p.height) return -1;
  int worst = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Rgb a = PixelAt(image, x, y), e = p.At(x, y);
      // Keeps the largest gap in any single channel: {10, 20, 30} against {12, 20, 25} counts as
      // 5.
      worst = std::max({worst, std::abs(a.r - e.r), std::abs(a.g - e.g), std::abs(a.b - e.b)});
    }
  return worst;
}

}  // namespace fixtures
