/*
 * Turns picture bytes, whether from memory, a file or a bitmap resource of the executable, into
 * the pixels of a DirectDraw surface. The public entry points check their arguments, settle the
 * type and hand over to Load, which picks the reader for the format; bitmap resources go straight
 * to their own reader. The readers share one order: check the header, settle the palette, call
 * PrepareSurface, move the rows, end in Finish. Because the header checks come first, a bad header
 * costs no surface. bCreate travels down the whole chain and separates making a surface from
 * refilling one.
 */
#include "image/ImageLoader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "app/LittleEndian.h"
#include "classlib/afx.h"
#include "image/ImageDecoder.h"
#include "imagekit/imagekit.h"
#include "libs/DDrawMgr/DirImageSurf.h"
#include "libs/DDrawMgr/DirSurf.h"
#include "libs/DDrawMgr/DirectDrawMgr.h"

namespace {

// PID record fields and flags.
const DWORD kPidHeaderSize = 32;
// Bits of the flags word at offset 4 of a PID record. LoadPid tests the system memory bit before
// the video memory bit, so system memory wins when both are set.
const DWORD kPidKeyed = 0x1;
const DWORD kPidVideoMemory = 0x2;
const DWORD kPidSystemMemory = 0x4;
const DWORD kPidPalette = 0x80;
// 256 entries of red, green and blue at one byte each: 256 * 3 = 768.
const DWORD kPaletteBytes = 768;

const DWORD kBmpHeaderSize = 54;  // file header and the 40-byte info header
const DWORD kPcxHeaderSize = 128;


// The same bounds as the imaging kit: a corrupt header must not ask for gigabytes.
bool SizeAllowed(long long llWidth, long long llHeight) {
  // The parameters are 64-bit so that the product cannot overflow, and so that an unsigned PID
  // width such as 0xFFFFFFFF arrives as a huge number and not as -1. Negative sizes fail the first
  // two tests, which also refuses BMPs that store a negative height.
  return llWidth >= 1 && llHeight >= 1 && llWidth <= IMAGEKIT_MAX_SIDE && llHeight <= IMAGEKIT_MAX_SIDE &&
         llWidth * llHeight <= IMAGEKIT_MAX_PIXELS;
}

// Bytes of one DIB row, padded to a multiple of 4.
DWORD DibStride(int nWidth, DWORD dwBytesPerPixel) { return (DWORD(nWidth) * dwBytesPerPixel + 3) & ~3u; }

// Returns the manager's own array, not a copy, and null while no display palette is marked valid;
// callers must handle the null.
const PALETTEENTRY* DisplayPalette(CDirectDrawMgr* pMgr) {
  return pMgr->m_dwDisplayPaletteValid ? pMgr->m_DisplayPalette : nullptr;
}

// Reads 768 bytes without a check, so the caller must have made sure that they are there.
void PaletteFromRgb(const BYTE* pRgb, PALETTEENTRY* pPalette) {
  for (int i = 0; i < 256; ++i, pRgb += 3) pPalette[i] = PALETTEENTRY{pRgb[0], pRgb[1], pRgb[2], 0};
}

// Colour tables of Windows bitmaps store blue first and pad each entry to 4 bytes, so this one
// reads 1024 bytes and swaps red and blue.
void PaletteFromBgrx(const BYTE* pBgrx, PALETTEENTRY* pPalette) {
  for (int i = 0; i < 256; ++i, pBgrx += 4) pPalette[i] = PALETTEENTRY{pBgrx[2], pBgrx[1], pBgrx[0], 0};
}

// A new surface of the picture's size, or a check that the existing one has it.
bool PrepareSurface(CDirSurf* pSurf, CDirectDrawMgr* pMgr, int nWidth, int nHeight, bool bCreate, DWORD dwCaps) {
  // On a reload the size must match exactly, because the surface is refilled in place and is not
  // made anew; dwCaps plays no part then.
  if (bCreate) return pSurf->Create(pMgr, nWidth, nHeight, 0, dwCaps);
  return pSurf->IsValid() && pSurf->GetWidth() == nWidth && pSurf->GetHeight() == nHeight;
}

// A failed create leaves no surface behind; a failed reload keeps the one it was given.
bool Finish(CDirSurf* pSurf, bool bCreate, bool bOk) {
  // Every reader must leave through here once PrepareSurface has succeeded, or a failed create
  // would keep its surface.
  if (!bOk && bCreate) pSurf->Release();
  return bOk;
}

// The common tail: rows of one of the source layouts into the surface, converted to its depth.
// True-colour rows on an 8-bit display are matched against the display's palette.
bool CopyRows(CDirSurf* pSurf, CDirectDrawMgr* pMgr, const BYTE* pSrc, DWORD dwSrcDepth, const PALETTEENTRY* pOwn,
              int nRowOrder, DWORD dwStride, DWORD dwSrcSize) {
  // A null palette is normal for 24-bit rows going to a deeper surface. Only the 24-to-8 case
  // swaps in the display's palette, and it fails when there is none to match against.
  const PALETTEENTRY* pPalette = pOwn;
  if (dwSrcDepth == 24 && pSurf->GetDepth() == 8) {
    pPalette = DisplayPalette(pMgr);
    if (!pPalette) return false;
  }
  // CopyPixels takes no stride argument, so the value travels through this member and must be set
  // before each call. Callers with DIB rows pass the padded row length; those with rows decoded
  // from RLE pass 0.
  pSurf->m_dwSrcStride = dwStride;
  return pSurf->CopyPixels(pSrc, dwSrcDepth, pPalette, nRowOrder, dwSrcSize);
}

bool ReadWholeFile(LPCSTR pszPath, std::vector<BYTE>& bytes) {
  CFile file;
  if (!file.Open(pszPath, CFile::modeRead | CFile::typeBinary)) return false;
  const DWORD dwLength = file.GetLength();
  // An empty file counts as a failure, so callers never pass on an empty buffer.
  if (dwLength == 0) return false;
  bytes.resize(dwLength);
  return file.Read(bytes.data(), dwLength) == dwLength;
}

// Succeeds only with a 24-bit image, since LoadWithKit computes its strides for 3 bytes per pixel.
// The registered decoder is held to the same rule and gets no conversion.
bool DecodeWithKit(const BYTE* pData, DWORD dwSize, int nType, CxImage& image) {
  DWORD dwKitType = 0;
  switch (nType) {
    case IMAGE_TYPE_JPG: dwKitType = IMAGEKIT_FORMAT_JPG; break;
    case IMAGE_TYPE_PNG: dwKitType = IMAGEKIT_FORMAT_PNG; break;
    case IMAGE_TYPE_JP2: dwKitType = IMAGEKIT_FORMAT_JP2; break;
    case IMAGE_TYPE_TGA: dwKitType = IMAGEKIT_FORMAT_TGA; break;
    case IMAGE_TYPE_DECODER: {
      if (!g_ImageDecoder.pDecoder) return false;
      return g_ImageDecoder.pDecoder->Decode(&image, pData, dwSize) && image.IsValid() && image.GetBpp() == 24;
    }
    default: return false;
  }
  if (!image.Decode(pData, dwSize, dwKitType)) return false;
  // Only PNG is raised; the other formats must come out of the kit at 24 bits already.
  if (nType == IMAGE_TYPE_PNG && image.GetBpp() != 24 && !image.IncreaseBpp(24)) return false;
  return image.GetBpp() == 24;
}

}  // namespace

