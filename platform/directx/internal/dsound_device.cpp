/*
 * Mixes PCM sound buffers in software into one 16-bit stereo stream, behind the DirectSound
 * interfaces. The backend, or a manual pull, calls Device::Mix, which lets every registered buffer
 * add its resampled frames to a float accumulator and then converts the sum. Secondary buffers
 * register themselves with the device, and duplicates share their sample memory; primary buffers
 * hold no samples and only give access to the device's recorded format. The device mutex guards
 * the buffer list, play positions and gains, because mixing usually happens on another thread.
 * Buffers keep the device alive after the DirectSound object has gone.
 */
#include "dsound_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace trds {

// Starts true, so sound is heard until the application reports otherwise. It is atomic because the
// mixer reads it while another thread may set it.
std::atomic<bool> g_bForeground{true};

namespace {

constexpr uint64_t kOne = uint64_t(1) << 32;

// Hundredths of a decibel to a linear gain; DSBVOLUME_MIN is silence.
float DbToGain(LONG lHundredths) {
  if (lHundredths <= DSBVOLUME_MIN) return 0.0f;
  // Positive values are held at full gain, so a buffer is attenuated but never amplified.
  if (lHundredths >= 0) return 1.0f;
  // The divisor is 20 for amplitude decibels times 100 for hundredths: -2000 gives 0.1 and -600
  // gives about 0.5.
  return static_cast<float>(std::pow(10.0, lHundredths / 2000.0));
}

WAVEFORMATEX DefaultPrimaryFormat(DWORD dwRate) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = dwRate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 4;
  f.nAvgBytesPerSec = dwRate * 4;
  return f;
}

}  // namespace

bool IsValidPcmFormat(const WAVEFORMATEX& f) {
  if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (f.nChannels < 1 || f.nChannels > 2) return false;
  if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
  if (f.nSamplesPerSec < DSBFREQUENCY_MIN || f.nSamplesPerSec > DSBFREQUENCY_MAX) return false;
  // Frame counts and byte offsets are computed from nBlockAlign, so it has to agree with the other
  // fields: 4 for 16-bit stereo, 1 for 8-bit mono. This also rules out a division by zero.
  return f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

// ---- Device ----

Device::Device(DWORD dwMixRate) : m_PrimaryFormat(DefaultPrimaryFormat(dwMixRate)), m_dwMixRate(dwMixRate) {}

// The backend's mixer thread reads the buffer list and the accumulator: it stops before either goes.
Device::~Device() { m_pBackend.reset(); }

void Device::AddBuffer(Buffer* pBuffer) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Buffers.push_back(pBuffer);
}

// The list holds raw pointers. Waiting for the mutex here lets a running Mix finish before the
// buffer's destructor goes on.
void Device::RemoveBuffer(Buffer* pBuffer) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Buffers.erase(std::remove(m_Buffers.begin(), m_Buffers.end(), pBuffer), m_Buffers.end());
}

void Device::Mix(int16_t* pOut, uint32_t nFrames) {
  // Held for the whole block, so changes to volume, position or play state take effect between
  // blocks. Nothing called from here may take this mutex again.
  std::lock_guard<std::mutex> lock(m_Mutex);
  // The accumulator grows to the largest block seen and is then reused without allocating.
  if (m_Acc.size() < size_t(nFrames) * 2) m_Acc.resize(size_t(nFrames) * 2);
  float* pAcc = m_Acc.data();
  std::fill(pAcc, pAcc + size_t(nFrames) * 2, 0.0f);
  const bool bForeground = g_bForeground.load(std::memory_order_relaxed);
  for (Buffer* pBuffer : m_Buffers) pBuffer->MixInto(pAcc, nFrames, m_dwMixRate, bForeground);
  for (size_t i = 0; i < size_t(nFrames) * 2; ++i) {
    float s = pAcc[i];
    // Clamping waits until all buffers are summed, so opposite peaks can cancel: 30000 + 10000 -
    // 12000 gives 28000 with no clipping.
    s = s > 32767.0f ? 32767.0f : (s < -32768.0f ? -32768.0f : s);
    pOut[i] = static_cast<int16_t>(std::lrintf(s));
  }
}

