/*
 * Plays an animation as a list of records on one display object. While a wait is running, Step
 * only counts it down; otherwise it applies the current record's image, motion and sound, sets the
 * wait from the record, and lets Advance choose the record for next time. The order matters,
 * because Advance tests the frame that the image operation has just set, and its jump to record 1
 * clears the wait. Attach gives the player its object and Start its animation, in that order,
 * since Attach drops the animation.
 */
#include "scene/AniPlayer.h"

#include <cmath>
#include <cstdint>

#include "app/AniMap.h"
#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "image/ImageSet.h"
#include "libs/DSndMgr/DSound.h"
#include "libs/DSndMgr/SoundEntry.h"
#include "scene/AniObject.h"
#include "scene/ObjectSave.h"
#include "scene/SceneMgr.h"

namespace {

DWORD g_dwAniRandState = 0;
bool g_bAniRandSeeded = false;

// Positions and frame numbers move with wrap-around arithmetic: an unset coordinate plus a step
// must not be undefined behaviour.
int AddWrapped(int a, int b) { return (int)((uint32_t)a + (uint32_t)b); }

bool FitsInt(int64_t n) { return n >= INT32_MIN && n <= INT32_MAX; }

}  // namespace

int AniRandom() {
  if (!g_bAniRandSeeded) {
    g_dwAniRandState = timeGetTime();
    g_bAniRandSeeded = true;
  }
  // Seeded with 1, the first state is 2745024 and the result 41; results lie between 0 and 32767.
  g_dwAniRandState = g_dwAniRandState * 214013u + 2531011u;
  return (int)((g_dwAniRandState >> 16) & 0x7FFF);
}

void AniRandomSeed(DWORD dwSeed) {
  g_dwAniRandState = dwSeed;
  // Keeps the first AniRandom from replacing this seed with the timer, so equal seeds give equal
  // picks.
  g_bAniRandSeeded = true;
}

CAniPlayer::CAniPlayer(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags)
    : CQorObject(pOwner, dwId, dwFlags),
      m_pObject(nullptr),
      m_pAnimation(nullptr),
      m_nIndex(0),
      m_dwWait(0),
      m_dwTimed(1),
      m_dwFinished(1),
      m_dwMode(0),
      m_nValue(0),
      m_nPrevValue(0),
      m_fSpeed(1.0f) {}

CAniPlayer::~CAniPlayer() = default;

void CAniPlayer::Attach(CAniObject* pObject) {
  m_pObject = pObject;
  m_pAnimation = nullptr;
  m_fSpeed = 1.0f;
  m_dwTimed = 1;
  m_dwFinished = 1;
  CQorEngine* pEngine = pObject && pObject->m_pOwner ? pObject->m_pOwner : m_pOwner;
  m_dwMode = (pEngine && (pEngine->m_dwFlags & QOR_ANI_RETURN_MODE)) ? 1 : 0;
}

CAniFrame* CAniPlayer::GetRecord() const { return m_pAnimation ? m_pAnimation->GetFrame(m_nIndex) : nullptr; }

int CAniPlayer::ValueOfRecord(int nIndex) const {
  CAniFrame* pRec = m_pAnimation ? m_pAnimation->GetFrame(nIndex) : nullptr;
  return pRec ? pRec->m_nValue : 0;
}

void CAniPlayer::Start(CAnimation* pAnimation) {
  m_pAnimation = pAnimation;
  if (!pAnimation) return;
  m_nIndex = 0;
  m_dwWait = 0;
  m_dwFinished = 0;
  m_nValue = m_nPrevValue = ValueOfRecord(0);
  m_fSpeed = pAnimation->m_fSpeed;
}

void CAniPlayer::Restart(bool bClearWait) {
  m_nIndex = 0;
  m_dwFinished = 0;
  m_nValue = m_nPrevValue = ValueOfRecord(0);
  m_fSpeed = 1.0f;
  if (bClearWait) m_dwWait = 0;
}