int CImageLoader::TypeOfPath(LPCSTR pszPath) {
  if (!pszPath) return 0;
  // The last dot is taken from the whole path, folders included: "ART.BMP\TREE" yields
  // ".BMP\TREE", which matches no type and gives 0.
  const char* pszExt = std::strrchr(pszPath, '.');
  if (!pszExt) return 0;
  static const struct {
    const char* pszExt;
    int nType;
  } kTypes[] = {{".BMP", IMAGE_TYPE_BMP}, {".PCX", IMAGE_TYPE_PCX}, {".PID", IMAGE_TYPE_PID},
                {".PNG", IMAGE_TYPE_PNG}, {".JPG", IMAGE_TYPE_JPG}, {".JP2", IMAGE_TYPE_JP2},
                {".TGA", IMAGE_TYPE_TGA}};
  const CString sExt(pszExt);
  for (const auto& t : kTypes)
    if (sExt.CompareNoCase(t.pszExt) == 0) return t.nType;
  // The built-in extensions are tried first, so a registered decoder cannot take one of them over.
  // Its extension must be stored with the leading dot, as sExt includes it.
  if (g_ImageDecoder.pDecoder && g_ImageDecoder.szExtension[0] && sExt.CompareNoCase(g_ImageDecoder.szExtension) == 0)
    return IMAGE_TYPE_DECODER;
  return 0;
}