// ---- Buffer ----

Buffer::Buffer(std::shared_ptr<Device> pDevice, DWORD dwCaps, const WAVEFORMATEX& format,
               std::shared_ptr<SampleMemory> pMemory)
    : m_pDevice(std::move(pDevice)), m_bPrimary(false), m_dwCaps(dwCaps), m_Format(format),
      m_pMemory(std::move(pMemory)) {
  m_Format.cbSize = 0;
  // Rounds down, so trailing bytes that do not fill a frame are never played: 10 bytes of 4-byte
  // frames make 2 frames.
  m_dwFrames = m_pMemory->dwBytes / m_Format.nBlockAlign;
  m_dwFrequency = m_Format.nSamplesPerSec;
  // Registration comes last because the mixer thread may call MixInto as soon as the buffer is
  // listed.
  m_pDevice->AddBuffer(this);
}

// A primary has no sample memory and is not registered for mixing, so methods must test m_bPrimary
// before they touch m_pMemory.
Buffer::Buffer(std::shared_ptr<Device> pDevice, DWORD dwCaps)
    : m_pDevice(std::move(pDevice)), m_bPrimary(true), m_dwCaps(dwCaps), m_Format{} {}

Buffer::~Buffer() {
  if (!m_bPrimary) m_pDevice->RemoveBuffer(this);
}

ULONG Buffer::AddRef() { return ++m_nRefs; }

ULONG Buffer::Release() {
  ULONG n = --m_nRefs;
  if (n == 0) delete this;
  return n;
}

