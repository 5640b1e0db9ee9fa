/*
 * Supplies the defaults that engine objects override: Init succeeds, Free does nothing, and
 * validity needs an owner and a real id.
 */
#include "app/QorObject.h"

CQorObject::CQorObject(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : m_dwId(dwId), m_dwFlags(dwFlags), m_pOwner(pOwner) {}

CQorObject::~CQorObject() {
  m_dwId = QOR_NO_ID;
  m_dwFlags = 0;
  m_pOwner = nullptr;
}

bool CQorObject::IsValid() { return m_pOwner != nullptr && m_dwId != QOR_NO_ID; }

bool CQorObject::Init() { return true; }

void CQorObject::Free() {}

DWORD CQorObject::GetTypeId() { return 0; }
