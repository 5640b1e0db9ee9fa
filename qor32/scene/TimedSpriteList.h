#pragma once

#include "app/QorObject.h"

// One-shot sprites drawn into the next frame and the saved background; the rest lands with its subsystem.
class CTimedSpriteList : public CQorObject {
public:
  explicit CTimedSpriteList(CQorEngine* pOwner, DWORD dwId = 0, DWORD dwFlags = 0);
  ~CTimedSpriteList() override;

  void Free() override;
  DWORD GetTypeId() override;
};