bool CImageLoader::LoadFromImage(CDirSurf* pSurf, CDirectDrawMgr* pMgr, const BYTE* pData, int nType, DWORD dwSize,
                                 DWORD dwCaps, DWORD dwColorKey) {
  if (!pSurf || !pMgr || !pData || dwSize == 0 || nType < IMAGE_TYPE_BMP || nType > IMAGE_TYPE_DECODER) return false;
  if (!Load(pSurf, pMgr, pData, nType, dwSize, true, dwCaps | DDSCAPS_OFFSCREENPLAIN, dwColorKey)) return false;
  // LoadPid has already decided about the key from the record's own flag; setting it here as well
  // would key a PID that is not marked as keyed.
  if (dwColorKey != DIRSURF_NO_KEY && nType != IMAGE_TYPE_PID) pSurf->SetSrcColorKey(dwColorKey);
  return true;
}

bool CImageLoader::LoadImageByExtension(CDirSurf* pSurf, CDirectDrawMgr* pMgr, LPCSTR pszPath, DWORD dwCaps,
                                        DWORD dwColorKey) {
  if (!pSurf || !pMgr || !pszPath) return false;
  dwCaps |= DDSCAPS_OFFSCREENPLAIN;
  const int nType = TypeOfPath(pszPath);
  if (nType == 0) {
    if (!LoadBitmapResource(pSurf, pMgr, pszPath, dwCaps)) return false;
  } else {
    std::vector<BYTE> bytes;
    if (!ReadWholeFile(pszPath, bytes)) return false;
    const bool bOk = Load(pSurf, pMgr, bytes.data(), nType, DWORD(bytes.size()), true, dwCaps, dwColorKey);
    // A PID returns here for the same reason as in LoadFromImage: it must not reach the colour key
    // call below.
    if (!bOk || nType == IMAGE_TYPE_PID) return bOk;
  }
  if (dwColorKey != DIRSURF_NO_KEY) pSurf->SetSrcColorKey(dwColorKey);
  return true;
}

bool CImageLoader::ReloadFromImage(CDirSurf* pSurf, CDirectDrawMgr* pMgr, const BYTE* pData, int nType,
                                   DWORD dwSize, DWORD dwColorKey) {
  if (!pSurf || !pMgr || !pData || dwSize == 0 || nType < IMAGE_TYPE_BMP || nType > IMAGE_TYPE_DECODER) return false;
  return Load(pSurf, pMgr, pData, nType, dwSize, false, 0, dwColorKey);
}

bool CImageLoader::ReloadFile(CDirSurf* pSurf, CDirectDrawMgr* pMgr, LPCSTR pszPath, DWORD dwColorKey) {
  if (!pSurf || !pMgr || !pszPath) return false;
  const int nType = TypeOfPath(pszPath);
  if (nType == 0) return true;
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(pszPath, bytes)) return false;
  return Load(pSurf, pMgr, bytes.data(), nType, DWORD(bytes.size()), false, 0, dwColorKey);
}

