/*
 * Decodes a JPEG held in memory into a Raster of 8-bit grey or 24-bit blue, green, red pixels.
 * DecodeJpeg sets up the libjpeg structs and callbacks, ReadJpeg runs the decoder, and the error,
 * warning and progress callbacks end a failed decode by jumping back into ReadJpeg. DecodeJpeg
 * then frees the decoder whichever way ReadJpeg came back.
 */
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "Codecs.h"

namespace imagekit {

namespace {

// Progressive files with more scans than this are refused: each scan costs a full pass.
constexpr int kMaxScans = 1000;
constexpr long kMaxDecoderMemory = 512L * 1024 * 1024;

// pub must stay the first member: libjpeg hands back a pointer to it through cinfo->err, and the
// handlers cast that to ErrorTrap.
struct ErrorTrap {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

struct Progress {
  jpeg_progress_mgr pub;
  ErrorTrap* trap;
};

[[noreturn]] void OnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->jump, 1); }

// Warnings mean corrupt or truncated data (libjpeg would fill the gap with grey): refuse them.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0) std::longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->jump, 1);
}

void OnOutput(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  const j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) std::longjmp(reinterpret_cast<Progress*>(cinfo->progress)->trap->jump, 1);
}

// libjpeg leaves this function by longjmp on any error, so it holds only trivial locals.
bool ReadJpeg(jpeg_decompress_struct* cinfo, ErrorTrap* trap, Progress* progress, const uint8_t* data, size_t size,
              Raster& out) {
  if (setjmp(trap->jump)) return false;
  jpeg_create_decompress(cinfo);
  // Creation zeroes the struct except for err, so the monitor and the memory limit can be set only
  // after it.
  cinfo->progress = &progress->pub;
  cinfo->mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (!SizeAllowed(cinfo->image_width, cinfo->image_height)) return false;
  uint32_t bpp;
  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
      cinfo->out_color_space = JCS_GRAYSCALE;
      bpp = 8;
      break;
    case JCS_YCbCr:
    case JCS_RGB:
      cinfo->out_color_space = JCS_EXT_BGR;
      bpp = 24;
      break;
    default:
      return false;  // CMYK and YCCK
  }
  jpeg_start_decompress(cinfo);
  // The raster is sized from bpp, so the decoder must agree on it: a colour row 100 pixels wide
  // has to be 300 bytes.
  if (cinfo->output_width != cinfo->image_width || cinfo->output_height != cinfo->image_height ||
      cinfo->output_components != int(bpp / 8))
    return false;
  if (!out.Allocate(cinfo->output_width, cinfo->output_height, bpp)) return false;
  if (bpp == 8) out.SetGreyPalette();
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = out.RowFromTop(cinfo->output_scanline);
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, Raster& out) {
  // jpeg_mem_src takes an unsigned long, 32 bits wide on some platforms, hence the upper bound.
  if (!data || size < 4 || size > 0xFFFFFFFFu) return false;
  jpeg_decompress_struct cinfo;
  // A zeroed struct has a null mem pointer, which lets jpeg_destroy_decompress run even if
  // creation itself failed.
  std::memset(&cinfo, 0, sizeof cinfo);
  ErrorTrap trap;
  std::memset(&trap, 0, sizeof trap);
  cinfo.err = jpeg_std_error(&trap.pub);
  trap.pub.error_exit = OnError;
  trap.pub.emit_message = OnMessage;
  trap.pub.output_message = OnOutput;
  Progress progress;
  std::memset(&progress, 0, sizeof progress);
  progress.pub.progress_monitor = OnProgress;
  progress.trap = &trap;
  const bool ok = ReadJpeg(&cinfo, &trap, &progress, data, size, out);
  jpeg_destroy_decompress(&cinfo);
  return ok;
}

}  // namespace imagekit
