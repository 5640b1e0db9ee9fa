/*
 * Keeps the music going by playing numbered tracks in a ring. UpdateMusic counts game time down
 * and, at each check, looks up the current track in the engine's sound set; if it isn't playing,
 * PlayNextMusicTrack moves the counter and PlayMusicTrack fades, loads and starts. The globals
 * carry the position and volume between calls. Separately, a queue holds names of entries to
 * delete once they are silent.
 */
#include "shell/Music.h"

#include <cstdio>

#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "libs/DSndMgr/DSound.h"
#include "libs/DSndMgr/SoundEntry.h"
#include "rez/RezItem.h"
#include "rez/RezMgr.h"
#include "shell/GameMgr.h"

int g_nMusicVolume = 100;
int g_nMusicTrackCounter = 1;
int g_nCurrentMusicTrack = 0;
int g_nMusicCheckCountdown = 0;
MUSICLOADERQUEUE g_MusicLoaderQueue = {};

namespace {

void TrackName(char* pszOut, size_t nSize, int nTrack) { std::snprintf(pszOut, nSize, "MUSIC_PLAY%i", nTrack); }

CSoundEntry* FindMusic(LPCSTR pszName) {
  CSoundSetMgr* pSet = g_QorEngine.m_pSoundSetMgr;
  CSoundEntry* pEntry = nullptr;
  if (!pSet || !pSet->Lookup(pszName, pEntry)) return nullptr;
  return pEntry;
}


}  // namespace

CSoundEntry* LoadMusic(LPCSTR pszPath, LPCSTR pszName) {
  if (!pszPath || !pszName) return nullptr;
  CSoundSetMgr* pSet = g_QorEngine.m_pSoundSetMgr;
  if (!pSet) return nullptr;
  CSoundEntry* pEntry = FindMusic(pszName);
  if (pEntry) return pEntry;
  if (!g_RezMgr.IsOpen()) return nullptr;
  CRezItem* pItem = g_RezMgr.FindItemOfType(pszPath, RezTypeKey("WAV"));
  if (!pItem) pItem = g_RezMgr.FindItemOfType(pszPath, RezTypeKey("OGG"));
  if (!pItem) return nullptr;
  pEntry = pSet->AddSoundFromItem(pszName, pItem);
  // The group number is what SetVolumeOf(MUSIC_GROUP, ...) selects by, so the options slider
  // reaches this entry.
  if (pEntry) pEntry->m_dwGroups = MUSIC_GROUP;
  return pEntry;
}

void FadeOutMusic(DWORD dwMs) {
  if (g_nCurrentMusicTrack == 0 || !g_bSoundEnabled) return;
  char szName[32];
  TrackName(szName, sizeof(szName), g_nCurrentMusicTrack);
  CSoundEntry* pEntry = FindMusic(szName);
  if (pEntry && pEntry->m_pSound) pEntry->m_pSound->FadeTo(0, dwMs, true);
}

void PlayMusicTrack(int nTrack, DWORD dwFadeMs) {
  // Must run while g_nCurrentMusicTrack still holds the old number, which FadeOutMusic turns into
  // the entry's name.
  FadeOutMusic(dwFadeMs);
  char szName[32];
  TrackName(szName, sizeof(szName), nTrack);
  CSoundEntry* pEntry = LoadMusic(szName, szName);
  if (!pEntry) return;
  if (g_bSoundEnabled && pEntry->m_pSound) {
    if (dwFadeMs == 0) {
      pEntry->m_pSound->PlayWith(g_nMusicVolume, 0, 0, false);
    } else {
      pEntry->m_pSound->PlayWith(1, 0, 0, false);
      pEntry->m_pSound->FadeTo(g_nMusicVolume, dwFadeMs, false);
    }
  }
  g_nCurrentMusicTrack = nTrack;
}

// Steps the counter before playing: 4 gives 5, and 5 wraps to 1. A pick of 3 by
// PickFirstMusicTrack therefore starts track 4.
void PlayNextMusicTrack(DWORD dwFadeMs) {
  // A counter from a damaged setting still lands on a real track.
  g_nMusicTrackCounter = (g_nMusicTrackCounter >= 1 && g_nMusicTrackCounter < MUSIC_TRACK_COUNT)
                             ? g_nMusicTrackCounter + 1
                             : 1;
  PlayMusicTrack(g_nMusicTrackCounter, dwFadeMs);
}

void UpdateMusic(int nStateId, DWORD dwStep) {
  if (nStateId < MUSIC_FIRST_STATE) return;
  if (g_nMusicCheckCountdown > 0) {
    // Stops at 0 instead of going negative: 10 ms left and a step of 16 give 0, and the check runs
    // on the following call.
    g_nMusicCheckCountdown = dwStep >= (DWORD)g_nMusicCheckCountdown ? 0 : g_nMusicCheckCountdown - (int)dwStep;
    return;
  }
  g_nMusicCheckCountdown = MUSIC_CHECK_INTERVAL;
  char szName[32];
  TrackName(szName, sizeof(szName), g_nCurrentMusicTrack);
  CSoundEntry* pEntry = FindMusic(szName);
  if (!pEntry || !pEntry->m_pSound || !pEntry->m_pSound->IsPlaying()) PlayNextMusicTrack(MUSIC_NEXT_FADE);
}

void PickFirstMusicTrack() { g_nMusicTrackCounter = TrRand() % MUSIC_TRACK_COUNT + 1; }

bool ReleaseMusicIfDone(LPCSTR pszName) {
  CSoundEntry* pEntry = pszName ? FindMusic(pszName) : nullptr;
  // An entry without a sound object counts as finished and can be deleted.
  if (!pEntry || (pEntry->m_pSound && pEntry->m_pSound->IsPlaying())) return false;
  return g_QorEngine.m_pSoundSetMgr->DeleteEntry(pszName);
}

void ProcessMusicReleaseQueue() {
  if (g_MusicLoaderQueue.nCount <= 0) return;
  // Goes through every slot because released names leave gaps; a name not released stays for the
  // next call.
  for (char* pszName : g_MusicLoaderQueue.aszNames) {
    if (pszName[0] == '\0') continue;
    pszName[MUSIC_QUEUE_NAME] = '\0';
    if (ReleaseMusicIfDone(pszName)) {
      pszName[0] = '\0';
      if (g_MusicLoaderQueue.nCount > 0) g_MusicLoaderQueue.nCount--;
    }
  }
}
