// Pictures of the image-set test archive, shared by the tree writer and the tests that check
// which item a frame came from.
#pragma once

#include <cstdint>

#include "platform/imagekit/ImageFixtures.h"

namespace imagetest {

using fixtures::Picture;
using fixtures::Rgb;

constexpr int kFrameWidth = 5;
constexpr int kFrameHeight = 3;
constexpr uint8_t kScriptWidth = 3;
constexpr uint8_t kScriptHeight = 2;

constexpr Rgb kRed{200, 16, 24};
constexpr Rgb kGreen{24, 160, 48};
constexpr Rgb kBlue{16, 40, 208};
constexpr Rgb kYellow{232, 200, 40};
constexpr Rgb kWhite{248, 248, 248};
constexpr Rgb kKey{255, 0, 255};
// The colour of the image-script fixture's bytes.
constexpr Rgb kScript{0x12, 0x34, 0x56};

inline Picture SolidPicture(int nWidth, int nHeight, Rgb colour) {
  Picture p;
  p.width = nWidth;
  p.height = nHeight;
  p.pixels.assign(size_t(nWidth) * size_t(nHeight), colour);
  return p;
}

// A round sprite of the colour on the colour key, with a lighter centre.
inline Picture BallPicture(int nSize, Rgb colour) {
  Picture p = SolidPicture(nSize, nSize, kKey);
  const int c = nSize / 2;
  for (int y = 0; y < nSize; ++y)
    for (int x = 0; x < nSize; ++x) {
      const int d2 = (x - c) * (x - c) + (y - c) * (y - c);
      if (d2 >= c * c) continue;
      const int nLight = 60 - 60 * d2 / (c * c);
      auto up = [nLight](uint8_t v) { return uint8_t(v + nLight > 255 ? 255 : v + nLight); };
      p.pixels[size_t(y) * nSize + x] = Rgb{up(colour.r), up(colour.g), up(colour.b)};
    }
  return p;
}

// A night-sky background with a snowy ground.
inline Picture ScenePicture(int nWidth, int nHeight) {
  Picture p = SolidPicture(nWidth, nHeight, Rgb{0, 0, 0});
  for (int y = 0; y < nHeight; ++y)
    for (int x = 0; x < nWidth; ++x) {
      const bool bGround = y > nHeight * 3 / 4 + (x % 97) / 12;
      p.pixels[size_t(y) * nWidth + x] = bGround ? Rgb{uint8_t(220 + (x + y) % 20), 232, 244}
                                                 : Rgb{uint8_t(10 + y / 20), uint8_t(20 + y / 12), uint8_t(60 + y / 5)};
    }
  return p;
}

}  // namespace imagetest
