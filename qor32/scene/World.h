#pragma once

#include "app/QorObject.h"
#include "classlib/afx.h"

class CPlane;
class CRezItem;
class CTileAttr;

// An unset view rectangle has this left edge.
#define QOR_UNSET_VIEW ((LONG)0x80000000)

#define WORLD_HEADER_MAX 1524u
#define WORLD_FLAG_COMPRESSED 0x2u

// The scrolling tile world: planes with tile grids and objects, and the tile attributes of its
// file. Its main plane is the camera for objects in world coordinates. The game loads none, so
// its world has a view and no planes.
class CWorld : public CQorObject {
public:
  explicit CWorld(CQorEngine* pOwner, DWORD dwId = 0, DWORD dwFlags = 0);
  ~CWorld() override;

  bool IsValid() override;
  void Free() override;
  DWORD GetTypeId() override;

  // NOTE: every load takes the size of its data, so no record can be read past the end of it.
  virtual bool LoadMemoryWithView(const BYTE* pData, DWORD dwSize, const RECT* pView);
  virtual bool LoadItemWithView(CRezItem* pItem, const RECT* pView);
  virtual bool LoadFileWithView(LPCSTR pszPath, const RECT* pView);
  virtual bool SetViewRect(const RECT* pView);
  virtual bool SetViewSize(int nWidth, int nHeight);
  virtual bool LoadFromMemory(const BYTE* pData, DWORD dwSize);
  virtual bool LoadFromItem(CRezItem* pItem);
  virtual bool LoadFromFile(LPCSTR pszPath);
  virtual void Clear();

  void SetDefaults();
  void SetStartPosition(int x, int y);
  // World to screen coordinates through the main plane; unchanged without one.
  POINT WorldToScreen(int x, int y) const;
  int GetPlaneCount() const { return m_Planes.GetSize(); }
  CPlane* GetPlane(int nIndex) const;
  int GetAttrCount() const { return m_Attrs.GetSize(); }
  CTileAttr* GetAttr(int nIndex) const;
  CPlane* GetMainPlane() const { return m_pMainPlane; }

  bool m_bViewSet;
  RECT m_rcView;        // inclusive; left QOR_UNSET_VIEW = none
  CPtrArray m_Planes;   // CPlane*, owned
  CPtrArray m_Attrs;    // CTileAttr*, owned
  CPtrArray m_Unused;
  CPlane* m_pMainPlane;
  int m_nMainPlane;     // -1 = none
  char m_szName[64];
  DWORD m_dwKept;
  SIZE m_GridCells[3];
  SIZE m_GridWindows[3];
  BYTE m_Header[WORLD_HEADER_MAX];

private:
  bool ReadTypedRecords(const BYTE* pImage, DWORD dwImage, DWORD dwPos);
};
