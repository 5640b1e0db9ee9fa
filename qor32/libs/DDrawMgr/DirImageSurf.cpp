/*
 * Makes picture surfaces and passes the loading and reloading of picture data on to CImageLoader,
 * handing it the surface to fill. The reload methods belong to the base class CDirSurf, so
 * surfaces that aren't CDirImageSurf can use them too.
 */
#include "libs/DDrawMgr/DirImageSurf.h"

#include "image/ImageLoader.h"
#include "libs/DDrawMgr/DirectDrawMgr.h"

int CDirImageSurf::GetKind() { return DIRSURF_KIND_IMAGE; }

// The off-screen cap is added here, so callers pass only extra caps.
bool CDirImageSurf::CreateBlank(CDirectDrawMgr* pMgr, int nWidth, int nHeight, DWORD dwBpp, DWORD dwCaps,
                                DWORD dwColorKey) {
  if (!Create(pMgr, nWidth, nHeight, dwBpp, dwCaps | DDSCAPS_OFFSCREENPLAIN)) return false;
  // The key must follow Create, which resets the stored key to none and provides the surface that
  // the key is set on.
  if (dwColorKey != DIRSURF_NO_KEY) SetSrcColorKey(dwColorKey);
  return true;
}

// The format readers live with the image loaders.
bool CDirImageSurf::LoadFromImage(CDirectDrawMgr* pMgr, const BYTE* pData, int nType, DWORD dwSize, DWORD dwCaps,
                                  DWORD dwColorKey) {
  return CImageLoader::LoadFromImage(this, pMgr, pData, nType, dwSize, dwCaps, dwColorKey);
}

bool CDirImageSurf::LoadImageByExtension(CDirectDrawMgr* pMgr, LPCSTR pszPath, DWORD dwCaps, DWORD dwColorKey) {
  return CImageLoader::LoadImageByExtension(this, pMgr, pszPath, dwCaps, dwColorKey);
}

bool CDirSurf::ReloadFromImage(CDirectDrawMgr* pMgr, const BYTE* pData, int nType, DWORD dwSize, DWORD dwColorKey) {
  return CImageLoader::ReloadFromImage(this, pMgr, pData, nType, dwSize, dwColorKey);
}

bool CDirSurf::ReloadFile(CDirectDrawMgr* pMgr, LPCSTR pszPath, DWORD dwColorKey) {
  return CImageLoader::ReloadFile(this, pMgr, pszPath, dwColorKey);
}
