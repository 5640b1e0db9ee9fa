// The two conveyor belts: their pace, the main belt's countdown, the slots and the saved record.
#include "play/PieceBelt.h"

#include <cmath>
#include <cstring>

#include "app/QorEngine.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "play/GameLogics.h"
#include "play/GameRecord.h"
#include "play/LevelParams.h"
#include "play/Piece.h"
#include "play/TrainMgr.h"
#include "play/TrainUnit.h"
#include "scene/AniObject.h"
#include "scene/SaveBytes.h"
#include "scene/SceneMgr.h"
#include "shell/GameMgr.h"

// Both belts are constructed with Init(false), so the singles belt needs an Init(true) before it
// acts as one.
CPieceBelt g_MainBelt;
CPieceBelt g_SinglesBelt;

// Pixels between neighbours on the main belt; the singles belt uses NO_FRAME_SPACING instead.
int g_nBeltGap = 6;
BYTE g_bPieceHeld = 0;
BYTE g_bCargoDoorOpen = 0;
BYTE g_bBeltWarning = 0;

CLogic* FindOrAddLogic(PFNQORLOGIC pfnTick, LPCSTR pszName);

namespace {

#define PLAY_PHASE_RUNNING 4
#define NO_FRAME_SPACING 50

CSceneMgr* Scene() { return g_QorEngine.m_pSceneMgr; }

// Belts store instance numbers and not pointers, so each use looks the object up again and must
// cope with null for one that has gone.
CAniObject* ObjectOf(DWORD dwInstance) {
  CSceneMgr* pScene = Scene();
  return pScene != nullptr ? pScene->FindObjectByInstance(dwInstance) : nullptr;
}

// Copies the bits instead of converting the value, so a float survives saving exactly. Going
// through memcpy avoids reading a DWORD through a float pointer, which the language does not
// allow.
float FloatOf(DWORD dw) {
  float f;
  std::memcpy(&f, &dw, sizeof(f));
  return f;
}

DWORD BitsOf(float f) {
  DWORD dw;
  std::memcpy(&dw, &f, sizeof(dw));
  return dw;
}

// The states a saved piece may have. Save writes any other state as riding, and Load refuses a
// record that holds one.
bool IsBeltState(DWORD dwState) {
  return dwState == PIECE_STATE_ENTER || dwState == PIECE_STATE_RIDING || dwState == PIECE_STATE_EXPLODING ||
         dwState == PIECE_STATE_GONE;
}

#define BELT_MAX_SPEED 1.0f
#define BELT_MAX_REMAINDER 2.0f
#define BELT_MAX_STEP 1000
#define BELT_MAX_COORD 100000

// Belt pieces stand within a few screens of the play area, on ordinary layers.
bool InPlayArea(int n) { return n >= -BELT_MAX_COORD && n <= BELT_MAX_COORD; }

// One saved belt piece, read and checked before anything is made.
struct BELTENTRY {
  // Each entry is saved as nine 4-byte values. Save, Load and BELT_SAVE_ENTRY_SIZE have to agree
  // on that.
  int nType, nRotation, x, y, nLayer;
  DWORD dwState;
  int nHighlight, nSingle, nPowerup;
};

}  // namespace

CPieceBelt::CPieceBelt() { Init(false); }

// Forgets the entries without removing their objects from the scene. The countdown starts at 0, so
// a main belt tries to add its first piece on its first running update.
void CPieceBelt::Init(bool bSingles) {
  m_bSingles = bSingles ? 1 : 0;
  std::memset(m_adwEntries, 0, sizeof(m_adwEntries));
  m_nCount = 0;
  m_dwCountdown = 0;
  m_bStopped = 0;
  m_nStep = 0;
  m_dwFirstUpdate = 0;
  m_dwStartAt = 0;
  m_dwStartDelay = BELT_START_DELAY;
  m_fLoadingSpeed = BELT_FAST_SPEED;
  m_fSinglesSpeed = BELT_FAST_SPEED;
  m_fSpeed = 0;
  m_fRemainder = 0;
  m_bStarted = false;
}

