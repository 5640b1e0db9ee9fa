// Floating numbers, awarded singles, sparkles and the signs over the play screen.
#include "play/ScoreLogics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/QorEngine.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "play/GameLogics.h"
#include "play/GameRecord.h"
#include "play/LogicRecord.h"
#include "play/Piece.h"
#include "play/SpriteNum.h"
#include "scene/AniObject.h"
#include "scene/ParentObject.h"
#include "scene/SceneMgr.h"
#include "shell/CommandIds.h"
#include "shell/GameMgr.h"
#include "shell/GameSounds.h"
#include "shell/WinMain.h"

// Gives the prototype that new objects get their logic from; ScoreNumberLogic also calls it just
// to have the digit logic known by name.
CLogic* FindOrAddLogic(PFNQORLOGIC pfnTick, LPCSTR pszName);

namespace {

// Length of the fade-in of a rising score popup, counted from its start time.
#define MIDPOINT_MS 300u
#define SIGN_HOLD_MS 3500u
#define SIGN_FADE_IN_MS 750u
#define SIGN_FADE_OUT_MS 250u
#define SHADOW_OFFSET 5
#define SHADOW_LEVEL 150
#define SIGN_CLIP_BOTTOM 453
// Play phases as these logics compare them with g_nPlayPhase or post them as a command's
// parameter.
#define PHASE_GAME_END 7
#define PHASE_LEVEL_END 8
#define PHASE_LEVEL_UP 9
#define PHASE_GAME_OVER 10
#define SCORE_DIGIT_PITCH 31
#define SCORE_DIGIT_LAYER 100
// Includes the closing zero, so a score shows at most 31 digits.
#define SCORE_TEXT_SIZE 32
#define SPIN_STEP_MS 150u
#define AWARD_LAYER 199

// Record words of these logics beyond the shared ones.
#define W_LINKED LOGIC_W_LOCAL         // the sign a shadow follows; the shadow of a sign
// The local words overlap from one logic to another: word 0 is a linked sign, a score value or a
// digit. That works because each object runs a single logic, but two words used by the same logic
// must differ, as W_LINKED and W_SOUNDED do for the game-over sign.
#define W_POSTED (LOGIC_W_LOCAL + 1)   // the award's arrival was posted
#define W_SOUNDED (LOGIC_W_LOCAL + 2)  // the game-over sound played
#define W_VALUE LOGIC_W_LOCAL          // score number: value, digit count, value shown
#define W_DIGITS (LOGIC_W_LOCAL + 1)
#define W_SHOWN (LOGIC_W_LOCAL + 2)
#define W_DIGIT (LOGIC_W_LOCAL + 0)    // score digit: its digit and index
#define W_INDEX (LOGIC_W_LOCAL + 1)

// Only marks the object, which can still be found by its number afterwards; the sign's shadow
// therefore tests this flag on its sign as well.
void Remove(CSceneObject* pObject) { pObject->m_dwFlags |= QOR_OBJ_REMOVE; }

void Hide(CSceneObject* pObject) { pObject->m_dwDrawFlags |= QOR_DRAW_HIDDEN; }

// Also clears the hidden flag, so the first call makes an object from MakeTimed visible. The level
// is limited to 0..255 before the cast, as 256 would otherwise wrap round to 0.
void ShowTranslucent(CSceneObject* pObject, int nLevel) {
  pObject->m_dwDrawFlags |= QOR_DRAW_TRANSLUCENT;
  pObject->m_dwDrawFlags &= ~QOR_DRAW_HIDDEN;
  pObject->m_byTranslucency = BYTE(nLevel < 0 ? 0 : nLevel > 255 ? 255 : nLevel);
}

// An unchanged layer returns early, so the shadow can call this on every tick without asking for a
// sort.
void SetLayer(CSceneObject* pObject, int nLayer) {
  if (pObject->m_nZ == nLayer) return;
  pObject->m_nZ = nLayer;
  pObject->m_dwFlags |= QOR_OBJ_RESORT;
}

void SetClip(CSceneObject* pObject) {
  pObject->m_rcClip.left = 0;
  pObject->m_rcClip.top = 0;
  pObject->m_rcClip.right = 799;
  pObject->m_rcClip.bottom = SIGN_CLIP_BOTTOM;
}

// Queued rather than sent: a phase change or a new belt piece is handled after the current tick,
// not in the middle of it.
void Post(int nCommand, int nParam) { PostMessageA(g_hMainWnd, WM_COMMAND, MAKEWPARAM(nCommand, 0), LPARAM(nParam)); }

// Null for number 0, for a missing scene and for an object that is gone, so callers can pass a
// link that was never set.
CAniObject* FindInstance(DWORD dwInstance) {
  CSceneMgr* pScene = g_QorEngine.m_pSceneMgr;
  return pScene != nullptr && dwInstance != 0 ? pScene->FindObjectByInstance(dwInstance) : nullptr;
}

// Common start of the timed popups. The end position is first set equal to the start, so a caller
// overwrites just the coordinates that move. The object stays hidden until its logic sees the
// start time pass, which allows popups to be created ahead of time.
CAniObject* MakeTimed(DWORD dwId, int x, int y, int nLayer, PFNQORLOGIC pfn, LPCSTR pszLogic, DWORD dwStart,
                      DWORD dwEnd) {
  CSceneMgr* pScene = g_QorEngine.m_pSceneMgr;
  CLogic* pProto = FindOrAddLogic(pfn, pszLogic);
  if (pScene == nullptr || pProto == nullptr) return nullptr;
  CAniObject* pObject = pScene->CreateObject(dwId, x, y, nLayer, pProto, 0);
  if (pObject == nullptr) return nullptr;
  CLogic* pLogic = pObject->GetLogic();
  LogicTime(pLogic, LOGIC_W_START) = dwStart;
  LogicEndTime(pLogic) = dwEnd;
  pLogic->m_nWords[LOGIC_W_START_X] = x;
  pLogic->m_nWords[LOGIC_W_START_Y] = y;
  pLogic->m_nWords[LOGIC_W_END_X] = x;
  pLogic->m_nWords[LOGIC_W_END_Y] = y;
  Hide(pObject);
  return pObject;
}

// The shared sign: fade in, wait, fade out; what closes it and what it posts depend on the kind.
enum SignKind { SIGN_LEVELUP, SIGN_GENERIC };

// Both fades use the same start and end words, so starting one discards the times of the other.
void StartFade(CLogic* pLogic, DWORD dwNow, DWORD dwMs, DWORD dwState) {
  LogicTime(pLogic, LOGIC_W_START) = dwNow;
  LogicEndTime(pLogic) = dwNow + dwMs;
  pLogic->m_dwState = dwState;
}

// Runs a sign from fade-in through its shown state to fade-out and removal. The level-up sign can
// close by itself, while the generic one waits for input. Unlike the game-over sign, neither
// reacts to input during the fade-in.
void SignStep(CAniObject* pObject, SignKind eKind) {
  CLogic* pLogic = pObject->GetLogic();
  const DWORD dwNow = g_dwGameTime;
  switch (pLogic->m_dwState) {
    case LOGIC_STATE_FIRST:
      Hide(pObject);
      pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
      if (eKind == SIGN_LEVELUP) pObject->SetImage("GAME_SIGNS_LEVELUP");
      // Counted from the first tick, not from the end of the fade-in: of the 3500 ms, 750 go to
      // fading in and about 2750 remain at full strength.
      LogicTime(pLogic, LOGIC_W_HOLD) = dwNow + SIGN_HOLD_MS;
      StartFade(pLogic, dwNow, SIGN_FADE_IN_MS, SCORE_STATE_FADING_IN);
      break;
    case SCORE_STATE_FADING_IN:
      ShowTranslucent(pObject, FadeInLevel(LogicTime(pLogic, LOGIC_W_START), LogicEndTime(pLogic), dwNow));
      if (IsPast(dwNow, LogicEndTime(pLogic))) {
        // Drops translucent drawing altogether once the fade is over, so the last level computed
        // no longer matters.
        pObject->m_dwDrawFlags &= ~QOR_DRAW_TRANSLUCENT;
        pLogic->m_dwState = SCORE_STATE_SHOWN;
      }
      break;
    case SCORE_STATE_SHOWN: {
      bool bStay = !AnyInputThisFrame();
      if (eKind == SIGN_LEVELUP)
        bStay = bStay && g_nPlayPhase == PHASE_LEVEL_END && !IsPast(dwNow, LogicTime(pLogic, LOGIC_W_HOLD));
      if (bStay) break;
      // Leaving the shown state here means the commands below are posted once.
      StartFade(pLogic, dwNow, SIGN_FADE_OUT_MS, SCORE_STATE_FADING_OUT);
      // Checked again because the sign may be closing just because the phase has already changed;
      // posting then would push the game into the wrong phase.
      if (eKind == SIGN_LEVELUP && g_nPlayPhase == PHASE_LEVEL_END) Post(ID_SETPHASE, PHASE_LEVEL_UP);
      // A command word of 0 makes a sign that closes without telling anyone.
      if (eKind == SIGN_GENERIC && pLogic->m_nWords[LOGIC_W_COMMAND] > 0)
        Post(pLogic->m_nWords[LOGIC_W_COMMAND], pLogic->m_nWords[LOGIC_W_PARAM]);
      break;
    }
    case SCORE_STATE_FADING_OUT:
      ShowTranslucent(pObject, FadeOutLevel(LogicTime(pLogic, LOGIC_W_START), LogicEndTime(pLogic), dwNow));
      if (IsPast(dwNow, LogicEndTime(pLogic))) Remove(pObject);
      break;
    default:
      break;
  }
}


}  // namespace

