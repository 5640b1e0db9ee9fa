#pragma once

#include "app/QorObject.h"

// Named 256-colour palettes for 8-bit displays; the rest lands with its subsystem.
class CPaletteMgr : public CQorObject {
public:
  explicit CPaletteMgr(CQorEngine* pOwner, DWORD dwId = 0, DWORD dwFlags = 0);
  ~CPaletteMgr() override;

  void Free() override;
  DWORD GetTypeId() override;
};