// The fuller the belt, the longer the wait for the next piece, in a straight line from 2500 ms at
// one piece to 7500 at eight. Four pieces give 2500 + 15000 / 7 = 4642. A bonus round uses its
// fixed time whatever the count.
DWORD CPieceBelt::CountdownAfterAdd(int nCount, bool bBonusRound) {
  if (bBonusRound) return BELT_BONUS_COUNTDOWN;
  if (nCount <= 1) return 2500;
  if (nCount >= 8) return 7500;
  return DWORD(2500 + (5000 * nCount - 5000) / 7);
}

// Uses up the whole frame time on each call, so it belongs once in a frame and once per belt. It
// only works out the step in m_nStep and, for the main belt, the arrival of pieces; it moves no
// object itself.
void CPieceBelt::Update() {
  if (g_nPlayPhase != PLAY_PHASE_RUNNING || m_bStopped) {
    // A belt that does not run moves nothing.
    m_nStep = 0;
    return;
  }
  m_nStep = 0;
  const DWORD dwNow = g_dwGameTime;
  // The start time is taken on the first update that really runs, so time spent before play does
  // not eat into the start delay.
  if (!m_bStarted) {
    m_bStarted = true;
    m_dwFirstUpdate = dwNow;
    m_dwStartAt = dwNow + m_dwStartDelay;
  }
  if (m_bSingles)
    m_fSpeed = m_fSinglesSpeed;
  else
    m_fSpeed = g_TrainMgr.AnyTrainInState(TRAIN_LOADING) ? m_fLoadingSpeed : BELT_SLOW_SPEED;
  // Rounds to whole pixels and carries the rest over, so slow speeds do not lose distance. At 0.1
  // pixels per ms and 16 ms a frame, 1.6 becomes a step of 2 with -0.4 left, and the next frame's
  // 1.2 becomes 1 with 0.2 left.
  const float fExact = float(g_dwFrameDelta) * m_fSpeed + m_fRemainder;
  m_nStep = int(fExact + 0.5f);
  m_fRemainder = fExact - float(m_nStep);
  // At a high frame rate the fast belt moves an even pixel per frame instead of a mix of steps.
  if (m_fSpeed >= BELT_FAST_SPEED && g_GameMgr.m_dwFps >= BELT_ONE_PIXEL_FPS) m_nStep = 1;
  // The singles belt has no countdown; pieces do not arrive on it by time.
  if (m_bSingles) return;
  // A slow main belt also gets its pieces at a third of the pace. The division drops the rest, so
  // a 16 ms frame counts as 5.
  const DWORD dwElapsed = m_fSpeed < BELT_FAST_SPEED ? g_dwFrameDelta / 3 : g_dwFrameDelta;
  // Compared before subtracting because the countdown is unsigned and would wrap to a huge wait.
  if (dwElapsed < m_dwCountdown) {
    m_dwCountdown -= dwElapsed;
    return;
  }
  AddPiece();
  // Runs even when AddPiece refused, so a full belt waits a whole countdown before the next try.
  // The count already includes a piece just added.
  m_dwCountdown = CountdownAfterAdd(m_nCount, g_LevelParams.m_nBonusRound != 0);
}

// Makes the scene object and lists it, but no CPiece: until its logic has attached one,
// GetObjectPiece gives null and other code must allow for that. The main belt has a lower limit
// than the array.
bool CPieceBelt::AddPiece() {
  if (m_nCount >= BELT_MAX_ENTRIES || (!m_bSingles && m_nCount >= MAIN_BELT_MAX_PIECES)) return false;
  CSceneMgr* pScene = Scene();
  CLogic* pProto = FindOrAddLogic(PieceLogic, "PieceLogic");
  if (pScene == nullptr || pProto == nullptr) return false;
  CAniObject* pObject = pScene->CreateObject(PIECE_OBJECT_ID, 0, 0, PIECE_LAYER, pProto, 0);
  if (pObject == nullptr) return false;
  CLogic* pLogic = pObject->GetLogic();
  pLogic->m_nWords[PIECE_W_SINGLE] = m_bSingles;
  pLogic->m_nWords[PIECE_W_POWERUP] = 0;
  return Append(pObject->GetInstance());
}

bool CPieceBelt::Append(DWORD dwInstance) {
  if (m_nCount < 0 || m_nCount >= BELT_MAX_ENTRIES) return false;
  m_adwEntries[m_nCount++] = dwInstance;
  return true;
}

