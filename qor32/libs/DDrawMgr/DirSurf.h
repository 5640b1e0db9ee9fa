#pragma once

#include "classlib/afx.h"
#include "directx/ddraw.h"
#include "win32/windows.h"

class CDirectDrawMgr;
class CDirPalette;

// Kinds answered by GetKind.
#define DIRSURF_KIND_PLAIN 0
#define DIRSURF_KIND_PRIMARY 1
#define DIRSURF_KIND_IMAGE 2

// Surface flags.
#define DIRSURF_ADOPTED 0x1u  // made by DirectDraw (a back buffer): its interfaces are not ours to release

// A colour key of this value means "no key".
#define DIRSURF_NO_KEY 0xFFFFFFFFu

// Row orders of CopyPixels.
#define DIRSURF_ROWS_TOPDOWN 1
#define DIRSURF_ROWS_BOTTOMUP 2

// One DirectDraw surface and everything the engine draws with it. A surface in video memory can
// carry a twin in system memory (the copy): drawing then goes to the copy first and the changed
// rectangle is pushed into the surface.
class CDirSurf {
public:
  CDirSurf();
  virtual ~CDirSurf();

  virtual bool Attach(IDirectDrawSurface2* pSurface);
  virtual bool CreateFromDesc(CDirectDrawMgr* pMgr, const DDSURFACEDESC* pDesc);
  virtual bool Create(CDirectDrawMgr* pMgr, int nWidth, int nHeight, DWORD dwBpp, DWORD dwCaps);
  virtual void Release();
  virtual bool IsValid();
  virtual int GetKind();
  virtual bool OnSurfaceLost();
  virtual bool CreateSurface(CDirectDrawMgr* pMgr);
  virtual bool Recreate();

  HRESULT Restore();
  bool IsLost();
  bool IsInSystemMemory();
  bool IsInVideoMemory();

  // Pixel access: every lock is of the whole surface and is undone before the writer returns.
  void* Lock(LPRECT pRect);
  void* LockCopy(LPRECT pRect);
  void Unlock();
  void UnlockCopy();
  HRESULT SyncCopy(LPRECT pRect);
  void FlipVertical();

  HRESULT BltSurface(CDirSurf* pSrc);
  HRESULT Blt(LPRECT pDestRect, CDirSurf* pSrc, LPRECT pSrcRect, DWORD dwFlags, LPDDBLTFX pFx);
  HRESULT BltFast(DWORD dwX, DWORD dwY, CDirSurf* pSrc, LPRECT pSrcRect, DWORD dwTrans);
  HRESULT BltSurfaceToCopy(CDirSurf* pSrc);
  HRESULT BltToCopy(LPRECT pDestRect, CDirSurf* pSrc, LPRECT pSrcRect, DWORD dwFlags, LPDDBLTFX pFx);
  HRESULT BltFastToCopy(DWORD dwX, DWORD dwY, CDirSurf* pSrc, LPRECT pSrcRect, DWORD dwTrans);
  bool Fill(DWORD dwColor);
  bool FillRect(LPRECT pRect, DWORD dwColor);

  HRESULT SetColorKey(DWORD dwFlags, LPDDCOLORKEY pKey);
  void SetSrcColorKey(DWORD dwKey);
  DWORD GetSrcColorKey() const { return m_dwColorKey; }
  bool SetPalette(CDirPalette* pPalette);
  HRESULT Flip(CDirSurf* pTarget);
  void WaitFlipDone();

  // Pixel formats, translucency and conversions.
  // pSrc holds dwSrcSize bytes; a source shorter than the rows it must supply is refused.
  bool CopyPixels(const BYTE* pSrc, DWORD dwSrcDepth, const PALETTEENTRY* pPalette, int nRowOrder, DWORD dwSrcSize);
  void BltFastTranslucent(LPRECT pDestRect, CDirSurf* pSrc, LPRECT pSrcRect, DWORD dwLevel);
  bool Darken(DWORD dwPercent, LPRECT pRect);
  static int NearestPaletteIndex(const PALETTEENTRY* pPalette, int nRed, int nGreen, int nBlue);
  // PCX run-length decoders. The data size bounds every read: a run past the data ends the picture.
  static bool DecodeRle8(BYTE* pBuffer, const BYTE* pData, DWORD dwDataSize, int nWidth, int nHeight);
  static bool DecodeRle24(BYTE* pBuffer, const BYTE* pData, DWORD dwDataSize, int nWidth, int nHeight);
  bool DecodeRle8ToSurface(const BYTE* pData, DWORD dwDataSize);
  bool DecodeRle24ToSurface(const BYTE* pData, DWORD dwDataSize);

