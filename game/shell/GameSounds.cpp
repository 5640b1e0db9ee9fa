/*
 * Turns named game events into sounds from the engine's sound set. Most calls end in PlayGated,
 * which checks the device, the sound switch and the entry's minimum interval before starting a
 * voice, and answers 1 if one started and 0 if not. Arriving trains go through StartArrival
 * instead, and their looping sounds are stopped again by track number. Train sounds take their pan
 * from the track and the layout stored by SetTrainSoundLayout, so that call has to come before
 * them.
 */
#include "shell/GameSounds.h"

#include <cstdio>

#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "libs/DSndMgr/DSound.h"
#include "libs/DSndMgr/SoundEntry.h"
#include "scene/SceneMgr.h"

// GetTickCount value of the last belt warning that actually played.
DWORD g_dwLastBeltFullWarning = 0;

namespace {

constexpr int kLayoutTwoVertical = 2;
constexpr int kHorizontal = 2;

// Until SetTrainSoundLayout runs, both are 0 and match neither constant above: tracks 4 and 5
// sound centred, and PlayTrainStarting uses the panned sound.
int g_nTrainSoundLayout = 0;
int g_nTrainSoundOrientation = 0;

int ClampPercent(int n) { return n < 0 ? 0 : n > 100 ? 100 : n; }

// The entry of that name, or null when there is no sound device or no such sound.
CSoundEntry* FindSound(LPCSTR pszName) {
  CSoundSetMgr* pSet = g_QorEngine.m_pSoundSetMgr;
  if (!pSet || !pszName) return nullptr;
  CSoundEntry* pEntry = nullptr;
  // An entry without a sound object also counts as not found, so callers use m_pSound without
  // testing it.
  if (!pSet->Lookup(pszName, pEntry) || !pEntry || !pEntry->m_pSound) return nullptr;
  return pEntry;
}

// The gates every effect passes, then one free voice.
int PlayGated(LPCSTR pszName, int nVolume, int nPan) {
  CSoundSetMgr* pSet = g_QorEngine.m_pSoundSetMgr;
  if (!pSet || pSet->m_bNoSound) return 0;
  CSoundEntry* pEntry = FindSound(pszName);
  if (!pEntry || !g_bSoundEnabled) return 0;
  // The interval is measured in scene time, so it does not run on while g_dwSceneTime stands
  // still. With a last start of 1000 and an interval of 100, a call at 1099 is dropped and one at
  // 1100 plays. The unsigned difference stays right when the counter wraps.
  if (g_dwSceneTime - pEntry->m_dwLastStart < pEntry->m_dwMinInterval) return 0;
  // Stamped before the voice is requested, so an attempt that fails to start also holds back the
  // next one.
  pEntry->m_dwLastStart = g_dwSceneTime;
  return pEntry->m_pSound->PlayCopy(ClampPercent(nVolume), nPan, 0, false) ? 1 : 0;
}

// The arrival sounds play on the entry's own buffer and fade in; no interval gate.
void StartArrival(LPCSTR pszName, int nTrack, bool bLoop) {
  CSoundEntry* pEntry = FindSound(pszName);
  if (!pEntry || !g_bSoundEnabled) return;
  pEntry->m_pSound->PlayWith(TRAINARRIVING_START_VOLUME, TrackPan(nTrack, g_nTrainSoundLayout), 0, bLoop);
  // The sound starts at its fixed opening volume and rises to the clamped master volume, which is
  // what the curve gives for 100.
  pEntry->m_pSound->FadeTo(SoundVolumeCurve(100), TRAINARRIVING_FADE_MS, false);
}

}  // namespace

int PlayGameSound(LPCSTR pszName) { return PlayGated(pszName, g_nMasterVolume, 0); }

// nVolume is clamped but not scaled by g_nMasterVolume, unlike the volume given to PlayTicToc.
int PlaySampleSound(LPCSTR pszName, int nVolume) { return PlayGated(pszName, nVolume, 0); }

int PlayGameSoundNumbered(LPCSTR pszPrefix, int nNumber) {
  char szName[256];
  if (!pszPrefix) return 0;
  const int n = std::snprintf(szName, sizeof(szName), "%s%i", pszPrefix, nNumber);
  // snprintf returns the length the whole name needs, so 256 or more means it was cut; such a name
  // is dropped, not looked up.
  if (n < 0 || n >= (int)sizeof(szName)) return 0;
  return PlayGameSound(szName);
}

int SoundVolumeCurve(int nVolume) {
  // The effects volume comes from the settings file; a value outside 0..100 must not pass on.
  const int nMaster = ClampPercent(g_nMasterVolume);
  if (nVolume < 2) return 1;
  if (nVolume >= 100) return nMaster;
  // Maps 1..100 linearly onto 1..master in whole numbers. With a master of 80, a volume of 50
  // gives 1 + 79 * 49 / 99 = 40.
  return 1 + (nMaster - 1) * (nVolume - 1) / 99;
}