// Closes the gap and keeps the order, because each piece takes its place from the entry before it.
// Only the list changes; the object stays in the scene.
bool CPieceBelt::Remove(DWORD dwInstance) {
  const int n = IndexOf(dwInstance);
  if (n < 0) return false;
  for (int i = n; i + 1 < m_nCount; ++i) m_adwEntries[i] = m_adwEntries[i + 1];
  m_adwEntries[--m_nCount] = 0;
  return true;
}

int CPieceBelt::IndexOf(DWORD dwInstance) const {
  for (int i = 0; i < m_nCount && i < BELT_MAX_ENTRIES; ++i)
    if (m_adwEntries[i] == dwInstance) return i;
  return -1;
}

// Sets off riding pieces one after another from the front. A piece in another state is passed over
// without using up an interval, though it still counts toward nCount. With a start 300 ms ahead
// and an interval of 100, riding, entering and riding pieces get 300, nothing and 400.
void CPieceBelt::Explode(DWORD dwStart, DWORD dwInterval, int nCount) {
  const DWORD dwNow = g_dwGameTime;
  // The signed difference holds across a wrap of the clock; a start already past gives no delay.
  DWORD dwDelay = int(dwStart - dwNow) > 0 ? dwStart - dwNow : 0;
  for (int i = 0; i < m_nCount && i < nCount; ++i) {
    CAniObject* pObject = ObjectOf(m_adwEntries[i]);
    CLogic* pLogic = pObject != nullptr ? pObject->GetLogic() : nullptr;
    if (pLogic == nullptr || pLogic->m_dwState != PIECE_STATE_RIDING) continue;
    pLogic->m_dwDelay = dwDelay;
    pLogic->m_dwState = PIECE_STATE_EXPLODING;
    dwDelay += dwInterval;
  }
}

// Puts one splash animation on each filled cell. The piece's own object is neither changed nor
// removed here.
void CPieceBelt::ExplodePiece(CAniObject* pObject, const CPiece* pPiece) {
  const CPieceShape* pShape = pPiece != nullptr ? pPiece->GetShape() : nullptr;
  CSceneMgr* pScene = Scene();
  CLogic* pProto = FindOrAddLogic(AniAlphaForwardLogic, "AniAlphaForwardLogic");
  if (pObject == nullptr || pShape == nullptr || pScene == nullptr || pProto == nullptr) return;
  CImageSet* pSplash = GetPieceImageSet(int(pPiece->m_dwType), PIECE_IMAGE_SPLASH);
  const int w = pShape->m_nWidth, h = pShape->m_nHeight;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      if (pShape->GetCell(r, c) == 0) continue;
      // The object's position is the middle of the piece, cells are 25 pixels wide and 12 leads to
      // a cell's middle. For a width of 3 at x = 100 the cells land at 75, 100 and 125.
      const int x = pObject->m_nX - 25 * w / 2 + 12 + 25 * c;
      const int y = pObject->m_nY - 25 * h / 2 + 12 + 25 * r;
      CAniObject* pCell = pScene->CreateObject(PIECE_OBJECT_ID, x, y, PIECE_LAYER, pProto, 0);
      if (pCell == nullptr) continue;
      if (pSplash != nullptr) pCell->SetImageSetFrame(pSplash, pSplash->GetLowest());
      pCell->SetAnimation("GAME_FORWARD50", 0);
    }
}

// Must skip the same entries as Save, or a buffer of this size would not match what Save writes.
int CPieceBelt::SaveSize() const {
  int n = BELT_SAVE_HEADER_SIZE;
  for (int i = 0; i < m_nCount && i < BELT_MAX_ENTRIES; ++i) {
    CAniObject* pObject = ObjectOf(m_adwEntries[i]);
    if (pObject == nullptr || pObject->GetLogic() == nullptr) continue;
    if (GetObjectPiece(pObject) != nullptr || m_bSingles) n += BELT_SAVE_ENTRY_SIZE;
  }
  return n;
}

