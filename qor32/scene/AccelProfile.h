#pragma once

#include "win32/windows.h"

// Size of the saved form: the active word and 19 doubles.
#define ACCELPROFILE_SAVE_SIZE (4 + 19 * 8)

// One coordinate that accelerates from a start speed to a cruise speed, cruises, and decelerates
// so that it reaches the end value at the end speed; beyond both ends it goes on at those speeds.
class CAccelProfile {
public:
  CAccelProfile();

  void Init(double dT0, double dX0, double dStartSpeed, double dAccel, double dCruiseSpeed, double dEnd,
            double dEndSpeed, double dDecel);
  // The active flag before the call; inactive afterwards.
  bool Stop();
  bool IsActive() const { return m_bActive != 0; }

  // 0 when not active.
  double GetValue(double dTime) const;
  float GetValue(float fTime) const;
  int GetValue(int nTime) const;
  int GetValue(DWORD dwTime) const;

  // The active word and the 19 doubles in field order; the position behind them. Load refuses a
  // value that is not a finite number and then leaves the profile as it was.
  BYTE* Save(BYTE* pOut) const;
  const BYTE* Load(const BYTE* pIn);

  BYTE m_bActive;
  double m_dT0, m_dX0, m_dStartSpeed, m_dAccel, m_dCruiseSpeed, m_dEnd, m_dEndSpeed, m_dDecel;
  double m_dT1;          // end of the acceleration
  double m_dAccelTime;   // its length
  double m_dX1;          // value reached
  double m_dDecelTime;
  double m_dDecelDist;
  double m_dAccelDist;
  double m_dCruiseDist;
  double m_dCruiseTime;
  double m_dT2;          // start of the deceleration
  double m_dX2;          // value there
  double m_dT3;          // end time
};