bool CImageLoader::Load(CDirSurf* pSurf, CDirectDrawMgr* pMgr, const BYTE* pData, int nType, DWORD dwSize,
                        bool bCreate, DWORD dwCaps, DWORD dwColorKey) {
  switch (nType) {
    case IMAGE_TYPE_BMP: return LoadBmp(pSurf, pMgr, pData, dwSize, bCreate, dwCaps);
    case IMAGE_TYPE_PCX: return LoadPcx(pSurf, pMgr, pData, dwSize, bCreate, dwCaps);
    case IMAGE_TYPE_PID: return LoadPid(pSurf, pMgr, pData, dwSize, bCreate, dwCaps, dwColorKey);
    case IMAGE_TYPE_JPG:
    case IMAGE_TYPE_PNG:
    case IMAGE_TYPE_JP2:
    case IMAGE_TYPE_TGA:
    case IMAGE_TYPE_DECODER: return LoadWithKit(pSurf, pMgr, pData, dwSize, nType, bCreate, dwCaps);
    default: return false;  // RID and anything unknown
  }
}

bool CImageLoader::LoadWithKit(CDirSurf* pSurf, CDirectDrawMgr* pMgr, const BYTE* pData, DWORD dwSize, int nType,
                               bool bCreate, DWORD dwCaps) {
  CxImage image;
  if (!DecodeWithKit(pData, dwSize, nType, image)) return false;
  // The rows are 24-bit, so an 8-bit display needs a palette to match them against. Testing it
  // here fails before a surface is made, where CopyRows would fail only afterwards.
  if (pMgr->GetDisplayDepth() == 8 && !DisplayPalette(pMgr)) return false;
  const int nWidth = int(image.GetWidth()), nHeight = int(image.GetHeight());
  const DWORD dwStride = DibStride(nWidth, 3);
  const BYTE* pBits = image.GetBits();
  // The size handed to CopyRows is computed as stride times height, so the kit's real row length
  // has to agree with it or the bound would be wrong.
  if (!pBits || image.GetEffWidth() != dwStride) return false;
  if (!PrepareSurface(pSurf, pMgr, nWidth, nHeight, bCreate, dwCaps)) return false;
  const bool bOk = CopyRows(pSurf, pMgr, pBits, 24, nullptr, DIRSURF_ROWS_BOTTOMUP, dwStride, dwStride * DWORD(nHeight));
  return Finish(pSurf, bCreate, bOk);
}

bool CImageLoader::LoadBmp(CDirSurf* pSurf, CDirectDrawMgr* pMgr, const BYTE* pData, DWORD dwSize, bool bCreate,
                           DWORD dwCaps) {
  if (dwSize < kBmpHeaderSize) return false;
  const DWORD dwOffset = LeU32(pData + 10);
  const int nWidth = LeI32(pData + 18), nHeight = LeI32(pData + 22);
  const WORD wBpp = LeU16(pData + 28);
  if (wBpp != 8 && wBpp != 24) return false;
  if (!SizeAllowed(nWidth, nHeight)) return false;
  if (dwOffset >= dwSize) return false;
  PALETTEENTRY palette[256] = {};
  // The comparison with the header size keeps the subtraction below from wrapping around. Pixels
  // at offset 1078 give (1078 - 54) / 4 = 256 entries, at offset 118 only 16; entries without a
  // source stay black.
  if (wBpp == 8 && dwOffset > kBmpHeaderSize) {
    // NOTE: the colour table ends where the pixels begin; a short table is not read past.
    const DWORD dwEntries = std::min<DWORD>(256, (dwOffset - kBmpHeaderSize) / 4);
    for (DWORD i = 0; i < dwEntries; ++i) {
      const BYTE* p = pData + kBmpHeaderSize + i * 4;
      palette[i] = PALETTEENTRY{p[2], p[1], p[0], 0};
    }
  }
  if (!PrepareSurface(pSurf, pMgr, nWidth, nHeight, bCreate, dwCaps)) return false;
  const bool bOk = CopyRows(pSurf, pMgr, pData + dwOffset, wBpp, wBpp == 8 ? palette : nullptr, DIRSURF_ROWS_BOTTOMUP,
                            DibStride(nWidth, wBpp / 8), dwSize - dwOffset);
  return Finish(pSurf, bCreate, bOk);
}