BYTE* CPieceBelt::Save(BYTE* pOut) const {
  if (pOut == nullptr) return nullptr;
  // Only pieces that exist are written; a single awarded this very frame has no piece yet and
  // is written as the single it will be.
  BELTENTRY aEntries[BELT_MAX_ENTRIES];
  // Counts what is really written, which may be less than m_nCount; the header needs this number
  // for Load to find the right end.
  int nSaved = 0;
  for (int i = 0; i < m_nCount && i < BELT_MAX_ENTRIES; ++i) {
    CAniObject* pObject = ObjectOf(m_adwEntries[i]);
    CLogic* pLogic = pObject != nullptr ? pObject->GetLogic() : nullptr;
    if (pLogic == nullptr) continue;
    const CPiece* pPiece = GetObjectPiece(pObject);
    BELTENTRY& e = aEntries[nSaved];
    if (pPiece != nullptr) {
      e.nType = int(pPiece->m_dwType);
      e.nRotation = int(pPiece->m_dwRotation);
      e.dwState = IsBeltState(pLogic->m_dwState) ? pLogic->m_dwState : PIECE_STATE_RIDING;
    } else if (m_bSingles) {
      e.nType = PIECE_SINGLE;
      e.nRotation = 0;
      e.dwState = PIECE_STATE_ENTER;
    } else {
      continue;
    }
    e.x = pObject->m_nX;
    e.y = pObject->m_nY;
    e.nLayer = pObject->m_nZ;
    e.nHighlight = pLogic->m_nWords[PIECE_W_HIGHLIGHT] ? 1 : 0;
    e.nSingle = pLogic->m_nWords[PIECE_W_SINGLE] ? 1 : 0;
    e.nPowerup = pLogic->m_nWords[PIECE_W_POWERUP];
    ++nSaved;
  }
  BYTE* p = pOut;
  // The order of the fields is the file format: a change here needs the same change in Load.
  p = PutU32(p, m_bSingles);
  p = PutI32(p, nSaved);
  p = PutU32(p, m_dwCountdown);
  p = PutU32(p, m_bStopped ? 1 : 0);
  p = PutI32(p, m_nStep);
  p = PutU32(p, m_dwFirstUpdate);
  p = PutU32(p, m_dwStartAt);
  p = PutU32(p, m_dwStartDelay);
  p = PutU32(p, BitsOf(m_fLoadingSpeed));
  p = PutU32(p, BitsOf(m_fSinglesSpeed));
  p = PutU32(p, BitsOf(m_fSpeed));
  p = PutU32(p, BitsOf(m_fRemainder));
  for (int i = 0; i < nSaved; ++i) {
    const BELTENTRY& e = aEntries[i];
    p = PutI32(p, e.nType);
    p = PutI32(p, e.nRotation);
    p = PutI32(p, e.x);
    p = PutI32(p, e.y);
    p = PutI32(p, e.nLayer);
    p = PutU32(p, e.dwState);
    p = PutI32(p, e.nHighlight);
    p = PutI32(p, e.nSingle);
    p = PutI32(p, e.nPowerup);
  }
  return p;
}

