// The city intro plate: it fades in, offers "click to continue", and on any input fades out and
// posts its record's command. Its drop shadow follows it.
#include "app/QorEngine.h"
#include "play/GameLogics.h"
#include "play/GameRecord.h"
#include "play/LogicRecord.h"
#include "scene/AniObject.h"
#include "scene/SceneMgr.h"
#include "shell/GameMgr.h"
#include "shell/GameSounds.h"
#include "shell/WinMain.h"

namespace {

#define PLATE_STATE_SHOWN 15u
#define PLATE_STATE_FADING_IN 20001u
#define PLATE_STATE_FADING_OUT 20002u
#define PLATE_FADE_IN_MS 750u
#define PLATE_FADE_OUT_MS 250u
#define PLATE_HOLD_MS 3500u
#define PLATE_PROMPT_DELAY_MS 1000u
#define PLATE_SHADOW_ID 1902u
#define PLATE_PROMPT_ID 901u
#define PLATE_PROMPT_X 400
#define PLATE_PROMPT_Y 360
// The shadow lies 5 pixels right of and below the plate, and its clip rectangle ends at y 453.
#define SHADOW_OFFSET 5
#define SHADOW_LEVEL 150
#define SHADOW_CLIP_BOTTOM 453

// Record words: the shadow (on the plate; the plate on the shadow), the prompt and its shadow by
// instance, the prompt time and whether the prompt was shown.
#define W_LINKED LOGIC_W_LOCAL
#define W_PROMPT (LOGIC_W_LOCAL + 1)
#define W_PROMPT_SHADOW (LOGIC_W_LOCAL + 2)
#define W_PROMPT_TIME (LOGIC_W_LOCAL + 3)
#define W_PROMPTED (LOGIC_W_LOCAL + 4)

CSceneMgr* SceneOf(CSceneObject* pObject) {
  return pObject->m_pOwner != nullptr ? pObject->m_pOwner->m_pSceneMgr : nullptr;
}

// Links are instance numbers looked up again at each use, so no pointer to another object is held
// between frames. 0 means no link and gives null.
CAniObject* Linked(CSceneObject* pObject, int nWord) {
  CSceneMgr* pScene = SceneOf(pObject);
  const DWORD dwInstance = DWORD(pObject->GetLogic()->m_nWords[nWord]);
  return pScene != nullptr && dwInstance != 0 ? pScene->FindObjectByInstance(dwInstance) : nullptr;
}

// Only marks the object; it still exists when this returns. Null is accepted, so results of Linked
// can be passed straight in.
void Remove(CSceneObject* pObject) {
  if (pObject != nullptr) pObject->m_dwFlags |= QOR_OBJ_REMOVE;
}

// A higher level is more see-through: 0 is solid and 255 invisible. Levels are clamped before the
// byte cast, so 300 gives 255 and not 44. Clearing the hidden flag here is also what first reveals
// a plate hidden on its first frame.
void ShowTranslucent(CSceneObject* pObject, int nLevel) {
  pObject->m_dwDrawFlags |= QOR_DRAW_TRANSLUCENT;
  pObject->m_dwDrawFlags &= ~QOR_DRAW_HIDDEN;
  pObject->m_byTranslucency = BYTE(nLevel < 0 ? 0 : nLevel > 255 ? 255 : nLevel);
}

// The fade functions work from this start and end pair: a 750 ms fade begun at 10000 ends at
// 10750.
void StartFade(CLogic* pLogic, DWORD dwNow, DWORD dwMs, DWORD dwState) {
  LogicTime(pLogic, LOGIC_W_START) = dwNow;
  LogicEndTime(pLogic) = dwNow + dwMs;
  pLogic->m_dwState = dwState;
}

// The prompt and the plate's shadow go; the plate stays until its fade-out ends.
void RemoveCompanions(CAniObject* pPlate) {
  // Companions that are already gone come back as null and are skipped, so this can run both when
  // the fade-out starts and when it ends.
  Remove(Linked(pPlate, W_PROMPT));
  Remove(Linked(pPlate, W_PROMPT_SHADOW));
  Remove(Linked(pPlate, W_LINKED));
}

CAniObject* MakePrompt(CAniObject* pPlate, int x, int y, int nLayer, LPCSTR pszSet) {
  CSceneMgr* pScene = SceneOf(pPlate);
  CAniObject* pPrompt = pScene != nullptr ? pScene->CreateObject(PLATE_PROMPT_ID, x, y, nLayer, "DoNothing", 0) : nullptr;
  if (pPrompt == nullptr) return nullptr;
  pPrompt->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
  pPrompt->SetImage(pszSet);
  return pPrompt;
}

// The prompted word is set before anything is created, so a failed creation is not tried again
// every frame. The prompt goes on the plate's own layer and its shadow one layer below, 3 pixels
// right and down. A part that could not be made is stored as 0.
void ShowPrompt(CAniObject* pPlate) {
  CLogic* pLogic = pPlate->GetLogic();
  pLogic->m_nWords[W_PROMPTED] = 1;
  CAniObject* pPrompt =
      MakePrompt(pPlate, PLATE_PROMPT_X, PLATE_PROMPT_Y, pPlate->m_nZ, "GAME_SIGNS_CITYCLICKTOCONTINUE");
  CAniObject* pShadow = MakePrompt(pPlate, PLATE_PROMPT_X + 3, PLATE_PROMPT_Y + 3, pPlate->m_nZ - 1,
                                   "GAME_SIGNS_CITYCLICKTOCONTINUE_DROPSHADOW");
  if (pShadow != nullptr) ShowTranslucent(pShadow, SHADOW_LEVEL);
  pLogic->m_nWords[W_PROMPT] = pPrompt != nullptr ? int(pPrompt->GetInstance()) : 0;
  pLogic->m_nWords[W_PROMPT_SHADOW] = pShadow != nullptr ? int(pShadow->GetInstance()) : 0;
  PlayCityClickToContinue();
}

}  // namespace

