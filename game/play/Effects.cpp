/*
 * Drives two separate effects on the game clock: blinking lights and images that burst into flying
 * fragments. The lights draw a pattern from a shared bag, step through its frames and change speed
 * gradually until the pattern's time is up, then draw another. A burst works out where each
 * fragment of an image set belongs, then creates one scene object per fragment and gives its logic
 * record an arc path and a fade profile. The fragments move by themselves from then on.
 */
#include "play/Effects.h"

#include <new>

#include "app/QorEngine.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "libs/DDrawMgr/DisplayMgr.h"
#include "play/GameLogics.h"
#include "play/LogicRecord.h"
#include "scene/AniObject.h"
#include "scene/RandomBag.h"
#include "scene/SceneMgr.h"
#include "shell/GameMgr.h"

namespace {

// The lights record: start and end of the pattern, the step delay at each end.
#define W_LIGHTS_START LOGIC_W_LOCAL
#define W_LIGHTS_END (LOGIC_W_LOCAL + 1)
#define W_LIGHTS_DELAY_START (LOGIC_W_LOCAL + 2)
#define W_LIGHTS_DELAY_END (LOGIC_W_LOCAL + 3)

CRandomBag g_LightsBag;

// Falls back to 600 when there is no display, no primary buffer or no height yet, so the arcs
// always have a usable height to flip against.
int DisplayHeight(CQorEngine* pEngine) {
  CDisplayMgr* pDisplay = pEngine->m_pDisplayMgr;
  if (pDisplay && pDisplay->GetPrimaryBuffer() && pDisplay->GetPrimaryBuffer()->GetHeight() > 0)
    return pDisplay->GetPrimaryBuffer()->GetHeight();
  return 600;
}

// min + rand() modulo (max - min + 1); a reversed range gives min.
int Draw(int nMin, int nMax) { return nMax >= nMin ? nMin + TrRand() % (nMax - nMin + 1) : nMin; }

// One step of the pattern from the frame shown.
int StepFrame(DWORD dwPattern, int nFrame) {
  // 45001 runs 1, 2, 3, 4 and 45002 runs backwards; 45003 swaps 1 and 3, 45004 swaps 2 and 4, and
  // 45005 goes 1, 3, 2, 4. A frame outside the pattern leads back into it, so a new pattern can
  // start from whatever frame is showing.
  switch (dwPattern) {
    case 45001: return nFrame >= 4 || nFrame < 1 ? 1 : nFrame + 1;
    case 45002: return nFrame <= 1 || nFrame > 4 ? 4 : nFrame - 1;
    case 45003: return nFrame == 1 ? 3 : 1;
    case 45004: return nFrame == 2 ? 4 : 2;
    case 45005: {
      switch (nFrame) {
        case 1: return 3;
        case 3: return 2;
        case 2: return 4;
        default: return 1;
      }
    }
    default: return nFrame;
  }
}

}  // namespace

// The base path gets y measured from the bottom of the display, so both ends are flipped here and
// GetPosition flips the result back. With a height of 600, screen y 100 goes in as 500 and comes
// out as 100. The peak is a distance, so it is not flipped.
bool CFlippedArcPath::InitScreen(int nStartMs, int nStartX, int nStartY, int nEndX, int nEndY, int nDurationMs,
                                 int nPeak, bool bHoldBeforeStart) {
  return Init(nStartMs, nStartX, m_nDisplayHeight - nStartY, nEndX, m_nDisplayHeight - nEndY, nDurationMs, nPeak,
              nStartX, bHoldBeforeStart, false);
}

// The base writes y to a local, so pnY may be null, and it is left untouched when the base fails.
bool CFlippedArcPath::GetPosition(int nTimeMs, int* pnX, int* pnY) {
  int nY = 0;
  if (!CArcPath::GetPosition(nTimeMs, pnX, &nY)) return false;
  if (pnY) *pnY = m_nDisplayHeight - nY;
  return true;
}

// Picks the next pattern with its duration and step delays. It runs on the first frame and each
// time a pattern expires.
void NextLightsPattern(CSceneObject*, CLogic* pLogic) {
  if (!pLogic) return;
  const int nPattern = g_LightsBag.Draw(LIGHTS_PATTERN_FIRST, true);
  pLogic->m_dwState = DWORD(nPattern);
  int nStartDelay, nEndDelay;
  // Half the patterns keep one delay of 100 to 300 ms. A quarter start quick at 75 to 125 ms and
  // slow to 300 to 398 ms, and a quarter do the reverse.
  if (TrRand() % 100 < 50) {
    nStartDelay = nEndDelay = TrRand() % 201 + 100;
  } else if (TrRand() % 100 >= 50) {
    nStartDelay = TrRand() % 51 + 75;
    nEndDelay = TrRand() % 99 + 300;
  } else {
    nStartDelay = TrRand() % 99 + 300;
    nEndDelay = TrRand() % 51 + 75;
  }
  int nDuration;
  // The two running patterns last 10 to 25 seconds half of the time; otherwise a pattern lasts 5
  // to 10 seconds.
  if ((nPattern == 45001 || nPattern == 45002) && TrRand() % 100 < 50)
    nDuration = Draw(10000, 25000);
  else
    nDuration = Draw(5000, 10000);
  LogicTime(pLogic, W_LIGHTS_START) = g_dwGameTime;
  LogicTime(pLogic, W_LIGHTS_END) = g_dwGameTime + DWORD(nDuration);
  pLogic->m_nWords[W_LIGHTS_DELAY_START] = nStartDelay;
  pLogic->m_nWords[W_LIGHTS_DELAY_END] = nEndDelay;
  pLogic->m_dwDelay = DWORD(nStartDelay);
}

