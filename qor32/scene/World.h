#pragma once

#include "app/QorObject.h"

// The tile world; the engine gives it the screen size as its view. The rest lands with its subsystem.
class CWorld : public CQorObject {
public:
  explicit CWorld(CQorEngine* pOwner, DWORD dwId = 0, DWORD dwFlags = 0);
  ~CWorld() override;

  bool IsValid() override;
  void Free() override;
  DWORD GetTypeId() override;

  virtual bool SetViewSize(int nWidth, int nHeight);

  bool m_bViewSet;
  RECT m_rcView;  // inclusive
};
