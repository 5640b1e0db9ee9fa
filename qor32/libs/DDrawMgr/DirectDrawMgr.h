#pragma once

#include "classlib/afx.h"
#include "directx/ddraw.h"
#include "win32/windows.h"

class CDirSurf;
class CDirImageSurf;
class CDirPrimarySurf;
class CDirPalette;

// First-error codes of the manager; the display turns 1001-1005 into 33001-33005.
#define DDMGR_ERR_CREATE 1001u
#define DDMGR_ERR_COOPLEVEL 1002u
#define DDMGR_ERR_SETMODE 1004u
#define DDMGR_ERR_READFORMAT 1005u
#define DDMGR_ERR_INTERFACE 1007u

// Restore callback for lost surfaces; answers the number of restored items or 0.
typedef int (*PFNDDRESTORE)();

// The engine's one owner of DirectDraw: display modes, the display's pixel format, and the
// factory and registry of every surface and palette object.
class CDirectDrawMgr {
public:
  CDirectDrawMgr();
  ~CDirectDrawMgr();

  bool Init(HWND hWnd, GUID* pDriver, int nWidth, int nHeight, DWORD dwBpp, DWORD dwCoopFlags);
  void ReleaseAll(bool bRestoreMode);

  // bpp 0 is the display's format; a colour key of 0xFFFFFFFF means none.
  CDirImageSurf* CreateSurface(int nWidth, int nHeight, DWORD dwBpp, DWORD dwCaps, DWORD dwColorKey);
  CDirImageSurf* CreateSysMemSurface(int nWidth, int nHeight, DWORD dwBpp, DWORD dwCaps, DWORD dwColorKey);
  CDirImageSurf* CreateSurfaceFromImage(const BYTE* pData, int nImageType, DWORD dwSize, DWORD dwCaps,
                                        DWORD dwColorKey);
  CDirImageSurf* CreateSurfaceFromFile(LPCSTR pszPath, DWORD dwCaps, DWORD dwColorKey);
  CDirPrimarySurf* CreateWindowedPrimary();
  CDirPrimarySurf* CreateFlippingPrimary(int nBackBuffers);
  CDirSurf* GetBackBuffer(CDirSurf* pPrimary, DWORD dwCaps);
  void DeleteSurface(CDirSurf* pSurf);

  CDirPalette* CreatePaletteFromFile(LPCSTR pszPath, DWORD dwCaps);
  CDirPalette* CreatePaletteFromRGB(const BYTE* pRGB, DWORD dwCaps);
  CDirPalette* CreatePaletteFromEntries(const PALETTEENTRY* pEntries, DWORD dwCaps);
  CDirPalette* CreatePaletteFromPcx(const BYTE* pData, DWORD dwSize, DWORD dwCaps);
  void DeletePalette(CDirPalette* pPalette);

  HRESULT SetDisplayMode(int nWidth, int nHeight, DWORD dwBpp, DWORD dwRefresh, DWORD dwFlags);
  bool ReadDisplayFormat();
  void ListDisplayModes();
  // Shows the desktop's surface so that a system dialog is visible over a full-screen display.
  HRESULT FlipToGDISurface();

  static void SetRestoreHandler(PFNDDRESTORE pfnHandler);
  static int CallRestoreHandler();

  DWORD GetFirstError() const { return m_dwFirstError; }
  DWORD GetDisplayDepth() const { return m_dwDisplayDepth; }
  IDirectDraw2* GetDirectDraw() const { return m_pDD2; }
  void SetSysMemCopies(bool bOn) { m_dwSysMemCopies = bOn ? 1 : 0; }
  bool GetSysMemCopies() const { return m_dwSysMemCopies != 0; }
  int GetDisplayModeCount() const { return m_DisplayModes.GetSize(); }
  const DDSURFACEDESC* GetDisplayModeDesc(int nIndex) const;

  IDirectDraw2* m_pDD2;
  IDirectDraw* m_pDD;
  DDCAPS m_DriverCaps;
  DDCAPS m_HelCaps;
  CPtrList m_Surfaces;
  CPtrList m_Palettes;
  CPtrArray m_DisplayModes;  // DDSURFACEDESC copies, ascending by width, height, depth
  DWORD m_dwDisplayDepth;
  PALETTEENTRY m_DisplayPalette[256];  // never filled: true-colour pictures are refused at 8 bits
  DWORD m_dwDisplayPaletteValid;
  DWORD m_dwFirstError;
  DWORD m_dwClipperWanted;
  HWND m_hWnd;
  IDirectDrawClipper* m_pClipper;
  DWORD m_dwSysMemCopies;

private:
  void SetFirstError(DWORD dwCode);
  void FreeDisplayModes();
  CDirImageSurf* AddImageSurface(CDirImageSurf* pSurf, bool bMade);
};

extern CDirectDrawMgr* g_pDirectDrawMgr;
extern CPtrArray g_DisplayModeList;
extern PFNDDRESTORE g_pfnRestoreHandler;