int EffectLightsLogic(CSceneObject* pSceneObject) {
  CAniObject* pObject = AsAniObject(pSceneObject);
  CLogic* pLogic = pSceneObject ? pSceneObject->GetLogic() : nullptr;
  if (!pObject || !pLogic || pLogic->m_dwState == LOGIC_STATE_REMOVED) return 1;
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
    g_LightsBag.Init(LIGHTS_PATTERN_FIRST, LIGHTS_PATTERN_LAST);
    NextLightsPattern(pObject, pLogic);
    return 1;
  }
  // The state doubles as the pattern number, so any state outside the pattern range leaves the
  // lights as they are.
  if (pLogic->m_dwState < LIGHTS_PATTERN_FIRST || pLogic->m_dwState > LIGHTS_PATTERN_LAST) return 1;
  const DWORD dwNow = g_dwGameTime;
  const DWORD dwStart = LogicTime(pLogic, W_LIGHTS_START), dwEnd = LogicTime(pLogic, W_LIGHTS_END);
  if (IsPast(dwNow, dwEnd)) {
    NextLightsPattern(pObject, pLogic);
    return 1;
  }
  if (pObject->m_pImageSet) pObject->SetImageSetFrame(pObject->m_pImageSet, StepFrame(pLogic->m_dwState, pObject->m_nFrame));
  const int nFrom = pLogic->m_nWords[W_LIGHTS_DELAY_START], nTo = pLogic->m_nWords[W_LIGHTS_DELAY_END];
  long long llDelay;
  if (!IsPast(dwNow, dwStart)) {
    llDelay = nFrom;
  } else {
    // The delay moves in a straight line from the start value to the end value: from 75 to 300,
    // halfway through 10000 ms, it is 75 + 225 * 5000 / 10000 = 187. A span of 0 takes the end
    // value and avoids dividing by zero.
    const long long llSpan = (long long)(dwEnd - dwStart), llGone = (long long)(dwNow - dwStart);
    llDelay = llSpan > 0 ? nFrom + (long long)(nTo - nFrom) * llGone / llSpan : nTo;
  }
  pLogic->m_dwDelay = DWORD(llDelay < 0 ? 0 : llDelay);
  return 1;
}

int ExplodeImage(const char* pszSet, const int* pnOffsetX, const int* pnOffsetY, int nCount, int x, int y,
                 int nLayer, int nWidth, int nHeight, int nRiseMin, int nRiseMax, int nFallMin, int nFallMax,
                 int nDriftMin, int nDriftMax, int nDurationMs, int nDelayMs, int nFadeStartMs, DWORD dwObjectId,
                 int nExtraDx, int nExtraDy) {
  // Same burst, run on the global engine.
  return ExplodeImage(&g_QorEngine, pszSet, pnOffsetX, pnOffsetY, nCount, x, y, nLayer, nWidth, nHeight, nRiseMin,
                      nRiseMax, nFallMin, nFallMax, nDriftMin, nDriftMax, nDurationMs, nDelayMs, nFadeStartMs,
                      dwObjectId, nExtraDx, nExtraDy);
}

