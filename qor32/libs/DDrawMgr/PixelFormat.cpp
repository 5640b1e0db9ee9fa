/*
 * Turns the display's three channel masks into a shift and a loss each, then precomputes the
 * blends of two 5-bit channel values, so the shifts must be stored before the tables are built:
 * each entry already sits at its channel's position.
 */
#include "libs/DDrawMgr/PixelFormat.h"

int g_nRedShift = -1;
int g_nGreenShift = -1;
int g_nBlueShift = -1;
int g_nRedLoss = 8;
int g_nGreenLoss = 8;
int g_nBlueLoss = 8;

uint16_t g_RedBlend[BLEND_LEVELS][32][32];
uint16_t g_GreenBlend[BLEND_LEVELS][32][32];
uint16_t g_BlueBlend[BLEND_LEVELS][32][32];

void MaskShiftLoss(uint32_t dwMask, int* pnShift, int* pnLoss) {
  *pnShift = dwMask ? __builtin_ctz(dwMask) : -1;
  *pnLoss = 8 - __builtin_popcount(dwMask);
}

bool IsDisplay555() {
  return g_nRedLoss == 3 && g_nGreenLoss == 3 && g_nBlueLoss == 3 && g_nRedShift == 10 && g_nGreenShift == 5;
}

bool IsDisplay565() {
  return g_nRedLoss == 3 && g_nGreenLoss == 2 && g_nBlueLoss == 3 && g_nRedShift == 11 && g_nGreenShift == 5;
}

void SetDisplayPixelFormat(uint32_t dwRedMask, uint32_t dwGreenMask, uint32_t dwBlueMask) {
  MaskShiftLoss(dwRedMask, &g_nRedShift, &g_nRedLoss);
  MaskShiftLoss(dwGreenMask, &g_nGreenShift, &g_nGreenLoss);
  MaskShiftLoss(dwBlueMask, &g_nBlueShift, &g_nBlueLoss);
  BuildBlendTables();
}

void BuildBlendTables() {
  // An empty mask (8-bit displays) has shift -1: its table stays 0.
  const int nGreenExtra = IsDisplay555() ? 0 : 1;
  for (int a = 0; a < BLEND_LEVELS; ++a) {
    for (int x = 0; x < 32; ++x) {
      for (int y = 0; y < 32; ++y) {
        // The two weights add up to 32, so v stays within 0..31: level 32 gives x, level 0 gives
        // y, and x = 31 with y = 0 at level 16 gives 496 / 32 = 15.
        unsigned v = unsigned(x * a + y * (32 - a)) / 32u;
        g_RedBlend[a][x][y] = g_nRedShift >= 0 ? uint16_t(v << g_nRedShift) : 0;
        g_GreenBlend[a][x][y] = g_nGreenShift >= 0 ? uint16_t(v << (g_nGreenShift + nGreenExtra)) : 0;
        g_BlueBlend[a][x][y] = g_nBlueShift >= 0 ? uint16_t(v << g_nBlueShift) : 0;
      }
    }
  }
}
