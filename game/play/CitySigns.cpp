// The sign under the yard: the Scenic city plate and the Courier target-time sign.
#include "app/QorEngine.h"
#include "image/ImageSet.h"
#include "play/CityPicker.h"
#include "play/GameLogics.h"
#include "play/LevelParams.h"
#include "play/LogicRecord.h"
#include "play/SpriteNum.h"
#include "scene/AniObject.h"
#include "scene/SceneMgr.h"
#include "shell/GameUtil.h"

namespace {

#define STATE_SHOWN 15u
// The Courier sign's number sprites, by instance number (0 = none).
#define W_SIGN_MINUTES LOGIC_W_LOCAL
#define W_SIGN_SECONDS (LOGIC_W_LOCAL + 1)

// Both signs are placed at this one point.
const int kSignX = 400;
const int kSignY = 448;


void Show(CSceneObject* pObject, bool bShown) {
  if (!pObject) return;
  if (bShown)
    pObject->m_dwDrawFlags &= ~QOR_DRAW_HIDDEN;
  else
    pObject->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
}

// Finds a number sprite from the instance number in the sign's record. The type is checked before
// the cast, so an object of another type gives null, as does a missing one.
CSpriteNum* SignNumber(CSceneObject* pSign, int nWord) {
  CSceneMgr* pScene = pSign->m_pOwner ? pSign->m_pOwner->m_pSceneMgr : nullptr;
  const DWORD dwInstance = DWORD(pSign->GetLogic()->m_nWords[nWord]);
  CSceneObject* p = pScene && dwInstance ? pScene->FindRegistered(dwInstance) : nullptr;
  return p && p->GetTypeId() == QOR_TYPE_PARENTOBJECT ? static_cast<CSpriteNum*>(p) : nullptr;
}

}  // namespace

// Reads the current city on every run instead of being told of a change, so a new city shows the
// next time this runs. The first run also falls through to the update, so the right plate is up at
// once.
int CitySignLogic(CSceneObject* pSceneObject) {
  CAniObject* pObject = AsAniObject(pSceneObject);
  if (!pObject) return 1;
  CLogic* pLogic = pObject->GetLogic();
  if (pLogic->m_dwState == LOGIC_STATE_REMOVED) return 1;
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pLogic->m_dwState = STATE_SHOWN;
    pObject->SetImage("GAME_CITYSIGNS");
    pObject->m_nX = kSignX;
    pObject->m_nY = kSignY;
    pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
  }
  const int nCity = g_CityPicker.GetCity();
  // City 0 means none is set; the sign stays hidden but alive and returns once there is a city.
  if (nCity == 0) {
    Show(pObject, false);
    return 1;
  }
  Show(pObject, true);
  // Sign frames count from 0 and cities from 1: city 1 shows frame 0 and city 24 shows frame 23.
  if (pObject->m_pImageSet) pObject->SetImageSetFrame(pObject->m_pImageSet, nCity - 1);
  return 1;
}

// Makes the sign and its two number sprites on the first run, then refreshes visibility and values
// on every run. The sign is shown only outside bonus rounds.
int CityTimerSignLogic(CSceneObject* pSceneObject) {
  CAniObject* pObject = AsAniObject(pSceneObject);
  if (!pObject) return 1;
  CLogic* pLogic = pObject->GetLogic();
  if (pLogic->m_dwState == LOGIC_STATE_REMOVED) return 1;
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pLogic->m_dwState = STATE_SHOWN;
    pObject->SetImage("GAME_TIMERSIGN");
    pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
    pObject->m_nX = kSignX;
    pObject->m_nY = kSignY;
    CQorEngine* pEngine = pObject->m_pOwner;
    CSpriteNum* pMinutes =
        CSpriteNum::Create(pEngine, 1901, 0, "GAME_NUMBERS_AVGTIMER", 515, 449, pObject->m_nZ + 1, 1, 1, 0);
    // Placed from the sign's position, which must therefore be set first: 400 + 126 and 448 + 1
    // give 526, 449. The numbers go one layer above the sign.
    CSpriteNum* pSeconds = CSpriteNum::Create(pEngine, 1901, 0, "GAME_NUMBERS_AVGTIMER", pObject->m_nX + 126,
                                              pObject->m_nY + 1, pObject->m_nZ + 1, 2, 1, SPRITENUM_ZEROPAD);
    pLogic->m_nWords[W_SIGN_MINUTES] = pMinutes ? int(pMinutes->GetInstance()) : 0;
    pLogic->m_nWords[W_SIGN_SECONDS] = pSeconds ? int(pSeconds->GetInstance()) : 0;
  }
  CSpriteNum* pMinutes = SignNumber(pObject, W_SIGN_MINUTES);
  CSpriteNum* pSeconds = SignNumber(pObject, W_SIGN_SECONDS);
  const bool bShown = g_LevelParams.m_nBonusRound == 0;
  Show(pObject, bShown);
  // The numbers are separate objects with a hidden flag of their own, so hiding the sign does not
  // hide them. Either may be null if it could not be made.
  for (CSpriteNum* pNumber : {pMinutes, pSeconds}) {
    if (!pNumber) continue;
    if (bShown)
      pNumber->m_dwNumFlags &= ~SPRITENUM_HIDDEN;
    else
      pNumber->m_dwNumFlags |= SPRITENUM_HIDDEN;
  }
  int nMinutes = 0, nSeconds = 0;
  // A negative target becomes 0 before the cast to DWORD, which would turn it into a huge time. A
  // target of 95 seconds is passed on as 95000 ms.
  const int nTarget = g_LevelParams.m_nTargetSeconds > 0 ? g_LevelParams.m_nTargetSeconds : 0;
  MsToMinutesSeconds(DWORD(nTarget) * 1000u, &nMinutes, &nSeconds);
  if (pMinutes) pMinutes->SetValue(nMinutes);
  if (pSeconds) pSeconds->SetValue(nSeconds);
  return 1;
}
