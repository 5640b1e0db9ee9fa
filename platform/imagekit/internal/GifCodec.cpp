/*
 * Decodes the first picture of a GIF in memory into an 8-bit raster by way of giflib. DecodeGif
 * opens the library on a GifInput cursor, which ReadInput advances as bytes are asked for.
 * ReadFirstFrame then walks the records, skipping extensions until it meets a picture, and copies
 * its lines onto the canvas.
 */
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "Codecs.h"

namespace imagekit {

namespace {

struct GifInput {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

int ReadInput(GifFileType* gif, GifByteType* buffer, int count) {
  GifInput* in = static_cast<GifInput*>(gif->UserData);
  if (count <= 0) return 0;
  // pos never passes size, so the subtraction cannot wrap. At the end of the data a short count is
  // returned, which giflib treats as a read error.
  const size_t n = std::min(size_t(count), in->size - in->pos);
  std::memcpy(buffer, in->data + in->pos, n);
  in->pos += n;
  return int(n);
}

bool SkipExtension(GifFileType* gif) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  // The sub-blocks have to be read until giflib gives a null block; otherwise the next record type
  // would be read from the middle of the extension.
  while (block) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

// The first frame, placed on the logical screen filled with the background colour.
bool ReadFirstFrame(GifFileType* gif, Raster& out) {
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == EXTENSION_RECORD_TYPE) {
      if (!SkipExtension(gif)) return false;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return false;  // the trailer before any picture
    if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
    const GifImageDesc& desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0) return false;
    if (!SizeAllowed(uint32_t(desc.Width), uint32_t(desc.Height))) return false;
    uint32_t canvasW = uint32_t(gif->SWidth), canvasH = uint32_t(gif->SHeight);
    uint32_t left = uint32_t(desc.Left), top = uint32_t(desc.Top);
    // A screen without an area is replaced by the frame's own size, with the frame moved to its
    // corner.
    if (canvasW == 0 || canvasH == 0) {
      canvasW = uint32_t(desc.Width);
      canvasH = uint32_t(desc.Height);
      left = top = 0;
    }
    if (!out.Allocate(canvasW, canvasH, 8)) return false;

    // The frame's own colour map takes precedence over the global one.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (map && map->Colors && map->ColorCount > 0) {
      const int count = std::min(map->ColorCount, 256);
      for (int i = 0; i < count; ++i) {
        const GifColorType& c = map->Colors[i];
        out.palette[size_t(i)] = RGBQUAD{c.Blue, c.Green, c.Red, 0};
      }
      out.numColors = uint32_t(count);
    } else {
      out.SetGreyPalette();
    }
    // Indices beyond the colour map show the zeroed entries (black), never memory beyond it.
    if (gif->SColorMap) std::fill(out.bits.begin(), out.bits.end(), uint8_t(gif->SBackGroundColor));

    std::vector<GifPixelType> line;
    try {
      line.resize(size_t(desc.Width));
    } catch (...) {
      return false;
    }
    // Interlaced lines arrive in four passes. For 10 rows the order is 0, 8, then 4, then 2, 6,
    // then 1, 3, 5, 7, 9.
    static const int kStart[] = {0, 4, 2, 1};
    static const int kStep[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const int start = desc.Interlace ? kStart[pass] : 0;
      const int step = desc.Interlace ? kStep[pass] : 1;
      for (int row = start; row < desc.Height; row += step) {
        // Every line is decoded, even one that falls outside the canvas, because the compressed
        // data can only be read in sequence. The buffer therefore holds the full frame width.
        if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return false;
        const uint32_t y = top + uint32_t(row);
        if (y >= canvasH || left >= canvasW) continue;
        // Cuts the line at the right edge: a frame 100 wide at left 50 on a canvas 120 wide copies
        // 70 pixels.
        const uint32_t n = std::min(uint32_t(desc.Width), canvasW - left);
        std::memcpy(out.RowFromTop(y) + left, line.data(), n);
      }
    }
    return true;
  }
}

}  // namespace

bool DecodeGif(const uint8_t* data, size_t size, Raster& out) {
  // 13 bytes are the 6-byte signature plus the 7-byte screen descriptor.
  if (!data || size < 13) return false;
  GifInput in{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&in, ReadInput, &error);
  if (!gif) return false;
  const bool ok = ReadFirstFrame(gif, out);
  // Closed on success and failure alike; the raster holds its own copy of the pixels and palette
  // by then.
  DGifCloseFile(gif, &error);
  return ok;
}

}  // namespace imagekit
