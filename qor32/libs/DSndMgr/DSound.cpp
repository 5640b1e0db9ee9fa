/*
 * Wraps DirectSound buffers as sounds that can be filled, played, tuned and faded, and lets one
 * sound play over itself through duplicated buffers. The first voice holds the list of all its
 * voices, itself included. Playing a copy takes an idle voice from that list or duplicates the
 * buffer, moves the voice to the tail, then applies volume, pan, frequency and looping before
 * starting it. Fades are not run here: they are queued as events on the manager, which must stay
 * alive and ready for the sounds to work.
 */
#include "libs/DSndMgr/DSound.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "libs/DDrawMgr/DXErrors.h"
#include "libs/DSndMgr/DirectSoundMgr.h"
#include "libs/DSndMgr/SoundEvent.h"

#define DS_REPORT(hr) ReportDSError("qor32\\libs\\DSndMgr\\DSNDMGR.CPP", __LINE__, (hr))

namespace {

// Limits for frequencies worked out from a percentage; SetFrequency itself passes its argument on
// unclamped.
constexpr DWORD kMinFrequency = 101;
constexpr DWORD kMaxFrequency = 99999;

DWORD PlayTimeOf(DWORD dwBytes, DWORD dwByteRate) {
  // 64-bit: a long track at a high rate overflows 32 bits before the division.
  return (DWORD)((uint64_t)dwBytes * 1000 / dwByteRate);
}

}  // namespace

// ---- CDSound ----

CDSound::CDSound(CDirectSoundMgr* pMgr)
    : m_pBuffer(nullptr), m_pMgr(pMgr), m_dwPlayFlags(0), m_dwBaseFreq(0), m_lPan(0), m_lVolume(0),
      m_dwFreq(0), m_dwPlayTime(0), m_dwSize(0), m_dwBaseByteRate(0), m_dwByteRate(0), m_dwCaps(0) {}

CDSound::~CDSound() { ReleaseBuffer(); }

// Keeps the caller's reference without adding one, so the caller must not release the buffer
// afterwards. The previous buffer is released first. With a null buffer the format fields are
// still stored, but the result is false.
bool CDSound::Attach(LPDIRECTSOUNDBUFFER pBuffer, const WAVEFORMATEX& format, DWORD dwBytes, DWORD dwCaps) {
  ReleaseBuffer();
  m_pBuffer = pBuffer;
  m_dwCaps = dwCaps;
  m_dwBaseFreq = format.nSamplesPerSec;
  m_dwFreq = m_dwBaseFreq;
  m_dwBaseByteRate = format.nAvgBytesPerSec;
  m_dwByteRate = m_dwBaseByteRate;
  m_dwSize = dwBytes;
  // 176400 bytes at 88200 bytes per second give 2000 ms; a zero rate gives 0 instead of a division
  // by zero.
  m_dwPlayTime = m_dwByteRate ? PlayTimeOf(dwBytes, m_dwByteRate) : 0;
  m_lVolume = 0;
  m_lPan = 0;
  if (!pBuffer) return false;
  // Volume and pan are read only when the buffer was made with that control. These readings stay
  // fixed later and are what TakeVoice restores on a reused voice.
  if (dwCaps & DSBCAPS_CTRLVOLUME) pBuffer->GetVolume(&m_lVolume);
  if (dwCaps & DSBCAPS_CTRLPAN) pBuffer->GetPan(&m_lPan);
  return true;
}

void CDSound::ReleaseBuffer() {
  if (m_pBuffer) {
    m_pBuffer->Release();
    m_pBuffer = nullptr;
  }
}

bool CDSound::IsUsable() const { return m_pBuffer && m_pMgr && m_pMgr->IsReady(); }

bool CDSound::Play() {
  if (!IsUsable()) return false;
  HRESULT hr = m_pBuffer->Play(0, 0, m_dwPlayFlags);
  if (FAILED(hr)) {
    DS_REPORT(hr);
    return false;
  }
  return true;
}

bool CDSound::Stop() {
  if (!IsUsable()) return false;
  HRESULT hr = m_pBuffer->Stop();
  if (FAILED(hr)) {
    DS_REPORT(hr);
    return false;
  }
  // DirectSound keeps the play position when a buffer stops, so without the rewind the next Play
  // would resume in the middle.
  hr = m_pBuffer->SetCurrentPosition(0);
  if (FAILED(hr)) DS_REPORT(hr);
  return true;
}

bool CDSound::IsPlaying() {
  if (!IsUsable()) return false;
  DWORD dwStatus = 0;
  HRESULT hr = m_pBuffer->GetStatus(&dwStatus);
  if (FAILED(hr)) {
    DS_REPORT(hr);
    return false;
  }
  return (dwStatus & DSBSTATUS_PLAYING) != 0;
}

