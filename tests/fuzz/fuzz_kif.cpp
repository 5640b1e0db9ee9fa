// .kif info files: records, pairs, escapes and comments, and the lookups over what was read.
#include <cstddef>
#include <cstdint>

#include "text/KesInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  CKesInfo info;
  info.Parse(reinterpret_cast<const char*>(pData), nSize);
  int nBudget = 300;  // each key lookup walks the records of its type
  for (CKesInfoType* t = info.m_pFirstType; t && nBudget > 0; t = t->m_pNext) {
    info.FindType(t->m_pszName);
    for (CKesInfoRecord* r = t->m_pFirstRecord; r && nBudget > 0; r = r->m_pNext)
      for (CKesInfoPair* p = r->m_pFirstPair; p && nBudget > 0; p = p->m_pNext, nBudget--) {
        r->GetInt(p->m_pszName, 0);
        r->GetBool(p->m_pszName, false);
        info.FindRecord(t->m_pszName, p->m_pszName, p->m_pszValue, true);
      }
  }
  info.GetString("text", "id", "TITLE", "val", "", true);
  info.GetInt("font", nullptr, nullptr, "size", 0, false);
  // A second file into the same store.
  info.Parse(reinterpret_cast<const char*>(pData), nSize);
  return 0;
}
