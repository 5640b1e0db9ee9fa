#pragma once

#include "win32/windows.h"

class CSoundEntry;

// The five play tracks, one after the other; each plays once and a check every 3 s starts the
// next when it has ended.
#define MUSIC_TRACK_COUNT 5
#define MUSIC_CHECK_INTERVAL 3000  // ms of game clock
#define MUSIC_NEXT_FADE 100        // ms, the fade-in of a track started by the check
#define MUSIC_GROUP 2              // sound-set group of the music entries
// States below this id (the logo screens) have no music.
#define MUSIC_FIRST_STATE 3

#define MUSIC_QUEUE_SLOTS 10
#define MUSIC_QUEUE_NAME 100

// Music entries waiting to be released once they stop playing.
struct MUSICLOADERQUEUE {
  int nCount;
  char aszNames[MUSIC_QUEUE_SLOTS][MUSIC_QUEUE_NAME + 1];  // empty = free slot
};

extern int g_nMusicVolume;         // percent 0..100, default 100
extern int g_nMusicTrackCounter;   // 1..5
extern int g_nCurrentMusicTrack;   // the last track started, 0 before the first
extern int g_nMusicCheckCountdown; // ms until the next check
extern MUSICLOADERQUEUE g_MusicLoaderQueue;

// The entry of that name, loaded from the archive path (a WAVE item first, then an Ogg one) into
// the music group when it is not there yet; null when neither item exists.
CSoundEntry* LoadMusic(LPCSTR pszPath, LPCSTR pszName);
// Fades the current track out and "MUSIC_PLAY<n>" in over the fade time (0: at once).
void PlayMusicTrack(int nTrack, DWORD dwFadeMs);
void PlayNextMusicTrack(DWORD dwFadeMs);
// Fades the current track to silence and stops it at the end; with 0 ms it goes silent at once
// and plays on to its end.
void FadeOutMusic(DWORD dwMs);
// Every frame, from the game manager's tick, with the id of the current screen state (-1 none)
// and the frame's game-clock step.
void UpdateMusic(int nStateId, DWORD dwStep);
void PickFirstMusicTrack();
void ProcessMusicReleaseQueue();
// Removes and deletes the entry when it exists and no longer plays.
bool ReleaseMusicIfDone(LPCSTR pszName);