void CAniPlayer::Goto(int nIndex) {
  if (!m_pAnimation || nIndex < 0 || nIndex >= m_pAnimation->GetFrameCount()) nIndex = 0;
  m_nIndex = nIndex;
  m_dwFinished = 0;
  m_dwWait = 0;
  m_nPrevValue = m_nValue;
  m_nValue = ValueOfRecord(nIndex);
}

void CAniPlayer::NextRecord() {
  const int nCount = m_pAnimation ? m_pAnimation->GetFrameCount() : 0;
  // After the last record it starts over: with three records the index runs 0, 1, 2, 0.
  m_nIndex = (m_nIndex + 1 < nCount) ? m_nIndex + 1 : 0;
  m_nPrevValue = m_nValue;
  m_nValue = ValueOfRecord(m_nIndex);
}

void CAniPlayer::ApplyImage(const CAniFrame* pRec) {
  CImageSet* pSet = m_pObject->m_pImageSet;
  if (!pSet) return;
  const int nFrame = m_pObject->m_nFrame;
  const int nFirst = pSet->GetLowest(), nLast = pSet->GetHighest();
  int nNew = nFrame;
  switch (pRec->m_nImageOp) {
    case ANI_IMAGE_NEXT: {
      const int64_t n = (int64_t)nFrame + 1;
      nNew = FitsInt(n) && pSet->GetFrame((int)n) ? (int)n : nFirst;
      break;
    }
    case ANI_IMAGE_PREV:
      // nFrame is above nFirst when 1 is subtracted, so this cannot overflow.
      nNew = nFrame <= nFirst ? nLast : nFrame - 1;
      break;
    case ANI_IMAGE_SET:
      nNew = pRec->m_nArg;
      break;
    case ANI_IMAGE_FIRST:
      nNew = nFirst;
      break;
    case ANI_IMAGE_LAST:
      nNew = nLast;
      break;
    case ANI_IMAGE_ADD: {
      const int64_t n = (int64_t)nFrame + pRec->m_nArg;
      // Stops at the end instead of wrapping: with frames 1 to 8, frame 6 plus 4 gives 8.
      nNew = FitsInt(n) && pSet->GetFrame((int)n) ? (int)n : nLast;
      break;
    }
    case ANI_IMAGE_SUB: {
      const int64_t n = (int64_t)nFrame - pRec->m_nArg;
      nNew = FitsInt(n) && pSet->GetFrame((int)n) ? (int)n : nFirst;
      break;
    }
    default:
      return;
  }
  m_pObject->SetImageSetFrame(pSet, nNew);
}

void CAniPlayer::ApplyMotion(const CAniFrame* pRec) {
  // Cleared for each record, so a draw offset lasts only until the next record runs.
  m_pObject->m_nDrawOffsetX = 0;
  m_pObject->m_nDrawOffsetY = 0;
  switch (pRec->m_nMotionOp) {
    case ANI_MOTION_OFFSET:
      m_pObject->m_nDrawOffsetX = pRec->m_nMotionX;
      m_pObject->m_nDrawOffsetY = pRec->m_nMotionY;
      break;
    case ANI_MOTION_MOVE: {
      // A mirrored object walks the other way.
      const int nDx = (m_pObject->m_dwDrawFlags & QOR_DRAW_MIRROR_LR) ? -pRec->m_nMotionX : pRec->m_nMotionX;
      m_pObject->m_nX = AddWrapped(m_pObject->m_nX, nDx);
      m_pObject->m_nY = AddWrapped(m_pObject->m_nY, pRec->m_nMotionY);
      break;
    }
    case ANI_MOTION_PLACE:
      m_pObject->m_nX = pRec->m_nMotionX;
      m_pObject->m_nY = pRec->m_nMotionY;
      break;
    default:
      break;
  }
}

