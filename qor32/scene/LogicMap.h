#pragma once

#include "app/QorObject.h"
#include "classlib/afx.h"
#include "scene/Logic.h"

#define QOR_TYPE_LOGICMAP 19u

// The logic registry: logic names (case-sensitive) to prototype logics. Objects are made by
// logic name and take a copy of the prototype's tick function and flags.
class CLogicMap : public CQorObject {
public:
  explicit CLogicMap(CQorEngine* pOwner, DWORD dwId = 0, DWORD dwFlags = 0);
  ~CLogicMap() override;

  void Free() override;
  virtual void FreeAll();
  DWORD GetTypeId() override;
  // The new prototype, or null for a null function or name. A name registered again points at
  // the new prototype.
  virtual CLogic* AddLogic(PFNQORLOGIC pfnTick, LPCSTR pszName, DWORD dwFlags);

  // Null for an unknown name.
  CLogic* Lookup(LPCSTR pszName) const;
  // The name of the first prototype, in the map's order, with the logic's tick function; empty
  // when none.
  CString GetLogicName(const CLogic* pLogic) const;
  int GetCount() const { return m_Logics.GetCount(); }

  CMapStringToPtr m_Logics;  // name -> CLogic*, owned

private:
  // Prototypes replaced under their name: callers may still hold them, so they live until FreeAll.
  CPtrList m_Replaced;
};
