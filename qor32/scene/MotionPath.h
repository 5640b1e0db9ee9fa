#pragma once

#include "win32/windows.h"

// A position as a function of time. The float and integer forms convert the time to the type of
// the path's own core, call it and convert the results back (integers truncated toward zero).
class CMotionPath {
public:
  virtual ~CMotionPath();
  virtual bool GetPosition(double dTime, double* pdX, double* pdY) = 0;
  virtual bool GetPosition(float fTime, float* pfX, float* pfY) = 0;
  virtual bool GetPosition(int nTime, int* pnX, int* pnY) = 0;
};

// A thrown object: straight in x, a parabola in y through a peak h above the start, from the
// start point to the end point in the given time. Times are ms; the core is the integer form.
class CArcPath : public CMotionPath {
public:
  CArcPath();

  // nCurrentX gives the path a head start when the object is already on its way. Always true.
  bool Init(int nStartMs, int nStartX, int nStartY, int nEndX, int nEndY, int nDurationMs, int nPeak,
            int nCurrentX, bool bHoldBeforeStart, bool bHoldAfterEnd);
  // The active flag before the call; the path is inactive afterwards.
  bool Stop();
  bool IsActive() const { return m_bActive != 0; }

  bool GetPosition(double dTime, double* pdX, double* pdY) override;
  bool GetPosition(float fTime, float* pfX, float* pfY) override;
  // False when not active.
  bool GetPosition(int nTimeMs, int* pnX, int* pnY) override;

  double GetDuration() const { return m_dDuration; }  // s
  double GetStartTime() const { return m_dStartTime; }  // s, the effective start

  BYTE m_bActive;
  BYTE m_bHoldBeforeStart;
  BYTE m_bHoldAfterEnd;
  double m_dDeltaX;
  double m_dDuration;   // s
  double m_dPeak;       // |peak height|
  double m_dGravity;
  double m_dStartTime;  // s, the start time minus the head start
  double m_dGivenStart; // s
  double m_dStartX, m_dStartY;
  double m_dSpeedX;
  double m_dSpeedY0;
  double m_dAbsSpeedX;
  double m_dEndX, m_dEndY;
  double m_dRemaining;  // s: the duration minus the head start (kept, not used)
};

struct KEYFRAME {
  double dTime;
  double dX;
  double dY;
};

// Straight lines between time-stamped points, held or looped after the last. Key times and the
// times asked for share one unit, whatever the caller uses. The core is the double form.
class CKeyframePath : public CMotionPath {
public:
  CKeyframePath();
  ~CKeyframePath() override;

  // False for a capacity below 1 or when the keys cannot be allocated.
  bool Init(double dStart, double dKeyBase, bool bLoop, int nCapacity);
  // False when not active, full, or a key of that time is there already.
  bool AddKey(double dTime, double dX, double dY);
  void Free();
  bool Stop();
  bool IsActive() const { return m_bActive != 0; }
  bool IsFinished() const { return m_bFinished != 0; }
  int GetCount() const { return m_nCount; }

  // False when not active or without keys.
  bool GetPosition(double dTime, double* pdX, double* pdY) override;
  bool GetPosition(float fTime, float* pfX, float* pfY) override;
  bool GetPosition(int nTime, int* pnX, int* pnY) override;

  BYTE m_bActive;
  double m_dStart;
  double m_dKeyBase;
  BYTE m_bLoop;
  BYTE m_bFinished;
  double m_dLoopOffset;
  int m_nCapacity;
  int m_nCount;
  KEYFRAME* m_pKeys;  // owned, m_nCapacity entries sorted by time
  int m_nIndex;
};