// A popup that fades in where it stands and then drifts vertically to nEndY as it fades out; x
// does not change.
bool SpawnScoreAlphaOut(int x, int y, int nLayer, LPCSTR pszSet, int nFrame, int nEndY, DWORD dwStart, DWORD dwEnd) {
  CAniObject* pObject = MakeTimed(SCORE_POPUP_OBJECT_ID, x, y, nLayer, ScoreAlphaOutLogic, "ScoreAlphaOutLogic",
                                  dwStart, dwEnd);
  if (pObject == nullptr) return false;
  pObject->SetImageFrame(pszSet, nFrame);
  pObject->GetLogic()->m_nWords[LOGIC_W_END_Y] = nEndY;
  return true;
}

// Builds a number out of one popup per digit, all with the same times, so they move as a block.
// Returns false if the image set is missing or has no usable frame 1, whose width sets the
// spacing.
bool SpawnScoreNumber(int x, int y, int nLayer, LPCSTR pszSet, int nValue, int nEndY, DWORD dwStart, DWORD dwEnd) {
  CImageSetMgr* pSets = g_QorEngine.m_pImageSetMgr;
  CImageSet* pSet = pSets != nullptr && pszSet != nullptr ? pSets->FindSet(pszSet) : nullptr;
  if (pSet == nullptr || pSet->GetLowest() > 1 || pSet->GetHighest() < 1) return false;
  CImageFrame* pOne = pSet->GetFrame(1);
  if (pOne == nullptr) return false;
  char szText[16];
  std::snprintf(szText, sizeof(szText), "%i", nValue);
  const int n = int(std::strlen(szText));
  // Centres the text on x by moving left half its width: three digits 20 wide start 30 to the
  // left, plus the hot spot. The one-pixel gaps between digits are not counted here.
  int nX = x + pOne->m_nHotX - pOne->m_nWidth * n / 2;
  for (int i = 0; i < n; ++i, nX += pOne->m_nWidth + 1) {
    // A minus sign has no picture but keeps its place, because the loop header still moves nX on.
    if (szText[i] < '0' || szText[i] > '9') continue;
    SpawnScoreAlphaOut(nX, y, nLayer, pszSet, szText[i] - '0', nEndY, dwStart, dwEnd);
  }
  return true;
}

