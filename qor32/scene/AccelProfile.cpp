/*
 * Turns a motion with a start, a cruise and an end speed into formulas that give the value at a
 * time. Init derives the phase boundaries once, and GetValue only picks the phase and evaluates
 * it, so times may be asked for in any order. Save and Load carry the derived numbers along with
 * the inputs, so a loaded profile needs no new Init.
 */
#include "scene/AccelProfile.h"

#include <cmath>
#include <initializer_list>

#include "scene/SaveBytes.h"

namespace {

int TruncToInt(double d) {
  // Only NaN differs from itself. This test and the two limits come first because converting a
  // double outside the int range is undefined.
  if (!(d == d)) return 0;
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return -2147483647 - 1;
  return int(d);
}

}  // namespace

CAccelProfile::CAccelProfile()
    : m_bActive(0),
      m_dT0(0), m_dX0(0), m_dStartSpeed(0), m_dAccel(0), m_dCruiseSpeed(0), m_dEnd(0), m_dEndSpeed(0), m_dDecel(0),
      m_dT1(0), m_dAccelTime(0), m_dX1(0), m_dDecelTime(0), m_dDecelDist(0), m_dAccelDist(0), m_dCruiseDist(0),
      m_dCruiseTime(0), m_dT2(0), m_dX2(0), m_dT3(0) {}

void CAccelProfile::Init(double dT0, double dX0, double dStartSpeed, double dAccel, double dCruiseSpeed, double dEnd,
                         double dEndSpeed, double dDecel) {
  m_dT0 = dT0;
  m_dX0 = dX0;
  m_dStartSpeed = dStartSpeed;
  m_dAccel = dAccel;
  m_dCruiseSpeed = dCruiseSpeed;
  m_dEnd = dEnd;
  m_dEndSpeed = dEndSpeed;
  m_dDecel = dDecel;

  // With start 0 at time 0, speeds 0, 10 and 0, acceleration 2, end 100 and deceleration -5, T1 is
  // 5 and X1 is 25; braking takes 2 and covers 10, which leaves 65 to cruise in 6.5, so T2 is
  // 11.5, X2 is 90 and T3 is 13.5.
  m_dT1 = dAccel != 0 ? dT0 + (dCruiseSpeed - dStartSpeed) / dAccel : dT0;
  m_dAccelTime = m_dT1 - dT0;
  m_dX1 = dX0 + dStartSpeed * m_dAccelTime + dAccel * m_dAccelTime * m_dAccelTime / 2;
  m_dAccelDist = m_dX1 - dX0;
  // dDecel is a signed acceleration, negative when slowing down, so the quotient comes out
  // positive.
  m_dDecelTime = dDecel != 0 ? (dEndSpeed - dCruiseSpeed) / dDecel : 0;
  m_dDecelDist = dCruiseSpeed * m_dDecelTime + dDecel * m_dDecelTime * m_dDecelTime / 2;
  m_dCruiseDist = dEnd - dX0 - m_dAccelDist - m_dDecelDist;
  m_dCruiseTime = dCruiseSpeed != 0 ? m_dCruiseDist / dCruiseSpeed : 0;
  m_dT2 = dT0 + m_dAccelTime + m_dCruiseTime;
  m_dX2 = m_dX1 + m_dCruiseDist;
  m_dT3 = dT0 + m_dAccelTime + m_dCruiseTime + m_dDecelTime;
  m_bActive = 1;
}

bool CAccelProfile::Stop() {
  bool bWas = m_bActive != 0;
  m_bActive = 0;
  return bWas;
}

double CAccelProfile::GetValue(double t) const {
  if (!m_bActive) return 0;
  if (t < m_dT0) return m_dX0 + (m_dT0 - t) * m_dStartSpeed;
  // A phase of zero length, such as T1 equal to T0 when dAccel is 0, is passed over by these
  // strict comparisons.
  if (t < m_dT1) {
    const double d = t - m_dT0;
    return m_dX0 + m_dStartSpeed * d + m_dAccel * d * d / 2;
  }
  if (t < m_dT2) return m_dX1 + m_dCruiseSpeed * (t - m_dT1);
  if (t < m_dT3) {
    const double d = t - m_dT2;
    return m_dX2 + m_dCruiseSpeed * d + m_dDecel * d * d / 2;
  }
  return m_dEnd + m_dEndSpeed * (t - m_dT3);
}

float CAccelProfile::GetValue(float fTime) const { return float(GetValue(double(fTime))); }
int CAccelProfile::GetValue(int nTime) const { return TruncToInt(GetValue(double(nTime))); }
int CAccelProfile::GetValue(DWORD dwTime) const { return TruncToInt(GetValue(double(dwTime))); }

BYTE* CAccelProfile::Save(BYTE* p) const {
  if (!p) return nullptr;
  p = PutU32(p, m_bActive);
  for (double d : {m_dT0, m_dX0, m_dStartSpeed, m_dAccel, m_dCruiseSpeed, m_dEnd, m_dEndSpeed, m_dDecel, m_dT1,
                   m_dAccelTime, m_dX1, m_dDecelTime, m_dDecelDist, m_dAccelDist, m_dCruiseDist, m_dCruiseTime,
                   m_dT2, m_dX2, m_dT3})
    p = PutF64(p, d);
  return p;
}

const BYTE* CAccelProfile::Load(const BYTE* p) {
  if (!p) return nullptr;
  DWORD dwActive;
  p = GetU32(p, &dwActive);
  double ad[19];
  for (double& d : ad) {
    p = GetF64(p, &d);
    if (!std::isfinite(d)) return nullptr;
  }
  // This order must match the list in Save, since the stored form carries no field names.
  double* apField[19] = {&m_dT0, &m_dX0, &m_dStartSpeed, &m_dAccel, &m_dCruiseSpeed, &m_dEnd, &m_dEndSpeed,
                         &m_dDecel, &m_dT1, &m_dAccelTime, &m_dX1, &m_dDecelTime, &m_dDecelDist, &m_dAccelDist,
                         &m_dCruiseDist, &m_dCruiseTime, &m_dT2, &m_dX2, &m_dT3};
  for (int i = 0; i < 19; ++i) *apField[i] = ad[i];
  m_bActive = dwActive != 0 ? 1 : 0;
  return p;
}
