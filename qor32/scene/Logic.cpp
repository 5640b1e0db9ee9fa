/*
 * Holds one tick function with its working data, and owns the data block and the attached object,
 * which Init and Free both release. A logic is valid from a successful Init until Free, because
 * the tick pointer alone decides it.
 */
#include "scene/Logic.h"

#include <cstdlib>
#include <cstring>

#include "scene/ObjectSave.h"

#define QOR_TYPE_LOGIC 9u

CLogic::CLogic(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CQorObject(pOwner, dwId, dwFlags),
      m_pfnTick(nullptr),
      m_pData(nullptr),
      m_pAttached(nullptr),
      m_dwState(0),
      m_dwDelay(0),
      m_dwFrameSkip(0),
      m_nWords{},
      m_rcRects{},
      m_nMoreWords{},
      m_nScratch{},
      m_pRefObject(nullptr),
      m_dwRefInstance(0),
      m_dwDataSize(0) {}

CLogic::~CLogic() { CLogic::Free(); }

bool CLogic::IsValid() { return m_pfnTick != nullptr; }

bool CLogic::Init(PFNQORLOGIC pfnTick, DWORD dwFlags) {
  // A null function is turned down before anything is released, so the logic keeps its old
  // contents.
  if (!pfnTick) return false;
  // NOTE: a re-initialised logic releases what it owned instead of only forgetting it.
  std::free(m_pData);
  m_pData = nullptr;
  m_dwDataSize = 0;
  delete m_pAttached;
  m_pAttached = nullptr;
  m_pRefObject = nullptr;
  m_pfnTick = pfnTick;
  m_dwFlags = dwFlags;
  m_dwDelay = 0;
  m_dwFrameSkip = 0;
  // Only the first five work words are cleared; the rest, the rectangles and the further words
  // keep their values.
  for (int i = 0; i < 5; ++i) m_nWords[i] = 0;
  m_nScratch[0] = m_nScratch[1] = 0;
  return true;
}

void CLogic::Free() {
  std::free(m_pData);
  m_pData = nullptr;
  m_dwDataSize = 0;
  delete m_pAttached;
  m_pAttached = nullptr;
  m_pfnTick = nullptr;
}

DWORD CLogic::GetTypeId() { return QOR_TYPE_LOGIC; }

int CLogic::OnMessage(CObjectStream* pStream, DWORD dwMessage, DWORD dwA, DWORD dwB) {
  return LogicMessage(this, pStream, dwMessage, dwA, dwB);
}
