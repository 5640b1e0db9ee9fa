#include "scene/TimedSpriteList.h"

CTimedSpriteList::CTimedSpriteList(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags) : CQorObject(pOwner, dwId, dwFlags) {}

CTimedSpriteList::~CTimedSpriteList() { CTimedSpriteList::Free(); }

void CTimedSpriteList::Free() {}

DWORD CTimedSpriteList::GetTypeId() { return 17; }
