// The generic logics: cycling, fading, pop-up hints, flying and exploding pieces, snow and rain.
#include <cstring>

#include "image/ImageSet.h"
#include "play/GameLogics.h"
#include "play/GameRecord.h"
#include "play/LogicRecord.h"
#include "scene/AniObject.h"
#include "scene/MotionPath.h"
#include "scene/SceneMgr.h"
#include "shell/GameMgr.h"
#include "shell/GameUtil.h"
#include "shell/WinMain.h"

namespace {

// Logic-local words.
#define W_PERIOD_END LOGIC_W_LOCAL
// The flake words and the drop words begin at the same slot and overlap, which works because an
// object runs one of the two logics and so uses one of the two sets.
#define W_FLAKE_WAKE (LOGIC_W_LOCAL + 0)
#define W_FLAKE_TOP (LOGIC_W_LOCAL + 1)
#define W_FLAKE_BOTTOM (LOGIC_W_LOCAL + 2)
#define W_FLAKE_SPEED (LOGIC_W_LOCAL + 3)  // in 1/10000 pixel per ms
#define W_FLAKE_CARRY (LOGIC_W_LOCAL + 4)  // a double over two words
#define W_DROP_FRAME2 (LOGIC_W_LOCAL + 0)
#define W_DROP_FRAME3 (LOGIC_W_LOCAL + 1)

#define STATE_CYCLING 5u
#define STATE_SHOWN 15u
#define STATE_FADING_IN 20001u
#define STATE_FADING_OUT 20002u
#define STATE_FLAKE_REARM 23u
#define STATE_FLYING 90007u

#define PLAY_PHASE_RUNNING 4
#define HINT_HOLD_MS 16000u
#define HINT_FADE_IN_MS 750u
#define HINT_FADE_OUT_MS 250u
#define ALPHA_PERIOD_MS 750u
#define FLYING_REMOVE_Y 650

int s_nLivingFireworks = 0;


// Only sets a flag, so the object stays usable for the rest of the tick.
void Remove(CSceneObject* pObject) { pObject->m_dwFlags |= QOR_OBJ_REMOVE; }

// Also unhides the object, so a logic that starts hidden appears with its first level. The level
// is clamped before the cast to a byte, as 300 would otherwise wrap to 44.
void ShowTranslucent(CSceneObject* pObject, int nLevel) {
  pObject->m_dwDrawFlags |= QOR_DRAW_TRANSLUCENT;
  pObject->m_dwDrawFlags &= ~QOR_DRAW_HIDDEN;
  pObject->m_byTranslucency = BYTE(nLevel < 0 ? 0 : nLevel > 255 ? 255 : nLevel);
}

void StepAnimation(CAniObject* pObject) { pObject->m_Player.Step(g_dwSceneFrameTime); }

// An object without an animation counts as not ended, so its logic needs a time limit as well to
// get rid of it.
bool AnimationEnded(const CAniObject* pObject) {
  return pObject->m_Player.m_pAnimation != nullptr && pObject->m_Player.m_dwFinished != 0;
}

// Asks for a new sort only when the layer really changes.
void SetLayer(CSceneObject* pObject, int nLayer) {
  if (pObject->m_nZ == nLayer) return;
  pObject->m_nZ = nLayer;
  pObject->m_dwFlags |= QOR_OBJ_RESORT;
}

// Posting queues the command, so its handler runs from the message loop and not in the middle of a
// logic's tick.
void PostGameCommand(int nCommand, int nParam) {
  PostMessageA(g_hMainWnd, WM_COMMAND, MAKEWPARAM(nCommand, 0), LPARAM(nParam));
}

// Copied by bytes, because a double may need stricter alignment than the int words it is kept in.
double GetCarry(CLogic* pLogic) {
  double d;
  std::memcpy(&d, &pLogic->m_nWords[W_FLAKE_CARRY], sizeof(d));
  return d;
}

void SetCarry(CLogic* pLogic, double d) { std::memcpy(&pLogic->m_nWords[W_FLAKE_CARRY], &d, sizeof(d)); }

// The first tick only sets up, and the animation moves from the second tick on. An animation the
// creator has already set is kept. With bRemoveAtEnd the creator must also have set the logic's
// end time, since nothing here writes it.
void AniCycleStep(CAniObject* pObject, bool bRemoveAtEnd) {
  CLogic* pLogic = pObject->GetLogic();
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
    if (!pObject->m_Player.m_pAnimation) pObject->SetAnimation("GAME_CYCLE100", 0);
    pLogic->m_dwState = STATE_CYCLING;
  } else if (pLogic->m_dwState == STATE_CYCLING) {
    StepAnimation(pObject);
    if (bRemoveAtEnd && IsPast(g_dwGameTime, LogicEndTime(pLogic))) Remove(pObject);
  }
}