// A popup that flies in a straight line to its end point and fades out on the way, with no
// fade-in; the multiplier's stars use it.
bool SpawnScoreAlphaDest(int x, int y, int nLayer, LPCSTR pszSet, int nFrame, int nEndX, int nEndY, DWORD dwStart,
                         DWORD dwEnd) {
  CAniObject* pObject = MakeTimed(SCORE_POPUP_OBJECT_ID, x, y, nLayer, ScoreAlphaDestLogic, "ScoreAlphaDestLogic",
                                  dwStart, dwEnd);
  if (pObject == nullptr) return false;
  pObject->SetImageFrame(pszSet, nFrame);
  pObject->GetLogic()->m_nWords[LOGIC_W_END_X] = nEndX;
  pObject->GetLogic()->m_nWords[LOGIC_W_END_Y] = nEndY;
  return true;
}

// Starts nCount awards one gap apart. Three awards beginning at 500 with a gap of 500 start at
// 500, 1000 and 1500; with a flight of 600 ms each is still in the air when the next begins.
void SpawnSingleAward(int nCount, DWORD dwStart, DWORD dwFlightMs, DWORD dwGapMs) {
  for (int i = 0; i < nCount; ++i, dwStart += dwGapMs) {
    CAniObject* pObject = MakeTimed(SCORE_POPUP_OBJECT_ID, SINGLE_AWARD_X, SINGLE_AWARD_START_Y, AWARD_LAYER,
                                    ScoreSingleAddLogic, "ScoreSingleAddLogic", dwStart, dwStart + dwFlightMs);
    // The start time still moves on in the loop header, so a failed object does not shift the
    // others.
    if (pObject == nullptr) continue;
    pObject->SetImageFrame("GAME_POWERUPS_SINGLE1", 1);
    pObject->GetLogic()->m_nWords[LOGIC_W_END_Y] = SINGLE_AWARD_END_Y;
  }
}

