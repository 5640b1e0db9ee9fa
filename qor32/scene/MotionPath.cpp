/*
 * Computes a position for a given time in two ways: a parabola solved once in CArcPath::Init, and
 * timed points between which CKeyframePath interpolates. Both give positions only after a
 * successful Init, and Stop ends that until the next one. The arc's result depends on the time
 * alone, while the keyframe path remembers its last key and its loop offset from call to call.
 */
#include "scene/MotionPath.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// Truncation toward zero that stays defined for values outside the int range.
int TruncToInt(double d) {
  // NaN is the one value unequal to itself; casting it, or a value beyond the int range, would be
  // undefined.
  if (!(d == d)) return 0;
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return -2147483647 - 1;
  return int(d);
}

}  // namespace

CMotionPath::~CMotionPath() = default;

CArcPath::CArcPath()
    : m_bActive(0),
      m_bHoldBeforeStart(0),
      m_bHoldAfterEnd(0),
      m_dDeltaX(0),
      m_dDuration(0),
      m_dPeak(0),
      m_dGravity(0),
      m_dStartTime(0),
      m_dGivenStart(0),
      m_dStartX(0),
      m_dStartY(0),
      m_dSpeedX(0),
      m_dSpeedY0(0),
      m_dAbsSpeedX(0),
      m_dEndX(0),
      m_dEndY(0),
      m_dRemaining(0) {}

bool CArcPath::Init(int nStartMs, int nStartX, int nStartY, int nEndX, int nEndY, int nDurationMs, int nPeak,
                    int nCurrentX, bool bHoldBeforeStart, bool bHoldAfterEnd) {
  m_dGivenStart = nStartMs * 0.001;
  m_dStartX = nStartX;
  m_dStartY = nStartY;
  m_dEndX = nEndX;
  m_dEndY = nEndY;
  // NOTE: a path of no duration would divide by zero; it is given one millisecond instead.
  m_dDuration = (nDurationMs > 0 ? nDurationMs : 1) * 0.001;
  m_bHoldBeforeStart = bHoldBeforeStart ? 1 : 0;
  m_bHoldAfterEnd = bHoldAfterEnd ? 1 : 0;
  m_dPeak = std::fabs(double(nPeak));
  m_dDeltaX = m_dEndX - m_dStartX;

  const double dFall = std::fabs(m_dStartY + m_dPeak - m_dEndY);
  const double dT = m_dDuration;
  if (m_dPeak == 0) {
    // No rise: a straight line to the end point keeps the path finite.
    m_dGravity = 0;
    m_dSpeedY0 = (m_dEndY - m_dStartY) / dT;
  } else {
    // Rise and fall share one gravity, and the time for a height grows with its square root, so
    // the duration is split by the root of fall over peak. From y 0 to y 0 with peak 100 in 1 s
    // the ratio is 1: the peak comes at 0.5 s, gravity is 800 and the first speed 400, and at 0.5
    // s the height is 200 - 100 = 100.
    const double dToPeak = dFall == 0 ? dT : dT / (std::sqrt(dFall / m_dPeak) + 1);
    m_dGravity = 2 * m_dPeak / (dToPeak * dToPeak);
    m_dSpeedY0 = m_dGravity * dToPeak;
  }
  m_dSpeedX = m_dDeltaX / dT;
  m_dAbsSpeedX = std::fabs(m_dSpeedX);

  double dHeadStart = 0;
  // A vertical path has no x speed to divide by, so it gets no head start.
  if (m_dAbsSpeedX > 0) {
    dHeadStart = nCurrentX < nEndX ? (nCurrentX - m_dStartX) / m_dAbsSpeedX : (m_dStartX - nCurrentX) / m_dAbsSpeedX;
  }
  // Moving the start back puts the object at nCurrentX at the given start time. From x 0 to 100 in
  // 1 s with the object at 25, the head start is 0.25 s.
  m_dStartTime = m_dGivenStart - dHeadStart;
  m_dRemaining = dT - dHeadStart;
  m_bActive = 1;
  return true;
}

bool CArcPath::Stop() {
  bool bWas = m_bActive != 0;
  m_bActive = 0;
  return bWas;
}

bool CArcPath::GetPosition(int nTimeMs, int* pnX, int* pnY) {
  if (!m_bActive) return false;
  const double t = nTimeMs * 0.001 - m_dStartTime;
  double dX, dY;
  if (t < 0 && m_bHoldBeforeStart) {
    dX = m_dStartX;
    dY = m_dStartY;
  } else if (t >= m_dDuration && m_bHoldAfterEnd) {
    dX = m_dEndX;
    dY = m_dEndY;
  } else {
    // Without the hold flags the same curve runs on before the start and past the end.
    dX = m_dStartX + m_dSpeedX * t;
    dY = m_dStartY + m_dSpeedY0 * t - m_dGravity * t * t / 2;
  }
  if (pnX) *pnX = TruncToInt(dX);
  if (pnY) *pnY = TruncToInt(dY);
  return true;
}

bool CArcPath::GetPosition(double dTime, double* pdX, double* pdY) {
  int nX = 0, nY = 0;
  // The time is cut to whole milliseconds and the position to whole units, so this form gains no
  // precision over the integer one.
  if (!GetPosition(TruncToInt(dTime), &nX, &nY)) return false;
  if (pdX) *pdX = nX;
  if (pdY) *pdY = nY;
  return true;
}

