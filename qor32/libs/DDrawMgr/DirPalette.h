#pragma once

#include "classlib/afx.h"
#include "directx/ddraw.h"

// Wrapper of one DirectDraw palette with its own copy of the 256 entries.
class CDirPalette {
public:
  CDirPalette();
  ~CDirPalette();

  bool CreateFromEntries(IDirectDraw2* pDD, const PALETTEENTRY* pEntries, DWORD dwCaps);
  bool CreateFromRGB(IDirectDraw2* pDD, const BYTE* pRGB, DWORD dwCaps);
  bool CreateFromPcx(IDirectDraw2* pDD, const BYTE* pData, DWORD dwSize, DWORD dwCaps);
  bool CreateFromFile(IDirectDraw2* pDD, LPCSTR pszPath, DWORD dwCaps);
  HRESULT SetEntries(DWORD dwFirst, DWORD dwCount, const PALETTEENTRY* pEntries);
  bool MergeSystemColors();
  void Release();

  IDirectDrawPalette* GetInterface() const { return m_pPalette; }

  POSITION m_posList;
  IDirectDrawPalette* m_pPalette;
  PALETTEENTRY* m_pEntries;  // 256 entries, or null
};
