/*
 * Holds one picture, either as a DirectDraw surface or as a PID sprite, and draws it for scene
 * objects. The Create methods free the old picture before building the new one, so a failure after
 * that point leaves the frame empty. Surfaces belong to the DirectDraw manager and are given back
 * through it, while the sprite is deleted by the frame itself. The rez item's name and type key
 * are remembered so that a frame can be matched to its source. Draw works from the object's flags,
 * position and clip, and writes what it really covered back into the object.
 */
#include "image/ImageFrame.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>

#include "app/LittleEndian.h"
#include "app/QorEngine.h"
#include "image/ImageSetMgr.h"
#include "image/PidSprite.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DirectDrawMgr.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "rez/RezItem.h"
#include "scene/SceneMgr.h"
#include "scene/SimpleObject.h"
#include "scene/World.h"

namespace {


// Parts of an item name that put its surface in system memory.
bool WantsSystemMemory(LPCSTR pszName) {
  // The mark may stand anywhere in the name, not just at its end. Only these four spellings count,
  // so a mixed "_Sm" does not match.
  if (!pszName) return false;
  for (const char* pszMark : {"_SM", "_sm", "-SM", "-sm"})
    if (std::strstr(pszName, pszMark)) return true;
  return false;
}


}  // namespace

CImageFrame::CImageFrame(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CQorObject(pOwner, dwId, dwFlags),
      m_nWidth(0),
      m_nHeight(0),
      m_nHotX(0),
      m_nHotY(0),
      m_nOffsetX(0),
      m_nOffsetY(0),
      m_dwBltFastFlags(DDBLTFAST_WAIT),
      m_pSurface(nullptr),
      m_pSprite(nullptr),
      m_dwSourceType(0),
      m_bSourceKeyed(true) {}

CImageFrame::~CImageFrame() { CImageFrame::Free(); }

// Width doubles as the validity mark, which is why Free and Reset both zero it.
bool CImageFrame::IsValid() { return m_nWidth > 0; }

DWORD CImageFrame::GetTypeId() { return QOR_TYPE_IMAGEFRAME; }

CDirectDrawMgr* CImageFrame::DDMgr() const { return m_pOwner ? m_pOwner->m_pDirectDrawMgr : nullptr; }

void CImageFrame::Free() {
  // Without its manager the surface is gone already: the manager deletes every surface it made.
  CDirectDrawMgr* pMgr = DDMgr();
  if (m_pSurface && pMgr) pMgr->DeleteSurface(m_pSurface);
  m_pSurface = nullptr;
  delete m_pSprite;
  m_pSprite = nullptr;
  m_nWidth = 0;
  m_nHeight = 0;
}

// Drops the surface pointer without giving the surface back, unlike Free. It suits a manager that
// has already deleted its surfaces, since deleting again would touch a dead one.
void CImageFrame::Reset() {
  m_pSurface = nullptr;
  // NOTE: the sprite is the frame's own, not the DirectDraw manager's; forgetting it would leak it.
  delete m_pSprite;
  m_pSprite = nullptr;
  m_nWidth = 0;
  m_nHeight = 0;
}

// Accepts the result of a manager call directly: null returns false and changes nothing. The hot
// spot becomes the middle, so a 65 by 40 surface gets 32, 20. Source keying is requested only if
// the surface has a key, because BltFast needs one for that flag.
bool CImageFrame::TakeSurface(CDirImageSurf* pSurf) {
  if (!pSurf) return false;
  m_pSurface = pSurf;
  m_nWidth = pSurf->GetWidth();
  m_nHeight = pSurf->GetHeight();
  m_nHotX = m_nWidth / 2;
  m_nHotY = m_nHeight / 2;
  m_dwBltFastFlags = DDBLTFAST_WAIT | (pSurf->HasColorKey() ? DDBLTFAST_SRCCOLORKEY : 0);
  return true;
}

int CImageFrame::TypeOfItem(CRezItem* pItem) {
  if (!pItem) return 0;
  const DWORD dwKey = pItem->GetTypeKey();
  static const struct {
    DWORD dwKey;
    int nType;
  } kTypes[] = {{RezTypeKey("BMP"), IMAGE_TYPE_BMP}, {RezTypeKey("PCX"), IMAGE_TYPE_PCX},
                {RezTypeKey("RID"), IMAGE_TYPE_RID}, {RezTypeKey("PID"), IMAGE_TYPE_PID},
                {RezTypeKey("JPG"), IMAGE_TYPE_JPG}, {RezTypeKey("PNG"), IMAGE_TYPE_PNG},
                {RezTypeKey("JP2"), IMAGE_TYPE_JP2}, {RezTypeKey("TGA"), IMAGE_TYPE_TGA}};
  // Built-in formats are tried first, so a registered decoder cannot take over one of their keys.
  // The key must be nonzero for the decoder, which keeps untyped items from matching.
  for (const auto& t : kTypes)
    if (t.dwKey == dwKey) return t.nType;
  if (g_ImageDecoder.pDecoder && dwKey != 0 && g_ImageDecoder.dwTypeKey == dwKey) return IMAGE_TYPE_DECODER;
  return 0;
}

bool CImageFrame::IsFromItem(CRezItem* pItem) const {
  if (!pItem || !HasSourceItem()) return false;
  // Name and type must both agree, since items of different types can share a name.
  return pItem->GetTypeKey() == m_dwSourceType && m_sSourceName.Compare(pItem->GetName()) == 0;
}

// Offsets are zeroed because a blank picture has no header to supply them. The global
// system-memory switch overrides a false bSysMem.
bool CImageFrame::CreateBlank(int nWidth, int nHeight, bool bKeyed, bool bSysMem) {
  CDirectDrawMgr* pMgr = DDMgr();
  if (!pMgr) return false;
  Free();
  const DWORD dwCaps = (bSysMem || g_bSurfacesInSysMem) ? DDSCAPS_SYSTEMMEMORY : 0;
  m_nOffsetX = m_nOffsetY = 0;
  return TakeSurface(pMgr->CreateSurface(nWidth, nHeight, 0, dwCaps, bKeyed ? g_dwTransparentColor : DIRSURF_NO_KEY));
}

bool CImageFrame::CreateFromFile(LPCSTR pszPath, bool bKeyed) {
  CDirectDrawMgr* pMgr = DDMgr();
  if (!pMgr || !pszPath) return false;
  Free();
  const DWORD dwCaps = g_bSurfacesInSysMem ? DDSCAPS_SYSTEMMEMORY : 0;
  m_nOffsetX = m_nOffsetY = 0;
  return TakeSurface(pMgr->CreateSurfaceFromFile(pszPath, dwCaps, bKeyed ? g_dwTransparentColor : DIRSURF_NO_KEY));
}

// Refuses a bad type, null data or a missing manager before Free, so those cases keep the old
// picture. Later failures do not.
bool CImageFrame::CreateFromImageData(const BYTE* pData, int nType, DWORD dwSize, bool bKeyed, bool bSysMem) {
  if (nType < IMAGE_TYPE_BMP || nType > IMAGE_TYPE_DECODER || !pData) return false;
  CDirectDrawMgr* pMgr = DDMgr();
  if (!pMgr) return false;
  Free();
  // The size test comes first because the flag word is read from the header. PID data with the
  // sprite flag stays a sprite and gets no surface; other PID data is turned into a surface
  // further down.
  if (nType == IMAGE_TYPE_PID && dwSize >= PID_HEADER_SIZE && (LeI32(pData + 4) & PID_FLAG_SPRITE)) {
    CPidSprite* pSprite = new (std::nothrow) CPidSprite();
    if (!pSprite || !pSprite->Load(pData, dwSize, pMgr->GetDisplayDepth())) {
      delete pSprite;
      return false;
    }
    if (LeI32(pData + 4) & PID_FLAG_KEEP8_MODE2) pSprite->SetBlitMode(PID_MODE_TABLE_DS, nullptr);
    m_pSprite = pSprite;
    m_nWidth = pSprite->m_nWidth;
    m_nHeight = pSprite->m_nHeight;
    m_nHotX = m_nWidth / 2;
    m_nHotY = m_nHeight / 2;
    m_dwBltFastFlags = DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY;
    m_nOffsetX = LeI32(pData + 16);
    m_nOffsetY = LeI32(pData + 20);
    return true;
  }
  // JPEG compression does not keep pixel values exact, so a colour key could miss or hit wrongly.
  // Both types ignore bKeyed and are placed in system memory.
  const bool bNoKey = !bKeyed || nType == IMAGE_TYPE_JPG || nType == IMAGE_TYPE_JP2;
  if (nType == IMAGE_TYPE_JPG || nType == IMAGE_TYPE_JP2) bSysMem = true;
  m_nOffsetX = m_nOffsetY = 0;
  // The second offset is a four-byte value at byte 20, so 24 bytes are the least that can be read.
  // Shorter data keeps the zero offsets set above.
  if ((nType == IMAGE_TYPE_PID || nType == IMAGE_TYPE_RID) && dwSize >= 24) {
    m_nOffsetX = LeI32(pData + 16);
    m_nOffsetY = LeI32(pData + 20);
  }
  const DWORD dwCaps = (bSysMem || g_bSurfacesInSysMem) ? DDSCAPS_SYSTEMMEMORY : 0;
  return TakeSurface(
      pMgr->CreateSurfaceFromImage(pData, nType, dwSize, dwCaps, bNoKey ? DIRSURF_NO_KEY : g_dwTransparentColor));
}

// The item's data is needed only while the picture is built and is released whether or not that
// worked. The source is recorded only on success, so a failed load does not claim a new one.
bool CImageFrame::CreateFromRezItem(CRezItem* pItem, bool bKeyed) {
  const int nType = TypeOfItem(pItem);
  if (nType == 0) return false;
  BYTE* pData = pItem->GetData();
  if (!pData) return false;
  const bool bOk = CreateFromImageData(pData, nType, pItem->GetSize(), bKeyed, WantsSystemMemory(pItem->GetName()));
  pItem->FreeData();
  if (bOk) {
    m_sSourceName = pItem->GetName();
    m_dwSourceType = pItem->GetTypeKey();
    m_bSourceKeyed = bKeyed;
  }
  return bOk;
}

// Sprites have no surface to lose and report true at once. DirectDraw's Restore brings back the
// memory but not the pixels, so they are loaded again from the item. If the memory itself cannot
// be restored, the frame is rebuilt from nothing.
bool CImageFrame::Restore(CRezItem* pItem, bool bKeyed) {
  if (!m_pSurface || !m_pSurface->IsLost()) return true;
  if (m_pSurface->Restore() == DD_OK) {
    const int nType = TypeOfItem(pItem);
    if (nType == 0) return false;
    BYTE* pData = pItem->GetData();
    if (!pData) return false;
    const bool bOk = m_pSurface->ReloadFromImage(DDMgr(), pData, nType, pItem->GetSize(), g_dwTransparentColor);
    pItem->FreeData();
    return bOk;
  }
  Free();
  return CreateFromRezItem(pItem, bKeyed);
}

// A null item is refused before Free, so the present picture survives. With an item, a failed load
// leaves the frame empty.
bool CImageFrame::Reload(CRezItem* pItem, bool bKeyed) {
  if (!pItem) return false;
  Free();
  return CreateFromRezItem(pItem, bKeyed);
}

// Turns the surface's own pixels, so every later draw shows the change. A sprite frame is left as
// it is.
void CImageFrame::FlipVertical(DWORD) {
  if (m_pSurface) m_pSurface->FlipVertical();
}

void CImageFrame::OnFlipped(DWORD) {}

// The hook runs after the pixels have been turned.
void CImageFrame::Flip(DWORD dwValue) {
  FlipVertical(dwValue);
  OnFlipped(dwValue);
}

// Returns 0 when something was drawn and -1 otherwise. The object's drawn state is set to -1 up
// front, so each early return leaves it marked as not drawn instead of keeping the previous
// frame's result.
int CImageFrame::Draw(CSimpleObject* pObject, CDisplayBuffer* pTarget) {
  if (!pObject) return -1;
  QORDRAWN& drawn = pObject->m_Drawn;
  drawn.nState = -1;
  CDirSurf* pDest = pTarget ? pTarget->GetSurface() : nullptr;
  if (!pDest || !pDest->IsValid() || (!m_pSurface && !m_pSprite)) return -1;

  DWORD& dwDraw = pObject->m_dwDrawFlags;
  if (dwDraw & QOR_DRAW_HIDDEN) return -1;
  // Runs before clipping, so objects outside the view keep blinking in time, while hidden ones
  // pause. With 100 left and 30 per frame the countdown goes 70, 40, 10, and the fourth frame
  // toggles visibility and reloads it; the overshoot is dropped. The flags are held by reference,
  // so the toggle stays on the object.
  if (dwDraw & QOR_DRAW_BLINK) {
    if (g_dwSceneFrameTime < pObject->m_dwBlinkCountdown) {
      pObject->m_dwBlinkCountdown -= g_dwSceneFrameTime;
    } else {
      pObject->m_dwBlinkCountdown = pObject->m_dwBlinkInterval;
      dwDraw ^= QOR_DRAW_BLINK_VISIBLE;
      // With this flag the dark phase lasts half the interval and the visible phase keeps its full
      // length.
      if (!(dwDraw & QOR_DRAW_BLINK_VISIBLE) && (dwDraw & QOR_DRAW_BLINK_SHORTDARK))
        pObject->m_dwBlinkCountdown = pObject->m_dwBlinkInterval / 2;
    }
    if (!(dwDraw & QOR_DRAW_BLINK_VISIBLE)) return -1;
  }

  const DWORD dwMirror = dwDraw & (QOR_DRAW_MIRROR_LR | QOR_DRAW_MIRROR_UD);
  const bool bMirrorLR = (dwMirror & QOR_DRAW_MIRROR_LR) != 0;
  const bool bMirrorUD = (dwMirror & QOR_DRAW_MIRROR_UD) != 0;
  // 64 bits: an unset position (0x80000000) must not overflow on its way to the clip test.
  const long long llOffX = (long long)pObject->m_nDrawOffsetX + m_nOffsetX;
  const long long llOffY = (long long)pObject->m_nDrawOffsetY + m_nOffsetY;
  long long llPosX = pObject->m_nX, llPosY = pObject->m_nY;
  if ((pObject->m_dwFlags & QOR_OBJ_WORLD) && pObject->m_pWorld) {
    const POINT pt = pObject->m_pWorld->WorldToScreen(pObject->m_nX, pObject->m_nY);
    llPosX = pt.x;
    llPosY = pt.y;
  }
  // Mirroring negates the offset but not the hot spot. At position 100 with hot spot 16 and offset
  // 5, the left edge is 89 plain and 79 mirrored.
  const long long llX = llPosX - m_nHotX + (bMirrorLR ? -llOffX : llOffX);
  const long long llY = llPosY - m_nHotY + (bMirrorUD ? -llOffY : llOffY);
  const long long llRight = llX + m_nWidth - 1, llBottom = llY + m_nHeight - 1;

  // Clip rectangle, inclusive; never beyond the target.
  long long cl = 0, ct = 0, cr = pDest->GetWidth() - 1, cb = pDest->GetHeight() - 1;
  if (pObject->m_dwFlags & QOR_OBJ_WORLD) {
    // World coordinates went through the main plane above; what is drawn stays inside the view.
    CWorld* pWorld = pObject->m_pWorld;
    if (pWorld && pWorld->m_bViewSet) {
      cl = std::max<long long>(cl, pWorld->m_rcView.left);
      ct = std::max<long long>(ct, pWorld->m_rcView.top);
      cr = std::min<long long>(cr, pWorld->m_rcView.right);
      cb = std::min<long long>(cb, pWorld->m_rcView.bottom);
    }
  } else if (pObject->HasClip()) {
    cl = std::max<long long>(cl, pObject->m_rcClip.left);
    ct = std::max<long long>(ct, pObject->m_rcClip.top);
    cr = std::min<long long>(cr, pObject->m_rcClip.right);
    cb = std::min<long long>(cb, pObject->m_rcClip.bottom);
  }
  cl = std::max(cl, llX);
  ct = std::max(ct, llY);
  cr = std::min(cr, llRight);
  cb = std::min(cb, llBottom);
  // Edges are inclusive, so a single pixel has equal edges and size 1. A picture wholly outside
  // the clip gives a size below 1 and is skipped.
  const long long llWidth = cr - cl + 1, llHeight = cb - ct + 1;
  if (llWidth < 1 || llHeight < 1) return -1;

  // The source's cut edge is the mirrored one when the picture is mirrored.
  const long long sl = bMirrorLR ? llRight - cr : cl - llX;
  // A picture 32 high at y -10 ends at 21. Clipped at 0 it keeps 22 rows: plain, they start at
  // source row 10; mirrored, at row 0, because the source's last rows are the ones cut off.
  const long long st = bMirrorUD ? llBottom - cb : ct - llY;
  RECT rcSrc = {LONG(sl), LONG(st), LONG(sl + llWidth), LONG(st + llHeight)};
  // DirectDraw rectangles exclude their right and bottom edges, hence the + 1.
  RECT rcDest = {LONG(cl), LONG(ct), LONG(cr + 1), LONG(cb + 1)};
  CDirSurf* pSrc = m_pSurface;

  const bool bNoCopy = (pObject->m_dwFlags & QOR_OBJ_NO_COPY) != 0;
  // Paired with RestoreCopyDisabled below; a return added between the two would leave the target's
  // copy switched off.
  if (bNoCopy) pDest->DisableCopy(true);
  // The first matching branch wins: sprite, mirror, custom flags, translucency, plain. A mirrored
  // surface therefore ignores custom blit flags and translucency.
  if (m_pSprite) {
    // NOTE: the object's extra PID value was a table address on the original 32-bit layout; an
    // object word cannot hold one here, so the sprite keeps its own table parameter.
    if (pObject->m_dwPidEffectFlag) {
      m_pSprite->SetBlitMode(DWORD(pObject->m_nPidMode), nullptr);
      m_pSprite->m_nLevel = pObject->m_nPidEffectArg;
    }
    // The sprite's source rectangle is inclusive, unlike rcSrc.
    const RECT rcSprite = {LONG(sl), LONG(st), LONG(sl + llWidth - 1), LONG(st + llHeight - 1)};
    m_pSprite->Blit(&rcDest, pDest, &rcSprite, bMirrorLR, bMirrorUD);
  } else if (dwMirror) {
    // BltFast has no mirroring, so this goes through Blt with an effects block. The block is a
    // shared global and is filled in before each use; DirectDraw requires dwSize to be set.
    g_MirrorBltFx.dwSize = sizeof(DDBLTFX);
    g_MirrorBltFx.dwDDFX = dwMirror == (QOR_DRAW_MIRROR_LR | QOR_DRAW_MIRROR_UD)
                               ? (DDBLTFX_MIRRORLEFTRIGHT | DDBLTFX_MIRRORUPDOWN)
                               : (bMirrorLR ? DDBLTFX_MIRRORLEFTRIGHT : DDBLTFX_MIRRORUPDOWN);
    if (pDest->UsesCopy()) pDest->BltToCopy(&rcDest, pSrc, &rcSrc, DDBLT_DDFX | DDBLT_KEYSRC, &g_MirrorBltFx);
    pDest->Blt(&rcDest, pSrc, &rcSrc, DDBLT_DDFX | DDBLT_KEYSRC, &g_MirrorBltFx);
  } else if (dwDraw & QOR_DRAW_BLTFLAGS) {
    const DWORD dwFlags = pObject->m_dwBltFlags | DDBLT_WAIT;
    if (pDest->UsesCopy()) pDest->BltToCopy(&rcDest, pSrc, &rcSrc, dwFlags, &pObject->m_BltFx);
    pDest->Blt(&rcDest, pSrc, &rcSrc, dwFlags, &pObject->m_BltFx);
  } else if (dwDraw & QOR_DRAW_TRANSLUCENT) {
    pDest->BltFastTranslucent(&rcDest, pSrc, &rcSrc, pObject->m_byTranslucency);
  } else {
    // BltFast takes just a top-left point and does not clip, so it relies on rcSrc having been cut
    // to the visible part already.
    if (pDest->UsesCopy()) pDest->BltFastToCopy(DWORD(cl), DWORD(ct), pSrc, &rcSrc, m_dwBltFastFlags);
    pDest->BltFast(DWORD(cl), DWORD(ct), pSrc, &rcSrc, m_dwBltFastFlags);
  }
  if (bNoCopy) pDest->RestoreCopyDisabled();

  drawn.nX = int(cl);
  drawn.nY = int(ct);
  // Recorded with inclusive edges, so the width is right - left + 1, and only the clipped part
  // counts.
  drawn.rc = RECT{LONG(cl), LONG(ct), LONG(cr), LONG(cb)};
  drawn.nWidth = int(llWidth);
  drawn.nHeight = int(llHeight);
  drawn.nState = 0;
  return 0;
}