void CAniPlayer::PlaySound(const CAniFrame* pRec) {
  const int nCount = pRec->GetSoundCount();
  if (nCount <= 0) return;
  const bool bOnlyIfDrawn =
      (m_pObject->m_dwFlags & QOR_OBJ_SOUND_IF_DRAWN) != 0 || (pRec->m_wFlags & ANIREC_IFDRAWN) != 0;
  // Without a frame, Draw leaves this state, so an object that shows nothing stays silent.
  if (bOnlyIfDrawn && m_pObject->m_Drawn.nState == -1) return;
  CQorEngine* pEngine = m_pObject->m_pOwner;
  CSoundSetMgr* pSoundSet = pEngine ? pEngine->m_pSoundSetMgr : nullptr;
  // nCount is above 0 here and AniRandom is never negative, so the remainder is a valid index.
  CSoundEntry* pEntry = pRec->GetSound(pSoundSet, AniRandom() % nCount);
  if (!pEntry || !pEntry->m_pSound) return;
  if (pRec->m_wFlags & ANIREC_POSITIONAL) {
    pEntry->PlayPositional(m_pObject->m_nX, 0, 0, 0);
    return;
  }
  if (!g_bSoundEnabled) return;
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32.
  if (g_dwSceneTime - pEntry->m_dwLastStart < pEntry->m_dwMinInterval) return;
  pEntry->m_dwLastStart = g_dwSceneTime;
  pEntry->m_pSound->PlayCopy(g_nMasterVolume, 0, 0, false);
}

void CAniPlayer::Advance(const CAniFrame* pRec) {
  CImageSet* pSet = m_pObject ? m_pObject->m_pImageSet : nullptr;
  const int nFrame = m_pObject ? m_pObject->m_nFrame : -1;
  bool bNext = false;
  switch (pRec->m_nAdvance) {
    case ANI_ADVANCE_NEXT:
      bNext = true;
      break;
    case ANI_ADVANCE_IF_FRAME:
      // m_nArg also serves the image operation, so with an image set a record that sets frame
      // m_nArg passes this test in the same step.
      bNext = nFrame == pRec->m_nArg;
      break;
    case ANI_ADVANCE_IF_FIRST:
      bNext = pSet && nFrame == pSet->GetLowest();
      break;
    case ANI_ADVANCE_IF_LAST:
      bNext = pSet && nFrame == pSet->GetHighest();
      break;
    case ANI_ADVANCE_IF_SECOND:
      bNext = pSet && (int64_t)nFrame == (int64_t)pSet->GetLowest() + 1;
      break;
    case ANI_ADVANCE_IF_PENULTIMATE:
      bNext = pSet && (int64_t)nFrame == (int64_t)pSet->GetHighest() - 1;
      break;
    case ANI_ADVANCE_GOTO1:
      // Goto also clears the wait Step has just set, so the record after the jump runs on the next
      // call.
      Goto(1);
      return;
    case ANI_ADVANCE_RESTART:
      // The wait is kept, so the last record still lasts its full duration before the first one
      // runs.
      Restart(false);
      return;
    case ANI_ADVANCE_FINISH:
      m_dwFinished = 1;
      return;
    default:  // ANI_ADVANCE_STAY and anything unknown
      return;
  }
  // Without a move the same record runs again after its wait. One record can so play a whole set:
  // next image with advance on last, begun at frame 1 of 1 to 4, shows 2, 3 and 4 and then moves
  // on.
  if (bNext) NextRecord();
}