bool CImageLoader::LoadPcx(CDirSurf* pSurf, CDirectDrawMgr* pMgr, const BYTE* pData, DWORD dwSize, bool bCreate,
                           DWORD dwCaps) {
  if (dwSize < kPcxHeaderSize) return false;
  // The header stores inclusive corners, hence the + 1: columns 0 to 319 make a width of 320.
  // Reversed corners give zero or less and are refused by SizeAllowed.
  const int nWidth = LeI16(pData + 8) - LeI16(pData + 4) + 1;
  const int nHeight = LeI16(pData + 10) - LeI16(pData + 6) + 1;
  const int nLayers = pData[65];
  if (nLayers != 1 && nLayers != 3) return false;
  if (!SizeAllowed(nWidth, nHeight)) return false;
  const BYTE* pRle = pData + kPcxHeaderSize;
  DWORD dwRleSize = dwSize - kPcxHeaderSize;
  PALETTEENTRY palette[256];
  if (nLayers == 1) {
    // The palette ends the file; the coded rows stop before it.
    if (dwRleSize < kPaletteBytes) return false;
    dwRleSize -= kPaletteBytes;
    PaletteFromRgb(pData + dwSize - kPaletteBytes, palette);
  }
  if (!PrepareSurface(pSurf, pMgr, nWidth, nHeight, bCreate, dwCaps)) return false;
  // The depth is read only now because a new surface has none before PrepareSurface. When source
  // and surface depth agree, the rows decode straight into the surface; otherwise they go through
  // a buffer and CopyRows. The direct 8-bit way does not use the file's palette: the indices go in
  // as they are.
  const DWORD dwDepth = pSurf->GetDepth();
  bool bOk = false;
  if (nLayers == 1 && dwDepth == 8) {
    bOk = pSurf->DecodeRle8ToSurface(pRle, dwRleSize);
  } else if (nLayers == 3 && dwDepth == 24) {
    bOk = pSurf->DecodeRle24ToSurface(pRle, dwRleSize);
  } else {
    // Rows decode with their pad byte before it is dropped: one spare byte per row and layer.
    std::vector<BYTE> buffer;
    // A picture of 5 by 4 with 3 layers takes 6 * 4 * 3 = 72 bytes. The factors are widened first
    // so that the product is formed in size_t.
    const size_t nBytes = size_t(nWidth + 1) * size_t(nHeight) * size_t(nLayers);
    buffer.resize(nBytes);
    if (nLayers == 1)
      bOk = CDirSurf::DecodeRle8(buffer.data(), pRle, dwRleSize, nWidth, nHeight) &&
            CopyRows(pSurf, pMgr, buffer.data(), 8, palette, DIRSURF_ROWS_TOPDOWN, 0, DWORD(nBytes));
    else
      bOk = CDirSurf::DecodeRle24(buffer.data(), pRle, dwRleSize, nWidth, nHeight) &&
            CopyRows(pSurf, pMgr, buffer.data(), 24, nullptr, DIRSURF_ROWS_TOPDOWN, 0, DWORD(nBytes));
  }
  return Finish(pSurf, bCreate, bOk);
}

