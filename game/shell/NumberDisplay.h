#pragma once

#include "win32/windows.h"

class CImageFrame;
class CImageSet;

// Flags of a number display.
#define NUMDISP_NO_BLANK_CELLS 0x1u
#define NUMDISP_RIGHT 0x2u
#define NUMDISP_HIDDEN 0x4u
#define NUMDISP_CENTRED 0x8u
#define NUMDISP_FIXED_WIDTH 0x10u  // "%*i", leading blanks drawn as zeros
#define NUMDISP_COMMAS 0x20u
#define NUMDISP_SUFFIX 0x40u       // "S" appended
#define NUMDISP_CELLS 0x1000u      // a fixed number of digit cells

#define NUMDISP_SEPARATOR_FRAME 11
#define NUMDISP_SUFFIX_FRAME 10
#define NUMDISP_NAME_FIELD 128
#define NUMDISP_SAVE_WORDS 43
#define NUMDISP_SAVE_SIZE (NUMDISP_SAVE_WORDS * 4)
// Widest field a display draws; a saved width beyond it is damaged.
#define NUMDISP_MAX_WIDTH 32

// An integer drawn digit by digit from the frames of an image set (frame k is digit k, 10 the
// suffix and the blank cell, 11 the separator) into the back buffer and the saved frame.
class CNumberDisplay {
public:
  CNumberDisplay();
  virtual ~CNumberDisplay();

  void Reset();
  // False when the set is missing, numbered above 0 or below 0 at its ends, or lacks frame 0.
  bool Create(const char* pszSetName, int x, int y, int nWidth, DWORD dwFlags);
  bool SetBackground(int x, int y, const char* pszSetName, int nFrame);
  void SetValue(int nValue, bool bForce);
  bool Draw();
  bool DrawPadded();
  int GetCharWidth(char c) const;
  int GetTextWidth(const char* pszText) const;
  BYTE* Save(BYTE* pBuffer) const;
  const BYTE* Load(const BYTE* pBuffer, const BYTE* pEnd);

  DWORD m_dwFlags;
  int m_nValue;
  CImageSet* m_pImageSet;
  int m_nDigitWidth;
  int m_nX;
  int m_nY;
  int m_nWidth;
  int m_nSpacing;
  int m_nBackgroundX;
  int m_nBackgroundY;
  CImageFrame* m_pBackground;
  int m_nSeparatorFrame;
  int m_nSuffixFrame;

protected:
  // Puts one frame with its hot spot at (x, y).
  virtual void DrawFrameAt(CImageFrame* pFrame, int x, int y);
  virtual CImageSet* FindImageSet(const char* pszName) const;

private:
  CImageFrame* FrameOfChar(char c) const;
};
