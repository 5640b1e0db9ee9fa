// DirectSoundCreate and the backends that feed a device's mixer.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <new>
#include <thread>

#include "directx/dsound_ext.h"
#include "dsound_device.h"

namespace trds {

namespace {

constexpr DWORD kDefaultMixRate = 44100;
// This one size serves as SDL's callback block, the clock thread's scratch size and the cap on
// each pull; at 44100 Hz it lasts about 23 ms.
constexpr uint32_t kChunkFrames = 1024;

// Guards the two options below, so NextMixRate reads a mode and a rate that were set together.
std::mutex g_OptionsMutex;
bool g_bManual = false;
DWORD g_dwManualRate = kDefaultMixRate;

class ManualBackend final : public Backend {
public:
  bool IsManual() const override { return true; }
};

class SdlBackend final : public Backend {
public:
  SdlBackend(SDL_AudioDeviceID id) : m_Id(id) {}
  ~SdlBackend() override {
    // Closing comes first because it ends the callbacks, which use the raw Device pointer. The
    // quit then gives back the reference that OpenBackend took.
    SDL_CloseAudioDevice(m_Id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  static void SDLCALL Callback(void* pUser, Uint8* pStream, int nLen) {
    // A stereo 16-bit frame takes 4 bytes, so a 4096-byte stream asks for 1024 frames.
    static_cast<Device*>(pUser)->Mix(reinterpret_cast<int16_t*>(pStream), uint32_t(nLen) / 4);
  }

private:
  SDL_AudioDeviceID m_Id;
};

// Without an output device the buffers still have to play out in real time, so a thread pulls
// the mixer at the output rate and drops the result.
class ClockBackend final : public Backend {
public:
  explicit ClockBackend(Device* pDevice) : m_pDevice(pDevice), m_Thread([this] { Run(); }) {}
  ~ClockBackend() override {
    {
      // The flag changes under the mutex that Run checks it with. The lock must be gone before the
      // join, as Run takes it again to leave its loop.
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_bStop = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
  }

private:
  void Run() {
    using Clock = std::chrono::steady_clock;
    const auto tStart = Clock::now();
    uint64_t nDone = 0;
    std::vector<int16_t> scratch(size_t(kChunkFrames) * 2);
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_bStop) {
      m_Wake.wait_for(lock, std::chrono::milliseconds(10));
      if (m_bStop) break;
      // Mixing runs unlocked so that the destructor can set the stop flag meanwhile.
      lock.unlock();
      auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - tStart).count();
      // Counting from the start time, not from the last wake-up, keeps late wake-ups and rounding
      // from adding up: 10000 us at 44100 Hz makes 441 frames due.
      uint64_t nDue = uint64_t(us) * m_pDevice->MixRate() / 1000000u;
      while (nDone < nDue) {
        // After a 100 ms stall 4410 frames are due, mixed as four chunks of 1024 and one of 314,
        // so scratch is never overrun.
        uint32_t n = uint32_t(std::min<uint64_t>(kChunkFrames, nDue - nDone));
        m_pDevice->Mix(scratch.data(), n);
        nDone += n;
      }
      lock.lock();
    }
  }

  Device* m_pDevice;
  std::mutex m_Mutex;
  std::condition_variable m_Wake;
  bool m_bStop = false;
  std::thread m_Thread;  // last: starts once the rest is built
};

}  // namespace

DWORD NextMixRate(bool* pbManual) {
  std::lock_guard<std::mutex> lock(g_OptionsMutex);
  *pbManual = g_bManual;
  return g_bManual ? g_dwManualRate : kDefaultMixRate;
}

std::unique_ptr<Backend> OpenBackend(Device* pDevice, bool bManual) {
  if (bManual) return std::make_unique<ManualBackend>();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{};
    want.freq = int(pDevice->MixRate());
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kChunkFrames;
    want.callback = &SdlBackend::Callback;
    want.userdata = pDevice;
    // No changes allowed: SDL converts to whatever the hardware takes.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (id != 0) {
      // SDL opens devices paused. Callbacks may start here, before DirectSoundCreate has stored
      // the backend, which works because Mix does not use m_pBackend.
      SDL_PauseAudioDevice(id, 0);
      return std::make_unique<SdlBackend>(id);
    }
    SDL_Log("DirectSound: no audio device (%s); sound runs silent", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  } else {
    SDL_Log("DirectSound: no audio (%s); sound runs silent", SDL_GetError());
  }
  return std::make_unique<ClockBackend>(pDevice);
}

}  // namespace trds

