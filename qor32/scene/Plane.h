#pragma once

#include "app/QorObject.h"
#include "classlib/afx.h"
#include "directx/ddraw.h"

class CImageSet;
class CObjectGridSet;
class CWorld;

// Plane flags of a world file.
#define PLANE_MAIN 0x1u
#define PLANE_WRAP_X 0x4u
#define PLANE_WRAP_Y 0x8u
#define PLANE_TILE_FROM_SET 0x10u

#define PLANE_RECORD_SIZE 160u
#define PLANE_OBJECT_RECORD_SIZE 284u

// One layer of a tile world: a tile grid, image sets by index, a scroll factor against the main
// plane, and the objects its records made. Its position is the centre of the view on the plane.
class CPlane : public CQorObject {
public:
  CPlane(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags);
  ~CPlane() override;

  bool IsValid() override;
  void Free() override;
  DWORD GetTypeId() override;

  virtual bool Create(int nTilesX, int nTilesY, int nTileWidth, int nTileHeight, int nScrollX, int nScrollY,
                      const RECT* pView, LPCSTR pszName);
  // The record at dwRecord of a world image of dwImage bytes; every position it names must lie
  // inside the image.
  virtual bool Load(const BYTE* pImage, DWORD dwImage, DWORD dwRecord, const RECT* pView, CWorld* pWorld);

  void SetPosition(float x, float y);
  void UpdateView();
  POINT WorldToScreen(int x, int y) const;
  void SetViewRect(const RECT* pView);
  bool CreateObjects(const BYTE* pImage, DWORD dwImage, DWORD dwRecords, DWORD dwCount, CWorld* pWorld);
  void ClearObjects();
  // Tile index at (column, row), or 0 outside the grid.
  DWORD GetTile(int nCol, int nRow) const;
  CImageSet* GetImageSet(int nIndex) const;
  bool IsMain() const { return (m_dwPlaneFlags & PLANE_MAIN) != 0; }

  float m_fX, m_fY;
  float m_fScrollX, m_fScrollY;  // percent x 0.01
  DWORD* m_pTiles;               // owned, row by row
  DWORD** m_ppRows;              // owned, row starts into m_pTiles
  int m_nTilesX, m_nTilesY;
  int m_nPixelWidth, m_nPixelHeight;
  int m_nTileWidth, m_nTileHeight;
  RECT m_rcView;    // on the plane, inclusive
  RECT m_rcScreen;  // where it is shown
  int m_nViewWidth, m_nViewHeight;
  int m_nHalfViewWidth, m_nHalfViewHeight;
  DWORD m_dwKept;
  int m_nCentreX, m_nCentreY;
  int m_nScrollPercentX, m_nScrollPercentY;
  CPtrArray m_ImageSets;  // CImageSet*, not owned; null where the name was not found
  CObjectGridSet* m_pGridSet;  // owned
  char m_szName[64];
  DWORD m_dwPlaneFlags;
  DDBLTFX m_BltFx;  // holds the fill colour

private:
  bool AllocateGrid(int nTilesX, int nTilesY);
  void ReadImageSetNames(const BYTE* pText, DWORD dwLength, DWORD dwCount);
};
