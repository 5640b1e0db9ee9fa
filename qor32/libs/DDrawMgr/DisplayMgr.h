#pragma once

#include "app/QorObject.h"
#include "directx/ddraw.h"
#include "win32/windows.h"

class CDirSurf;
class CDirectDrawMgr;
class CRezItem;

// Engine type ids of the display family.
#define QOR_TYPE_DISPLAYBUFFER 1u
#define QOR_TYPE_PRIMARYBUFFER 2u
#define QOR_TYPE_DRAWBUFFER 3u
#define QOR_TYPE_DISPLAYMGR 15u

// Buffer ids.
#define DISPLAY_PRIMARY_ID 0u
#define DISPLAY_BACK_ID 1u
#define DISPLAY_THIRD_ID 2u
#define DISPLAY_ATTACHED_ID 99u

// Engine start flags the display reads.
#define QOR_NO_THIRD_BUFFER 0x1u
#define QOR_TWO_BACK_BUFFERS 0x2u
#define QOR_EMULATION_ONLY 0x10u
// Draw-buffer creation flag: the surface goes to system memory.
#define DRAWBUFFER_SYSMEM 0x10000u

// First-error codes of the display.
#define DISPLAY_ERR_PRIMARY 2001u
#define DISPLAY_ERR_BACK 2002u
#define DISPLAY_ERR_THIRD 2003u
#define DISPLAY_ERR_DDINIT 3001u
#define DISPLAY_ERR_PRIMARYSURF 3002u
#define DISPLAY_ERR_DDMGR_BASE 32000u  // plus the manager's 1001-1005
#define DISPLAY_ERR_BACKSIZE 4001u
#define DISPLAY_ERR_THIRDSIZE 4002u
#define DISPLAY_ERR_BACKSURF 4003u
#define DISPLAY_ERR_THIRDSURF 4004u

// Base of the display's buffers: a size, a depth and a surface.
class CDisplayBuffer : public CQorObject {
public:
  CDisplayBuffer(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags);
  ~CDisplayBuffer() override;

  bool IsValid() override;
  void Free() override;
  DWORD GetTypeId() override;
  virtual bool SetSize(int nWidth, int nHeight, DWORD dwBpp);
  virtual bool SetFormat(int nWidth, int nHeight, DWORD dwBpp);

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  DWORD GetBpp() const { return m_dwBpp; }
  CDirSurf* GetSurface() const { return m_pSurface; }

  int m_nWidth;
  int m_nHeight;
  DWORD m_dwBpp;  // 8, 16, 24 or 32
  RECT m_Rect;    // always (0, 0, width, height)
  CDirSurf* m_pSurface;
};

// The buffer the player sees.
class CPrimaryBuffer : public CDisplayBuffer {
public:
  CPrimaryBuffer(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags);

  bool IsValid() override;
  DWORD GetTypeId() override;
  virtual bool Create(int nWidth, int nHeight, DWORD dwBpp);
  virtual bool SetMode(int nWidth, int nHeight, DWORD dwBpp);

  void Flip();
  void ShowBuffer(CDisplayBuffer* pBuffer);
  void ShowRect(CDisplayBuffer* pBuffer, LPRECT pRect);
  bool Restore();
};

// The back buffer (id 1) and the third buffer (id 2).
class CDrawBuffer : public CDisplayBuffer {
public:
  CDrawBuffer(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags);
  ~CDrawBuffer() override;

  bool IsValid() override;
  void Free() override;
  DWORD GetTypeId() override;
  virtual bool SetMode(int nWidth, int nHeight, DWORD dwBpp);
  virtual bool AttachSurface(CDirSurf* pSurf);
  virtual bool Create(int nWidth, int nHeight, DWORD dwBpp, DWORD dwFlags);
  virtual bool LoadFromItem(CRezItem* pItem);
  virtual bool LoadFromFile(LPCSTR pszPath);

  bool Restore();
  void CopyFrom(CDisplayBuffer* pSrc);

  DWORD m_dwOwnsSurface;
};

// The display: the primary, back and third buffers, presenting, saved frames and restoring.
class CDisplayMgr : public CQorObject {
public:
  CDisplayMgr(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags);
  ~CDisplayMgr() override;

  bool IsValid() override;
  bool Init() override;
  void Free() override;
  DWORD GetTypeId() override;
  virtual bool Create(int nWidth, int nHeight, DWORD dwBpp, DWORD dwFlags);
  // The engine context's start-up of the display: the same as Create.
  bool Init(int nWidth, int nHeight, DWORD dwBpp, DWORD dwFlags) { return Create(nWidth, nHeight, dwBpp, dwFlags); }

  bool Recreate();
  void Clear(DWORD dwColor);
  void ClearAll(DWORD dwColor);
  bool LoadBufferImage(CRezItem* pItem, int nWhich);
  bool RestoreAll();
  bool CaptureScreen(CDisplayBuffer* pBuffer);
  bool HasThirdBuffer();
  bool SaveScreen();
  bool SaveFrame();
  bool RestoreFrame();
  void AddDirtyRect(CDisplayBuffer* pBuffer, POINT ptOrigin, SIZE size);

  CPrimaryBuffer* GetPrimaryBuffer() const { return m_pPrimary; }
  CDrawBuffer* GetBackBuffer() const { return m_pBack; }
  CDrawBuffer* GetThirdBuffer() const { return m_pThird; }

  CPrimaryBuffer* m_pPrimary;
  CDrawBuffer* m_pBack;
  CDrawBuffer* m_pThird;
};
