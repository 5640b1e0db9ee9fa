#pragma once

#include "directx/dsound.h"
#include "win32/windows.h"

class CDirectSoundMgr;

// One playable DirectSound buffer. Every operation returns true on success and false on
// failure or while its manager is not ready. Percent arguments are clamped to their ranges.
class CDSound {
public:
  explicit CDSound(CDirectSoundMgr* pMgr);
  virtual ~CDSound();

  // Takes over the buffer and reads its caps, volume, pan and frequency.
  bool Attach(LPDIRECTSOUNDBUFFER pBuffer, const WAVEFORMATEX& format, DWORD dwBytes, DWORD dwCaps);
  void ReleaseBuffer();

  bool Play();
  // Stops and rewinds; a failed rewind is only reported.
  bool Stop();
  bool IsPlaying();
  bool SetLoop(bool bLoop);

  bool SetVolume(LONG lVolume);          // hundredths of a dB, -10000..0
  bool SetVolumePercent(int nPercent);   // 0..100
  LONG GetVolume();                      // 0 on failure
  int GetVolumePercent();
  bool SetPan(LONG lPan);                // hundredths of a dB, -10000..10000
  bool SetPanPercent(int nPercent);      // -100 left .. 100 right
  bool SetFrequency(DWORD dwHz);
  bool SetFrequencyPercent(int nPercent);  // change in percent of the base frequency

  // Fades the volume to nTarget percent over dwDuration ms; 0 ms sets it at once.
  bool FadeTo(int nTarget, DWORD dwDuration, bool bStopAtEnd);
  bool PlayWith(int nVolume, int nPan, int nFrequency, bool bLoop);

  // Copies dwBytes of sample data into the buffer; bReduce writes 16-bit samples as 8-bit.
  bool Fill(const void* pData, DWORD dwBytes, bool bReduce);

  LPDIRECTSOUNDBUFFER GetBuffer() const { return m_pBuffer; }
  CDirectSoundMgr* GetMgr() const { return m_pMgr; }
  DWORD GetSize() const { return m_dwSize; }
  DWORD GetPlayTime() const { return m_dwPlayTime; }
  DWORD GetBaseFrequency() const { return m_dwBaseFreq; }
  DWORD GetCurrentFrequency() const { return m_dwFreq; }
  DWORD GetByteRate() const { return m_dwByteRate; }
  DWORD GetCaps() const { return m_dwCaps; }

protected:
  bool IsUsable() const;

  LPDIRECTSOUNDBUFFER m_pBuffer;
  CDirectSoundMgr* m_pMgr;
  DWORD m_dwPlayFlags;     // DSBPLAY_LOOPING
  DWORD m_dwBaseFreq;      // Hz
  LONG m_lPan;             // as read from the buffer when made
  LONG m_lVolume;          // as read from the buffer when made
  DWORD m_dwFreq;          // Hz
  DWORD m_dwPlayTime;      // ms
  DWORD m_dwSize;          // bytes
  DWORD m_dwBaseByteRate;  // bytes per second
  DWORD m_dwByteRate;      // bytes per second
  DWORD m_dwCaps;

  friend class CDSoundDup;

private:
  CDSound(const CDSound&) = delete;
  CDSound& operator=(const CDSound&) = delete;
};

// A voice of a sound: the sound itself or one of its duplicates.
class CDSoundCopy : public CDSound {
public:
  explicit CDSoundCopy(CDirectSoundMgr* pMgr);
  ~CDSoundCopy() override;

  CDSoundCopy* m_pNextVoice;
  CDSoundCopy* m_pPrevVoice;
  bool m_bEnabled;
  CDSoundCopy* m_pFirstVoice;
};

// The sound callers hold and its first voice. Its voice list holds itself and every duplicate,
// running from least to most recently started; duplicates share its sample memory.
class CDSoundDup : public CDSoundCopy {
public:
  explicit CDSoundDup(CDirectSoundMgr* pMgr);
  ~CDSoundDup() override;

  // Plays on the first idle voice, or on a new duplicate when every voice is playing.
  bool PlayCopy(int nVolume, int nPan, int nFrequency, bool bLoop);
  bool StopAll();
  // Deletes the duplicates (not this voice).
  void FreeVoices();

  int GetVoiceCount() const;
  // Voice nIndex in list order (0 = head), or null.
  CDSoundCopy* GetVoice(int nIndex) const;

  CDSoundDup* m_pNextSound;  // the manager's sound list
  CDSoundDup* m_pPrevSound;

private:
  CDSoundCopy* TakeVoice();
  void MoveToTail(CDSoundCopy* pVoice);
  void Unlink(CDSoundCopy* pVoice);
  void LinkHead(CDSoundCopy* pVoice);

  CDSoundCopy* m_pVoiceHead;
  CDSoundCopy* m_pVoiceTail;
};
