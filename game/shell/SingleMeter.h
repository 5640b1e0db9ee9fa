#pragma once

#include "win32/windows.h"

class CImageSet;

#define SINGLEMETER_KIND_SINGLE 1
#define SINGLEMETER_SEGMENTS 33
#define SINGLEMETER_FULL_HOLD 45  // frames a full meter stays full
#define SINGLEMETER_SAVE_SIZE 8   // max and value
// Frames of "GAME_METERS_SINGLE".
#define SINGLEMETER_FRAME_EMPTY 0
#define SINGLEMETER_FRAME_SEGMENT 1
#define SINGLEMETER_FRAME_FULL 2

// The gauge that fills with the points of placed pieces; a full meter awards a single piece
// (ID_METERFULL) and empties. It draws through the timed sprite list, so what it draws stays in
// the saved frame until the background is drawn again.
class CSingleMeter {
public:
  CSingleMeter();

  void Reset();
  // Whether the meter's image set was found (kind 1 only looks it up).
  bool Init(int x, int y, int nMax, int nKind);
  void Add(int nPoints);
  void Update();
  void Draw(bool bIncremental);
  void DrawBackground();
  // Max and value as two words; null in, null out.
  BYTE* Save(BYTE* pPos);
  const BYTE* Load(const BYTE* pPos, const BYTE* pEnd);

  int m_nKind;
  int m_nMax;
  int m_nValue;
  int m_nTargetSegments;
  int m_nDrawnSegments;
  int m_nX;
  int m_nY;
  CImageSet* m_pImageSet;
  BYTE m_bDirty;
  int m_nFullHold;
};

extern CSingleMeter g_SingleMeter;
