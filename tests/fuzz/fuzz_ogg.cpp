// Ogg Vorbis sound items decoded whole to PCM.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "libs/DSndMgr/OggDecode.h"

// Decodes the input in one call; success must bring a format, samples and a nonzero size. Both
// buffers are then the caller's to free.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  WAVEFORMATEX* pFormat = nullptr;
  void* pPcm = nullptr;
  DWORD dwPcm = 0;
  if (DecodeOggToPcm(pData, DWORD(nSize), &pFormat, &pPcm, &dwPcm) == OGG_DECODE_OK) {
    if (!pFormat || !pPcm || dwPcm == 0) __builtin_trap();
    std::free(pFormat);
    std::free(pPcm);
  }
  return 0;
}
