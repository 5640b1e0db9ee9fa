#pragma once

#include "directx/dsound.h"
#include "win32/windows.h"

class CSoundEntry;

#define KESGUI_SOUND_SLOTS 256
#define KESGUI_SOUND_VOICES 16

// One voice of the DirectSound back-end: a duplicate of a slot's buffer and when it was last used.
struct KESGUIVOICE {
  LPDIRECTSOUNDBUFFER pBuffer;  // owned duplicate; null: unused
  DWORD dwStamp;
};

// Plays numbered click sounds with overlap: a slot's own buffer while it is silent, else the
// oldest of 16 voices takes a duplicate. The second back-end plays sound entries instead.
class CKesGuiClickSoundPlayer {
public:
  CKesGuiClickSoundPlayer();
  ~CKesGuiClickSoundPlayer();

  // DirectSound back-end; the object is not owned.
  bool Init(LPDIRECTSOUND pDirectSound);
  // Sound-entry back-end.
  bool InitWithEntries();
  // Releases the voices and the slots' buffers; not ready afterwards.
  void Term();
  // The slot takes a reference to the buffer (released by Term or a later SetBuffer).
  bool SetBuffer(DWORD dwSoundId, LPDIRECTSOUNDBUFFER pBuffer);
  // Not owned.
  bool SetEntry(DWORD dwSoundId, CSoundEntry* pEntry);
  // Nothing and false unless ready, for ids outside 0..255 or an empty slot.
  bool Play(DWORD dwSoundId, DWORD dwFlags);

  bool IsReady() const { return m_bReady; }

  bool m_bReady;
  bool m_bEntries;  // the sound-entry back-end
  LPDIRECTSOUND m_pDirectSound;
  LPDIRECTSOUNDBUFFER m_apBuffers[KESGUI_SOUND_SLOTS];
  KESGUIVOICE m_aVoices[KESGUI_SOUND_VOICES];
  DWORD m_dwPlayCount;
  CSoundEntry* m_apEntries[KESGUI_SOUND_SLOTS];
};