// The shared pop-up hint; a static hint stays where it was made and only a click on it, the
// hold time or a phase change closes it.
void PopupStep(CAniObject* pObject, bool bFollowMouse) {
  // Runs hidden, fading in for 750 ms, shown, fading out for 250 ms, removed. The hold time counts
  // from the first tick and includes the fade-in, so a hint stays fully shown for about 16000 -
  // 750 = 15250 ms at the longest.
  CLogic* pLogic = pObject->GetLogic();
  const DWORD dwNow = g_dwGameTime;
  switch (pLogic->m_dwState) {
    case LOGIC_STATE_FIRST:
      pObject->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
      pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
      LogicTime(pLogic, LOGIC_W_HOLD) = dwNow + HINT_HOLD_MS;
      LogicTime(pLogic, LOGIC_W_START) = dwNow;
      LogicEndTime(pLogic) = dwNow + HINT_FADE_IN_MS;
      pLogic->m_dwState = STATE_FADING_IN;
      break;
    case STATE_FADING_IN:
      ShowTranslucent(pObject, FadeInLevel(LogicTime(pLogic, LOGIC_W_START), LogicEndTime(pLogic), dwNow));
      if (IsPast(dwNow, LogicEndTime(pLogic))) {
        pObject->m_dwDrawFlags &= ~QOR_DRAW_TRANSLUCENT;
        pLogic->m_dwState = STATE_SHOWN;
      }
      break;
    // Input is looked at only in this state, so a click during the fade-in does not close the
    // hint.
    case STATE_SHOWN: {
      bool bStay;
      const bool bHoldLeft = !IsPast(dwNow, LogicTime(pLogic, LOGIC_W_HOLD));
      if (bFollowMouse)
        bStay = !AnyInputThisFrame() && g_nPlayPhase == PLAY_PHASE_RUNNING && bHoldLeft;
      else
        bStay = !(g_bLeftButtonDown && PointInObject(pObject, g_nMouseX, g_nMouseY, 0, 0)) &&
                g_nPlayPhase == PLAY_PHASE_RUNNING && bHoldLeft;
      if (!bStay) {
        LogicTime(pLogic, LOGIC_W_START) = dwNow;
        LogicEndTime(pLogic) = dwNow + HINT_FADE_OUT_MS;
        pLogic->m_dwState = STATE_FADING_OUT;
      }
      break;
    }
    case STATE_FADING_OUT:
      ShowTranslucent(pObject, FadeOutLevel(LogicTime(pLogic, LOGIC_W_START), LogicEndTime(pLogic), dwNow));
      if (IsPast(dwNow, LogicEndTime(pLogic))) Remove(pObject);
      break;
    default:
      break;
  }
  // Done after the switch, so the hint keeps to the mouse in its fades too and is already in place
  // when it first becomes visible.
  if (bFollowMouse) {
    pObject->m_nX = g_nMouseX;
    pObject->m_nY = g_nMouseY - 30;
  }
}

// Arms a snowflake: one that has left the bottom restarts above the screen after a pause.
void ArmSnowFlake(CAniObject* pObject) {
  CLogic* pLogic = pObject->GetLogic();
  // Tells the two callers apart. A new flake comes with y from -50 to 450 and keeps its place,
  // while a rearmed one comes with y above 465 and gets x 0..800, y -64..-16 and a pause of 100 to
  // 500 ms.
  if (pObject->m_nY >= 454) {
    pObject->m_nX = TrRand() % 801;
    pObject->m_nY = TrRand() % 49 - 64;
    LogicTime(pLogic, W_FLAKE_WAKE) = g_dwGameTime + DWORD(TrRand() % 401 + 100);
  } else {
    // Zero means no pause; the falling state tests for it before it compares times.
    LogicTime(pLogic, W_FLAKE_WAKE) = 0;
  }
  // Level 64..96 at the top and 148..232 at the bottom, so a flake grows stronger as it falls. The
  // speed is 500..1200 in Courier and 300..800 in Scenic, that is 0.03 to 0.12 pixels per ms.
  pLogic->m_nWords[W_FLAKE_TOP] = TrRand() % 33 + 64;
  pLogic->m_nWords[W_FLAKE_BOTTOM] = TrRand() % 85 + 148;
  pLogic->m_nWords[W_FLAKE_SPEED] = g_nGameMode == GAME_MODE_COURIER ? TrRand() % 701 + 500 : TrRand() % 501 + 300;
  SetCarry(pLogic, 0);
  pLogic->m_dwState = STATE_SHOWN;
}