// Puts a splash in the piece's look on top of each digit of the score display. It does nothing if
// the object is not a CSpriteNum.
void SplashScoreDigits(CSceneObject* pScoreNumber, int nPieceType) {
  CSpriteNum* pParent = dynamic_cast<CSpriteNum*>(pScoreNumber);
  CSceneMgr* pScene = g_QorEngine.m_pSceneMgr;
  CLogic* pProto = FindOrAddLogic(AniAlphaForwardLogic, "AniAlphaForwardLogic");
  if (pParent == nullptr || pScene == nullptr || pProto == nullptr) return;
  CImageSet* pSplash = GetPieceImageSet(nPieceType, PIECE_IMAGE_SPLASH);
  char szText[16];
  std::snprintf(szText, sizeof(szText), "%i", pParent->m_nValue);
  int nDigits = 0;
  // Counts digits only, so a minus sign does not bring in an extra child.
  for (const char* p = szText; *p; ++p)
    if (*p >= '0' && *p <= '9') ++nDigits;
  int i = 0;
  for (POSITION pos = pParent->m_Children.GetHeadPosition(); pos && i < nDigits;) {
    CAniObject* pChild = static_cast<CAniObject*>(pParent->m_Children.GetNext(pos));
    ++i;
    CAniObject* pBurst = pScene->CreateObject(DIGIT_SPLASH_OBJECT_ID, pChild->m_nX, pChild->m_nY, AWARD_LAYER,
                                              pProto, 0);
    // The child has been counted already, so the next splash still lands on the next digit.
    if (pBurst == nullptr) continue;
    if (pSplash != nullptr) pBurst->SetImageSetFrame(pSplash, pSplash->GetLowest());
    pBurst->SetAnimation("GAME_FORWARD50", 0);
  }
}

// Waits for its start time, fades in for 300 ms, then fades out while moving until the end time.
// For a popup from 1000 to 2000, the fade-in lasts until 1300 and the rise fills the remaining 700
// ms.
int ScoreAlphaOutLogic(CSceneObject* pObject) {
  CLogic* pLogic = pObject != nullptr ? pObject->GetLogic() : nullptr;
  if (pLogic == nullptr) return 1;
  const DWORD dwNow = g_dwGameTime;
  const DWORD dwStart = LogicTime(pLogic, LOGIC_W_START), dwEnd = LogicEndTime(pLogic);
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pLogic->m_dwState = SCORE_STATE_SHOWN;
    pLogic->m_nWords[LOGIC_W_PHASE] = 0;
    LogicTime(pLogic, LOGIC_W_MIDPOINT) = dwStart + MIDPOINT_MS;
    pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
  }
  if (pLogic->m_dwState != SCORE_STATE_SHOWN || !IsPast(dwNow, dwStart)) return 1;
  const DWORD dwMid = LogicTime(pLogic, LOGIC_W_MIDPOINT);
  if (pLogic->m_nWords[LOGIC_W_PHASE] == 0) {
    ShowTranslucent(pObject, FadeInLevel(dwStart, dwMid, dwNow));
    // The switch takes effect on the next tick, and the movement is measured from the midpoint, so
    // the popup does not jump.
    if (IsPast(dwNow, dwMid)) pLogic->m_nWords[LOGIC_W_PHASE] = 1;
  } else {
    ShowTranslucent(pObject, FadeOutLevel(dwMid, dwEnd, dwNow));
    pObject->m_nY = LinearMove(pLogic->m_nWords[LOGIC_W_START_Y], pLogic->m_nWords[LOGIC_W_END_Y], dwMid, dwEnd, dwNow);
  }
  if (IsPast(dwNow, dwEnd)) Remove(pObject);
  return 1;
}

