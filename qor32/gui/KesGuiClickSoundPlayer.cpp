/*
 * Plays short interface sounds by slot number through one of two back-ends, chosen by which Init
 * call succeeded last. With DirectSound, a silent slot plays its own buffer and a busy one gets a
 * duplicate in a small pool of voices, so quick clicks overlap. With sound entries, Play hands
 * over to the slot's entry. Both Init calls run Term first, which empties the slots, so buffers
 * and entries are set after Init.
 */
#include "gui/KesGuiClickSoundPlayer.h"

#include "libs/DSndMgr/DSound.h"
#include "libs/DSndMgr/SoundEntry.h"

CKesGuiClickSoundPlayer::CKesGuiClickSoundPlayer() {
  m_bReady = false;
  m_bEntries = false;
  m_pDirectSound = nullptr;
  for (auto& pBuffer : m_apBuffers) pBuffer = nullptr;
  for (auto& voice : m_aVoices) voice = KESGUIVOICE{nullptr, 0};
  m_dwPlayCount = 0;
  for (auto& pEntry : m_apEntries) pEntry = nullptr;
}

CKesGuiClickSoundPlayer::~CKesGuiClickSoundPlayer() { Term(); }

bool CKesGuiClickSoundPlayer::Init(LPDIRECTSOUND pDirectSound) {
  Term();
  if (!pDirectSound) return false;
  // Kept without AddRef, so the device must outlive every Play that may duplicate a buffer from
  // it.
  m_pDirectSound = pDirectSound;
  m_bEntries = false;
  m_bReady = true;
  return true;
}

bool CKesGuiClickSoundPlayer::InitWithEntries() {
  Term();
  m_bEntries = true;
  m_bReady = true;
  return true;
}

void CKesGuiClickSoundPlayer::Term() {
  for (auto& voice : m_aVoices) {
    if (voice.pBuffer) voice.pBuffer->Release();
    voice = KESGUIVOICE{nullptr, 0};
  }
  for (auto& pBuffer : m_apBuffers) {
    if (pBuffer) pBuffer->Release();
    pBuffer = nullptr;
  }
  for (auto& pEntry : m_apEntries) pEntry = nullptr;
  m_pDirectSound = nullptr;
  m_dwPlayCount = 0;
  m_bEntries = false;
  m_bReady = false;
}

bool CKesGuiClickSoundPlayer::SetBuffer(DWORD dwSoundId, LPDIRECTSOUNDBUFFER pBuffer) {
  if (dwSoundId >= KESGUI_SOUND_SLOTS) return false;
  // The new reference is taken before the old one is dropped, so setting the buffer a slot already
  // holds cannot free it in between. Null empties the slot.
  if (pBuffer) pBuffer->AddRef();
  if (m_apBuffers[dwSoundId]) m_apBuffers[dwSoundId]->Release();
  m_apBuffers[dwSoundId] = pBuffer;
  return true;
}

bool CKesGuiClickSoundPlayer::SetEntry(DWORD dwSoundId, CSoundEntry* pEntry) {
  if (dwSoundId >= KESGUI_SOUND_SLOTS) return false;
  m_apEntries[dwSoundId] = pEntry;
  return true;
}

bool CKesGuiClickSoundPlayer::Play(DWORD dwSoundId, DWORD dwFlags) {
  if (!m_bReady || dwSoundId >= KESGUI_SOUND_SLOTS) return false;
  if (m_bEntries) {
    CSoundEntry* pEntry = m_apEntries[dwSoundId];
    if (!pEntry || !pEntry->m_pSound) return false;
    // NOTE: the entry back-end always plays once, centred: its voices take no play flags.
    return pEntry->m_pSound->PlayCopy(g_nMasterVolume, 0, 0, false);
  }
  LPDIRECTSOUNDBUFFER pBuffer = m_apBuffers[dwSoundId];
  if (!pBuffer) return false;
  DWORD dwStatus = 0;
  if (FAILED(pBuffer->GetStatus(&dwStatus))) return false;
  if (!(dwStatus & DSBSTATUS_PLAYING)) {
    pBuffer->SetCurrentPosition(0);
    return SUCCEEDED(pBuffer->Play(0, 0, dwFlags));
  }
  // The slot is busy: the least recently used voice takes a new duplicate.
  KESGUIVOICE* pVoice = &m_aVoices[0];
  // Unused voices have stamp 0 and stamps given out start at 1, so unused voices go first. With
  // stamps 1 to 16 in use, the next duplicate replaces voice 1, even if it still sounds, and is
  // stamped 17.
  for (auto& voice : m_aVoices)
    if (voice.dwStamp < pVoice->dwStamp) pVoice = &voice;
  if (pVoice->pBuffer) {
    pVoice->pBuffer->Release();
    pVoice->pBuffer = nullptr;
  }
  if (!m_pDirectSound) return false;
  LPDIRECTSOUNDBUFFER pDuplicate = nullptr;
  if (FAILED(m_pDirectSound->DuplicateSoundBuffer(pBuffer, &pDuplicate)) || !pDuplicate) return false;
  pVoice->pBuffer = pDuplicate;
  pVoice->dwStamp = ++m_dwPlayCount;
  return SUCCEEDED(pDuplicate->Play(0, 0, dwFlags));
}
