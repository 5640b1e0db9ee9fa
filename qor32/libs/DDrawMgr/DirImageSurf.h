#pragma once

#include "libs/DDrawMgr/DirSurf.h"

// Engine image types.
#define IMAGE_TYPE_BMP 1
#define IMAGE_TYPE_PCX 2
#define IMAGE_TYPE_RID 3
#define IMAGE_TYPE_PID 4
#define IMAGE_TYPE_JPG 5
#define IMAGE_TYPE_PNG 6
#define IMAGE_TYPE_JP2 7
#define IMAGE_TYPE_TGA 8
#define IMAGE_TYPE_DECODER 9

// Surface of a picture: made blank or from picture bytes. (Reloading is CDirSurf's, so that the
// display's back buffer, adopted from the flip chain, can load a background too.)
class CDirImageSurf : public CDirSurf {
public:
  int GetKind() override;
  virtual bool LoadFromImage(CDirectDrawMgr* pMgr, const BYTE* pData, int nType, DWORD dwSize, DWORD dwCaps,
                             DWORD dwColorKey);
  virtual bool LoadImageByExtension(CDirectDrawMgr* pMgr, LPCSTR pszPath, DWORD dwCaps, DWORD dwColorKey);
  virtual bool CreateBlank(CDirectDrawMgr* pMgr, int nWidth, int nHeight, DWORD dwBpp, DWORD dwCaps,
                           DWORD dwColorKey);
};