bool CImageLoader::LoadPid(CDirSurf* pSurf, CDirectDrawMgr* pMgr, const BYTE* pData, DWORD dwSize, bool bCreate,
                           DWORD dwCaps, DWORD dwColorKey) {
  if (dwSize < kPidHeaderSize) return false;
  const DWORD dwFlags = LeU32(pData + 4);
  const DWORD dwWidth = LeU32(pData + 8), dwHeight = LeU32(pData + 12);
  // With widths that are multiples of 4, the decode buffer below can be exactly width times
  // height, without the spare byte per row that LoadPcx reserves.
  if (dwWidth % 4 != 0) return false;
  if (!SizeAllowed(dwWidth, dwHeight)) return false;
  const int nWidth = int(dwWidth), nHeight = int(dwHeight);
  // The record's memory flags override what the caller asked for, but only while creating, as a
  // reload keeps the surface's memory. The video memory flag merely withdraws a request for system
  // memory; it does not add one for video memory.
  if (bCreate) {
    if (dwFlags & kPidSystemMemory)
      dwCaps = (dwCaps & ~DWORD(DDSCAPS_VIDEOMEMORY)) | DDSCAPS_SYSTEMMEMORY;
    else if (dwFlags & kPidVideoMemory)
      dwCaps &= ~DWORD(DDSCAPS_SYSTEMMEMORY);
  }
  PALETTEENTRY palette[256];
  const PALETTEENTRY* pPalette = nullptr;
  DWORD dwDataSize = dwSize - kPidHeaderSize;
  // The record's own palette comes first. Without one, the indices refer to the display's palette,
  // which is needed only when they must be turned into colours on a display deeper than 8 bits.
  if (dwFlags & kPidPalette) {
    // NOTE: the record must hold the header and the palette; a shorter one would give the pixel
    // data a negative length.
    if (dwSize < kPidHeaderSize + kPaletteBytes) return false;
    dwDataSize -= kPaletteBytes;
    PaletteFromRgb(pData + dwSize - kPaletteBytes, palette);
    pPalette = palette;
  } else if (pMgr->GetDisplayDepth() > 8) {
    pPalette = DisplayPalette(pMgr);
    if (!pPalette) return false;
  }
  if (!PrepareSurface(pSurf, pMgr, nWidth, nHeight, bCreate, dwCaps)) return false;
  const BYTE* pRle = pData + kPidHeaderSize;
  bool bOk = false;
  if (pSurf->GetDepth() == 8) {
    bOk = pSurf->DecodeRle8ToSurface(pRle, dwDataSize);
  } else {
    std::vector<BYTE> buffer;
    buffer.resize(size_t(nWidth) * size_t(nHeight));
    // pPalette can still be null here if the display is 8 bits deep but the surface is not; the
    // test turns that into a failure.
    bOk = pPalette && CDirSurf::DecodeRle8(buffer.data(), pRle, dwDataSize, nWidth, nHeight) &&
          CopyRows(pSurf, pMgr, buffer.data(), 8, pPalette, DIRSURF_ROWS_TOPDOWN, 0, DWORD(buffer.size()));
  }
  if (bOk && (dwFlags & kPidKeyed) && dwColorKey != DIRSURF_NO_KEY) pSurf->SetSrcColorKey(dwColorKey);
  return Finish(pSurf, bCreate, bOk);
}

// Only for creating: it passes true to PrepareSurface and Finish, and ReloadFile does not come
// here.
bool CImageLoader::LoadBitmapResource(CDirSurf* pSurf, CDirectDrawMgr* pMgr, LPCSTR pszName, DWORD dwCaps) {
  HMODULE hModule = GetModuleHandleA(nullptr);
  HRSRC hRes = FindResourceA(hModule, pszName, RT_BITMAP);
  if (!hRes) return false;
  const BYTE* pData = static_cast<const BYTE*>(LockResource(LoadResource(hModule, hRes)));
  const DWORD dwSize = SizeofResource(hModule, hRes);
  if (!pData || dwSize < 40) return false;
  // A bitmap resource has no 14-byte file header, so each field lies 14 bytes earlier than in
  // LoadBmp: the width is at 4 and not at 18.
  const DWORD dwHeader = LeU32(pData);
  const int nWidth = LeI32(pData + 4), nHeight = LeI32(pData + 8);
  if (LeU16(pData + 14) != 8 || dwHeader < 40 || !SizeAllowed(nWidth, nHeight)) return false;
  // The first test keeps the subtraction from wrapping around. A full table of 256 * 4 = 1024
  // bytes is required, plus at least one pixel byte, so a 40-byte header needs more than 1064
  // bytes.
  if (dwHeader > dwSize || dwSize - dwHeader <= 1024) return false;
  PALETTEENTRY palette[256];
  PaletteFromBgrx(pData + dwHeader, palette);
  const DWORD dwOffset = dwHeader + 1024;
  if (!PrepareSurface(pSurf, pMgr, nWidth, nHeight, true, dwCaps)) return false;
  // NOTE: the indices go in unconverted on an 8-bit display; deeper displays get them through the
  // bitmap's own colour table.
  const bool bOk = CopyRows(pSurf, pMgr, pData + dwOffset, 8, palette, DIRSURF_ROWS_BOTTOMUP, DibStride(nWidth, 1),
                            dwSize - dwOffset);
  return Finish(pSurf, true, bOk);
}
