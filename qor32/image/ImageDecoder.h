#pragma once

#include "win32/windows.h"

class CxImage;

// The one decoder the program may register besides the built-in picture formats (the game's
// image scripts). Archive items whose type key equals its key load as engine image type 9, and
// files with its extension through it.
class CImageDecoder {
public:
  // The extension includes the dot (".KIM"); the registration keeps at most 5 characters.
  CImageDecoder(DWORD dwTypeKey, LPCSTR pszExtension);
  virtual ~CImageDecoder();

  // Fills the image from the bytes; true when it holds a picture afterwards.
  virtual bool Decode(CxImage* pImage, const BYTE* pData, DWORD dwSize) = 0;

  DWORD GetTypeKey() const { return m_dwTypeKey; }
  LPCSTR GetExtension() const { return m_szExtension; }

  DWORD m_dwTypeKey;
  char m_szExtension[6];
};

// The registered decoder as the loaders see it; all clear while none is registered.
struct IMAGEDECODERSLOT {
  CImageDecoder* pDecoder;
  DWORD dwTypeKey;
  char szExtension[6];
};

extern IMAGEDECODERSLOT g_ImageDecoder;
