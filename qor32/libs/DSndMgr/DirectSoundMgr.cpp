/*
 * Opens the DirectSound device, builds sounds from wave images or raw samples, and drives timed
 * events on them. Loading runs as a chain: the image is parsed, compressed data is converted to
 * 16-bit PCM, samples are optionally halved to 8 bits, and a buffer is created and then filled.
 * Sounds and events live in two linked lists owned by the manager, and an event points at its
 * voice, so events must be removed before that voice is deleted. Init must succeed before sounds
 * can be made, and Update must be called regularly for fades to advance.
 */
#include "libs/DSndMgr/DirectSoundMgr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "libs/DDrawMgr/DXErrors.h"
#include "libs/DSndMgr/DSound.h"
#include "libs/DSndMgr/SoundEvent.h"
#include "libs/DSndMgr/WaveData.h"

#define DS_REPORT(hr) ReportDSError("qor32\\libs\\DSndMgr\\DSNDMGR.CPP", __LINE__, (hr))

LONG g_alVolumeTable[101];

namespace {

DWORD (*s_pfnClock)() = nullptr;

void BuildVolumeTable() {
  // Set by hand because the formula would divide by zero. The rest follow it: 100 gives 0, 50
  // gives -1000, 25 gives -2000 and 1 gives -6643.
  g_alVolumeTable[0] = DSBVOLUME_MIN;
  for (int p = 1; p <= 100; p++) g_alVolumeTable[p] = (LONG)(-1000.0 * std::log2(100.0 / p));
}

}  // namespace

CDirectSoundMgr::CDirectSoundMgr()
    : m_pSounds(nullptr), m_pEvents(nullptr), m_pDS(nullptr), m_bReady(false), m_bPassed(false),
      m_dwLastPass(0), m_dwCoopLevel(0), m_dwFlags(0) {
  BuildVolumeTable();
}

CDirectSoundMgr::~CDirectSoundMgr() { Term(); }

bool CDirectSoundMgr::Init(HWND hWnd, DWORD dwCoopLevel, DWORD dwFlags) {
  // A second start begins afresh rather than leaking the first device.
  Term();
  HRESULT hr = DirectSoundCreate(nullptr, &m_pDS, nullptr);
  if (FAILED(hr)) {
    DS_REPORT(hr);
    m_pDS = nullptr;
    return false;
  }
  hr = m_pDS->SetCooperativeLevel(hWnd, dwCoopLevel);
  if (FAILED(hr)) {
    DS_REPORT(hr);
    m_pDS->Release();
    m_pDS = nullptr;
    return false;
  }
  m_dwLastPass = 0;
  // Forgets the last pass, so the first Update after a start runs whatever its time value is.
  m_bPassed = false;
  m_dwCoopLevel = dwCoopLevel;
  m_dwFlags = dwFlags;
  m_bReady = true;
  return true;
}

// Each release unlinks the list's head, which is what ends the first loop. Sounds go before the
// device because their buffers come from it.
void CDirectSoundMgr::Term() {
  while (m_pSounds) ReleaseSound(m_pSounds);
  while (m_pEvents) {
    CSoundEvent* pEvent = m_pEvents;
    m_pEvents = pEvent->m_pNext;
    delete pEvent;
  }
  if (m_pDS) {
    m_pDS->Release();
    m_pDS = nullptr;
  }
  m_bReady = false;
}

CDSoundDup* CDirectSoundMgr::CreateBuffer(const WAVEFORMATEX* pFormat, DWORD dwBytes, DWORD dwCaps) {
  if (!m_bReady || !pFormat || pFormat->wFormatTag != WAVE_FORMAT_PCM || dwBytes == 0) return nullptr;
  // Works on a copy so the caller's record stays unchanged; plain PCM carries no extra bytes,
  // hence cbSize 0.
  WAVEFORMATEX format = *pFormat;
  format.cbSize = 0;
  DSBUFFERDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(desc);
  desc.dwFlags = dwCaps;
  desc.dwBufferBytes = dwBytes;
  desc.lpwfxFormat = &format;
  LPDIRECTSOUNDBUFFER pBuffer = nullptr;
  HRESULT hr = m_pDS->CreateSoundBuffer(&desc, &pBuffer, nullptr);
  if (FAILED(hr)) {
    DS_REPORT(hr);
    return nullptr;
  }
  CDSoundDup* pSound = new (std::nothrow) CDSoundDup(this);
  if (!pSound) {
    pBuffer->Release();
    return nullptr;
  }
  pSound->Attach(pBuffer, format, dwBytes, dwCaps);
  // The manager owns the sound from here on: ReleaseSound or Term deletes it, not the caller.
  pSound->m_pNextSound = m_pSounds;
  if (m_pSounds) m_pSounds->m_pPrevSound = pSound;
  m_pSounds = pSound;
  return pSound;
}