// Changes only the flags handed to the next Play; a buffer already playing goes on as it was
// started.
bool CDSound::SetLoop(bool bLoop) {
  if (!IsUsable()) return false;
  if (bLoop) m_dwPlayFlags |= DSBPLAY_LOOPING;
  else m_dwPlayFlags &= ~DWORD(DSBPLAY_LOOPING);
  return true;
}

bool CDSound::SetVolume(LONG lVolume) {
  if (!IsUsable() || !(m_dwCaps & DSBCAPS_CTRLVOLUME)) return false;
  if (lVolume < DSBVOLUME_MIN) lVolume = DSBVOLUME_MIN;
  if (lVolume > DSBVOLUME_MAX) lVolume = DSBVOLUME_MAX;
  HRESULT hr = m_pBuffer->SetVolume(lVolume);
  if (FAILED(hr)) {
    DS_REPORT(hr);
    return false;
  }
  return true;
}

bool CDSound::SetVolumePercent(int nPercent) { return SetVolume(CDirectSoundMgr::PercentToVolume(nPercent)); }

LONG CDSound::GetVolume() {
  if (!IsUsable() || !(m_dwCaps & DSBCAPS_CTRLVOLUME)) return 0;
  LONG lVolume = 0;
  HRESULT hr = m_pBuffer->GetVolume(&lVolume);
  if (FAILED(hr)) {
    DS_REPORT(hr);
    return 0;
  }
  return lVolume;
}

int CDSound::GetVolumePercent() {
  if (!IsUsable()) return 0;
  return CDirectSoundMgr::VolumeToPercent(GetVolume());
}

bool CDSound::SetPan(LONG lPan) {
  if (!IsUsable() || !(m_dwCaps & DSBCAPS_CTRLPAN)) return false;
  if (lPan < DSBPAN_LEFT) lPan = DSBPAN_LEFT;
  if (lPan > DSBPAN_RIGHT) lPan = DSBPAN_RIGHT;
  HRESULT hr = m_pBuffer->SetPan(lPan);
  if (FAILED(hr)) {
    DS_REPORT(hr);
    return false;
  }
  return true;
}

bool CDSound::SetPanPercent(int nPercent) { return SetPan(CDirectSoundMgr::PercentToPan(nPercent)); }

bool CDSound::SetFrequency(DWORD dwHz) {
  if (!IsUsable() || !(m_dwCaps & DSBCAPS_CTRLFREQUENCY)) return false;
  HRESULT hr = m_pBuffer->SetFrequency(dwHz);
  if (FAILED(hr)) {
    DS_REPORT(hr);
    return false;
  }
  m_dwFreq = dwHz;
  return true;
}

bool CDSound::SetFrequencyPercent(int nPercent) {
  if (!IsUsable() || !(m_dwCaps & DSBCAPS_CTRLFREQUENCY)) return false;
  // Worked from the base frequency, so repeated calls don't add up: 22050 Hz with 50 gives 33075,
  // and -100 gives 0, which is raised to 101. The 64-bit type keeps the product from overflowing
  // before the division.
  int64_t nHz = (int64_t)m_dwBaseFreq + (int64_t)m_dwBaseFreq * nPercent / 100;
  if (nHz < kMinFrequency) nHz = kMinFrequency;
  if (nHz > kMaxFrequency) nHz = kMaxFrequency;
  if (!SetFrequency((DWORD)nHz)) return false;
  int64_t nRate = (int64_t)m_dwBaseByteRate + (int64_t)m_dwBaseByteRate * nPercent / 100;
  if (nRate < 0) nRate = 0;
  if (nRate > 0xFFFFFFFFll) nRate = 0xFFFFFFFFll;
  m_dwByteRate = (DWORD)nRate;
  // A rate of 0, as at -100 percent, leaves the previous play time in place rather than dividing
  // by it.
  if (m_dwByteRate) m_dwPlayTime = PlayTimeOf(m_dwSize, m_dwByteRate);
  return true;
}

bool CDSound::FadeTo(int nTarget, DWORD dwDuration, bool bStopAtEnd) {
  if (!IsUsable()) return false;
  if (nTarget < 0) nTarget = 0;
  if (nTarget > 100) nTarget = 100;
  // A fade still pending on this voice goes first; otherwise two fades would both be setting its
  // volume.
  m_pMgr->RemoveEvents(this, SOUND_EVENT_FADE);
  if (dwDuration == 0) {
    SetVolumePercent(nTarget);
    return true;
  }
  // The fade starts from the volume the buffer has now. Once added, the event belongs to the
  // manager, which deletes it.
  CSoundFadeEvent* pFade = new (std::nothrow)
      CSoundFadeEvent(this, GetVolumePercent(), nTarget, dwDuration, CDirectSoundMgr::Now(), bStopAtEnd);
  if (!pFade) return false;
  m_pMgr->AddEvent(pFade);
  return true;
}

