#include "imagekit/imagekit.h"
#include "internal/Raster.h"

// NOTE: Windows draws the whole DIB with one GDI call; our device contexts offer single-pixel
// writes, so the picture goes through SetPixel, which also clips to the context.
long CxImage::Draw(HDC hdc, long x, long y, long cx, long cy, RECT* pClipRect) {
  if (!hdc || !IsValid()) return 0;
  const imagekit::Raster& r = *m_pRaster;
  if ((cx >= 0 && cx != long(r.width)) || (cy >= 0 && cy != long(r.height))) {
    imagekit::LogNotImplemented("Draw at a size other than the image's own");
    return 0;
  }
  for (uint32_t row = 0; row < r.height; ++row) {
    const long py = y + long(row);
    if (pClipRect && (py < pClipRect->top || py >= pClipRect->bottom)) continue;
    for (uint32_t col = 0; col < r.width; ++col) {
      const long px = x + long(col);
      if (pClipRect && (px < pClipRect->left || px >= pClipRect->right)) continue;
      const RGBQUAD c = r.ColorAt(col, row);
      SetPixel(hdc, int(px), int(py), RGB(c.rgbRed, c.rgbGreen, c.rgbBlue));
    }
  }
  return 1;
}
