// Where the fixed-size picture sits in a window: presenting draws it there and mouse positions
// are mapped back through the same rectangle, so a click lands on what is shown under it.
#pragma once

#include <algorithm>

struct TrLetterbox {
  int x = 0, y = 0, w = 0, h = 0;  // in drawable pixels
  bool operator==(const TrLetterbox&) const = default;
};

// The largest rectangle of the picture's aspect ratio that fits the drawable, centred; the bars
// are what is left on two opposite sides. Empty when either size is not positive.
inline TrLetterbox TrFitLetterbox(int nDrawW, int nDrawH, int nPicW, int nPicH) {
  TrLetterbox box;
  if (nDrawW <= 0 || nDrawH <= 0 || nPicW <= 0 || nPicH <= 0) return box;
  if (static_cast<long long>(nDrawW) * nPicH <= static_cast<long long>(nDrawH) * nPicW) {
    box.w = nDrawW;
    box.h = static_cast<int>(static_cast<long long>(nDrawW) * nPicH / nPicW);
  } else {
    box.h = nDrawH;
    box.w = static_cast<int>(static_cast<long long>(nDrawH) * nPicW / nPicH);
  }
  box.w = std::max(box.w, 1);
  box.h = std::max(box.h, 1);
  box.x = (nDrawW - box.w) / 2;
  box.y = (nDrawH - box.h) / 2;
  return box;
}

// A drawable pixel to the picture's pixel under it, clamped to the picture.
inline void TrLetterboxToPicture(const TrLetterbox& box, int nPicW, int nPicH, int x, int y, int* px, int* py) {
  if (box.w <= 0 || box.h <= 0) {
    *px = x;
    *py = y;
    return;
  }
  long long lx = (static_cast<long long>(x) - box.x) * nPicW;
  long long ly = (static_cast<long long>(y) - box.y) * nPicH;
  // Floor division, so the bar to the left or above maps to 0 rather than rounding towards it.
  lx = lx >= 0 ? lx / box.w : -((-lx + box.w - 1) / box.w);
  ly = ly >= 0 ? ly / box.h : -((-ly + box.h - 1) / box.h);
  *px = static_cast<int>(std::clamp<long long>(lx, 0, nPicW - 1));
  *py = static_cast<int>(std::clamp<long long>(ly, 0, nPicH - 1));
}

// A picture pixel to the drawable pixel where its top-left corner is shown.
inline void TrLetterboxFromPicture(const TrLetterbox& box, int nPicW, int nPicH, int px, int py, int* x, int* y) {
  if (box.w <= 0 || box.h <= 0 || nPicW <= 0 || nPicH <= 0) {
    *x = px;
    *y = py;
    return;
  }
  *x = box.x + static_cast<int>(static_cast<long long>(px) * box.w / nPicW);
  *y = box.y + static_cast<int>(static_cast<long long>(py) * box.h / nPicH);
}
