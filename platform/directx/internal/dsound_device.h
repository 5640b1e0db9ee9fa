// The DirectSound stand-in's objects: the device core with its mixer, the buffers and the
// device interface. The mixer runs on the audio thread; the buffers are driven from the UI
// thread; both meet under Device::m_Mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "directx/dsound.h"

namespace trds {

class Backend;
class Buffer;

// Sample memory of a buffer, shared by its duplicates.
struct SampleMemory {
  explicit SampleMemory(BYTE* p, DWORD n) : pBytes(p), dwBytes(n) {}
  ~SampleMemory() { std::free(pBytes); }
  SampleMemory(const SampleMemory&) = delete;
  SampleMemory& operator=(const SampleMemory&) = delete;
  BYTE* pBytes;
  DWORD dwBytes;
};

extern std::atomic<bool> g_bForeground;

class Device {
public:
  explicit Device(DWORD dwMixRate);
  ~Device();

  // Mixes nFrames of stereo s16 from every playing buffer, advancing them.
  void Mix(int16_t* pOut, uint32_t nFrames);

  void AddBuffer(Buffer* pBuffer);
  void RemoveBuffer(Buffer* pBuffer);

  DWORD MixRate() const { return m_dwMixRate; }

  std::mutex m_Mutex;
  DWORD m_dwCoopLevel = 0;          // guarded
  WAVEFORMATEX m_PrimaryFormat;     // guarded
  std::unique_ptr<Backend> m_pBackend;  // set and cleared on the UI thread

private:
  DWORD m_dwMixRate;
  std::vector<Buffer*> m_Buffers;   // guarded
  std::vector<float> m_Acc;         // audio thread only (under the lock)
};

class Buffer final : public IDirectSoundBuffer {
public:
  Buffer(std::shared_ptr<Device> pDevice, DWORD dwCaps, const WAVEFORMATEX& format,
         std::shared_ptr<SampleMemory> pMemory);
  // The primary buffer: the device's output format, no samples.
  Buffer(std::shared_ptr<Device> pDevice, DWORD dwCaps);
  ~Buffer();

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetCaps(LPDSBCAPS pCaps) override;
  HRESULT GetCurrentPosition(LPDWORD pdwPlay, LPDWORD pdwWrite) override;
  HRESULT GetFormat(LPWAVEFORMATEX pFormat, DWORD dwSize, LPDWORD pdwWritten) override;
  HRESULT GetVolume(LPLONG plVolume) override;
  HRESULT GetPan(LPLONG plPan) override;
  HRESULT GetFrequency(LPDWORD pdwFrequency) override;
  HRESULT GetStatus(LPDWORD pdwStatus) override;
  HRESULT Lock(DWORD dwOffset, DWORD dwBytes, LPVOID* ppv1, LPDWORD pdw1, LPVOID* ppv2,
               LPDWORD pdw2, DWORD dwFlags) override;
  HRESULT Play(DWORD dwReserved1, DWORD dwPriority, DWORD dwFlags) override;
  HRESULT SetCurrentPosition(DWORD dwPosition) override;
  HRESULT SetFormat(LPCWAVEFORMATEX pFormat) override;
  HRESULT SetVolume(LONG lVolume) override;
  HRESULT SetPan(LONG lPan) override;
  HRESULT SetFrequency(DWORD dwFrequency) override;
  HRESULT Stop() override;
  HRESULT Unlock(LPVOID pv1, DWORD dw1, LPVOID pv2, DWORD dw2) override;
  HRESULT Restore() override;

  // A new stopped buffer on the same sample memory with this one's settings.
  Buffer* Duplicate();

  // Under the device lock: adds this buffer's next nFrames output frames into pAcc (stereo).
  void MixInto(float* pAcc, uint32_t nFrames, uint32_t dwMixRate, bool bForeground);

  bool IsPrimary() const { return m_bPrimary; }
  Device* GetDevice() const { return m_pDevice.get(); }

private:
  void UpdateGains();
  DWORD WriteLeadBytes() const;
  template <typename Fetch>
  void MixFrames(Fetch fetch, float* pAcc, uint32_t nFrames, uint64_t qStep);
  void Advance(uint64_t qStep, uint32_t nFrames);

  std::atomic<ULONG> m_nRefs{1};
  std::shared_ptr<Device> m_pDevice;
  bool m_bPrimary;
  DWORD m_dwCaps;
  WAVEFORMATEX m_Format;
  std::shared_ptr<SampleMemory> m_pMemory;
  DWORD m_dwFrames = 0;   // whole frames in the sample memory

  // Guarded by the device lock.
  bool m_bPlaying = false;
  bool m_bLooping = false;
  uint64_t m_qPos = 0;    // frames, 32.32 fixed point
  LONG m_lVolume = 0;
  LONG m_lPan = 0;
  DWORD m_dwFrequency = 0;
  float m_fGainL = 1.0f;
  float m_fGainR = 1.0f;
  int m_nLocks = 0;
};

class DirectSound final : public IDirectSound {
public:
  explicit DirectSound(std::shared_ptr<Device> pDevice);
  ~DirectSound();

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC pDesc, LPDIRECTSOUNDBUFFER* ppBuffer,
                            void* pUnkOuter) override;
  HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER pOriginal,
                               LPDIRECTSOUNDBUFFER* ppDuplicate) override;
  HRESULT SetCooperativeLevel(HWND hWnd, DWORD dwLevel) override;

  Device* GetDevice() const { return m_pDevice.get(); }

private:
  std::atomic<ULONG> m_nRefs{1};
  std::shared_ptr<Device> m_pDevice;
};

// Feeds a device's mixer: an SDL audio device, a silent real-time clock thread, or nothing
// (manual mixing through DSoundExt_Pull).
class Backend {
public:
  virtual ~Backend() = default;
  virtual bool IsManual() const { return false; }
};

// Picks and starts the backend for a new device (dsound_backend.cpp).
std::unique_ptr<Backend> OpenBackend(Device* pDevice, bool bManual);
// The rate the next device mixes at.
DWORD NextMixRate(bool* pbManual);

bool IsValidPcmFormat(const WAVEFORMATEX& format);

}  // namespace trds
