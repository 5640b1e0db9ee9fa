#pragma once

#include "win32/windows.h"

class CSoundEntry;

// Minimum gap between two belt-full warnings (system tick count, ms).
#define BELTFULL_WARNING_GAP 3500
// Arrival sounds start this quiet and fade up over this long.
#define TRAINARRIVING_START_VOLUME 10
#define TRAINARRIVING_FADE_MS 5500
// Pan of a train sound whose track lies off centre.
#define TRAIN_SOUND_PAN 80

// System tick count of the last belt-full warning played; 0 at start.
extern DWORD g_dwLastBeltFullWarning;

// Plays the named effect on a free voice at the effects volume; 0 when nothing played: no sound
// device, no such sound, sound switched off, or the same sound started less than its minimum
// interval ago (scene clock).
int PlayGameSound(LPCSTR pszName);
// The same at a volume of its own (0..100), for the option sliders' samples.
int PlaySampleSound(LPCSTR pszName, int nVolume);
// The sound "%s%i" of the prefix and the number.
int PlayGameSoundNumbered(LPCSTR pszPrefix, int nNumber);
// A requested loudness 0..100 as a volume percent: never silent, and full equals the effects volume.
int SoundVolumeCurve(int nVolume);

// The level's track layout, as the train sounds pan by it: layout 1..5 (0 none) and orientation
// (1 vertical tracks, 2 horizontal). The track layout sets it when it builds a level.
void SetTrainSoundLayout(int nLayout, int nOrientation);
// Pan percent of a train sound on that track under that layout.
int TrackPan(int nTrack, int nLayout);

int PlayRowPack(int nRows);
int PlayTicToc(int nVolume);
int PlayBeltFullWarning();
int PlayTrainSound(LPCSTR pszName, int nTrack);
int PlayTrainWhistle(int nTrack);
int PlayTrainStopping(int nTrack);
int PlayTrainDeparting(int nTrack);
int PlayTrainLoadingDoneWhistle(int nTrack);
int PlayTrainStarting(int nTrack);
// The arrival loops play on the sound's own buffer, so a second start restarts the same voice.
void StartTrainArrivingSound(int nTrack);
void StartTrainLightsArrivingSound(int nTrack);
// Stops every voice of the track's arrival sound, also with sound switched off.
void StopTrainArrivingSound(int nTrack);
void StopAllTrainArrivingSounds();

int PlayBadClick();
int PlayDialogPopup();
int PlayGameplayTip();
int PlayCheat();
int PlayLevelChange();
int PlayPiecePickup();
int PlayPiecePickupSingle();
int PlayPiecePlaceInGrid();
int PlayPieceDropInReturn();
int PlayPieceRotate();
int PlaySinglePieceAwarded();
int PlayPieceExplode();
int PlayPieceBeltStop();
int PlayCargoDoorOpen();
int PlayCargoDoorClose();
int PlayCargoDoorShut();
int PlayLevelPass();
int PlayLevelFail();
int PlayClickOut();
int PlayTimerPenalty();
int PlaySignDropIn();
int PlaySignDropOut();
int PlaySignDropStop();
int PlayNumberCounterTick();
int PlayNumberCounterSplash();
int PlayCityPlateOutro();
int PlayCityClickToContinue();
int PlayCitySelectOutro();
int PlayScenicModeSelected();
int PlayCourierModeSelected();
int PlayBonusSignFlyIn();
int PlayBonusSignFlyStop();
int PlayBonusTimerAppear();
int PlayBonusTimerCountUp();
int PlayBonusTimerCountUpStop();
int PlayBonusLevelStart();
int PlayBonusTimerExpired();
int PlayBonusDidBad();
int PlayBonusDidGood();
int PlayBonusDidPerfect();
int PlayGameOver();
int PlayTimeBonus();
int PlayBeltBomb();
int PlaySingleBonus();
int PlayMultiplier();
