#pragma once

#include <cstdint>

// The display's pixel format: per channel the position of its lowest mask bit (-1 for an empty
// mask) and its loss, 8 minus the number of mask bits. The last writer wins.
extern int g_nRedShift;
extern int g_nGreenShift;
extern int g_nBlueShift;
extern int g_nRedLoss;
extern int g_nGreenLoss;
extern int g_nBlueLoss;

// Blend tables, [a][x][y] = (x*a + y*(32-a))/32 placed at the channel's position; x is the
// destination's 5-bit value, y the source's. On 5-6-5 the green value fills the top five bits.
#define BLEND_LEVELS 33
extern uint16_t g_RedBlend[BLEND_LEVELS][32][32];
extern uint16_t g_GreenBlend[BLEND_LEVELS][32][32];
extern uint16_t g_BlueBlend[BLEND_LEVELS][32][32];

// Shift and loss of one channel mask.
void MaskShiftLoss(uint32_t dwMask, int* pnShift, int* pnLoss);
// Stores the display's pixel format from its masks and rebuilds the blend tables.
void SetDisplayPixelFormat(uint32_t dwRedMask, uint32_t dwGreenMask, uint32_t dwBlueMask);
void BuildBlendTables();
// 16-bit layouts the blend tables serve.
bool IsDisplay555();
bool IsDisplay565();
