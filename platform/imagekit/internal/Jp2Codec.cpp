/*
 * Reads and writes JPEG 2000 through OpenJPEG, with memory blocks in place of files. The library
 * reaches the data through the read, write, skip and seek callbacks, which share a position kept
 * in InputStream or OutputStream. DecodeJp2 picks the codec from the signature, checks the header,
 * decodes, and lets ImageToRaster scale the samples to 8 bits. EncodeJp2 goes the other way, from
 * a raster to a JP2 file in a byte vector. OpjHandles releases the library's objects on each way
 * out.
 */
#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Codecs.h"

namespace imagekit {

namespace {

constexpr OPJ_SIZE_T kStreamChunk = 64 * 1024;

struct InputStream {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

OPJ_SIZE_T ReadInput(void* buffer, OPJ_SIZE_T count, void* user) {
  InputStream* in = static_cast<InputStream*>(user);
  // All bits set is how a read callback tells OpenJPEG that the stream has ended.
  if (in->pos >= in->size) return OPJ_SIZE_T(-1);
  const size_t n = std::min<size_t>(count, in->size - in->pos);
  std::memcpy(buffer, in->data + in->pos, n);
  in->pos += n;
  return n;
}

// A negative count moves backwards and fails if it would pass the start. A skip past the end fails
// too, but leaves the position at the end, so the next read reports the end of the stream.
OPJ_OFF_T SkipInput(OPJ_OFF_T count, void* user) {
  InputStream* in = static_cast<InputStream*>(user);
  if (count < 0) {
    if (uint64_t(-count) > in->pos) return -1;
  } else if (uint64_t(count) > in->size - in->pos) {
    in->pos = in->size;
    return -1;
  }
  in->pos = size_t(OPJ_OFF_T(in->pos) + count);
  return count;
}

OPJ_BOOL SeekInput(OPJ_OFF_T offset, void* user) {
  InputStream* in = static_cast<InputStream*>(user);
  // An offset equal to the size is accepted and simply leaves nothing to read. On failure the
  // position stays as it was.
  if (offset < 0 || uint64_t(offset) > in->size) return OPJ_FALSE;
  in->pos = size_t(offset);
  return OPJ_TRUE;
}

struct OutputStream {
  std::vector<uint8_t>* out;
  size_t pos;
};

// Writes may land on bytes already written, after the encoder has moved back, so the vector grows
// only when needed: with 100 bytes held, writing 8 at position 96 makes it 104.
OPJ_SIZE_T WriteOutput(void* buffer, OPJ_SIZE_T count, void* user) {
  OutputStream* s = static_cast<OutputStream*>(user);
  // An exception must not travel through the C library, so running out of memory becomes a failed
  // write.
  try {
    if (s->out->size() < s->pos + count) s->out->resize(s->pos + count);
  } catch (...) {
    return OPJ_SIZE_T(-1);
  }
  std::memcpy(s->out->data() + s->pos, buffer, count);
  s->pos += count;
  return count;
}

OPJ_OFF_T SkipOutput(OPJ_OFF_T count, void* user) {
  OutputStream* s = static_cast<OutputStream*>(user);
  if (count < 0 && uint64_t(-count) > s->pos) return -1;
  // Only the position moves. If it passes the end, the next write enlarges the vector and the gap
  // is filled with zeros.
  s->pos = size_t(OPJ_OFF_T(s->pos) + count);
  return count;
}

OPJ_BOOL SeekOutput(OPJ_OFF_T offset, void* user) {
  if (offset < 0) return OPJ_FALSE;
  static_cast<OutputStream*>(user)->pos = size_t(offset);
  return OPJ_TRUE;
}

void Quiet(const char*, void*) {}

// With the messages dropped, failures show only in the return values of the library calls.
void SilenceCodec(opj_codec_t* codec) {
  opj_set_error_handler(codec, Quiet, nullptr);
  opj_set_warning_handler(codec, Quiet, nullptr);
  opj_set_info_handler(codec, Quiet, nullptr);
}

// Owns what OpenJPEG hands out, whichever way a decode or encode ends.
struct OpjHandles {
  opj_stream_t* stream = nullptr;
  opj_codec_t* codec = nullptr;
  opj_image_t* image = nullptr;
  ~OpjHandles() {
    if (image) opj_image_destroy(image);
    if (codec) opj_destroy_codec(codec);
    if (stream) opj_stream_destroy(stream);
  }
};

// One component sample scaled to 8 bits.
struct SampleScale {
  int offset;  // added to signed samples
  int maxValue;
  int shift;   // right shift for deeper samples
  bool stretch;
};

// prec must be 1 to 16, which ComponentUsable checks beforehand; the shifts here rely on it.
// Signed 8-bit samples get offset 128, moving -128..127 to 0..255. A 12-bit component gets
// maxValue 4095 and shift 4.
SampleScale ScaleFor(const opj_image_comp_t& c) {
  SampleScale s{};
  const int prec = int(c.prec);
  s.offset = c.sgnd ? (1 << (prec - 1)) : 0;
  s.maxValue = (1 << prec) - 1;
  s.shift = prec > 8 ? prec - 8 : 0;
  s.stretch = prec < 8;
  return s;
}

uint8_t To8(OPJ_INT32 sample, const SampleScale& s) {
  // Corrupt data may leave samples far outside their precision: clamp in 64 bits.
  const int v = int(std::clamp<int64_t>(int64_t(sample) + s.offset, 0, s.maxValue));
  // Shallow samples are stretched to the full range, so a 5-bit 31 becomes 255. Deeper ones lose
  // their low bits: a 12-bit 4095 >> 4 is also 255.
  if (s.stretch) return uint8_t(v * 255 / s.maxValue);
  return uint8_t(v >> s.shift);
}

// Components must have the picture's exact size with no subsampling, since ImageToRaster uses one
// index, y * w + x, for all of them.
bool ComponentUsable(const opj_image_comp_t& c, uint32_t w, uint32_t h) {
  return c.data && c.dx == 1 && c.dy == 1 && c.w == w && c.h == h && c.prec >= 1 && c.prec <= 16;
}

bool ImageToRaster(const opj_image_t& image, Raster& out) {
  // Checked before subtracting, because the coordinates are unsigned and a reversed pair would
  // wrap to a huge size.
  if (image.x1 <= image.x0 || image.y1 <= image.y0) return false;
  const uint32_t w = image.x1 - image.x0, h = image.y1 - image.y0;
  if (!SizeAllowed(w, h) || image.numcomps < 1 || !image.comps) return false;
  if (image.color_space == OPJ_CLRSPC_CMYK || image.color_space == OPJ_CLRSPC_EYCC) return false;
  // With one or two components only the first is used, as grey; from three on, the first three are
  // the colours and a fourth is ignored.
  const bool colour = image.numcomps >= 3;
  const uint32_t used = colour ? 3 : 1;
  for (uint32_t i = 0; i < used; ++i)
    if (!ComponentUsable(image.comps[i], w, h)) return false;
  if (!out.Allocate(w, h, colour ? 24 : 8)) return false;
  if (!colour) {
    const SampleScale s = ScaleFor(image.comps[0]);
    for (uint32_t y = 0; y < h; ++y) {
      uint8_t* row = out.RowFromTop(y);
      const OPJ_INT32* src = image.comps[0].data + size_t(y) * w;
      for (uint32_t x = 0; x < w; ++x) row[x] = To8(src[x], s);
    }
    out.SetGreyPalette();
    return true;
  }
  const SampleScale s0 = ScaleFor(image.comps[0]), s1 = ScaleFor(image.comps[1]), s2 = ScaleFor(image.comps[2]);
  const bool ycc = image.color_space == OPJ_CLRSPC_SYCC;
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = out.RowFromTop(y);
    const size_t base = size_t(y) * w;
    for (uint32_t x = 0; x < w; ++x, row += 3) {
      int r = To8(image.comps[0].data[base + x], s0);
      int g = To8(image.comps[1].data[base + x], s1);
      int b = To8(image.comps[2].data[base + x], s2);
      if (ycc) {
        // The two colour differences are centred on 128. Luma 100 with samples 128 and 228 gives
        // cb 0 and cr 100, hence red 240, green 29 and blue 100.
        const double luma = r, cb = g - 128.0, cr = b - 128.0;
        r = int(std::lround(luma + 1.402 * cr));
        g = int(std::lround(luma - 0.344136 * cb - 0.714136 * cr));
        b = int(std::lround(luma + 1.772 * cb));
      }
      // The conversion can leave the byte range, as luma 200 with cr 100 gives red 340, so the
      // values are clamped before narrowing. The raster stores blue first.
      row[0] = uint8_t(std::clamp(b, 0, 255));
      row[1] = uint8_t(std::clamp(g, 0, 255));
      row[2] = uint8_t(std::clamp(r, 0, 255));
    }
  }
  return true;
}

}  // namespace

bool DecodeJp2(const uint8_t* data, size_t size, Raster& out) {
  static const uint8_t kJp2[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  static const uint8_t kJ2k[] = {0xFF, 0x4F, 0xFF, 0x51};
  // The longer signature sets the minimum, so both comparisons below stay inside the data.
  if (!data || size < sizeof kJp2) return false;
  OPJ_CODEC_FORMAT format;
  if (std::memcmp(data, kJp2, sizeof kJp2) == 0)
    format = OPJ_CODEC_JP2;
  else if (std::memcmp(data, kJ2k, sizeof kJ2k) == 0)
    format = OPJ_CODEC_J2K;
  else
    return false;

  // Declared before the handles so that it outlives the stream that points to it: locals are
  // destroyed in reverse order.
  InputStream in{data, size, 0};
  OpjHandles h;
  h.stream = opj_stream_create(kStreamChunk, OPJ_TRUE);
  h.codec = opj_create_decompress(format);
  if (!h.stream || !h.codec) return false;
  opj_stream_set_user_data(h.stream, &in, nullptr);
  // The callbacks do not tell OpenJPEG how long the stream is, so the length is given separately.
  opj_stream_set_user_data_length(h.stream, size);
  opj_stream_set_read_function(h.stream, ReadInput);
  opj_stream_set_skip_function(h.stream, SkipInput);
  opj_stream_set_seek_function(h.stream, SeekInput);
  SilenceCodec(h.codec);

  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  if (!opj_setup_decoder(h.codec, &params)) return false;
  // Without strict mode a truncated codestream decodes "successfully" to a partial picture.
  opj_decoder_set_strict_mode(h.codec, OPJ_TRUE);
  if (!opj_read_header(h.stream, h.codec, &h.image) || !h.image) return false;
  // The size is judged from the header alone, before opj_decode does the costly work of unpacking
  // the samples.
  if (h.image->x1 <= h.image->x0 || h.image->y1 <= h.image->y0 ||
      !SizeAllowed(h.image->x1 - h.image->x0, h.image->y1 - h.image->y0) || h.image->numcomps < 1 ||
      h.image->numcomps > 4)
    return false;
  // Both calls must succeed: the second reads what follows the codestream and finishes the decode.
  if (!opj_decode(h.codec, h.stream, h.image) || !opj_end_decompress(h.codec, h.stream)) return false;
  return ImageToRaster(*h.image, out);
}

bool EncodeJp2(const Raster& image, std::vector<uint8_t>& out) {
  if (image.bits.empty() || (image.bpp != 8 && image.bpp != 24)) return false;
  const uint32_t w = image.width, h = image.height;
  opj_image_cmptparm_t parts[3];
  // Fields not set below, such as the component origin, have to be zero.
  std::memset(parts, 0, sizeof parts);
  for (opj_image_cmptparm_t& p : parts) {
    p.dx = p.dy = 1;
    p.w = w;
    p.h = h;
    p.prec = 8;
    p.sgnd = 0;
  }
  OpjHandles hd;
  hd.image = opj_image_create(3, parts, OPJ_CLRSPC_SRGB);
  if (!hd.image) return false;
  hd.image->x0 = hd.image->y0 = 0;
  hd.image->x1 = w;
  hd.image->y1 = h;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      // ColorAt gives a full colour at either depth, so an 8-bit image is written as three colour
      // components and its palette is not kept.
      const RGBQUAD c = image.ColorAt(x, y);
      const size_t i = size_t(y) * w + x;
      hd.image->comps[0].data[i] = c.rgbRed;
      hd.image->comps[1].data[i] = c.rgbGreen;
      hd.image->comps[2].data[i] = c.rgbBlue;
    }
  }

  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  params.tcp_numlayers = 1;
  params.tcp_rates[0] = 0;  // lossless
  params.cp_disto_alloc = 1;
  // Selects the reversible wavelet; the rate of 0 alone would not bring back the exact pixels.
  params.irreversible = 0;
  // Applies the colour transform across components, which needs the three equal-sized components
  // set up above.
  params.tcp_mct = 1;
  // Each resolution level halves the picture; small pictures allow fewer levels.
  int levels = 1;
  while (levels < 6 && (std::min(w, h) >> levels) > 0) ++levels;
  // The shorter side decides: 64 x 64 gets the maximum of 6, 5 x 5 gets 3, and a picture one pixel
  // wide gets 1.
  params.numresolution = levels;

  hd.codec = opj_create_compress(OPJ_CODEC_JP2);
  hd.stream = opj_stream_create(kStreamChunk, OPJ_FALSE);
  if (!hd.codec || !hd.stream) return false;
  SilenceCodec(hd.codec);
  if (!opj_setup_encoder(hd.codec, &params, hd.image)) return false;
  out.clear();
  OutputStream os{&out, 0};
  opj_stream_set_user_data(hd.stream, &os, nullptr);
  opj_stream_set_write_function(hd.stream, WriteOutput);
  opj_stream_set_skip_function(hd.stream, SkipOutput);
  opj_stream_set_seek_function(hd.stream, SeekOutput);
  // The three steps must run in this order, and the first failure stops the rest.
  const bool ok = opj_start_compress(hd.codec, hd.image, hd.stream) && opj_encode(hd.codec, hd.stream) &&
                  opj_end_compress(hd.codec, hd.stream);
  // Output written before a failure is dropped, so the caller does not receive part of a file.
  if (!ok) out.clear();
  return ok;
}

}  // namespace imagekit
