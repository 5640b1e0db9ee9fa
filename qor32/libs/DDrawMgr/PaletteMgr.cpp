#include "libs/DDrawMgr/PaletteMgr.h"

CPaletteMgr::CPaletteMgr(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags) : CQorObject(pOwner, dwId, dwFlags) {}

CPaletteMgr::~CPaletteMgr() { CPaletteMgr::Free(); }

void CPaletteMgr::Free() {}

DWORD CPaletteMgr::GetTypeId() { return 20; }
