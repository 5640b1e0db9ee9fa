#pragma once

#include "scene/MotionPath.h"

class CLogic;
class CQorEngine;
class CSceneObject;

// Lights-strip patterns, drawn from a bag.
#define LIGHTS_PATTERN_FIRST 45001
#define LIGHTS_PATTERN_LAST 45005

// An arc path in a space whose y runs upward from the bottom of the display: positions go in and
// come out in screen coordinates.
class CFlippedArcPath : public CArcPath {
public:
  explicit CFlippedArcPath(int nDisplayHeight) : m_nDisplayHeight(nDisplayHeight) {}
  bool InitScreen(int nStartMs, int nStartX, int nStartY, int nEndX, int nEndY, int nDurationMs, int nPeak,
                  bool bHoldBeforeStart);
  using CArcPath::GetPosition;
  bool GetPosition(int nTimeMs, int* pnX, int* pnY) override;

  int m_nDisplayHeight;
};

// Draws the next pattern of the lights strip and its tempo and duration into the record.
void NextLightsPattern(CSceneObject* pObject, CLogic* pLogic);

// Breaks the image set's frames 1..count (prepared fragments of a width x height picture centred
// at x, y) into pieces that fly apart on arcs and fade out, in the game's engine or the one given.
// Returns the number of pieces made.
int ExplodeImage(CQorEngine* pEngine, const char* pszSet, const int* pnOffsetX, const int* pnOffsetY, int nCount,
                 int x, int y, int nLayer, int nWidth, int nHeight, int nRiseMin, int nRiseMax, int nFallMin,
                 int nFallMax, int nDriftMin, int nDriftMax, int nDurationMs, int nDelayMs, int nFadeStartMs,
                 DWORD dwObjectId, int nExtraDx, int nExtraDy);
int ExplodeImage(const char* pszSet, const int* pnOffsetX, const int* pnOffsetY, int nCount, int x, int y,
                 int nLayer, int nWidth, int nHeight, int nRiseMin, int nRiseMax, int nFallMin, int nFallMax,
                 int nDriftMin, int nDriftMax, int nDurationMs, int nDelayMs, int nFadeStartMs, DWORD dwObjectId,
                 int nExtraDx, int nExtraDy);