CDSoundDup* CDirectSoundMgr::LoadWave(const void* pImage, DWORD dwImageSize, DWORD dwCaps, DWORD dwOptions) {
  if (!m_bReady) return nullptr;
  const BYTE* pFormatBytes = nullptr;
  DWORD dwFormatSize = 0;
  const BYTE* pData = nullptr;
  DWORD dwDataSize = 0;
  if (!ParseRiffWave(pImage, dwImageSize, &pFormatBytes, &dwFormatSize, &pData, &dwDataSize)) return nullptr;
  // The record is copied out of the chunk so nothing reads past it, extras included.
  std::vector<BYTE> format(std::max<DWORD>(dwFormatSize, sizeof(WAVEFORMATEX)), 0);
  std::memcpy(format.data(), pFormatBytes, dwFormatSize);
  WAVEFORMATEX* pFormat = reinterpret_cast<WAVEFORMATEX*>(format.data());
  if (pFormat->wFormatTag == WAVE_FORMAT_PCM) {
    // A PCM format chunk may be 16 bytes long and end before cbSize, so the field is forced to 0.
    // A compressed format must bring the field and all the extra bytes it announces: cbSize 32
    // needs a chunk of at least 50 bytes.
    pFormat->cbSize = 0;
  } else if (dwFormatSize < sizeof(WAVEFORMATEX) || sizeof(WAVEFORMATEX) + pFormat->cbSize > dwFormatSize) {
    return nullptr;
  }
  return CreateFromFormat(pFormat, pData, dwDataSize, dwCaps, dwOptions);
}

CDSoundDup* CDirectSoundMgr::CreateFromFormat(const WAVEFORMATEX* pFormat, const void* pData, DWORD dwBytes,
                                              DWORD dwCaps, DWORD dwOptions) {
  if (!m_bReady || !pFormat || !pData || dwBytes == 0) return nullptr;
  WAVEFORMATEX format = *pFormat;
  void* pConverted = nullptr;
  if (format.wFormatTag != WAVE_FORMAT_PCM) {
    DWORD dwConverted = 0;
    // The converted samples are a separate allocation owned by this call. They are freed at the
    // end whether or not a sound was made, since Fill has copied them by then.
    if (!AcmToPcm16(pFormat, pData, dwBytes, &format, &pConverted, &dwConverted)) return nullptr;
    pData = pConverted;
    dwBytes = dwConverted;
  }
  bool bReduce = false;
  if ((dwOptions & QOR_SOUND_REDUCE8) && format.wBitsPerSample == 16) {
    // 16-bit stereo at 44100 Hz drops from 176400 to 88200 bytes per second and from 4 to 2 bytes
    // per block. dwBytes becomes the buffer's size, and Fill reads two source bytes for each.
    format.wBitsPerSample = 8;
    format.nAvgBytesPerSec /= 2;
    format.nBlockAlign /= 2;
    dwBytes /= 2;
    bReduce = true;
  }
  CDSoundDup* pSound = CreateBuffer(&format, dwBytes, dwCaps);
  if (pSound && !pSound->Fill(pData, dwBytes, bReduce)) {
    ReleaseSound(pSound);
    pSound = nullptr;
  }
  std::free(pConverted);
  return pSound;
}

// The pointer is looked up in the list before it is used, so one that this manager doesn't hold is
// compared but not dereferenced.
void CDirectSoundMgr::ReleaseSound(CDSoundDup* pSound) {
  if (!pSound) return;
  bool bOurs = false;
  for (CDSoundDup* p = m_pSounds; p; p = p->m_pNextSound) {
    if (p == pSound) {
      bOurs = true;
      break;
    }
  }
  if (!bOurs) return;
  // Events may sit on any voice, not only the first.
  for (int i = 0; CDSoundCopy* pVoice = pSound->GetVoice(i); i++) RemoveEvents(pVoice, 0);
  pSound->ReleaseBuffer();
  if (pSound->m_pPrevSound) pSound->m_pPrevSound->m_pNextSound = pSound->m_pNextSound;
  else m_pSounds = pSound->m_pNextSound;
  if (pSound->m_pNextSound) pSound->m_pNextSound->m_pPrevSound = pSound->m_pPrevSound;
  delete pSound;
}

