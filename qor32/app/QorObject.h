#pragma once

#include "classlib/afx.h"
#include "win32/windows.h"

class CQorEngine;

// Id value of an object that has none; the managers made by the engine context carry id 0.
#define QOR_NO_ID 0xFFFFFFFFu

// Common base of the engine's managers and drawables: an id, flags and the owning engine context.
class CQorObject : public CObject {
public:
  CQorObject(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags);
  ~CQorObject() override;

  virtual bool IsValid();
  virtual bool Init();
  virtual void Free();
  virtual DWORD GetTypeId();

  DWORD m_dwId;
  DWORD m_dwFlags;
  CQorEngine* m_pOwner;
};
