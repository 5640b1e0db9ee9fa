#include "libs/DSndMgr/OggDecode.h"

#include <vorbis/vorbisfile.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The conversion buffer and its per-call frame count (4096 / channels).
int16_t g_aConvert[4096];
int g_nConvertFrames = 0;

struct MemorySource {
  const BYTE* pData;
  size_t nSize;
  size_t nPos;
};

size_t ReadMemory(void* pOut, size_t nSize, size_t nCount, void* pSource) {
  MemorySource* pSrc = static_cast<MemorySource*>(pSource);
  if (nSize == 0) return 0;
  size_t nLeft = pSrc->nSize - pSrc->nPos;
  size_t nItems = nCount < nLeft / nSize ? nCount : nLeft / nSize;
  std::memcpy(pOut, pSrc->pData + pSrc->nPos, nItems * nSize);
  pSrc->nPos += nItems * nSize;
  return nItems;
}

// The PCM block is sized from the item's own comment before anything is decoded, so a damaged or
// hostile item could ask for gigabytes; no game sound comes near this (over six minutes of
// 44.1 kHz stereo).
const long kMaxPcmSize = 64L * 1024 * 1024;

// "ORIGSIZE=<decimal>"; anything else, 0, or a size beyond what a game sound can need gives 0.
DWORD ParseOrigSize(const char* pszValue) {
  errno = 0;
  char* pEnd = nullptr;
  long lValue = std::strtol(pszValue, &pEnd, 10);
  if (pEnd == pszValue || errno == ERANGE || lValue <= 0 || lValue > kMaxPcmSize) return 0;
  return DWORD(lValue);
}

// x 32767, clamped, then truncated toward zero. Written so that it compiles to min/max without
// branches; a NaN from a damaged packet comes out as full scale rather than undefined.
inline int16_t ToSample(float x) {
  float s = x * 32767.0f;
  s = s < 32767.0f ? s : 32767.0f;
  s = s > -32768.0f ? s : -32768.0f;
  return int16_t(int(s));
}

}  // namespace

int DecodeOggToPcm(const void* pData, DWORD dwSize, WAVEFORMATEX** ppFormat, void** ppPcm, DWORD* pdwPcmSize) {
  if (!pData || !ppFormat || !ppPcm || !pdwPcmSize) return OGG_DECODE_NOT_VORBIS;
  MemorySource source = {static_cast<const BYTE*>(pData), dwSize, 0};
  // No seek callback: the item is read once, front to back, as a stream.
  ov_callbacks callbacks = {ReadMemory, nullptr, nullptr, nullptr};
  OggVorbis_File vf;
  if (ov_open_callbacks(&source, &vf, nullptr, 0, callbacks) != 0) return OGG_DECODE_NOT_VORBIS;

  const vorbis_info* pInfo = ov_info(&vf, -1);
  if (!pInfo || pInfo->channels < 1 || pInfo->channels > 255 || pInfo->rate <= 0) {
    ov_clear(&vf);
    return OGG_DECODE_NOT_VORBIS;
  }
  const int nChannels = pInfo->channels;
  const DWORD dwRate = DWORD(pInfo->rate);
  char* pszSize = vorbis_comment_query(ov_comment(&vf, -1), "ORIGSIZE", 0);
  if (!pszSize) {
    std::printf("ORIGSIZE comment query failed!\n");
    ov_clear(&vf);
    return OGG_DECODE_NO_SIZE;
  }
  const DWORD dwPcmSize = ParseOrigSize(pszSize);
  if (dwPcmSize == 0) {
    ov_clear(&vf);
    return OGG_DECODE_NO_SIZE;
  }
  WAVEFORMATEX* pFormat = static_cast<WAVEFORMATEX*>(std::malloc(sizeof(WAVEFORMATEX)));
  BYTE* pPcm = static_cast<BYTE*>(std::malloc(dwPcmSize));
  if (!pFormat || !pPcm) {
    std::free(pFormat);
    std::free(pPcm);
    ov_clear(&vf);
    return OGG_DECODE_NO_SIZE;
  }
  pFormat->wFormatTag = WAVE_FORMAT_PCM;
  pFormat->nChannels = WORD(nChannels);
  pFormat->nSamplesPerSec = dwRate;
  pFormat->nAvgBytesPerSec = dwRate * DWORD(nChannels) * 2;
  pFormat->nBlockAlign = WORD(2 * nChannels);
  pFormat->wBitsPerSample = 16;
  pFormat->cbSize = 0;

  g_nConvertFrames = 4096 / nChannels;
  DWORD dwDone = 0;
  int nFirstLink = -1;
  while (dwDone < dwPcmSize) {
    float** ppChannels = nullptr;
    int nLink = 0;
    long nFrames = ov_read_float(&vf, &ppChannels, g_nConvertFrames, &nLink);
    if (nFrames == OV_HOLE) continue;  // a damaged or missing page: go on with the next
    if (nFrames <= 0) break;
    // NOTE: a chained second stream could change channels or rate; the item's sound is the first.
    if (nFirstLink < 0) nFirstLink = nLink;
    if (nLink != nFirstLink) break;
    for (int c = 0; c < nChannels; c++) {
      const float* pIn = ppChannels[c];
      int16_t* pOut = g_aConvert + c;
      for (long f = 0; f < nFrames; f++) pOut[f * nChannels] = ToSample(pIn[f]);
    }
    DWORD dwBytes = DWORD(nFrames) * DWORD(nChannels) * 2;
    if (dwBytes > dwPcmSize - dwDone) dwBytes = dwPcmSize - dwDone;
    std::memcpy(pPcm + dwDone, g_aConvert, dwBytes);
    dwDone += dwBytes;
  }
  ov_clear(&vf);
  std::memset(pPcm + dwDone, 0, dwPcmSize - dwDone);
  *ppFormat = pFormat;
  *ppPcm = pPcm;
  *pdwPcmSize = dwPcmSize;
  return OGG_DECODE_OK;
}
