// One picture decoder of the imaging kit; FUZZ_IMAGE_FORMAT picks it (0: the kit finds the format
// from the content).
#include <cstddef>
#include <cstdint>

#include "imagekit/imagekit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  CxImage image;
  if (!image.Decode(pData, DWORD(nSize), FUZZ_IMAGE_FORMAT)) return 0;
  const long w = long(image.GetWidth()), h = long(image.GetHeight());
  if (w < 1 || h < 1) __builtin_trap();  // a decoded picture has pixels
  image.GetPixelColor(0, 0);
  image.GetPixelColor(w - 1, h - 1);
  if (image.GetBpp() == 8) image.IncreaseBpp(24);
  return 0;
}
