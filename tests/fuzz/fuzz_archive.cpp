// The archive: directory blocks, records and item data of an image held in memory.
#include <cstddef>
#include <cstdint>

#include "rez/RezDir.h"
#include "rez/RezItem.h"
#include "rez/RezMgr.h"

namespace {

void Walk(CRezDir* pDir, int nDepth, int* pnBudget) {
  if (!pDir || nDepth > 64) return;
  for (CRezTypeGroup* g = pDir->GetFirstTypeGroup(); g && *pnBudget > 0; g = pDir->GetNextTypeGroup(g)) {
    for (CRezItem* p = g->GetFirstItem(); p && *pnBudget > 0; p = g->GetNextItem(p), --*pnBudget) {
      BYTE ab[16];
      p->Read(ab, sizeof ab, 0);
      if (p->GetSize() <= 1 << 20 && p->GetData()) p->FreeData();
      pDir->GetItem(p->GetName(), g->GetTypeKey());
    }
  }
  for (CRezDir* p = pDir->GetFirstSubDir(); p && *pnBudget > 0; p = pDir->GetNextSubDir(p), --*pnBudget) {
    pDir->FindSubDir(p->GetName());
    Walk(p, nDepth + 1, pnBudget);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  CRezMgr rez;
  if (!rez.OpenMemory(pData, DWORD(nSize))) return 0;
  int nBudget = 4096;
  Walk(rez.GetRoot(), 0, &nBudget);
  for (const char* psz : {"INFO\\LANGUAGE.KIF", "SCREENS/TITLE.KIM", "A", "\\", "x.y.z", "LOGO\\SOUNDS\\DRUMS.OGG"})
    rez.FindItem(psz);
  rez.FindDir("INFO");
  // The same image over itself, as a second archive mounts over the first.
  rez.MountMemory(pData, DWORD(nSize), TRUE);
  return 0;
}
