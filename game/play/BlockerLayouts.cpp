/*
 * Looks up blocker layouts by car size and draws random ones. The first random draw fills a bag
 * for each size; the drawn index then goes through GetBlockerLayout. Results point into the
 * constant tables, so callers must not free them.
 */
#include "play/BlockerLayouts.h"

#include "scene/RandomBag.h"

namespace {

bool s_bBagsMade = false;
CRandomBag s_aBags[CAR_SIZES + 1];

}  // namespace

const BLOCKERLAYOUTTABLE* GetBlockerLayoutTable(int nCarSize, int* pnCount) {
  const bool bOk = nCarSize >= 1 && nCarSize <= CAR_SIZES;
  if (pnCount) *pnCount = bOk ? g_aBlockerLayoutTables[nCarSize].nCount : 0;
  return bOk ? &g_aBlockerLayoutTables[nCarSize] : nullptr;
}

const BYTE* GetBlockerLayout(int nCarSize, int nIndex) {
  int nCount = 0;
  const BLOCKERLAYOUTTABLE* pTable = GetBlockerLayoutTable(nCarSize, &nCount);
  if (!pTable || nIndex < 0 || nIndex >= nCount) return nullptr;
  // Layouts lie end to end: at 12 rows of 3 values, index 2 starts at value 72.
  return pTable->pValues + size_t(nIndex) * size_t(pTable->nRows * pTable->nHalfColumns);
}

const BYTE* RandomBlockerLayout(int nCarSize) {
  if (nCarSize < 1 || nCarSize > CAR_SIZES) return nullptr;
  if (!s_bBagsMade) {
    for (int i = 1; i <= CAR_SIZES; ++i) s_aBags[i].Init(0, g_aBlockerLayoutTables[i].nCount - 1);
    s_bBagsMade = true;
  }
  return GetBlockerLayout(nCarSize, s_aBags[nCarSize].Draw(0, true));
}