HRESULT Buffer::GetCaps(LPDSBCAPS pCaps) {
  if (!pCaps || pCaps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
  pCaps->dwFlags = m_dwCaps;
  // Mixing is done in software, so a buffer created without a location flag reports that location.
  if (!(m_dwCaps & (DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE))) pCaps->dwFlags |= DSBCAPS_LOCSOFTWARE;
  pCaps->dwBufferBytes = m_bPrimary ? 0 : m_pMemory->dwBytes;
  pCaps->dwUnlockTransferRate = 0;
  pCaps->dwPlayCpuOverhead = 0;
  return DS_OK;
}

// The lead is a hundredth of a second, at least one frame and at most the whole buffer. At 22050
// Hz that is 220 frames, or 880 bytes in 16-bit stereo. The caller holds the device mutex.
DWORD Buffer::WriteLeadBytes() const {
  // DirectSound keeps the write cursor a little ahead of the play cursor while playing.
  DWORD dwFrames = std::max<DWORD>(1, m_dwFrequency / 100);
  return std::min<DWORD>(dwFrames, m_dwFrames) * m_Format.nBlockAlign;
}

HRESULT Buffer::GetCurrentPosition(LPDWORD pdwPlay, LPDWORD pdwWrite) {
  if (m_bPrimary) return DSERR_PRIOLEVELNEEDED;
  std::lock_guard<std::mutex> lock(m_pDevice->m_Mutex);
  // The upper 32 bits of m_qPos hold the whole frame and the lower 32 the fraction, which is
  // dropped here: frame 2.5 with 4-byte frames reports byte 8.
  DWORD dwPlay = DWORD(m_qPos >> 32) * m_Format.nBlockAlign;
  DWORD dwWrite = dwPlay;
  if (m_bPlaying && m_pMemory->dwBytes > 0) {
    DWORD dwSpan = m_dwFrames * m_Format.nBlockAlign;
    // The write cursor wraps with the buffer: play at 3600 plus a lead of 880 in a 4000-byte
    // buffer gives 480. A stopped buffer reports both cursors at the same place.
    dwWrite = dwSpan ? (dwPlay + WriteLeadBytes()) % dwSpan : 0;
  }
  if (pdwPlay) *pdwPlay = dwPlay;
  if (pdwWrite) *pdwWrite = dwWrite;
  return DS_OK;
}

HRESULT Buffer::GetFormat(LPWAVEFORMATEX pFormat, DWORD dwSize, LPDWORD pdwWritten) {
  if (!pFormat && !pdwWritten) return DSERR_INVALIDPARAM;
  WAVEFORMATEX f;
  if (m_bPrimary) {
    // The primary format belongs to the device and SetFormat can change it, hence the lock. A
    // secondary buffer's own format is fixed at construction.
    std::lock_guard<std::mutex> lock(m_pDevice->m_Mutex);
    f = m_pDevice->m_PrimaryFormat;
  } else {
    f = m_Format;
  }
  DWORD dwCopy = std::min<DWORD>(dwSize, sizeof(WAVEFORMATEX));
  if (pFormat) std::memcpy(pFormat, &f, dwCopy);
  // With a null pFormat the call is a size query and reports the full structure size; otherwise it
  // reports the bytes copied, which a small dwSize cuts short.
  if (pdwWritten) *pdwWritten = pFormat ? dwCopy : DWORD(sizeof(WAVEFORMATEX));
  return DS_OK;
}

HRESULT Buffer::GetVolume(LPLONG plVolume) {
  if (!plVolume) return DSERR_INVALIDPARAM;
  if (!(m_dwCaps & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  std::lock_guard<std::mutex> lock(m_pDevice->m_Mutex);
  *plVolume = m_lVolume;
  return DS_OK;
}

HRESULT Buffer::GetPan(LPLONG plPan) {
  if (!plPan) return DSERR_INVALIDPARAM;
  if (!(m_dwCaps & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  std::lock_guard<std::mutex> lock(m_pDevice->m_Mutex);
  *plPan = m_lPan;
  return DS_OK;
}

HRESULT Buffer::GetFrequency(LPDWORD pdwFrequency) {
  if (!pdwFrequency) return DSERR_INVALIDPARAM;
  if (m_bPrimary || !(m_dwCaps & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  std::lock_guard<std::mutex> lock(m_pDevice->m_Mutex);
  *pdwFrequency = m_dwFrequency;
  return DS_OK;
}

HRESULT Buffer::GetStatus(LPDWORD pdwStatus) {
  if (!pdwStatus) return DSERR_INVALIDPARAM;
  if (m_bPrimary) {
    // The primary always plays: the device mixes into it.
    *pdwStatus = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
    return DS_OK;
  }
  std::lock_guard<std::mutex> lock(m_pDevice->m_Mutex);
  *pdwStatus = m_bPlaying ? (DSBSTATUS_PLAYING | (m_bLooping ? DSBSTATUS_LOOPING : 0)) : 0;
  return DS_OK;
}

HRESULT Buffer::Lock(DWORD dwOffset, DWORD dwBytes, LPVOID* ppv1, LPDWORD pdw1, LPVOID* ppv2,
                     LPDWORD pdw2, DWORD dwFlags) {
  if (ppv1) *ppv1 = nullptr;
  if (pdw1) *pdw1 = 0;
  if (ppv2) *ppv2 = nullptr;
  if (pdw2) *pdw2 = 0;
  if (!ppv1 || !pdw1) return DSERR_INVALIDPARAM;
  // NOTE: DirectSound lets a WRITEPRIMARY application write the primary; we never mix from it.
  if (m_bPrimary) return DSERR_PRIOLEVELNEEDED;
  const DWORD dwSize = m_pMemory->dwBytes;
  if (dwFlags & DSBLOCK_FROMWRITECURSOR) {
    DWORD dwWrite = 0;
    // Takes the device mutex itself, so it has to run before this method locks that mutex, which
    // is not recursive.
    GetCurrentPosition(nullptr, &dwWrite);
    dwOffset = dwWrite;
  }
  if (dwFlags & DSBLOCK_ENTIREBUFFER) dwBytes = dwSize;
  if (dwOffset >= dwSize || dwBytes == 0 || dwBytes > dwSize) return DSERR_INVALIDPARAM;
  // A region that runs past the end is split in two: offset 900 and 300 bytes in a 1000-byte
  // buffer give 100 bytes there and 200 from the start.
  DWORD dwFirst = std::min(dwBytes, dwSize - dwOffset);
  DWORD dwSecond = dwBytes - dwFirst;
  if (dwSecond > 0 && (!ppv2 || !pdw2)) return DSERR_INVALIDPARAM;
  *ppv1 = m_pMemory->pBytes + dwOffset;
  *pdw1 = dwFirst;
  if (dwSecond > 0) {
    *ppv2 = m_pMemory->pBytes;
    *pdw2 = dwSecond;
  }
  std::lock_guard<std::mutex> lock(m_pDevice->m_Mutex);
  // The count only pairs Lock with Unlock; the mixer does not look at it, so a locked buffer goes
  // on playing.
  ++m_nLocks;
  return DS_OK;
}

HRESULT Buffer::Unlock(LPVOID pv1, DWORD dw1, LPVOID pv2, DWORD dw2) {
  if (m_bPrimary) return DSERR_PRIOLEVELNEEDED;
  BYTE* pBase = m_pMemory->pBytes;
  const DWORD dwSize = m_pMemory->dwBytes;
  auto inside = [&](LPVOID pv, DWORD dw) {
    // An unsplit Lock returns a null second part of zero length, and handing that back must be
    // accepted.
    if (!pv) return dw == 0;
    BYTE* p = static_cast<BYTE*>(pv);
    // The pointer is bounded first, so the remaining length in the last test cannot go negative
    // and wrap.
    return p >= pBase && p <= pBase + dwSize && dw <= DWORD(pBase + dwSize - p);
  };
  if (!pv1 || !inside(pv1, dw1) || !inside(pv2, dw2)) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(m_pDevice->m_Mutex);
  if (m_nLocks == 0) return DSERR_INVALIDCALL;
  --m_nLocks;
  return DS_OK;
}

HRESULT Buffer::Play(DWORD dwReserved1, DWORD dwPriority, DWORD dwFlags) {
  if (dwReserved1 != 0) return DSERR_INVALIDPARAM;
  if (m_bPrimary) return (dwFlags & DSBPLAY_LOOPING) ? DS_OK : DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(m_pDevice->m_Mutex);
  // A playing buffer keeps its position; only the looping mode changes.
  m_bLooping = (dwFlags & DSBPLAY_LOOPING) != 0;
  // A buffer without a single whole frame stays stopped, although the call succeeds.
  m_bPlaying = m_dwFrames > 0;
  return DS_OK;
}

HRESULT Buffer::SetCurrentPosition(DWORD dwPosition) {
  if (m_bPrimary) return DSERR_INVALIDCALL;
  if (dwPosition > m_pMemory->dwBytes) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(m_pDevice->m_Mutex);
  DWORD dwFrame = dwPosition / m_Format.nBlockAlign;
  // A position equal to the buffer size is accepted and means the start. Others round down to a
  // frame, so byte 7 with 4-byte frames selects frame 1.
  if (dwFrame >= m_dwFrames) dwFrame = 0;
  m_qPos = uint64_t(dwFrame) << 32;
  return DS_OK;
}

HRESULT Buffer::SetFormat(LPCWAVEFORMATEX pFormat) {
  if (!m_bPrimary) return DSERR_INVALIDCALL;
  if (!pFormat) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(m_pDevice->m_Mutex);
  // The level is kept on the device, where DirectSound::SetCooperativeLevel stores it, so that
  // call has to come first.
  if (m_pDevice->m_dwCoopLevel < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
  WAVEFORMATEX f = *pFormat;
  f.cbSize = 0;
  if (!IsValidPcmFormat(f)) return DSERR_BADFORMAT;
  // NOTE: DirectSound changes the output format; we record it and keep mixing at our rate.
  m_pDevice->m_PrimaryFormat = f;
  return DS_OK;
}

// Pan only weakens the opposite side: a pan of 1000 leaves the right at full volume and scales the
// left by about 0.32. The caller holds the device mutex, as the mixer reads both gains.
void Buffer::UpdateGains() {
  float fVolume = DbToGain(m_lVolume);
  m_fGainL = fVolume * DbToGain(std::min<LONG>(0, -m_lPan));
  m_fGainR = fVolume * DbToGain(std::min<LONG>(0, m_lPan));
}

HRESULT Buffer::SetVolume(LONG lVolume) {
  if (!(m_dwCaps & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (lVolume < DSBVOLUME_MIN || lVolume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(m_pDevice->m_Mutex);
  m_lVolume = lVolume;
  UpdateGains();
  return DS_OK;
}

HRESULT Buffer::SetPan(LONG lPan) {
  if (!(m_dwCaps & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  if (lPan < DSBPAN_LEFT || lPan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(m_pDevice->m_Mutex);
  m_lPan = lPan;
  UpdateGains();
  return DS_OK;
}

HRESULT Buffer::SetFrequency(DWORD dwFrequency) {
  if (m_bPrimary || !(m_dwCaps & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  // The substitution precedes the range check, which would otherwise refuse this special value.
  if (dwFrequency == DSBFREQUENCY_ORIGINAL) dwFrequency = m_Format.nSamplesPerSec;
  if (dwFrequency < DSBFREQUENCY_MIN || dwFrequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(m_pDevice->m_Mutex);
  m_dwFrequency = dwFrequency;
  return DS_OK;
}

HRESULT Buffer::Stop() {
  if (m_bPrimary) return DS_OK;
  std::lock_guard<std::mutex> lock(m_pDevice->m_Mutex);
  // The position is left alone, so a later Play resumes from here.
  m_bPlaying = false;
  return DS_OK;
}

// Sample memory is ordinary heap memory that is never lost, so there is nothing to bring back.
HRESULT Buffer::Restore() { return DS_OK; }

Buffer* Buffer::Duplicate() {
  // The copy shares the sample memory, so data written through either buffer is heard in both. Its
  // constructor takes the device mutex to register, so the lock below must come afterwards.
  Buffer* pDup = new (std::nothrow) Buffer(m_pDevice, m_dwCaps, m_Format, m_pMemory);
  if (!pDup) return nullptr;
  std::lock_guard<std::mutex> lock(m_pDevice->m_Mutex);
  pDup->m_lVolume = m_lVolume;
  pDup->m_lPan = m_lPan;
  pDup->m_dwFrequency = m_dwFrequency;
  pDup->UpdateGains();
  return pDup;
}

// Moves a silent buffer as far as MixFrames would, without touching samples. From frame 900 of
// 1000, 250 steps of one frame reach 1150: a looping buffer goes on at 150, a one-shot stops and
// rewinds.
void Buffer::Advance(uint64_t qStep, uint32_t nFrames) {
  const uint64_t qEnd = uint64_t(m_dwFrames) << 32;
  // At most 2^32 steps of at most 2^32 frames each fit the sum only after a modulo.
  unsigned __int128 qNext = (unsigned __int128)m_qPos + (unsigned __int128)qStep * nFrames;
  if (qNext >= qEnd) {
    if (m_bLooping) {
      m_qPos = uint64_t(qNext % qEnd);
    } else {
      m_bPlaying = false;
      m_qPos = 0;
    }
  } else {
    m_qPos = uint64_t(qNext);
  }
}

template <typename Fetch>
void Buffer::MixFrames(Fetch fetch, float* pAcc, uint32_t nFrames, uint64_t qStep) {
  // Needs at least one frame, or this would wrap around; MixInto returns early for an empty
  // buffer.
  const uint32_t nLast = m_dwFrames - 1;
  const uint64_t qEnd = uint64_t(m_dwFrames) << 32;
  const float fGainL = m_fGainL;
  const float fGainR = m_fGainR;
  const bool bLoop = m_bLooping;
  uint64_t qPos = m_qPos;
  constexpr float kFrac = 1.0f / 4294967296.0f;
  for (uint32_t n = 0; n < nFrames; ++n) {
    uint32_t i = uint32_t(qPos >> 32);
    // The neighbour used for interpolation: the last frame of a loop blends into frame 0, while a
    // one-shot repeats its last frame and so never reads past the end.
    uint32_t j = i < nLast ? i + 1 : (bLoop ? 0 : i);
    // The low 32 bits become a fraction from 0 to 1; halfway between samples 100 and 300 yields
    // 200.
    float fFrac = float(uint32_t(qPos)) * kFrac;
    float l0, r0, l1, r1;
    fetch(i, l0, r0);
    fetch(j, l1, r1);
    pAcc[2 * n] += (l0 + (l1 - l0) * fFrac) * fGainL;
    pAcc[2 * n + 1] += (r0 + (r1 - r0) * fFrac) * fGainR;
    qPos += qStep;
    if (qPos >= qEnd) {
      if (!bLoop) {
        m_bPlaying = false;
        m_qPos = 0;
        // The remaining output frames keep what other buffers have added.
        return;
      }
      // One step can be longer than a short buffer, so a single subtraction would not do: position
      // 2 plus step 5 in a 3-frame loop is 7, which becomes 1.
      qPos %= qEnd;
    }
  }
  m_qPos = qPos;
}

void Buffer::MixInto(float* pAcc, uint32_t nFrames, uint32_t dwMixRate, bool bForeground) {
  if (!m_bPlaying || m_dwFrames == 0 || dwMixRate == 0) return;
  // The step is source frames per output frame in 32.32 fixed point: 22050 Hz into 44100 Hz gives
  // 0.5, stored as 2^31.
  const uint64_t qStep = (uint64_t(m_dwFrequency) << 32) / dwMixRate;
  const bool bAudible = (bForeground || (m_dwCaps & (DSBCAPS_GLOBALFOCUS | DSBCAPS_STICKYFOCUS))) &&
                        (m_fGainL > 0.0f || m_fGainR > 0.0f);
  if (!bAudible) {
    // An inaudible buffer still moves on, so its reported position stays in time and a one-shot
    // still ends.
    Advance(qStep, nFrames);
    return;
  }
  const BYTE* pData = m_pMemory->pBytes;
  const bool bStereo = m_Format.nChannels == 2;
  if (m_Format.wBitsPerSample == 16) {
    const int16_t* p = reinterpret_cast<const int16_t*>(pData);
    if (bStereo)
      MixFrames([p](uint32_t i, float& l, float& r) { l = p[2 * i]; r = p[2 * i + 1]; }, pAcc, nFrames, qStep);
    else
      MixFrames([p](uint32_t i, float& l, float& r) { l = r = p[i]; }, pAcc, nFrames, qStep);
  } else {
    // 8-bit samples are unsigned around 128. Shifting and scaling brings them to the 16-bit range:
    // 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    const BYTE* p = pData;
    if (bStereo)
      MixFrames([p](uint32_t i, float& l, float& r) {
        l = float((int(p[2 * i]) - 128) * 256);
        r = float((int(p[2 * i + 1]) - 128) * 256);
      }, pAcc, nFrames, qStep);
    else
      MixFrames([p](uint32_t i, float& l, float& r) { l = r = float((int(p[i]) - 128) * 256); },
                pAcc, nFrames, qStep);
  }
}

// ---- DirectSound ----

DirectSound::DirectSound(std::shared_ptr<Device> pDevice) : m_pDevice(std::move(pDevice)) {}

DirectSound::~DirectSound() {
  // Stop feeding the mixer before the device core can go; buffers still held keep the core alive.
  m_pDevice->m_pBackend.reset();
}

ULONG DirectSound::AddRef() { return ++m_nRefs; }

ULONG DirectSound::Release() {
  ULONG n = --m_nRefs;
  if (n == 0) delete this;
  return n;
}

HRESULT DirectSound::CreateSoundBuffer(LPCDSBUFFERDESC pDesc, LPDIRECTSOUNDBUFFER* ppBuffer,
                                       void* pUnkOuter) {
  if (ppBuffer) *ppBuffer = nullptr;
  if (!pDesc || !ppBuffer) return DSERR_INVALIDPARAM;
  if (pUnkOuter) return DSERR_NOAGGREGATION;
  if (pDesc->dwSize != sizeof(DSBUFFERDESC) && pDesc->dwSize != 20) return DSERR_INVALIDPARAM;
  const DWORD dwCaps = pDesc->dwFlags;
  if ((dwCaps & DSBCAPS_LOCHARDWARE) && (dwCaps & DSBCAPS_LOCSOFTWARE)) return DSERR_INVALIDPARAM;
  // NOTE: DirectSound may mix some buffers in hardware; we have none to offer.
  if (dwCaps & DSBCAPS_LOCHARDWARE) return DSERR_UNSUPPORTED;
  if (dwCaps & DSBCAPS_PRIMARYBUFFER) {
    // A primary takes its format from the device, later through SetFormat, so a description that
    // brings a format, a size or frequency control is refused.
    if (pDesc->lpwfxFormat || pDesc->dwBufferBytes != 0 || (dwCaps & DSBCAPS_CTRLFREQUENCY))
      return DSERR_INVALIDPARAM;
    Buffer* pPrimary = new (std::nothrow) Buffer(m_pDevice, dwCaps);
    if (!pPrimary) return DSERR_OUTOFMEMORY;
    *ppBuffer = pPrimary;
    return DS_OK;
  }
  if (!pDesc->lpwfxFormat) return DSERR_INVALIDPARAM;
  if (pDesc->dwBufferBytes < DSBSIZE_MIN || pDesc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
  WAVEFORMATEX format;
  // Only the PCMWAVEFORMAT part is read, because a caller may pass that shorter structure, which
  // has no cbSize.
  std::memcpy(&format, pDesc->lpwfxFormat, sizeof(PCMWAVEFORMAT));
  format.cbSize = 0;
  if (!IsValidPcmFormat(format)) return DSERR_BADFORMAT;
  BYTE* pBytes = static_cast<BYTE*>(std::malloc(pDesc->dwBufferBytes));
  if (!pBytes) return DSERR_OUTOFMEMORY;
  // A new buffer holds silence.
  std::memset(pBytes, format.wBitsPerSample == 8 ? 0x80 : 0, pDesc->dwBufferBytes);
  std::shared_ptr<SampleMemory> pMemory(new (std::nothrow) SampleMemory(pBytes, pDesc->dwBufferBytes));
  if (!pMemory) {
    // No SampleMemory took over the bytes, so they are freed by hand.
    std::free(pBytes);
    return DSERR_OUTOFMEMORY;
  }
  Buffer* pBuffer = new (std::nothrow) Buffer(m_pDevice, dwCaps, format, std::move(pMemory));
  if (!pBuffer) return DSERR_OUTOFMEMORY;
  *ppBuffer = pBuffer;
  return DS_OK;
}

HRESULT DirectSound::DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER pOriginal, LPDIRECTSOUNDBUFFER* ppDuplicate) {
  if (ppDuplicate) *ppDuplicate = nullptr;
  if (!pOriginal || !ppDuplicate) return DSERR_INVALIDPARAM;
  Buffer* pSource = static_cast<Buffer*>(pOriginal);
  // Duplicate registers the copy with the source's device, so a buffer from another device is
  // refused.
  if (pSource->GetDevice() != m_pDevice.get()) return DSERR_INVALIDPARAM;
  if (pSource->IsPrimary()) return DSERR_INVALIDCALL;
  Buffer* pDup = pSource->Duplicate();
  if (!pDup) return DSERR_OUTOFMEMORY;
  *ppDuplicate = pDup;
  return DS_OK;
}

HRESULT DirectSound::SetCooperativeLevel(HWND hWnd, DWORD dwLevel) {
  if (!hWnd || dwLevel < DSSCL_NORMAL || dwLevel > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(m_pDevice->m_Mutex);
  // Stored on the device so that primary buffers can check it in SetFormat. The window is only
  // tested for null.
  m_pDevice->m_dwCoopLevel = dwLevel;
  return DS_OK;
}

}  // namespace trds