// Runs the plate through its states: first frame, fading in, shown, fading out, then marked for
// removal. Input is looked at only in the shown state, so a click during the fade-in does not
// dismiss the plate.
int CityIntroPlateLogic(CSceneObject* pSceneObject) {
  CAniObject* pObject = AsAniObject(pSceneObject);
  if (pObject == nullptr) return 1;
  CLogic* pLogic = pObject->GetLogic();
  const DWORD dwNow = g_dwGameTime;
  switch (pLogic->m_dwState) {
    case LOGIC_STATE_FIRST: {
      pObject->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
      pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE | QOR_OBJ_LASTCALL;
      pObject->m_byTranslucency = 255;
      StartFade(pLogic, dwNow, PLATE_FADE_IN_MS, PLATE_STATE_FADING_IN);
      LogicTime(pLogic, LOGIC_W_HOLD) = dwNow + PLATE_HOLD_MS;
      pLogic->m_nWords[W_PROMPTED] = 0;
      CSceneMgr* pScene = SceneOf(pObject);
      // The shadow is created far off screen on layer 0; its own logic puts it under the plate and
      // on the right layer when it first runs.
      CAniObject* pShadow = pScene != nullptr ? pScene->CreateObject(PLATE_SHADOW_ID, -999, -999, 0,
                                                                     "CityIntroPlateShadowLogic", 0)
                                              : nullptr;
      if (pShadow != nullptr) {
        // Both records use the same word for the other's instance number, so Linked with W_LINKED
        // works from either side. If the shadow could not be made, neither link is written.
        pShadow->GetLogic()->m_nWords[W_LINKED] = int(pObject->GetInstance());
        pLogic->m_nWords[W_LINKED] = int(pShadow->GetInstance());
      }
      break;
    }
    case PLATE_STATE_FADING_IN:
      ShowTranslucent(pObject, FadeInLevel(LogicTime(pLogic, LOGIC_W_START), LogicEndTime(pLogic), dwNow));
      // Once faded in, the plate is drawn without translucency. The prompt delay counts from this
      // frame, so the prompt comes no sooner than about 1750 ms after the plate's first frame.
      if (IsPast(dwNow, LogicEndTime(pLogic))) {
        pObject->m_dwDrawFlags &= ~QOR_DRAW_TRANSLUCENT;
        pLogic->m_dwState = PLATE_STATE_SHOWN;
        LogicTime(pLogic, W_PROMPT_TIME) = dwNow + PLATE_PROMPT_DELAY_MS;
      }
      break;
    case PLATE_STATE_SHOWN:
      if (!AnyInputThisFrame()) {
        if (!pLogic->m_nWords[W_PROMPTED] && IsPast(dwNow, LogicTime(pLogic, W_PROMPT_TIME))) ShowPrompt(pObject);
        break;
      }
      PlayCityPlateOutro();
      RemoveCompanions(pObject);
      StartFade(pLogic, dwNow, PLATE_FADE_OUT_MS, PLATE_STATE_FADING_OUT);
      // The command goes out as the fade-out begins, so its receiver can run while the plate is
      // still on screen for up to 250 ms. A command below 1 posts nothing.
      if (pLogic->m_nWords[LOGIC_W_COMMAND] >= 1)
        PostMessageA(g_hMainWnd, WM_COMMAND, MAKEWPARAM(pLogic->m_nWords[LOGIC_W_COMMAND], 0),
                     LPARAM(pLogic->m_nWords[LOGIC_W_PARAM]));
      break;
    case PLATE_STATE_FADING_OUT:
      ShowTranslucent(pObject, FadeOutLevel(LogicTime(pLogic, LOGIC_W_START), LogicEndTime(pLogic), dwNow));
      if (IsPast(dwNow, LogicEndTime(pLogic))) {
        RemoveCompanions(pObject);
        Remove(pObject);
      }
      break;
    case LOGIC_STATE_REMOVED:
      // A plate taken away early (a new level, the screen closing) takes its prompt along.
      RemoveCompanions(pObject);
      break;
    default:
      break;
  }
  return 1;
}

