#pragma once

#include "app/QorObject.h"
#include "classlib/afx.h"
#include "win32/windows.h"

class CDirImageSurf;
class CDirectDrawMgr;
class CDisplayBuffer;
class CPidSprite;
class CRezItem;
class CSimpleObject;

#define QOR_TYPE_IMAGEFRAME 10u

// One picture of an image set: a surface with its size, hot spot (the point that lands on the
// object's position) and drawing offset. Its id is its frame number.
class CImageFrame : public CQorObject {
public:
  CImageFrame(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags);
  ~CImageFrame() override;

  bool IsValid() override;
  void Free() override;
  DWORD GetTypeId() override;

  virtual bool CreateBlank(int nWidth, int nHeight, bool bKeyed, bool bSysMem);
  virtual bool CreateFromImageData(const BYTE* pData, int nType, DWORD dwSize, bool bKeyed, bool bSysMem);
  virtual bool CreateFromRezItem(CRezItem* pItem, bool bKeyed);
  virtual bool CreateFromFile(LPCSTR pszPath, bool bKeyed);
  // Forgets the surface without releasing it (the DirectDraw manager has already dropped it).
  virtual void Reset();
  // After surface loss: the pixels come back from the item, or the frame is made again from it.
  virtual bool Restore(CRezItem* pItem, bool bKeyed);
  virtual bool Reload(CRezItem* pItem, bool bKeyed);
  // Draws on behalf of the object and fills its drawn record: 0 drawn, -1 nothing drawn.
  virtual int Draw(CSimpleObject* pObject, CDisplayBuffer* pTarget);
  virtual void FlipVertical(DWORD dwValue);
  virtual void OnFlipped(DWORD dwValue);
  virtual void Flip(DWORD dwValue);

  // Whether the pixels came from this item: a frame made from an archive item remembers its
  // name and type, so that restoring never takes another item with the same frame number.
  bool IsFromItem(CRezItem* pItem) const;
  bool HasSourceItem() const { return m_dwSourceType != 0; }
  // Engine image type of an item's type key; 0 when it is no picture.
  static int TypeOfItem(CRezItem* pItem);

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  CDirImageSurf* GetSurface() const { return m_pSurface; }

  int m_nWidth;
  int m_nHeight;
  int m_nHotX;
  int m_nHotY;
  int m_nOffsetX;  // from PID and RID headers
  int m_nOffsetY;
  DWORD m_dwBltFastFlags;
  CDirImageSurf* m_pSurface;  // owned; released through the DirectDraw manager
  CPidSprite* m_pSprite;      // owned; the PID sprite form instead of a surface
  CString m_sSourceName;
  DWORD m_dwSourceType;  // type key of the source item, 0 without one
  bool m_bSourceKeyed;

private:
  CDirectDrawMgr* DDMgr() const;
  bool TakeSurface(CDirImageSurf* pSurf);
};
