// Saved display objects read back: player, image, object and logic records and their links.
#include <cstddef>
#include <cstdint>

#include "ObjectSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  fuzz::ObjectSetup setup;
  auto a = setup.Make(), b = setup.Make();
  CSceneObject* objects[] = {a.get(), b.get()};
  CMemObjectStream in(pData, DWORD(nSize));
  LoadObjects(&in, objects, 2);
  return 0;
}