void SetClip(CSceneObject* pObject, int nLeft, int nTop, int nRight, int nBottom) {
  pObject->m_rcClip.left = nLeft;
  pObject->m_rcClip.top = nTop;
  pObject->m_rcClip.right = nRight;
  pObject->m_rcClip.bottom = nBottom;
}

}  // namespace

int AniCycle(CSceneObject* pSceneObject) {
  if (CAniObject* pObject = AsAniObject(pSceneObject)) AniCycleStep(pObject, false);
  return 1;
}

int AniCycleRemove(CSceneObject* pSceneObject) {
  if (CAniObject* pObject = AsAniObject(pSceneObject)) AniCycleStep(pObject, true);
  return 1;
}

// Gives an object that neither moves nor animates a limited life. Its end time has to be set by
// the creator.
int DoNothingRemove(CSceneObject* pObject) {
  CLogic* pLogic = pObject ? pObject->GetLogic() : nullptr;
  if (!pLogic) return 1;
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
    pLogic->m_dwState = STATE_CYCLING;
  } else if (pLogic->m_dwState == STATE_CYCLING && IsPast(g_dwGameTime, LogicEndTime(pLogic))) {
    Remove(pObject);
  }
  return 1;
}

// Fades out and in by turns, 750 ms each way, until something else removes the object.
int AlphaCycle(CSceneObject* pObject) {
  CLogic* pLogic = pObject ? pObject->GetLogic() : nullptr;
  if (!pLogic) return 1;
  const DWORD dwNow = g_dwGameTime;
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pObject->m_dwDrawFlags |= QOR_DRAW_TRANSLUCENT;
    pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
    LogicTime(pLogic, LOGIC_W_START) = dwNow;
    LogicEndTime(pLogic) = dwNow + ALPHA_PERIOD_MS;
    pLogic->m_dwState = STATE_FADING_OUT;
    return 1;
  }
  if (pLogic->m_dwState != STATE_FADING_OUT && pLogic->m_dwState != STATE_FADING_IN) return 1;
  // The signed difference still works when the millisecond clock wraps: now 5 and end 0xFFFFFFFB
  // give 10, which is past. The new phase starts from now and not from the old end, so a long
  // frame stretches the cycle instead of skipping phases.
  if (int(dwNow - LogicEndTime(pLogic)) > 0) {
    LogicTime(pLogic, LOGIC_W_START) = dwNow;
    LogicEndTime(pLogic) = dwNow + ALPHA_PERIOD_MS;
    pLogic->m_dwState = pLogic->m_dwState == STATE_FADING_OUT ? STATE_FADING_IN : STATE_FADING_OUT;
  }
  const DWORD dwStart = LogicTime(pLogic, LOGIC_W_START);
  ShowTranslucent(pObject, pLogic->m_dwState == STATE_FADING_OUT ? FadeOutLevel(dwStart, LogicEndTime(pLogic), dwNow)
                                                                  : FadeInLevel(dwStart, LogicEndTime(pLogic), dwNow));
  return 1;
}

