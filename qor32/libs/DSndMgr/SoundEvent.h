#pragma once

#include "win32/windows.h"

class CDSound;

#define SOUND_EVENT_FADE 1

// A timed event of the sound manager, run by CDirectSoundMgr::Update.
class CSoundEvent {
public:
  CSoundEvent(int nKind, CDSound* pSound);
  virtual ~CSoundEvent();

  // False once the event is done; the manager then deletes it.
  virtual bool Run(DWORD dwNow) = 0;
  virtual void Finish() = 0;

  CSoundEvent* m_pNext;
  CSoundEvent* m_pPrev;
  int m_nKind;
  CDSound* m_pSound;
};

// Moves a sound's volume from one percent to another over a duration, then optionally stops it.
class CSoundFadeEvent : public CSoundEvent {
public:
  CSoundFadeEvent(CDSound* pSound, int nStart, int nTarget, DWORD dwDuration, DWORD dwStartTime,
                  bool bStopAtEnd);

  bool Run(DWORD dwNow) override;
  void Finish() override;

  bool m_bStopAtEnd;
  int m_nTarget;      // percent
  int m_nStart;       // percent
  DWORD m_dwDuration; // ms, above 0
  DWORD m_dwStartTime;
};