// Fade and movement share the same start and end, so the picture is at its end point just as it
// has faded out.
int ScoreAlphaDestLogic(CSceneObject* pObject) {
  CLogic* pLogic = pObject != nullptr ? pObject->GetLogic() : nullptr;
  if (pLogic == nullptr) return 1;
  const DWORD dwNow = g_dwGameTime;
  const DWORD dwStart = LogicTime(pLogic, LOGIC_W_START), dwEnd = LogicEndTime(pLogic);
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pLogic->m_dwState = SCORE_STATE_SHOWN;
    pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
  }
  if (pLogic->m_dwState != SCORE_STATE_SHOWN || !IsPast(dwNow, dwStart)) return 1;
  ShowTranslucent(pObject, FadeOutLevel(dwStart, dwEnd, dwNow));
  pObject->m_nX = LinearMove(pLogic->m_nWords[LOGIC_W_START_X], pLogic->m_nWords[LOGIC_W_END_X], dwStart, dwEnd, dwNow);
  pObject->m_nY = LinearMove(pLogic->m_nWords[LOGIC_W_START_Y], pLogic->m_nWords[LOGIC_W_END_Y], dwStart, dwEnd, dwNow);
  if (IsPast(dwNow, dwEnd)) Remove(pObject);
  return 1;
}

// The flying picture of an awarded single. It also delivers the single, by posting
// ID_SINGLEARRIVED when its flight starts.
int ScoreSingleAddLogic(CSceneObject* pObject) {
  CLogic* pLogic = pObject != nullptr ? pObject->GetLogic() : nullptr;
  if (pLogic == nullptr) return 1;
  const DWORD dwNow = g_dwGameTime;
  const DWORD dwStart = LogicTime(pLogic, LOGIC_W_START), dwEnd = LogicEndTime(pLogic);
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pLogic->m_dwState = SCORE_STATE_SHOWN;
    pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
  }
  if (pLogic->m_dwState != SCORE_STATE_SHOWN || !IsPast(dwNow, dwStart)) return 1;
  // The word makes sure that the award is posted on the first tick after the start time and not
  // again on later ones.
  if (!pLogic->m_nWords[W_POSTED]) {
    pLogic->m_nWords[W_POSTED] = 1;
    Post(ID_SINGLEARRIVED, 1);
  }
  ShowTranslucent(pObject, FadeOutLevel(dwStart, dwEnd, dwNow));
  pObject->m_nY = LinearMove(SINGLE_AWARD_START_Y, SINGLE_AWARD_END_Y, dwStart, dwEnd, dwNow);
  if (IsPast(dwNow, dwEnd)) Remove(pObject);
  return 1;
}

