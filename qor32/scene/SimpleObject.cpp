/*
 * Sets the starting position and drawing state of a display object, first to unset values in the
 * constructor and then to usable ones in Init.
 */
#include "scene/SimpleObject.h"

#include <cstring>

#include "app/QorEngine.h"

CSimpleObject::CSimpleObject(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CQorObject(pOwner, dwId, dwFlags),
      m_nDrawOffsetX(0),
      m_nDrawOffsetY(0),
      m_Drawn{},
      m_pWorld(nullptr),
      m_dwDrawFlags(0),
      m_dwBlinkCountdown(0),
      m_dwBlinkInterval(0),
      m_nPidEffectArg(0),
      m_nPidMode(1),
      m_nPidArg2(0),
      m_dwPidEffectFlag(0),
      m_BltFx{},
      m_dwBltFlags(0),
      m_byTranslucency(128),
      m_nX(QOR_UNSET),
      m_nY(QOR_UNSET),
      m_rcClip{QOR_UNSET, 0, 0, 0},
      m_nZ(0),
      m_posList(nullptr) {
  ClearDrawn(&m_Drawn);
  // DirectDraw expects the size to be filled in before the structure is used in a blit.
  m_BltFx.dwSize = sizeof(DDBLTFX);
}

CSimpleObject::~CSimpleObject() = default;

void CSimpleObject::ClearDrawn(QORDRAWN* pDrawn) {
  std::memset(pDrawn, 0, sizeof(*pDrawn));
  pDrawn->rc.left = QOR_UNSET;
  // Zero would mean drawn, so the memset alone is not enough.
  pDrawn->nState = -1;
}

// The layer, clip rectangle and translucency keep their values.
int CSimpleObject::Init(int nX, int nY) {
  m_nX = nX;
  m_nY = nY;
  m_nDrawOffsetX = 0;
  m_nDrawOffsetY = 0;
  m_dwDrawFlags = 0;
  m_dwBlinkCountdown = 0;
  m_dwPidEffectFlag = 0;
  m_nPidEffectArg = 0;
  m_dwBlinkInterval = 50;
  m_nPidMode = 1;
  m_pWorld = m_pOwner ? m_pOwner->m_pWorld : nullptr;
  return 1;
}