int FlyingObjectLogic(CSceneObject* pObject) {
  CLogic* pLogic = pObject ? pObject->GetLogic() : nullptr;
  if (!pLogic) return 1;
  // The path is freed in this closing call, which the first tick requests with QOR_OBJ_LASTCALL,
  // so a removal ordered from outside frees it too.
  if (pLogic->m_dwState == LOGIC_STATE_REMOVED) {
    if (CLogicMotion* pMotion = GetLogicMotion(pLogic)) pMotion->DeletePath();
    return 1;
  }
  // Without a path the object stays in its first state, and nothing here moves or removes it.
  CArcPath* pPath = GetLogicPath(pLogic);
  if (!pPath) return 1;
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pLogic->m_dwState = STATE_FLYING;
    pObject->m_dwFlags |= QOR_OBJ_LASTCALL;
    return 1;
  }
  if (pLogic->m_dwState != STATE_FLYING) return 1;
  int x = 0, y = 0;
  pPath->GetPosition(int(g_dwGameTime), &x, &y);
  // The path keeps its start and duration in seconds while the game clock counts milliseconds.
  const double dElapsed = g_dwGameTime * 0.001 - pPath->GetStartTime();
  if (dElapsed < pPath->GetDuration()) {
    pObject->m_nX = x;
    pObject->m_nY = y;
    // Dropping out at the bottom removes the object without posting its command; only a flight
    // that lasts its full duration posts it.
    if (y > FLYING_REMOVE_Y) Remove(pObject);
  } else {
    Remove(pObject);
    if (pLogic->m_nWords[LOGIC_W_COMMAND] > 0)
      PostGameCommand(pLogic->m_nWords[LOGIC_W_COMMAND], pLogic->m_nWords[LOGIC_W_PARAM]);
  }
  return 1;
}

int PopupHintLogic(CSceneObject* pSceneObject) {
  if (CAniObject* pObject = AsAniObject(pSceneObject)) PopupStep(pObject, true);
  return 1;
}

int PopupStaticHintLogic(CSceneObject* pSceneObject) {
  if (CAniObject* pObject = AsAniObject(pSceneObject)) PopupStep(pObject, false);
  return 1;
}

// Plays the animation once while fading out; whichever ends first, the animation or the fade,
// removes the object. The first tick runs on into the shown state, so there is no empty frame.
int AniAlphaForwardLogic(CSceneObject* pSceneObject) {
  CAniObject* pObject = AsAniObject(pSceneObject);
  if (!pObject) return 1;
  CLogic* pLogic = pObject->GetLogic();
  const DWORD dwNow = g_dwGameTime;
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pObject->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
    pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
    int nFrames = pObject->m_pImageSet ? pObject->m_pImageSet->CountFrames() : 0;
    if (nFrames <= 0) nFrames = 4;
    LogicTime(pLogic, LOGIC_W_START) = dwNow;
    // The fade takes 75 ms per frame: 8 frames give 600 ms, and a missing or empty set counts as 4
    // frames and gives 300 ms.
    LogicEndTime(pLogic) = dwNow + DWORD(nFrames) * 3 * 25;
    pLogic->m_dwState = STATE_SHOWN;
  }
  if (pLogic->m_dwState != STATE_SHOWN) return 1;
  StepAnimation(pObject);
  if (AnimationEnded(pObject)) {
    Remove(pObject);
    return 1;
  }
  ShowTranslucent(pObject, FadeOutLevel(LogicTime(pLogic, LOGIC_W_START), LogicEndTime(pLogic), dwNow));
  if (IsPast(dwNow, LogicEndTime(pLogic))) Remove(pObject);
  return 1;
}