// Returns how many fragments were made, which can be fewer than nCount. Both offset arrays must
// hold nCount entries, measured from the top left corner of the whole image.
int ExplodeImage(CQorEngine* pEngine, const char* pszSet, const int* pnOffsetX, const int* pnOffsetY, int nCount,
                 int x, int y, int nLayer, int nWidth, int nHeight, int nRiseMin, int nRiseMax, int nFallMin,
                 int nFallMax, int nDriftMin, int nDriftMax, int nDurationMs, int nDelayMs, int nFadeStartMs,
                 DWORD dwObjectId, int nExtraDx, int nExtraDy) {
  if (!pEngine) return 0;
  CImageSet* pSet = pszSet && pEngine->m_pImageSetMgr ? pEngine->m_pImageSetMgr->FindSet(pszSet) : nullptr;
  CSceneMgr* pScene = pEngine->m_pSceneMgr;
  if (!pSet || !pScene || !pnOffsetX || !pnOffsetY || nCount < 0) return 0;
  const int nDisplayHeight = DisplayHeight(pEngine);
  int nMade = 0;
  for (int i = 0; i < nCount; ++i) {
    // Frames count from 1 and offsets from 0. The first missing frame ends the burst, so a set may
    // have fewer fragments than nCount.
    CImageFrame* pFrame = pSet->GetFrame(i + 1);
    if (!pFrame) break;
    // x and y are the centre of the whole image, while each fragment is placed by its own centre.
    // With x 400, width 80, offset 20 and a fragment 20 wide, cx is 400 - 40 + 20 + 10 = 390.
    const int cx = x - nWidth / 2 + pnOffsetX[i] + pFrame->GetWidth() / 2;
    const int cy = y - nHeight / 2 + pnOffsetY[i] + pFrame->GetHeight() / 2;
    const int nSide = (TrRand() & 1) ? 1 : -1;
    int nEndX = cx + nSide * Draw(nDriftMin, nDriftMax) + nExtraDx;
    // Drift and nExtraDx can cancel out; one pixel to the chosen side keeps the two ends of the
    // arc apart.
    if (nEndX == cx) nEndX = cx + nSide;
    int nEndY = cy + Draw(nFallMin, nFallMax) + nExtraDy;
    // Screen y grows downwards, so each fragment ends at least 5 pixels below its start and peaks
    // at least 5 above it. A rise of 50 with nExtraDy 60 would put the peak 10 below the start,
    // and the limit moves it to 5 above.
    if (nEndY < cy + 5) nEndY = cy + 5;
    int nPeakY = cy - Draw(nRiseMin, nRiseMax) + nExtraDy;
    if (nPeakY > cy - 5) nPeakY = cy - 5;

    const DWORD dwStart = g_dwGameTime + DWORD(nDelayMs);
    CFlippedArcPath* pPath = new (std::nothrow) CFlippedArcPath(nDisplayHeight);
    if (!pPath) break;
    pPath->InitScreen(int(dwStart), cx, cy, nEndX, nEndY, nDurationMs, cy - nPeakY, true);
    // Samples the start, middle and end. A path that does not move is dropped and the loop goes on
    // to the next fragment, whereas a failed allocation ends the burst.
    int x0, y0, x1, y1, x2, y2;
    pPath->GetPosition(int(dwStart), &x0, &y0);
    pPath->GetPosition(int(dwStart) + nDurationMs / 2, &x1, &y1);
    pPath->GetPosition(int(dwStart) + nDurationMs, &x2, &y2);
    if (x0 == x1 && x1 == x2 && y0 == y1 && y1 == y2) {
      delete pPath;
      continue;
    }
    CKeyframePath* pProfile = new (std::nothrow) CKeyframePath();
    // Path and profile belong to this function until they reach the logic record, so each exit
    // before that deletes both.
    if (!pProfile || !pProfile->Init(double(dwStart), double(dwStart), false, 3)) {
      delete pPath;
      delete pProfile;
      break;
    }
    // The level stays 0, fully solid, until nFadeStartMs, then climbs to 255 at the end. With 600
    // and 750 the fragment fades over its last 150 ms.
    pProfile->AddKey(double(dwStart), 0, 0);
    pProfile->AddKey(double(dwStart) + nFadeStartMs, 0, 0);
    pProfile->AddKey(double(dwStart) + nDurationMs, 255, 0);

    CAniObject* pPiece = pScene->CreateObject(dwObjectId, cx, cy, nLayer, "ExplodeImagePiecesLogic", 0);
    if (!pPiece) {
      delete pPath;
      delete pProfile;
      break;
    }
    pPiece->SetImageSetFrame(pSet, i + 1);
    pPiece->m_dwDrawFlags |= QOR_DRAW_TRANSLUCENT;
    pPiece->m_byTranslucency = 0;
    CLogic* pLogic = pPiece->GetLogic();
    SetLogicPath(pLogic, pPath);
    SetLogicProfile(pLogic, pProfile);
    LogicTime(pLogic, LOGIC_W_START) = dwStart;
    LogicEndTime(pLogic) = dwStart + DWORD(nDurationMs);
    ++nMade;
  }
  return nMade;
}

// Splits the object's place into a 4 x 4 burst on its own layer. The object itself is not removed,
// and nothing happens if the set or its first frame cannot be found.
void BurstIntoImagePieces(CSceneObject* pObject, const char* pszSet) {
  CQorEngine* pEngine = pObject ? pObject->m_pOwner : nullptr;
  CImageSet* pSet = pszSet && pEngine && pEngine->m_pImageSetMgr ? pEngine->m_pImageSetMgr->FindSet(pszSet) : nullptr;
  CImageFrame* pFirst = pSet ? pSet->GetFrame(1) : nullptr;
  if (!pFirst) return;
  // NOTE: the fragments of a burst set are the cells of a 4 x 4 grid of the first fragment's size,
  // row by row; the set itself carries no offsets.
  int anX[16], anY[16];
  const int w = pFirst->GetWidth(), h = pFirst->GetHeight();
  // Index 6 is column 2, row 1; with a first fragment of 20 x 10 its offset is 40, 10.
  for (int i = 0; i < 16; ++i) {
    anX[i] = (i % 4) * w;
    anY[i] = (i / 4) * h;
  }
  ExplodeImage(pEngine, pszSet, anX, anY, 16, pObject->m_nX, pObject->m_nY, pObject->m_nZ, 4 * w, 4 * h, 50, 100, 75, 150, 25,
               100, 750, 0, 600, 1202, 0, 0);
}
