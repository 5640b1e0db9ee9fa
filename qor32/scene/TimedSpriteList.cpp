/*
 * Keeps short-lived sprites, either single pixels or image frames, and draws them on the next
 * presentations. The Add methods create an entry, place it through Init and put it in one owned
 * list whose order is the drawing order. DrawAll draws each entry and counts its life down,
 * deleting it at zero, or after a single drawing when the second buffer has a surface. A pointer
 * returned by an Add method is good only until the DrawAll or RemoveAll that deletes the entry.
 */
#include "scene/TimedSpriteList.h"

#include "app/QorEngine.h"
#include "directx/ddraw.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DisplayMgr.h"

namespace {

// A buffer object may exist without a surface, so both are tested before anything is drawn.
bool HasSurface(CDisplayBuffer* pBuffer) { return pBuffer != nullptr && pBuffer->GetSurface() != nullptr; }

// Writes one byte at the pixel's first byte. A point off the surface writes nothing: the caller's
// coordinates are not otherwise checked.
void PutByte(IDirectDrawSurface2* pSurface, DWORD dwBytesPerPixel, int nX, int nY, BYTE byColor) {
  // Negative values must go before the unsigned compares below.
  if (pSurface == nullptr || nX < 0 || nY < 0) return;
  DDSURFACEDESC desc{};
  // DirectDraw refuses a descriptor whose size field is not set.
  desc.dwSize = sizeof(desc);
  if (pSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return;
  if (desc.lpSurface != nullptr && DWORD(nX) < desc.dwWidth && DWORD(nY) < desc.dwHeight) {
    BYTE* pPixels = static_cast<BYTE*>(desc.lpSurface);
    // Rows are lPitch bytes apart, which may be more than the width: with a pitch of 640 and one
    // byte per pixel, (3, 2) is byte 1283.
    pPixels[LONG(nY) * desc.lPitch + LONG(nX) * LONG(dwBytesPerPixel)] = byColor;
  }
  // Reached for a point off the surface too, since the lock was taken before the size was known.
  pSurface->Unlock(nullptr);
}

// The buffer must have a surface; DrawTo tests that first. A surface with a copy gets the pixel in
// both, so that they do not drift apart.
void PutPixel(CDisplayBuffer* pBuffer, int nX, int nY, BYTE byColor) {
  CDirSurf* pSurf = pBuffer->GetSurface();
  PutByte(pSurf->GetSurface(), pSurf->m_dwBytesPerPixel, nX, nY, byColor);
  if (pSurf->UsesCopy()) PutByte(pSurf->GetCopy(), pSurf->m_dwBytesPerPixel, nX, nY, byColor);
}

}  // namespace

CTimedSprite::CTimedSprite(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CSimpleObject(pOwner, dwId, dwFlags), m_dwLife(TIMEDSPRITE_LIFE) {}

CTimedSprite::~CTimedSprite() { CTimedSprite::Free(); }

void CTimedSprite::Free() {
  m_nX = QOR_UNSET;
  m_nY = QOR_UNSET;
  ClearDrawn(&m_Drawn);
}

CPixelSprite::CPixelSprite(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CTimedSprite(pOwner, dwId, dwFlags), m_byColor(0) {}

DWORD CPixelSprite::GetTypeId() { return QOR_TYPE_PIXELSPRITE; }

void CPixelSprite::DrawTo(CDisplayBuffer* pTarget, CDisplayBuffer* pSecond) {
  if (HasSurface(pSecond)) PutPixel(pSecond, m_nX, m_nY, m_byColor);
  if (HasSurface(pTarget)) PutPixel(pTarget, m_nX, m_nY, m_byColor);
}

CFrameSprite::CFrameSprite(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CTimedSprite(pOwner, dwId, dwFlags), m_pFrame(nullptr) {}

bool CFrameSprite::IsValid() { return m_pFrame != nullptr; }

void CFrameSprite::Free() {
  m_pFrame = nullptr;
  CTimedSprite::Free();
}

DWORD CFrameSprite::GetTypeId() { return QOR_TYPE_FRAMESPRITE; }

void CFrameSprite::DrawTo(CDisplayBuffer* pTarget, CDisplayBuffer* pSecond) {
  if (m_pFrame == nullptr) return;
  m_pFrame->Draw(this, pTarget);
  if (HasSurface(pSecond)) m_pFrame->Draw(this, pSecond);
}

CTimedSpriteList::CTimedSpriteList(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags) : CQorObject(pOwner, dwId, dwFlags) {}

CTimedSpriteList::~CTimedSpriteList() { CTimedSpriteList::Free(); }

void CTimedSpriteList::Free() { RemoveAll(); }

DWORD CTimedSpriteList::GetTypeId() { return QOR_TYPE_TIMEDSPRITELIST; }

void CTimedSpriteList::RemoveAll() {
  // The list holds bare pointers, so the sprites are deleted before its nodes. GetNext has already
  // moved on when an entry dies.
  POSITION pos = m_List.GetHeadPosition();
  while (pos != nullptr) delete static_cast<CTimedSprite*>(m_List.GetNext(pos));
  m_List.RemoveAll();
}

CPixelSprite* CTimedSpriteList::AddPixel(int nX, int nY, BYTE byColor) {
  CPixelSprite* pSprite = new CPixelSprite(m_pOwner, 0, 0);
  pSprite->m_dwLife = TIMEDSPRITE_LIFE;
  // The sprite is not in the list yet, so a refused position must delete it here.
  if (!pSprite->Init(nX, nY)) {
    delete pSprite;
    return nullptr;
  }
  pSprite->m_byColor = byColor;
  m_List.AddTail(pSprite);
  return pSprite;
}

CFrameSprite* CTimedSpriteList::AddFrame(int nX, int nY, CImageFrame* pFrame, DWORD dwFlags) {
  if (pFrame == nullptr) return nullptr;
  CFrameSprite* pSprite = new CFrameSprite(m_pOwner, 0, 0);
  pSprite->m_dwLife = TIMEDSPRITE_LIFE;
  if (!pSprite->Init(nX, nY)) {
    delete pSprite;
    return nullptr;
  }
  pSprite->m_pFrame = pFrame;
  // Each head insertion goes before the earlier ones: A then B added this way are drawn B, A.
  if (dwFlags & TIMEDSPRITE_ADD_HEAD)
    m_List.AddHead(pSprite);
  else
    m_List.AddTail(pSprite);
  return pSprite;
}

CFrameSprite* CTimedSpriteList::AddSetFrame(int nX, int nY, CImageSet* pSet, int nFrame, DWORD dwFlags) {
  if (pSet == nullptr) return nullptr;
  // A frame number that yields null is refused by AddFrame, just as AddSetFrame refuses the null
  // set of an unknown name.
  return AddFrame(nX, nY, pSet->GetFrame(nFrame), dwFlags);
}

CFrameSprite* CTimedSpriteList::AddNamedSetFrame(int nX, int nY, LPCSTR pszSetName, int nFrame, DWORD dwFlags) {
  if (pszSetName == nullptr || m_pOwner == nullptr || m_pOwner->m_pImageSetMgr == nullptr) return nullptr;
  return AddSetFrame(nX, nY, m_pOwner->m_pImageSetMgr->FindSet(pszSetName), nFrame, dwFlags);
}

void CTimedSpriteList::DrawAll(CDisplayBuffer* pTarget, CDisplayBuffer* pSecond) {
  // With a saved frame the entry lives on in it, so one drawing is enough.
  bool bKeepable = !HasSurface(pSecond);
  POSITION pos = m_List.GetHeadPosition();
  while (pos != nullptr) {
    // The entry's own position is kept because GetNext advances pos, which lets the entry be
    // removed without losing the walk.
    POSITION posEntry = pos;
    CTimedSprite* pSprite = static_cast<CTimedSprite*>(m_List.GetNext(pos));
    pSprite->DrawTo(pTarget, pSecond);
    // Without a second surface a life of 2 gives two drawings: 2 to 1 keeps the entry, 1 to 0
    // drops it. The test keeps a life of 0 from wrapping.
    if (pSprite->m_dwLife > 0) --pSprite->m_dwLife;
    if (pSprite->m_dwLife == 0 || !bKeepable) {
      m_List.RemoveAt(posEntry);
      delete pSprite;
    }
  }
}