void SetTrainSoundLayout(int nLayout, int nOrientation) {
  g_nTrainSoundLayout = nLayout;
  g_nTrainSoundOrientation = nOrientation;
}

// Tracks 1 and 3 always pan to opposite sides. Tracks 4 and 5 do so only in the two-vertical
// layout, and every other track, 2 included, is centred.
int TrackPan(int nTrack, int nLayout) {
  switch (nTrack) {
    case 1:
      return -TRAIN_SOUND_PAN;
    case 3:
      return TRAIN_SOUND_PAN;
    case 4:
      return nLayout == kLayoutTwoVertical ? -TRAIN_SOUND_PAN : 0;
    case 5:
      return nLayout == kLayoutTwoVertical ? TRAIN_SOUND_PAN : 0;
    default:
      return 0;
  }
}

int PlayRowPack(int nRows) {
  if (nRows < 1) return 0;
  // Four or more rows share one sound: 6 rows play GAME_ROWPACK4.
  return PlayGameSoundNumbered("GAME_ROWPACK", nRows > 4 ? 4 : nRows);
}

// nVolume is a share of the master volume here, since it passes through the curve.
int PlayTicToc(int nVolume) { return PlayGated("GAME_TICTOC", SoundVolumeCurve(ClampPercent(nVolume)), 0); }

int PlayBeltFullWarning() {
  const DWORD dwNow = GetTickCount();
  // This gap runs on the system clock, in milliseconds, and comes on top of the entry's own
  // scene-time interval. A call exactly BELTFULL_WARNING_GAP after the last warning is still
  // refused.
  if (dwNow - g_dwLastBeltFullWarning <= BELTFULL_WARNING_GAP) return 0;
  const int nPlayed = PlayGameSound("GAME_BELTFULLWARNING");
  // Only a warning that played restarts the gap, so a refused one can be tried again at once.
  if (nPlayed) g_dwLastBeltFullWarning = dwNow;
  return nPlayed;
}

int PlayTrainSound(LPCSTR pszName, int nTrack) {
  return PlayGated(pszName, SoundVolumeCurve(100), TrackPan(nTrack, g_nTrainSoundLayout));
}

int PlayTrainWhistle(int nTrack) { return PlayTrainSound("GAME_TRAINWHISTLE", nTrack); }
int PlayTrainStopping(int nTrack) { return PlayTrainSound("GAME_TRAINSTOPPING", nTrack); }
int PlayTrainDeparting(int nTrack) { return PlayTrainSound("GAME_TRAINDEPARTING", nTrack); }
int PlayTrainLoadingDoneWhistle(int nTrack) { return PlayTrainSound("GAME_TRAINLOADINGDONEWHISTLE", nTrack); }

int PlayTrainStarting(int nTrack) {
  // Horizontal trains have a sound of their own, played centred whatever the track.
  if (g_nTrainSoundOrientation == kHorizontal) return PlayGameSound("GAME_TRAINSTARTINGHORZ");
  return PlayTrainSound("GAME_TRAINSTARTING", nTrack);
}

// Each track has its own looping entry, which plays on until StopTrainArrivingSound is called with
// the same number.
void StartTrainArrivingSound(int nTrack) {
  char szName[64];
  std::snprintf(szName, sizeof(szName), "GAME_TRAINARRIVING%i", nTrack);
  StartArrival(szName, nTrack, true);
}

// All tracks share this one entry and nTrack sets just the pan. It does not loop, and the stop
// functions below leave it alone.
void StartTrainLightsArrivingSound(int nTrack) { StartArrival("GAME_TRAINLIGHTSARRIVING", nTrack, false); }

void StopTrainArrivingSound(int nTrack) {
  char szName[64];
  std::snprintf(szName, sizeof(szName), "GAME_TRAINARRIVING%i", nTrack);
  // The sound switch is not consulted, so a loop started earlier can still be stopped after sound
  // is turned off.
  CSoundEntry* pEntry = FindSound(szName);
  if (pEntry) pEntry->m_pSound->StopAll();
}

void StopAllTrainArrivingSounds() {
  // Covers tracks 1 to 5; a track without a loaded sound is passed over, because FindSound answers
  // null.
  for (int nTrack = 1; nTrack <= 5; nTrack++) StopTrainArrivingSound(nTrack);
}