bool CArcPath::GetPosition(float fTime, float* pfX, float* pfY) {
  int nX = 0, nY = 0;
  if (!GetPosition(TruncToInt(fTime), &nX, &nY)) return false;
  if (pfX) *pfX = float(nX);
  if (pfY) *pfY = float(nY);
  return true;
}

CKeyframePath::CKeyframePath()
    : m_bActive(0),
      m_dStart(0),
      m_dKeyBase(0),
      m_bLoop(0),
      m_bFinished(0),
      m_dLoopOffset(0),
      m_nCapacity(0),
      m_nCount(0),
      m_pKeys(nullptr),
      m_nIndex(0) {}

CKeyframePath::~CKeyframePath() { Free(); }

void CKeyframePath::Free() {
  delete[] m_pKeys;
  m_pKeys = nullptr;
  m_nCapacity = 0;
  m_nCount = 0;
  m_bActive = 0;
}

bool CKeyframePath::Stop() {
  bool bWas = m_bActive != 0;
  m_bActive = 0;
  return bWas;
}

bool CKeyframePath::Init(double dStart, double dKeyBase, bool bLoop, int nCapacity) {
  Free();
  if (nCapacity < 1) return false;
  m_dStart = dStart;
  m_dKeyBase = dKeyBase;
  m_bLoop = bLoop ? 1 : 0;
  m_dLoopOffset = 0;
  m_nCount = 0;
  m_nIndex = 0;
  m_bFinished = 0;
  m_pKeys = new (std::nothrow) KEYFRAME[nCapacity];
  if (!m_pKeys) return false;
  m_nCapacity = nCapacity;
  m_bActive = 1;
  return true;
}

bool CKeyframePath::AddKey(double dTime, double dX, double dY) {
  if (!m_bActive || m_nCount >= m_nCapacity) return false;
  const double t = dTime - m_dKeyBase;
  // Searching from the end keeps the keys sorted, which GetPosition relies on; keys added in time
  // order move nothing.
  int nAt = m_nCount;
  while (nAt > 0) {
    if (m_pKeys[nAt - 1].dTime == t) return false;
    if (m_pKeys[nAt - 1].dTime < t) break;
    --nAt;
  }
  for (int i = m_nCount; i > nAt; --i) m_pKeys[i] = m_pKeys[i - 1];
  m_pKeys[nAt] = KEYFRAME{t, dX, dY};
  ++m_nCount;
  return true;
}

bool CKeyframePath::GetPosition(double dTime, double* pdX, double* pdY) {
  if (!m_bActive || m_nCount < 1) return false;
  // The last index is only where the search begins, so calls with close times take few steps.
  if (m_nIndex < 0 || m_nIndex >= m_nCount) m_nIndex = 0;
  double t = dTime - (m_dStart + m_dLoopOffset);
  const KEYFRAME* pKey = nullptr;
  int i = m_nIndex;
  if (t < m_pKeys[i].dTime) {
    while (i > 0 && t < m_pKeys[i - 1].dTime) --i;
    if (i == 0) pKey = &m_pKeys[0];
  } else if (t > m_pKeys[i].dTime) {
    while (i < m_nCount && t > m_pKeys[i].dTime) ++i;
    if (i == m_nCount) {
      const double dLength = m_pKeys[m_nCount - 1].dTime - m_pKeys[0].dTime;
      if (!m_bLoop || dLength <= 0) {
        // A loop of no length cannot wrap: it holds its last key like a path without loop.
        m_bFinished = 1;
        i = m_nCount - 1;
        pKey = &m_pKeys[i];
      } else {
        // All the wraps the time has passed at once, each adding one loop length.
        double dWraps = std::ceil((t - m_pKeys[m_nCount - 1].dTime) / dLength);
        if (dWraps < 1) dWraps = 1;
        // With keys from 0 to 10 and t at 25, ceil(15 / 10) gives 2 wraps: the offset grows by 20
        // and t becomes 5. The offset is kept, so the next call is measured from the current lap.
        m_dLoopOffset += dWraps * dLength;
        t -= dWraps * dLength;
        i = 0;
        while (i < m_nCount - 1 && t > m_pKeys[i].dTime) ++i;
      }
    }
  }
  m_nIndex = i;
  // Index 0 has no earlier key to interpolate from, and an exact hit needs no interpolation.
  if (!pKey && (i == 0 || t == m_pKeys[i].dTime)) pKey = &m_pKeys[i];
  double dX, dY;
  if (pKey) {
    dX = pKey->dX;
    dY = pKey->dY;
  } else {
    const KEYFRAME& a = m_pKeys[i - 1];
    const KEYFRAME& b = m_pKeys[i];
    const double f = (t - a.dTime) / (b.dTime - a.dTime);
    dX = a.dX + (b.dX - a.dX) * f;
    dY = a.dY + (b.dY - a.dY) * f;
  }
  if (pdX) *pdX = dX;
  if (pdY) *pdY = dY;
  return true;
}

bool CKeyframePath::GetPosition(float fTime, float* pfX, float* pfY) {
  double dX = 0, dY = 0;
  if (!GetPosition(double(fTime), &dX, &dY)) return false;
  if (pfX) *pfX = float(dX);
  if (pfY) *pfY = float(dY);
  return true;
}

bool CKeyframePath::GetPosition(int nTime, int* pnX, int* pnY) {
  double dX = 0, dY = 0;
  if (!GetPosition(double(nTime), &dX, &dY)) return false;
  if (pnX) *pnX = TruncToInt(dX);
  if (pnY) *pnY = TruncToInt(dY);
  return true;
}
