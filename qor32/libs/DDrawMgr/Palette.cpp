/*
 * Wraps one DirectDraw palette for the engine. Each loading method drops the old palette, has the
 * manager make a new one and passes it to Take; Apply then puts it on an 8-bit primary surface and
 * records this object as the palette manager's current one. Free undoes both, so a reloaded
 * palette has to be applied again.
 */
#include "libs/DDrawMgr/Palette.h"

#include "app/QorEngine.h"
#include "libs/DDrawMgr/DirPalette.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DirectDrawMgr.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "libs/DDrawMgr/PaletteMgr.h"

namespace {
// DirectDraw normally keeps entries 0 and 255 for black and white; the second flag lets all 256 be
// set.
const DWORD kPaletteCaps = DDPCAPS_8BIT | DDPCAPS_ALLOW256;

CDirectDrawMgr* DDMgrOf(CQorEngine* pOwner) { return pOwner ? pOwner->m_pDirectDrawMgr : nullptr; }
}  // namespace

CPalette::CPalette(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CQorObject(pOwner, dwId, dwFlags), m_pDirPalette(nullptr) {}

CPalette::~CPalette() { CPalette::Free(); }

bool CPalette::IsValid() { return m_pDirPalette != nullptr; }

// With a manager the palette is given back to it, since it keeps the registry; without one it is
// released and deleted directly. The current pointer is cleared as well, or it would outlive this
// object.
void CPalette::Free() {
  if (m_pDirPalette) {
    CDirectDrawMgr* pMgr = DDMgrOf(m_pOwner);
    if (pMgr) {
      pMgr->DeletePalette(m_pDirPalette);
    } else {
      m_pDirPalette->Release();
      delete m_pDirPalette;
    }
  }
  m_pDirPalette = nullptr;
  if (m_pOwner && m_pOwner->m_pPaletteMgr && m_pOwner->m_pPaletteMgr->m_pCurrent == this)
    m_pOwner->m_pPaletteMgr->m_pCurrent = nullptr;
}

DWORD CPalette::GetTypeId() { return QOR_TYPE_PALETTE; }

bool CPalette::Take(CDirPalette* pPalette, DWORD dwFlags) {
  // Null means the manager could not make the palette. The caller has already freed the old one,
  // so this object is then left empty and invalid.
  if (!pPalette) return false;
  m_pDirPalette = pPalette;
  if (dwFlags & PALETTE_MERGE_SYSTEM) {
    m_dwFlags |= PALETTE_MERGE_SYSTEM;
    m_pDirPalette->MergeSystemColors();
  }
  return true;
}

bool CPalette::FromEntries(const PALETTEENTRY* pEntries, DWORD dwFlags) {
  CDirectDrawMgr* pMgr = DDMgrOf(m_pOwner);
  if (!pMgr) return false;
  // Freed only once a manager is known to exist: without one the old palette survives the failed
  // call.
  Free();
  return Take(pMgr->CreatePaletteFromEntries(pEntries, kPaletteCaps), dwFlags);
}

bool CPalette::FromRGB(const BYTE* pRGB, DWORD dwFlags) {
  CDirectDrawMgr* pMgr = DDMgrOf(m_pOwner);
  if (!pMgr) return false;
  Free();
  return Take(pMgr->CreatePaletteFromRGB(pRGB, kPaletteCaps), dwFlags);
}

bool CPalette::FromFile(LPCSTR pszPath, DWORD dwFlags) {
  CDirectDrawMgr* pMgr = DDMgrOf(m_pOwner);
  if (!pMgr) return false;
  Free();
  return Take(pMgr->CreatePaletteFromFile(pszPath, kPaletteCaps), dwFlags);
}

bool CPalette::FromPcx(const BYTE* pData, DWORD dwSize, DWORD dwFlags) {
  CDirectDrawMgr* pMgr = DDMgrOf(m_pOwner);
  if (!pMgr) return false;
  Free();
  return Take(pMgr->CreatePaletteFromPcx(pData, dwSize, kPaletteCaps), dwFlags);
}

bool CPalette::Apply() {
  CDisplayMgr* pDisplay = m_pOwner ? m_pOwner->m_pDisplayMgr : nullptr;
  CDisplayBuffer* pPrimary = pDisplay ? pDisplay->GetPrimaryBuffer() : nullptr;
  // No primary buffer, or a depth other than 8, counts as success, so callers need not check the
  // depth first.
  if (!pPrimary || pPrimary->GetBpp() != 8) return true;
  if (!m_pDirPalette || !pPrimary->GetSurface() || !pPrimary->GetSurface()->SetPalette(m_pDirPalette)) return false;
  // The colour key of an 8-bit display is an index of the palette on show.
  if (m_pOwner->m_pPaletteMgr) m_pOwner->m_pPaletteMgr->m_pCurrent = this;
  return true;
}