  // Refill this surface from picture bytes or a file of the same size (image types of
  // DirImageSurf.h); the picture loaders live with CDirImageSurf.
  bool ReloadFromImage(CDirectDrawMgr* pMgr, const BYTE* pData, int nType, DWORD dwSize, DWORD dwColorKey);
  bool ReloadFile(CDirectDrawMgr* pMgr, LPCSTR pszPath, DWORD dwColorKey);

  // The frame drawer turns the copy off for one draw and puts the old value back afterwards.
  void DisableCopy(bool bDisable) {
    m_dwSavedCopyDisabled = m_dwCopyDisabled;
    m_dwCopyDisabled = bDisable ? 1 : 0;
  }
  void RestoreCopyDisabled() { m_dwCopyDisabled = m_dwSavedCopyDisabled; }
  bool HasCopy() const { return m_pCopy != nullptr; }
  bool UsesCopy() const { return m_pCopy != nullptr && m_dwCopyDisabled == 0; }
  bool HasColorKey() const { return m_dwColorKeySet != 0; }
  int GetWidth() const { return m_Rect.right; }
  int GetHeight() const { return m_Rect.bottom; }
  DWORD GetDepth() const { return m_dwDepth; }
  IDirectDrawSurface2* GetSurface() const { return m_pSurface; }
  IDirectDrawSurface2* GetCopy() const { return m_pCopy; }

  POSITION m_posList;
  IDirectDrawSurface2* m_pSurface;
  IDirectDrawSurface* m_pCreated;
  IDirectDrawSurface2* m_pCopy;
  IDirectDrawSurface* m_pCopyCreated;
  DWORD m_dwCopyDisabled;
  DWORD m_dwSavedCopyDisabled;
  DDSURFACEDESC m_Desc;
  DDSURFACEDESC m_CopyDesc;
  DWORD m_dwFlags;
  RECT m_Rect;
  DWORD m_dwSize;           // height x row bytes
  DWORD m_dwDepth;          // bits per pixel
  DWORD m_dwRowBytes;       // width x bytes per pixel
  DWORD m_dwBytesPerPixel;  // 1..4
  DWORD m_dwPitch;          // in pixels
  DWORD m_dwColorKeySet;
  DWORD m_dwColorKey;
  DWORD m_dwSrcStride;  // bytes per source row for CopyPixels; 0 = packed rows

protected:
  void ReadFormat();
  bool MakeCopy();
  void ReleaseSurfaces();
  // The surface a blit into this one reads from: the source's copy when it lies in video memory,
  // this one in system memory, and the source has a copy.
  IDirectDrawSurface2* ChooseSource(CDirSurf* pSrc);
  HRESULT CheckLost(HRESULT hr);
  void* LockSurface(IDirectDrawSurface2* pSurface, LPRECT pRect, LONG* plPitch);
  // The pixels a writer uses: the copy when present and enabled, else the surface.
  BYTE* LockTarget(bool* pbCopy, LONG* plPitch);
  void UnlockTarget(bool bCopy);
  // The pixels a reader uses: the copy when there is one, else the surface.
  BYTE* LockSource(bool* pbCopy, LONG* plPitch);
};

// Primary surface: creation of the visible surface and discovery of the display's pixel format.
class CDirPrimarySurf : public CDirSurf {
public:
  bool CreateFromDesc(CDirectDrawMgr* pMgr, const DDSURFACEDESC* pDesc) override;
  int GetKind() override;
  virtual bool CreatePrimary(CDirectDrawMgr* pMgr, DWORD dwCaps, DWORD dwDescFlags, DWORD dwBackBuffers);
  virtual bool ComputePixelFormatShifts();
};

// The manager of the surface created last; adoption and re-creation use its copy option.
extern CDirectDrawMgr* g_pSurfaceMgr;
