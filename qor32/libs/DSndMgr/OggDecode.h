#pragma once

#include "acm/mmreg.h"
#include "win32/windows.h"

#define OGG_DECODE_OK 0
#define OGG_DECODE_NOT_VORBIS 1  // not an Ogg Vorbis stream, or its headers damaged or cut short
#define OGG_DECODE_NO_SIZE 4     // no usable "ORIGSIZE" comment (0, or above 64 MiB), or out of memory

// Decodes an Ogg Vorbis item held whole in memory to 16-bit PCM. The PCM block has exactly the
// size the item's "ORIGSIZE" comment gives: samples beyond it are dropped, a short stream ends in
// silence. Both blocks come from malloc and belong to the caller; they are written only on 0.
// Only the item's first logical stream is decoded. Not re-entrant (shared conversion buffer).
int DecodeOggToPcm(const void* pData, DWORD dwSize, WAVEFORMATEX** ppFormat, void** ppPcm, DWORD* pdwPcmSize);
