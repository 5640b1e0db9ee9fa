// Stand-in for DirectSound as the engine's sound manager calls it.
// Covers: DirectSoundCreate, cooperative levels, the primary buffer (format only), static and
// streaming secondary buffers (Lock/Unlock with wrap-around, Play with looping, Stop, status,
// play/write cursors, volume in hundredths of a decibel, pan, frequency), DuplicateSoundBuffer
// sharing sample memory, reference-counted Release. Results are DirectSound's DS_/DSERR_ codes.
// Underneath: one SDL2 audio device; a mixer on the audio thread mixes every playing buffer into
// signed 16-bit stereo. With SDL's dummy driver, or when no device opens, a silent clock thread
// keeps buffers advancing in real time so playback still ends on time.
// Partial: PCM 8/16-bit, 1-2 channels only; no 3D, no notifications, no hardware buffers; the
// primary buffer's format is recorded but the device keeps its own output format; buffers are
// never lost. Buffers without DSBCAPS_GLOBALFOCUS/STICKYFOCUS are muted while the application is
// in the background (see DSoundExt_SetForeground in dsound_ext.h).
#pragma once

#include "acm/mmreg.h"
#include "win32/windows.h"

#define DS_OK S_OK
#define DSERR_ALLOCATED MAKE_HRESULT(1, 0x878, 10)
#define DSERR_CONTROLUNAVAIL MAKE_HRESULT(1, 0x878, 30)
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_INVALIDCALL MAKE_HRESULT(1, 0x878, 50)
#define DSERR_GENERIC E_FAIL
#define DSERR_PRIOLEVELNEEDED MAKE_HRESULT(1, 0x878, 70)
#define DSERR_OUTOFMEMORY E_OUTOFMEMORY
#define DSERR_BADFORMAT MAKE_HRESULT(1, 0x878, 100)
#define DSERR_UNSUPPORTED E_NOTIMPL
#define DSERR_NODRIVER MAKE_HRESULT(1, 0x878, 120)
#define DSERR_ALREADYINITIALIZED MAKE_HRESULT(1, 0x878, 130)
#define DSERR_NOAGGREGATION ((HRESULT)0x80040110L)
#define DSERR_BUFFERLOST MAKE_HRESULT(1, 0x878, 150)
#define DSERR_OTHERAPPHASPRIO MAKE_HRESULT(1, 0x878, 160)
#define DSERR_UNINITIALIZED MAKE_HRESULT(1, 0x878, 170)

#define DSSCL_NORMAL 0x00000001
#define DSSCL_PRIORITY 0x00000002
#define DSSCL_EXCLUSIVE 0x00000003
#define DSSCL_WRITEPRIMARY 0x00000004

#define DSBCAPS_PRIMARYBUFFER 0x00000001
#define DSBCAPS_STATIC 0x00000002
#define DSBCAPS_LOCHARDWARE 0x00000004
#define DSBCAPS_LOCSOFTWARE 0x00000008
#define DSBCAPS_CTRLFREQUENCY 0x00000020
#define DSBCAPS_CTRLPAN 0x00000040
#define DSBCAPS_CTRLVOLUME 0x00000080
#define DSBCAPS_CTRLDEFAULT 0x000000E0
#define DSBCAPS_STICKYFOCUS 0x00004000
#define DSBCAPS_GLOBALFOCUS 0x00008000
#define DSBCAPS_GETCURRENTPOSITION2 0x00010000

#define DSBPLAY_LOOPING 0x00000001

#define DSBSTATUS_PLAYING 0x00000001
#define DSBSTATUS_BUFFERLOST 0x00000002
#define DSBSTATUS_LOOPING 0x00000004

#define DSBLOCK_FROMWRITECURSOR 0x00000001
#define DSBLOCK_ENTIREBUFFER 0x00000002

#define DSBVOLUME_MIN -10000
#define DSBVOLUME_MAX 0
#define DSBPAN_LEFT -10000
#define DSBPAN_CENTER 0
#define DSBPAN_RIGHT 10000
#define DSBFREQUENCY_ORIGINAL 0
#define DSBFREQUENCY_MIN 100
#define DSBFREQUENCY_MAX 100000
#define DSBSIZE_MIN 4
#define DSBSIZE_MAX 0x0FFFFFFF

typedef struct _DSBUFFERDESC {
  DWORD dwSize;  // sizeof(DSBUFFERDESC); 20, the size of the 32-bit record, is accepted too
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  LPWAVEFORMATEX lpwfxFormat;
} DSBUFFERDESC, *LPDSBUFFERDESC;
typedef const DSBUFFERDESC* LPCDSBUFFERDESC;

typedef struct _DSBCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwUnlockTransferRate;
  DWORD dwPlayCpuOverhead;
} DSBCAPS, *LPDSBCAPS;

struct IDirectSoundBuffer {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT GetCaps(LPDSBCAPS pCaps) = 0;
  virtual HRESULT GetCurrentPosition(LPDWORD pdwPlay, LPDWORD pdwWrite) = 0;
  // Copies up to dwSize bytes of the format; pdwWritten gets the full record size.
  virtual HRESULT GetFormat(LPWAVEFORMATEX pFormat, DWORD dwSize, LPDWORD pdwWritten) = 0;
  virtual HRESULT GetVolume(LPLONG plVolume) = 0;
  virtual HRESULT GetPan(LPLONG plPan) = 0;
  virtual HRESULT GetFrequency(LPDWORD pdwFrequency) = 0;
  virtual HRESULT GetStatus(LPDWORD pdwStatus) = 0;
  virtual HRESULT Lock(DWORD dwOffset, DWORD dwBytes, LPVOID* ppv1, LPDWORD pdw1, LPVOID* ppv2,
                       LPDWORD pdw2, DWORD dwFlags) = 0;
  virtual HRESULT Play(DWORD dwReserved1, DWORD dwPriority, DWORD dwFlags) = 0;
  virtual HRESULT SetCurrentPosition(DWORD dwPosition) = 0;
  virtual HRESULT SetFormat(LPCWAVEFORMATEX pFormat) = 0;
  virtual HRESULT SetVolume(LONG lVolume) = 0;
  virtual HRESULT SetPan(LONG lPan) = 0;
  virtual HRESULT SetFrequency(DWORD dwFrequency) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT Unlock(LPVOID pv1, DWORD dw1, LPVOID pv2, DWORD dw2) = 0;
  virtual HRESULT Restore() = 0;

protected:
  ~IDirectSoundBuffer() = default;
};
typedef IDirectSoundBuffer* LPDIRECTSOUNDBUFFER;

struct IDirectSound {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // pUnkOuter must be null (DSERR_NOAGGREGATION otherwise).
  virtual HRESULT CreateSoundBuffer(LPCDSBUFFERDESC pDesc, LPDIRECTSOUNDBUFFER* ppBuffer,
                                    void* pUnkOuter) = 0;
  virtual HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER pOriginal,
                                       LPDIRECTSOUNDBUFFER* ppDuplicate) = 0;
  virtual HRESULT SetCooperativeLevel(HWND hWnd, DWORD dwLevel) = 0;

protected:
  ~IDirectSound() = default;
};
typedef IDirectSound* LPDIRECTSOUND;

// pGuid must be null (the default device); pUnkOuter must be null.
HRESULT DirectSoundCreate(const GUID* pGuid, LPDIRECTSOUND* ppDS, void* pUnkOuter);
