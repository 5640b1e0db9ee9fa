/*
 * Passes the play screen's requests to the two global belts, which hold all the state; a level
 * start resets fields directly, while clearing runs the full Init again.
 */
#include "play/PlayBelts.h"

void PlayBeltsInit() {
  g_MainBelt.Init(false);
  g_SinglesBelt.Init(true);
}

void PlayBeltsClear() { PlayBeltsInit(); }

void PlayBeltsUpdate() {
  g_MainBelt.Update();
  g_SinglesBelt.Update();
}

void PlayBeltsStartLevel() {
  g_MainBelt.m_dwCountdown = 0;
  g_MainBelt.m_bStopped = 0;
  g_MainBelt.m_nCount = 0;
  g_SinglesBelt.m_nCount = 0;
}

bool PlayBeltsAddSingle() { return g_SinglesBelt.AddPiece(); }

int PlayBeltsSinglesWaiting() { return g_SinglesBelt.m_nCount; }

// PlayBeltsStartLevel clears this flag again for the next level.
void PlayBeltsStopMain() { g_MainBelt.m_bStopped = 1; }

bool PlayBeltsMainStopped() { return g_MainBelt.m_bStopped != 0; }

void PlayBeltsExplodeMain(DWORD dwStart, DWORD dwInterval, int nCount) {
  g_MainBelt.Explode(dwStart, dwInterval, nCount);
}
