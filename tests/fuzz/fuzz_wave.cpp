// WAVE images and their conversion to 16-bit PCM through the ACM stand-in, as the sound manager
// prepares the format record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "libs/DSndMgr/WaveData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  const BYTE *pFormatBytes = nullptr, *pSamples = nullptr;
  DWORD dwFormat = 0, dwSamples = 0;
  if (!ParseRiffWave(pData, DWORD(nSize), &pFormatBytes, &dwFormat, &pSamples, &dwSamples)) return 0;
  std::vector<BYTE> format(std::max<DWORD>(dwFormat, sizeof(WAVEFORMATEX)), 0);
  std::memcpy(format.data(), pFormatBytes, dwFormat);
  WAVEFORMATEX* pFormat = reinterpret_cast<WAVEFORMATEX*>(format.data());
  if (pFormat->wFormatTag == WAVE_FORMAT_PCM) return 0;  // played as it stands
  if (dwFormat < sizeof(WAVEFORMATEX) || sizeof(WAVEFORMATEX) + pFormat->cbSize > dwFormat) return 0;
  WAVEFORMATEX out{};
  void* pPcm = nullptr;
  DWORD dwPcm = 0;
  if (AcmToPcm16(pFormat, pSamples, dwSamples, &out, &pPcm, &dwPcm)) {
    if (!pPcm || out.wBitsPerSample != 16) __builtin_trap();
    std::free(pPcm);
  }
  return 0;
}