bool CDSound::PlayWith(int nVolume, int nPan, int nFrequency, bool bLoop) {
  if (!IsUsable()) return false;
  // The call stands left of the && so that it runs even after an earlier failure: a buffer without
  // pan control still plays, but the result is false.
  bool bOk = SetVolumePercent(nVolume);
  bOk = SetPanPercent(nPan) && bOk;
  bOk = SetFrequencyPercent(nFrequency) && bOk;
  bOk = SetLoop(bLoop) && bOk;
  bOk = Play() && bOk;
  return bOk;
}

bool CDSound::Fill(const void* pData, DWORD dwBytes, bool bReduce) {
  if (!IsUsable() || !pData || dwBytes == 0) return false;
  LPVOID apRegion[2] = {nullptr, nullptr};
  DWORD adwRegion[2] = {0, 0};
  HRESULT hr = m_pBuffer->Lock(0, dwBytes, &apRegion[0], &adwRegion[0], &apRegion[1], &adwRegion[1],
                               DSBLOCK_ENTIREBUFFER);
  if (FAILED(hr)) {
    DS_REPORT(hr);
    return false;
  }
  // dwBytes is the buffer's size; with bReduce the source holds two bytes for each of them.
  const BYTE* pSrc = static_cast<const BYTE*>(pData);
  DWORD dwLeft = dwBytes;
  // A lock can hand back two regions when the range wraps round the buffer's end. The source
  // pointer and the remaining count carry over from the first region to the second, and no more
  // than dwBytes are written.
  for (int r = 0; r < 2 && dwLeft > 0; r++) {
    DWORD n = adwRegion[r] < dwLeft ? adwRegion[r] : dwLeft;
    BYTE* pDst = static_cast<BYTE*>(apRegion[r]);
    if (!pDst) continue;
    if (bReduce) {
      for (DWORD i = 0; i < n; i++) {
        int16_t s;
        std::memcpy(&s, pSrc + 2 * i, 2);
        // 8-bit PCM is unsigned with silence at 128, so the sample is shifted up before its low
        // byte is dropped: -32768 becomes 0, 0 becomes 128 and 32767 becomes 255.
        pDst[i] = (BYTE)((s + 32768) >> 8);
      }
      pSrc += 2 * n;
    } else {
      std::memcpy(pDst, pSrc, n);
      pSrc += n;
    }
    dwLeft -= n;
  }
  hr = m_pBuffer->Unlock(apRegion[0], adwRegion[0], apRegion[1], adwRegion[1]);
  if (FAILED(hr)) {
    DS_REPORT(hr);
    return false;
  }
  return true;
}

// ---- CDSoundCopy ----

CDSoundCopy::CDSoundCopy(CDirectSoundMgr* pMgr)
    : CDSound(pMgr), m_pNextVoice(nullptr), m_pPrevVoice(nullptr), m_bEnabled(true), m_pFirstVoice(this) {}

CDSoundCopy::~CDSoundCopy() = default;

// ---- CDSoundDup ----

CDSoundDup::CDSoundDup(CDirectSoundMgr* pMgr)
    : CDSoundCopy(pMgr), m_pNextSound(nullptr), m_pPrevSound(nullptr), m_pVoiceHead(this), m_pVoiceTail(this) {}

CDSoundDup::~CDSoundDup() { FreeVoices(); }

// Reads the next link before deleting a voice, and skips this object, which sits in its own list.
// Afterwards the list holds just this voice again, so the sound can still be played.
void CDSoundDup::FreeVoices() {
  for (CDSoundCopy* pVoice = m_pVoiceHead; pVoice;) {
    CDSoundCopy* pNext = pVoice->m_pNextVoice;
    if (pVoice != this) delete pVoice;
    pVoice = pNext;
  }
  m_pVoiceHead = m_pVoiceTail = this;
  m_pNextVoice = m_pPrevVoice = nullptr;
}

// A missing neighbour means the voice was at that end, so the head or tail moves instead. The
// voice is not deleted and leaves with both links null.
void CDSoundDup::Unlink(CDSoundCopy* pVoice) {
  if (pVoice->m_pPrevVoice) pVoice->m_pPrevVoice->m_pNextVoice = pVoice->m_pNextVoice;
  else m_pVoiceHead = pVoice->m_pNextVoice;
  if (pVoice->m_pNextVoice) pVoice->m_pNextVoice->m_pPrevVoice = pVoice->m_pPrevVoice;
  else m_pVoiceTail = pVoice->m_pPrevVoice;
  pVoice->m_pNextVoice = pVoice->m_pPrevVoice = nullptr;
}

