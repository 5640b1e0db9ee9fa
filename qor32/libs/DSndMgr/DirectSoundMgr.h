#pragma once

#include "directx/dsound.h"
#include "win32/windows.h"

class CDSound;
class CDSoundDup;
class CSoundEvent;

// Percent 0..100 -> DirectSound volume in hundredths of a decibel; built by the manager's
// constructor (every halving of the percent costs 10 dB).
extern LONG g_alVolumeTable[101];

// Capability flags of the buffers the engine makes for its sounds.
#define QOR_SOUND_CAPS 0x100EA
// CDirectSoundMgr::LoadWave / CreateFromFormat option: reduce 16-bit PCM to 8 bits.
#define QOR_SOUND_REDUCE8 0x1
// CDirectSoundMgr::Update: take the time from the clock.
#define QOR_SOUND_NOW 0xFFFFFFFFu

// Owns the DirectSound device, every sound it made and the pending timed events (fades).
// UI thread only. Every operation does nothing and returns 0/null while not ready.
class CDirectSoundMgr {
public:
  CDirectSoundMgr();
  virtual ~CDirectSoundMgr();

  // Opens the default device at the given cooperative level (1 normal, 2 priority).
  bool Init(HWND hWnd, DWORD dwCoopLevel, DWORD dwFlags);
  // Releases every sound, then the device. Safe twice.
  void Term();
  bool IsReady() const { return m_bReady; }

  // PCM formats only (tag 1) and a size above 0; the buffer is left unfilled.
  CDSoundDup* CreateBuffer(const WAVEFORMATEX* pFormat, DWORD dwBytes, DWORD dwCaps);
  // A RIFF/WAVE image of dwImageSize bytes: walked, converted to PCM when compressed, filled.
  CDSoundDup* LoadWave(const void* pImage, DWORD dwImageSize, DWORD dwCaps, DWORD dwOptions);
  // A format record and its sample data; compressed formats are converted to PCM first.
  CDSoundDup* CreateFromFormat(const WAVEFORMATEX* pFormat, const void* pData, DWORD dwBytes,
                               DWORD dwCaps, DWORD dwOptions);
  // Drops the sound's pending events, releases its buffers and deletes it. Null is ignored.
  void ReleaseSound(CDSoundDup* pSound);

  // Runs the pending events once per millisecond value. dwTime QOR_SOUND_NOW (-1) = the clock.
  // 0 when not ready or nothing is pending, else 1.
  int Update(DWORD dwTime);

  LPDIRECTSOUND GetDevice() const { return m_pDS; }
  DWORD GetCoopLevel() const { return m_dwCoopLevel; }
  DWORD GetFlags() const { return m_dwFlags; }

  // Conversions between percent and DirectSound units; out-of-range input is clamped.
  static LONG PercentToVolume(int nPercent);
  static int VolumeToPercent(LONG lVolume);
  static LONG PercentToPan(int nPercent);

  // The millisecond clock of fades and Update(-1); timeGetTime unless a test installs its own.
  static DWORD Now();
  static void SetClock(DWORD (*pfnClock)());

  // Event list, used by the sounds (fades). Kind 0 removes every kind.
  void AddEvent(CSoundEvent* pEvent);
  void RemoveEvents(const CDSound* pSound, int nKind);
  bool HasEvents() const { return m_pEvents != nullptr; }

private:
  CDirectSoundMgr(const CDirectSoundMgr&) = delete;
  CDirectSoundMgr& operator=(const CDirectSoundMgr&) = delete;
  void UnlinkEvent(CSoundEvent* pEvent);

  CDSoundDup* m_pSounds;    // newest first, linked through CDSoundDup::m_pNextSound
  CSoundEvent* m_pEvents;   // newest first
  LPDIRECTSOUND m_pDS;
  bool m_bReady;
  bool m_bPassed;           // an event pass ran since Init
  DWORD m_dwLastPass;       // ms
  DWORD m_dwCoopLevel;
  DWORD m_dwFlags;
};

// The engine's manager, made and started by the engine context.
class CQorSoundMgr : public CDirectSoundMgr {
public:
  CQorSoundMgr();
  ~CQorSoundMgr() override;

  // CDirectSoundMgr::Init with flags 0.
  bool Init(HWND hWnd, DWORD dwCoopLevel);

private:
  DWORD m_dwWord1;
  DWORD m_dwWord2;
};
