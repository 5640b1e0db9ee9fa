#pragma once

#include "classlib/afx.h"
#include "win32/windows.h"

class CDirSurf;

// PID record header fields and flags.
#define PID_HEADER_SIZE 32u
#define PID_PALETTE_SIZE 768u
#define PID_FLAG_KEYED 0x1u
#define PID_FLAG_VIDEOMEM 0x2u
#define PID_FLAG_SYSMEM 0x4u
#define PID_FLAG_SPRITE 0x20u
#define PID_FLAG_KEEP8_MODE2 0x40u
#define PID_FLAG_PALETTE 0x80u
#define PID_FLAG_TRANSPARENT 0x100u
#define PID_FLAG_KEEP8 0x200u

// Drawing modes of a sprite.
#define PID_MODE_COPY 1u
#define PID_MODE_TABLE_DS 2u     // 8-bit: T[d * 256 + s]
#define PID_MODE_SHADE 3u        // 8-bit: T[d * 256 + level]
#define PID_MODE_TABLE_SL 4u     // 8-bit: T[s * 256 + level]
#define PID_MODE_SILHOUETTE 5u   // 8-bit: the level itself
#define PID_MODE_MIX 6u          // 8-bit: a mix of two table entries by the level
#define PID_MODE_NIBBLE 7u       // 16-bit: needs a second table nothing provides
#define PID_MODE_BLEND 8u        // 16-bit data: blend with the destination
#define PID_MODE_NONE 9u         // draws nothing
#define PID_MODE_PALETTE16 10u   // 8-bit data on 16 bits: T16[s]
#define PID_MODE_PALETTE16_BLEND 11u

// A mode's parameter: its table is the third field. 8-bit modes use 65536 bytes, modes 10 and 11
// 256 16-bit colours.
struct PIDMODEPARAM {
  DWORD dwReserved[2];
  const void* pTable;
};

// A PID record kept run-coded and drawn span by span into a locked target. Skip runs cost one
// control byte; pixel runs are copied or passed through the mode's table.
class CPidSprite {
public:
  CPidSprite();
  ~CPidSprite();
  CPidSprite(const CPidSprite&) = delete;
  CPidSprite& operator=(const CPidSprite&) = delete;

  // The record of dwSize bytes for a display of dwDepth bits (8 or 16). Every row must cover
  // exactly the width inside the data; anything else is refused.
  bool Load(const BYTE* pRecord, DWORD dwSize, DWORD dwDepth);
  void SetBlitMode(DWORD dwMode, const PIDMODEPARAM* pParam);
  // Draws the inclusive source rectangle with its top-left at the destination's left and top.
  bool Blit(const RECT* pDest, CDirSurf* pTarget, const RECT* pSrc, bool bMirror, bool bFlip);
  void Free();

  DWORD m_dwLineDouble;
  int m_nWidth;
  int m_nHeight;
  BYTE* m_pData;  // owned
  DWORD m_dwDataSize;
  DWORD m_dwBlitMode;
  int m_nLevel;
  const PIDMODEPARAM* m_pParam;
  BYTE* m_pPalette;  // owned, 256 x 4 bytes, only while loading
  DWORD m_dwTransparent;
  BYTE m_byStoredBpp;
  BYTE m_byTargetBpp;
  DWORD m_dw555;
  const uint16_t* m_pBlendRows[3];

private:
  // Walks the rows from the start of the data: the size they take, or 0 when a row overruns the
  // width or the data ends first.
  DWORD MeasureRows(const BYTE* pData, DWORD dwSize, int nBytesPerPixel) const;
  bool ConvertTo16();
  void WriteSpan(BYTE* pRow, int nDestX, const BYTE* pPixels, int nCount, bool bReverse, int nTargetWidth);
};