int FireworksBallLogic(CSceneObject* pSceneObject) {
  CAniObject* pObject = AsAniObject(pSceneObject);
  if (!pObject) return 1;
  CLogic* pLogic = pObject->GetLogic();
  if (pLogic->m_dwState == LOGIC_STATE_REMOVED) {
    --s_nLivingFireworks;
    if (CLogicMotion* pMotion = GetLogicMotion(pLogic)) pMotion->DeletePath();
    return 1;
  }
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    static const char* const s_apszSets[4] = {"GAME_FIREWORKS_F", "GAME_FIREWORKS_L", "GAME_FIREWORKS_I",
                                              "GAME_FIREWORKS_P"};
    // The mask gives 0..3 and so a kind of 1..4, which is why the table is indexed with nKind - 1.
    const int nKind = 1 + (TrRand() & 3);
    pLogic->m_nWords[LOGIC_W_BURST] = nKind;
    pLogic->m_dwState = STATE_SHOWN;
    pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE | QOR_OBJ_LASTCALL;
    pObject->SetImage(s_apszSets[nKind - 1]);
    pObject->SetAnimation("GAME_CYCLE50", 0);
    SetLayer(pObject, 199);
    ++s_nLivingFireworks;
    return 1;
  }
  if (pLogic->m_dwState != STATE_SHOWN) return 1;
  CArcPath* pPath = GetLogicPath(pLogic);
  // A ball without a path bursts at once; otherwise it would hang in place until its end time.
  bool bBurst = !pPath || IsPast(g_dwGameTime, LogicEndTime(pLogic));
  if (!bBurst) {
    int x = 0, y = 0;
    pPath->GetPosition(int(g_dwGameTime), &x, &y);
    if (y < pLogic->m_nWords[LOGIC_W_BURST]) {
      bBurst = true;
    } else {
      pObject->m_nX = x;
      pObject->m_nY = y;
    }
  }
  if (bBurst) {
    // GAME_FIREWORKS_F becomes GAME_FIREWORKS_F_BREAKUP01. The suffix needs 10 characters and a
    // NUL, which the 16 extra bytes of the buffer hold.
    if (pObject->m_pImageSet && pObject->m_pImageSet->GetName()[0]) {
      char szSet[IMAGESET_MAX_NAME + 16];
      std::strcpy(szSet, pObject->m_pImageSet->GetName());
      std::strcat(szSet, "_BREAKUP01");
      BurstIntoImagePieces(pObject, szSet);
    }
    // The closing call may run DeletePath again for the same ball, so DeletePath has to stand a
    // second call.
    if (CLogicMotion* pMotion = GetLogicMotion(pLogic)) pMotion->DeletePath();
    Remove(pObject);
  }
  return 1;
}

int ExplodeImagePiecesLogic(CSceneObject* pObject) {
  CLogic* pLogic = pObject ? pObject->GetLogic() : nullptr;
  if (!pLogic) return 1;
  // The logic owns its attached object. The pointer is cleared after each delete, so the closing
  // call that follows a normal end deletes null, which does nothing.
  if (pLogic->m_dwState == LOGIC_STATE_REMOVED) {
    delete pLogic->m_pAttached;
    pLogic->m_pAttached = nullptr;
    return 1;
  }
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pLogic->m_dwState = STATE_SHOWN;
    pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE | QOR_OBJ_LASTCALL;
    return 1;
  }
  if (pLogic->m_dwState != STATE_SHOWN) return 1;
  if (IsPast(g_dwGameTime, LogicEndTime(pLogic))) {
    delete pLogic->m_pAttached;
    pLogic->m_pAttached = nullptr;
    Remove(pObject);
    return 1;
  }
  int x = 0, y = 0;
  // When the path gives no position the piece stays where it is.
  if (CArcPath* pPath = GetLogicPath(pLogic); pPath && pPath->GetPosition(int(g_dwGameTime), &x, &y)) {
    pObject->m_nX = x;
    pObject->m_nY = y;
  }
  // The profile is a path used as a curve over time: its first coordinate is the level and the
  // second is ignored. The clamp comes before the cast, as converting a double outside the range
  // of int is undefined.
  double dLevel = 0, dUnused = 0;
  if (CKeyframePath* pProfile = GetLogicProfile(pLogic);
      pProfile && pProfile->GetPosition(double(g_dwGameTime), &dLevel, &dUnused))
    ShowTranslucent(pObject, int(dLevel < 0 ? 0 : dLevel > 255 ? 255 : dLevel));
  return 1;
}