// Works in three stages: read and check the whole record, make the objects, then take over the
// values. A failure in the first two returns null with the belt's own fields unchanged. On success
// the earlier entries are dropped from the list, but their objects are not removed from the scene.
const BYTE* CPieceBelt::Load(const BYTE* pIn, const BYTE* pEnd) {
  if (!RecordFits(pIn, pEnd, BELT_SAVE_HEADER_SIZE)) return nullptr;
  DWORD dwSingles, dwStopped, dwCountdown, dwFirst, dwStartAt, dwDelay, adwFloats[4];
  int nCount, nStep;
  const BYTE* p = pIn;
  p = GetU32(p, &dwSingles);
  p = GetI32(p, &nCount);
  p = GetU32(p, &dwCountdown);
  p = GetU32(p, &dwStopped);
  p = GetI32(p, &nStep);
  p = GetU32(p, &dwFirst);
  p = GetU32(p, &dwStartAt);
  p = GetU32(p, &dwDelay);
  for (DWORD& dw : adwFloats) p = GetU32(p, &dw);
  // A record of the other belt is refused.
  if (dwSingles > 1 || (dwSingles != 0) != (m_bSingles != 0)) return nullptr;
  if (nCount < 0 || nCount > BELT_MAX_ENTRIES) return nullptr;
  // Speeds are pixels per millisecond and the remainder a fraction of a pixel; the step is what
  // a frame of at most 100 ms can move. Anything else would run the pieces off any screen.
  for (int i = 0; i < 4; ++i) {
    const float f = FloatOf(adwFloats[i]);
    const float fMax = i < 3 ? BELT_MAX_SPEED : BELT_MAX_REMAINDER;
    // The finite test is needed by itself, since comparisons with NaN are false and would let it
    // through. The three speeds may not be negative, but the remainder may, because rounding up
    // leaves one below zero.
    if (!std::isfinite(f) || f > fMax || f < (i < 3 ? 0.0f : -fMax)) return nullptr;
  }
  if (nStep < 0 || nStep > BELT_MAX_STEP) return nullptr;
  // The count has been limited by now, so the product can neither overflow nor come from a
  // negative number.
  if (!RecordFits(p, pEnd, size_t(nCount) * BELT_SAVE_ENTRY_SIZE)) return nullptr;
  BELTENTRY aEntries[BELT_MAX_ENTRIES];
  for (int i = 0; i < nCount; ++i) {
    BELTENTRY& e = aEntries[i];
    DWORD dwState;
    p = GetI32(p, &e.nType);
    p = GetI32(p, &e.nRotation);
    p = GetI32(p, &e.x);
    p = GetI32(p, &e.y);
    p = GetI32(p, &e.nLayer);
    p = GetU32(p, &dwState);
    p = GetI32(p, &e.nHighlight);
    p = GetI32(p, &e.nSingle);
    p = GetI32(p, &e.nPowerup);
    e.dwState = dwState;
    if (e.nType < 1 || e.nType > PIECE_TYPES || e.nRotation < 0 || e.nRotation >= PIECE_ROTATIONS || e.nPowerup < 0 ||
        e.nPowerup > 15 || !IsBeltState(dwState))
      return nullptr;
    if (!InPlayArea(e.x) || !InPlayArea(e.y) || !InPlayArea(e.nLayer)) return nullptr;
  }
  CSceneMgr* pScene = Scene();
  CLogic* pProto = FindOrAddLogic(PieceLogic, "PieceLogic");
  // An empty belt can be loaded without a scene.
  if (nCount > 0 && (pScene == nullptr || pProto == nullptr)) return nullptr;
  // The pieces are made first; one that cannot be made takes the others with it.
  CAniObject* apObjects[BELT_MAX_ENTRIES];
  for (int i = 0; i < nCount; ++i) {
    const BELTENTRY& e = aEntries[i];
    CAniObject* pObject = pScene->CreateObject(PIECE_OBJECT_ID, e.x, e.y, e.nLayer, pProto, 0);
    CLogic* pLogic = pObject != nullptr ? pObject->GetLogic() : nullptr;
    if (pLogic != nullptr) {
      pLogic->m_nWords[PIECE_W_HIGHLIGHT] = e.nHighlight ? 1 : 0;
      pLogic->m_nWords[PIECE_W_SINGLE] = e.nSingle ? 1 : 0;
      // For the restoring tick these two words carry type and rotation to the piece logic,
      // whatever they hold at other times.
      pLogic->m_nWords[PIECE_W_MOVING] = e.nType;
      pLogic->m_nWords[PIECE_W_LASTSTOP] = e.nRotation;
      pLogic->m_nWords[PIECE_W_POWERUP] = e.nPowerup;
      pLogic->m_dwState = PIECE_STATE_RESTORING;
      // Ticked at once, after all words are set, so that the logic attaches the CPiece now; the
      // test below depends on it.
      pObject->Tick();
    }
    if (pLogic == nullptr || GetObjectPiece(pObject) == nullptr) {
      // Flags this object and those made before it, then clears them out right away, so no
      // half-loaded belt stays in the scene.
      if (pObject != nullptr) pObject->m_dwFlags |= QOR_OBJ_REMOVE;
      for (int j = 0; j < i; ++j) apObjects[j]->m_dwFlags |= QOR_OBJ_REMOVE;
      pScene->RemoveDeadObjects();
      return nullptr;
    }
    // Put back only after the tick, which needed the restoring state.
    pLogic->m_dwState = e.dwState;
    apObjects[i] = pObject;
  }
  m_nCount = 0;
  std::memset(m_adwEntries, 0, sizeof(m_adwEntries));
  for (int i = 0; i < nCount; ++i) m_adwEntries[m_nCount++] = apObjects[i]->GetInstance();
  m_dwCountdown = dwCountdown;
  m_bStopped = dwStopped != 0 ? 1 : 0;
  m_nStep = nStep;
  m_dwFirstUpdate = dwFirst;
  m_dwStartAt = dwStartAt;
  m_dwStartDelay = dwDelay;
  m_fLoadingSpeed = FloatOf(adwFloats[0]);
  m_fSinglesSpeed = FloatOf(adwFloats[1]);
  m_fSpeed = FloatOf(adwFloats[2]);
  m_fRemainder = FloatOf(adwFloats[3]);
  // This flag is not in the record. When both times are 0 the belt counts as not started, and the
  // next running update sets its start time.
  m_bStarted = dwFirst != 0 || dwStartAt != 0;
  return p;
}

