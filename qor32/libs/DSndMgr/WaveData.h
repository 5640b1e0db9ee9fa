#pragma once

#include "acm/mmreg.h"
#include "win32/windows.h"

// Walks a RIFF/WAVE image of dwSize bytes for its "fmt " body (which must come first) and its
// "data" body. Every chunk must lie inside the image; a truncated or damaged image gives false.
bool ParseRiffWave(const void* pImage, DWORD dwSize, const BYTE** ppFormat, DWORD* pdwFormatSize,
                   const BYTE** ppData, DWORD* pdwDataSize);

// Converts compressed sample data to 16-bit PCM of the same channels and rate through the ACM.
// pSrcFormat must be followed by its cbSize extra bytes. *ppOut is a block from malloc that the
// caller frees. False on any failure, with nothing handed out; a sound that would decode to more
// than 64 MiB is refused.
bool AcmToPcm16(const WAVEFORMATEX* pSrcFormat, const void* pSrc, DWORD dwSrcSize, WAVEFORMATEX* pOutFormat,
                void** ppOut, DWORD* pdwOutSize);
