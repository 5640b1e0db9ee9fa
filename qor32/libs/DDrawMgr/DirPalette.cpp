/*
 * Builds a 256-colour DirectDraw palette from entries, RGB triples, picture files or an executable
 * resource, and lets its colours be changed later. Each source is converted to PALETTEENTRY form
 * and ends in CreateFromEntries, which keeps its own copy of the colours beside the DirectDraw
 * object. SetEntries and MergeSystemColors need a palette created beforehand, as they update both
 * that copy and the object.
 */
#include "libs/DDrawMgr/DirPalette.h"

#include <cstring>
#include <new>

#include "libs/DDrawMgr/DXErrors.h"
#include "libs/DDrawMgr/DirectDrawMgr.h"

namespace {

// 256 colours of three bytes each.
const DWORD kRgbBytes = 768;
const DWORD kBmpFileHeader = 14;
// The 40-byte info header followed by 256 colour table entries of four bytes each.
const DWORD kBmpInfoAndTable = 40 + 1024;

// Entry i comes from bytes 3i to 3i+2, so entry 2 uses bytes 6, 7 and 8. The flags byte is set to
// 0.
void EntriesFromRgb(const BYTE* pRgb, PALETTEENTRY* pEntries) {
  for (int i = 0; i < 256; ++i) pEntries[i] = PALETTEENTRY{pRgb[3 * i], pRgb[3 * i + 1], pRgb[3 * i + 2], 0};
}

// The text from the path's last '.', upper-cased; empty without one.
CString ExtensionOf(LPCSTR pszPath) {
  const char* pDot = std::strrchr(pszPath, '.');
  CString s(pDot ? pDot : "");
  s.MakeUpper();
  return s;
}

}  // namespace

CDirPalette::CDirPalette() : m_posList(nullptr), m_pPalette(nullptr), m_pEntries(nullptr) {}

CDirPalette::~CDirPalette() { Release(); }

// Null arguments leave the present palette alone. If CreatePalette fails, the old object is
// already gone and GetInterface returns null, though the copy holds the new colours.
bool CDirPalette::CreateFromEntries(IDirectDraw2* pDD, const PALETTEENTRY* pEntries, DWORD dwCaps) {
  if (!pDD || !pEntries) return false;
  // The array is allocated once and reused when the palette is created again.
  if (!m_pEntries) m_pEntries = new (std::nothrow) PALETTEENTRY[256];
  if (!m_pEntries) return false;
  std::memcpy(m_pEntries, pEntries, 256 * sizeof(PALETTEENTRY));
  if (m_pPalette) {
    m_pPalette->Release();
    m_pPalette = nullptr;
  }
  const HRESULT hr = pDD->CreatePalette(dwCaps, m_pEntries, &m_pPalette, nullptr);
  if (hr != DD_OK) {
    ReportDDError(__FILE__, __LINE__, hr);
    m_pPalette = nullptr;
    return false;
  }
  return true;
}

bool CDirPalette::CreateFromRGB(IDirectDraw2* pDD, const BYTE* pRGB, DWORD dwCaps) {
  if (!pRGB) return false;
  PALETTEENTRY entries[256];
  EntriesFromRgb(pRGB, entries);
  return CreateFromEntries(pDD, entries, dwCaps);
}

bool CDirPalette::CreateFromPcx(IDirectDraw2* pDD, const BYTE* pData, DWORD dwSize, DWORD dwCaps) {
  if (!pData || dwSize < kRgbBytes) return false;
  // A PCX file keeps its 256-colour palette in its last 768 bytes: for 10000 bytes of data it
  // starts at offset 9232.
  return CreateFromRGB(pDD, pData + dwSize - kRgbBytes, dwCaps);
}