int EffectSnowFlakeLogic(CSceneObject* pSceneObject) {
  CAniObject* pObject = AsAniObject(pSceneObject);
  if (!pObject) return 1;
  CLogic* pLogic = pObject->GetLogic();
  switch (pLogic->m_dwState) {
    case LOGIC_STATE_FIRST:
      pObject->m_nX = TrRand() % 801;
      pObject->m_nY = TrRand() % 501 - 50;
      // Keeps flakes from being drawn below y 453, although they fall on to 465 before they
      // restart.
      SetClip(pObject, 0, 0, 799, 453);
      pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
      pObject->SetImage("GAME_SPECIALFX_SNOWFLAKES");
      ArmSnowFlake(pObject);
      break;
    case STATE_FLAKE_REARM:
      ArmSnowFlake(pObject);
      break;
    case STATE_SHOWN: {
      const DWORD dwWake = LogicTime(pLogic, W_FLAKE_WAKE);
      // A pausing flake leaves here with its hidden flag still set; ShowTranslucent clears the
      // flag on the first tick after the pause.
      if (dwWake != 0 && !IsPast(g_dwGameTime, dwWake)) break;
      const int nTop = pLogic->m_nWords[W_FLAKE_TOP];
      const int nBottom = pLogic->m_nWords[W_FLAKE_BOTTOM];
      // Grows in a straight line with the height: top 80, bottom 200 and y 225 give 80 + 120 * 225
      // / 450 = 140.
      int nLevel;
      if (pObject->m_nY <= 0)
        nLevel = nTop;
      else if (pObject->m_nY >= 450)
        nLevel = nBottom;
      else
        nLevel = nTop + (nBottom - nTop) * pObject->m_nY / 450;
      ShowTranslucent(pObject, nLevel);
      // The part of a pixel that rounding drops is carried to the next tick. At speed 300 and 16
      // ms a tick gives 0.48, so y stays and 0.48 is carried; the next tick reaches 0.96, moves
      // one pixel and carries -0.04.
      const double dStep = g_dwFrameDelta * (pLogic->m_nWords[W_FLAKE_SPEED] * 0.0001) + GetCarry(pLogic);
      const int nDy = int(dStep + 0.5);
      double dCarry = dStep - nDy;
      // A flake must keep falling however short the frames get.
      if (nDy == 0 && dCarry == 0) dCarry = 0.1;
      SetCarry(pLogic, dCarry);
      pObject->m_nY += nDy;
      // The sideways step is drawn once per tick and not scaled by the frame time, so more frames
      // mean more wobble.
      if (TrRand() % 100 < (g_nGameMode == GAME_MODE_COURIER ? 25 : 15)) pObject->m_nX += (TrRand() & 1) ? 1 : -1;
      if (pObject->m_nY > 465) {
        pObject->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
        pLogic->m_dwState = STATE_FLAKE_REARM;
      }
      break;
    }
    default:
      break;
  }
  return 1;
}

int EffectRainDropLogic(CSceneObject* pSceneObject) {
  CAniObject* pObject = AsAniObject(pSceneObject);
  if (!pObject) return 1;
  CLogic* pLogic = pObject->GetLogic();
  const DWORD dwNow = g_dwGameTime;
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pObject->m_nX = TrRand() % 801;
    pObject->m_nY = TrRand() % 454;
    SetClip(pObject, 0, 0, 799, 453);
    pObject->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
    pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
    pObject->SetImage("GAME_SPECIALFX_RAINDROPS");
    // The drop waits 1000 to 3500 ms, then shows for 600 ms in three stretches of 200 ms.
    const DWORD dwStart = dwNow + DWORD(TrRand() % 2501 + 1000);
    LogicTime(pLogic, LOGIC_W_START) = dwStart;
    LogicEndTime(pLogic) = dwStart + 600;
    LogicTime(pLogic, W_DROP_FRAME2) = dwStart + 200;
    LogicTime(pLogic, W_DROP_FRAME3) = dwStart + 400;
    pLogic->m_dwState = STATE_SHOWN;
    return 1;
  }
  if (pLogic->m_dwState != STATE_SHOWN) return 1;
  const DWORD dwStart = LogicTime(pLogic, LOGIC_W_START);
  if (!IsPast(dwNow, dwStart)) return 1;
  if (IsPast(dwNow, LogicEndTime(pLogic))) {
    pObject->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
    // Going back to the first state gives the drop a new place and a new wait on the next tick, so
    // one object serves for many drops.
    pLogic->m_dwState = LOGIC_STATE_FIRST;
    return 1;
  }
  CImageSet* pSet = pObject->m_pImageSet;
  // The later time is tested first, because a drop past it is past the earlier one as well.
  if (pSet && IsPast(dwNow, LogicTime(pLogic, W_DROP_FRAME3))) {
    if (pSet->GetLowest() < 4 && pSet->GetHighest() > 2) pObject->SetImageSetFrame(pSet, 2);
  } else if (pSet && IsPast(dwNow, LogicTime(pLogic, W_DROP_FRAME2))) {
    if (pSet->GetLowest() < 3 && pSet->GetHighest() > 1) pObject->SetImageSetFrame(pSet, 1);
  }
  // Rises from 50 to 255 over the 600 ms; after 300 ms it is 50 + 102 = 152.
  ShowTranslucent(pObject, 50 + int(205LL * int(dwNow - dwStart) / 600));
  return 1;
}