using namespace trds;

HRESULT DirectSoundCreate(const GUID* pGuid, LPDIRECTSOUND* ppDS, void* pUnkOuter) {
  if (ppDS) *ppDS = nullptr;
  if (!ppDS) return DSERR_INVALIDPARAM;
  if (pUnkOuter) return DSERR_NOAGGREGATION;
  // NOTE: Windows can open a device by its GUID; we only have the default one.
  if (pGuid) return DSERR_NODRIVER;
  bool bManual = false;
  DWORD dwRate = NextMixRate(&bManual);
  std::shared_ptr<Device> pDevice(new (std::nothrow) Device(dwRate));
  if (!pDevice) return DSERR_OUTOFMEMORY;
  DirectSound* pDS = new (std::nothrow) DirectSound(pDevice);
  if (!pDS) return DSERR_OUTOFMEMORY;
  // Opening the backend comes last: an earlier allocation failure then returns without having
  // started audio or a thread.
  pDevice->m_pBackend = OpenBackend(pDevice.get(), bManual);
  *ppDS = pDS;
  return DS_OK;
}

void DSoundExt_SetForeground(BOOL bForeground) { g_bForeground.store(bForeground != FALSE); }

BOOL DSoundExt_IsForeground() { return g_bForeground.load() ? TRUE : FALSE; }

// Affects devices created afterwards; an existing one keeps its backend and rate. A rate of 0
// selects the default.
void DSoundExt_SetManualMixing(BOOL bManual, DWORD dwMixRate) {
  std::lock_guard<std::mutex> lock(g_OptionsMutex);
  g_bManual = bManual != FALSE;
  g_dwManualRate = dwMixRate ? dwMixRate : kDefaultMixRate;
}

HRESULT DSoundExt_Pull(LPDIRECTSOUND pDS, SHORT* pOut, DWORD nFrames) {
  if (!pDS || (!pOut && nFrames > 0)) return DSERR_INVALIDPARAM;
  Device* pDevice = static_cast<DirectSound*>(pDS)->GetDevice();
  // Other backends already pull the mixer, and a second caller would push the play positions ahead
  // of real time.
  if (!pDevice->m_pBackend || !pDevice->m_pBackend->IsManual()) return DSERR_INVALIDCALL;
  while (nFrames > 0) {
    // The caller's buffer must hold two samples per frame. A request for 2500 frames runs as 1024,
    // 1024 and 452.
    uint32_t n = std::min<DWORD>(nFrames, kChunkFrames);
    pDevice->Mix(pOut, n);
    pOut += size_t(n) * 2;
    nFrames -= n;
  }
  return DS_OK;
}

DWORD DSoundExt_GetMixRate(LPDIRECTSOUND pDS) {
  return pDS ? static_cast<DirectSound*>(pDS)->GetDevice()->MixRate() : 0;
}

BOOL DSoundExt_HasOutputDriver(const char* pszName) {
  if (!pszName) return FALSE;
  for (int i = 0; i < SDL_GetNumAudioDrivers(); i++)
    if (std::strcmp(SDL_GetAudioDriver(i), pszName) == 0) return TRUE;
  return FALSE;
}

// SDL reads both when its audio starts, which each device does for itself.
void DSoundExt_UseOutputDriver(const char* pszName, const char* pszDiskFile) {
  // A null name removes the variable, which leaves the choice to SDL again.
  if (pszName)
    setenv("SDL_AUDIODRIVER", pszName, 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  if (pszDiskFile)
    setenv("SDL_DISKAUDIOFILE", pszDiskFile, 1);
  else
    unsetenv("SDL_DISKAUDIOFILE");
}

const char* DSoundExt_CurrentOutputDriver() {
  const char* psz = SDL_GetCurrentAudioDriver();
  // SDL returns null while no audio driver is running; callers get a string either way.
  return psz ? psz : "";
}