// Shows the game-over sign with a separate shadow object, plays the sound once, and asks for the
// game-end phase when it closes.
int GameOverSignLogic(CSceneObject* pSceneObject) {
  CAniObject* pObject = AsAniObject(pSceneObject);
  if (pObject == nullptr) return 1;
  CLogic* pLogic = pObject->GetLogic();
  const DWORD dwNow = g_dwGameTime;
  switch (pLogic->m_dwState) {
    case LOGIC_STATE_FIRST: {
      Hide(pObject);
      pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
      pObject->SetImageFrame("GAME_SIGNS_GAMEOVER", g_nGameOverCause);
      LogicTime(pLogic, LOGIC_W_HOLD) = dwNow + SIGN_HOLD_MS;
      StartFade(pLogic, dwNow, SIGN_FADE_IN_MS, SCORE_STATE_FADING_IN);
      pLogic->m_nWords[W_SOUNDED] = 0;
      CSceneMgr* pScene = g_QorEngine.m_pSceneMgr;
      CLogic* pProto = FindOrAddLogic(GameOverSignShadowLogic, "GameOverSignShadowLogic");
      // Created off the screen in layer 0, since the shadow's own logic takes its place and layer
      // from the sign.
      CAniObject* pShadow =
          pScene != nullptr && pProto != nullptr ? pScene->CreateObject(SIGN_SHADOW_OBJECT_ID, -999, -999, 0, pProto, 0)
                                                 : nullptr;
      if (pShadow != nullptr) {
        // The shadow must know its sign before its first tick: without a link it finds no sign and
        // removes itself. The link back lets the sign remove the shadow when it closes. If no
        // shadow could be made, the sign works without one.
        pShadow->GetLogic()->m_nWords[W_LINKED] = int(pObject->GetInstance());
        pLogic->m_nWords[W_LINKED] = int(pShadow->GetInstance());
      }
      break;
    }
    case SCORE_STATE_FADING_IN:
    // Both states share this block so that the closing test below applies to either of them.
    case SCORE_STATE_SHOWN: {
      if (pLogic->m_dwState == SCORE_STATE_FADING_IN) {
        // Tested on each tick of the fade-in, with W_SOUNDED keeping the sound from starting
        // twice.
        if (!pLogic->m_nWords[W_SOUNDED] && IsPast(dwNow, LogicTime(pLogic, LOGIC_W_START))) {
          pLogic->m_nWords[W_SOUNDED] = 1;
          PlayGameOver();
        }
        ShowTranslucent(pObject, FadeInLevel(LogicTime(pLogic, LOGIC_W_START), LogicEndTime(pLogic), dwNow));
        if (IsPast(dwNow, LogicEndTime(pLogic))) {
          pObject->m_dwDrawFlags &= ~QOR_DRAW_TRANSLUCENT;
          pLogic->m_dwState = SCORE_STATE_SHOWN;
        }
      }
      // A click or a key closes the sign, during its fade-in too; the hold time is not used.
      if (g_nPlayPhase == PHASE_GAME_OVER && !AnyInputThisFrame()) break;
      StartFade(pLogic, dwNow, SIGN_FADE_OUT_MS, SCORE_STATE_FADING_OUT);
      // Not posted if the game has already reached its end phase. OnCommand schedules the phase
      // 500 ms later, and ignores the request if another phase is already waiting.
      if (g_nPlayPhase != PHASE_GAME_END) Post(ID_PHASEAFTERDELAY, PHASE_GAME_END);
      // The shadow goes at once rather than fading along with the sign.
      if (CAniObject* pShadow = FindInstance(DWORD(pLogic->m_nWords[W_LINKED]))) Remove(pShadow);
      break;
    }
    case SCORE_STATE_FADING_OUT:
      ShowTranslucent(pObject, FadeOutLevel(LogicTime(pLogic, LOGIC_W_START), LogicEndTime(pLogic), dwNow));
      if (IsPast(dwNow, LogicEndTime(pLogic))) Remove(pObject);
      break;
    default:
      break;
  }
  return 1;
}

