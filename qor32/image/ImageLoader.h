#pragma once

#include "win32/windows.h"

class CDirSurf;
class CDirectDrawMgr;

// The picture loaders behind CDirImageSurf (create) and CDirSurf (reload): picture bytes of an
// engine image type (libs/DDrawMgr/DirImageSurf.h) become pixels in the display's format. BMP,
// PCX and PID are read here; PNG, JPG, JP2 and TGA go through the imaging kit; type 9 through the
// registered decoder. RID is refused everywhere.
//
// Every read is bounded by the given size: a damaged picture fails and never leaves a half-made
// surface behind (a failed create releases the surface it made; a failed reload leaves the size
// of the surface as it was).
class CImageLoader {
public:
  // A new surface of the picture's size; caps gain DDSCAPS_OFFSCREENPLAIN. The colour key is set
  // afterwards unless it is 0xFFFFFFFF or the picture is a PID, which keys itself.
  static bool LoadFromImage(CDirSurf* pSurf, CDirectDrawMgr* pMgr, const BYTE* pData, int nType, DWORD dwSize,
                            DWORD dwCaps, DWORD dwColorKey);
  // The type from the path's extension; a path without one, or of no known type, is looked up
  // as a bitmap resource of that name.
  static bool LoadImageByExtension(CDirSurf* pSurf, CDirectDrawMgr* pMgr, LPCSTR pszPath, DWORD dwCaps,
                                   DWORD dwColorKey);
  // Refills an existing surface, which must already have the picture's size. Only PID uses the key.
  static bool ReloadFromImage(CDirSurf* pSurf, CDirectDrawMgr* pMgr, const BYTE* pData, int nType, DWORD dwSize,
                              DWORD dwColorKey);
  // A path whose extension names no known type leaves the surface as it is and succeeds.
  static bool ReloadFile(CDirSurf* pSurf, CDirectDrawMgr* pMgr, LPCSTR pszPath, DWORD dwColorKey);

  // The engine image type of a path's extension (compared without regard to case), 0 for none.
  static int TypeOfPath(LPCSTR pszPath);

private:
  static bool Load(CDirSurf* pSurf, CDirectDrawMgr* pMgr, const BYTE* pData, int nType, DWORD dwSize, bool bCreate,
                   DWORD dwCaps, DWORD dwColorKey);
  static bool LoadBmp(CDirSurf* pSurf, CDirectDrawMgr* pMgr, const BYTE* pData, DWORD dwSize, bool bCreate,
                      DWORD dwCaps);
  static bool LoadPcx(CDirSurf* pSurf, CDirectDrawMgr* pMgr, const BYTE* pData, DWORD dwSize, bool bCreate,
                      DWORD dwCaps);
  static bool LoadPid(CDirSurf* pSurf, CDirectDrawMgr* pMgr, const BYTE* pData, DWORD dwSize, bool bCreate,
                      DWORD dwCaps, DWORD dwColorKey);
  static bool LoadWithKit(CDirSurf* pSurf, CDirectDrawMgr* pMgr, const BYTE* pData, DWORD dwSize, int nType,
                          bool bCreate, DWORD dwCaps);
  static bool LoadBitmapResource(CDirSurf* pSurf, CDirectDrawMgr* pMgr, LPCSTR pszName, DWORD dwCaps);
};
