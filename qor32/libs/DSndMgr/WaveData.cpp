/*
 * Locates the format and sample bytes in a RIFF/WAVE image and converts compressed samples to
 * 16-bit PCM through the Windows Audio Compression Manager. ParseRiffWave copies nothing: its
 * results point into the caller's image, which must outlive them. AcmToPcm16 hands over a block of
 * its own. Both write their outputs only on success.
 */
#include "libs/DSndMgr/WaveData.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/LittleEndian.h"
#include "acm/msacm.h"

namespace {

// The decoded block is sized before converting; no game sound needs more.
const DWORD kMaxPcmSize = 64u * 1024 * 1024;

}  // namespace

bool ParseRiffWave(const void* pImage, DWORD dwSize, const BYTE** ppFormat, DWORD* pdwFormatSize,
                   const BYTE** ppData, DWORD* pdwDataSize) {
  if (!pImage || !ppFormat || !pdwFormatSize || !ppData || !pdwDataSize || dwSize < 12) return false;
  const BYTE* p = static_cast<const BYTE*>(pImage);
  if (std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;
  // The RIFF size field leaves out its own 8-byte header. The sum is 64-bit, so a size near 4 GiB
  // cannot wrap round to a small end position.
  const uint64_t nRiffEnd = 8 + uint64_t(LeU32(p + 4));
  const BYTE* pFormat = nullptr;
  DWORD dwFormatSize = 0;
  uint64_t nPos = 12;
  while (nPos < nRiffEnd) {
    if (nPos + 8 > dwSize) return false;
    const BYTE* pChunk = p + nPos;
    const DWORD dwBody = LeU32(pChunk + 4);
    const uint64_t nBody = nPos + 8;
    if (nBody + dwBody > dwSize) return false;
    if (std::memcmp(pChunk, "fmt ", 4) == 0) {
      // PCMWAVEFORMAT ends before cbSize, so a caller must check the returned format size before
      // it reads that field.
      if (dwBody < sizeof(PCMWAVEFORMAT)) return false;
      pFormat = p + nBody;
      dwFormatSize = dwBody;
    } else if (std::memcmp(pChunk, "data", 4) == 0) {
      if (!pFormat) return false;
      *ppFormat = pFormat;
      *pdwFormatSize = dwFormatSize;
      *ppData = p + nBody;
      *pdwDataSize = dwBody;
      return true;
    }
    // Chunks start on even offsets: a 5-byte body at offset 20 is followed by a pad byte, and the
    // next chunk is at 26.
    nPos = nBody + dwBody + (dwBody & 1);
  }
  return false;
}

bool AcmToPcm16(const WAVEFORMATEX* pSrcFormat, const void* pSrc, DWORD dwSrcSize, WAVEFORMATEX* pOutFormat,
                void** ppOut, DWORD* pdwOutSize) {
  if (!pSrcFormat || !pSrc || !dwSrcSize || !pOutFormat || !ppOut || !pdwOutSize) return false;
  WAVEFORMATEX target;
  std::memset(&target, 0, sizeof(target));
  target.wFormatTag = WAVE_FORMAT_PCM;
  target.nChannels = pSrcFormat->nChannels;
  target.nSamplesPerSec = pSrcFormat->nSamplesPerSec;
  target.wBitsPerSample = 16;
  target.nBlockAlign = WORD(2 * target.nChannels);
  target.nAvgBytesPerSec = target.nSamplesPerSec * target.nBlockAlign;
  target.cbSize = 0;

  HACMSTREAM hStream = nullptr;
  if (acmStreamOpen(&hStream, nullptr, const_cast<LPWAVEFORMATEX>(pSrcFormat), &target, nullptr, 0, 0,
                    ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR)
    return false;
  DWORD dwTarget = 0;
  if (acmStreamSize(hStream, dwSrcSize, &dwTarget, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR ||
      dwTarget > kMaxPcmSize) {
    acmStreamClose(hStream, 0);
    return false;
  }
  // The 64 MiB limit above keeps this sum from wrapping; the 4096 bytes are room beyond the
  // driver's estimate.
  const DWORD dwBlock = dwTarget + 4096;
  BYTE* pBlock = static_cast<BYTE*>(std::malloc(dwBlock));
  if (!pBlock) {
    acmStreamClose(hStream, 0);
    return false;
  }
  ACMSTREAMHEADER header;
  std::memset(&header, 0, sizeof(header));
  header.cbStruct = sizeof(header);
  header.pbSrc = static_cast<LPBYTE>(const_cast<void*>(pSrc));
  header.cbSrcLength = dwSrcSize;
  header.pbDst = pBlock;
  header.cbDstLength = dwBlock;
  bool bOk = acmStreamPrepareHeader(hStream, &header, 0) == MMSYSERR_NOERROR;
  if (bOk) {
    bOk = acmStreamConvert(hStream, &header, 0) == MMSYSERR_NOERROR && header.cbDstLengthUsed > 0;
    // The header has to be unprepared while the stream is open and before its buffer is freed.
    acmStreamUnprepareHeader(hStream, &header, 0);
  }
  acmStreamClose(hStream, 0);
  if (!bOk) {
    std::free(pBlock);
    return false;
  }
  *pOutFormat = target;
  *ppOut = pBlock;
  *pdwOutSize = header.cbDstLengthUsed;
  return true;
}
