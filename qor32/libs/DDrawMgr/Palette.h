#pragma once

#include "app/QorObject.h"
#include "win32/windows.h"

class CDirPalette;

#define QOR_TYPE_PALETTE 21u
// Loading flag: take over the static colours of the system palette.
#define PALETTE_MERGE_SYSTEM 0x1u

// One named 256-colour palette of the engine, made through the DirectDraw manager. Applying it
// shows it on an 8-bit display and does nothing on deeper ones.
class CPalette : public CQorObject {
public:
  CPalette(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags);
  ~CPalette() override;

  bool IsValid() override;
  void Free() override;
  DWORD GetTypeId() override;

  virtual bool FromEntries(const PALETTEENTRY* pEntries, DWORD dwFlags);
  virtual bool FromRGB(const BYTE* pRGB, DWORD dwFlags);
  virtual bool FromFile(LPCSTR pszPath, DWORD dwFlags);
  virtual bool FromPcx(const BYTE* pData, DWORD dwSize, DWORD dwFlags);
  virtual bool Apply();

  CDirPalette* GetDirPalette() const { return m_pDirPalette; }

  CDirPalette* m_pDirPalette;

private:
  // Takes a palette just made (or null) and merges the system colours when asked.
  bool Take(CDirPalette* pPalette, DWORD dwFlags);
};
