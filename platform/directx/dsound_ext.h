// Additions to the DirectSound stand-in that Windows never had: the application-focus hook and
// test hooks that drive the mixer directly.
#pragma once

#include "directx/dsound.h"

// Whether the application is in the foreground. While it is not, buffers made without
// DSBCAPS_GLOBALFOCUS or DSBCAPS_STICKYFOCUS are muted (they keep advancing), as DirectSound
// does for a window that loses focus. The window system calls this on WM_ACTIVATEAPP; the
// default is foreground. Applies to every device.
void DSoundExt_SetForeground(BOOL bForeground);
BOOL DSoundExt_IsForeground();

// Test hook: while set, DirectSoundCreate opens no audio device and starts no thread; the mixer
// runs only inside DSoundExt_Pull, at dwMixRate frames per second (0 = 44100). Takes effect for
// devices created after the call.
void DSoundExt_SetManualMixing(BOOL bManual, DWORD dwMixRate);

// Mixes nFrames frames of interleaved signed 16-bit stereo from every playing buffer of a device
// made under manual mixing, advancing their positions as the audio thread would.
// DSERR_INVALIDCALL for a device that mixes on its own.
HRESULT DSoundExt_Pull(LPDIRECTSOUND pDS, SHORT* pOut, DWORD nFrames);

// The system's sound output drivers, for tests that play through a real device: whether one of
// that name exists ("disk", "dummy"); which one devices made from now on open (null: the system's
// choice), with the file the "disk" driver writes; and the one the last device opened ("" when
// it has none).
BOOL DSoundExt_HasOutputDriver(const char* pszName);
void DSoundExt_UseOutputDriver(const char* pszName, const char* pszDiskFile);
const char* DSoundExt_CurrentOutputDriver();

// The output rate of the device's mixer (frames per second), 0 for a null device.
DWORD DSoundExt_GetMixRate(LPDIRECTSOUND pDS);