int CAniPlayer::Step(DWORD dwElapsed) {
  if (!m_pAnimation) return -1;
  if (m_dwWait > 0) {
    if (!m_dwTimed) {
      // A wait of 2 uses up two calls, and the third goes on to run a record.
      m_dwWait--;
      return m_nPrevValue;
    }
    if (dwElapsed < m_dwWait) {
      m_dwWait -= dwElapsed;
      return m_nPrevValue;
    }
    // What is left of the frame time is not carried into the next wait.
    m_dwWait = 0;
  }
  // Keeps the value of the record about to run, because Advance may put the next record's value in
  // m_nValue.
  m_nPrevValue = m_nValue;
  if (m_dwFinished) return m_nValue;
  CAniFrame* pRec = GetRecord();
  if (!pRec) {
    // A reload in place may have made the animation shorter.
    m_nIndex = 0;
    pRec = GetRecord();
    if (!pRec) return m_nValue;
  }
  if (m_pObject) {
    ApplyImage(pRec);
    ApplyMotion(pRec);
    PlaySound(pRec);
  }
  // A negative duration in a damaged item waits nothing rather than some 49 days.
  m_dwWait = pRec->m_nDuration > 0 ? (DWORD)pRec->m_nDuration : 0;
  m_dwTimed = (pRec->m_wFlags & ANIREC_STEPS) ? 0 : 1;
  if (m_fSpeed != 1.0f) {
    // The speed multiplies the wait: 100 becomes 200 at 2.0 and 50 at 0.5, so a larger value plays
    // slower.
    const double dWait = (double)m_dwWait * (double)m_fSpeed;
    m_dwWait = (std::isnan(dWait) || dWait <= 0.0) ? 0 : dWait >= 4294967295.0 ? 0xFFFFFFFFu : (DWORD)dWait;
  }
  Advance(pRec);
  // In this mode a value is handed out once: a record with value 7 and a wait answers 7, and the
  // following calls answer 0 until the wait is over.
  if (m_dwMode) {
    int nResult;
    if (m_dwWait > 0) {
      nResult = m_nPrevValue;
      m_nPrevValue = 0;
    } else {
      nResult = m_nValue;
      m_nValue = 0;
    }
    return nResult;
  }
  // While a wait is pending this is the value of the record just run, otherwise that of the record
  // Advance has chosen.
  return m_dwWait > 0 ? m_nPrevValue : m_nValue;
}

int CAniPlayer::OnMessage(CObjectStream* pStream, DWORD dwMessage, DWORD, DWORD) {
  if (!pStream) return 0;
  CQorEngine* pEngine = m_pObject && m_pObject->m_pOwner ? m_pObject->m_pOwner : m_pOwner;
  CAniMap* pMap = pEngine ? pEngine->m_pAniMap : nullptr;
  switch (dwMessage) {
    case OBJMSG_PREPARE:
    case OBJMSG_FIXUP:
      return 1;
    case OBJMSG_WRITE: {
      CString sName = pMap ? pMap->GetName(m_pAnimation) : CString();
      return pStream->WriteI32(m_nIndex) && pStream->WriteU32(m_dwWait) && pStream->WriteU32(m_dwTimed) &&
             pStream->WriteU32(m_dwFinished) && pStream->WriteU32(m_dwMode) && pStream->WriteI32(m_nValue) &&
             pStream->WriteI32(m_nPrevValue) && pStream->WriteF32(m_fSpeed) && pStream->WriteName(sName);
    }
    case OBJMSG_READ: {
      int nIndex = 0, nValue = 0, nPrev = 0;
      DWORD dwWait = 0, dwTimed = 0, dwFinished = 0, dwMode = 0;
      float fSpeed = 1.0f;
      CString sName;
      // Reads into locals, so a stream that ends early leaves the player as it was.
      if (!pStream->ReadI32(&nIndex) || !pStream->ReadU32(&dwWait) || !pStream->ReadU32(&dwTimed) ||
          !pStream->ReadU32(&dwFinished) || !pStream->ReadU32(&dwMode) || !pStream->ReadI32(&nValue) ||
          !pStream->ReadI32(&nPrev) || !pStream->ReadF32(&fSpeed) || !pStream->ReadName(&sName))
        return 0;
      m_nIndex = nIndex;
      m_dwWait = dwWait;
      m_dwTimed = dwTimed ? 1 : 0;
      m_dwFinished = dwFinished ? 1 : 0;
      m_dwMode = dwMode ? 1 : 0;
      m_nValue = nValue;
      m_nPrevValue = nPrev;
      // A damaged speed would make every wait meaningless.
      m_fSpeed = (std::isfinite(fSpeed) && fSpeed >= 0.0f) ? fSpeed : 1.0f;
      CAnimation* pAnimation = nullptr;
      if (sName.IsEmpty() || !pMap || !pMap->Lookup(sName, pAnimation)) pAnimation = nullptr;
      m_pAnimation = pAnimation;
      // Goto checks the stored index against the animation now found under the name and falls back
      // to 0.
      if (pAnimation) Goto(nIndex);
      return 1;
    }
    default:
      return 1;
  }
}
