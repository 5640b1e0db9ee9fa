/*
 * Counts points towards a maximum and shows them as a bar that grows by at most one segment per
 * Update. Add changes the value and marks the meter dirty; Draw turns the value into a target the
 * drawn segments catch up with. Once a full bar has caught up, Update posts ID_METERFULL, holds
 * the bar for a while and empties it. Save and Load carry only the maximum and value, so position
 * and image set must come from Init.
 */
#include "shell/SingleMeter.h"

#include <initializer_list>

#include "app/QorEngine.h"
#include "image/ImageSetMgr.h"
#include "scene/TimedSpriteList.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameStateMgr.h"
#include "scene/SaveBytes.h"
#include "shell/StateNames.h"
#include "shell/WinMain.h"

CSingleMeter g_SingleMeter;

namespace {

void AddSprite(int x, int y, CImageSet* pSet, int nFrame) {
  if (g_QorEngine.m_pTimedSpriteList != nullptr) g_QorEngine.m_pTimedSpriteList->AddSetFrame(x, y, pSet, nFrame, 0);
}

// The covered state counts too, so a dialog over the play screen does not hide it.
bool PlayStateExists() {
  for (CState* pState : {g_StateMgr.m_pCurrent, g_StateMgr.m_pCovered})
    if (pState != nullptr && pState->m_nId == STATE_PLAY) return true;
  return false;
}

}  // namespace

CSingleMeter::CSingleMeter() { Reset(); }

void CSingleMeter::Reset() {
  m_nKind = 0;
  m_nMax = 0;
  m_nValue = 0;
  m_nTargetSegments = 0;
  m_nDrawnSegments = 0;
  m_nX = 0;
  m_nY = 0;
  m_pImageSet = nullptr;
  m_bDirty = 0;
  m_nFullHold = 0;
}

bool CSingleMeter::Init(int x, int y, int nMax, int nKind) {
  Reset();
  m_nX = x;
  m_nY = y;
  m_nKind = nKind;
  m_nMax = nMax;
  // A negative maximum starts the value equal to it, so Add sees a full meter and ignores points.
  m_nValue = nMax < 0 ? nMax : 0;
  m_bDirty = 1;
  if (nKind == SINGLEMETER_KIND_SINGLE && g_QorEngine.m_pImageSetMgr != nullptr)
    m_pImageSet = g_QorEngine.m_pImageSetMgr->FindSet("GAME_METERS_SINGLE");
  return m_pImageSet != nullptr;
}

void CSingleMeter::Add(int nPoints) {
  // Points arriving while the meter is full, including during the hold, are dropped.
  if (m_nValue >= m_nMax) return;
  // The 64-bit sum cannot overflow: 90 + 25 with a maximum of 100 stops at 100, and a negative
  // total stops at 0.
  long long n = (long long)m_nValue + nPoints;
  m_nValue = n > m_nMax ? m_nMax : (n < 0 ? 0 : (int)n);
  m_bDirty = 1;
}

void CSingleMeter::Update() {
  if (m_bDirty || m_nDrawnSegments != m_nTargetSegments) Draw(true);
  if (m_nFullHold < 1) {
    if (m_nMax != 0 && !m_bDirty && PlayStateExists() && g_nPlayPhase == 4 &&
        m_nDrawnSegments == m_nTargetSegments && m_nValue == m_nMax && m_nKind == SINGLEMETER_KIND_SINGLE) {
      PostMessageA(g_hMainWnd, WM_COMMAND, MAKEWPARAM(ID_METERFULL, 0), 0);
      m_nFullHold = SINGLEMETER_FULL_HOLD;
    }
    return;
  }
  // The hold starts at 45 in the call that posts the message, and the 45th call after it empties
  // the meter. The dirty mark makes the following Update draw the empty bar.
  if (--m_nFullHold == 0) {
    m_nValue = 0;
    m_nTargetSegments = 0;
    m_nDrawnSegments = 0;
    m_bDirty = 1;
  }
}

void CSingleMeter::Draw(bool bIncremental) {
  if (m_pImageSet == nullptr) return;
  m_bDirty = 0;
  if (m_nMax == 0 || m_nValue == 0) {
    DrawBackground();
    m_nTargetSegments = 0;
    m_nDrawnSegments = 0;
    return;
  }
  int nPercent = (int)((double)m_nValue / (double)m_nMax * 100.0 + 0.5);
  if (nPercent < 1) return;
  if (nPercent > 100) nPercent = 100;
  // Only a truly full meter may show 100: 995 of 1000 rounds to 100 but is held to 99, which gives
  // 32 segments instead of 33.
  if (m_nValue < m_nMax && nPercent == 100) nPercent = 99;
  if (m_nValue == m_nMax) nPercent = 100;
  m_nTargetSegments = (int)(nPercent * 0.33);
  // Drawn segments stay in the saved frame, so a shorter bar needs the background painted over
  // them first.
  if (!bIncremental || m_nDrawnSegments > m_nTargetSegments) {
    DrawBackground();
    for (int i = 1; i <= m_nTargetSegments; ++i)
      AddSprite(m_nX + i - 16, m_nY, m_pImageSet, SINGLEMETER_FRAME_SEGMENT);
    m_nDrawnSegments = m_nTargetSegments;
  } else if (m_nDrawnSegments < m_nTargetSegments) {
    AddSprite(m_nX + m_nDrawnSegments - 16, m_nY, m_pImageSet, SINGLEMETER_FRAME_SEGMENT);
    ++m_nDrawnSegments;
  }
  if (nPercent == 100 && m_nDrawnSegments == m_nTargetSegments)
    AddSprite(m_nX + 18, m_nY, m_pImageSet, SINGLEMETER_FRAME_FULL);
}

void CSingleMeter::DrawBackground() { AddSprite(m_nX, m_nY, m_pImageSet, SINGLEMETER_FRAME_EMPTY); }

BYTE* CSingleMeter::Save(BYTE* pPos) {
  if (pPos == nullptr) return nullptr;
  pPos = PutU32(pPos, (DWORD)m_nMax);
  return PutU32(pPos, (DWORD)m_nValue);
}

const BYTE* CSingleMeter::Load(const BYTE* pPos, const BYTE* pEnd) {
  // The size is checked before reading, so a cut-off record changes nothing.
  if (!SaveRecordFits(pPos, pEnd, SINGLEMETER_SAVE_SIZE)) return nullptr;
  DWORD dwMax = 0;
  DWORD dwValue = 0;
  pPos = GetU32(pPos, &dwMax);
  pPos = GetU32(pPos, &dwValue);
  // A saved game is outside input: a meter the game never has is damage, and the meter stays as it was.
  const int nMax = (int)dwMax;
  const int nValue = (int)dwValue;
  if (nMax < 0 || nValue < 0 || nValue > nMax) return nullptr;
  // With no segments counted as drawn, the restored bar grows again from empty.
  m_nTargetSegments = 0;
  m_nDrawnSegments = 0;
  m_nFullHold = 0;
  m_bDirty = 1;
  m_nMax = nMax;
  m_nValue = nValue;
  return pPos;
}