// Only the single-cell type rides the singles belt; any other number, even an invalid one, gives
// the main belt.
CPieceBelt* BeltOfType(int nType) { return nType == PIECE_SINGLE ? &g_SinglesBelt : &g_MainBelt; }

// Gives the x at which a piece closes up to the one ahead, using that one's present position, so
// the queue follows as it moves. The hot spot serves as half the width. With the piece ahead at
// 200, hot spots of 25 and 37 and a gap of 6, the result is 268. The first piece, or one not on
// the belt, gets the front place.
int BeltSlotX(CSceneObject* pSceneObject) {
  CAniObject* pObject = dynamic_cast<CAniObject*>(pSceneObject);
  if (pObject == nullptr) return MAIN_BELT_FRONT_X;
  CImageFrame* pOwn = pObject->GetFrame();
  const int nOwnHot = pOwn != nullptr ? pOwn->m_nHotX : 0;
  const int n = g_MainBelt.IndexOf(pObject->GetInstance());
  CAniObject* pPrev = n > 0 ? ObjectOf(g_MainBelt.m_adwEntries[n - 1]) : nullptr;
  if (pPrev == nullptr) return MAIN_BELT_FRONT_X + nOwnHot;
  // NOTE: a piece before its first frame (just made) holds the place of a piece 50 pixels wide
  // with the gap.
  CImageFrame* pPrevFrame = pPrev->GetFrame();
  const int nBase = pPrevFrame != nullptr ? pPrev->m_nX + pPrevFrame->m_nHotX + g_nBeltGap : pPrev->m_nX + NO_FRAME_SPACING;
  return nBase + nOwnHot;
}

// The mirror image of BeltSlotX: this queue grows to the left, so everything is subtracted. With
// the piece ahead at 500 and both hot spots at 12, the result is 500 - 12 - 50 - 12 = 426. The
// front place does not take the piece's own hot spot into account.
int SinglesSlotX(CSceneObject* pSceneObject) {
  CAniObject* pObject = dynamic_cast<CAniObject*>(pSceneObject);
  if (pObject == nullptr) return SINGLES_BELT_FRONT_X;
  const int n = g_SinglesBelt.IndexOf(pObject->GetInstance());
  CAniObject* pPrev = n > 0 ? ObjectOf(g_SinglesBelt.m_adwEntries[n - 1]) : nullptr;
  if (pPrev == nullptr) return SINGLES_BELT_FRONT_X;
  CImageFrame* pPrevFrame = pPrev->GetFrame();
  CImageFrame* pOwn = pObject->GetFrame();
  const int nBase = pPrevFrame != nullptr ? pPrev->m_nX - pPrevFrame->m_nHotX - NO_FRAME_SPACING : pPrev->m_nX - NO_FRAME_SPACING;
  return nBase - (pOwn != nullptr ? pOwn->m_nHotX : 0);
}

// The cast is not checked, so this may only be used on objects whose logic pointer holds a CPiece
// or null.
CPiece* GetObjectPiece(const CSceneObject* pObject) {
  return pObject != nullptr ? static_cast<CPiece*>(GetLogicPointer(pObject->GetLogic())) : nullptr;
}

void SetObjectPiece(CSceneObject* pObject, CPiece* pPiece) {
  if (pObject != nullptr) SetLogicPointer(pObject->GetLogic(), pPiece);
}