// Follows the sign by its instance number and removes itself as soon as the sign is gone or marked
// for removal.
int GameOverSignShadowLogic(CSceneObject* pSceneObject) {
  CAniObject* pObject = AsAniObject(pSceneObject);
  if (pObject == nullptr) return 1;
  CLogic* pLogic = pObject->GetLogic();
  CAniObject* pSign = FindInstance(DWORD(pLogic->m_nWords[W_LINKED]));
  if (pSign == nullptr || (pSign->m_dwFlags & QOR_OBJ_REMOVE)) {
    Hide(pObject);
    Remove(pObject);
    return 1;
  }
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
    pObject->SetImage("GAME_SIGNS_GAMEOVER_DROPSHADOW");
    ShowTranslucent(pObject, SHADOW_LEVEL);
    SetClip(pObject);
    pLogic->m_dwState = SCORE_STATE_SHOWN;
  }
  // Place and layer are copied on every tick, so the shadow keeps up with a moving sign and stays
  // directly behind it.
  SetLayer(pObject, pSign->m_nZ - 1);
  pObject->m_nX = pSign->m_nX + SHADOW_OFFSET;
  pObject->m_nY = pSign->m_nY + SHADOW_OFFSET;
  const bool bSignFadingIn = pSign->GetLogic() != nullptr && pSign->GetLogic()->m_dwState == SCORE_STATE_FADING_IN;
  // A hidden sign counts as 255, the faintest level, so the shadow does not show before the sign
  // does.
  const int nSignLevel = (pSign->m_dwDrawFlags & QOR_DRAW_HIDDEN) ? 255 : pSign->m_byTranslucency;
  // During the fade-in the shadow takes the fainter of the two levels: with the sign at 200 it is
  // drawn at 200, with the sign at 90 it stays at 150. After that it keeps 150.
  ShowTranslucent(pObject, bSignFadingIn && nSignLevel > SHADOW_LEVEL ? nSignLevel : SHADOW_LEVEL);
  return 1;
}

int LevelUpSignLogic(CSceneObject* pSceneObject) {
  if (CAniObject* pObject = AsAniObject(pSceneObject)) SignStep(pObject, SIGN_LEVELUP);
  return 1;
}

int SignLogic(CSceneObject* pSceneObject) {
  if (CAniObject* pObject = AsAniObject(pSceneObject)) SignStep(pObject, SIGN_GENERIC);
  return 1;
}

