// Stand-in for the imaging kit's image object, CxImage, as the engine and the game use it.
// Covers: decoding from memory and from files (BMP, GIF, JPEG, PNG, TGA, PCX, JPEG 2000 as JP2
// files or bare J2K codestreams; format 0 finds the format from the content), blank images,
// 24-bit DIB pixel rows, palettes of 8-bit images, raising to 24 bits, resampling (mode 2),
// cropping, quarter turns, flip and mirror, single-pixel access, drawing into a device context,
// and encoding PNG and JP2 into memory.
// Pixels: 8 bits (palette indices, 256-entry palette) or 24 bits (blue, green, red). Rows are
// stored bottom-up, each padded to a multiple of 4 bytes, as in a Windows DIB. Pixel y
// coordinates count from the bottom row; Crop takes top-down coordinates.
// Partial: 1-, 2- and 4-bit pictures decode to 8-bit indices; alpha channels are dropped;
// only the first frame of a GIF is read; CMYK JPEGs and subsampled JPEG 2000 components are
// refused; WBMP is a format tag only (no codec). Nothing throws.
// Bounds: every decoder refuses pictures wider or taller than 16384 pixels or larger than
// 64 Mpixel before allocating, and fails on truncated or corrupt data.
// Uses libpng, libjpeg, OpenJPEG and giflib underneath; BMP, PCX and TGA are read by our own
// parsers.
#pragma once

#include <memory>

#include "win32/windows.h"

// NOTE: Windows declares RGBQUAD in its GDI header; ours has none yet, so the kit brings it.
#ifndef TR_RGBQUAD_DEFINED
#define TR_RGBQUAD_DEFINED
typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;
#endif

// The kit's format codes. 0 asks the decoder to find the format from the content.
enum : DWORD {
  IMAGEKIT_FORMAT_UNKNOWN = 0,
  IMAGEKIT_FORMAT_BMP = 1,
  IMAGEKIT_FORMAT_GIF = 2,
  IMAGEKIT_FORMAT_JPG = 3,
  IMAGEKIT_FORMAT_PNG = 4,
  IMAGEKIT_FORMAT_TGA = 5,
  IMAGEKIT_FORMAT_PCX = 6,
  IMAGEKIT_FORMAT_WBMP = 7,
  IMAGEKIT_FORMAT_JP2 = 8,
};

// Largest picture any decoder or Create accepts.
constexpr DWORD IMAGEKIT_MAX_SIDE = 16384;
constexpr DWORD IMAGEKIT_MAX_PIXELS = 64u * 1024u * 1024u;

namespace imagekit {
struct Raster;
}

class CxImage {
 public:
  // An image with no pixels; the format code is kept as the image's type.
  explicit CxImage(DWORD imagetype = IMAGEKIT_FORMAT_UNKNOWN);
  // Decodes the bytes; the image is invalid when decoding fails.
  CxImage(const BYTE* buffer, DWORD size, DWORD imagetype);
  // Reads and decodes the file; the image is invalid when that fails.
  CxImage(const char* filename, DWORD imagetype);
  CxImage(const CxImage& other);
  CxImage& operator=(const CxImage& other);
  CxImage(CxImage&& other) noexcept;
  CxImage& operator=(CxImage&& other) noexcept;
  ~CxImage();

  // Frees the pixels; the image becomes invalid.
  void Destroy();

  // Replace the image by the decoded picture; on failure the image is left invalid.
  bool Decode(const BYTE* buffer, DWORD size, DWORD imagetype);
  bool Load(const char* filename, DWORD imagetype = IMAGEKIT_FORMAT_UNKNOWN);

  // A blank (black) image; bpp is 8 (grey palette) or 24.
  bool Create(DWORD width, DWORD height, DWORD bpp, DWORD imagetype = IMAGEKIT_FORMAT_UNKNOWN);

  bool IsValid() const;
  DWORD GetWidth() const;
  DWORD GetHeight() const;
  WORD GetBpp() const;
  // Bytes per stored row (the pitch), a multiple of 4.
  DWORD GetEffWidth() const;
  // The format the picture was decoded from, or the code given to Create or the constructor.
  DWORD GetType() const;

  // The pixel rows, bottom row first; with a row number, that stored row (0 = bottom).
  // Null for an invalid image or a row outside it.
  BYTE* GetBits(DWORD row = 0);
  const BYTE* GetBits(DWORD row = 0) const;

  // Palette of an 8-bit image: 256 entries of which GetNumColors are used; null at 24 bits.
  DWORD GetNumColors() const;
  const RGBQUAD* GetPalette() const;
  RGBQUAD GetPaletteColor(BYTE index) const;

  // Raises the image to nbit bits per pixel; only 24 is supported. True when the image has
  // that depth afterwards.
  bool IncreaseBpp(DWORD nbit);

  // Replaces the image (or fills iDst) by one of the new size. Mode 2 interpolates: a tent
  // filter, widened when shrinking so every source pixel contributes. Other modes fail.
  // The result is 24 bits.
  bool Resample(long newx, long newy, int mode = 2, CxImage* iDst = nullptr);

  // Cuts out [left, right) x [top, bottom), top-down coordinates. Reversed edges are swapped
  // and the rectangle is clamped to the image; false when nothing is left.
  bool Crop(long left, long top, long right, long bottom, CxImage* iDst = nullptr);

  // Quarter turns as seen on screen: left is counter-clockwise, right clockwise.
  bool RotateLeft(CxImage* iDst = nullptr);
  bool RotateRight(CxImage* iDst = nullptr);
  bool Rotate180(CxImage* iDst = nullptr);
  // Upside down / left-right, in place.
  bool Flip();
  bool Mirror();

  // y counts rows from the bottom. Reads outside give black; writes outside are ignored.
  // On an 8-bit image a write takes the nearest palette colour.
  RGBQUAD GetPixelColor(long x, long y) const;
  void SetPixelColor(long x, long y, RGBQUAD color);

  // Draws the picture with its top-left at (x, y) of the device context, at its own size
  // (cx and cy -1), clipped to pClipRect when given. Returns 1 on success, 0 on failure.
  long Draw(HDC hdc, long x = 0, long y = 0, long cx = -1, long cy = -1, RECT* pClipRect = nullptr);

  // Encodes into a new block (release it with free()); buffer must be null on entry.
  // PNG keeps 8-bit images paletted; JP2 is lossless.
  bool Encode(BYTE*& buffer, long& size, DWORD imagetype);

 private:
  // Hands a transform's result to iDst when given, otherwise keeps it.
  void StoreResult(std::unique_ptr<imagekit::Raster>& result, CxImage* iDst);

  std::unique_ptr<imagekit::Raster> m_pRaster;
  DWORD m_dwType;
};
