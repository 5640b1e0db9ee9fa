#include "scene/World.h"

CWorld::CWorld(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CQorObject(pOwner, dwId, dwFlags), m_bViewSet(false), m_rcView{0, 0, 0, 0} {}

CWorld::~CWorld() { CWorld::Free(); }

bool CWorld::IsValid() { return m_bViewSet && CQorObject::IsValid(); }

void CWorld::Free() {
  m_bViewSet = false;
  m_rcView = RECT{0, 0, 0, 0};
}

DWORD CWorld::GetTypeId() { return 25; }

bool CWorld::SetViewSize(int nWidth, int nHeight) {
  // An empty view would place every world-coordinate object nowhere.
  if (nWidth < 1 || nHeight < 1) return false;
  m_rcView = RECT{0, 0, nWidth - 1, nHeight - 1};
  m_bViewSet = true;
  return true;
}