bool CDirPalette::CreateFromFile(IDirectDraw2* pDD, LPCSTR pszPath, DWORD dwCaps) {
  if (!pszPath || !*pszPath) return false;
  const CString sExt = ExtensionOf(pszPath);
  BYTE rgb[kRgbBytes];
  if (sExt == ".BMP" || sExt == ".PCX" || sExt == ".PAL") {
    CFile file;
    if (!file.Open(pszPath, CFile::modeRead | CFile::typeBinary)) return false;
    if (sExt == ".BMP") {
      BYTE header[kBmpFileHeader + kBmpInfoAndTable];
      const bool bRead = file.Read(header, sizeof(header)) == sizeof(header);
      file.Close();
      if (!bRead) return false;
      // The colour table's entries are blue, green, red and a reserved byte.
      PALETTEENTRY entries[256];
      const BYTE* pTable = header + kBmpFileHeader + 40;
      for (int i = 0; i < 256; ++i) entries[i] = PALETTEENTRY{pTable[4 * i + 2], pTable[4 * i + 1], pTable[4 * i], 0};
      return CreateFromEntries(pDD, entries, dwCaps);
    }
    bool bRead;
    if (sExt == ".PCX") {
      const DWORD dwLength = file.GetLength();
      // The length is tested first because the subtraction is unsigned and would wrap for a file
      // shorter than 768 bytes.
      bRead = dwLength >= kRgbBytes && file.Seek(LONG(dwLength - kRgbBytes), CFile::begin) >= 0 &&
              file.Read(rgb, kRgbBytes) == kRgbBytes;
    } else {
      // A .PAL file is read as bare RGB triples from its first byte, with no header.
      bRead = file.Read(rgb, kRgbBytes) == kRgbBytes;
    }
    file.Close();
    return bRead && CreateFromRGB(pDD, rgb, dwCaps);
  }
  // No known extension: a palette resource of the executable by that name.
  HMODULE hModule = GetModuleHandleA(nullptr);
  HRSRC hRes = FindResourceA(hModule, pszPath, "PALETTE");
  if (!hRes) return false;
  // Resource memory belongs to the loaded module, so nothing is freed here.
  const BYTE* pData = static_cast<const BYTE*>(LockResource(LoadResource(hModule, hRes)));
  if (!pData || SizeofResource(hModule, hRes) < kRgbBytes) return false;
  return CreateFromRGB(pDD, pData, dwCaps);
}

HRESULT CDirPalette::SetEntries(DWORD dwFirst, DWORD dwCount, const PALETTEENTRY* pEntries) {
  // NOTE: a range past entry 255 is refused rather than written past the copy.
  if (!m_pPalette || !m_pEntries || !pEntries || dwFirst > 256 || dwCount > 256 - dwFirst) return DDERR_INVALIDPARAMS;
  // memmove, because MergeSystemColors passes the copy itself as the source.
  std::memmove(m_pEntries + dwFirst, pEntries, dwCount * sizeof(PALETTEENTRY));
  // Changing colours during the vertical blank avoids a visible tear. Without a manager the wait
  // is simply skipped.
  if (g_pDirectDrawMgr && g_pDirectDrawMgr->GetDirectDraw())
    g_pDirectDrawMgr->GetDirectDraw()->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
  const HRESULT hr = m_pPalette->SetEntries(0, dwFirst, dwCount, m_pEntries + dwFirst);
  if (hr != DD_OK) ReportDDError(__FILE__, __LINE__, hr);
  return hr;
}

// Windows reserves its static colours half at each end of the palette. With 20 reserved, entries 0
// to 9 and 246 to 255 are overwritten.
bool CDirPalette::MergeSystemColors() {
  if (!m_pEntries) return false;
  HDC hdc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  if (!hdc) return false;
  const int n = GetDeviceCaps(hdc, SIZEPALETTE), r = GetDeviceCaps(hdc, NUMRESERVED);
  PALETTEENTRY low[128], high[128];
  const int nHalf = r / 2;
  bool bOk = n == 256 && nHalf > 0 && nHalf <= 128;
  if (bOk) {
    bOk = GetSystemPaletteEntries(hdc, 0, UINT(nHalf), low) == UINT(nHalf) &&
          GetSystemPaletteEntries(hdc, UINT(n - nHalf), UINT(nHalf), high) == UINT(nHalf);
  }
  // Freed before the result is tested, so both paths give the DC back.
  DeleteDC(hdc);
  if (!bOk) return false;
  for (int i = 0; i < nHalf; ++i) {
    // Three bytes copy the colour only and keep the entry's own flags.
    std::memcpy(&m_pEntries[i], &low[i], 3);
    std::memcpy(&m_pEntries[n - nHalf + i], &high[i], 3);
  }
  return SetEntries(0, 256, m_pEntries) == DD_OK;
}

// Clearing the pointers makes a second call harmless, such as the one from the destructor.
void CDirPalette::Release() {
  if (m_pPalette) m_pPalette->Release();
  m_pPalette = nullptr;
  delete[] m_pEntries;
  m_pEntries = nullptr;
  m_posList = nullptr;
}