// Keeps the shadow under its plate by copying position, layer and fade level from it on every run.
int CityIntroPlateShadowLogic(CSceneObject* pSceneObject) {
  CAniObject* pObject = AsAniObject(pSceneObject);
  if (pObject == nullptr) return 1;
  CLogic* pLogic = pObject->GetLogic();
  if (pLogic->m_dwState == LOGIC_STATE_REMOVED) return 1;
  CAniObject* pPlate = Linked(pObject, W_LINKED);
  // A plate marked for removal counts as gone even if it can still be found, so the shadow does
  // not outlast it.
  if (pPlate == nullptr || (pPlate->m_dwFlags & QOR_OBJ_REMOVE)) {
    pObject->m_dwDrawFlags |= QOR_DRAW_HIDDEN;
    Remove(pObject);
    return 1;
  }
  if (pLogic->m_dwState == LOGIC_STATE_FIRST) {
    pObject->m_dwFlags |= QOR_OBJ_NOCOLLIDE;
    pObject->SetImage("GAME_CITYPLATES_DROPSHADOW");
    pObject->m_rcClip.left = 0;
    pObject->m_rcClip.top = 0;
    pObject->m_rcClip.right = 799;
    pObject->m_rcClip.bottom = SHADOW_CLIP_BOTTOM;
    pLogic->m_dwState = PLATE_STATE_SHOWN;
  }
  // The draw order needs sorting again only when the layer changes, so the flag is not raised
  // every frame. A plate on layer 50 puts its shadow on 49.
  if (pObject->m_nZ != pPlate->m_nZ - 1) {
    pObject->m_nZ = pPlate->m_nZ - 1;
    pObject->m_dwFlags |= QOR_OBJ_RESORT;
  }
  pObject->m_nX = pPlate->m_nX + SHADOW_OFFSET;
  pObject->m_nY = pPlate->m_nY + SHADOW_OFFSET;
  const bool bPlateFadingIn = pPlate->GetLogic() != nullptr && pPlate->GetLogic()->m_dwState == PLATE_STATE_FADING_IN;
  // A hidden plate counts as fully see-through, so the shadow cannot appear before it. During the
  // fade-in the shadow takes the fainter of the two levels: a plate at 200 gives 200, a plate at
  // 100 gives 150. Afterwards it stays at 150.
  const int nPlateLevel = (pPlate->m_dwDrawFlags & QOR_DRAW_HIDDEN) ? 255 : pPlate->m_byTranslucency;
  ShowTranslucent(pObject, bPlateFadingIn && nPlateLevel > SHADOW_LEVEL ? nPlateLevel : SHADOW_LEVEL);
  return 1;
}