// Shows W_VALUE as a row of child digits. The text now on display is kept in m_pData, so a changed
// value can be compared with it and just the affected digits set spinning, one after another.
int ScoreNumberLogic(CSceneObject* pSceneObject) {
  CParentObject* pObject = dynamic_cast<CParentObject*>(pSceneObject);
  CLogic* pLogic = pObject != nullptr ? pObject->GetLogic() : nullptr;
  if (pLogic == nullptr) return 1;
  // The final call, requested with QOR_OBJ_LASTCALL below; the text buffer is released here and
  // the pointer cleared.
  if (pLogic->m_dwState == LOGIC_STATE_REMOVED) {
    std::free(pLogic->m_pData);
    pLogic->m_pData = nullptr;
    pLogic->m_dwDataSize = 0;
    return 1;
  }
  int nDigits = pLogic->m_nWords[W_DIGITS];
  // The digit count is kept within 1..31, so the padded text of that many digits fits the buffer
  // with its closing zero.
  if (nDigits < 1) nDigits = 1;
  if (nDigits > SCORE_TEXT_SIZE - 1) nDigits = SCORE_TEXT_SIZE - 1;
  char szFormat[16];
  // The doubled percent sign leaves one in the result: 6 digits give the format %06i, which shows
  // 950 as 000950.
  std::snprintf(szFormat, sizeof(szFormat), "%%0%ii", nDigits);
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pLogic->m_dwState = SCORE_STATE_SHOWN;
    pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE | QOR_OBJ_LASTCALL;
    // Frees a buffer left from before; free accepts null. The new one comes from calloc to match
    // the free at removal.
    std::free(pLogic->m_pData);
    pLogic->m_pData = static_cast<BYTE*>(std::calloc(1, SCORE_TEXT_SIZE));
    pLogic->m_dwDataSize = pLogic->m_pData != nullptr ? SCORE_TEXT_SIZE : 0;
    // Without a buffer no digits are created, and later ticks stop at the size test below.
    if (pLogic->m_pData == nullptr) return 1;
    char* pszText = reinterpret_cast<char*>(pLogic->m_pData);
    std::snprintf(pszText, SCORE_TEXT_SIZE, szFormat, pLogic->m_nWords[W_VALUE]);
    pLogic->m_nWords[W_SHOWN] = pLogic->m_nWords[W_VALUE];
    // CreateChild is given the logic by name, so the name has to be registered first.
    FindOrAddLogic(ScoreDigitLogic, "ScoreDigitLogic");
    // Centres the row: for 6 digits x starts at -93 + 15 = -78 and the last digit sits at 77; for
    // 5 digits they run from -62 to 62.
    int x = -SCORE_DIGIT_PITCH * nDigits / 2 + 15;
    for (int i = 0; i < nDigits && pszText[i]; ++i, x += SCORE_DIGIT_PITCH) {
      CAniObject* pDigit =
          pObject->CreateChild(SCORE_DIGIT_OBJECT_ID, pObject->m_nX + x, pObject->m_nY, SCORE_DIGIT_LAYER, "ScoreDigitLogic", 0);
      if (pDigit == nullptr) continue;
      pDigit->GetLogic()->m_nWords[W_DIGIT] = pszText[i] - '0';
      pDigit->GetLogic()->m_nWords[W_INDEX] = i;
      pDigit->GetLogic()->m_pRefObject = pObject;
    }
    return 1;
  }
  if (pLogic->m_pData == nullptr || pLogic->m_dwDataSize < SCORE_TEXT_SIZE) return 1;
  char* pszText = reinterpret_cast<char*>(pLogic->m_pData);
  if (pLogic->m_nWords[W_SHOWN] != pLogic->m_nWords[W_VALUE]) {
    char szNew[SCORE_TEXT_SIZE];
    std::snprintf(szNew, sizeof(szNew), szFormat, pLogic->m_nWords[W_VALUE]);
    // Finds the first place where the texts differ. From 000950 to 001020 that is index 2, so the
    // leading zeros stay still while the four digits after them spin, even one whose value is
    // unchanged.
    int nFirst = 0;
    while (szNew[nFirst] && szNew[nFirst] == pszText[nFirst]) ++nFirst;
    // Done after the comparison, which needs the old text.
    std::memcpy(pszText, szNew, SCORE_TEXT_SIZE);
    pLogic->m_nWords[W_SHOWN] = pLogic->m_nWords[W_VALUE];
    int i = 0, nChanged = 0;
    for (POSITION pos = pObject->m_Children.GetHeadPosition(); pos; ++i) {
      CAniObject* pDigit = static_cast<CAniObject*>(pObject->m_Children.GetNext(pos));
      // The index is compared with the text position, so this depends on the children being listed
      // from left to right, in the order they were created.
      if (i < nFirst || i >= int(std::strlen(szNew))) continue;
      CLogic* pDigitLogic = pDigit->GetLogic();
      if (pDigitLogic == nullptr) continue;
      ++nChanged;
      pDigitLogic->m_nWords[W_DIGIT] = szNew[i] - '0';
      // Each affected digit starts 150 ms after the one to its left: in the example above at 150,
      // 300, 450 and 600 ms. A digit still spinning from an earlier change is put back to waiting.
      LogicTime(pDigitLogic, LOGIC_W_START) = g_dwGameTime + SPIN_STEP_MS * DWORD(nChanged);
      pDigitLogic->m_dwState = SCORE_DIGIT_SPIN;
    }
  }
  // The digits are ticked from here, after their new states are set, so a change reaches them on
  // the same tick.
  pObject->TickChildren();
  return 1;
}

// Waits for the start time that ScoreNumberLogic gave it, plays the spin animation, then goes back
// to idle.
int ScoreDigitLogic(CSceneObject* pSceneObject) {
  CAniObject* pObject = AsAniObject(pSceneObject);
  if (pObject == nullptr) return 1;
  CLogic* pLogic = pObject->GetLogic();
  switch (pLogic->m_dwState) {
    case LOGIC_STATE_FIRST:
      pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
      pLogic->m_dwState = SCORE_DIGIT_IDLE;
      break;
    case SCORE_DIGIT_SPIN:
      if (IsPast(g_dwGameTime, LogicTime(pLogic, LOGIC_W_START))) {
        pObject->SetAnimation("GAME_LETTERSPIN", 0);
        pLogic->m_dwState = SCORE_DIGIT_SPINNING;
      }
      break;
    case SCORE_DIGIT_SPINNING:
      pObject->m_Player.Step(g_dwSceneFrameTime);
      // A missing animation counts as finished, so the digit cannot hang for want of one. While
      // frame 15 is showing, the digit stays in the spinning state even when the animation is
      // over.
      if ((pObject->m_Player.m_pAnimation == nullptr || pObject->m_Player.m_dwFinished != 0) && pObject->m_nFrame != 15)
        pLogic->m_dwState = SCORE_DIGIT_IDLE;
      break;
    default:
      break;
  }
  return 1;
}
