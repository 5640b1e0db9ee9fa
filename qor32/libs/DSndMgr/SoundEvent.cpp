/*
 * Moves a sound's volume along a straight line over time and can stop the sound at the end. Run
 * derives the percent from the elapsed share of the duration and returns true while more calls are
 * needed; a sound that no longer plays ends its fade early. Finish skips to the end state.
 */
#include "libs/DSndMgr/SoundEvent.h"

#include <cstdint>

#include "libs/DSndMgr/DSound.h"

CSoundEvent::CSoundEvent(int nKind, CDSound* pSound)
    : m_pNext(nullptr), m_pPrev(nullptr), m_nKind(nKind), m_pSound(pSound) {}

CSoundEvent::~CSoundEvent() = default;

CSoundFadeEvent::CSoundFadeEvent(CDSound* pSound, int nStart, int nTarget, DWORD dwDuration, DWORD dwStartTime,
                                 bool bStopAtEnd)
    : CSoundEvent(SOUND_EVENT_FADE, pSound), m_bStopAtEnd(bStopAtEnd), m_nTarget(nTarget), m_nStart(nStart),
      m_dwDuration(dwDuration), m_dwStartTime(dwStartTime) {}

bool CSoundFadeEvent::Run(DWORD dwNow) {
  // Signed: a pass at a time before the start (or across the clock's wrap) is not "long after".
  LONG lElapsed = (LONG)(dwNow - m_dwStartTime);
  if (lElapsed < 0) lElapsed = 0;
  DWORD dwElapsed = (DWORD)lElapsed;
  bool bFinished = false;
  if (m_dwDuration == 0 || dwElapsed >= m_dwDuration) {
    dwElapsed = m_dwDuration;
    bFinished = true;
  }
  if (m_pSound->IsPlaying()) {
    // From 100 to 20 over 1000 ms, 250 ms in: -80 * 250 / 1000 = -20, so 80 percent.
    int64_t nSpan = (int64_t)(m_nTarget - m_nStart) * dwElapsed;
    int nPercent = m_nStart + (int)(m_dwDuration ? nSpan / (int64_t)m_dwDuration : (m_nTarget - m_nStart));
    m_pSound->SetVolumePercent(nPercent);
  } else {
    bFinished = true;
  }
  if (bFinished && m_bStopAtEnd) m_pSound->Stop();
  return !bFinished;
}

void CSoundFadeEvent::Finish() {
  if (!m_pSound->IsPlaying()) return;
  if (m_bStopAtEnd) m_pSound->Stop();
  else m_pSound->SetVolumePercent(m_nTarget);
}