int PlayBadClick() { return PlayGameSound("GAME_BADCLICK"); }
int PlayDialogPopup() { return PlayGameSound("GAME_DIALOGPOPUP"); }
// The tips dialog plays this same entry by name, so both uses share one minimum interval.
int PlayGameplayTip() { return PlayGameSound("GAME_GAMEPLAYTIP"); }
int PlayCheat() { return PlayGameSound("GAME_CHEAT"); }
int PlayLevelChange() { return PlayGameSound("GAME_LEVELCHANGE"); }
int PlayPiecePickup() { return PlayGameSound("GAME_PIECEPICKUP"); }
int PlayPiecePickupSingle() { return PlayGameSound("GAME_PIECEPICKUPSINGLE"); }
int PlayPiecePlaceInGrid() { return PlayGameSound("GAME_PIECEPLACEINGRID"); }
int PlayPieceDropInReturn() { return PlayGameSound("GAME_PIECEDROPINRETURN"); }
int PlayPieceRotate() { return PlayGameSound("GAME_PIECEROTATE"); }
int PlaySinglePieceAwarded() { return PlayGameSound("GAME_SINGLEPIECEAWARDED"); }
int PlayPieceExplode() { return PlayGameSound("GAME_PIECEEXPLODE"); }
int PlayPieceBeltStop() { return PlayGameSound("GAME_PIECEBELTSTOP"); }
int PlayCargoDoorOpen() { return PlayGameSound("GAME_CARGODOOROPEN"); }
int PlayCargoDoorClose() { return PlayGameSound("GAME_CARGODOORCLOSE"); }
int PlayCargoDoorShut() { return PlayGameSound("GAME_CARGODOORSHUT"); }
int PlayLevelPass() { return PlayGameSound("GAME_LEVELPASS"); }
int PlayLevelFail() { return PlayGameSound("GAME_LEVELFAIL"); }
int PlayClickOut() { return PlayGameSound("GAME_CLICKOUT"); }
int PlayTimerPenalty() { return PlayGameSound("GAME_TIMERPENALTY"); }
int PlaySignDropIn() { return PlayGameSound("GAME_SIGNDROPIN"); }
int PlaySignDropOut() { return PlayGameSound("GAME_SIGNDROPOUT"); }
int PlaySignDropStop() { return PlayGameSound("GAME_SIGNDROPSTOP"); }
// Rapid calls are thinned by the entry's m_dwMinInterval, so a 0 here can simply mean the previous
// tick was too recent.
int PlayNumberCounterTick() { return PlayGameSound("GAME_NUMBERCOUNTERTICK"); }
int PlayNumberCounterSplash() { return PlayGameSound("GAME_NUMBERCOUNTERSPLASH"); }
int PlayCityPlateOutro() { return PlayGameSound("GAME_CITYPLATEOUTRO"); }
int PlayCityClickToContinue() { return PlayGameSound("GAME_CITYCLICKTOCONTINUE"); }
int PlayCitySelectOutro() { return PlayGameSound("GAME_CITYSELECTOUTRO"); }
int PlayScenicModeSelected() { return PlayGameSound("GAME_SCENICMODESELECTED"); }
int PlayCourierModeSelected() { return PlayGameSound("GAME_COURIERMODESELECTED"); }
int PlayBonusSignFlyIn() { return PlayGameSound("GAME_BONUSSIGNFLYIN"); }
int PlayBonusSignFlyStop() { return PlayGameSound("GAME_BONUSSIGNFLYSTOP"); }
int PlayBonusTimerAppear() { return PlayGameSound("GAME_BONUSTIMERAPPEAR"); }
int PlayBonusTimerCountUp() { return PlayGameSound("GAME_BONUSTIMERCOUNTUP"); }
int PlayBonusTimerCountUpStop() { return PlayGameSound("GAME_BONUSTIMERCOUNTUPSTOP"); }
int PlayBonusLevelStart() { return PlayGameSound("GAME_BONUSLEVELSTART"); }
int PlayBonusTimerExpired() { return PlayGameSound("GAME_BONUSTIMEREXPIRED"); }
// The caller judges the bonus result and picks one of these three; nothing here compares scores.
int PlayBonusDidBad() { return PlayGameSound("GAME_BONUSDIDBAD"); }
int PlayBonusDidGood() { return PlayGameSound("GAME_BONUSDIDGOOD"); }
int PlayBonusDidPerfect() { return PlayGameSound("GAME_BONUSDIDPERFECT"); }
int PlayGameOver() { return PlayGameSound("GAME_GAMEOVER"); }
int PlayTimeBonus() { return PlayGameSound("GAME_TIMEBONUS"); }
int PlayBeltBomb() { return PlayGameSound("GAME_BELTBOMB"); }
int PlaySingleBonus() { return PlayGameSound("GAME_SINGLEBONUS"); }
int PlayMultiplier() { return PlayGameSound("GAME_MULTIPLIER"); }
