#include "libs/DDrawMgr/DirPalette.h"

#include <cstdio>

namespace {
// Palettes serve 8-bit displays only, which this build does not offer; each entry point says so once.
bool NotBuilt(const char* pszWhat) {
  static bool s_bSaid = false;
  if (!s_bSaid) {
    std::fprintf(stderr, "CDirPalette::%s: palettes not implemented\n", pszWhat);
    s_bSaid = true;
  }
  return false;
}
}  // namespace

CDirPalette::CDirPalette() : m_posList(nullptr), m_pPalette(nullptr), m_pEntries(nullptr) {}

CDirPalette::~CDirPalette() { Release(); }

bool CDirPalette::CreateFromEntries(IDirectDraw2* pDD, const PALETTEENTRY* pEntries, DWORD dwCaps) {
  return NotBuilt("CreateFromEntries");
}

bool CDirPalette::CreateFromRGB(IDirectDraw2* pDD, const BYTE* pRGB, DWORD dwCaps) { return NotBuilt("CreateFromRGB"); }

bool CDirPalette::CreateFromPcx(IDirectDraw2* pDD, const BYTE* pData, DWORD dwSize, DWORD dwCaps) {
  return NotBuilt("CreateFromPcx");
}

bool CDirPalette::CreateFromFile(IDirectDraw2* pDD, LPCSTR pszPath, DWORD dwCaps) { return NotBuilt("CreateFromFile"); }

HRESULT CDirPalette::SetEntries(DWORD dwFirst, DWORD dwCount, const PALETTEENTRY* pEntries) {
  NotBuilt("SetEntries");
  return DDERR_UNSUPPORTED;
}

bool CDirPalette::MergeSystemColors() { return NotBuilt("MergeSystemColors"); }

void CDirPalette::Release() {
  if (m_pPalette) m_pPalette->Release();
  m_pPalette = nullptr;
  delete[] m_pEntries;
  m_pEntries = nullptr;
  m_posList = nullptr;
}
