#include "play/PlayBelts.h"

// The belts are not on the play screen yet: the singles belt is a count of waiting singles and
// the main belt only its stopped flag.
BYTE g_bPieceHeld = 0;
int g_nBeltGap = 6;
BYTE g_bBeltWarning = 0;

namespace {

#define SINGLES_BELT_CAPACITY 50

int s_nSingles = 0;
BYTE s_bMainStopped = 0;

}  // namespace

void PlayBeltsInit() {
  s_nSingles = 0;
  s_bMainStopped = 0;
}

void PlayBeltsClear() { PlayBeltsInit(); }

void PlayBeltsUpdate() {}

void PlayBeltsStartLevel() { PlayBeltsInit(); }

bool PlayBeltsAddSingle() {
  if (s_nSingles >= SINGLES_BELT_CAPACITY) return false;
  ++s_nSingles;
  return true;
}

int PlayBeltsSinglesWaiting() { return s_nSingles; }

void PlayBeltsStopMain() { s_bMainStopped = 1; }

bool PlayBeltsMainStopped() { return s_bMainStopped != 0; }

void PlayBeltsExplodeMain(DWORD, DWORD, int) {}