int CDirectSoundMgr::Update(DWORD dwTime) {
  if (!m_bReady || !m_pEvents) return 0;
  if (dwTime == QOR_SOUND_NOW) dwTime = Now();
  // A signed difference, so a pass after the millisecond clock wraps still counts as later.
  if (m_bPassed && (LONG)(dwTime - m_dwLastPass) <= 0) return 1;
  m_dwLastPass = dwTime;
  m_bPassed = true;
  for (CSoundEvent* pEvent = m_pEvents; pEvent;) {
    // Read before Run, because an event that returns false is unlinked and deleted. Events added
    // during the pass go to the head and wait for the next one.
    CSoundEvent* pNext = pEvent->m_pNext;
    if (!pEvent->Run(dwTime)) {
      UnlinkEvent(pEvent);
      delete pEvent;
    }
    pEvent = pNext;
  }
  return 1;
}

// Takes ownership: the event must come from new, as the manager deletes it when it ends or is
// removed.
void CDirectSoundMgr::AddEvent(CSoundEvent* pEvent) {
  if (!pEvent) return;
  pEvent->m_pPrev = nullptr;
  pEvent->m_pNext = m_pEvents;
  if (m_pEvents) m_pEvents->m_pPrev = pEvent;
  m_pEvents = pEvent;
}

void CDirectSoundMgr::UnlinkEvent(CSoundEvent* pEvent) {
  if (pEvent->m_pPrev) pEvent->m_pPrev->m_pNext = pEvent->m_pNext;
  else m_pEvents = pEvent->m_pNext;
  if (pEvent->m_pNext) pEvent->m_pNext->m_pPrev = pEvent->m_pPrev;
  pEvent->m_pNext = pEvent->m_pPrev = nullptr;
}

void CDirectSoundMgr::RemoveEvents(const CDSound* pSound, int nKind) {
  for (CSoundEvent* pEvent = m_pEvents; pEvent;) {
    CSoundEvent* pNext = pEvent->m_pNext;
    // Matches one voice exactly, so events on other voices of the same sound stay.
    if (pEvent->m_pSound == pSound && (nKind == 0 || pEvent->m_nKind == nKind)) {
      UnlinkEvent(pEvent);
      delete pEvent;
    }
    pEvent = pNext;
  }
}

LONG CDirectSoundMgr::PercentToVolume(int nPercent) {
  if (nPercent < 0) nPercent = 0;
  if (nPercent > 100) nPercent = 100;
  // The table is filled by the manager's constructor; before one has run, each entry is 0, which
  // is full volume.
  return g_alVolumeTable[nPercent];
}

// The inverse is approximate, as whole decibels are used and the result is truncated: 50 percent
// is -1000 and reads back as 50, but 90 percent is -152, counts as 1 dB and reads back as 93. The
// sign is ignored.
int CDirectSoundMgr::VolumeToPercent(LONG lVolume) {
  if (lVolume == 0) return 100;
  LONG lAbs = lVolume < 0 ? -lVolume : lVolume;
  if (lAbs > -DSBVOLUME_MIN) lAbs = -DSBVOLUME_MIN;
  // Whole decibels first: -1099 reads as -10 dB.
  return (int)(100.0 * std::pow(2.0, -(double)(lAbs / 100) / 10.0));
}

LONG CDirectSoundMgr::PercentToPan(int nPercent) {
  if (nPercent < -100) nPercent = -100;
  if (nPercent > 100) nPercent = 100;
  // The far side is attenuated: positive pans cut the left channel.
  return nPercent >= 0 ? -g_alVolumeTable[100 - nPercent] : g_alVolumeTable[100 + nPercent];
}

DWORD CDirectSoundMgr::Now() { return s_pfnClock ? s_pfnClock() : timeGetTime(); }

void CDirectSoundMgr::SetClock(DWORD (*pfnClock)()) { s_pfnClock = pfnClock; }

CQorSoundMgr::CQorSoundMgr() : m_dwWord1(0), m_dwWord2(0) {}

CQorSoundMgr::~CQorSoundMgr() = default;

bool CQorSoundMgr::Init(HWND hWnd, DWORD dwCoopLevel) { return CDirectSoundMgr::Init(hWnd, dwCoopLevel, 0); }
