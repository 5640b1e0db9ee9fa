/*
 * Hangs a motion record, holding an arc path and a keyframe profile, on a logic's m_pAttached
 * slot, and computes fades and moves from clock times. The setters create the record on demand and
 * take ownership of what they are given, while the path and profile getters only look.
 */
#include "play/LogicRecord.h"

#include "scene/AniObject.h"
#include "scene/MotionPath.h"

CLogicMotion::CLogicMotion() : CQorObject(nullptr, QOR_NO_ID, 0), m_pPath(nullptr), m_pProfile(nullptr) {}

CLogicMotion::~CLogicMotion() {
  DeletePath();
  DeleteProfile();
}

void CLogicMotion::DeletePath() {
  delete m_pPath;
  m_pPath = nullptr;
}

void CLogicMotion::DeleteProfile() {
  delete m_pProfile;
  m_pProfile = nullptr;
}

// An attachment of another type is deleted and replaced, so pointers to it become invalid.
CLogicMotion* GetLogicMotion(CLogic* pLogic) {
  if (!pLogic) return nullptr;
  CLogicMotion* pMotion = dynamic_cast<CLogicMotion*>(pLogic->m_pAttached);
  if (!pMotion) {
    delete pLogic->m_pAttached;
    pMotion = new CLogicMotion();
    pLogic->m_pAttached = pMotion;
  }
  return pMotion;
}

// Creates nothing, so asking for a path leaves a different attachment in place.
CArcPath* GetLogicPath(CLogic* pLogic) {
  CLogicMotion* pMotion = pLogic ? dynamic_cast<CLogicMotion*>(pLogic->m_pAttached) : nullptr;
  return pMotion ? pMotion->m_pPath : nullptr;
}

CKeyframePath* GetLogicProfile(CLogic* pLogic) {
  CLogicMotion* pMotion = pLogic ? dynamic_cast<CLogicMotion*>(pLogic->m_pAttached) : nullptr;
  return pMotion ? pMotion->m_pProfile : nullptr;
}

// Owns pPath from the call on, even with a null logic, where it is deleted at once. Passing null
// clears the path.
void SetLogicPath(CLogic* pLogic, CArcPath* pPath) {
  CLogicMotion* pMotion = GetLogicMotion(pLogic);
  if (!pMotion) {
    delete pPath;
    return;
  }
  // Setting the same pointer again must not delete it, or the record would keep a dangling path.
  if (pMotion->m_pPath != pPath) pMotion->DeletePath();
  pMotion->m_pPath = pPath;
}

void SetLogicProfile(CLogic* pLogic, CKeyframePath* pProfile) {
  CLogicMotion* pMotion = GetLogicMotion(pLogic);
  if (!pMotion) {
    delete pProfile;
    return;
  }
  if (pMotion->m_pProfile != pProfile) pMotion->DeleteProfile();
  pMotion->m_pProfile = pProfile;
}

// Times are compared as signed differences so that a clock near its wrap still orders them.
int FadeInLevel(DWORD dwStart, DWORD dwEnd, DWORD dwNow) {
  // These two exits also cover equal start and end times, so the division below never sees a zero
  // span.
  if (int(dwNow - dwStart) <= 0) return 255;
  if (int(dwNow - dwEnd) >= 0) return 0;
  long long llSpan = (long long)int(dwEnd - dwStart);
  return int(255 + 255LL * (long long)int(dwStart - dwNow) / llSpan);
}

int FadeOutLevel(DWORD dwStart, DWORD dwEnd, DWORD dwNow) {
  if (int(dwNow - dwStart) <= 0) return 0;
  if (int(dwNow - dwEnd) >= 0) return 255;
  long long llSpan = (long long)int(dwEnd - dwStart);
  // A quarter of the way through, 255 * 250 / 1000 gives 63; FadeInLevel gives 192 at the same
  // moment.
  return int(255LL * (long long)int(dwNow - dwStart) / llSpan);
}

int LinearMove(int nFrom, int nTo, DWORD dwStart, DWORD dwEnd, DWORD dwNow) {
  if (int(dwNow - dwStart) <= 0) return nFrom;
  if (int(dwNow - dwEnd) >= 0) return nTo;
  long long llSpan = (long long)int(dwEnd - dwStart);
  // Widened to 64 bits so neither the difference nor the product overflows. Moving from 100 to 40,
  // a quarter of the way gives 100 - 15 = 85.
  return int(nFrom + (long long)int(dwNow - dwStart) * ((long long)nTo - nFrom) / llSpan);
}

// An animated object without a logic also yields null, so callers can use the logic of a non-null
// result.
CAniObject* AsAniObject(CSceneObject* pObject) {
  return pObject != nullptr && pObject->GetLogic() != nullptr ? dynamic_cast<CAniObject*>(pObject) : nullptr;
}