void CDSoundDup::LinkHead(CDSoundCopy* pVoice) {
  pVoice->m_pPrevVoice = nullptr;
  pVoice->m_pNextVoice = m_pVoiceHead;
  if (m_pVoiceHead) m_pVoiceHead->m_pPrevVoice = pVoice;
  else m_pVoiceTail = pVoice;
  m_pVoiceHead = pVoice;
}

void CDSoundDup::MoveToTail(CDSoundCopy* pVoice) {
  if (pVoice == m_pVoiceTail) return;
  Unlink(pVoice);
  pVoice->m_pPrevVoice = m_pVoiceTail;
  if (m_pVoiceTail) m_pVoiceTail->m_pNextVoice = pVoice;
  else m_pVoiceHead = pVoice;
  m_pVoiceTail = pVoice;
}

// Searches from the head, so the idle voice that was started longest ago is reused first. Disabled
// voices are passed over. Returns null only when a new duplicate cannot be made.
CDSoundCopy* CDSoundDup::TakeVoice() {
  for (CDSoundCopy* pVoice = m_pVoiceHead; pVoice; pVoice = pVoice->m_pNextVoice) {
    if (!pVoice->m_bEnabled || pVoice->IsPlaying()) continue;
    // The last play may have changed these settings, so the voice returns to the values the sound
    // was made with. A control the buffer lacks just fails, and that result is ignored.
    pVoice->SetVolume(m_lVolume);
    pVoice->SetPan(m_lPan);
    pVoice->SetFrequency(m_dwBaseFreq);
    MoveToTail(pVoice);
    return pVoice;
  }
  LPDIRECTSOUNDBUFFER pBuffer = nullptr;
  HRESULT hr = m_pMgr->GetDevice()->DuplicateSoundBuffer(m_pBuffer, &pBuffer);
  if (FAILED(hr)) {
    DS_REPORT(hr);
    return nullptr;
  }
  CDSoundCopy* pVoice = new (std::nothrow) CDSoundCopy(m_pMgr);
  if (!pVoice) {
    pBuffer->Release();
    return nullptr;
  }
  // A duplicate has the same format and size as its source, so the values are copied from this
  // voice; it starts at the base frequency and base byte rate.
  pVoice->m_pBuffer = pBuffer;
  pVoice->m_dwCaps = m_dwCaps;
  pVoice->m_dwBaseFreq = m_dwBaseFreq;
  pVoice->m_dwFreq = m_dwBaseFreq;
  pVoice->m_dwSize = m_dwSize;
  pVoice->m_dwBaseByteRate = m_dwBaseByteRate;
  pVoice->m_dwByteRate = m_dwBaseByteRate;
  pVoice->m_dwPlayTime = m_dwPlayTime;
  pVoice->m_pFirstVoice = this;
  LinkHead(pVoice);
  MoveToTail(pVoice);
  return pVoice;
}

bool CDSoundDup::PlayCopy(int nVolume, int nPan, int nFrequency, bool bLoop) {
  if (!IsUsable()) return false;
  CDSoundCopy* pVoice = TakeVoice();
  if (!pVoice) return false;
  return pVoice->PlayWith(nVolume, nPan, nFrequency, bLoop);
}

bool CDSoundDup::StopAll() {
  if (!IsUsable()) return false;
  bool bOk = true;
  // Stop is called on each voice even after one has failed; a single failure makes the result
  // false.
  for (CDSoundCopy* pVoice = m_pVoiceHead; pVoice; pVoice = pVoice->m_pNextVoice) bOk = pVoice->Stop() && bOk;
  return bOk;
}

int CDSoundDup::GetVoiceCount() const {
  int n = 0;
  for (CDSoundCopy* pVoice = m_pVoiceHead; pVoice; pVoice = pVoice->m_pNextVoice) n++;
  return n;
}

CDSoundCopy* CDSoundDup::GetVoice(int nIndex) const {
  if (nIndex < 0) return nullptr;
  CDSoundCopy* pVoice = m_pVoiceHead;
  while (pVoice && nIndex-- > 0) pVoice = pVoice->m_pNextVoice;
  // Only a search that reached its index leaves nIndex at -1. With two voices, index 1 returns the
  // second, while index 2 runs off the list with 0 left and returns null.
  return nIndex < 0 ? pVoice : nullptr;
}
