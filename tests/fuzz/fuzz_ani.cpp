// ANI animation items: header, records and their sound-name lists.
#include <cstddef>
#include <cstdint>

#include "app/AniMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  CAnimation anim;
  if (!anim.Parse(pData, DWORD(nSize), 0)) {
    if (anim.GetFrameCount() != 0) __builtin_trap();  // a failed parse leaves no records
    return 0;
  }
  for (int i = 0; i < anim.GetFrameCount(); i++) anim.GetFrame(i)->GetDuration();
  return 0;
}
