#pragma once

#include "app/QorObject.h"
#include "classlib/afx.h"

class CPalette;
class CRezItem;

// Named 256-colour palettes for 8-bit displays. A palette added under a name already held
// replaces it in the map.
class CPaletteMgr : public CQorObject {
public:
  explicit CPaletteMgr(CQorEngine* pOwner, DWORD dwId = 0, DWORD dwFlags = 0);
  ~CPaletteMgr() override;

  void Free() override;
  DWORD GetTypeId() override;

  // Each returns the new palette, or null when it cannot be made.
  virtual CPalette* AddFromItem(CRezItem* pItem, LPCSTR pszName, DWORD dwFlags);
  virtual CPalette* AddFromRGB(const BYTE* pRGB, LPCSTR pszName, DWORD dwFlags);
  virtual CPalette* AddFromFile(LPCSTR pszPath, LPCSTR pszName, DWORD dwFlags);
  virtual CPalette* AddFromPcxItem(CRezItem* pItem, LPCSTR pszName, DWORD dwFlags);

  CPalette* Find(LPCSTR pszName) const;
  int GetCount() const { return m_Palettes.GetCount(); }

  CMapStringToPtr m_Palettes;  // name -> CPalette*, owned
  CPalette* m_pCurrent;        // the palette last applied on an 8-bit display, or null

private:
  CPalette* Store(CPalette* pPalette, bool bMade, LPCSTR pszName);
};
